// The sticker print run: stickers to paper with their printed quantities,
// a reprint of only what changed (a mutation notice for a changed pick
// line), the screen changing nothing, and faxing by mail: one workbook and
// envelope per sticker in the send folder, never over a fax still waiting;
// and the standard sticker layouts of a new data directory.

#include "orders/ui/sticker_print_run.h"

#include "core/standard_layouts.h"
#include "orders/order_lines_actions.h"
#include "orders/ui/tests/document_test_support.h"
#include "testing/build_paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

using namespace document_test;

namespace {

// Fields of ORDREG with the pieces already printed on pick and on delivery stickers. They are kept
// apart, so one kind can be up to date while the other still has to print. Transport stickers are
// counted per order instead, in field 67 of ORDER.
constexpr int kPickPrinted = 62;
constexpr int kDeliveryPrinted = 64;

QString Joined(const QStringList &lines) { return lines.join(QLatin1Char('\n')); }

// The fixture holds one order with two lines, each on its own cart: Rozen on cart 1 and Tulpen on
// cart 2. Tests change carts, lines or answers through the helpers, start a job with Run or Open,
// and then look at the captured print jobs and at the printed counts in the tables.
class StickerPrintRunTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        // The call is virtual and is made from SetUp, not from a constructor, so a derived fixture
        // can replace the layouts and keep the order and carts that follow.
        AddLayouts();
        AddOrder(1, u"20261216"_s);
        AddLine(1, 1, {{6, N(10, 7)}, {9, u"Rozen"_s}, {11, u"  50"_s}, {12, u"   3"_s}, {13, u"     150"_s},
                       {26, u"P"_s}, {41, u"L"_s}});
        AddLine(1, 2, {{6, N(11, 7)}, {9, u"Tulpen"_s}, {11, u"  10"_s}, {12, u"   2"_s}, {13, u"      20"_s},
                       {26, u"P"_s}, {41, u"L"_s}});
        AddCart(1, 1, 1);
        AddCart(2, 2, 2);
    }
    // The test's own sticker layouts, one line a part.
    virtual void AddLayouts()
    {
        // The blocks after //SLOT have no names, so their place decides their use: the first
        // prints a change of registration code, the second the "--" row, the fourth the heading of
        // a sticker, the fifth a mutation notice and the sixth a D line. The single "-" only holds
        // the third place; without it the heading and the blocks after it would move up.
        AddForm(u"RAKSTICKER"_s, u"RAA"_s,
                Text({"Kar=PROGWAARDE,2", "Nr=PROGWAARDE,14", "Oms=ORDREG,9", "Fu=PROGWAARDE,7",
                      "Oud=PROGWAARDE,12", "Nw=PROGWAARDE,13"}),
                Text({"//KOP", "//REGELS", "Regel fust @4        @3", "//SLOT", "Einde kar @1      ", "//BLOKBEGIN", "Wissel @3",
                      "//BLOKBEGIN", "--", "//BLOKBEGIN", "-", "//BLOKBEGIN", "Raapsticker kar @1    nr @2     ",
                      "//BLOKBEGIN", "Mutatie oud @5          nieuw @6          @3", "//BLOKBEGIN", "D-regel @3"}));
        // This layout keeps the same block places, so its heading is again the fourth block and
        // two "-" blocks fill the places before it. In "Sticker A kar 1 Rozen" the A comes from
        // Soort, the second definition.
        AddForm(u"RAKSTICKER"_s, u"AKR"_s, Text({"Kar=PROGWAARDE,2", "Soort=PROGWAARDE,1", "Oms=ORDREG,9"}),
                Text({"//KOP", "//REGELS", "Sticker @2 kar @1    @3              ", "//SLOT", "Einde kar @1      ", "//BLOKBEGIN",
                      "Opmerking @3", "//BLOKBEGIN", "-", "//BLOKBEGIN", "-", "//BLOKBEGIN", "Begin kar @1      "}));
        AddForm(u"RAKSTICKER"_s, u"TRS"_s, Text({"Kar=PROGWAARDE,2"}),
                Text({"//KOP", "//REGELS", "Transport kar @1      ", "//SLOT", "Einde transport"}));
    }
    void AddCart(int cart, int part, int line)
    {
        AddRecord(u"KARBEL"_s, {{1, OrderKey(u"001"_s, u"1"_s)}, {2, N(1, 6)}, {3, N(line, 3)}, {4, N(part, 3)},
                                {5, N(cart, 6)}, {7, u"      3"_s}, {17, N(line, 3)}});
    }
    // Gives one cart part a registration code, finding it by order key and part number. A failed
    // ASSERT leaves only this helper and not the calling test.
    void SetCartCode(int part, const QString &code)
    {
        auto carts = OpenTable(u"KARBEL"_s);
        const QString key[2] = {OrderKey(u"001"_s, u"1"_s), N(part, 3)};
        ASSERT_TRUE(carts->FindKeyFields(key, TKeyFields{2, 1, 4}));
        carts->Edit();
        carts->SetFieldText(15, code);
        carts->Post();
    }
    // Pick, delivery and transport stickers in cart order.
    static QStringList RunAnswers(const char *reprintRule)
    {
        // The keys are answer numbers. 63, 64 and 84 switch the pick, delivery and transport
        // stickers on, 86 is the reprint rule, 92 the print order and 100 decides whether the
        // first transport sticker prints. Tests that need another run change single answers in
        // this list.
        return Answers({{63, "J"}, {64, "J"}, {65, "N"}, {84, "J"}, {86, reprintRule}, {92, "1"}, {100, "J"}});
    }
    // Opens the job over order 1 and starts it at once. Callers read what they need from the
    // returned job before they delete m_window, the window it runs in.
    TRaapAflvKarStickDruk *Run(const char *reprintRule, int outputKind)
    {
        auto *job = Open<TRaapAflvKarStickDruk>(RunAnswers(reprintRule), Selection({1}));
        job->DoeAfdruk(outputKind);
        return job;
    }
    // Changes one field of an order line the way a user's edit between two runs would. The callers
    // pass quantities padded to the field width, like the stored ones.
    void SetLineField(int line, int field, const QString &text)
    {
        auto lines = OpenTable(u"ORDREG"_s);
        const QString key[2] = {OrderKey(u"001"_s, u"1"_s), N(line, 3)};
        ASSERT_TRUE(lines->FindKeyFields(key, TKeyFields{2, 1, 3}));
        lines->Edit();
        lines->SetFieldText(field, text);
        lines->Post();
    }
    QString OrderField(int field) { return Field(u"ORDER"_s, 1, {u"001"_s, N(1, 6)}, field); }
};

TEST_F(StickerPrintRunTest, PaperPrintsEachKindAndCountsWhatWasPrinted)
{
    Run("N", TRaapAflvKarStickDruk::kPrinterKind);
    delete m_window.data();
    // One print job per kind: pick, delivery, transport.
    ASSERT_EQ(m_printed.documents.size(), 3u);
    // The pick job holds both carts in one document, each with its own heading and closing row.
    // The packages come from the cart records, hence "fust 3" for Tulpen too.
    const QString pick = Joined(m_printed.documents[0]);
    for (const char *line : {"Raapsticker kar 1 nr 1", "Regel fust 3 Rozen", "Einde kar 1", "Raapsticker kar 2 nr 1",
                             "Regel fust 3 Tulpen", "Einde kar 2"}) {
        EXPECT_TRUE(pick.contains(QString::fromUtf8(line))) << line << "\n" << pick.toStdString();
    }
    const QString delivery = Joined(m_printed.documents[1]);
    EXPECT_TRUE(delivery.contains(u"Sticker A kar 1 Rozen"_s)) << delivery.toStdString();
    EXPECT_TRUE(delivery.contains(u"Sticker A kar 2 Tulpen"_s)) << delivery.toStdString();
    const QString transport = Joined(m_printed.documents[2]);
    EXPECT_TRUE(transport.contains(u"Transport kar 1"_s)) << transport.toStdString();
    EXPECT_TRUE(transport.contains(u"Transport kar 2"_s)) << transport.toStdString();

    EXPECT_EQ(LineField(1, 1, kPickPrinted).trimmed(), u"150"_s);
    EXPECT_EQ(LineField(1, 2, kPickPrinted).trimmed(), u"20"_s);
    EXPECT_EQ(LineField(1, 1, kDeliveryPrinted).trimmed(), u"150"_s);
    // One transport sticker for each of the two carts.
    EXPECT_EQ(OrderField(67).trimmed(), u"2"_s);
}

TEST_F(StickerPrintRunTest, AReprintShowsOnlyWhatChanged)
{
    Run("N", TRaapAflvKarStickDruk::kPrinterKind);
    delete m_window.data();
    SetLineField(1, 13, u"     200"_s);
    Run("N", TRaapAflvKarStickDruk::kPrinterKind);
    delete m_window.data();
    // A run makes a print job for each kind, even when that kind has nothing to show. The second
    // run is therefore documents 3 to 5 and the third run 6 to 8, in the order pick, delivery,
    // transport.
    ASSERT_EQ(m_printed.documents.size(), 6u);
    const QString pick = Joined(m_printed.documents[3]);
    EXPECT_TRUE(pick.contains(u"Mutatie oud 150 nieuw 150 Rozen"_s)) << pick.toStdString();
    EXPECT_FALSE(pick.contains(u"Regel"_s)) << pick.toStdString();
    // Delivery stickers have no mutation notice here: the changed line prints as a normal sticker
    // and the unchanged one is left out.
    const QString delivery = Joined(m_printed.documents[4]);
    EXPECT_TRUE(delivery.contains(u"Sticker A kar 1 Rozen"_s)) << delivery.toStdString();
    EXPECT_FALSE(delivery.contains(u"Tulpen"_s)) << delivery.toStdString();
    EXPECT_FALSE(Joined(m_printed.documents[5]).contains(u"Transport kar"_s)) << "the order has both already";
    // The counts move on to the new quantity, so a next run would again have nothing to report for
    // this line.
    EXPECT_EQ(LineField(1, 1, kPickPrinted).trimmed(), u"200"_s);
    EXPECT_EQ(LineField(1, 1, kDeliveryPrinted).trimmed(), u"200"_s);

    // "A" prints the transport stickers again.
    Run("A", TRaapAflvKarStickDruk::kPrinterKind);
    delete m_window.data();
    ASSERT_EQ(m_printed.documents.size(), 9u);
    EXPECT_TRUE(Joined(m_printed.documents[8]).contains(u"Transport kar 2"_s));
}

TEST_F(StickerPrintRunTest, EachRegistrationCodePrintsInItsOwnPass)
{
    AddRecord(u"REGCD"_s, {{1, u"A"_s}, {3, u"Kas A"_s}});
    AddRecord(u"REGCD"_s, {{1, u"B"_s}, {3, u"Kas B"_s}});
    // With each cart under its own code, a line that turns up in the wrong pass is visible at
    // once: Rozen belongs to A and Tulpen to B.
    SetCartCode(1, u"A"_s);
    SetCartCode(2, u"B"_s);
    QStringList answers = RunAnswers("N");
    // Print order 4 makes a pass per registration code. One transport job plus two jobs for each
    // of two codes gives the five documents.
    answers[92] = u"4"_s;
    auto *job = Open<TRaapAflvKarStickDruk>(answers, Selection({1}));
    job->DoeAfdruk(TRaapAflvKarStickDruk::kPrinterKind);
    delete m_window.data();
    // The blank code's pass: the transport stickers; then per code its pick
    // and delivery stickers, each a print job of its own.
    ASSERT_EQ(m_printed.documents.size(), 5u);
    const QString transport = Joined(m_printed.documents[0]);
    EXPECT_TRUE(transport.contains(u"Transport kar 1"_s) && transport.contains(u"Transport kar 2"_s))
        << transport.toStdString();
    const QString pickA = Joined(m_printed.documents[1]);
    EXPECT_TRUE(pickA.contains(u"Rozen"_s) && !pickA.contains(u"Tulpen"_s)) << pickA.toStdString();
    EXPECT_TRUE(Joined(m_printed.documents[2]).contains(u"Sticker A kar 1 Rozen"_s));
    const QString pickB = Joined(m_printed.documents[3]);
    EXPECT_TRUE(pickB.contains(u"Tulpen"_s) && !pickB.contains(u"Rozen"_s)) << pickB.toStdString();
    EXPECT_TRUE(Joined(m_printed.documents[4]).contains(u"Sticker A kar 2 Tulpen"_s));
}

TEST_F(StickerPrintRunTest, AChangeOfRegistrationCodeWithinACartPrintsAsSuch)
{
    // Both lines on cart 1, in two registration codes.
    {
        // Moves part 2 to cart 1, which now holds both lines. The braces close the table before
        // SetCartCode opens it again.
        auto carts = OpenTable(u"KARBEL"_s);
        const QString key[2] = {OrderKey(u"001"_s, u"1"_s), N(2, 3)};
        ASSERT_TRUE(carts->FindKeyFields(key, TKeyFields{2, 1, 4}));
        carts->Edit();
        carts->SetFieldText(5, N(1, 6));
        carts->Post();
    }
    AddRecord(u"REGCD"_s, {{1, u"A"_s}, {3, u"Kas A"_s}});
    AddRecord(u"REGCD"_s, {{1, u"B"_s}, {3, u"Kas B"_s}});
    SetCartCode(1, u"A"_s);
    SetCartCode(2, u"B"_s);
    QStringList answers = RunAnswers("N");
    // With delivery and transport switched off only the pick stickers remain, so the whole run is
    // one document that can be compared row by row. Print order 3 splits a cart by registration
    // code.
    answers[64] = u"N"_s;
    answers[84] = u"N"_s;
    answers[92] = u"3"_s;
    auto *job = Open<TRaapAflvKarStickDruk>(answers, Selection({1}));
    job->DoeAfdruk(TRaapAflvKarStickDruk::kPrinterKind);
    delete m_window.data();
    ASSERT_EQ(m_printed.documents.size(), 1u);
    // Per code of the cart a sticker: its own line, then the other code's
    // line as a change of registration code.
    EXPECT_EQ(m_printed.documents[0],
              (QStringList{u"Raapsticker kar 1 nr 1"_s, u"Regel fust 3 Rozen"_s, u"--"_s, u"Wissel Tulpen"_s, u"--"_s,
                           u"Einde kar 1"_s, u"Raapsticker kar 1 nr 1"_s, u"Regel fust 3 Tulpen"_s, u"--"_s,
                           u"Wissel Rozen"_s, u"--"_s, u"Einde kar 1"_s}));
}

TEST_F(StickerPrintRunTest, ModeSevenJoinsDLinesAndAnswer100SkipsTheFirstTransportSticker)
{
    SetLineField(2, 26, u"D"_s);
    QStringList answers = RunAnswers("N");
    answers[64] = u"N"_s;
    answers[92] = u"7"_s;
    answers[100] = u"N"_s;
    {
        // Both lines on cart 1.
        auto carts = OpenTable(u"KARBEL"_s);
        const QString key[2] = {OrderKey(u"001"_s, u"1"_s), N(2, 3)};
        ASSERT_TRUE(carts->FindKeyFields(key, TKeyFields{2, 1, 4}));
        carts->Edit();
        carts->SetFieldText(5, N(1, 6));
        carts->Post();
    }
    AddCart(2, 3, 1);
    auto *job = Open<TRaapAflvKarStickDruk>(answers, Selection({1}));
    job->DoeAfdruk(TRaapAflvKarStickDruk::kPrinterKind);
    delete m_window.data();
    ASSERT_EQ(m_printed.documents.size(), 2u);
    // The D line follows the "--" row of the normal line and has no such row of its own; on cart
    // 2, without a D line, the sticker ends right after it.
    EXPECT_EQ(m_printed.documents[0],
              (QStringList{u"Raapsticker kar 1 nr 1"_s, u"Regel fust 3 Rozen"_s, u"--"_s, u"D-regel Tulpen"_s,
                           u"Einde kar 1"_s, u"Raapsticker kar 2 nr 2"_s, u"Regel fust 3 Rozen"_s, u"--"_s,
                           u"Einde kar 2"_s}));
    // The first transport entry is neither counted nor printed.
    const QString transport = Joined(m_printed.documents[1]);
    EXPECT_FALSE(transport.contains(u"Transport kar 1"_s)) << transport.toStdString();
    EXPECT_TRUE(transport.contains(u"Transport kar 2"_s)) << transport.toStdString();
    EXPECT_EQ(OrderField(67).trimmed(), u"2"_s);
}

TEST_F(StickerPrintRunTest, TheScreenChangesNothing)
{
    auto *job = Run("N", TRaapAflvKarStickDruk::kScreenKind);
    EXPECT_EQ(job->State(), TAlgDruk::PreviewShown);
    // Two pick entries prove that the run did collect its stickers, so the empty printer and blank
    // counts below are not just the result of an empty run. The lists are read while the window
    // still exists.
    EXPECT_EQ(job->Lists().pick.size(), 2);
    delete m_window.data();
    EXPECT_TRUE(m_printed.documents.empty());
    EXPECT_EQ(LineField(1, 1, kPickPrinted).trimmed(), u""_s);
    EXPECT_EQ(OrderField(67).trimmed(), u""_s);
}

// The stickers of a new data directory: the standard layouts beside the
// dictionary print each kind with its cart and its buyer, the pick and
// cart stickers with their lines.
class StandardStickerPrintRunTest : public StickerPrintRunTest {
protected:
    // Takes the place of the test layouts and does not call the base version, so what prints here
    // comes from the installed standard layouts alone.
    void AddLayouts() override
    {
        QString error;
        ASSERT_TRUE(InstallStandardLayouts(DataDirectory, plonix::testing::SourcePath(u"dictionary"_s), &error))
            << error.toStdString();
    }
};

TEST_F(StandardStickerPrintRunTest, EachKindPrintsItsHeadingCartAndLines)
{
    Run("N", TRaapAflvKarStickDruk::kPrinterKind);
    delete m_window.data();
    ASSERT_EQ(m_printed.documents.size(), 3u);
    // The headings stand in the order in which the kinds print, because the loop uses one index
    // for both the heading and the document.
    const char *headings[3] = {"RAAPSTICKER", "KARSTICKER", "TRANSPORT"};
    for (int kind = 0; kind < 3; ++kind) {
        const QString text = Joined(m_printed.documents[std::size_t(kind)]);
        EXPECT_TRUE(text.contains(QString::fromUtf8(headings[kind]))) << text.toStdString();
        EXPECT_FALSE(text.contains(u"???"_s)) << text.toStdString();
        // The last text is built from the order's date: 20261216 prints as its weekday followed by
        // 16-12-26.
        for (const char *line : {"Kar 1", "Kar 2", "Koper Bloemenhandel", "Order 1 Woensdag 16-12-26"}) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
        }
        // The pick and cart stickers name their lines: packages times units.
        if (kind < 2) {
            EXPECT_TRUE(text.contains(u"Rozen 3 x 50"_s)) << text.toStdString();
            // The 3 is taken from the cart record and the 10 from field 11 of the line. The line's
            // own 2 packages do not appear.
            EXPECT_TRUE(text.contains(u"Tulpen 3 x 10"_s)) << text.toStdString();
        }
    }
    EXPECT_EQ(LineField(1, 1, kPickPrinted).trimmed(), u"150"_s);
}

TEST_F(StickerPrintRunTest, TheLinesWindowsStickersRunOverItsOrderWithThePreferences)
{
    const order_lines::TLinesJobHook kept = order_lines::DeliveryNoteJobHook();
    // The hook is shared by the whole program, so it is kept and put back at the end. Emptying it
    // first leaves the sticker job as the only one that can accept the request.
    order_lines::DeliveryNoteJobHook() = {};
    InstallOrderStickerJob();
    order_lines::TLinesJob request;
    request.kind = order_lines::TLinesJobKind::Stickers;
    request.company = u"001"_s;
    request.orderNumber = u"1"_s;
    request.caption = u"Orderregels"_s;
    EXPECT_TRUE(order_lines::DeliveryNoteJobHook()(nullptr, request));
    TRaapAflvKarStickDruk *job = nullptr;
    // The hook only reports success and does not hand over the job it opened, so it has to be
    // found among the top-level windows. Windows that are already closing are passed over. Storing
    // the match in m_window lets the usual delete clean it up.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<TAlgChldVen *>(widget); window && !window->IsClosing()) {
            if (auto *found = dynamic_cast<TRaapAflvKarStickDruk *>(window->Werker)) {
                job = found;
                m_window = window;
            }
        }
    }
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown);
    // No preferences set: the reprint rule of the lines window is "A".
    EXPECT_EQ(job->Answers().value(86), u"A"_s);
    auto *selection = dynamic_cast<TRcSlTb *>(job->SelectionDataset());
    ASSERT_NE(selection, nullptr);
    // The request named the order as plain "1", while the selection holds the number padded to six
    // positions. Finding this key shows that the padding was done on the way.
    const QString key[2] = {u"001"_s, N(1, 6)};
    EXPECT_TRUE(selection->FindSelection(key));
    delete m_window.data();
    order_lines::DeliveryNoteJobHook() = kept;
}

class StickerFaxRunTest : public StickerPrintRunTest {
protected:
    void SetUp() override
    {
        StickerPrintRunTest::SetUp();
        ASSERT_TRUE(m_send.isValid());
        SetFirstRecord(u"INSTEL"_s, {{19, u"EFX"_s}, {80, u"@fax.example"_s}, {81, u"N"_s}});
        AddRecord(u"BEDRFLOC"_s, {{1, u"001"_s}, {2, u"    1"_s}, {8, u"0201234567"_s}, {9, u"J"_s}});
        // Field 4 joins the company and location number, 001 and "    1", which are the first two
        // fields of the location record above.
        AddRecord(u"REGCD"_s, {{1, u"A"_s}, {3, u"Kas A"_s}, {4, u"001    1"_s}});
    }
    // The settings tables hold one record: it is changed, or made.
    void SetFirstRecord(const QString &table, const std::map<int, QString> &fields)
    {
        auto records = OpenTable(table);
        records->SetIndexNr(0);
        records->First();
        if (records->Eof()) {
            AddRecord(table, fields);
            return;
        }
        // Editing leaves fields that the map does not name as they were, so a test can set the
        // send folder without losing other settings.
        records->Edit();
        for (const auto &[field, text] : fields) {
            records->SetFieldText(field, text);
        }
        records->Post();
    }
    void SetSendFolder(const QString &folder) { SetFirstRecord(u"BEDRF"_s, {{17, folder}}); }
    QStringList SendFolder() const { return QDir(m_send.path()).entryList(QDir::Files, QDir::Name); }
    // "A1=text" lines of the workbook's sheet KARBON (blank cells as "A1=").
    static QString SheetCells(const QString &file)
    {
        static const char *const script = R"(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1])["KARBON"]
for row in sheet.iter_rows():
    for cell in row:
        print("%s=%s" % (cell.coordinate, "" if cell.value is None else cell.value))
)";
        QProcess python;
        python.start(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf8(script), file});
        python.waitForFinished(20000);
        // Error output is added to the cells, so when the script fails its message appears in the
        // text of the failing check instead of an unexplained empty result.
        return QString::fromUtf8(python.readAllStandardOutput()) + QString::fromUtf8(python.readAllStandardError());
    }

    // Stands in for the send folder and is removed with its files when the fixture is destroyed.
    // SetUp checks that it could be made.
    QTemporaryDir m_send;
};

TEST_F(StickerFaxRunTest, EachStickerIsOneWorkbookWithItsEnvelopeAndNoWaitingFaxIsOverwritten)
{
    SetSendFolder(m_send.path() + u"/"_s);
    {
        // This workbook occupies number 1. The braces close the file, so its content is on disk
        // before the run looks for a free number.
        QFile waiting(m_send.filePath(u"KARST0001.xlsx"_s));
        ASSERT_TRUE(waiting.open(QIODevice::WriteOnly));
        waiting.write("unsent");
    }
    auto *job = Run("N", TRaapAflvKarStickDruk::kFaxKind);
    // Two carts, three kinds.
    EXPECT_EQ(job->FaxesPutReady(), 6);
    delete m_window.data();
    EXPECT_TRUE(m_printed.documents.empty()) << "nothing goes to a printer";
    const QStringList files = SendFolder();
    // Six stickers give a workbook and an envelope each, twelve files, plus the waiting workbook
    // makes thirteen.
    EXPECT_EQ(files.size(), 13) << Joined(files).toStdString();
    EXPECT_TRUE(files.contains(u"KARST0002.xlsx"_s));
    EXPECT_TRUE(files.contains(u"KARST0002.EDI"_s));
    // The occupied number is skipped altogether; an envelope beside the old workbook would send
    // that one out instead of a new sticker.
    EXPECT_FALSE(files.contains(u"KARST0001.EDI"_s));
    QFile waiting(m_send.filePath(u"KARST0001.xlsx"_s));
    ASSERT_TRUE(waiting.open(QIODevice::ReadOnly));
    EXPECT_EQ(waiting.readAll(), QByteArray("unsent"));
    QFile envelope(m_send.filePath(u"KARST0002.EDI"_s));
    ASSERT_TRUE(envelope.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(envelope.readAll());
    EXPECT_TRUE(text.startsWith(u"[recipient]0201234567@fax.example\r\n[subject]FAX: R-A-K-T-sticker\r\n"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(m_send.filePath(u"KARST0002.xlsx"_s)));
    // The first pick sticker, read back as a spreadsheet program sees it.
    const QString cells = SheetCells(m_send.filePath(u"KARST0002.xlsx"_s));
    // The line break added to each cell makes the check match up to the end of the value: "F15=3"
    // would not accept 30. Row 15 reads as 3 x 50, packages times pieces.
    for (const char *cell : {"A2=", "C5=Bloemenhandel", "C9=ONBEKEND 1", "A15=Rozen", "F15=3", "G15=x", "H15=50"}) {
        EXPECT_TRUE(cells.contains(QString::fromUtf8(cell) + u"\n"_s)) << cell << "\n" << cells.toStdString();
    }
    // The next number is the pick sticker of cart 2, so the files follow the cart order within a
    // kind.
    EXPECT_TRUE(SheetCells(m_send.filePath(u"KARST0003.xlsx"_s)).contains(u"A15=Tulpen\n"_s));
    // Faxed stickers count as printed.
    EXPECT_EQ(LineField(1, 1, kPickPrinted).trimmed(), u"150"_s);
    EXPECT_EQ(OrderField(67).trimmed(), u"2"_s);
}

TEST_F(StickerFaxRunTest, WithoutASendFolderNothingCountsAsPrinted)
{
    // The folder is named inside the temporary directory but is not created, so the run has a
    // setting to work with and no place to write to.
    SetSendFolder(m_send.filePath(u"bestaat-niet/"_s));
    auto *job = Run("N", TRaapAflvKarStickDruk::kFaxKind);
    EXPECT_EQ(job->FaxesPutReady(), 0);
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown) << "the run aborts and the menu comes back";
    EXPECT_TRUE(ShownTexts(TShownItem::What::GlyphWindow)
                    .contains(u"Geen of Ongeldige map opgegeven voor te verzenden berichten"_s));
    delete m_window.data();
    // The counts stay blank because a fax that was not put ready must still print on the next run.
    // Counting it here would leave the sticker out of a reprint of what changed.
    EXPECT_EQ(LineField(1, 1, kPickPrinted).trimmed(), u""_s);
    EXPECT_EQ(OrderField(67).trimmed(), u""_s);
}

} // namespace
