/*
 * Replaces the designed number format by one for a given number of decimals, and hands a
 * transaction to the datasets and stored procedures of a data module. Both find their targets
 * through the QObject child tree, so an object must be a descendant before the call that should
 * reach it.
 */
#include "dataforms/data_module.h"

#include "dataforms/framework_globals.h"
#include "dataforms/general_procedures.h"
#include "dataforms/stored_procedure.h"

void SetNumericDisplayFormats(QObject *owner, int decimals)
{
    if (owner == nullptr)
        return;
    const QString marker = QString::fromLatin1(kDesignedNumberFormat);
    const QString format = NumberDisplayFormat(decimals, QString());
    for (TGridDataSet *dataSet : owner->findChildren<TGridDataSet *>()) {
        std::vector<TGridField> fields = dataSet->Fields();
        bool changed = false;
        for (TGridField &field : fields) {
            const bool numeric = field.DataType == QMetaType::Double || field.DataType == QMetaType::Float ||
                                 field.DataType == QMetaType::Int || field.DataType == QMetaType::LongLong;
            // A field that was given another format no longer matches, so a later call with other
            // decimals leaves it alone.
            if (numeric && field.DisplayFormat == marker) {
                field.DisplayFormat = format;
                changed = true;
            }
        }
        // The loop changed a copy, which goes back only when a field differs.
        if (changed)
            dataSet->SetFields(std::move(fields));
    }
}

TIboDatamodule::TIboDatamodule(QObject *parent) : QObject(parent) {}

void TIboDatamodule::DataModuleCreate()
{
    SetNumericDisplayFormats(this, Globals().Decimals);
}

void TIboDatamodule::SetIB_Connection(plonix::firebird::Database *connection)
{
    if (connection == m_connection)
        return;
    // The old transaction is still asked for its database below, so it must be alive during this
    // call.
    m_connection = connection;
    // A transaction of another database cannot serve the datasets.
    if (m_transaction != nullptr && &m_transaction->GetDatabase() != connection)
        SetIB_Transaction(nullptr);
}

void TIboDatamodule::SetIB_Transaction(plonix::firebird::Transaction *transaction)
{
    if (transaction == m_transaction)
        return;
    m_transaction = transaction;
    for (TFirebirdQueryDataSet *dataSet : findChildren<TFirebirdQueryDataSet *>())
        dataSet->SetTransaction(transaction);
    for (TFirebirdStoredProc *procedure : findChildren<TFirebirdStoredProc *>())
        procedure->SetTransaction(transaction);
}

void TIboDatamodule::EnsureEditing(TGridDataSet *dataSet)
{
    // A dataset that cannot be changed is passed over without a message.
    if (dataSet != nullptr && !dataSet->Editing() && dataSet->CanModify())
        dataSet->Edit();
}
