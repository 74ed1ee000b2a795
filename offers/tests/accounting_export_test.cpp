// The accounting export: debtor and invoice records read back by the
// positions and lengths the accounting package reads them at, over real
// ORDER, ORDREG, RELATIE and VAT tables; a second process holding a file.

#include "offers/accounting_export.h"

#include "core/tables/temp_tables.h"
#include "edi/cycle/tests/cycle_test_support.h"

#include <QProcess>
#include <QStringDecoder>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// A field of a record by 1-based position and length.
QString At(const QString &record, int position, int length)
{
    // Record layouts count from 1, QString from 0. Beyond the end mid() gives a shorter text, so a
    // record that is too short fails a comparison with a padded value.
    return record.mid(position - 1, length);
}
QString AtTrimmed(const QString &record, int position, int length)
{
    return At(record, position, length).trimmed();
}

// An order line. The defaults book goods on one account at one tariff, without levy or packaging,
// so an invoice with one such line gives three records: F, G and B.
struct TLine {
    QString product = u"1"_s;
    QString amount = u"100.00"_s;
    QString vat = u"H"_s;
    QString levy = u"N"_s;
    QString packaging;
    QString packages = u"10"_s;
};

// Fills a fresh set of tables with one company, its tariffs, two packagings, two products and
// relation 5. A test adds orders and lines, runs Export, and then checks the two text files, the
// log and the stamp in ORDER.
class AccountingExportTest : public edi_cycle_test::CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        // A fatal failure in the base class only ends that function, so it has to be asked for
        // here before its directory and tables are used.
        if (HasFatalFailure())
            return;
        m_debtorFile = m_dir.Root() + u"/Boekhouding/DEBITEUR.TXT"_s;
        m_invoiceFile = m_dir.Root() + u"/Boekhouding/FACTUUR.TXT"_s;
        QDir().mkpath(m_dir.Root() + u"/Boekhouding"_s);
        // Fields 71 to 74 are revenue accounts; the invoice test finds 8010 on returnable
        // packaging and 8030 on the levy. VK comes back at position 117 of the invoice, X at 54 of
        // the debtor and 116 of the invoice, K at 259 of the debtor. Fields 78 and 79 tell the
        // export where to write.
        for (const auto &[n, text] : std::map<int, QString>{{71, u"8000"_s}, {72, u"8010"_s}, {73, u"8020"_s},
                                                             {74, u"8030"_s}, {75, u"VK"_s}, {76, u"X"_s},
                                                             {77, u"K"_s}, {78, m_debtorFile}, {79, m_invoiceFile}})
            SetField(u"BEDRF"_s, n, text);
        // Levy 0.25 %; returnable packaging ("E") at the low tariff, the
        // other packaging at the high one.
        SetField(u"INSTEL"_s, 1, u"0.25"_s);
        SetField(u"INSTEL"_s, 2, u"L"_s);
        SetField(u"INSTEL"_s, 4, u"H"_s);
        // Field 3 is the percentage and field 4 the code that ends up in the invoice records: high
        // 21 % has code 2, low 9 % code 1, none code 0.
        Add(u"BTWCODE"_s, {{1, u"H"_s}, {3, u"21"_s}, {4, u"2"_s}});
        Add(u"BTWCODE"_s, {{1, u"L"_s}, {3, u"9"_s}, {4, u"1"_s}});
        Add(u"BTWCODE"_s, {{1, u"N"_s}, {3, u"0"_s}, {4, u"0"_s}});
        Add(u"BTWGRP"_s, {{1, u"NL"_s}, {3, u"H"_s}, {4, u"L"_s}, {5, u"N"_s}});
        // Packaging 10 costs 0.50 and has no account of its own; packaging 20 costs 1.25 and books
        // on 8050. The numbers carry leading spaces because the keys are stored right-aligned.
        Add(u"FUST"_s, {{1, u"  10"_s}, {3, u"E"_s}, {4, u"   0.50"_s}});
        Add(u"FUST"_s, {{1, u"  20"_s}, {3, u"M"_s}, {5, u"   1.25"_s}, {12, u"8050"_s}});
        Add(u"PROD"_s, {{1, u"      1"_s}});
        // Product 2 has its own revenue account, product 1 has none and falls back on the
        // relation's account 8400.
        Add(u"PROD"_s, {{1, u"      2"_s}, {54, u"8100"_s}});
        AddRelation(u"5"_s);
        Add(u"RLCONT"_s, {{1, u"     5"_s}, {2, u"     1"_s}, {3, u"Jan de Koper"_s}});
    }

    // Number, name and search code carry the relation number, so a test can tell whose record it
    // reads. Entries in `fields` replace the defaults by field number; an empty text blanks a
    // field, which is how a test makes a relation incomplete.
    void AddRelation(const QString &number, std::map<int, QString> fields = {})
    {
        // Several values have leading spaces that must be gone in the export. Field 41, the debtor
        // number, becomes 105 for relation 5, and the 2.00 of field 34 is expected as the fraction
        // 0.02.
        std::map<int, QString> record{{1, PadLeft(number, 6, QLatin1Char(' '))},
                                      {2, u"KOPER"_s + number},
                                      {3, u"Bloemenhandel "_s + number},
                                      {4, u"Veilingweg 1"_s},
                                      {5, u"2671 AB"_s},
                                      {6, u"Naaldwijk"_s},
                                      {8, u"0174-123456"_s},
                                      {10, u"0174-654321"_s},
                                      {11, u"06-12345678"_s},
                                      {12, u"inkoop@koper.nl"_s},
                                      {13, u"www.koper.nl"_s},
                                      {15, u"NL"_s},
                                      {34, u"    2.00"_s},
                                      {39, u"8400"_s},
                                      {40, u"  NL91ABNA0417164300"_s},
                                      {41, u"   10"_s + number},
                                      {42, u" 123456"_s},
                                      {43, u"A"_s},
                                      {44, u"30"_s}};
        for (const auto &[n, text] : fields)
            record[n] = text;
        Add(u"RELATIE"_s, record);
    }

    // An empty `invoice` is padded to eight spaces, which is an order without an invoice number.
    // Only the method FAC is exported by invoice; the tests use another one to see an order left
    // out. Fields 45 to 47 hold the order's own VAT percentages, high, low and none.
    void AddOrder(const QString &number, const QString &relation, const QString &invoice,
                  const QString &method = u"FAC"_s, const QString &discount = QString())
    {
        Add(u"ORDER"_s, {{1, u"001"_s},
                         {2, PadLeft(number, 6, QLatin1Char(' '))},
                         {4, PadLeft(relation, 6, QLatin1Char(' '))},
                         {14, method},
                         {27, PadLeft(invoice, 8, QLatin1Char(' '))},
                         {28, u"10-03-26"_s},
                         {33, discount},
                         {45, u"21"_s},
                         {46, u"9"_s},
                         {47, u"0"_s}});
    }

    void AddLine(const QString &order, int lineNumber, const TLine &line)
    {
        // Field 1 joins the company and the order number padded to six, the same two values
        // AddOrder puts in fields 1 and 2. With other padding the line would belong to no order.
        Add(u"ORDREG"_s, {{1, u"001"_s + PadLeft(order, 6, QLatin1Char(' '))},
                          {3, PadLeft(QString::number(lineNumber), 3, QLatin1Char(' '))},
                          {6, PadLeft(line.product, 8, QLatin1Char(' '))},
                          {10, line.packaging},
                          {12, line.packages},
                          {16, line.amount},
                          {17, line.vat},
                          {18, line.levy}});
    }

    // Makes a new selection on each call, so a second call offers the same orders again. Selecting
    // is a toggle: an order named twice in one call would be deselected.
    bool Export(std::initializer_list<QString> orders)
    {
        bool ok = false;
        TRcSlTb selection(nullptr, ok, TableIdORDER);
        EXPECT_TRUE(ok);
        for (const QString &order : orders) {
            const std::array<QString, 2> key{u"001"_s, PadLeft(order, 6, QLatin1Char(' '))};
            selection.ToggleSelection(key);
        }
        return ExportAccountingFiles(selection);
    }

    // The lines of a file without their CR LF; every line must have it.
    static QStringList Records(const QString &path)
    {
        QFile file(path);
        // A file that is missing gives the same empty list as an empty one. Where the difference
        // matters a test asks QFile::exists.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // One byte is one character in this code page, so positions in the text are byte positions
        // in the file, also with accented letters.
        QStringDecoder decoder("windows-1252");
        const QString text = decoder(file.readAll());
        // The text after the last CR LF must be empty and is dropped. An empty file splits into
        // one empty part and so gives no records.
        QStringList lines = text.split(u"\r\n"_s);
        EXPECT_TRUE(lines.last().isEmpty()) << "last record without CR LF";
        lines.removeLast();
        return lines;
    }
    QStringList InvoiceKinds()
    {
        QStringList kinds;
        // Position 242 tells the kinds of record apart: F for the invoice as a whole, G for a
        // booking on an account, B for its VAT.
        for (const QString &record : Records(m_invoiceFile))
            kinds << At(record, 242, 1);
        return kinds;
    }
    QString Stamp(const QString &order)
    {
        // Opens ORDER anew, so it sees what the export has stored. An order that is not there
        // gives a text of its own, so that it cannot pass for one without a stamp, which gives an
        // empty text.
        auto table = Open(u"ORDER"_s);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldText(2).trimmed() == order)
                return table->GetFieldText(48).trimmed();
        }
        return u"<geen>"_s;
    }

    QString m_debtorFile;
    QString m_invoiceFile;
};

// Checks the whole debtor layout at once, with values that can be traced back to SetUp and
// AddRelation.
TEST_F(AccountingExportTest, DebtorRecordStandsAtTheAccountingPositions)
{
    AddOrder(u"1"_s, u"5"_s, u"2026001"_s);
    AddLine(u"1"_s, 1, {});
    ASSERT_TRUE(Export({u"1"_s})) << LoggedMessages().join(u"\n"_s).toStdString();

    const QStringList debtors = Records(m_debtorFile);
    ASSERT_EQ(debtors.size(), 1);
    const QString &d = debtors.first();
    EXPECT_EQ(d.size(), 572);
    struct TField {
        int position;
        int length;
        QString value;
    };
    // The fields join up without a gap: each starts where the one before ends, and the last, 565
    // with length 8, ends at 572, the record length. Fields expected to be blank are listed too,
    // so a value that slips into them is noticed.
    const TField fields[] = {{1, 34, u"NL91ABNA0417164300"_s},
                             {35, 3, QString()},
                             {38, 1, u"J"_s},
                             {39, 15, QString()},
                             {54, 1, u"X"_s},
                             {55, 40, u"Jan de Koper"_s},
                             {95, 8, u"105"_s},
                             {103, 60, u"inkoop@koper.nl"_s},
                             {163, 25, u"0174-654321"_s},
                             {188, 65, u"www.koper.nl"_s},
                             {253, 1, u"A"_s},
                             {254, 5, u"0.02"_s},
                             {259, 1, u"K"_s},
                             {260, 66, QString()},
                             {326, 25, u"06-12345678"_s},
                             {351, 40, u"Bloemenhandel 5"_s},
                             {391, 40, QString()},
                             {431, 30, u"Naaldwijk"_s},
                             {461, 7, u"123456"_s},
                             {468, 10, u"2671 AB"_s},
                             {478, 3, QString()},
                             {481, 40, u"Veilingweg 1"_s},
                             {521, 3, QString()},
                             {524, 25, u"0174-123456"_s},
                             {549, 16, QString()},
                             {565, 8, u"KOPER5"_s}};
    for (const TField &f : fields) {
        // Left-aligned: the value first, spaces after.
        EXPECT_EQ(At(d, f.position, f.length), PadRight(f.value, std::uint16_t(f.length), QLatin1Char(' ')))
            << "position " << f.position;
    }
}

// Follows one invoice from its order lines to the booked amounts. Goods are booked less the 2 %
// discount; packaging and levy are booked in full.
TEST_F(AccountingExportTest, InvoiceBooksGoodsLevyPackagingAndDiscountPerAccountAndTariff)
{
    // Two orders on one invoice; a third order of another sales method.
    AddOrder(u"1"_s, u"5"_s, u"2026001"_s, u"FAC"_s, u"2"_s);
    AddOrder(u"2"_s, u"5"_s, u"2026001"_s, u"FAC"_s, u"2"_s);
    // Not an invoice order: the export still succeeds, but the order is not booked or stamped. Its
    // amount of 999.00 would stand out in the totals below.
    AddOrder(u"3"_s, u"5"_s, u"2026002"_s, u"KLK"_s);
    // 100.00 high with levy, 10 returnable packages at 0.50 (low tariff).
    AddLine(u"1"_s, 1, {.amount = u"100.00"_s, .vat = u"H"_s, .levy = u"J"_s, .packaging = u"10"_s});
    // 50.00 low on the product's own account, 4 other packages at 1.25 on
    // the packaging's own account (high tariff).
    AddLine(u"2"_s, 1, {.product = u"2"_s, .amount = u"50.00"_s, .vat = u"L"_s, .packaging = u"20"_s, .packages = u"4"_s});
    // A line that nets to nothing books nothing.
    AddLine(u"2"_s, 2, {.amount = u"0.00"_s, .vat = u"N"_s});
    // Large on purpose, see the third order above.
    AddLine(u"3"_s, 1, {.amount = u"999.00"_s});
    ASSERT_TRUE(Export({u"1"_s, u"2"_s, u"3"_s})) << LoggedMessages().join(u"\n"_s).toStdString();

    const QStringList records = Records(m_invoiceFile);
    for (const QString &r : records)
        EXPECT_EQ(r.size(), 255);
    // Slots from the last: product account 8100 (slot 5), packaging 8050
    // (slot 4), revenue 8400 (3), returnable packaging low 8010 (1), levy (0).
    struct TBooking {
        QString kind, account, vatCode, amount, vat;
    };
    // All G records come first, then a B record for each in the same order. Bookings with the same
    // tariff are not taken together: code 2 has 5.00 with 1.05 VAT from packaging and 98.00 with
    // 20.58 from goods. Packaging is 10 x 0.50 and 4 x 1.25, the levy 0.25 % of 100.00.
    const TBooking expected[] = {
        {u"G"_s, u"8100"_s, u"1"_s, u"49.00"_s, {}}, // 50.00 less 2 %
        {u"G"_s, u"8050"_s, u"2"_s, u"5.00"_s, {}},
        {u"G"_s, u"8400"_s, u"2"_s, u"98.00"_s, {}}, // 100.00 less 2 %
        {u"G"_s, u"8010"_s, u"1"_s, u"5.00"_s, {}},
        {u"G"_s, u"8030"_s, u"0"_s, u"0.25"_s, {}}, // levy, rest tariff
        {u"B"_s, {}, u"1"_s, u"49.00"_s, u"4.41"_s},
        {u"B"_s, {}, u"2"_s, u"5.00"_s, u"1.05"_s},
        {u"B"_s, {}, u"2"_s, u"98.00"_s, u"20.58"_s},
        {u"B"_s, {}, u"1"_s, u"5.00"_s, u"0.45"_s},
        {u"B"_s, {}, u"0"_s, u"0.25"_s, u"0.00"_s},
    };
    // One F record and the ten bookings. ASSERT, because the loop below reads by index. The line
    // of 0.00 would have added a G and a B.
    ASSERT_EQ(records.size(), 1 + int(std::size(expected))) << records.join(u"\n"_s).toStdString();
    const QString &f = records.first();
    EXPECT_EQ(At(f, 242, 1), u"F"_s);
    EXPECT_EQ(At(f, 107, 3), u"30 "_s);
    EXPECT_EQ(At(f, 111, 1), u"J"_s);
    EXPECT_EQ(At(f, 116, 1), u"X"_s);
    EXPECT_EQ(At(f, 117, 3), u"VK "_s);
    EXPECT_EQ(At(f, 120, 8), u"105     "_s);
    // 157.25 booked + 26.49 VAT.
    EXPECT_EQ(At(f, 136, 15), u"183.74         "_s);
    EXPECT_EQ(At(f, 151, 15), u"183.74         "_s);
    EXPECT_EQ(At(f, 166, 10), u"10-03-26  "_s);
    EXPECT_EQ(At(f, 176, 8), u"2026001 "_s);
    EXPECT_EQ(At(f, 210, 2), u"03"_s);
    // The F record leaves the front part blank; the amounts of the G and B records stand in there.
    EXPECT_EQ(At(f, 1, 106).trimmed(), QString());
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // Plus one, because the F record comes first.
        const QString &r = records.at(int(i) + 1);
        const TBooking &e = expected[i];
        SCOPED_TRACE(r.toStdString());
        EXPECT_EQ(At(r, 242, 1), e.kind);
        EXPECT_EQ(AtTrimmed(r, 184, 8), e.account);
        EXPECT_EQ(At(r, 112, 1), e.vatCode);
        EXPECT_EQ(At(r, 115, 1), u"G"_s);
        EXPECT_EQ(AtTrimmed(r, 120, 8), u"105"_s);
        EXPECT_EQ(AtTrimmed(r, 176, 8), u"2026001"_s);
        // The amount stands twice, at 59 and at 71, and the VAT amount twice, at 35 and at 47. G
        // records leave the VAT amount empty.
        EXPECT_EQ(At(r, 59, 12), PadRight(e.amount, 12, QLatin1Char(' ')));
        EXPECT_EQ(At(r, 71, 12), PadRight(e.amount, 12, QLatin1Char(' ')));
        EXPECT_EQ(AtTrimmed(r, 35, 12), e.vat);
        EXPECT_EQ(AtTrimmed(r, 47, 12), e.vat);
        // The invoice total belongs to the F record alone.
        EXPECT_EQ(AtTrimmed(r, 136, 30), QString());
    }
    // Both orders of the shared invoice are stamped, the one of the other sales method is not.
    EXPECT_EQ(Stamp(u"1"_s), u"J"_s);
    EXPECT_EQ(Stamp(u"2"_s), u"J"_s);
    EXPECT_EQ(Stamp(u"3"_s), QString());
}

// The stamp in ORDER keeps an invoice from being booked twice. Debtors have no such stamp and are
// appended once more, so their file grows from one record to two.
TEST_F(AccountingExportTest, SecondRunWritesTheDebtorsAgainButNoInvoice)
{
    // One relation with two invoices: one debtor record a run.
    AddOrder(u"1"_s, u"5"_s, u"2026001"_s);
    AddOrder(u"2"_s, u"5"_s, u"2026002"_s);
    AddLine(u"1"_s, 1, {});
    AddLine(u"2"_s, 1, {});
    ASSERT_TRUE(Export({u"1"_s, u"2"_s}));
    EXPECT_EQ(Records(m_debtorFile).size(), 1);
    EXPECT_EQ(InvoiceKinds(), (QStringList{u"F"_s, u"G"_s, u"B"_s, u"F"_s, u"G"_s, u"B"_s}));

    ASSERT_TRUE(Export({u"1"_s, u"2"_s}));
    // The second run succeeds although it has no invoice left to write; the six kinds are still
    // those of the first run.
    EXPECT_EQ(Records(m_debtorFile).size(), 2);
    EXPECT_EQ(InvoiceKinds().size(), 6);
}

// The faulty relation is the middle one of three. The debtor before it has been written by then,
// the one after it is not, and no invoice is started, also not for order 1, whose relation is
// complete.
TEST_F(AccountingExportTest, IncompleteRelationNamesTheFieldAndStopsTheDebtorsAndInvoices)
{
    AddRelation(u"6"_s, {{41, QString()}});
    AddRelation(u"7"_s);
    AddOrder(u"1"_s, u"5"_s, u"2026001"_s);
    AddOrder(u"2"_s, u"6"_s, u"2026002"_s);
    AddOrder(u"3"_s, u"7"_s, u"2026003"_s);
    for (const QString &order : {u"1"_s, u"2"_s, u"3"_s})
        AddLine(order, 1, {});
    EXPECT_FALSE(Export({u"1"_s, u"2"_s, u"3"_s}));

    const QStringList debtors = Records(m_debtorFile);
    ASSERT_EQ(debtors.size(), 1);
    EXPECT_EQ(AtTrimmed(debtors.first(), 351, 40), u"Bloemenhandel 5"_s);
    EXPECT_TRUE(Records(m_invoiceFile).isEmpty());
    const QString log = LoggedMessages().join(u"\n"_s);
    EXPECT_TRUE(log.contains(
        u"Het veld Deb. nummer boekhouding staat niet of fout ingesteld in het stambestand relaties bij relatie 6."_s))
        << log.toStdString();
    EXPECT_TRUE(log.contains(u"Exporteren facturen wordt afgebroken."_s));
    // Without a stamp all three orders can be exported again once the relation has been put right.
    for (const QString &order : {u"1"_s, u"2"_s, u"3"_s})
        EXPECT_EQ(Stamp(order), QString()) << order.toStdString();
}

// Two orders lack a number, to see that their equal blank numbers are not joined into one invoice.
// The result is false because something was left out, yet order 1 is booked and stamped as usual.
TEST_F(AccountingExportTest, InvoiceOrderWithoutInvoiceNumberIsReportedNotBooked)
{
    AddOrder(u"1"_s, u"5"_s, u"2026001"_s);
    AddOrder(u"2"_s, u"5"_s, QString());
    AddOrder(u"3"_s, u"5"_s, QString());
    for (const QString &order : {u"1"_s, u"2"_s, u"3"_s})
        AddLine(order, 1, {});
    EXPECT_FALSE(Export({u"1"_s, u"2"_s, u"3"_s}));
    // The invoiced order goes; the others are no invoice of their own.
    EXPECT_EQ(InvoiceKinds(), (QStringList{u"F"_s, u"G"_s, u"B"_s}));
    EXPECT_EQ(Stamp(u"1"_s), u"J"_s);
    EXPECT_EQ(Stamp(u"2"_s), QString());
    const QString log = LoggedMessages().join(u"\n"_s);
    // Each order is named in a message of its own.
    EXPECT_TRUE(log.contains(u"Order 2 heeft geen factuurnummer en wordt niet geëxporteerd."_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"Order 3 heeft geen factuurnummer en wordt niet geëxporteerd."_s));
}

// Field 74 is the levy account. The settings are checked before a file is opened, so neither file
// may even have been created.
TEST_F(AccountingExportTest, MissingCompanySettingIsNamedAndNothingIsWritten)
{
    SetField(u"BEDRF"_s, 74, QString());
    AddOrder(u"1"_s, u"5"_s, u"2026001"_s);
    AddLine(u"1"_s, 1, {});
    EXPECT_FALSE(Export({u"1"_s}));
    // Asks for the file itself, because Records would give an empty list for an empty file too.
    EXPECT_FALSE(QFile::exists(m_debtorFile));
    EXPECT_FALSE(QFile::exists(m_invoiceFile));
    const QString log = LoggedMessages().join(u"\n"_s);
    EXPECT_TRUE(log.contains(u"Het veld Rekening nr. PVS staat niet of fout ingesteld in het stambestand bedrijven."_s))
        << log.toStdString();
    EXPECT_TRUE(log.contains(u"Exporteren facturen wordt niet gestart."_s));
}

// The lock must be held by another process to be a real conflict. Holding only the invoice file
// has to stop the debtor file as well, since the two are exported together.
TEST_F(AccountingExportTest, FileHeldByAnotherProcessRefusesTheExport)
{
    AddOrder(u"1"_s, u"5"_s, u"2026001"_s);
    AddLine(u"1"_s, 1, {});
    QProcess holder;
    // flock creates the file when needed, takes the lock and only then runs the command. Its echo
    // tells that the lock is held, and read keeps it held until the input is closed.
    holder.start(u"flock"_s, {u"--exclusive"_s, m_invoiceFile, u"-c"_s, u"echo vast; read x"_s});
    ASSERT_TRUE(holder.waitForStarted());
    // Without waiting for this output Export could run before the lock is taken, and the test
    // would pass or fail by chance.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), "vast");

    EXPECT_FALSE(Export({u"1"_s}));
    // Ends the input, so read returns, the shell stops and the lock is released. Waiting for the
    // end makes sure of that before the second try.
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(10000));

    EXPECT_TRUE(Records(m_debtorFile).isEmpty());
    EXPECT_TRUE(Records(m_invoiceFile).isEmpty());
    EXPECT_EQ(Stamp(u"1"_s), QString());
    EXPECT_TRUE(LoggedMessages().join(u"\n"_s).contains(
        u"Eén of beide exportbestanden zijn in gebruik. Exporteren wordt niet gestart"_s));
    // Free again: the same selection goes.
    EXPECT_TRUE(Export({u"1"_s}));
    // One F, G and B: the refused run left no stamp behind that would now hold the invoice back.
    EXPECT_EQ(InvoiceKinds().size(), 3);
}

// On /dev/full opening works and writing fails for lack of space, so the error shows up only while
// the records are written. The order must stay unstamped, or a later run would pass over an
// invoice that is in no file.
TEST_F(AccountingExportTest, InvoiceThatCouldNotBeWrittenIsNotStamped)
{
    // A device that takes the open but refuses every byte.
    SetField(u"BEDRF"_s, 79, u"/dev/full"_s);
    AddOrder(u"1"_s, u"5"_s, u"2026001"_s);
    AddLine(u"1"_s, 1, {});
    EXPECT_FALSE(Export({u"1"_s}));
    EXPECT_EQ(Stamp(u"1"_s), QString());
    EXPECT_TRUE(LoggedMessages().join(u"\n"_s).contains(u"Exporteren facturen wordt afgebroken."_s));
}

// Calls the two record builders directly, without tables, with values longer than their fields. A
// value that is not cut would push all later fields out of place.
TEST_F(AccountingExportTest, RecordBuildersCutAndPadEveryField)
{
    TDebtorRecord debtor;
    debtor.bankAccount = QString(40, QLatin1Char('1'));
    debtor.searchCode = u"ZOEKCODE-TE-LANG"_s;
    const QString d = BuildDebtorRecord(debtor);
    EXPECT_EQ(d.size(), kDebtorRecordLength);
    EXPECT_EQ(At(d, 1, 34), QString(34, QLatin1Char('1')));
    // Still blank, so the 40 characters of the account were cut at 34 and did not run on into the
    // next field.
    EXPECT_EQ(At(d, 35, 3), u"   "_s);
    EXPECT_EQ(At(d, 565, 8), u"ZOEKCODE"_s);

    TInvoiceRecord invoice;
    invoice.kind = u"G"_s;
    // Fourteen digits for a field of twelve: the last two are dropped. The amount is set once and
    // must come out at both places.
    invoice.amount = u"12345678901234"_s;
    const QString i = BuildInvoiceRecord(invoice);
    EXPECT_EQ(i.size(), kInvoiceRecordLength);
    EXPECT_EQ(At(i, 59, 12), u"123456789012"_s);
    EXPECT_EQ(At(i, 71, 12), u"123456789012"_s);
    EXPECT_EQ(At(i, 242, 1), u"G"_s);
    // From 243 up to the record's end at 255 nothing is filled in, but the spaces must be there to
    // give the full length.
    EXPECT_EQ(At(i, 243, 13), QString(13, QLatin1Char(' ')));
}

} // namespace
