#pragma once

// TScrptFilShwPanel: the screen preview of a print-script file inside a print
// job's window. The pages stand one below the other, each at its own place
// in the document, as many as the print has; the view scrolls over them.
// Only two page images are ever drawn, whatever the length of the document:
// the page at the top of the view and the one below it (at the end the last
// two). Scrolling past a page copies the page still in view to the other
// image at the same place and draws the next page into the freed one, so a
// page never changes while it is looked at. The scroll bar on the right
// stands for the whole document; the mouse wheel scrolls three lines. Keys: arrows, Tab, Enter, Page Up/Down,
// Home, End; Esc and F7 ask the job to close the preview. Holding the left
// button above or below the pages scrolls automatically, faster the longer
// it is held (200 ms a line at first, down to 40 ms).
//
// The panel never deletes a file it was only lent: only a file shown with
// delete-on-close goes when the preview closes.
//
// Window thread only.

#include "printing/engine/script_file.h"

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QScrollBar;
class QTimer;
class QWheelEvent;

class TScrptFilShwPanel : public QWidget {
    Q_OBJECT
public:
    TScrptFilShwPanel(QWidget *ownerWindow, std::function<void()> closeRequest, QWidget *parent);
    ~TScrptFilShwPanel() override;

    bool StartedCorrectly() const { return m_started; }
    bool Closed() const { return m_closed; }

    // The preferred panel size for the file (pages at the screen's width).
    QSize LoadFile(const QString &fileName);
    bool ShowFile(const QString &fileName, bool deleteOnClose);
    void ClosePreview();
    void RequestClose();
    void FocusPanel();

    // ---- paging (also the keys' and the scroll bar's) ----
    // 1 up, 2 down, 3 left, 4 right.
    void LineScroll(int direction);
    // 1 up, 2 down.
    void PageScroll(int direction);
    // 1 first, 2 last, -p a position of the scroll bar.
    void JumpTo(int where);
    int ScrollPosition() const;
    void UpdateScrollBar();
    void StartAutoScroll(int direction);
    void StopAutoScroll();

    // ---- state, for the job and the tests ----
    int PageOf(int image) const { return m_pages[std::size_t(image)]; }
    int PageCount() const { return m_pageCount; }
    int ImageTop(int image) const;
    int ImageHeight() const { return m_bitmaps[0].height(); }
    int ImageWidth() const { return m_bitmaps[0].width(); }
    bool ImageVisible(int image) const;
    const QImage &Bitmap(int image) const { return m_bitmaps[std::size_t(image)]; }
    int BoxHeight() const;
    int Beeps() const { return m_beeps; }
    int AutoScrollDirection() const { return m_scrollDirection; }
    int AutoScrollInterval() const;
    QScrollBar *ScrollBar() const { return m_bar; }
    const QString &HeldFileName() const { return m_file.FileName(); }
    int LineHeight() const { return m_lineHeight; }
    int Margin() const { return m_margin; }
    int RightExtra() const { return m_rightExtra; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    bool Init();
    void RenderInto(int page, int image);
    void ClearPage(int image);
    void PlaceImages();
    // Moves the pages down by dy pixels (up for a negative dy).
    void ScrollBy(int dy);
    // The document position at the top of the view, within its range.
    void ScrollTo(int position);
    // The two images for the pages around the position.
    void FillImages(bool renderAll);
    int VisibleHeight() const;
    int PageStep() const;
    int MaxScroll() const;
    void Beep();
    void AutoScrollTick();
    void ScrollBarAction(int action);

    QPointer<QWidget> m_ownerWindow;
    std::function<void()> m_closeRequest;
    TAfdrukScriptFile m_file;
    QStringList m_records;
    bool m_deleteOnClose = false;

    QWidget *m_box = nullptr;
    QScrollBar *m_bar = nullptr;
    QScrollBar *m_horizontal = nullptr;
    std::array<QLabel *, 2> m_images{};
    std::array<QImage, 2> m_bitmaps;
    std::array<int, 2> m_pages{0, 0};
    int m_pageCount = 0;
    int m_top = 0;
    // Pixels of the document above the view (page 1 starts at the margin).
    int m_scroll = 0;
    int m_left = 0;

    double m_pageWidth = 8.0;
    double m_pageHeight = 12.0;
    double m_sh = 1;
    double m_sv = 1;
    int m_lineHeight = 0;
    int m_margin = 0;
    int m_widthB = 0;
    int m_rightExtra = 0;
    QSize m_preferred;

    QTimer *m_timer = nullptr;
    int m_scrollDirection = 0;
    bool m_closed = false;
    bool m_started = false;
    int m_beeps = 0;
};
