/*
 * Gives the steps of a pass the time, the tables and folders, the dictionary check and the status
 * line. Only the clock outlives a call, as one function for the whole process; the rest is taken
 * from the context and CurrentCompanyNumber each time.
 */
#include "edi/cycle/cycle_support.h"

#include "core/globals.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "edi/message_processor.h"
#include "masters/company.h"
#include "platform/dbase/table.h"

#include <utility>
#include <vector>

namespace {

// A static inside the function is built at its first use, so the clock can be set or read during
// start-up too.
std::function<QDateTime()> &Clock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

}  // namespace

QDateTime EdiNow()
{
    return Clock() ? Clock()() : QDateTime::currentDateTime();
}

void SetEdiClock(std::function<QDateTime()> clock)
{
    Clock() = std::move(clock);
}

TDbfTb *PassTable(const TEdiPassContext &context, const QString &tableName)
{
    if (context.tables == nullptr) {
        return nullptr;
    }
    const int id = TableIdOf(tableName);
    return id >= 0 ? context.tables->GetTable(id) : nullptr;
}

QString EdiSendFolder(const TEdiPassContext &context)
{
    return GetCompanyEdiSendDir(PassTable(context, QStringLiteral("BEDRF")), CurrentCompanyNumber);
}

QString EdiReceiveFolder(const TEdiPassContext &context)
{
    return GetCompanyEdiReceiveDir(PassTable(context, QStringLiteral("BEDRF")), CurrentCompanyNumber);
}

bool DictionaryDefines(const QStringList &tableNames)
{
    // The first table without a definition, or without fields in it, settles the answer; an empty
    // list gives true.
    for (const QString &name : tableNames) {
        std::vector<plonix::dbase::FieldDefinition> fields;
        if (!FieldDefsFromDictionary(name, fields) || fields.empty()) {
            return false;
        }
    }
    return true;
}

void PassStatus(const TEdiPassContext &context, const QString &text)
{
    if (context.setStatus) {
        context.setStatus(text);
    }
}
