/*
 * Checks the helpers that turn fonts and printer setups into text and back, build captions from
 * menus, and find, measure, cascade and place windows. Reading a text works on a record that
 * already holds values, so many tests start from a filled one and look at what stayed as well as
 * what changed. The window tests use real widgets, and where geometry matters they show them and
 * process events first, because sizes and positions settle only then. The override cursor is
 * shared by the whole application, so its test puts it back.
 */
#include "core/ui/window_helpers.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrinter>
#include <QScreen>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// --- Fonts ----------------------------------------------------------------------

TEST(FontStyleText, WordsInTheirOrderOrNormaal)
{
    EXPECT_EQ(FontStyleToText({}), u"Normaal"_s);
    // The four flags are bold, italic, underline and strike-out. Words are written in that order
    // with a plus sign between them, and no flag at all gives "Normaal".
    EXPECT_EQ(FontStyleToText({true, false, true, false}), u"Vet+Onderstreept"_s);
    EXPECT_EQ(FontStyleToText({true, true, true, true}), u"Vet+Italic+Onderstreept+Doorgehaald"_s);
    // Reading is looser than writing: order and capitals don't matter, and a blank separates words
    // as well as a plus sign.
    EXPECT_EQ(TextToFontStyle(u"onderstreept+vet"_s), (TFontStyles{true, false, true, false}));
    EXPECT_EQ(TextToFontStyle(u"Normaal"_s), TFontStyles{});
    EXPECT_EQ(TextToFontStyle(u"DoorGehaald Italic"_s), (TFontStyles{false, true, false, true}));
}

// The expected value is the whole font after reading, including the parts that the description
// left alone.
struct FontCase {
    const char *description;
    TFontParts expected;
};

class TextToFontTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(TextToFontTest, ChangesOnlyWhatTheDescriptionGives)
{
    // The starting font is underlined on purpose: an underline in the result shows that the style
    // was kept, not set anew.
    TFontParts font{u"MS Sans Serif"_s, 8, {false, false, true, false}};
    TextToFont(QString::fromUtf8(GetParam().description), font);
    EXPECT_EQ(font.name, GetParam().expected.name);
    EXPECT_EQ(font.size, GetParam().expected.size);
    EXPECT_EQ(font.style, GetParam().expected.style);
}

// A part that is missing or blank keeps the old value, and so does size 0, which leaves 8.
// "Normaal" is a real style and clears the underline, while three blanks in its place keep it.
// Sizes are rounded, so 9.6 gives 10, and blanks after the name are dropped.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, TextToFontTest,
    ::testing::Values(FontCase{"Arial,10,vet+italic", {u"Arial"_s, 10, {true, true, false, false}}},
                      FontCase{"Arial", {u"Arial"_s, 8, {false, false, true, false}}},
                      FontCase{"Arial   ", {u"Arial"_s, 8, {false, false, true, false}}},
                      FontCase{",12", {u"MS Sans Serif"_s, 12, {false, false, true, false}}},
                      FontCase{"Arial,10,Normaal", {u"Arial"_s, 10, {}}},
                      FontCase{"Arial,9.6", {u"Arial"_s, 10, {false, false, true, false}}},
                      FontCase{"Arial,0,Vet", {u"Arial"_s, 8, {true, false, false, false}}},
                      FontCase{"Arial,10,   ", {u"Arial"_s, 10, {false, false, true, false}}},
                      FontCase{"", {u"MS Sans Serif"_s, 8, {false, false, true, false}}}));

TEST(FontText, RoundTripsThroughQFontAndTheGlobalRecords)
{
    EXPECT_EQ(FontToText(TFontParts{u"MS Sans Serif"_s, 8, {}}), u"MS Sans Serif,8,Normaal"_s);

    // The start differs from the text in family, size and style, so each value checked below must
    // have come from the text.
    QFont font(u"Arial"_s);
    font.setPointSize(8);
    TextToFont(u"Courier New,11,Vet+Doorgehaald"_s, font);
    EXPECT_EQ(font.family(), u"Courier New"_s);
    EXPECT_EQ(font.pointSize(), 11);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.strikeOut());
    EXPECT_FALSE(font.italic());
    EXPECT_EQ(FontToText(font), u"Courier New,11,Vet+Doorgehaald"_s);

    // The global record has its own overload, but it reads and writes the same text format.
    TFontDescription record{u"MS Sans Serif"_s, 8, false, false};
    TextToFont(u"Arial Narrow,8,Vet"_s, record);
    EXPECT_EQ(record.family, u"Arial Narrow"_s);
    EXPECT_TRUE(record.bold);
    EXPECT_EQ(FontToText(record), u"Arial Narrow,8,Vet"_s);
}

// --- Printer setup ----------------------------------------------------------------

TPrinterSetup SampleSetup()
{
    // The values differ from field to field where possible, so two items swapped in the text would
    // show up.
    TPrinterSetup setup;
    setup.deviceName = u"Kantoorprinter"_s;
    setup.dmSpecVersion = 1025;
    setup.dmDriverVersion = 3;
    setup.dmSize = 156;
    setup.dmDriverExtra = 0;
    // The text holds this in decimal: 0x0001FF03 is written as 130819.
    setup.dmFields = 0x0001FF03u;
    setup.dmOrientation = kOrientationLandscape;
    setup.dmPaperSize = 9;
    setup.dmPaperLength = 2970;
    setup.dmPaperWidth = 2100;
    setup.dmScale = 100;
    setup.dmCopies = 2;
    setup.dmDefaultSource = 7;
    // A negative value, so the sign has to survive the trip through the text.
    setup.dmPrintQuality = -3;
    setup.dmColor = 1;
    setup.dmDuplex = 1;
    setup.formName = u"A4"_s;
    return setup;
}

TEST(PrinterSetupText, WritesSeventeenItemsAndReadsThemBack)
{
    const TPrinterSetup setup = SampleSetup();
    const QString text = PrinterSetupToText(setup);
    // The items are the device name, fifteen numbers and the form name, in a fixed order without
    // field names, so position alone decides which field a number goes to.
    EXPECT_EQ(text, u"Kantoorprinter,1025,3,156,0,130819,2,9,2970,2100,100,2,7,-3,1,1,A4"_s);
    TPrinterSetup read;
    TextToPrinterSetup(text, read);
    EXPECT_EQ(read, setup);

    TPrinterSetup noForm = setup;
    noForm.formName.clear();
    // An empty form name still gets its comma, which keeps the count at seventeen.
    EXPECT_TRUE(PrinterSetupToText(noForm).endsWith(QLatin1Char(',')));
}

TEST(PrinterSetupText, ShortTextsLeaveTheRecordAndLongNamesAreCut)
{
    TPrinterSetup setup = SampleSetup();
    // With fewer than sixteen items nothing is taken over, not even the device name, so a broken
    // text can't leave a half-changed record.
    TextToPrinterSetup(u"Ander,1,2,3,4,5,6,7,8,9,10,11,12,13,14"_s, setup); // 15 items
    EXPECT_EQ(setup, SampleSetup());

    // 16 items: the form name is not given and stays.
    TextToPrinterSetup(u"Ander,1,2,3,4,5,1,7,8,9,10,11,12,13,14,15"_s, setup);
    EXPECT_EQ(setup.deviceName, u"Ander"_s);
    // Orientation is the seventh item, which is 1 here, and duplex is the last number, 15.
    EXPECT_EQ(setup.dmOrientation, 1);
    EXPECT_EQ(setup.dmDuplex, 15);
    EXPECT_EQ(setup.formName, u"A4"_s);

    const QString longName = QString(40, QLatin1Char('X'));
    TextToPrinterSetup(longName + u",1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,"_s + longName, setup);
    // Both names are cut from 40 characters to 31.
    EXPECT_EQ(setup.deviceName.size(), 31);
    EXPECT_EQ(setup.formName.size(), 31);

    // Numbers beyond a field's range are held at its limits, not wrapped.
    TextToPrinterSetup(u"P,70000,-1,3,4,5,99999,7,8,9,10,11,12,13,14,15,"_s, setup);
    // The limits follow each field's type. 70000 stops at 65535 where wrapping would give 4464,
    // and -1 becomes 0; orientation is signed, so 99999 stops at 32767.
    EXPECT_EQ(setup.dmSpecVersion, 65535);
    EXPECT_EQ(setup.dmDriverVersion, 0);
    EXPECT_EQ(setup.dmOrientation, 32767);
}

TEST(PrinterSetupCopy, SameDeviceTakesTheSettingsOtherDeviceOnlyTheOrientation)
{
    const TPrinterSetup source = SampleSetup();
    TPrinterSetup same;
    same.deviceName = source.deviceName;
    // A mark that differs from the source's 1025, to show that copying leaves this field alone.
    same.dmSpecVersion = 7;
    CopyPrinterSetup(source, same);
    EXPECT_EQ(same.dmOrientation, source.dmOrientation);
    EXPECT_EQ(same.dmCopies, source.dmCopies);
    EXPECT_EQ(same.dmDuplex, source.dmDuplex);
    EXPECT_EQ(same.formName, source.formName);
    EXPECT_EQ(same.dmSpecVersion, 7); // not among the settings

    TPrinterSetup other;
    other.deviceName = u"kantoorprinter"_s; // names compare case-sensitively
    // One small letter makes it a different device, so just the orientation comes across; copies
    // and form name keep their empty start values.
    CopyPrinterSetup(source, other);
    EXPECT_EQ(other.dmOrientation, source.dmOrientation);
    EXPECT_EQ(other.dmCopies, 0);
    EXPECT_TRUE(other.formName.isEmpty());
}

TEST(PrinterSetupOnAPrinter, SettingsReachThePrinterAndComeBack)
{
    QPrinter printer;
    // PDF output lets the test run on a machine without any printer installed.
    printer.setOutputFormat(QPrinter::PdfFormat);
    TPrinterSetup setup = SampleSetup(); // landscape A4, 2 copies, mono, simplex
    ApplyPrinterSetup(setup, printer);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(printer.copyCount(), 2);
    EXPECT_EQ(printer.colorMode(), QPrinter::GrayScale);
    EXPECT_EQ(printer.duplex(), QPrinter::DuplexNone);

    // Reading back starts from a fresh record, so these values come from the printer and not from
    // the setup applied before. The same codes must return: 9 for A4, and 1 for both mono and
    // simplex.
    const TPrinterSetup back = PrinterSetupFromPrinter(printer);
    EXPECT_EQ(back.dmOrientation, kOrientationLandscape);
    EXPECT_EQ(back.dmPaperSize, 9);
    EXPECT_EQ(back.dmCopies, 2);
    EXPECT_EQ(back.dmColor, 1);
    EXPECT_EQ(back.dmDuplex, 1);

    // A paper of its own size in tenths of millimetres; values without
    // meaning leave the printer as it was.
    setup.dmPaperSize = 0;
    setup.dmPaperWidth = 1000;
    setup.dmPaperLength = 1500;
    setup.dmOrientation = 0;
    setup.dmCopies = 0;
    ApplyPrinterSetup(setup, printer);
    // Qt keeps the page size apart from the orientation, so the width is still 1000 tenths, or 100
    // millimetres, although the page lies in landscape. The tolerance allows for conversion
    // between units.
    const QSizeF paper = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
    EXPECT_NEAR(paper.width(), 100.0, 0.5);
    EXPECT_NEAR(paper.height(), 150.0, 0.5);
    // Orientation 0 and copies 0 were ignored, so landscape and two copies remain from the first
    // call.
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.copyCount(), 2);
}

// --- Captions -------------------------------------------------------------------

TEST(WindowCaptions, MenuItemsActionsAndTheirLetters)
{
    // The actions lie two menus deep, so a full path has three parts and a full letter path three
    // letters.
    QMenuBar bar;
    QMenu *program = bar.addMenu(u"&Programma"_s);
    QMenu *system = program->addMenu(u"&Systeembeheer"_s);
    QAction *backup = system->addAction(u"&Backup maken..."_s);
    QAction *font = system->addAction(u"L&ettertype Muteervenster..."_s);
    QAction *noAmp = system->addAction(u"  info"_s);

    // The number says how many levels to take, counted from the action upwards; 9 is more than
    // there are and simply gives the whole path. The "&" and the closing dots are removed.
    EXPECT_EQ(MenuCaptionPath(font, 1), u"Lettertype Muteervenster"_s);
    EXPECT_EQ(MenuCaptionPath(font, 2), u"Systeembeheer - Lettertype Muteervenster"_s);
    EXPECT_EQ(MenuCaptionPath(font, 9), u"Programma - Systeembeheer - Lettertype Muteervenster"_s);
    EXPECT_EQ(AcceleratorPath(backup), u"PSB"_s);
    // The letter is the one after the "&", not the first: "L&ettertype" gives E, put in upper
    // case.
    EXPECT_EQ(AcceleratorPath(font), u"PSE"_s);
    EXPECT_EQ(AcceleratorPath(noAmp), u"PSi"_s); // first character, not upper-cased
    EXPECT_EQ(MenuCaptionPath(nullptr, 1), QString());
    EXPECT_EQ(AcceleratorPath(nullptr), QString());

    // The main window names an action through its bar: hint or caption
    // without "&", letters of the path through the bar.
    backup->setStatusTip(u"Backup maken van de gegevens"_s);
    EXPECT_EQ(BuildWindowCaption(backup, 1, &bar), u"Backup maken van de gegevens  - [PSB]"_s);
    backup->setStatusTip(QString());
    EXPECT_EQ(BuildWindowCaption(backup, 1, &bar), u"Backup maken...  - [PSB]"_s);
    // Without a bar the caption comes without the closing dots, while the bar variant above keeps
    // them. The letters are the same either way.
    EXPECT_EQ(BuildWindowCaption(backup, 1, nullptr), u"Backup maken  - [PSB]"_s);

    // An action outside any menu still has a caption, but no path through the bar, so the brackets
    // stay empty in spite of its own "&".
    QAction loose(u"&Losse actie"_s);
    EXPECT_EQ(MenuCaptionPath(&loose, 1), u"Losse actie"_s);
    EXPECT_EQ(BuildWindowCaption(&loose, 1, &bar), u"Losse actie  - []"_s);
}

// --- Windows --------------------------------------------------------------------

TEST(IsChildFormOf, FindsOwnedAndMdiWindowsUntilClosedOrFreed)
{
    QMdiArea main;
    main.resize(600, 400);
    // The window flag makes this a separate window although it has a parent; plainChild below has
    // the same parent without the flag and doesn't count.
    auto *owned = new QWidget(&main, Qt::Window);
    auto *inner = new QWidget;
    // The area wraps the widget in a subwindow, and both the wrapper and its content must be
    // recognised.
    QMdiSubWindow *sub = main.addSubWindow(inner);
    auto *plainChild = new QWidget(&main);
    QWidget stranger;

    EXPECT_FALSE(IsChildFormOf(&main, nullptr));
    EXPECT_TRUE(IsChildFormOf(&main, owned));
    EXPECT_TRUE(IsChildFormOf(&main, inner));
    EXPECT_TRUE(IsChildFormOf(&main, sub));
    EXPECT_FALSE(IsChildFormOf(&main, plainChild)); // a control, not a window
    EXPECT_FALSE(IsChildFormOf(&main, &stranger));

    // The window still exists and still has its parent; the mark alone must take it off the list.
    MarkFormClosed(owned);
    EXPECT_FALSE(IsChildFormOf(&main, owned));

    // Deleting the subwindow deletes its content too, so this pointer dangles. It may only be
    // compared with the addresses of living windows and never followed.
    const QWidget *freed = inner;
    delete sub;
    EXPECT_FALSE(IsChildFormOf(&main, freed));
}

TEST(IsChildFormOf, AMainWindowOwnsTheChildrenOfItsCentralMdiArea)
{
    QMainWindow main;
    auto *area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(640, 480);
    // Shown first, because the area gets its size from the layout of the main window.
    main.show();
    auto *inner = new QWidget;
    area->addSubWindow(inner)->show();
    EXPECT_TRUE(IsChildFormOf(&main, inner));
    EXPECT_TRUE(IsChildFormOf(area, inner));

    int width = 0;
    int height = 0;
    GetWorkAreaSize(&main, false, 0, width, height);
    // For a main window the measure is the viewport of its MDI area, not the main window itself,
    // less 4 pixels each way.
    EXPECT_EQ(width, area->viewport()->width() - 4);
    EXPECT_EQ(height, area->viewport()->height() - 4);
}

// While the program starts, windows are made before the main window is on
// the screen: its area has no size yet, and the screen stands for it.
TEST(WorkArea, AMainWindowNotYetShownGivesItsScreen)
{
    QMainWindow main;
    main.setCentralWidget(new QMdiArea);
    int width = 0;
    int height = 0;
    GetWorkAreaSize(&main, false, 0, width, height);
    // This is the full screen size, not the part left free by task bars.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(width, screen.width() - 4);
    EXPECT_EQ(height, screen.height() - 4);
}

TEST(WorkArea, ClientLessFourAndTheBar)
{
    QWidget owner;
    owner.resize(500, 300);
    int width = 0;
    int height = 0;
    // The bar height is passed but not used while the flag is false: 300 less 4 is 296. With the
    // flag set, the 32 come off as well, giving 264.
    GetWorkAreaSize(&owner, false, 32, width, height);
    EXPECT_EQ(width, 496);
    EXPECT_EQ(height, 296);
    GetWorkAreaSize(&owner, true, 32, width, height);
    EXPECT_EQ(height, 264);
}

TEST(HourglassCursor, GivesBackWhatWasSet)
{
    // The earlier cursor has to be kept and handed back. Here there was none, so after restoring
    // no override may be left.
    const QCursor previous = SetHourglassCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    RestoreCursor(previous);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

namespace {

// A window as ours are: its controls placed by hand, no layout, so the size
// it proposes for itself is tiny.
QMdiSubWindow *AddPlacedWindow(QMdiArea &area, const QSize &size)
{
    // No deletes are needed: the area owns the subwindow, and that owns the content with its
    // field.
    auto *content = new QWidget;
    auto *field = new QWidget(content);
    field->setGeometry(10, 10, size.width() - 40, 20);
    QMdiSubWindow *window = area.addSubWindow(content);
    window->resize(size);
    window->show();
    return window;
}

} // namespace

TEST(CascadeSubWindows, EveryWindowKeepsItsSizeAndGoesOneTitleBarLower)
{
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    // Three different sizes, so a cascade that gave all windows one size would fail.
    const std::vector<QSize> sizes{{520, 400}, {300, 250}, {640, 480}};
    std::vector<QMdiSubWindow *> windows;
    for (const QSize &size : sizes) {
        windows.push_back(AddPlacedWindow(area, size));
    }
    QApplication::processEvents();
    // The middle window is made active, so the order in the cascade can't be mistaken for the
    // order of creation.
    area.setActiveSubWindow(windows[1]);
    CascadeSubWindows(&area);
    QApplication::processEvents();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(windows[i]->size(), sizes[i]) << "window " << i;
    }
    // The active window ends on top of the cascade, the others step down
    // below it, each caption in view.
    EXPECT_EQ(area.activeSubWindow(), windows[1]);
    // Stacking order runs from the bottom window to the top one, so the active window is last.
    const QList<QMdiSubWindow *> stacked = area.subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(stacked.size(), 3);
    EXPECT_EQ(stacked.last(), windows[1]);
    for (int i = 1; i < stacked.size(); ++i) {
        // Each window must lie equally far right of and below the one under it, starting from the
        // area's corner.
        const QPoint step = stacked[i]->pos() - stacked[i - 1]->pos();
        EXPECT_GT(step.y(), 10) << i;
        EXPECT_EQ(step.x(), step.y()) << i;
    }
    EXPECT_EQ(stacked.first()->pos(), QPoint(0, 0));

    // A window larger than the area is made to fit, not left hanging out.
    QMdiSubWindow *large = AddPlacedWindow(area, {1400, 900});
    CascadeSubWindows(&area);
    QApplication::processEvents();
    EXPECT_LE(large->geometry().right(), area.viewport()->width());
    EXPECT_LE(large->geometry().bottom(), area.viewport()->height());
    // The lower limit makes sure that fitting doesn't shrink the window to its tiny proposed size.
    EXPECT_GT(large->width(), 500);
}

// A window larger than the screen or past its edge opens inside the work
// area, its frame included, also when its controls ask for more room; a
// place the user gives it afterwards is his.
TEST(KeepInWorkArea, TheFrameStandsInsideTheWorkAreaAndAMoveOfTheUserStays)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // A minimum of zero means the control asks for no room; otherwise the layout passes its demand
    // on to the window.
    struct TCase {
        const char *name;
        QPoint at;
        QSize size;
        QSize minimum;
    };
    // In the first case 300 by 200 starts 100 pixels before the corner and so hangs out on two
    // sides; the last starts 50 pixels too far left and 40 too high.
    for (const TCase &c : {TCase{"past the right and bottom edges", work.bottomRight() - QPoint(100, 100), {300, 200}, {0, 0}},
             TCase{"larger than the screen", work.topLeft(), work.size() + QSize(200, 100), {0, 0}},
             TCase{"controls wider than the screen", {0, 0}, {400, 300}, {work.width() + 50, 100}},
             TCase{"above and left of it", work.topLeft() - QPoint(50, 40), {300, 200}, {0, 0}}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *control = new QWidget(&window);
        control->setMinimumSize(c.minimum);
        layout->addWidget(control);
        window.move(c.at);
        window.resize(c.size);
        // The call comes before show, when the real frame isn't known yet, so the result is judged
        // after the events have run.
        KeepInWorkArea(&window);
        window.show();
        QApplication::processEvents();
        EXPECT_TRUE(work.contains(window.frameGeometry()))
            << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
            << window.frameGeometry().width() << "x" << window.frameGeometry().height();
        // Where the control demands more than the screen, the requested size is no measure and
        // only containment is checked.
        if (c.minimum.width() == 0) {
            // A window that fits keeps its size; a larger one gets the work area less its frame,
            // which is the difference between the frame geometry and the window size.
            EXPECT_EQ(window.size(), c.size.boundedTo(work.size() - (window.frameGeometry().size() - window.size())));
        }

        // Only about 20 pixels of the width remain on the work area here, so a helper that
        // corrected every move would pull the window back and fail.
        window.move(work.right() - 20, work.top() + 10);
        QApplication::processEvents();
        EXPECT_EQ(window.pos(), QPoint(work.right() - 20, work.top() + 10));
    }
}
