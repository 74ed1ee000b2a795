/*
 * Moves a grower's company locations, letter password and relations from exported text files into
 * the tables. The import functions first read their files into read sets, then walk the rows in
 * order, pass over what is already stored, and append the rest, counting failed records. The
 * relation part opens four tables together and hands them to the buyer, carrier and grower steps
 * in turn. Address texts come from naw.txt by record number. The steps share state through the
 * module: the password read from the configuration and the carrier numbers, for example, are left
 * there for later steps.
 */
#include "takeover/relations_takeover.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "masters/relation.h"
#include "takeover/code_conversions.h"
#include "takeover/order_assist_module.h"
#include "takeover/takeover_conversions.h"

#include <QHash>
#include <QSet>

namespace {

QString RelationsL(const char *text) { return QString::fromLatin1(text); }

} // namespace

// The garden street alone decides which of the two addresses is used, and the choice then holds
// for all six texts. With naw_straat_tuin filled and naw_postcode_tuin blank, the postal code
// comes back blank: the two addresses are not mixed.
TNawAddress AddressOfNawRecord(const TReadSet &n, int row)
{
    const bool garden = !n.Text(row, RelationsL("naw_straat_tuin")).trimmed().isEmpty();
    const QString kind = garden ? RelationsL("_tuin") : RelationsL("_post");
    const auto item = [&](const char *name) { return n.Text(row, RelationsL(name) + kind); };
    return { item("naw_straat"), item("naw_postcode"), item("naw_plaats"), item("naw_land"), item("naw_telefoon"),
        item("naw_telefax") };
}

// Adds the locations of vest.txt to BEDRFLOC under the current company. Each row is matched on
// company plus location number; a match is logged and left untouched. The address comes from the
// naw.txt record the location points at.
int ImportCompanyLocations(TdmOrderAssist &m)
{
    m.LogLine(RelationsL("Begin import bedrijfslocaties"));
    const TReadSet &addresses = m.ImportExportFile(RelationsL("naw.txt"));
    const TReadSet &locations = m.ImportExportFile(RelationsL("vest.txt"));
    m.LogLine(RelationsL("Einde import bedrijfslocaties"));
    TTakeOverTable target(m, RelationsL("BEDRFLOC"));
    const int codeWidth = target.Width(RelationsL("DBLCD"));
    // The grower's own locations stay as they are: a second run must not add
    // them again.
    QSet<QString> existing;
    {
        TDbfTb &table = target.Table();
        TIndexScope order(table, 0);
        const int company = target.Field(RelationsL("DBLBDR"));
        const int code = target.Field(RelationsL("DBLCD"));
        for (table.First(); !table.Eof(); table.Next()) {
            // Both parts are taken at full field width, so company and code cannot run into each
            // other and the key has the same form as the one built for an export row below.
            existing.insert(table.GetFieldPadded(company) + table.GetFieldPadded(code));
        }
    }
    m.LogLine(QStringLiteral("Begin opslaan %1 bedrijfslocaties").arg(locations.Count()));
    TConversionProgress progress(m, RelationsL("opslaan bedrijfslocaties"), locations.Count());
    for (int row : locations.Ordered()) {
        if (m.Aborted()) {
            // Stopping leaves the loop but not the function: what was stored so far stays, and the
            // closing log line and error count still follow.
            break;
        }
        const qint64 number = locations.Number(row, RelationsL("vest_nr"));
        // The stored code is right-aligned, so the number has to be padded the same way before
        // comparing. In a field of width 3, for example, number 7 becomes two blanks and a 7; an
        // unpadded "7" would match nothing.
        const QString code = PadLeft(QString::number(number), std::uint16_t(codeWidth), QLatin1Char(' '));
        const QString key = CurrentCompanyNumber + code;
        if (existing.contains(key)) {
            m.LogLine(QStringLiteral("Bedrijfslocatie %1 niet ingelezen. Bestaat al.").arg(number));
            progress.Step();
            continue;
        }
        // A location number that occurs twice in the export is stored once; the second row is
        // reported as existing already.
        existing.insert(key);
        target.Append();
        target.Set(RelationsL("DBLBDR"), CurrentCompanyNumber);
        target.SetFixed(RelationsL("DBLCD"), double(number), 0);
        target.Set(RelationsL("DBLNAAM"), locations.Text(row, RelationsL("vest_oms")));
        target.SetBlankZero(RelationsL("DBLOPPERV"), double(locations.Number(row, RelationsL("vest_oppervlakte"))), 0);
        target.SetBlankZero(RelationsL("DBLEDITUIN"), double(locations.Number(row, RelationsL("vest_edi_tuin_nr"))), 0);
        const qint64 nawNumber = locations.Number(row, RelationsL("vest_naw_nr"));
        // Zero or a negative number means no address. The look-up with -1 merely gives the
        // reference something to bind to; the test below checks the number again, so a record
        // found for -1 would still not be used.
        const std::vector<int> &naw = nawNumber > 0 ? addresses.RowsWhere(RelationsL("naw_nr"), nawNumber)
                                                    : addresses.RowsWhere(RelationsL("naw_nr"), qint64(-1));
        // When several address records carry the number, the first one counts. Without a record
        // the location is stored without address fields.
        if (nawNumber > 0 && !naw.empty()) {
            const TNawAddress a = AddressOfNawRecord(addresses, naw.front());
            target.Set(RelationsL("DBLADRES"), a.street);
            target.Set(RelationsL("DBLPC"), a.postalCode);
            target.Set(RelationsL("DBLPLAATS"), a.place);
            target.Set(RelationsL("DBLLAND"), a.country);
            target.Set(RelationsL("DBLTEL"), a.phone);
            target.Set(RelationsL("DBLFAX"), a.fax);
        }
        // The result is not tested here because the table object keeps the count of failures,
        // which is read once after the loop.
        target.Apply();
        progress.Step();
    }
    const int errors = target.Errors();
    m.LogLine(QStringLiteral("Einde opslaan bedrijfslocaties. Aantal fouten: %1").arg(errors));
    return errors;
}

// Looks for one setting, BRFPSSWD, and hands its text to the module. ImportGrowers asks the module
// for it when it fills the company record, so this has to run before ImportRelations for the
// password to be stored in the same run. Other settings are passed over. It returns 0 because no
// record is stored here.
int ImportConfiguration(TdmOrderAssist &m)
{
    m.LogLine(RelationsL("Begin import configuratie-bestand"));
    const TReadSet &configuration = m.ImportExportFile(RelationsL("config.txt"));
    m.LogLine(RelationsL("Einde import configuratie-bestand"));
    m.LogLine(QStringLiteral("Begin ophalen %1 configuratie-gegevens").arg(configuration.Count()));
    TConversionProgress progress(m, RelationsL("ophalen configuratie-gegevens"), configuration.Count());
    for (int row : configuration.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        if (configuration.Text(row, RelationsL("config_id")) == QLatin1String("BRFPSSWD")) {
            m.SetLetterNumberPassword(configuration.Text(row, RelationsL("config_inh")));
        }
        progress.Step();
    }
    m.LogLine(RelationsL("Einde ophalen configuratie-gegevens."));
    return 0;
}

namespace {

// The RELATIE field of an auction's admin number; growers take RLADMVL at
// every VBA location but "A", buyers only at "V".
QString AdminField(const TAuctionCode &auction, bool grower)
{
    // Auction codes are compared with their trailing blanks, at six characters. Comparing with a
    // bare "FH" would fail, and the auction would end up without an admin field.
    if (auction.code == QLatin1String("FH    ")) {
        return RelationsL("RLADMFH");
    }
    if (auction.code == QLatin1String("VBA   ")) {
        if (auction.location == QLatin1String("A")) {
            return RelationsL("RLADMVBA");
        }
        // The whole "or" is the condition of the choice. At VBA location "V" buyers and growers
        // both get RLADMVL; at a location such as "R" a grower gets RLADMVL and a buyer an empty
        // name, which callers read as "no admin number to store".
        return grower || auction.location == QLatin1String("V") ? RelationsL("RLADMVL") : QString();
    }
    if (auction.code == QLatin1String("VON   ")) {
        return RelationsL("RLADMVON");
    }
    return QString();
}

// The tables that the buyer, carrier and grower steps write to, opened once for the whole relation
// import and passed along by reference.
struct TRelationTables {
    explicit TRelationTables(TdmOrderAssist &m)
        : relations(m, RelationsL("RELATIE"))
        , contacts(m, RelationsL("RLCONT"))
        , deliveries(m, RelationsL("AFLOC"))
        , memos(m, RelationsL("RELMEMO"))
    {
    }
    // These must be separate table objects: while a new record in relations is still being filled,
    // records are appended to and applied in the other three.
    TTakeOverTable relations, contacts, deliveries, memos;
};

// A number from counter "RELATIE", right-aligned in RLNR's width; throws
// when the counter cannot be had, as no relation may be stored without one.
QString NextRelationNumber(TdmOrderAssist &m, TRelationTables &t)
{
    const int width = t.relations.Width(RelationsL("RLNR"));
    const QString number
        = NextSequenceNumber(m.OwnerForm(), RelationsL("RELATIE"), PadLeft(RelationsL("1"), std::uint16_t(width), QLatin1Char(' ')), 2);
    if (number.trimmed().isEmpty()) {
        throw ETakeOverError(RelationsL("Er kon geen nieuw relatienummer worden uitgegeven."));
    }
    // The number is trimmed first and then padded again, so the result has the width of RLNR
    // whatever blanks the counter returned.
    return PadLeft(number.trimmed(), std::uint16_t(width), QLatin1Char(' '));
}

// Completes the relation record that the caller has appended and not yet applied; the caller must
// apply it afterwards. Memo, contact and delivery location are separate records and are applied
// here at once, linked by the relation number. The result is the number of those that failed, from
// 0 to 3.
int FillRelationFromAddress(TdmOrderAssist &m, TRelationTables &t, const QString &relation, qint64 nawNumber)
{
    // A relation without an address number is normal and no error; the same goes for a number that
    // naw.txt does not hold.
    if (nawNumber <= 0) {
        return 0;
    }
    const TReadSet &naw = m.ReadSet(RelationsL("naw.txt"));
    const std::vector<int> &rows = naw.RowsWhere(RelationsL("naw_nr"), nawNumber);
    if (rows.empty()) {
        return 0;
    }
    const int row = rows.front();
    TTakeOverTable &r = t.relations;
    const TNawAddress a = AddressOfNawRecord(naw, row);
    r.Set(RelationsL("RLADRES"), a.street);
    r.Set(RelationsL("RLPOSTC"), a.postalCode);
    r.Set(RelationsL("RLPLTS"), a.place);
    r.Set(RelationsL("RLLAND"), a.country);
    r.Set(RelationsL("RLTEL1"), a.phone);
    r.Set(RelationsL("RLFAX"), a.fax);
    r.Set(RelationsL("RLEANNR"), naw.Text(row, RelationsL("naw_ean")));
    r.Set(RelationsL("RLEMAIL"), naw.Text(row, RelationsL("naw_email_adres")));
    r.Set(RelationsL("RLEFLOR"), naw.Text(row, RelationsL("naw_email_adres")));
    r.Set(RelationsL("RLBTWNR"), naw.Text(row, RelationsL("naw_btw_nummer")));
    // The flag depends on whether a name is present, not on what it says: blank gives "N",
    // anything else "J".
    r.Set(RelationsL("RLDECKL"), naw.Text(row, RelationsL("naw_decorum_naam")).trimmed().isEmpty() ? RelationsL("N") : RelationsL("J"));
    int errors = 0;
    const QString memo = naw.Text(row, RelationsL("naw_opmerking"));
    if (!memo.trimmed().isEmpty()) {
        t.memos.Append();
        t.memos.Set(RelationsL("RMRLNR"), relation);
        t.memos.Set(RelationsL("RMTEKST"), memo);
        // A failure here is counted and logged, but the relation itself goes on being filled and
        // stored.
        if (t.memos.Apply() != 0) {
            ++errors;
            m.LogLine(QStringLiteral("Fout bij opslaan memo bij relatie %1").arg(relation));
        }
    }
    const QString contact = naw.Text(row, RelationsL("naw_contact_persoon"));
    if (!contact.trimmed().isEmpty()) {
        t.contacts.Append();
        t.contacts.Set(RelationsL("RLCRLNR"), relation);
        // The relation has just been given a new number, so this is its first contact and the
        // sequence number can be fixed at 1. The delivery location below gets its 1 for the same
        // reason.
        t.contacts.SetFixed(RelationsL("RLCVNR"), 1, 0);
        t.contacts.Set(RelationsL("RLCNAAM"), contact);
        if (t.contacts.Apply() != 0) {
            ++errors;
            m.LogLine(QStringLiteral("Fout bij opslaan contactpersoon bij relatie %1").arg(relation));
        }
    }
    const qint64 deliveryNumber = naw.Number(row, RelationsL("naw_aflc_nr"));
    if (deliveryNumber > 0) {
        const TReadSet &deliveries = m.ReadSet(RelationsL("aflc.txt"));
        const std::vector<int> &found = deliveries.RowsWhere(RelationsL("aflc_nr"), deliveryNumber);
        // A delivery number that aflc.txt does not hold is passed over without a log line or an
        // error.
        if (!found.empty()) {
            t.deliveries.Append();
            t.deliveries.Set(RelationsL("AFLRNR"), relation);
            t.deliveries.SetFixed(RelationsL("AFLNR"), 1, 0);
            t.deliveries.Set(RelationsL("AFLCODE"), RelationsL("PRIVA"));
            t.deliveries.Set(RelationsL("AFLOMS"), deliveries.Text(found.front(), RelationsL("aflc_oms")));
            if (t.deliveries.Apply() != 0) {
                ++errors;
                m.LogLine(QStringLiteral("Fout bij opslaan afleverlocatie bij relatie %1").arg(relation));
            }
        }
    }
    return errors;
}

// Sets the six role fields from one text with a "J" or "N" per position. The text must have at
// least six characters, as the loop reads positions 0 to 5 without checking. "NJNNNN", for
// example, puts "J" in RLTKO and "N" in the other five.
void SetRoles(TTakeOverTable &r, const char *roles)
{
    // RLTKW, RLTKO, RLTZB, RLTLV, RLTTR, RLTAV in this order.
    static const char *const fields[] = { "RLTKW", "RLTKO", "RLTZB", "RLTLV", "RLTTR", "RLTAV" };
    for (int i = 0; i < 6; ++i) {
        r.Set(RelationsL(fields[i]), QString(QLatin1Char(roles[i])));
    }
}

// The relations of the table before this conversion adds any, by the key
// `keyOf` gives a record (records it gives no key are left out), each with
// its relation number. Relations this run adds are not in it: two records
// of one export stay two records, as on a first run.
template <class KeyOf> QHash<QString, QString> ExistingRelations(TTakeOverTable &r, KeyOf keyOf)
{
    QHash<QString, QString> existing;
    TDbfTb &table = r.Table();
    TIndexScope order(table, 0);
    const int number = r.Field(RelationsL("RLNR"));
    for (table.First(); !table.Eof(); table.Next()) {
        // The key function reads through the same table object that the loop moves, so it sees the
        // record the loop stands on. It must not move the table itself.
        const QString key = keyOf(r);
        // When two stored relations share a key, the first one in table order is kept and the
        // later one is ignored.
        if (!key.isEmpty() && !existing.contains(key)) {
            existing.insert(key, table.GetFieldPadded(number));
        }
    }
    return existing;
}

// A name as the grower reads it: blanks around it and case do not count.
QString NameKey(const QString &name) { return name.trimmed().toUpper(); }

// Stores each buyer as a relation unless it is known already: an auction buyer is looked up by
// admin number and auction code, a web-shop buyer by login name. Both look-ups go to the open
// table for each row, unlike the list made beforehand for carriers.
int ImportBuyers(TdmOrderAssist &m, TRelationTables &t, const TReadSet &buyers)
{
    int errors = 0;
    m.LogLine(QStringLiteral("Begin opslaan %1 kopers").arg(buyers.Count()));
    TConversionProgress progress(m, RelationsL("opslaan kopers"), buyers.Count());
    TTakeOverTable &r = t.relations;
    for (int row : buyers.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        const QString auctionNumber = buyers.Text(row, RelationsL("kopr_veil_nr"));
        const TAuctionCode auction = AuctionFromPrivaNumber(auctionNumber);
        const QString adminField = AdminField(auction, false);
        const qint64 number = buyers.Number(row, RelationsL("kopr_nr"));
        // Formatted at the width of the admin field, so that the text compared is the text stored.
        // Buyer number 0 becomes blank.
        const QString admin
            = adminField.isEmpty() ? QString() : FormatFixedBlankZero(double(number), r.Width(adminField), 0);
        const bool webShop = IsWebShopAuction(auctionNumber);
        // The look-up needs a filled admin number. Without an admin field, or with number 0, there
        // is nothing to search by, and the buyer goes on to be stored.
        if (!webShop && !admin.trimmed().isEmpty()
            && !FindRelationByAdminNumber(&r.Table(), admin, auction.code, QString()).trimmed().isEmpty()) {
            m.LogLine(QStringLiteral("Relatie met administratienummer %1 bij veiling %2 niet ingelezen. Bestaat al.")
                          .arg(admin, auction.code + auction.location));
            progress.Step();
            continue;
        }
        // A web-shop buyer has no admin number; it is known by its login
        // name, the number the transactions find it by: one taken over
        // before is not added again with copies of its memo, contact and
        // delivery location.
        if (webShop) {
            const QString known = FindRelationByIbsLogin(m.OwnerForm(), &r.Table(), QString::number(number));
            if (!known.trimmed().isEmpty()) {
                m.LogLine(QStringLiteral("Webshopkoper %1 niet ingelezen. Bestaat al als relatie %2.")
                              .arg(number)
                              .arg(known.trimmed()));
                progress.Step();
                continue;
            }
        }
        // Drawn after both checks, so a buyer that is passed over uses up no number of the
        // counter.
        const QString relation = NextRelationNumber(m, t);
        // This flag decides two things that belong together: the relation type, "ZKP" or "KP ",
        // and the roles below, where it adds a "J" for RLTZB next to the one for RLTKO.
        const bool search = buyers.Text(row, RelationsL("kopr_in_zoeklijst_jn")) == QLatin1String("1");
        r.Append();
        r.Set(RelationsL("RLNR"), relation);
        r.Set(RelationsL("RLZCODE"), TrimLeftSpaces(buyers.Text(row, RelationsL("kopr_trefnaam"))).toUpper());
        r.Set(RelationsL("RLNAAM"), buyers.Text(row, RelationsL("kopr_oms")));
        r.Set(RelationsL("RLTYPE"), search ? RelationsL("ZKP") : RelationsL("KP "));
        // Auction location, admin number and sales method are set for auction buyers; a web-shop
        // buyer gets its login name instead.
        if (!webShop) {
            r.Set(RelationsL("RLVLOC"), auction.code + auction.location);
            if (!adminField.isEmpty()) {
                r.Set(adminField, admin);
            }
            r.Set(RelationsL("RLSTVW"), SalesMethodFromChannel(buyers.Text(row, RelationsL("kopr_afzk_voorkeur_nr")), auction.code));
        } else {
            // Written in the same form as the look-up above uses. If the two differed, the next
            // run would not recognise the buyer.
            r.Set(RelationsL("RLIBSINM"), QString::number(number));
        }
        SetRoles(r, search ? "NJJNNN" : "NJNNNN");
        r.SetFixed(RelationsL("RLFACKOR"), DecimalFromField(buyers.Text(row, RelationsL("kopr_kortingsperc"))), 2);
        r.Set(RelationsL("RSTKARTP"), CartTypeFromPrivaNumber(buyers.Text(row, RelationsL("kopr_trpm_voorkeur_nr"))));
        // Has to stand between Append and Apply, because it writes the address into the record
        // still open.
        errors += FillRelationFromAddress(m, t, relation, buyers.Number(row, RelationsL("kopr_naw_nr")));
        if (r.Apply() != 0) {
            ++errors;
            m.LogLine(QStringLiteral("Fout bij opslaan koper %1 - %2").arg(relation, buyers.Text(row, RelationsL("kopr_oms"))));
        }
        progress.Step();
    }
    return errors;
}

// Stores the carriers as relations and tells the module which relation number belongs to each
// verv_nr, whether the relation is new or was found by name.
int ImportCarriers(TdmOrderAssist &m, TRelationTables &t, const TReadSet &carriers)
{
    int errors = 0;
    m.LogLine(QStringLiteral("Begin opslaan %1 vervoerders").arg(carriers.Count()));
    TConversionProgress progress(m, RelationsL("opslaan vervoerders"), carriers.Count());
    TTakeOverTable &r = t.relations;
    // A carrier is known to the grower by its name: a carrier relation of
    // that name (an earlier run's, or his own) is used again, so that the
    // transactions of this run point at it and a second run adds none.
    const QHash<QString, QString> existing = ExistingRelations(r, [](TTakeOverTable &relation) {
        // Relations without "J" in RLTTR get an empty key and so are left out: a buyer who happens
        // to have the carrier's name is not taken for it.
        return relation.Get(RelationsL("RLTTR")) == QLatin1String("J") ? NameKey(relation.Get(RelationsL("RLNAAM"))) : QString();
    });
    for (int row : carriers.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        const QString name = carriers.Text(row, RelationsL("verv_oms"));
        // The name is cut to the field width before comparing, because the stored name is no
        // longer than that. With a width of 5, "Transport" is stored as "Trans", and both sides
        // give the key "TRANS"; the uncut name would not match on a second run.
        const QString key = NameKey(name.left(r.Width(RelationsL("RLNAAM"))));
        if (const auto known = existing.constFind(key); known != existing.constEnd()) {
            m.SetCarrierRelationNumber(carriers.Text(row, RelationsL("verv_nr")), known.value());
            m.LogLine(QStringLiteral("Vervoerder %1 niet ingelezen. Bestaat al als relatie %2.")
                          .arg(name.trimmed(), known.value().trimmed()));
            progress.Step();
            continue;
        }
        const QString relation = NextRelationNumber(m, t);
        m.SetCarrierRelationNumber(carriers.Text(row, RelationsL("verv_nr")), relation);
        r.Append();
        r.Set(RelationsL("RLNR"), relation);
        r.Set(RelationsL("RLNAAM"), carriers.Text(row, RelationsL("verv_oms")));
        r.Set(RelationsL("RLTYPE"), RelationsL("ZTR"));
        // Puts "J" in RLTZB and RLTTR. The second is what the list of existing carriers selects
        // on, so without it a later run would not find this relation.
        SetRoles(r, "NNJNJN");
        errors += FillRelationFromAddress(m, t, relation, carriers.Number(row, RelationsL("verv_naw_nr")));
        if (r.Apply() != 0) {
            ++errors;
            m.LogLine(
                QStringLiteral("Fout bij opslaan vervoerder %1 - %2").arg(relation, carriers.Text(row, RelationsL("verv_oms"))));
        }
        progress.Step();
    }
    return errors;
}

} // namespace

namespace {

// The texts for the company record. An empty name means that no source has been found yet, and the
// fallbacks in ImportGrowers test for that. The member order matters, as the record is filled
// there with a plain brace list.
struct TCompanyTexts {
    QString name, street, postalCode, place, country, phone, fax, email, ean;
};

// Writes the value to field 14 of the first PAKKET record. With an empty table there is no record
// to edit, so it is logged and the run goes on without an error.
void SetPackageField14(TdmOrderAssist &m, const QString &value)
{
    TDbfTb &package = m.Table(RelationsL("PAKKET"));
    TIndexScope order(package, 0);
    package.First();
    if (package.Eof()) {
        m.LogLine(RelationsL("Schakelaar 14 niet gezet: de pakkettabel is leeg."));
        return;
    }
    package.EditWithRetry(5000);
    package.SetFieldText(14, value);
    package.Post();
}

// Works in four steps: store the links between auction, location and grower in LOCBLOC; find the
// company's name and address; update the company record; and, when one auction has several grower
// numbers, add the growers as relations. The first step also collects the grower numbers that the
// later steps depend on.
int ImportGrowers(TdmOrderAssist &m, TRelationTables &t, const TReadSet &links)
{
    int errors = 0;
    m.LogLine(QStringLiteral("Begin opslaan %1 aanvoerders").arg(links.Count()));
    TConversionProgress progress(m, RelationsL("opslaan aanvoerders"), links.Count());
    const TReadSet &locations = m.ReadSet(RelationsL("vest.txt"));
    const TReadSet &naw = m.ReadSet(RelationsL("naw.txt"));
    // The different grower numbers per auction, in the order of the links. The first of each goes
    // into the company record, and the sizes decide whether grower relations are made.
    QList<qint64> fh, vba, von;
    TCompanyTexts c;
    TDbfTb &blocks = m.Table(RelationsL("LOCBLOC"));
    // The links a run stored before stay single.
    QSet<QString> existing;
    {
        TIndexScope order(blocks, 0);
        for (blocks.First(); !blocks.Eof(); blocks.Next()) {
            QString key;
            // The first five fields together identify a link. They are joined at full width, to be
            // compared with the joined texts of an export row.
            for (int n = 1; n <= 5; ++n) {
                key += blocks.GetFieldPadded(n);
            }
            existing.insert(key);
        }
    }
    const int locationWidth = blocks.FieldWidth(4);
    const int growerWidth = blocks.FieldWidth(5);
    for (int row : links.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        const TAuctionCode auction = AuctionFromPrivaNumber(links.Text(row, RelationsL("veve_veil_nr")));
        const qint64 location = links.Number(row, RelationsL("veve_vest_nr"));
        const qint64 grower = links.Number(row, RelationsL("veve_kwek_nr"));
        // The order must be that of table fields 1 to 5, since the texts are both joined to the
        // key and written by position. The two numbers are formatted at their field widths, or the
        // key would not equal that of a stored link.
        const QStringList fields = { auction.code, auction.location, CurrentCompanyNumber,
            FormatFixed(double(location), locationWidth, 0), FormatFixed(double(grower), growerWidth, 0) };
        if (existing.contains(fields.join(QString()))) {
            m.LogLine(QStringLiteral("Koppeling veiling %1 aanvoerder %2 niet ingelezen. Bestaat al.")
                          .arg(auction.code + auction.location)
                          .arg(grower));
        } else {
            // Keeps a link that the export holds twice from being stored twice.
            existing.insert(fields.join(QString()));
            blocks.Append();
            for (int n = 1; n <= 5; ++n) {
                blocks.SetFieldText(n, fields[n - 1]);
            }
            blocks.Post();
        }
        // Done for existing links too, so that a second run reaches the same choice between one
        // and several growers. A link at another auction than these three is stored but counts in
        // no list.
        QList<qint64> *list = auction.code == QLatin1String("FH    ") ? &fh
            : auction.code == QLatin1String("VBA   ")                ? &vba
            : auction.code == QLatin1String("VON   ")                ? &von
                                                                     : nullptr;
        // Repeated numbers count once: FloraHolland links with growers 12, 12 and 15 give the list
        // 12, 15, which is size 2 and so leads to grower relations.
        if (list && !list->contains(grower)) {
            list->append(grower);
        }
        // First choice for the company texts: the address record of the link's location. An
        // address with an empty name leaves c.name empty, so the next link is tried and replaces
        // all the texts.
        if (c.name.isEmpty()) {
            const std::vector<int> &v = locations.RowsWhere(RelationsL("vest_nr"), location);
            if (!v.empty()) {
                const std::vector<int> &n = naw.RowsWhere(RelationsL("naw_nr"), locations.Number(v.front(), RelationsL("vest_naw_nr")));
                if (!n.empty()) {
                    const TNawAddress a = AddressOfNawRecord(naw, n.front());
                    c = { naw.Text(n.front(), RelationsL("naw_naam")), a.street, a.postalCode, a.place, a.country, a.phone,
                        a.fax, naw.Text(n.front(), RelationsL("naw_email_adres")), naw.Text(n.front(), RelationsL("naw_ean")) };
                }
            }
        }
        progress.Step();
    }
    // Second choice, when no address gave a name: the description of the first linked location
    // that has one. It supplies the name and nothing else.
    for (int row : links.Ordered()) {
        if (!c.name.isEmpty()) {
            break;
        }
        const std::vector<int> &v = locations.RowsWhere(RelationsL("vest_nr"), links.Number(row, RelationsL("veve_vest_nr")));
        if (!v.empty()) {
            c.name = locations.Text(v.front(), RelationsL("vest_oms"));
        }
    }
    // Third choice: the letter texts of the first link whose first line is filled.
    for (int row : links.Ordered()) {
        if (!c.name.isEmpty()) {
            break;
        }
        if (!links.Text(row, RelationsL("veve_naw_tbv_brf_1")).trimmed().isEmpty()) {
            c.name = links.Text(row, RelationsL("veve_naw_tbv_brf_1"));
            c.street = links.Text(row, RelationsL("veve_naw_tbv_brf_2"));
            c.place = links.Text(row, RelationsL("veve_naw_tbv_brf_3"));
            c.email = links.Text(row, RelationsL("veve_naw_tbv_brf_4"));
        }
    }
    // Last resort, so that the company name is not overwritten with a blank.
    if (c.name.isEmpty()) {
        c.name = RelationsL("Priva Order-Assist Kweker");
    }
    // Without a grower number at FloraHolland the number stays unknown (0):
    // the number client keeps the one it has.
    if (!fh.isEmpty()) {
        m.SetFirstFhGrowerNumber(int(fh.first()));
    }

    TTakeOverTable company(m, RelationsL("BEDRF"));
    {
        TDbfTb &table = company.Table();
        TIndexScope order(table, 0);
        const int numberField = company.Field(RelationsL("BDNR"));
        // Leaves the table standing on the current company's record, or at the end when there is
        // none. In that case no company record is added and the texts found above go unused.
        for (table.First(); !table.Eof(); table.Next()) {
            if (table.GetFieldPadded(numberField) == CurrentCompanyNumber) {
                break;
            }
        }
        if (!table.Eof()) {
            m.LogLine(QStringLiteral("Bedrijf %1 is gevonden.").arg(CurrentCompanyNumber));
            if (company.Edit()) {
                m.LogLine(RelationsL("Bedrijf wordt gewijzigd."));
                company.Set(RelationsL("BDNAAM"), c.name);
                company.Set(RelationsL("BDADRES"), c.street);
                company.Set(RelationsL("BDPSTCD"), c.postalCode);
                company.Set(RelationsL("BDPLAATS"), c.place);
                company.Set(RelationsL("BDTELEF"), c.phone);
                company.Set(RelationsL("BDFXS"), c.fax);
                company.Set(RelationsL("BDEML"), c.email);
                company.Set(RelationsL("BDEAN"), c.ean);
                // A grower number the export does not give keeps the stored one.
                for (const auto &[field, list] : { std::pair{ "BDAANNRN", &fh }, std::pair{ "BDAANNRA", &vba },
                         std::pair{ "BDAANNRVON", &von } }) {
                    // The first number in link order is the one stored. The pairs hold pointers,
                    // so the lists are not copied.
                    if (!list->isEmpty()) {
                        company.SetBlankZero(RelationsL(field), double(list->first()), 0);
                    }
                }
                const TTakeOverFolders &f = m.Folders();
                company.Set(RelationsL("BDEDIVDIR"), f.send);
                company.Set(RelationsL("BDEDIODIR"), f.receive);
                company.Set(RelationsL("BDIMP"), f.import);
                company.Set(RelationsL("BDRDIREXPB"), f.exportFolder);
                // Field 53 as the delivery-note number client reads it. A
                // password the export does not give keeps the stored one; one
                // longer than the field is not stored cut (it would never
                // log in): the stored one stays and the run counts an error.
                const QString password = m.LetterNumberPassword();
                if (password.size() > company.Width(RelationsL("BDVELD053"))) {
                    ++errors;
                    m.LogLine(QStringLiteral("Wachtwoord ophalen briefnummers van %1 tekens past niet in de "
                                             "bedrijfsgegevens (ten hoogste %2 tekens). Niet overgenomen.")
                                  .arg(password.size())
                                  .arg(company.Width(RelationsL("BDVELD053"))));
                } else if (!password.isEmpty()) {
                    company.Set(RelationsL("BDVELD053"), password);
                }
                m.LogLine(RelationsL("Bedrijf wordt gepost."));
                m.LogLine(RelationsL("Bedrijf is gepost."));
                // Logged but not added to errors here: the failure is already in company.Errors(),
                // which is added below, and would count twice.
                if (company.Apply() != 0) {
                    m.LogLine(QStringLiteral("Fout bij opslaan bedrijf %1 - %2").arg(CurrentCompanyNumber, c.name));
                } else {
                    m.LogLine(RelationsL("Bedrijf is opgeslagen."));
                }
            }
        }
    }
    errors += company.Errors();

    // The test is per auction. One grower number at FH and another at VBA does not count as
    // several growers; two numbers at FH do.
    if (fh.size() > 1 || vba.size() > 1 || von.size() > 1) {
        TTakeOverTable &r = t.relations;
        // A grower relation is known by its grower number at its auction
        // (the admin field of that auction), or by its name at an auction
        // without one.
        const auto growerKey = [](const QString &adminField, const QString &admin, const QString &name) -> QString {
            // The prefix keeps names and numbers apart, and the field name keeps equal numbers at
            // different auctions apart: number 123 gives "RLADMFH:123" at one and "RLADMVON:123"
            // at another.
            if (adminField.isEmpty()) {
                return RelationsL("naam:") + NameKey(name);
            }
            // Trimmed because the stored number can carry padding blanks, while the number from
            // the link is plain digits.
            return adminField + RelationsL(":") + admin.trimmed();
        };
        // These are the four field names that AdminField can return. A field added there has to be
        // added here as well, or growers stored under it would not be recognised.
        const QStringList adminFields = { RelationsL("RLADMFH"), RelationsL("RLADMVBA"), RelationsL("RLADMVL"), RelationsL("RLADMVON") };
        QHash<QString, QString> existing;
        {
            TDbfTb &table = r.Table();
            TIndexScope order(table, 0);
            const int number = r.Field(RelationsL("RLNR"));
            for (table.First(); !table.Eof(); table.Next()) {
                // Relations of another type are ignored, so a buyer with the same name or number
                // does not stop a grower from being added.
                if (r.Get(RelationsL("RLTYPE")).trimmed() != QLatin1String("ZAV")) {
                    continue;
                }
                // Each grower relation is entered under its name as well as under each filled
                // admin number, because a link may be looked up either way. For equal keys the
                // last record in table order wins.
                existing.insert(growerKey(QString(), QString(), r.Get(RelationsL("RLNAAM"))), table.GetFieldPadded(number));
                for (const QString &field : adminFields) {
                    if (!r.Get(field).trimmed().isEmpty()) {
                        existing.insert(growerKey(field, r.Get(field), QString()), table.GetFieldPadded(number));
                    }
                }
            }
        }
        for (int row : links.Ordered()) {
            if (m.Aborted()) {
                break;
            }
            const TAuctionCode auction = AuctionFromPrivaNumber(links.Text(row, RelationsL("veve_veil_nr")));
            const QString name = links.Text(row, RelationsL("veve_naw_tbv_brf_1"));
            const qint64 growerNumber = links.Number(row, RelationsL("veve_kwek_nr"));
            {
                const QString adminField = AdminField(auction, true);
                // Number 0 is stored as blank and could not be found again, so such a grower is
                // looked up by name. A grower with number 45 at VBA location "R" is looked up as
                // "RLADMVL:45"; with number 0, as "naam:" and the name.
                const bool byNumber = !adminField.isEmpty() && growerNumber != 0;
                const QString key = growerKey(byNumber ? adminField : QString(),
                    byNumber ? QString::number(growerNumber) : QString(), name.left(r.Width(RelationsL("RLNAAM"))));
                if (const auto known = existing.constFind(key); known != existing.constEnd()) {
                    m.LogLine(QStringLiteral("Aanvoerder %1 bij veiling %2 niet ingelezen. Bestaat al als relatie %3.")
                                  .arg(growerNumber)
                                  .arg(auction.code.trimmed() + auction.location.trimmed(), known.value().trimmed()));
                    continue;
                }
            }
            const QString relation = NextRelationNumber(m, t);
            r.Append();
            r.Set(RelationsL("RLNR"), relation);
            // The search code is the name without its blanks, in capitals: "De Tuin" gives
            // "DETUIN".
            r.Set(RelationsL("RLZCODE"), QString(name).remove(QLatin1Char(' ')).toUpper());
            r.Set(RelationsL("RLNAAM"), name);
            r.Set(RelationsL("RLADRES"), links.Text(row, RelationsL("veve_naw_tbv_brf_2")));
            r.Set(RelationsL("RLPLTS"), links.Text(row, RelationsL("veve_naw_tbv_brf_3")));
            r.Set(RelationsL("RLLAND"), links.Text(row, RelationsL("veve_naw_tbv_brf_4")));
            // This type is what the list of existing growers selects on, so a later run depends on
            // it.
            r.Set(RelationsL("RLTYPE"), RelationsL("ZAV"));
            const QString adminField = AdminField(auction, true);
            if (!adminField.isEmpty()) {
                r.SetBlankZero(adminField, double(links.Number(row, RelationsL("veve_kwek_nr"))), 0);
            }
            // Puts "J" in RLTZB and RLTAV.
            SetRoles(r, "NNJNNJ");
            r.Set(RelationsL("RLLANDNR"), RelationsL("528"));
            r.Set(RelationsL("RLABADRES"), links.Text(row, RelationsL("veve_naw_tbv_brf_2")));
            r.Set(RelationsL("RLABPLTS"), links.Text(row, RelationsL("veve_naw_tbv_brf_3")));
            r.Set(RelationsL("RLABTEL1"), links.Text(row, RelationsL("veve_naw_tbv_brf_4")));
            r.Set(RelationsL("RLABFAX"), links.Text(row, RelationsL("veve_naw_tbv_brf_5")));
            r.Set(RelationsL("RLABEMAIL"), links.Text(row, RelationsL("veve_naw_tbv_brf_6")));
            if (r.Apply() != 0) {
                ++errors;
                m.LogLine(QStringLiteral("Fout bij opslaan aanvoerder %1 - %2").arg(relation, name));
            }
        }
        SetPackageField14(m, RelationsL("J"));
    } else {
        // The switch is written in both cases, so an export with at most one grower number per
        // auction also resets a "J" left from before.
        SetPackageField14(m, RelationsL("N"));
    }
    return errors;
}

} // namespace

// Reads the export files first and stores afterwards, in the order buyers, carriers, growers. The
// result adds up the failed records of the three steps, including failed memos, contacts and
// delivery locations.
int ImportRelations(TdmOrderAssist &m)
{
    m.LogLine(RelationsL("Begin import kopers / afleverlocaties / vervoerders / aanvoerders"));
    const TReadSet &buyers = m.ReadBuyersFile();
    if (m.Aborted()) {
        return 0;
    }
    // The result is not kept here; FillRelationFromAddress asks the module for this read set by
    // name when a relation has a delivery number.
    m.ImportExportFile(RelationsL("aflc.txt"));
    const TReadSet &carriers = m.ImportExportFile(RelationsL("verv.txt"));
    const TReadSet &links = m.ImportExportFile(RelationsL("veve.txt"));
    m.LogLine(RelationsL("Einde import kopers / afleverlocaties / vervoerders / aanvoerders"));
    // Such a run has its files read but stores no relations. It returns before the four tables are
    // opened and before any relation number is drawn.
    if (m.TransactionsOnly()) {
        return 0;
    }
    TRelationTables t(m);
    int errors = 0;
    if (!m.Aborted()) {
        errors += ImportBuyers(m, t, buyers);
    }
    if (!m.Aborted()) {
        errors += ImportCarriers(m, t, carriers);
    }
    // Tested before each step, as a stopped step returns normally with its error count. Without
    // this test a stop during the carriers would still go on to change the company record and the
    // PAKKET switch.
    if (!m.Aborted()) {
        errors += ImportGrowers(m, t, links);
    }
    m.LogLine(QStringLiteral("Einde opslaan kopers / vervoerders / aanvoerders. Aantal fouten: %1").arg(errors));
    return errors;
}
