/*
 * Looks up records of the fixed-location table, either by auction centre, with an optional code,
 * or by EAN. Each public function opens its own table use, selects the index for its search,
 * seeks, and then compares the record's key field before reading from it. Lookups by EAN share one
 * helper that leaves the found record current for its caller.
 */
#include "masters/fixed_locations.h"

#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "masters/table_use_p.h"

#include <array>

using masters_internal::KeyValueFor;
using masters_internal::TTableUse;

namespace {

bool Seek(TDbfTb &table, const QString &value)
{
    const std::array<QString, 1> values{value};
    return table.FindKeyValues(values);
}

} // namespace

QString FindFixedLocation(QObject *owner, TDbfTb *table, const QString &auctionCentreKey, bool warn,
                          const QString &code)
{
    QString result;
    {
        // This block ends the table use before the warning below is added.
        TTableUse use(owner, table, TableIdVSTLOC);
        if (use && use->IndexCount() >= 2 && !IsBlank(auctionCentreKey)) {
            TDbfTb &t = *use.Table();
            t.SetIndexNr(2);
            const QString key = KeyValueFor(t, 6, auctionCentreKey);
            if (!key.isEmpty()) {
                Seek(t, key);
                if (IsBlank(code)) {
                    // The seek's result is ignored, so this comparison decides whether the centre
                    // has a record; without a code its first one in index order is taken.
                    if (!t.Eof() && t.GetFieldPadded(6) == key) {
                        result = t.GetFieldPadded(3);
                    }
                } else {
                    // Padded to the field's width because the comparison is exact: in a field of
                    // 6, "AB" matches only as "AB" plus four spaces.
                    const QString wanted = PadRight(TrimRightSpaces(code), std::uint16_t(t.FieldSize(2)),
                                                    QLatin1Char(' '));
                    // Index 2 keeps a centre's records together, so the walk can stop at the first
                    // different key.
                    for (; result.isEmpty() && !t.Eof() && t.GetFieldPadded(6) == key; t.Next()) {
                        if (t.GetFieldPadded(2) == wanted) {
                            result = t.GetFieldPadded(3);
                        }
                    }
                }
            }
        }
    }
    // An unusable table or a blank centre key also ends here with an empty result, and so warns
    // too.
    if (result.isEmpty() && warn && TheMessageLogger) {
        TheMessageLogger->AddMessage(QStringLiteral("De veiling met locatie ") + auctionCentreKey +
                                         QStringLiteral(" kan niet gevonden worden."),
                                     QStringList(), true, 5);
    }
    return result;
}

namespace {

// On true, `use` stands on the matching record; callers must read their fields through that same
// object.
bool LocateByEan(TTableUse &use, const QString &ean)
{
    if (!use || use->IndexCount() < 3 || IsBlank(ean)) {
        return false;
    }
    TDbfTb &t = *use.Table();
    t.SetIndexNr(3);
    const QString key = KeyValueFor(t, 3, ean);
    return !key.isEmpty() && Seek(t, key) && t.GetFieldPadded(3) == key;
}

} // namespace

QString GetFixedLocationAuctionCentre(TDbfTb *table, const QString &ean)
{
    TTableUse use(nullptr, table, TableIdVSTLOC);
    return LocateByEan(use, ean) ? use->GetFieldPadded(6) : QString();
}

bool FindFixedLocationByEan(TDbfTb *table, const QString &ean, QString &number, QString &description)
{
    number.clear();
    description.clear();
    TTableUse use(nullptr, table, TableIdVSTLOC);
    if (!LocateByEan(use, ean)) {
        return false;
    }
    number = use->GetFieldPadded(1);
    // The two spaces stay even when field 5 is blank.
    description = TrimRightSpaces(use->GetFieldPadded(4)) + QStringLiteral("  ") +
                  TrimRightSpaces(use->GetFieldPadded(5));
    return true;
}
