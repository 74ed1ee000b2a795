/*
 * Looks up and maintains the administration numbers that link an auction location to a company's
 * business location. FindLink positions the table on one exact link, and the lookup and Save both
 * work on the record it leaves current. TLocationAdminNumbers keeps the codes seen by Load in
 * m_loadedCodes; Save compares the rows with them to find the links that were removed. Load must
 * therefore run before Save on the same object, or removed links stay in the table.
 */
#include "logistics/location_admin_numbers.h"

#include "core/general/text_functions.h"
#include "core/lists.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"

using table_use::PaddedField;
using table_use::TTableUse;
namespace laf = location_admin_fields;

namespace {

// The field order must match the key array in FindLink, which also checks these fields as numbers
// 1 to 4.
const TKeyFields kFullKey { 4, laf::kAuction, laf::kLocation, laf::kCompany, laf::kBusinessLocation };

// A key text in the stored form of its field: left-aligned character codes,
// right-aligned numbers (the business-location code is a number).
QString Stored(const TDbfTb &table, int field, const QString &value)
{
    const int width = table.FieldSize(field);
    if (field == laf::kBusinessLocation || field == laf::kCompany) {
        return value.trimmed().rightJustified(width, QLatin1Char(' '), true);
    }
    return value.leftJustified(width, QLatin1Char(' '), true);
}

// A successful search is not taken as an exact match: the four fields are compared again in stored
// form, so true means that the current record is this very link. Save relies on that before it
// overwrites or blanks the record.
bool FindLink(TDbfTb &t, const QString &auction, const QString &location, const QString &company,
    const QString &code)
{
    const QString key[4] = { Stored(t, laf::kAuction, auction), Stored(t, laf::kLocation, location),
        Stored(t, laf::kCompany, company), Stored(t, laf::kBusinessLocation, code) };
    if (!t.FindKeyFields(key, kFullKey)) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (PaddedField(t, i + 1) != key[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool LookupAdministrationNumber(TDbfTb *table, const QString &auctionCode, const QString &location,
    const QString &company, const QString &businessLocation, QString &number)
{
    // Cleared first, so the caller gets an empty number whenever the answer is false.
    number.clear();
    TTableUse use(nullptr, table, TableIdLOCBLOC);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope index(t, location_admin_indexes::kKey);
    if (!FindLink(t, auctionCode, location, company, businessLocation)) {
        return false;
    }
    number = TrimRightSpaces(PaddedField(t, laf::kAdminNumber));
    return true;
}

// The item holds no company, so edits of one location by different companies share it. The codes
// are joined as passed, so callers must pad them alike to get the same item.
QString LocationAdminLockItem(const QString &auctionCode, const QString &location)
{
    return QStringLiteral("LOCBLOC:") + auctionCode + location;
}

TLocationAdminNumbers::TLocationAdminNumbers(
    const QString &auctionCode, const QString &location, const QString &company)
    : m_auction(auctionCode)
    , m_location(location)
    , m_company(company)
{
}

std::vector<TLocationAdminRow> TLocationAdminNumbers::Load(TDbfTb *table)
{
    std::vector<TLocationAdminRow> rows;
    // Forgotten before the table is opened, so after a failed load Save has no old links to blank.
    m_loadedCodes.clear();
    TTableUse use(nullptr, table, TableIdLOCBLOC);
    if (!use) {
        return rows;
    }
    TDbfTb &t = *use.Table();
    TIndexScope index(t, location_admin_indexes::kByLocation);
    const QString auction = Stored(t, laf::kAuction, m_auction);
    const QString location = Stored(t, laf::kLocation, m_location);
    const QString company = Stored(t, laf::kCompany, m_company);
    // After the last record of the location: a company number above every
    // stored one.
    const QString key[3]
        = { auction, location, QString(t.FieldSize(laf::kCompany), QLatin1Char('z')) };
    // The result is ignored because only the position matters. If the search stops on the first
    // record of the next location, Prior steps back to the last one of this location; if it runs
    // off the end, Last does the same.
    t.FindKeyFields(key, TKeyFields { 3, laf::kAuction, laf::kLocation, laf::kCompany });
    if (t.IsEmpty()) {
        return rows;
    }
    if (t.Eof()) {
        t.Last();
    } else {
        t.Prior();
    }
    // Walks backwards until the location changes, so the rows come in descending index order.
    while (!t.Bof() && PaddedField(t, laf::kAuction) == auction
        && PaddedField(t, laf::kLocation) == location) {
        // Only the company's own links: the rows are saved as the company's.
        if (PaddedField(t, laf::kCompany) == company) {
            const QString code = PaddedField(t, laf::kBusinessLocation);
            rows.push_back({ code.trimmed(), TrimRightSpaces(PaddedField(t, laf::kAdminNumber)) });
            m_loadedCodes << code.trimmed();
        }
        t.Prior();
    }
    return rows;
}

bool TLocationAdminNumbers::IsKnownBusinessLocation(
    TDbfTb *companyLocations, const QString &code) const
{
    // An empty code passes because Save skips such a row.
    if (code.trimmed().isEmpty()) {
        return true;
    }
    TTableUse use(nullptr, companyLocations, TableIdBEDRFLOC);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString companyKey = m_company.leftJustified(t.FieldSize(1), QLatin1Char(' '), true);
    const QString codeKey = code.trimmed().rightJustified(t.FieldSize(2), QLatin1Char(' '), true);
    const QString key[2] = { companyKey, codeKey };
    return t.FindKeyFields(key, TKeyFields { 2, 1, 2 }) && PaddedField(t, 1) == companyKey
        && PaddedField(t, 2) == codeKey;
}

// Writes the filled rows and then blanks the links that were loaded but not written. With codes 1,
// 2 and 3 loaded and the number of 2 cleared, 1 and 3 are saved and leave m_loadedCodes, so 2
// remains there and its record is blanked. When a code occurs twice, the later row overwrites the
// earlier one.
void TLocationAdminNumbers::Save(TDbfTb *table, const std::vector<TLocationAdminRow> &rows)
{
    TTableUse use(nullptr, table, TableIdLOCBLOC);
    if (!use) {
        return;
    }
    TDbfTb &t = *use.Table();
    TIndexScope index(t, location_admin_indexes::kKey);
    QStringList saved;
    for (const TLocationAdminRow &row : rows) {
        const QString code = row.BusinessLocation.trimmed();
        if (code.isEmpty() || row.AdminNumber.trimmed().isEmpty()) {
            continue;
        }
        TStrList fields;
        fields.Put(laf::kAuction, Stored(t, laf::kAuction, m_auction));
        fields.Put(laf::kLocation, Stored(t, laf::kLocation, m_location));
        fields.Put(laf::kCompany, Stored(t, laf::kCompany, m_company));
        fields.Put(laf::kBusinessLocation, Stored(t, laf::kBusinessLocation, code));
        fields.Put(laf::kAdminNumber, row.AdminNumber.trimmed());
        if (FindLink(t, m_auction, m_location, m_company, code)) {
            t.SetFieldsFromList(fields, laf::kFieldCount);
        } else {
            t.WriteListToFreeRecord(fields, laf::kFieldCount, kFullKey);
        }
        if (!saved.contains(code)) {
            saved << code;
        }
        m_loadedCodes.removeAll(code);
    }
    for (const QString &code : std::as_const(m_loadedCodes)) {
        if (FindLink(t, m_auction, m_location, m_company, code)) {
            t.BlankRecord(laf::kFieldCount);
        }
    }
    // The codes now stored become the new starting point, so a further Save needs no new Load.
    m_loadedCodes = saved;
}

// Removes the links of every company at this location, not just those of m_company: the key stops
// at the location.
void TLocationAdminNumbers::DeleteAll(TDbfTb *table)
{
    TTableUse use(nullptr, table, TableIdLOCBLOC);
    if (!use) {
        return;
    }
    TDbfTb &t = *use.Table();
    TIndexScope index(t, location_admin_indexes::kByLocation);
    const QString key[2]
        = { Stored(t, laf::kAuction, m_auction), Stored(t, laf::kLocation, m_location) };
    // The blanked record leaves the index position: search again each time.
    for (;;) {
        if (!t.FindKeyFields(key, TKeyFields { 2, laf::kAuction, laf::kLocation })
            || PaddedField(t, 1) != key[0] || PaddedField(t, 2) != key[1]) {
            break;
        }
        t.BlankRecord(laf::kFieldCount);
    }
    m_loadedCodes.clear();
}
