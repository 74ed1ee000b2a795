#include "masters/company_letter_types.h"

#include "core/general/text_functions.h"
#include "core/lists.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "masters/table_use_p.h"

using masters_internal::PaddedField;
using masters_internal::TTableUse;

namespace {

// The fields the grid edits; field 5, the company's customer number at the
// auction, belongs to the customer-number conversion and is kept when a row
// is saved again.
constexpr int kGridFieldCount = 4;
const TKeyFields kCompanyLetterTypesKey { 3, 1, 2, 3 };
const TKeyFields kCompanyLetterTypesCentreKey { 2, 1, 2 };

// A key text in the stored form of its field (all are left-aligned codes).
QString Stored(const TDbfTb &table, int field, const QString &value)
{
    return TrimRightSpaces(value).leftJustified(table.FieldSize(field), QLatin1Char(' '), true);
}

bool CompanyLetterTypesFindRow(TDbfTb &t, const QString &auction, const QString &location, const QString &company)
{
    const QString key[3]
        = { Stored(t, 1, auction), Stored(t, 2, location), Stored(t, 3, company) };
    if (!t.FindKeyFields(key, kCompanyLetterTypesKey)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (PaddedField(t, i + 1) != key[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

QString CompanyLetterTypesLockItem(const QString &auctionCode, const QString &location)
{
    return QStringLiteral("LOCBDBT:") + auctionCode + location;
}

TCompanyLetterTypes::TCompanyLetterTypes(const QString &auctionCode, const QString &location)
    : m_auction(auctionCode)
    , m_location(location)
{
}

std::vector<TCompanyLetterTypeRow> TCompanyLetterTypes::Load(TDbfTb *table)
{
    std::vector<TCompanyLetterTypeRow> rows;
    m_loaded.clear();
    TTableUse use(nullptr, table, TableIdLOCBDRBR);
    if (!use) {
        return rows;
    }
    TDbfTb &t = *use.Table();
    TIndexScope index(t, 1);
    const QString auction = Stored(t, 1, m_auction);
    const QString location = Stored(t, 2, m_location);
    // After the last record of the centre: a company number above every
    // stored one.
    const QString key[3] = { auction, location, QString(t.FieldSize(3), QLatin1Char('z')) };
    t.FindKeyFields(key, kCompanyLetterTypesKey);
    if (t.IsEmpty()) {
        return rows;
    }
    if (t.Eof()) {
        t.Last();
    } else {
        t.Prior();
    }
    std::vector<TCompanyLetterTypeRow> backwards;
    while (!t.Bof() && PaddedField(t, 1) == auction && PaddedField(t, 2) == location) {
        backwards.push_back(
            { TrimRightSpaces(PaddedField(t, 3)), TrimRightSpaces(PaddedField(t, 4)) });
        t.Prior();
    }
    rows.assign(backwards.rbegin(), backwards.rend());
    for (const TCompanyLetterTypeRow &row : rows) {
        m_loaded << row.Company;
    }
    return rows;
}

bool TCompanyLetterTypes::Save(TDbfTb *table, const std::vector<TCompanyLetterTypeRow> &rows)
{
    TTableUse use(nullptr, table, TableIdLOCBDRBR);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope index(t, 1);
    QStringList saved;
    for (const TCompanyLetterTypeRow &row : rows) {
        const QString company = TrimRightSpaces(row.Company);
        const QString letterType = TrimRightSpaces(row.LetterType);
        // The centre's default (blank company) is kept only as the row it
        // was loaded as; a new row needs a company.
        const bool isDefault = company.trimmed().isEmpty();
        if (letterType.trimmed().isEmpty() || (isDefault && !m_loaded.contains(QString()))) {
            continue;
        }
        TStrList fields;
        fields.Put(1, Stored(t, 1, m_auction));
        fields.Put(2, Stored(t, 2, m_location));
        fields.Put(3, Stored(t, 3, company));
        fields.Put(4, Stored(t, 4, letterType));
        if (CompanyLetterTypesFindRow(t, m_auction, m_location, company)) {
            t.SetFieldsFromList(fields, kGridFieldCount);
        } else {
            // A reused record takes nothing over from the row it held before.
            t.WriteListToFreeRecord(fields, t.FieldCount(), kCompanyLetterTypesKey);
        }
        if (!saved.contains(company)) {
            saved << company;
        }
        m_loaded.removeAll(company);
    }
    for (const QString &company : std::as_const(m_loaded)) {
        if (CompanyLetterTypesFindRow(t, m_auction, m_location, company)) {
            t.BlankRecord();
        }
    }
    m_loaded = saved;
    return true;
}

bool TCompanyLetterTypes::DeleteAll(TDbfTb *table)
{
    TTableUse use(nullptr, table, TableIdLOCBDRBR);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope index(t, 1);
    const QString key[2] = { Stored(t, 1, m_auction), Stored(t, 2, m_location) };
    // A blanked record leaves its index position: search again each time.
    for (;;) {
        if (!t.FindKeyFields(key, kCompanyLetterTypesCentreKey) || PaddedField(t, 1) != key[0]
            || PaddedField(t, 2) != key[1]) {
            break;
        }
        t.BlankRecord();
    }
    m_loaded.clear();
    return true;
}
