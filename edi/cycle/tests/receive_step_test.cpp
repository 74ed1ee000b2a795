// The receive step: its imports and the EDIFACT readers registered by their
// subsystems, in their order, with their folders and options; and a whole
// pass taking a web-shop file through.

#include "edi/cycle/tests/cycle_test_support.h"

#include "edi/cycle/receive_step.h"
#include "masters/company.h"
#include "platform/os/log_directory.h"
#include "platform/os/system_info.h"

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

class ReceiveStepTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        // The loop clears the kinds with values 0 to 3. A kind with a higher value would keep its
        // reader from an earlier test, here and in TearDown.
        for (int kind = 0; kind < 4; ++kind) {
            RegisterReceivedMessageReader(TReceivedMessageKind(kind), {});
        }
        ReceiveImports() = TReceiveImports();
        QDir().mkpath(m_receive);
        // The whole-pass test relies on this file: it must still lie in the receive folder when
        // the pass is over.
        Touch(m_receive + u"BERICHT.EDI"_s, m_now, "UNB+UNOA:3'");
    }
    void TearDown() override
    {
        for (int kind = 0; kind < 4; ++kind) {
            RegisterReceivedMessageReader(TReceivedMessageKind(kind), {});
        }
        ReceiveImports() = TReceiveImports();
        // This follows the clearing, so that nothing it installs for later tests is emptied again.
        InstallMessageProcessingSteps();
        CycleTest::TearDown();
    }
    // A reader that records its call and answers `ok` with `messages`.
    void Reader(TReceivedMessageKind kind, const char *name, bool ok, int messages = 0)
    {
        // The lambda keeps the pointer `name`, not a copy of the text, so callers must pass a
        // string that outlives the reader, such as a literal.
        RegisterReceivedMessageReader(kind, {[this, name, ok, messages](TReceiveReaderCall &call) {
                                                 m_calls << u"%1 %2 %3 %4 %5 %6"_s
                                                                .arg(QString::fromUtf8(name), Below(call.folder), Below(call.processedFolder),
                                                                     Below(call.otherKindFolder), Below(call.invalidFolder),
                                                                     call.options);
                                                 call.files = 1;
                                                 call.messages = messages;
                                                 return ok;
                                             },
                                             {}});
    }
    QString Below(const QString &folder) const
    {
        // Cuts by length without comparing the start, so only folders at or under m_receive give a
        // usable text: m_receive itself becomes "R", m_receive + "Verwerkt/" becomes "Verwerkt/".
        const QString rest = folder.mid(m_receive.size());
        return rest.isEmpty() ? u"R"_s : rest;
    }
    QStringList m_calls;
};

TEST_F(ReceiveStepTest, ReadersRunInTheirOrderOnTheirFoldersWithThePassOptions)
{
    Reader(TReceivedMessageKind::DayStatements, "PRICAT", true);
    Reader(TReceivedMessageKind::Acknowledgements, "APERAK", true);
    Reader(TReceivedMessageKind::RelationData, "PRODAT", true);
    Reader(TReceivedMessageKind::FlorecomOrders, "ORDERS", true, 2);
    QStringList imports;
    ReceiveImports().relations = [&](TEdiPassContext &) { imports << u"relaties"_s; };
    ReceiveImports().stockImport = [&](TEdiPassContext &) { imports << u"voorraad"_s; };
    auto pass = Pass();
    EXPECT_TRUE(TranslateReceivedMessages(pass->context));
    EXPECT_FALSE(pass->context.errorFlag);
    // Each line reads: name, source folder, processed folder, folder for other kinds, invalid
    // folder, options. The first reader takes from the receive folder and passes other kinds on to
    // Checking/, where the next three read. The last one puts what it does not know in Onbekend/.
    EXPECT_EQ(m_calls, (QStringList{u"PRICAT R Verwerkt/ Checking/ Ongeldig/ +B+L+"_s,
                                    u"APERAK Checking/ Verwerkt/ Checking/ Ongeldig/ +B+L+"_s,
                                    u"PRODAT Checking/ Verwerkt/ Checking/ Ongeldig/ +B+L+"_s,
                                    u"ORDERS Checking/ Verwerkt/ Onbekend/ Ongeldig/ +B+L+BDR_VW=I"_s}));
    EXPECT_EQ(imports, (QStringList{u"relaties"_s, u"voorraad"_s}));
    for (const char *folder : {"Checking", "Verwerkt", "Onbekend", "Ongeldig"}) {
        EXPECT_TRUE(QDir(m_receive + QString::fromUtf8(folder)).exists()) << folder;
    }
    // FlorEcom orders were read: alert 3 waits for the alert step.
    EXPECT_TRUE(GetCommunicationStatusFlag(nullptr, u"001"_s, 3, false, true));

    m_calls.clear();
    // The same context runs again; emptying m_calls first makes entry 0 the PRICAT call of this
    // second run, in which +M joins the options.
    pass->context.interactive = true;
    TranslateReceivedMessages(pass->context);
    EXPECT_TRUE(m_calls.value(0).endsWith(u" +B+M+L+"_s)) << m_calls.value(0).toStdString();
}

TEST_F(ReceiveStepTest, AFailingReaderStopsTheLaterOnesAndTheStockImport)
{
    Reader(TReceivedMessageKind::DayStatements, "PRICAT", false);
    Reader(TReceivedMessageKind::Acknowledgements, "APERAK", true);
    bool stock = false;
    ReceiveImports().stockImport = [&](TEdiPassContext &) { stock = true; };
    auto pass = Pass();
    EXPECT_FALSE(TranslateReceivedMessages(pass->context));
    EXPECT_TRUE(pass->context.errorFlag);
    EXPECT_EQ(m_calls.size(), 1);
    EXPECT_FALSE(stock);
}

TEST_F(ReceiveStepTest, WithoutReceiveFolderTheStepFailsWithItsMessage)
{
    // The folder itself was made in SetUp and still exists, so the failure comes from the empty
    // setting alone.
    SetField(u"BEDRF"_s, 22, QString());
    auto pass = Pass();
    EXPECT_FALSE(TranslateReceivedMessages(pass->context));
    EXPECT_TRUE(pass->context.errorFlag);
    EXPECT_TRUE(LoggedMessages().join(u"|"_s).contains(u"Geen EDI-Berichten-Map Opgegeven (bedrijfsgegevens)"_s));
}

// A whole pass of the processor with the steps installed as the program
// installs them: the web-shop file is taken to "Verwerkt", the message no
// reader can read yet stays in the receive folder and the log says why.
TEST_F(ReceiveStepTest, WholePassTakesAWebShopFileThroughAndLeavesUnreadableMessagesWaiting)
{
    InstallMessageProcessingSteps();
    // Without a day-statement reader the messages of the receive folder wait.
    RegisterReceivedMessageReader(TReceivedMessageKind::DayStatements, {});
    QDir().mkpath(m_receive + u"Verwerkt"_s);
    Add(u"AANB"_s, {{1, u"001"_s}, {2, u"   123"_s}, {9, u"EUR"_s}});
    Add(u"AANBR"_s, {{1, u"001   123"_s}, {2, u"   1"_s}, {10, u"1"_s}, {11, u"1"_s}, {12, u"1"_s}});
    // "001   123" is the company and the padded number of the AANB row, so this line can become an
    // order. The 555 in the next file has no such row, which leaves that file without an order
    // line.
    Touch(m_receive + u"ibs.csv"_s, m_now, "Kop;1;REF;\r\nReg;001   123;1;P;1;1;1\r\n");
    Touch(m_receive + u"geen-order.csv"_s, m_now, "Kop;1;REF;\r\nReg;001   555;1;P;1;1;1\r\n");
    QFile busyLog(plonix::os::ProgramLogDirectory() + u"/EDI_VERW.LOG"_s);
    // The log lies in the program's log directory and may hold text of earlier runs. Remembering
    // its size and seeking there limits the search to what this pass wrote.
    const qint64 logged = busyLog.size();
    TEdiVerwerker processor(nullptr);
    int counter = 0;
    processor.Run(kEdiPassTimer, counter, false);
    ASSERT_TRUE(busyLog.open(QIODevice::ReadOnly));
    busyLog.seek(logged);
    const QString log = QString::fromUtf8(busyLog.readAll());
    EXPECT_TRUE(log.contains(u"De dagafschriften (PRICAT) kunnen nog niet worden ingelezen; de bestanden blijven in"_s))
        << log.toStdString();
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/ibs.csv"_s));
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Ongeldig/geen-order.csv"_s));
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"BERICHT.EDI"_s));
    // One row in all: ibs.csv made its order and geen-order.csv left none behind.
    EXPECT_EQ(Fields(u"FEORD"_s, 1), QStringList{u"001"_s});
    EXPECT_EQ(counter, 0);
}

}  // namespace
