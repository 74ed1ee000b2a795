/*
 * Carries out the interaction calls with Qt windows. Message and choice calls make their window on
 * the stack and return once it has closed. A progress window lives from OnProgressStart to
 * OnProgressFinish. Its Esc button reports through ProgressCancel(), and the job learns of it by
 * asking ProgressCancelled().
 */
#include "core/ui/qt_interaction.h"

#include "core/globals.h"
#include "core/ui/message_window.h"
#include "core/ui/two_choice_window.h"
#include "core/ui/ui_support.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include <limits>

namespace {

// QProgressBar counts in int; long jobs count in qint64.
int Scaled(qint64 value, qint64 total)
{
    // Totals up to 2147483647 pass unchanged; larger ones count in millionths, so 3000000000 of
    // 6000000000 gives 500000. ScaledTotal() must switch at the same limit.
    if (total <= std::numeric_limits<int>::max())
        return static_cast<int>(value);
    return static_cast<int>(static_cast<double>(value) / static_cast<double>(total) * 1000000.0);
}

int ScaledTotal(qint64 total)
{
    return total <= std::numeric_limits<int>::max() ? static_cast<int>(total) : 1000000;
}

}  // namespace

TQtInteraction::TQtInteraction(QWidget *mainWindow)
{
    // Without a window the one set earlier stays in force.
    if (mainWindow)
        SetMessageMainWindow(mainWindow);
}

// Defined here because the header knows QProgressDialog by name only, and unique_ptr needs the
// whole type to delete it.
TQtInteraction::~TQtInteraction() = default;

void TQtInteraction::ShowMessageWindow(const QString &text, const QStringList &details,
                                       std::optional<TColor> colour, double seconds)
{
    DisableActiveScrollTimer();
    TMldng window(nullptr, text, seconds, details);
    // Without a colour the window keeps the red of its constructor.
    if (colour)
        window.SetColour(*colour);
    window.Show();
}

void TQtInteraction::ShowGlyphWindow(int kind, const QString &text, const QStringList &details, double seconds)
{
    TMldngMtGlyph window(nullptr, kind, text, seconds, details.mid(0, kMaxDetailLines), WindowFont);
    window.Show();
}

void TQtInteraction::ShowOkBox(TOkBoxKind kind, const QString &text)
{
    const QMessageBox::Icon icon = kind == TOkBoxKind::Information ? QMessageBox::Information
                                   : kind == TOkBoxKind::Warning   ? QMessageBox::Warning
                                                                   : QMessageBox::Critical;
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, UsableMessageMainWindow());
    box.exec();
}

int TQtInteraction::AskChoice(const TChoiceRequest &request)
{
    DisableActiveScrollTimer();
    TTk12Esc window(request);
    return window.Ask();
}

bool TQtInteraction::ProgressCancelled()
{
    if (m_progress) {
        // Lets a waiting press of Esc arrive before the flag is read.
        QCoreApplication::processEvents();
        if (m_progress->wasCanceled())
            ProgressCancel();
    }
    return TInteraction::ProgressCancelled();
}

void TQtInteraction::OnProgressStart(const QString &text, qint64 total)
{
    m_progress = std::make_unique<QProgressDialog>(UsableMessageMainWindow());
    m_progress->setWindowTitle(QStringLiteral("Even Geduld a.u.b. . ."));
    m_progress->setLabelText(text.trimmed().isEmpty() ? QStringLiteral(". . .") : QStringLiteral("Bezig met ") + text);
    m_progress->setCancelButtonText(QStringLiteral("Esc"));
    // A range of 0 to 0 shows a busy bar, for jobs of unknown length.
    m_progress->setRange(0, total > 0 ? ScaledTotal(total) : 0);
    m_progress->setMinimumDuration(0);
    // Otherwise the window would hide and reset itself on reaching the maximum, while the job may
    // still be running.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setWindowModality(Qt::ApplicationModal);
    // The dialog is also the context object, so the connection ends with it.
    QObject::connect(m_progress.get(), &QProgressDialog::canceled, m_progress.get(), [this] { ProgressCancel(); });
    m_progress->show();
    QCoreApplication::processEvents();
}

void TQtInteraction::OnProgressStep(qint64 position, qint64 total, const QString &text)
{
    if (!m_progress)
        return;
    if (!text.isEmpty())
        m_progress->setLabelText(text);
    if (total > 0) {
        m_progress->setMaximum(ScaledTotal(total));
        // A position past the total is held at the total: 12 of 10 shows as 10.
        m_progress->setValue(Scaled(std::min(position, total), total));
    }
    QCoreApplication::processEvents();
}

void TQtInteraction::OnProgressFinish()
{
    if (m_progress)
        m_progress->hide();
    m_progress.reset();
}
