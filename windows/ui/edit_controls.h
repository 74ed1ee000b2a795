#pragma once

// The small controls the workers build their windows from: the bottom-bar
// buttons (TEscBtn, RepButton), the field and cell buttons (TItemButton and
// its two painted kinds), the row of letter buttons of a choice field
// (TCheckButtons), the shared editors with their key and mouse hooks
// (MutItem, TMutMmo), the memo and picture field controls of record windows
// (TMmoCtrl, TImgCtrl), the labels with their own painting (TKosLabel,
// TLftRgtLabel), the overlap and line strips with the scroll areas of record
// and table windows (TOverlap, THorzStrp, TMutScroller, TTblScroller), the
// work panel (TMutPanel) and the tab control (TTabBladen).
//
// Each is a Qt standard widget with only what is added here. Hooks are
// std::function members; a hook answers whether it consumed the event, and a
// consumed key never reaches the widget (so it never becomes a character and
// Tab never moves the focus). Positions and sizes are in pixels, as the
// workers place their controls by hand.
//
// Window thread only; the repeat timer fires on the same thread.

#include "core/globals.h"
#include "core/lists.h"
#include "core/tables/key_fields.h"
#include "windows/letter_buttons.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>

#include <functional>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class TDbfTb;

// A key hook: the control and the key press; true when consumed.
using TKeyHook = std::function<bool(QWidget *sender, QKeyEvent *event)>;
// A mouse hook: the control and the press or double click; true when consumed.
using TMouseHook = std::function<bool(QWidget *sender, QMouseEvent *event)>;

// --- Buttons ----------------------------------------------------------------------

// The Esc button of the button bar: 73 by 32 at (0, 0), no tab stop; the
// worker gives it its picture.
class TEscBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TEscBtn(QWidget *parent);
};

// A flat speed button that clicks itself while held: first after 400 ms,
// then every RepPause ms; releasing it gives the normal click.
class RepButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(int RepPause READ RepPause WRITE SetRepPause)
public:
    static constexpr int kFirstDelay = 400;
    explicit RepButton(QWidget *parent);
    bool Repeat() const { return autoRepeat(); }
    void SetRepeat(bool repeat);
    int RepPause() const { return m_repPause; }
    void SetRepPause(int milliseconds);

private:
    int m_repPause = 100;
};

// The button at the left of a field row or above a cell; its marker is set
// while the field of its row is current.
class TItemButton : public QToolButton {
    Q_OBJECT
public:
    explicit TItemButton(QWidget *parent);
    bool Marker() const { return m_marker; }
    void SetMarker(bool marker);

private:
    bool m_marker = false;
};

// The search button of a record field (raised while its field is current).
class TItemZkButton : public TItemButton {
    Q_OBJECT
public:
    using TItemButton::TItemButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The button of a table column (raised at all times).
class TTblItemButton : public TItemButton {
    Q_OBJECT
public:
    using TItemButton::TItemButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// --- Letter buttons ---------------------------------------------------------------

// The row of radio buttons of a field whose picture starts with "R". Items
// come in pairs (caption, letters); the letters select the button from the
// keyboard, the first letter is the value the field stores. The choosing is
// in TLetterButtonModel (windows/letter_buttons.h); this panel shows it.
class TCheckButtons : public QFrame {
    Q_OBJECT
public:
    TCheckButtons(QWidget *parent, int fieldNumber, const ColourQuad &windowColours,
                  const ColourQuad &editorColours, const QStringList &items, int defaultNumber, bool enabled);

    void BuildButtons(const QStringList &items);
    // See TLetterButtonModel; the radio buttons follow the current index.
    bool SelectIndex(int index, QChar &value);
    bool SelectByText(const QString &text, QChar &value);
    // The button under a mouse press when there is one, else the current one.
    bool SelectClicked(QChar &value);
    QChar CurrentValue() const { return m_model.CurrentValue(); }

    void ShowActive();
    void ShowInactive();
    void Place(int left, int top, int height);

    int FieldNumber() const { return m_model.FieldNumber(); }
    bool Active() const { return m_active; }
    int CurrentIndex() const { return m_model.CurrentIndex(); }
    int DefaultIndex() const { return m_model.DefaultIndex(); }
    int PressedIndex() const { return m_pressedIndex; }
    int ButtonCount() const { return int(m_buttons.size()); }
    QRadioButton *Button(int index) const { return m_buttons.at(std::size_t(index)); }
    const TLetterButtonModel &Model() const { return m_model; }

    // The panel's events, as the worker hooks them.
    std::function<void(TCheckButtons *)> OnClick;
    std::function<void(TCheckButtons *, QMouseEvent *)> OnMouseDown;
    std::function<void(TCheckButtons *, QMouseEvent *)> OnMouseUp;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SyncChecks();
    void ButtonClicked(int index);

    TLetterButtonModel m_model;
    std::vector<QRadioButton *> m_buttons;
    ColourQuad m_windowColours;
    ColourQuad m_editorColours;
    bool m_active = false;
    bool m_buttonsShown = true;
    int m_pressedIndex = -1;
};

// --- Shared editors ---------------------------------------------------------------

// The shared one-line editor of record and table windows. Key presses go to
// the key hook first (Tab and Shift+Tab included), left and right presses and
// left double clicks to the mouse hook.
class MutItem : public QLineEdit {
    Q_OBJECT
public:
    explicit MutItem(QWidget *parent);
    TKeyHook KeyHook;
    TMouseHook MouseHook;
    bool Active = false;
    int AreaIndex = 0;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// The same for a memo: keys to the key hook, left presses to the mouse hook.
class TMutMmo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMutMmo(QWidget *parent);
    TKeyHook KeyHook;
    TMouseHook MouseHook;
    bool Active = false;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

// The memo field of a record window. Mode above 10: minus 10 and a vertical
// scroll bar; mode 1 read-only; modes below 3 wrap words. Open mode other
// than 0 takes the colours of a window for one record.
class TMmoCtrl : public TMutMmo {
    Q_OBJECT
public:
    TMmoCtrl(QWidget *parent, QLabel *statusControl, int openMode, int mode);

    void Activate();
    void Deactivate();
    bool Modified() const;
    // "Rgl" + line (from 1) in 4 + "    Pos" + column (from 0) in 3.
    void ShowCaretPosition();
    static QString CaretPositionText(int line, int column);
    void Clear();
    // Key values blank: empty text. Else the memo field of the record found
    // by the key on index 1.
    void LoadFromTable(TDbfTb &table, int memoField, const TKeyFields &keyFields, const QStringList &keyValues);
    // Empty text blanks every record with the key; otherwise stores the text
    // in the memo field of the record with the key (a new one when none).
    void SaveToTable(TDbfTb &table, int memoField, const TKeyFields &keyFields, const QStringList &keyValues);
    bool ClipboardCommand(int command, bool execute);

    int Mode() const { return m_mode; }
    int OpenMode() const { return m_openMode; }
    int FieldNumber = 0;

private:
    QLabel *m_statusControl = nullptr;
    ColourQuad m_windowColours;
    ColourQuad m_editorColours;
    int m_openMode = 0;
    int m_mode = 0;
    int m_keptCaret = 0;
};

// The picture field of a record window: a read-only memo part that takes the
// keys, and a panel with the picture fitted in it.
class TImgCtrl : public TMutMmo {
    Q_OBJECT
public:
    TImgCtrl(QWidget *parent, QLabel *statusControl, int openMode, int mode);

    void Clear();
    void FitPicture();
    // The rectangle the picture takes in a client of the given size.
    static QRect FittedRect(QSize client, QSize picture);
    void Activate();
    void Deactivate();
    bool Changed() const { return m_changed; }
    void SetPicture(const QImage &picture);
    const QImage &Picture() const { return m_picture; }
    bool ClipboardCommand(int command, bool execute);
    QFrame *PicturePanel() const { return m_picturePanel; }
    int FieldNumber = 0;

protected:
    // A press on the picture counts as a press on the control.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_statusControl = nullptr;
    QFrame *m_picturePanel = nullptr;
    QLabel *m_image = nullptr;
    QImage m_picture;
    ColourQuad m_windowColours;
    ColourQuad m_editorColours;
    bool m_changed = false;
    int m_openMode = 0;
    int m_mode = 0;
};

// --- Labels -----------------------------------------------------------------------

// A right-aligned caption label; the text starts at the left when the label
// is no more than 2 pixels wider than it.
class TKosLabel : public QLabel {
    Q_OBJECT
public:
    explicit TKosLabel(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A label with a left text (its caption) and a right-aligned right text.
class TLftRgtLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLftRgtLabel(QWidget *panel);
    QString GetLeftText() const { return text(); }
    void SetLeftText(const QString &text) { setText(text); }
    QString GetRightText() const { return m_rightText; }
    void SetRightText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_rightText;
};

// --- Strips and scroll areas ------------------------------------------------------

// The strip that shows while rows lie scrolled under a header: a pattern
// tiled over it, whose background pixels take the strip's colour.
class TOverlap : public QWidget {
    Q_OBJECT
public:
    TOverlap(const QImage &pattern, QWidget *panel);
    void Recolour();
    const QPixmap &PatternBitmap() const { return m_patternBitmap; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_patternImage;
    QPixmap m_patternBitmap;
    QColor m_lastColour;
};

// A two-pixel line: kind 1 one white line; any other a black and a shadow line.
class THorzStrp : public QWidget {
    Q_OBJECT
public:
    THorzStrp(int kind, QWidget *panel);
    int Kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_kind = 0;
};

// The scroll area of a record window on its work panel, with its overlap
// strip (shown while scrolled down 3 pixels or more).
class TMutScroller : public QScrollArea {
    Q_OBJECT
public:
    explicit TMutScroller(QWidget *panel);
    void SetTopWithOverlap(int top);
    void SetWidthWithOverlap(int width);
    void UpdateOverlap();
    TOverlap *Overlap() const { return m_overlap; }

private:
    TOverlap *m_overlap = nullptr;
};

// The scroll area of a table browse: a horizontal scroll bar, an overlap
// strip 5 wide and two line strips, shown while scrolled right over 2 pixels.
class TTblScroller : public QScrollArea {
    Q_OBJECT
public:
    explicit TTblScroller(QWidget *panel);
    void SetTopWithStrips(int top);
    void SetLeftWithStrips(int left);
    void SetWidthWithStrips(int width);
    void SetHeightWithOverlap(int height, bool fixedPart);
    void HideOverlap();
    void AvoidOverlap(int x);
    void UpdateStrips();
    TOverlap *Overlap() const { return m_overlap; }
    THorzStrp *Strip1() const { return m_strip1; }
    THorzStrp *Strip2() const { return m_strip2; }
    int FixedHeight() const { return m_fixedHeight; }

private:
    TOverlap *m_overlap = nullptr;
    THorzStrp *m_strip1 = nullptr;
    THorzStrp *m_strip2 = nullptr;
    int m_fixedHeight = 0;
};

// The work panel every worker builds its controls on.
class TMutPanel : public QFrame {
    Q_OBJECT
public:
    explicit TMutPanel(QWidget *parent);
    int TextHeight(const QString &text) const;
    int TextWidth(const QString &text) const;
};

// The page control of a record window, inside its scroll area; after each
// painting it calls its paint hook.
class TTabBladen : public QTabWidget {
    Q_OBJECT
public:
    explicit TTabBladen(QWidget *scrollArea);
    std::function<void(TTabBladen *)> PaintHook;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Widget colours from a colour record: background and text.
void ApplyColours(QWidget *widget, const ColourQuad &colours);
