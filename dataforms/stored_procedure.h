#pragma once

// A call of a stored procedure of a Firebird database, as a data module owns
// it beside its datasets (TFirebirdStoredProc).
//
// The procedure is named by StoredProcName; Prepare looks it up in the
// database's catalogue (the name as given, else in capitals, as the engine
// stores names written without quotes) and reads its input and output
// parameters from there. The call is "EXECUTE PROCEDURE" with the
// catalogue's own name as a quoted identifier and one "?" per input: values
// always go in as parameters and a name that is not in the catalogue never
// reaches the SQL text, so neither a value nor a name can change what the
// statement does.
//
// Inputs are set by name (SetParamByName) or given in the procedure's
// order (ExecProc(inputs)); an input not set goes in as null. After a call
// the procedure's output row is read by name (Output).
//
// Failures raise std::runtime_error with a Dutch text (an unknown
// procedure, parameter or output, no transaction) or FirebirdError from
// the engine; the output of a failed call is empty.
//
// Window thread only. The procedure refers to the transaction it was given,
// which must outlive it (a data module hands its own: data_module.h).

#include "platform/firebird/database.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace plonix::firebird {
class Statement;
}

class TFirebirdStoredProc : public QObject {
    Q_OBJECT
public:
    explicit TFirebirdStoredProc(QObject *parent = nullptr);
    TFirebirdStoredProc(plonix::firebird::Transaction *transaction, const QString &storedProcName,
                        QObject *parent = nullptr);
    ~TFirebirdStoredProc() override;

    // Another transaction or name ends the preparation; the inputs set stay
    // set when the name stays the same.
    void SetTransaction(plonix::firebird::Transaction *transaction);
    plonix::firebird::Transaction *GetTransaction() const { return m_transaction; }
    void SetStoredProcName(const QString &name);
    QString StoredProcName() const { return m_name; }

    // Reads the procedure and its parameters; ExecProc prepares when needed.
    void Prepare();
    bool Prepared() const { return m_statement != nullptr; }
    // The parameter names in the procedure's order (after Prepare).
    const QStringList &InputNames() const { return m_inputNames; }
    const QStringList &OutputNames() const { return m_outputNames; }

    // The value of an input for the next call (prepares when needed).
    void SetParamByName(const QString &name, const QVariant &value);
    // Every input back to null.
    void ClearParams();

    // Runs the procedure with the inputs set.
    void ExecProc();
    // Runs it with these inputs, in the procedure's order; they become the
    // inputs set. More values than the procedure has inputs is refused.
    void ExecProc(const QVariantList &inputs);

    // An output of the last call; null for an output the call left null.
    QVariant Output(const QString &name) const;
    // The output row of the last call, in the procedure's order; empty
    // before the first call and after a failed one.
    const QVariantList &Outputs() const { return m_outputs; }

private:
    void Unprepare();
    int InputIndex(const QString &name) const;

    plonix::firebird::Transaction *m_transaction = nullptr;
    QString m_name;
    QStringList m_inputNames;
    QStringList m_outputNames;
    QVariantList m_inputs;
    QVariantList m_outputs;
    std::unique_ptr<plonix::firebird::Statement> m_statement;
};
