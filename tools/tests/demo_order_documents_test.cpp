// The documents of an order in the demo data directory, offscreen, on the
// directory "make run" makes (Kalvor32 --create-data, then plonix_make_demo),
// with the order and lines windows and the print jobs the main program
// installs: the delivery-note preview of a printed order shows its letters,
// a new order's letters print and number its line, every document button of
// the order window gives its document on screen and as PDF, and a window
// that only shows an order writes nothing.
//
// The printer of these tests is a PDF file: the output stage's device
// factory writes every printer document into it.

#include "core/app_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "logistics/ui/delivery_note_print_job_window.h"
#include "orders/order.h"
#include "orders/order_lines_actions.h"
#include "orders/ui/delivery_docket_documents.h"
#include "orders/ui/order_header_invoice.h"
#include "orders/ui/order_header_window.h"
#include "orders/ui/order_lines_actions_binding.h"
#include "orders/ui/order_lines_window.h"
#include "printing/engine/output_stage.h"
#include "printing/engine/script_file.h"
#include "printing/jobs/general_document.h"
#include "printing/ui/preview_panel.h"
#include "testing/build_paths.h"
#include "testing/data_directory.h"
#include "tools/tests/demo_session.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTemporaryDir>

#include <QTest>

#include <gtest/gtest.h>
#include <set>
#include <map>
#include <optional>
#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace lf = order_line_fields;

namespace {

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString PdfText(const QString &file, int page = 0)
{
    QProcess process;
    QStringList arguments { u"-layout"_s };
    if (page > 0) {
        arguments << u"-f"_s << QString::number(page) << u"-l"_s << QString::number(page);
    }
    process.start(u"pdftotext"_s, arguments << file << u"-"_s);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The texts of one page of a print-script file, one line each. The file
// stays: a script file object deletes the file it names when it goes.
QString ScriptPageText(const QString &fileName, int page)
{
    TAfdrukScriptFile file;
    file.SetFileName(fileName);
    QStringList records;
    const bool read = file.Open(u"R"_s) && file.ReadPage(page, records);
    file.Close(false);
    file.SetFileName(QString());
    if (!read) {
        return QString();
    }
    QStringList texts;
    for (const QString &record : records) {
        const QString kind = record.mid(3, 2);
        if (kind == QLatin1String("LT") || kind == QLatin1String("RT")
            || kind == QLatin1String("CT")) {
            texts << record.mid(19).trimmed();
        }
    }
    return texts.join(QLatin1Char('\n'));
}

// The dark pixels of a page image.
int Ink(const QImage &page)
{
    int dark = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return dark;
}

class DemoOrderDocumentsTest : public TDemoSessionTest {
protected:
    DemoOrderDocumentsTest() : TDemoSessionTest(u"/tmp/plonix-docs-XXXXXX"_s) {}

    void SetUp() override
    {
        TDemoSessionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        CurrentLocationCode = u"    1"_s;
        // The windows and jobs behind the order window's buttons, as the
        // main program binds them.
        OrderWindowHooks() = TOrderWindowHooks();
        BindOrderLinesWindow();
        BindDeliveryDocketPrint();
        BindOrderHeaderInvoice();
        InstallDeliveryNoteJobWindows();
        m_printed = m_root.path() + u"/printer.pdf"_s;
        TDrkrOutput::SetDeviceFactory([this, printed = m_printed](QObject *, const TStrList &, bool,
                                          int outputKind) -> std::unique_ptr<TOutputDevice> {
            if (outputKind <= 1) {
                return nullptr;
            }
            m_printedName = TDrkrOutput::DocumentNameOfSetup();
            return std::make_unique<TPdfOutputDevice>(printed);
        });
        m_main.resize(1400, 900);
        m_main.show();
    }
    void TearDown() override
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(widget)) {
                window->close();
            }
        }
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *lines = dynamic_cast<TAlgTbl *>(window->Werker)) {
                    lines->Modified = false;
                }
            }
        }
        m_main.closeAllSubWindows();
        Settle();
        TDrkrOutput::SetDeviceFactory({});
        OrderWindowHooks() = TOrderWindowHooks();
        order_lines::DeliveryNoteJobHook() = {};
        TOrdrTbl::OrderLinesStoreHook() = {};
        CurrentLocationCode.clear();
        TDemoSessionTest::TearDown();
    }

    // The order window as the main menu opens it, with the order typed in
    // (an empty number starts a new order).
    TOrdkMut *OpenOrder(const QString &number)
    {
        QPointer<TAlgChldVen> window = OpenWorkerWindow<TOrdkMut>(&m_main, &m_main, 0, 0,
            TableIdORDER, 0, u"Aanvoerbrieven"_s, QStringList { QString() }, 3, TOnChosen());
        if (!window) {
            return nullptr;
        }
        auto *header = static_cast<TOrdkMut *>(window->Werker);
        Enter(*header, 2, number);
        Settle();
        return header;
    }
    // Types the value into the header field and presses Enter.
    static void Enter(TOrdkMut &worker, int field, const QString &text)
    {
        worker.EnterField(field);
        worker.SetFieldText(field, text);
        const int next = worker.FieldExit(field, 1);
        if (worker.Model().IsPosition(next)) {
            worker.EnterField(worker.Model().FieldAt(next));
        }
    }
    // "&Regels" of the order window.
    TOrdrTbl *OpenLines(TOrdkMut &header)
    {
        header.LinesButton()->click();
        Settle();
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *lines = dynamic_cast<TOrdrTbl *>(window->Werker)) {
                    return lines;
                }
            }
        }
        return nullptr;
    }
    static void Press(TOrdrTbl &lines, const char *button)
    {
        auto *control = lines.Venster->findChild<QPushButton *>(QString::fromUtf8(button));
        ASSERT_NE(control, nullptr) << button;
        ASSERT_TRUE(control->isVisible()) << button;
        control->click();
        Settle();
    }
    // The print job window of that kind that is open.
    template <class T> static T *OpenJob()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(widget);
                window != nullptr && window->isVisible()) {
                if (auto *job = dynamic_cast<T *>(window->Werker)) {
                    return job;
                }
            }
        }
        return nullptr;
    }
    // Field `field` of every record of the table whose field keyField holds
    // key, in record order.
    static QStringList Column(const QString &table, int keyField, const QString &key, int field)
    {
        TDbfTb records;
        records.SetDatabaseName(DataDirectory);
        records.SetTableName(table + u".DBF"_s);
        records.Open();
        records.SetIndexNr(0);
        QStringList values;
        for (records.First(); !records.Eof(); records.Next()) {
            if (records.GetFieldPadded(keyField) == key) {
                values << records.GetFieldPadded(field).trimmed();
            }
        }
        return values;
    }
    static QString LineKey(const QString &number)
    {
        return u"001"_s + number.trimmed().rightJustified(6);
    }
    // The stored order: its header, lines, carts and sort values.
    QByteArray OrderTables() const
    {
        QByteArray all;
        for (const char *name : { "ORDER.DBF", "ORDREG.DBF", "KARBEL.DBF", "ORDSORT.DBF" }) {
            QFile file(m_data + QLatin1Char('/') + QString::fromUtf8(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
            all += file.readAll();
        }
        return QCryptographicHash::hash(all, QCryptographicHash::Sha256);
    }
    // What the windows showed, with the details of each message.
    QString Shown() const
    {
        QStringList texts;
        for (auto what : { TShownItem::What::MessageWindow, TShownItem::What::GlyphWindow,
                 TShownItem::What::OkBox }) {
            for (const TShownItem &item : m_interaction->Get().ShownOf(what)) {
                texts << item.text
                        + (item.details.isEmpty() ? QString()
                                                  : u": "_s + item.details.join(u"; "_s));
            }
        }
        return texts.join(u" | "_s);
    }

    QString m_printed;
    // The document name the last printer document was set up with.
    QString m_printedName;
    QMdiArea m_main;
};

// Order 1001 was printed when the demo was made: its preview shows those
// letters (it showed a blank page: the preview left out letters printed
// before), with the text drawn on the page, in a window on the screen.
TEST_F(DemoOrderDocumentsTest, PreviewOfAPrintedOrderShowsItsLettersOnTheScreen)
{
    TOrdkMut *header = OpenOrder(u"1001"_s);
    ASSERT_NE(header, nullptr);
    TOrdrTbl *lines = OpenLines(*header);
    ASSERT_NE(lines, nullptr);
    const QStringList letters
        = Column(u"ORDREG"_s, lf::kOrderKey, LineKey(u"1001"_s), lf::kLetterNumber);
    ASSERT_EQ(letters.size(), 3);
    ASSERT_FALSE(letters[0].isEmpty());

    ASSERT_NO_FATAL_FAILURE(Press(*lines, "Afdrukvoorbeeld"));
    auto *job = OpenJob<TAvbrfDrukWindow>();
    ASSERT_NE(job, nullptr) << Shown().toStdString();
    ASSERT_EQ(job->State(), TAlgDruk::PreviewShown) << Shown().toStdString();
    TScrptFilShwPanel *preview = job->Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    // The pages stand over the whole work panel, its busy text included.
    ASSERT_NE(preview->parentWidget(), nullptr);
    EXPECT_EQ(preview->geometry(), preview->parentWidget()->rect());
    EXPECT_EQ(preview->PageCount(), 3);
    // The pages the PDF of the demo's print got, one letter each.
    const QString printed = PdfText(m_root.path() + u"/Afdrukken/Aanvoerbrieven order 1001.pdf"_s);
    for (int page = 1; page <= 3; ++page) {
        const QString text = ScriptPageText(preview->HeldFileName(), page);
        EXPECT_TRUE(text.contains(u"Briefnummer"_s) && text.contains(letters[page - 1]))
            << text.toStdString();
        EXPECT_TRUE(printed.contains(letters[page - 1])) << printed.toStdString();
    }
    // The page shown carries the letter's text, not only the page's edge.
    QImage blank(preview->Bitmap(0).size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    QPainter(&blank).drawRect(0, 0, blank.width() - 1, blank.height() - 1);
    EXPECT_GT(Ink(preview->Bitmap(0)), Ink(blank) + 1000);

    const QRect screen = job->Venster->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(job->Venster->frameGeometry()))
        << job->Venster->frameGeometry().width() << "x" << job->Venster->frameGeometry().height()
        << " on " << screen.width() << "x" << screen.height();
}

// The preview of order 1001 paged through with Page Down from its first
// page to its last shows the pages a copy print of the same order gives,
// one letter each with its own total, in the same order.
TEST_F(DemoOrderDocumentsTest, EveryPageOfThePrintIsAPageOfThePreviewAsPrinted)
{
    TOrdkMut *header = OpenOrder(u"1001"_s);
    ASSERT_NE(header, nullptr);
    TOrdrTbl *lines = OpenLines(*header);
    ASSERT_NE(lines, nullptr);
    ASSERT_NO_FATAL_FAILURE(Press(*lines, "Afdrukvoorbeeld"));
    auto *job = OpenJob<TAvbrfDrukWindow>();
    ASSERT_NE(job, nullptr) << Shown().toStdString();
    TScrptFilShwPanel *preview = job->Preview();
    ASSERT_NE(preview, nullptr);
    std::set<int> seen;
    for (int step = 0; step < 20; ++step) {
        seen.insert(preview->PageOf(0));
        if (preview->PageOf(1) > 0 && preview->ImageTop(1) < preview->BoxHeight()) {
            seen.insert(preview->PageOf(1));
        }
        QTest::keyClick(preview, Qt::Key_PageDown);
        Settle();
    }
    const QString script = preview->HeldFileName();
    QStringList shown;
    for (int page : seen) {
        shown << ScriptPageText(script, page).simplified();
    }

    // The same letters once more, as a copy on the printer (a PDF here),
    // from the output menu of the delivery notes of the order.
    const QStringList answers = job->Answers();
    QTest::keyClick(preview, Qt::Key_Escape);
    Settle();
    ASSERT_EQ(OpenJob<TAvbrfDrukWindow>(), nullptr);
    TStrList answerList;
    for (const QString &answer : answers) {
        answerList.Add(answer);
    }
    ASSERT_TRUE(OpenDeliveryNotePrintJob(lines->Venster.data(), avbrf_mode::kMenu, { u"001  1001"_s }, answerList,
        u"Aanvoerbrieven"_s));
    Settle();
    auto *copy = OpenJob<TAvbrfDrukWindow>();
    ASSERT_NE(copy, nullptr) << Shown().toStdString();
    ASSERT_EQ(copy->State(), TAlgDruk::MenuShown);
    copy->DoeAfdruk(kAvbrfCopy);
    Settle();
    // The printer's job (and a file the user prints it to) names the order.
    EXPECT_EQ(m_printedName, u"Aanvoerbrieven order 1001"_s);
    const QString printed = PdfText(m_printed);
    const int pages = int(printed.count(QLatin1Char('\f')));
    ASSERT_EQ(pages, 3) << printed.toStdString();
    ASSERT_EQ(int(shown.size()), pages);
    const QStringList letters
        = Column(u"ORDREG"_s, lf::kOrderKey, LineKey(u"1001"_s), lf::kLetterNumber);
    const QStringList totals = { u"Totaal fust 40"_s, u"Totaal fust 40"_s, u"Totaal fust 60"_s };
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QString paper = PdfText(m_printed, page).simplified();
        const QString screen = shown[page - 1];
        for (int other = 1; other <= pages; ++other) {
            const QString letter = u"Briefnummer "_s + letters[other - 1];
            EXPECT_EQ(paper.contains(letter), other == page) << paper.toStdString();
            EXPECT_EQ(screen.contains(letters[other - 1]), other == page) << screen.toStdString();
        }
        EXPECT_TRUE(paper.contains(totals[page - 1])) << paper.toStdString();
        EXPECT_TRUE(screen.contains(totals[page - 1])) << screen.toStdString();
    }
}

// "Afdrukvoorbeeld" of the lines window only looks: Esc in the preview
// closes the job, and the lines window of the order is the active window
// again with the keys (the output menu came back in the preview's place, a
// window of its own that stayed over the order window).
TEST_F(DemoOrderDocumentsTest, ClosingThePreviewOfTheLinesWindowGivesTheOrderWindowBack)
{
    TOrdkMut *header = OpenOrder(u"1001"_s);
    ASSERT_NE(header, nullptr);
    TOrdrTbl *lines = OpenLines(*header);
    ASSERT_NE(lines, nullptr);
    QPointer<TAlgChldVen> linesWindow = lines->Venster.data();
    ASSERT_NO_FATAL_FAILURE(Press(*lines, "Afdrukvoorbeeld"));
    auto *job = OpenJob<TAvbrfDrukWindow>();
    ASSERT_NE(job, nullptr) << Shown().toStdString();
    ASSERT_EQ(job->State(), TAlgDruk::PreviewShown);
    QPointer<TAlgChldVen> jobWindow = job->Venster.data();
    QTest::keyClick(job->Preview(), Qt::Key_Escape);
    Settle();

    EXPECT_TRUE(jobWindow.isNull() || !jobWindow->isVisible());
    EXPECT_EQ(OpenJob<TAvbrfDrukWindow>(), nullptr);
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(widget != &m_main && widget->isVisible() && qobject_cast<TAlgChldVen *>(widget) != nullptr)
            << widget->windowTitle().toStdString() << " stands over the order window";
    }
    ASSERT_FALSE(linesWindow.isNull());
    EXPECT_EQ(QApplication::activeWindow(), &m_main);
    ASSERT_NE(m_main.activeSubWindow(), nullptr);
    EXPECT_EQ(m_main.activeSubWindow()->widget(), linesWindow.data());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(linesWindow->isAncestorOf(QApplication::focusWidget()));
}

// The preview of order 1001 as a clerk reads it: the wheel, the arrow and
// page keys and the scroll bar's thumb take her over all three pages of the
// print, one below the other; a page in view stays the page it is, and
// moves by just as much as the view scrolls (the preview showed two pages
// and drew page 3 into the place of page 2 while it was looked at).
TEST_F(DemoOrderDocumentsTest, ThePreviewShowsEveryPageOfThePrintAndNoPageChangesInView)
{
    TOrdkMut *header = OpenOrder(u"1001"_s);
    ASSERT_NE(header, nullptr);
    TOrdrTbl *lines = OpenLines(*header);
    ASSERT_NE(lines, nullptr);
    ASSERT_NO_FATAL_FAILURE(Press(*lines, "Afdrukvoorbeeld"));
    auto *job = OpenJob<TAvbrfDrukWindow>();
    ASSERT_NE(job, nullptr) << Shown().toStdString();
    TScrptFilShwPanel *preview = job->Preview();
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->PageCount(), 3);
    const int pageStep = preview->ImageHeight() + preview->Margin();

    // The pages in view: page number, its top in the view, its drawing.
    struct TShownPage {
        int top;
        QByteArray drawing;
    };
    auto inView = [preview] {
        std::map<int, TShownPage> pages;
        for (int image = 0; image < 2; ++image) {
            const int top = preview->ImageTop(image);
            if (preview->PageOf(image) > 0 && preview->ImageVisible(image) && top < preview->BoxHeight()
                && top + preview->ImageHeight() > 0) {
                const QImage &bitmap = preview->Bitmap(image);
                pages[preview->PageOf(image)] = { top,
                    QCryptographicHash::hash(QByteArrayView(bitmap.constBits(), bitmap.sizeInBytes()),
                        QCryptographicHash::Md5) };
            }
        }
        return pages;
    };
    std::map<int, QByteArray> drawings;
    std::set<int> seen;
    auto check = [&](const std::map<int, TShownPage> &before, const char *step) {
        const auto after = inView();
        ASSERT_FALSE(after.empty()) << step;
        std::optional<int> moved;
        for (const auto &[page, shown] : after) {
            seen.insert(page);
            // Every page keeps its drawing, and its place below the one before.
            if (drawings.count(page) != 0) {
                EXPECT_EQ(drawings[page], shown.drawing) << step << ": page " << page << " was drawn anew";
            }
            drawings[page] = shown.drawing;
            if (after.count(page - 1) != 0) {
                EXPECT_EQ(shown.top - after.at(page - 1).top, pageStep) << step;
            }
            if (before.count(page) != 0) {
                const int delta = shown.top - before.at(page).top;
                if (moved) {
                    EXPECT_EQ(delta, *moved) << step << ": page " << page << " moved apart";
                }
                moved = delta;
            }
        }
    };
    // The wheel down to the end.
    for (int i = 0; i < 60; ++i) {
        const auto before = inView();
        QWheelEvent wheel(QPointF(50, 50), preview->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(preview, &wheel);
        ASSERT_NO_FATAL_FAILURE(check(before, "wheel"));
    }
    EXPECT_EQ(seen, (std::set<int> { 1, 2, 3 }));
    // Home, then the keys.
    QTest::keyClick(preview, Qt::Key_Home);
    seen.clear();
    for (int i = 0; i < 40; ++i) {
        const auto before = inView();
        QTest::keyClick(preview, i % 3 == 0 ? Qt::Key_Down : Qt::Key_PageDown);
        ASSERT_NO_FATAL_FAILURE(check(before, "keys"));
    }
    EXPECT_EQ(seen, (std::set<int> { 1, 2, 3 }));
    // The thumb dragged from the top to the bottom.
    QScrollBar *bar = preview->ScrollBar();
    QTest::keyClick(preview, Qt::Key_Home);
    seen.clear();
    for (int position = 2; position <= bar->maximum() - 2; position += 2) {
        const auto before = inView();
        bar->setSliderPosition(position);
        bar->triggerAction(QAbstractSlider::SliderMove);
        ASSERT_NO_FATAL_FAILURE(check(before, "thumb"));
    }
    EXPECT_EQ(seen, (std::set<int> { 1, 2, 3 }));
}

// Opening order 1001, its lines and their preview and closing them again
// without "Bewaar" leaves the stored order as it was (the preview stored the
// lines first: the order's layers went from 25 to the recomputed 28 and the
// lines got their check marks, without a question).
TEST_F(DemoOrderDocumentsTest, AnOrderOnlyLookedAtStaysAsStored)
{
    const QByteArray before = OrderTables();
    TOrdkMut *header = OpenOrder(u"1001"_s);
    ASSERT_NE(header, nullptr);
    QPointer<TAlgChldVen> headerWindow = header->Venster;
    TOrdrTbl *lines = OpenLines(*header);
    ASSERT_NE(lines, nullptr);
    EXPECT_FALSE(lines->Modified);
    ASSERT_NO_FATAL_FAILURE(Press(*lines, "Afdrukvoorbeeld"));
    ASSERT_NE(OpenJob<TAvbrfDrukWindow>(), nullptr) << Shown().toStdString();
    OpenJob<TAvbrfDrukWindow>()->Venster->close();
    Settle();
    // Esc: the lines window closes as it is.
    lines->Cancel();
    Settle();
    headerWindow->close();
    Settle();
    EXPECT_EQ(m_interaction->Get().ShownOf(TShownItem::What::Question).size(), 0u);
    EXPECT_EQ(OrderTables(), before);
    EXPECT_EQ(Column(u"ORDER"_s, 2, u"  1001"_s, 37), QStringList { u"25"_s });
}

// A new order typed in the windows: "Afdrukken" prints its letter on the
// printer and, after "Ja" to the closing question, numbers its line (it
// closed the window and printed nothing: the line belonged to no
// cultivation location). Printing it again says why nothing more comes out.
TEST_F(DemoOrderDocumentsTest, PrintOfANewOrderPrintsItsLetterAndSaysWhenThereIsNothingLeft)
{
    TOrdkMut *header = OpenOrder(QString());
    ASSERT_NE(header, nullptr);
    const QString number = header->GetFieldText(2).trimmed();
    ASSERT_FALSE(number.isEmpty());
    Enter(*header, 4, u"100"_s);
    Enter(*header, 13, u"FH    N"_s);
    Enter(*header, 14, u"BB"_s);
    Enter(*header, 8, u"4101"_s);
    Enter(*header, 35, u"002"_s);
    TOrdrTbl *lines = OpenLines(*header);
    ASSERT_NE(lines, nullptr) << Shown().toStdString();
    int nextColumn = 0;
    int nextRow = 0;
    auto type = [&](int field, const QString &text) {
        const int column = lines->ColumnOf(field);
        ASSERT_GE(column, 0) << field;
        lines->CurrentColumn = column;
        lines->SetCell(column, 1, text);
        ASSERT_TRUE(lines->CellExit(column, 1, 1, nextColumn, nextRow))
            << field << " " << Shown().toStdString();
    };
    lines->CurrentRow = 1;
    ASSERT_NO_FATAL_FAILURE(type(lf::kKind, u"P"_s));
    ASSERT_NO_FATAL_FAILURE(type(lf::kProductSearchCode, u"ROSA AVALA"_s));
    ASSERT_NO_FATAL_FAILURE(type(lf::kPackages, u"40"_s));
    ASSERT_NO_FATAL_FAILURE(type(lf::kUnitPrice, u"0.35"_s));
    ASSERT_NO_FATAL_FAILURE(type(lf::kFirstCart, u"1"_s));
    lines->Modified = true;

    m_interaction->Get().AddAnswers({ kChoiceFirst });
    QPointer<TAlgChldVen> linesWindow = lines->Venster;
    ASSERT_NO_FATAL_FAILURE(Press(*lines, "Afdrukken"));
    EXPECT_TRUE(linesWindow.isNull() || !linesWindow->isVisible());
    EXPECT_EQ(OpenJob<TAvbrfDrukWindow>(), nullptr) << "the print window closes when the run ends";
    const QStringList letters
        = Column(u"ORDREG"_s, lf::kOrderKey, LineKey(number), lf::kLetterNumber);
    ASSERT_EQ(letters.size(), 1) << Shown().toStdString();
    ASSERT_FALSE(letters[0].isEmpty()) << Shown().toStdString();
    // 40 packages of 10 roses fit one Danish container: one cart, one letter.
    EXPECT_EQ(Column(u"KARBEL"_s, 1, LineKey(number), 7), QStringList { u"40"_s });
    const QString text = PdfText(m_printed);
    EXPECT_TRUE(text.contains(u"Briefnummer "_s + letters[0])) << text.toStdString();
    EXPECT_EQ(text.count(u"Briefnummer"_s), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Rosa Avalanche+ 60cm"_s)) << text.toStdString();

    // Once more: every cart is printed, and the window says so.
    m_interaction->Get().Clear();
    QFile::remove(m_printed);
    lines = OpenLines(*header);
    ASSERT_NE(lines, nullptr);
    ASSERT_NO_FATAL_FAILURE(Press(*lines, "Afdrukken"));
    EXPECT_FALSE(QFile::exists(m_printed));
    EXPECT_TRUE(Shown().contains(u"Er zijn geen aanvoerbrieven afgedrukt.: Order "_s + number
        + u": alle karren zijn al afgedrukt."_s))
        << Shown().toStdString();
}

// "Afleverbon" and "Factuur Afdrukken" of order 1001: each offers its output
// choice ("Formulier AFBON met LayOutcode ALG Niet Gevonden" before the
// demo had the layouts), shows its document on screen and writes it as PDF,
// both naming the order; the choice window closes with the order window.
TEST_F(DemoOrderDocumentsTest, EveryDocumentButtonOfTheOrderWindowGivesItsDocument)
{
    TOrdkMut *header = OpenOrder(u"1001"_s);
    ASSERT_NE(header, nullptr);
    QPointer<TAlgChldVen> headerWindow = header->Venster;
    struct TCase {
        int button;
        const char *title;
    };
    for (const TCase &c : { TCase { TOrdkMut::kDeliveryDocket, "AFLEVERBON" },
             TCase { TOrdkMut::kInvoice, "FACTUUR" } }) {
        SCOPED_TRACE(c.title);
        m_interaction->Get().Clear();
        ASSERT_NE(header->Button(c.button), nullptr);
        header->Button(c.button)->click();
        Settle();
        TDrukAlgemeen *job = OpenJob<TDrukAlgemeen>();
        ASSERT_NE(job, nullptr) << Shown().toStdString();
        ASSERT_EQ(job->State(), TAlgDruk::MenuShown) << Shown().toStdString();

        job->DoeAfdruk(1);
        Settle();
        ASSERT_EQ(job->State(), TAlgDruk::PreviewShown) << Shown().toStdString();
        const QString screen = ScriptPageText(job->Preview()->HeldFileName(), 1);
        EXPECT_TRUE(screen.contains(QString::fromUtf8(c.title))) << screen.toStdString();
        EXPECT_TRUE(screen.contains(u"1001"_s)) << screen.toStdString();
        job->Cancel();
        Settle();
        ASSERT_EQ(job->State(), TAlgDruk::MenuShown);

        const QString pdf = m_root.path() + u"/"_s + QString::fromUtf8(c.title) + u".pdf"_s;
        job->SetPdfFile(pdf);
        job->DoeAfdruk(job->HasMailFaxMenu() ? 5 : 3);
        Settle();
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.title))) << text.toStdString() << Shown().toStdString();
        EXPECT_TRUE(text.contains(u"Ordernummer   1001"_s)
            || text.contains(u"Ordernummer    1001"_s) || text.contains(u"Ordernummer     1001"_s))
            << text.toStdString();
        EXPECT_FALSE(Shown().contains(u"Niet Gevonden"_s)) << Shown().toStdString();
        EXPECT_FALSE(Shown().contains(u"niet ingesteld"_s)) << Shown().toStdString();
    }

    // The choice window of the docket goes when its order window goes.
    header->Button(TOrdkMut::kDeliveryDocket)->click();
    Settle();
    QPointer<TAlgChldVen> choice = OpenJob<TAfBonDruk>() ? OpenJob<TAfBonDruk>()->Venster : nullptr;
    ASSERT_TRUE(choice);
    headerWindow->close();
    Settle();
    EXPECT_TRUE(choice.isNull() || !choice->isVisible());
}

} // namespace
