/*
 * Turns the export files for products, auction groups, packaging and cultivations into records of
 * PROD, PRDSRT, VEILGRP, FUST, TEELT, PRDTLT and TLTFASE. Each conversion reads its files into
 * read sets, collects the keys its target table holds already, appends the records whose key is
 * new and returns the number of errors. The keys work only when built in the exact padded form the
 * setters store, so a key and the setter for its field must change together. The auction groups
 * conversion also writes group codes into existing PROD records, so the products have to be stored
 * before it runs.
 */
#include "takeover/products_takeover.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "products/vbn_products.h"
#include "takeover/code_conversions.h"
#include "takeover/order_assist_module.h"

#include <QSet>

namespace {

QString L(const char *text) { return QString::fromLatin1(text); }

// The values a table holds in one field, as stored (padded).
QSet<QString> StoredValues(TTakeOverTable &target, const QString &field)
{
    QSet<QString> values;
    TDbfTb &table = target.Table();
    TIndexScope order(table, 0);
    // Resolved once before the walk; a field name the table lacks throws here.
    const int n = target.Field(field);
    for (table.First(); !table.Eof(); table.Next()) {
        // Padded values keep the alignment: 12 right-aligned in a field of 6 is held as "    12",
        // so a caller has to look it up in that form and not as "12".
        values.insert(table.GetFieldPadded(n));
    }
    return values;
}

// The keys a table holds over several fields, each field as stored (padded)
// and the fields joined with a separator no field holds.
QSet<QString> StoredKeys(TTakeOverTable &target, const QStringList &fields)
{
    QSet<QString> keys;
    TDbfTb &table = target.Table();
    TIndexScope order(table, 0);
    std::vector<int> numbers;
    for (const QString &field : fields) {
        // The order of the fields becomes the order of the key's parts; KeyOf must be given the
        // same fields in the same order.
        numbers.push_back(target.Field(field));
    }
    for (table.First(); !table.Eof(); table.Next()) {
        QStringList parts;
        for (int n : numbers) {
            parts << table.GetFieldPadded(n);
        }
        keys.insert(parts.join(QChar(0x1f)));
    }
    return keys;
}

// A key as StoredKeys gives it, from the texts a record would get: each cut
// or padded on the right to its field's width.
QString KeyOf(TTakeOverTable &target, const std::vector<std::pair<const char *, QString>> &fields)
{
    QStringList parts;
    for (const auto &[field, text] : fields) {
        const int width = target.Width(QString::fromLatin1(field));
        // With a width of 4, "ab" becomes "ab  " and "abcde" becomes "abcd". For a right-aligned
        // field the caller pads on the left first, as this step only fills on the right.
        parts << PadRight(text.left(width), std::uint16_t(width), QLatin1Char(' '));
    }
    return parts.join(QChar(0x1f));
}

// The text SetBlankZero stores for a whole number; blank when it does not
// fit (SetBlankZero then leaves the field blank too).
QString BlankZeroText(TTakeOverTable &target, const QString &field, qint64 value)
{
    try {
        // Zero gives spaces. A number too wide throws, and the empty text returned then is filled
        // up to spaces by KeyOf, so the key equals that of the blank field in the table.
        return FormatFixedBlankZero(double(value), target.Width(field), 0);
    } catch (const EInvalidNumber &) {
        return QString();
    }
}

// Sets a field of PAKKET's first record (the package switches).
void SetPackageSwitch(TdmOrderAssist &m, int field)
{
    TDbfTb &package = m.Table(L("PAKKET"));
    TIndexScope order(package, 0);
    package.First();
    // An empty table is only logged: the conversion that asked for the switch goes on and its
    // error count stays as it was.
    if (package.Eof()) {
        m.LogLine(QStringLiteral("Schakelaar %1 niet gezet: de pakkettabel is leeg.").arg(field));
        return;
    }
    package.EditWithRetry(5000);
    package.SetFieldText(field, L("J"));
    package.Post();
}

QString YesNo(bool yes) { return yes ? L("J") : L("N"); }

} // namespace

// The product kind follows from the first character of the VBN group after trimming: " 203" gives
// "2" and so "K".
QString ProductKindOfVbnGroup(const QString &group)
{
    const QString first = group.trimmed().left(1);
    if (first == QLatin1String("1")) {
        return L("S");
    }
    if (first == QLatin1String("2")) {
        return L("K");
    }
    if (first == QLatin1String("3")) {
        return L("T");
    }
    // Any other first character ends here, and so does an empty group, which is what a product
    // without a VBN group has.
    return L("O");
}

// Finds the PROD field that holds the group code for an auction, a location and one of the columns
// "ngp", "gp" and "gpp". "FH    " with "B" and "gp" gives PRVGGFHBL. The auction code must come
// padded to six characters, as in the table below; "FH" alone matches no row.
QString AuctionGroupField(const QString &auctionCode, const QString &location, const QString &column)
{
    struct TRow {
        const char *code;
        const char *location; // nullptr: any location
        const char *ngp, *gp, *gpp;
    };
    static const TRow rows[] = {
        { "FH    ", "N", "PRVGFHNLD", "PRVGGFHNLD", "PRVGGPFHNL" },
        { "FH    ", "B", "PRVGFHBL", "PRVGGFHBL", "PRVGGPFHBL" },
        { "FH    ", "R", "PRVGFHRBR", "PRVGGFHRBG", "PRVGGPFHRB" },
        { "FH    ", "E", "PRVGFHEEL", "PRVGGFHEEL", "PRVGGPFHEE" },
        { "FH    ", "Z", "PRVGFHGRB", "PRVGGFHGRB", "PRVGGPFHGR" },
        { "VBA   ", "A", "PRVGVBAAAL", "PRVGGVBAAA", "PRVGGPVBAA" },
        { "VBA   ", "V", "PRVGVBAVL", "PRVGGVBAVL", "PRVGGPVBAV" },
        { "VON   ", nullptr, "PRVGBEM", "PRVGGBEM", "PRVGGPBEM" },
    };
    for (const TRow &row : rows) {
        // A row without a location matches on the auction code alone, so "VON   " gives the same
        // fields for every location, while "VBA   " with "R" matches nothing.
        if (auctionCode != QLatin1String(row.code) || (row.location && location != QLatin1String(row.location))) {
            continue;
        }
        if (column == QLatin1String("ngp")) {
            return L(row.ngp);
        }
        if (column == QLatin1String("gp")) {
            return L(row.gp);
        }
        if (column == QLatin1String("gpp")) {
            return L(row.gpp);
        }
    }
    // Empty means there is no field for this combination; the caller must test for it, because
    // setting a field by an unknown name throws.
    return QString();
}

// Stores each product whose number PROD does not have yet, with its characteristics: positions 1
// to 4 go into the product record, others become records of PRDSRT. The result counts the errors
// of both tables.
int ImportProducts(TdmOrderAssist &m)
{
    m.LogLine(L("Begin import producten"));
    const TReadSet &products = m.ImportExportFile(L("prod.txt"));
    const TReadSet &sorts = m.ImportExportFile(L("psor.txt"));
    m.LogLine(L("Einde import producten"));
    TTakeOverTable prod(m, L("PROD"));
    TTakeOverTable extra(m, L("PRDSRT"));
    // A product the grower has already keeps its own description, codes and
    // prices: a second run must neither add it again nor overwrite it.
    QSet<QString> existing = StoredValues(prod, L("PRNR"));
    m.LogLine(QStringLiteral("Begin opslaan %1 producten").arg(products.Count()));
    TConversionProgress progress(m, L("opslaan producten"), products.Count());
    const int searchWidth = prod.Width(L("PRZCODE"));
    for (int row : products.Ordered()) {
        // A cancel stops before the next product; what was stored stays, and the closing line and
        // the count still follow.
        if (m.Aborted()) {
            break;
        }
        const qint64 number = products.Number(row, L("prod_nr"));
        // The same right-aligned form SetFixed gives PRNR below, so that the lookup in the stored
        // values can match.
        const QString key = PadLeft(QString::number(number), std::uint16_t(prod.Width(L("PRNR"))), QLatin1Char(' '));
        if (existing.contains(key)) {
            m.LogLine(QStringLiteral("Product %1 niet ingelezen. Bestaat al.").arg(number));
            progress.Step();
            continue;
        }
        // Noted before the record is posted, so a number that occurs twice in the export file is
        // stored once and the second is logged as existing.
        existing.insert(key);
        prod.Append();
        prod.SetFixed(L("PRNR"), double(number), 0);
        prod.SetBlankZero(L("PRVCODE"), double(number), 0);
        prod.Set(L("PROMS"), products.Text(row, L("prod_oms")));
        // Cut first and stripped of trailing spaces after, as the cut itself can end on a space:
        // at a width of 5, "Roos rood" becomes "Roos ", then "Roos", and is stored as "ROOS".
        QString search = products.Text(row, L("prod_trefnaam")).left(searchWidth);
        while (search.endsWith(QLatin1Char(' '))) {
            search.chop(1);
        }
        prod.Set(L("PRZCODE"), search.toUpper());
        prod.Set(L("PRZICHTB"), YesNo(products.Text(row, L("prod_in_zoeklijst_jn")) == QLatin1String("1")));
        for (int r : sorts.RowsWhere(L("psor_prod_nr"), number)) {
            const qint64 position = WholeNumberItem(sorts.Text(r, L("psor_volgnr")));
            const QString code = CharacteristicCode(sorts.Text(r, L("psor_skde_c")), sorts.Number(r, L("psor_skde_i")));
            // A code cut to its field would be another characteristic.
            if (position >= 1 && position <= 4) {
                // Position 2 goes to PRS2CD. A code wider than the field leaves it as it is and
                // counts as an error, but the product is still stored.
                prod.SetWhole(QStringLiteral("PRS%1CD").arg(position), code);
            } else if (extra.Fits(L("PSSORT"), code)) {
                // PRDSRT is a table of its own, so posting here leaves the PROD record open for
                // its remaining fields. The position itself is not kept; the product number in key
                // ties the record to its product.
                extra.Append();
                extra.Set(L("PSPRODNR"), key);
                extra.Set(L("PSSORT"), code);
                extra.Apply();
            }
        }
        QString group;
        try {
            // The product number serves as the VBN code, right-aligned in 6: 12345 is looked up as
            // " 12345". From seven digits on the formatting throws, group stays empty and the kind
            // becomes "O".
            group = GetVbnProductGroup(&m.Table(L("VBNPROD")), FormatFixedBlankZero(double(number), 6, 0));
        } catch (const EInvalidNumber &) {
            // A number wider than a VBN code has no VBN group.
        }
        prod.Set(L("PROSRT"), ProductKindOfVbnGroup(group));
        prod.Apply();
        progress.Step();
    }
    const int errors = prod.Errors() + extra.Errors();
    m.LogLine(QStringLiteral("Einde opslaan producten. Aantal fouten: %1").arg(errors));
    return errors;
}

// Works in two passes: first the groups themselves into VEILGRP, then the group codes into the
// fields of the products that belong to them. Products that PROD does not hold are passed over.
int ImportPrivaAuctionGroups(TdmOrderAssist &m)
{
    m.LogLine(L("Begin import veilgroepen"));
    const TReadSet &groups = m.ImportExportFile(L("vgrp.txt"));
    const TReadSet &groupProducts = m.ImportExportFile(L("vgrpprod.txt"));
    m.LogLine(L("Einde import veilgroepen"));
    TTakeOverTable auctionGroups(m, L("VEILGRP"));
    TTakeOverTable prod(m, L("PROD"));
    const int codeWidth = auctionGroups.Width(L("VLGRCD"));
    QSet<QString> existing;
    {
        TDbfTb &table = auctionGroups.Table();
        TIndexScope order(table, 0);
        const int auction = auctionGroups.Field(L("VLVEILNG"));
        const int code = auctionGroups.Field(L("VLGRCD"));
        for (table.First(); !table.Eof(); table.Next()) {
            // Both parts have their full field width, so they can be joined without a separator.
            // The keys made below match only if auction.code has the width of VLVEILNG.
            existing.insert(table.GetFieldPadded(auction) + table.GetFieldPadded(code));
        }
    }
    m.LogLine(QStringLiteral("Begin opslaan %1 veilgroepen").arg(groups.Count()));
    // One bar covers both passes, so its total is the sum and each loop has to step once per row,
    // skipped rows included.
    TConversionProgress progress(m, L("opslaan veilgroepen"), groups.Count() + groupProducts.Count());
    for (int row : groups.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        const QString text = groups.Text(row, L("vgrp_kode"));
        // A code wider than the field is passed over, as a cut would turn it into another group's
        // code; it is not counted as an error.
        if (text.size() <= codeWidth) {
            const QString code = PadLeft(text, std::uint16_t(codeWidth), QLatin1Char(' '));
            const TAuctionCode auction = AuctionFromPrivaNumber(groups.Text(row, L("vgrp_veil_nr")));
            // The location takes no part in this key: the same group code under two locations of
            // one auction gives one VEILGRP record. The location matters only in the second pass,
            // where it picks the product field.
            if (!existing.contains(auction.code + code)) {
                existing.insert(auction.code + code);
                auctionGroups.Append();
                auctionGroups.Set(L("VLVEILNG"), auction.code);
                auctionGroups.Set(L("VLGRCD"), code);
                auctionGroups.Set(L("VLGROMS"), groups.Text(row, L("vgrp_oms")));
                auctionGroups.Apply();
            }
        }
        progress.Step();
    }
    TDbfTb &products = prod.Table();
    // FindKeyList below searches by product number through this index, so it has to stay selected
    // for the whole loop.
    TIndexScope byNumber(products, 1);
    const int numberWidth = prod.Width(L("PRNR"));
    for (int row : groupProducts.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        const QString text = groupProducts.Text(row, L("vgrpprod_vgrp_kode"));
        const qint64 number = groupProducts.Number(row, L("vgrpprod_prod_nr"));
        if (text.size() <= codeWidth && number >= 0) {
            const QString code = PadLeft(text, std::uint16_t(codeWidth), QLatin1Char(' '));
            const TAuctionCode auction = AuctionFromPrivaNumber(groupProducts.Text(row, L("vgrpprod_veil_nr")));
            // Collects the fields whose column is "1". For "FH    " at location "Z" with ngp and
            // gpp set, these are PRVGFHGRB and PRVGGPFHGR, and both get the same group code.
            QStringList fields;
            for (const char *column : { "ngp", "gp", "gpp" }) {
                const QString field = AuctionGroupField(auction.code, auction.location, L(column));
                if (!field.isEmpty()
                    && groupProducts.Text(row, QStringLiteral("vgrpprod_") + L(column)) == QLatin1String("1")) {
                    fields << field;
                }
            }
            const QString key = PadLeft(QString::number(number), std::uint16_t(numberWidth), QLatin1Char(' '));
            // Without a field to set there is no search and no lock. The search puts the table on
            // the product, and prod.Set then writes to that current record.
            if (!fields.isEmpty() && products.FindKeyList({ key })) {
                products.EditWithRetry(5000);
                for (const QString &field : fields) {
                    // Unlike the product import, this replaces what the field held, so a later row
                    // for the same product and field wins.
                    prod.Set(field, code);
                }
                products.Post();
            }
        }
        progress.Step();
    }
    // Counts the VEILGRP records only; the product updates are posted on the table directly,
    // outside Apply and its counter.
    const int errors = auctionGroups.Errors();
    m.LogLine(QStringLiteral("Einde opslaan veilgroepen. Aantal fouten: %1").arg(errors));
    return errors;
}

// Adds the packaging whose number FUST does not have yet. Numbers already there, or repeated in
// the file, are skipped without a log line and keep their stored description and price.
int ImportPackaging(TdmOrderAssist &m)
{
    m.LogLine(L("Begin import fusten"));
    const TReadSet &packaging = m.ImportExportFile(L("fust.txt"));
    m.LogLine(L("Einde import fusten"));
    TTakeOverTable fust(m, L("FUST"));
    QSet<QString> existing = StoredValues(fust, L("FSTNR"));
    m.LogLine(QStringLiteral("Begin opslaan %1 fusten").arg(packaging.Count()));
    TConversionProgress progress(m, L("opslaan fusten"), packaging.Count());
    const int width = fust.Width(L("FSTNR"));
    for (int row : packaging.Ordered()) {
        if (m.Aborted()) {
            break;
        }
        const qint64 number = packaging.Number(row, L("fust_nr"));
        const QString key = PadLeft(QString::number(number), std::uint16_t(width), QLatin1Char(' '));
        if (!existing.contains(key)) {
            existing.insert(key);
            fust.Append();
            fust.SetFixed(L("FSTNR"), double(number), 0);
            fust.Set(L("FSTOMS"), packaging.Text(row, L("fust_oms")));
            // Rounded to two decimals, half away from zero: 0.125 is stored as 0.13. A price of
            // zero leaves the field blank.
            fust.SetBlankZero(L("FSTKPRS"), packaging.Decimal(row, L("fust_prijs")), 2);
            const qint64 pieces = packaging.Number(row, L("fust_stuks_p_eenh"));
            // A negative count leaves FSTAPF unset; zero ends up blank as well, through
            // SetBlankZero.
            if (pieces >= 0) {
                fust.SetBlankZero(L("FSTAPF"), double(pieces), 0);
            }
            fust.Set(L("FSTZB"), YesNo(packaging.Text(row, L("fust_in_zoeklijst_jn")) == QLatin1String("1")));
            fust.Apply();
        }
        progress.Step();
    }
    const int errors = fust.Errors();
    m.LogLine(QStringLiteral("Einde opslaan fusten. Aantal fouten: %1").arg(errors));
    return errors;
}

// Stores cultivations, their product links and their phases. A cultivation row is checked twice,
// once for TEELT and once for PRDTLT, so a known cultivation can still gain a link: code "12" with
// products 100 and 200 gives one TEELT record, holding product 100, and two links.
int ImportCultivations(TdmOrderAssist &m)
{
    m.LogLine(L("Begin import teelten"));
    const TReadSet &cultivations = m.ImportExportFile(L("tlt.txt"));
    const TReadSet &phases = m.ImportExportFile(L("tltfase.txt"));
    m.LogLine(L("Einde import teelten"));
    TTakeOverTable teelt(m, L("TEELT"));
    TTakeOverTable phase(m, L("TLTFASE"));
    TTakeOverTable productCultivation(m, L("PRDTLT"));
    // What the grower has (his own or an earlier run's) is kept: a second
    // run must not add a cultivation, its product link or a phase again.
    QSet<QString> existingCultivations = StoredKeys(teelt, { L("TCODE") });
    QSet<QString> existingLinks = StoredKeys(productCultivation, { L("PTPR"), L("PTTLTCD") });
    QSet<QString> existingPhases = StoredKeys(phase, { L("TLFBEDRF"), L("TLFTEELT"), L("TLFIBDT") });
    const int codeWidth = teelt.Width(L("TCODE"));
    int errors = 0;
    m.LogLine(QStringLiteral("Begin opslaan %1 teelten").arg(cultivations.Count()));
    {
        // The enclosing block ends this busy display before the phases open theirs.
        TConversionProgress progress(m, L("opslaan teelten"), cultivations.Count());
        for (int row : cultivations.Ordered()) {
            if (m.Aborted()) {
                break;
            }
            const QString code = cultivations.Text(row, L("tlt_kode"));
            const qint64 location = cultivations.Number(row, L("tlt_vest_nr"));
            const qint64 product = cultivations.Number(row, L("tlt_prod_nr"));
            // Also used for the link key below, which therefore agrees with the stored PTTLTCD
            // only while that field is as wide as TCODE.
            const QString paddedCode = PadLeft(code, std::uint16_t(codeWidth), QLatin1Char(' '));
            const QString cultivationKey = KeyOf(teelt, { { "TCODE", paddedCode } });
            if (existingCultivations.contains(cultivationKey)) {
                m.LogLine(QStringLiteral("Teelt %1 niet ingelezen. Bestaat al.").arg(code));
            } else {
                existingCultivations.insert(cultivationKey);
                teelt.Append();
                teelt.SetPadded(L("TCODE"), code);
                // Without a positive location number TBLCD stays blank instead of showing a zero.
                if (location > 0) {
                    teelt.SetFixed(L("TBLCD"), double(location), 0);
                }
                teelt.Set(L("TBDRNR"), CurrentCompanyNumber);
                teelt.Set(L("TOMS"), cultivations.Text(row, L("tlt_oms")));
                teelt.Set(L("TBDTM"),
                    YearWeekDayToDateText(cultivations.Text(row, L("tlt_begin")), teelt.Width(L("TBDTM"))));
                teelt.Set(L("TEDTM"),
                    YearWeekDayToDateText(cultivations.Text(row, L("tlt_eind")), teelt.Width(L("TEDTM"))));
                teelt.SetBlankZero(L("TPRODNR"), double(product), 0);
                // Apply has already counted the refusal and logged its reason; this line adds
                // which cultivation it was.
                if (teelt.Apply() != 0) {
                    m.LogLine(QStringLiteral("Fout bij opslaan teelt %1").arg(code));
                }
            }
            // Must mirror the two setters below: the product number is blank for zero, the code
            // right-aligned. Otherwise a second run would not recognise its own links.
            const QString linkKey = KeyOf(productCultivation,
                { { "PTPR", BlankZeroText(productCultivation, L("PTPR"), product) }, { "PTTLTCD", paddedCode } });
            if (existingLinks.contains(linkKey)) {
                m.LogLine(QStringLiteral("Product-teelt met teeltcode %1 niet ingelezen. Bestaat al.").arg(code));
            } else {
                existingLinks.insert(linkKey);
                productCultivation.Append();
                productCultivation.SetBlankZero(L("PTPR"), double(product), 0);
                productCultivation.SetPadded(L("PTTLTCD"), code);
                if (productCultivation.Apply() != 0) {
                    m.LogLine(QStringLiteral("Fout bij opslaan product-teelt met teeltcode %1").arg(code));
                }
            }
            progress.Step();
        }
    }
    m.LogLine(QStringLiteral("Begin opslaan %1 teeltfasen").arg(phases.Count()));
    {
        TConversionProgress progress(m, L("opslaan teeltfasen"), phases.Count());
        for (int row : phases.Ordered()) {
            if (m.Aborted()) {
                break;
            }
            const QString code = phases.Text(row, L("tltfase_tlt_kode"));
            const QString begin = phases.Text(row, L("tltfase_begin"));
            const QDate date = YearWeekDayToDate(begin);
            // The key uses the year-first form stored in TLFIBDT, so 1 March 2004 is "20040301".
            // Without a valid date this part is blank, like the field itself, so one cultivation
            // gets at most one undated phase.
            const QString ymd = date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString();
            const QString phaseKey = KeyOf(phase,
                { { "TLFBEDRF", CurrentCompanyNumber },
                    { "TLFTEELT", PadLeft(code, std::uint16_t(phase.Width(L("TLFTEELT"))), QLatin1Char(' ')) },
                    { "TLFIBDT", ymd } });
            if (existingPhases.contains(phaseKey)) {
                m.LogLine(QStringLiteral("Teeltfase bij teelt %1 met begindatum %2 niet ingelezen. Bestaat al.")
                              .arg(code, begin));
                progress.Step();
                continue;
            }
            existingPhases.insert(phaseKey);
            phase.Append();
            phase.Set(L("TLFBEDRF"), CurrentCompanyNumber);
            phase.SetPadded(L("TLFTEELT"), code);
            phase.Set(L("TLFBDT"), YearWeekDayToDateText(begin, phase.Width(L("TLFBDT"))));
            // SetFixed writes an area of zero as "0", where SetBlankZero would leave the field
            // blank.
            phase.SetFixed(L("TLFOPP"), double(phases.Number(row, L("tltfase_oppervlakte"))), 0);
            if (date.isValid()) {
                phase.Set(L("TLFIBDT"), ymd);
            }
            if (phase.Apply() != 0) {
                m.LogLine(QStringLiteral("Fout bij opslaan teeltfase bij teelt %1 met begindatum %2").arg(code, begin));
            }
            progress.Step();
        }
    }
    // Reached after a cancel or refused records too, since both loops simply end and their errors
    // are only counted.
    SetPackageSwitch(m, 15);
    errors = teelt.Errors() + phase.Errors() + productCultivation.Errors();
    m.LogLine(QStringLiteral("Einde opslaan teelten. Aantal fouten: %1").arg(errors));
    return errors;
}
