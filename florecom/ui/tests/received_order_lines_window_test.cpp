// The lines window of a received order, offscreen, on orders the real
// intake stored: the row markers as colours (red for an invalid code,
// orange for a price other than agreed, brown for incomplete loading), the
// agreed-price check in thousandths cut off, the header labels of a test
// order, the order's lock against a second workstation, the read-only
// window of an answered order, the save through the grid, deleting the whole
// order and closing without saving.

#include "florecom/ui/received_order_lines_window.h"

#include "florecom/ui/received_line_windows.h"

#include "core/globals_qzt.h"
#include "core/tables/locks_counters.h"
#include "edi/cycle/tests/cycle_test_support.h"
#include "products/product_installation.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "testing/edifact_counts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

// The company's EAN goes into field 30 of BEDRF and into the NAD+SE segment, so the message is
// addressed to the company whose tables the test fills.
const char kLinesWindowCompanyEan[] = "8712345000008";
// The buyer's EAN stands both in field 22 of relation 10 and in the NAD+BY segment. That shared
// value ties the stored order to relation 10, and so to the agreed prices the tests add under that
// number.
const char kLinesWindowBuyerEan[] = "8711111000001";

// Two order lines that differ in line number, description and quantity (10 against 4) and are
// otherwise equal, price 0.45 included. A test can therefore change one field of one line and know
// that a difference between the rows comes from that change. The <parties> mark is no EDIFACT;
// SetUp replaces it in both lines before the message is written.
const QByteArray kTwoLines =
    "LIN+1++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos rood'QTY+21:10:003'PRI+INV:0.45::14'CUX+2:EUR:9'"
    "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'PAC+1+3:1+001:146:EF'MEA+AAE++1:600'MEA+AAE++4:3'<parties>"
    "LIN+2++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos wit'QTY+21:4:003'PRI+INV:0.45::14'CUX+2:EUR:9'"
    "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'PAC+1+3:1+001:146:EF'MEA+AAE++1:600'MEA+AAE++4:3'<parties>";

// Each test starts from one order of two lines that went through the intake, not from hand-made
// line records. A test then alters stored fields, opens the window with OpenLines and looks at the
// grid, the log and the tables. The header list is a copy: changing an entry of it affects what
// the window is told, while SetLineField changes the stored line itself. Answers to questions have
// to be queued before the call that asks them.
class ReceivedOrderLinesWindowTest : public CycleTest {
protected:
    // Fills the master data first and runs the intake last, because the lines are stored from a
    // message that refers to that data: product 100 carries A100 in field 126 and 123 in field 2,
    // the codes both LIN groups use.
    void SetUp() override
    {
        CycleTest::SetUp();
        InstallFlorecomProductLookups();
        SetField(u"BEDRF"_s, 30, QString::fromUtf8(kLinesWindowCompanyEan));
        Add(u"RELATIE"_s, {{1, u"    10"_s}, {3, u"Bloemenhandel Jansen"_s}, {22, QString::fromUtf8(kLinesWindowBuyerEan)}, {38, u"V"_s}});
        Add(u"PROD"_s, {{1, u"    100"_s}, {2, u"   123"_s}, {3, u"Roos Avalanche"_s}, {8, u"050"_s}, {16, u"S20"_s},
                        {17, u"S05"_s}, {32, u"REG1"_s}, {39, u"J"_s}, {126, u"A100"_s}});
        Add(u"VBNPROD"_s, {{1, u"   123"_s}, {3, u"Rosa"_s}});
        Add(u"FUST"_s, {{1, u"565"_s}, {2, u"Emmer"_s}, {10, u"J"_s}});
        Add(u"VALUTA"_s, {{1, u"EUR"_s}, {2, u"Euro"_s}});
        Add(u"KEUZE"_s, {{1, u"PRYSCOND"_s}, {2, u"014"_s}, {3, u"Per stuk"_s}});
        Add(u"KEUZE"_s, {{1, u"KARTYPE "_s}, {2, u"001"_s}, {3, u"Stapelwagen"_s}, {4, u"DC"_s}});
        // Packaging 565, price unit 014, cart type 001 and unit 003 are the codes the message
        // uses. With them in the lists an unchanged line counts as valid, which the tests that
        // expect no marker rely on.
        Add(u"KEUZE"_s, {{1, u"MEASURE "_s}, {2, u"003"_s}, {3, u"Bos"_s}, {4, u"003"_s}});
        // Buyer and seller are put together at run time from the two constants, so the message
        // cannot drift away from the table records.
        const QByteArray parties = QByteArray("NAD+BY+") + kLinesWindowBuyerEan + ":160:9'NAD+SE+" + kLinesWindowCompanyEan + ":160:9'";
        QByteArray lines = kTwoLines;
        lines.replace("<parties>", parties);
        const QByteArray message = testing_edifact::WithSegmentCounts(QByteArray("UNB+UNOA:2+") + kLinesWindowBuyerEan + ":14+" + kLinesWindowCompanyEan +
                                   ":14+260310:1130+ICH1'UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+ORD77:1+9'"
                                   "DTM+137:202603101015:203'" +
                                   lines + "UNS+S'UNT+30+1'UNZ+1+ICH1'");
        // The message is dropped in the receive directory as a file and picked up by a normal
        // timer pass.
        Touch(m_receive + u"orders.edi"_s, m_now, message);
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
        // The file moving to Verwerkt is the sign that the intake took the message. A fatal
        // failure here keeps the test body from running on an order that was never stored, and
        // shows the processing log instead.
        ASSERT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/orders.edi"_s)) << ProcessingLog().toStdString();
    }

    // m_main is a member and outlives this method, so its windows are deleted by hand here. They
    // have to go before the base class takes down the tables they work on, and before the fixture
    // goes, since the callback given in OpenLines holds a pointer to it.
    void TearDown() override
    {
        for (QWidget *window : m_main.findChildren<TAlgChldVen *>())
            delete window;
        Settle();
        // The hand-held switch is global. Without this reset the test that turns it on would
        // change the number of rows in tests that run after it.
        GetGlobalsQZT().HandHeldMode = false;
        CycleTest::TearDown();
    }

    // Lets closing windows really disappear. Outside a running event loop processEvents leaves
    // deferred deletions waiting, so they are sent explicitly. Handling one round can post new
    // events, hence the repetition.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Reads the stored order as the list the lines window expects. It starts with an empty entry
    // so that index and field number agree: header[30] is field 30 of FEORD.
    QStringList Header()
    {
        auto table = Open(u"FEORD"_s);
        table->SetIndexNr(1);
        table->First();
        QStringList record{QString()};
        for (int n = 1; n <= table->FieldCount(); ++n)
            record << table->GetFieldPadded(n);
        return record;
    }

    // Sets a field of stored line n (1-based, in line order).
    void SetLineField(int n, int field, const QString &text)
    {
        auto lines = Open(u"FEORDR"_s);
        lines->SetIndexNr(1);
        lines->First();
        // Line n is reached with n - 1 steps from the first, so n = 1 takes none. There is no
        // check for the end of the table; n has to be a line that exists, 1 or 2 after SetUp.
        for (int i = 1; i < n; ++i)
            lines->Next();
        lines->SetFieldAndPost(field, text);
    }

    // Opens the window as a child of m_main and returns its grid, or null when the window refuses
    // to open, as with an order locked elsewhere. m_window is overwritten each time, so a test
    // that opens several closes the current one first.
    TFEOrdrTbl *OpenLines(quint16 kind, const QStringList &header)
    {
        m_window = OpenWorkerWindow<TFEOrdrTbl>(&m_main, &m_main, 0, 0, int(TableIdFEORDR), 0,
                                                u"Order - Regels"_s, kind, header,
                                                [this](QWidget *, const TStrList &values, int mode) {
                                                    // What the window reports to its opener is kept for
                                                    // the test. The list is cleared first, so m_returned
                                                    // holds the last report and no remains of an earlier
                                                    // one.
                                                    m_returned.clear();
                                                    for (int i = 0; i < values.Count(); ++i)
                                                        m_returned << values.Get(i);
                                                    m_returnedMode = mode;
                                                });
        return m_window != nullptr ? static_cast<TFEOrdrTbl *>(m_window->Werker) : nullptr;
    }

    // Tests name fields, the grid knows columns; the translation is done here. Columns without a
    // field of their own, such as the marker, are read with GetCell directly.
    static QString Cell(TFEOrdrTbl &grid, int field, int row)
    {
        return grid.GetCell(fe_lines::ColumnOfField(field), row).trimmed();
    }

    // The row pointer is followed without a check, so the row must be one the grid has.
    static TTblRegel &GridRow(TFEOrdrTbl &grid, int row) { return *grid.GridRow(row); }

    // Picks the price messages out of the whole log of the test. The log keeps growing, so a test
    // that opens the window more than once has to skip the messages it saw before.
    QStringList LoggedPriceMessages() const
    {
        QStringList lines;
        for (const QString &line : LoggedMessages())
            if (const qsizetype at = line.indexOf(u"De prijs op regel"_s); at >= 0)
                lines << line.mid(at); // without the log's time stamp
        return lines;
    }

    // Keys with a blank first field are passed over, because a removed record can remain in the
    // table as a blank one. The keys are kept untrimmed and in table order, so two lists are equal
    // when the same records are stored.
    QStringList StoredCharacteristicKeys()
    {
        QStringList keys;
        auto table = Open(u"FEORDS"_s);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next())
            if (!table->GetFieldText(1).trimmed().isEmpty())
                keys << table->GetFieldText(1);
        return keys;
    }

    QMdiArea m_main;
    TAlgChldVen *m_window = nullptr;
    QStringList m_returned;
    // Stays -1 until the window reports, which tells "no report" apart from the modes 1 (saved)
    // and 2 (deleted) seen in the tests.
    int m_returnedMode = -1;
};

TEST_F(ReceivedOrderLinesWindowTest, TheMarkersColourTheRowsAndTheTestOrderIsNamedAboveThem)
{
    // Line 2's cart type and unit are in no code list; line 1 costs more
    // than agreed with the buyer, and so would line 2.
    SetLineField(2, fe_lines::kCartType, u"777"_s);
    SetLineField(2, fe_lines::kOrderUnit, u"009"_s);
    SetLineField(2, fe_lines::kRemark, u"Graag voor acht uur"_s);
    SetLineField(1, fe_lines::kPrice, u"0.600"_s);
    SetLineField(2, fe_lines::kPrice, u"0.600"_s);
    // The agreement is for relation 10 and product 100, which both lines share. In thousandths the
    // ordered price is 600 against 450 agreed, so both lines are too high.
    Add(u"RELPROD"_s, {{1, u"    10"_s}, {2, u"    100"_s}, {6, u"0.45"_s}});
    QStringList header = Header();
    // The test-order flag is set in the list handed to the window; the stored header is not
    // touched.
    header[32] = u"J"_s;
    TFEOrdrTbl *grid = OpenLines(1, header);
    ASSERT_NE(grid, nullptr) << m_tableMessages.join(u"|"_s).toStdString();

    EXPECT_EQ(grid->ShownColumns, 56);
    EXPECT_EQ(grid->FixedColumns, 2);
    EXPECT_EQ(grid->VisibleRows, 16);
    EXPECT_EQ(grid->Label(fe_lines::kCartTypeTextColumn, 0)->text(), u"Kr"_s);
    EXPECT_EQ(grid->Label(fe_lines::kUnitTextColumn, 0)->text(), u"Eh"_s);
    EXPECT_EQ(grid->Label(fe_lines::kEndCustomerColumn, 0)->text(), u"Eindklant"_s);

    EXPECT_EQ(grid->GetCell(fe_lines::kMarkerColumn, 1).trimmed(), fe_lines::kMarkerOtherPrice);
    // TColor has red in the lowest byte: 0x4080FF is red FF, green 80, blue 40, which gives
    // orange. In the same way 0x0000FF is pure red.
    EXPECT_EQ(GridRow(*grid, 1).TextColour, TColor(0x4080FF)) << "orange text";
    // A deviating price colours the text and leaves the cells alone; a red background is kept for
    // an invalid code.
    EXPECT_NE(GridRow(*grid, 1).CellColour, TColor(0x0000FF));

    EXPECT_EQ(grid->GetCell(fe_lines::kMarkerColumn, 2).trimmed(), fe_lines::kMarkerInvalidCode) << "the price check keeps the F";
    EXPECT_EQ(GridRow(*grid, 2).CellColour, TColor(0x0000FF)) << "red row";
    // Editable cells have a colour of their own. If it were not set as well, the row would be red
    // with gaps.
    EXPECT_EQ(GridRow(*grid, 2).EditableColour, TColor(0x0000FF));
    // A code that is in no list shows as three asterisks in the text column beside it.
    EXPECT_EQ(grid->GetCell(fe_lines::kCartTypeTextColumn, 2).trimmed(), u"***"_s);
    EXPECT_EQ(grid->GetCell(fe_lines::kUnitTextColumn, 2).trimmed(), u"***"_s);
    EXPECT_EQ(Cell(*grid, fe_lines::kStatus, 2), u"A"_s);
    // The finding is shown to the grower in the info panel; the remark stays
    // the buyer's, for the order response goes back to him with it.
    EXPECT_EQ(Cell(*grid, fe_lines::kRemark, 2), u"Graag voor acht uur"_s);
    grid->CurrentRow = 2;
    // EnterCell stands in for the cursor arriving on row 2. The info panel follows the current
    // row, so it is read after this call.
    grid->EnterCell();
    EXPECT_EQ(grid->InfoLabelA()->GetLeftText(),
              u"Ongeldige waarde gevonden bij: Kartype,   Graag voor acht uur"_s);

    EXPECT_EQ(LoggedPriceMessages(), (QStringList{u"De prijs op regel 1 is hoger dan afgesproken met deze koper."_s,
                                                  u"De prijs op regel 2 is hoger dan afgesproken met deze koper."_s}));

    // A test order keeps saying so while the lines are entered.
    EXPECT_TRUE(grid->HeadingLabels[0]->GetLeftText().startsWith(u"-- TESTORDER --   Leverdatum/tijd: "_s))
        << grid->HeadingLabels[0]->GetLeftText().toStdString();
    EXPECT_EQ(grid->HeadingLabels[0]->GetRightText(), u"Datum: "_s + header[8]);
    EXPECT_EQ(grid->HeadingLabels[1]->GetRightText(), u"Uiterlijke Reactie Tijd: "_s + header[10]);
    QStringList legend;
    for (QLabel *label : grid->Legend()->findChildren<QLabel *>())
        legend << label->text();
    // Two entries for three markers: the red row of an invalid code has none.
    EXPECT_EQ(legend, (QStringList{u"= Prijs anders dan afgesproken"_s, u"= Regel incompleet"_s}));
    EXPECT_EQ(grid->Legend()->findChildren<QWidget *>(u"legendSquare"_s).size(), 2);
    EXPECT_EQ(grid->ContactsButton()->text(), u"&Contactpersonen"_s);
    EXPECT_EQ(grid->CurrentColumn, fe_lines::ColumnOfField(fe_lines::kProduct));
}

TEST_F(ReceivedOrderLinesWindowTest, IncompleteLoadingIsBrownAndABareEndCustomerEanIsShown)
{
    SetLineField(1, fe_lines::kLayersPerCart, QString());
    // Field 42 holds a party as it came in, qualifier included. The column shows the part between
    // the plus sign and the first colon, here 8799999000005.
    SetLineField(2, 42, u"MA+8799999000005:160:9"_s);
    TFEOrdrTbl *grid = OpenLines(1, Header());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCell(fe_lines::kMarkerColumn, 1).trimmed(), fe_lines::kMarkerIncompleteLoading);
    // Red 80, green 40 and no blue, read from the lowest byte up.
    EXPECT_EQ(GridRow(*grid, 1).TextColour, TColor(0x004080)) << "brown text";
    EXPECT_EQ(GridRow(*grid, 2).TextColour, TColor(0));
    EXPECT_EQ(grid->GetCell(fe_lines::kEndCustomerColumn, 2).trimmed(), u"8799999000005"_s);
    EXPECT_TRUE(LoggedPriceMessages().isEmpty()) << "no agreement, no message";
}

// The agreed price in thousandths cut off, not rounded.
TEST_F(ReceivedOrderLinesWindowTest, TheAgreedPriceIsComparedInThousandthsCutOff)
{
    struct Case {
        const char *agreed;
        const char *message; // empty: equal
    };
    // The ordered price is 2500 thousandths. 2.5004 is cut to 2500 and counts as equal. 2.4999 is
    // cut to 2499, so the order is higher; rounding would have made it 2500 and hidden the
    // difference. 2.501 becomes 2501, so the order is lower.
    const Case cases[] = {
        {"2.5004", ""},
        {"2.4999", "De prijs op regel 1 is hoger dan afgesproken met deze koper."},
        {"2.501", "De prijs op regel 1 is lager dan afgesproken met deze koper."},
    };
    SetLineField(1, fe_lines::kPrice, u"2.500"_s);
    // One agreement record is added and then rewritten for every case, so no second agreement for
    // the same relation and product can get in the way.
    Add(u"RELPROD"_s, {{1, u"    10"_s}, {2, u"    100"_s}, {6, u"0"_s}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.agreed);
        {
            // The inner block closes the table again before the window opens and reads the
            // agreement.
            auto agreements = Open(u"RELPROD"_s);
            agreements->SetIndexNr(0);
            agreements->First();
            agreements->SetFieldAndPost(6, QString::fromUtf8(c.agreed));
        }
        // Messages of earlier cases are still in the log; counting them now lets the check look at
        // the new ones alone.
        const qsizetype seen = LoggedPriceMessages().size();
        TFEOrdrTbl *grid = OpenLines(1, Header());
        ASSERT_NE(grid, nullptr);
        const QString expected = QString::fromUtf8(c.message);
        QStringList messages = LoggedPriceMessages().mid(seen);
        messages.removeAll(u"De prijs op regel 2 is lager dan afgesproken met deze koper."_s);
        EXPECT_EQ(messages, expected.isEmpty() ? QStringList() : QStringList{expected});
        EXPECT_EQ(grid->GetCell(fe_lines::kMarkerColumn, 1).trimmed(), expected.isEmpty() ? QString() : fe_lines::kMarkerOtherPrice);
        m_window->close();
        Settle();
    }
}

// The lock is tested from both sides: held elsewhere the window refuses to open, and open here it
// makes the other side's request fail.
TEST_F(ReceivedOrderLinesWindowTest, AnOrderUnderReviewElsewhereDoesNotOpen)
{
    const QStringList header = Header();
    TDbList tables;
    ASSERT_TRUE(OpenFeOrderLineTables(nullptr, tables));
    // This model is here for its OrderKey, so the test locks the very item the window will ask
    // for.
    TFeOrderLinesModel lines(nullptr, tables, TStrList(header));
    // The other workstation's window holds the order.
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, FeOrderLockItem(lines.OrderKey()), kLockAcquire, false));
    EXPECT_EQ(OpenLines(1, header), nullptr);
    Settle();
    // Releasing everything this id holds needs no item name, hence the empty text.
    ASSERT_TRUE(LockTableItem(other, QString(), kLockReleaseAll, false));
    TFEOrdrTbl *grid = OpenLines(1, header);
    ASSERT_NE(grid, nullptr);
    // While it is open here, there it is refused.
    EXPECT_FALSE(LockTableItem(other, FeOrderLockItem(lines.OrderKey()), kLockAcquire, false));
    m_window->close();
    Settle();
    EXPECT_TRUE(LockTableItem(other, FeOrderLockItem(lines.OrderKey()), kLockAcquire, false))
        << "closing releases the order";
    // Gives back the lock taken in the last check, so it does not stay behind after the test.
    LockTableItem(other, QString(), kLockReleaseAll, false);
}

TEST_F(ReceivedOrderLinesWindowTest, TheLinesOfAnAnsweredOrderAreShownOnly)
{
    QStringList header = Header();
    // Field 30 marks the order as answered. Setting it in the list is enough, as the window takes
    // it from the header it is given.
    header[30] = u"J"_s;
    TFEOrdrTbl *grid = OpenLines(1, header);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->IsReadOnly());
    EXPECT_FALSE(grid->MaySave);
    // Checked column by column, because one column left editable would be missed by the two
    // general flags.
    for (int column = 0; column < grid->ShownColumns; ++column)
        EXPECT_FALSE(grid->ColumnEditable(column)) << column;
}

// Follows a changed status from the cell to the line record, the header record and the list the
// opener gets back.
TEST_F(ReceivedOrderLinesWindowTest, ARejectionTypedInTheGridIsSavedWithTheOrdersFlags)
{
    TFEOrdrTbl *grid = OpenLines(1, Header());
    ASSERT_NE(grid, nullptr);
    const int status = fe_lines::ColumnOfField(fe_lines::kStatus);
    grid->CurrentColumn = status;
    grid->CurrentRow = 2;
    grid->SetCell(status, 2, u"A"_s);
    // Leaving the cell with this status asks for confirmation. The answer has to be ready
    // beforehand, as the question comes up inside CellExit.
    m_interaction->Get().AddAnswers({kChoiceFirst}); // "Wilt u verder gaan?": Ja
    int nextColumn = 0;
    int nextRow = 0;
    ASSERT_TRUE(grid->CellExit(status, 2, 1, nextColumn, nextRow));
    EXPECT_TRUE(grid->Modified);
    EXPECT_EQ(Cell(*grid, fe_lines::kStatus, 2), u"A"_s);
    // The cursor is moved away from the status cell before saving.
    grid->CurrentColumn = 0;
    grid->CurrentRow = 1;
    m_interaction->Get().AddAnswers({kChoiceFirst}); // "Bent U Akkoord met deze Gegevens ?"
    grid->Save(1);
    Settle();
    EXPECT_EQ(m_returnedMode, 1);
    // The untouched first line is stored with G, the second keeps the A that was typed.
    EXPECT_EQ(Fields(u"FEORDR"_s, fe_lines::kStatus), (QStringList{u"G"_s, u"A"_s}));
    EXPECT_EQ(Fields(u"FEORD"_s, 11).value(0), u"J"_s);
    EXPECT_EQ(Fields(u"FEORD"_s, 12).value(0), u"N"_s);
    // The returned list is numbered like the header list, by field, so entries 11 and 12 can be
    // compared with the record just read.
    EXPECT_EQ(m_returned.value(11), u"J"_s) << "the header window gets the flags back";
    EXPECT_EQ(m_returned.value(12), u"N"_s);
}

// The window is opened with kind 3 here. Deleting removes what belongs to the lines and reports
// mode 2; the order's own record remains for the opener to deal with.
TEST_F(ReceivedOrderLinesWindowTest, DeletingTheOrderBlanksItsLinesAndReportsIt)
{
    TFEOrdrTbl *grid = OpenLines(3, Header());
    ASSERT_NE(grid, nullptr);
    m_interaction->Get().AddAnswers({kChoiceFirst}); // "Deze Gegevens Verwijderen ?"
    grid->Delete();
    Settle();
    EXPECT_EQ(m_returnedMode, 2);
    EXPECT_TRUE(Fields(u"FEORDR"_s, 1).isEmpty());
    EXPECT_TRUE(Fields(u"FEORDRC"_s, 1).isEmpty());
    EXPECT_EQ(Fields(u"FEORD"_s, 2).size(), 1) << "the header is the header window's";
}

// Choosing a product stores its characteristics at once, before the line itself is saved. Closing
// without saving therefore has to remove them again, or they would remain without a line.
TEST_F(ReceivedOrderLinesWindowTest, ClosingWithoutSavingTakesANewLinesCharacteristicsAlong)
{
    TFEOrdrTbl *grid = OpenLines(1, Header());
    ASSERT_NE(grid, nullptr);
    const QStringList before = StoredCharacteristicKeys();
    const int product = fe_lines::ColumnOfField(fe_lines::kProduct);
    grid->CurrentColumn = product;
    // The order has two lines, so row 3 is the first free one and typing there starts a new line.
    grid->CurrentRow = 3;
    grid->SetCell(product, 3, u"100"_s);
    int nextColumn = 0;
    int nextRow = 0;
    ASSERT_TRUE(grid->CellExit(product, 3, 1, nextColumn, nextRow));
    // 123 is field 2 of product 100, which shows that the product was looked up and filled in.
    EXPECT_EQ(Cell(*grid, fe_lines::kVbnCode, 3), u"123"_s);
    ASSERT_GT(StoredCharacteristicKeys().size(), before.size()) << "the product brought its characteristics";
    m_interaction->Get().AddAnswers({kChoiceSecond}); // "Wilt U Wijzigingen Bewaren ?": Nee
    m_window->close();
    Settle();
    // Comparing the complete list of keys, not its length, shows that the characteristics of the
    // two existing lines were left alone.
    EXPECT_EQ(StoredCharacteristicKeys(), before);
    EXPECT_EQ(Fields(u"FEORDR"_s, 2).size(), 2) << "nothing was saved";
}

TEST_F(ReceivedOrderLinesWindowTest, AnOrderWithoutLinesOpensEmptyAndHandHeldShowsFiveRows)
{
    {
        auto lines = Open(u"FEORDR"_s);
        lines->SetIndexNr(0);
        // The records are blanked rather than removed, the state in which the delete test also
        // leaves an order's lines.
        for (lines->First(); !lines->Eof(); lines->Next())
            lines->BlankRecord();
    }
    // With this agreement in place a price message would appear if a blank record were taken for a
    // line.
    Add(u"RELPROD"_s, {{1, u"    10"_s}, {2, u"    100"_s}, {6, u"9.99"_s}});
    // Set before opening, because the number of rows is fixed when the window is built: 5 instead
    // of the usual 16.
    GetGlobalsQZT().HandHeldMode = true;
    TFEOrdrTbl *grid = OpenLines(1, Header());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->VisibleRows, 5);
    // A grid row that shows no line has no row in the model, which is reported as -1.
    EXPECT_EQ(grid->ModelRowOf(1), -1);
    EXPECT_EQ(grid->Model().Count(), 0);
    EXPECT_TRUE(LoggedPriceMessages().isEmpty());
}

// Characteristics and contacts share one place beside the grid, RglTbl. The test goes through
// opening, saving and changing over, and counts the windows after each step.
TEST_F(ReceivedOrderLinesWindowTest, OneSideWindowAtATimeAndTheCharacteristicsCountComesBack)
{
    // S20 and 050 are the values product 100 has in fields 16 and 8, so the characteristic the
    // lines carry is known in the tables.
    Add(u"SRTKM"_s, {{1, u"S20"_s}, {2, u"Lengte"_s}});
    Add(u"SRTKMGW"_s, {{1, u"S20"_s}, {2, u"050"_s}});
    TFEOrdrTbl *grid = OpenLines(1, Header());
    ASSERT_NE(grid, nullptr);
    // A window that is closing can still be a child of m_main, so it is left out of the count. The
    // worker's type tells characteristics windows from the others.
    auto count = [this] {
        int windows = 0;
        for (TAlgChldVen *window : m_main.findChildren<TAlgChldVen *>())
            windows += !window->IsClosing() && dynamic_cast<TFEOrdsTbl *>(window->Werker) != nullptr ? 1 : 0;
        return windows;
    };
    grid->CurrentRow = 1;
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    EXPECT_TRUE(grid->EditorKeyDown(&f3));
    Settle();
    ASSERT_EQ(count(), 1);
    auto *characteristics = dynamic_cast<TFEOrdsTbl *>(grid->RglTbl->Werker);
    ASSERT_NE(characteristics, nullptr);
    EXPECT_EQ(characteristics->LineList().Get(2).trimmed(), u"1"_s);

    // Its save reports the number of characteristics kept into the line.
    characteristics->Modified = true;
    characteristics->CurrentColumn = TFEOrdsTbl::kNumberColumn;
    m_interaction->Get().AddAnswers({kChoiceFirst});
    characteristics->Save(1);
    Settle();
    // WrittenRows is read after the save, so the characteristics window has to survive its own
    // Save; the number it wrote must be the one now in the line.
    EXPECT_EQ(Cell(*grid, fe_lines::kCharacteristicCount, 1), QString::number(characteristics->WrittenRows()));
    EXPECT_GT(characteristics->WrittenRows(), 0);
    EXPECT_TRUE(grid->Modified);

    // The contacts of line 2 by their button.
    grid->CurrentRow = 2;
    grid->ContactsButton()->click();
    Settle();
    ASSERT_TRUE(grid->RglTbl);
    EXPECT_NE(dynamic_cast<TFEOrdrcTbl *>(grid->RglTbl->Werker), nullptr);
    // Opening the contacts has closed the characteristics window; two side windows would both
    // write back into the grid.
    EXPECT_EQ(count(), 0);
    // F8 while it is open hands it the line (a notice it ends on) and opens
    // no second window beside it.
    QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    EXPECT_TRUE(grid->EditorKeyDown(&f8));
    Settle();
    int sideWindows = 0;
    for (TAlgChldVen *window : m_main.findChildren<TAlgChldVen *>())
        sideWindows += !window->IsClosing() && window->Werker != grid ? 1 : 0;
    EXPECT_EQ(sideWindows, 0);
}

TEST_F(ReceivedOrderLinesWindowTest, ACellThatFailsItsRuleKeepsTheCursor)
{
    TFEOrdrTbl *grid = OpenLines(1, Header());
    ASSERT_NE(grid, nullptr);
    const int product = fe_lines::ColumnOfField(fe_lines::kProduct);
    grid->CurrentColumn = product;
    grid->CurrentRow = 1;
    grid->SetCell(product, 1, u"999"_s);
    // Starting from -1 makes it visible that CellExit itself fills in where the cursor goes.
    int nextColumn = -1;
    int nextRow = -1;
    EXPECT_FALSE(grid->CellExit(product, 1, 1, nextColumn, nextRow)) << "no such product";
    // After a refusal the next cell is the same cell, so the user stays on the value that has to
    // be corrected.
    EXPECT_EQ(nextColumn, product);
    EXPECT_EQ(nextRow, 1);
    grid->SetCell(product, 1, u"100"_s);
    EXPECT_TRUE(grid->CellExit(product, 1, 1, nextColumn, nextRow));
    // Once the value is accepted the cursor moves one column on, in contrast with the refusal
    // above.
    EXPECT_EQ(nextColumn, product + 1);
}

} // namespace
