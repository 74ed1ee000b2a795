/*
 * Prepares and runs SQL statements and converts values between QVariant and the buffers the client
 * library reads and writes. The constructor prepares the text and has the engine describe columns
 * and parameters; Execute fills the parameter buffers and runs; Fetch brings a row into the column
 * buffers; Value converts from there. Those column buffers are shared by all rows, so a value must
 * be taken before the next Fetch or Execute. The free functions at the end go through that whole
 * cycle for one statement.
 */
#include "platform/firebird/statement.h"

#include "platform/firebird/status_p.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <cstring>
#include <limits>

namespace plonix::firebird {

using detail::Check;
using detail::Status;

// Pointers to our Handle are passed where the library expects its own handle types, so it would
// write outside the field if the sizes differed.
static_assert(sizeof(Handle) == sizeof(isc_db_handle), "handle types of the client library");

namespace {

// Character set numbers as the engine puts them in the subtype of a text variable. They are
// compared when a column is read and set when a text parameter is bound.
constexpr short kCharsetOctets = 1;
constexpr short kCharsetUnicodeFss = 3;
constexpr short kCharsetUtf8 = 4;
// The engine's day 0 (17 November 1858) as a Julian day.
constexpr qint64 kEngineDayZero = 2400001;
// Segments of a blob written at once.
constexpr int kBlobSegment = 32 * 1024;

// An XSQLDA with room for `count` variables and a buffer of its own for
// every variable's data and null indicator.
class Sqlda {
public:
    explicit Sqlda(int count) { Allocate(count); }

    // Starts over with an empty description, so a new describe call and then Bind must follow. The
    // memory is counted in max_align_t units to get the alignment the structure needs; the extra
    // unit makes up for the division rounding down. A count of 0 still gets room for one variable.
    void Allocate(int count)
    {
        const int room = count < 1 ? 1 : count;
        m_memory = std::make_unique<std::max_align_t[]>(XSQLDA_LENGTH(room) / sizeof(std::max_align_t) + 1);
        std::memset(m_memory.get(), 0, XSQLDA_LENGTH(room));
        m_sqlda = reinterpret_cast<XSQLDA *>(m_memory.get());
        m_sqlda->version = SQLDA_VERSION1;
        m_sqlda->sqln = static_cast<ISC_SHORT>(room);
        m_buffers.clear();
        m_indicators.clear();
    }

    XSQLDA *Get() { return m_sqlda; }
    const XSQLDA *Get() const { return m_sqlda; }
    int Count() const { return m_sqlda->sqld; }
    // After a describe, sqld is the number of variables the statement has and sqln the number
    // there was room for. With more variables than room the descriptions are incomplete and must
    // be asked for again.
    bool Fits() const { return m_sqlda->sqld <= m_sqlda->sqln; }
    XSQLVAR &Var(int index) { return m_sqlda->sqlvar[index]; }
    const XSQLVAR &Var(int index) const { return m_sqlda->sqlvar[index]; }

    // Gives every variable a buffer for its (possibly changed) type.
    void Bind()
    {
        const int count = Count();
        // Both lists get their full length before addresses are taken from them. If one grew
        // later, the pointers stored in the variables would point to freed memory.
        m_buffers.assign(count, QByteArray());
        m_indicators.assign(count, 0);
        for (int i = 0; i < count; ++i) {
            XSQLVAR &var = Var(i);
            // The lowest bit of sqltype says whether the variable may be null; the type itself is
            // in the other bits.
            const int type = var.sqltype & ~1;
            int size = var.sqllen;
            // Varying text starts with a two-byte length that sqllen does not count: a sqllen of
            // 40 needs a buffer of 42 bytes.
            if (type == SQL_VARYING) {
                size += 2;
            }
            m_buffers[i] = QByteArray(size < 1 ? 1 : size, '\0');
            var.sqldata = m_buffers[i].data();
            var.sqlind = &m_indicators[i];
            var.sqltype |= 1;  // every variable may be null
        }
    }

    // Replaces the buffer of one variable (a parameter of another size).
    char *Resize(int index, int size)
    {
        // Frees the old buffer, so the variable has to be pointed to the new one at once. The
        // other variables keep theirs.
        m_buffers[index] = QByteArray(size < 1 ? 1 : size, '\0');
        Var(index).sqldata = m_buffers[index].data();
        return Var(index).sqldata;
    }

private:
    std::unique_ptr<std::max_align_t[]> m_memory;
    XSQLDA *m_sqlda = nullptr;
    std::vector<QByteArray> m_buffers;
    std::vector<short> m_indicators;
};

// Reads an integer stored with its low byte first, as the library's information answers hold them:
// the bytes 04 00 give 4.
qint64 ReadLittle(const char *bytes, int length)
{
    return isc_portable_integer(reinterpret_cast<const ISC_UCHAR *>(bytes), static_cast<short>(length));
}

// The engine stores a decimal number as an integer with a negative power of ten: 12345 with scale
// -2 stands for 123.45.
double Scaled(qint64 value, int scale)
{
    return static_cast<double>(value) * std::pow(10.0, scale);
}

// The engine counts days from its day 0, so 18 November 1858 becomes 1 and earlier dates become
// negative.
ISC_DATE ToEngineDate(const QDate &date)
{
    return static_cast<ISC_DATE>(date.toJulianDay() - kEngineDayZero);
}

// The engine counts time in ten-thousandths of a second, ten to a millisecond: one o'clock is
// 3,600,000 ms and becomes 36,000,000.
ISC_TIME ToEngineTime(const QTime &time)
{
    return static_cast<ISC_TIME>(time.msecsSinceStartOfDay()) * 10;
}

QDate FromEngineDate(ISC_DATE date)
{
    return QDate::fromJulianDay(static_cast<qint64>(date) + kEngineDayZero);
}

// Digits below a millisecond are dropped: 12345 becomes 1234 ms.
QTime FromEngineTime(ISC_TIME time)
{
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(time / 10));
}

// Text of a CHAR column loses the blanks the engine added beyond its width.
QString CutPadding(const QString &text, int byteLength, short charset)
{
    // The length is in bytes and reserves the largest size for each character, so it is divided to
    // get the declared width. A CHAR(5) in UTF-8 has 20 bytes; "ab" arrives with 18 blanks and
    // leaves with 3, which fills the width of 5.
    const int perChar = charset == kCharsetUtf8 ? 4 : charset == kCharsetUnicodeFss ? 3 : 1;
    const int width = byteLength / perChar;
    qsizetype end = text.size();
    // Stops at the declared width or at the first character that is no blank, so blanks within the
    // width stay.
    while (end > width && text.at(end - 1) == QLatin1Char(' ')) {
        --end;
    }
    return text.left(end);
}

}  // namespace

// The state of one prepared statement. It refers to the transaction and its database without
// owning them, so both must outlive it. After a run at most one of cursorOpen and singletonPending
// is set, and Fetch takes its row from whichever it is.
struct Statement::Impl {
    Transaction &transaction;
    Database &database;
    isc_stmt_handle handle = 0;
    int type = 0;
    // Both start with room for one variable; the constructor enlarges them when the statement
    // turns out to have more.
    Sqlda in{1};
    Sqlda out{1};
    // The parameters as the engine described them at prepare.
    struct Described {
        ISC_SHORT type;
        ISC_SHORT subtype;
        ISC_SHORT length;
        ISC_SHORT scale;
    };
    // Runs parallel to the variables of `in`, by the same index. Needed because BindParameter
    // overwrites the type, subtype, length and scale there.
    std::vector<Described> described;
    bool cursorOpen = false;
    // A singleton row (EXECUTE PROCEDURE, RETURNING) waits for Fetch.
    bool singletonPending = false;
    // True while the column buffers hold a row that Value may read.
    bool rowValid = false;

    Impl(Transaction &t) : transaction(t), database(t.GetDatabase()) { }

    bool IsSelect() const { return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd; }

    void RequireActive() const
    {
        // An ended transaction has handle 0; this gives the caller a clear message before such a
        // handle reaches the library.
        if (!transaction.IsActive()) {
            throw FirebirdError(QStringLiteral("De transactie van deze opdracht is al beëindigd."));
        }
    }

    void CloseCursor()
    {
        if (cursorOpen) {
            Status status;
            // DSQL_close ends the cursor but keeps the prepared statement for another run; the
            // destructor uses DSQL_drop, which removes the statement itself.
            isc_dsql_free_statement(&status, &handle, DSQL_close);
            cursorOpen = false;
            // A cursor that ended with its transaction is closed already.
        }
        singletonPending = false;
        rowValid = false;
    }

    void BindParameter(int index, const QVariant &value);
    void WriteBlob(ISC_QUAD *id, const QByteArray &bytes);
    QByteArray ReadBlob(ISC_QUAD id) const;
    QVariant ColumnValue(int index) const;
};

Statement::Statement(Transaction &transaction, const QString &sql) : d(std::make_unique<Impl>(transaction))
{
    d->RequireActive();
    Status status;
    isc_dsql_allocate_statement(&status, d->database.NativeHandle(), &d->handle);
    Check(status);

    const QByteArray text = sql.toUtf8();
    // The length 0 tells the library that the text ends at its zero byte. The same call describes
    // the result columns in `out`.
    isc_dsql_prepare(&status, d->transaction.NativeHandle(), &d->handle, 0, text.constData(), SQL_DIALECT_V6,
                     d->out.Get());
    Check(status);
    // A query with three columns finds room for one: sqld is 3 and sqln is 1, so the room is
    // enlarged to three and the description asked for again.
    if (!d->out.Fits()) {
        d->out.Allocate(d->out.Count());
        isc_dsql_describe(&status, &d->handle, SQLDA_VERSION1, d->out.Get());
        Check(status);
    }
    // Must come after the last describe, which supplies the types and lengths that the buffers are
    // sized by.
    d->out.Bind();

    isc_dsql_describe_bind(&status, &d->handle, SQLDA_VERSION1, d->in.Get());
    Check(status);
    if (!d->in.Fits()) {
        d->in.Allocate(d->in.Count());
        isc_dsql_describe_bind(&status, &d->handle, SQLDA_VERSION1, d->in.Get());
        Check(status);
    }
    // The description is saved before Bind, which already changes the types by setting their null
    // bit.
    for (int i = 0; i < d->in.Count(); ++i) {
        const XSQLVAR &var = d->in.Var(i);
        d->described.push_back({var.sqltype, var.sqlsubtype, var.sqllen, var.sqlscale});
    }
    d->in.Bind();

    // Asks what kind of statement this is. The answer is the item, a two-byte length and the
    // value: 04 00 followed by 01 00 00 00 gives length 4 and type 1. Without that item the type
    // stays 0, which IsSelect does not take for a query.
    const char request[] = {isc_info_sql_stmt_type};
    char answer[16] = {};
    isc_dsql_sql_info(&status, &d->handle, sizeof request, request, sizeof answer, answer);
    Check(status);
    if (answer[0] == isc_info_sql_stmt_type) {
        const int length = static_cast<int>(ReadLittle(answer + 1, 2));
        d->type = static_cast<int>(ReadLittle(answer + 3, length));
    }
}

Statement::~Statement()
{
    if (d->handle != 0) {
        Status status;
        // Fails harmlessly when the attachment has already gone: the engine
        // then dropped the statement with it.
        isc_dsql_free_statement(&status, &d->handle, DSQL_drop);
    }
}

bool Statement::ReturnsRows() const
{
    // False for a statement that hands back a single row, such as EXECUTE PROCEDURE, although
    // Fetch does deliver that row.
    return d->IsSelect();
}

int Statement::ParameterCount() const
{
    return d->in.Count();
}

// Creates a blob in the statement's transaction, has the library fill in its id and writes the
// bytes in segments: 70,000 bytes go as 32,768, 32,768 and 4,464. Empty input skips the loop and
// leaves an empty blob, which is not the same as null.
void Statement::Impl::WriteBlob(ISC_QUAD *id, const QByteArray &bytes)
{
    Status status;
    isc_blob_handle blob = 0;
    isc_create_blob2(&status, database.NativeHandle(), transaction.NativeHandle(), &blob, id, 0, nullptr);
    Check(status);
    for (qsizetype at = 0; at < bytes.size(); at += kBlobSegment) {
        const qsizetype length = std::min<qsizetype>(kBlobSegment, bytes.size() - at);
        // The library takes the length as an unsigned short, so kBlobSegment may not exceed
        // 65,535.
        isc_put_segment(&status, &blob, static_cast<unsigned short>(length), bytes.constData() + at);
        if (status.Failed()) {
            // Cancelling reports into a status of its own; otherwise it would overwrite the write
            // error that the Check after it has to raise.
            Status ignored;
            isc_cancel_blob(&ignored, &blob);
            Check(status);
        }
    }
    isc_close_blob(&status, &blob);
    Check(status);
}

QByteArray Statement::Impl::ReadBlob(ISC_QUAD id) const
{
    Status status;
    isc_blob_handle blob = 0;
    isc_open_blob2(&status, database.NativeHandle(), transaction.NativeHandle(), &blob, &id, 0, nullptr);
    Check(status);
    QByteArray bytes;
    char segment[kBlobSegment];
    for (;;) {
        unsigned short length = 0;
        const ISC_STATUS result = isc_get_segment(&status, &blob, &length, sizeof segment, segment);
        // 0 means a whole segment was read, isc_segment that the buffer was too small and the rest
        // follows with the next call. In both cases the bytes received belong to the result.
        if (result == 0 || result == isc_segment) {
            bytes.append(segment, length);
            continue;
        }
        // The normal end, though the library reports it as an error code. It must be recognised
        // before Check sees the status.
        if (result == isc_segstr_eof) {
            break;
        }
        // Closes the blob with a separate status so that the Check below still raises the read
        // error.
        Status ignored;
        isc_close_blob(&ignored, &blob);
        Check(status);
    }
    isc_close_blob(&status, &blob);
    Check(status);
    return bytes;
}

// Mostly the kind of value decides what type is sent, and the engine converts it to what the
// statement needs. The described type matters for blobs and booleans. Execute must have restored
// the description first, since this method overwrites it.
void Statement::Impl::BindParameter(int index, const QVariant &value)
{
    XSQLVAR &var = in.Var(index);
    const int describedType = var.sqltype & ~1;
    if (!value.isValid() || value.isNull()) {
        *var.sqlind = -1;
        // The type and buffer stay as described; the negative indicator is enough to send a null.
        return;
    }
    *var.sqlind = 0;

    auto setText = [&](const QByteArray &bytes, short charset) {
        // The length field is a signed short, so 32,767 bytes is the limit. It counts bytes after
        // encoding: 20,000 letters of two bytes each are refused. Longer content is accepted by
        // blob parameters, which do not come through here.
        if (bytes.size() > std::numeric_limits<short>::max()) {
            throw FirebirdError(
                QStringLiteral("Parameter %1 is te lang (%2 bytes).").arg(index + 1).arg(bytes.size()));
        }
        var.sqltype = SQL_TEXT | 1;
        var.sqlsubtype = charset;
        var.sqllen = static_cast<ISC_SHORT>(bytes.size());
        var.sqlscale = 0;
        char *data = in.Resize(index, int(bytes.size()));
        std::memcpy(data, bytes.constData(), bytes.size());
    };
    auto setFixed = [&](int sqlType, const void *bytes, int size) {
        var.sqltype = static_cast<ISC_SHORT>(sqlType | 1);
        var.sqllen = static_cast<ISC_SHORT>(size);
        // The scale described for the parameter must not stay behind: with scale -2 the number 5
        // would be read as 0.05.
        var.sqlscale = 0;
        var.sqlsubtype = 0;
        std::memcpy(in.Resize(index, size), bytes, size);
    };

    // Handled before the switch because any value for a blob parameter has to be stored as a blob
    // first. Bytes go in as they are, other values as UTF-8 text, and the parameter itself carries
    // just the id.
    if (describedType == SQL_BLOB) {
        QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        ISC_QUAD id{};
        WriteBlob(&id, bytes);
        var.sqltype = SQL_BLOB | 1;
        var.sqllen = sizeof(ISC_QUAD);
        std::memcpy(in.Resize(index, sizeof id), &id, sizeof id);
        return;
    }

    switch (value.typeId()) {
    case QMetaType::Bool: {
        if (describedType == SQL_BOOLEAN) {
            const char flag = value.toBool() ? 1 : 0;
            setFixed(SQL_BOOLEAN, &flag, 1);
        } else {
            // For a parameter that is not a boolean, such as a numeric flag column, true and false
            // go as 1 and 0.
            const ISC_INT64 number = value.toBool() ? 1 : 0;
            setFixed(SQL_INT64, &number, sizeof number);
        }
        return;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        // All these types fit in 64 signed bits. An unsigned 64-bit number might not; it is absent
        // from the list and goes as text through the default case.
        const ISC_INT64 number = value.toLongLong();
        setFixed(SQL_INT64, &number, sizeof number);
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        setFixed(SQL_DOUBLE, &number, sizeof number);
        return;
    }
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        // A variant can hold an invalid date without being null itself. It is sent as null, since
        // it has no day number.
        if (!date.isValid()) {
            *var.sqlind = -1;
            return;
        }
        const ISC_DATE engine = ToEngineDate(date);
        setFixed(SQL_TYPE_DATE, &engine, sizeof engine);
        return;
    }
    case QMetaType::QTime: {
        const ISC_TIME engine = ToEngineTime(value.toTime());
        setFixed(SQL_TYPE_TIME, &engine, sizeof engine);
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        if (!moment.isValid()) {
            *var.sqlind = -1;
            return;
        }
        // Date and time are taken as the moment shows them; no time zone is converted or stored.
        ISC_TIMESTAMP engine{ToEngineDate(moment.date()), ToEngineTime(moment.time())};
        setFixed(SQL_TIMESTAMP, &engine, sizeof engine);
        return;
    }
    case QMetaType::QByteArray:
        // Marked as raw bytes, so the engine does not treat them as text in some character set.
        setText(value.toByteArray(), kCharsetOctets);
        return;
    default:
        // Covers strings and all types not listed above, as far as QVariant can turn them into
        // text. A decimal number passed as a string keeps all its digits this way.
        setText(value.toString().toUtf8(), kCharsetUtf8);
        return;
    }
}

// The checks come before anything is changed, so a wrong number of parameters leaves an open
// cursor as it was. Then the old cursor is closed, the descriptions are restored, the values are
// bound and the statement runs.
void Statement::Execute(const QVariantList &parameters)
{
    d->RequireActive();
    if (parameters.size() != d->in.Count()) {
        throw FirebirdError(QStringLiteral("De opdracht verwacht %1 parameter(s), er zijn er %2 gegeven.")
                                .arg(d->in.Count())
                                .arg(parameters.size()));
    }
    // A statement whose cursor is still open cannot be executed again.
    d->CloseCursor();
    // Each run starts from the described types: a former run may have
    // changed them to fit its values.
    for (int i = 0; i < d->in.Count(); ++i) {
        XSQLVAR &var = d->in.Var(i);
        const Impl::Described &described = d->described[std::size_t(i)];
        var.sqltype = described.type;
        var.sqlsubtype = described.subtype;
        var.sqllen = described.length;
        var.sqlscale = described.scale;
    }
    // Gives fresh buffers of the described sizes, replacing those that the former run fitted to
    // its own values.
    d->in.Bind();
    Status status;
    for (int i = 0; i < parameters.size(); ++i) {
        d->BindParameter(i, parameters.at(i));
    }
    const XSQLDA *input = d->in.Count() > 0 ? d->in.Get() : nullptr;

    if (d->IsSelect()) {
        // This opens the cursor without delivering a row; each Fetch gets one. Queries return here
        // and so never reach the automatic commit, whatever the options say.
        isc_dsql_execute(&status, d->transaction.NativeHandle(), &d->handle, SQLDA_VERSION1, input);
        Check(status);
        d->cursorOpen = true;
        return;
    }
    const bool hasRow = d->out.Count() > 0;
    // Other statements can give at most one row, which the library writes straight into the column
    // buffers during the call. Fetch has nothing left to read then and merely releases it.
    isc_dsql_execute2(&status, d->transaction.NativeHandle(), &d->handle, SQLDA_VERSION1, input,
                      hasRow ? d->out.Get() : nullptr);
    Check(status);
    d->singletonPending = hasRow;
    // A DDL or transaction statement has nothing to commit here.
    if (d->transaction.Options().autoCommit && d->type != isc_info_sql_stmt_commit &&
        d->type != isc_info_sql_stmt_rollback && d->type != isc_info_sql_stmt_start_trans) {
        // Retaining keeps the transaction active, so this statement can run again in it.
        d->transaction.CommitRetaining();
    }
}

bool Statement::Fetch()
{
    // The row is already in the buffers and is handed out once. The next call finds no open cursor
    // and returns false, so a loop over Fetch works for both kinds of statement.
    if (d->singletonPending) {
        d->singletonPending = false;
        d->rowValid = true;
        return true;
    }
    if (!d->cursorOpen) {
        d->rowValid = false;
        return false;
    }
    d->RequireActive();
    Status status;
    const ISC_STATUS result = isc_dsql_fetch(&status, &d->handle, SQLDA_VERSION1, d->out.Get());
    // 100 is the library's sign for the end of the rows and no error. Closing the cursor also
    // clears rowValid, so Value raises from here on.
    if (result == 100) {
        d->CloseCursor();
        return false;
    }
    Check(status);
    d->rowValid = true;
    return true;
}

// Adds up the rows inserted, updated and deleted by the last run; the count of rows merely read is
// in the same answer and is passed over. Three updates and one insert give 4.
qint64 Statement::RowsAffected() const
{
    const char request[] = {isc_info_sql_records};
    char answer[64] = {};
    Status status;
    isc_dsql_sql_info(&status, &d->handle, sizeof request, request, sizeof answer, answer);
    Check(status);
    if (answer[0] != isc_info_sql_records) {
        return 0;
    }
    qint64 count = 0;
    const int total = static_cast<int>(ReadLittle(answer + 1, 2));
    // Entries of an item byte, a two-byte length and a value start after the three bytes of the
    // outer header. With four-byte counts they lie at 3, 10, 17 and 24. The bounds keep an entry's
    // own header inside the answer, the check below does the same for its value.
    for (int at = 3; at < 3 + total && at < int(sizeof answer) - 3 && answer[at] != isc_info_end;) {
        const char item = answer[at];
        const int length = static_cast<int>(ReadLittle(answer + at + 1, 2));
        if (at + 3 + length > int(sizeof answer)) {
            break;
        }
        const qint64 value = ReadLittle(answer + at + 3, length);
        if (item == isc_info_req_insert_count || item == isc_info_req_update_count ||
            item == isc_info_req_delete_count) {
            count += value;
        }
        at += 3 + length;
    }
    return count;
}

int Statement::ColumnCount() const
{
    return d->out.Count();
}

QString Statement::ColumnName(int column) const
{
    // An unknown column gives an empty name here, while Value raises for it.
    if (column < 0 || column >= d->out.Count()) {
        return QString();
    }
    const XSQLVAR &var = d->out.Var(column);
    // The alias is the name given with AS, or else the column's own name. It comes with a length
    // and is not read up to a zero byte.
    return QString::fromUtf8(var.aliasname, var.aliasname_length);
}

// Ignores case because the engine turns unquoted names into capitals, so "id" finds "ID". With
// duplicate names the first column wins; the others can be reached by number.
int Statement::ColumnIndex(const QString &name) const
{
    for (int i = 0; i < d->out.Count(); ++i) {
        if (ColumnName(i).compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// Converts one column of the current row by its described type. Value has checked the index and
// the presence of a row. The numbers are copied out with memcpy because the buffer is plain bytes
// with no promise of alignment for them.
QVariant Statement::Impl::ColumnValue(int index) const
{
    const XSQLVAR &var = out.Var(index);
    // A negative indicator marks null; the data buffer then holds nothing of meaning, so it is not
    // looked at.
    if (var.sqlind != nullptr && *var.sqlind < 0) {
        return QVariant();
    }
    const char *data = var.sqldata;
    // For text the low byte is the character set and the high byte the collation: 260 is 4 + 256,
    // so character set 4. For a blob the whole subtype counts, as used further down.
    const short charset = static_cast<short>(var.sqlsubtype & 0xFF);
    switch (var.sqltype & ~1) {
    case SQL_TEXT: {
        const QByteArray bytes(data, var.sqllen);
        if (charset == kCharsetOctets) {
            return bytes;
        }
        return CutPadding(QString::fromUtf8(bytes), var.sqllen, charset);
    }
    case SQL_VARYING: {
        short length = 0;
        // The first two bytes say how long the text really is, so there is no padding to cut.
        std::memcpy(&length, data, sizeof length);
        const QByteArray bytes(data + 2, length);
        if (charset == kCharsetOctets) {
            return bytes;
        }
        return QString::fromUtf8(bytes);
    }
    case SQL_SHORT: {
        ISC_SHORT value = 0;
        std::memcpy(&value, data, sizeof value);
        // Whole numbers stay integers and scaled ones become double: 1234 with scale -2 gives
        // 12.34. The two cases below follow the same rule.
        return var.sqlscale == 0 ? QVariant(int(value)) : QVariant(Scaled(value, var.sqlscale));
    }
    case SQL_LONG: {
        ISC_LONG value = 0;
        std::memcpy(&value, data, sizeof value);
        return var.sqlscale == 0 ? QVariant(int(value)) : QVariant(Scaled(value, var.sqlscale));
    }
    case SQL_INT64: {
        ISC_INT64 value = 0;
        std::memcpy(&value, data, sizeof value);
        return var.sqlscale == 0 ? QVariant(qint64(value)) : QVariant(Scaled(value, var.sqlscale));
    }
    case SQL_FLOAT: {
        float value = 0;
        std::memcpy(&value, data, sizeof value);
        return double(value);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        return value;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE value = 0;
        std::memcpy(&value, data, sizeof value);
        return FromEngineDate(value);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME value = 0;
        std::memcpy(&value, data, sizeof value);
        return FromEngineTime(value);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP value{};
        std::memcpy(&value, data, sizeof value);
        // Builds a moment in local time from the stored parts, which matches how a QDateTime is
        // bound.
        return QDateTime(FromEngineDate(value.timestamp_date), FromEngineTime(value.timestamp_time));
    }
    case SQL_BOOLEAN:
        return data[0] != 0;
    case SQL_BLOB: {
        ISC_QUAD id{};
        std::memcpy(&id, data, sizeof id);
        // The row holds just the blob's id. The content is fetched here, through the statement's
        // transaction, and again each time the value is asked for; keep the result when it is
        // needed twice.
        const QByteArray bytes = ReadBlob(id);
        if (var.sqlsubtype == isc_blob_text) {
            return QString::fromUtf8(bytes);
        }
        return bytes;
    }
    default:
        // A type without a case raises, so it cannot be mistaken for a null.
        throw FirebirdError(QStringLiteral("Kolom %1 heeft een gegevenstype (%2) dat niet gelezen kan worden.")
                                .arg(QString::fromUtf8(var.aliasname, var.aliasname_length))
                                .arg(var.sqltype & ~1));
    }
}

QVariant Statement::Value(int column) const
{
    // There is no row before the first Fetch, after the last one, or after a new Execute.
    if (!d->rowValid) {
        throw FirebirdError(QStringLiteral("Er is geen huidige rij."));
    }
    if (column < 0 || column >= d->out.Count()) {
        throw FirebirdError(QStringLiteral("Kolom %1 bestaat niet.").arg(column));
    }
    return d->ColumnValue(column);
}

QVariant Statement::Value(const QString &columnName) const
{
    // Searches the columns again on each call; in a loop over many rows, looking up ColumnIndex
    // once saves that work.
    const int column = ColumnIndex(columnName);
    if (column < 0) {
        throw FirebirdError(QStringLiteral("Kolom %1 bestaat niet.").arg(columnName));
    }
    return Value(column);
}

QVariantList Statement::Row() const
{
    QVariantList row;
    row.reserve(ColumnCount());
    for (int i = 0; i < ColumnCount(); ++i) {
        // Goes through Value, so nulls come as invalid variants, blobs are read in full, and a
        // missing row raises.
        row << Value(i);
    }
    return row;
}

qint64 Execute(Transaction &transaction, const QString &sql, const QVariantList &parameters)
{
    Statement statement(transaction, sql);
    statement.Execute(parameters);
    // A query counts as 0 rows changed, and its rows are not fetched. A row given back by
    // RETURNING is dropped too; use Query or QueryValue to get it.
    return statement.ReturnsRows() ? 0 : statement.RowsAffected();
}

// Holds the complete result in memory, so a large table is better read with a Statement and Fetch.
// A statement that gives no rows is still run and returns an empty list.
std::vector<QVariantList> Query(Transaction &transaction, const QString &sql, const QVariantList &parameters)
{
    Statement statement(transaction, sql);
    statement.Execute(parameters);
    std::vector<QVariantList> rows;
    while (statement.Fetch()) {
        rows.push_back(statement.Row());
    }
    return rows;
}

QVariant QueryValue(Transaction &transaction, const QString &sql, const QVariantList &parameters)
{
    Statement statement(transaction, sql);
    statement.Execute(parameters);
    // No row gives an invalid variant, just as a null in the first column does; the caller cannot
    // tell them apart. Further rows are never fetched, and the cursor goes when the statement is
    // destroyed.
    if (!statement.Fetch() || statement.ColumnCount() == 0) {
        return QVariant();
    }
    return statement.Value(0);
}

}  // namespace plonix::firebird
