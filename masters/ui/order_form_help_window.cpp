/*
 * Shows a picture of an order form with blinking marks at the places that belong to one field. The
 * constructor builds the window, loads the picture for the chosen form, fetches label and marks,
 * and starts a timer. Each tick flips m_blinkOn and passes it to the loaded picture, which
 * repaints itself with the marks on top. When the picture cannot be loaded, only a message and the
 * button remain.
 */
#include "masters/ui/order_form_help_window.h"

#include "core/general/file_functions.h"
#include "core/tables/table_list.h"
#include "masters/order_form_marks.h"
#include "platform/os/paths.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kClientWidth = 464;
constexpr int kClientHeight = 453;
constexpr int kTopPanelHeight = 24;
// The colour changes on each tick, so a full cycle of red and white takes 500 ms.
constexpr int kTickMilliseconds = 250;

} // namespace

TOrderFormPicture::TOrderFormPicture(QWidget *parent) : QLabel(parent)
{
    // The marks are drawn in widget coordinates. Top-left alignment makes these equal to picture
    // coordinates, also when the label is larger than the picture.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TOrderFormPicture::SetBlink(bool on)
{
    m_on = on;
    // Marks are painted only after the first call, so they appear with the first tick and not when
    // the window opens.
    m_drawn = true;
    update();
}

void TOrderFormPicture::paintEvent(QPaintEvent *event)
{
    // The picture has to be drawn first, or it would cover the marks.
    QLabel::paintEvent(event);
    if (!m_drawn || m_marks.empty()) {
        return;
    }
    QPainter painter(this);
    painter.setPen(QPen(Qt::green, 1, Qt::SolidLine));
    painter.setBrush(m_on ? Qt::white : Qt::red);
    // QRect::right() is left + width - 1, and a one-pixel pen draws one pixel beyond the given
    // width. A mark from 10 to 19 gives width 9 and covers pixels 10 to 19.
    for (const QRect &mark : m_marks) {
        // The frame covers the stored right and bottom pixels too.
        painter.drawRect(mark.left(), mark.top(), mark.right() - mark.left(), mark.bottom() - mark.top());
    }
}

TOrdHlpVen::TOrdHlpVen(QWidget *owner, bool vba, int field) : QDialog(owner)
{
    setWindowTitle(u"Veilbrief"_s);
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *topPanel = new QFrame(this);
    topPanel->setObjectName(u"pnl_TopLabel"_s);
    topPanel->setFixedHeight(kTopPanelHeight);
    auto *topLayout = new QHBoxLayout(topPanel);
    topLayout->setContentsMargins(4, 2, 4, 2);
    Label1 = new QLabel(QString::fromUtf8(order_form::kNotSpecificLabel), topPanel);
    Label1->setObjectName(u"Label1"_s);
    topLayout->addWidget(Label1);
    layout->addWidget(topPanel);
    // Both pictures stand at the same place; only the loaded one shows.
    auto *pictures = new QWidget(this);
    ImageVBA = new TOrderFormPicture(pictures);
    ImageVBA->setObjectName(u"ImageVBA"_s);
    ImageFH = new TOrderFormPicture(pictures);
    ImageFH->setObjectName(u"ImageFH"_s);
    ImageVBA->hide();
    ImageFH->hide();
    layout->addWidget(pictures, 1);
    auto *buttonPanel = new QFrame(this);
    buttonPanel->setObjectName(u"Panel1"_s);
    auto *buttonLayout = new QHBoxLayout(buttonPanel);
    buttonLayout->setContentsMargins(4, 2, 4, 2);
    buttonLayout->addStretch();
    Button1 = new QPushButton(u"Esc"_s, buttonPanel);
    Button1->setObjectName(u"Button1"_s);
    buttonLayout->addWidget(Button1);
    layout->addWidget(buttonPanel);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    resize(kClientWidth, kClientHeight);

    const QString name = order_form::OrderFormPictureName(vba);
    const QString file = plonix::os::ResolvePath(DataDirectory, name);
    QPixmap picture;
    const bool loaded = QFileInfo(file).isFile() && picture.load(file);
    // Returning here leaves both pictures hidden and creates no timer, so TmrTik does not run.
    if (!loaded) {
        Label1->setText(u"Bestand '"_s + IncludeTrailingBackslash(DataDirectory) + name + u"' t.b.v. extra informatie niet gevonden"_s);
        return;
    }
    TOrderFormPicture *image = vba ? ImageVBA : ImageFH;
    image->setPixmap(picture);
    // The pictures stand in no layout, so the size is set by hand: a picture 300 wide gets a label
    // of 464, one 600 wide keeps 600.
    image->resize(std::max(picture.width(), kClientWidth), std::max(picture.height(), kClientHeight));
    image->show();
    const order_form::TOrderFormMark mark = order_form::OrderFormMark(vba, field);
    Label1->setText(mark.label);
    m_marks = mark.places;
    image->SetMarks(m_marks);
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMilliseconds);
    connect(m_timer, &QTimer::timeout, this, [this] { TmrTik(); });
    m_timer->start();
    QApplication::processEvents();
    QApplication::beep();
}

// The timer and the widgets have this dialog as parent or ancestor, so Qt deletes them with it.
TOrdHlpVen::~TOrdHlpVen() = default;

void TOrdHlpVen::TmrTik()
{
    m_blinkOn = !m_blinkOn;
    for (TOrderFormPicture *image : { ImageVBA, ImageFH }) {
        // The picture that was not chosen is hidden and has no pixmap, so it is skipped.
        if (image->isVisible() || !image->pixmap().isNull()) {
            image->SetBlink(m_blinkOn);
        }
    }
}

void TOrdHlpVen::Button1Click() { done(kModalAbort); }

void TOrdHlpVen::keyPressEvent(QKeyEvent *event)
{
    // Escape is caught before QDialog sees it, which would close with the result Rejected. This
    // way the key and the button both give kModalAbort.
    if (event->key() == Qt::Key_Escape) {
        done(kModalAbort);
        return;
    }
    QDialog::keyPressEvent(event);
}
