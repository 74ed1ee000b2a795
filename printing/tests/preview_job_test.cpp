// The preview panel on print-script files and the print-job bases: paging
// with two page images, the keys, closing without deleting a lent file, the
// output menus, and a general document printed to the screen, to PDF at once
// (as a batch run does) and returned from the preview to its menu.
//
// A picture of page 1 of the preview is written when PRINTING_PREVIEW_PICTURE
// names a PNG file.

#include "printing/jobs/general_document.h"
#include "printing/ui/preview_panel.h"
#include "printing_test_support.h"
#include "core/fax/fax_sender.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace printing_test;

namespace {

// A script file of n pages, each with its number and a frame.
QString MakeScript(const QString &folder, int pages, double width = 8.27, double height = 11.69)
{
    TAfdrukScriptFile file;
    file.SetFileName(folder + QStringLiteral("/AFDproef.tmp"));
    file.Open(QStringLiteral("W"));
    for (int page = 1; page <= pages; ++page) {
        file.SetPageCounter(page);
        file.WritePageHeader(width, height);
        file.WriteFont(QStringLiteral("Arial,24,Vet"));
        file.WriteText(QStringLiteral("Pagina %1").arg(page), 0, 1, 1);
        file.WriteBox(0.5, 0.5, width - 0.5, height - 0.5, 0.02, 0);
    }
    file.Close(false);
    // The writer deletes its file when it goes; this one is the test's.
    file.SetFileName(QString());
    return folder + QStringLiteral("/AFDproef.tmp");
}

void Press(QWidget *widget, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

class PreviewTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        m_window = std::make_unique<QWidget>();
        m_window->resize(700, 500);
        m_panel = new TScrptFilShwPanel(m_window.get(), [this] { ++m_closeRequests; }, m_window.get());
        m_panel->setGeometry(0, 0, 700, 500);
        m_window->show();
    }
    void TearDown() override
    {
        m_window.reset();
        PrintingTest::TearDown();
    }
    std::unique_ptr<QWidget> m_window;
    TScrptFilShwPanel *m_panel = nullptr;
    int m_closeRequests = 0;
};

TEST_F(PreviewTest, OnePageHidesTheSecondImageAndPagingPastItBeeps)
{
    ASSERT_TRUE(m_panel->StartedCorrectly());
    const QString file = MakeScript(m_dir.Root(), 1);
    ASSERT_TRUE(m_panel->ShowFile(file, false));
    EXPECT_EQ(m_panel->PageCount(), 1);
    EXPECT_EQ(m_panel->PageOf(0), 1);
    EXPECT_FALSE(m_panel->ImageVisible(1));
    // Portrait: the bitmap is 0.88 times the screen width.
    const int screenWidth = QGuiApplication::primaryScreen()->size().width();
    EXPECT_EQ(m_panel->ImageWidth(), int(std::lround(screenWidth * 0.88)));
    if (const QByteArray picture = qgetenv("PRINTING_PREVIEW_PICTURE"); !picture.isEmpty()) {
        m_panel->Bitmap(0).save(QString::fromLocal8Bit(picture));
    }
    // The page text is drawn, the paper around it is white.
    const QImage &page = m_panel->Bitmap(0);
    bool dark = false;
    for (int x = 0; x < page.width() / 3 && !dark; ++x) {
        for (int y = page.height() / 12 - 10; y < page.height() / 12 + 40 && !dark; ++y) {
            dark = qGray(page.pixel(x, y)) < 100;
        }
    }
    EXPECT_TRUE(dark);
    for (int i = 0; i < 200 && m_panel->Beeps() == 0; ++i) {
        Press(m_panel, Qt::Key_PageDown);
    }
    EXPECT_EQ(m_panel->Beeps(), 1);
    const int top = m_panel->ImageTop(0);
    Press(m_panel, Qt::Key_PageDown);
    EXPECT_EQ(m_panel->Beeps(), 2);
    EXPECT_EQ(m_panel->ImageTop(0), top);

    // A longer document in the same panel shows the second image again.
    const QString longer = MakeScript(m_dir.Root() + QStringLiteral("/.."), 3);
    ASSERT_TRUE(m_panel->ShowFile(longer, false));
    EXPECT_TRUE(m_panel->ImageVisible(1));
    EXPECT_EQ(m_panel->PageOf(1), 2);
    QFile::remove(longer);
}

TEST_F(PreviewTest, KeysPageThroughTheDocumentWithTwoImages)
{
    const QString file = MakeScript(m_dir.Root(), 5);
    ASSERT_TRUE(m_panel->ShowFile(file, false));
    Press(m_panel, Qt::Key_End);
    EXPECT_EQ(m_panel->PageOf(0), 4);
    EXPECT_EQ(m_panel->PageOf(1), 5);
    EXPECT_GT(m_panel->ScrollBar()->value(), 190);
    Press(m_panel, Qt::Key_Home);
    EXPECT_EQ(m_panel->PageOf(0), 1);
    EXPECT_EQ(m_panel->PageOf(1), 2);
    EXPECT_EQ(m_panel->ScrollBar()->value(), 0);
    // Up at the top of page 1 beeps and does not move.
    Press(m_panel, Qt::Key_Up);
    EXPECT_EQ(m_panel->Beeps(), 1);
    // Paging down walks the pair on, one page at a time.
    int last = 1;
    for (int i = 0; i < 200 && m_panel->PageOf(0) < 4; ++i) {
        Press(m_panel, Qt::Key_PageDown);
        EXPECT_LE(m_panel->PageOf(0), last + 1);
        last = m_panel->PageOf(0);
    }
    EXPECT_EQ(m_panel->PageOf(0), 4);
    // A position of the bar in the middle shows the middle pages.
    m_panel->JumpTo(-100);
    EXPECT_GE(m_panel->PageOf(0), 2);
    EXPECT_LE(m_panel->PageOf(0), 3);
    // Insert and Delete do nothing; Esc and F7 ask to close.
    Press(m_panel, Qt::Key_Insert);
    Press(m_panel, Qt::Key_Delete);
    EXPECT_EQ(m_closeRequests, 0);
    Press(m_panel, Qt::Key_Escape);
    Press(m_panel, Qt::Key_F7);
    EXPECT_EQ(m_closeRequests, 2);
}

TEST_F(PreviewTest, ALentFileStaysAndAFileShownForDeletionGoes)
{
    const QString file = MakeScript(m_dir.Root(), 2);
    ASSERT_TRUE(m_panel->ShowFile(file, false));
    m_panel->ClosePreview();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(m_panel->HeldFileName().isEmpty());
    ASSERT_TRUE(m_panel->ShowFile(file, true));
    m_panel->ClosePreview();
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(PreviewTest, AutomaticScrollSpeedsUpToFortyMilliseconds)
{
    const QString file = MakeScript(m_dir.Root(), 3);
    ASSERT_TRUE(m_panel->ShowFile(file, false));
    m_panel->StartAutoScroll(2);
    EXPECT_EQ(m_panel->AutoScrollInterval(), 200);
    QTest::qWait(1500);
    EXPECT_EQ(m_panel->AutoScrollInterval(), 40);
    EXPECT_LT(m_panel->ImageTop(0), m_panel->Margin());
    m_panel->StopAutoScroll();
    EXPECT_EQ(m_panel->AutoScrollInterval(), 0);
    // A landscape document gets a bitmap of 1.1 times the screen width.
    const QString wide = MakeScript(m_dir.Root(), 1, 11.69, 8.27);
    m_panel->ShowFile(wide, false);
    EXPECT_EQ(m_panel->ImageWidth(), int(std::lround(QGuiApplication::primaryScreen()->size().width() * 1.1)));
}

// The scroll timer lives with the panel: a window that goes first takes
// nothing the panel still uses, and a panel that goes while it scrolls leaves
// no timer behind that ticks into it.
TEST_F(PreviewTest, TheScrollTimerGoesWithThePanelNotWithItsWindow)
{
    const QString file = MakeScript(m_dir.Root(), 3);
    auto owner = std::make_unique<QWidget>();
    auto *panel = new TScrptFilShwPanel(owner.get(), [] { }, m_window.get());
    panel->setGeometry(0, 0, 700, 500);
    ASSERT_TRUE(panel->ShowFile(file, false));
    panel->StartAutoScroll(2);
    owner.reset();
    // The window it was made for is gone: a key stops the scroll, and the
    // panel still scrolls by itself when asked again.
    Press(panel, Qt::Key_PageDown);
    EXPECT_EQ(panel->AutoScrollInterval(), 0);
    const int top = panel->ImageTop(0);
    panel->StartAutoScroll(2);
    QTest::qWait(450);
    EXPECT_LT(panel->ImageTop(0), top);
    EXPECT_LT(panel->AutoScrollInterval(), 200);
    delete panel;
    QTest::qWait(450);

    m_panel->ShowFile(file, false);
    m_panel->StartAutoScroll(2);
    delete m_panel;
    m_panel = nullptr;
    QTest::qWait(450);
    QFile::remove(file);
}

// A document on the general base: one form layout over no tables.
class TProefDocument : public TDrukAlgemeen {
public:
    TProefDocument(TAlgChldVen *owner, bool pdf, bool immediately, const QString &pdfFile, int immediateKind = 3)
        : TDrukAlgemeen(owner, nullptr, -1, QStringLiteral("Proefdocument"), {}, 0), m_pdf(pdf),
          m_immediately(immediately), m_immediateKind(immediateKind)
    {
        SetPdfFile(pdfFile);
    }
    void DeclareTables() override { SetTables({}); }
    QString GetTitle() const override { return QStringLiteral("Proef"); }
    QString GetFormCode() const override { return QStringLiteral("PROEF"); }
    bool SupportsPdf() const override { return m_pdf; }
    bool PrintImmediately() const override { return m_immediately; }
    int ImmediateOutputKind() const override { return m_immediateKind; }
    void DoeAfdruk(int outputKind) override
    {
        StartPrint(outputKind);
        try {
            bool ok = PrepareOutputFile(outputKind) &&
                      FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind);
            if (!ok) {
                SetAbortRequested(true);
            } else {
                FormPrinter()->BeginDocument();
                FormPrinter()->PrintDetail(2);
                FormPrinter()->FinishDocument(5, false, AbortRequested());
                FormPrinter()->EndDocument();
                if (outputKind <= 1) {
                    bool failed = false;
                    ShowPreview(-1, -1, failed);
                }
            }
        } catch (...) {
        }
        ++Runs;
        FinishPrint();
    }
    int Runs = 0;

private:
    bool m_pdf;
    bool m_immediately;
    int m_immediateKind;
};

class GeneralDocumentTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        AddForm(u"PROEF"_s, u"ALG"_s, Text({"Naam=(Proefregel)"}), Text({"//REGELS", "Naam"}));
        AddForm(u"PROEF"_s, u"PDF"_s, Text({"Naam=(PDF-regel)"}), Text({"//REGELS", "Naam"}));
    }
    TProefDocument *Open(bool pdf, bool immediately, const QString &pdfFile = QString(), int immediateKind = 3)
    {
        m_window = new TAlgChldVen(nullptr);
        auto *job = new TProefDocument(m_window, pdf, immediately, pdfFile, immediateKind);
        m_window->Werker = job;
        job->Start();
        return job;
    }
    void TearDown() override
    {
        delete m_window.data();
        PrintingTest::TearDown();
    }
    QPointer<TAlgChldVen> m_window;
};

TEST_F(GeneralDocumentTest, MenusNumberTheOutputKinds)
{
    TProefDocument *plain = Open(false, false);
    ASSERT_NE(plain->Menu(), nullptr);
    ASSERT_EQ(plain->Menu()->LineCount(), 2);
    EXPECT_EQ(plain->Menu()->Line(1)->text(), u"Afdrukken Proef"_s);
    EXPECT_EQ(plain->State(), TAlgDruk::MenuShown);
    delete m_window.data();

    TProefDocument *withPdf = Open(true, false);
    ASSERT_EQ(withPdf->Menu()->LineCount(), 3);
    EXPECT_EQ(withPdf->Menu()->Line(2)->text(), u"PDF Proef"_s);
    EXPECT_EQ(withPdf->ProgressTexts().value(2), u"Samenstellen PDF-document "_s);
    EXPECT_TRUE(withPdf->IsPdfKind(3));
}

TEST_F(GeneralDocumentTest, ScreenRunShowsThePreviewAndEscReturnsToTheMenu)
{
    TProefDocument *job = Open(false, false);
    QApplication::processEvents();
    const QSize menuSize = m_window->size();
    job->DoeAfdruk(1);
    EXPECT_EQ(job->Runs, 1);
    EXPECT_EQ(job->State(), TAlgDruk::PreviewShown);
    ASSERT_NE(job->Preview(), nullptr);
    EXPECT_EQ(job->Preview()->PageCount(), 1);
    // The pages fill the window's work area once the window has its preview
    // size (they kept the size of the menu's work area before).
    QApplication::processEvents();
    ASSERT_NE(job->WorkPanel(), nullptr);
    EXPECT_GT(job->WorkPanel()->height(), 200);
    EXPECT_EQ(job->Preview()->geometry(), job->WorkPanel()->rect());
    EXPECT_TRUE(job->Preview()->isVisible());
    EXPECT_NE(m_window->size(), menuSize);
    job->Cancel();
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown);
    EXPECT_EQ(job->Menu()->Highlighted(), 0);
    // The menu comes back at its own size, not at the preview's.
    QApplication::processEvents();
    EXPECT_EQ(m_window->size(), menuSize);
    // A close request while printing is an abort request.
    job->SetJobState(TAlgDruk::Printing);
    EXPECT_FALSE(job->CloseQuery());
    EXPECT_TRUE(job->AbortRequested());
}

TEST_F(GeneralDocumentTest, AJobThatStartsWithThePreviewShowsItsMenuAtTheMenusSize)
{
    TProefDocument *job = Open(false, true, QString(), 1);
    ASSERT_EQ(job->State(), TAlgDruk::PreviewShown);
    QApplication::processEvents();
    const QSize previewSize = m_window->size();
    job->Cancel();
    ASSERT_EQ(job->State(), TAlgDruk::MenuShown);
    QApplication::processEvents();
    EXPECT_LT(m_window->height(), previewSize.height());
}

TEST_F(GeneralDocumentTest, ImmediatePdfRunPrintsWithoutMenuOrScreen)
{
    const QString pdf = m_dir.Root() + u"/proef.pdf"_s;
    TProefDocument *job = Open(true, true, pdf);
    EXPECT_EQ(job->Runs, 1);
    EXPECT_EQ(job->LayoutCode(), u"PDF"_s);
    ASSERT_TRUE(QFile::exists(pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(4) == "%PDF");
}

}  // namespace

namespace {

TEST_F(GeneralDocumentTest, FaxWithoutFaxCommandSaysFaxingIsNotSetUp)
{
    const auto previous = SetFaxSettingsProvider([] { return TFaxSettings{}; });
    TProefDocument *job = Open(false, false);
    EXPECT_FALSE(job->StartFax(u"0174-123456"_s, u"Kwekerij"_s, QString(), u"Order"_s));
    EXPECT_EQ(job->FaxSender(), nullptr);
    EXPECT_TRUE(ShownTexts(TShownItem::What::MessageWindow).contains(TDrukAlgemeen::FaxNotSetUpText()));
    SetFaxSettingsProvider(previous);
}

}  // namespace
