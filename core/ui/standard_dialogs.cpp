/*
 * Draws the key pictures, keeps the current ones in one store for the whole program, and runs the
 * shared file and font dialogs. Making a TGlobVens takes the pictures handed over or draws them,
 * turns them into its pixmap members, and lets FormCreate copy the key pictures into the store
 * that KeyGlyph reads. ApplyHandHeldKeyPictures overwrites part of that store, so it has to come
 * after the form is made. The dialogs are made on first request; the questions for a font or an
 * output file go through replaceable functions, and an empty answer means that nothing was chosen.
 */
#include "core/ui/standard_dialogs.h"

#include "core/ui/handed_pictures.h"
#include "core/ui/ui_support.h"

#include <QFileDialog>
#include <QPointer>
#include <QFileInfo>
#include <QDir>
#include <QFontDialog>
#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <utility>

// The TGlobVens constructor sets this and the destructor clears it, so it is null outside the
// form's life.
TGlobVens *GlobVens = nullptr;

namespace {

// Indexed by the value of TKeyGlyph, Esc at 0 up to Slr at 12, so the array's size has to grow
// with the enumeration. The static is made on the first call, not at program load, and starts as
// null pixmaps.
std::array<QPixmap, 13> &KeyGlyphStore()
{
    static std::array<QPixmap, 13> glyphs;
    return glyphs;
}

void SetKeyGlyph(TKeyGlyph glyph, const QPixmap &picture)
{
    KeyGlyphStore()[std::size_t(glyph)] = picture;
}

constexpr int kKeySize = 20;
constexpr int kMillFrameCount = 16;
const QColor kInk(0, 0, 128);

// The format a pixmap with transparency has on the raster platforms, so the
// pixmap made of a picture holds its very pixels.
QImage Blank(int width = kKeySize, int height = kKeySize)
{
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the clearing is needed before anything is drawn over
    // it.
    picture.fill(Qt::transparent);
    return picture;
}

// A triangle pointing up (direction -1) or down (1) at the row `y`.
void Triangle(QPainter &painter, double y, int direction)
{
    // The shape is 11 wide and 6 high, with `y` halfway its height: for direction 1 at y = 10 the
    // base lies at 7 and the point at 13.
    const double half = 5.5;
    const double cx = kKeySize / 2.0;
    QPolygonF shape;
    shape << QPointF(cx - half, y - direction * 3.0) << QPointF(cx + half, y - direction * 3.0)
          << QPointF(cx, y + direction * 3.0);
    painter.drawPolygon(shape);
}

// Draws `count` triangles above each other, pointing up (-1) or down (1). With `horizontal` the
// painter is first turned a quarter counter-clockwise about the picture's centre, so that -1 comes
// out pointing left and 1 pointing right.
QImage Arrow(bool horizontal, int direction, int count, bool bar)
{
    QImage picture = Blank();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    if (horizontal) {
        painter.translate(kKeySize / 2.0, kKeySize / 2.0);
        painter.rotate(-90);
        painter.translate(-kKeySize / 2.0, -kKeySize / 2.0);
    }
    const double centre = kKeySize / 2.0;
    // Two triangles get their middles 7 pixels apart: 10 - 3.5 = 6.5 and 10 + 3.5 = 13.5. Being 6
    // high each, they leave one pixel between them. A single one stays at 10.
    const double spread = count == 1 ? 0.0 : 3.5;
    for (int i = 0; i < count; ++i) {
        Triangle(painter, centre + (i - (count - 1) / 2.0) * 2 * spread, direction);
    }
    if (bar) {
        // The bar lies beyond the point of a single triangle, 1.5 pixels away on either side:
        // pointing down, the point is at 13 and the bar runs from 14.5 to 16.5; pointing up, the
        // point is at 7 and the bar runs from 3.5 to 5.5.
        const double y = direction > 0 ? centre + 4.5 : centre - 6.5;
        painter.drawRect(QRectF(centre - 5.5, y, 11, 2));
    }
    return picture;
}

QImage EscKey()
{
    // Wider than the other keys to give the three letters room; code that places this picture
    // can't count on a square.
    QImage picture = Blank(28, kKeySize);
    QPainter painter(&picture);
    painter.setPen(kInk);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Esc"));
    return picture;
}

void MillFrame(QPainter &painter, const QPointF &centre, double radius, int frame)
{
    // Each frame turns the mill 22.5 degrees further. With four sails 90 degrees apart, frame 4
    // looks like frame 0 again, and 16 frames make one whole turn, so the strip can be repeated
    // without a jump.
    const double turn = frame * (M_PI / 2.0) / 4.0;
    for (int sail = 0; sail < 4; ++sail) {
        const double a = turn + sail * M_PI / 2.0;
        QPainterPath path;
        path.moveTo(centre);
        // A sail is a thin triangle from the hub: one corner at the full radius, the other 0.35
        // radians (about 20 degrees) further round at nine tenths of it. The uneven corners make
        // the turning visible.
        path.lineTo(centre + QPointF(std::cos(a) * radius, std::sin(a) * radius));
        path.lineTo(
            centre + QPointF(std::cos(a + 0.35) * radius * 0.9, std::sin(a + 0.35) * radius * 0.9));
        path.closeSubpath();
        painter.drawPath(path);
    }
}

// The 16 frames of the turning mill side by side.
QImage MillStrip()
{
    QImage picture = Blank(kKeySize * kMillFrameCount, kKeySize);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(kInk);
    painter.setBrush(kInk);
    for (int frame = 0; frame < kMillFrameCount; ++frame) {
        // Frame n fills the columns from n * 20 up to n * 20 + 19; frame 3 has its centre at x =
        // 70. The radius of 9 leaves a pixel free on each side, so that neighbouring frames don't
        // run into each other.
        MillFrame(painter, QPointF(frame * kKeySize + kKeySize / 2.0, kKeySize / 2.0),
            kKeySize / 2.0 - 1, frame);
    }
    return picture;
}

QImage DropDown()
{
    QImage picture = Blank(12, kKeySize);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPolygon(QPolygonF() << QPointF(2, 8) << QPointF(10, 8) << QPointF(6, 12));
    return picture;
}

QImage Dots()
{
    QImage picture = Blank();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int i = 0; i < 3; ++i) {
        painter.drawEllipse(QPointF(5 + i * 5, 14), 1.4, 1.4);
    }
    return picture;
}

// The selection mark: a tick.
QImage Tick()
{
    QImage picture = Blank();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF() << QPointF(4, 10) << QPointF(8, 14) << QPointF(16, 5));
    return picture;
}

QImage TableMark()
{
    QImage picture = Blank();
    QPainter painter(&picture);
    painter.setPen(kInk);
    painter.setBrush(Qt::white);
    // Without antialiasing a one-pixel pen covers one column and one row more than the given size:
    // this frame runs from (2, 3) to (17, 16), which is where the lines below end.
    painter.drawRect(2, 3, 15, 13);
    painter.drawLine(2, 7, 17, 7);
    painter.drawLine(2, 11, 17, 11);
    painter.drawLine(8, 3, 8, 16);
    return picture;
}

// Two sheets, shifted mainly downwards when `vertical` and mainly sideways otherwise. The white
// one has to be drawn last, as it covers the corner of the grey one.
QImage Overlap(bool vertical)
{
    QImage picture = Blank();
    QPainter painter(&picture);
    painter.setPen(kInk);
    painter.setBrush(QColor(200, 200, 200));
    if (vertical) {
        painter.drawRect(3, 2, 10, 9);
        painter.setBrush(Qt::white);
        painter.drawRect(6, 8, 10, 9);
    } else {
        painter.drawRect(2, 4, 9, 10);
        painter.setBrush(Qt::white);
        painter.drawRect(8, 6, 9, 10);
    }
    return picture;
}

} // namespace

// The reference points into the store, so it shows whatever is put there later; copy the pixmap to
// keep the present picture.
const QPixmap &KeyGlyph(TKeyGlyph glyph) { return KeyGlyphStore()[std::size_t(glyph)]; }

namespace {

// The hand-held buttons are 17 pixels high; their pictures leave a small
// margin.
constexpr int kHandHeldKeySize = 12;

// These have to be the glyphs that have a case of their own in HandHeldKeyPicture. One listed here
// without a case would just be put back as it is.
const TKeyGlyph kHandHeldGlyphs[] = {TKeyGlyph::Esc, TKeyGlyph::Lft, TKeyGlyph::Rgt, TKeyGlyph::Bot,
                                     TKeyGlyph::Pgd, TKeyGlyph::Vlg, TKeyGlyph::Vor, TKeyGlyph::Pgu,
                                     TKeyGlyph::Top, TKeyGlyph::DrpDn};

}  // namespace

// Draws the key at full size and shrinks it, keeping its proportions, until it fits in 12 by 12.
// The square 20-pixel keys become 12 by 12; the 28 by 20 Esc key is bound by its width and ends up
// lower than 12.
QPixmap HandHeldKeyPicture(TKeyGlyph glyph)
{
    QImage full;
    switch (glyph) {
    case TKeyGlyph::Esc: full = EscKey(); break;
    case TKeyGlyph::Lft: full = Arrow(true, -1, 1, false); break;
    case TKeyGlyph::Rgt: full = Arrow(true, 1, 1, false); break;
    case TKeyGlyph::Bot: full = Arrow(false, 1, 1, true); break;
    case TKeyGlyph::Pgd: full = Arrow(false, 1, 2, false); break;
    case TKeyGlyph::Vlg: full = Arrow(false, 1, 1, false); break;
    case TKeyGlyph::Vor: full = Arrow(false, -1, 1, false); break;
    case TKeyGlyph::Pgu: full = Arrow(false, -1, 2, false); break;
    case TKeyGlyph::Top: full = Arrow(false, -1, 1, true); break;
    case TKeyGlyph::DrpDn: full = DropDown(); break;
    // The mill, the dots and the tick have no small form: they come back as the store holds them
    // now, null if no form was made yet.
    default: return KeyGlyph(glyph);
    }
    return QPixmap::fromImage(full).scaled(kHandHeldKeySize, kHandHeldKeySize, Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation);
}

// Making a form or calling FormCreate fills the store with the normal pictures again, after which
// this has to be called once more.
void ApplyHandHeldKeyPictures()
{
    for (TKeyGlyph glyph : kHandHeldGlyphs)
        SetKeyGlyph(glyph, HandHeldKeyPicture(glyph));
}

// The order is a contract with the TGlobVens constructor, which gives the pictures to its members
// by position. The first 13 also follow TKeyGlyph, so the mill is at index 9 in both.
std::vector<QImage> DrawKeyPictures()
{
    return {EscKey(),
            Arrow(true, -1, 1, false),
            Arrow(true, 1, 1, false),
            Arrow(false, 1, 1, true),
            Arrow(false, 1, 2, false),
            Arrow(false, 1, 1, false),
            Arrow(false, -1, 1, false),
            Arrow(false, -1, 2, false),
            Arrow(false, -1, 1, true),
            MillStrip(),
            DropDown(),
            Dots(),
            Tick(),
            TableMark(),
            Overlap(false),
            Overlap(true)};
}

namespace {

// Shared by HandOverKeyPictures, which fills it, and the TGlobVens constructor, which takes from
// it.
THandedPictures &HandedOverKeyPictures()
{
    static THandedPictures pictures;
    return pictures;
}

}  // namespace

void HandOverKeyPictures(std::shared_future<std::vector<QImage>> pictures)
{
    HandedOverKeyPictures().HandOver(std::move(pictures));
}

QString PictureOpenFilter()
{
    // Qt splits this at each ";;" into five filters, and the first one is preselected.
    return QStringLiteral("All (*.bmp *.ico *.emf *.wmf);;Bitmaps (*.bmp);;Icons (*.ico);;"
                          "Enhanced Metafiles (*.emf);;Metafiles (*.wmf)");
}

TGlobVens::TGlobVens(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GlobVens"));
    // Those handed over, or drawn here when none were or what came is not
    // the form's 16.
    const std::vector<QImage> pictures = HandedOverKeyPictures().Take(kKeyPictureCount, DrawKeyPictures);
    // Same order as the list in DrawKeyPictures. The assertion below checks only the number, so
    // two swapped entries would compile and show the wrong pictures.
    QPixmap *const images[] = {&EscImage, &LftImage,   &RgtImage,  &BotImage,   &PgdImage,     &VlgImage,
                               &VorImage, &PguImage,   &TopImage,  &MlnImage,   &DrpDnImage,   &PntnImage,
                               &SlrImage, &KalvorImage, &overlapImage, &OverlapVImage};
    static_assert(std::size(images) == kKeyPictureCount);
    // Kept with their transparency as pixmaps filled clear and drawn on keep it.
    for (std::size_t i = 0; i < kKeyPictureCount; ++i) {
        *images[i] = QPixmap::fromImage(pictures[i], Qt::NoOpaqueDetection);
    }

    askFont
        = [this](QWidget *owner, const TFontDescription &font) -> std::optional<TFontDescription> {
        // Asked for on each call and not kept: the dialog is deleted together with the window it
        // was last lent to, and FontDlg then makes a new one.
        QFontDialog *dialog = FontDlg();
        // The window flags are passed along because setParent without them would turn the dialog
        // into a plain child widget inside the owner.
        dialog->setParent(owner != nullptr ? owner : this, dialog->windowFlags());
        dialog->setCurrentFont(ToQFont(font));
        if (dialog->exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        const QFont chosen = dialog->selectedFont();
        TFontDescription result;
        result.family = chosen.family();
        // A font whose size is set in pixels reports a point size of -1; the size that was passed
        // in is kept then.
        result.pointSize = chosen.pointSize() > 0 ? chosen.pointSize() : font.pointSize;
        result.bold = chosen.bold();
        // QFontInfo tells about the font that is really used, while the QFont itself only holds
        // what was requested.
        result.fixedPitch = QFontInfo(chosen).fixedPitch();
        return result;
    };

    // Has to come after the loop above, since it copies the members into the store.
    FormCreate();
    GlobVens = this;
}

TGlobVens::~TGlobVens()
{
    // A form made later has taken the pointer over, and the end of an earlier one must not clear
    // it.
    if (GlobVens == this) {
        GlobVens = nullptr;
    }
}

QFileDialog *TGlobVens::OpenDlg()
{
    // The QPointer is null before the first call and also after the dialog was deleted, so in both
    // cases a new one is made. The other three getters work the same way.
    if (m_openDlg == nullptr) {
        m_openDlg = new QFileDialog(this);
        m_openDlg->setObjectName(QStringLiteral("OpenDlg"));
        m_openDlg->setFileMode(QFileDialog::ExistingFile);
        m_openDlg->setAcceptMode(QFileDialog::AcceptOpen);
    }
    return m_openDlg;
}

// Only the accept mode is fixed here; ChooseOutputPath sets the title, folder, filter and suffix
// anew on each call.
QFileDialog *TGlobVens::SaveDlg()
{
    if (m_saveDlg == nullptr) {
        m_saveDlg = new QFileDialog(this);
        m_saveDlg->setObjectName(QStringLiteral("SaveDlg"));
        m_saveDlg->setAcceptMode(QFileDialog::AcceptSave);
    }
    return m_saveDlg;
}

QFileDialog *TGlobVens::PictureOpenDlg()
{
    if (m_pictureOpenDlg == nullptr) {
        m_pictureOpenDlg = new QFileDialog(this);
        m_pictureOpenDlg->setObjectName(QStringLiteral("PictureOpenDlg"));
        m_pictureOpenDlg->setFileMode(QFileDialog::ExistingFile);
        m_pictureOpenDlg->setNameFilter(PictureOpenFilter());
    }
    return m_pictureOpenDlg;
}

QFontDialog *TGlobVens::FontDlg()
{
    if (m_fontDlg == nullptr) {
        m_fontDlg = new QFontDialog(this);
        m_fontDlg->setObjectName(QStringLiteral("FontDlg"));
    }
    return m_fontDlg;
}

// Can be called again at any time to undo ApplyHandHeldKeyPictures, as the members keep the normal
// pictures. KalvorImage and the two overlap images have no place in the store and are read from
// the form.
void TGlobVens::FormCreate()
{
    SetKeyGlyph(TKeyGlyph::Esc, EscImage);
    SetKeyGlyph(TKeyGlyph::Lft, LftImage);
    SetKeyGlyph(TKeyGlyph::Rgt, RgtImage);
    SetKeyGlyph(TKeyGlyph::Bot, BotImage);
    SetKeyGlyph(TKeyGlyph::Pgd, PgdImage);
    SetKeyGlyph(TKeyGlyph::Vlg, VlgImage);
    SetKeyGlyph(TKeyGlyph::Vor, VorImage);
    SetKeyGlyph(TKeyGlyph::Pgu, PguImage);
    SetKeyGlyph(TKeyGlyph::Top, TopImage);
    SetKeyGlyph(TKeyGlyph::Mln, MlnImage);
    SetKeyGlyph(TKeyGlyph::DrpDn, DrpDnImage);
    SetKeyGlyph(TKeyGlyph::Pntn, PntnImage);
    SetKeyGlyph(TKeyGlyph::Slr, SlrImage);
}

// Expects the extension without its dot, which ChooseOutputPath strips beforehand. Both spellings
// are listed because file names can be case-sensitive: "Csv" gives "CSV - Bestand (*.csv *.CSV)".
QString TGlobVens::OutputFileFilter(const QString &extension)
{
    if (extension.isEmpty()) {
        return QStringLiteral("Bestanden (*)");
    }
    return extension.toUpper() + QStringLiteral(" - Bestand (*.") + extension.toLower() + QStringLiteral(" *.") +
           extension.toUpper() + QLatin1Char(')');
}

namespace {

// The owner window is minimised while the file dialog shows and gets its
// state back afterwards, also when the dialog is cancelled.
class TOwnerMinimised {
public:
    explicit TOwnerMinimised(QWidget *owner)
        : m_owner(owner)
    {
        // An owner that is absent, hidden or already minimised is left alone, and the destructor
        // then does nothing either.
        if (m_owner != nullptr && m_owner->isVisible() && !m_owner->isMinimized()) {
            m_state = m_owner->windowState();
            // The other state bits stay set, so a maximised window is minimised and maximised at
            // once and comes back maximised.
            m_owner->setWindowState((m_state & ~Qt::WindowActive) | Qt::WindowMinimized);
            m_minimised = true;
        }
    }
    ~TOwnerMinimised()
    {
        // The dialog runs its own event loop, in which the owner can be deleted; the QPointer is
        // null then.
        if (m_minimised && m_owner != nullptr) {
            m_owner->setWindowState(m_state & ~Qt::WindowMinimized);
            m_owner->activateWindow();
        }
    }
    // A copy would give the window its state back a second time, possibly too early.
    TOwnerMinimised(const TOwnerMinimised &) = delete;
    TOwnerMinimised &operator=(const TOwnerMinimised &) = delete;

    bool Minimised() const { return m_minimised; }

private:
    QPointer<QWidget> m_owner;
    Qt::WindowStates m_state;
    bool m_minimised = false;
};

} // namespace

bool TGlobVens::ChooseOutputFile(QString &folder, QString &name, int kind, const QString &extension, QWidget *owner)
{
    Q_UNUSED(kind);
    const QString chosen = ChooseOutputPath(folder, name, extension, owner);
    // Empty stands for a cancelled dialog as well as for a folder that does not exist; `folder`
    // and `name` are left as they were in both cases.
    if (chosen.isEmpty()) {
        return false;
    }
    const QFileInfo info(chosen);
    folder = info.absolutePath() + QLatin1Char('/');
    // Only the last extension goes: "/data/lijst.oud.csv" gives the folder "/data/" and the name
    // "LIJST.OUD".
    name = info.completeBaseName().toUpper();
    return true;
}

QString TGlobVens::ChooseOutputPath(const QString &folder, const QString &name, const QString &extension,
                                    QWidget *owner)
{
    // ".csv" and "csv" mean the same from here on.
    const QString ext = extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
    // "lijst.txt" with the extension "csv" is proposed as "lijst.CSV". A name such as ".txt" has
    // nothing before its dot, and is used whole instead of proposing an empty name.
    QString proposed = QFileInfo(name).completeBaseName();
    if (proposed.isEmpty()) {
        proposed = name;
    }
    if (!ext.isEmpty()) {
        proposed += QLatin1Char('.') + ext.toUpper();
    }
    const QString title = QStringLiteral("Naam Uitvoerbestand");
    QString chosen;
    // Only a top-level window can be minimised, hence window(). Without an owner and without a
    // parent it stays null, and no window is minimised.
    if (owner == nullptr && parentWidget() != nullptr) {
        owner = parentWidget()->window();
    } else if (owner != nullptr) {
        owner = owner->window();
    }
    // Lives until the function returns, so the owner comes back on each way out, and after the
    // dialog has been given back to its parent.
    const TOwnerMinimised minimised(owner);
    if (askOutputFile) {
        chosen = askOutputFile(parentWidget(), title, folder, proposed, OutputFileFilter(ext), ext);
    } else {
        QFileDialog *dialog = SaveDlg();
        // A dialog that belongs to a minimised window would go out of sight
        // with it: while the owner is down the dialog stands on its own.
        QWidget *const home = dialog->parentWidget();
        // Only needed when the dialog hangs under the very window that was minimised; with another
        // owner it keeps its parent.
        const bool onItsOwn = minimised.Minimised() && home != nullptr && home->window() == owner;
        if (onItsOwn) {
            dialog->setParent(nullptr, dialog->windowFlags());
        }
        // Gives the dialog back to its parent however the block is left. Without it the dialog
        // would stay parentless and not be deleted with the form.
        struct BackHome {
            QFileDialog *dialog;
            QWidget *home;
            bool active;
            ~BackHome()
            {
                if (active) {
                    dialog->setParent(home, dialog->windowFlags());
                }
            }
        } backHome{dialog, home, onItsOwn};
        dialog->setWindowTitle(title);
        // The output file need not exist yet, so a new name has to be accepted.
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDirectory(folder);
        dialog->setNameFilter(OutputFileFilter(ext));
        // Added by Qt when a name is typed without an extension.
        dialog->setDefaultSuffix(ext);
        dialog->selectFile(proposed);
        if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
            chosen = dialog->selectedFiles().constFirst();
        }
    }
    if (chosen.isEmpty()) {
        return QString();
    }
    // The folder must exist: a typed folder that is not there is no choice.
    if (!QFileInfo(chosen).absoluteDir().exists()) {
        // ChooseOutputFile takes this for a cancel; it holds for an answer from askOutputFile too.
        return QString();
    }
    return chosen;
}

bool TGlobVens::ChooseFont(TFontDescription &font)
{
    if (!askFont) {
        return false;
    }
    // Without a parent this passes null, and the default askFont then uses the form itself as
    // owner. `font` is written only once there is an answer.
    const std::optional<TFontDescription> chosen = askFont(parentWidget(), font);
    if (!chosen) {
        return false;
    }
    font = *chosen;
    return true;
}
