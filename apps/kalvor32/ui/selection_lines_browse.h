#pragma once

// The lines browse of a selection definition (TSelDefTbl): the definition
// lines ("M", kind 1), criteria ("K", kind 2) or sort keys ("S", kind 3) of
// one code, edited as rows and written back as a whole when saved.
//
// The definition window opens it from its "Wijzigen" buttons with its own
// field list (item 2 the code, item 5 the scanned table).
//
// While open the browse holds the workstation lock "SEL-DEF:" + the code
// (right-aligned as stored); when another window or workstation holds it the
// browse reports that and closes before it loads anything. Rows are checked
// as they are left (a criterion or sort key only on a database-field line of
// the definition, a comparison value padded to its field) and stored through
// SaveSelectionRows (selection_lines.h), renumbered in row order; the rows
// that are not complete are not stored. The work lies in selection_lines.h;
// this class is the grid over it.
//
// Window thread only; the child window owns the worker.

#include "apps/kalvor32/selection_lines.h"
#include "windows/ui/table_browse.h"

#include <QChar>
#include <QPoint>
#include <QStringList>

#include <array>

class QWidget;
class TAlgChldVen;

class TSelDefTbl : public TAlgTbl {
    Q_OBJECT
public:
    // kind 1 "M", 2 "K", 3 "S"; fields: the definition window's field list.
    TSelDefTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &fields, int kind, const QString &caption,
        int left, int top);
    ~TSelDefTbl() override;

    QChar KindLetter() const { return m_kindLetter; }
    int BrowseKind() const { return m_browseKind; }
    QString Code() const { return KeyValues().Get(2).trimmed(); }
    // The grid column of a field of SELDEF.
    int ColumnOf(int field) const { return FieldColumn.Get(field); }
    // One row (grid row, or the scratch row) as a SELDEF field list.
    TStrList RowFields(int row);
    const QStringList &ConnectorChoices() const { return m_connectorChoices; }
    const QStringList &FieldChoices() const { return m_fieldChoices; }
    // Where "FORMVELD.HLP" is looked for; the program's folder unless set.
    QString HelpFolder;
    // The help file in a read-only window ("Veld Definities"); none when the
    // file is not there.
    TAlgChldVen *ShowFieldHelp();

    // The definition window's notice that its record changed: kind 2 (or
    // another kind, or another definition) cancels the browse as Esc does;
    // the same kind of the same definition keeps it open, changed when the
    // description (item 4) differs.
    void MakerChanged(int kind, const QStringList &fields);

    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(
        QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText) override;
    bool SaveAll() override;
    void DeleteAll() override;
    void HeaderChanged(quint16 kindWord, TDbfTb *record) override;
    void InitMenu() override;

private:
    bool DefineColumns();
    bool LoadRows();
    TDbfTb *Seldef() const;
    bool FirstListRow(int row) const { return UpperCount() + row == 1; }
    // Leaving the line number of a criterion or sort key.
    bool LineNumberExit(int column, int row, bool goingOn, int &nextColumn);
    // The chooser over items, tag the column; true when it opened.
    bool OpenChooser(int column, int row, const QString &caption, const QStringList &items, const TIntList &widths,
        const QString &types, int startItem);
    // Leaves the cell after a choice and enters the next one.
    void LeaveChosenCell(int column);

    QChar m_kindLetter;
    int m_browseKind = 0;
    QStringList m_connectorChoices;
    QStringList m_operatorChoices;
    QStringList m_fieldChoices;
    QString m_fieldChoicesTable;
    std::array<int, 4> m_choiceColumnWidths {};
};

// Opens the browse of kind 1, 2 or 3 for the definition window maker, owned
// by owner (the MDI frame), captioned caption, with its top-left corner at
// topLeft (in owner's coordinates). Answers the browse's window, or none
// when it did not open (the definition is locked elsewhere, a table could
// not be opened): the reason was reported to the user.
TAlgChldVen *OpenSelectionLinesBrowse(
    QWidget *owner, QWidget *maker, const QStringList &fields, int kind, const QString &caption, QPoint topLeft);
