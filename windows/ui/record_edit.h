#pragma once

// TAlgMut: the worker that makes a window an editor of one record of one
// dBASE table. It builds its rows (prompt, value box, description) from the
// data dictionary and the field order its subclass declares, lays them out
// in a header, a scroll area and tab pages in one or two columns, and
// handles typing by picture, moving between fields and records, saving,
// deleting and closing. What needs no widget is in TRecordEditModel
// (windows/record_edit_model.h) and the layout numbers in
// windows/record_edit_layout.h; this class shows them.
//
// A subclass constructor follows the building protocol: run this
// constructor, open its tables (OpenTables), declare the field order
// (SetMainFields, SetRightColumnFields, AddTab), Initialise, set description
// widths, LayoutFields, optionally AddSearchButtons, AddItemButtons and
// SetFieldHint, for a
// window of one record MakeCaption, LocateRecord and LoadRecord, and
// EnterField on the current field; when a step fails it closes the window.
// OpenStandardRecordWindow does all this for a plain table.
//
// Results: a window for one record (open mode not 0) calls OnChosen with the
// 9 key values after a save, or one empty value after a delete, while it
// still has a Maker. Searches: a subclass's FieldSearch opens its helper
// windows through the Open... operations (record searches, selectors, the
// memo editor); the helper reports back through ReceiveChoice. A helper
// that could not open answers false and the cursor stays in its field.
//
// Memo and image fields (the last field of an AddTab page with letter "M"
// or "I") get a TMmoCtrl or TImgCtrl on their page; the field's editor
// gives way to that control while the field is current. Loading and storing
// their contents is the subclass's (MemoControl(field)->LoadFromTable ...).
//
// Lock items: a subclass that guards shared records gives a lock item per
// key (SetLockItemMaker of the model); the record's item is taken when the
// record is loaded and before it is written, and every item of the window
// is released when the window may close.
//
// Window thread only. The worker is owned by its window (TAlgChldVen).

#include "core/globals.h"
#include "windows/record_edit_model.h"
#include "windows/record_edit_layout.h"
#include "windows/ui/embedded_browse.h"
#include "windows/ui/worker.h"

#include <QColor>
#include <QPoint>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <span>
#include <vector>

class QKeyEvent;
class QWidget;
class TCheckButtons;
class TImgCtrl;
class TItemButton;
class TItemZkButton;
class TMmoCtrl;
class TRcSlTb;
class TKosLabel;
class TMutScroller;
class TTabBladen;
class MutItem;

// The value box of a field: a label framed in one pixel of its frame
// colour; numbers stand right-aligned.
class TMutLabel : public QLabel {
    Q_OBJECT
public:
    explicit TMutLabel(QWidget *parent);
    int FieldNumber = 0;
    bool UpperCase = false;
    QColor FrameColour = Qt::black;
    bool RightAligned = false;
    int TextOffset = 3;
    std::function<void(int field)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

// What a window for one record reports: the window, its table (positioned
// as the operation left it) and the key values.
using TOnChosen = std::function<void(QWidget *sender, TDbfTb *table, const QStringList &keyValues)>;

class TAlgMut : public TAlgWrkr {
    Q_OBJECT

public:
    TAlgMut(TAlgChldVen *owner);
    ~TAlgMut() override;

    record_edit::TRecordEditModel &Model() { return m_model; }
    const record_edit::TRecordEditModel &Model() const { return m_model; }

    // ---- building (the subclass constructor's steps) ----
    int SetMainFields(const std::vector<int> &fields) { return m_model.SetMainFields(fields); }
    int SetRightColumnFields(const std::vector<int> &fields) { return m_model.SetRightColumnFields(fields); }
    bool AddTab(const QString &caption, const std::vector<int> &fields, QChar letter, int minimumRows);
    // A tab page holding an embedded browse of the class, bound to the
    // field (one position); the browse takes the window's kind word, or the
    // one given.
    bool AddTableTab(const QString &caption, int field, TTblCtrlClass tableClass, int rows);
    bool AddTableTabOfKind(const QString &caption, int field, TTblCtrlClass tableClass, quint16 kindWord, int rows);
    TEmbeddedTables &EmbeddedTables() { return *m_embedded; }
    TTblCtrl *EmbeddedTable(int field) const { return m_embedded->Table(field); }
    virtual bool Initialise(QWidget *maker, int tableId, int openMode, const QString &caption, quint16 kindWord,
                            TOnChosen onChosen, bool keyed);
    void SetDescriptionWidth(int field, int characters);
    virtual bool LayoutFields(int top, int left);
    bool AddSearchButtons(const std::vector<int> &fields);
    // A captioned button in the row of each field, right-aligned before the
    // end of the description; a click jumps to the field and searches it.
    bool AddItemButtons(const std::vector<int> &fields, const QStringList &captions);
    void SetFieldHint(int field, const QString &text);
    static QString MakeCaption(int tableId, quint16 kindWord);

    // ---- field access ----
    QString GetFieldText(int field);
    double GetFieldFloat(int field);
    void SetFieldText(int field, const QString &text);
    void SetFieldDescription(int field, const QString &text);
    QString GetFieldDescription(int field) const;
    bool BuildKey(TSltlArr &key);
    bool LocateRecord(std::span<const QString> keyValues);
    TDbfTb *Table() const { return m_model.Table(); }
    // Validates a code against another table: the table is opened on its
    // own for the look-up and searched on its first index with the key
    // values over the key fields. Found: the label shows the text of
    // descriptionField (trailing blanks cut; 0 or less leaves the label as
    // it is) and the answer is true. Blank key values, a code not found or a
    // table that cannot be opened: the label is emptied and the answer is
    // false. A description label of one of this window's fields keeps that
    // field's description; a label of none is allowed (only the check).
    bool LookupDescription(std::span<const QString> keyValues, const TKeyFields &keyFields, int tableId,
                           QLabel *descriptionLabel, int descriptionField);
    // As LookupDescription; the record found counts only when its field
    // matchField, padded to the field's width, equals matchText.
    bool LookupDescriptionWhere(std::span<const QString> keyValues, const TKeyFields &keyFields, int tableId,
                                QLabel *descriptionLabel, int descriptionField, const QString &matchText,
                                int matchField);

    // ---- record operations ----
    virtual void LoadRecord(TDbfTb &table);
    virtual bool WriteRecord();
    virtual void ClearFields(int first, int last);
    virtual bool MayDelete();
    // Dependent records of the record go here; the base does nothing.
    virtual void BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields);
    // Deletes the stored record with the key after the reference check, with
    // BeforeDelete: the way for a caller that deletes a record of this
    // window on its own (a header deleted by its lines window).
    bool DeleteRecordWithKey(std::span<const QString> keyValues);
    virtual void Save();
    virtual void Delete();
    virtual void Cancel();
    void SaveButtonClick();
    void DeleteButtonClick();

    // ---- input and navigation ----
    virtual int FieldExit(int field, int mode);
    virtual bool FieldSearch(int field, int mode);
    virtual int NextPosition(int field, int mode, bool &valid, const std::vector<int> &requiredFields,
                             int nextPosition);
    virtual void ReloadFields(const std::vector<int> &fields);
    virtual bool KeyPress(QChar character);
    virtual void EnterPressed();
    virtual void NextFieldOrSave();
    virtual void SearchKey();
    virtual void MoveField(int direction);   // 1 up, 2 down
    virtual void BrowseRecord(int direction); // 1 previous, 2 next
    virtual void EnterField(int field);
    virtual void LeaveField(int field);
    virtual void ShowField(int field);
    virtual MutItem *ActiveEditor();
    virtual bool EditorKeyDown(MutItem *editor, QKeyEvent *event);
    virtual bool KeyDownForLetterButtons(MutItem *editor, QKeyEvent *event);
    // A click on a field: the current field is checked first and the cursor
    // goes no further than the position the check gives, unless the window
    // lets the field be chosen at any time (ClickAlwaysAllowed).
    void FieldClick(int field);
    virtual bool ClickAlwaysAllowed(int /*field*/) const { return false; }
    void ToggleInsertMode();
    void ResetCaret();
    // ---- helper windows ----
    // Each opens one line height below a screen point as a new child of the
    // owner, reports through ReceiveChoice and becomes Helper; false when the
    // window could not open (or closed itself at once).
    // The record search of a table, every switch off.
    virtual bool OpenRecordSearch(int tableId, QPoint point, int tag, const QString &startText, int returnField,
                                  int indexNumber);
    bool OpenRecordSearchWith(int tableId, QPoint point, int tag, const QString &startText, int returnField,
                              int indexNumber, std::span<const quint16> switches);
    // Only records whose field filterField holds filterValue (padded to the
    // field's width by the caller).
    bool OpenFilteredRecordSearch(int tableId, QPoint point, int tag, const QString &startText, int returnField,
                                  int indexNumber, std::span<const quint16> switches, const QString &filterValue,
                                  int filterField);
    // Starts on the record with the first-index key values when it exists
    // and holds the filter value; otherwise as OpenFilteredRecordSearch.
    bool OpenFilteredRecordSearchAt(int tableId, QPoint point, int tag, const QString &startText, int returnField,
                                    int indexNumber, std::span<const quint16> switches, const QString &filterValue,
                                    int filterField, std::span<const QString> keyValues);
    // The filtered search with a lookup table linked through one field.
    bool OpenFilteredRecordSearchPreset(int tableId, QPoint point, int tag, const QString &startText,
                                        int returnField, int indexNumber, std::span<const quint16> switches,
                                        const QString &filterValue, int filterField, int linkedTableId,
                                        int linkField);
    // The record selection window; with a selection table that holds a
    // selection it starts on the first selected key.
    bool OpenRecordSelector(int tableId, QPoint point, TRcSlTb *selectionTable, int tag, const QString &startText,
                            int returnField, int indexNumber, std::span<const quint16> switches);
    bool OpenFilteredRecordSelector(int tableId, QPoint point, TRcSlTb *selectionTable, int tag,
                                    const QString &startText, int returnField, int indexNumber,
                                    std::span<const quint16> switches, const QString &filterValue,
                                    int filterField);
    // The filtered selector with a lookup table linked through one field.
    bool OpenFilteredRecordSelectorPreset(int tableId, QPoint point, TRcSlTb *selectionTable, int tag,
                                          const QString &startText, int returnField, int indexNumber,
                                          std::span<const quint16> switches, const QString &filterValue,
                                          int filterField, int linkedTableId, int linkField);
    // The free-text editor of one memo record (TStdMmo), with this window as
    // maker.
    struct TMemoEditorParameters {
        int lines = 10;
        int columns = 60;
        QString caption;
        int tableId = 0;
        QStringList keyValues;
        TKeyFields keyFields{0};
        int mode = 2;
    };
    bool OpenMemoEditor(QPoint point, const TMemoEditorParameters &parameters);
    // Disables the button, jumps to its field as a click would and searches
    // it when the cursor got there.
    virtual void ItemButtonClick(int field, QWidget *button);
    // Tab and Shift+Tab, Esc, the save key, Ctrl+Up and Ctrl+Down of a memo
    // control; true when consumed.
    virtual bool SpecialControlKeyDown(QKeyEvent *event);
    virtual bool ImageKeyDown(QKeyEvent *event);
    // The keys while the user looks at another tab page than the current
    // field's: Esc, the save key, Enter, PageUp/PageDown, Up/Down (also with
    // Ctrl) as in the field; Tab and the rest are passed on.
    virtual bool OffPageKeyDown(QKeyEvent *event);
    // The tab control's page change while the current field on a page is
    // being edited: back on the field's page the field is entered again;
    // on another page the keys go to OffPageKeyDown.
    virtual void PageChange();
    // True while another page than the current field's is shown.
    bool LooksAtOtherPage() const { return m_offPage; }

    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void CloseHelper() override;

    // ---- window events ----
    virtual void FormActivate();
    virtual void FormDeactivate();
    // The scroll area follows the work panel's width and height; the field
    // being edited stays in view.
    virtual void FormResize();
    virtual bool FormCloseQuery();
    virtual void FormClose(TCloseAction &action);

    // ---- state ----
    int CurrentField() const { return m_currentField; }
    int CurrentPosition() const { return m_currentPosition; }
    bool Ready() const { return m_ready; }
    bool MaySave() const { return m_maySave; }
    bool MayDeleteRecords() const { return m_mayDelete; }
    bool InsertMode() const { return m_insertMode; }
    int OpenMode() const { return m_openMode; }
    bool BrowsePanelShown() const { return m_browsePanelShown; }
    const record_edit::TLayoutResult &Layout() const { return m_layout; }
    // The controls, for subclasses and tests.
    TMutLabel *ValueLabel(int field) const;
    QLabel *PromptLabel(int field) const;
    TCheckButtons *LetterButtons(int field) const;
    TMmoCtrl *MemoControl(int field) const;
    TImgCtrl *ImageControl(int field) const;
    TItemButton *ItemButton(int field) const;
    QLabel *DescriptionLabel(int field) const;
    TTabBladen *Tabs() const { return m_tabs; }
    // Moves every control of a field's row (prompt, value box, description,
    // letter, search and item buttons) by dx, dy on its page; the editor
    // follows the value box. For windows that put rows side by side after
    // LayoutFields.
    void MoveFieldRow(int field, int dx, int dy);
    MutItem *Editor(int area) const;
    QPushButton *SaveButton() const { return m_button1; }
    QPushButton *DeleteButton() const { return m_button2; }
    // The "Vorige"/"Volgende" panel beside the delete button.
    QWidget *BrowsePanel() const { return m_browsePanel; }

protected:
    virtual void BuildWindow();
    virtual void WireEvents();
    // For subclasses that narrow what the window offers after Initialise
    // (a header window deletes only through its lines window and has no
    // browse panel).
    void SetMayDelete(bool mayDelete) { m_mayDelete = mayDelete; }
    void SetBrowsePanelShown(bool shown) { m_browsePanelShown = shown; }
    // A window that edits one record of its own (a settings record) after
    // it was built as a free window: Save then reports and closes.
    void SetOpenMode(int openMode) { m_openMode = openMode; }
    // A subclass whose close query refused to close after CloseWindow
    // asked for it: a later close request asks again.
    void CloseRefused() { m_closing = false; }
    // After LeaveField: a field of the picture "N" holding a text that is no
    // number is refused with a message and entered again (true). Save,
    // NextFieldOrSave, MoveField and FieldClick ask it; a subclass's own
    // save asks it too.
    bool NumberRefused();

private:
    struct RowControls {
        QLabel *prompt = nullptr;
        TMutLabel *value = nullptr;
        TKosLabel *description = nullptr;
        TCheckButtons *letters = nullptr;
        TItemZkButton *searchButton = nullptr;
        TItemButton *itemButton = nullptr;
        TMmoCtrl *memo = nullptr;
        TImgCtrl *image = nullptr;
        QWidget *parent = nullptr;
        int area = 1;  // editor index: 0 header, 1 scroll area, 2.. pages
    };
    void CreateFieldRow(int field, const record_edit::TRowPlace &place, QWidget *parent, bool visible);
    void CreateEditors();
    void CreateSpecialControls();
    template <class Make>
    bool OpenHelper(QPoint point, Make make);
    void ShowValue(int field);
    void CopyEditorToValue();
    // A key the current field refuses: the beep, and for a field that is not
    // editable its reason in the status line.
    void RefuseKey();
    void SetCurrent(int position);
    void Beep();
    void CloseWindow();
    void ReportSaved(const TSltlArr &key);
    bool IsBlankField(int field) const { return m_model.FieldBlank(field); }
    int LastPosition() const { return m_model.PositionCount(); }
    void RestoreSelection(MutItem *editor, int start, int length);
    bool LookupIn(std::span<const QString> keyValues, const TKeyFields &keyFields, int tableId,
                  QLabel *descriptionLabel, int descriptionField, const QString *matchText, int matchField);
    void ShowLookupDescription(QLabel *label, const QString &text);
    void EndOffPage();

    record_edit::TRecordEditModel m_model;
    record_edit::TLayoutMetrics m_metrics;
    record_edit::TLayoutResult m_layout;
    std::vector<RowControls> m_controls;
    std::vector<MutItem *> m_editors;
    std::unique_ptr<TEmbeddedTables> m_embedded;
    TMutScroller *m_scroller = nullptr;
    QWidget *m_scrollContent = nullptr;
    TTabBladen *m_tabs = nullptr;
    std::vector<QWidget *> m_pages;
    QWidget *m_browsePanel = nullptr;
    TOnChosen m_onChosen;
    ColourQuad m_windowColours;
    ColourQuad m_fieldColours;
    int m_openMode = 0;
    int m_currentField = 0;
    int m_currentPosition = 0;
    int m_itemButtonWidth = 12;
    bool m_ready = false;
    bool m_insertMode = false;
    bool m_maySave = false;
    bool m_mayDelete = false;
    bool m_browsePanelShown = false;
    bool m_keyed = false;
    bool m_closing = false;
    bool m_offPage = false;
    QObject *m_offPageHook = nullptr;
};

// A record window of a plain table, built as the protocol says with every
// field in field order: open mode 0 stays open for the next record, any
// other mode edits the record with the key values and then closes.
class TStdRecordMut : public TAlgMut {
    Q_OBJECT
public:
    TStdRecordMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                  const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
};
