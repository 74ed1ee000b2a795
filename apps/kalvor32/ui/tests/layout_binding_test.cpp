// What Kalvor32 binds of the layout engine and the printing windows: its
// layout printers in its own dialect, the file of the output kinds 5 and 6
// chosen in "Naam Uitvoerbestand", the printer choice for a definition
// without printer name, and the printer definitions of DRKGEG opened in
// TDrggMutKlv by the window a search window opens for a record.

#include "apps/kalvor32/ui/definition_editor.h"
#include "apps/kalvor32/ui/layout_printers.h"
#include "apps/kalvor32/ui/tests/kalvor_test_support.h"
#include "core/scripted_interaction.h"
#include "core/ui/standard_dialogs.h"
#include "printing/engine/label_printer.h"
#include "printing/engine/layout_printer.h"
#include "printing/ui/printer_definitions_window.h"
#include "printing/ui/printer_device.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QMdiArea>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace kalvor_test;

// Both printers come back through the same factory, so the casts establish which concrete class
// each kind yields.
TEST(KalvorLayoutPrintersTest, FormAndLabelPrintersSpeakKalvor32)
{
    const auto form = MakeKalvorLayoutPrinter(TKalvorLayout::Form, nullptr);
    const auto label = MakeKalvorLayoutPrinter(TKalvorLayout::Label, nullptr);
    EXPECT_NE(dynamic_cast<TFrmlDrkr *>(form.get()), nullptr);
    EXPECT_NE(dynamic_cast<TEtikDrkr *>(label.get()), nullptr);
    EXPECT_EQ(form->Dialect(), TLayoutDialect::Kalvor32);
    EXPECT_EQ(label->Dialect(), TLayoutDialect::Kalvor32);
    EXPECT_TRUE(form->Output().KalvorKinds);
}

TEST(KalvorLayoutPrintersTest, TheFileOfOutputKindsFiveAndSixIsAskedAndNamed)
{
    // ChooseKalvorOutputFile is not handed this object, yet its question must arrive at the hook
    // set below, so `dialogs` stays alive for the whole loop.
    TGlobVens dialogs;
    struct Asked {
        QString title, folder, fileName, filter, suffix;
    };
    std::vector<Asked> asked;
    QString answer;
    // Captures by reference: each case sets `answer` beforehand, and an empty answer stands for a
    // cancelled dialog.
    dialogs.askOutputFile = [&](QWidget *, const QString &title, const QString &folder, const QString &fileName,
                                const QString &filter, const QString &suffix) {
        asked.push_back({ title, folder, fileName, filter, suffix });
        return answer;
    };
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    // Kind 5 with "export.dbf" chosen must give the column file EXPORT.DBF in the folder and leave
    // "EXPORT" in `name`. The cancelled case returns false and sets no file. Kinds 2 and 1 return
    // true without asking.
    const struct {
        int kind;
        const char *chosen;
        bool asks;
        bool result;
        const char *file;
        const char *filter;
    } cases[] = {
        { 5, "export.dbf", true, true, "EXPORT.DBF", "DBF - Bestand (*.dbf *.DBF)" },
        { 6, "Lijst.csv", true, true, "LIJST.CSV", "CSV - Bestand (*.csv *.CSV)" },
        { 5, "", true, false, "", "DBF - Bestand (*.dbf *.DBF)" },
        { 2, "", false, true, "", "" },
        { 1, "", false, true, "", "" },
    };
    for (const auto &c : cases) {
        asked.clear();
        answer = *c.chosen ? folder + QString::fromUtf8(c.chosen) : QString();
        const auto printer = MakeKalvorLayoutPrinter(TKalvorLayout::Form, nullptr);
        // Made anew for each case, because the call changes `name` and a later case expects to
        // start from "uitvoer.txt".
        QString chosenFolder = folder;
        QString name = u"uitvoer.txt"_s;
        EXPECT_EQ(ChooseKalvorOutputFile(*printer, c.kind, chosenFolder, name), c.result) << c.kind;
        // Fatal on a wrong count, since asked[0] is read below.
        ASSERT_EQ(asked.size(), c.asks ? 1u : 0u) << c.kind;
        const QString expected = *c.file ? folder + QString::fromUtf8(c.file) : QString();
        EXPECT_EQ(printer->Output().ColumnFile().FileName(), expected) << c.kind;
        if (c.asks) {
            EXPECT_EQ(asked[0].title, u"Naam Uitvoerbestand"_s);
            EXPECT_EQ(asked[0].folder, folder);
            // The proposed name keeps the base "uitvoer" and takes the extension of the output
            // kind instead of "txt".
            EXPECT_EQ(asked[0].fileName, u"uitvoer."_s + OutputKindExtension(c.kind));
            EXPECT_EQ(asked[0].filter, QString::fromUtf8(c.filter));
            EXPECT_EQ(asked[0].suffix, OutputKindExtension(c.kind));
        }
        if (c.result && c.asks) {
            EXPECT_EQ(name, QFileInfo(QString::fromUtf8(c.file)).completeBaseName());
        }
    }
    EXPECT_EQ(TGlobVens::OutputFileFilter(QString()), u"Bestanden (*)"_s);
}

TEST(KalvorLayoutPrintersTest, ADefinitionWithoutPrinterNameAsksThePrinter)
{
    // The lists differ in entry 3, the printer name. Three spaces there count as no name, just as
    // an empty text would not be needed to trigger the question.
    TStrList named;
    named.Put(0, u"LASER"_s);
    named.Put(3, u"kantoor"_s);
    TStrList blank;
    blank.Put(0, u"LASER"_s);
    blank.Put(3, u"   "_s);
    // The setting is process-wide, so the test starts from a known value and puts it back at the
    // end.
    printing::SetBlankPrinterAsks(false);
    EXPECT_FALSE(printing::AsksPrinterChoice(blank, true));
    EXPECT_TRUE(printing::AsksPrinterChoice(blank, false));
    InstallKalvorPrinting();
    // The same call gave false before InstallKalvorPrinting: installing is what makes a blank name
    // ask. With false as second argument the printer is asked for whether or not there is a name.
    EXPECT_TRUE(printing::AsksPrinterChoice(blank, true));
    EXPECT_FALSE(printing::AsksPrinterChoice(named, true));
    EXPECT_TRUE(printing::AsksPrinterChoice(named, false));
    printing::SetBlankPrinterAsks(false);
}

TEST(KalvorLayoutPrintersTest, APrinterDefinitionOpensInKalvorsWindow)
{
    QTemporaryDir dir;
    QString error;
    const QString data = CopyOfToolDataDirectory(dir.path(), &error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    ASSERT_TRUE(OpenToolDirectory(data));
    TInteractionScope<TScriptedInteraction> interaction;
    // Has to come before OpenEditClassWindow, which finds the window class for DRKGEG through
    // these bindings.
    BindKalvorWindowClasses();
    {
        // The main window has its own block, so it and its subwindows are gone before the
        // bindings, the dictionary and the data directory are cleared.
        QMdiArea main;
        main.resize(1000, 800);
        main.show();
        // As the record search does for the record the user points at.
        TAlgChldVen *window = OpenEditClassWindow(&main, &main, TableIdDRKGEG, 0, 0, { u"LASER"_s }, 1, {});
        ASSERT_NE(window, nullptr);
        EXPECT_NE(dynamic_cast<TDrggMutKlv *>(window->Werker), nullptr);
        main.closeAllSubWindows();
        // Carries out the deletions that closing the subwindows may have posted, while the
        // dictionary is still open.
        FlushEvents();
    }
    ClearEditClassBindings();
    TheDictionaryTable.reset();
    DataDirectory.clear();
}

} // namespace
