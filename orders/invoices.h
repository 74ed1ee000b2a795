#pragma once

// The arithmetic and bookkeeping of an invoice, apart from its print job
// (orders/ui/invoice_documents.h): the amounts in cents, the VAT classes,
// the buckets per VAT class and ledger slot, the invoice number from the
// company counter "FAK", the invoice-date question and the invoice history
// ARCFAK.
//
// Buckets: class 0 is the high VAT rate ("H"), 1 the low rate ("L"), 2 the
// zero rate (any other code). Slot 0 holds the levy, 1 the one-way
// packaging, 2 the deposit packaging, 3 the lines whose product has no
// revenue account; every distinct revenue account gets the next slot in the
// order it first appears. The VAT of a class is the sum of the rounded VAT
// of its slots, so two accounts in one class are rounded apart.
//
// Window thread only (the counter and the question use the window's owner).

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QObject;
class TDbfTb;

namespace invoice_archive_fields {
inline constexpr int kCompany = 1;
inline constexpr int kYear = 2;
inline constexpr int kInvoiceNumber = 3;
inline constexpr int kBuyer = 4;
inline constexpr int kSearchCode = 5;
inline constexpr int kInvoiceDate = 6; // dd-mm-yy
inline constexpr int kInvoiceDateYmd = 7;
inline constexpr int kReference = 8;
inline constexpr int kKind = 9; // "O"
inline constexpr int kOrderNumber = 10;
inline constexpr int kScript = 11; // memo: the printed pages
inline constexpr int kCompanyYear = 12;
inline constexpr int kCompanyBuyerYear = 13;
inline constexpr int kCompanyBuyer = 14;
inline constexpr int kFieldCount = 14;
} // namespace invoice_archive_fields

// The date the program was started on; the invoice compares it with today.
// Set when the program loads; tests may set it.
extern QDate StartUpDate;

// x rounded to cents half away from zero on its decimal text.
double Cents(double value);
// "H" 0, "L" 1, anything else 2.
int VatClassOfCode(const QString &code);
// A packaging VAT tariff: "H" 0, "L" 1, "0" 2, anything else 0.
int PackagingTariffClass(const QString &tariff);
// The levy's VAT tariff: "H" 0, "L" 1, anything else 2.
int LevyTariffClass(const QString &tariff);

class TInvoiceBuckets {
public:
    static constexpr int kLevySlot = 0;
    static constexpr int kOneWaySlot = 1;
    static constexpr int kDepositSlot = 2;
    static constexpr int kNoAccountSlot = 3;

    TInvoiceBuckets() { Clear(); }
    void Clear();
    // The slot of a product revenue account (leading spaces dropped); a
    // blank account is slot 3, a new one gets the next slot.
    int SlotOfAccount(const QString &account);
    void Add(int vatClass, int slot, double amount);
    double Amount(int vatClass, int slot) const;
    int SlotCount() const { return int(m_accounts.size()) + 4; }
    // The net amount of a class: the sum of its slots.
    double Net(int vatClass) const;
    // The VAT of a class: per slot cents(percentage x amount / 100), summed.
    double Vat(int vatClass, double percentage) const;
    // Per class and slot amount + cents(cents(P) x cents(amount) / 100).
    double Total(const std::array<double, 3> &percentages) const;
    // The levy over the three classes.
    double LevyTotal() const;

private:
    std::array<std::vector<double>, 3> m_amounts;
    QStringList m_accounts;
};

// The next invoice number of the company's counter "FAK", taken (the counter
// moves on), padded on the left with "0" to the width of OFACTNR. Empty when
// the counter gave none (its routine has said why).
QString TakeInvoiceNumber(QObject *owner, const QString &companyNumber);

// True for an invoice number that is blank or zero (not numbered yet).
bool IsUnnumberedInvoice(const QString &number);

// The invoice date: the start-up date when it equals today; otherwise the
// two-choice question "Factuurdatum..." with the start-up date on the first
// button and today (the default, also Esc) on the second.
QDate ChooseInvoiceDate(QObject *owner, const QDate &startUp, const QDate &today);

// What the archive record of one invoice is made of.
struct TInvoiceArchiveTexts {
    QString company;
    QString invoiceDate; // dd-mm-yy
    QString invoiceDateYmd;
    QString orderNumber;
    QString invoiceNumber;
    QString buyer;
    QString reference;
};

// Writes (or overwrites, by company, year and invoice number) the ARCFAK
// record of the invoice with its printed script lines; relations gives the
// buyer's search code.
void WriteInvoiceArchive(TDbfTb &archive, TDbfTb *relations, const TInvoiceArchiveTexts &texts,
    const QStringList &scriptLines);
