#pragma once

// The hidden form of the shared dialogs and key pictures (TGlobVens): the
// open, save, font, printer set-up, find and picture-open dialogs the
// classic windows share, and the 13 key pictures (Esc, arrows, page keys,
// the mill, drop-down ...), drawn here, that the windows put on their
// buttons. The main block makes the one instance GlobVens; making it fills
// the global pictures. Window thread only, but for DrawKeyPictures.

#include "core/globals.h"

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QPointer>

#include <array>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class QFileDialog;
class QFontDialog;

// The key pictures, empty until TGlobVens is made.
// (Functions, not objects: a picture cannot exist before the application.)
enum class TKeyGlyph { Esc, Lft, Rgt, Bot, Pgd, Vlg, Vor, Pgu, Top, Mln, DrpDn, Pntn, Slr };
const QPixmap &KeyGlyph(TKeyGlyph glyph);
inline const QPixmap &GlyphEsc() { return KeyGlyph(TKeyGlyph::Esc); }
inline const QPixmap &GlyphLft() { return KeyGlyph(TKeyGlyph::Lft); }
inline const QPixmap &GlyphRgt() { return KeyGlyph(TKeyGlyph::Rgt); }
inline const QPixmap &GlyphBot() { return KeyGlyph(TKeyGlyph::Bot); }
inline const QPixmap &GlyphPgd() { return KeyGlyph(TKeyGlyph::Pgd); }
inline const QPixmap &GlyphVlg() { return KeyGlyph(TKeyGlyph::Vlg); }
inline const QPixmap &GlyphVor() { return KeyGlyph(TKeyGlyph::Vor); }
inline const QPixmap &GlyphPgu() { return KeyGlyph(TKeyGlyph::Pgu); }
inline const QPixmap &GlyphTop() { return KeyGlyph(TKeyGlyph::Top); }
inline const QPixmap &GlyphMln() { return KeyGlyph(TKeyGlyph::Mln); }
inline const QPixmap &GlyphDrpDn() { return KeyGlyph(TKeyGlyph::DrpDn); }
inline const QPixmap &GlyphPntn() { return KeyGlyph(TKeyGlyph::Pntn); }
inline const QPixmap &GlyphSlr() { return KeyGlyph(TKeyGlyph::Slr); }

// The hand-held layout's key pictures: the ten of Esc, the arrows, the page
// keys and the drop-down drawn small enough for its 17-pixel buttons. The
// mill, the dots and the tick keep their pictures.
QPixmap HandHeldKeyPicture(TKeyGlyph glyph);
// Puts the hand-held pictures in the place of those ten key pictures.
void ApplyHandHeldKeyPictures();

// The form's 16 images (the 13 key pictures, KalvorImage, overlapImage and
// OverlapVImage, in the order of its members), drawn on images: any thread
// may draw them once the application object exists (the main program draws
// them on its start thread and hands them over).
inline constexpr std::size_t kKeyPictureCount = 16;
std::vector<QImage> DrawKeyPictures();
// Pictures being drawn elsewhere, for the next TGlobVens that is made: it
// takes them, waiting for them if they are still being drawn, instead of
// drawing its own; later ones draw their own again. The other side must give
// the future its value (an empty list when it cannot draw them: the form then
// draws them itself; so it does with any list that is not the 16).
void HandOverKeyPictures(std::shared_future<std::vector<QImage>> pictures);

// The filter of the picture-open dialog, in Qt's form.
QString PictureOpenFilter();

class TGlobVens : public QWidget {
    Q_OBJECT
public:
    explicit TGlobVens(QWidget *parent = nullptr);
    ~TGlobVens() override;

    // The 16 images: the 13 key pictures and KalvorImage, overlapImage,
    // OverlapVImage.
    QPixmap EscImage, LftImage, RgtImage, BotImage, PgdImage, VlgImage, VorImage, PguImage,
        TopImage, MlnImage, DrpDnImage, PntnImage, SlrImage, KalvorImage, overlapImage,
        OverlapVImage;

    // The dialogs are made when first asked for, as children of the form: a
    // file dialog starts watching and reading the file system as soon as it
    // exists, which cost the main program's start a good part of its time.
    QFileDialog *OpenDlg();
    QFileDialog *SaveDlg();
    QFileDialog *PictureOpenDlg();
    QFontDialog *FontDlg();

    // Copies the key images into the global pictures.
    void FormCreate();
    // Shows the font dialog preset with the font; on OK the chosen font is
    // copied into it and true returned; false (font unchanged) on cancel.
    bool ChooseFont(TFontDescription &font);
    // How the font dialog is asked; a test replaces it. Empty: cancelled.
    std::function<std::optional<TFontDescription>(QWidget *parent, const TFontDescription &font)>
        askFont;

    // The table maintenance tool's save dialog "Naam Uitvoerbestand" for an
    // output file: in `folder` with `name` proposed (its extension replaced
    // by `extension`); with an extension only files of that kind are
    // offered and the extension is the default. It asks before an existing
    // file is overwritten and requires an existing folder. On OK `name` is
    // the chosen name without extension in upper case and `folder` the
    // chosen folder (ending in "/"); false when cancelled. `kind` is the
    // caller's output kind and changes nothing here. The owner window (the
    // window of `owner`, else the window this form belongs to) is minimised
    // while the dialog shows and given its state back afterwards.
    bool ChooseOutputFile(QString &folder, QString &name, int kind, const QString &extension,
                          QWidget *owner = nullptr);
    // The same dialog, answering the chosen path as it stands (its name and
    // extension as typed); empty when cancelled or when its folder does not
    // exist.
    QString ChooseOutputPath(const QString &folder, const QString &name, const QString &extension,
                             QWidget *owner = nullptr);
    // Qt's filter of that dialog: "DBF - Bestand (*.dbf *.DBF)", or
    // "Bestanden (*)" without an extension.
    static QString OutputFileFilter(const QString &extension);
    // How the save dialog is asked (title, folder, proposed file, filter,
    // default suffix); the chosen path, empty when cancelled. A test
    // replaces it; the default shows SaveDlg.
    std::function<QString(QWidget *parent, const QString &title, const QString &folder, const QString &fileName,
                          const QString &filter, const QString &suffix)>
        askOutputFile;

private:
    QPointer<QFileDialog> m_openDlg;
    QPointer<QFileDialog> m_saveDlg;
    QPointer<QFileDialog> m_pictureOpenDlg;
    // Lent to the window that asks for a font: it goes when that window
    // goes, and is made again when asked for next.
    QPointer<QFontDialog> m_fontDlg;
};

// The one instance; none before the main block made it.
extern TGlobVens *GlobVens;
