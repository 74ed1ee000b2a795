/*
 * Finds employees in MEDE by key or by search name, gathers the mail addresses for confirmations,
 * and holds the number and mail switch rules. The look-ups share one pattern: empty the result,
 * leave early on blank input, test that the table use succeeded, search, then compare the found
 * field with the padded search value. An empty result therefore stands for blank input, an
 * unusable table and an unknown employee alike.
 */
#include "logistics/employees.h"

#include "core/app_functions.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"

using table_use::TTableUse;

namespace {

namespace f = employee_fields;

bool IsYes(const QString &value) { return value.trimmed() == QLatin1String("J"); }

} // namespace

// The result is emptied before the key is looked at, so name must not be the same string as
// employeeKey.
void EmployeeDisplayText(const QString &employeeKey, QString &name)
{
    name.clear();
    if (IsBlank(employeeKey)) {
        return;
    }
    TTableUse use(nullptr, nullptr, TableIdMEDE);
    if (!use) {
        return;
    }
    const QString key = table_use::KeyValueFor(*use.Table(), f::kKey, employeeKey);
    const QString values[1] = { key };
    // The found record's own key is compared again, so a name is taken only from a record whose
    // field 1 equals the padded key.
    if (!key.isEmpty() && use->FindKeyValues(values) && use->GetFieldPadded(f::kKey) == key) {
        name = TrimRightSpaces(use->GetFieldPadded(f::kName));
    }
}

void ExistingEmployeeKeyInTable(TDbfTb *table, const QString &employeeKey, QString &text)
{
    text.clear();
    if (IsBlank(employeeKey)) {
        return;
    }
    TTableUse use(nullptr, table, TableIdMEDE);
    if (!use) {
        return;
    }
    const QString key = table_use::KeyValueFor(*use.Table(), f::kKey, employeeKey);
    const QString values[1] = { key };
    if (!key.isEmpty() && use->FindKeyValues(values) && use->GetFieldPadded(f::kKey) == key) {
        text = TrimRightSpaces(key);
    }
}

void FindEmployeeNumberByName(const QString &name, QString &number)
{
    number.clear();
    if (IsBlank(name)) {
        return;
    }
    try {
        TTableUse use(nullptr, nullptr, TableIdMEDE);
        if (!use) {
            return;
        }
        TDbfTb &mede = *use.Table();
        // The comparison below is on padded text, so the name is brought to the field's full
        // width: in a field of 10, "jansen" becomes "JANSEN" plus four blanks.
        const QString wanted = PadRight(TrimRightSpaces(name).toUpper(),
            std::uint16_t(mede.FieldSize(f::kSearchName)), QLatin1Char(' '));
        // A name longer than the search field can equal no stored value, so the search is skipped.
        if (wanted.size() > mede.FieldSize(f::kSearchName)) {
            return;
        }
        TIndexScope index(mede, 3);
        const QString values[1] = { wanted };
        if (mede.FindKeyValues(values) && mede.GetFieldPadded(f::kSearchName) == wanted) {
            number = mede.GetFieldPadded(f::kNumber);
        }
    } catch (const std::exception &) {
        // A name that cannot be looked up has no number.
        number.clear();
    }
}

bool CollectConfirmationRecipients(QObject *window, TDbfTb *table, QStringList &withErrors,
    QStringList &withoutErrors)
{
    withErrors.clear();
    withoutErrors.clear();
    TTableUse use(window, table, TableIdMEDE);
    if (!use) {
        return false;
    }
    TDbfTb &mede = *use.Table();
    // Walks the whole table. An employee with both switches on lands in both lists, and an address
    // shared by two employees is listed twice.
    for (mede.First(); !mede.Eof(); mede.Next()) {
        const QString address = mede.GetFieldPadded(f::kEmail).trimmed();
        if (address.isEmpty()) {
            continue;
        }
        if (IsYes(mede.GetFieldPadded(f::kMailWithErrors))) {
            withErrors.append(address);
        }
        if (IsYes(mede.GetFieldPadded(f::kMailWithoutErrors))) {
            withoutErrors.append(address);
        }
    }
    return true;
}

QString EmployeeReferenceList()
{
    // A flat list of pairs. MINST occurs twice because two of its fields, 16 and 18, refer to an
    // employee.
    return QStringLiteral("AANB,10,BESTEL,13,ORDER,9,MINST,16,MINST,18,SBLNK,9,FEORD,28");
}

QString ProposedEmployeeNumber(int width)
{
    return NextSequenceNumber(nullptr, QStringLiteral("MEDE"), PadLeft(QStringLiteral("1"), std::uint16_t(width),
        QLatin1Char(' ')), 1);
}

QString NormalisedEmployeeNumber(const QString &text, int width)
{
    if (!StartsLikeNumber(text)) {
        return QString();
    }
    // Going through a number drops leading zeros: "0012" in width 6 becomes four blanks and "12".
    return PadLeft(QString::number(RoundToInteger(TextToFloat(text))), std::uint16_t(width), QLatin1Char(' '));
}

bool MailSwitchAllowed(const QString &switchValue, const QString &email)
{
    // The address matters only when the switch is "J"; a blank or other value passes with no
    // address at all.
    return !IsYes(switchValue) || ValidEmailAddress(email.trimmed());
}
