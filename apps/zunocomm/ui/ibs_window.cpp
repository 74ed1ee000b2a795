/*
 * Runs one web-shop exchange inside a dialog and keeps that dialog in place until the exchange has
 * ended. SetProgress comes first: it wraps the caller's callbacks, so that a step also lets
 * pending events through and the shop's page lands in the browser. Run then does the exchange, and
 * a close that arrives meanwhile ends in HoldCloseForExchange, which cancels and leaves
 * m_closeWhenDone for Run to act on.
 */
#include "apps/zunocomm/ui/ibs_window.h"

#include "apps/zunocomm/ui/work_area.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TIBSWindow::TIBSWindow(QWidget *parent, const QString &company, zunocomm::TLogLine log)
    : QDialog(parent), m_exchange(company, std::move(log))
{
    setWindowTitle(u"Verversen gegevens in het IBS"_s);
    m_page = new QTextBrowser(this);
    m_page->setObjectName(u"HTML1"_s);
    // The shop's answer is shown, never followed.
    m_page->setOpenLinks(false);
    m_close = new QPushButton(u"Sluiten"_s, this);
    m_close->setObjectName(u"SluitenButton"_s);
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_page);
    layout->addLayout(buttons);
    resize(480, 320);
}

void TIBSWindow::SetProgress(zunocomm::TIbsProgress progress)
{
    // Shown, the window is modal while the exchange runs, so the user's
    // input reaches only it: its close is what may come through.
    const auto Repaint = [this] {
        // A hidden run still handles painting and timers here, but the user's clicks stay queued
        // until a later call lets them in.
        QCoreApplication::processEvents(isVisible() && m_exchange.Running() ? QEventLoop::AllEvents
                                                                           : QEventLoop::ExcludeUserInputEvents);
    };
    zunocomm::TIbsProgress shown;
    shown.panel0 = [show = progress.panel0, Repaint](const QString &text) {
        if (show)
            show(text);
        Repaint();
    };
    shown.panel1 = [show = progress.panel1, Repaint](const QString &text) {
        if (show)
            show(text);
        Repaint();
    };
    shown.bar = [show = progress.bar, Repaint](int percent) {
        if (show)
            show(percent);
        Repaint();
    };
    shown.page = [this, show = progress.page, Repaint](const QByteArray &page) {
        m_page->setHtml(QString::fromUtf8(page));
        if (show)
            show(page);
        Repaint();
    };
    m_exchange.SetProgress(std::move(shown));
}

void TIBSWindow::PlaceOver(const QWidget *over)
{
    const QRect area = WorkAreaOf(over);
    QRect frame(QPoint(0, 0), size());
    // With `over` centred on (500, 400) and a size of 480 by 320, moveCenter puts the top left at
    // (261, 241). InsideArea then corrects that for the screen.
    frame.moveCenter(over && over->isVisible() ? over->frameGeometry().center() : area.center());
    frame = InsideArea(frame, area);
    resize(frame.size());
    move(frame.topLeft());
}

zunocomm::TIbsExchangeResult TIBSWindow::Run()
{
    const bool shown = isVisible();
    // Modality changes only take effect on a window shown anew.
    if (shown) {
        hide();
        setWindowModality(Qt::ApplicationModal);
        show();
    }
    m_closeWhenDone = false;
    const zunocomm::TIbsExchangeResult result = m_exchange.RunExchange();
    if (shown && !m_closeWhenDone) {
        hide();
        setWindowModality(Qt::NonModal);
        show();
    }
    // The exchange is over by now, so HoldCloseForExchange no longer stops this close.
    if (m_closeWhenDone)
        close();
    return result;
}

bool TIBSWindow::HoldCloseForExchange()
{
    if (!m_exchange.Running())
        return false;
    m_exchange.Cancel();
    m_closeWhenDone = true;
    return true;
}

void TIBSWindow::closeEvent(QCloseEvent *event)
{
    if (HoldCloseForExchange()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// QDialog sends Esc straight to reject() without a closeEvent, so the hold is needed here as well.
void TIBSWindow::reject()
{
    if (HoldCloseForExchange())
        return;
    QDialog::reject();
}
