#pragma once

// TDoener: the parameter dialog through which the main window starts the
// tool's table operations. A record window of the framework (TAlgMut) over
// the dictionary's table id that edits no record: its rows are its own per
// operation code (the worker's kind word, 1 to 11), each row is checked when
// it is left, Tab or a double click offers a list, a file dialog or a
// search, and the save button "Ok" runs the operation through the table
// maker (core/table_maker.h):
//
//   1 reindex one table            5 a new dictionary file
//   2 the directories of BestDirs  6 the record browser on a table
//   3 create one table             7 delete empty records
//   4 copy a definition            8 a definition from a table
//
//   9 copy a layout out to a file 10 copy a layout in from a file
//  11 copy a selection definition in from another SELDEF
// (printing/layout_copy.h, selection_copy.h). Their rows 2 and 3 offer the
// record search on the table the layout or definition is taken from (the
// chosen file's when it comes in, the tool's own otherwise); the search
// window keeps that table open, so the table is pointed at the file's
// directory only while the window opens.
//
// Code 6 opens the record browser by its class name "TDbvrTbl" through the
// edit-class registry, on the slot DBVDB that takes the chosen table's name.
// A Microsoft Access database (".MDB") cannot be read on this system: code
// 8 says so and refuses the row.
//
// File dialogs go through KalvorFileChooser (file_choice.h). Window thread
// only; the worker is owned by its window.

#include "apps/kalvor32/ui/file_choice.h"
#include "windows/ui/record_edit.h"

#include <QStringList>

#include <memory>

class TDoener : public TAlgMut {
    Q_OBJECT
public:
    TDoener(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
        const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    int Code() const { return m_code; }
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(
        QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText) override;
    void Save() override;
    bool WriteRecord() override;

    // The row check of a row; the label beside it is set on the way.
    bool CheckRow(int field);
    // The defined tables the table rows are checked against.
    const QStringList &TableList() const { return m_tables; }
    // A row's text without trailing blanks.
    QString RowText(int field);

    // The record browser's class in the edit-class registry.
    static QString BrowserClassName() { return QStringLiteral("TDbvrTbl"); }

private:
    struct TRowSpec {
        QString caption;
        int width;
        QString picture;
    };
    std::vector<TRowSpec> RowsOf(int code) const;
    bool IsTableRow(int field) const;
    bool CheckTableName(int field, const QStringList &tables);
    // Codes 9 and 10: the layout table a file is (FORMLR or ETIKS), 0 for
    // any other or a missing file.
    int LayoutFileTable(const QString &path) const;
    std::unique_ptr<TDbfTb> OpenFileTable(int tableId);
    bool CheckLayoutRow();
    bool CheckSelectionRow(int field);
    // Codes 9 to 11, rows 2 and 3: the record search on the layout table or
    // on SELDEF's headers, in the chosen file's directory where the row's
    // record comes from that file.
    bool SearchRecordRow(int field);
    bool ChooseFromList(int field, const QString &title, const QStringList &items, const std::vector<int> &widths);
    QString ChooseFile(const TFileRequest &request);
    void RunOperation();
    TAlgChldVen *OpenRecordBrowser();
    void CloseDialog();

    int m_code = 0;
    QStringList m_tables; // "NAME     - description"
    QStringList m_sourceTables; // code 4: the other dictionary's tables
    QString m_sourceDirectory; // code 4: the directory checked last
    QStringList m_accessTables; // code 8
    QStringList m_directoryKeys; // code 2: the key of each row
};
