// The EKT message from where the grower starts it: the order window's "EKT"
// and a delivery-note send, with the hooks the main program installs. The
// CLOCKT file lands in the company's send folder.

#include "florecom/ui/clock_message_hooks.h"

#include "core/message_logger.h"
#include "core/tables/table_registry.h"
#include "edi/cycle/cycle_support.h"
#include "edi/outbox_file.h"
#include "logistics/delivery_note_print_job.h"
#include "orders/order.h"
#include "orders/ui/order_header_window.h"
#include "orders/ui/tests/window_test_support.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// Fixture with one company, one buyer and one order of one line in a fresh data directory. The
// hooks and the EDI clock are shared by the whole process, so SetUp fills them and TearDown
// empties them again.
class ClockMessageHooksTest : public order_window_test::WindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDataDirectory(true));
        // Starts from empty hooks, so that nothing an earlier test left behind can pass for what
        // InstallClockMessageHooks puts there.
        OrderWindowHooks() = TOrderWindowHooks();
        InstallClockMessageHooks();
        SetEdiClock([] { return QDateTime(QDate(2026, 3, 10), QTime(12, 0)); });
        // Must be known before the company record is added: field 17 of BEDRF holds this folder,
        // and Sent looks in the same place.
        m_send = m_dir.Root() + u"/Edi/Uit/"_s;
        QDir().mkpath(m_send);
        Add(u"INSTEL"_s, {});
        Add(u"PAKKET"_s, {});
        Add(u"BEDRF"_s, {{1, u"001"_s}, {2, u"Kwekerij De Tuin"_s}, {10, u"    41"_s}, {14, u"EUR"_s}, {17, m_send},
                         {23, u"  4711"_s}, {30, u"8712345000008"_s}});
        Add(u"LOCATIE"_s, {{1, u"FH    "_s}, {2, u"N"_s}, {3, u"Naaldwijk"_s}, {21, u"J"_s}, {26, u"8713783011112"_s}});
        Add(u"KEUZE"_s, {{1, u"VERKWZFH"_s}, {2, u"KLK"_s}, {3, u"Klok"_s}});
        Add(u"KEUZE"_s, {{1, u"KARTYPE "_s}, {2, u"001"_s}, {3, u"Stapelwagen"_s}});
        // The buyer asked for the message after queued sends only.
        Add(u"RELATIE"_s, {{1, u"   100"_s}, {2, u"JANSEN"_s}, {3, u"Jansen Bloemen"_s}, {17, u"FH    N"_s},
                           {20, u"  1234"_s}, {22, u"8711111000001"_s}, {28, u"KLK"_s}, {46, u"001"_s},
                           {18, u"KP "_s}, {96, u"  5678"_s}, {100, u"ekt@jansen.nl"_s}, {101, u"N"_s},
                           {102, u"J"_s}});
        Add(u"PROD"_s, {{1, u"    101"_s}, {2, u"  1234"_s}, {3, u"Roos"_s}, {4, u"S"_s}});
        Add(u"ORDER"_s, {{1, u"001"_s}, {2, u"     7"_s}, {4, u"   100"_s}, {13, u"FH    N"_s}, {14, u"KLK"_s},
                         {21, u"20260312"_s}, {24, u"06:30"_s}, {35, u"001"_s}, {39, u"N"_s}});
        // The key is built from company "001" and order "7", the same pair the KARBEL row and the
        // print job use further on, so all three point at one order.
        Add(u"ORDREG"_s, {{1, OrderKey(u"001"_s, u"7"_s)}, {2, u"     7"_s}, {3, u"  1"_s}, {4, u"  1"_s},
                          {6, u"     101"_s}, {9, u"Roos"_s}, {10, u"575"_s}, {11, u"  10"_s}, {12, u"     24"_s},
                          {15, u"    0.3"_s}});
        m_main.resize(1200, 900);
        m_main.show();
    }
    // Windows go first and Settle lets their deletion finish, so that none outlives the hooks and
    // the data directory it was opened on.
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        Settle();
        OrderWindowHooks() = TOrderWindowHooks();
        DeliveryNoteEktHook() = {};
        SetEdiClock({});
        CloseDataDirectory();
    }
    // Filters on the file name, so other output in the same folder does not count, and sorts by
    // name to make the list comparable.
    QStringList Sent() const { return QDir(m_send).entryList({u"CLOCKT-*"_s}, QDir::Files, QDir::Name); }

    QString m_send;
};

TEST_F(ClockMessageHooksTest, TheOrderWindowsEktButtonWritesTheMessage)
{
    // The QPointer turns null when the window is destroyed, so the check below also catches a
    // window that closes itself while opening.
    QPointer<TAlgChldVen> window = OpenWorkerWindow<TOrdkMut>(&m_main, &m_main, 0, 0, TableIdORDER, 1,
                                                               u"Aanvoerbrieven"_s, QStringList{u"001"_s, u"7"_s}, 3,
                                                               TOnChosen());
    ASSERT_FALSE(window.isNull());
    auto *worker = static_cast<TOrdkMut *>(window->Werker);
    worker->RunButton(TOrdkMut::kEkt);
    Settle();
    // Comparing the whole list checks two things at once: there is exactly one file, and in this
    // fresh directory it carries number 1.
    ASSERT_EQ(Sent(), QStringList{u"CLOCKT-0000000001.TXT"_s});
    const QStringList shown = m_interaction->Get().MessageTexts();
    EXPECT_TRUE(shown.contains(u"Het EKT-bericht is gemaakt"_s)) << shown.join(u"|"_s).toStdString();
    EXPECT_FALSE(shown.join(u"|"_s).contains(u"nog niet beschikbaar"_s));
    TOutboxFile outbox;
    ASSERT_TRUE(ReadOutboxFile(m_send + u"CLOCKT-0000000001.TXT"_s, outbox));
    // The order line names product 101, whose PROD record holds 1234 in field 2. The message has
    // to carry that code and not the product number.
    EXPECT_TRUE(outbox.payload.contains("LIN+++1234:VBN'")) << outbox.payload.toStdString();
}

TEST_F(ClockMessageHooksTest, ASendWritesTheMessageForTheBuyersWhoAskedForIt)
{
    Add(u"KARBEL"_s, {{1, OrderKey(u"001"_s, u"7"_s)}, {2, u"     7"_s}, {3, u"  1"_s}, {4, u"  1"_s},
                      {5, u"     1"_s}, {9, u"   500"_s}, {11, u"001"_s}, {12, u"A"_s}, {14, u"   500"_s}});
    struct Case {
        int mode;
        int files;
    };
    // A print is not asked for by this buyer, a queued send is; a delete
    // request sells nothing.
    for (const Case c : {Case{avbrf_mode::kPrintNow, 0}, Case{avbrf_mode::kQueueOrder, 1},
                         Case{avbrf_mode::kDeleteOne, 0}}) {
        SCOPED_TRACE(c.mode);
        // Clears the folder for each case. Otherwise the file of the queued send would still be
        // there when the delete request is counted, giving 1 where 0 is expected.
        for (const QString &file : Sent())
            QFile::remove(m_send + file);
        TStrList answers;
        answers.Put(1, u"   500"_s);
        answers.Put(2, OrderKey(u"001"_s, u"7"_s));
        TAvbrfDrukServices services;
        // The letters themselves go nowhere: an empty function takes the place of the real
        // sending, so what is left to observe is the message file.
        services.send = [](const TAvbrfVerzendInfoList &, int) {};
        TAvbrfDruk job(nullptr, QString(), {}, {OrderKey(u"001"_s, u"7"_s)}, c.mode, answers, u"Aanvoerbrieven"_s,
                       services);
        // Prepare has to succeed before the letters are sent. If it failed, the two cases that
        // expect no file would pass without testing anything.
        ASSERT_TRUE(job.Prepare());
        job.SendLetters();
        EXPECT_EQ(Sent().size(), c.files);
    }
}

}  // namespace
