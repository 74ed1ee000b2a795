// The searches and selections the question window's fields open, the
// choices that come back from them (the invoice checks of functions 2 and
// 32 among them), the order selections of the delivery-note functions 40
// and 43 and the date-range selection of function 62.

#include "reports/question/ui/answer_checks.h"

#include "core/settings_file.h"
#include "reports/question/ui/date_range_selector.h"
#include "reports/question/ui/tests/answer_checks_support.h"
#include "windows/record_selection.h"
#include "windows/search_rows.h"
#include "windows/ui/record_selection.h"
#include "windows/ui/search_worker.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace answer_checks_test {
namespace {

// Checks what the question window does with answers that come from a search or a selection. Each
// test writes records to the tables, gives a fake host its answers, calls a routine such as
// ReceiveAnswerChoice, SelectOrdersForLetterPrinting or OpenAnswerSearch, and then reads the
// fields, messages and record selection the host is left with. Searches open as a helper of the
// host's editor, so the editor is opened first, and helper and editor are closed again before the
// next case. The user interface object is shared within a test, so messages of an earlier step
// stay until they are cleared.
class Searches : public AnswerChecksTest {
protected:
    // The orders of the selected keys, in selection order.
    static std::vector<int> SelectedOrders(TRcSlTb *selection)
    {
        // A null selection gives the same empty list as one without records; a test for which the
        // difference matters has to check the pointer itself.
        std::vector<int> orders;
        if (selection == nullptr) {
            return orders;
        }
        // The walk uses index 2 of the selection and moves the selection's own cursor, which
        // stands at the end afterwards, so a caller cannot count on the current record.
        TIndexScope order(*selection, 2);
        for (selection->First(); !selection->Eof(); selection->Next()) {
            const QString number = selection->GetFieldText(2).trimmed();
            // Blank text would turn into order 0 through toInt and look like a real order, so such
            // a record is skipped.
            if (!number.isEmpty()) {
                orders.push_back(number.toInt());
            }
        }
        return orders;
    }
    // Opens a table and puts it on the record with the given key parts, the state in which a
    // search hands its choice over. The caller owns the table and must keep it alive while
    // ReceiveAnswerChoice reads from the bare pointer. A key that is not found marks the test as
    // failed but does not stop it.
    std::unique_ptr<TDbfTb> OpenOn(const QString &name, std::initializer_list<QString> key)
    {
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(DataDirectory);
        table->SetTableName(name + u".DBF"_s);
        table->Open();
        table->SetIndexNr(1);
        const std::vector<QString> values(key);
        EXPECT_TRUE(table->FindKeyValues(values));
        return table;
    }
};

TEST_F(Searches, AnOrderOnACollectiveInvoiceIsTakenOutOfTheInvoiceSelection)
{
    // Orders 1 and 2 share invoice 100, which makes it a collective invoice; order 3 has invoice
    // 101 to itself. Order 2 is deliberately not selected below: order 1 must go even though the
    // other order of its invoice is found in the order table and not in the selection.
    AddOrder(1, {{27, N(100, 8)}});
    AddOrder(2, {{27, N(100, 8)}});
    AddOrder(3, {{27, N(101, 8)}});
    AddOrder(4, {});
    // An invoice number of zero has to be treated like the blank one of order 4: both orders stay
    // selected.
    AddOrder(5, {{27, N(0, 8)}});
    TFakeQuestionHost host(2, &m_main);
    host.SetRecordSelection(OrderSelection({1, 3, 4, 5}));
    // The last argument is the field whose search the choice comes from. The two texts may stay
    // blank here, because the chosen orders are read from the selection.
    ReceiveAnswerChoice(host, host.RecordSelection(), QString(), QString(), 4);
    EXPECT_EQ(SelectedOrders(host.RecordSelection()), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(Messages(), QStringList{u"Ordernummer 1 is reeds afgedrukt in een verzamelfactuur."_s});
    EXPECT_EQ(Glyphs().front().kind, 2);
    // Taking an order out of the selection does not by itself mark the answers as changed, unlike
    // the choices for function 32 in the next test.
    EXPECT_FALSE(host.Modified());
}

TEST_F(Searches, TheOrdersOfACollectiveInvoiceMustShareTheirInvoiceNumber)
{
    AddOrder(1, {{27, N(100, 8)}});
    AddOrder(2, {{27, N(100, 8)}});
    AddOrder(3, {{27, N(101, 8)}});
    AddOrder(4, {});
    struct Case {
        std::initializer_list<int> orders;
        bool refused;
        const char *invoice;
    };
    // In the first case order 4 has no number, order 1 gives 100 and order 2 agrees, so field 85
    // gets 100 right-aligned in eight places. In the last case order 1 gives 100, order 4 is
    // passed over and order 3 gives 101, so the choice is refused and field 85 stays blank.
    const Case cases[] = {
        {{4, 1, 2}, false, "     100"},  // a blank number is passed over
        {{4, 9}, false, ""},               // order 9 does not exist
        {{1, 4, 3}, true, ""},
    };
    for (const Case &c : cases) {
        // The cases share one user interface object. Without this the message checks would also
        // count what an earlier case left behind.
        m_ui->Clear();
        TFakeQuestionHost host(32, &m_main);
        host.SetRecordSelection(OrderSelection(c.orders));
        ReceiveAnswerChoice(host, host.RecordSelection(), QString(), QString(), 4);
        EXPECT_EQ(host.FieldText(85), QString::fromUtf8(c.invoice));
        // The answers count as changed in each of these cases, the refused one included.
        EXPECT_TRUE(host.Modified());
        if (c.refused) {
            EXPECT_EQ(Messages(), QStringList{u"De factuurnummers van de gekozen orders moeten overeen komen."_s});
            // A refusal empties the whole selection instead of removing the order that differs,
            // but the selection object itself remains with the host.
            EXPECT_EQ(host.RecordSelection()->SelectionCount(), 0);
        } else {
            EXPECT_TRUE(Messages().isEmpty());
            // The count includes keys without a record: orders 4 and 9 give 2, although order 9
            // does not exist.
            EXPECT_EQ(host.RecordSelection()->SelectionCount(), int(c.orders.size()));
        }
    }
}

TEST_F(Searches, LetterPrintingSelectsTheOrdersOfTheAuctionDateByTheirStatus)
{
    // The orders differ in field 40 (the status), field 14 (the sales method), field 22 (the date)
    // and field 68 (template), so that each one falls out for a reason of its own. Order 2 has the
    // status of order 5 but is an invoice order; order 6 is of the next day.
    const QString monday = u"20250120"_s;
    AddOrder(1, {{22, monday}, {40, u"A"_s}, {14, u"KLK"_s}});
    AddOrder(2, {{22, monday}, {40, u"Z"_s}, {14, u"FAC"_s}});
    AddOrder(3, {{22, monday}, {14, u"KLK"_s}});
    AddOrder(4, {{22, monday}, {14, u"KLK"_s}, {68, u"J"_s}});  // a template
    AddOrder(5, {{22, monday}, {40, u"Z"_s}, {14, u"BB"_s}});
    AddOrder(6, {{22, u"20250121"_s}, {14, u"KLK"_s}});
    AddOrder(7, {{22, monday}, {14, u"KLK"_s}});
    AddRecord(u"ORDREG"_s, {{1, u"001"_s + N(7, 6)}, {66, u"    2"_s}});
    AddRecord(u"ORDREG"_s, {{1, u"001"_s + N(3, 6)}, {66, u"    1"_s}});

    TFakeQuestionHost ready(40, &m_main);
    // Leaving the date field is enough to build the selection for function 40. It takes orders 1
    // and 5, whose status is filled, and writes their number into field 4, right-aligned in six
    // places.
    EXPECT_TRUE(ready.Leave(57, u"20-01-25"_s).accepted);
    EXPECT_EQ(SelectedOrders(ready.RecordSelection()), (std::vector<int>{1, 5}));
    EXPECT_EQ(ready.FieldText(4), u"     2"_s);

    TFakeQuestionHost letters(43, &m_main);
    // Function 43 takes the orders whose status is still blank, which are 3 and 7. Order 4 is
    // blank as well but stays out as a template. The result is the number of orders selected.
    EXPECT_EQ(SelectOrdersForLetterPrinting(letters, u"20-01-25"_s, QString()), 2);
    EXPECT_EQ(SelectedOrders(letters.RecordSelection()), (std::vector<int>{3, 7}));

    // At a production location a new order needs a line of that location.
    IsProductionLocationFlag = true;
    // Field 66 of an order line holds its location. Order 7 has a line of location 2 and order 3
    // one of location 1, so the same date now gives order 7 alone.
    CurrentLocationCode = u"    2"_s;
    EXPECT_EQ(SelectOrdersForLetterPrinting(letters, u"20-01-25"_s, QString()), 1);
    EXPECT_EQ(SelectedOrders(letters.RecordSelection()), (std::vector<int>{7}));
    // Order lines of an older installation, without the order on order key
    // and location: the lines are searched one by one, never all taken.
    {
        plonix::dbase::TableDefinition definition;
        ASSERT_TRUE(FieldDefsFromDictionary(u"ORDREG"_s, definition.fields));
        IndexDefsFromDictionary(u"ORDREG"_s, definition.indexes);
        // Dropping this one index from the dictionary's definition gives the older table; its
        // other indexes stay. The name is compared without regard to case.
        std::erase_if(definition.indexes, [](const auto &index) {
            return index.name.compare(u"ORDREG13"_s, Qt::CaseInsensitive) == 0;
        });
        plonix::dbase::DbfTable::Create(JoinDirectory(DataDirectory, u"ORDREG.DBF"_s), definition, true);
    }
    // The lines are chosen to catch two mistakes. Order 7 has location 1 on its first line and
    // location 2 on its second, so a search that stops at the first line would miss it. Order 3
    // has a line, but of the wrong location, so taking each order that has lines would add it.
    AddRecord(u"ORDREG"_s, {{1, u"001"_s + N(3, 6)}, {3, u"  1"_s}, {66, u"    1"_s}});
    AddRecord(u"ORDREG"_s, {{1, u"001"_s + N(7, 6)}, {3, u"  1"_s}, {66, u"    1"_s}});
    AddRecord(u"ORDREG"_s, {{1, u"001"_s + N(7, 6)}, {3, u"  2"_s}, {66, u"    2"_s}});
    EXPECT_EQ(SelectOrdersForLetterPrinting(letters, u"20-01-25"_s, QString()), 1);
    EXPECT_EQ(SelectedOrders(letters.RecordSelection()), (std::vector<int>{7}));
    // Both location settings are globals. They go back here because the steps below, and tests
    // that run later, expect orders to be selected without regard to location.
    IsProductionLocationFlag = false;
    CurrentLocationCode.clear();

    // The time is remembered: leaving it unchanged builds nothing again.
    letters.SetFieldText(57, u"21-01-25"_s);
    // SetFieldText changes the date without building anything; leaving the time with a new value
    // does that, and gives order 6 of 21 January. Then the date goes back to the 20th, but " 9:00"
    // differs from "9:00" by a space alone and counts as unchanged. The selection therefore still
    // holds order 6, where a new build would have given 3 and 7.
    letters.Leave(58, u"9:00"_s);
    EXPECT_EQ(SelectedOrders(letters.RecordSelection()), (std::vector<int>{6}));
    letters.SetFieldText(57, u"20-01-25"_s);
    letters.Leave(58, u" 9:00"_s);
    EXPECT_EQ(SelectedOrders(letters.RecordSelection()), (std::vector<int>{6}));
}

TEST_F(Searches, InvoiceOrdersLeaveAHandChosenLetterSelectionWithAWarning)
{
    // Orders 2 and 4 are the invoice orders, placed between the others so that removing one while
    // walking the selection must not skip the order after it.
    for (int order = 1; order <= 5; ++order) {
        AddOrder(order, {{14, order == 2 || order == 4 ? u"FAC"_s : u"KLK"_s}});
    }
    TFakeQuestionHost host(43, &m_main);
    host.SetRecordSelection(OrderSelection({1, 2, 3, 4, 5}));
    ReceiveAnswerChoice(host, host.RecordSelection(), QString(), QString(), 4);
    EXPECT_EQ(SelectedOrders(host.RecordSelection()), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(Messages(),
              QStringList{u"Selectie is aangepast. Er zijn 2 order(s) met verkoopwijze factuur uit de selectie gehaald."_s});
    // The warning of the first pass is cleared, so that the check below is about the second pass
    // alone. With no invoice order left that pass removes 0 orders and must stay silent.
    m_ui->Clear();
    EXPECT_EQ(RemoveInvoiceOrdersFromSelection(host), 0);
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(Searches, TheDateRangeSelectionOffersTheOrdersFromTheFirstDateUpToTheLastIncluded)
{
    // The order number is the position in this list, counted from 1. Orders 2 and 6 share 13
    // January, so a range that starts there has to include both, and order 6 comes before order 3
    // by date.
    const char *dates[] = {"20250110", "20250113", "20250115", "20250119", "20250120", "20250113"};
    int number = 1;
    for (const char *date : dates) {
        AddOrder(number++, {{21, QString::fromUtf8(date)}});
    }
    struct Case {
        const char *from;
        const char *to;
        std::vector<int> orders;
        int last;  // in the order of supply date, company, order number
    };
    // The first range ends with order 4 of 19 January, although order 6 has the highest number.
    // The second starts on a day without orders and has to begin at the next one, 15 January. The
    // last lies between the 15th and the 19th and stays empty, so its 0 is not used.
    const Case cases[] = {
        {"13-01-25", "19-01-25", {2, 3, 4, 6}, 4},
        {"14-01-25", "19-01-25", {3, 4}, 4},  // no order on the first date
        {"20-01-25", "31-01-25", {5}, 5},     // the last orders of the table
        {"16-01-25", "18-01-25", {}, 0},
    };
    for (const Case &c : cases) {
        TFakeQuestionHost host(62, &m_main);
        ASSERT_NE(OpenEditor(host), nullptr);
        host.SetFieldText(12, QString::fromUtf8(c.from));
        host.SetFieldText(13, QString::fromUtf8(c.to));
        ASSERT_TRUE(OpenAnswerSearch(host, 4, QPoint(10, 10)));
        ASSERT_TRUE(host.Editor().Helper);
        auto *selector = dynamic_cast<TRcdFDatumBereikSlr *>(host.Editor().Helper->Werker);
        ASSERT_NE(selector, nullptr);
        // The bounds are kept as year, month and day, the form field 21 is stored in, so that
        // comparing them as text follows the calendar: 13-01-25 becomes 20250113.
        EXPECT_EQ(selector->LowerBound(), DateTextToYmd(QString::fromUtf8(c.from)));
        EXPECT_EQ(selector->UpperBound(), DateTextToYmd(QString::fromUtf8(c.to)));
        EXPECT_EQ(selector->RangeField(), 21);
        EXPECT_EQ(selector->Rows()->FilledRows(), int(c.orders.size())) << c.from << " " << c.to;
        // Marking the rows of the selector goes straight into the host's own selection, which is
        // read back here while the selector is still open.
        selector->ToggleAll(0);
        std::vector<int> chosen = SelectedOrders(host.RecordSelection());
        // What counts is which orders were chosen, not their sequence, so the numbers are sorted
        // before they are compared with the ascending lists above.
        std::sort(chosen.begin(), chosen.end());
        EXPECT_EQ(chosen, c.orders) << c.from << " " << c.to;
        if (!c.orders.empty()) {
            // End shows the last order of the range, not the first one after it.
            selector->GoToLastPage();
            // The qualified call reads the rows through the base class TRcdZkr instead of the
            // selector's own Rows. After the jump a single row is filled, and it must show the
            // order number in six places.
            EXPECT_EQ(selector->TRcdZkr::Rows()->FilledRows(), 1);
            EXPECT_TRUE(selector->TRcdZkr::Rows()->RowTexts(1).contains(N(c.last, 6)))
                << c.from << " " << c.to << " " << selector->TRcdZkr::Rows()->RowTexts(1).join(u"|"_s).toStdString();
        }
        // The helper belongs to the editor and is closed before it, with the events handled after
        // each, so that the next case starts with an editor and helper of its own.
        host.Editor().Helper->close();
        QApplication::processEvents();
        m_editorWindow->close();
        QApplication::processEvents();
    }
}

TEST_F(Searches, FieldsOpenTheirSearchesRestrictedAsTheFunctionNeeds)
{
    struct Case {
        int function;
        int field;
        bool selection;
        const char *filterValue;  // nullptr: no filter
        int filterField;
    };
    // The filter values are built from the answers set below, company 001 and relation 5. Function
    // 32 on field 4 joins them as 001 and the relation number right-aligned in six places, to be
    // compared with field 41; function 2 joins the company with the sales method FAC.
    const Case cases[] = {
        {17, 4, true, "001", 1},         {2, 4, true, "001FAC", 76},   {32, 4, true, "001     5", 41},
        {24, 32, true, "001", 1},        {4, 25, false, "J", 31},     {12, 23, false, nullptr, 0},
        {39, 49, false, "001", 1},       {37, 59, false, "VERKWZ_S", 1}, {41, 92, false, "STAFDRUK", 1},
        {5, 124, false, "J", 8},         {7, 72, true, nullptr, 0},   {4, 101, false, "001", 1},
        {26, 54, false, "001     5", 14},       {62, 4, true, "001", 1},  // no dates: by company
    };
    for (const Case &c : cases) {
        TFakeQuestionHost host(c.function, &m_main);
        ASSERT_NE(OpenEditor(host), nullptr);
        // The answers must be in place before the search opens, because its filter is derived from
        // them. Cases that need neither get them too and must not be affected.
        host.SetFieldText(1, u"001"_s);
        host.SetFieldText(25, u"5"_s);
        ASSERT_TRUE(OpenAnswerSearch(host, c.field, QPoint(10, 10))) << c.function << ":" << c.field;
        ASSERT_TRUE(host.Editor().Helper) << c.function << ":" << c.field;
        auto *search = dynamic_cast<TRcdZkr *>(host.Editor().Helper->Werker);
        ASSERT_NE(search, nullptr);
        // A selection is a TRcdSlr, a plain search is not; the cast tells which of the two the
        // field opened.
        EXPECT_EQ(dynamic_cast<TRcdSlr *>(search) != nullptr, c.selection) << c.function << ":" << c.field;
        if (c.filterValue != nullptr) {
            EXPECT_EQ(search->FilterValue(), QString::fromUtf8(c.filterValue)) << c.function << ":" << c.field;
            EXPECT_EQ(search->FilterField(), c.filterField) << c.function << ":" << c.field;
        }
        if (c.selection) {
            // Opening a selection already gives the host a record selection to fill, before
            // anything is chosen.
            EXPECT_NE(host.RecordSelection(), nullptr);
        }
        host.Editor().Helper->close();
        QApplication::processEvents();
        m_editorWindow->close();
        QApplication::processEvents();
    }
    TFakeQuestionHost host(4, &m_main);
    ASSERT_NE(OpenEditor(host), nullptr);
    // A field without a search reports false, and the same editor can still open the calendar for
    // another field afterwards.
    EXPECT_FALSE(OpenAnswerSearch(host, 14, QPoint(10, 10)));  // field 14 has none
    EXPECT_TRUE(OpenAnswerSearch(host, 12, QPoint(10, 10)));   // the calendar
}

TEST_F(Searches, RestrictedSearchesListOnlyTheRecordsOfTheirKind)
{
    // Fields 31 and 33 hold different flags: relation 5 has the first, relation 6 the second and
    // relation 7 both. Whichever of the two a search is restricted to, it lists two of the three
    // relations.
    AddRecord(u"RELATIE"_s, {{1, N(5, 6)}, {3, u"Jansen"_s}, {31, u"J"_s}, {33, u"N"_s}});
    AddRecord(u"RELATIE"_s, {{1, N(6, 6)}, {3, u"Pietersen"_s}, {31, u"N"_s}, {33, u"J"_s}});
    AddRecord(u"RELATIE"_s, {{1, N(7, 6)}, {3, u"Klaassen"_s}, {31, u"J"_s}, {33, u"J"_s}});
    AddRecord(u"VEILING"_s, {{1, u"FH"_s}, {2, u"FloraHolland"_s}, {8, u"J"_s}});
    AddRecord(u"VEILING"_s, {{1, u"PLA"_s}, {2, u"Plantion"_s}, {8, u"J"_s}});
    AddRecord(u"VEILING"_s, {{1, u"OUD"_s}, {2, u"Opgeheven"_s}, {8, u"N"_s}});
    struct Case {
        int function;
        int field;
        int listed;
    };
    // Function 4 on field 25 filters on field 31 and lists relations 5 and 7. Function 5 on field
    // 124 lists the auctions with J in field 8, which leaves OUD out.
    const Case cases[] = {{4, 25, 2}, {17, 5, 2}, {30, 38, 2}, {5, 124, 2}};
    for (const Case &c : cases) {
        TFakeQuestionHost host(c.function, &m_main);
        ASSERT_NE(OpenEditor(host), nullptr);
        ASSERT_TRUE(OpenAnswerSearch(host, c.field, QPoint(10, 10)));
        auto *search = dynamic_cast<TRcdZkr *>(host.Editor().Helper->Werker);
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->Rows()->FilledRows(), c.listed) << c.function << ":" << c.field;
        host.Editor().Helper->close();
        QApplication::processEvents();
        m_editorWindow->close();
        QApplication::processEvents();
    }
}

TEST_F(Searches, TheOrderSelectionFollowsTheSettingForTheOrderOfOrders)
{
    AddOrder(1, {{21, u"20250113"_s}});
    // N has to come first: that pass runs without writing a setting and shows the default, ORDER1.
    // The record written in the second pass stays in the table.
    for (const char *setting : {"N", "D"}) {
        if (QString::fromUtf8(setting) == u"D"_s) {
            AddRecord(u"INSTEL"_s, {{48, u"D"_s}});
        }
        TFakeQuestionHost host(17, &m_main);
        ASSERT_NE(OpenEditor(host), nullptr);
        ASSERT_TRUE(OpenAnswerSearch(host, 4, QPoint(10, 10)));
        auto *search = dynamic_cast<TRcdZkr *>(host.Editor().Helper->Werker);
        ASSERT_NE(search, nullptr);
        TDbfTb *orders = search->Table();
        ASSERT_NE(orders, nullptr);
        EXPECT_EQ(orders->IndexName().toUpper(), QString::fromUtf8(setting) == u"D"_s ? u"ORDER2"_s : u"ORDER1"_s) << setting;
        host.Editor().Helper->close();
        QApplication::processEvents();
        m_editorWindow->close();
        QApplication::processEvents();
    }
}

TEST_F(Searches, AChoiceFillsTheFieldsOfItsRecord)
{
    AddRecord(u"KEUZE"_s, {{1, u"VERKWZ_S"_s}, {2, u"AVV"_s}, {3, u"Aanvoer via veiling"_s}});
    AddRecord(u"ARCFAK"_s, {{1, u"001"_s}, {2, u"2024"_s}, {3, N(500, 8)}, {4, N(5, 6)}});
    AddRecord(u"BEDRFLOC"_s, {{1, u"001"_s}, {2, u"    2"_s}, {3, u"Kas Noord"_s}});
    TFakeQuestionHost host(37, &m_main);
    auto salesMethods = OpenOn(u"KEUZE"_s, {u"VERKWZ_S"_s, u"AVV"_s});
    // The code comes from the record the table stands on, padded to ten places, while the
    // description comes from the text passed in, without its trailing spaces.
    ReceiveAnswerChoice(host, salesMethods.get(), u"Aanvoer via veiling   "_s, u"VERKWZ_SAVV"_s, 59);
    EXPECT_EQ(host.FieldText(59), u"AVV       "_s);
    EXPECT_EQ(host.FieldDescription(59), u"Aanvoer via veiling"_s);

    auto invoices = OpenOn(u"ARCFAK"_s, {u"001"_s, u"2024"_s, N(500, 8)});
    // One choice from the invoice archive fills three fields: relation, year and number. Both
    // texts are blank, so the values can come from nowhere but the record.
    ReceiveAnswerChoice(host, invoices.get(), QString(), QString(), 54);
    EXPECT_EQ(host.FieldText(25), N(5, 6));
    EXPECT_EQ(host.FieldText(55), u"2024"_s);
    EXPECT_EQ(host.FieldText(54), N(500, 8));

    auto locations = OpenOn(u"BEDRFLOC"_s, {u"001"_s, u"    2"_s});
    // The key passed in starts with the company, but the field gets the location part alone.
    ReceiveAnswerChoice(host, locations.get(), u"Kas Noord"_s, u"001    2"_s, 101);
    EXPECT_EQ(host.FieldText(101), u"    2"_s);

    // Without a table the key text itself becomes the answer, unpadded, and the description is
    // trimmed.
    ReceiveAnswerChoice(host, nullptr, u"Kopers    "_s, u"KOP"_s, 23);
    EXPECT_EQ(host.FieldText(23), u"KOP"_s);
    EXPECT_EQ(host.FieldDescription(23), u"Kopers"_s);

    TFakeQuestionHost products(7, &m_main);
    // An empty product selection shows as a star, right-aligned in six places, and still counts as
    // a change of the answers.
    products.SetRecordSelection(OrderSelection({}));
    ReceiveAnswerChoice(products, products.RecordSelection(), QString(), QString(), 72);
    EXPECT_EQ(products.FieldText(72), u"     *"_s);
    EXPECT_TRUE(products.Modified());
}

} // namespace
} // namespace answer_checks_test
