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
// Window thread only. The dataset refers to the transaction it was given,
// which must outlive it.

#include "platform/firebird/database.h"

#include <QAbstractTableModel>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <vector>

struct TGridField {
    QString FieldName;
    QString DisplayLabel;
    // The value type; QMetaType::Double marks the float fields.
    QMetaType::Type DataType = QMetaType::QString;
};

// The header role under which a dataset gives a column's field name.
inline constexpr int kFieldNameRole = Qt::UserRole;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TGridDataSet : public QAbstractTableModel {
    Q_OBJECT
public:
    using Fetcher = std::function<std::vector<QVariantList>()>;

    explicit TGridDataSet(QObject *parent = nullptr);

    void SetFields(std::vector<TGridField> fields);
    const std::vector<TGridField> &Fields() const { return m_fields; }
    // -1 when there is no field of that name (case ignored).
    int FieldIndex(const QString &fieldName) const;
    void SetFetcher(Fetcher fetcher) { m_fetcher = std::move(fetcher); }

    // The field that identifies a row (for locating it after a refresh);
    // empty when the rows have none.
    QString KeyField;

    TDataSetState State() const { return m_state; }
    // Browsing and editing are the caller's to switch (an editor that
    // starts or ends a change).
    void SetState(TDataSetState state) { m_state = state; }
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    bool IsEmpty() const { return m_rows.empty(); }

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

private:
    std::vector<TGridField> m_fields;
    std::vector<QVariantList> m_rows;
    Fetcher m_fetcher;
    TDataSetState m_state = TDataSetState::dsInactive;
};

// The rows of a SELECT; the fields are the statement's columns (display
// label the column name until the caller sets another).
class TFirebirdQueryDataSet : public TGridDataSet {
    Q_OBJECT
public:
    TFirebirdQueryDataSet(plonix::firebird::Transaction &transaction, const QString &sql,
                          const QVariantList &parameters = {}, QObject *parent = nullptr);
};
