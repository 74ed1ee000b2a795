#pragma once

// The record search windows: TAlgZkr, what every search-type window of this
// family shares (a search box on top, painted rows, the bottom bar with
// "Ok", "Alles", "&Muteer" and "Verwijder", the navigation and index
// buttons, the key map, mouse and auto-scroll), and on it TRcdZkr, the
// search over one dBASE table along its indexes, and TRcdFZkr, the search
// limited to the records that hold one value in one field. Everything the
// window shows comes from the data dictionary; the positioning logic is
// TSearchRows (windows/search_rows.h), which reads only the rows in view.
//
// The choice: Enter, "Ok" or a double click reports the current record to
// the requester through its ReceiveChoice (the window, the table standing
// on the chosen record, the tag, the first index's key fields padded and
// concatenated, the padded return field) and closes. Esc or the close box
// closes without a report. "&Muteer"/Insert and "Verwijder"/Delete open the
// table's registered record window (edit_class_registry.h) on the current
// row; after it saved or deleted, the list starts on that record again.
//
// Two-part windows: one TAlgChldVen whose MeeWerker is a TRcdFZkr (built
// first, filter value "z") and whose Werker is the upper search (built
// second); the upper's StackWithPartner or PlaceBesidePartner joins them.
// The lower part then always lists the records that belong to the upper
// part's current row (the upper row's PartnerKeyFields, padded and
// concatenated, are the lower filter value); Ctrl+Down and Ctrl+Up move the
// focus between them.
//
// Opening: through OpenWorkerWindow (worker.h) or the openers at the end of
// this header; a window that cannot open (table, dictionary) shows why and
// closes itself, so the opener finds none. Window thread only.

#include "core/globals.h"
#include "core/tables/key_fields.h"
#include "windows/ui/choice_callback.h"
#include "windows/ui/worker.h"

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <vector>

class MutItem;
class QKeyEvent;
class QMouseEvent;
class QPushButton;
class QTimer;
class QToolButton;
class RepButton;
class TSearchRows;
struct TSearchDefinition;
class TXZkRgl;
class TXZkRglKop;
class TZkRgl;
class TZkRglKop;

class TAlgZkr : public TAlgWrkr {
    Q_OBJECT

public:
    // Runs the worker base, then builds the bar's buttons, the navigation
    // and index panels and the search panel (all hidden until shown).
    explicit TAlgZkr(TAlgChldVen *owner);
    ~TAlgZkr() override;

    bool IsSearchWorker() const override { return true; }
    // Closes the edit window opened from this search without asking.
    void CloseHelper() override;

    // ---- the slots of the search worker ----
    virtual void SelectButtonClick(int row);
    virtual void RowMouseDown(int row, QMouseEvent *event);
    virtual void RowMouseMove(int row, QMouseEvent *event);
    virtual void RowMouseUp(int row, QMouseEvent *event);
    virtual void FormActivate();
    virtual void FormDeactivate();
    virtual bool FormCloseQuery();
    virtual void PlaceWindow(int top);
    virtual void RefreshRows();
    virtual void FillRows(int order);
    virtual void GoToLast() { }
    virtual void SearchTypedText() { }
    virtual void Cancel();
    virtual void Choose() { }
    virtual void OpenEditWindow(quint16 kind);
    virtual void ToggleCurrent(int arg);
    virtual void ToggleAll(int arg);
    virtual bool SearchKeyAction(int arg);
    virtual bool LineScroll(int direction);
    virtual bool PageScroll(int direction);
    virtual void GoToFirstPage() { }
    virtual void GoToLastPage();
    virtual void SwitchIndex(int direction);
    virtual void ShowCurrentRow(int row);
    virtual void HideCurrentRow(int row);
    virtual void AddSelectButtons() { }
    virtual int RowsPanelHeight() const;
    virtual bool StackWithPartner(const TKeyFields &partnerKeyFields);
    virtual bool PlaceBesidePartner(const TKeyFields &partnerKeyFields, int minWidthInDigits);
    // The key map; true when the key was handled (it then goes no further).
    virtual bool KeyDown(QKeyEvent *event);

    // Gives the keyboard focus to this part of a two-part window.
    void TakeFocus();
    void StartScrollTimer(int direction);
    void StopScrollTimer();

    // ---- what tests and partners read ----
    MutItem *SearchBox() const { return m_searchBox; }
    QWidget *SearchPanel() const { return m_searchPanel; }
    QPushButton *OkButton() const { return m_button1; }
    QPushButton *DeleteButton() const { return m_button2; }
    QPushButton *AllButton() const { return m_allButton; }
    QPushButton *EditButton() const { return m_editButton; }
    QWidget *IndexPanel() const { return m_indexPanel; }
    QToolButton *PrevIndexButton() const { return m_prevIndexButton; }
    QToolButton *NextIndexButton() const { return m_nextIndexButton; }
    QWidget *NavigationPanel() const { return m_sparePanel; }
    // From left to right: first page, page up, line up, line down, page
    // down, last page (0..5).
    QAbstractButton *NavigationButton(int index) const;
    TZkRgl *Row(int row) const;
    TZkRglKop *Header() const { return m_header; }
    TXZkRgl *ExtraLine() const { return m_extraLine; }
    QTimer *ScrollTimer() const { return m_scrollTimer; }
    int ScrollDirection() const { return m_scrollDirection; }
    int RowCount() const { return m_rowCount; }
    int SearchRowHeight() const { return m_searchRowHeight; }
    int ColumnsWidth() const { return m_columnsWidth; }
    bool Built() const { return m_built; }
    bool Closing() const { return m_closing; }
    bool HasFocus() const { return m_hasFocus; }
    bool HasLowerPartner() const { return m_hasLowerPartner; }
    bool IsLowerPartner() const { return m_isLowerPartner; }
    int Tag() const { return m_tag; }

    // Colour sets: background and text.
    struct Colours {
        QColor background;
        QColor text;
    };

protected:
    // The logic's current row and rows, for the shared handling.
    virtual int CurrentRowNr() const { return 1; }
    virtual void SetCurrentRowNr(int) { }
    virtual int FilledRowCount() const { return 0; }
    virtual bool RowMarked(int) const { return false; }
    // The partner of a two-part window (the other worker of the window).
    TAlgZkr *Partner() const;
    // Hides the current row, runs a scrolling step, beeps when it was
    // refused, clears the search box and shows the current row.
    void Scrolled(bool done);
    void Beep() const;
    void ClearSearchBox();
    void ChooseGuarded();
    void CancelGuarded();
    // The rows panel's controls for RowCount rows and the extra line (when
    // the extra line has fields); needs the metrics of Setup.
    void BuildRows();
    // Setup shared by every search-type window: the search colour sets, the
    // search font and the metrics that follow from it, and rowCount rows
    // (m_extraLineFields decides the extra area, so set it first).
    void SetUpLook(int rowCount);
    // Paints the window in m_windowColours.
    void ApplyWindowColours();
    // The search box and the index panel sized to the metrics, then the rows.
    void BuildSearchArea();
    // The bar's buttons by the switches, the window placed at `top` and shown
    // as MDI child, the events wired and the current row shown.
    void ShowBuilt(int top);
    // Searches the box's text when its length changed.
    void SearchTextEdited(const QString &text);
    void WireEvents();
    void Report(TDbfTb *table, const QString &keyText, const QString &fieldText);

    // Bar and panels.
    QPushButton *m_allButton = nullptr;
    QPushButton *m_editButton = nullptr;
    RepButton *m_lineUpButton = nullptr;
    RepButton *m_lineDownButton = nullptr;
    QToolButton *m_firstButton = nullptr;
    QToolButton *m_lastButton = nullptr;
    QWidget *m_searchPanel = nullptr;
    MutItem *m_searchBox = nullptr;
    QWidget *m_indexPanel = nullptr;
    QToolButton *m_prevIndexButton = nullptr;
    QToolButton *m_nextIndexButton = nullptr;
    std::vector<QAbstractButton *> m_navigationButtons;
    QTimer *m_scrollTimer = nullptr;
    int m_scrollDirection = 0;
    bool m_chooseOnMouseUp = false;
    int m_tableNr = 0;
    int m_linkedTableNr = 0;

    Colours m_rowColours;
    Colours m_currentRowColours;
    Colours m_markedRowColours;
    Colours m_markedCurrentRowColours;
    Colours m_headerColours;
    Colours m_windowColours;
    TChoiceCallback m_onChosen;

    // Rows 1..RowCount (item 0 unused), the headers and the extra line.
    std::vector<TZkRgl *> m_rowControls;
    TZkRglKop *m_header = nullptr;
    TXZkRglKop *m_extraHeader = nullptr;
    TXZkRgl *m_extraLine = nullptr;

    // The column layout every row reads at its paint.
    const std::vector<int> *m_currentColumns = nullptr;
    std::vector<int> m_extraLineFields;
    const std::vector<int> *m_extraLineColumns = &m_extraLineFields;
    std::vector<int> m_fieldWidths;
    std::vector<int> m_pixelWidths;
    QString m_fieldTypes;
    QStringList m_columnHeaders;

    bool m_editAllowed = false;
    bool m_deleteAllowed = false;
    bool m_selectAllowed = false;
    bool m_searchKeyAllowed = false;
    bool m_startAtEnd = false;
    quint16 m_editKind = 0;
    quint16 m_deleteKind = 0;
    int m_selectArg = 30;
    int m_searchKeyArg = 0;
    int m_digitWidth = 7;
    int m_letterWidth = 7;

    bool m_built = false;
    bool m_closing = false;
    bool m_textMayChange = false;
    bool m_busy = false;
    bool m_hasLowerPartner = false;
    bool m_isLowerPartner = false;
    bool m_hasFocus = true;
    TKeyFields m_linkKeyFields{0};
    TKeyFields m_partnerKeyFields{0};
    int m_textLengthBefore = 0;
    int m_tag = 0;
    int m_returnFieldNr = 0;
    int m_wantedRows = 0;
    int m_searchRowHeight = 16;
    int m_searchBoxHeight = 18;
    int m_rowsTop = 23;
    int m_extraAreaHeight = 4;
    int m_columnsWidth = 0;
    int m_rowCount = 9;
    // The row where the left button went down (mouse moves are relative to it).
    int m_pressedRow = 0;

private:
    void BuildControls();
    void ScrollTick();
};

class TRcdZkr : public TAlgZkr {
    Q_OBJECT

public:
    // tableNr: the table id to search. top: the wanted top in the owner's
    // client coordinates. tag: returned with the choice. startText: searched
    // at once (may be empty). returnFieldNr: the field returned beside the
    // key, 0 for none. keyValues: the first index's key of a record to start
    // on, all blank for none. indexNr: the index to start with (ignored
    // outside the allowed range). switches: [0] edit, [1] delete, [2]
    // selection keys, [3] search-key action, [4] start at the end (non-zero
    // is on; missing is off). onChosen: the requester's ReceiveChoice.
    TRcdZkr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, const QString &startText,
            int returnFieldNr, std::span<const QString> keyValues, int indexNr, std::span<const quint16> switches,
            TChoiceCallback onChosen);
    ~TRcdZkr() override;

    // Links a lookup table: its first index is searched with the values of
    // linkKeyFields (fields of this table) of each row's record, and columns
    // the dictionary names 1000 + F show its field F. A table that cannot be
    // opened leaves those columns empty, without a message.
    void PresetSearch(int linkedTableNr, const TKeyFields &linkKeyFields);

    // Positions on the record with the first-index key values when it is
    // there and in use; else stays (or goes to the last page for a direction
    // not 0, the first page for 0, when its row 1 record went).
    bool GoToKeyValues(std::span<const QString> keyValues, int direction);
    // As typing the text (nothing for a blank text).
    void SeekText(const QString &text);
    // A two-part window's lower part: the new filter value, then its typed
    // text searched again.
    void SetPartnerKey(const QString &text);

    TDbfTb *Table() const;
    const TSearchRows *Rows() const { return m_rows.get(); }
    QString FilterValue() const;
    int FilterField() const;
    // The first index's key values of the last chosen row (or the record
    // the edit window was opened on).
    const std::vector<QString> &ChosenKey() const { return m_chosenKey; }

    // ---- slots ----
    void FillRows(int order) override;
    void GoToLast() override;
    void SearchTypedText() override;
    void Choose() override;
    void OpenEditWindow(quint16 kind) override;
    bool LineScroll(int direction) override;
    bool PageScroll(int direction) override;
    void GoToFirstPage() override;
    void GoToLastPage() override;
    void SwitchIndex(int direction) override;
    void ShowCurrentRow(int row) override;
    bool StackWithPartner(const TKeyFields &partnerKeyFields) override;
    bool PlaceBesidePartner(const TKeyFields &partnerKeyFields, int minWidthInDigits) override;

    // The edit window opened from here saved (key values) or deleted (blank).
    void EditWindowDone(QWidget *sender, TDbfTb *table, const QStringList &keyValues);

protected:
    // The filtered search: the filter applies before the opening position.
    TRcdZkr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, const QString &startText,
            int returnFieldNr, std::span<const QString> keyValues, int indexNr, std::span<const quint16> switches,
            TChoiceCallback onChosen, const QString &filterValue, int filterField);

    // For windows built on this search (the record selection): nothing is
    // opened yet; the maker's constructor calls Open, so that its overrides
    // of the steps below take part.
    TRcdZkr(TAlgChldVen *owner, QWidget *maker, int tag, int returnFieldNr, TChoiceCallback onChosen);

    int CurrentRowNr() const override;
    void SetCurrentRowNr(int row) override;
    int FilledRowCount() const override;

    void Open(int tableNr, int top, const QString &startText, std::span<const QString> keyValues, int indexNr,
              std::span<const quint16> switches, const QString *filterValue, int filterField);
    // The steps of the opening: the setup from the dictionary's definition
    // (rights, switches, look, row count), then, with the rows made and
    // filtered, RowsReady (false closes the window), then the start position.
    virtual bool Setup(TSearchDefinition &definition, std::span<const quint16> switches);
    virtual bool RowsReady() { return true; }
    virtual void StartRows(int indexNr, const QString &startText, std::span<const QString> keyValues);
    // The logic's rows into the row controls.
    virtual void ShowRows();
    void Fail(const QString &message);
    TSearchRows *SearchRows() const { return m_rows.get(); }

    // Columns measured in digits instead of letters (the selection windows).
    bool m_digitColumns = false;

private:
    bool ReadDictionary(int tableNr, int indexNr, std::span<const quint16> switches, const QString *filterValue,
                        int filterField);
    void BuildAndPosition(int top, const QString &startText, std::span<const QString> keyValues, int indexNr);
    void FollowIndex();
    void ComputeColumnsWidth();
    void LayOutPartners(bool stacked, int minWidthInDigits);

    std::unique_ptr<TSearchRows> m_rows;
    std::vector<QString> m_chosenKey;

protected:
    // The window's title.
    QString m_caption;
};

class TRcdFZkr : public TRcdZkr {
    Q_OBJECT

public:
    // As TRcdZkr; only records whose field filterField, padded to its width,
    // holds filterValue (pass it padded; "z" lists nothing).
    TRcdFZkr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, const QString &startText,
             int returnFieldNr, std::span<const QString> keyValues, int indexNr, std::span<const quint16> switches,
             TChoiceCallback onChosen, const QString &filterValue, int filterField);
};

// ---- openers for record and browse workers ----
//
// Each opens the search as a new child window of the requester's owner, one
// text line below a screen point (converted into the owner's client area),
// with the requester's window as maker and its ReceiveChoice as callback;
// when the window opened it becomes the requester's Helper. Answers the
// window, or none when it could not open.

// What every opener of a search-type window does around `make` (owner,
// maker, top, callback), which opens the window.
template <class Make>
TAlgChldVen *OpenSearchHelper(TAlgWrkr &requester, QPoint screenPoint, Make make)
{
    QWidget *owner = requester.Eignr.data();
    const QPoint point = requester.OwnerClientPoint(screenPoint);
    const int line = requester.HelperLineHeight();
    TAlgChldVen *window = make(owner, requester.Venster.data(), point.y() + line, ChoiceCallbackOf(&requester));
    if (window != nullptr) {
        requester.Helper = window;
    }
    return window;
}

TAlgChldVen *OpenRecordSearchWindow(TAlgWrkr &requester, int tableId, QPoint screenPoint, int tag,
                                    const QString &startText, int returnField, int indexNr,
                                    std::span<const quint16> switches);
TAlgChldVen *OpenFilteredRecordSearchWindow(TAlgWrkr &requester, int tableId, QPoint screenPoint, int tag,
                                            const QString &startText, int returnField, int indexNr,
                                            std::span<const quint16> switches, const QString &filterValue,
                                            int filterField);
// The filtered search with a lookup table linked through one link field.
TAlgChldVen *OpenFilteredRecordSearchPresetWindow(TAlgWrkr &requester, int tableId, QPoint screenPoint, int tag,
                                                  const QString &startText, int returnField, int indexNr,
                                                  std::span<const quint16> switches, const QString &filterValue,
                                                  int filterField, int linkedTableId, int linkField);
