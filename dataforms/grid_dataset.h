#pragma once

// The rows a grid view shows: a dataset of named fields, the place of the
// data-access components' datasets under the framework's grids.
//
// TGridDataSet is an item model (one column per field, display role the
// value as text, edit role the value itself, header the field's display
// label, kFieldNameRole its field name) with a dataset's state (closed, browsing, editing, inserting), a
// refresh that fetches the rows again, and a lookup of a row by key. Where
// its rows come from is the fetcher's affair: TFirebirdQueryDataSet runs a
// SELECT with parameters in a Firebird transaction.
//
// Editing works on the current record (the row the grid focuses): Edit and
// Insert start a change in a record buffer, SetFieldValue changes it, Post
// writes it (ApplyPost: for a query dataset the statements given to it, with
// every value a parameter) and Cancel drops it; Delete removes the current
// record (ApplyDelete). Before a post, BeforePost lets listeners (the data
// source's update-data event) abort it; the record then stays in its change.
//
// Rows may come in batches: a dataset whose row source has more rows
// answers canFetchMore, and the grid fetches as rows come into view.
// Locate, the filters and the searches over all rows call FetchAll first.
//
// Window thread only. The dataset refers to the transaction it was given,
// which must outlive it.

#include "platform/firebird/database.h"

#include <QAbstractTableModel>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace plonix::firebird {
class Statement;
}

struct TGridField {
    QString FieldName;
    QString DisplayLabel;
    // The value type; QMetaType::Double marks the float fields.
    QMetaType::Type DataType = QMetaType::QString;
    // Cannot be changed through the dataset.
    bool ReadOnly = false;
    // Must hold a value before a post (the grid form's check).
    bool Required = false;
    // Computed, not stored (never refused as read-only).
    bool Calculated = false;
    // How numbers are shown ("0.00;-0.00"); empty for the plain text.
    QString DisplayFormat;
};

// The header role under which a dataset gives a column's field name.
inline constexpr int kFieldNameRole = Qt::UserRole;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// A change refused on purpose (the update-data check): the record stays in
// its change and nothing is reported.
class EAbort : public std::runtime_error {
public:
    EAbort() : std::runtime_error("abort") {}
};

class TGridDataSet : public QAbstractTableModel {
    Q_OBJECT
public:
    using Fetcher = std::function<std::vector<QVariantList>()>;
    // Rows in batches: the next rows, at most `count`; fewer when the end
    // came (the source is then done).
    using BatchFetcher = std::function<std::vector<QVariantList>(int count, bool *atEnd)>;

    explicit TGridDataSet(QObject *parent = nullptr);

    void SetFields(std::vector<TGridField> fields);
    const std::vector<TGridField> &Fields() const { return m_fields; }
    // -1 when there is no field of that name (case ignored).
    int FieldIndex(const QString &fieldName) const;
    void SetFetcher(Fetcher fetcher) { m_fetcher = std::move(fetcher); }
    // Replaces the fetcher: Open and Refresh start it with `start` and fetch
    // the first batch.
    void SetBatchFetcher(std::function<void()> start, BatchFetcher fetcher, int batchSize = 256);
    // The component name, used in messages ("qryRelaties").
    QString Name;

    // The field that identifies a row (for locating it after a refresh);
    // empty when the rows have none.
    QString KeyField;

    TDataSetState State() const { return m_state; }
    // Switches the state without touching the rows (tests, editors that
    // keep their own buffer).
    void SetState(TDataSetState state);
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    bool IsEmpty() const { return m_rows.empty(); }
    bool Editing() const { return m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert; }

    // The dataset as a whole may be changed.
    bool ReadOnly = false;
    bool CanModify() const { return Active() && !ReadOnly; }

    // The current record; -1 when there is none.
    int CurrentRow() const { return m_current; }
    // Moves the cursor; a pending change is posted first (an untouched new
    // record is dropped, as CheckBrowseMode does).
    void SetCurrentRow(int row);
    // Ends a pending change: posted when modified, else cancelled.
    void CheckBrowseMode();
    // The current record's value (the changed one while editing).
    QVariant FieldValue(int field) const;
    QVariant FieldValue(const QString &fieldName) const { return FieldValue(FieldIndex(fieldName)); }
    // Changes the current record's field; starts an edit in browse state.
    // Raises std::runtime_error for a read-only dataset or field.
    void SetFieldValue(int field, const QVariant &value);
    // The current record was changed since its edit or insert began.
    bool Modified() const { return m_modified; }

    // Starts a change of the current record (browse state, a record there).
    void Edit();
    // A new empty record at the current position (before the current
    // record; at the end of an empty dataset), which becomes current.
    void Insert();
    // A new empty record after the last one, which becomes current.
    void Append();
    // Writes the change; EAbort from a listener or an error of the writer
    // leaves the change pending.
    void Post();
    void Cancel();
    // Removes the current record (browse state).
    void Delete();

    // True while a batch source has rows left.
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;
    void FetchAll();
    // Rows fetched so far, and whether they are all.
    bool AllFetched() const { return !m_batchFetcher || m_atEnd; }

    // Fetches the rows and goes to browsing.
    void Open();
    void Close();
    // Fetches the rows again (the model is reset).
    virtual void Refresh();

    // The row whose key field holds the value; -1 when none.
    int Locate(const QString &fieldName, const QVariant &value) const;
    QVariant Value(int row, int field) const;
    void SetRows(std::vector<QVariantList> rows);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A grid cell's change: the row becomes current and is edited.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void StateChanged();
    // A field of the current record changed (-1: the record as a whole,
    // after a move, post or cancel).
    void DataChanged(int field);
    // Before a post; a listener that sets *abort stops it.
    void BeforePost(bool *abort);

protected:
    enum class TPostKind { Update, Insert };
    // Writes a posted record; raises to refuse it. The base keeps it in
    // memory only.
    virtual void ApplyPost(TPostKind kind, const QVariantList &oldValues, const QVariantList &newValues);
    virtual void ApplyDelete(const QVariantList &values);

private:
    void ChangeState(TDataSetState state);
    void FetchBatch();

    std::vector<TGridField> m_fields;
    std::vector<QVariantList> m_rows;
    Fetcher m_fetcher;
    std::function<void()> m_batchStart;
    BatchFetcher m_batchFetcher;
    int m_batchSize = 256;
    bool m_atEnd = true;
    TDataSetState m_state = TDataSetState::dsInactive;
    int m_current = -1;
    QVariantList m_buffer;
    QVariantList m_original;
    bool m_modified = false;
};

// The rows of a SELECT; the fields are the statement's columns (display
// label the column name until the caller sets another). The rows are
// fetched from the open cursor as the grid needs them.
//
// Changes are written by the statements set with SetUpdateSql,
// SetInsertSql and SetDeleteSql: SQL with "?" parameters and, per
// parameter, the field whose value goes in ("OLD_" before a field name: its
// value before the change). Without a statement the change stays in memory.
class TFirebirdQueryDataSet : public TGridDataSet {
    Q_OBJECT
public:
    TFirebirdQueryDataSet(plonix::firebird::Transaction &transaction, const QString &sql,
                          const QVariantList &parameters = {}, QObject *parent = nullptr);
    ~TFirebirdQueryDataSet() override;

    // The transaction of the statements (a data module hands its own).
    void SetTransaction(plonix::firebird::Transaction *transaction);
    plonix::firebird::Transaction *GetTransaction() const { return m_transaction; }
    void SetParameters(const QVariantList &parameters) { m_parameters = parameters; }

    void SetUpdateSql(const QString &sql, const QStringList &parameterFields);
    void SetInsertSql(const QString &sql, const QStringList &parameterFields);
    void SetDeleteSql(const QString &sql, const QStringList &parameterFields);

protected:
    void ApplyPost(TPostKind kind, const QVariantList &oldValues, const QVariantList &newValues) override;
    void ApplyDelete(const QVariantList &values) override;

private:
    struct TWriteSql {
        QString sql;
        QStringList fields;
    };
    void Run(const TWriteSql &write, const QVariantList &oldValues, const QVariantList &newValues);

    plonix::firebird::Transaction *m_transaction;
    QString m_sql;
    QVariantList m_parameters;
    std::unique_ptr<plonix::firebird::Statement> m_select;
    TWriteSql m_update, m_insert, m_delete;
};

// The link between a dataset and the controls that show it: it passes on
// the dataset's state changes, data changes and the check before a post.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject *parent = nullptr);
    TGridDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TGridDataSet *dataSet);
    TDataSetState State() const { return m_dataSet ? m_dataSet->State() : TDataSetState::dsInactive; }

signals:
    void StateChange();
    void DataChange(int field);
    // Before a post; set *abort to stop it.
    void UpdateData(bool *abort);

private:
    TGridDataSet *m_dataSet = nullptr;
    QList<QMetaObject::Connection> m_connections;
};
