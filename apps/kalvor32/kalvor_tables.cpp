/*
 * Ties a fixed list of table names to the core's id variables: a name's place in the list becomes
 * both its position in TableNames and the value of its id variable. Registration rebuilds names,
 * ids and edit classes together, while SetSlotTable later swaps the name behind one position and
 * leaves the ids alone. The other functions only supply start-up values.
 */
#include "apps/kalvor32/kalvor_tables.h"

#include "core/globals.h"
#include "core/tables/table_registry.h"

#include <QByteArray>
#include <QStringList>

int TableIdDBVDB = 1;

namespace {

struct TToolTable {
    const char *name;
    int *id;
    const char *editClass;
};

// The order is the table ids of the tool.
const TToolTable kToolTables[] = {
    { "DBFS", &TableIdDBFS, "TDbfsMut" },
    { "DBVDB", &TableIdDBVDB, nullptr },
    { "DEFDRUK", &TableIdDEFDRUK, nullptr },
    { "DRKGEG", &TableIdDRKGEG, "TDrggMutKlv" },
    { "ETIKS", &TableIdETIKS, nullptr },
    { "FORMLR", &TableIdFORMLR, nullptr },
    { "LOCKS", &TableIdLOCKS, nullptr },
    { "SELDEF", &TableIdSELDEF, nullptr },
    { "??????", &TableIdPlaceholder, nullptr },
    { "GBRCHT", &TableIdGBRCHT, nullptr },
    { "VOLGNR", &TableIdVOLGNR, nullptr },
};

} // namespace

void RegisterKalvorTables()
{
    if (!TableNames)
        TableNames = std::make_unique<TStrList>();
    // The ids below count from 0, so the list has to start empty or names and ids would drift
    // apart.
    TableNames->Clear();
    EditClassRegistry().Clear();
    int id = 0;
    for (const TToolTable &table : kToolTables) {
        TableNames->Add(QString::fromLatin1(table.name));
        *table.id = id;
        if (table.editClass != nullptr)
            EditClassRegistry().SetClass(id, QString::fromLatin1(table.editClass));
        ++id;
    }
}

void SetSlotTable(int slotId, const QString &tableName)
{
    // Before registration, or with a negative slot, nothing happens.
    if (TableNames && slotId >= 0)
        TableNames->Put(slotId, tableName.trimmed().toUpper());
}

int StationFromEnvironment()
{
    QByteArray value = qgetenv("STATNR");
    if (value.isNull())
        value = qgetenv("statnr");
    bool ok = false;
    const int station = QString::fromLocal8Bit(value).trimmed().toInt(&ok);
    return ok ? station : 0;
}

void KalvorGlobalsInitialization()
{
    WindowFont = TFontDescription { QStringLiteral("MS Sans Serif"), 8, false, false };
    SearchFont = TFontDescription { QStringLiteral("MS Sans Serif"), 8, true, false };
    WorkstationNumber = 1;
}
