/*
 * Brings company locations and one configuration value from exported text files into the program.
 * Both imports have the module load their files, then walk the rows in the order the read set
 * gives, checking for an abort before each row. Locations go into BEDRFLOC with an address looked
 * up in a separate address file; the configuration value goes back to the module.
 */
#include "masters/takeover/relations_takeover.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "masters/takeover/order_assist_module.h"

#include <QSet>

namespace {

QString L(const char *text) { return QString::fromLatin1(text); }

} // namespace

// The garden street alone decides: when it is filled, all six fields come from the garden columns,
// even blank ones, so the two addresses never mix. With naw_straat_tuin blank, the place is read
// from naw_plaats_post.
TNawAddress AddressOfNawRecord(const TReadSet &n, int row)
{
    const bool garden = !n.Text(row, L("naw_straat_tuin")).trimmed().isEmpty();
    const QString kind = garden ? L("_tuin") : L("_post");
    const auto item = [&](const char *name) { return n.Text(row, L(name) + kind); };
    return { item("naw_straat"), item("naw_postcode"), item("naw_plaats"), item("naw_land"), item("naw_telefoon"),
        item("naw_telefax") };
}

int ImportCompanyLocations(TdmOrderAssist &m)
{
    m.LogLine(L("Begin import bedrijfslocaties"));
    const TReadSet &addresses = m.ImportExportFile(L("naw.txt"));
    const TReadSet &locations = m.ImportExportFile(L("vest.txt"));
    m.LogLine(L("Einde import bedrijfslocaties"));
    TTakeOverTable target(m, L("BEDRFLOC"));
    const int codeWidth = target.Width(L("DBLCD"));
    // The grower's own locations stay as they are: a second run must not add
    // them again.
    QSet<QString> existing;
    {
        TDbfTb &table = target.Table();
        TIndexScope order(table, 0);
        const int company = target.Field(L("DBLBDR"));
        const int code = target.Field(L("DBLCD"));
        for (table.First(); !table.Eof(); table.Next()) {
            // This key must have the same form as the one built per export row below, company
            // number and then padded code; a difference in padding would let existing locations be
            // added again.
            existing.insert(table.GetFieldPadded(company) + table.GetFieldPadded(code));
        }
    }
    m.LogLine(QStringLiteral("Begin opslaan %1 bedrijfslocaties").arg(locations.Count()));
    TConversionProgress progress(m, L("opslaan bedrijfslocaties"), locations.Count());
    for (int row : locations.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        const qint64 number = locations.Number(row, L("vest_nr"));
        const QString code = PadLeft(QString::number(number), std::uint16_t(codeWidth), QLatin1Char(' '));
        const QString key = CurrentCompanyNumber + code;
        if (existing.contains(key)) {
            m.LogLine(QStringLiteral("Bedrijfslocatie %1 niet ingelezen. Bestaat al.").arg(number));
            progress.Step();
            continue;
        }
        // Remembering the new key also catches a number that occurs twice in vest.txt: the first
        // row is stored, the second only logged.
        existing.insert(key);
        target.Append();
        target.Set(L("DBLBDR"), CurrentCompanyNumber);
        target.SetFixed(L("DBLCD"), double(number), 0);
        target.Set(L("DBLNAAM"), locations.Text(row, L("vest_oms")));
        target.SetBlankZero(L("DBLOPPERV"), double(locations.Number(row, L("vest_oppervlakte"))), 0);
        target.SetBlankZero(L("DBLEDITUIN"), double(locations.Number(row, L("vest_edi_tuin_nr"))), 0);
        const qint64 nawNumber = locations.Number(row, L("vest_naw_nr"));
        // The lookup of -1 gives the reference something to bind to; the test below ignores its
        // result.
        const std::vector<int> &naw = nawNumber > 0 ? addresses.RowsWhere(L("naw_nr"), nawNumber)
                                                    : addresses.RowsWhere(L("naw_nr"), qint64(-1));
        if (nawNumber > 0 && !naw.empty()) {
            // The first row wins when several share the number. Without a matching row the
            // location is still stored, but its address fields are not set here.
            const TNawAddress a = AddressOfNawRecord(addresses, naw.front());
            target.Set(L("DBLADRES"), a.street);
            target.Set(L("DBLPC"), a.postalCode);
            target.Set(L("DBLPLAATS"), a.place);
            target.Set(L("DBLLAND"), a.country);
            target.Set(L("DBLTEL"), a.phone);
            target.Set(L("DBLFAX"), a.fax);
        }
        target.Apply();
        progress.Step();
    }
    const int errors = target.Errors();
    m.LogLine(QStringLiteral("Einde opslaan bedrijfslocaties. Aantal fouten: %1").arg(errors));
    return errors;
}

// Only rows with id BRFPSSWD have an effect. The result is always 0, as no table is written here
// whose errors could be counted.
int ImportConfiguration(TdmOrderAssist &m)
{
    m.LogLine(L("Begin import configuratie-bestand"));
    const TReadSet &configuration = m.ImportExportFile(L("config.txt"));
    m.LogLine(L("Einde import configuratie-bestand"));
    m.LogLine(QStringLiteral("Begin ophalen %1 configuratie-gegevens").arg(configuration.Count()));
    TConversionProgress progress(m, L("ophalen configuratie-gegevens"), configuration.Count());
    for (int row : configuration.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        if (configuration.Text(row, L("config_id")) == QLatin1String("BRFPSSWD")) {
            m.SetLetterNumberPassword(configuration.Text(row, L("config_inh")));
        }
        progress.Step();
    }
    m.LogLine(L("Einde ophalen configuratie-gegevens."));
    return 0;
}
