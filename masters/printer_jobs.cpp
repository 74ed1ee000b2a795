/*
 * Turns the dictionary's field records of one table into a list of field numbers in caption order,
 * and turns a typed copy count into the text that is stored.
 */
#include "masters/printer_jobs.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace printer_jobs {

int LoadPrinterJobNumbers(int tableId, TIntList &numbers)
{
    numbers.Clear();
    numbers.Put(0, 0);
    const QString tableName = TrimRightSpaces(TableNameOf(tableId));
    if (tableName.isEmpty() || !TheDictionaryTable || !TheDictionaryTable->Active()) {
        return 0;
    }
    SeekDictionary(tableName, QStringLiteral("F001"));
    const QString padded = PaddedDictionaryName(tableName);
    struct Job {
        QString caption;
        int field;
    };
    std::vector<Job> jobs;
    // The field number is the record's place in the run, counted from 1, not read from the record.
    // The run ends at the first record of another table or one not starting with F.
    for (int n = 1; !TheDictionaryTable->Eof() && TheDictionaryTable->GetFieldPadded(kDbfsBestNaam) == padded
         && TheDictionaryTable->GetFieldPadded(kDbfsSrtRec).startsWith(QLatin1Char('F'));
         ++n, TheDictionaryTable->Next()) {
        jobs.push_back(Job { TheDictionaryTable->GetFieldPadded(kDbfsKolomSchr), n });
    }
    // A stable sort on the captions alone keeps equal captions in field
    // order, as the caption followed by the field number would.
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job &a, const Job &b) {
        return a.caption.compare(b.caption, Qt::CaseInsensitive) < 0;
    });
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        numbers.Put(int(i) + 1, jobs[i].field);
    }
    return int(jobs.size());
}

QString CopiesText(const QString &typed, int width)
{
    // A parsed value of -2.6 becomes 3, and 0.3 rounds to 0 and is raised to 1. A number longer
    // than the width is kept whole.
    long long value = std::llround(std::fabs(TextToFloat(typed)));
    if (value < 1) {
        value = 1;
    }
    return QString::number(value).rightJustified(width, QLatin1Char(' '));
}

} // namespace printer_jobs
