#pragma once

// The table the tests of posts between handles and processes write to: a
// name, a number and a memo, with a tag on each of the first two.

#include "platform/dbase/table.h"

inline plonix::dbase::TableDefinition PostTable()
{
    plonix::dbase::TableDefinition def;
    def.fields = {{QStringLiteral("NAAM"), 'C', 12, 0},
                  {QStringLiteral("VOLGNR"), 'C', 8, 0},
                  {QStringLiteral("NOTITIE"), 'M', 10, 0}};
    def.indexes = {{QStringLiteral("NAAM"), QStringLiteral("UPPER(NAAM)"), QString(), false, false},
                   {QStringLiteral("VOLGNR"), QStringLiteral("VOLGNR+NAAM"), QString(), false, false}};
    return def;
}
