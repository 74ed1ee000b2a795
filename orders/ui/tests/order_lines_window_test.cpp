// The order lines window offscreen, on a data directory made from the
// default dictionary: it shows the order's lines under its lock, hands the
// cells to its rules, and never drops typed lines when storing is refused.

#include "orders/ui/tests/window_test_support.h"
#include "orders/ui/order_lines_window.h"
#include "orders/ui/order_header_window.h"
#include "orders/ui/colour_legend.h"
#include "orders/ui/photo_finder.h"
#include "orders/ui/order_lines_actions_binding.h"

#include "core/app_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "orders/order.h"
#include "testing/data_directory.h"
#include "windows/table_browse_model.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/record_selection.h"

#include "core/app_services.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTest>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace lf = order_line_fields;
constexpr int of_template = order_fields::kTemplateNumber;

namespace {

class OrderLinesWindowTest : public order_window_test::OrderLinesWindowFixture { };

TEST_F(OrderLinesWindowTest, AltAndTheUnderlinedLetterPressTheWindowsButtonNotTheMainMenu)
{
    // The main window's menu bar over the MDI area, as the program has it.
    QWidget frame;
    frame.resize(1400, 950);
    QMenuBar bar(&frame);
    int menuOpened = 0;
    QMenu *sales = bar.addMenu(u"&Verkoop"_s);
    sales->addAction(u"Orders"_s);
    QObject::connect(sales, &QMenu::aboutToShow, [&] { ++menuOpened; });
    m_main.setParent(&frame);
    m_main.move(0, 30);
    const auto detach = qScopeGuard([this] {
        m_main.setParent(nullptr);
        m_main.show();
    });
    frame.show();
    QApplication::setActiveWindow(&frame);

    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    QPushButton *preview = nullptr;
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->text() == u"Afdruk&voorbeeld"_s) {
            preview = button;
        }
    }
    ASSERT_NE(preview, nullptr);
    int pressed = 0;
    QObject::connect(preview, &QPushButton::clicked, [&] { ++pressed; });
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    ASSERT_TRUE(window->isAncestorOf(focus));
    const QString cellBefore = lines->GetCell(lines->CurrentColumn, lines->CurrentRow);

    QTest::keyClick(focus, Qt::Key_V, Qt::AltModifier);
    Settle();
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(menuOpened, 0);
    EXPECT_FALSE(sales->isVisible());
    // The letter is no typing in the cell.
    EXPECT_EQ(lines->GetCell(lines->CurrentColumn, lines->CurrentRow), cellBefore);

    // A letter that no button of the window underlines still opens the menu.
    bar.addMenu(u"&Overzichten"_s)->addAction(u"Lijsten"_s);
    if (QApplication::focusWidget() != nullptr) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    }
    Settle();
    EXPECT_EQ(pressed, 1);
    if (QWidget *popup = QApplication::activePopupWidget()) {
        popup->close();
    }
}

TEST_F(OrderLinesWindowTest, EveryColumnHeaderShowsItsWholeCaption)
{
    // A clock sale at FH on cart type 002 shows the layers, carts and
    // registration-code columns among the others.
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    QStringList cut;
    for (int column = 0; column < lines->ShownColumns; ++column) {
        const QLabel *header = lines->Label(column, 0);
        ASSERT_NE(header, nullptr);
        const int room = header->contentsRect().width() - 2 * header->margin() - header->indent();
        const int needed = header->fontMetrics().horizontalAdvance(header->text());
        if (needed > room) {
            cut << header->text() + u" ("_s + QString::number(needed) + u" > "_s + QString::number(room) + u")"_s;
        }
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u", "_s).toStdString();
}

TEST_F(OrderLinesWindowTest, ShowsTheLinesOfTheOrderUnderItsLockWithTheirTotals)
{
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    const int description = lines->ColumnOf(lf::kDescription);
    ASSERT_GE(description, 0);
    EXPECT_EQ(lines->GetCell(description, 1).trimmed(), u"Roos 1"_s);
    EXPECT_EQ(lines->GetCell(description, 3).trimmed(), u"Roos 3"_s);
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kTotalUnits), lines->FooterRow()).trimmed(), u"60"_s);
    EXPECT_EQ(lines->TripLabelText(), u"Geen rit toegewezen"_s);
    EXPECT_EQ(window->windowTitle(), u"Wijzigingen in Orders 7"_s);

    // A second window on the same order does not open.
    QPointer<TAlgChldVen> second;
    EXPECT_EQ(Open(second), nullptr);
}

TEST_F(OrderLinesWindowTest, CellsGoThroughTheRulesAndARefusedSaveKeepsEverything)
{
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    const int packages = lines->ColumnOf(lf::kPackages);
    lines->CurrentRow = 2;
    lines->SetCell(packages, 2, u"10000"_s);
    int nextColumn = 0;
    int nextRow = 0;
    EXPECT_FALSE(lines->CellExit(packages, 2, 1, nextColumn, nextRow));
    lines->SetCell(packages, 2, u"4"_s);
    EXPECT_TRUE(lines->CellExit(packages, 2, 1, nextColumn, nextRow));
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kTotalUnits), 2).trimmed(), u"40"_s);
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kTotalUnits), lines->FooterRow()).trimmed(), u"80"_s);
    EXPECT_TRUE(lines->Modified);

    // Storing is not in this build: the window stays with its changes.
    lines->Save(1);
    Settle();
    EXPECT_TRUE(window && window->isVisible());
    EXPECT_TRUE(lines->Modified);

    int stored = 0;
    TOrdrTbl::OrderLinesStoreHook() = [&](TOrdrTbl &) {
        ++stored;
        return true;
    };
    lines->Save(1);
    Settle();
    EXPECT_EQ(stored, 1) << m_interaction->Get().MessageTexts().join(u" | "_s).toStdString();
}

TEST_F(OrderLinesWindowTest, TypingAQuantityAndEnterRecomputesTheLine)
{
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    lines->LeaveCell();
    lines->CurrentColumn = lines->ColumnOf(lf::kPackages);
    lines->CurrentRow = 2;
    lines->EnterCell();
    ASSERT_NE(lines->ActiveEditor(), nullptr);
    lines->ActiveEditor()->setText(u"4"_s);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(lines->ActiveEditor(), &press);
    Settle();
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kTotalUnits), 2).trimmed(), u"40"_s);
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kTotalUnits), lines->FooterRow()).trimmed(), u"80"_s);
    EXPECT_EQ(lines->CurrentColumn, lines->ColumnOf(lf::kPackages) + 1);
    EXPECT_TRUE(lines->Modified);
}

TEST_F(OrderLinesWindowTest, ATypedSearchCodeFillsTheLineFromItsProduct)
{
    Add(u"PROD"_s, { { 1, u"   1234"_s }, { 3, u"Roos Avalanche"_s }, { 31, u"AVA"_s } });
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    lines->CurrentRow = 4;
    lines->SetCell(lines->ColumnOf(lf::kKind), 4, u"P"_s);
    lines->SetCell(lines->ColumnOf(lf::kDescription), 4, u"nieuw"_s);
    int nextColumn = 0;
    int nextRow = 0;
    ASSERT_TRUE(lines->CellExit(lines->ColumnOf(lf::kKind), 4, 1, nextColumn, nextRow));
    lines->SetCell(lines->ColumnOf(lf::kProductSearchCode), 4, u"ava"_s);
    ASSERT_TRUE(lines->CellExit(lines->ColumnOf(lf::kProductSearchCode), 4, 1, nextColumn, nextRow));
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kDescription), 4).trimmed(), u"Roos Avalanche"_s);
    EXPECT_EQ(lines->Model().Rows().Read(4).Trimmed(lf::kProduct), u"1234"_s);
    // The description is skipped: the cursor goes two columns on.
    EXPECT_EQ(nextColumn, lines->ColumnOf(lf::kProductSearchCode) + 2);
    // An unknown code is refused.
    lines->SetCell(lines->ColumnOf(lf::kProductSearchCode), 4, u"XYZ"_s);
    EXPECT_FALSE(lines->CellExit(lines->ColumnOf(lf::kProductSearchCode), 4, 1, nextColumn, nextRow));
}

// A blank description asks before a sent line goes; "Nee" must give the line
// its description back, or it would be dropped when the lines are stored.
TEST_F(OrderLinesWindowTest, ADeleteThatIsNotConfirmedPutsTheDescriptionBack)
{
    auto lines = plonix::testing::OpenDataTable(u"ORDREG"_s);
    lines->Edit();
    lines->SetFieldText(57, u"V"_s);
    lines->Post();
    lines.reset();
    m_header[17] = QDate::currentDate().toString(u"dd-MM-yy"_s);
    m_header[20] = QDate::currentDate().toString(u"yyyyMMdd"_s);
    QPointer<TAlgChldVen> window;
    TOrdrTbl *browse = Open(window);
    ASSERT_NE(browse, nullptr);
    const int description = browse->ColumnOf(lf::kDescription);
    browse->SetCell(description, 1, QString());
    m_interaction->Get().AddAnswers({ 1 }); // "Nee"
    int nextColumn = 0;
    int nextRow = 0;
    EXPECT_TRUE(browse->CellExit(description, 1, 1, nextColumn, nextRow));
    EXPECT_EQ(browse->GetCell(description, 1).trimmed(), u"Roos 1"_s);
    EXPECT_EQ(m_interaction->Get().ShownOf(TShownItem::What::Question).size(), 1u);

    m_interaction->Get().AddAnswers({ 2 }); // "Ja"
    browse->SetCell(description, 1, QString());
    EXPECT_TRUE(browse->CellExit(description, 1, 1, nextColumn, nextRow));
    EXPECT_EQ(browse->GetCell(description, 1).trimmed(), u""_s);
}

// The characteristics hang on the stored line: the window stores its lines
// (without the check of the mandatory characteristics) before it opens them.
TEST_F(OrderLinesWindowTest, TheSortCharacteristicsOpenOnceTheLinesAreStored)
{
    Add(u"PROD"_s, { { 1, u"   1234"_s }, { 3, u"Roos Avalanche"_s }, { 31, u"AVA"_s } });
    auto lines = plonix::testing::OpenDataTable(u"ORDREG"_s);
    lines->Edit();
    lines->SetFieldText(6, u"    1234"_s);
    lines->SetFieldText(7, u"AVA"_s);
    lines->Post();
    lines.reset();
    QPointer<TAlgChldVen> window;
    TOrdrTbl *browse = Open(window);
    ASSERT_NE(browse, nullptr);
    const int windows = int(m_main.subWindowList().size());
    // Lines the checks refuse are not stored, and nothing opens.
    EXPECT_TRUE(browse->CellSearch(browse->ColumnOf(lf::kSortCount), 1, 2));
    Settle();
    EXPECT_EQ(int(m_main.subWindowList().size()), windows);
    CompleteLines(*browse);
    EXPECT_TRUE(browse->CellSearch(browse->ColumnOf(lf::kSortCount), 1, 2));
    Settle();
    ASSERT_EQ(int(m_main.subWindowList().size()), windows + 1);
    EXPECT_FALSE(browse->Modified);
    // Without a product there is nothing to open.
    EXPECT_FALSE(browse->CellSearch(browse->ColumnOf(lf::kSortCount), 2, 2));
    // Closing the lines closes the characteristics window with them.
    window->close();
    Settle();
    EXPECT_EQ(int(m_main.subWindowList().size()), windows - 1);
}

TEST_F(OrderLinesWindowTest, ThePhotoOfTheLineComesFromTheImageServer)
{
    const QString image = m_dir.Root() + u"/roos.png"_s;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(image, "PNG"));
    QStringList requests;
    SetImageServerExchange([&](const QString &request, bool, bool) {
        requests << request;
        return QString(u"<FOTOINFO><FOTOPAD>"_s + image + u"</FOTOPAD></FOTOINFO>"_s);
    });
    auto lines = plonix::testing::OpenDataTable(u"ORDREG"_s);
    lines->Edit();
    lines->SetFieldText(70, u"           12"_s);
    lines->Post();
    lines.reset();
    QPointer<TAlgChldVen> window;
    TOrdrTbl *browse = Open(window);
    SetImageServerExchange({});
    ASSERT_NE(browse, nullptr);
    ASSERT_NE(browse->PhotoLabel(), nullptr);
    EXPECT_EQ(browse->ShownPhotoPath(), image);
    EXPECT_FALSE(browse->PhotoLabel()->pixmap().isNull());
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_TRUE(requests.first().contains(u"<FOTOID>12</FOTOID>"_s));
}

// Tab in the photo column has the image server make a new photo, F2 looks
// up the existing one; the number the server gives becomes the cell.
TEST_F(OrderLinesWindowTest, TabMakesANewPhotoAndF2LooksOneUp)
{
    struct TAsked {
        bool lookUp, make;
    };
    std::vector<TAsked> asked;
    QString reply = u"<FOTOINFO><FOTOID>77</FOTOID></FOTOINFO>"_s;
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    SetImageServerExchange([&](const QString &request, bool lookUp, bool make) {
        if (!request.contains(u"<FOTOID>"_s)) {
            asked.push_back({ lookUp, make });
        }
        return reply;
    });
    const int photo = lines->ColumnOf(lf::kPhoto);
    ASSERT_GE(photo, 0);
    lines->LeaveCell();
    lines->CurrentColumn = photo;
    lines->CurrentRow = 1;
    lines->EnterCell();
    lines->CellSearch(photo, 1, 2);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].lookUp);
    EXPECT_TRUE(asked[0].make);
    EXPECT_EQ(lines->GetCell(photo, 1).trimmed(), u"77"_s);

    reply = u"<FOTOINFO><FOTOID>78</FOTOID></FOTOINFO>"_s;
    lines->LeaveCell();
    lines->CurrentColumn = photo;
    lines->CurrentRow = 2;
    lines->EnterCell();
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    EXPECT_TRUE(lines->EditorKeyDown(&f2));
    SetImageServerExchange({});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].lookUp);
    EXPECT_FALSE(asked[1].make);
    EXPECT_EQ(lines->GetCell(photo, 2).trimmed(), u"78"_s);
}

// Without the image server, Tab in the photo column offers the photos of
// the line's product in the finder; the one clicked becomes the line's
// photo number. A line whose product has no photos says the server is not
// there.
TEST_F(OrderLinesWindowTest, WithoutTheImageServerThePhotoFinderOffersTheProductsPhotos)
{
    const QString folder = m_dir.Root() + u"/fotos"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char *name : { "roos.png", "tulp.png" }) {
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::green);
        ASSERT_TRUE(picture.save(folder + u"/"_s + QString::fromUtf8(name), "PNG"));
    }
    {
        auto settings = plonix::testing::OpenDataTable(u"INSTEL"_s);
        settings->First();
        settings->Edit();
        settings->SetFieldText(52, folder);
        settings->Post();
    }
    const int numberWidth = plonix::testing::OpenDataTable(u"FOTO"_s)->FieldSize(1);
    Add(u"FOTO"_s, { { 1, Number(12, numberWidth) }, { 2, u"Roos"_s }, { 3, u"roos.png"_s } });
    Add(u"FOTO"_s, { { 1, Number(13, numberWidth) }, { 2, u"Tulp"_s }, { 3, u"tulp.png"_s } });
    Add(u"PROD"_s, { { 1, u"   1234"_s }, { 3, u"Roos Avalanche"_s }, { 31, u"AVA"_s }, { 71, u"12"_s },
                     { 88, u"13"_s } });
    Add(u"PROD"_s, { { 1, u"   1235"_s }, { 3, u"Roos Oud"_s }, { 31, u"OUD"_s } });
    {
        auto stored = plonix::testing::OpenDataTable(u"ORDREG"_s);
        stored->First();
        stored->Edit();
        stored->SetFieldText(6, u"    1234"_s);
        stored->Post();
        stored->Next();
        stored->Edit();
        stored->SetFieldText(6, u"    1235"_s);
        stored->Post();
    }
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    const int photo = lines->ColumnOf(lf::kPhoto);
    ASSERT_GE(photo, 0);
    lines->LeaveCell();
    lines->CurrentColumn = photo;
    lines->CurrentRow = 1;
    EXPECT_TRUE(lines->CellSearch(photo, 1, 2));
    TFotoZoeker *finder = lines->PhotoFinder();
    ASSERT_NE(finder, nullptr);
    EXPECT_EQ(finder->windowTitle(), u"Productfoto's"_s);
    // The product's photo numbers in its order: 71, 87, 88, ...
    EXPECT_TRUE(finder->Panel(0)->isEnabled());
    EXPECT_FALSE(finder->Panel(1)->isEnabled());
    EXPECT_TRUE(finder->Panel(2)->isEnabled());
    EXPECT_FALSE(finder->Choose(1));
    finder->Panel(2)->click();
    Settle();
    EXPECT_FALSE(lines->PhotoFinder());
    EXPECT_EQ(lines->GetCell(photo, 1).trimmed(), u"13"_s);
    EXPECT_EQ(lines->Model().Rows().Read(1).Trimmed(lf::kPhoto), u"13"_s);
    EXPECT_TRUE(lines->Modified);

    lines->LeaveCell();
    lines->CurrentRow = 2;
    const int shown = int(m_interaction->Get().MessageTexts().size());
    EXPECT_TRUE(lines->CellSearch(photo, 2, 2));
    EXPECT_FALSE(lines->PhotoFinder());
    EXPECT_GT(int(m_interaction->Get().MessageTexts().size()), shown);
    EXPECT_TRUE(lines->GetCell(photo, 2).trimmed().isEmpty());
}

// "[Tab]=Sjabloonregels overnemen": the lines of the header's template order
// are offered in a selection window, and the chosen ones come in at the
// current row in the order chosen, with running cart numbers.
TEST_F(OrderLinesWindowTest, TheTemplatePickInsertsTheChosenLinesAtTheCursor)
{
    Add(u"PROD"_s, { { 1, u"   1234"_s }, { 3, u"Roos Avalanche"_s }, { 31, u"AVA"_s }, { 39, u"J"_s } });
    Add(u"PROD"_s, { { 1, u"   1235"_s }, { 3, u"Roos Oud"_s }, { 31, u"OUD"_s }, { 39, u"N"_s } });
    Add(u"ORDER"_s, { { 1, u"001"_s }, { 2, u"     9"_s }, { 13, u"FH    A"_s }, { 14, u"KLK"_s },
                      { 35, u"002"_s }, { 68, u"J"_s } });
    const auto templateLine = [this](int line, const char *product, const char *description, const char *carts) {
        Add(u"ORDREG"_s, { { 1, u"001     9"_s }, { 2, u"     9"_s }, { 3, QString::number(line).rightJustified(3) },
                           { 4, QString::number(line).rightJustified(3) }, { 6, QString::fromUtf8(product) }, { 9, QString::fromUtf8(description) },
                           { 26, u"P"_s }, { 39, QString::fromUtf8(carts) } });
    };
    templateLine(1, "   1234", "Avalanche groot", "  2");
    templateLine(2, "   1235", "Oud product", "  1");
    templateLine(3, "   1234", "Avalanche klein", "  1");

    // Without a template in the header nothing opens.
    {
        QPointer<TAlgChldVen> window;
        TOrdrTbl *lines = Open(window);
        ASSERT_NE(lines, nullptr);
        EXPECT_FALSE(lines->CellSearch(lines->ColumnOf(lf::kKind), 4, 2));
        EXPECT_FALSE(lines->Helper);
        lines->Modified = false;
        window->close();
        Settle();
    }
    m_header[of_template] = u"     9"_s;
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    lines->CurrentRow = 2;
    lines->CurrentColumn = lines->ColumnOf(lf::kKind);
    ASSERT_TRUE(lines->CellSearch(lines->ColumnOf(lf::kKind), 2, 2));
    ASSERT_TRUE(lines->Helper);
    auto *picker = dynamic_cast<TRcdSlr *>(lines->Helper->Werker);
    ASSERT_NE(picker, nullptr);
    picker->ToggleAll(0);
    picker->Choose();
    Settle();
    const auto description = [lines](int n) { return lines->Model().Rows().Read(n).Trimmed(lf::kDescription); };
    // The inactive product's line is not offered.
    EXPECT_EQ(description(1), u"Roos 1"_s);
    EXPECT_EQ(description(2), u"Avalanche groot"_s);
    EXPECT_EQ(description(3), u"Avalanche klein"_s);
    EXPECT_EQ(description(4), u"Roos 2"_s);
    EXPECT_EQ(description(5), u"Roos 3"_s);
    // Cart numbers run on from the order's last cart (none yet).
    EXPECT_EQ(lines->Model().Rows().Read(2).Trimmed(lf::kFirstCart), u"1"_s);
    EXPECT_EQ(lines->Model().Rows().Read(3).Trimmed(lf::kFirstCart), u"3"_s);
    // The fixture's own lines do not pass the checks, so the store after the
    // insertion is refused: the copied lines stay in the window, changed.
    EXPECT_TRUE(lines->Modified);
}

// The legend below the grid names the row colours; the remainder of a
// divided product line is its extra label, hidden until a partial line is
// current.
TEST_F(OrderLinesWindowTest, TheLegendNamesTheRowColours)
{
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    TColourLegend *legend = lines->Legend();
    ASSERT_NE(legend, nullptr);
    ASSERT_EQ(legend->EntryCount(), 4);
    EXPECT_EQ(legend->EntryText(0), u"= Deelregel"_s);
    EXPECT_EQ(legend->EntryColour(1), TColor(0x000080));
    EXPECT_EQ(legend->EntryText(3), u"= Avbrf verzonden"_s);
    EXPECT_EQ(legend->Text(0)->x() - legend->Square(0)->x(), TColourLegend::kSquare + TColourLegend::kTextGap);
    EXPECT_EQ(legend->Square(1)->x() - legend->Text(0)->geometry().right() - 1, TColourLegend::kEntryGap);
    ASSERT_NE(legend->ExtraLabel(), nullptr);
    EXPECT_TRUE(legend->ExtraLabel()->isHidden());
    // Each square shows its own colour in the window as drawn.
    Settle();
    const QImage picture = window->grab().toImage();
    for (int i = 0; i < legend->EntryCount(); ++i) {
        const QPoint centre = legend->Square(i)->mapTo(window.data(), legend->Square(i)->rect().center());
        const QRgb seen = picture.pixel(centre * picture.devicePixelRatio());
        const auto want = static_cast<unsigned>(legend->EntryColour(i));
        EXPECT_EQ(QColor(seen), QColor(int(want & 0xFF), int((want >> 8) & 0xFF), int((want >> 16) & 0xFF))) << i;
    }
    // Below the footer row, inside the window.
    EXPECT_GT(legend->y(), lines->Scroller->geometry().bottom() - lines->GridRowHeight());
    EXPECT_LE(legend->mapTo(window.data(), QPoint(0, legend->height())).y(), window->height());
}

// What the user sees: the column captions over the grid, the trip label
// whole, the line-information lines below the legend, and the window inside
// the area it lives in (here 1400 pixels wide for far wider columns).
TEST_F(OrderLinesWindowTest, CaptionsTripLabelAndInformationLinesShowUncoveredInsideTheArea)
{
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    lines->EnterCell();
    Settle();
    // The widget the user sees at a point of a control: the control itself.
    const auto uncovered = [&](QWidget *control, QPoint at) {
        return window->childAt(control->mapTo(window.data(), at)) == control;
    };
    const struct {
        int field;
        const char *caption;
    } captions[] = { { lf::kKind, "S" }, { lf::kDescription, "Omschrijving" }, { lf::kTotalUnits, "Stuks" } };
    for (const auto &expected : captions) {
        const int column = lines->ColumnOf(expected.field);
        ASSERT_GE(column, 0) << expected.caption;
        TTblLabel *caption = lines->Label(column, 0);
        EXPECT_EQ(caption->text(), QString::fromUtf8(expected.caption));
        EXPECT_TRUE(caption->isVisible()) << expected.caption;
        EXPECT_TRUE(uncovered(caption, caption->rect().center())) << expected.caption;
    }
    // A caption wider than its column reads from its start (a long
    // caption over a right-aligned number column ran into the one before
    // it). A number column's cells and a caption that fits stay
    // right-aligned.
    const int supplierColumn = lines->ColumnOf(lf::kSupplier);
    TTblLabel *supplier = lines->Label(supplierColumn, 0);
    ASSERT_EQ(supplier->text(), u"Lev."_s);
    ASSERT_TRUE(supplier->RightAligned());
    EXPECT_TRUE(supplier->DrawsRightAligned());
    supplier->setText(u"Leverancier van de partij"_s);
    EXPECT_FALSE(supplier->DrawsRightAligned());
    EXPECT_TRUE(lines->Label(supplierColumn, 1)->DrawsRightAligned());
    EXPECT_TRUE(lines->Label(lines->ColumnOf(lf::kTotalUnits), 0)->DrawsRightAligned());

    TLftRgtLabel *trip = lines->HeadingLabels[1];
    ASSERT_TRUE(trip->isVisible());
    EXPECT_EQ(lines->TripLabelText(), u"Geen rit toegewezen"_s);
    EXPECT_TRUE(uncovered(trip, QPoint(10, trip->height() / 2)));
    EXPECT_TRUE(uncovered(trip, QPoint(10, trip->height() - 2)));

    // The information lines, filled for the current line, below the legend
    // and inside the work panel.
    for (int i = 0; i < 2; ++i) {
        TLftRgtLabel *info = lines->InfoLabel(i);
        ASSERT_TRUE(info->isVisible()) << i;
        EXPECT_GT(info->y(), lines->Legend()->geometry().bottom()) << i;
        EXPECT_LE(info->geometry().bottom(), lines->MainPanel()->height()) << i;
        EXPECT_TRUE(uncovered(info, QPoint(10, info->height() / 2))) << i;
    }
    EXPECT_GE(lines->InfoLabel(1)->y(), lines->InfoLabel(0)->geometry().bottom());

    QMdiSubWindow *frame = window->SubWindow();
    ASSERT_NE(frame, nullptr);
    EXPECT_GE(frame->x(), 0);
    EXPECT_LE(frame->geometry().right(), m_main.viewport()->width() - 1);
    EXPECT_LE(frame->geometry().bottom(), m_main.viewport()->height() - 1);
    // The grid scrolls inside the window instead of widening it.
    EXPECT_LE(lines->Scroller->geometry().right(), lines->MainPanel()->width());
}

TEST_F(OrderLinesWindowTest, ResendIsEnabledOnlyForADeliveryNoteChangedAfterSending)
{
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    auto *resend = window->findChild<QPushButton *>(u"Herzenden"_s);
    ASSERT_NE(resend, nullptr);
    EXPECT_FALSE(resend->isEnabled());
    lines->Model().SetWindowStatus(u"Z"_s);
    lines->EnterCell();
    EXPECT_TRUE(resend->isEnabled());
}

// Moving through the cells: the heading hint of a remark, sort-value or
// sticker-status column tells what the current line holds there, and the
// footer names the line's supplier; on the next line none of it may stay.
TEST_F(OrderLinesWindowTest, TheColumnHintsAndTheFooterFollowTheCurrentLine)
{
    Add(u"SRTKM"_s, { { 1, u"S20"_s }, { 2, u"Steellengte"_s } });
    {
        auto switches = plonix::testing::OpenDataTable(u"PAKKET"_s);
        switches->Edit();
        switches->SetFieldText(20, u"J"_s);
        switches->Post();
        auto stored = plonix::testing::OpenDataTable(u"ORDREG"_s);
        stored->First();
        stored->Edit();
        stored->SetFieldText(lf::kRemark1, u"Extra lang   "_s);
        stored->SetFieldText(lf::kSortCode1, u"S20"_s);
        stored->SetFieldText(lf::kSortValue1, u"060"_s);
        stored->SetFieldText(lf::kSupplier, u"   100"_s);
        stored->SetFieldText(62, u"  10"_s); // all units have a picking sticker
        stored->SetFieldText(64, u"   4"_s); // some have a delivery sticker
        stored->SetFieldText(63, u"   0"_s); // none a cart sticker
        stored->Post();
    }
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    const order_lines::TColumnSet &set = lines->Model().Columns();
    const int remark = lines->ColumnOf(lf::kRemark1);
    const int sortValue = lines->ColumnOf(lf::kSortValue1);
    const int pick = set.ColumnOfKind(order_lines::TColumnKind::PickSticker);
    const int delivery = set.ColumnOfKind(order_lines::TColumnKind::DeliverySticker);
    const int cart = set.ColumnOfKind(order_lines::TColumnKind::CartSticker);
    for (int column : { remark, sortValue, pick, delivery, cart }) {
        ASSERT_GE(column, 0);
        ASSERT_LT(column, set.shown);
    }
    const int description = lines->ColumnOf(lf::kDescription);
    const auto enter = [&](int column, int row) {
        lines->LeaveCell();
        lines->CurrentColumn = column;
        lines->CurrentRow = row;
        lines->EnterCell();
        const QString heading = lines->Label(column, 0)->toolTip();
        EXPECT_EQ(lines->StatusLine()->text(), LongHint(heading));
        return heading;
    };

    struct TCase {
        int column, row;
        QString ends;
    } cases[] = {
        { remark, 1, u" ... (Extra lang)"_s },
        { sortValue, 1, u" ... (S20 - Steellengte)"_s },
        { pick, 1, u"Raapsticker status (Afgedrukt)"_s },
        { delivery, 1, u"Afleversticker status (Incompleet)"_s },
        { cart, 1, u"Karsticker status (niets afgedrukt)"_s },
        { remark, 2, u" ... ()"_s },
        { sortValue, 2, u" ... ( - )"_s },
        { pick, 2, u"Raapsticker status (niets afgedrukt)"_s },
        { remark, 1, u" ... (Extra lang)"_s },
    };
    for (const TCase &c : cases) {
        const QString hint = enter(c.column, c.row);
        EXPECT_TRUE(hint.endsWith(c.ends)) << c.row << ": " << hint.toStdString();
        EXPECT_EQ(hint.count(u" ... ("_s), c.column == pick || c.column == delivery || c.column == cart ? 0 : 1)
            << hint.toStdString();
        if (c.column == pick || c.column == delivery || c.column == cart) {
            EXPECT_EQ(hint, c.ends);
        }
    }

    enter(description, 1);
    EXPECT_EQ(lines->GetCell(description, lines->FooterRow()).trimmed(), u"JANSEN"_s);
    enter(description, 2);
    EXPECT_EQ(lines->GetCell(description, lines->FooterRow()).trimmed(), u""_s);
    // The totals of the footer stay where they are.
    EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kTotalUnits), lines->FooterRow()).trimmed(), u"60"_s);
}

// F1: the auction's input help is for the columns that make the delivery
// note; any other column says so, and an invoice has no help at all.
TEST_F(OrderLinesWindowTest, F1ExplainsAColumnWithoutInputHelp)
{
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    ASSERT_GE(lines->ColumnOf(lf::kPhoto), 0);
    lines->CurrentColumn = lines->ColumnOf(lf::kPhoto);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    EXPECT_TRUE(lines->EditorKeyDown(&f1));
    EXPECT_TRUE(m_interaction->Get().MessageTexts().contains(
        u"De informatie uit deze kolom heeft niet direct invloed op de aanvoerbrief."_s));
    lines->Modified = false;
    window->close();
    Settle();

    m_header[14] = u"FAC"_s;
    TOrdrTbl *invoice = Open(window);
    ASSERT_NE(invoice, nullptr);
    invoice->CurrentColumn = 0;
    EXPECT_TRUE(invoice->EditorKeyDown(&f1));
    EXPECT_TRUE(m_interaction->Get().MessageTexts().contains(
        u"Er is geen invoerhulp beschikbaar bij het maken van een factuur."_s));
}

TEST(LinesWindowPlacement, TheWindowMovesUpByTheInformationPanelAndStaysInTheWorkArea)
{
    struct TCase {
        int top, height, info, area, expected;
    } cases[] = {
        { 100, 400, 30, 900, 68 }, // up by the panel + 2
        { 10, 400, 30, 900, 0 }, // never above 0
        { 600, 400, 30, 900, 495 }, // ends 5 pixels above the bottom
        { 0, 1000, 30, 900, 0 }, // taller than the area: at the top
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(LinesWindowTopAfterMoveUp(c.top, c.height, c.info, c.area), c.expected) << c.top;
    }
}

TEST(LinesWindowButtons, CaptionsWidthsAndVisibilityFollowTheOrderAndTheStation)
{
    const auto names = [](const std::vector<TLinesWindowButton> &buttons) {
        QStringList shown;
        for (const TLinesWindowButton &b : buttons) {
            if (b.shown) {
                shown << b.name;
            }
        }
        return shown.join(QLatin1Char(','));
    };
    TLinesWindowButtonSwitches sw;
    sw.cartLoading = true;
    sw.stickers = true;
    std::vector<TLinesWindowButton> buttons = LinesWindowButtons(sw);
    ASSERT_EQ(buttons.size(), 8u);
    EXPECT_EQ(names(buttons), u"Afdrukken,Belading,Wis regel,Afdrukvoorbeeld,Herzenden,RAK-stickers,Raaplijst,Prognose"_s);
    EXPECT_EQ(buttons[0].caption, u"&Afdrukken"_s);
    EXPECT_DOUBLE_EQ(buttons[3].widthFactor, 1.5);

    sw.printStages = true;
    sw.handHeld = true;
    buttons = LinesWindowButtons(sw);
    EXPECT_EQ(buttons[0].caption, u"&Afdr.+Klrz."_s);
    EXPECT_EQ(buttons[0].name, u"Afdrukken"_s);
    EXPECT_DOUBLE_EQ(buttons[0].widthFactor, 1.5);
    EXPECT_EQ(buttons[3].caption, u"&Voorb"_s);
    EXPECT_DOUBLE_EQ(buttons[3].widthFactor, 0.75);
    EXPECT_EQ(buttons[7].caption, u"&Progn"_s);

    // An invoice: no delivery-note buttons, no preview, resend or forecast.
    TLinesWindowButtonSwitches invoice;
    invoice.invoice = true;
    invoice.cartLoading = true;
    EXPECT_EQ(names(LinesWindowButtons(invoice)), u"Wis regel"_s);
    // A template order prints nothing and loads no carts.
    TLinesWindowButtonSwitches templ;
    templ.templateOrder = true;
    templ.cartLoading = true;
    EXPECT_EQ(names(LinesWindowButtons(templ)), u"Wis regel,Afdrukvoorbeeld,Herzenden,Prognose"_s);
    // Printing not visible for this delivery date; a read-only window only
    // forecasts.
    TLinesWindowButtonSwitches hidden;
    hidden.printVisible = false;
    EXPECT_EQ(names(LinesWindowButtons(hidden)), u"Wis regel,Afdrukvoorbeeld,Herzenden,Prognose"_s);
    hidden.writable = false;
    EXPECT_EQ(names(LinesWindowButtons(hidden)), u"Prognose"_s);
}

} // namespace
