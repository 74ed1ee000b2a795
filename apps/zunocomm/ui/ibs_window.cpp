#include "apps/zunocomm/ui/ibs_window.h"

#include "apps/zunocomm/ui/work_area.h"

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
    const auto Repaint = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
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
    frame.moveCenter(over && over->isVisible() ? over->frameGeometry().center() : area.center());
    frame = InsideArea(frame, area);
    resize(frame.size());
    move(frame.topLeft());
}
