// The payment check's lists and write-backs on a data directory from the
// default dictionary: the open order lines of a period, the day statements
// of a line, the lines of a rejected statement, and what a correction or a
// payment mark writes.

#include "core/globals.h"
#include "core/message_routing.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "reports/analysis/payment_check.h"
#include "testing/data_directory.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace oc = payment_order_columns;
namespace lf = payment_lot_fields;

namespace {

// Tests the payment check in both directions: which order lines, carts and day statements its
// loaders select, and what its write functions put back into the tables. Orders, lines, carts and
// lots are linked by texts the helpers store: the order key (company and order number), the line
// number, and the delivery note with its sequence. Most selection tests put one wanted record
// among near misses that differ in company, date, status or sequence. The write-back tests load a
// row, change a copy, pass both and then read the stored fields again. The period, toggle and
// order window functions are tested without tables.
class PaymentCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each step leans on the one before: the dictionary must be open before the definitions
        // can be read, and the six files must exist before OpenDbfTbls can open them.
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        CurrentCompanyNumber = u"001"_s;
        InstallMessageRouting();
        const QDir dictionary(plonix::testing::SourcePath(u"dictionary"_s));
        BuildDictionaryTable(DictionaryTextFiles(dictionary.absolutePath()), m_dir.FilePath(u"DBFS.DBF"_s));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        for (const QString &name : { u"ORDER"_s, u"ORDREG"_s, u"KARBEL"_s, u"DAGPTY"_s, u"DAGBUY"_s, u"RELATIE"_s }) {
            plonix::dbase::TableDefinition definition;
            ASSERT_TRUE(FieldDefsFromDictionary(name, definition.fields)) << name.toStdString();
            IndexDefsFromDictionary(name, definition.indexes);
            plonix::dbase::DbfTable::Create(JoinDirectory(DataDirectory, name + u".DBF"_s), definition, true);
        }
        ASSERT_TRUE(OpenDbfTbls(nullptr,
            { TTableSpec(TableIdORDER), TTableSpec(TableIdORDREG), TTableSpec(TableIdKARBEL), TTableSpec(TableIdDAGPTY),
                TTableSpec(TableIdDAGBUY), TTableSpec(TableIdRELATIE) },
            false, m_tables));
        // Borrowed from m_tables, and no longer to be used after CloseAll in TearDown.
        orders = m_tables.GetTable(TableIdORDER);
        lines = m_tables.GetTable(TableIdORDREG);
        carts = m_tables.GetTable(TableIdKARBEL);
        lots = m_tables.GetTable(TableIdDAGPTY);
        buyers = m_tables.GetTable(TableIdDAGBUY);
    }
    void TearDown() override
    {
        // Tables are closed while the dictionary and the temporary directory still exist. Clearing
        // the globals keeps this directory and company out of the next test.
        m_tables.CloseAll();
        TheDictionaryTable.reset();
        RemoveMessageRouting();
        DataDirectory.clear();
        CurrentCompanyNumber.clear();
    }

    static void Append(TDbfTb &table, const std::vector<std::pair<int, QString>> &fields)
    {
        table.Append();
        for (const auto &[field, text] : fields)
            table.SetFieldText(field, text);
        table.Post();
    }
    // Lines refer to an order by company and number joined: 001 and 000001 make 001000001. Method
    // KLK is listed in the normal mode and FAC in the invoice mode. Field 22 is the date that
    // periods are compared with.
    void AddOrder(const QString &company, const QString &id, const QString &ymd, const QString &method = u"KLK"_s)
    {
        Append(*orders, { { 1, company }, { 2, id }, { 4, u"   101"_s }, { 14, method }, { 22, ymd } });
    }
    // A product line on delivery note `letter` sequence 1: 10 fust of 25 at
    // 0.125.
    void AddLine(const QString &orderKey, const QString &line, const QString &letter, const QString &status = {},
        const QString &kind = u"P"_s)
    {
        // mid(3) drops the three-character company and leaves the order number. The figures agree
        // with each other: 10 x 25 = 250 pieces, and 250 x 0.125 = 31.25. An empty status means
        // the line is still open.
        Append(*lines,
            { { 1, orderKey }, { 2, orderKey.mid(3) }, { 3, line }, { 10, u"  DC"_s }, { 11, u"  25"_s },
                { 12, u"     10"_s }, { 13, u"     250"_s }, { 15, u"   0.125"_s }, { 16, u"     31.25"_s },
                { 26, kind }, { 29, letter }, { 55, status }, { 56, u" 1"_s } });
    }
    void AddLot(const QString &company, const QString &number, const QString &letter, const QString &version,
        const QString &ymd, const QString &accepted = {})
    {
        // The letter and its version tie a lot to an order line's delivery note (line fields 29
        // and 56). The acceptance mark is blank unless a test passes one.
        Append(*lots,
            { { lf::kNumber, number }, { lf::kLetter, letter }, { lf::kLetterVersion, version }, { lf::kSaleYmd, ymd },
                { lf::kCompany, company }, { lf::kAccepted, accepted }, { lf::kVbnProduct, u"    1020"_s },
                { lf::kTurnover, u"       31.25"_s } });
    }
    void AddCart(const QString &orderKey, const QString &line, const QString &sequence, const QString &letter)
    {
        // A cart joins an order line (fields 1 and 3) to a delivery note (fields 9 and 10), so the
        // day statements of a line can be found through it.
        Append(*carts,
            { { 1, orderKey }, { 2, orderKey.mid(3) }, { 3, line }, { 4, sequence }, { 7, u"     10"_s }, { 9, letter },
                { 10, u" 1"_s } });
    }
    QString LotMark(const QString &company, const QString &number)
    {
        // The scope puts the table on index 1 for the lookup and ends with the function, so a
        // test's own index is not disturbed.
        TIndexScope scope(*lots, 1);
        // The number is padded to 14 characters to match the key part exactly. TKeyFields starts
        // with the count of key fields, then names them.
        const std::array<QString, 2> key { company, number.leftJustified(14) };
        EXPECT_TRUE(lots->FindKeyFields(key, TKeyFields { 2, lf::kCompany, lf::kNumber }));
        return lots->GetFieldText(lf::kAccepted).trimmed();
    }
    QStringList LineFields(const QString &orderKey, const QString &line, std::initializer_list<int> fields)
    {
        TIndexScope scope(*lines, 1);
        const std::array<QString, 2> key { orderKey, line };
        // A failed search is reported but does not stop the function, so the texts returned after
        // such a failure mean nothing.
        EXPECT_TRUE(lines->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
        QStringList texts;
        for (int f : fields)
            texts << lines->GetFieldPadded(f);
        return texts;
    }

    plonix::testing::TempDataDirectory m_dir;
    TDbList m_tables;
    TDbfTb *orders = nullptr;
    TDbfTb *lines = nullptr;
    TDbfTb *carts = nullptr;
    TDbfTb *lots = nullptr;
    TDbfTb *buyers = nullptr;
};

TEST(PaymentCheckPeriod, AsksFromHundredAndOneDaysApart)
{
    const QDate from(2024, 1, 1);
    // The limit is on the distance, not the direction: 100 days passes without a question, 101
    // asks, and so does a period running 101 days backwards.
    const struct {
        int days;
        bool asks;
    } cases[] = { { 0, false }, { 99, false }, { 100, false }, { 101, true }, { 365, true }, { -101, true } };
    for (const auto &c : cases)
        EXPECT_EQ(PaymentPeriodNeedsQuestion(from, from.addDays(c.days)), c.asks) << c.days;
}

TEST(PaymentCheckPeriod, LastWeekAndToggles)
{
    QDate from;
    QDate to;
    // Last week is the full Monday to Sunday before the week of the given date, so the 13th gives
    // the 4th to the 10th.
    PaymentCheckLastWeek(QDate(2024, 3, 13), from, to); // a Wednesday
    EXPECT_EQ(from, QDate(2024, 3, 4));
    EXPECT_EQ(to, QDate(2024, 3, 10));
    // The flag chooses the mark only when there is none yet: B without it, G with it. A line
    // already marked B or G is cleared, and a single blank counts as no mark.
    EXPECT_EQ(ToggledPaymentStatus(u" "_s, false), u"B"_s);
    EXPECT_EQ(ToggledPaymentStatus(QString(), true), u"G"_s);
    EXPECT_EQ(ToggledPaymentStatus(u"B"_s, false), QString());
    EXPECT_EQ(ToggledPaymentStatus(u"G"_s, false), QString());
}

TEST_F(PaymentCheckTest, OpenLinesOfThePeriodKeepToTheCompanyAndTheMode)
{
    AddOrder(u"001"_s, u"000001"_s, u"20240305"_s);
    AddLine(u"001000001"_s, u"  1"_s, u"123456"_s);
    AddLine(u"001000001"_s, u"  2"_s, QString()); // no delivery note
    AddLine(u"001000001"_s, u"  3"_s, u"123457"_s, u"B"_s); // paid
    AddLine(u"001000001"_s, u"  4"_s, u"123458"_s, u"G"_s); // approved
    AddLine(u"001000001"_s, u"  5"_s, u"123459"_s, {}, u"T"_s); // a text line
    AddOrder(u"001"_s, u"000002"_s, u"20240320"_s); // after the period
    AddLine(u"001000002"_s, u"  1"_s, u"123460"_s);
    // Another company's order within the period: the walk ends before it.
    AddOrder(u"002"_s, u"000003"_s, u"20240306"_s);
    AddLine(u"002000003"_s, u"  1"_s, u"123461"_s);
    AddOrder(u"001"_s, u"000004"_s, u"20240306"_s, u"FAC"_s);
    AddLine(u"001000004"_s, u"  1"_s, QString());

    const TOpenOrderLines normal
        = LoadOpenOrderLines(*orders, *lines, nullptr, u"001"_s, u"20240304"_s, u"20240310"_s, false);
    ASSERT_EQ(normal.rows.size(), 1u);
    EXPECT_EQ(normal.rows[0][oc::kLetter].toString().trimmed(), u"123456"_s);
    EXPECT_EQ(normal.rows[0][oc::kPieces].toInt(), 250);
    EXPECT_DOUBLE_EQ(normal.rows[0][oc::kAmount].toDouble(), 31.25);
    EXPECT_TRUE(normal.duplicateKeys.isEmpty());

    const TOpenOrderLines invoices
        = LoadOpenOrderLines(*orders, *lines, nullptr, u"001"_s, u"20240304"_s, u"20240310"_s, true);
    // The invoice mode lists the FAC order's line although it has no delivery note, and none of
    // the KLK orders' lines.
    ASSERT_EQ(invoices.rows.size(), 1u);
    EXPECT_EQ(invoices.rows[0][oc::kOrderId].toString().trimmed(), u"000004"_s);

    EXPECT_TRUE(
        LoadOpenOrderLines(*orders, *lines, nullptr, u"001"_s, u"20240310"_s, u"20240304"_s, false).rows.empty());
}

TEST_F(PaymentCheckTest, DoubledKeysAreListedOnceAndNamedOnce)
{
    AddOrder(u"001"_s, u"000001"_s, u"20240305"_s);
    // Three records share one key. They must give one row and one entry in duplicateKeys, not one
    // for each extra record.
    for (int i = 0; i < 3; ++i)
        AddLine(u"001000001"_s, u"  1"_s, u"123456"_s);
    // The same delivery note on another line number is no duplicate: the key is order key plus
    // line number, as the text "001000001  1" shows.
    AddLine(u"001000001"_s, u"  2"_s, u"123456"_s);
    const TOpenOrderLines result
        = LoadOpenOrderLines(*orders, *lines, nullptr, u"001"_s, u"20240301"_s, u"20240331"_s, false);
    EXPECT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.duplicateKeys, QStringList { u"001000001  1"_s });
    EXPECT_EQ(DuplicateKeyWarning(result.duplicateKeys),
        u"Waarschuwing: orderregel(s) met dubbele sleutel(s) aangetroffen: \"001000001  1\""_s);

    // The warning names at most ten keys: with twelve it ends after K10, without a sign that more
    // were left out.
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << u"K%1"_s.arg(i);
    const QString warning = DuplicateKeyWarning(twelve);
    EXPECT_TRUE(warning.endsWith(u"\"K10\""_s)) << warning.toStdString();
    EXPECT_FALSE(warning.contains(u"K11"_s));
}

TEST_F(PaymentCheckTest, DayStatementsOfALineLieWithinHundredDaysOfTheOrder)
{
    AddOrder(u"001"_s, u"000001"_s, u"20240305"_s);
    AddLine(u"001000001"_s, u"  1"_s, u"123456"_s);
    // The loader is given no delivery note, only the line's key; it has to take the note from this
    // cart.
    AddCart(u"001000001"_s, u"  1"_s, u"  1"_s, u"123456"_s);
    AddLot(u"001"_s, u"A1"_s, u"123456"_s, u" 1"_s, u"20240306"_s);
    AddLot(u"001"_s, u"A2"_s, u"123456"_s, u" 1"_s, u"20240612"_s); // 99 days on
    AddLot(u"001"_s, u"A3"_s, u"123456"_s, u" 1"_s, u"20240613"_s); // 100 days on
    AddLot(u"001"_s, u"A4"_s, u"123456"_s, u" 1"_s, u"20230306"_s); // a year before
    AddLot(u"002"_s, u"A5"_s, u"123456"_s, u" 1"_s, u"20240306"_s); // another company
    const auto rows = LoadLineDayStatements(*carts, *lots, u"001"_s, u"001000001"_s, u"  1"_s, u"20240305"_s);
    QStringList numbers;
    // Loaded day-statement rows are zero-based while field numbers start at 1, hence the minus
    // one.
    for (const auto &row : rows)
        numbers << row[lf::kNumber - 1].toString().trimmed();
    // Delivery note numbers come back over time, so the date decides. From 5 March, 12 June is 99
    // days on and still belongs to the line; the next day makes 100 and does not.
    EXPECT_EQ(numbers, (QStringList { u"A1"_s, u"A2"_s }));
    EXPECT_EQ(LoadLineCarts(*carts, u"001000001"_s, u"  1"_s).size(), 1u);
}

TEST_F(PaymentCheckTest, PayingALineMarksOnlyItsOwnConsignments)
{
    AddLot(u"001"_s, u"A1"_s, u"123456"_s, u" 1"_s, u"20240306"_s, u"N"_s);
    AddLot(u"001"_s, u"A2"_s, u"123456"_s, u" 2"_s, u"20240306"_s, u"N"_s); // another sequence
    AddLot(u"001"_s, u"A3"_s, u"123456"_s, u" 1"_s, u"20230306"_s, u"N"_s); // a year before
    AddLot(u"002"_s, u"A4"_s, u"123456"_s, u" 1"_s, u"20240306"_s, u"N"_s); // another company
    // The result is the number of lots marked. Each of the other three differs from A1 in just one
    // respect, so a condition left out would raise the count and change a mark checked below.
    EXPECT_EQ(MarkLineDayStatements(*lots, u"001"_s, u"123456"_s, u" 1"_s, u"20240305"_s, u"J"_s), 1);
    EXPECT_EQ(LotMark(u"001"_s, u"A1"_s), u"J"_s);
    EXPECT_EQ(LotMark(u"001"_s, u"A2"_s), u"N"_s);
    EXPECT_EQ(LotMark(u"001"_s, u"A3"_s), u"N"_s);
    EXPECT_EQ(LotMark(u"002"_s, u"A4"_s), u"N"_s);
}

TEST_F(PaymentCheckTest, LinesOfARejectedStatementAreTheCompanysNearTheSale)
{
    AddOrder(u"001"_s, u"000001"_s, u"20240305"_s);
    AddLine(u"001000001"_s, u"  1"_s, u"123456"_s, u"B"_s); // any status
    AddOrder(u"001"_s, u"000002"_s, u"20230305"_s); // the number a year before
    AddLine(u"001000002"_s, u"  1"_s, u"123456"_s);
    AddOrder(u"002"_s, u"000003"_s, u"20240305"_s); // another company
    AddLine(u"002000003"_s, u"  1"_s, u"123456"_s);
    AddLot(u"001"_s, u"A1"_s, u"123456"_s, u" 1"_s, u"20240306"_s);
    AddLot(u"001"_s, u"A2"_s, u"123457"_s, u" 1"_s, u"20240307"_s, u"J"_s);
    AddLot(u"001"_s, u"A3"_s, u"123458"_s, u" 1"_s, u"20240401"_s, u"N"_s); // after the period

    const auto rejected = LoadRejectedDayStatements(*lots, u"001"_s, u"20240301"_s, u"20240331"_s);
    // A1 has a blank acceptance mark and is still listed, so the list is wider than lots marked N.
    // A2 is left out for its J and A3 for its date.
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0][lf::kNumber - 1].toString().trimmed(), u"A1"_s);

    const auto orderLines
        = LoadStatementOrderLines(*lines, *orders, nullptr, u"001"_s, u"123456"_s, u" 1"_s, u"20240306"_s);
    ASSERT_EQ(orderLines.size(), 1u);
    EXPECT_EQ(orderLines[0][oc::kOrderKey].toString(), u"001000001"_s);
}

TEST_F(PaymentCheckTest, WriteBackStoresOnlyWhatChanged)
{
    AddOrder(u"001"_s, u"000001"_s, u"20240305"_s);
    AddLine(u"001000001"_s, u"  1"_s, u"123456"_s);
    // Figures as an import stored them: not the product of their parts.
    {
        // The inner block ends the scope, so the index is given back before the loader runs. First
        // is enough to reach the line because the table holds only one.
        TIndexScope scope(*lines, 1);
        lines->First();
        lines->EditWithRetry(2000);
        // Working the line out again would give 10 x 24.6 = 246 pieces and an amount of 30.75, so
        // any needless recalculation would show against the stored 251 and 31.38.
        lines->SetFieldText(11, u"24.6"_s);
        lines->SetFieldText(13, u"     251"_s);
        lines->SetFieldText(16, u"     31.38"_s);
        lines->Post();
    }
    const TOpenOrderLines loaded
        = LoadOpenOrderLines(*orders, *lines, nullptr, u"001"_s, u"20240301"_s, u"20240331"_s, false);
    ASSERT_EQ(loaded.rows.size(), 1u);
    const TPaymentCheckRow before = loaded.rows[0];
    const QStringList stored = LineFields(u"001000001"_s, u"  1"_s, { 11, 12, 13, 15, 16, 55 });

    // Moving through the rows posts an unchanged row: nothing is written.
    EXPECT_TRUE(WriteOrderLineRow(*lines, before, before));
    EXPECT_EQ(LineFields(u"001000001"_s, u"  1"_s, { 11, 12, 13, 15, 16, 55 }), stored);

    // A payment mark writes the status and nothing else.
    TPaymentCheckRow paid = before;
    paid[oc::kPayment] = u"B"_s;
    EXPECT_TRUE(WriteOrderLineRow(*lines, before, paid));
    QStringList expected = stored;
    // Position 5 is field 55, the last in the list that was read. The other five must match to the
    // blank, which shows that marking does not recalculate the line.
    expected[5] = u"B"_s;
    EXPECT_EQ(LineFields(u"001000001"_s, u"  1"_s, { 11, 12, 13, 15, 16, 55 }), expected);

    // A new number of fust works out pieces and amount again from the
    // stored figures; the pieces per fust the grid shows rounded (25) were
    // not touched and keep their stored 24.6.
    TPaymentCheckRow more = paid;
    more[oc::kPackages] = 20;
    // The function compares the two rows and here finds only the packages changed. The new figures
    // are 20 x 24.6 = 492 and 492 x 0.125 = 61.50; with the rounded 25 they would have been 500
    // and 62.50.
    EXPECT_TRUE(WriteOrderLineRow(*lines, paid, more));
    const QStringList after = LineFields(u"001000001"_s, u"  1"_s, { 11, 12, 13, 16 });
    EXPECT_EQ(after[0].trimmed(), u"24.6"_s);
    EXPECT_EQ(after[1].trimmed(), u"20"_s);
    EXPECT_EQ(after[2].trimmed(), u"492"_s);
    EXPECT_EQ(after[3].trimmed(), u"61.50"_s);

    // A line removed meanwhile is left alone.
    TPaymentCheckRow gone = more;
    gone[oc::kLineNumber] = u"  9"_s;
    // No record has line number 9, so the search finds nothing and the function reports false
    // instead of adding or changing a line.
    EXPECT_FALSE(WriteOrderLineRow(*lines, more, gone));
}

TEST_F(PaymentCheckTest, DayStatementWriteBackKeepsTheImportsProductForm)
{
    AddLot(u"001"_s, u"A1"_s, u"123456"_s, u" 1"_s, u"20240306"_s);
    const auto rows = LoadRejectedDayStatements(*lots, u"001"_s, u"20240301"_s, u"20240331"_s);
    ASSERT_EQ(rows.size(), 1u);
    TPaymentCheckRow changed = rows[0];
    // The new product number is given without padding, as someone would type it. It must be stored
    // right-aligned over eight characters, the form in which AddLot, like the import, writes it.
    changed[lf::kVbnProduct - 1] = u"1030"_s;
    changed[lf::kPackages - 1] = 12;
    EXPECT_TRUE(WriteDayStatementRow(*lots, rows[0], changed));
    TIndexScope scope(*lots, 1);
    lots->First();
    EXPECT_EQ(lots->GetFieldPadded(lf::kVbnProduct), u"    1030"_s);
    EXPECT_EQ(lots->GetFieldText(lf::kPackages).trimmed(), u"12"_s);
    // A changed number of packages leaves the turnover of a day statement alone, whereas an order
    // line has its amount worked out again.
    EXPECT_EQ(lots->GetFieldText(lf::kTurnover).trimmed(), u"31.25"_s); // untouched
}

TEST(PaymentCheckOrderWindow, KeyTakesTheWidthOfTheCompanyField)
{
    // The company is cut from the front of the order key by the given width. With width 3 it is
    // 001; with width 10 the longer key splits after 0000000012, and the order number is the same
    // in both.
    EXPECT_EQ(PaymentOrderWindowKey(u"001000123"_s, u"000123"_s, 3), (QStringList { u"001"_s, u"000123"_s }));
    EXPECT_EQ(
        PaymentOrderWindowKey(u"0000000012000123"_s, u"000123"_s, 10), (QStringList { u"0000000012"_s, u"000123"_s }));
}

} // namespace
