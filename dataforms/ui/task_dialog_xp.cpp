/*
 * Builds a framed dialog from nested layouts and turns its two buttons and the Escape key into
 * dialog results. The constructor creates the widgets that the title and layout accessors use, so
 * these work from then on, also in a descendant's constructor. OK runs through RunReported into
 * the virtual btnOKClick, while cancelling goes straight to done(mrCancel). Escape takes the way
 * of the cancel button instead of closing by itself.
 */
#include "dataforms/ui/task_dialog_xp.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TTaskDialogXP::TTaskDialogXP(QWidget *parent) : TPlonixDBForm(parent)
{
    // A dialog border: the system menu and close box, nothing to size it.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    const QColor highlight = palette().color(QPalette::Highlight);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    pnlTop = new QLabel(QStringLiteral("Titel .................."), this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setAutoFillBackground(true);
    QPalette top = pnlTop->palette();
    top.setColor(QPalette::Window, highlight);
    top.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
    pnlTop->setPalette(top);
    QFont bold = pnlTop->font();
    bold.setBold(true);
    pnlTop->setFont(bold);
    pnlTop->setMinimumHeight(40);
    pnlTop->setContentsMargins(8, 0, 8, 0);
    // The label paints its own text and the layout lies over it; the stretch pushes the logo to
    // the right edge.
    auto *topLayout = new QHBoxLayout(pnlTop);
    topLayout->setContentsMargins(0, 0, 4, 0);
    topLayout->addStretch();
    imgLogo = new QLabel(pnlTop);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    topLayout->addWidget(imgLogo);
    outer->addWidget(pnlTop);

    pnlGradient = new QFrame(this);
    pnlGradient->setObjectName(QStringLiteral("pnlGradient"));
    pnlGradient->setFixedHeight(6);
    // The selector names the frame, so the rule depends on the object name set above.
    pnlGradient->setStyleSheet(QStringLiteral("QFrame#pnlGradient { background: qlineargradient(x1:0, y1:0, x2:1, "
                                              "y2:0, stop:0 white, stop:1 %1); }")
                                   .arg(highlight.name()));
    outer->addWidget(pnlGradient);

    pnlMain = new QFrame(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto *mainLayout = new QVBoxLayout(pnlMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    auto *content = new QWidget(pnlMain);
    m_mainLayout = new QVBoxLayout(content);
    // Stretch 1 gives spare height to the content, so the bottom bar keeps its own height when the
    // dialog grows.
    mainLayout->addWidget(content, 1);

    pnlBottom = new QFrame(pnlMain);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFrameShape(QFrame::StyledPanel);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->addStretch();
    btnOK = new QPushButton(QStringLiteral("&OK"), pnlBottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Annuleren"), pnlBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // An auto-default button becomes the default while it has the focus; without this, Enter there
    // would cancel.
    btnCancel->setAutoDefault(false);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    mainLayout->addWidget(pnlBottom);
    outer->addWidget(pnlMain, 1);

    // The inner lambda calls the virtual method, so a descendant's override runs inside
    // RunReported as well.
    connect(btnOK, &QPushButton::clicked, this, [this] { RunReported([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut fires while the focus is in this dialog or a child widget, not in another
    // window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { EscapePressed(); });

    resize(400, 188);
}

QString TTaskDialogXP::Title() const
{
    return pnlTop->text();
}

void TTaskDialogXP::SetTitle(const QString &title)
{
    pnlTop->setText(title);
}

QLayout *TTaskDialogXP::BottomLayout() const
{
    return pnlBottom->layout();
}

void TTaskDialogXP::btnOKClick()
{
    done(mrOk);
}

void TTaskDialogXP::EscapePressed()
{
    // A click through the button keeps one cancel path; while btnCancel is disabled, click() does
    // nothing and Escape has no effect either.
    btnCancel->click();
}

#include "moc_task_dialog_xp.cpp"
