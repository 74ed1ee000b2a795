/*
 * Reads and writes settings in the first record of PAKKET; when the table is empty or does not
 * open, a read gives an empty string and a write does nothing. Reading or writing field 10 also
 * refreshes PackageSwitch10, so the flag follows the record.
 */
#include "masters/package_switches.h"

#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "masters/table_use_p.h"

using masters_internal::PaddedField;
using masters_internal::TTableUse;

namespace {

constexpr int kPackageSwitchesEditTimeoutMs = 2000;
constexpr int kLogInsteadOfWindowsSwitch = 10;

// An exact match: "j", "J " and blank count as off.
bool IsOn(const QString &text) { return text == QLatin1String("J"); }

} // namespace

QString GetPackageSetting(TDbfTb *table, int fieldNumber)
{
    TTableUse use(nullptr, table, TableIdPAKKET);
    if (!use) {
        return QString();
    }
    use->First();
    if (use->Eof()) {
        return QString();
    }
    const QString text = PaddedField(*use.Table(), fieldNumber);
    if (fieldNumber == kLogInsteadOfWindowsSwitch) {
        PackageSwitch10 = IsOn(text);
    }
    return text;
}

bool IsPackageSwitchOn(TDbfTb *table, int fieldNumber)
{
    return IsOn(GetPackageSetting(table, fieldNumber));
}

void SetPackageSetting(TDbfTb *table, int fieldNumber, const QString &value)
{
    TTableUse use(nullptr, table, TableIdPAKKET);
    if (!use) {
        return;
    }
    use->First();
    if (use->Eof()) {
        return;
    }
    use->EditWithRetry(kPackageSwitchesEditTimeoutMs);
    try {
        use->SetFieldText(fieldNumber, value);
        use->Post();
    } catch (...) {
        // Ends the started edit before the error goes on to the caller.
        use->Cancel();
        throw;
    }
    if (fieldNumber == kLogInsteadOfWindowsSwitch) {
        // Read back from the record, so the flag reflects the stored text and not `value`.
        PackageSwitch10 = IsOn(PaddedField(*use.Table(), fieldNumber));
    }
}
