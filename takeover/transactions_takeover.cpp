/*
 * Books the parties of the export either as invoice orders with their lines and characteristics,
 * or as day-statement parties with their buyers, characteristics and cultivations.
 * ImportTransactions reads the files, collects the keys of what the tables already hold, and then
 * sends each party down one of the two paths by its delivery-note type. Successive invoice rows
 * with the same party number share one order. The key sets are extended during the run, so a
 * repeat in the same export is skipped just like one from an earlier run. Detail records are tied
 * to their parent by numbers taken beforehand.
 */
#include "takeover/transactions_takeover.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "masters/relation.h"
#include "orders/order_line_routines.h"
#include "products/product.h"
#include "products/vbn_products.h"
#include "takeover/code_conversions.h"
#include "takeover/order_assist_module.h"

#include <QDate>

#include <cmath>

namespace {

// Compares with a tolerance, because a percentage held as a double need not be exactly whole:
// 20.99996 counts as 21, 20.9999 does not.
bool Near(double value, int number) { return std::fabs(value - number) < 0.00005; }

// The seven tables written in one run, all opened on the same module and passed around together so
// that their error counts can be added up at the end.
struct TTransactionTables {
    explicit TTransactionTables(TdmOrderAssist &m)
        : orders(m, QStringLiteral("ORDER"))
        , lines(m, QStringLiteral("ORDREG"))
        , sorts(m, QStringLiteral("ORDSORT"))
        , parties(m, QStringLiteral("DAGPTY"))
        , buyers(m, QStringLiteral("DAGBUY"))
        , characteristics(m, QStringLiteral("DAGSCD"))
        , cultivations(m, QStringLiteral("DAGTLT"))
    {
    }
    // Reads the counts at the moment of the call, so it has to be asked after the last write.
    int Errors() const
    {
        return orders.Errors() + lines.Errors() + sorts.Errors() + parties.Errors() + buyers.Errors()
            + characteristics.Errors() + cultivations.Errors();
    }
    TTakeOverTable orders, lines, sorts, parties, buyers, characteristics, cultivations;
};

// The buyer's relation: web-shop buyers by their login name, the others by
// their number at the party's auction, then at the three auctions in turn.
QString BuyerRelation(TdmOrderAssist &m, const QString &buyer, const QString &auctionNumber, const QString &auctionCode)
{
    TDbfTb *relations = &m.Table(QStringLiteral("RELATIE"));
    if (IsWebShopAuction(auctionNumber)) {
        return FindRelationByIbsLogin(m.OwnerForm(), relations, buyer);
    }
    // The lookup gets the number right-aligned in six places: buyer "123" becomes "   123".
    const QString admin = PadLeft(buyer, 6, QLatin1Char(' '));
    QString relation = FindRelationByAdminNumber(relations, admin, auctionCode, QString());
    // The test stands before the lookup, so a hit at the party's own auction skips the fallbacks
    // and the first hit among them ends the loop. When all fail, the blank result is returned and
    // the order is still written.
    for (const char *code : { "FH    ", "VBA   ", "VON   " }) {
        if (!relation.trimmed().isEmpty()) {
            break;
        }
        relation = FindRelationByAdminNumber(relations, admin, QString::fromLatin1(code), QString());
    }
    return relation;
}

// An amount of 50.00 for 5 units of 20 pieces gives 50 / 100 = 0.50. With no units or no pieces
// per unit there is nothing to divide by, and the whole amount is returned as the price.
double PricePerPiece(double amount, qint64 units, qint64 piecesPerUnit)
{
    // Converted before multiplying, so that large counts cannot overflow an integer product.
    const double pieces = double(units) * double(piecesPerUnit);
    return pieces == 0 ? amount : amount / pieces;
}

// What tells a taken-over invoice order from the grower's own: the party
// number, the auction and the delivery-note text the take-over gives it.
QString InvoiceOrderKey(const QString &partyNumber, const QString &auction, const QString &deliveryText)
{
    // The separator keeps the parts apart: without it "12" with "3" and "1" with "23" would give
    // the same key. The trims make padded table text equal to the text from the export.
    return partyNumber.trimmed() + QChar(0x1f) + auction.trimmed() + QChar(0x1f) + deliveryText.trimmed();
}

// Serves both the stored field and the key. With another wording, the orders written before would
// no longer be recognised and would be booked again.
QString DeliveryText(const TReadSet &parties, int row)
{
    return QStringLiteral("Afleverbon: ") + parties.Text(row, QStringLiteral("tpty_brf_nr"));
}

QString InvoiceOrderKeyOfParty(const TReadSet &parties, int row, int deliveryTextWidth)
{
    // Builds the auction from code and location in the way OVCNT is written, since the key from
    // the table is made from that field. The delivery text is cut to the width of ORAINF1, because
    // the table cannot give back more than the field holds.
    const TAuctionCode auction = AuctionFromPrivaNumber(parties.Text(row, QStringLiteral("tpty_veil_nr")));
    return InvoiceOrderKey(parties.Text(row, QStringLiteral("tpty_nr")), auction.code + auction.location,
        DeliveryText(parties, row).left(deliveryTextWidth));
}

// The invoice orders of the company that a take-over wrote before.
QSet<QString> ExistingInvoiceOrders(TTakeOverTable &orders)
{
    QSet<QString> keys;
    TDbfTb &table = orders.Table();
    // Held in a local until the function returns, so the whole walk below runs under index 0.
    TIndexScope order(table, 0);
    // The field numbers are looked up once, before the walk over the table.
    const int company = orders.Field(QStringLiteral("OBDRNR"));
    const int salesMethod = orders.Field(QStringLiteral("OVW"));
    const int party = orders.Field(QStringLiteral("OFACTNR"));
    const int auction = orders.Field(QStringLiteral("OVCNT"));
    const int delivery = orders.Field(QStringLiteral("ORAINF1"));
    for (table.First(); !table.Eof(); table.Next()) {
        // FAC is the sales method that WriteTransactionOrder stores. An order the grower entered
        // with FAC also gets into the set, but its key matches only if number, auction and
        // delivery text are all the same.
        if (table.GetFieldPadded(company) == CurrentCompanyNumber
            && table.GetFieldText(salesMethod).trimmed() == QLatin1String("FAC")) {
            keys.insert(InvoiceOrderKey(
                table.GetFieldText(party), table.GetFieldText(auction), table.GetFieldText(delivery)));
        }
    }
    return keys;
}

// Writes the order heading of an invoice party and returns its number, under which the lines are
// then booked. An empty result means that no order exists, and the caller then writes no lines.
QString WriteTransactionOrder(
    TdmOrderAssist &m, TTransactionTables &t, const TReadSet &parties, int row, const QString &buyer)
{
    // Taken before anything is appended, so that a failure leaves no half-filled order behind.
    const QString orderNumber = m.TakeNextOrderNumber();
    if (orderNumber.isEmpty()) {
        return orderNumber;
    }
    const QString auctionNumber = parties.Text(row, QStringLiteral("tpty_veil_nr"));
    const TAuctionCode auction = AuctionFromPrivaNumber(auctionNumber);
    const qint64 location = parties.Number(row, QStringLiteral("tpty_vest_nr"));
    const QString today = QDate::currentDate().toString(QStringLiteral("dd-MM-yy"));
    TTakeOverTable &o = t.orders;
    o.Append();
    o.Set(QStringLiteral("OBDRNR"), CurrentCompanyNumber);
    o.Set(QStringLiteral("OID"), orderNumber);
    // The relation may come back blank; the buyer's number is stored in OADMIN regardless, so the
    // order still shows who bought.
    o.Set(QStringLiteral("ORLKPR"), BuyerRelation(m, buyer, auctionNumber, auction.code));
    o.SetWholePadded(QStringLiteral("OADMIN"), buyer);
    // For example "FH    " and "N" give "FH    N". Together with OFACTNR and ORAINF1 this is what
    // ExistingInvoiceOrders reads back, so these three fields must keep their form.
    o.Set(QStringLiteral("OVCNT"), auction.code + auction.location);
    o.Set(QStringLiteral("OVW"), QStringLiteral("FAC"));
    o.Set(QStringLiteral("OODTM"), today);
    o.Set(QStringLiteral("OIODTM"), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    // The caller made sure that the party number fits.
    o.Set(QStringLiteral("OFACTNR"), parties.Text(row, QStringLiteral("tpty_nr")));
    o.SetFixed(QStringLiteral("OFACKRT"), parties.Decimal(row, QStringLiteral("tpty_kortingsperc")), 2);
    o.Set(QStringLiteral("OKAR"), CartTypeFromPrivaNumber(parties.Text(row, QStringLiteral("tpty_trpm_nr"))));
    o.Set(QStringLiteral("ORAINF1"), DeliveryText(parties, row));
    o.Set(QStringLiteral("ORISSBL"), QStringLiteral("N"));
    o.Set(QStringLiteral("ORSBLBDR"), QStringLiteral("N") + CurrentCompanyNumber);
    // A negative location means none, and the field then stays as Append left it; 0 is written.
    if (location >= 0) {
        o.SetFixed(QStringLiteral("OTEELT"), double(location), 0);
    }
    o.Set(QStringLiteral("OBDRVW"), CurrentCompanyNumber + QStringLiteral("FAC"));
    o.Apply();
    return orderNumber;
}

// Copies the characteristics of one party to one order line. Two files with the same layout but
// other column names are read through a small table of names, so both take the same path: first
// the tpts rows, then the tptk rows.
void WriteLineCharacteristics(TdmOrderAssist &m, TTransactionTables &t, const QString &orderKey,
    const QString &orderNumber, const QString &lineNumber, qint64 systemNumber)
{
    struct Source {
        const char *file, *system, *kind, *number, *value;
    };
    const Source sources[] = { { "tpts.txt", "tpts_tpty_sys_nr", "tpts_skde_c", "tpts_skde_i", "tpts_swde_nr" },
        { "tptk.txt", "tptk_tpty_sys_nr", "tptk_kkde_c", "tptk_kkde_i", "tptk_kwde_nr" } };
    for (const Source &s : sources) {
        const TReadSet &set = m.ReadSet(QString::fromLatin1(s.file));
        for (int r : set.RowsWhere(QString::fromLatin1(s.system), systemNumber)) {
            TTakeOverTable &os = t.sorts;
            // Kind and number together make the code, such as S20.
            const QString code = CharacteristicCode(
                set.Text(r, QString::fromLatin1(s.kind)), set.Number(r, QString::fromLatin1(s.number)));
            const QString value = set.Text(r, QString::fromLatin1(s.value));
            // A characteristic cut to its field would be another one.
            if (!os.Fits(QStringLiteral("OSSORT"), code) || !os.Fits(QStringLiteral("OSWRD"), value)) {
                // Left before Append, so a refused characteristic leaves no unfinished record.
                continue;
            }
            os.Append();
            os.Set(QStringLiteral("ORBDOR"), orderKey);
            os.Set(QStringLiteral("ORID"), orderNumber);
            os.Set(QStringLiteral("OSVNR"), lineNumber);
            os.Set(QStringLiteral("OSSORT"), code);
            // Values are stored with leading zeros, so 7 becomes 007 in a field of three places.
            os.SetZeroPadded(QStringLiteral("OSWRD"), value);
            os.Apply();
        }
    }
}

// Adds one line to an existing order, then its characteristics. The order must have been posted
// already, as its number forms the key of both.
void WriteTransactionLine(TdmOrderAssist &m, TTransactionTables &t, const TReadSet &parties, int row,
    const QString &orderNumber, const QString &cultivation, double pricePerPiece)
{
    // Company and order number together link the line, and later its characteristics, to the
    // order.
    const QString orderKey = CurrentCompanyNumber + orderNumber;
    TTakeOverTable &l = t.lines;
    // Numbered from what the table holds now: every line before this one is
    // posted, so two loadings of one order never share a number.
    const QString lineNumber = NextOrderLineNumber(&l.Table(), orderKey);
    const qint64 product = parties.Number(row, QStringLiteral("tpty_prod_nr"));
    // PROD keeps its numbers right-aligned in their width.
    const QString productText = StoredProductNumber(QString::number(product));
    const qint64 packaging = parties.Number(row, QStringLiteral("tpty_fust_nr"));
    const qint64 perUnit = parties.Number(row, QStringLiteral("tpty_stuks_p_eenh"));
    const qint64 unitsPerCart = parties.Number(row, QStringLiteral("tpty_eenh_p_wgn"));
    TDbfTb *products = &m.Table(QStringLiteral("PROD"));
    l.Append();
    l.Set(QStringLiteral("ORBDOR"), orderKey);
    l.Set(QStringLiteral("ORID"), orderNumber);
    l.Set(QStringLiteral("ORVNR"), lineNumber);
    l.Set(QStringLiteral("ORREGNR"), lineNumber);
    l.SetBlankZero(QStringLiteral("ORPRD"), double(product), 0);
    l.Set(QStringLiteral("ORPRDZ"), GetProductField31(products, productText));
    l.Set(QStringLiteral("ORPROMS"), GetProductDescription(products, productText));
    // Packaging and the counts below are filled in only when positive; otherwise the field stays
    // as Append left it.
    if (packaging > 0) {
        l.SetBlankZero(QStringLiteral("ORFUST"), double(packaging), 0);
    }
    if (perUnit > 0) {
        l.SetBlankZero(QStringLiteral("ORSTF"), double(perUnit), 0);
    }
    if (unitsPerCart > 0) {
        l.SetBlankZero(QStringLiteral("ORTFU"), double(unitsPerCart), 0);
    }
    // The pieces on one cart: 10 per unit times 40 units is 400. If either count is not positive
    // the total is 0, which here means unknown and leaves both total and amount unfilled.
    const double totalPieces = perUnit > 0 && unitsPerCart > 0 ? double(perUnit * unitsPerCart) : 0.0;
    if (totalPieces > 0) {
        l.SetBlankZero(QStringLiteral("ORTOTST"), totalPieces, 0);
    }
    l.SetBlankZero(QStringLiteral("ORPPS"), pricePerPiece, 2);
    if (totalPieces > 0) {
        // Uses the price before rounding. At 0.333 for 300 pieces the amount is 99.90, while the
        // stored price of 0.33 would give 99.00, so the two fields need not multiply out exactly.
        l.SetFixed(QStringLiteral("ORBEDR"), pricePerPiece * totalPieces, 2);
    }
    l.Set(QStringLiteral("ORBTW"), VatCodeFromPercentage(parties.Decimal(row, QStringLiteral("tpty_btw_artikel"))));
    l.Set(QStringLiteral("ORS"), QStringLiteral("P"));
    l.Set(QStringLiteral("ORGP"), QStringLiteral("N"));
    l.Set(QStringLiteral("ORKWA"), QStringLiteral("A1"));
    l.SetBlankZero(QStringLiteral("ORAKAR"), 1, 0);
    // An invalid number costs the line only its product group: the message is logged and the line
    // is still posted. Other exceptions go on to the caller.
    try {
        l.Set(QStringLiteral("ORVBNPGR"),
            GetVbnProductGroup(&m.Table(QStringLiteral("VBNPROD")), FormatFixedBlankZero(double(product), 6, 0)));
    } catch (const EInvalidNumber &) {
        m.LogLine(QStringLiteral("Product %1 heeft geen geldige VBN-code.").arg(productText));
    }
    if (parties.Text(row, QStringLiteral("tpty_decorum_jn")) == QLatin1String("1")) {
        l.Set(QStringLiteral("ORDEC"), QStringLiteral("D"));
    }
    l.SetWholePadded(QStringLiteral("ORTLT"), cultivation);
    l.Apply();
    // Comes after the line is posted, with the same line number, so that the characteristics refer
    // to a line that exists.
    WriteLineCharacteristics(
        m, t, orderKey, orderNumber, lineNumber, parties.Number(row, QStringLiteral("tpty_sys_nr")));
}

// Works from the details to the party: buyers, characteristics and cultivations are written first
// under a number taken beforehand, while totals and codes are collected. The party record comes
// last because it carries those totals. A party whose key is already in the set is logged and left
// out completely.
void WriteDayStatementParty(
    TdmOrderAssist &m, TTransactionTables &t, const TReadSet &parties, int row, QSet<QString> &existing)
{
    const QString note = parties.Text(row, QStringLiteral("tpty_brf_nr"));
    const double lineValue = DecimalOrZero(parties.Text(row, QStringLiteral("tpty_regel_nr")));
    TTakeOverTable &p = t.parties;
    // The delivery-note number is what a party is known by: cut, it would
    // name another note, and a second run would not find it.
    if (!p.Fits(QStringLiteral("DPPTY"), note)) {
        m.LogLine(QStringLiteral("Dagafschriftpartij %1 niet ingelezen.").arg(note));
        return;
    }
    // Formatted to the full width of DPPTYR, because the key from the table is made from the
    // padded field. The same text is stored below, so a later run finds it again.
    const QString lineText = FormatFixedBlankZero(lineValue, p.Width(QStringLiteral("DPPTYR")), 0);
    const QDate auctionDate = YearWeekDayToDate(parties.Text(row, QStringLiteral("tpty_dtm_veilen")));
    // Eight spaces stand for an invalid date, which keeps the positions in DPC and in the key the
    // same as with a date.
    const QString auctionYmd
        = auctionDate.isValid() ? auctionDate.toString(QStringLiteral("yyyyMMdd")) : QStringLiteral("        ");
    // Each part has to equal the padded field text exactly, as this key is compared without
    // trimming. An unpadded note would never match a stored one.
    const QString key = DayStatementPartyKey(
        PadRight(note, std::uint16_t(p.Width(QStringLiteral("DPPTY"))), QLatin1Char(' ')), lineText, auctionYmd);
    if (existing.contains(key)) {
        m.LogLine(QStringLiteral("Dagafschriftpartij %1 regel %2 van %3 is al aanwezig en wordt overgeslagen")
                      .arg(note, lineText.trimmed(), auctionYmd));
        return;
    }
    // Added at once, so the same note, line and date further on in this export is skipped too.
    existing.insert(key);
    const QDate statementDate = YearWeekDayToDate(parties.Text(row, QStringLiteral("tpty_dtm_dagafschrift")));
    const QString statementYmd
        = statementDate.isValid() ? statementDate.toString(QStringLiteral("yyyyMMdd")) : QStringLiteral("        ");
    // Numbered by the date of the day statement, while the key above uses the auction date. It is
    // taken after the duplicate check, so a skipped party uses up no number.
    const QString partyNumber = NextDayStatementPartyNumber(m, statementYmd, p.Width(QStringLiteral("DPNR")));
    const QString auctionNumber = parties.Text(row, QStringLiteral("tpty_veil_nr"));
    const TAuctionCode auction = AuctionFromPrivaNumber(auctionNumber);
    const qint64 systemNumber = parties.Number(row, QStringLiteral("tpty_sys_nr"));
    const qint64 perUnit = parties.Number(row, QStringLiteral("tpty_stuks_p_eenh"));
    const QString auctionTime = HhmmToTimeText(parties.Text(row, QStringLiteral("tpty_tijd_veilen")));

    double units = 0;
    double pieces = 0;
    double amount = 0;
    // Without a positive system number nothing can be linked. The party is still written, with no
    // details and with zero totals.
    if (systemNumber > 0) {
        const TReadSet &transactions = m.ReadSet(QStringLiteral("trns.txt"));
        for (int r : transactions.RowsWhere(QStringLiteral("trns_tpty_sys_nr"), systemNumber)) {
            if (m.Aborted()) {
                break;
            }
            const double trnsAmount = transactions.Decimal(r, QStringLiteral("trns_bedrag"));
            const qint64 trnsUnits = transactions.Number(r, QStringLiteral("trns_eenheden"));
            const qint64 trnsNumber = transactions.Number(r, QStringLiteral("trns_nr"));
            TTakeOverTable &b = t.buyers;
            b.Append();
            b.Set(QStringLiteral("DBDPNR"), partyNumber);
            // A negative transaction number is not stored.
            if (trnsNumber >= 0) {
                b.SetBlankZero(QStringLiteral("DBTRNR"), double(trnsNumber), 0);
            }
            b.SetBlankZero(QStringLiteral("DBADM"), double(transactions.Number(r, QStringLiteral("trns_kopr_nr"))), 0);
            // Reads DBADM back from the record to look up the number in its stored form, so DBADM
            // has to be set first. Unlike the invoice path, only the party's own auction is
            // searched.
            b.Set(QStringLiteral("DBRLNR"),
                FindRelationByAdminNumber(
                    &m.Table(QStringLiteral("RELATIE")), b.Get(QStringLiteral("DBADM")), auction.code, QString()));
            b.SetBlankZero(QStringLiteral("DBPRSPS"), PricePerPiece(trnsAmount, trnsUnits, perUnit), 2);
            b.SetBlankZero(QStringLiteral("DBTOMZ"), trnsAmount, 2);
            b.Set(QStringLiteral("DBVEILTIJD"), auctionTime);
            b.SetBlankZero(QStringLiteral("DBAANTEH"), double(trnsUnits), 0);
            b.SetBlankZero(QStringLiteral("DBAANTPEH"), double(perUnit), 0);
            // Turns a sequence starting at 0 into line numbers from 1. Without the addition the
            // first one would be 0, which SetBlankZero would leave blank.
            b.SetBlankZero(
                QStringLiteral("DBRGLNR"), double(transactions.Number(r, QStringLiteral("trns_volg_nr")) + 1), 0);
            b.Set(QStringLiteral("DBILVDT"), auctionYmd);
            b.Set(QStringLiteral("DBBDR"), CurrentCompanyNumber);
            // The party's auction code, as the day statements of the
            // auction's own messages store it.
            b.Set(QStringLiteral("DBVEIL"), auction.code);
            b.Apply();
            // Totals for the party record: 5 units of 20 pieces add 5 to units and 100 to pieces.
            units += double(trnsUnits);
            pieces += double(trnsUnits) * double(perUnit);
            amount += trnsAmount;
        }
    }

    QStringList sortCodes, sortValues;
    // Keyed by code, so if a code occurs twice, the last value reaches the party record.
    QHash<QString, QString> qualities;
    if (systemNumber > 0) {
        const TReadSet &sorts = m.ReadSet(QStringLiteral("tpts.txt"));
        const TReadSet &checks = m.ReadSet(QStringLiteral("tptk.txt"));
        TTakeOverTable &c = t.characteristics;
        // The stored value; false for a characteristic whose code or value
        // is wider than its field (a cut one would be another), which is
        // not written and leaves its place in the party empty.
        auto write = [&](const QString &code, const QString &value, QString *stored) {
            // Tested before Append, so a refused characteristic adds no record.
            if (!c.Fits(QStringLiteral("DSSCODE"), code) || !c.Fits(QStringLiteral("DSSWRD"), value)) {
                return false;
            }
            c.Append();
            c.Set(QStringLiteral("DSDBNR"), partyNumber);
            c.Set(QStringLiteral("DSSCODE"), code);
            // The padded text is then read back before the record is posted, so the party fields
            // filled from it hold the same text as the characteristic itself.
            c.SetZeroPadded(QStringLiteral("DSSWRD"), value);
            *stored = c.Get(QStringLiteral("DSSWRD"));
            c.Apply();
            return true;
        };
        for (int r : sorts.RowsWhere(QStringLiteral("tpts_tpty_sys_nr"), systemNumber)) {
            const QString code = CharacteristicCode(
                sorts.Text(r, QStringLiteral("tpts_skde_c")), sorts.Number(r, QStringLiteral("tpts_skde_i")));
            QString value;
            const bool written = write(code, sorts.Text(r, QStringLiteral("tpts_swde_nr")), &value);
            // The party has room for four of these; a fifth is stored only as a characteristic. A
            // refused one takes its place with empty texts: if the second is refused, the third
            // still goes to DPSK3 and DPSW3.
            if (sortCodes.size() < 4) {
                sortCodes << (written ? code : QString());
                sortValues << value;
            }
        }
        for (int r : checks.RowsWhere(QStringLiteral("tptk_tpty_sys_nr"), systemNumber)) {
            const QString code = CharacteristicCode(
                checks.Text(r, QStringLiteral("tptk_kkde_c")), checks.Number(r, QStringLiteral("tptk_kkde_i")));
            QString value;
            // Only values that were written are kept, so a refused check leaves its party field
            // untouched.
            if (write(code, checks.Text(r, QStringLiteral("tptk_kwde_nr")), &value)) {
                qualities.insert(code, value);
            }
        }
        const TReadSet &crops = m.ReadSet(QStringLiteral("tptt.txt"));
        for (int r : crops.RowsWhere(QStringLiteral("tptt_tpty_sys_nr"), systemNumber)) {
            TTakeOverTable &g = t.cultivations;
            g.Append();
            g.Set(QStringLiteral("DGTDPNR"), partyNumber);
            g.SetWholePadded(QStringLiteral("DGTTLTCD"), crops.Text(r, QStringLiteral("tptt_tlt_kode")));
            const qint64 cropPieces = crops.Number(r, QStringLiteral("tptt_stuks"));
            // Negative counts down to -999999 are stored; with a lower one the field is left
            // alone.
            if (cropPieces >= -999999) {
                g.SetBlankZero(QStringLiteral("DGTLSTUKS"), double(cropPieces), 0);
            }
            g.SetBlankZero(QStringLiteral("DGTLBEDRG"), crops.Decimal(r, QStringLiteral("tptt_bedrag")), 2);
            g.Set(QStringLiteral("DGTLBDRF"), CurrentCompanyNumber);
            g.Apply();
        }
    }

    const qint64 product = parties.Number(row, QStringLiteral("tpty_prod_nr"));
    const qint64 packaging = parties.Number(row, QStringLiteral("tpty_fust_nr"));
    const qint64 layers = parties.Number(row, QStringLiteral("tpty_aant_pltn"));
    const qint64 registration = parties.Number(row, QStringLiteral("tpty_reg_nr"));
    const qint64 unitsPerCart = parties.Number(row, QStringLiteral("tpty_eenh_p_wgn"));
    const qint64 carts = parties.Number(row, QStringLiteral("tpty_aant_wgns"));
    // The totals, codes and values collected above are complete only here, so the party cannot be
    // written earlier.
    p.Append();
    p.Set(QStringLiteral("DPNR"), partyNumber);
    p.Set(QStringLiteral("DPBDR"), CurrentCompanyNumber);
    p.Set(QStringLiteral("DPPTY"), note);
    p.Set(QStringLiteral("DPPTYR"), lineText);
    p.Set(QStringLiteral("DPDTM"), DateTextOfWidth(auctionDate, p.Width(QStringLiteral("DPDTM"))));
    p.Set(QStringLiteral("DPTIJD"), auctionTime);
    p.Set(QStringLiteral("DPVCCD"), auction.code);
    p.Set(QStringLiteral("DPVLOC"), auction.location);
    p.Set(QStringLiteral("DPVERKW"),
        SalesMethodFromChannel(parties.Text(row, QStringLiteral("tpty_afzk_nr")), auction.code));
    p.Set(QStringLiteral("DPKLOK"), parties.Text(row, QStringLiteral("tpty_klok_nr")));
    p.SetBlankZero(QStringLiteral("DPKWKR"), double(parties.Number(row, QStringLiteral("tpty_kwek_nr"))), 0);
    p.SetBlankZero(QStringLiteral("DPPROD"), double(product), 0);
    p.SetBlankZero(QStringLiteral("DPPRNR"), double(product), 0);
    p.Set(QStringLiteral("DPILDT"), auctionYmd);
    p.SetFixed(QStringLiteral("DPBDRLOC"), double(parties.Number(row, QStringLiteral("tpty_vest_nr"))), 0);
    p.Set(QStringLiteral("DPRELTR"), m.CarrierRelationNumber(parties.Text(row, QStringLiteral("tpty_verv_nr"))));
    // Negative counts are not stored. The same holds for registration, units per cart and carts
    // below.
    if (layers >= 0) {
        p.SetBlankZero(QStringLiteral("DPALB"), double(layers), 0);
    }
    p.Set(QStringLiteral("DPTRADATE"), DateTextOfWidth(auctionDate, p.Width(QStringLiteral("DPTRADATE"))));
    p.SetBlankZero(QStringLiteral("DPGPRS"), parties.Decimal(row, QStringLiteral("tpty_midden_prijs")), 2);
    p.Set(QStringLiteral("DPKEURM"), parties.Text(row, QStringLiteral("tpty_keurmeester_kode")));
    // Only numbers of at most four digits are stored; a larger one leaves the field unfilled.
    if (packaging >= 0 && packaging <= 9999) {
        p.SetBlankZero(QStringLiteral("DPFUSTNR"), double(packaging), 0);
    }
    p.SetBlankZero(
        QStringLiteral("DPMRNR"), double(parties.Number(row, QStringLiteral("tpty_dagafschrift_volgnr"))), 0);
    p.Set(QStringLiteral("DPKWAL"), parties.Text(row, QStringLiteral("tpty_kwaliteit")));
    if (registration >= 0) {
        p.SetBlankZero(QStringLiteral("DPRC"), double(registration), 0);
    }
    p.Set(QStringLiteral("DPKAR"), CartTypeFromPrivaNumber(parties.Text(row, QStringLiteral("tpty_trpm_nr"))));
    // Auction date, auction code, location and note in one text, such as "20260520" and "FH    "
    // and "N" followed by the note.
    p.Set(QStringLiteral("DPC"), auctionYmd + auction.code + auction.location + note);
    p.SetBlankZero(QStringLiteral("DPTAANTST"), pieces, 0);
    p.SetBlankZero(QStringLiteral("DPAANTEH"), units, 0);
    if (unitsPerCart >= 0) {
        p.SetBlankZero(QStringLiteral("DPAFK"), double(unitsPerCart), 0);
    }
    if (carts >= 0) {
        p.SetBlankZero(QStringLiteral("DPAK"), double(carts), 0);
    }
    p.SetBlankZero(QStringLiteral("DPTOMZ"), amount, 2);
    // The average over all transactions: 150.00 for 300 pieces is 0.50. The test prevents a
    // division by zero for a party without pieces.
    if (pieces > 0) {
        p.SetFixed(QStringLiteral("DPEGPRS"), amount / pieces, 2);
    }
    // The lists have the same length, at most four, because they are filled together. Index 0 goes
    // to DPSK1 and DPSW1.
    for (int i = 0; i < int(sortCodes.size()); ++i) {
        p.Set(QStringLiteral("DPSK%1").arg(i + 1), sortCodes.at(i));
        p.Set(QStringLiteral("DPSW%1").arg(i + 1), sortValues.at(i));
    }
    // Just these five codes have a field of their own in the party; other checks are found only
    // among its characteristics.
    const struct {
        const char *code, *field;
    } checkFields[] = { { "K01", "DPK1" }, { "K02", "DPK2" }, { "P01", "DPP1" }, { "P02", "DPP2" }, { "P03", "DPP3" } };
    for (const auto &c : checkFields) {
        const auto found = qualities.constFind(QString::fromLatin1(c.code));
        if (found != qualities.constEnd()) {
            p.Set(QString::fromLatin1(c.field), found.value());
        }
    }
    p.Set(QStringLiteral("DPACCEPT"), QStringLiteral("J"));
    p.Apply();
}

} // namespace

// Knows two high and two low rates, so parties from before and after a rate change get the same
// code. Anything else, including 0, gives "0".
QString VatCodeFromPercentage(double percentage)
{
    if (Near(percentage, 19) || Near(percentage, 21)) {
        return QStringLiteral("H");
    }
    if (Near(percentage, 6) || Near(percentage, 9)) {
        return QStringLiteral("L");
    }
    return QStringLiteral("0");
}

// Joins the parts as they are, without trimming. Callers therefore have to pass each part in the
// full width of its field, or the same party would get two different keys.
QString DayStatementPartyKey(const QString &note, const QString &line, const QString &ymd)
{
    return note + QChar(0x1f) + line + QChar(0x1f) + ymd;
}

// Collects the day-statement parties of the current company only, so the same note in another
// company does not hold back an import.
QSet<QString> ExistingDayStatementParties(TTakeOverTable &parties)
{
    QSet<QString> keys;
    TDbfTb &table = parties.Table();
    TIndexScope order(table, 0);
    const int company = parties.Field(QStringLiteral("DPBDR"));
    const int note = parties.Field(QStringLiteral("DPPTY"));
    const int line = parties.Field(QStringLiteral("DPPTYR"));
    const int date = parties.Field(QStringLiteral("DPILDT"));
    for (table.First(); !table.Eof(); table.Next()) {
        if (table.GetFieldPadded(company) == CurrentCompanyNumber) {
            // Takes the padded texts, the form in which WriteDayStatementParty builds its key.
            keys.insert(DayStatementPartyKey(
                table.GetFieldPadded(note), table.GetFieldPadded(line), table.GetFieldPadded(date)));
        }
    }
    return keys;
}

// Makes a number of the given width from the date and a counter kept per date. With width 12, the
// seventh party of 20260520 gets "20260520   7". The width must be more than 8, and the date must
// be eight characters; parties without a date pass eight spaces and so share one counter.
QString NextDayStatementPartyNumber(TdmOrderAssist &module, const QString &ymd, int width)
{
    const int counterWidth = width - 8;
    const QString number = NextSequenceNumber(module.OwnerForm(), QStringLiteral("DAGPTY") + ymd,
        PadLeft(QStringLiteral("1"), std::uint16_t(counterWidth), QLatin1Char(' ')), 2);
    // Thrown before the caller has appended a record, so no buyer or characteristic is left
    // without a party. Nothing here catches it, so it ends the import.
    if (number.trimmed().isEmpty()) {
        throw ETakeOverError(QStringLiteral("Het volgnummer DAGPTY%1 kon niet genomen worden.").arg(ymd));
    }
    // Trimmed first, so that the result has the same width whatever padding the counter came with.
    return ymd + PadLeft(number.trimmed(), std::uint16_t(counterWidth), QLatin1Char(' '));
}

// Reads the export files, then books each party as part of an invoice order or as a day-statement
// party. Returns the number of errors of all seven tables, or 0 when the user stops it while the
// files are being read.
int ImportTransactions(TdmOrderAssist &m)
{
    m.LogLine(QStringLiteral("Begin import transacties"));
    TReadSet &parties = m.ReadTransactionPartiesFile();
    // Checked between the reads, so that after a stop the files that follow are not read.
    if (!m.Aborted()) {
        m.ReadTransactionsFile();
    }
    if (!m.Aborted()) {
        m.ImportExportFile(QStringLiteral("tpts.txt"));
        m.ImportExportFile(QStringLiteral("tptk.txt"));
        m.ImportExportFile(QStringLiteral("tptt.txt"));
    }
    m.LogLine(QStringLiteral("Einde import transacties"));
    // Leaves before the tables are opened for writing, so a stop during reading changes nothing in
    // them.
    if (m.Aborted()) {
        return 0;
    }
    TTransactionTables t(m);
    // Filled from the table once and kept up to date during the run, which saves a search through
    // the table for each party.
    QSet<QString> existing = ExistingDayStatementParties(t.parties);
    // A second run (every transactions-only run reads the same export again)
    // must not book an invoice a second time.
    QSet<QString> existingOrders = ExistingInvoiceOrders(t.orders);
    // The stored delivery text is at most this long, so the keys of the export have to be cut to
    // the same length before comparing.
    const int deliveryTextWidth = t.orders.Width(QStringLiteral("ORAINF1"));
    const TReadSet &transactions = m.ReadSet(QStringLiteral("trns.txt"));
    const TReadSet &crops = m.ReadSet(QStringLiteral("tptt.txt"));
    m.LogLine(QStringLiteral("Begin opslaan %1 transactiepartijen").arg(parties.Count()));
    TConversionProgress progress(m, QStringLiteral("opslaan transactiepartijen"), parties.Count());
    QString previousParty;
    QString orderNumber;
    // Rows of one invoice must follow each other here, as the grouping below looks only at the
    // previous party number. If a party came back later with the same note, its key would be known
    // by then and those rows would be skipped.
    for (int row : parties.Ordered()) {
        // A stop takes effect between two parties. What was booked stays, and the closing message
        // and error count are still given.
        if (m.Aborted()) {
            break;
        }
        const qint64 systemNumber = parties.Number(row, QStringLiteral("tpty_sys_nr"));
        // Type 2 goes into an invoice order; each other type becomes a day-statement party.
        if (parties.Text(row, QStringLiteral("tpty_brft_nr")) == QLatin1String("2")) {
            // Buyer and price are the party's own; the last transaction
            // decides both.
            QString buyer;
            double pricePerPiece = 0;
            if (systemNumber > 0) {
                const qint64 perUnit = parties.Number(row, QStringLiteral("tpty_stuks_p_eenh"));
                for (int r : transactions.RowsWhere(QStringLiteral("trns_tpty_sys_nr"), systemNumber)) {
                    // Overwritten in each round, which leaves the last transaction's values.
                    // Without transactions the buyer stays empty and the price 0.
                    buyer = QString::number(transactions.Number(r, QStringLiteral("trns_kopr_nr")));
                    pricePerPiece = PricePerPiece(transactions.Decimal(r, QStringLiteral("trns_bedrag")),
                        transactions.Number(r, QStringLiteral("trns_eenheden")), perUnit);
                }
            }
            const QString partyNumber = parties.Text(row, QStringLiteral("tpty_nr"));
            // Only the first row of a party opens an order, so the heading has that row's buyer
            // and data. An empty number equals the starting value, so empty rows at the front get
            // no order and hence no lines.
            if (partyNumber != previousParty) {
                previousParty = partyNumber;
                const QString key = InvoiceOrderKeyOfParty(parties, row, deliveryTextWidth);
                // The invoice number is what the order is known by: cut, it
                // would name another invoice, and the next run would not find
                // the order and book it again.
                if (!t.orders.Fits(QStringLiteral("OFACTNR"), partyNumber)) {
                    m.LogLine(QStringLiteral("Factuurorder van partij %1 niet ingelezen.").arg(partyNumber));
                    // Clearing the number also holds back the following rows of this party;
                    // otherwise their lines would land in the order of the party before.
                    orderNumber.clear();
                } else if (existingOrders.contains(key)) {
                    m.LogLine(QStringLiteral("Factuurorder van partij %1 niet ingelezen. Bestaat al.")
                                  .arg(partyNumber.trimmed()));
                    // Cleared for the same reason: an invoice that is there already must not get
                    // its lines a second time.
                    orderNumber.clear();
                } else {
                    orderNumber = WriteTransactionOrder(m, t, parties, row, buyer);
                    // Without an order number nothing was written, so the key must not be marked
                    // as present.
                    if (!orderNumber.isEmpty()) {
                        existingOrders.insert(key);
                    }
                }
            }
            QString cultivation;
            const std::vector<int> &partyCrops = crops.RowsWhere(QStringLiteral("tptt_tpty_sys_nr"), systemNumber);
            if (!partyCrops.empty()) {
                // A line has room for one cultivation; with several crops the last one is taken.
                cultivation = crops.Text(partyCrops.back(), QStringLiteral("tptt_tlt_kode"));
            }
            // Empty when the order was refused, was there already or got no number.
            if (!orderNumber.isEmpty()) {
                WriteTransactionLine(m, t, parties, row, orderNumber, cultivation, pricePerPiece);
            }
        } else {
            // Adds its key to the set, which is passed by reference so that later rows see it.
            WriteDayStatementParty(m, t, parties, row, existing);
        }
        progress.Step();
    }
    // Asked after the loop, when all records have been written.
    const int errors = t.Errors();
    m.LogLine(QStringLiteral("Einde opslaan transactiepartijen. Aantal fouten: %1").arg(errors));
    return errors;
}
