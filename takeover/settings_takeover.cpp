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
    int highest = 0;
    {
        TDbfTb &table = target.Table();
        TIndexScope order(table, 0);
        for (table.First(); !table.Eof(); table.Next()) {
            existing.insert(target.Get(L("PRIN")).trimmed().toUpper() + QLatin1Char('\n')
                + target.Get(L("PRNM")).trimmed().toUpper());
            bool isNumber = false;
            const int code = target.Get(L("PRNR")).trimmed().toInt(&isNumber);
            if (isNumber && code > highest) {
                highest = code;
            }
        }
    }
    m.LogLine(L("Begin opslaan printers"));
    TConversionProgress progress(m, L("opslaan printers"), printers.Count());
    int n = highest + 1;
    for (int row : printers.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        const QString printer = printers.Text(row, L("printer_oms"));
        for (int i = 0; i < 3; ++i) {
            const TDefinition &d = definitions[i];
            // As stored: a text longer than its field keeps its first characters.
            if (existing.contains(printer.left(target.Width(L("PRIN"))).trimmed().toUpper() + QLatin1Char('\n')
                    + L(d.name).left(target.Width(L("PRNM"))).trimmed().toUpper())) {
                m.LogLine(QStringLiteral("Printerdefinitie %1 van printer %2 niet ingelezen. Bestaat al.")
                              .arg(L(d.name), printer.trimmed()));
                continue;
            }
            target.Append();
            target.SetBlankZero(L("PRNR"), double(n++), 0);
            target.Set(L("PRNM"), L(d.name));
            target.Set(L("PRIN"), printer);
            target.Set(L("PRNK"), L(d.normal));
            target.Set(L("PRKK1"), L(d.smaller));
            target.Set(L("PRKK2"), L(d.small));
            target.Set(L("PRGK1"), L(d.larger));
            target.Set(L("PRGK2"), L(d.large));
            target.Apply();
        }
        progress.Step();
    }
    const int errors = target.Errors();
    m.LogLine(QStringLiteral("Einde opslaan printers. Aantal fouten: %1").arg(errors));
    return errors;
}

int ImportLetterTypes(TdmOrderAssist &m)
{
    m.LogLine(L("Begin import briefreeksen / brieftypen"));
    const TReadSet &series = m.ImportExportFile(L("brfreeks.txt"));
    const TReadSet &stacks = m.ImportExportFile(L("stpl.txt"));
    const TReadSet &preferences = m.ImportExportFile(L("stvk.txt"));
    m.ImportExportFile(L("brlo.txt"));
    m.LogLine(L("Einde import briefreeksen / brieftypen"));
    TTakeOverTable target(m, L("BRFTYPE"));
    // The letter types the grower has already (an earlier run or his own)
    // keep their number series: a second run must not add an auction again.
    QSet<QString> existing;
    {
        TDbfTb &table = target.Table();
        TIndexScope order(table, 0);
        const int auctionField = target.Field(L("BRVEILNG"));
        for (table.First(); !table.Eof(); table.Next()) {
            existing.insert(table.GetFieldPadded(auctionField));
        }
    }
    m.LogLine(QStringLiteral("Begin opslaan %1 brieftypen").arg(preferences.Count()));
    TConversionProgress progress(m, L("opslaan brieftypen"), preferences.Count());
    QSet<QString> done;
    for (int row : preferences.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        const int stack = stacks.FindFirst(L("stpl_nr"), preferences.Text(row, L("stvk_stpl_nr")));
        if (stack < 0) {
            progress.Step();
            continue;
        }
        const TAuctionCode auction = AuctionFromPrivaNumber(preferences.Text(row, L("stvk_veil_nr")));
        const QString salesMethod = SalesMethodFromChannel(preferences.Text(row, L("stvk_afzk_nr")), auction.code);
        if (done.contains(auction.code)) {
            progress.Step();
            continue;
        }
        done.insert(auction.code);
        if (existing.contains(auction.code)) {
            m.LogLine(QStringLiteral("Brieftype van veiling %1 niet ingelezen. Bestaat al.").arg(auction.code.trimmed()));
            progress.Step();
            continue;
        }
        const bool fh = auction.code == QLatin1String("FH    ");
        const bool fhSeries = fh && stacks.Text(stack, L("stpl_fh_brieven_reeks")) == QLatin1String("1");
        target.Append();
        target.Set(L("BRVEILNG"), auction.code);
        target.Set(L("BRLCD"), auction.code);
        target.Set(L("BRACTIEF"), L("J"));
        target.Set(L("BRNWBERV"), L("J"));
        if (fh) {
            target.SetFixed(L("BRMAXPA"), 5, 0);
            target.Set(L("BRMPFH"), L("J"));
            target.Set(L("BRFLOCD"), L("A4F"));
            target.Set(L("BRBRFOPM"), fhSeries ? L("AAAAAL") : L("AAACCC"));
        } else if (auction.code == QLatin1String("VBA   ")) {
            target.SetFixed(L("BRMAXPA"), 4, 0);
            target.Set(L("BRMPFH"), L("N"));
            target.Set(L("BRFLOCD"), L("A4V"));
            target.Set(L("BRBRFOPM"), L("CCCCCC"));
        } else if (auction.code == QLatin1String("VON   ")) {
            target.SetFixed(L("BRMAXPA"), 6, 0);
            target.Set(L("BRMPFH"), L("N"));
            target.Set(L("BRFLOCD"), L("AVN"));
            target.Set(L("BRBRFOPM"), L("CCCCCC"));
        }
        target.Set(L("BRVOLGBRNR"), stacks.Text(stack, L("stpl_huidig_brf_nr")));
        target.Set(L("BRVEILDAT"), L("O"));
        target.Set(L("BRADOPBR"), L("J"));
        target.Set(L("BRLAY"), stacks.Text(stack, L("stpl_oms")));
        target.Set(L("BRMTVLG"), preferences.Text(row, L("stvk_volgbrieven")) == QLatin1String("1") ? L("J") : L("N"));
        target.Set(L("BRBBDAT"), preferences.Text(row, L("stvk_standaard_dag")) == QLatin1String("1") ? L("V") : L("O"));
        if (fhSeries) {
            const int seriesRow
                = series.FindFirst(L("brfreeks_laatste_brf"), stacks.Text(stack, L("stpl_laatste_brf_nr")));
            if (seriesRow >= 0) {
                target.SetBlankZero(L("BRAANT"), double(series.Number(seriesRow, L("brfreeks_vrij_aantal"))), 0);
                const QString validUntil = QString::number(series.Number(seriesRow, L("brfreeks_geldig_tm")));
                target.Set(L("BRBRDAT"), YearWeekDayToDateText(validUntil, target.Width(L("BRBRDAT"))));
                const QDate date = YearWeekDayToDate(validUntil);
                target.Set(L("BRBRIDAT"), date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString());
            }
        }
        target.Set(L("BRVLLOC"), auction.location);
        target.Set(L("BRVWZ"), salesMethod);
        target.Apply();
        progress.Step();
    }
    const int errors = target.Errors();
    m.LogLine(QStringLiteral("Einde opslaan briefreeksen / brieftypen. Aantal fouten: %1").arg(errors));
    return errors;
}

int ImportCommunicationSettings(TdmOrderAssist &m)
{
    m.LogLine(L("Begin import communicatie-instellingen"));
    const TReadSet &comm = m.ImportExportFile(L("comm.txt"));
    m.LogLine(L("Einde import communicatie-instellingen"));
    TTakeOverTable target(m, L("INSTEL"), m.CommunicationsInstelFolder());
    m.LogLine(QStringLiteral("Begin opslaan %1 communicatie-instellingen").arg(comm.Count()));
    TConversionProgress progress(m, L("opslaan communicatie-instellingen"), comm.Count());
    // The communications program's own record of this company, as it is
    // stored (its passwords stay in their protected form).
    TDbfTb &table = target.Table();
    const int companyField = target.Field(L("INBEDRNR"));
    QStringList values;
    {
        TIndexScope order(table, 0);
        for (table.First(); !table.Eof(); table.Next()) {
            if (table.GetFieldText(companyField).trimmed() == CurrentCompanyNumber.trimmed()) {
                for (int n = 1; n <= table.FieldCount(); ++n) {
                    values << table.GetFieldText(n);
                }
                break;
            }
        }
    }
    int errors = 0;
    if (!values.isEmpty()) {
        const auto set = [&](const char *field, const QString &text) { values[target.Field(L(field)) - 1] = text; };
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
            if (comm.Text(row, L("comm_actief_jn")) == QLatin1String("1")) {
                set("INRASNAAM", comm.Text(row, L("comm_externe_toegang")));
                set("INRASWW", comm.Text(row, L("comm_wachtwoord")));
                set("INSMTPSRV", comm.Text(row, L("comm_smtp_server")));
                set("INAFZENDER", comm.Text(row, L("comm_email_adres")));
                set("INPOP3SRV", comm.Text(row, L("comm_pop_server")));
                set("INPOP3GEBR", comm.Text(row, L("comm_pop_user")));
                set("INPOP3WW", comm.Text(row, L("comm_pop_wachtwoord")));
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
