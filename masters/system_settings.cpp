/*
 * Reads and writes the system settings, which sit in the first record of INSTEL, one setting to a
 * field. The accessors go through TSettingsRecord, which takes the caller's table, else the handle
 * shared by an open TSettingsTablesScope, else one of its own. Typed accessors add trimming,
 * rounding, switches and defaults to the padded field text. Sequence numbers are issued through a
 * separate handle that is edited and posted within the call. The search-window functions carry row
 * counts from the settings into the dictionary table.
 */
#include "masters/system_settings.h"

#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/globals.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "masters/table_use_p.h"

#include <algorithm>
#include <climits>
#include <memory>

using masters_internal::IsPlainNumber;
using masters_internal::PaddedField;
using masters_internal::TrimBoth;
using masters_internal::TTableUse;

namespace {

constexpr int kSystemSettingsEditTimeoutMs = 2000;
constexpr int kDefaultCompanyField = 27;
constexpr int kSearchRowsDefault = 15;
constexpr int kSearchRowsMaximum = 60;

// The handles a TSettingsTablesScope shares.
struct TSharedTable {
    int tableId = 0;
    QString directory;  // the data directory it was opened in
    // Set for a failed opening too, so that a run of reads does not try the same table again and
    // again.
    bool tried = false;
    // Owns the open handle; empty before the first use and after a failed opening.
    std::unique_ptr<TDbList> list;
};

struct TSharedTables {
    // Counts the nested scopes; the handles live until the outermost one ends.
    int depth = 0;
    TSharedTable instel;
    TSharedTable companies;
    TSharedTable locations;
};

TSharedTables &Shared()
{
    static TSharedTables shared;
    return shared;
}

// The first record of INSTEL for one accessor call.
class TSettingsRecord {
public:
    // The table chosen here may be null, in which case TTableUse opens INSTEL for the lifetime of
    // this object. A caller's table is moved to its first record.
    explicit TSettingsRecord(TDbfTb *table, QObject *owner = nullptr)
        : m_use(owner, table ? table : SharedSettingsTable(TableIdINSTEL), TableIdINSTEL)
    {
        if (m_use) {
            m_use->First();
            m_hasRecord = !m_use->Eof();
        }
    }

    // An empty table is opened but has no record, so the two answers can differ.
    bool Opened() const { return bool(m_use); }
    bool HasRecord() const { return m_hasRecord; }
    int FieldCount() const { return m_use ? m_use->FieldCount() : 0; }
    // Without a record the text is empty, so the accessors need no check of their own and end up
    // at their blank value.
    QString Field(int n) const { return m_hasRecord ? PaddedField(*m_use.Table(), n) : QString(); }
    // Valid only after a successful opening; the writer checks HasRecord first, which implies it.
    TDbfTb &Table() const { return *m_use.Table(); }

private:
    TTableUse m_use;
    bool m_hasRecord = false;
};

// The whole text is compared, so "J" followed by padding does not count. Accessors for which
// padding must not matter trim the field first.
bool SystemSettingsIsJ(const QString &text) { return text == QLatin1String("J"); }
bool IsN(const QString &text) { return text == QLatin1String("N"); }

// Leading blanks are kept, unlike in TrimmedBoth; the FTP passwords are read this way because a
// blank in front may belong to them.
QString SystemSettingsTrimmed(TDbfTb *table, int n) { return TrimRightSpaces(GetSystemSetting(table, n)); }
QString TrimmedBoth(TDbfTb *table, int n) { return TrimBoth(GetSystemSetting(table, n)); }
int Rounded(const QString &text)
{
    // Rounding is done in 64 bits and clamped before narrowing: 3000000000 becomes 2147483647 and
    // does not wrap to a negative number.
    return int(std::clamp<std::int64_t>(RoundToInteger(TextToFloat(text)), INT_MIN, INT_MAX));
}

QString WarnWhenBlank(TDbfTb *table, int n, const QString &warning)
{
    const QString value = GetSystemSetting(table, n);
    if (IsBlank(value)) {
        ShowGlyphMessage(2, warning, QStringList(), 0);
    }
    // The blank value is still returned after the message, so the caller has to cope with it.
    return value;
}

int CounterField(int kind)
{
    switch (kind) {
    case 1:
        return 12;
    case 3:
        return 7;
    case 4:
        return 14;
    case 8:
        return 49;
    case 9:
        return 60;
    case 10:
        return 130;
    default:
        // Zero is not a field number; the caller takes it as an unknown kind and issues nothing.
        return 0;
    }
}

} // namespace

// ---- one handle for a run of reads ----

TSettingsTablesScope::TSettingsTablesScope() { ++Shared().depth; }

TSettingsTablesScope::~TSettingsTablesScope()
{
    TSharedTables &shared = Shared();
    // An inner scope only lowers the count. The outermost one closes the handles and clears the
    // failed attempts, so the next scope tries afresh.
    if (--shared.depth > 0) {
        return;
    }
    for (TSharedTable *table : { &shared.instel, &shared.companies, &shared.locations }) {
        table->list.reset();
        table->tried = false;
        table->directory.clear();
    }
}

TDbfTb *SharedSettingsTable(int tableId)
{
    TSharedTables &shared = Shared();
    // Outside a scope the answer is null and the reader opens a table of its own. An id of zero is
    // refused before the comparisons below, where it could equal the id of a table not yet
    // registered.
    if (shared.depth <= 0 || tableId <= 0) {
        return nullptr;
    }
    // Only these tables are shared; for another id the caller has to open the table itself.
    TSharedTable *table = tableId == TableIdINSTEL ? &shared.instel
        : tableId == TableIdBEDRF                  ? &shared.companies
        : tableId == TableIdBEDRFLOC               ? &shared.locations
                                                   : nullptr;
    if (!table) {
        return nullptr;
    }
    // The ids are known once the tables are registered; a directory chosen
    // anew gets a handle of its own.
    table->tableId = tableId;
    // A change of data directory within a scope closes the old handle and also allows a new
    // attempt after an earlier failure.
    if (table->tried && table->directory != DataDirectory) {
        table->list.reset();
        table->tried = false;
    }
    if (!table->tried) {
        // Set before the opening, so that an exception counts as an attempt as well.
        table->tried = true;
        table->directory = DataDirectory;
        auto list = std::make_unique<TDbList>();
        try {
            if (OpenDbfTbls(nullptr, { TTableSpec(tableId) }, false, *list)) {
                // The list is kept only after a successful opening; otherwise the local one is
                // released here.
                table->list = std::move(list);
            }
        } catch (const std::exception &) {
            // The error is not passed on: the caller gets null, the same answer as outside a
            // scope.
            table->list.reset();
        }
    }
    return table->list ? table->list->GetTable(tableId) : nullptr;
}

// ---- generic operations ----

QString GetSystemSetting(TDbfTb *table, int fieldNumber)
{
    return TSettingsRecord(table).Field(fieldNumber);
}

void SetSystemSetting(TDbfTb *table, int fieldNumber, const QString &text)
{
    TSettingsRecord record(table);
    // Without a settings record nothing is written and the caller is not told; this function does
    // not create the record.
    if (!record.HasRecord()) {
        return;
    }
    TDbfTb &t = record.Table();
    // The edit starts outside the try block: when it fails, no change is pending and the error
    // goes straight to the caller.
    t.EditWithRetry(kSystemSettingsEditTimeoutMs);
    try {
        t.SetFieldText(fieldNumber, text);
        t.Post();
    } catch (...) {
        // The pending edit is dropped before the error goes on, so that the table, perhaps a
        // shared one, is not left in edit state.
        t.Cancel();
        throw;
    }
}

bool GetSystemSettingInteger(TDbfTb *table, int fieldNumber, int &value)
{
    value = 0;
    const QString text = GetSystemSetting(table, fieldNumber);
    // The result tells a setting that is not filled in from a real 0, since the value is 0 in both
    // cases.
    if (IsBlank(text) || !IsPlainNumber(text)) {
        return false;
    }
    value = Rounded(text);
    return true;
}

void GetSystemSettingsList(TDbfTb *table, QStringList &list, std::span<const int> fieldNumbers)
{
    list.clear();
    for (std::size_t i = 0; i < fieldNumbers.size(); ++i) {
        // The list gets its full length first, so item i belongs to field number i even when no
        // record can be read.
        list.append(QString());
    }
    // One record object serves the whole list, so the table is opened and positioned once and not
    // for each field.
    TSettingsRecord record(table);
    for (std::size_t i = 0; i < fieldNumbers.size(); ++i) {
        list[qsizetype(i)] = record.Field(fieldNumbers[i]);
    }
}

// ---- typed accessors ----

void GetPackagingVatTariffs(TDbfTb *table, QStringList &list)
{
    // The order is that of the resulting list, not of the table: the second item is field 4 and
    // the third is field 3.
    static constexpr int kFields[] = { 2, 4, 3 };
    GetSystemSettingsList(table, list, kFields);
    if (IsBlank(list.join(QString()))) {
        ShowGlyphMessage(2,
            QStringLiteral(
                "Fust BTW-tarieven in de systeeminstellingen zijn niet allemaal ingesteld."),
            QStringList(), 0);
    }
}

QString GetProductVatTariff(TDbfTb *table)
{
    return WarnWhenBlank(table, 5,
        QStringLiteral("Producten BTW-tarief in de systeeminstellingen is niet ingesteld."));
}

QString GetRelationVatGroupDefault(TDbfTb *table)
{
    return WarnWhenBlank(table, 6,
        QStringLiteral("BTW-groep relaties in de systeeminstellingen is niet ingesteld."));
}

QString GetLevyVatTariff(TDbfTb *table)
{
    return WarnWhenBlank(
        table, 47, QStringLiteral("BTW-tarief PT in de systeeminstellingen is niet ingesteld."));
}

QString GetFaxMethod(TDbfTb *table) { return GetSystemSetting(table, 19); }
QString GetFaxResolution(TDbfTb *table) { return GetSystemSetting(table, 20); }
QString GetDayStatementDateKind(TDbfTb *table) { return GetSystemSetting(table, 21); }

QString GetStickerPreferenceCodes(TDbfTb *table)
{
    static constexpr int kFields[] = { 24, 25, 26, 37, 11, 79, 127 };
    QStringList items;
    GetSystemSettingsList(table, items, kFields);
    QString codes;
    for (const QString &item : items) {
        // An empty item still takes up one blank, so later codes keep their position. Without a
        // settings record the result is seven blanks.
        codes += item.isEmpty() ? QStringLiteral(" ") : item;
    }
    return codes;
}

void GetStickerPreferenceTexts(TDbfTb *table, QString &text132, QString &text133, QString &text134)
{
    static constexpr int kFields[] = { 132, 133, 134 };
    QStringList items;
    GetSystemSettingsList(table, items, kFields);
    text132 = items.value(0);
    text133 = items.value(1);
    text134 = items.value(2);
}

QString GetDefaultCompanyNumber(TDbfTb *table, const QString &value)
{
    TSettingsRecord record(table);
    // A table that ends before field 27 is treated like a blank setting: the caller's own value
    // comes back.
    if (!record.HasRecord() || record.FieldCount() < kDefaultCompanyField) {
        return value;
    }
    const QString stored = record.Field(kDefaultCompanyField);
    return IsBlank(stored) ? value : stored;
}

bool IsSystemSwitch35(TDbfTb *table) { return SystemSettingsIsJ(GetSystemSetting(table, 35)); }
bool IsSystemSwitch36(TDbfTb *table) { return SystemSettingsIsJ(GetSystemSetting(table, 36)); }
QString GetOrderNumberOrDateMode(TDbfTb *table) { return GetSystemSetting(table, 48); }
QString GetIbsExportDir(TDbfTb *table) { return TrimmedBoth(table, 50); }
QString GetIbsExportFile(TDbfTb *table) { return TrimmedBoth(table, 51); }
QString GetDefaultAuctionCentre(TDbfTb *table) { return SystemSettingsTrimmed(table, 30); }
QString GetPhotoDir(TDbfTb *table) { return TrimmedBoth(table, 52); }
// Returns the stored count as it is, without checking the limits of the settings window; a blank
// gives 0.
int GetOrderWindowRowCount(TDbfTb *table) { return Rounded(GetSystemSetting(table, 53)); }

bool GetFreeShelvesPerCartFH(TDbfTb *table, int &value)
{
    return GetSystemSettingInteger(table, 54, value);
}
bool GetFreeShelvesPerCartVBA(TDbfTb *table, int &value)
{
    return GetSystemSettingInteger(table, 55, value);
}
bool GetFreeShelvesPerCartVON(TDbfTb *table, int &value)
{
    return GetSystemSettingInteger(table, 56, value);
}
bool GetFreeShelvesPerCartVRM(TDbfTb *table, int &value)
{
    return GetSystemSettingInteger(table, 125, value);
}

// Off unless the field holds "J", so a blank setting leaves the check off.
bool IsCartCapacityCheckOn(TDbfTb *table) { return SystemSettingsIsJ(GetSystemSetting(table, 78)); }

bool GetDayStatementPrintSwitches(TDbfTb *table, bool &switch33, bool &switch34, bool &switch13)
{
    TSettingsRecord record(table);
    switch33 = SystemSettingsIsJ(record.Field(33));
    switch34 = SystemSettingsIsJ(record.Field(34));
    switch13 = SystemSettingsIsJ(record.Field(13));
    // The result tells whether the table could be used. An empty table gives true with the
    // switches off.
    return record.Opened();
}

// On unless the field holds "N", so a blank or unreadable setting leaves the import on. The
// product relation import works the same way.
bool IsOrderLineImportOn(TDbfTb *table) { return !IsN(GetSystemSetting(table, 87)); }
bool IsProductRelationImportOn(TDbfTb *table) { return !IsN(GetSystemSetting(table, 88)); }
int GetDayStatementCheckDays(TDbfTb *table) { return Rounded(GetSystemSetting(table, 89)); }

void GetOrderResponseSwitches(TDbfTb *table, bool &switch100, bool &switch101)
{
    static constexpr int kFields[] = { 100, 101 };
    QStringList items;
    GetSystemSettingsList(table, items, kFields);
    // Both switches are off only for "N"; without a settings record both come out true.
    switch100 = !IsN(items.value(0));
    switch101 = !IsN(items.value(1));
}

QString GetMaintenanceFtpServer(TDbfTb *table) { return TrimmedBoth(table, 90); }
QString GetMaintenanceFtpUser(TDbfTb *table) { return TrimmedBoth(table, 91); }
QString GetMaintenanceFtpPassword(TDbfTb *table) { return SystemSettingsTrimmed(table, 92); }
QString GetMaintenanceFtpLocalDir(TDbfTb *table) { return TrimmedBoth(table, 93); }
QString GetMaintenanceFtpRemoteDir(TDbfTb *table) { return TrimmedBoth(table, 94); }
QString GetFlorEcomFtpServer(TDbfTb *table) { return TrimmedBoth(table, 95); }
QString GetFlorEcomFtpUser(TDbfTb *table) { return TrimmedBoth(table, 96); }
QString GetFlorEcomFtpPassword(TDbfTb *table) { return SystemSettingsTrimmed(table, 97); }
QString GetFlorEcomFtpLocalDir(TDbfTb *table) { return TrimmedBoth(table, 98); }
QString GetFlorEcomFtpRemoteDir(TDbfTb *table) { return TrimmedBoth(table, 99); }
bool IsMaintenanceFtpPassive(TDbfTb *table) { return SystemSettingsTrimmed(table, 107) == QLatin1String("J"); }
bool IsFlorEcomFtpPassive(TDbfTb *table) { return SystemSettingsTrimmed(table, 108) == QLatin1String("J"); }
QString GetFlorEcomUpdateFileProducts(TDbfTb *table) { return TrimmedBoth(table, 65); }
QString GetFlorEcomUpdateFileCompanies(TDbfTb *table) { return TrimmedBoth(table, 102); }
QString GetFlorEcomUpdateFileEmail(TDbfTb *table) { return TrimmedBoth(table, 128); }
QString GetNotifierFile(TDbfTb *table) { return TrimmedBoth(table, 105); }
QString GetTransportOrderExportFile(TDbfTb *table) { return TrimmedBoth(table, 106); }

void MarkAuctionNumberConversionDone(TDbfTb *table)
{
    SetSystemSetting(table, 109, QStringLiteral("J"));
}

// The answer is inverted: true for anything but "J", so also for a blank field.
bool IsSystemSwitch110Off(TDbfTb *table) { return SystemSettingsTrimmed(table, 110) != QLatin1String("J"); }
int GetCropYieldRecalcDays(TDbfTb *table) { return Rounded(SystemSettingsTrimmed(table, 111)); }

TSmsSettings GetSmsSettings(TDbfTb *table)
{
    static constexpr int kFields[] = { 112, 113, 114, 115, 116, 117 };
    QStringList items;
    GetSystemSettingsList(table, items, kFields);
    TSmsSettings sms;
    sms.user = TrimRightSpaces(items.value(0));
    sms.password = TrimRightSpaces(items.value(1));
    sms.accountId = TrimRightSpaces(items.value(2));
    sms.recipient = TrimRightSpaces(items.value(3));
    sms.field116 = TrimRightSpaces(items.value(4));
    // The provider keeps its stored form, padding included, whereas the items before it lose their
    // trailing blanks.
    sms.provider = items.value(5);
    return sms;
}

QString GetOverviewSelectionKind(TDbfTb *table) { return GetSystemSetting(table, 118); }
bool IsNotifierSwitch123(TDbfTb *table) { return SystemSettingsTrimmed(table, 123) == QLatin1String("J"); }
bool IsNotifierSwitch124(TDbfTb *table) { return SystemSettingsTrimmed(table, 124) == QLatin1String("J"); }
QString GetSystemSetting131(TDbfTb *table) { return TrimmedBoth(table, 131); }

QString GetQuotesMessageVersion(TDbfTb *table)
{
    const QString version = TrimmedBoth(table, 135);
    // A blank field falls back to version "132", so the caller gets a filled version in either
    // case.
    return version.isEmpty() ? QStringLiteral("132") : version;
}

// ---- message counters and EDI test switches ----

QString NextSystemSequenceNumber(QObject *owner, int kind)
{
    // The field holds the number to be issued next: with 41 stored the call returns 41 and leaves
    // 42. An empty result means that no number was issued, and the caller must check for it.
    const int field = CounterField(kind);
    if (field == 0) {
        return QString();
    }
    TDbList list;
    // A handle of its own is opened even within a scope, so the edit does not touch the shared
    // one.
    if (!OpenDbfTbls(owner, { TTableSpec(TableIdINSTEL) }, false, list)) {
        return QString();
    }
    TDbfTb &table = *list.GetTable(TableIdINSTEL);
    // A settings table made without this counter field is left alone.
    if (field > table.FieldCount()) {
        return QString();
    }
    table.First();
    // An empty table gets its first record here. The counter is read after Append or Edit and
    // posted in the same edit, so reading and raising it belong together.
    if (table.Eof()) {
        table.Append();
    } else {
        table.Edit();
    }
    try {
        const int width = table.FieldWidth(field);
        // The width decides both the format of the number and the highest one that can be issued.
        const std::int64_t n
            = std::max<std::int64_t>(RoundToInteger(table.GetFieldNumber(field)), 1);
        const QString result = FormatFixed(double(n), width, 0);
        const QString next = FormatFixed(double(n + 1), width, 0);
        // In a field of four positions a stored 9999 would need 10000 next. The call then stops
        // before posting, so 9999 itself is not issued and the counter stays as it was.
        if (next.size() > width) {
            table.Cancel();
            ShowGlyphMessage(3,
                QStringLiteral("Volgnummer %1 in de systeeminstellingen is vol.").arg(kind),
                { QStringLiteral("Het volgende nummer past niet meer in %1 posities.").arg(width),
                    QStringLiteral("Er is geen nummer uitgegeven.") },
                0);
            return QString();
        }
        table.SetFieldText(field, next);
        // The number is returned only after the raised counter has been posted; an error on the
        // way cancels the edit and reaches the caller.
        table.Post();
        return result;
    } catch (...) {
        table.Cancel();
        throw;
    }
}

bool IsEdiTestMode(QObject *owner, TDbfTb *table, int kind)
{
    int field = 0;
    if (kind == 3) {
        field = 17;
    } else if (kind == 4) {
        field = 18;
    } else {
        // Other kinds have no test switch and count as not in test mode, without the table being
        // opened.
        return false;
    }
    return SystemSettingsIsJ(TSettingsRecord(table, owner).Field(field));
}

// ---- search-window row counts ----

void ApplySearchWindowRowCount(int tableId, int fieldNumber, int keyWidth)
{
    double rows = TextToFloat(GetSystemSetting(nullptr, fieldNumber));
    // A count of zero or a blank one is replaced by 15, which is also written back to the
    // settings. This happens before the dictionary is checked.
    if (SameValue4(rows, 0)) {
        SetSystemSetting(nullptr, fieldNumber, FormatFixed(kSearchRowsDefault, 3, 0));
        rows = kSearchRowsDefault;
    }
    // A count outside the range, such as 75 or -1, leaves the dictionary entry as it is.
    if (!(rows > 0 && rows <= kSearchRowsMaximum) || !TheDictionaryTable
        || !TheDictionaryTable->Active()) {
        return;
    }
    // The table name is padded to the width of the dictionary's name field, so that it has the
    // form of the stored key.
    const QString name = PadRight(
        TrimRightSpaces(TableNameOf(tableId)), std::uint16_t(keyWidth), QLatin1Char(' '));
    // A successful seek leaves the dictionary on the I001 entry of the table; the write below
    // depends on that position.
    if (!SeekDictionary(name, QStringLiteral("I001"))) {
        return;
    }
    TheDictionaryTable->SetFieldAndPost(
        kDbfsVeldLengte, FormatFixed(rows, TheDictionaryTable->FieldWidth(kDbfsVeldLengte), 0));
}

void ApplySearchWindowRowCounts()
{
    // Checked here as well, because the key width is read from the dictionary before the first
    // call.
    if (!TheDictionaryTable || !TheDictionaryTable->Active()) {
        return;
    }
    const int keyWidth = TheDictionaryTable->FieldWidth(kDbfsBestNaam);
    ApplySearchWindowRowCount(TableIdORDER, 119, keyWidth);
    ApplySearchWindowRowCount(TableIdRELATIE, 120, keyWidth);
    ApplySearchWindowRowCount(TableIdPROD, 121, keyWidth);
    ApplySearchWindowRowCount(TableIdFUST, 122, keyWidth);
}
