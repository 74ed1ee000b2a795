/*
 * Reads the settings of one company from its BEDRF record, hands out its sequence numbers and
 * keeps its communication status flags. Most getters go through TCompanyRecord, which looks the
 * company up anew for the call and gives empty text when it is not found; folders pass through
 * CompanyPath as well, which refuses Windows paths. Only the sequence numbers and the status flags
 * write to the table, and both start the edit before they read the old value, so that a change by
 * another workstation is not overwritten.
 */
#include "masters/company.h"

#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "masters/system_settings.h"
#include "masters/table_use_p.h"
#include "platform/os/paths.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <climits>

using masters_internal::KeyValueFor;
using masters_internal::PaddedField;
using masters_internal::TrimBoth;
using masters_internal::TTableUse;

namespace {

constexpr int kNumberField = 1;
// The status field is one text of flags in two blocks: the pending block from position 1 and the
// status block from position 51. Flag 2 is thus at positions 3 and 53, counted from 1. That field
// number and length are both 105 is a coincidence of values; they are used separately.
constexpr int kStatusField = 105;
constexpr int kStatusLength = 105;
constexpr int kStatusOffset = 51;
constexpr int kCompanyEditTimeoutMs = 2000;
const TKeyFields kCompanyKey { 1, kNumberField };

enum class TAuction { None, FH, VBA, VON, VRM };

// Trailing blanks are ignored, so "FH    " and "FH" are the same auction. Upper and lower case are
// not, and a blank or other code gives None.
TAuction AuctionOf(const QString &code)
{
    const QString c = TrimRightSpaces(code);
    if (c == QLatin1String("FH")) {
        return TAuction::FH;
    }
    if (c == QLatin1String("VBA")) {
        return TAuction::VBA;
    }
    if (c == QLatin1String("VON")) {
        return TAuction::VON;
    }
    if (c == QLatin1String("VRM")) {
        return TAuction::VRM;
    }
    return TAuction::None;
}

// Picks the field of the auction out of four (FH, VBA, VON, VRM); 0 for any
// other auction.
int AuctionField(const QString &code, int fh, int vba, int von, int vrm)
{
    switch (AuctionOf(code)) {
    case TAuction::FH:
        return fh;
    case TAuction::VBA:
        return vba;
    case TAuction::VON:
        return von;
    case TAuction::VRM:
        return vrm;
    case TAuction::None:
        break;
    }
    return 0;
}

// The company's record for one accessor call.
class TCompanyRecord {
public:
    // Without a table from the caller the shared settings table is tried first. An empty key is
    // not searched for, so a company number that gives no key simply stays not found.
    TCompanyRecord(TDbfTb *table, const QString &companyNumber, QObject *owner = nullptr)
        : m_use(owner, table ? table : SharedSettingsTable(TableIdBEDRF), TableIdBEDRF)
    {
        if (!m_use) {
            return;
        }
        const QString key = KeyValueFor(*m_use.Table(), kNumberField, companyNumber);
        if (!key.isEmpty()) {
            const QString values[1] = { key };
            m_found = m_use->FindKeyFields(values, kCompanyKey);
        }
    }

    bool Found() const { return m_found; }
    // Gives the text at its full field width, trailing blanks included, so callers that compare or
    // show it must trim where that matters. Empty text means that the company was not found.
    QString Field(int n) const { return m_found ? PaddedField(*m_use.Table(), n) : QString(); }
    bool IsJ(int n) const { return Field(n) == QLatin1String("J"); }
    // Call this only after Found() is true; otherwise there may be no table behind it.
    TDbfTb &Table() const { return *m_use.Table(); }

private:
    TTableUse m_use;
    bool m_found = false;
};

QString Field(TDbfTb *table, const QString &companyNumber, int n)
{
    return TCompanyRecord(table, companyNumber).Field(n);
}

int RoundedInt(const QString &text)
{
    // Clamped while still 64 bits wide, because a stored number outside the int range would not
    // survive the cast.
    return int(std::clamp<std::int64_t>(RoundToInteger(TextToFloat(text)), INT_MIN, INT_MAX));
}

// A folder or file of the company record in its Linux form; see company.h.
QString CompanyPath(const QString &stored, const QString &companyNumber, int fieldNumber)
{
    const QString text = TrimBoth(stored);
    if (text.isEmpty()) {
        return QString();
    }
    // A Windows path counts as no path, so the caller gets empty text as if nothing had been
    // entered. The set is keyed by the path alone and lives as long as the program: each path is
    // reported once, also when a second company or field holds the same one.
    if (plonix::os::IsWindowsPath(text)) {
        static QSet<QString> reported;
        if (!reported.contains(text)) {
            reported.insert(text);
            const QString message = plonix::os::WindowsPathError(text).Message()
                + QStringLiteral(" (bedrijfsgegevens van bedrijf %1, veld %2)")
                      .arg(TrimRightSpaces(companyNumber))
                      .arg(fieldNumber);
            WriteLogLine(message);
            if (TheMessageLogger) {
                TheMessageLogger->AddMessage(message);
            }
        }
        return QString();
    }
    // Only the slashes are changed here; the path is not checked on disk.
    return plonix::os::ToSlashes(text);
}

QString PathField(TDbfTb *table, const QString &companyNumber, int n)
{
    return CompanyPath(Field(table, companyNumber, n), companyNumber, n);
}

QString Cut(const QString &text, int length) { return text.left(length); }

// Releases a lock item when the scope ends, also after an exception.
class TLockItemScope {
public:
    TLockItemScope(int windowId, QString item)
        : m_windowId(windowId)
        , m_item(std::move(item))
    {
    }
    // Releases without asking whether the lock was obtained, so create the scope only after a
    // successful acquire. Otherwise it would release an item this window never held.
    ~TLockItemScope() { LockTableItem(m_windowId, m_item, kLockRelease, false); }
    TLockItemScope(const TLockItemScope &) = delete;
    TLockItemScope &operator=(const TLockItemScope &) = delete;

private:
    int m_windowId;
    QString m_item;
};

void ShowCounterFull(const QString &kind, const QString &companyNumber, int width)
{
    ShowGlyphMessage(3,
        QStringLiteral("Volgnummer %1 van bedrijf %2 is vol.")
            .arg(TrimRightSpaces(kind), TrimRightSpaces(companyNumber)),
        { QStringLiteral("Het nummer past niet meer in %1 posities.").arg(width),
            QStringLiteral("Er is geen nummer uitgegeven.") },
        0);
}

} // namespace

// ---- names, addresses and codes ----

QString LookupCompanyName(const QString &companyNumber)
{
    // Unlike GetCompanyName, which returns the name at full field width, this one cuts the
    // trailing blanks. The null table leads to the shared settings table.
    return TrimRightSpaces(Field(nullptr, companyNumber, 2));
}

QString GetCompanyName(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 2);
}
QString GetCompanyEmail(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 8);
}
QString GetCompanyHomeCurrency(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 14);
}
QString GetCompanyEan(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 30);
}
QString GetCompanyLabelRelation(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 39);
}
QString GetCompanyPriceCondition(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 52);
}
QString GetCompanyDecorumLicence(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 54);
}
QString GetCompanyDecorumRelation(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 55);
}
QString GetPlantPassportRegistration(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 63);
}

bool GetCompanyAddressRecord(TDbfTb *table, const QString &companyNumber, TNawRecord &record)
{
    // Emptied first, so that a company that is not found leaves no old address in the caller's
    // record.
    record = TNawRecord();
    const TCompanyRecord company(table, companyNumber);
    if (!company.Found()) {
        return false;
    }
    record.name = Cut(TrimBoth(company.Field(2)), TNawRecord::kNameLength);
    record.address = Cut(TrimBoth(company.Field(3)), TNawRecord::kAddressLength);
    record.postcode = Cut(TrimBoth(company.Field(4)), TNawRecord::kPostcodeLength);
    record.city = Cut(TrimBoth(company.Field(5)), TNawRecord::kCityLength);
    // From here on the values are cut to length but not trimmed, so the country code, telephone,
    // fax and email can keep trailing blanks, unlike the name and address above.
    record.countryCode = Cut(company.Field(82), TNawRecord::kCountryLength);
    record.telephone = Cut(company.Field(6), TNawRecord::kTelephoneLength);
    record.fax = Cut(company.Field(7), TNawRecord::kFaxLength);
    record.email = Cut(company.Field(8), TNawRecord::kEmailLength);
    return true;
}

// ---- folders and files ----

QString GetCompanyEdiSendDir(TDbfTb *table, const QString &companyNumber)
{
    const QString folder = PathField(table, companyNumber, 17);
    // An empty folder stays empty and gets no delimiter, so callers can still test for a folder
    // that is not set. The same holds for the receive folder.
    return folder.isEmpty() ? QString() : IncludeTrailingPathDelimiter(folder);
}

QString GetCompanyEdiReceiveDir(TDbfTb *table, const QString &companyNumber)
{
    const QString folder = PathField(table, companyNumber, 22);
    return folder.isEmpty() ? QString() : IncludeTrailingPathDelimiter(folder);
}

QString GetCompanyEdiLogDir(TDbfTb *table, const QString &companyNumber)
{
    const QString receive = GetCompanyEdiReceiveDir(table, companyNumber);
    // The receive folder already ends in a delimiter, so "/edi/in" in the record gives
    // "/edi/in/Log/". Without a receive folder there is no log folder either.
    return receive.isEmpty() ? QString() : receive + QStringLiteral("Log/");
}

QString GetCompanyImportDir(TDbfTb *table, const QString &companyNumber)
{
    return PathField(table, companyNumber, 92);
}
QString GetCompanyImportExportDir(TDbfTb *table, const QString &companyNumber)
{
    return PathField(table, companyNumber, 67);
}
QString GetCentralMailboxDir(TDbfTb *table, const QString &companyNumber)
{
    return PathField(table, companyNumber, 45);
}

bool GetStockImportFile(
    TDbfTb *table, const QString &companyNumber, QString &file, bool report, bool mustExist)
{
    // The path is handed back even when the file turns out to be missing and the result is false.
    // A path refused by CompanyPath arrives here as empty and takes the first branch, with the
    // same message as a field left blank.
    file = PathField(table, companyNumber, 70);
    if (file.isEmpty()) {
        if (report) {
            ShowGlyphMessage(2,
                QStringLiteral(
                    "Voorraad importbestand niet opgegeven in stambestand bedrijfsgegevens"),
                QStringList(), 5);
        }
        return false;
    }
    // The path is resolved for this test only; the caller receives it as stored, with its slashes
    // converted.
    if (mustExist && !QFileInfo(plonix::os::ResolvePath(file)).isFile()) {
        if (report) {
            ShowGlyphMessage(3,
                QStringLiteral("Voorraad importbestand ") + file
                    + QStringLiteral(" niet aangetroffen"),
                QStringList(), 5);
        }
        return false;
    }
    return true;
}

QString GetStockImportFileRaw(TDbfTb *table, const QString &companyNumber)
{
    // Gives the field as stored, at full width and without the path conversion of
    // GetStockImportFile. The two export file getters below do the same.
    return Field(table, companyNumber, 70);
}
QString GetDebtorExportFile(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 78);
}
QString GetInvoiceExportFile(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 79);
}

// ---- auctions ----

bool GetCompanyDefaultAuction(
    TDbfTb *table, const QString &companyNumber, QString &auctionCode, QString &location)
{
    auctionCode.clear();
    location.clear();
    const TCompanyRecord company(table, companyNumber);
    if (!company.Found()) {
        return false;
    }
    auctionCode = company.Field(19);
    location = company.Field(20);
    // The auction is filled in before the location, because the default location depends on it. A
    // record with both blank gives "FH    " and "N"; VBA with a blank location gives "A". For VON,
    // VRM and other codes a blank location stays blank, and a stored location is kept even when
    // the auction was filled in.
    if (IsBlank(auctionCode)) {
        auctionCode = QStringLiteral("FH    ");
    }
    if (IsBlank(location)) {
        const TAuction auction = AuctionOf(auctionCode);
        if (auction == TAuction::FH) {
            location = QStringLiteral("N");
        } else if (auction == TAuction::VBA) {
            location = QStringLiteral("A");
        }
    }
    return true;
}

QString GetCompanySupplierNumber(
    TDbfTb *table, const QString &companyNumber, const QString &auctionCode)
{
    // The four fields are in the order FH, VBA, VON, VRM, the same ones
    // FindCompanyBySupplierNumber searches. A change here belongs there too.
    const int field = AuctionField(auctionCode, 23, 25, 81, 110);
    return field == 0 ? QString() : Field(table, companyNumber, field);
}

QString GetCompanyAuctionOrderReference(
    TDbfTb *table, const QString &companyNumber, const QString &auctionCode)
{
    const int field = AuctionField(auctionCode, 93, 94, 95, 115);
    return field == 0 ? QString() : Field(table, companyNumber, field);
}

bool GetDeliveryNoteCopyCounts(TDbfTb *table, const QString &companyNumber,
    const QString &auctionCode, int &first, int &second, int &third)
{
    first = second = third = 0;
    const int f1 = AuctionField(auctionCode, 85, 86, 87, 112);
    // One test is enough for all three: AuctionField returns 0 depending on the auction code
    // alone, so the second and third field exist whenever the first does. The counts are already 0
    // at this point and stay so on a false result.
    if (f1 == 0) {
        return false;
    }
    const int f2 = AuctionField(auctionCode, 96, 97, 98, 113);
    const int f3 = AuctionField(auctionCode, 99, 100, 101, 114);
    const TCompanyRecord company(table, companyNumber);
    if (!company.Found()) {
        return false;
    }
    first = RoundedInt(company.Field(f1));
    second = RoundedInt(company.Field(f2));
    third = RoundedInt(company.Field(f3));
    return true;
}

int GetMinimumDeliveryNoteStock(TDbfTb *table, const QString &companyNumber)
{
    return RoundedInt(Field(table, companyNumber, 15));
}

QString GetCompanyClockOrderTime(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 66);
}
QString GetCompanyBbOrderTime(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 117);
}

// ---- switches and counts ----

QString GetFlorEcomOrderRetentionDays(TDbfTb *table, const QString &companyNumber)
{
    return TrimBoth(Field(table, companyNumber, 28));
}
QString GetEdiFileRetentionDays(TDbfTb *table, const QString &companyNumber)
{
    return TrimBoth(Field(table, companyNumber, 80));
}
QString GetInvoiceCopyCount(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 56);
}
QString GetPickListCopyCount(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 13);
}
bool IsCultivarExportEnabled(TDbfTb *table, const QString &companyNumber)
{
    return TCompanyRecord(table, companyNumber).IsJ(64);
}
bool IsEmployeeRequiredOnOrders(TDbfTb *table, const QString &companyNumber)
{
    return TCompanyRecord(table, companyNumber).IsJ(12);
}
bool IsCopyOrderTimeToAuctionTime(TDbfTb *table, const QString &companyNumber)
{
    return TCompanyRecord(table, companyNumber).IsJ(118);
}

bool AskDeliveryNotesPrintedOk(TDbfTb *table, const QString &companyNumber)
{
    const TCompanyRecord company(table, companyNumber);
    // Only an explicit "N" switches the question off; a blank field counts as yes. A company that
    // is not found gives no.
    return company.Found() && company.Field(90) != QLatin1String("N");
}

bool GetCompanyOrderFlags(
    TDbfTb *table, const QString &companyNumber, QString &flag68, QString &flag69, QString &flag103)
{
    flag68.clear();
    flag69.clear();
    flag103.clear();
    const TCompanyRecord company(table, companyNumber);
    if (!company.Found()) {
        return false;
    }
    flag68 = company.Field(68);
    flag69 = company.Field(69);
    flag103 = company.Field(103);
    // Fields 68 and 69 become "N" only when blank, and other values pass unchanged. Field 103 is
    // stricter: whatever is not "J" or "N" becomes "N".
    if (IsBlank(flag68)) {
        flag68 = QStringLiteral("N");
    }
    if (IsBlank(flag69)) {
        flag69 = QStringLiteral("N");
    }
    if (flag103 != QLatin1String("J") && flag103 != QLatin1String("N")) {
        flag103 = QStringLiteral("N");
    }
    return true;
}

bool GetCompanyOrderLineSwitches(
    TDbfTb *table, const QString &companyNumber, std::array<bool, 8> &switches)
{
    switches.fill(false);
    const TCompanyRecord company(table, companyNumber);
    if (!company.Found()) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        // Switches 0 to 7 are fields 119 to 126 in that order; only "J" sets one.
        switches[std::size_t(i)] = company.IsJ(119 + i);
    }
    return true;
}

QString GetCompanyField88Date(TDbfTb *table, const QString &companyNumber)
{
    const TCompanyRecord company(table, companyNumber);
    return company.Found() ? DateTextToYmd(TrimBoth(company.Field(88))) : QString();
}

// ---- accounting ----

QString GetLedgerAccountPackagingN(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 71);
}
QString GetLedgerAccountPackagingL(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 72);
}
QString GetLedgerAccountPackagingH(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 73);
}
QString GetLedgerAccountLevy(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 74);
}
QString GetLedgerDayBookCode(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 75);
}
QString GetLedgerSetting76(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 76);
}
QString GetLedgerCreditLimitCode(TDbfTb *table, const QString &companyNumber)
{
    return Field(table, companyNumber, 77);
}

// ---- finding companies ----

QString FindCompanyByEan(TDbfTb *table, const QString &ean)
{
    // Compared without trailing blanks on both sides, so the caller need not pad the number. A
    // blank number is refused, as it would match the first company without one.
    const QString wanted = TrimRightSpaces(ean);
    if (IsBlank(wanted)) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdBEDRF);
    if (!use) {
        return QString();
    }
    for (use->First(); !use->Eof(); use->Next()) {
        if (TrimRightSpaces(PaddedField(*use.Table(), 30)) == wanted) {
            return PaddedField(*use.Table(), kNumberField);
        }
    }
    return QString();
}

QString FindCompanyBySupplierNumber(TDbfTb *table, const QString &supplierNumber)
{
    if (IsBlank(supplierNumber)) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdBEDRF);
    if (!use) {
        return QString();
    }
    QString found;
    // Reads the whole table: the break below leaves only the loop over the four fields. When two
    // companies hold the same number, the last one read is returned, whereas FindCompanyByEan
    // stops at its first match.
    for (use->First(); !use->Eof(); use->Next()) {
        for (int field : { 23, 25, 81, 110 }) {
            // An exact comparison with the padded field, so the number must come at full field
            // width, as GetCompanySupplierNumber returns it.
            if (PaddedField(*use.Table(), field) == supplierNumber) {
                found = PaddedField(*use.Table(), kNumberField);
                break;
            }
        }
    }
    return found;
}

bool IsInvalidCompanyNumber(TDbfTb *table, const QString &companyNumber)
{
    // Also true when the table cannot be used, since the company is then not found.
    return IsBlank(companyNumber) || !TCompanyRecord(table, companyNumber).Found();
}

QString InvalidCompanyNumberMessage(const QString &value, int lineNumber)
{
    return QStringLiteral("Waarde voor Bedrijfsnummer ") + value
        + QStringLiteral(" is ongeldig, aangetroffen op regel ") + QString::number(lineNumber);
}

// ---- counters ----

int CompanyCounterField(const QString &kind)
{
    static const struct {
        const char *kind;
        int field;
    } kFields[] = { { "ORD", 10 }, { "FAK", 11 }, { "PRL", 9 }, { "SBL", 21 }, { "BST", 33 },
        { "ONT", 34 }, { "ANB", 51 }, { "KST", 65 }, { "VTO", 83 }, { "DTO", 84 }, { "BVL", 104 },
        { "TRO", 106 }, { "FXO", 127 } };
    for (const auto &entry : kFields) {
        // An exact match, so a kind with trailing blanks or in lower case is not recognised and
        // falls through to field 102, the counter shared by all other kinds.
        if (kind == QLatin1String(entry.kind)) {
            return entry.field;
        }
    }
    return 102;
}

QString NextCompanySequenceNumber(QObject *owner, const QString &companyNumber,
    const QString &minimumText, int mode, const QString &kind)
{
    // The text serves twice: its length is the width the number must fit, its value the lowest
    // number to give. "000100" means six positions and at least 100. An empty text sets no width
    // limit.
    const int width = int(minimumText.size());
    const std::int64_t minimum = RoundToInteger(TextToFloat(minimumText));
    const int field = CompanyCounterField(kind);

    const int windowId = NewLockWindowId();
    // This lock lets one caller at a time work on the numbers of a company. It is taken before the
    // table is opened and, being declared before the table list, released after the list is gone,
    // on the early returns too.
    const QString item = QStringLiteral("BEDRIJF:") + companyNumber;
    if (!LockTableItem(windowId, item, kLockAcquire, true)) {
        return QString();
    }
    const TLockItemScope lock(windowId, item);

    TDbList list;
    if (!OpenDbfTbls(owner, { TTableSpec(TableIdBEDRF) }, false, list)) {
        return QString();
    }
    TDbfTb &table = *list.GetTable(TableIdBEDRF);
    table.SetIndexNr(1);
    const QString key = KeyValueFor(table, kNumberField, companyNumber);
    const QString values[1] = { key };
    // Empty text is returned, without a message, when the company is unknown or the table has no
    // such field. Callers must treat empty text as no number given.
    if (key.isEmpty() || field > table.FieldCount() || !table.FindKeyFields(values, kCompanyKey)) {
        return QString();
    }
    // Mode 2 takes the number and moves the counter on; any other mode only shows which number
    // would come next and writes nothing.
    const bool take = mode == 2;
    if (take) {
        // The edit starts before the counter is read, so that the value raised below is the
        // current one. It stands before the try block because there is nothing to cancel when it
        // fails.
        table.EditWithRetry(kCompanyEditTimeoutMs);
    }
    try {
        std::int64_t n = RoundToInteger(table.GetFieldNumber(field));
        // The field holds the next number to give, raised to the minimum and never below 1. With
        // 41 stored and a minimum of 100, the result is 100 and 101 is stored; with 250 stored, it
        // is 250 and then 251.
        n = std::max<std::int64_t>({ n, 1, minimum });
        const QString result = FormatFixed(double(n), width, 0);
        // A number that is too long is refused, not cut: at width 3, 1000 gives empty text and the
        // full message. The edit is cancelled before the message appears, so the record is not
        // held while the window is open.
        if (width > 0 && result.size() > width) {
            if (take) {
                table.Cancel();
            }
            ShowCounterFull(kind, companyNumber, width);
            return QString();
        }
        if (take) {
            const int fieldWidth = table.FieldWidth(field);
            const QString next = FormatFixed(double(n + 1), fieldWidth, 0);
            // The number to be stored must fit as well, or nothing is given out. In a field of
            // four positions 9999 cannot be taken, because 10000 would have to be stored after it.
            if (next.size() > fieldWidth) {
                table.Cancel();
                ShowCounterFull(kind, companyNumber, fieldWidth);
                return QString();
            }
            table.SetFieldText(field, next);
            table.Post();
        }
        return result;
    } catch (...) {
        // Drops the half-done edit and passes the exception on; the counter keeps its old value.
        if (take) {
            table.Cancel();
        }
        throw;
    }
}

// ---- communication status flags ----

QString CommunicationStatusFlagMessage(int flagIndex)
{
    switch (flagIndex) {
    case 0:
        return QStringLiteral("Er is een EAB-foutbevestiging ontvangen");
    case 1:
        return QStringLiteral("Communicatie staat waarschijnlijk uit");
    case 2:
        return QStringLiteral("Geen of ongeldige map opgegeven voor te verzenden berichten");
    case 3:
        return QStringLiteral("Er is een Florecom order ontvangen");
    // Flags above 3 have no text of their own, and SetCommunicationStatusFlag then logs nothing.
    default:
        return QString();
    }
}

// Mind the order of the switches: here the pending one comes first, in GetCommunicationStatusFlag
// the status one. All are bool, so swapped arguments still compile.
void SetCommunicationStatusFlag(TDbfTb *table, const QString &companyNumber, int flagIndex,
    bool pendingPosition, bool statusPosition, bool raise)
{
    if (flagIndex < 0 || flagIndex >= kCommunicationFlagCount) {
        return;
    }
    if (pendingPosition || statusPosition) {
        const TCompanyRecord company(table, companyNumber);
        // A missing company or a table without the status field skips the write only; the message
        // below is still given.
        if (company.Found() && company.Table().FieldCount() >= kStatusField) {
            TDbfTb &t = company.Table();
            // Read under the record lock, so that a flag another workstation
            // set in the meantime is kept.
            t.EditWithRetry(kCompanyEditTimeoutMs);
            try {
                QString flags
                    = PadRight(t.GetFieldPadded(kStatusField), kStatusLength, QLatin1Char(' '));
                const QChar value = raise ? QLatin1Char('J') : QLatin1Char('N');
                if (pendingPosition) {
                    flags[flagIndex] = value;
                }
                if (statusPosition) {
                    // The offset counts from 1 and the text index from 0, hence the minus 1: flag
                    // 3 is at index 53 here and at index 3 in the pending block.
                    flags[flagIndex + kStatusOffset - 1] = value;
                }
                t.SetFieldText(kStatusField, flags);
                t.Post();
            } catch (...) {
                t.Cancel();
                throw;
            }
        }
    }
    const QString message = CommunicationStatusFlagMessage(flagIndex);
    // Logged only when a flag is raised, whether or not a position was asked for; clearing a flag
    // is silent.
    if (raise && !message.isEmpty() && TheMessageLogger) {
        TheMessageLogger->AddMessage(message, QStringList(), true, 10);
    }
}

bool GetCommunicationStatusFlag(TDbfTb *table, const QString &companyNumber, int flagIndex,
    bool statusPosition, bool pendingPosition)
{
    if (flagIndex < 0 || flagIndex >= kCommunicationFlagCount
        || (!statusPosition && !pendingPosition)) {
        return false;
    }
    const QString flags = Field(table, companyNumber, kStatusField);
    // When both switches are on, the status position wins and the pending one is not read. Flag 0
    // is read at position 51 or at position 1.
    const int position = statusPosition ? flagIndex + kStatusOffset : flagIndex + 1;
    // A field that is too short, or a company that is not found, gives empty text here and so
    // counts as not set.
    return flags.mid(position - 1, 1) == QLatin1String("J");
}
