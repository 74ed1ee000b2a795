/*
 * Looks up currencies and their dated exchange rates, and saves the rate lines of one currency as
 * a set. A routine works on the table it is given or on one that TTableUse supplies, and brings
 * the currency code to the width of the key field, because records are compared by their padded
 * text. A seek may stop on a neighbouring record, so what it found is compared again before use.
 * TCurrencyRates remembers the sort dates that Load read; Save needs them to know which records
 * have lost their line, so Load comes first on the same object.
 */
#include "logistics/currencies.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"

#include <algorithm>

using table_use::TTableUse;

namespace {

namespace r = rate_fields;

// Currency before date keeps the records of one currency together with their dates ascending;
// stepping one record back in GetExchangeRate relies on that.
const TKeyFields kRateKey { 2, r::kCurrency, r::kSortDate };

// Both pads and cuts to the field width, so that the result can be compared directly with
// GetFieldPadded. In a field of 3 characters "DM" becomes "DM ".
QString CurrencyKey(const TDbfTb &table, const QString &currency)
{
    return PadRight(TrimRightSpaces(currency), std::uint16_t(table.FieldSize(r::kCurrency)), QLatin1Char(' '))
        .left(table.FieldSize(r::kCurrency));
}

QString CurrencyField(TDbfTb *table, const QString &currency, int field)
{
    TTableUse use(nullptr, table, TableIdVALUTA);
    if (!use || IsBlank(currency)) {
        return QString();
    }
    const QString key = table_use::KeyValueFor(*use.Table(), currency_fields::kCode, currency);
    if (key.isEmpty()) {
        return QString();
    }
    const QString values[1] = { key };
    // The code is compared again after the seek, so a neighbouring record cannot supply its text
    // for an unknown currency.
    if (!use->FindKeyValues(values) || use->GetFieldPadded(currency_fields::kCode) != key) {
        return QString();
    }
    return use->GetFieldPadded(field);
}

} // namespace

void GetExchangeRate(TDbfTb *table, double &rate, double &rate2, const QString &dateYmd,
    const QString &currency)
{
    if (IsBlank(currency)) {
        return;
    }
    // From here on each early return leaves 1.0 and 1.0, the answer for a currency without a rate
    // by that date.
    rate = 1.0;
    rate2 = 1.0;
    TTableUse use(nullptr, table, TableIdKOERS);
    if (!use) {
        return;
    }
    TDbfTb &rates = *use.Table();
    const QString code = CurrencyKey(rates, currency);
    const QString date = dateYmd.trimmed().left(8);
    // The seek stands on the first record of the date or after it: that
    // record when it is of the date, else the one before it.
    const QString key[2] = { code, PadRight(date, std::uint16_t(rates.FieldSize(r::kSortDate)), QLatin1Char(' ')) };
    const bool exact = rates.FindKeyFields(key, kRateKey);
    // With rates of 20240101 and 20240301 and 20240215 asked, the seek stands on 20240301 and
    // Prior goes back to 20240101. Past the end of the table there is no record to step back from,
    // so the last one is taken.
    if (!exact || rates.GetFieldPadded(r::kSortDate).trimmed() != date) {
        if (rates.Eof()) {
            rates.Last();
        } else {
            rates.Prior();
        }
        // Both ends at once means an empty table.
        if (rates.Bof() && rates.Eof()) {
            return;
        }
        // Prior found nothing before the first record, and that record is later than the date
        // asked.
        if (rates.Bof() && rates.GetFieldPadded(r::kSortDate).trimmed() > date) {
            return;
        }
    }
    // The step back can land in the currency that sorts before this one; its rate must not be
    // used.
    if (rates.GetFieldPadded(r::kCurrency) != code) {
        return;
    }
    const QString found = rates.GetFieldPadded(r::kSortDate).trimmed();
    // Text comparison orders these dates correctly because they are written "yyyymmdd".
    if (found.isEmpty() || found > date) {
        return;
    }
    rate = TextToFloat(rates.GetFieldPadded(r::kRate));
    rate2 = TextToFloat(rates.GetFieldPadded(r::kRate2));
}

void CurrencyDescription(TDbfTb *table, const QString &currency, QString &text)
{
    text = CurrencyField(table, currency, currency_fields::kDescription);
}

void CurrencyExportCode(TDbfTb *table, const QString &currency, QString &text)
{
    text = CurrencyField(table, currency, currency_fields::kExportCode);
}

QString CurrencyReferenceList()
{
    // Table and field alternate in one comma list: AANB field 9, FEORD field 13 and so on.
    return QStringLiteral("AANB,9,FEORD,13,ORDER,12,RELATIE,14,SBLNK,12");
}

TCurrencyRates::TCurrencyRates(QString currency) : m_currency(std::move(currency)) { }

std::vector<TRateLine> TCurrencyRates::Load(TDbfTb *table)
{
    m_loaded.clear();
    std::vector<TRateLine> lines;
    TTableUse use(nullptr, table, TableIdKOERS);
    if (!use || IsBlank(m_currency)) {
        return lines;
    }
    TDbfTb &rates = *use.Table();
    const QString code = CurrencyKey(rates, m_currency);
    const QString key[1] = { code };
    // The result of the seek is not needed: the loop tests the currency of the record it stands
    // on, and runs zero times when there is none.
    rates.FindKeyFields(key, TKeyFields { 1, r::kCurrency });
    while (!rates.Eof() && rates.GetFieldPadded(r::kCurrency) == code) {
        TRateLine line;
        line.dateText = rates.GetFieldPadded(r::kDateText);
        line.rate = rates.GetFieldPadded(r::kRate);
        line.rate2 = rates.GetFieldPadded(r::kRate2);
        line.sortDate = rates.GetFieldPadded(r::kSortDate);
        m_loaded.push_back(line.sortDate);
        lines.push_back(std::move(line));
        rates.Next();
    }
    // The index runs from the oldest date up, the window shows the newest first.
    std::reverse(lines.begin(), lines.end());
    return lines;
}

void TCurrencyRates::Save(TDbfTb *table, std::vector<TRateLine> &lines)
{
    TTableUse use(nullptr, table, TableIdKOERS);
    if (!use) {
        // The readers fall back on defaults without a table; a save must not pass for done, so it
        // throws.
        throw std::runtime_error("KOERS");
    }
    TDbfTb &rates = *use.Table();
    const QString code = CurrencyKey(rates, m_currency);
    // Starts as all loaded dates and loses each one that is written; what remains has no line any
    // more. A line loaded as 20240301 and retyped to 2 March writes 20240302, so 20240301 stays in
    // the list and its record is deleted.
    std::vector<QString> stale = m_loaded;
    for (TRateLine &line : lines) {
        if (IsBlank(line.rate) || IsBlank(line.dateText)) {
            // A line whose rate or date was emptied is not written, so its loaded record stays
            // stale and is deleted below.
            continue;
        }
        const QString sortDate = DateTextToYmd(line.dateText);
        TStrList values;
        values.Put(r::kCurrency, code);
        values.Put(r::kSortDate, sortDate);
        values.Put(r::kRate, line.rate);
        values.Put(r::kRate2, line.rate2);
        values.Put(r::kDateText, line.dateText);
        rates.SaveListByKey(values, rates.FieldCount(), kRateKey);
        line.sortDate = sortDate;
        stale.erase(std::remove(stale.begin(), stale.end(), sortDate), stale.end());
    }
    for (const QString &sortDate : stale) {
        const QString key[2] = { code, sortDate };
        // The record may have gone since Load, so it is blanked only when currency and date both
        // still match.
        if (rates.FindKeyFields(key, kRateKey) && rates.GetFieldPadded(r::kCurrency) == code
            && rates.GetFieldPadded(r::kSortDate) == sortDate) {
            rates.EditWithRetry(3000);
            rates.BlankRecord();
        }
    }
    m_loaded.clear();
    for (const TRateLine &line : lines) {
        // A skipped line can still carry the sort date of its deleted record, hence the test of
        // rate and date as well.
        if (!line.sortDate.isEmpty() && !IsBlank(line.rate) && !IsBlank(line.dateText)) {
            m_loaded.push_back(line.sortDate);
        }
    }
}

void TCurrencyRates::DeleteAll(TDbfTb *table)
{
    TTableUse use(nullptr, table, TableIdKOERS);
    // A blank currency stops here; it would otherwise become a key of spaces.
    if (!use || IsBlank(m_currency)) {
        return;
    }
    const QString key[1] = { CurrencyKey(*use.Table(), m_currency) };
    use->BlankRecordsWithKey(key, TKeyFields { 1, r::kCurrency });
    m_loaded.clear();
}

QString RateCellText(const QString &text, int width)
{
    if (IsBlank(text)) {
        return QString();
    }
    // A decimal comma is what a Dutch keyboard gives: it reads as the point.
    QString number = text.trimmed();
    // "1,25" is read as 1.25 and stored as "1.25000000". A text that already holds a point keeps
    // its commas.
    if (!number.contains(QLatin1Char('.'))) {
        number.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    return FormatFixed(TextToFloat(number), width, 8);
}

QString RateDateCellText(const QString &text, int width)
{
    if (IsBlank(text)) {
        return QString();
    }
    QString date = TrimLeftSpaces(TrimRightSpaces(text));
    if (NormalizeDateText(date)) {
        return date;
    }
    return DateToText(width, WorkingDate);
}
