#pragma once

// What the benchmarks over filled data directories share: the median of the
// runs, a right-aligned count for the report lines, and a table filled
// without its indexes (they are built again once, when the filling ends).

#include "platform/dbase/table.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <vector>

namespace table_bench {

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline QString Right(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char(' ')); }

// A table emptied of its indexes for fast appends; they are built again
// when it goes. Fields by their 1-based numbers or by name.
struct TBulk {
    std::unique_ptr<plonix::dbase::DbfTable> table;
    std::vector<plonix::dbase::IndexDefinition> indexes;
    explicit TBulk(const QString &path)
        : table(plonix::dbase::DbfTable::Open(path, plonix::dbase::OpenMode::Exclusive))
    {
        for (int i = 0; i < table->IndexCount(); ++i)
            indexes.push_back(table->Index(i));
        table->DeleteAllIndexes();
    }
    ~TBulk() { table->RecreateIndexes(indexes); }
    void Set(int field, const QString &text) { table->SetString(field - 1, text); }
    int Column(const char *name) const { return table->FieldIndex(QString::fromLatin1(name)); }
};

}  // namespace table_bench
