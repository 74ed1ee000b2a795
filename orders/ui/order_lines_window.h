#pragma once

// TOrdrTbl: the lines window of a sales order (the worker of the window the
// order header window TOrdkMut opens as its lines window). A table browse
// (TAlgTbl) of ORDREG whose rules are TOrderLinesModel
// (orders/order_lines_model.h): this class lays out the model's columns,
// hands every cell exit, search and choice to it, and shows what it decides
// (row colours, the line-information labels, the footer totals, the trip
// label, the remainder of a divided product line).
//
// The window takes the lock item "ORDERS:" + company + order, and "RIT:" +
// date + trip for the trips of its lines; the framework releases them when
// the window closes. A refused lock, or lines that cannot be loaded, close
// the window before it shows a line.
//
// Storing the lines and the checks before sending belong to another part of
// the program: SaveAll books the stock differences and writes the
// delivery-note status, and leaves the storing of the rows to the hook
// OrderLinesStoreHook(); without one it says that storing is not available
// here and keeps the window open with everything typed.
//
// Window thread only. The worker is owned by its window.

#include "orders/order_lines_model.h"
#include "windows/ui/table_browse.h"

#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class TLftRgtLabel;
class TRcSlTb;
class TColourLegend;
class TFotoZoeker;

class TOrdrTbl : public TAlgTbl {
    Q_OBJECT

public:
    TOrdrTbl(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int colourScheme,
             const QString &caption, quint16 kindWord, const QStringList &headerValues, TBrowseChosen onChosen);
    ~TOrdrTbl() override;

    order_lines::TOrderLinesModel &Model() { return *m_model; }
    // The column of a field (its first one); -1 when not shown.
    int ColumnOf(int field) const;
    // The line-information labels: description / sort summary, stock warning
    // / cart list.
    TLftRgtLabel *InfoLabel(int i) const { return i == 0 ? m_infoLabels[0] : m_infoLabels[1]; }
    QString TripLabelText() const { return m_tripText; }
    // The photo thumbnail and the path of the photo it shows (empty: none).
    QLabel *PhotoLabel() const { return m_photo; }
    QString ShownPhotoPath() const { return m_photoPath; }
    // The legend of the row colours below the grid, with the remainder of
    // a divided product line ("Nog in te delen: ...") as its extra label.
    TColourLegend *Legend() const { return m_legend; }
    // Opens the photo shown with the desktop's program; only an existing
    // image file is ever opened.
    void OpenShownPhoto();
    // The photo finder "Productfoto's" over the photos of the current
    // line's product (window-modal); the photo chosen there goes into the
    // line through SetPhotoNumber. False when the line's product has no
    // photos or the window is read-only.
    bool OpenPhotoFinder();
    TFotoZoeker *PhotoFinder() const;
    // ORFOTO of the current row := the number padded with blanks on the
    // right to the column width.
    void SetPhotoNumber(const QString &number);

    // ---- the framework's operations ----
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    // The record search over the printer selections (DRKSEL) that printing
    // with package switch 54 (search code 999, the delivery notes) or 55 (998,
    // the pick list) asks first; a chosen selection prints through it, Esc
    // prints nothing. False when the search could not open.
    bool OpenPrinterSelection(int searchCode);
    void RowColours(TTblRegel &row) override;
    void FormResize() override;
    void EnterCell() override;
    bool SaveAll() override;
    void DeleteAll() override;
    void Delete() override;
    void Save(int mode) override;
    void Cancel() override;
    bool EditorKeyDown(QKeyEvent *event) override;
    // The open sort-characteristics window of a line is asked first and
    // closed with the window.
    bool FormCloseQuery() override;
    void FormClose(TCloseAction &action) override;

    // ---- the print jobs the window starts ----
    // The job's window the window started last (the busy window); the
    // window forgets a job's notification of it when it goes first.
    void SetBusyWindow(QObject *jobWindow);
    QObject *BusyWindow() const { return m_busyWindow.data(); }
    // The cart stickers were started: "RAK-stickers" stays disabled until
    // the run reports back.
    void StickersStarted(QObject *jobWindow);
    bool StickersRunning() const { return m_stickersRunning; }
    // The notification the sticker run calls when it goes: the window goes
    // on with PrintProductLabels once the run is freed (not when the window
    // went meanwhile).
    std::function<void()> StickersDoneNotification();
    // The sticker run went: the order's product labels through the
    // installed job when the sticker preference asks for them, else (and
    // when that job goes) RefreshAfterPrint.
    void PrintProductLabels();
    // The lines again as the jobs left them, the current row number kept,
    // "RAK-stickers" enabled again. Lines typed since the job started and
    // not stored are kept as they are (nothing typed is lost).
    void RefreshAfterPrint();

    // Who stores the rows once the stock is booked (the saving of the
    // lines); true when stored. Empty: not available in this build.
    using TStoreLines = std::function<bool(TOrdrTbl &window)>;
    static TStoreLines &OrderLinesStoreHook();

private:
    class TBrowseRows;
    bool Build(QWidget *maker, int top, int left, const QStringList &headerValues, quint16 kindWord,
               const QString &caption, int colourScheme, TBrowseChosen onChosen);
    order_lines::TOrderLinesSetup ReadSetup(const QStringList &headerValues);
    void InstallTableHooks(order_lines::TOrderLinesHooks &hooks);
    void ShowHeaderLegend();
    // The line-information labels below the grid's legend, the window made
    // tall enough to show them.
    void PlaceInfoPanel();
    // Up by the height of the line-information labels + 2 pixels, and
    // further when it would reach below the work area.
    void MoveWindowUp();
    void ShowFooter();
    void ShowTripLabel();
    void ShowColumnHelp(int field);
    void ShowPhoto(const QString &path);
    void ColourSortValueCells();
    // The heading hints of the columns extended with what the line holds.
    void ShowLineHints(const order_lines::TOrderLine &line);
    // The sort-characteristics window of a stored line; its save gives the
    // row the stored count, codes, values and summary.
    void OpenSortCharacteristics(int logicalRow);
    // The auction's delivery-note settings (TVeilMut, kind 10) for the
    // order's auction and location; false, with the message, when the window
    // could not be made.
    bool OpenAuctionLetterWindow(const QString &auctionCode, const QString &location);
    // The acknowledgement window of the row's delivery note and lot.
    bool ShowLineAcknowledgement(int logicalRow);
    void SortCharacteristicsStored(const QString &lineNumber, const QString &count);
    // The template pick: the lines of the header's template order in a
    // selection window over SBLNRSEL (choice 123); the chosen ones are
    // inserted at the current row and stored.
    bool PickTemplateLines(int column, int row);
    void InsertChosenTemplateLines(TDbfTb *selection);
    bool eventFilter(QObject *watched, QEvent *event) override;

    std::unique_ptr<TBrowseRows> m_rows;
    std::unique_ptr<order_lines::TOrderLinesModel> m_model;
    std::array<TLftRgtLabel *, 2> m_infoLabels{};
    QString m_tripText;
    int m_lastInfoRow = -1;
    // The column hints as the window built them; the current line's hint
    // of a column is made from these on every cell entry.
    QStringList m_ownHints;
    QLabel *m_photo = nullptr;
    QString m_photoPath;
    // The colours a sort-value cell paints in: mandatory and optional.
    TTblRegel m_mandatoryColours;
    TTblRegel m_optionalColours;
    std::unique_ptr<TRcSlTb> m_templateSelection;
    TColourLegend *m_legend = nullptr;
    QPointer<QPushButton> m_resendButton;
    QPointer<QObject> m_busyWindow;
    QPointer<TFotoZoeker> m_photoFinder;
    bool m_stickersRunning = false;
};

// The window's top after it moved up by the line-information panel's
// height + 2 pixels, and up as far again as it needs to end 5 pixels above
// the bottom of the work area; never above 0.
int LinesWindowTopAfterMoveUp(int top, int height, int infoPanelHeight, int areaHeight);

// Binds the lines window as the order window's lines (the hook of
// TOrdkMut, orders/ui/order_header_window.h).
void BindOrderLinesWindow();
