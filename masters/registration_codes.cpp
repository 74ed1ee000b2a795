#include "masters/registration_codes.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "masters/table_use_p.h"

using masters_internal::PaddedField;
using masters_internal::TTableUse;

namespace {

const TKeyFields kCodeKey { 1, 1 };
const TKeyFields kPeriodKey { 3, 1, 6, 2 };
const TKeyFields kRelationCodeKey { 2, 1, 2 };

QString RegistrationCodesFit(const QString &text, int width)
{
    return PadRight(TrimRightSpaces(text), std::uint16_t(width), QLatin1Char(' ')).left(width);
}

QString CodeField(TDbfTb *table, const QString &code, int field)
{
    TTableUse use(nullptr, table, TableIdREGCD);
    if (!use) {
        return QString();
    }
    const QString key[1] = { RegistrationCodesFit(code, use->FieldSize(1)) };
    if (key[0].trimmed().isEmpty() || !use->FindKeyFields(key, kCodeKey)) {
        return QString();
    }
    return PaddedField(*use.Table(), field);
}

} // namespace

double GetRegistrationCodeSurface(TDbfTb *table, const QString &code, const QString &date)
{
    TTableUse use(nullptr, table, TableIdRGCO);
    if (!use) {
        return 0;
    }
    TDbfTb &t = *use.Table();
    TIndexScope index(t, 2);
    const QString k = RegistrationCodesFit(code, t.FieldSize(1));
    const QString key[3] = { k, date, QStringLiteral(" ") };
    t.FindKeyFields(key, kPeriodKey);
    if (t.IsEmpty()) {
        return 0;
    }
    if (t.Eof()) {
        t.Last();
    } else if (t.GetFieldPadded(1) != k || t.GetFieldPadded(6) > date) {
        t.Prior();
    }
    // Periods of the code in order of their begin: the first that covers
    // the date counts. The walk tests for the end after each step, not
    // before the first: the table stands at its end (Eof) on its last
    // record after Last, and that record is the one to read when the
    // code's last period is the open one.
    for (;;) {
        const QString stored = t.GetFieldPadded(1);
        if (stored > k) {
            break;
        }
        if (stored == k && date >= t.GetFieldPadded(6)) {
            const QString end = t.GetFieldPadded(7).trimmed();
            if (end.isEmpty() || end < QLatin1String("19000101") || date <= end) {
                return TextToFloat(t.GetFieldPadded(5));
            }
        }
        t.Next();
        if (t.Eof()) {
            break;
        }
    }
    return 0;
}

QString GetRegistrationCodeLocation(TDbfTb *table, const QString &code) { return CodeField(table, code, 4); }

QString GetRegistrationCodeDescription(TDbfTb *table, const QString &code) { return CodeField(table, code, 3); }

QString GetRelationRegistrationCodeEmail(TDbfTb *table, const QString &relationNumber, const QString &code)
{
    TTableUse use(nullptr, table, TableIdRELREGCD);
    if (!use) {
        return QString();
    }
    const QString key[2] = { RegistrationCodesFit(relationNumber, use->FieldSize(1)), RegistrationCodesFit(code, use->FieldSize(2)) };
    if (!use->FindKeyFields(key, kRelationCodeKey)) {
        return QString();
    }
    return TrimRightSpaces(PaddedField(*use.Table(), 3));
}
