/*
 * Answers questions about one company site from its BEDRFLOC record, and adds up the surface of
 * the current company's sites. Most accessors build a TLocationRecord for one call, which obtains
 * the table, searches on company and location together and hands out padded field texts. A failed
 * search makes those texts empty, so the accessors get their empty, false or 0 result without a
 * branch of their own. Combined keys are first cut in two by SplitCombinedKey.
 * GetLocationAuctionPrinter does no search and reads the record the caller's table stands on.
 */
#include "masters/company_locations.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "masters/system_settings.h"
#include "masters/table_use_p.h"

using masters_internal::KeyValueFor;
using masters_internal::PaddedField;
using masters_internal::TrimBoth;
using masters_internal::TTableUse;

namespace {

constexpr int kCompanyLocationsCompanyField = 1;
constexpr int kCompanyLocationsLocationField = 2;
const TKeyFields kLocationKey { 2, kCompanyLocationsCompanyField, kCompanyLocationsLocationField };
// The first number is the count of key fields, so this key matches on the company alone and finds
// its first location.
const TKeyFields kCompanyPart { 1, kCompanyLocationsCompanyField };

// The location's record for one accessor call.
class TLocationRecord {
public:
    TLocationRecord(TDbfTb *table, const QString &companyNumber, const QString &locationCode,
        QObject *owner = nullptr)
        : m_use(owner, table ? table : SharedSettingsTable(TableIdBEDRFLOC), TableIdBEDRFLOC)
    {
        if (!m_use) {
            return;
        }
        const QString company = KeyValueFor(*m_use.Table(), kCompanyLocationsCompanyField, companyNumber);
        const QString location = KeyValueFor(*m_use.Table(), kCompanyLocationsLocationField, locationCode);
        // If either key value is empty there is no search and the record counts as not found.
        if (!company.isEmpty() && !location.isEmpty()) {
            const QString values[2] = { company, location };
            m_found = m_use->FindKeyFields(values, kLocationKey);
        }
    }

    bool Found() const { return m_found; }
    // Testing m_found first also keeps the table from being dereferenced when it could not be
    // opened.
    QString Field(int n) const { return m_found ? PaddedField(*m_use.Table(), n) : QString(); }

private:
    TTableUse m_use;
    bool m_found = false;
};

// Splits a combined key by the field widths of the table's key.
void SplitCombinedKey(
    TDbfTb *table, const QString &combinedKey, QString &company, QString &location)
{
    TTableUse use(nullptr, table ? table : SharedSettingsTable(TableIdBEDRFLOC), TableIdBEDRFLOC);
    // These widths serve when the table cannot be opened or has fewer than two fields. With 3 and
    // 5, "001   12" splits into "001" and "   12"; the blanks stay, as location numbers are stored
    // right-aligned.
    int companyWidth = 3;
    int locationWidth = 5;
    if (use && use->FieldCount() >= kCompanyLocationsLocationField) {
        companyWidth = use->FieldSize(kCompanyLocationsCompanyField);
        locationWidth = use->FieldSize(kCompanyLocationsLocationField);
    }
    company = combinedKey.left(companyWidth);
    location = combinedKey.mid(companyWidth, locationWidth);
}

} // namespace

bool GetExternalLocationFax(TDbfTb *table, const QString &combinedKey, QString &fax)
{
    // Cleared before the search, so a missing location does not leave the caller's old number in
    // place.
    fax.clear();
    QString company;
    QString location;
    SplitCombinedKey(table, combinedKey, company, location);
    const TLocationRecord record(table, company, location);
    if (!record.Found()) {
        return false;
    }
    // A location that is not external still returns true; only the empty fax tells the caller so.
    if (record.Field(9) == QLatin1String("J")) {
        fax = record.Field(8);
    }
    return true;
}

bool IsProductionLocation(TDbfTb *table, const QString &companyNumber, const QString &locationCode)
{
    return TLocationRecord(table, companyNumber, locationCode).Field(10) == QLatin1String("J");
}

QString GetLocationPrinter(TDbfTb *table, const QString &combinedKey)
{
    QString company;
    QString location;
    SplitCombinedKey(table, combinedKey, company, location);
    return TLocationRecord(table, company, location).Field(11);
}

QString GetLocationAuctionPrinter(TDbfTb *table, const QString &auctionCode)
{
    if (table == nullptr || !table->Active() || table->Eof()) {
        return QString();
    }
    // "FH    " and "FH" select the same field.
    const QString code = TrimRightSpaces(auctionCode);
    // 0 stays for an unknown auction and gives an empty text.
    int field = 0;
    if (code == QLatin1String("FH")) {
        field = 12;
    } else if (code == QLatin1String("VBA")) {
        field = 13;
    } else if (code == QLatin1String("VON")) {
        field = 14;
    } else if (code == QLatin1String("VRM")) {
        field = 20;
    }
    return field == 0 ? QString() : PaddedField(*table, field);
}

QString GetNearestCompanyLocation(
    TDbfTb *table, const QString &companyNumber, const QString &locationCode)
{
    // Only a location that exists is an answer; nothing is prepared in the
    // table for one that does not.
    return TLocationRecord(table, companyNumber, locationCode).Field(kCompanyLocationsLocationField);
}

QString GetCompanyLocationName(
    TDbfTb *table, const QString &companyNumber, const QString &locationCode)
{
    return TrimBoth(TLocationRecord(table, companyNumber, locationCode).Field(3));
}

QString GetCompanyLocationEan(
    TDbfTb *table, const QString &companyNumber, const QString &locationCode)
{
    return TrimBoth(TLocationRecord(table, companyNumber, locationCode).Field(18));
}

double GetCompanyLocationSurface(
    TDbfTb *table, const QString &companyNumber, const QString &locationCode)
{
    return TextToFloat(TLocationRecord(table, companyNumber, locationCode).Field(15));
}

QString GetCompanyLocationTemplateOrder(
    TDbfTb *table, const QString &companyNumber, const QString &locationCode)
{
    return TLocationRecord(table, companyNumber, locationCode).Field(19);
}

double GetCompanySurfaceTotal(QObject *owner, TDbfTb *table)
{
    TTableUse use(owner, table ? table : SharedSettingsTable(TableIdBEDRFLOC), TableIdBEDRFLOC);
    if (!use) {
        return 0;
    }
    const QString company = KeyValueFor(*use.Table(), kCompanyLocationsCompanyField, CurrentCompanyNumber);
    if (company.isEmpty()) {
        return 0;
    }
    const QString values[1] = { company };
    // The result needs no check: the loop tests field 1 itself and ends at once when the cursor is
    // at the end or on another company.
    use->FindKeyFields(values, kCompanyPart);
    double total = 0;
    for (; !use->Eof() && PaddedField(*use.Table(), kCompanyLocationsCompanyField) == company; use->Next()) {
        // Surfaces of 100, blank and 250.5 add up to 350.5.
        total += TextToFloat(PaddedField(*use.Table(), 15));
    }
    return total;
}
