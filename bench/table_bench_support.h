#pragma once

// What the benchmarks over filled data directories share: the median of the
// runs, a right-aligned count for the report lines, a table filled without
// its indexes (they are built again once, when the filling ends), and an
// interaction service that keeps no progress steps.

#include "core/scripted_interaction.h"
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

// The scripted service keeps every item it was shown, progress steps too: a
// job that steps once a record would also time a list growing in memory over
// all the runs of the bench (and its copy whenever the list moves), which the
// program's own progress bar never holds. This service answers as the
// scripted one does but keeps no progress steps.
class TBenchInteraction : public TScriptedInteraction {
protected:
    void OnProgressStep(qint64, qint64, const QString &) override {}
};

}  // namespace table_bench
