#include "dataforms/grid_dataset.h"

#include "platform/firebird/statement.h"

namespace fb = plonix::firebird;

TGridDataSet::TGridDataSet(QObject *parent) : QAbstractTableModel(parent) {}

void TGridDataSet::SetFields(std::vector<TGridField> fields)
{
    beginResetModel();
    m_fields = std::move(fields);
    endResetModel();
}

int TGridDataSet::FieldIndex(const QString &fieldName) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TGridDataSet::Open()
{
    m_state = TDataSetState::dsBrowse;
    Refresh();
}

void TGridDataSet::Close()
{
    m_state = TDataSetState::dsInactive;
    SetRows({});
}

void TGridDataSet::Refresh()
{
    SetRows(m_fetcher ? m_fetcher() : m_rows);
}

void TGridDataSet::SetRows(std::vector<QVariantList> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int TGridDataSet::Locate(const QString &fieldName, const QVariant &value) const
{
    const int field = FieldIndex(fieldName);
    if (field < 0 || value.isNull()) {
        return -1;
    }
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].value(field) == value) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

QVariant TGridDataSet::Value(int row, int field) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size())) {
        return QVariant();
    }
    return m_rows[static_cast<size_t>(row)].value(field);
}

int TGridDataSet::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TGridDataSet::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QVariant TGridDataSet::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) {
        return QVariant();
    }
    const QVariant value = Value(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return value.isNull() ? QVariant() : QVariant(value.toString());
    case Qt::EditRole:
        return value;
    default:
        return QVariant();
    }
}

QVariant TGridDataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < static_cast<int>(m_fields.size())) {
        if (role == Qt::DisplayRole) {
            return m_fields[static_cast<size_t>(section)].DisplayLabel;
        }
        if (role == kFieldNameRole) {
            return m_fields[static_cast<size_t>(section)].FieldName;
        }
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

TFirebirdQueryDataSet::TFirebirdQueryDataSet(fb::Transaction &transaction, const QString &sql,
                                             const QVariantList &parameters, QObject *parent)
    : TGridDataSet(parent)
{
    SetFetcher([this, &transaction, sql, parameters] {
        fb::Statement select(transaction, sql);
        select.Execute(parameters);
        if (Fields().empty()) {
            std::vector<TGridField> fields;
            for (int c = 0; c < select.ColumnCount(); ++c) {
                fields.push_back(TGridField{select.ColumnName(c), select.ColumnName(c), QMetaType::QString});
            }
            SetFields(std::move(fields));
        }
        std::vector<QVariantList> rows;
        while (select.Fetch()) {
            rows.push_back(select.Row());
        }
        // The fields' types follow the values the engine gives.
        if (!rows.empty()) {
            std::vector<TGridField> fields = Fields();
            bool changed = false;
            for (size_t c = 0; c < fields.size(); ++c) {
                const QVariant &value = rows.front().value(static_cast<int>(c));
                if (!value.isNull() && fields[c].DataType != value.metaType().id()) {
                    fields[c].DataType = static_cast<QMetaType::Type>(value.metaType().id());
                    changed = true;
                }
            }
            if (changed) {
                SetFields(std::move(fields));
            }
        }
        return rows;
    });
}
