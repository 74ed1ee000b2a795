/*
 * Checks cart type codes against the choice list and keeps the stock changes of one cart type for
 * one company as rows per location. The usual order is Load, then Save with the edited rows: Load
 * remembers the locations it read, and Save removes the remembered ones that are no longer among
 * the rows. Search values are padded to the field width first, because the record found is
 * compared with them exactly.
 */
#include "masters/cart_stock.h"

#include "core/general/text_functions.h"
#include "core/lists.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "masters/table_use_p.h"

using masters_internal::PaddedField;
using masters_internal::TTableUse;

namespace {

constexpr int kCartTypeField = 1;
constexpr int kCompanyField = 2;
constexpr int kLocationField = 3;
constexpr int kFirstFigure = 4;
// The first number is the count of key fields, the others are the fields themselves: three for one
// row, two for the range of a cart type and company.
const TKeyFields kKey { 3, 1, 2, 3 };
const TKeyFields kTypeAndCompany { 2, 1, 2 };

QString Left(const TDbfTb &t, int field, const QString &value)
{
    return TrimRightSpaces(value).leftJustified(t.FieldSize(field), QLatin1Char(' '), true);
}

// Expects all three values padded to their field widths. An unpadded value would count as not
// found, and Save would then write a second record instead of overwriting.
bool FindRow(TDbfTb &t, const QString &cartType, const QString &company, const QString &location)
{
    const QString key[3] = { cartType, company, location };
    if (!t.FindKeyFields(key, kKey)) {
        return false;
    }
    return PaddedField(t, 1) == key[0] && PaddedField(t, 2) == key[1] && PaddedField(t, 3) == key[2];
}

} // namespace

QString CartStockLockItem(const QString &cartType)
{
    return QStringLiteral("KARVRD:") + cartType;
}

bool FindCartType(TDbfTb *keuze, const QString &code, QString *description)
{
    if (code.trimmed().isEmpty()) {
        return false;
    }
    TTableUse use(nullptr, keuze, TableIdKEUZE);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope index(t, 1);
    const QString key[2] = { Left(t, 1, QString::fromLatin1(kCartTypeList)), Left(t, 2, code) };
    if (!t.FindKeyFields(key, TKeyFields { 2, 1, 2 }) || PaddedField(t, 1) != key[0]
        || PaddedField(t, 2) != key[1]) {
        return false;
    }
    if (description != nullptr) {
        *description = TrimRightSpaces(PaddedField(t, 3));
    }
    return true;
}

QString StoredCartStockLocation(TDbfTb *table, const QString &typed)
{
    if (typed.trimmed().isEmpty()) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdKARVRD);
    // Width 5 applies when the table cannot be opened. With it "12" becomes three blanks and "12";
    // a longer text is cut at its end.
    const int width = use ? use->FieldSize(kLocationField) : 5;
    return typed.trimmed().rightJustified(width, QLatin1Char(' '), true);
}

TCartStock::TCartStock(const QString &cartType, const QString &company)
    : m_cartType(cartType)
    , m_company(company)
{
}

std::vector<TCartStockRow> TCartStock::Load(TDbfTb *table)
{
    std::vector<TCartStockRow> rows;
    // Cleared before the table is opened, so that a Save after a failed Load finds no locations to
    // delete.
    m_loaded.clear();
    TTableUse use(nullptr, table, TableIdKARVRD);
    if (!use) {
        return rows;
    }
    TDbfTb &t = *use.Table();
    TIndexScope index(t, 1);
    const QString key[2] = { Left(t, kCartTypeField, m_cartType), Left(t, kCompanyField, m_company) };
    // The result is not needed: the loop tests the key itself and yields no rows when nothing
    // matches.
    t.FindKeyFields(key, kTypeAndCompany);
    for (; !t.Eof() && PaddedField(t, 1) == key[0] && PaddedField(t, 2) == key[1]; t.Next()) {
        TCartStockRow row;
        row.Location = PaddedField(t, kLocationField);
        for (int k = 0; k < 6 && kFirstFigure + k <= t.FieldCount(); ++k) {
            row.Figures[std::size_t(k)] = PaddedField(t, kFirstFigure + k);
        }
        m_loaded << row.Location;
        rows.push_back(row);
    }
    return rows;
}

bool TCartStock::Save(TDbfTb *table, const std::vector<TCartStockRow> &rows)
{
    TTableUse use(nullptr, table, TableIdKARVRD);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope index(t, 1);
    const QString cartType = Left(t, kCartTypeField, m_cartType);
    const QString company = Left(t, kCompanyField, m_company);
    QStringList saved;
    for (const TCartStockRow &row : rows) {
        const QString location = StoredCartStockLocation(&t, row.Location);
        // A row without location is not written and not noted as saved, so the record it was
        // loaded from is removed below.
        if (location.isEmpty()) {
            continue;
        }
        TStrList fields;
        fields.Put(kCartTypeField, cartType);
        fields.Put(kCompanyField, company);
        fields.Put(kLocationField, location);
        for (int k = 0; k < 6; ++k) {
            fields.Put(kFirstFigure + k, row.Figures[std::size_t(k)]);
        }
        if (FindRow(t, cartType, company, location)) {
            t.SetFieldsFromList(fields, t.FieldCount());
        } else {
            t.WriteListToFreeRecord(fields, t.FieldCount(), kKey);
        }
        if (!saved.contains(location)) {
            saved << location;
        }
    }
    // With "1" and "2" loaded and rows for "2" and "3", the loop above overwrites "2" and adds
    // "3"; here "1" is blanked.
    for (const QString &location : std::as_const(m_loaded)) {
        if (!saved.contains(location) && FindRow(t, cartType, company, location)) {
            t.BlankRecord();
        }
    }
    m_loaded = saved;
    return true;
}
