/*
 * Moves auction image accounts, printers, delivery-note types and mail settings out of the other
 * package's text exports. The routines share no state of their own: each has the module read its
 * export files and then walks the rows, testing for an abort before each row. An abort ends the
 * loop but not the routine, so the closing log line still follows. Printers and letter types first
 * scan the target table and append what is not there yet, while the communication settings rewrite
 * one existing record as a whole. The routines that open a take-over table return an error count.
 */
#include "takeover/settings_takeover.h"

#include "core/comm/comm_settings.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "masters/auction_centres.h"
#include "takeover/code_conversions.h"
#include "takeover/order_assist_module.h"
#include "takeover/takeover_conversions.h"

#include <QSet>

namespace {

QString SettingsL(const char *text) { return QString::fromLatin1(text); }

} // namespace

// Works through the account setters and opens no take-over table, so there is no error count to
// hand back.
void ImportAuctionLocations(TdmOrderAssist &m)
{
    m.LogLine(SettingsL("Begin import veilingen"));
    const TReadSet &auctions = m.ImportExportFile(SettingsL("veil.txt"));
    m.LogLine(SettingsL("Einde import veilingen"));
    m.LogLine(QStringLiteral("Begin opslaan %1 veilinglocaties").arg(auctions.Count()));
    TConversionProgress progress(m, SettingsL("opslaan veilinglocaties"), auctions.Count());
    for (int row : auctions.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        // One exported auction number yields a code and a location, and the setters need both to
        // find the record.
        const TAuctionCode auction = AuctionFromPrivaNumber(auctions.Text(row, SettingsL("veil_nr")));
        // The setters change nothing for a location that does not exist; the
        // password is kept in the form LOCATIE keeps it.
        if (SetImageServiceUrl(auction.code, auction.location, auctions.Text(row, SettingsL("veil_beeldbank")))) {
            // Reached only when the URL call returned true, so a row whose address was not taken
            // does not leave a user name and password behind on their own.
            SetImageServiceUser(auction.code, auction.location, auctions.Text(row, SettingsL("veil_beeldbank_user")));
            SetImageServicePassword(auction.code, auction.location, auctions.Text(row, SettingsL("veil_beeldbank_password")));
        }
        progress.Step();
    }
    m.LogLine(SettingsL("Einde opslaan veilinglocaties."));
}

// Crosses the exported printers with the three fixed definitions and appends each pair the table
// does not hold yet. With a highest code of 7 and two new printers, the first gets codes 8 to 10
// and the second 11 to 13. The scan for existing pairs and for the highest code has to finish
// before the first Append, because both results steer the writing.
int ImportPrinters(TdmOrderAssist &m)
{
    m.LogLine(SettingsL("Begin import printers"));
    const TReadSet &printers = m.ImportExportFile(SettingsL("printer.txt"));
    m.LogLine(SettingsL("Einde import printers"));
    TTakeOverTable target(m, SettingsL("DRKGEG"));
    struct TDefinition {
        const char *name, *normal, *smaller, *small, *larger, *large;
    };
    // The braces fill TDefinition in the order its members are declared, so moving a member there
    // means moving the texts in all three rows here. Each font text is a name, a size and a style,
    // and is stored as it stands.
    static const TDefinition definitions[3] = {
        { "Standaard printer", "Arial,10,Normaal", "Arial,9,Normaal", "Arial,8,Normaal", "Arial,10,Vet",
            "Arial,12,Vet" },
        { "FloraHolland Naaldwijk A4", "Verdana,10,Normaal", "Verdana,10,Normaal", "Arial,10,Normaal",
            "Arial Narrow,24,Normaal", "Arial Narrow,48,Normaal" },
        { "FloraHolland Aalsmeer A4", "Courier New,13,Normaal", "Courier New,12,Normaal", "Courier New,13,Normaal",
            "Courier New,20,Vet", "Courier New,50,Vet" },
    };
    // A definition is known to the grower by its printer and its name: the
    // ones there already (an earlier run's, or his own) are not added again.
    // The layouts name a printer by its code, so a new definition takes a
    // code no record has: the first one after the highest code present.
    QSet<QString> existing;
    // Starting from 0 gives the first definition in an empty table code 1. Codes that are not
    // whole numbers do not count: with 2, 7 and X1 present, highest ends at 7.
    int highest = 0;
    {
        TDbfTb &table = target.Table();
        TIndexScope order(table, 0);
        for (table.First(); !table.Eof(); table.Next()) {
            // Trimming and upper case make padding and letter case irrelevant to the comparison.
            // The newline keeps the two parts apart; without it, "AB" with "C" would give the same
            // key as "A" with "BC".
            existing.insert(target.Get(SettingsL("PRIN")).trimmed().toUpper() + QLatin1Char('\n')
                + target.Get(SettingsL("PRNM")).trimmed().toUpper());
            bool isNumber = false;
            const int code = target.Get(SettingsL("PRNR")).trimmed().toInt(&isNumber);
            if (isNumber && code > highest) {
                highest = code;
            }
        }
    }
    m.LogLine(SettingsL("Begin opslaan printers"));
    TConversionProgress progress(m, SettingsL("opslaan printers"), printers.Count());
    int n = highest + 1;
    for (int row : printers.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        const QString printer = printers.Text(row, SettingsL("printer_oms"));
        // The key must be built exactly as in the scan above, after cutting each text to its
        // field. Cutting comes before trimming, because the cut can end on a blank: in a field of
        // 12, "Laser hal 2 links" becomes "Laser hal 2 " and then "Laser hal 2", which is what the
        // trimmed stored text gives.
        for (int i = 0; i < 3; ++i) {
            const TDefinition &d = definitions[i];
            // As stored: a text longer than its field keeps its first characters.
            if (existing.contains(printer.left(target.Width(SettingsL("PRIN"))).trimmed().toUpper() + QLatin1Char('\n')
                    + SettingsL(d.name).left(target.Width(SettingsL("PRNM"))).trimmed().toUpper())) {
                m.LogLine(QStringLiteral("Printerdefinitie %1 van printer %2 niet ingelezen. Bestaat al.")
                              .arg(SettingsL(d.name), printer.trimmed()));
                continue;
            }
            target.Append();
            // The code moves on only when a record is appended, so definitions that are passed
            // over leave no gap in the numbering.
            target.SetBlankZero(SettingsL("PRNR"), double(n++), 0);
            target.Set(SettingsL("PRNM"), SettingsL(d.name));
            target.Set(SettingsL("PRIN"), printer);
            target.Set(SettingsL("PRNK"), SettingsL(d.normal));
            target.Set(SettingsL("PRKK1"), SettingsL(d.smaller));
            target.Set(SettingsL("PRKK2"), SettingsL(d.small));
            target.Set(SettingsL("PRGK1"), SettingsL(d.larger));
            target.Set(SettingsL("PRGK2"), SettingsL(d.large));
            target.Apply();
        }
        progress.Step();
    }
    const int errors = target.Errors();
    m.LogLine(QStringLiteral("Einde opslaan printers. Aantal fouten: %1").arg(errors));
    return errors;
}

// Appends at most one record per auction. The first preference whose stack can be found decides
// it; later preferences of the same auction are passed over. The number, layout name and series
// come from the stack, the follow-on and day settings from the preference itself.
int ImportLetterTypes(TdmOrderAssist &m)
{
    m.LogLine(SettingsL("Begin import briefreeksen / brieftypen"));
    const TReadSet &series = m.ImportExportFile(SettingsL("brfreeks.txt"));
    const TReadSet &stacks = m.ImportExportFile(SettingsL("stpl.txt"));
    const TReadSet &preferences = m.ImportExportFile(SettingsL("stvk.txt"));
    m.ImportExportFile(SettingsL("brlo.txt"));
    m.LogLine(SettingsL("Einde import briefreeksen / brieftypen"));
    TTakeOverTable target(m, SettingsL("BRFTYPE"));
    // The letter types the grower has already (an earlier run or his own)
    // keep their number series: a second run must not add an auction again.
    QSet<QString> existing;
    {
        TDbfTb &table = target.Table();
        TIndexScope order(table, 0);
        const int auctionField = target.Field(SettingsL("BRVEILNG"));
        for (table.First(); !table.Eof(); table.Next()) {
            // The padded text is kept because the auction codes it is compared with carry trailing
            // blanks, as in "FH    ". A trimmed text would not match, and the auction would be
            // added again.
            existing.insert(table.GetFieldPadded(auctionField));
        }
    }
    m.LogLine(QStringLiteral("Begin opslaan %1 brieftypen").arg(preferences.Count()));
    TConversionProgress progress(m, SettingsL("opslaan brieftypen"), preferences.Count());
    QSet<QString> done;
    for (int row : preferences.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        const int stack = stacks.FindFirst(SettingsL("stpl_nr"), preferences.Text(row, SettingsL("stvk_stpl_nr")));
        if (stack < 0) {
            // The progress total is the number of preferences, so a row that is passed over must
            // count as a step too. The auction is not marked as done here, which lets a later
            // preference with a known stack still supply it.
            progress.Step();
            continue;
        }
        const TAuctionCode auction = AuctionFromPrivaNumber(preferences.Text(row, SettingsL("stvk_veil_nr")));
        const QString salesMethod = SalesMethodFromChannel(preferences.Text(row, SettingsL("stvk_afzk_nr")), auction.code);
        if (done.contains(auction.code)) {
            progress.Step();
            continue;
        }
        // Marked before the test for an existing record, so an auction that is there already is
        // logged once and not again for each of its further preferences.
        done.insert(auction.code);
        if (existing.contains(auction.code)) {
            m.LogLine(QStringLiteral("Brieftype van veiling %1 niet ingelezen. Bestaat al.").arg(auction.code.trimmed()));
            progress.Step();
            continue;
        }
        const bool fh = auction.code == QLatin1String("FH    ");
        // True only for auction FH with the stack's flag at "1". It decides two things below: the
        // BRBRFOPM text, and whether the number series is looked up at all.
        const bool fhSeries = fh && stacks.Text(stack, SettingsL("stpl_fh_brieven_reeks")) == QLatin1String("1");
        target.Append();
        target.Set(SettingsL("BRVEILNG"), auction.code);
        target.Set(SettingsL("BRLCD"), auction.code);
        target.Set(SettingsL("BRACTIEF"), SettingsL("J"));
        target.Set(SettingsL("BRNWBERV"), SettingsL("J"));
        // These four fields depend on the auction. A code other than the three tested here still
        // gets a record, but with these fields not set.
        if (fh) {
            target.SetFixed(SettingsL("BRMAXPA"), 5, 0);
            target.Set(SettingsL("BRMPFH"), SettingsL("J"));
            target.Set(SettingsL("BRFLOCD"), SettingsL("A4F"));
            target.Set(SettingsL("BRBRFOPM"), fhSeries ? SettingsL("AAAAAL") : SettingsL("AAACCC"));
        } else if (auction.code == QLatin1String("VBA   ")) {
            target.SetFixed(SettingsL("BRMAXPA"), 4, 0);
            target.Set(SettingsL("BRMPFH"), SettingsL("N"));
            target.Set(SettingsL("BRFLOCD"), SettingsL("A4V"));
            target.Set(SettingsL("BRBRFOPM"), SettingsL("CCCCCC"));
        } else if (auction.code == QLatin1String("VON   ")) {
            target.SetFixed(SettingsL("BRMAXPA"), 6, 0);
            target.Set(SettingsL("BRMPFH"), SettingsL("N"));
            target.Set(SettingsL("BRFLOCD"), SettingsL("AVN"));
            target.Set(SettingsL("BRBRFOPM"), SettingsL("CCCCCC"));
        }
        target.Set(SettingsL("BRVOLGBRNR"), stacks.Text(stack, SettingsL("stpl_huidig_brf_nr")));
        target.Set(SettingsL("BRVEILDAT"), SettingsL("O"));
        target.Set(SettingsL("BRADOPBR"), SettingsL("J"));
        target.Set(SettingsL("BRLAY"), stacks.Text(stack, SettingsL("stpl_oms")));
        // In both tests just the text "1" counts as yes; an empty or different text falls to the
        // second choice.
        target.Set(SettingsL("BRMTVLG"), preferences.Text(row, SettingsL("stvk_volgbrieven")) == QLatin1String("1") ? SettingsL("J") : SettingsL("N"));
        target.Set(SettingsL("BRBBDAT"), preferences.Text(row, SettingsL("stvk_standaard_dag")) == QLatin1String("1") ? SettingsL("V") : SettingsL("O"));
        if (fhSeries) {
            // A stack and its series are tied together by their last number, compared as text.
            // When no series ends on that number, BRAANT and both date fields are not set, but the
            // record is still stored.
            const int seriesRow
                = series.FindFirst(SettingsL("brfreeks_laatste_brf"), stacks.Text(stack, SettingsL("stpl_laatste_brf_nr")));
            if (seriesRow >= 0) {
                target.SetBlankZero(SettingsL("BRAANT"), double(series.Number(seriesRow, SettingsL("brfreeks_vrij_aantal"))), 0);
                const QString validUntil = QString::number(series.Number(seriesRow, SettingsL("brfreeks_geldig_tm")));
                target.Set(SettingsL("BRBRDAT"), YearWeekDayToDateText(validUntil, target.Width(SettingsL("BRBRDAT"))));
                const QDate date = YearWeekDayToDate(validUntil);
                // The same day is stored twice: above as text fitted to the width of BRBRDAT, here
                // as year, month and day in eight digits. A value that gives no valid date leaves
                // this field empty.
                target.Set(SettingsL("BRBRIDAT"), date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString());
            }
        }
        target.Set(SettingsL("BRVLLOC"), auction.location);
        target.Set(SettingsL("BRVWZ"), salesMethod);
        target.Apply();
        progress.Step();
    }
    const int errors = target.Errors();
    m.LogLine(QStringLiteral("Einde opslaan briefreeksen / brieftypen. Aantal fouten: %1").arg(errors));
    return errors;
}

// Reads the company's whole record into a list, changes entries in that list and hands it back for
// storing in one go. Nothing reaches the table before that last step.
int ImportCommunicationSettings(TdmOrderAssist &m)
{
    m.LogLine(SettingsL("Begin import communicatie-instellingen"));
    const TReadSet &comm = m.ImportExportFile(SettingsL("comm.txt"));
    m.LogLine(SettingsL("Einde import communicatie-instellingen"));
    // Opened in the folder the module names for the communications program, so this is that
    // program's table.
    TTakeOverTable target(m, SettingsL("INSTEL"), m.CommunicationsInstelFolder());
    m.LogLine(QStringLiteral("Begin opslaan %1 communicatie-instellingen").arg(comm.Count()));
    TConversionProgress progress(m, SettingsL("opslaan communicatie-instellingen"), comm.Count());
    // The communications program's own record of this company, as it is
    // stored (its passwords stay in their protected form).
    TDbfTb &table = target.Table();
    const int companyField = target.Field(SettingsL("INBEDRNR"));
    QStringList values;
    {
        TIndexScope order(table, 0);
        for (table.First(); !table.Eof(); table.Next()) {
            if (table.GetFieldText(companyField).trimmed() == CurrentCompanyNumber.trimmed()) {
                // Field numbers start at 1 and list positions at 0, so field 5 lands at position
                // 4. Every field is copied, also those not changed here, because a gap would shift
                // all later values.
                for (int n = 1; n <= table.FieldCount(); ++n) {
                    values << table.GetFieldText(n);
                }
                break;
            }
        }
    }
    // Stays 0 when the company has no record, as nothing is written then. Otherwise there is a
    // single save, so the result is 0 or 1.
    int errors = 0;
    if (!values.isEmpty()) {
        // Turns a field name into its list position, one below the field number. The name must
        // therefore exist in the table, or the index falls outside the list.
        const auto set = [&](const char *field, const QString &text) { values[target.Field(SettingsL(field)) - 1] = text; };
        const TTakeOverFolders &f = m.Folders();
        set("INONTVDIR", f.receive);
        set("INONGELDIR", f.invalid);
        set("INVERZDIR", f.send);
        set("INLOGDIR", f.receiveLog);
        set("INVERWDIR", f.processedOut);
        for (int row : comm.Ordered()) {
            if (m.Aborted()) {
                break;
            }
            // Each active row overwrites the values of the one before. Without an active row the
            // account fields keep what the record held, and just the folders change.
            if (comm.Text(row, SettingsL("comm_actief_jn")) == QLatin1String("1")) {
                set("INRASNAAM", comm.Text(row, SettingsL("comm_externe_toegang")));
                set("INRASWW", comm.Text(row, SettingsL("comm_wachtwoord")));
                set("INSMTPSRV", comm.Text(row, SettingsL("comm_smtp_server")));
                set("INAFZENDER", comm.Text(row, SettingsL("comm_email_adres")));
                set("INPOP3SRV", comm.Text(row, SettingsL("comm_pop_server")));
                set("INPOP3GEBR", comm.Text(row, SettingsL("comm_pop_user")));
                set("INPOP3WW", comm.Text(row, SettingsL("comm_pop_wachtwoord")));
            }
            progress.Step();
        }
        // Through the communications program's own routine, which stores the
        // passwords protected (and writes nothing when it cannot).
        if (!zunocomm::SaveSettingsRecord(&table, CurrentCompanyNumber, values)) {
            ++errors;
            m.LogLine(QStringLiteral("Fout bij opslaan communicatie-instellingen van bedrijf %1").arg(CurrentCompanyNumber));
        }
    }
    m.LogLine(QStringLiteral("Einde opslaan communicatie-instellingen. Aantal fouten: %1").arg(errors));
    return errors;
}
