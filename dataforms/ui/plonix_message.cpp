/*
 * Builds and runs the framework's message box, used for questions and for plain notices.
 * ShowMessageForm makes the window, SetupMessage fills in title, text, icon, buttons and the
 * preselected button, SetAutoClose sets the timer, and exec() waits for the answer. Buttons carry
 * their answer in a ModalResult property, and both a click and the timer end in done(), which
 * passes it back to the caller.
 */
#include "dataforms/ui/plonix_message.h"

#include "dataforms/ui/screen_procedures.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kPlonixMessageSection = QStringLiteral("TPLONIXMESSAGE");

// The strip at the foot of the window: white to the highlight colour.
class TGradientStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The gradient is rebuilt from the current width and palette at each paint, so it follows
    // resizing and a change of colours.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, Qt::white);
        gradient.setColorAt(1, palette().color(QPalette::Highlight));
        painter.fillRect(rect(), gradient);
    }
};

QPushButton *MakeButton(QWidget *parent, const char *name, int left)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    // Fixed places within the 265 wide panel: at 5, 90 and 175, each 80 wide, the buttons stand 5
    // apart and the last ends at 255. A hidden button leaves its gap, so short sets use the
    // rightmost ones.
    button->setGeometry(left, 8, 80, 25);
    button->setAutoDefault(true);
    return button;
}

}  // namespace

TPlonixMessage::TPlonixMessage(QWidget *parent) : TPlonixForm(parent)
{
    setObjectName(QStringLiteral("PlonixMessage"));
    // Replaces the flags chosen by the base constructor, which takes away the maximize button and
    // the system menu and leaves a bare title bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(587, 178);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *pnlTop = new QFrame(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setAutoFillBackground(true);
    QPalette white = pnlTop->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlTop->setPalette(white);
    auto *pnlMessage = new QHBoxLayout(pnlTop);
    ScrollBox1 = new QScrollArea(pnlTop);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // Lets the label follow the width of the scroll area, so long text wraps and then scrolls
    // downwards instead of sideways.
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setPalette(white);
    lblMessage = new QLabel(ScrollBox1);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Markup in a message, such as a tag inside an error text, is shown as typed.
    lblMessage->setTextFormat(Qt::PlainText);
    ScrollBox1->setWidget(lblMessage);
    imgLogo = new QLabel(pnlTop);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setFixedSize(64, 64);
    imgLogo->setAlignment(Qt::AlignCenter);
    pnlMessage->addWidget(ScrollBox1, 1);
    pnlMessage->addWidget(imgLogo, 0, Qt::AlignTop);
    layout->addWidget(pnlTop, 1);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    auto *pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(41);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch(1);
    auto *pnlCloseButton = new QWidget(pnlBottom);
    pnlCloseButton->setObjectName(QStringLiteral("pnlCloseButton"));
    pnlCloseButton->setFixedSize(265, 41);
    btnB1 = MakeButton(pnlCloseButton, "btnB1", 5);
    btnB2 = MakeButton(pnlCloseButton, "btnB2", 90);
    btnB3 = MakeButton(pnlCloseButton, "btnB3", 175);
    bottom->addWidget(pnlCloseButton);
    layout->addWidget(pnlBottom);
    auto *pnlGradient = new TGradientStrip(this);
    pnlGradient->setObjectName(QStringLiteral("pnlGradient"));
    pnlGradient->setFixedHeight(6);
    layout->addWidget(pnlGradient);

    for (QPushButton *button : {btnB1, btnB2, btnB3}) {
        // ModalResult is read at the click and not here, because SetupMessage fills it in later.
        // The button is captured by value since the loop variable is gone by then.
        connect(button, &QPushButton::clicked, this, [this, button] { done(button->property("ModalResult").toInt()); });
    }
    CloseTimer = new QTimer(this);
    CloseTimer->setObjectName(QStringLiteral("CloseTimer"));
    CloseTimer->setSingleShot(true);
    connect(CloseTimer, &QTimer::timeout, this, &TPlonixMessage::CloseTimerTimer);
    new TBringToFrontTimer(this);
}

// A type 3 question that preselects the second button answers mrNo (7) when time runs out. A
// notice answers 6 here but mrOk (1) on a click, so its caller can tell the two apart.
void TPlonixMessage::CloseTimerTimer()
{
    // Questions answer what was preselected; information answers 6 as
    // before.
    if ((m_type == 3 || m_type == 4) && m_preselected != nullptr) {
        done(m_preselected->property("ModalResult").toInt());
        return;
    }
    done(mrYes);
}

void TPlonixMessage::AfterShow()
{
    if (const QScreen *screen = this->screen()) {
        const int screenWidth = screen->availableGeometry().width();
        // Runs after the stored settings are applied, so it also trims a stored width. With 580
        // pixels available, a window of 587 becomes 570 wide; the height is left as it is.
        if (screenWidth < width()) {
            resize(screenWidth - 10, height());
        }
    }
    if (m_preselected != nullptr) {
        // The focus is set at the show and not in SetupMessage, so it follows the window's other
        // show steps. As the buttons are auto-default, Enter then presses the focused one.
        m_preselected->setFocus();
    }
}

// Must run before the window is shown, since AfterShow and the timer both rely on the
// m_preselected and m_type set here.
void SetupMessage(TPlonixMessage *form, const QString &text, int type, int defaultButton)
{
    auto set = [form](QPushButton *button, const char *key, const char *caption, int result) {
        button->setText(form->Translate(kPlonixMessageSection, QString::fromLatin1(key), QString::fromUtf8(caption)));
        button->setProperty("ModalResult", result);
        button->setVisible(true);
    };
    // All three are hidden first and each case shows what it needs, so a window set up a second
    // time keeps no button of the earlier type.
    form->btnB1->setVisible(false);
    form->btnB2->setVisible(false);
    form->btnB3->setVisible(false);
    form->m_type = type;
    switch (type) {
    case 3:
        form->setWindowTitle(form->Translate(kPlonixMessageSection, QStringLiteral("S_BEVESTIGING"), QStringLiteral("Bevestiging")));
        set(form->btnB2, "S_JA", "&Ja", TPlonixForm::mrYes);
        set(form->btnB3, "S_NEE", "&Nee", TPlonixForm::mrNo);
        ShowIcon(form, 3);
        // Any value but 0 preselects the no button.
        form->m_preselected = defaultButton == 0 ? form->btnB2 : form->btnB3;
        break;
    case 4:
        form->setWindowTitle(form->Translate(kPlonixMessageSection, QStringLiteral("S_BEVESTIGING"), QStringLiteral("Bevestiging")));
        set(form->btnB1, "S_JA", "&Ja", TPlonixForm::mrYes);
        set(form->btnB2, "S_NEE", "&Nee", TPlonixForm::mrNo);
        set(form->btnB3, "S_ANNULEREN", "&Annuleren", TPlonixForm::mrCancel);
        ShowIcon(form, 3);
        // Here 0 stands for yes, 1 for no and anything else for cancel.
        form->m_preselected = defaultButton == 0 ? form->btnB1 : (defaultButton == 1 ? form->btnB2 : form->btnB3);
        break;
    default: {
        const char *keys[] = {"S_WAARSCHUWING", "S_FOUT", "S_INFORMATIE"};
        const char *captions[] = {"Waarschuwing", "Fout", "Informatie"};
        // Keeps the index within the three entries: 1 and 2 stand for themselves, while 0 and any
        // unknown type, say 7, become a warning.
        const int kind = type == 1 || type == 2 ? type : 0;
        form->setWindowTitle(
            form->Translate(kPlonixMessageSection, QString::fromLatin1(keys[kind]), QString::fromLatin1(captions[kind])));
        set(form->btnB3, "S_OK", "&OK", TPlonixForm::mrOk);
        form->btnB3->setDefault(true);
        ShowIcon(form, kind);
        form->m_preselected = form->btnB3;
        break;
    }
    }
    form->lblMessage->setText(text);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Shrinks the window to the work area but does not enlarge it; the maximum size then holds
        // for later resizing too.
        form->resize(std::min(available.width(), form->width()), std::min(available.height(), form->height()));
        form->setMaximumSize(available.size());
    }
}

void SetAutoClose(TPlonixMessage *form, int ms)
{
    // A negative time is raised to 0 for the interval, and both stop the timer, so the window
    // waits for an answer. A positive time starts counting here, before the window is shown.
    form->CloseTimer->setInterval(std::max(ms, 0));
    if (ms > 0) {
        form->CloseTimer->start();
    } else {
        form->CloseTimer->stop();
    }
}

// An index out of range leaves the present icon in place. The order of the table must match the
// kinds in SetupMessage, with 3 as the question mark for types 3 and 4, and kIconCount may not
// exceed its four entries.
void ShowIcon(TPlonixMessage *form, int index)
{
    if (index < 0 || index >= TPlonixMessage::kIconCount) {
        return;
    }
    const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                            QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion};
    form->imgLogo->setPixmap(form->style()->standardIcon(icons[index]).pixmap(48, 48));
    // A pixmap does not tell which icon it came from, so the index is kept beside it.
    form->imgLogo->setProperty("IconIndex", index);
    form->imgLogo->update();
}

// Blocks in a nested event loop until the window is answered, then destroys it. An empty factory
// gives the standard window; a factory that is set must return one, as it is used at once. F12
// leads to mrCancel (2) even when no cancel button is shown, so a caller should test for the
// answer it wants, such as mrYes, and not for the absence of mrNo.
int ShowMessageForm(const QString &text, int type, int defaultButton, int closeAfterMs,
                    const TPlonixMessageFactory &messageClass)
{
    std::unique_ptr<TPlonixMessage> form = messageClass ? messageClass() : std::make_unique<TPlonixMessage>();
    SetupMessage(form.get(), text, type, defaultButton);
    SetAutoClose(form.get(), closeAfterMs);
    form->setModal(true);
    const int result = form->exec();
    return result;
}
