#pragma once

// TFEOrdrTbl: the lines window of one received FlorEcom order, opened by the
// order's header window (TFEOrdkMut) as its lines window. A table browse
// (TAlgTbl) of FEORDR whose rules are TFeOrderLinesModel
// (florecom/received_order_lines.h): this class lays the model's 93 columns
// on the grid, hands every cell exit, search and choice to it, and shows what
// it decides: the row markers as colours with their legend, the header
// labels, the info panel of the current line.
//
// Rows. The model keeps the lines; the grid shows them. Hidden column 86
// holds the number of the model row a grid row shows (blank for a row the
// grid inserted and the model does not know yet), so that a row keeps its
// remembered values wherever it scrolls. A cell exit reads the row's shown
// cells into the model row, lets the model decide, and writes the model row
// back with its marker.
//
// The window takes the order's lock item (FeOrderLockItem) and does not
// open while another window or workstation holds it; the framework releases
// it when the window closes. An order whose response was made (header item
// 30 "J") opens read-only: what is changed after the answer would never
// reach the buyer.
//
// At most one side window (characteristics, parties, delivery requirements
// of the current line) is open, kept in RglTbl. Closing without saving
// removes what the products of lines never saved added.
//
// Window thread only. The worker is owned by its window.

#include "florecom/received_order_lines.h"
#include "windows/ui/table_browse.h"

#include <QPointer>

#include <memory>

class QLabel;
class QPushButton;
class TLftRgtLabel;

class TFEOrdrTbl : public TAlgTbl {
    Q_OBJECT

public:
    // headerValues: item N = FEORD field N. kindWord 1 edit, 2 delete, 3 both;
    // any other kind shows the lines read-only.
    TFEOrdrTbl(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int colourScheme,
               const QString &caption, quint16 kindWord, const QStringList &headerValues, TBrowseChosen onChosen);
    ~TFEOrdrTbl() override;

    TFeOrderLinesModel &Model() { return *m_model; }
    // The one side window kept open; none when none is.
    QPointer<TAlgChldVen> RglTbl;

    bool DefineColumns();
    void ShowHeaderLabels();
    bool LoadRows();

    // ---- the framework's operations ----
    void RowColours(TTblRegel &row) override;
    void FormResize() override;
    bool FormCloseQuery() override;
    void FormClose(TCloseAction &action) override;
    void DeleteAll() override;
    bool SaveAll() override;
    void HeaderChanged(quint16 kindWord, TDbfTb *record) override;
    void Delete() override;
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void EnterCell() override;
    bool EditorKeyDown(QKeyEvent *event) override;

    // ---- the side windows of the current line ----
    void OpenCharacteristics();
    void OpenContacts();
    void OpenRequirements();
    // The characteristics window's callback: mode 2 (removed) puts "F" in
    // the count, any other mode item 24 of the list.
    void CharacteristicsChanged(const TStrList &line, int mode);

    // ---- what the window shows (for its tests) ----
    // The model row a visible grid row shows; -1 for none.
    int ModelRowOf(int gridRow);
    TLftRgtLabel *InfoLabelA() const { return m_labelA; }
    QLabel *InfoLabelB() const { return m_labelB; }
    TLftRgtLabel *InfoLabelC() const { return m_labelC; }
    // The legend of the row colours on the lower header label's line.
    QWidget *Legend() const { return m_legend; }
    QPushButton *ContactsButton() const { return m_contactsButton; }
    bool IsReadOnly() const { return !m_writable; }

    static constexpr int kTokenColumn = 86;

private:
    bool Build(QWidget *maker, int top, int left, const QStringList &headerValues, quint16 kindWord,
               const QString &caption, int colourScheme, TBrowseChosen onChosen);
    void BuildInfoPanel();
    void MoveWindowUp();
    // The model row of the grid row, made when the row has none and make is set.
    int EnsureModelRow(int gridRow, bool make);
    // The shown cells of a grid row into its model row and back.
    void ReadIntoModel(int gridRow, int modelRow);
    void FillGridRow(int gridRow, int modelRow);
    // Every row of the list into the model (SaveAll) and back.
    void SyncAllIntoModel();
    void RefreshAllFromModel();
    void ShowLineInfo(int modelRow);
    QString ColumnHintFor(int column, const TFeLine &line);
    // The line as the side windows get it: item N = FEORDR field N.
    QStringList LineList(int modelRow);
    // A line without a number is saved first, after the question; false
    // when the side window is not to open.
    bool LineReadyForSideWindow(int &modelRow);
    // Hands the line to the open side window; true when one was open.
    bool HandToOpenSideWindow(const QStringList &line);
    QPoint CellScreenPoint() const;

    std::unique_ptr<TFeOrderLinesModel> m_model;
    bool m_writable = false;
    QStringList m_plainHints;
    TLftRgtLabel *m_labelA = nullptr;
    QLabel *m_labelB = nullptr;
    TLftRgtLabel *m_labelC = nullptr;
    QWidget *m_infoPanel = nullptr;
    QWidget *m_legend = nullptr;
    QPushButton *m_contactsButton = nullptr;
};
