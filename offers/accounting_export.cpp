/*
 * Writes the selected invoice orders to two fixed-width text files, one of debtors and one of
 * invoices, and marks the orders as exported. ExportAccountingFiles opens the tables and hands
 * over to Run, which collects the orders, reads the company settings, locks both files, writes the
 * debtors and, if none of them failed, the invoices. The order lines of an invoice are added up in
 * a TInvoiceBooking, and Lay turns the results into records. The methods share the table objects,
 * so a search in one method moves the current record that another may be reading.
 */
#include "offers/accounting_export.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "masters/company.h"
#include "masters/relation.h"
#include "masters/system_settings.h"
#include "orders/order.h"
#include "platform/os/paths.h"
#include "products/product.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <vector>

#include <sys/file.h>
#include <unistd.h>

namespace of = order_fields;
namespace lf = order_line_fields;

namespace {

// RELATIE fields the accounting reads.
constexpr int kRelSearchCode = 2;
constexpr int kRelName = 3;
constexpr int kRelAddress = 4;
constexpr int kRelPostcode = 5;
constexpr int kRelPlace = 6;
constexpr int kRelTelephone = 8;
constexpr int kRelFax = 10;
constexpr int kRelMobile = 11;
constexpr int kRelEmail = 12;
constexpr int kRelInternet = 13;
constexpr int kRelVatGroup = 15;
constexpr int kRelInvoiceDiscount = 34;
constexpr int kRelRevenueAccount = 39;
constexpr int kRelBankAccount = 40;
constexpr int kRelDebtorNumber = 41;
constexpr int kRelGiroAccount = 42;
constexpr int kRelJournalCode = 43;
constexpr int kRelPaymentCondition = 44;
// From here on the numbers belong to other tables: the contact name to RLCONT, the first code to
// BTWGRP, the rate and accounting code to BTWCODE, the packaging fields to FUST and the product
// account to PROD.
constexpr int kContactName = 3;
constexpr int kVatGroupFirstCode = 3;
constexpr int kVatCodeRate = 3;
constexpr int kVatCodeAccounting = 4;
constexpr int kPackagingUse = 3;
constexpr int kPackagingPrice = 4;
constexpr int kPackagingAmount = 5;
constexpr int kPackagingAccount = 12;
constexpr int kProductAccount = 54;

// A field at its 1-based position with its length; the layouts run without
// gaps, so the record is the fields concatenated.
struct TSpan {
    int position;
    int length;
};

// The result has exactly the given length: at length 3, ABCDE becomes ABC and A gets two spaces.
// Longer values are cut without a message.
QString Fit(const QString &value, int length)
{
    return PadRight(value.left(length), std::uint16_t(length), QLatin1Char(' '));
}

// Concatenates the values in layout order; an empty value is all spaces.
QString Lay(std::initializer_list<std::pair<TSpan, QString>> fields, int recordLength)
{
    QString record;
    record.reserve(recordLength);
    for (const auto &[span, value] : fields) {
        // Blank filler up to the field (the layouts list only the fields
        // that carry something).
        if (record.size() < span.position - 1)
            record += QString(span.position - 1 - record.size(), QLatin1Char(' '));
        // Fields must come in ascending position, as a value is simply put at the end of the
        // record. After the debtor's bank account (34 characters from position 1) the next field
        // stands at 38, so 38 - 1 - 34 = 3 spaces go in between. A field listed too late would
        // shift everything behind it.
        record += Fit(value, span.length);
    }
    return Fit(record, recordLength);
}

// Rounds by way of the same 2-decimal text that AmountText writes, so the amounts that are added
// up agree with the amounts in the file.
double Round2(double value)
{
    return TextToFloat(FormatFixed(value, 0, 2));
}

// 2 decimals, left-aligned.
QString AmountText(double value)
{
    return TrimLeftSpaces(FormatFixed(value, 0, 2));
}

void Report(const QString &text)
{
    if (TheMessageLogger)
        TheMessageLogger->AddMessage(text, QStringList(), true, 10);
    else
        ShowGlyphMessage(3, text, QStringList(), 10);
}

// One export file, appended to, locked against every other holder for the
// length of the run.
class TExportFile {
public:
    ~TExportFile()
    {
        // Unlocking needs the handle, so it comes before the close. The destructor also runs on an
        // early return or an exception in Run, which ends the lock there too.
        if (m_file.isOpen()) {
            ::flock(m_file.handle(), LOCK_UN);
            m_file.close();
        }
    }

    bool Open(const QString &path)
    {
        m_file.setFileName(path);
        // Every write goes to the end, whatever stands there now.
        if (!m_file.open(QIODevice::ReadWrite | QIODevice::Append))
            return false;
        // LOCK_NB makes a file held by another run fail at once instead of waiting for it. The
        // lock is advisory: it stops only programs that ask for it as well. Closing here leaves
        // the destructor nothing to unlock.
        if (::flock(m_file.handle(), LOCK_EX | LOCK_NB) != 0) {
            m_file.close();
            return false;
        }
        return true;
    }

    // Writes the records in one go and puts them on disk. A failed write is
    // cut off again, so the file never holds half an invoice.
    bool Write(const QString &records)
    {
        // This encoding uses one byte for a character, so the field positions counted in
        // characters by Lay are also byte positions in the file.
        QStringEncoder encoder("windows-1252");
        const QByteArray bytes = encoder(records);
        // The size before the write is the point to cut back to if any of the three steps below
        // fails.
        const qint64 before = m_file.size();
        // Flush hands the data to the system and fsync forces it to the disk. Only then does the
        // caller hear success, on which ExportInvoice marks its orders as exported.
        if (m_file.write(bytes) == bytes.size() && m_file.flush() && ::fsync(m_file.handle()) == 0)
            return true;
        Report(QStringLiteral("Fout bij het schrijven van ") + m_file.fileName() + QStringLiteral(": ") +
               m_file.errorString());
        // A sequential device such as a pipe has no length that could be cut back.
        if (!m_file.isSequential())
            m_file.resize(before);
        return false;
    }

private:
    QFile m_file;
};

// The stored file name in its Linux form; empty for a blank field or a
// Windows path (which the company accessors have logged).
QString ExportFileName(const QString &stored)
{
    const QString text = TrimRightSpaces(stored).trimmed();
    if (text.isEmpty())
        return QString();
    // A path that cannot be converted becomes an empty name, which ReadSettings then reports as a
    // name that was not given.
    try {
        return plonix::os::ResolvePath(plonix::os::LinuxPathFromSetting(text));
    } catch (const std::exception &) {
        return QString();
    }
}

// The folder of a file name, without the trailing "/"; empty for a name
// without folder, which does not name a place on the shared data.
QString FolderOf(const QString &file)
{
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : file.left(std::max(slash, 1));
}

bool FolderMissing(const QString &file)
{
    // An empty name is not a missing folder: ReadSettings has a message of its own for it. A name
    // without any folder does count as missing.
    if (file.isEmpty())
        return false;
    const QString folder = FolderOf(file);
    return folder.isEmpty() || !QDir(folder).exists();
}

// An exact key search: the record found carries exactly these key values.
bool FindExact(TDbfTb &table, int index, std::initializer_list<QString> values)
{
    // The table stays on this index and, after a hit, on the record found; callers read their
    // fields from it. Whoever walks the same table on another index must not call this halfway.
    table.SetIndexNr(index);
    const std::vector<QString> keys(values);
    if (!table.FindKeyValues(keys))
        return false;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // Key part k belongs to the field at entry k + 1 of the key map, so the first value is
        // checked against the field in entry 1. A part without an entry gets field 0 and fails the
        // search.
        const int field = table.KeyMap().size() > k + 1 ? table.KeyMap()[k + 1] : 0;
        // Both sides are compared at full field width and without regard to case, so ab finds a
        // stored AB, but A does not pass for AB.
        if (field <= 0 || table.GetFieldPadded(field).toUpper() != PadRight(keys[k], std::uint16_t(table.FieldSize(field)), QLatin1Char(' ')).toUpper())
            return false;
    }
    return true;
}

bool FindRelation(TDbfTb &relations, const QString &number)
{
    if (IsBlank(number) || !SelectRelationIndex(relations, 1))
        return false;
    // The search takes the number as it was given; the check expects it right-aligned in field 1,
    // so 12 in a field of 6 must be stored behind four spaces. A hit leaves the relation as the
    // current record for the caller.
    const std::array<QString, 1> key{number};
    return relations.FindKeyFields(key, TKeyFields{1, 1}) &&
           relations.GetFieldPadded(1) == PadLeft(number.trimmed(), std::uint16_t(relations.FieldSize(1)), QLatin1Char(' '));
}

// Field n of the current record; empty when the table lacks it.
QString FieldOf(const TDbfTb &table, int n)
{
    return n <= table.FieldCount() ? table.GetFieldPadded(n) : QString();
}

// The three accounting VAT codes of a VAT group (for H, L and the rest) and
// whether one of its codes has a rate; a missing group or code reads blank.
struct TGroupVat {
    std::array<QString, 3> codes;
    bool liable = false;
};

TGroupVat GroupVat(TDbfTb &groups, TDbfTb &codes, const QString &group)
{
    TGroupVat vat;
    if (IsBlank(group) || !FindExact(groups, 1, {group}))
        return vat;
    for (int i = 0; i < 3; ++i) {
        const QString code = groups.GetFieldPadded(kVatGroupFirstCode + i);
        // A blank or unknown code leaves its own place empty and the other two where they are, as
        // the place in the array stands for the tariff. ExportDebtors refuses a relation with such
        // a gap.
        if (IsBlank(code) || !FindExact(codes, 1, {code}))
            continue;
        // One rate other than zero is enough: rates of 21, 9 and 0 make the group liable, three
        // zeros do not.
        if (IsNonZero(TextToFloat(codes.GetFieldText(kVatCodeRate))))
            vat.liable = true;
        vat.codes[std::size_t(i)] = FieldOf(codes, kVatCodeAccounting).trimmed();
    }
    return vat;
}

// The values are also array indexes, into the amounts of TInvoiceBooking, the codes of TGroupVat
// and the percentages in ExportInvoice. Changing the order here means changing all three.
enum TBucket { kHigh = 0, kLow = 1, kRest = 2 };

TBucket BucketOfTariff(const QString &tariff)
{
    const QString t = tariff.trimmed().toUpper();
    if (t == u"H")
        return kHigh;
    if (t == u"L")
        return kLow;
    return kRest;
}

// Filled once per run by ReadSettings, before any file is opened. The levy rate is a fraction (a
// setting of 2.5 becomes 0.025), and the packaging tariffs hold at least two items.
struct TSettings {
    QString company;
    QString dayBook;
    QString setting76;
    QString creditCode;
    QString debtorFile;
    QString invoiceFile;
    QString packagingN;
    QString packagingL;
    QString packagingH;
    QString levyAccount;
    double levyRate = 0;
    QStringList packagingTariffs;
};

// The working data of one invoice: accounts by slot and the three buckets of
// amounts by slot.
class TInvoiceBooking {
public:
    // Must run before SetAccount or Add, since the lists start out empty. It makes the four fixed
    // slots: 0 for the levy, 1 for packaging used once, 2 for other packaging and 3 for revenue.
    // Accounts of single products or packagings follow from slot 4.
    void Reset()
    {
        m_accounts.assign(4, QString());
        for (auto &bucket : m_amounts)
            bucket.assign(4, 0.0);
    }
    void SetAccount(int slot, const QString &account) { m_accounts[std::size_t(slot)] = account; }
    // An account already present shares its slot, the fixed ones included: a product account equal
    // to the revenue account books in slot 3 unless an earlier slot has it too. A new account
    // lengthens the three amount lists along with the accounts, so a slot number is valid in all
    // of them.
    int SlotOf(const QString &account)
    {
        const auto it = std::find(m_accounts.begin(), m_accounts.end(), account);
        if (it != m_accounts.end())
            return int(it - m_accounts.begin());
        m_accounts.push_back(account);
        for (auto &bucket : m_amounts)
            bucket.push_back(0.0);
        return int(m_accounts.size()) - 1;
    }
    void Add(TBucket bucket, int slot, double amount) { m_amounts[bucket][std::size_t(slot)] += amount; }
    int SlotCount() const { return int(m_accounts.size()); }
    const QString &Account(int slot) const { return m_accounts[std::size_t(slot)]; }
    double Amount(TBucket bucket, int slot) const { return m_amounts[bucket][std::size_t(slot)]; }

private:
    std::vector<QString> m_accounts;
    std::array<std::vector<double>, 3> m_amounts;
};

// Keeps references into the table list, so the list must outlive the object, and all nine tables
// must be open before it is made.
class TAccountingExport {
public:
    explicit TAccountingExport(TDbList &tables)
        : m_company(*tables.GetTable(TableIdBEDRF)), m_relations(*tables.GetTable(TableIdRELATIE)),
          m_contacts(*tables.GetTable(TableIdRLCONT)), m_packaging(*tables.GetTable(TableIdFUST)),
          m_vatGroups(*tables.GetTable(TableIdBTWGRP)), m_vatCodes(*tables.GetTable(TableIdBTWCODE)),
          m_orders(*tables.GetTable(TableIdORDER)), m_lines(*tables.GetTable(TableIdORDREG)),
          m_products(*tables.GetTable(TableIdPROD))
    {
    }

    bool Run(TRcSlTb &selection);

private:
    void CollectSelection(TRcSlTb &selection);
    bool ReadSettings();
    bool ExportDebtors(TExportFile &file);
    bool ExportInvoices(TExportFile &file);
    bool ExportInvoice(TExportFile &file, const QString &company, const QString &invoiceNumber);
    void BookLine(TInvoiceBooking &booking, double discountRate, TBucket packagingE, TBucket packagingOther);

    TDbfTb &m_company;
    TDbfTb &m_relations;
    TDbfTb &m_contacts;
    TDbfTb &m_packaging;
    TDbfTb &m_vatGroups;
    TDbfTb &m_vatCodes;
    TDbfTb &m_orders;
    TDbfTb &m_lines;
    TDbfTb &m_products;
    TSettings m_settings;
    // Both lists hold padded fields joined without a separator: buyer, company and order number
    // here, company and invoice number below. The export methods cut them apart again by field
    // width.
    QStringList m_debtors;
    QStringList m_invoices;
    // Invoice orders without invoice number: reported, and the run fails.
    QStringList m_uninvoiced;
};

void TAccountingExport::CollectSelection(TRcSlTb &selection)
{
    selection.SetIndexNr(1);
    // At least one key part is reserved, even when the selection has no key of its own. The loop
    // then needs two parts, company and order number, to look up an order.
    std::vector<QString> key(std::size_t(std::max(1, KeyPartCount(selection.OwnKey()))));
    bool more = selection.FirstSelection(key);
    while (more) {
        if (key.size() >= 2 && FindExact(m_orders, order_indexes::kKey, {key[0], key[1]}) &&
            m_orders.GetFieldText(of::kSalesMethod).trimmed().toUpper() == u"FAC") {
            m_debtors << m_orders.GetFieldPadded(of::kBuyer) + m_orders.GetFieldPadded(of::kCompany) +
                             m_orders.GetFieldPadded(of::kOrderNumber);
            // Without its number the order is no invoice yet: it would be
            // booked together with every other such order, and archived
            // without the accounting ever getting it.
            if (IsBlank(m_orders.GetFieldText(of::kInvoiceNumber)))
                m_uninvoiced << TrimLeftSpaces(m_orders.GetFieldPadded(of::kOrderNumber));
            else
                m_invoices << m_orders.GetFieldPadded(of::kCompany) + m_orders.GetFieldPadded(of::kInvoiceNumber);
        }
        selection.Next();
        // The end is tested before the key is read, and a blank key ends the walk as well.
        more = !selection.Eof() && selection.ReadKeyValues(selection.OwnKey(), key) &&
               !KeyValuesBlank(key, selection.OwnKey());
    }
    // Sorting brings equal buyers and equal invoices together, so the export methods need to
    // compare an item only with the one before it to skip repeats. An invoice over three orders
    // stands in the list three times and is exported once.
    m_debtors.sort();
    m_invoices.sort();
}

bool TAccountingExport::ReadSettings()
{
    TSettings &s = m_settings;
    s.company = CurrentCompanyNumber;
    s.dayBook = TrimRightSpaces(GetLedgerDayBookCode(&m_company, s.company)).trimmed();
    s.setting76 = TrimRightSpaces(GetLedgerSetting76(&m_company, s.company)).trimmed();
    s.creditCode = TrimRightSpaces(GetLedgerCreditLimitCode(&m_company, s.company)).trimmed();
    s.debtorFile = ExportFileName(GetDebtorExportFile(&m_company, s.company));
    s.invoiceFile = ExportFileName(GetInvoiceExportFile(&m_company, s.company));
    if (FolderMissing(s.debtorFile)) {
        Report(QStringLiteral("De bestandslocatie ") + FolderOf(s.debtorFile) +
               QStringLiteral(" van het exportbestand debiteuren bestaat niet."));
        return false;
    }
    if (FolderMissing(s.invoiceFile)) {
        Report(QStringLiteral("De bestandslocatie ") + FolderOf(s.invoiceFile) +
               QStringLiteral(" van het exportbestand facturen bestaat niet."));
        return false;
    }
    if (s.debtorFile.isEmpty()) {
        Report(QStringLiteral("De bestandsnaam van het exportbestand debiteuren is niet opgegeven."));
        return false;
    }
    if (s.invoiceFile.isEmpty()) {
        Report(QStringLiteral("De bestandsnaam van het exportbestand facturen is niet opgegeven."));
        return false;
    }
    s.packagingN = TrimRightSpaces(GetLedgerAccountPackagingN(&m_company, s.company)).trimmed();
    s.packagingL = TrimRightSpaces(GetLedgerAccountPackagingL(&m_company, s.company)).trimmed();
    s.packagingH = TrimRightSpaces(GetLedgerAccountPackagingH(&m_company, s.company)).trimmed();
    s.levyAccount = TrimRightSpaces(GetLedgerAccountLevy(&m_company, s.company)).trimmed();
    s.levyRate = TextToFloat(GetSystemSetting(nullptr, 1)) / 100;
    // This setting has a default and is therefore absent from the list of required values below.
    if (s.setting76.isEmpty())
        s.setting76 = QStringLiteral("N");
    QString missing;
    for (const auto &[value, name] :
         {std::pair{s.dayBook, "Dagboekcode"}, std::pair{s.creditCode, "Kredietbeperking code"},
          std::pair{s.debtorFile, "Exportbestand debiteuren"}, std::pair{s.invoiceFile, "Exportbestand facturen"},
          std::pair{s.packagingN, "Rekening nr. Fusten N"}, std::pair{s.packagingL, "Rekening nr. Fusten L"},
          std::pair{s.packagingH, "Rekening nr. Fusten H"}, std::pair{s.levyAccount, "Rekening nr. PVS"}}) {
        // A later empty value replaces an earlier one, so a single message names the last empty
        // setting in the list. With both the day book code and the levy account empty, it names
        // the levy account.
        if (value.isEmpty())
            missing = QString::fromUtf8(name);
    }
    if (!missing.isEmpty()) {
        Report(QStringLiteral("Het veld %1 staat niet of fout ingesteld in het stambestand bedrijven.").arg(missing));
        Report(QStringLiteral("Exporteren facturen wordt niet gestart."));
        return false;
    }
    GetPackagingVatTariffs(nullptr, s.packagingTariffs);
    // ExportInvoice reads items 0 and 1 without testing the size. An empty tariff books in the
    // rest bucket.
    while (s.packagingTariffs.size() < 2)
        s.packagingTariffs << QString();
    return true;
}

bool TAccountingExport::ExportDebtors(TExportFile &file)
{
    bool failed = false;
    QString previous;
    const int relationWidth = m_orders.FieldSize(of::kBuyer);
    for (const QString &item : std::as_const(m_debtors)) {
        const QString relation = item.left(relationWidth);
        if (relation == previous)
            continue;
        previous = relation;
        // An unknown relation is passed over here without a message; ExportInvoice reports it
        // together with the order number.
        if (!FindRelation(m_relations, relation))
            continue;
        auto field = [&](int n) { return FieldOf(m_relations, n); };
        TDebtorRecord record;
        record.bankAccount = TrimLeftSpaces(field(kRelBankAccount));
        record.ledgerSetting = m_settings.setting76;
        {
            TIndexScope scope(m_contacts, 1);
            const std::array<QString, 1> key{m_relations.GetFieldPadded(1)};
            // The contact found must belong to this relation; otherwise the contact name stays
            // blank.
            if (m_contacts.FindKeyFields(key, TKeyFields{1, 1}) &&
                m_contacts.GetFieldPadded(1).trimmed() == key[0].trimmed())
                record.contactName = m_contacts.GetFieldText(kContactName);
        }
        record.debtorNumber = TrimLeftSpaces(field(kRelDebtorNumber));
        record.email = field(kRelEmail);
        record.fax = field(kRelFax);
        record.internet = field(kRelInternet);
        record.journalCode = TrimLeftSpaces(field(kRelJournalCode));
        // The stored value is divided by 100, so 5 becomes 0.05. The text is formatted 8 wide but
        // its field in the record has 5 positions, so without the trim the leading spaces would
        // push out the digits.
        record.invoiceDiscount =
            TrimLeftSpaces(FormatFixed(TextToFloat(field(kRelInvoiceDiscount)) / 100, 8, 2));
        record.creditLimitCode = m_settings.creditCode;
        record.mobile = field(kRelMobile);
        record.name = field(kRelName);
        record.place = field(kRelPlace);
        record.giroAccount = TrimLeftSpaces(field(kRelGiroAccount));
        record.postcode = field(kRelPostcode);
        record.address = field(kRelAddress);
        record.telephone = field(kRelTelephone);
        record.searchCode = field(kRelSearchCode);
        const QString group = field(kRelVatGroup);
        const TGroupVat vat = GroupVat(m_vatGroups, m_vatCodes, group);
        record.vatLiable = vat.liable ? QStringLiteral("J") : QStringLiteral("N");

        QString missing;
        for (const auto &[value, name] :
             {std::pair{field(kRelRevenueAccount), "Omzetrekening"},
              std::pair{record.debtorNumber, "Deb. nummer boekhouding"},
              std::pair{record.invoiceDiscount, "Factuurkorting"}, std::pair{field(kRelSearchCode), "Zoekcode"},
              std::pair{group, "BTW groep"},
              std::pair{field(kRelPaymentCondition), "Betalingsconditie code boekhouding"}}) {
            if (IsBlank(value))
                missing = QString::fromUtf8(name);
        }
        // All three accounting codes must be filled, even if the orders of this relation use only
        // one tariff.
        const bool codesMissing = std::any_of(vat.codes.begin(), vat.codes.end(), [](const QString &c) { return IsBlank(c); });
        if (!missing.isEmpty()) {
            Report(QStringLiteral("Het veld %1 staat niet of fout ingesteld in het stambestand relaties bij relatie %2.")
                       .arg(missing, TrimLeftSpaces(relation)));
        } else if (codesMissing) {
            Report(QStringLiteral("Het veld %1 staat niet of fout ingesteld in het stambestand btw codes bij btwgroep %2.")
                       .arg(QStringLiteral("BTW code boekhouding"), TrimLeftSpaces(TrimRightSpaces(group))));
        }
        if (!missing.isEmpty() || codesMissing) {
            failed = true;
            continue;
        }
        // After the first failure nothing more is written, but the loop goes on checking, so one
        // run reports every relation that needs correcting.
        if (!failed && !file.Write(BuildDebtorRecord(record) + QStringLiteral("\r\n")))
            failed = true;
    }
    return !failed;
}

// Books the current order line in up to three parts: levy, packaging and goods. The discount rate
// is a fraction and lowers the goods only. The two packaging buckets are worked out once per
// invoice by the caller.
void TAccountingExport::BookLine(TInvoiceBooking &booking, double discountRate, TBucket packagingE,
                                 TBucket packagingOther)
{
    const double amount = Round2(TextToFloat(m_lines.GetFieldText(lf::kAmount)));
    // The levy is taken from the amount before discount and goes to fixed slot 0 in the rest
    // bucket: 200.00 at a rate of 0.025 books 5.00.
    if (m_lines.GetFieldText(lf::kLevy).trimmed().toUpper() == u"J")
        booking.Add(kRest, 0, Round2(amount * m_settings.levyRate));

    const QString packagingCode = m_lines.GetFieldText(lf::kPackaging).trimmed();
    if (!packagingCode.isEmpty()) {
        // Tries the code right-aligned in its field first, then as it was entered, so both ways of
        // storing it are found.
        const bool found = FindExact(m_packaging, 1, {PadLeft(packagingCode, std::uint16_t(m_packaging.FieldSize(1)), QLatin1Char(' '))}) ||
                           FindExact(m_packaging, 1, {packagingCode});
        auto field = [&](int n) { return found ? FieldOf(m_packaging, n) : QString(); };
        const bool once = field(kPackagingUse).trimmed().toUpper() == u"E";
        const QString account = field(kPackagingAccount).trimmed();
        // An account on the packaging itself goes before the fixed slots 1 and 2. It changes only
        // the slot; the VAT bucket still follows from the single or other use.
        const int slot = !account.isEmpty() ? booking.SlotOf(account) : once ? 1 : 2;
        const double packages = TextToFloat(m_lines.GetFieldText(lf::kPackages));
        // Packaging used once is charged by its price field, other packaging by its amount field,
        // each times the number of packages on the line.
        if (once)
            booking.Add(packagingE, slot, Round2(TextToFloat(field(kPackagingPrice)) * packages));
        else
            booking.Add(packagingOther, slot, Round2(TextToFloat(field(kPackagingAmount)) * packages));
    }

    const QString vat = m_lines.GetFieldText(lf::kVatCode).trimmed().toUpper();
    const TBucket bucket = vat == u"H" ? kHigh : vat == u"L" ? kLow : kRest;
    QString productAccount;
    const QString product = StoredProductNumber(m_lines.GetFieldPadded(lf::kProduct));
    if (!IsBlank(product) && FindExact(m_products, 1, {product}))
        productAccount = FieldOf(m_products, kProductAccount).trimmed();
    // Goods without a product account of their own, or with an unknown product, go to the revenue
    // account of the relation in slot 3.
    const int slot = productAccount.isEmpty() ? 3 : booking.SlotOf(productAccount);
    // The discount is rounded by itself before it is subtracted: 99.99 at 0.025 gives 2.49975, so
    // 2.50 goes off and 97.49 is booked.
    booking.Add(bucket, slot, amount - Round2(amount * discountRate));
}

// Exports one invoice with all its orders. Both key values must be padded to their field widths,
// as they are compared with padded fields. False means a missing relation or a failed write; an
// invoice that is not found or already exported gives true.
bool TAccountingExport::ExportInvoice(TExportFile &file, const QString &company, const QString &invoiceNumber)
{
    const std::array<QString, 2> invoiceKey{company, invoiceNumber};
    const TKeyFields invoiceFields{2, of::kCompany, of::kInvoiceNumber};
    m_orders.SetIndexNr(order_indexes::kByInvoiceNumber);
    auto onInvoice = [&] {
        return !m_orders.Eof() && m_orders.GetFieldPadded(of::kCompany) == company &&
               m_orders.GetFieldPadded(of::kInvoiceNumber) == invoiceNumber;
    };
    // The result of the search can be ignored, because onInvoice looks at the record where the
    // table ended up.
    m_orders.FindKeyFields(invoiceKey, invoiceFields);
    // The mark on the first order decides for the whole invoice. Passing over an exported invoice
    // counts as success, so a repeated run does not book it twice.
    if (!onInvoice() || m_orders.GetFieldText(of::kExported).trimmed().toUpper() == u"J")
        return true;

    TInvoiceBooking booking;
    booking.Reset();
    // Relation, date, discount and VAT percentages are taken from the first order and hold for the
    // whole invoice. They must be read before the loop over the orders moves the table on.
    const QString relation = m_orders.GetFieldPadded(of::kBuyer);
    const QString invoiceDate = m_orders.GetFieldPadded(of::kInvoiceDate);
    const QString firstOrder = m_orders.GetFieldPadded(of::kOrderNumber);
    if (!FindRelation(m_relations, relation)) {
        Report(QStringLiteral("Relatienummer %1 van order %2 niet aangetroffen.")
                   .arg(TrimLeftSpaces(relation), TrimLeftSpaces(firstOrder)));
        return false;
    }
    const double discountRate = TextToFloat(m_orders.GetFieldText(of::kInvoiceDiscountPercentage)) / 100;
    const QString debtorNumber = TrimLeftSpaces(FieldOf(m_relations, kRelDebtorNumber));
    const QString revenueAccount = FieldOf(m_relations, kRelRevenueAccount).trimmed();
    const QString paymentCondition = FieldOf(m_relations, kRelPaymentCondition);
    const TGroupVat vat = GroupVat(m_vatGroups, m_vatCodes, FieldOf(m_relations, kRelVatGroup));
    // High, low and zero stand in the order of TBucket, which vatOf uses as the index.
    const std::array<double, 3> percentages{Round2(TextToFloat(m_orders.GetFieldText(of::kVatHigh))),
                                            Round2(TextToFloat(m_orders.GetFieldText(of::kVatLow))),
                                            Round2(TextToFloat(m_orders.GetFieldText(of::kVatZero)))};

    // The first packaging tariff is that of returnable packaging used once
    // ("E"), the second that of the other packaging. A tariff that is none of
    // H, L and 0 books as 0.
    auto packagingAccount = [&](TBucket bucket) {
        return bucket == kHigh ? m_settings.packagingH : bucket == kLow ? m_settings.packagingL : m_settings.packagingN;
    };
    const TBucket packagingE = BucketOfTariff(m_settings.packagingTariffs.at(0));
    const TBucket packagingOther = BucketOfTariff(m_settings.packagingTariffs.at(1));
    booking.SetAccount(0, m_settings.levyAccount);
    booking.SetAccount(1, packagingAccount(packagingE));
    booking.SetAccount(2, packagingAccount(packagingOther));
    booking.SetAccount(3, revenueAccount);

    // The order numbers are gathered first, since marking the orders later searches the same table
    // on another index, which would break off a walk by invoice number.
    QStringList orderNumbers;
    for (; onInvoice(); m_orders.Next())
        orderNumbers << m_orders.GetFieldPadded(of::kOrderNumber);
    for (const QString &number : std::as_const(orderNumbers)) {
        // An order line refers to its order by company and number in one field, so both parts must
        // keep their padding for the key to match.
        const QString orderKey = company + number;
        TIndexScope scope(m_lines, 1);
        const std::array<QString, 1> lineKey{orderKey};
        m_lines.FindKeyFields(lineKey, TKeyFields{1, lf::kOrderKey});
        for (; !m_lines.Eof() && m_lines.GetFieldPadded(lf::kOrderKey) == orderKey; m_lines.Next())
            BookLine(booking, discountRate, packagingE, packagingOther);
    }

    static constexpr std::array<TBucket, 3> kBuckets{kHigh, kLow, kRest};
    // The amount is rounded before and after the percentage: 97.49 at 21 percent is 20.4729 and
    // gives 20.47.
    auto vatOf = [&](TBucket bucket, double amount) {
        return Round2(Round2(amount) * percentages[bucket] / 100);
    };
    // VAT is worked out per slot and bucket, just as the lines below write it, so the header total
    // matches their sum. Two slots of 0.12 at 21 percent give 0.03 each, 0.06 together, where VAT
    // over 0.24 would give 0.05.
    double total = 0;
    for (int slot = 0; slot < booking.SlotCount(); ++slot) {
        for (TBucket bucket : kBuckets)
            total += booking.Amount(bucket, slot) + vatOf(bucket, booking.Amount(bucket, slot));
    }

    const QString number = TrimLeftSpaces(invoiceNumber);
    TInvoiceRecord header;
    header.paymentCondition = paymentCondition;
    header.invoiceFlag = QStringLiteral("J");
    header.ledgerSetting = m_settings.setting76;
    header.dayBook = m_settings.dayBook;
    header.debtorNumber = debtorNumber;
    header.total = AmountText(total);
    header.invoiceDate = invoiceDate;
    header.invoiceNumber = number;
    // Takes the two characters behind the first four, which is the month in a yyyymmdd text.
    header.period = DateTextToYmd(invoiceDate).mid(4, 2);
    header.kind = QStringLiteral("F");
    QString records = BuildInvoiceRecord(header) + QStringLiteral("\r\n");
    // After the header come first all G lines, then all B lines, each set from the highest slot
    // down to 0. Both kinds carry the amount; a G line adds the ledger account, a B line the VAT
    // amount.
    for (const QString &kind : {QStringLiteral("G"), QStringLiteral("B")}) {
        for (int slot = booking.SlotCount() - 1; slot >= 0; --slot) {
            for (TBucket bucket : kBuckets) {
                const double amount = booking.Amount(bucket, slot);
                // Tested after rounding, so a tiny remainder from adding and subtracting fractions
                // gives no line of zero.
                if (Round2(amount) == 0)
                    continue;
                TInvoiceRecord line;
                line.vatCode = vat.codes[bucket];
                line.ledgerMark = QStringLiteral("G");
                line.debtorNumber = debtorNumber;
                line.invoiceNumber = number;
                line.amount = AmountText(amount);
                line.kind = kind;
                if (kind == u"G")
                    line.ledgerAccount = booking.Account(slot);
                else
                    line.vatAmount = AmountText(vatOf(bucket, amount));
                records += BuildInvoiceRecord(line) + QStringLiteral("\r\n");
            }
        }
    }
    // The invoice counts as exported only once the accounting has it.
    if (!file.Write(records))
        return false;
    // The orders are looked up again by their own key, as the table has moved past the invoice.
    // Each one gets the mark, so whichever comes first in a later run stops the invoice.
    for (const QString &orderNumber : std::as_const(orderNumbers)) {
        if (FindExact(m_orders, order_indexes::kKey, {company, orderNumber}))
            m_orders.SetFieldAndPost(of::kExported, QStringLiteral("J"));
    }
    return true;
}

bool TAccountingExport::ExportInvoices(TExportFile &file)
{
    bool failed = false;
    QString previous;
    const int companyWidth = m_orders.FieldSize(of::kCompany);
    for (const QString &item : std::as_const(m_invoices)) {
        if (item == previous)
            continue;
        previous = item;
        // The company is the fixed-width front of the item and the invoice number is the
        // remainder. Unlike the debtors, a failed invoice does not keep the following ones from
        // being written.
        if (!ExportInvoice(file, item.left(companyWidth), item.mid(companyWidth)))
            failed = true;
    }
    return !failed;
}

bool TAccountingExport::Run(TRcSlTb &selection)
{
    CollectSelection(selection);
    // A selection without invoice orders gives the accounting nothing: a
    // grower without the accounting package archives without its settings.
    if (m_debtors.isEmpty() && m_invoices.isEmpty() && m_uninvoiced.isEmpty())
        return true;
    if (!ReadSettings())
        return false;
    TExportFile debtorFile;
    TExportFile invoiceFile;
    // Both locks are held before the first record is written, so a file in use stops the run while
    // the two files are still unchanged.
    if (!debtorFile.Open(m_settings.debtorFile) || !invoiceFile.Open(m_settings.invoiceFile)) {
        Report(QStringLiteral("Eén of beide exportbestanden zijn in gebruik. Exporteren wordt niet gestart"));
        return false;
    }
    bool ok = false;
    try {
        // Invoices are written only if every debtor passed its checks and was written.
        ok = ExportDebtors(debtorFile);
        if (ok)
            ok = ExportInvoices(invoiceFile);
        // Orders without a number come last, so they fail the run without holding back the
        // numbered invoices. Those are marked by then, and a next run passes over them.
        for (const QString &order : std::as_const(m_uninvoiced)) {
            Report(QStringLiteral("Order %1 heeft geen factuurnummer en wordt niet geëxporteerd.").arg(order));
            ok = false;
        }
    } catch (const std::exception &) {
        Report(QStringLiteral("Probleem opgetreden bij exporteren factuurgegevens naar Unit 4 exportbestand(en)"));
        return false;
    }
    if (!ok)
        Report(QStringLiteral("Exporteren facturen wordt afgebroken."));
    return ok;
}

} // namespace

// Each entry gives position, length and value, in ascending position as Lay requires. Unlisted
// stretches become spaces: the name ends at 390 and the place starts at 431, which leaves 40
// blanks.
QString BuildDebtorRecord(const TDebtorRecord &r)
{
    return Lay({{{1, 34}, r.bankAccount},
                {{38, 1}, r.vatLiable},
                {{54, 1}, r.ledgerSetting},
                {{55, 40}, r.contactName},
                {{95, 8}, r.debtorNumber},
                {{103, 60}, r.email},
                {{163, 25}, r.fax},
                {{188, 65}, r.internet},
                {{253, 1}, r.journalCode},
                {{254, 5}, r.invoiceDiscount},
                {{259, 1}, r.creditLimitCode},
                {{326, 25}, r.mobile},
                {{351, 40}, r.name},
                {{431, 30}, r.place},
                {{461, 7}, r.giroAccount},
                {{468, 10}, r.postcode},
                {{481, 40}, r.address},
                {{524, 25}, r.telephone},
                {{565, 8}, r.searchCode}},
               kDebtorRecordLength);
}

// Serves the header as well as the G and B lines; a value that the caller leaves empty becomes
// spaces. VAT amount, amount and total each fill two adjoining fields with the same text.
QString BuildInvoiceRecord(const TInvoiceRecord &r)
{
    return Lay({{{35, 12}, r.vatAmount},
                {{47, 12}, r.vatAmount},
                {{59, 12}, r.amount},
                {{71, 12}, r.amount},
                {{107, 3}, r.paymentCondition},
                {{111, 1}, r.invoiceFlag},
                {{112, 1}, r.vatCode},
                {{115, 1}, r.ledgerMark},
                {{116, 1}, r.ledgerSetting},
                {{117, 3}, r.dayBook},
                {{120, 8}, r.debtorNumber},
                {{136, 15}, r.total},
                {{151, 15}, r.total},
                {{166, 10}, r.invoiceDate},
                {{176, 8}, r.invoiceNumber},
                {{184, 8}, r.ledgerAccount},
                {{210, 2}, r.period},
                {{242, 1}, r.kind}},
               kInvoiceRecordLength);
}

// True means that nothing failed, which includes a selection without invoice orders. The table
// list is declared outside the try block, so it outlives the export object that refers to it.
bool ExportAccountingFiles(TRcSlTb &selection)
{
    TDbList tables;
    if (!OpenDbfTbls(nullptr,
                     {TTableSpec(TableIdBEDRF), TTableSpec(TableIdRELATIE), TTableSpec(TableIdRLCONT),
                      TTableSpec(TableIdFUST), TTableSpec(TableIdBTWGRP), TTableSpec(TableIdBTWCODE),
                      TTableSpec(TableIdORDER), TTableSpec(TableIdORDREG), TTableSpec(TableIdPROD)},
                     false, tables))
        return false;
    // Run has a handler of its own around the writing; this one also covers collecting the
    // selection, reading the settings and opening the files.
    try {
        TAccountingExport run(tables);
        return run.Run(selection);
    } catch (const std::exception &) {
        Report(QStringLiteral("Probleem opgetreden bij exporteren factuurgegevens naar Unit 4 exportbestand(en)"));
        return false;
    }
}
