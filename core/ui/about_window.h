#pragma once

// The about window "Info" (TInfoVen) and the splash window (TSplashForm).
//
// The about window is made once at program start and only hidden and shown
// afterwards. Both show "SPLASH.BMP" from the program's folder when it is
// there, else the picture drawn here.

#include <QDialog>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

#include <QImage>

// The picture both windows show.
QPixmap SplashPicture();
// The same picture drawn on an image of `format` (that of the window
// system's pixmaps, which SplashPicture draws on): any thread may draw it
// while the application object exists, so the program draws it beside the
// window thread at start. Its pixels are SplashPicture's.
QImage SplashPictureImage(QImage::Format format);

class TInfoVen : public QDialog {
    Q_OBJECT
public:
    explicit TInfoVen(QWidget *parent = nullptr);

    QLabel *Img_Splash;
    QLabel *NoticeLabel;
    QLabel *ProductName;
    QLabel *Version;
    QLabel *StationLbl;
    QLabel *WinVerLabel;
    QLabel *WinPlatformLabel;
    QLabel *lblTotMemory;
    QLabel *lblAvailMemory;
    QPlainTextEdit *mmBestandsLocLicenties;
    QPushButton *OkButton;

    // Fills every text from the program's state now.
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OkButtonClick();
    void ShowPicture();

    bool m_pictureShown = false;
};

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    // beforeFirstText, when given, is called once the window's parts that
    // need no font are made (its labels), before any text is measured or
    // drawn: the program waits there for the font configuration it reads
    // beside the window thread. It answers the picture with the program's
    // name when the program had it drawn there (SplashPictureImage), or a
    // null image, and the window draws its own.
    explicit TSplashForm(QWidget *parent = nullptr, const std::function<QImage()> &beforeFirstText = {});

    QLabel *Img_Splash;
    QLabel *NoticeLabel;

protected:
    void showEvent(QShowEvent *event) override;
};
