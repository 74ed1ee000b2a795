#pragma once

// The base of the Firebird data modules and the designed number format that
// follows the process-wide number of decimals.
//
// TIboDatamodule owns its datasets and stored procedures as child objects;
// a transaction given to it goes to every Firebird dataset and stored
// procedure it owns, so a module works on the database its window hands it.
// All SQL of the datasets and procedures runs as prepared statements with
// "?" parameters (grid_dataset.h, stored_procedure.h).
//
// Window thread only.

#include "dataforms/grid_dataset.h"
#include "platform/firebird/database.h"

#include <QObject>

// The designed marker format of the number fields: "0.00;-0.00".
inline constexpr const char *kDesignedNumberFormat = "0.00;-0.00";

// Every field of every dataset owned by `owner` (its children, at any
// depth) whose display format is exactly the designed marker gets
// NumberDisplayFormat(decimals, "").
void SetNumericDisplayFormats(QObject *owner, int decimals);

class TIboDatamodule : public QObject {
    Q_OBJECT
public:
    explicit TIboDatamodule(QObject *parent = nullptr);

    // Called once the module's datasets exist (descendants call it at the
    // end of their constructor): the designed number formats follow the
    // number of decimals of Globals().
    void DataModuleCreate();

    plonix::firebird::Database *Connection() const { return m_connection; }
    plonix::firebird::Transaction *Transaction() const { return m_transaction; }
    virtual void SetIB_Connection(plonix::firebird::Database *connection);
    virtual void SetIB_Transaction(plonix::firebird::Transaction *transaction);
    // Edit state for a dataset that is neither editing nor inserting and
    // can be changed.
    virtual void EnsureEditing(TGridDataSet *dataSet);

private:
    plonix::firebird::Database *m_connection = nullptr;
    plonix::firebird::Transaction *m_transaction = nullptr;
};
