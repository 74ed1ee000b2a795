/*
 * Supplies the program's picture and fills the two windows that show it. Both picture functions
 * try the grower's file first and otherwise paint the same drawing, one on a pixmap for the window
 * thread, one on an image. The about window is built with empty labels; its show event sets the
 * picture once and reads the texts afresh at each showing. The splash window gets its picture
 * while it is being built and its notice text when shown.
 */
#include "core/ui/about_window.h"

#include "core/about_info.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

constexpr int kPictureWidth = 360;
constexpr int kPictureHeight = 160;

// The grower's own picture, "SPLASH.BMP" beside the program, when there is one.
QString OwnPictureFile()
{
    const QString file = plonix::os::ResolvePath(plonix::os::ProgramDirectory(), QStringLiteral("SPLASH.BMP"));
    // An existing file may still be unreadable as a picture; the callers find that out when load()
    // fails, and then draw.
    return QFileInfo::exists(file) ? file : QString();
}

// The drawn picture: a green gradient with the program's name.
void DrawPicture(QPaintDevice &picture)
{
    QPainter painter(&picture);
    const QRect area(0, 0, picture.width(), picture.height());
    QLinearGradient gradient(0, 0, 0, area.height());
    // Only the height matters to the gradient: dark green at the top, light green at the bottom.
    // At row 80 of 160 red stands halfway between 46 and 200, at about 123.
    gradient.setColorAt(0, QColor(0x2e, 0x7d, 0x32));
    gradient.setColorAt(1, QColor(0xc8, 0xe6, 0xc9));
    painter.fillRect(area, gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("Plonix Kweker"));
}

}  // namespace

QPixmap SplashPicture()
{
    QPixmap picture;
    const QString file = OwnPictureFile();
    if (!file.isEmpty() && picture.load(file)) {
        return picture;
    }
    // A new pixmap has undefined contents. It needs no clearing, because the opaque gradient
    // covers its whole area.
    picture = QPixmap(kPictureWidth, kPictureHeight);
    DrawPicture(picture);
    return picture;
}

QImage SplashPictureImage(QImage::Format format)
{
    QImage picture;
    const QString file = OwnPictureFile();
    if (!file.isEmpty() && picture.load(file)) {
        return picture;
    }
    // The format asked for applies to the drawn picture; one loaded from the file keeps the format
    // its loader gave it.
    picture = QImage(kPictureWidth, kPictureHeight, format);
    DrawPicture(picture);
    return picture;
}

namespace {

QLabel *AddLabel(QVBoxLayout *layout, QWidget *parent)
{
    auto *label = new QLabel(parent);
    layout->addWidget(label);
    return label;
}

}  // namespace

TInfoVen::TInfoVen(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Info"));
    auto *outer = new QHBoxLayout(this);
    // The picture comes at the first showing (ShowPicture): the program
    // makes this window at every start, and most starts never show it.
    Img_Splash = new QLabel(this);
    outer->addWidget(Img_Splash, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    outer->addLayout(column);
    ProductName = AddLabel(column, this);
    Version = AddLabel(column, this);
    StationLbl = AddLabel(column, this);
    WinVerLabel = AddLabel(column, this);
    WinPlatformLabel = AddLabel(column, this);
    lblTotMemory = AddLabel(column, this);
    lblAvailMemory = AddLabel(column, this);
    NoticeLabel = AddLabel(column, this);
    mmBestandsLocLicenties = new QPlainTextEdit(this);
    mmBestandsLocLicenties->setReadOnly(true);
    column->addWidget(mmBestandsLocLicenties);
    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setDefault(true);
    column->addWidget(OkButton, 0, Qt::AlignRight);
    connect(OkButton, &QPushButton::clicked, this, &TInfoVen::OkButtonClick);
}

void TInfoVen::FormShow()
{
    // One call gives the texts for the whole window, so the labels and the file list belong to the
    // same moment.
    const TAboutTexts texts = CurrentAboutTexts();
    lblTotMemory->setText(texts.totalMemory);
    lblAvailMemory->setText(texts.availableMemory);
    ProductName->setText(texts.productName);
    Version->setText(texts.version);
    StationLbl->setText(texts.station);
    WinVerLabel->setText(texts.systemVersion);
    WinPlatformLabel->setText(texts.systemPlatform);
    NoticeLabel->setText(texts.notice);
    mmBestandsLocLicenties->setPlainText(texts.fileLines.join(QLatin1Char('\n')));
}

void TInfoVen::ShowPicture()
{
    // OK merely hides the window, so later showings come through here again and keep the picture
    // already set.
    if (m_pictureShown) {
        return;
    }
    m_pictureShown = true;
    const QPixmap picture = SplashPicture();
    Img_Splash->setPixmap(picture);
    // The window takes the colour of the picture's edge, so the picture
    // seems to fill it.
    if (!picture.isNull() && picture.width() > 2 && picture.height() > 2) {
        QPalette palette = this->palette();
        // The size test above makes this pixel valid: a picture of 3 by 3 has indexes 0 to 2, one
        // of 2 by 2 has no pixel (2, 2).
        palette.setColor(QPalette::Window, picture.toImage().pixelColor(2, 2));
        setPalette(palette);
        setAutoFillBackground(true);
    }
}

void TInfoVen::showEvent(QShowEvent *event)
{
    // Picture and texts are set before the base class handles the event, so the window does not
    // appear with empty labels.
    ShowPicture();
    FormShow();
    QDialog::showEvent(event);
}

void TInfoVen::OkButtonClick() { hide(); }

TSplashForm::TSplashForm(QWidget *parent, const std::function<QImage()> &beforeFirstText)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    auto *layout = new QVBoxLayout(this);
    Img_Splash = new QLabel(this);
    layout->addWidget(Img_Splash);
    NoticeLabel = new QLabel(this);
    layout->addWidget(NoticeLabel);
    // Calling an empty std::function throws, hence the test. This line must stay below the making
    // of the labels and above SplashPicture, which may draw text.
    const QImage drawn = beforeFirstText ? beforeFirstText() : QImage();
    Img_Splash->setPixmap(drawn.isNull() ? SplashPicture() : QPixmap::fromImage(drawn));
}

void TSplashForm::showEvent(QShowEvent *event)
{
    NoticeLabel->setText(AboutNoticeText());
    QWidget::showEvent(event);
}
