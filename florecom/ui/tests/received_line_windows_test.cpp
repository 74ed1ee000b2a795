// The small windows of a received order line, offscreen, on an order that
// the real intake stored: the characteristics window with the product's own
// characteristics added, its code and value rules and its save; the parties
// window with the line's references, read-only once the order is answered;
// the delivery requirements window.

#include "florecom/ui/received_line_windows.h"

#include "edi/cycle/tests/cycle_test_support.h"
#include "products/product_installation.h"
#include "windows/ui/child_window.h"
#include "testing/edifact_counts.h"

#include <QApplication>
#include <QMdiArea>

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

// Both numbers occur in the message as well as in the records: the company's in BEDRF field 30 and
// RELATIE field 22, the buyer's in RELATIE field 22. They have to stay equal, or the parties lose
// their names.
const char kCompanyEan[] = "8712345000008";
const char kBuyerEan[] = "8711111000001";

// Each test starts from an order that went through the real intake as a file. m_header and m_line
// then hold its records as lists, which is the form in which the windows take them.
class ReceivedLineWindowsTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        // Has to come before the intake runs below, so that the product lookups are in place when
        // the order line is stored.
        InstallFlorecomProductLookups();
        SetField(u"BEDRF"_s, 30, QString::fromUtf8(kCompanyEan));
        Add(u"RELATIE"_s, {{1, u"    10"_s}, {3, u"Bloemenhandel Jansen"_s}, {22, QString::fromUtf8(kBuyerEan)}, {38, u"V"_s}});
        Add(u"RELATIE"_s, {{1, u"    20"_s}, {3, u"Kwekerij De Test"_s}, {22, QString::fromUtf8(kCompanyEan)}});
        // The product has a value of its own for S20, "050" in field 8, while the order below says
        // 7. That difference lets a test see which of the two the window shows. Field 126 holds
        // the article code "A100" of the message.
        Add(u"PROD"_s, {{1, u"    100"_s}, {2, u"   123"_s}, {3, u"Roos Avalanche"_s}, {8, u"050"_s},
                        {16, u"S20"_s}, {32, u"REG1"_s}, {39, u"J"_s}, {126, u"A100"_s}});
        Add(u"SRTKM"_s, {{1, u"S20"_s}, {2, u"Lengte"_s}});
        Add(u"SRTKM"_s, {{1, u"S05"_s}, {2, u"Rijpheid"_s}});
        Add(u"SRTKM"_s, {{1, u"S98"_s}, {2, u"Kwaliteit"_s}});
        Add(u"SRTKM"_s, {{1, u"K01"_s}, {2, u"Kenmerk 1"_s}});
        Add(u"SRTKM"_s, {{1, u"011"_s}, {2, u"Snelle levering"_s}});
        // These three values decide the value rule: a typed 5 can become "005", while 6 has no
        // counterpart in the list.
        for (const char *value : {"005", "007", "050"})
            Add(u"SRTKMGW"_s, {{1, u"S20"_s}, {2, QString::fromUtf8(value)}});
        // S05 knows just the value "B", so a row that changes from S20 to S05 cannot keep its
        // "007".
        Add(u"SRTKMGW"_s, {{1, u"S05"_s}, {2, u"B"_s}});
        // The window joins fields 3 and 4 into one text: 1153 with "ON" becomes "Ordernummer
        // koper", and 7143 with "SRV" becomes "Artikelnummer GS1".
        Add(u"EDIDEF"_s, {{1, u"1153"_s}, {2, u"ON"_s}, {3, u"Ordernummer"_s}, {4, u"koper"_s}});
        Add(u"EDIDEF"_s, {{1, u"7143"_s}, {2, u"SRV"_s}, {3, u"Artikelnummer"_s}, {4, u"GS1"_s}});
        // One line with everything the windows show: S20 with value 7, buyer and seller, a contact
        // under the buyer, and requirement 011 with the value "Snel" and a free text. The 7 is
        // stored as "007".
        const QByteArray message =
            testing_edifact::WithSegmentCounts(QByteArray("UNB+UNOA:2+") + kBuyerEan + ":14+" + kCompanyEan +
            ":14+260310:1130+ICH1'UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+ORD77:1+9'DTM+137:202603101015:203'"
            "LIN+1++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos rood'QTY+21:10:003'PRI+INV:0.45::14'"
            "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'CCI+++S20:161:VBN'CAV+7:161:VBN'NAD+BY+" +
            kBuyerEan + ":160:9'CTA+IC+:Piet Jansen'COM+0297123456:TE'NAD+SE+" + kCompanyEan +
            ":160:9'RCS+999+011:161:VBN:Snel+D01'FTX+AAA+++Voor 9 uur'UNS+S'UNT+30+1'UNZ+1+ICH1'");
        Touch(m_receive + u"orders.edi"_s, m_now, message);
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
        // The move to the processed folder is the sign that the pass took the file. When it did
        // not, the processing log is printed as the explanation.
        ASSERT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/orders.edi"_s)) << ProcessingLog().toStdString();
        {
            // A reference and an item identification of the line.
            auto lines = Open(u"FEORDR"_s);
            lines->SetIndexNr(1);
            lines->First();
            // The three parts between the colons end up in three columns of the parties window:
            // the kind of reference, "PO-4711" and "2".
            lines->SetFieldAndPost(31, u"ON:PO-4711:2"_s);
            lines->SetFieldAndPost(72, u"ART-9:SRV"_s);
            // Sort code 3 of the product is filled after the order came in;
            // "K01" has no value.
            auto products = Open(u"PROD"_s);
            products->SetIndexNr(1);
            products->First();
            products->SetFieldAndPost(18, u"S98"_s);
            // Sort code 3 has its code in field 18 and its value in field 10, just as sort code 1
            // has them in 16 and 8.
            products->SetFieldAndPost(10, u"X"_s);
        }
        // Read after the changes above and after their tables were closed, so that m_line already
        // contains the reference and the item identification.
        m_header = Record(u"FEORD"_s);
        m_line = Record(u"FEORDR"_s);
    }

    // The windows are deleted before the base class tears down the data they work on. findChildren
    // returns a list of its own, so deleting a window does not disturb the loop.
    void TearDown() override
    {
        for (QWidget *window : m_main.findChildren<TAlgChldVen *>())
            delete window;
        Settle();
        CycleTest::TearDown();
    }

    // Qt does not handle deleteLater from a plain processEvents outside a running event loop, so
    // the deferred deletes are sent explicitly. Several rounds are made because handling one event
    // can post the next.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The first record of the table as a list, item N field N.
    QStringList Record(const QString &name)
    {
        auto table = Open(name);
        table->SetIndexNr(1);
        table->First();
        // The empty first item shifts the rest by one, so that the index in the list equals the
        // field number.
        QStringList record{QString()};
        for (int n = 1; n <= table->FieldCount(); ++n)
            record << table->GetFieldPadded(n);
        return record;
    }

    // The stored characteristics of the line: "number:code=value/origin".
    QStringList StoredCharacteristics()
    {
        QStringList rows;
        auto table = Open(u"FEORDS"_s);
        table->SetIndexNr(1);
        for (table->First(); !table->Eof(); table->Next()) {
            // A record with a blank first field does not count as a stored characteristic and is
            // skipped.
            if (!table->GetFieldText(1).trimmed().isEmpty())
                rows << table->GetFieldText(2).trimmed() + u":"_s + table->GetFieldText(3).trimmed() + u"="_s +
                            table->GetFieldText(4).trimmed() + u"/"_s + table->GetFieldText(5).trimmed();
        }
        return rows;
    }

    // Does what a user does in a cell: go there, type, and leave it. The result of CellExit is
    // returned, where false means that the grid refuses the text. The next cell it proposes is
    // ignored.
    template <class Grid>
    static bool Type(Grid &grid, int column, int row, const QString &text)
    {
        grid.CurrentColumn = column;
        grid.CurrentRow = row;
        grid.SetCell(column, row, text);
        grid.Modified = true;
        int nextColumn = column;
        int nextRow = row;
        return grid.CellExit(column, row, 2, nextColumn, nextRow);
    }

    // The save with "Bent U Akkoord met deze Gegevens ?" answered "Ja".
    void SaveConfirmed(TFEOrdsTbl &grid)
    {
        grid.CurrentColumn = TFEOrdsTbl::kNumberColumn;
        // The answer has to be queued before Save, because the question is asked while Save is
        // running.
        m_interaction->Get().AddAnswers({kChoiceFirst});
        grid.Save(1);
        // No answer left over means that the question was really asked. A save that skipped the
        // confirmation would fail here.
        EXPECT_EQ(m_interaction->Get().RemainingAnswers(), 0);
    }

    TFEOrdsTbl &OpenCharacteristics()
    {
        // The callback keeps what the window hands back to its opener. The list is emptied first,
        // so that a second save does not add to the values of the first.
        m_window = OpenFeLineCharacteristics(&m_main, &m_main, m_line, 0, 0,
                                             [this](QWidget *, const TStrList &values, int mode) {
                                                 m_returned.clear();
                                                 for (int i = 0; i < values.Count(); ++i)
                                                     m_returned << values.Get(i);
                                                 m_returnedMode = mode;
                                             });
        // EXPECT and not ASSERT, since the fatal checks of GoogleTest cannot be used in a function
        // that returns a value.
        EXPECT_NE(m_window, nullptr);
        return *static_cast<TFEOrdsTbl *>(m_window->Werker);
    }

    QMdiArea m_main;
    QStringList m_header;
    QStringList m_line;
    TAlgChldVen *m_window = nullptr;
    QStringList m_returned;
    // Minus one stands for "nothing returned yet", so a test cannot mistake the start value for
    // the mode 1 of a save.
    int m_returnedMode = -1;
};

TEST_F(ReceivedLineWindowsTest, TheCharacteristicsShowTheProductsOwnAndASaveStoresOnlyRowsWithAValue)
{
    // Starting point: the intake stored one characteristic, with origin "F". Whatever is added
    // later comes from the window.
    ASSERT_EQ(StoredCharacteristics(), (QStringList{u"1:S20=007/F"_s}));
    TFEOrdsTbl &grid = OpenCharacteristics();
    // The name is that of the order line, "Roos rood", and not the product's own "Roos Avalanche".
    // The code is 123, from field 2 of the product.
    EXPECT_EQ(TrimRightSpaces(grid.HeaderText(0)), u"Product Code: 123 Roos rood"_s);
    EXPECT_EQ(grid.HeaderText(1), u"Registratiecode: REG1      "_s);
    QStringList shown;
    for (int row = 1; row <= 5; ++row)
        shown << grid.GetCell(TFEOrdsTbl::kCodeColumn, row).trimmed() + u"="_s +
                     grid.GetCell(TFEOrdsTbl::kValueColumn, row).trimmed() + u":"_s +
                     grid.GetCell(TFEOrdsTbl::kDescriptionColumn, row).trimmed();
    // S20 keeps the 007 of the order although the product itself says 050. S98 comes from the
    // product's third sort code. K02 and P01 have no SRTKM record here and therefore no
    // description.
    EXPECT_EQ(shown, (QStringList{u"S20=007:Lengte"_s, u"S98=X:Kwaliteit"_s, u"K01=:Kenmerk 1"_s, u"K02=:"_s,
                                  u"P01=:"_s}));
    EXPECT_EQ(grid.CurrentColumn, TFEOrdsTbl::kValueColumn);

    // Nothing was typed, so the grid is marked as changed by hand to have the save go through with
    // the rows as they were opened.
    grid.Modified = true;
    SaveConfirmed(grid);
    // Apart from the confirmation, the save may not ask anything.
    EXPECT_EQ(m_interaction->Get().UnansweredQuestions(), 0);
    EXPECT_EQ(m_returnedMode, 1);
    // Item 24 carries the number of stored characteristics, padded to two positions: S20 and S98
    // make " 2", and the empty K01 row is not counted.
    EXPECT_EQ(m_returned.value(24), u" 2"_s);
    // The untouched row keeps origin "F", and the row that came from the product is stored with
    // "G".
    EXPECT_EQ(StoredCharacteristics(), (QStringList{u"1:S20=007/F"_s, u"2:S98=X/G"_s}))
        << "the K01 row without a value is not stored";
}

TEST_F(ReceivedLineWindowsTest, CodeAndValueRulesOfTheCharacteristics)
{
    TFEOrdsTbl &grid = OpenCharacteristics();
    // A code whose values do not hold the row's value empties it.
    ASSERT_TRUE(Type(grid, TFEOrdsTbl::kCodeColumn, 1, u"S05"_s));
    EXPECT_EQ(grid.GetCell(TFEOrdsTbl::kValueColumn, 1).trimmed(), QString());
    // Changing the code also changes the origin: what came with the order as "F" is now "G".
    EXPECT_EQ(grid.GetCell(TFEOrdsTbl::kOriginColumn, 1).trimmed(), u"G"_s);
    EXPECT_EQ(grid.GetCell(TFEOrdsTbl::kDescriptionColumn, 1).trimmed(), u"Rijpheid"_s);
    EXPECT_FALSE(Type(grid, TFEOrdsTbl::kCodeColumn, 1, u"XYZ"_s)) << "no such characteristic";
    // Back to S20: a typed 5 is the code list's "005"; 6 is no value of it.
    ASSERT_TRUE(Type(grid, TFEOrdsTbl::kCodeColumn, 1, u"S20"_s));
    // Written with three digits this would be "006", which is not among 005, 007 and 050, so the
    // cell is not left.
    EXPECT_FALSE(Type(grid, TFEOrdsTbl::kValueColumn, 1, u"6"_s));
    ASSERT_TRUE(Type(grid, TFEOrdsTbl::kValueColumn, 1, u"5"_s));
    EXPECT_EQ(grid.GetCell(TFEOrdsTbl::kValueColumn, 1).trimmed(), u"005"_s);
    SaveConfirmed(grid);
    // The detour through S05 leaves no trace. Row 1 is stored with its final code and value, and
    // keeps origin "G" because it was edited.
    EXPECT_EQ(StoredCharacteristics(), (QStringList{u"1:S20=005/G"_s, u"2:S98=X/G"_s}));
}

// The first save brings the stored rows to two, and the second one takes the first of them away
// again.
TEST_F(ReceivedLineWindowsTest, EmptyingTheCodeOfAStoredRowRemovesItAndLowersTheCount)
{
    {
        TFEOrdsTbl &grid = OpenCharacteristics();
        grid.Modified = true;
        SaveConfirmed(grid);
        ASSERT_EQ(m_returned.value(24), u" 2"_s);
    }
    // Lets the first window finish closing before a second one is opened for the same line. The
    // inner block above keeps the old grid reference from being used after this point.
    Settle();
    TFEOrdsTbl &grid = OpenCharacteristics();
    ASSERT_TRUE(Type(grid, TFEOrdsTbl::kCodeColumn, 1, QString()));
    SaveConfirmed(grid);
    EXPECT_EQ(m_returned.value(24), u" 1"_s);
    // The remaining row keeps number 2, so rows are not renumbered after a removal. The product's
    // own S20 value of 050 is not stored in place of the emptied row either.
    EXPECT_EQ(StoredCharacteristics(), QStringList{u"2:S98=X/G"_s});
}

// Rows 1 to 9 are fixed party roles and the references start at row 10. The message names just a
// buyer and a seller, so the other seven roles show their label with nothing behind it.
TEST_F(ReceivedLineWindowsTest, ThePartiesShowNineSlotsAndTheLinesReferencesBelowThem)
{
    TAlgChldVen *window = OpenFeLineContacts(&m_main, &m_main, m_header, m_line, 0, 0);
    ASSERT_NE(window, nullptr);
    auto &grid = *static_cast<TFEOrdrcTbl *>(window->Werker);
    EXPECT_EQ(grid.KindWord(), 1);
    QStringList rows;
    for (int row = 1; row <= 11; ++row)
        rows << (grid.GetCell(TFEOrdrcTbl::kRoleColumn, row).trimmed() + u"|"_s +
                 grid.GetCell(TFEOrdrcTbl::kGlnColumn, row).trimmed() + u"|"_s +
                 grid.GetCell(TFEOrdrcTbl::kNameColumn, row).trimmed());
    // The names are not in the message. They come from the relations that have the same number in
    // field 22.
    EXPECT_EQ(rows, (QStringList{u"Koper|8711111000001|Bloemenhandel Jansen"_s, u"Afleveradres||"_s,
                                 u"Verkoper|8712345000008|Kwekerij De Test"_s, u"Verkoopagent||"_s,
                                 u"Controleur||"_s, u"Overslagloc.||"_s, u"Plantconnect||"_s, u"Kweker||"_s,
                                 u"Eindklant||"_s, u"||"_s, u"||"_s}));
    EXPECT_EQ(grid.GetCell(3, 1).trimmed(), u"Piet Jansen"_s) << "the buyer's first contact";
    // The item identification was made last and shows first.
    EXPECT_EQ(grid.GetCell(14, 10).trimmed(), u"Artikelnummer GS1"_s);
    EXPECT_EQ(grid.GetCell(15, 10).trimmed(), u"ART-9"_s);
    EXPECT_EQ(grid.GetCell(14, 11).trimmed(), u"Ordernummer koper"_s);
    EXPECT_EQ(grid.GetCell(15, 11).trimmed(), u"PO-4711"_s);
    EXPECT_EQ(grid.GetCell(16, 11).trimmed(), u"2"_s);
    // Checked over all shown columns, so that a column added later has to be read-only as well.
    for (int column = 0; column < grid.ShownColumns; ++column)
        EXPECT_FALSE(grid.ColumnEditable(column)) << column;
}

TEST_F(ReceivedLineWindowsTest, ThePartiesOfAnAnsweredOrderOpenWithNothingToSave)
{
    // Item 30 is the flag for a response that was made. Just the list in memory is changed, not
    // the stored order, so the window has to go by the record it is handed.
    m_header[30] = u"J"_s;
    TAlgChldVen *window = OpenFeLineContacts(&m_main, &m_main, m_header, m_line, 0, 0);
    ASSERT_NE(window, nullptr);
    auto &grid = *static_cast<TFEOrdrcTbl *>(window->Werker);
    // The same call gave 1 for the order that was not answered yet.
    EXPECT_EQ(grid.KindWord(), 0);
    EXPECT_FALSE(grid.MaySave);
}

// Code, value and text come from the RCS and FTX segments of the message, and the description from
// the SRTKM record of code 011.
TEST_F(ReceivedLineWindowsTest, TheDeliveryRequirementsAreShownWithTheirDescriptions)
{
    TAlgChldVen *window = OpenFeLineRequirements(&m_main, &m_main, m_header, m_line, 0, 0);
    ASSERT_NE(window, nullptr);
    auto &grid = *static_cast<TFEOrdlTbl *>(window->Werker);
    // This header shows the product number 100, whereas the characteristics window shows 123 for
    // the same line.
    EXPECT_EQ(TrimRightSpaces(grid.HeaderText(0)), u"Product Code: 100 Roos rood"_s);
    EXPECT_EQ(grid.GetCell(TFEOrdlTbl::kCodeColumn, 1).trimmed(), u"011"_s);
    EXPECT_EQ(grid.GetCell(TFEOrdlTbl::kDescriptionColumn, 1).trimmed(), u"Snelle levering"_s);
    EXPECT_EQ(grid.GetCell(TFEOrdlTbl::kValueColumn, 1).trimmed(), u"Snel"_s);
    EXPECT_EQ(grid.GetCell(TFEOrdlTbl::kTextColumn, 1).trimmed(), u"Voor 9 uur"_s);
    // The button is there but hidden, so the pointer is checked before it is asked for its state.
    ASSERT_NE(grid.SaveButton(), nullptr);
    EXPECT_TRUE(grid.SaveButton()->isHidden());
}

}  // namespace
