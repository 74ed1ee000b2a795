/*
 * Takes over image service data per auction location and printer definitions from exported text
 * files. Both imports have the module load one file and handle its rows in the read set's order,
 * with an abort check before each row and a progress step after it. Auction rows update existing
 * locations through the setters of the auction centres, while printer rows are appended to DRKGEG
 * and their errors counted.
 */
#include "masters/takeover/settings_takeover.h"

#include "masters/auction_centres.h"
#include "masters/takeover/code_conversions.h"
#include "masters/takeover/order_assist_module.h"

namespace {

QString L(const char *text) { return QString::fromLatin1(text); }

} // namespace

void ImportAuctionLocations(TdmOrderAssist &m)
{
    m.LogLine(L("Begin import veilingen"));
    const TReadSet &auctions = m.ImportExportFile(L("veil.txt"));
    m.LogLine(L("Einde import veilingen"));
    m.LogLine(QStringLiteral("Begin opslaan %1 veilinglocaties").arg(auctions.Count()));
    TConversionProgress progress(m, L("opslaan veilinglocaties"), auctions.Count());
    for (int row : auctions.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        const TAuctionCode auction = AuctionFromPrivaNumber(auctions.Text(row, L("veil_nr")));
        // The setters change nothing for a location that does not exist; the
        // password is kept in the form LOCATIE keeps it.
        if (SetImageServiceUrl(auction.code, auction.location, auctions.Text(row, L("veil_beeldbank")))) {
            // User and password follow only when the URL setter returned true, so a row it turns
            // down changes nothing further and still counts as progress.
            SetImageServiceUser(auction.code, auction.location, auctions.Text(row, L("veil_beeldbank_user")));
            SetImageServicePassword(auction.code, auction.location, auctions.Text(row, L("veil_beeldbank_password")));
        }
        progress.Step();
    }
    m.LogLine(L("Einde opslaan veilinglocaties."));
}

int ImportPrinters(TdmOrderAssist &m)
{
    m.LogLine(L("Begin import printers"));
    const TReadSet &printers = m.ImportExportFile(L("printer.txt"));
    m.LogLine(L("Einde import printers"));
    TTakeOverTable target(m, L("DRKGEG"));
    struct TDefinition {
        const char *name, *normal, *smaller, *small, *larger, *large;
    };
    // The order matters: a definition's position is added to the running number, so reordering the
    // entries changes which PRNR each layout gets.
    static const TDefinition definitions[3] = {
        { "Standaard printer", "Arial,10,Normaal", "Arial,9,Normaal", "Arial,8,Normaal", "Arial,10,Vet",
            "Arial,12,Vet" },
        { "FloraHolland Naaldwijk A4", "Verdana,10,Normaal", "Verdana,10,Normaal", "Arial,10,Normaal",
            "Arial Narrow,24,Normaal", "Arial Narrow,48,Normaal" },
        { "FloraHolland Aalsmeer A4", "Courier New,13,Normaal", "Courier New,12,Normaal", "Courier New,13,Normaal",
            "Courier New,20,Vet", "Courier New,50,Vet" },
    };
    m.LogLine(L("Begin opslaan printers"));
    TConversionProgress progress(m, L("opslaan printers"), printers.Count());
    int n = 1;
    for (int row : printers.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        // Each exported printer yields three records that share its printer_oms in PRIN and differ
        // in name and fonts. The abort check lies outside this loop, so an abort does not leave a
        // printer with only part of its definitions.
        for (int i = 0; i < 3; ++i) {
            const TDefinition &d = definitions[i];
            target.Append();
            target.SetBlankZero(L("PRNR"), double(n + i), 0);
            target.Set(L("PRNM"), L(d.name));
            target.Set(L("PRIN"), printers.Text(row, L("printer_oms")));
            target.Set(L("PRNK"), L(d.normal));
            target.Set(L("PRKK1"), L(d.smaller));
            target.Set(L("PRKK2"), L(d.small));
            target.Set(L("PRGK1"), L(d.larger));
            target.Set(L("PRGK2"), L(d.large));
            target.Apply();
        }
        // Advances by the number of definitions to keep the numbers unique within the run: the
        // first printer gets 1, 2 and 3, the second 4, 5 and 6. It must change along with the
        // array size.
        n += 3;
        progress.Step();
    }
    const int errors = target.Errors();
    m.LogLine(QStringLiteral("Einde opslaan printers. Aantal fouten: %1").arg(errors));
    return errors;
}
