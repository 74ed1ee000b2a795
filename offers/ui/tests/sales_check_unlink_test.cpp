// "Ontkoppel" in the sales check window against the day-statement check on
// one road: a letter sent, its batch sold and read by a real processing
// pass (which books and checks it, linking the received record to the
// sent one), unlinked by hand in the window, then checked again from the
// payment check. The check rewrites the received record and must keep it
// unlinked.

#include "offers/ui/sales_check_window.h"

#include "core/general/text_functions.h"
#include "dataforms/framework_globals.h"
#include "dataforms/tests/support/firebird_fixture.h"
#include "dataforms/ui/grid_view.h"
#include "edi/cycle/tests/cycle_test_support.h"
#include "edi/flowav_content.h"
#include "offers/day_statement_check_run.h"
#include "offers/day_statement_installation.h"
#include "offers/sales_check.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>

using namespace Qt::StringLiterals;
namespace col = sales_check_columns;
namespace sc = sales_check;

namespace {

// Note 123456 sequence 1 sold at Naaldwijk: 10 packages of 50 at 0.40,
// bought by 301, final.
const QByteArray kStatement = "UNB+UNOA:2+02+8712345000008:14+260310:1130+CTRL7'"
                              "UNH+M77+PRICAT:24:1:VBN:DAGSTA'BGM+9+X+47'DTM+137:202603101125:203'"
                              "PGI+1+1:::123456'NAD+AV+02::160'NAD+MF+4711::164'DTM+35:202603100830:203'"
                              "LOC+16+3'CTA+MC+12'PAT+1+A:150'PIA+5+12345:161'PRI+AAD:0.40'"
                              "PAC+10+:2+575::172'MEA+AAE+X+1:50'PAC+2+:3+003::146'MEA+AAE+X+4:5'"
                              "RFF+ACL:123456'IMD+B+S20+040'IMD+B+S98+A1'"
                              "LIN+1+ACT++1:1+7'DTM+7:084500:402'PRI+INV:0.40'QTY+66:10'NAD+BY+301::160++Koper 301'"
                              "UNT+40+M77'UNZ+1+CTRL7'";

// Prepares both sides of one sale: an order line with its sent letter, and the master records that
// the day statement refers to. Record reads the stored result straight from CONTROLE, and Focus
// works the window's lists, so that each step is checked in both places.
class SalesCheckUnlinkTest : public edi_cycle_test::CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        // An assertion that fails in the base SetUp returns only from that function; without this
        // check the lines below would run on a half-built data directory.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_db.Ok());
        m_setter.SetSystemDatabase(&m_db.Database(), &m_db.Transaction());
        Globals().UserName = u"JANSEN"_s;
        // Both are installed for the whole program, before the pass that depends on them; TearDown
        // takes the check out again.
        InstallDayStatementServices();
        InstallDayStatementCheck();
        // These records answer to codes in the statement: buyer 301, product code 12345 with
        // characteristic S20, and the location Naaldwijk.
        Add(u"RELATIE"_s, {{1, u"    10"_s}, {3, u"Koper bekend"_s}, {20, u"   301"_s}});
        Add(u"VBNSCD"_s, {{1, u" 12345"_s}, {2, u"S20"_s}, {4, u" 1"_s}});
        Add(u"LOCATIE"_s, {{1, u"FH    "_s}, {2, u"N"_s}, {3, u"Naaldwijk"_s}});
        Add(u"PROD"_s, {{1, u"     12"_s}, {2, u" 12345"_s}});
        Add(u"ORDER"_s, {{1, u"001"_s}, {2, u"     1"_s}, {13, u"FH    N"_s}, {14, u"KLK"_s},
                         {22, u"20260310"_s}, {39, u"N"_s}});
        // The order line agrees with the statement: 10 packages of 50 make 500 pieces at 0.40,
        // with letter number 123456 and quality A1.
        Add(u"ORDREG"_s, {{1, u"001     1"_s}, {2, u"     1"_s}, {3, u"  1"_s}, {4, u"  1"_s},
                          {5, u"202603100800"_s}, {6, u"      12"_s}, {10, u"575"_s}, {11, u"  50"_s},
                          {12, u"     10"_s}, {13, u"   500"_s}, {15, u"  0.400"_s}, {26, u"P"_s},
                          {29, u"123456"_s}, {36, u"A1"_s}, {56, u" 1"_s}, {67, u"TA"_s}});
        // The letter as the FLOWAV writer sent it.
        TFlowavPartij letter;
        // The letter repeats the order line's values. Its line key "001     1  1" is the order key
        // followed by the three-position line number.
        letter.functionCode = u"9"_s;
        letter.lineKey = u"001     1  1"_s;
        letter.auctionKey = u"FH    N"_s;
        letter.deliveryDate = u"10-03-2026"_s;
        letter.letterNumber = u"123456"_s;
        letter.letterSequence = 1;
        letter.packageCount = u"10"_s;
        letter.piecesPerPackage = u"50"_s;
        letter.price = u"0.40"_s;
        letter.quality = u"A1"_s;
        TFlowavObserver(true).Update(letter);
    }
    void TearDown() override
    {
        // The window goes first, while the database, the user name and the services it may use are
        // still in place.
        m_window.reset();
        SetDayStatementCheck({});
        Globals().UserName.clear();
        m_setter.SetSystemDatabase(nullptr, nullptr);
        CycleTest::TearDown();
    }

    void OpenWindow()
    {
        m_window = std::make_unique<TfrmVerkoopcontrole>();
        // The unique_ptr owns the window; if closing deleted it as well, it would be freed twice.
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_window->show();
        QApplication::processEvents();
        // The two dates, 9 and 10 March, take in the letter's delivery day, 10 March.
        m_window->edtDatumTM->setDate(QDate(2026, 3, 10));
        m_window->edtDatumVA->setDate(QDate(2026, 3, 9));
    }
    static QList<int> Ids(const TGridDataSet &list)
    {
        // Kept in record order, so an id's place in this list is its record number, which Focus
        // relies on.
        QList<int> ids;
        for (int row = 0; row < list.rowCount(); ++row)
            ids << list.Value(row, col::kId).toInt();
        return ids;
    }
    void Focus(TcxGridDBTableView *grid, TGridDataSet &list, int id)
    {
        // The grid is entered first, as a click by the user would do.
        m_window->GridEnter(grid);
        const int record = Ids(list).indexOf(id);
        ASSERT_GE(record, 0) << "no row " << id;
        // A record's place in the data set need not be its row in the view, so it is translated.
        // The last check makes sure that the data set followed the focus.
        grid->SetFocusedRowIndex(grid->RowOfRecord(record));
        QApplication::processEvents();
        ASSERT_EQ(list.CurrentRow(), record);
    }
    // The CONTROLE record of a kind: its id and its link, as stored.
    std::pair<int, QString> Record(const QString &kind)
    {
        auto table = Open(u"CONTROLE"_s);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            // Takes the first record of the kind that has an id. The link comes back padded,
            // because a link of 0 and a blank link mean different things here.
            if (table->GetFieldPadded(sc::kKind) == kind && !IsBlank(table->GetFieldPadded(sc::kId)))
                return {int(TextToFloat(table->GetFieldPadded(sc::kId))), table->GetFieldPadded(sc::kLink)};
        }
        // Id 0 says that nothing was found; the text cannot be mistaken for a stored link.
        return {0, u"<geen>"_s};
    }

    // Declared before the window and so destroyed after it.
    TestSettingsDatabase m_db;
    TWqkSystemDBSetter m_setter;
    std::unique_ptr<TfrmVerkoopcontrole> m_window;
};

TEST_F(SalesCheckUnlinkTest, AnUnlinkedBatchStaysUnlinkedWhenTheCheckWritesItAgain)
{
    // The statement is put in the receive directory, where the pass picks it up as a received
    // message.
    Touch(m_receive + u"dag1.edi"_s, m_now, kStatement);
    {
        // The block ends the processor before the test reads the tables.
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    const auto [sent, sentLink] = Record(u"V"_s);
    const auto [received, receivedLink] = Record(u"O"_s);
    ASSERT_GT(sent, 0);
    ASSERT_GT(received, 0) << LoggedMessages().join(u'\n').toStdString();
    const QString blank(receivedLink.size(), u' ');
    // After the pass the received record holds the sent record's id, right-aligned over the full
    // width of the field, while the sent record holds 0.
    ASSERT_EQ(receivedLink, FormatFixed(sent, int(receivedLink.size()), 0)) << "the pass links the batch";
    ASSERT_EQ(sentLink, FormatFixed(0, int(sentLink.size()), 0));

    OpenWindow();
    TfrmVerkoopcontrole &w = *m_window;
    // Both sides of the pair are selected, the letter in one list and the batch in the other,
    // before the action is used.
    Focus(w.grdVerzGek, *w.cdsVerzGek, sent);
    Focus(w.grdOntvGek, *w.cdsOntvGek, received);
    ASSERT_TRUE(w.aOntkoppel->isEnabled());
    w.aOntkoppel->trigger();
    // Unlinking leaves spaces on both sides and not 0, so a pair separated by hand can be told
    // from a record that was not linked so far.
    ASSERT_EQ(Record(u"O"_s).second, blank);
    ASSERT_EQ(Record(u"V"_s).second, QString(sentLink.size(), u' '));
    // Closed before the check runs, so the window opened later has to read its lists from what was
    // stored.
    m_window.reset();

    // The payment check checks the batch again, which rewrites its received
    // record.
    const QString batch = Fields(u"DAGPTY"_s, 1).value(0);
    ASSERT_FALSE(batch.isEmpty());
    TDgAfsVbrVglkr worker(u"Controleren Dagafschriften"_s, 11);
    const TDayStatementCheckResult result = CheckDayStatementsAgainstOrders(worker, 2, u"001"_s, batch);
    // Proves that the check wrote something; otherwise the link would be blank simply because the
    // record was left alone.
    ASSERT_GE(result.written, 1);
    EXPECT_EQ(Record(u"O"_s).first, received) << "rewritten, not added";
    EXPECT_EQ(Record(u"O"_s).second, blank) << "the unlink was undone";
    EXPECT_EQ(Record(u"V"_s).second, QString(sentLink.size(), u' ')) << "the letter has no linked batch";

    OpenWindow();
    // The user's view must agree with the tables: no linked letter, and each of the two records
    // back in its own unlinked list.
    EXPECT_TRUE(m_window->cdsVerzGek->IsEmpty());
    EXPECT_EQ(Ids(*m_window->cdsVerzOngek), QList<int>{sent});
    EXPECT_EQ(Ids(*m_window->cdsOntvOngek), QList<int>{received});
}

} // namespace
