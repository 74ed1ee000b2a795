/*
 * Sorts invoice amounts by VAT class and account slot, totals them with VAT, and settles the
 * number, date and archive record of an invoice. The class functions turn tariff codes into the
 * indexes 0 to 2 that the buckets use. An account must get its slot from SlotOfAccount before
 * amounts are added to it, and Clear makes earlier account slots invalid. Rounding goes through
 * Cents, so VAT is built from whole cents per slot.
 */
#include "orders/invoices.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/lists.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "masters/company.h"
#include "masters/relation.h"
#include "orders/order.h"

#include <cmath>

// Taken during static initialisation; it does not follow the clock past midnight.
QDate StartUpDate = QDate::currentDate();

double Cents(double value) { return TextToFloat(FormatFixed(value, 0, 2)); }

// Case and surrounding spaces do not matter. Any code other than "H" or "L", a blank one included,
// falls in class 2.
int VatClassOfCode(const QString &code)
{
    const QString c = code.trimmed().toUpper();
    if (c == QLatin1String("H")) {
        return 0;
    }
    return c == QLatin1String("L") ? 1 : 2;
}

// The fallback differs from VatClassOfCode: a blank or unknown tariff gives class 0 here, and
// class 2 needs an explicit "0".
int PackagingTariffClass(const QString &tariff)
{
    const QString c = tariff.trimmed().toUpper();
    if (c == QLatin1String("L")) {
        return 1;
    }
    return c == QLatin1String("0") ? 2 : 0;
}

int LevyTariffClass(const QString &tariff) { return VatClassOfCode(tariff); }

void TInvoiceBuckets::Clear()
{
    m_accounts.clear();
    for (std::vector<double> &slotAmounts : m_amounts) {
        slotAmounts.assign(4, 0.0);
    }
}

// Accounts are numbered from 4 in order of first use: the first gets 4, the second 5, and the
// first again 4. A new account widens all VAT classes together, so one slot number fits each of
// them.
int TInvoiceBuckets::SlotOfAccount(const QString &account)
{
    const QString key = TrimLeftSpaces(account).trimmed();
    if (key.isEmpty()) {
        return kNoAccountSlot;
    }
    int index = int(m_accounts.indexOf(key));
    if (index < 0) {
        m_accounts.append(key);
        index = int(m_accounts.size()) - 1;
        for (std::vector<double> &slotAmounts : m_amounts) {
            slotAmounts.resize(size_t(SlotCount()), 0.0);
        }
    }
    return 4 + index;
}

// An amount with a class or slot out of range is dropped silently and is missing from the totals.
void TInvoiceBuckets::Add(int vatClass, int slot, double amount)
{
    if (vatClass < 0 || vatClass > 2 || slot < 0 || slot >= SlotCount()) {
        return;
    }
    m_amounts[size_t(vatClass)][size_t(slot)] += amount;
}

double TInvoiceBuckets::Amount(int vatClass, int slot) const
{
    if (vatClass < 0 || vatClass > 2 || slot < 0 || slot >= SlotCount()) {
        return 0;
    }
    return m_amounts[size_t(vatClass)][size_t(slot)];
}

double TInvoiceBuckets::Net(int vatClass) const
{
    double sum = 0;
    for (int slot = 0; slot < SlotCount(); ++slot) {
        sum += Amount(vatClass, slot);
    }
    return sum;
}

// Rounds per slot before adding, which can differ from rounding the sum: two slots of 0.30 at 21%
// give 0.06 + 0.06 = 0.12, while 0.60 at once would give 0.13.
double TInvoiceBuckets::Vat(int vatClass, double percentage) const
{
    double sum = 0;
    for (int slot = 0; slot < SlotCount(); ++slot) {
        sum += Cents(percentage * Amount(vatClass, slot) / 100.0);
    }
    return sum;
}

// The percentages must stand in the order of the VAT classes. Percentage and amount are rounded
// before the VAT is taken, but the amount itself is added unrounded.
double TInvoiceBuckets::Total(const std::array<double, 3> &percentages) const
{
    double total = 0;
    for (int k = 0; k < 3; ++k) {
        for (int slot = 0; slot < SlotCount(); ++slot) {
            const double amount = Amount(k, slot);
            total += amount + Cents(Cents(percentages[size_t(k)]) * Cents(amount) / 100.0);
        }
    }
    return total;
}

double TInvoiceBuckets::LevyTotal() const
{
    return Amount(0, kLevySlot) + Amount(1, kLevySlot) + Amount(2, kLevySlot);
}

// Empty when no number could be had, so the caller must test for that. A number "123" comes back
// as "00000123".
QString TakeInvoiceNumber(QObject *owner, const QString &companyNumber)
{
    const int width = 8; // OFACTNR
    const QString number = NextCompanySequenceNumber(
        owner, companyNumber, QString(width, QLatin1Char(' ')), 2, QStringLiteral("FAK"));
    if (IsBlank(number)) {
        return QString();
    }
    return PadLeft(number.trimmed(), width, QLatin1Char('0'));
}

// A number of zeros such as "00000000" counts as no number too.
bool IsUnnumberedInvoice(const QString &number)
{
    return IsBlank(number) || SameValue4(TextToFloat(number), 0);
}

// Asks only when a valid start-up date differs from today; any answer but the first choice gives
// today.
QDate ChooseInvoiceDate(QObject *owner, const QDate &startUp, const QDate &today)
{
    if (!startUp.isValid() || startUp == today) {
        return startUp.isValid() ? startUp : today;
    }
    const QString format = QStringLiteral("dd-MM-yy");
    const int answer = ShowChoiceWindow(owner, 1, QStringLiteral("Factuurdatum..."),
        QStringLiteral("Welke datum wilt u gebruiken als Factuurdatum?"), startUp.toString(format),
        today.toString(format), kChoiceSecond,
        { QStringLiteral("Plonix Kweker is eerder gestart dan de huidige systeemdatum,"),
            QStringLiteral("dit heeft invloed op de factuurdatum.") });
    return answer == kChoiceFirst ? startUp : today;
}

void WriteInvoiceArchive(TDbfTb &archive, TDbfTb *relations, const TInvoiceArchiveTexts &texts,
    const QStringList &scriptLines)
{
    namespace af = invoice_archive_fields;
    const QString year = texts.invoiceDateYmd.left(4);
    const QString company = texts.company.left(archive.FieldWidth(af::kCompany));
    const QString buyer
        = texts.buyer.trimmed().rightJustified(archive.FieldWidth(af::kBuyer), QLatin1Char(' '));
    TStrList list;
    list.Add(QString());
    // Positions in the list are field numbers, which start at 1; the entry added before the loop
    // fills position 0.
    for (int f = 1; f <= af::kFieldCount; ++f) {
        list.Add(QString());
    }
    list.Put(af::kCompany, company);
    list.Put(af::kYear, year);
    list.Put(af::kInvoiceNumber, texts.invoiceNumber);
    list.Put(af::kBuyer, buyer);
    list.Put(af::kSearchCode, relations ? GetRelationSearchCode(relations, buyer) : QString());
    list.Put(af::kInvoiceDate, texts.invoiceDate);
    list.Put(af::kInvoiceDateYmd, texts.invoiceDateYmd);
    list.Put(af::kReference, texts.reference);
    list.Put(af::kKind, QStringLiteral("O"));
    list.Put(af::kOrderNumber, texts.orderNumber);
    list.Put(af::kScript, scriptLines.join(QStringLiteral("\r\n")));
    // The joined search fields need fixed widths, or company and buyer could run into each other:
    // at width 3, company "12" and year "2024" give "12 2024".
    const QString paddedCompany
        = company.leftJustified(archive.FieldWidth(af::kCompany), QLatin1Char(' '));
    list.Put(af::kCompanyYear, paddedCompany + year);
    list.Put(af::kCompanyBuyerYear, paddedCompany + buyer + year);
    list.Put(af::kCompanyBuyer, paddedCompany + buyer);
    archive.SaveListByKey(
        list, af::kFieldCount, TKeyFields { 3, af::kCompany, af::kYear, af::kInvoiceNumber });
}
