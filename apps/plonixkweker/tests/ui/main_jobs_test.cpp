// The main-window jobs that open windows, offscreen on a started program:
// the rights windows (found again, saved into the rights file), printing
// purchase orders through an open purchase window, and the background.

#include "apps/plonixkweker/main_jobs.h"
#include "apps/plonixkweker/main_jobs_rights_window.h"
#include "apps/plonixkweker/main_window.h"

#include "core/app_services.h"
#include "core/command_line.h"
#include "core/data_version_update.h"
#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_routing.h"
#include "core/rights_catalogue.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/tests/template_data_directory.h"
#include "core/table_maker.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/dbf_table.h"
#include "core/user_rights.h"
#include "offers/day_statement_check_run.h"
#include "platform/ini/ini_file.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/worker.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the jobs behind the main menu on a started program: the rights windows, the sales status,
// printing purchase orders, the crop yields, the check of day statements and the painted
// background. SetUp starts the program in background mode and then switches it to the foreground,
// after which each test calls a job's routine directly. Results are read from the windows in the
// MDI area, from the message log or from the tables and the rights file. Tests that need a company
// set its number themselves, and jobs that ask a question get their answers queued first.
QString SourceDictionary()
{
    return QDir(plonix::testing::SourcePath(QStringLiteral("apps/plonixkweker/tests/ui"))).absoluteFilePath(QStringLiteral("../../../../dictionary"));
}

class MainJobsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        // Keeps the lock files inside this test's own directory. The variable holds for the whole
        // process, so TearDown removes it.
        qputenv("PLONIX_LOCK_DIR", (m_dir.Root() + QStringLiteral("/locks")).toLocal8Bit());
        m_data = m_dir.Root() + QStringLiteral("/Bedrijf/Data/");
        const QString settings = m_dir.Root() + QStringLiteral("/PlonixKweker.INI");
        SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/Log/PlonixKweker.log"));
        SetProgramBaseName(QStringLiteral("PlonixKweker"));
        InstallMessageRouting();
        WorkstationNumber = 0;
        // Three blanks: no company is chosen yet.
        CurrentCompanyNumber = QStringLiteral("   ");
        DataDirectory.clear();
        QString error;
        ASSERT_TRUE(plonix::testing::CreateNewDataDirectory(m_data, SourceDictionary(), &error)) << error.toStdString();
        TheDictionaryTable.reset();
        plonix::ini::IniFile ini(settings);
        ini.WriteString(QStringLiteral("BestDefs"), QStringLiteral("Directory"), m_data);
        ASSERT_TRUE(ini.UpdateFile().IsOk());

        m_main = std::make_unique<TfrmMainPlonixKweker>();
        TMainStartUp &state = m_main->State();
        state.checkPreviousInstance = false;
        state.HostedRun = true;
        state.SettingsFile = settings;
        // Reports the program's own version as the version of the data, so the start finds no
        // update to do. Other settings read as empty.
        state.company.systemSetting = [](int field) {
            return field == kDataVersionSettingField ? ProgramVersionText() : QString();
        };
        // A background start answers every question itself.
        ASSERT_TRUE(state.StartUp(true, false, QString()));
        // From here on the program counts as running in the foreground. The global flag and the
        // window's own state both hold the mode, so both are changed.
        BackgroundFlag = false;
        state.BackgroundMode = false;
        m_main->resize(1000, 760);
        m_main->show();
    }

    void TearDown() override
    {
        // The window is missing when SetUp stopped early. Otherwise the child windows close first
        // and their events are handled while the main window still exists; only then is its state
        // taken down and the window deleted.
        if (m_main) {
            // The list is a copy, so closing windows does not disturb the loop.
            for (QMdiSubWindow *sub : m_main->MdiArea()->subWindowList())
                sub->close();
            QApplication::processEvents();
            m_main->State().FormDestroy();
            m_main.reset();
        }
        QApplication::processEvents();
        SetProgramLogFilePath(QString());
        SetProgramBaseName(QString());
        DataDirectory.clear();
        qunsetenv("PLONIX_LOCK_DIR");
    }

    // Collects the workers of the open rights windows. A window that is closing may still be in
    // the list and is left out, because its worker may be going too.
    std::vector<TPDARchtMut *> RightsWindows() const
    {
        std::vector<TPDARchtMut *> found;
        for (QMdiSubWindow *sub : m_main->MdiArea()->subWindowList()) {
            auto *window = qobject_cast<TAlgChldVen *>(sub->widget());
            auto *worker = window && !window->IsClosing() ? qobject_cast<TPDARchtMut *>(window->Werker) : nullptr;
            if (worker)
                found.push_back(worker);
        }
        return found;
    }

    plonix::testing::TempDataDirectory m_dir;
    QString m_data;
    std::unique_ptr<TfrmMainPlonixKweker> m_main;
};

TEST_F(MainJobsWindowTest, RightsWindowsAreFoundAgainPerLayout)
{
    QAction desktop(QStringLiteral("&Invoeren / Wijzigen Gebruikersrechten"));
    aGebruikersrechtenExecute(*m_main, &desktop);
    // Stops the test when no window opened, because the next line takes the first one.
    ASSERT_EQ(RightsWindows().size(), 1u);
    TPDARchtMut *first = RightsWindows().front();
    EXPECT_EQ(first->KindWord(), 3) << "kind word 6 less 3";
    // Hidden items and the rights file are what sets the two editors apart: this one hides them
    // and uses the file for false, the hand-held one shows them and uses the file for true.
    EXPECT_FALSE(first->ShowHiddenItems());
    EXPECT_EQ(first->RightsFile(), RightsFilePath(false));
    EXPECT_EQ(first->BoxCount(), int(RightsCatalogue().size()));

    aGebruikersrechtenExecute(*m_main, &desktop);
    EXPECT_EQ(RightsWindows().size(), 1u) << "a second click brings it to the front";

    QAction handHeld(QStringLiteral("Gebruikersrechten PDA"));
    aInvoerenWijzigenGebruikersrechtenPDAExecute(*m_main, &handHeld);
    ASSERT_EQ(RightsWindows().size(), 2u) << "the hand-held editor opens beside it";
    aInvoerenWijzigenGebruikersrechtenPDAExecute(*m_main, &handHeld);
    EXPECT_EQ(RightsWindows().size(), 2u);
    // The second window is recognised by not being the first, so the order of the list does not
    // matter.
    for (TPDARchtMut *window : RightsWindows()) {
        if (window != first) {
            EXPECT_TRUE(window->ShowHiddenItems());
            EXPECT_EQ(window->RightsFile(), RightsFilePath(true));
        }
    }
}

TEST_F(MainJobsWindowTest, RightsWindowSavesTheTickedBoxesAndKeepsUnknownKeys)
{
    // A key the tree does not show must survive a save.
    TStrList stored(QStringList{QStringLiteral("OudeSleutel=W"), QStringLiteral("Backupmaken1=R")});
    // Mode 2 writes the list to the file; the call further down uses 1 to read it back.
    ASSERT_TRUE(ReadWriteRightsFile(QStringLiteral("JAN"), stored, 2, RightsFilePath(false)));

    int closedCalls = 0;
    // The callback counts in a local variable, so the window has to be closed before the test
    // ends.
    TAlgChldVen *window = OpenWorkerWindow<TPDARchtMut>(
        m_main.get(), RightsFilePath(false), RightsCatalogueMenu(), m_main.get(), quint16(6), QStringLiteral("Rechten"),
        TableIdGBRCHT, TOnChosen([&](QWidget *, TDbfTb *, const QStringList &) { ++closedCalls; }));
    ASSERT_NE(window, nullptr);
    auto *rights = qobject_cast<TPDARchtMut *>(window->Werker);
    ASSERT_NE(rights, nullptr);
    window->Werker->ShowAsMdiChild();

    rights->SetFieldText(1, QStringLiteral("JAN"));
    // Box numbers follow the entries of the tree, so the index found by name also serves for
    // WriteBox. It stays -1 when the name is missing.
    int backup = -1;
    for (int i = 0; i < rights->BoxCount(); ++i)
        if (rights->Tree().Entries().at(std::size_t(i)).name == QLatin1String("Backupmaken1"))
            backup = i;
    ASSERT_GE(backup, 0);
    // Ticks the boxes in one go; for Backupmaken1 this has to turn the stored "R" into "W".
    rights->TickAllButton()->click();
    EXPECT_TRUE(rights->WriteBox(backup)->isChecked());
    EXPECT_TRUE(rights->Changed());
    ASSERT_TRUE(rights->WriteRecord());

    TStrList read;
    ASSERT_TRUE(ReadWriteRightsFile(QStringLiteral("JAN"), read, 1, RightsFilePath(false)));
    EXPECT_EQ(RightOf(read, QStringLiteral("Backupmaken1")), QStringLiteral("W"));
    // This key has no box in the tree, so its "W" can only come from the list stored before.
    EXPECT_EQ(RightOf(read, QStringLiteral("OudeSleutel")), QStringLiteral("W"));

    // Loading the stored user shows the section again.
    rights->ClearFields(1, 3);
    EXPECT_FALSE(rights->WriteBox(backup)->isChecked());
    TSltlArr key;
    key[0] = QStringLiteral("JAN");
    // Puts the table on JAN's record, which LoadRecord then reads.
    ASSERT_TRUE(rights->LocateRecord(key));
    rights->LoadRecord(*rights->Table());
    EXPECT_TRUE(rights->WriteBox(backup)->isChecked());
    // Filling the boxes from the file must not count as a change by the user.
    EXPECT_FALSE(rights->Changed());

    window->close();
    // The window may go in more than one step, so events are handled twice before the callback is
    // counted. It must have been called exactly once.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(closedCalls, 1);
}

// The three fields of the rights window stay readable and reachable: the
// tree of rights lies below them, over none of their captions or editors.
TEST_F(MainJobsWindowTest, TheRightsTreeLeavesTheFieldsInView)
{
    TAlgChldVen *window = OpenWorkerWindow<TPDARchtMut>(
        m_main.get(), RightsFilePath(false), RightsCatalogueMenu(), m_main.get(), quint16(6), QStringLiteral("Rechten"),
        TableIdGBRCHT, TOnChosen());
    ASSERT_NE(window, nullptr);
    auto *rights = qobject_cast<TPDARchtMut *>(window->Werker);
    ASSERT_NE(rights, nullptr);
    window->Werker->ShowAsMdiChild();
    QApplication::processEvents();
    auto *tree = window->findChild<QWidget *>(QStringLiteral("RightsTree"));
    ASSERT_NE(tree, nullptr);
    // The tree and the labels can have different parents, and their rectangles can only be
    // compared once both are in the window's coordinates.
    const auto inWindow = [window](QWidget *widget) {
        return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    };
    const QRect treeRect = inWindow(tree);
    const struct {
        int field;
        const char *prompt;
    } fields[] = { { 1, "Gebruiker" }, { 2, "Volgt rechten van" }, { 3, "Omschrijving" } };
    for (const auto &f : fields) {
        QLabel *prompt = rights->PromptLabel(f.field);
        QWidget *value = rights->ValueLabel(f.field);
        ASSERT_NE(prompt, nullptr) << f.prompt;
        ASSERT_NE(value, nullptr) << f.prompt;
        EXPECT_TRUE(prompt->text().startsWith(QString::fromUtf8(f.prompt))) << prompt->text().toStdString();
        EXPECT_TRUE(prompt->isVisible()) << f.prompt;
        EXPECT_TRUE(value->isVisible()) << f.prompt;
        EXPECT_FALSE(treeRect.intersects(inWindow(prompt))) << "the tree lies over \"" << f.prompt << "\"";
        EXPECT_FALSE(treeRect.intersects(inWindow(value))) << "the tree lies over the editor of " << f.prompt;
        // A widget outside the window's edge still counts as visible in Qt, so at least 20 pixels
        // of the value have to fall inside the window.
        EXPECT_GE(window->rect().intersected(inWindow(value)).width(), 20) << f.prompt;
    }
    EXPECT_GT(tree->height(), 100);
    EXPECT_LE(treeRect.bottom(), window->height());
    window->close();
    QApplication::processEvents();
}

// "Verkoopstatus" lists the orders delivered on the working date: on a data
// directory with an order of today the grid shows it.
TEST_F(MainJobsWindowTest, TheSalesStatusShowsTheOrdersOfTheWorkingDate)
{
    const QDate workingDay = DateTimeToQDate(WorkingDate);
    // The working date may not be set in this program run; the program's idea of today then takes
    // its place.
    const QDate today = workingDay.isValid() ? workingDay : ProgramToday();
    CurrentCompanyNumber = QStringLiteral("001");
    // The number is padded to six places, exactly as in field 4 of the order, which is how the
    // grid gets from the order to the customer's name.
    plonix::testing::AddDataRecord(QStringLiteral("RELATIE"), { { 1, QStringLiteral("   100") },
                                                                 { 3, QStringLiteral("Jansen Bloemen") } });
    plonix::testing::AddDataRecord(QStringLiteral("ORDER"),
                                   { { 1, QStringLiteral("001") }, { 2, QStringLiteral("  1001") },
                                     { 4, QStringLiteral("   100") }, { 21, today.toString(QStringLiteral("yyyyMMdd")) },
                                     { 39, QStringLiteral("N") } });
    // Order 1002 is for a day later, so the single row expected below shows that the date is used
    // as a filter.
    plonix::testing::AddDataRecord(QStringLiteral("ORDER"),
                                   { { 1, QStringLiteral("001") }, { 2, QStringLiteral("  1002") },
                                     { 21, today.addDays(1).toString(QStringLiteral("yyyyMMdd")) },
                                     { 39, QStringLiteral("N") } });
    // The first field joins the company and the padded order number, "001" and "  1001". The "  2"
    // in field 39 is the number of carts in the last column checked.
    plonix::testing::AddDataRecord(QStringLiteral("ORDREG"),
                                   { { 1, QStringLiteral("001  1001") }, { 2, QStringLiteral("  1001") },
                                     { 3, QStringLiteral("  1") }, { 39, QStringLiteral("  2") },
                                     { 41, QStringLiteral("L") } });
    // The form also has the main window as its parent. It is deleted here first and takes itself
    // off the parent's list, so it is not deleted twice.
    std::unique_ptr<QDialog> form(MakeSalesStatusForm(m_main.get()));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Verkooporderstatus"));
    auto *grid = form->findChild<QTableWidget *>(QStringLiteral("grid"));
    ASSERT_NE(grid, nullptr);
    // Must hold before the cells are read, because item() gives null for a row that does not
    // exist.
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Nieuw"));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("1001"));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("Jansen Bloemen"));
    EXPECT_EQ(grid->item(0, 3)->text(), QStringLiteral("2"));
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), QStringLiteral("Aantal karren leveren"));
}

// A purchase window of the purchase subsystem, as far as this job sees it.
class TBstkMut : public TAlgWrkr {
    Q_OBJECT
public:
    TBstkMut(TAlgChldVen *owner, QWidget *maker) : TAlgWrkr(owner) { Maker = maker; }
    void Print(const QString &caption, int kind) override
    {
        printed << caption + QLatin1Char('|') + QString::number(kind);
    }
    QStringList printed;
};

TEST_F(MainJobsWindowTest, PurchaseOrdersPrintThroughAnOpenPurchaseWindowThatIsNotActive)
{
    CurrentCompanyNumber = QStringLiteral("001");
    TAlgChldVen *purchase = OpenWorkerWindow<TBstkMut>(m_main.get(), m_main.get());
    ASSERT_NE(purchase, nullptr);
    purchase->Werker->ShowAsMdiChild();
    // Another window in front of it.
    QAction rights(QStringLiteral("Rechten"));
    // The rights window is now the active one, so the job has to find the purchase window among
    // the others.
    aGebruikersrechtenExecute(*m_main, &rights);
    QAction print(QStringLiteral("Afdrukken Inkoopopdracht"));
    aAfdrukkenInkoopOpdrExecute(*m_main, &print);
    auto *worker = qobject_cast<TBstkMut *>(purchase->Werker);
    ASSERT_EQ(worker->printed.size(), 1);
    // The number after the bar is the kind the job passed, here 1.
    EXPECT_TRUE(worker->printed.front().endsWith(QStringLiteral("|1")));
    EXPECT_EQ(m_main->MdiArea()->activeSubWindow(), purchase->SubWindow()) << "brought to the front";
}

TEST_F(MainJobsWindowTest, TheCropYieldsAreRecalculatedFromTheMenuAfterTheQuestion)
{
    CurrentCompanyNumber = QStringLiteral("001");
    EXPECT_TRUE(JobWindowAvailable(QStringLiteral("aDagafsTeeltOpbrHerBerek")));
    TInteractionScope<TScriptedInteraction> ui;
    // Each call takes one answer: the first gets "Nee", the second consents.
    ui->AddAnswers({kChoiceSecond, kChoiceFirst});
    aDagafsTeeltOpbrHerBerekExecute(*m_main, nullptr);  // "Nee": nothing runs
    ASSERT_TRUE(TheMessageLogger);
    // Joins the log as it stands at the moment of each call, so the same function serves before
    // and after the run.
    const auto logged = [] {
        QStringList lines;
        for (int i = 0; i < TheMessageLogger->Lines().Count(); ++i)
            lines << TheMessageLogger->Lines().Get(i);
        return lines.join(QLatin1Char('\n'));
    };
    // Shows that the refused call did not log this line, so finding it later proves that the
    // second call ran.
    EXPECT_FALSE(logged().contains(QStringLiteral("Geen dagafschriften aangetroffen")));
    aDagafsTeeltOpbrHerBerekExecute(*m_main, nullptr);
    const auto questions = ui->ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].text, QStringLiteral("Wilt u de dagafschriften-teeltopbrengst (her)berekenen?"));
    // The new data directory has no day statements, so the run ends with this message instead of
    // with results.
    EXPECT_TRUE(logged().contains(QStringLiteral("Geen dagafschriften aangetroffen in de afgelopen 0 dagen")))
        << logged().toStdString();
    QApplication::processEvents();
    for (QMdiSubWindow *sub : m_main->MdiArea()->subWindowList()) {
        auto *window = qobject_cast<TAlgChldVen *>(sub->widget());
        // A busy window that has closed may still be in the list, so one that is closing is
        // accepted as well.
        EXPECT_TRUE(window == nullptr || window->IsClosing()) << "the busy window closes after the run";
    }
}

TEST_F(MainJobsWindowTest, TheMenusCheckOfTheDayStatementsRunsAfterItsQuestion)
{
    CurrentCompanyNumber = QStringLiteral("001");
    // A batch without any order: the menu's check leaves it as it is.
    {
        // This list lives only within the block, so the check opens the table for itself and finds
        // a posted record.
        TDbList tables;
        ASSERT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(QStringLiteral("DAGPTY"))}, false, tables));
        TDbfTb *lots = tables.GetTable(TableIdDAGPTY);
        // The fields set between Append and Post belong to the new record. Field 26 gets the "O"
        // that is read back after the check.
        lots->Append();
        lots->SetFieldText(1, QStringLiteral("2026031000001"));
        lots->SetFieldText(2, QStringLiteral("123456"));
        lots->SetFieldText(26, QStringLiteral("O"));
        lots->SetFieldText(43, QStringLiteral("001"));
        lots->Post();
    }
    // What the program's start installs.
    InstallDayStatementCheck();
    TInteractionScope<TScriptedInteraction> ui;
    ui->AddAnswers({kChoiceFirst});
    aDagafsControleExecute(*m_main, nullptr);
    SetDayStatementCheck({});
    const auto questions = ui->ShownOf(TShownItem::What::Question);
    // One question for one queued answer; the texts are compared only when it was really asked.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text,
              QStringLiteral("Beginnen met opnieuw controleren van alle nog niet goedgekeurde dagafschriften?"));
    // The check ran: its progress was shown, and the batch without an order
    // line is not written in this mode.
    EXPECT_FALSE(ui->ShownOf(TShownItem::What::ProgressStart).empty());
    TDbList tables;
    // Opened anew, so the value comes from the table as the check left it and not from the list
    // used to write it.
    ASSERT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(QStringLiteral("DAGPTY"))}, false, tables));
    TDbfTb *lots = tables.GetTable(TableIdDAGPTY);
    lots->SetIndexNr(0);
    lots->First();
    EXPECT_EQ(lots->GetFieldText(26).trimmed(), QStringLiteral("O"));
}

// Paints into an image of 100 rows instead of a window, so that the pixels can be read directly.
TEST_F(MainJobsWindowTest, BackgroundRunsFromLightBlueToWhite)
{
    QImage image(20, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    FormPaint(painter, image.rect());
    // The painter has to let go of the image before its pixels are read.
    painter.end();
    EXPECT_EQ(image.pixelColor(5, 0), QColor(166, 202, 240));
    const QColor bottom = image.pixelColor(5, 99);
    // The last row may stop just short of white. Red has 89 steps to go from 166 to 255, which is
    // less than one for each of the 100 rows, so a value above 250 is close enough.
    EXPECT_GT(bottom.red(), 250);
    EXPECT_GT(bottom.blue(), 250);
}

}  // namespace

#include "main_jobs_test.moc"
