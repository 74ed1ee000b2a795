#pragma once

// The work of a selection run, apart from its window: which tables a
// definition needs and how they join, the temporary result table, the
// criteria, and the one pass over the scanned table.
//
// PrepareSelection reads the definition from an open SELDEF: the tables of
// its database-field lines, joined from the scanned table through the
// sub-table column of the data dictionary (breadth first, each table once);
// one result column per database-field line ("VELD" + number, as wide as
// its source field), the index "SLTL1" over the sort keys, and the criteria
// in record order. The result table lies in the temporary folder under a
// name beginning with "SLC" and is registered under the tool's spare table
// id ("??????") with its file name, so that layout markers can name it.
//
// FillResultTable positions every joined table on the key its parent's
// field gives, by a read-only search: a key without record leaves the
// table's fields reading as blanks for the criteria and the columns, and no
// record of the grower's tables is ever prepared, locked or written.
//
// Ownership: the run owns the tables it opened and the result table (in
// ResultTables) and the criteria; the result table's files go with the run.
// Messages go through the message service. Window thread only.

#include "apps/kalvor32/selection_criteria.h"
#include "core/tables/table_list.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class TTempTb;

// A table a selection can reach from its scanned table.
struct TReachable {
    QString name;
    int parent = -1;  // position in the reachable list
    int fieldNo = 0;  // the parent's field that holds the key
    bool marked = false;  // the run's: needed by a database-field line
};

// The scanned table and every table reachable from it through the sub-table
// column of the dictionary's field records, breadth first, each once; the
// scanned table first. Reads the open dictionary.
std::vector<TReachable> ReachableTables(const QString &scanned);

class TSelectionRun {
public:
    explicit TSelectionRun(QObject *owner = nullptr);
    ~TSelectionRun();
    TSelectionRun(const TSelectionRun &) = delete;
    TSelectionRun &operator=(const TSelectionRun &) = delete;

    // Called after every record read; the run stops when *Abort is set.
    std::function<void()> Step;
    std::function<void(int maximum)> SetProgressMaximum;
    const bool *Abort = nullptr;

    // The run-time answers: item 0 empty, answer i at item i.
    void SetAnswers(const QStringList &answers) { Answers = answers; }

    // Builds tables, columns, result table and criteria for the definition
    // `code` over `scannedTable`; false (TablesInUse empty) on failure or
    // cancel, with the message shown.
    bool PrepareSelection(TDbfTb &seldef, const QString &code, const QString &scannedTable);
    // One pass over the scanned table into the result table; false when
    // cancelled.
    bool FillResultTable();
    bool Prepared() const { return !TablesInUse.isEmpty(); }

    std::unique_ptr<TSelKrit> CreateCriterion(TDbfTb *table, int fieldNo, int width, const QString &operatorText,
        const QString &valueText) const
    {
        return ::CreateCriterion(table, fieldNo, width, operatorText, valueText);
    }

    TDbList ResultTables;
    TTempTb *ResultTable = nullptr;
    QStringList Answers;
    QStringList TablesInUse;
    std::vector<int> TableIds;
    std::vector<int> ParentIds;
    std::vector<int> ParentFieldNos;
    // Per result column (entry c - 1 for column c).
    std::vector<int> ColumnTableIds;
    std::vector<int> ColumnFieldNos;
    // Per definition line n (entry n - 1): its result column, or 0.
    std::vector<int> LineColumns;
    TSelKritList Criteria;
    QString ResultTableBase;
    QString ResultTableMarker;
    int AnswerCount = 0;
    // The registered name of the result table ("SLC....DBF").
    QString ResultTableName() const;
    // Result records written by the last fill.
    int ResultCount() const { return m_resultCount; }

private:
    void Reset();
    void DeleteResultTable();
    void StepOnce() const;
    bool Cancelled() const { return Abort != nullptr && *Abort; }
    // The index in TablesInUse of a registry id; -1 when not there.
    int PositionOfId(int tableId) const;

    QObject *m_owner;
    // Per entry of TablesInUse: true while its table has no record for the
    // key of the current scanned record. Stable addresses for the criteria.
    std::unique_ptr<bool[]> m_missing;
    // Per column: the position of its table in TablesInUse.
    std::vector<int> m_columnPositions;
    int m_resultCount = 0;
};
