/*
 * Calls a Firebird stored procedure whose shape is read from the system tables. Prepare turns the
 * name into the catalogue's spelling, the parameter names and one statement; setting a parameter
 * and executing both go through it first, so callers need not. Names and values are parallel
 * lists, joined by index. A change of transaction drops just the statement, a change of name drops
 * everything that was learned.
 */
#include "dataforms/stored_procedure.h"

#include "platform/firebird/statement.h"

#include <stdexcept>

namespace fb = plonix::firebird;

namespace {

// A name as a delimited identifier: quoted, with its quotes doubled.
QString QuotedIdentifier(const QString &name)
{
    // Example: the name a"b becomes "a""b" between its quotes, which the engine reads back as a"b.
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

[[noreturn]] void Refuse(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

}  // namespace

TFirebirdStoredProc::TFirebirdStoredProc(QObject *parent) : QObject(parent) {}

TFirebirdStoredProc::TFirebirdStoredProc(fb::Transaction *transaction, const QString &storedProcName,
                                         QObject *parent)
    : QObject(parent), m_transaction(transaction), m_name(storedProcName)
{
}

TFirebirdStoredProc::~TFirebirdStoredProc() = default;

void TFirebirdStoredProc::SetTransaction(fb::Transaction *transaction)
{
    if (transaction == m_transaction)
        return;
    // The statement belongs to the old transaction. Names and inputs stay, so that the next
    // Prepare can compare the names and keep the values.
    m_statement.reset();
    m_transaction = transaction;
}

void TFirebirdStoredProc::SetStoredProcName(const QString &name)
{
    if (name == m_name)
        return;
    Unprepare();
    m_name = name;
}

void TFirebirdStoredProc::Unprepare()
{
    m_statement.reset();
    m_inputNames.clear();
    m_outputNames.clear();
    m_inputs.clear();
    m_outputs.clear();
}

void TFirebirdStoredProc::Prepare()
{
    // While a statement exists the catalogue is not read again, which makes the calls to Prepare
    // in the other methods cheap.
    if (m_statement)
        return;
    if (m_transaction == nullptr)
        Refuse(QStringLiteral("Procedure %1 heeft geen transactie.").arg(m_name));
    if (m_name.trimmed().isEmpty())
        Refuse(QStringLiteral("Er is geen procedure opgegeven."));

    // The catalogue's own spelling: a name written without quotes is stored
    // in capitals.
    const QString lookUp = QStringLiteral(
        "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ? "
        "AND RDB$PACKAGE_NAME IS NULL");
    // The exact spelling goes first, so a procedure created with a quoted mixed-case name wins
    // over one in capitals.
    QString stored = fb::QueryValue(*m_transaction, lookUp, {m_name}).toString();
    if (stored.isEmpty())
        stored = fb::QueryValue(*m_transaction, lookUp, {m_name.toUpper()}).toString();
    if (stored.isEmpty())
        Refuse(QStringLiteral("Procedure %1 bestaat niet in de database.").arg(m_name));

    QStringList inputs, outputs;
    const auto parameters = fb::Query(*m_transaction,
                                      QStringLiteral("SELECT TRIM(RDB$PARAMETER_NAME), RDB$PARAMETER_TYPE "
                                                     "FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = ? "
                                                     "AND RDB$PACKAGE_NAME IS NULL "
                                                     "ORDER BY RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER"),
                                      {stored});
    // Type 0 is an input, anything else an output. The query sorts by number within the type, so
    // both lists follow the declared order that the question marks rely on.
    for (const QVariantList &row : parameters)
        (row.at(1).toInt() == 0 ? inputs : outputs) << row.at(0).toString();

    QString sql = QStringLiteral("EXECUTE PROCEDURE ") + QuotedIdentifier(stored);
    // Without inputs the parentheses are left out altogether; with three the text ends in (?, ?,
    // ?).
    if (!inputs.isEmpty()) {
        QStringList marks;
        for (qsizetype i = 0; i < inputs.size(); ++i)
            marks << QStringLiteral("?");
        sql += QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // Made only after the lookups have succeeded: if one of them throws, Prepared() stays false
    // and the next call starts anew.
    m_statement = std::make_unique<fb::Statement>(*m_transaction, sql);
    // Inputs set before another transaction came stay set.
    if (m_inputNames != inputs)
        m_inputs = QVariantList(inputs.size());
    m_inputNames = inputs;
    m_outputNames = outputs;
}

int TFirebirdStoredProc::InputIndex(const QString &name) const
{
    for (qsizetype i = 0; i < m_inputNames.size(); ++i) {
        if (m_inputNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void TFirebirdStoredProc::SetParamByName(const QString &name, const QVariant &value)
{
    // Must come before InputIndex, which searches the names that Prepare fills.
    Prepare();
    const int index = InputIndex(name);
    if (index < 0)
        Refuse(QStringLiteral("Procedure %1 heeft geen parameter %2.").arg(m_name, name));
    m_inputs[index] = value;
}

void TFirebirdStoredProc::ClearParams()
{
    m_inputs = QVariantList(m_inputNames.size());
}

void TFirebirdStoredProc::ExecProc()
{
    Prepare();
    // Emptied before the call, so that an Execute that throws leaves no row of an earlier call
    // behind.
    m_outputs.clear();
    m_statement->Execute(m_inputs);
    // A procedure without outputs has no columns and is not fetched from. One row is read at most.
    if (m_statement->ColumnCount() > 0 && m_statement->Fetch())
        m_outputs = m_statement->Row();
}

void TFirebirdStoredProc::ExecProc(const QVariantList &inputs)
{
    Prepare();
    if (inputs.size() > m_inputNames.size())
        Refuse(QStringLiteral("Procedure %1 heeft %2 parameter(s), niet %3.")
                   .arg(m_name)
                   .arg(m_inputNames.size())
                   .arg(inputs.size()));
    QVariantList values = inputs;
    // Missing values are filled up with nulls: one value for three inputs gives that value and two
    // nulls.
    while (values.size() < m_inputNames.size())
        values << QVariant();
    m_inputs = values;
    ExecProc();
}

QVariant TFirebirdStoredProc::Output(const QString &name) const
{
    for (qsizetype i = 0; i < m_outputNames.size(); ++i) {
        // A known output without a row, as before the first call, gives a null; an unknown name is
        // refused below.
        if (m_outputNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i < m_outputs.size() ? m_outputs.at(i) : QVariant();
    }
    Refuse(QStringLiteral("Procedure %1 geeft geen waarde %2.").arg(m_name, name));
}
