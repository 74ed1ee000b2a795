/*
 * Turns the day-statement rows of the cultivation program into party, characteristic, buyer and
 * crop-total records. The rows are walked once in file order, and consecutive rows with the same
 * note and line form one party, so the rows of a party must lie together. The first row of a group
 * writes the party and its characteristics, each row adds a buyer record and feeds a running total
 * per cultivation, and the totals are written when the group ends. The party number links the
 * records of the four tables, and a set of known party keys decides whether a whole group is
 * passed over.
 */
#include "takeover/teelt_assist_takeover.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "masters/relation.h"
#include "products/vbn_products.h"
#include "takeover/code_conversions.h"
#include "takeover/order_assist_module.h"
#include "takeover/transactions_takeover.h"

#include <QDate>

#include <array>
#include <map>

namespace {

// Sums of one cultivation within one party. They start at zero because the map makes an entry on
// first use, and they stay unrounded until WriteCropTotals formats them, so rounding per sale does
// not add up.
struct TCropTotal {
    double pieces = 0;
    double amount = 0;
};

// Writes one record per cultivation, in the order of the cultivation text because the map is
// sorted, and empties the map for the next party. An empty map writes nothing. Call it while
// partyNumber is still that of the party the totals belong to.
void WriteCropTotals(TTakeOverTable &crops, const QString &partyNumber, std::map<QString, TCropTotal> &totals)
{
    for (const auto &[cultivation, total] : totals) {
        crops.Append();
        crops.Set(QStringLiteral("DGTLBDRF"), CurrentCompanyNumber);
        crops.Set(QStringLiteral("DGTDPNR"), partyNumber);
        crops.Set(QStringLiteral("DGTTLTCD"), cultivation);
        crops.SetBlankZero(QStringLiteral("DGTLSTUKS"), total.pieces, 0);
        crops.SetBlankZero(QStringLiteral("DGTLBEDRG"), total.amount, 2);
        crops.Apply();
    }
    totals.clear();
}

} // namespace

// The result counts only records that could not be stored. An abort is not part of it: the caller
// has to ask Aborted() afterwards, as RunTeeltAssistImport does.
int ImportTeeltAssistDayStatements(TdmOrderAssist &m)
{
    m.LogLine(QStringLiteral("Begin import teeltassist"));
    TReadSet &records = m.ReadDayStatementFile();
    // Stopped during the reading: no record has been written yet, so there is no party to finish.
    if (m.Aborted()) {
        return 0;
    }
    const TReadSet &channels = m.ImportExportFile(QStringLiteral("afzb.txt"));
    m.LogLine(QStringLiteral("Einde import teeltassist"));

    TTakeOverTable parties(m, QStringLiteral("DAGPTY"));
    TTakeOverTable buyers(m, QStringLiteral("DAGBUY"));
    TTakeOverTable characteristics(m, QStringLiteral("DAGSCD"));
    TTakeOverTable crops(m, QStringLiteral("DAGTLT"));
    // Read once before the loop and extended with each party made below, so the check for
    // duplicates covers this run as well.
    QSet<QString> existing = ExistingDayStatementParties(parties);
    // The widths come from the table, so that keys built from file text line up with the fields
    // they are compared with.
    const int noteWidth = parties.Width(QStringLiteral("DPPTY"));
    const int lineWidth = parties.Width(QStringLiteral("DPPTYR"));
    const int cropWidth = crops.Width(QStringLiteral("DGTTLTCD"));

    m.LogLine(QStringLiteral("Begin opslaan %1 teeltassist regels").arg(records.Count()));
    TConversionProgress progress(m, QStringLiteral("opslaan dagafschriftpartijen vanuit teeltassist"), records.Count());
    QString lastNote;
    QString lastLine;
    bool first = true;
    bool skipping = false;
    int buyerLine = 1;
    QString partyNumber;
    QString partyYmd;
    QString auctionCode;
    std::map<QString, TCropTotal> totals;
    TDbfTb *relations = &m.Table(QStringLiteral("RELATIE"));

    for (int row = 0; row < records.Count(); ++row) {
        if (m.Aborted()) {
            break;
        }
        const QString note = records.Text(row, QStringLiteral("brief_nr")).left(noteWidth);
        const QString rawLine = records.Text(row, QStringLiteral("regel_nr"));
        // The line is the text before the exclamation mark: "3!12" gives "3", and a text without
        // the mark gives an empty line.
        const qsizetype mark = rawLine.indexOf(QLatin1Char('!'));
        const QString line = mark < 0 ? QString() : rawLine.left(mark);
        const QString lineText = PadLeft(line, std::uint16_t(lineWidth), QLatin1Char(' '));

        if (first || note != lastNote || lineText != lastLine) {
            first = false;
            // The totals of the previous group go out before partyNumber is replaced. After a
            // skipped group there is nothing to write.
            if (!skipping && !partyNumber.isEmpty()) {
                WriteCropTotals(crops, partyNumber, totals);
            }
            totals.clear();
            lastNote = note;
            lastLine = lineText;
            buyerLine = 1;
            if (line.size() == 1 && line.at(0) >= QLatin1Char('A') && line.at(0) <= QLatin1Char('J')) {
                m.LogLine(QStringLiteral("Regel %1 van aanvoerbrief %2 is een letter en is zo overgenomen")
                              .arg(line, note.trimmed()));
            }
            const QDate date = YearWeekNumberToDate(
                int(records.Number(row, QStringLiteral("dag"))), records.Number(row, QStringLiteral("jjjjww")));
            // Eight spaces keep the date part of the key at its fixed width when the week or day
            // gives no valid date.
            partyYmd = date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QStringLiteral("        ");
            const QString key
                = DayStatementPartyKey(PadRight(note, std::uint16_t(noteWidth), QLatin1Char(' ')), lineText, partyYmd);
            skipping = existing.contains(key);
            if (skipping) {
                m.LogLine(QStringLiteral("Dagafschriftpartij %1 regel %2 van %3 is al aanwezig en wordt overgeslagen")
                              .arg(note.trimmed(), line, partyYmd));
                // Without a number neither the next group change nor the end of the loop writes
                // totals. The other rows of this group match lastNote and lastLine and end in the
                // skipping branch below.
                partyNumber.clear();
                progress.Step();
                continue;
            }
            existing.insert(key);
            partyNumber = NextDayStatementPartyNumber(m, partyYmd, parties.Width(QStringLiteral("DPNR")));
            auctionCode.clear();

            const qint64 product = records.Number(row, QStringLiteral("prod_nr"));
            const QString productText
                = FormatFixedBlankZero(double(product), parties.Width(QStringLiteral("DPPROD")), 0);
            std::array<QString, 4> flags, codes, regulations;
            // Of the three arrays only codes is used here: codes[0] goes with sort_1, up to
            // codes[3] with sort_4.
            GetVbnProductSortCodesAll(
                &m.Table(QStringLiteral("VBNSCD")), m.OwnerForm(), productText, flags, codes, regulations);

            parties.Append();
            parties.Set(QStringLiteral("DPNR"), partyNumber);
            parties.Set(QStringLiteral("DPPTY"), note);
            parties.Set(QStringLiteral("DPPTYR"), lineText);
            parties.Set(QStringLiteral("DPBDR"), CurrentCompanyNumber);
            parties.SetBlankZero(QStringLiteral("DPPROD"), double(product), 0);
            parties.SetBlankZero(QStringLiteral("DPPRNR"), double(product), 0);
            std::array<QString, 4> values;
            for (int i = 0; i < 4; ++i) {
                const QString field = QStringLiteral("DPSW%1").arg(i + 1);
                parties.Set(QStringLiteral("DPSK%1").arg(i + 1), codes[std::size_t(i)]);
                parties.SetBlankZero(field, double(records.Number(row, QStringLiteral("sort_%1").arg(i + 1))), 0);
                // Read back from the field, so that the characteristic records get the value in
                // the same form as the party has it.
                values[std::size_t(i)] = parties.Get(field);
            }
            parties.Set(QStringLiteral("DPDTM"), DateTextOfWidth(date, 10));
            parties.Set(QStringLiteral("DPILDT"), partyYmd);
            parties.SetBlankZero(QStringLiteral("DPFUSTNR"), double(records.Number(row, QStringLiteral("fust_nr"))), 0);
            // Going through a number drops leading zeros before the text search. A negative row
            // means that the channel is not in afzb.txt, and the party then keeps its auction
            // fields unset.
            const int channel = channels.FindFirst(
                QStringLiteral("afzb_nr"), QString::number(records.Number(row, QStringLiteral("afzb_nr"))));
            if (channel >= 0) {
                const TAuctionCode auction
                    = AuctionFromPrivaNumber(channels.Text(channel, QStringLiteral("afzb_veil_nr")));
                auctionCode = auction.code;
                parties.Set(QStringLiteral("DPVCCD"), auction.code);
                parties.Set(QStringLiteral("DPVLOC"), auction.location);
                parties.SetFixed(
                    QStringLiteral("DPBDRLOC"), double(channels.Number(channel, QStringLiteral("afzb_vest_nr"))), 0);
                parties.Set(QStringLiteral("DPVERKW"),
                    SalesMethodFromChannel(channels.Text(channel, QStringLiteral("afzb_afzk_nr")), auction.code));
                parties.Set(QStringLiteral("DPRELKW"),
                    FindRelationByAdminNumber(relations,
                        PadLeft(QString::number(channels.Number(channel, QStringLiteral("afzb_kwek_nr"))), 6,
                            QLatin1Char(' ')),
                        auction.code, QString()));
                // Date, auction code, location and note joined without separators, such as
                // "20050608", "FH    ", "N" and the note. The padded code keeps the later parts in
                // place.
                parties.Set(QStringLiteral("DPC"), partyYmd + auction.code + auction.location + note);
            }
            parties.Apply();

            // Only filled values get a record and a number: with sort_1 and sort_3 filled, the
            // records are numbered 1 and 2.
            int characteristicLine = 1;
            for (int i = 0; i < 4; ++i) {
                if (IsBlank(values[std::size_t(i)])) {
                    continue;
                }
                characteristics.Append();
                characteristics.Set(QStringLiteral("DSDBNR"), partyNumber);
                characteristics.Set(QStringLiteral("DSSCODE"), codes[std::size_t(i)]);
                characteristics.Set(QStringLiteral("DSSWRD"), values[std::size_t(i)]);
                characteristics.SetBlankZero(QStringLiteral("DSRGLNR"), characteristicLine++, 0);
                characteristics.Apply();
            }
        } else if (skipping) {
            progress.Step();
            continue;
        }

        // Pieces are units times pieces per unit, and the price is per piece: 10 units of 50 at
        // 0.12 give 500 pieces and an amount of 60.00. An unreadable decimal counts as zero.
        const double price = DecimalOrZero(records.Text(row, QStringLiteral("prijs")));
        const double perUnit = DecimalOrZero(records.Text(row, QStringLiteral("stuks_p_eenh")));
        const qint64 units = records.Number(row, QStringLiteral("eenheden"));
        const double pieces = double(units) * perUnit;
        const double amount = pieces * price;
        QString admin;
        // The first column with a positive number names the buyer: 0, 512, 7 gives 512. Without
        // one the sale is still stored, with an empty number and no relation.
        for (const char *column : { "klant_1", "klant_2", "klant_3" }) {
            const qint64 buyer = records.Number(row, QString::fromLatin1(column));
            if (buyer > 0) {
                admin = FormatFixedBlankZero(double(buyer), buyers.Width(QStringLiteral("DBADM")), 0);
                break;
            }
        }
        buyers.Append();
        buyers.Set(QStringLiteral("DBDPNR"), partyNumber);
        buyers.Set(QStringLiteral("DBADM"), admin);
        if (!admin.isEmpty()) {
            buyers.Set(QStringLiteral("DBRLNR"), FindRelationByAdminNumber(relations, admin, auctionCode, QString()));
        }
        buyers.SetFixed(QStringLiteral("DBPRSPS"), price, 2);
        buyers.SetFixed(QStringLiteral("DBTOMZ"), amount, 2);
        buyers.SetFixed(QStringLiteral("DBAANTEH"), double(units), 0);
        buyers.SetFixed(QStringLiteral("DBAANTPEH"), perUnit, 0);
        buyers.SetBlankZero(QStringLiteral("DBRGLNR"), buyerLine, 0);
        buyers.Set(QStringLiteral("DBILVDT"), partyYmd);
        buyers.Set(QStringLiteral("DBBDR"), CurrentCompanyNumber);
        // The party's auction code, as the day statements of the auction's
        // own messages store it.
        buyers.Set(QStringLiteral("DBVEIL"), auctionCode);
        buyers.Apply();
        ++buyerLine;

        // The text is the map key as well as the stored code. If the number is wider than the
        // field its last digits are kept, so "1234" becomes "234" in a field of three.
        const QString cultivation
            = FormatFixed(double(records.Number(row, QStringLiteral("teelt"))), cropWidth, 0).right(cropWidth);
        TCropTotal &total = totals[cultivation];
        total.pieces += pieces;
        total.amount += amount;
        progress.Step();
    }
    // The last party has no following group to trigger its totals. This also runs after an abort,
    // so a party broken off halfway gets the totals of the sales stored for it.
    if (!skipping && !partyNumber.isEmpty()) {
        WriteCropTotals(crops, partyNumber, totals);
    }
    const int errors = parties.Errors() + buyers.Errors() + characteristics.Errors() + crops.Errors();
    m.LogLine(QStringLiteral("Einde opslaan dagafschriftpartijen vanuit teeltassist. Aantal fouten: %1").arg(errors));
    return errors;
}
