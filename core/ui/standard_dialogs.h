#pragma once

// The hidden form of the shared dialogs and key pictures (TGlobVens): the
// open, save, font, printer set-up, find and picture-open dialogs the
// classic windows share, and the 13 key pictures (Esc, arrows, page keys,
// the mill, drop-down ...), drawn here, that the windows put on their
// buttons. The main block makes the one instance GlobVens; making it fills
// the global pictures. Window thread only.

#include "core/globals.h"

#include <QDialog>
#include <QPixmap>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QFontDialog;

// The key pictures, empty until TGlobVens is made.
extern QPixmap GlyphEsc;
extern QPixmap GlyphLft;
extern QPixmap GlyphRgt;
extern QPixmap GlyphBot;
extern QPixmap GlyphPgd;
extern QPixmap GlyphVlg;
extern QPixmap GlyphVor;
extern QPixmap GlyphPgu;
extern QPixmap GlyphTop;
extern QPixmap GlyphMln;
extern QPixmap GlyphDrpDn;
extern QPixmap GlyphPntn;
extern QPixmap GlyphSlr;

// The filter of the picture-open dialog, in Qt's form.
QString PictureOpenFilter();

class TGlobVens : public QWidget {
    Q_OBJECT
public:
    explicit TGlobVens(QWidget *parent = nullptr);
    ~TGlobVens() override;

    // The 16 images: the 13 key pictures and KalvorImage, overlapImage,
    // OverlapVImage.
    QPixmap EscImage, LftImage, RgtImage, BotImage, PgdImage, VlgImage, VorImage, PguImage, TopImage, MlnImage,
        DrpDnImage, PntnImage, SlrImage, KalvorImage, overlapImage, OverlapVImage;

    QFileDialog *OpenDlg;
    QFileDialog *SaveDlg;
    QFileDialog *PictureOpenDlg;
    QFontDialog *FontDlg;

    // Copies the key images into the global pictures.
    void FormCreate();
    // Shows the font dialog preset with the font; on OK the chosen font is
    // copied into it and true returned; false (font unchanged) on cancel.
    bool ChooseFont(TFontDescription &font);
    // How the font dialog is asked; a test replaces it. Empty: cancelled.
    std::function<std::optional<TFontDescription>(QWidget *parent, const TFontDescription &font)> askFont;
};

// The one instance; none before the main block made it.
extern TGlobVens *GlobVens;
