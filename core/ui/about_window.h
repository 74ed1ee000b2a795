#pragma once

// The about window "Info" (TInfoVen) and the splash window (TSplashForm).
//
// The about window is made once at program start and only hidden and shown
// afterwards. Both show "SPLASH.BMP" from the program's folder when it is
// there, else the picture drawn here.

#include <QDialog>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The picture both windows show.
QPixmap SplashPicture();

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
    explicit TSplashForm(QWidget *parent = nullptr);

    QLabel *Img_Splash;
    QLabel *NoticeLabel;

protected:
    void showEvent(QShowEvent *event) override;
};
