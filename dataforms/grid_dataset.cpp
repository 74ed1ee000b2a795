/*
 * Keeps records in memory and offers them both as a Qt table model and as a cursor that browses,
 * edits or inserts one record at a time. Changes collect in a buffer; Post hands old and new
 * values to ApplyPost and stores the buffer in the rows only after that succeeds. Rows come in at
 * once or in batches, as views scroll or a search needs them. The Firebird dataset feeds the
 * batches from an open select and turns posts and deletes into SQL with parameters taken from
 * fields by name. A data source passes on the signals of the dataset it is attached to.
 */
#include "dataforms/grid_dataset.h"

#include "core/general/decimal_comma.h"
#include "platform/firebird/statement.h"

#include <algorithm>

namespace fb = plonix::firebird;

namespace {

// A number in a display format of the kind "0.00#;-0.00#": the zeros after
// the point are the decimals always shown, each "#" one more when needed;
// shown with the decimal comma.
QString FormatForDisplay(const QVariant &value, const QString &format)
{
    const int type = value.metaType().id();
    const bool numeric = type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int ||
                         type == QMetaType::LongLong;
    // Amounts show with the decimal comma; the value itself keeps its point.
    const bool fraction = type == QMetaType::Double || type == QMetaType::Float;
    // Without a format, or for text and dates, the value's own text is shown; only floating-point
    // values get the decimal comma then.
    if (format.isEmpty() || !numeric)
        return fraction ? ShownDecimalText(value.toString()) : value.toString();
    // Only the half before ";" is read, for negative numbers too; their minus sign comes from the
    // number itself.
    const QString positive = format.section(QLatin1Char(';'), 0, 0);
    const qsizetype point = positive.indexOf(QLatin1Char('.'));
    int fixed = 0, optional = 0;
    if (point >= 0) {
        for (qsizetype i = point + 1; i < positive.size(); ++i) {
            if (positive.at(i) == QLatin1Char('0'))
                ++fixed;
            else if (positive.at(i) == QLatin1Char('#'))
                ++optional;
        }
    }
    // The number is first written with all decimals, then at most as many zeros as there are "#"
    // are cut. With "0.00#", 1.5 becomes "1.500", then "1.50", and shows as "1,50"; 1.234 keeps
    // its third decimal. The limit protects the fixed zeros and the digits before the point.
    QString text = QString::number(value.toDouble(), 'f', fixed + optional);
    for (int i = 0; i < optional && text.endsWith(QLatin1Char('0')); ++i)
        text.chop(1);
    // With "0.##" the value 3 goes from "3.00" to "3.", so the bare point has to go as well.
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return ShownDecimalText(text);
}

}  // namespace

TGridDataSet::TGridDataSet(QObject *parent) : QAbstractTableModel(parent) {}

void TGridDataSet::SetFields(std::vector<TGridField> fields)
{
    // The number of columns may change, so the views must start afresh; the rows themselves are
    // left alone.
    beginResetModel();
    m_fields = std::move(fields);
    endResetModel();
}

int TGridDataSet::FieldIndex(const QString &fieldName) const
{
    // The first match wins and case does not matter; -1 tells that there is no such field.
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TGridDataSet::SetBatchFetcher(std::function<void()> start, BatchFetcher fetcher, int batchSize)
{
    // The two ways of loading exclude each other, so the plain fetcher is dropped. Nothing is
    // loaded until the next Open or Refresh. A size below 1 becomes 1, because batches of nothing
    // would bring FetchAll no nearer to the end.
    m_fetcher = nullptr;
    m_batchStart = std::move(start);
    m_batchFetcher = std::move(fetcher);
    m_batchSize = std::max(1, batchSize);
}

void TGridDataSet::Open()
{
    m_state = TDataSetState::dsBrowse;
    Refresh();
    emit StateChanged();
}

void TGridDataSet::Close()
{
    // Unposted changes are dropped without calling Post. Buffer and state go before the rows, so
    // views that react to the reset no longer find a record being edited.
    m_buffer.clear();
    m_modified = false;
    m_state = TDataSetState::dsInactive;
    SetRows({});
    m_atEnd = true;
    emit StateChanged();
}

void TGridDataSet::Refresh()
{
    // A record being edited is given up, not posted. The state is set directly here, so that
    // StateChanged follows only once the new rows are in place.
    const bool wasEditing = Editing();
    if (wasEditing) {
        m_state = TDataSetState::dsBrowse;
        m_buffer.clear();
        m_modified = false;
    }
    if (m_batchFetcher) {
        // The rows must be gone before the first batch is fetched: the Firebird fetcher takes an
        // empty model as the sign to derive the column types.
        SetRows({});
        m_atEnd = false;
        if (m_batchStart)
            m_batchStart();
        FetchBatch();
        // Emptying the rows put the cursor at -1 and a batch does not move it, so the first record
        // is chosen here.
        m_current = m_rows.empty() ? -1 : 0;
    } else {
        // Without any fetcher the present rows are set again, which still resets the views.
        SetRows(m_fetcher ? m_fetcher() : m_rows);
    }
    if (wasEditing)
        emit StateChanged();
    emit DataChanged(-1);
}

void TGridDataSet::SetRows(std::vector<QVariantList> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // The cursor keeps its row number where it can: 7 becomes 4 when five rows are left, -1
    // becomes 0 when there are rows, and no rows give -1.
    m_current = m_rows.empty() ? -1 : std::clamp(m_current, 0, static_cast<int>(m_rows.size()) - 1);
    endResetModel();
}

bool TGridDataSet::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_batchFetcher && !m_atEnd && Active();
}

void TGridDataSet::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        FetchBatch();
}

void TGridDataSet::FetchAll()
{
    // Ends when the fetcher reports the end; a failed batch counts as the end too, so an error
    // cannot keep the loop going.
    while (canFetchMore())
        FetchBatch();
}

void TGridDataSet::FetchBatch()
{
    bool atEnd = false;
    std::vector<QVariantList> rows;
    try {
        // The rows are fetched before the insert is announced, because the fetcher may call
        // SetFields, and a model reset must not fall inside a row insert.
        rows = m_batchFetcher(m_batchSize, &atEnd);
    } catch (const std::exception &error) {
        // Called while the grid paints: the rows so far stay, the rest is
        // given up rather than ending the program.
        qWarning("Rijen ophalen mislukt: %s", error.what());
        atEnd = true;
    }
    m_atEnd = atEnd;
    // An empty batch must not be announced, since its last row would lie before its first. With 50
    // rows present, a batch of 20 is announced as 50 to 69.
    if (rows.empty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    for (QVariantList &row : rows)
        m_rows.push_back(std::move(row));
    endInsertRows();
}

void TGridDataSet::SetState(TDataSetState state)
{
    ChangeState(state);
}

void TGridDataSet::ChangeState(TDataSetState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit StateChanged();
}

void TGridDataSet::SetCurrentRow(int row)
{
    // -1 is accepted and means no current record; other rows outside the list are ignored.
    if (row < -1 || row >= static_cast<int>(m_rows.size()) || row == m_current)
        return;
    // Worked out before CheckBrowseMode, which ends the insert. With an untouched new record on
    // row 3, a move to row 5 ends on row 4, since row 3 disappears.
    if (Editing()) {
        // An untouched new record goes: the rows after it move up.
        const int dropped = m_state == TDataSetState::dsInsert && !m_modified ? m_current : -1;
        // May throw when the record cannot be posted; the cursor then stays on it.
        CheckBrowseMode();
        if (dropped >= 0 && row > dropped)
            --row;
    }
    m_current = row;
    emit DataChanged(-1);
}

QVariant TGridDataSet::FieldValue(int field) const
{
    // During an edit the stored row still holds the old values, so the current record is read from
    // the buffer.
    if (Editing() && field >= 0 && field < m_buffer.size())
        return m_buffer.at(field);
    return Value(m_current, field);
}

void TGridDataSet::SetFieldValue(int field, const QVariant &value)
{
    if (field < 0 || field >= static_cast<int>(m_fields.size()))
        throw std::out_of_range("no such field");
    if (!CanModify() || m_fields[static_cast<size_t>(field)].ReadOnly)
        throw std::runtime_error(QStringLiteral("Veld %1 van %2 kan niet gewijzigd worden.")
                                     .arg(m_fields[static_cast<size_t>(field)].FieldName, Name)
                                     .toStdString());
    // Writing a value in browse state opens the edit by itself. Edit does nothing without a
    // current record, hence the second test before the buffer is indexed.
    if (!Editing())
        Edit();
    if (!Editing())
        throw std::runtime_error("no record to change");
    // The null test is separate because a null can compare equal to an empty value. An unchanged
    // value leaves m_modified alone, so leaving the record cancels it instead of writing it.
    if (m_buffer.at(field) == value && m_buffer.at(field).isNull() == value.isNull())
        return;
    m_buffer[field] = value;
    m_modified = true;
    const QModelIndex cell = index(m_current, field);
    emit dataChanged(cell, cell);
    emit DataChanged(field);
}

void TGridDataSet::Edit()
{
    if (m_state != TDataSetState::dsBrowse || m_current < 0 || !CanModify())
        return;
    m_original = m_rows[static_cast<size_t>(m_current)];
    // A row may hold fewer values than there are fields; it is filled up so that each field has a
    // place in the buffer. m_original stays as it is for the OLD_ parameters of the post.
    while (m_original.size() < static_cast<int>(m_fields.size()))
        m_original.append(QVariant());
    m_buffer = m_original;
    m_modified = false;
    ChangeState(TDataSetState::dsEdit);
}

void TGridDataSet::Insert()
{
    if (!CanModify())
        return;
    // A pending record is finished first; if its post throws, no new row is made.
    CheckBrowseMode();
    // The new row takes the place of the current one, which moves down. Without a current record
    // it goes to the end, which Append makes use of.
    const int row = m_current >= 0 ? m_current : static_cast<int>(m_rows.size());
    QVariantList blank;
    for (size_t i = 0; i < m_fields.size(); ++i)
        blank.append(QVariant());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, blank);
    endInsertRows();
    m_current = row;
    m_original = blank;
    m_buffer = blank;
    m_modified = false;
    ChangeState(TDataSetState::dsInsert);
    emit DataChanged(-1);
}

void TGridDataSet::CheckBrowseMode()
{
    // An edited record is posted and an untouched one cancelled, so an empty new row disappears
    // again. An exception from Post reaches the caller and stops the move or insert it was about
    // to do.
    if (!Editing())
        return;
    if (m_modified)
        Post();
    else
        Cancel();
}

void TGridDataSet::Append()
{
    if (!CanModify())
        return;
    CheckBrowseMode();
    // Rows still to be fetched would otherwise be added behind the new record, leaving it in the
    // middle.
    FetchAll();
    // Makes Insert choose the end: with 12 rows the new one becomes row 12.
    m_current = -1;
    Insert();
}

void TGridDataSet::Post()
{
    if (!Editing())
        return;
    // Listeners answer through the pointer, so they must be connected directly. They can still
    // change fields here, because the buffer is not read until afterwards.
    bool abort = false;
    emit BeforePost(&abort);
    if (abort)
        throw EAbort();
    // Comes before any change in memory: when the write throws, buffer and state are intact and
    // the user can correct the record and post again.
    ApplyPost(m_state == TDataSetState::dsInsert ? TPostKind::Insert : TPostKind::Update, m_original, m_buffer);
    m_rows[static_cast<size_t>(m_current)] = m_buffer;
    // Emptied before the views are told: FieldValue then falls back to the stored row, which
    // already has the posted values.
    m_buffer.clear();
    m_modified = false;
    emit dataChanged(index(m_current, 0), index(m_current, columnCount() - 1));
    ChangeState(TDataSetState::dsBrowse);
    emit DataChanged(-1);
}

void TGridDataSet::Cancel()
{
    if (!Editing())
        return;
    if (m_state == TDataSetState::dsInsert) {
        // The views move their focus while the new row goes, which moves the
        // cursor: out of the insert already, so that move cannot end the
        // insert a second time and take the row after it along.
        const int removed = m_current;
        m_state = TDataSetState::dsBrowse;
        m_buffer.clear();
        m_modified = false;
        beginRemoveRows(QModelIndex(), removed, removed);
        m_rows.erase(m_rows.begin() + removed);
        endRemoveRows();
        // The cursor goes to the row that moved up, or to the new last one: removing row 4 of five
        // gives 3, removing the sole row gives -1.
        m_current = std::min(removed, static_cast<int>(m_rows.size()) - 1);
        emit StateChanged();
        emit DataChanged(-1);
        return;
    } else {
        emit dataChanged(index(m_current, 0), index(m_current, columnCount() - 1));
    }
    m_buffer.clear();
    m_modified = false;
    ChangeState(TDataSetState::dsBrowse);
    emit DataChanged(-1);
}

void TGridDataSet::Delete()
{
    if (m_state != TDataSetState::dsBrowse || m_current < 0 || !CanModify())
        return;
    // When the delete throws, the row stays in the list.
    ApplyDelete(m_rows[static_cast<size_t>(m_current)]);
    // The views move the cursor while the row goes; it ends on the row that
    // took the deleted one's place.
    const int removed = m_current;
    beginRemoveRows(QModelIndex(), removed, removed);
    m_rows.erase(m_rows.begin() + removed);
    endRemoveRows();
    m_current = std::min(removed, static_cast<int>(m_rows.size()) - 1);
    emit DataChanged(-1);
    emit StateChanged();
}

// The base class writes nowhere: without an override, posts and deletes change the rows in memory
// and nothing else.
void TGridDataSet::ApplyPost(TPostKind, const QVariantList &, const QVariantList &) {}

void TGridDataSet::ApplyDelete(const QVariantList &) {}

int TGridDataSet::Locate(const QString &fieldName, const QVariant &value) const
{
    // A match may lie in a batch not yet fetched, so everything is loaded first, and views see
    // rows being added although the method is const. The search reads stored rows, not the edit
    // buffer, and leaves the cursor where it is.
    const_cast<TGridDataSet *>(this)->FetchAll();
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
    // Only the current row can have unposted values; the others come straight from storage.
    const QVariant value = Editing() && index.row() == m_current ? FieldValue(index.column())
                                                                 : Value(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        // A null shows as an empty cell.
        if (value.isNull())
            return QVariant();
        return FormatForDisplay(value, m_fields.size() > size_t(index.column())
                                           ? m_fields[size_t(index.column())].DisplayFormat
                                           : QString());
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

Qt::ItemFlags TGridDataSet::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() < static_cast<int>(m_fields.size())) {
        const TGridField &field = m_fields[static_cast<size_t>(index.column())];
        // Calculated fields are closed to editing in the grid, while SetFieldValue refuses only
        // ReadOnly ones, so code can still fill them.
        if (CanModify() && !field.ReadOnly && !field.Calculated)
            flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool TGridDataSet::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Exceptions are stopped here because the call comes from a view, and Qt does not support
    // throwing through its event handling. EAbort is a deliberate refusal and is not logged.
    try {
        // Moving the cursor first posts or cancels the record left behind. That can shift rows, so
        // from here on only the column of the index is used.
        if (index.row() != m_current)
            SetCurrentRow(index.row());
        SetFieldValue(index.column(), value);
    } catch (const EAbort &) {
        return false;
    } catch (const std::exception &error) {
        qWarning("%s", error.what());
        return false;
    }
    return true;
}

TFirebirdQueryDataSet::TFirebirdQueryDataSet(fb::Transaction &transaction, const QString &sql,
                                             const QVariantList &parameters, QObject *parent)
    : TGridDataSet(parent), m_transaction(&transaction), m_sql(sql), m_parameters(parameters)
{
    // The constructor just stores the query; it runs at Open and at each Refresh.
    SetBatchFetcher(
        [this] {
            m_select.reset();
            if (m_transaction == nullptr)
                throw std::runtime_error("dataset without transaction");
            m_select = std::make_unique<fb::Statement>(*m_transaction, m_sql);
            m_select->Execute(m_parameters);
            // Fields set by the caller are kept. Otherwise each column becomes a text field under
            // its own name, until the first batch shows the real type.
            if (Fields().empty()) {
                std::vector<TGridField> fields;
                for (int c = 0; c < m_select->ColumnCount(); ++c)
                    fields.push_back(TGridField{m_select->ColumnName(c), m_select->ColumnName(c), QMetaType::QString});
                SetFields(std::move(fields));
            }
        },
        [this](int count, bool *atEnd) {
            std::vector<QVariantList> rows;
            const bool first = rowCount() == 0;
            while (m_select && static_cast<int>(rows.size()) < count && m_select->Fetch())
                rows.push_back(m_select->Row());
            // A short batch means the end: 230 rows in batches of 100 come as 100, 100 and 30.
            // With exactly 200 a third, empty batch tells it. The select is released at once.
            if (static_cast<int>(rows.size()) < count) {
                *atEnd = true;
                m_select.reset();
            }
            // The fields' types follow the values the engine gives.
            if (first && !rows.empty()) {
                std::vector<TGridField> fields = Fields();
                bool changed = false;
                for (size_t c = 0; c < fields.size(); ++c) {
                    const QVariant &value = rows.front().value(static_cast<int>(c));
                    // A null in the first row says nothing about the type, so the field keeps the
                    // one it had.
                    if (!value.isNull() && fields[c].DataType != value.metaType().id()) {
                        fields[c].DataType = static_cast<QMetaType::Type>(value.metaType().id());
                        changed = true;
                    }
                }
                // SetFields resets the model, so it is called only when a type really changed.
                if (changed)
                    SetFields(std::move(fields));
            }
            return rows;
        });
}

// Defined here because the unique_ptr needs the full fb::Statement type to destroy it.
TFirebirdQueryDataSet::~TFirebirdQueryDataSet() = default;

void TFirebirdQueryDataSet::SetTransaction(fb::Transaction *transaction)
{
    if (transaction == m_transaction)
        return;
    // The open select belongs to the old transaction and must go before the switch. Loaded rows
    // stay; a further fetch finds no select and reports the end, until Refresh runs the query
    // again.
    m_select.reset();
    m_transaction = transaction;
}

void TFirebirdQueryDataSet::SetUpdateSql(const QString &sql, const QStringList &parameterFields)
{
    m_update = {sql, parameterFields};
}

void TFirebirdQueryDataSet::SetInsertSql(const QString &sql, const QStringList &parameterFields)
{
    m_insert = {sql, parameterFields};
}

void TFirebirdQueryDataSet::SetDeleteSql(const QString &sql, const QStringList &parameterFields)
{
    m_delete = {sql, parameterFields};
}

void TFirebirdQueryDataSet::Run(const TWriteSql &write, const QVariantList &oldValues, const QVariantList &newValues)
{
    // Without SQL for this kind of write, the change stays in memory only.
    if (write.sql.isEmpty())
        return;
    if (m_transaction == nullptr)
        throw std::runtime_error("dataset without transaction");
    QVariantList parameters;
    for (const QString &name : write.fields) {
        // "OLD_ID" takes ID as it was before the edit, "ID" the new value. A condition on OLD_ID
        // thus still finds the record when the key itself was changed. Parameters are bound in the
        // order of the list.
        const bool old = name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        const int field = FieldIndex(old ? name.mid(4) : name);
        if (field < 0)
            throw std::invalid_argument(QStringLiteral("no field for parameter %1").arg(name).toStdString());
        parameters.append((old ? oldValues : newValues).value(field));
    }
    fb::Execute(*m_transaction, write.sql, parameters);
}

void TFirebirdQueryDataSet::ApplyPost(TPostKind kind, const QVariantList &oldValues, const QVariantList &newValues)
{
    Run(kind == TPostKind::Insert ? m_insert : m_update, oldValues, newValues);
}

void TFirebirdQueryDataSet::ApplyDelete(const QVariantList &values)
{
    // A deleted record has one set of values, so "ID" and "OLD_ID" give the same here.
    Run(m_delete, values, values);
}

TDataSource::TDataSource(QObject *parent) : QObject(parent) {}

void TDataSource::SetDataSet(TGridDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // Ends only the connections made here; others between the two objects stay.
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet != nullptr) {
        m_connections << connect(dataSet, &TGridDataSet::StateChanged, this, &TDataSource::StateChange);
        m_connections << connect(dataSet, &TGridDataSet::DataChanged, this, &TDataSource::DataChange);
        m_connections << connect(dataSet, &TGridDataSet::BeforePost, this, &TDataSource::UpdateData);
        // By the time destroyed is sent, the dataset part of the object is already gone. The
        // pointer is therefore cleared, without calling the dataset, before listeners hear of it.
        m_connections << connect(dataSet, &QObject::destroyed, this, [this] {
            m_dataSet = nullptr;
            m_connections.clear();
            emit StateChange();
        });
    }
    emit StateChange();
}
