#include "masters/overview_selection_lines.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_use.h"

#include <QStringList>

#include <array>
#include <cstdint>

using table_use::TrimBoth;

// Reads the table from end to end and leaves it on index 0. An overview with several matching
// lines appears once in the set.
std::set<QString> OverviewsHoldingLines(TDbfTb &lines, const QString &kind,
                                        const std::function<bool(const QString &key)> &matches,
                                        const std::function<void()> &step)
{
    std::set<QString> overviews;
    lines.SetIndexNr(0);
    for (lines.First(); !lines.Eof(); lines.Next()) {
        if (step) {
            step();
        }
        if (!IsBlank(lines.GetFieldPadded(1)) && TrimBoth(lines.GetFieldPadded(2)).toUpper() == kind &&
            matches(lines.GetFieldPadded(4))) {
            overviews.insert(lines.GetFieldPadded(1));
        }
    }
    return overviews;
}

int RewriteOverviewSelectionLines(TDbfTb &lines, TDbfTb *selections, const QString &overview, const QString &kind,
                                  const std::function<TOverviewLineKey(const QString &stored)> &keep, int countField,
                                  int retryMs)
{
    auto isKindLine = [&] { return TrimBoth(lines.GetFieldPadded(2)).toUpper() == kind; };
    const int sequenceWidth = lines.FieldSize(3);
    const int fieldCount = lines.FieldCount();
    const TKeyFields lineKey{3, 1, 2, 3};
    auto sequenceText = [&](int sequence) {
        // Right-aligned, so that " 9" sorts before "10" in the index.
        return PadLeft(QString::number(sequence), std::uint16_t(sequenceWidth), QLatin1Char(' '));
    };
    int sequence = 0;
    {
        TIndexScope scope(lines, 1);
        const std::array<QString, 2> ofKind{overview, kind};
        QStringList keys;
        std::set<QString> held;
        lines.FindKeyFields(ofKind, TKeyFields{2, 1, 2});
        for (; !lines.Eof() && lines.GetFieldPadded(1) == overview && isKindLine(); lines.Next()) {
            const QString stored = lines.GetFieldPadded(4);
            if (IsBlank(stored)) {
                continue;
            }
            const TOverviewLineKey kept = keep(stored);
            if (held.insert(kept.identity).second) {
                keys.append(kept.key);
            }
        }
        for (const QString &key : keys) {
            TStrList line;
            line.Put(1, overview);
            line.Put(2, kind);
            line.Put(3, sequenceText(++sequence));
            line.Put(4, key);
            lines.SaveListByKey(line, fieldCount, lineKey);
        }
        // The lines numbered above the new count are blanked; a blanked
        // record moves to the front of the index, so search again each time.
        const std::array<QString, 3> beyond{overview, kind, sequenceText(sequence + 1)};
        lines.FindKeyFields(beyond, lineKey);
        while (!lines.Eof() && lines.GetFieldPadded(1) == overview && isKindLine()) {
            if (TrimBoth(lines.GetFieldPadded(3)).toInt() <= sequence) {
                lines.Next();
                continue;
            }
            lines.BlankRecord(fieldCount);
            lines.FindKeyFields(beyond, lineKey);
        }
    }
    // The lines are already rewritten at this point; only the header count is left out.
    if (selections == nullptr || selections->FieldCount() < countField) {
        return sequence;
    }
    TIndexScope selectionScope(*selections, 1);
    // The number is padded anew to the width of the header table's own field, which need not equal
    // that of the lines.
    const std::array<QString, 1> selectionKey{
        PadLeft(TrimBoth(overview), std::uint16_t(selections->FieldSize(1)), QLatin1Char(' '))};
    if (!selections->FindKeyFields(selectionKey, TKeyFields{1, 1}) ||
        selections->GetFieldPadded(1) != selectionKey[0]) {
        return sequence;
    }
    // Only reached for a selection that held a line of the kind, so n is at
    // least 1; no lines would leave no count.
    const QString count =
        sequence == 0 ? QString()
                      : PadLeft(QString::number(sequence), std::uint16_t(selections->FieldSize(countField)),
                                QLatin1Char(' '));
    // Compared without spaces, so a mere difference in alignment causes no edit and no wait for
    // the lock.
    if (TrimBoth(selections->GetFieldPadded(countField)) != TrimBoth(count)) {
        selections->EditWithRetry(retryMs);
        selections->SetFieldText(countField, count);
        selections->Post();
    }
    return sequence;
}
