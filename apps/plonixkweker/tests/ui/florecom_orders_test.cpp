// The received FlorEcom orders from the main window's "&FlorEcom-orders": an
// order the main window's own message processor took in opens from the
// order search, a line is rejected in its lines window and saved, and
// "&Verwerken" runs the main window's FlorEcom pass and books the accepted
// line's stock, once however often the order is processed. With package
// option 62 the processing is not offered.

#include "apps/plonixkweker/tests/ui/main_window_test_support.h"
#include "apps/plonixkweker/company_services.h"
#include "apps/plonixkweker/main_menu.h"
#include "apps/plonixkweker/main_window.h"

#include "core/globals_qzt.h"
#include "core/scripted_interaction.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tests/template_data_directory.h"
#include "edi/cycle/pass_installation.h"
#include "edi/message_processor.h"
#include "florecom/received_order_header.h"
#include "florecom/ui/received_order_header_window.h"
#include "florecom/ui/received_order_lines_window.h"
#include "masters/company_services.h"
#include "platform/ini/ini_file.h"
#include "products/product_installation.h"
#include "windows/ui/child_window.h"
#include "testing/edifact_counts.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Takes a FlorEcom order through the program from an EDIFACT file to the booked stock. SetUp
// starts a real main window on a new data directory and adds the company, buyer, product and code
// records that the message refers to. ReceiveOrder writes the file and runs the message pass; the
// test then opens the order from the menu, rejects a line, saves and processes. Questions are
// answered from a queue that must be filled before the call that asks. Windows are found through
// the MDI area and results are read back from the tables.
const char kCompanyEan[] = "8712345000008";
const char kBuyerEan[] = "8711111000001";

// Holds the started program and the steps a user would take in it. SetUp changes much global
// state, which TearDown puts back so that the next test can start its own program.
class FlorecomOrdersMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        const plonix::testing::TProgramPaths paths = plonix::testing::PrepareProgramStart(m_dir);
        ApplicationTitle = u"KRW-Plonix Kweker"_s;
        QString error;
        ASSERT_TRUE(plonix::testing::CreateNewDataDirectory(paths.data, plonix::testing::SourcePath(u"dictionary"_s), &error))
            << error.toStdString();
        // A dictionary table left open by an earlier test would still belong to that test's
        // directory.
        TheDictionaryTable.reset();
        plonix::ini::IniFile settings(paths.settingsFile);
        // The start finds its data through this setting, so it has to be on disk before StartUp
        // runs.
        settings.WriteString(u"BestDefs"_s, u"Directory"_s, paths.data);
        ASSERT_TRUE(settings.UpdateFile().IsOk());
        // What the program installs before its start: the company layer,
        // the pass steps, the product services (the intake's look-ups).
        InstallCompanyServices();
        InstallMessageProcessingSteps();
        InstallProductServices();

        m_window = std::make_unique<TfrmMainPlonixKweker>();
        auto interaction = std::make_unique<TScriptedInteraction>();
        // The interaction is handed over on the next line, and m_ui only looks at it. It is
        // installed before the start so that messages from the start are recorded too.
        m_ui = interaction.get();
        SetInteraction(std::move(interaction));
        TMainStartUp &state = m_window->State();
        state.checkPreviousInstance = false;
        state.HostedRun = true;
        state.SettingsFile = paths.settingsFile;
        InstallStartUpCompanyServices(state.company);
        ASSERT_TRUE(m_window->StartUp(false, false, QString())) << Shown().toStdString();
        m_window->show();
        plonix::testing::FlushWindowEvents();
        CurrentCompanyNumber = u"001"_s;

        m_receive = m_dir.Root() + u"/Edi/In/"_s;
        // Creating Log also creates the receiving directory above it, which ReceiveOrder needs for
        // its file.
        QDir().mkpath(m_receive + u"Log"_s);
        QDir().mkpath(m_dir.Root() + u"/Edi/Uit/Verwerkt"_s);
        {
            auto companies = plonix::testing::OpenDataTable(u"BEDRF"_s);
            companies->SetIndexNr(0);
            // Goes back to the first record after each delete instead of on to the next. The loop
            // ends because a deleted record is no longer found by First.
            for (companies->First(); !companies->Eof(); companies->First())
                companies->Engine().Delete();
        }
        // Field 22 is the directory ReceiveOrder writes to, and field 30 is the number the message
        // names as its supplier.
        plonix::testing::AddDataRecord(u"BEDRF"_s, {{1, u"001"_s}, {2, u"Kwekerij De Test"_s},
                                                    {17, m_dir.Root() + u"/Edi/Uit/"_s}, {22, m_receive},
                                                    {30, QString::fromUtf8(kCompanyEan)},
                                                    {105, QString(105, QLatin1Char('N'))}});
        // The number in field 22 is the one the message gives for its buyer.
        plonix::testing::AddDataRecord(u"RELATIE"_s, {{1, u"    10"_s}, {3, u"Bloemenhandel Jansen"_s},
                                                      {22, QString::fromUtf8(kBuyerEan)}});
        // Field 27 is the stock the tests follow, 1000 at the start. The message finds the product
        // by A100 in field 126 and by 123 in field 2.
        plonix::testing::AddDataRecord(u"PROD"_s, {{1, u"    100"_s}, {2, u"   123"_s}, {3, u"Roos Avalanche"_s},
                                                   {27, u"1000"_s}, {38, u"J"_s}, {126, u"A100"_s}});
        plonix::testing::AddDataRecord(u"VBNPROD"_s, {{1, u"   123"_s}, {3, u"Rosa"_s}});
        plonix::testing::AddDataRecord(u"FUST"_s, {{1, u"565"_s}, {2, u"Emmer"_s}});
        // The codes the lines carry, so that they load valid.
        plonix::testing::AddDataRecord(u"KEUZE"_s, {{1, u"PRYSCOND"_s}, {2, u"014"_s}, {3, u"Per stuk"_s}});
        plonix::testing::AddDataRecord(u"KEUZE"_s, {{1, u"KARTYPE "_s}, {2, u"001"_s}, {3, u"Stapelwagen"_s}, {4, u"DC"_s}});
        plonix::testing::AddDataRecord(u"KEUZE"_s, {{1, u"MEASURE "_s}, {2, u"003"_s}, {3, u"Bos"_s}, {4, u"003"_s}});
    }

    void TearDown() override
    {
        // The window goes first, while the interaction and the data directory that its closing may
        // use are still there.
        m_window.reset();
        plonix::testing::FlushWindowEvents();
        // The processing hook is global and would otherwise outlive the window it was set for.
        FeOrderProcessingHook() = {};
        SetInteraction(nullptr);
        RemoveMessageRouting();
        SetProgramLogFilePath(QString());
        SetProgramBaseName(QString());
        DataDirectory.clear();
        FreeGlobalsQZT();
        qunsetenv("PLONIX_LOCK_DIR");
        ClearProgramArguments();
    }

    // Joins the texts shown so far for use in failure messages. It also works before the
    // interaction is installed and then gives an empty string.
    QString Shown() const
    {
        QStringList texts;
        if (m_ui != nullptr)
            for (const TShownItem &item : m_ui->Shown())
                texts << item.text;
        return texts.join(u"|"_s);
    }

    // An ORDERS message of two lines taken in by the main window's own pass.
    void ReceiveOrder()
    {
        // Both order lines carry the same buyer and supplier, so the two segments are built once
        // and inserted twice.
        const QByteArray parties = QByteArray("NAD+BY+") + kBuyerEan + ":160:9'NAD+SE+" + kCompanyEan + ":160:9'";
        QFile file(m_receive + u"orders.edi"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Both lines order product A100 and differ in colour text and quantity: 10 on the first
        // line and 4 on the second, each with a first MEA value of 50.
        file.write(testing_edifact::WithSegmentCounts(QByteArray("UNB+UNOA:2+") + kBuyerEan + ":14+" + kCompanyEan +
                   ":14+260310:1130+ICH1'UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+ORD77:1+9'DTM+137:202603101015:203'"
                   "LIN+1++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos rood'QTY+21:10:003'PRI+INV:0.45::14'"
                   "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'PAC+1+3:1+001:146:EF'MEA+AAE++1:600'MEA+AAE++4:3'" +
                   parties +
                   "LIN+2++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos wit'QTY+21:4:003'PRI+INV:0.45::14'"
                   "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'PAC+1+3:1+001:146:EF'MEA+AAE++1:600'MEA+AAE++4:3'" +
                   parties + "UNS+S'UNT+30+1'UNZ+1+ICH1'"));
        // Closing writes out what is still buffered; the pass would otherwise read a short or
        // empty file.
        file.close();
        TMainStartUp &state = m_window->State();
        ASSERT_TRUE(state.TheMessageProcessor);
        // Runs the pass at once, with the kind of a timer pass, so the test does not have to wait
        // for a timer.
        state.TheMessageProcessor->Run(kEdiPassTimer, state.ProcessingRunCounter, false);
        ASSERT_EQ(Fields(u"FEORD"_s, 2).size(), 1) << Shown().toStdString();
    }

    // Gives the trimmed field n of the records whose first field is filled. The value itself may
    // be empty, so the size of the list counts records and not filled values.
    QStringList Fields(const QString &name, int n)
    {
        QStringList values;
        auto table = plonix::testing::OpenDataTable(name);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next())
            if (!table->GetFieldText(1).trimmed().isEmpty())
                values << table->GetFieldText(n).trimmed();
        return values;
    }

    // Gives the first open window whose worker is a W, or null. Windows that are closing are
    // skipped, because they can stay in the MDI list for a while.
    template <class W>
    W *OpenWorker()
    {
        W *found = nullptr;
        for (QMdiSubWindow *sub : m_window->MdiArea()->subWindowList())
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget()); window && !window->IsClosing())
                found = found != nullptr ? found : dynamic_cast<W *>(window->Werker);
        return found;
    }

    TFEOrdkMut *OpenFromTheMenu()
    {
        QAction *action = m_window->Action(u"aFlorecomOrders"_s);
        EXPECT_NE(action, nullptr);
        // A fatal assertion cannot be used in a function that returns a value, so a missing action
        // is reported above and null is returned for the caller to check.
        if (action == nullptr)
            return nullptr;
        EXPECT_TRUE(action->isEnabled()) << action->toolTip().toStdString();
        EXPECT_EQ(action->shortcut().toString(), u"Ctrl+B"_s);
        action->trigger();
        plonix::testing::FlushWindowEvents();
        return OpenWorker<TFEOrdkMut>();
    }

    // Gives the window the same call as a choice in the order search, with the table standing on
    // the first order. The table stays open until the events are handled, so the pointer passed
    // remains valid.
    void ChooseTheOrder(TFEOrdkMut &header)
    {
        auto orders = plonix::testing::OpenDataTable(u"FEORD"_s);
        orders->SetIndexNr(0);
        orders->First();
        header.ReceiveChoice(nullptr, orders.get(), 2, orders->GetFieldPadded(2), QString());
        plonix::testing::FlushWindowEvents();
    }

    plonix::testing::TempDataDirectory m_dir;
    std::unique_ptr<TfrmMainPlonixKweker> m_window;
    TScriptedInteraction *m_ui = nullptr;
    QString m_receive;
};

TEST_F(FlorecomOrdersMainWindowTest, AReviewedOrderIsProcessedWithItsStockBookedOnce)
{
    ReceiveOrder();
    TFEOrdkMut *header = OpenFromTheMenu();
    ASSERT_NE(header, nullptr) << Shown().toStdString();
    EXPECT_TRUE(header->IsOwnHelper(header->Helper)) << "it opens with the company's orders";
    ChooseTheOrder(*header);
    TFEOrdrTbl *lines = OpenWorker<TFEOrdrTbl>();
    ASSERT_NE(lines, nullptr) << Shown().toStdString();

    // Line 2 rejected, then the lines saved.
    const int status = fe_lines::ColumnOfField(fe_lines::kStatus);
    lines->CurrentColumn = status;
    lines->CurrentRow = 2;
    lines->SetCell(status, 2, u"A"_s);
    // Leaving the cell asks a question within the call, so its answer is queued beforehand. Saving
    // below asks one as well and gets its own answer.
    m_ui->AddAnswers({kChoiceFirst});
    int nextColumn = 0;
    int nextRow = 0;
    ASSERT_TRUE(lines->CellExit(status, 2, 1, nextColumn, nextRow));
    lines->CurrentColumn = 0;
    lines->CurrentRow = 1;
    m_ui->AddAnswers({kChoiceFirst});
    lines->Save(1);
    plonix::testing::FlushWindowEvents();
    // The untouched first line is stored as "G" and the rejected one as "A".
    EXPECT_EQ(Fields(u"FEORDR"_s, 5), (QStringList{u"G"_s, u"A"_s})) << Shown().toStdString();
    EXPECT_EQ(Fields(u"FEORD"_s, 11).value(0), u"J"_s);

    // The second run repeats the first on an order that is already processed; the same checks must
    // hold, the stock included.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ChooseTheOrder(*header);
        // Makes sure the order was really loaded, because the check on the cleared window below
        // would also pass for a window that was never filled.
        ASSERT_FALSE(header->GetFieldText(2).trimmed().isEmpty());
        header->ProcessButtonClick();
        plonix::testing::FlushWindowEvents();
        EXPECT_TRUE(header->GetFieldText(2).trimmed().isEmpty()) << "the window is cleared";
        EXPECT_EQ(m_window->State().ProcessingRunCounter, 0) << "the pass ran and gave its turn back";
        EXPECT_EQ(Fields(u"FEORD"_s, 11).value(0), u"J"_s);
        EXPECT_EQ(Fields(u"FEORD"_s, 54).value(0), u"J"_s);
        // The accepted line takes 10 times 50, so 1000 becomes 500. Booking the rejected line too
        // would take another 4 times 50 and leave 300; booking the accepted line again in the
        // second run would leave 0.
        EXPECT_EQ(Fields(u"PROD"_s, 27).value(0), u"500"_s) << "the accepted line, once";
    }
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0) << Shown().toStdString();
}

// The option is set after the program has started, so this holds only when it is looked up at the
// time the window is opened.
TEST_F(FlorecomOrdersMainWindowTest, WithOption62TheProcessingIsNotOffered)
{
    {
        auto package = plonix::testing::OpenDataTable(u"PAKKET"_s);
        package->SetIndexNr(0);
        package->First();
        if (package->Eof()) {
            package.reset();
            plonix::testing::AddDataRecord(u"PAKKET"_s, {{62, u"J"_s}});
        } else {
            package->SetFieldAndPost(62, u"J"_s);
        }
    }
    TFEOrdkMut *header = OpenFromTheMenu();
    ASSERT_NE(header, nullptr) << Shown().toStdString();
    // isHidden looks at the button's own state, where isVisible would also be false for a button
    // inside a window that is not shown. The print button shows that the others stay.
    EXPECT_TRUE(header->ProcessButton()->isHidden());
    EXPECT_FALSE(header->PrintButton()->isHidden());
}

} // namespace
