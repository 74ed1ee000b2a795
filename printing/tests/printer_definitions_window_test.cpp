// The printer definitions window offscreen, on a data directory made from the
// default dictionary, with a printer layer of its own: two queues, one of
// them with bins, and dialogs that answer as a user would.

#include "printing/tests/printing_test_support.h"

#include "core/ui/window_helpers.h"
#include "platform/dbase/table.h"
#include "printing/engine/printer_definitions.h"
#include "printing/ui/printer_definitions_window.h"
#include "windows/ui/child_window.h"
#include "windows/ui/choice_list.h"
#include "windows/choice_list.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QMap>
#include <QMdiArea>
#include <QPrinter>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

using namespace printing_test;

// Drives the printer definitions window without real queues or dialogs. A test may change the fake
// printers, then opens a worker, which takes its own copy of them; the worker's overrides answer
// the window's questions from that copy and note what the dialogs were given. The tests type with
// SetFieldText, leave fields with FieldExit and search with FieldSearch, then look at the field
// texts, the messages shown or the record in DRKGEG. Changes to the fixture's printers after Open
// no longer reach a worker that is already open.
struct TFakePrinters {
    QStringList installed { u"Laser 2"_s, u"Etiket"_s };
    QString defaultPrinter;
    // Etiket has no entry here, so looking up its bins gives an empty list: it stands for a
    // printer without bins.
    QMap<QString, QStringList> bins { { u"Laser 2"_s,
        { printing::BinListEntry(1, u"Bovenste lade"_s), printing::BinListEntry(257, u"Handinvoer"_s) } } };
    bool acceptDialog = true;
    // Kalvor32's window.
    bool kalvor = false;
};

// The base class gets TDeferred and Build is called from this constructor instead. While a base
// constructor runs, C++ does not dispatch virtual calls to the derived class, so building there
// would miss the overrides below and the printers they read.
class TTestDrggMut : public TDrggMut {
public:
    TTestDrggMut(TAlgChldVen *owner, QWidget *maker, int openMode, const QStringList &keys, quint16 kind,
                 const TFakePrinters &printers)
        : TDrggMut(owner, TDeferred {}), m_printers(printers)
    {
        // Has to be set before Build, which makes the window in this style.
        m_kalvorStyle = printers.kalvor;
        // A worker that cannot be built closes its window again.
        if (!Build(maker, 0, 0, TableIdDRKGEG, openMode, QString(), keys, kind, TOnChosen())) {
            Venster->close();
        }
    }

    int printerDialogs = 0;
    QString dialogPrinterName;
    // The orientation the printer had when the dialog opened, before the fake dialog changed it.
    QPageLayout::Orientation dialogOrientation = QPageLayout::Portrait;
    QString fontDialogStart;

protected:
    QStringList InstalledPrinters() const override { return m_printers.installed; }
    QString DefaultPrinter() const override { return m_printers.defaultPrinter; }
    QStringList QueueBins(const QString &name) const override { return m_printers.bins.value(name); }
    bool MakePrinterCurrent(const QString &name, QPrinter &printer) override
    {
        // The fake queues do not exist for Qt: only the choice is recorded.
        const bool made = name.isEmpty() || !m_printers.installed.contains(name)
            ? !m_printers.defaultPrinter.isEmpty()
            : true;
        // Notes the queue really meant, so a name that still carries its port would not be
        // recorded as the installed printer.
        dialogPrinterName = m_printers.installed.contains(name) ? name : m_printers.defaultPrinter;
        (void)printer;
        return made;
    }
    bool ExecPrinterDialog(QPrinter &printer) override
    {
        ++printerDialogs;
        // Read before the two setters below; afterwards it would say landscape whatever the window
        // had passed in.
        dialogOrientation = printer.pageLayout().orientation();
        // Landscape and three copies play the user's choice, and the tests look for them in the
        // stored settings.
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setCopyCount(3);
        return m_printers.acceptDialog;
    }
    bool ExecFontDialog(QFont &font) override
    {
        fontDialogStart = FontToText(font);
        // Answers with one fixed font, whatever font the search started from, so the test can
        // build the same one and compare.
        font = QFont(u"DejaVu Sans"_s, 14);
        font.setBold(true);
        return true;
    }

private:
    TFakePrinters m_printers;
};

class PrinterDefinitionsWindowTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // record would be added to a directory that was not set up.
        if (HasFatalFailure()) {
            return;
        }
        // Printer 3 uses queue Laser 2 with bin 257, which is one of that queue's two bins. Code
        // and bin are stored right-aligned in four characters.
        AddRecord(u"DRKGEG"_s, { { 1, u"   3"_s }, { 2, u"Kantoor"_s }, { 3, u"Laser 2"_s }, { 4, u" 257"_s },
                                   { 5, u"Arial,10,Normaal"_s }, { 12, u"  5.00"_s } });
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        // The windows have to be gone before the base class takes down the data directory they
        // work on.
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            // In Qt, processEvents alone does not carry out deleteLater, so the deferred deletes
            // are sent by name. Repeating this also reaches windows whose closing or deletion
            // posts further events.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Undoes BindPrintingWindowClasses, so the bindings of one test do not reach the next.
        ClearEditClassBindings();
        PrintingTest::TearDown();
    }
    TTestDrggMut *Open(int openMode = 0, const QStringList &keys = {}, quint16 kind = 1)
    {
        TAlgChldVen *window = OpenWorkerWindow<TTestDrggMut>(&m_main, &m_main, openMode, keys, kind, m_printers);
        // Gives null both without a window and with a worker of another type, which is why the
        // tests assert the result before using it.
        return window != nullptr ? dynamic_cast<TTestDrggMut *>(window->Werker) : nullptr;
    }
    // Types the text into the field and leaves it forward; true when the
    // cursor may move on.
    static bool Accepted(TDrggMut *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        // FieldExit answers with a position, not a field number. Field 9 stands at position 9 and
        // must give 10, although field 12 is shown there. The last field, 13 at position 12, must
        // give 13, one past the end.
        return worker->FieldExit(field, 1) == worker->Model().PositionOf(field) + 1;
    }
    static QStringList ShownOrder(TDrggMut *worker)
    {
        QStringList fields;
        for (int p = 1; p <= worker->Model().PositionCount(); ++p) {
            fields << QString::number(worker->Model().FieldAt(p));
        }
        return fields;
    }
    QString StoredField(const QString &code, int field)
    {
        auto table = OpenTable(u"DRKGEG"_s);
        const QString key[1] = { code };
        // The code has to be given as stored, for example "   3". A missing record gives a text of
        // its own, so it cannot be taken for an empty field.
        return table->FindKeyFields(key, TKeyFields { 1, 1 }) ? table->GetFieldPadded(field) : u"<no record>"_s;
    }

    TFakePrinters m_printers;
    QMdiArea m_main;
};

TEST_F(PrinterDefinitionsWindowTest, TheFieldsInTheirOrderAndTheRegisteredVariantAsksTheSwitchBoxLast)
{
    TTestDrggMut *worker = Open();
    ASSERT_TRUE(worker);
    EXPECT_FALSE(worker->OldStructure());
    EXPECT_EQ(worker->BinField(), 4);
    // Field 12 is shown before field 11, so positions and field numbers part ways after field 9.
    EXPECT_EQ(ShownOrder(worker).join(u","_s), u"1,2,3,4,5,6,7,8,9,12,11,13"_s);
    for (int field : { 1, 3, 4, 5, 6, 7, 8, 9 }) {
        ASSERT_TRUE(worker->ValueLabel(field)) << field;
        EXPECT_EQ(worker->ValueLabel(field)->toolTip(), TDrggMut::SearchHint()) << field;
    }
    EXPECT_TRUE(worker->ValueLabel(2)->toolTip().isEmpty());

    // The class bindings must exist before OpenEditClassWindow can find the window class for the
    // table.
    BindPrintingWindowClasses();
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdDRKGEG, 0, 0, { u"   3"_s }, 2, {});
    ASSERT_TRUE(window);
    auto *registered = dynamic_cast<TDrggMutSpKw *>(window->Werker);
    ASSERT_TRUE(registered);
    EXPECT_EQ(ShownOrder(registered).join(u","_s), u"1,2,3,4,5,6,7,8,9,12,11,13,15"_s);
    // The 2 after the keys makes this the delete window; opened with 1, the window is titled
    // "Muteren Printer".
    EXPECT_EQ(window->windowTitle(), u"Verwijderen Printer"_s);
    EXPECT_EQ(registered->GetFieldText(2).trimmed(), u"Kantoor"_s);
    // The code of a record opened from elsewhere is not searched.
    EXPECT_TRUE(registered->ValueLabel(1)->toolTip().isEmpty());
}

TEST_F(PrinterDefinitionsWindowTest, OpenedForOneRecordItShowsTheRecordAndTheNameOfItsBin)
{
    TTestDrggMut *worker = Open(1, { u"   3"_s }, 1);
    ASSERT_TRUE(worker);
    EXPECT_EQ(worker->Venster->windowTitle(), u"Muteren Printer"_s);
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), u"Laser 2"_s);
    // The record holds only the number 257; the name comes from the bin list of its queue.
    EXPECT_EQ(worker->GetFieldDescription(4), u"Handinvoer"_s);
    EXPECT_EQ(worker->BinList().size(), 2);
}

TEST_F(PrinterDefinitionsWindowTest, LeavingTheFieldsChecksAndRewritesWhatWasTyped)
{
    TTestDrggMut *worker = Open();
    ASSERT_TRUE(worker);
    // A typed code finds the right-aligned stored one and loads it.
    EXPECT_TRUE(Accepted(worker, 1, u"3"_s));
    EXPECT_EQ(worker->GetFieldText(1), u"   3"_s);
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), u"Kantoor"_s);
    EXPECT_TRUE(worker->GetFieldDescription(1).isEmpty());

    struct Case {
        int field;
        const char *typed;
        bool accepted;
        const char *shown;
        const char *description;
    };
    // The rows run on one worker and build on each other. Bins are checked against the queue in
    // field 3, so "Laser 2" has to be put back after the refused names before the rows for field 4
    // come. An empty printer name is refused, an empty bin is accepted.
    for (const Case &c : std::initializer_list<Case> {
             { 3, "Laser 2 on LPT1:", true, "Laser 2", "" },
             { 3, "  Etiket ", true, "Etiket", "" },
             { 3, "Onbekend", false, "Onbekend", "" },
             { 3, "", false, "", "" },
             { 3, "Laser 2", true, "Laser 2", "" },
             { 4, "257", true, "257", "Handinvoer" },
             { 4, "1", true, "1", "Bovenste lade" },
             { 4, "5", false, "5", "" },
             { 4, "lade", false, "lade", "" },
             { 4, "", true, "", "" },
             { 12, "5", true, "  5.00", "" },
             { 11, "12.345", true, " 12.35", "" },
             { 13, "", true, "", "" },
         }) {
        EXPECT_EQ(Accepted(worker, c.field, QString::fromUtf8(c.typed)), c.accepted) << c.field << " " << c.typed;
        // Refused text stays in the field as typed. Both sides are trimmed here; the alignment of
        // the margins has its own check below.
        EXPECT_EQ(worker->GetFieldText(c.field).trimmed(), QString::fromUtf8(c.shown).trimmed()) << c.field << " " << c.typed;
        if (c.field == 11 || c.field == 12) {
            // Right-aligned in the window's width of the field.
            EXPECT_EQ(worker->GetFieldText(c.field),
                      QString::fromUtf8(c.shown).trimmed().rightJustified(worker->Model().Row(c.field).width));
        }
        // The description column of the table counts for the bin rows only.
        if (c.field == 4) {
            EXPECT_EQ(worker->GetFieldDescription(4), QString::fromUtf8(c.description)) << c.typed;
        }
    }

    // A printer without bins has no bin to accept.
    ASSERT_TRUE(Accepted(worker, 3, u"Etiket"_s));
    EXPECT_FALSE(Accepted(worker, 4, u"1"_s));
    EXPECT_TRUE(Accepted(worker, 4, u""_s));

    // A new code, and a blank one that keeps the cursor.
    EXPECT_TRUE(Accepted(worker, 1, u"7"_s));
    // No record has code 7, so the window marks it as new instead of refusing it.
    EXPECT_EQ(worker->GetFieldDescription(1), u"(nieuw record)"_s);
    EXPECT_FALSE(Accepted(worker, 1, u"  "_s));
}

TEST_F(PrinterDefinitionsWindowTest, TheBinChooserListsTheQueuesBinsAndWritesTheChosenOne)
{
    TTestDrggMut *worker = Open(1, { u"   3"_s }, 1);
    ASSERT_TRUE(worker);
    ASSERT_TRUE(worker->FieldSearch(4, 1));
    ASSERT_TRUE(worker->Helper);
    auto *chooser = dynamic_cast<TKiezer *>(worker->Helper->Werker);
    ASSERT_TRUE(chooser);
    EXPECT_EQ(worker->Helper->windowTitle(), u"Papier Invoer"_s);
    EXPECT_EQ(chooser->Rows().ItemCount(), 2);
    // Bin 257 is the second entry of the list, so row 2 has to be on top.
    EXPECT_EQ(chooser->Rows().TopItem(), 2) << "the current bin is preselected";

    // Home goes from the preselected second row to the first, so Return picks bin 1 and the field
    // really changes.
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    ASSERT_TRUE(chooser->KeyDown(&home));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    chooser->KeyDown(&enter);
    EXPECT_EQ(worker->GetFieldText(4), u"   1"_s);
    EXPECT_EQ(worker->GetFieldDescription(4), u"Bovenste lade"_s);
    EXPECT_TRUE(worker->Model().Modified());

    // The answer has to be waiting before Save is called, because the question comes up while Save
    // runs.
    Shown().AddAnswers({ kChoiceFirst });
    worker->Save();
    // Read from the table itself, to show that the choice went beyond the window's own fields.
    EXPECT_EQ(StoredField(u"   3"_s, 4), u"   1"_s);

    // A printer without bins opens no chooser and the cursor stays.
    TTestDrggMut *other = Open();
    ASSERT_TRUE(other);
    ASSERT_TRUE(Accepted(other, 1, u"8"_s));
    ASSERT_TRUE(Accepted(other, 3, u"Etiket"_s));
    EXPECT_FALSE(other->FieldSearch(4, 1));
}

TEST_F(PrinterDefinitionsWindowTest, ThePrinterSearchStoresTheDialogsSettingsAndAFontSearchTheChosenFont)
{
    TTestDrggMut *worker = Open();
    ASSERT_TRUE(worker);
    ASSERT_TRUE(Accepted(worker, 1, u"4"_s));
    // Set without leaving the field, so the port is still there when the search starts and the
    // search itself has to drop it.
    worker->SetFieldText(3, u"Laser 2 on LPT1:"_s);
    TPrinterSetup landscape;
    landscape.deviceName = u"Laser 2"_s;
    // One copy goes in and the dialog sets three, so the count tells later whose settings were
    // stored.
    landscape.dmOrientation = kOrientationLandscape;
    landscape.dmCopies = 1;
    worker->SetFieldText(printing::kPrinterSetupField, PrinterSetupToText(landscape));

    ASSERT_TRUE(worker->FieldSearch(3, 1));
    EXPECT_EQ(worker->printerDialogs, 1);
    EXPECT_EQ(worker->dialogPrinterName, u"Laser 2"_s);
    EXPECT_EQ(worker->dialogOrientation, QPageLayout::Landscape) << "the stored settings are applied first";
    EXPECT_TRUE(worker->Model().Modified());
    EXPECT_EQ(worker->GetFieldText(3).trimmed(), u"Laser 2"_s);
    TPrinterSetup stored;
    TextToPrinterSetup(worker->GetFieldText(printing::kPrinterSetupField), stored);
    EXPECT_EQ(stored.dmOrientation, kOrientationLandscape);
    // Landscape was already in the stored settings; the three copies prove that the dialog's
    // result was taken over.
    EXPECT_EQ(stored.dmCopies, 3);

    ASSERT_TRUE(worker->FieldSearch(6, 1));
    // Builds the same font as the fake dialog and compares the texts, since the field keeps a font
    // as text.
    EXPECT_EQ(worker->GetFieldText(6).trimmed(), FontToText([] {
        QFont font(u"DejaVu Sans"_s, 14);
        font.setBold(true);
        return font;
    }()));

    Shown().AddAnswers({ kChoiceFirst });
    worker->Save();
    TPrinterSetup saved;
    TextToPrinterSetup(StoredField(u"   4"_s, printing::kPrinterSetupField), saved);
    EXPECT_EQ(saved.dmCopies, 3);
    EXPECT_EQ(StoredField(u"   4"_s, 3).trimmed(), u"Laser 2"_s);
}

TEST_F(PrinterDefinitionsWindowTest, APrinterThatCannotBeMadeCurrentIsReportedAndChangesNothing)
{
    TTestDrggMut *worker = Open();
    ASSERT_TRUE(worker);
    ASSERT_TRUE(Accepted(worker, 1, u"4"_s));
    // "Weg" is not installed and the fake printers have no default, so making it current fails.
    worker->SetFieldText(3, u"Weg"_s);
    // Typing counts as a change too. Clearing the mark leaves the check below to tell about the
    // search alone.
    worker->Model().SetModified(false);
    EXPECT_FALSE(worker->FieldSearch(3, 1));
    EXPECT_EQ(worker->printerDialogs, 0);
    EXPECT_FALSE(worker->Model().Modified());
    const QStringList boxes = ShownTexts(TShownItem::What::OkBox);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith(u"Fout opgetreden bij het zetten van de printer."_s)) << boxes.first().toStdString();
    EXPECT_TRUE(worker->GetFieldText(printing::kPrinterSetupField).trimmed().isEmpty());
}

TEST_F(PrinterDefinitionsWindowTest, TheOlderStructureKeepsTheBinInField9AndTheOrientationInField4)
{
    // The older table: device settings of 100 characters.
    plonix::dbase::TableDefinition older;
    // Field numbers follow the order of this list: the fourth field holds the orientation and the
    // ninth the bin. The length of 100 in PRPT is what marks the structure as the older one.
    for (const auto &[name, type, length, decimals] : std::initializer_list<std::tuple<const char *, char, int, int>> {
             { "PRNR", 'C', 4, 0 }, { "PRNM", 'C', 30, 0 }, { "PRIN", 'C', 80, 0 }, { "PRF2", 'C', 4, 0 },
             { "PRNK", 'C', 50, 0 }, { "PRKK1", 'C', 50, 0 }, { "PRKK2", 'C', 50, 0 }, { "PRGK1", 'C', 50, 0 },
             { "PRGK2", 'C', 50, 0 }, { "PRVT", 'C', 10, 0 }, { "PROMAR", 'N', 6, 2 }, { "PRBM", 'N', 6, 2 },
             { "PRLMAR", 'N', 6, 2 }, { "PRPT", 'C', 100, 0 }, { "PRSWBX", 'C', 1, 0 } }) {
        older.fields.push_back({ QString::fromUtf8(name), type, length, decimals });
    }
    older.indexes.push_back({ u"DRKGEG1"_s, u"PRNR"_s, QString(), false, false });
    // The new table takes the place of the fixture's and of printer 3 in it, so the test adds a
    // record of its own.
    plonix::dbase::DbfTable::Create(m_dir.DataDir() + u"/DRKGEG.DBF"_s, older, true);
    AddRecord(u"DRKGEG"_s, { { 1, u"   5"_s }, { 2, u"Oud"_s }, { 3, u"Laser 2"_s }, { 4, u"P"_s },
                               { 9, u"   1"_s } });

    TTestDrggMut *worker = Open(1, { u"   5"_s }, 1);
    ASSERT_TRUE(worker);
    EXPECT_TRUE(worker->OldStructure());
    EXPECT_EQ(worker->BinField(), 9);
    // Fields 5, 7 and 8 are not shown in this structure, and 11 comes before 12 again.
    EXPECT_EQ(ShownOrder(worker).join(u","_s), u"1,2,3,4,6,9,11,12,13"_s);
    for (int field : { 3, 6, 9 }) {
        EXPECT_EQ(worker->ValueLabel(field)->toolTip(), TDrggMut::SearchHint()) << field;
    }
    EXPECT_TRUE(worker->ValueLabel(4)->toolTip().isEmpty()) << "the orientation is no search field";
    EXPECT_EQ(worker->GetFieldDescription(9), u"Bovenste lade"_s);
    EXPECT_TRUE(Accepted(worker, 4, u"X"_s)) << "the orientation is not checked";
    EXPECT_FALSE(Accepted(worker, 9, u"2"_s));
    EXPECT_TRUE(Accepted(worker, 9, u"257"_s));
    EXPECT_EQ(worker->GetFieldDescription(9), u"Handinvoer"_s);
    EXPECT_TRUE(Accepted(worker, 12, u"5"_s));
    // The same input becomes "  5.00" in the current structure.
    EXPECT_EQ(worker->GetFieldText(12).trimmed(), u"5"_s) << "margins are rewritten in the current structure only";

    // Replaces the X typed above, so the dialog starts from a valid orientation.
    worker->SetFieldText(4, u"P"_s);
    ASSERT_TRUE(worker->FieldSearch(3, 1));
    EXPECT_EQ(worker->dialogOrientation, QPageLayout::Portrait);
    // The fake dialog turned the page to landscape, and the older structure keeps that as a letter
    // in field 4 besides the settings text.
    EXPECT_EQ(worker->GetFieldText(4).trimmed(), u"L"_s);
    EXPECT_FALSE(worker->GetFieldText(printing::kPrinterSetupField).trimmed().isEmpty());
}

TEST_F(PrinterDefinitionsWindowTest, KalvorsWindowHasSearchButtonsAndReportsOnlyAMissingQueue)
{
    // Must come before Open, because the worker copies the fake printers when it is made.
    m_printers.kalvor = true;
    TTestDrggMut *worker = Open(1, { u"   3"_s }, 1);
    ASSERT_TRUE(worker);
    EXPECT_NE(worker->Venster->windowTitle(), u"Muteren Printer"_s);
    int buttons = 0;
    for (QToolButton *button : worker->Venster->findChildren<QToolButton *>()) {
        // Counted by tooltip, so other tool buttons in the window do not matter.
        buttons += button->toolTip() == u"Zoeken"_s ? 1 : 0;
    }
    EXPECT_EQ(buttons, 8);
    // A printer that cannot be made current: no message of its own.
    worker->SetFieldText(3, u"Weg"_s);
    EXPECT_FALSE(worker->FieldSearch(3, 1));
    // The same failure brings up an OK box in the ordinary window.
    EXPECT_TRUE(ShownTexts(TShownItem::What::OkBox).isEmpty());
    // The bins of a queue that is not installed.
    worker->FillBinList(u"Weg"_s);
    EXPECT_TRUE(worker->BinList().isEmpty());
    EXPECT_TRUE(ShownTexts(TShownItem::What::MessageWindow).contains(u"Printer Weg Niet Gevonden !"_s));
}

}  // namespace
