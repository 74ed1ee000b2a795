// The sticker print run: stickers to paper with their printed quantities,
// a reprint of only what changed (a mutation notice for a changed pick
// line), the screen changing nothing, and faxing by mail: one workbook and
// envelope per sticker in the send folder, never over a fax still waiting.

#include "orders/ui/sticker_print_run.h"

#include "orders/order_lines_actions.h"
#include "orders/ui/tests/document_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace document_test;

namespace {

constexpr int kPickPrinted = 62;
constexpr int kDeliveryPrinted = 64;

QString Joined(const QStringList &lines) { return lines.join(QLatin1Char('\n')); }

class StickerPrintRunTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        AddForm(S("RAKSTICKER"), S("RAA"),
                Text({"Kar=PROGWAARDE,2", "Nr=PROGWAARDE,14", "Oms=ORDREG,9", "Fu=PROGWAARDE,7",
                      "Oud=PROGWAARDE,12", "Nw=PROGWAARDE,13"}),
                Text({"//KOP", "//REGELS", "Regel fust @4        @3", "//SLOT", "Einde kar @1      ", "//BLOKBEGIN", "Wissel @3",
                      "//BLOKBEGIN", "--", "//BLOKBEGIN", "-", "//BLOKBEGIN", "Raapsticker kar @1    nr @2     ",
                      "//BLOKBEGIN", "Mutatie oud @5          nieuw @6          @3", "//BLOKBEGIN", "D-regel @3"}));
        AddForm(S("RAKSTICKER"), S("AKR"), Text({"Kar=PROGWAARDE,2", "Soort=PROGWAARDE,1", "Oms=ORDREG,9"}),
                Text({"//KOP", "//REGELS", "Sticker @2 kar @1    @3              ", "//SLOT", "Einde kar @1      ", "//BLOKBEGIN",
                      "Opmerking @3", "//BLOKBEGIN", "-", "//BLOKBEGIN", "-", "//BLOKBEGIN", "Begin kar @1      "}));
        AddForm(S("RAKSTICKER"), S("TRS"), Text({"Kar=PROGWAARDE,2"}),
                Text({"//KOP", "//REGELS", "Transport kar @1      ", "//SLOT", "Einde transport"}));
        AddOrder(1, S("20261216"));
        AddLine(1, 1, {{6, N(10, 7)}, {9, S("Rozen")}, {11, S("  50")}, {12, S("   3")}, {13, S("     150")},
                       {26, S("P")}, {41, S("L")}});
        AddLine(1, 2, {{6, N(11, 7)}, {9, S("Tulpen")}, {11, S("  10")}, {12, S("   2")}, {13, S("      20")},
                       {26, S("P")}, {41, S("L")}});
        AddCart(1, 1, 1);
        AddCart(2, 2, 2);
    }
    void AddCart(int cart, int part, int line)
    {
        AddRecord(S("KARBEL"), {{1, OrderKey(S("001"), S("1"))}, {2, N(1, 6)}, {3, N(line, 3)}, {4, N(part, 3)},
                                {5, N(cart, 6)}, {7, S("      3")}, {17, N(line, 3)}});
    }
    void SetCartCode(int part, const QString &code)
    {
        auto carts = OpenTable(S("KARBEL"));
        const QString key[2] = {OrderKey(S("001"), S("1")), N(part, 3)};
        ASSERT_TRUE(carts->FindKeyFields(key, TKeyFields{2, 1, 4}));
        carts->Edit();
        carts->SetFieldText(15, code);
        carts->Post();
    }
    // Pick, delivery and transport stickers in cart order.
    static QStringList RunAnswers(const char *reprintRule)
    {
        return Answers({{63, "J"}, {64, "J"}, {65, "N"}, {84, "J"}, {86, reprintRule}, {92, "1"}, {100, "J"}});
    }
    TRaapAflvKarStickDruk *Run(const char *reprintRule, int outputKind)
    {
        auto *job = Open<TRaapAflvKarStickDruk>(RunAnswers(reprintRule), Selection({1}));
        job->DoeAfdruk(outputKind);
        return job;
    }
    void SetLineField(int line, int field, const QString &text)
    {
        auto lines = OpenTable(S("ORDREG"));
        const QString key[2] = {OrderKey(S("001"), S("1")), N(line, 3)};
        ASSERT_TRUE(lines->FindKeyFields(key, TKeyFields{2, 1, 3}));
        lines->Edit();
        lines->SetFieldText(field, text);
        lines->Post();
    }
    QString OrderField(int field) { return Field(S("ORDER"), 1, {S("001"), N(1, 6)}, field); }
};

TEST_F(StickerPrintRunTest, PaperPrintsEachKindAndCountsWhatWasPrinted)
{
    Run("N", TRaapAflvKarStickDruk::kPrinterKind);
    delete m_window.data();
    // One print job per kind: pick, delivery, transport.
    ASSERT_EQ(m_printed.documents.size(), 3u);
    const QString pick = Joined(m_printed.documents[0]);
    for (const char *line : {"Raapsticker kar 1 nr 1", "Regel fust 3 Rozen", "Einde kar 1", "Raapsticker kar 2 nr 1",
                             "Regel fust 3 Tulpen", "Einde kar 2"}) {
        EXPECT_TRUE(pick.contains(S(line))) << line << "\n" << pick.toStdString();
    }
    const QString delivery = Joined(m_printed.documents[1]);
    EXPECT_TRUE(delivery.contains(S("Sticker A kar 1 Rozen"))) << delivery.toStdString();
    EXPECT_TRUE(delivery.contains(S("Sticker A kar 2 Tulpen"))) << delivery.toStdString();
    const QString transport = Joined(m_printed.documents[2]);
    EXPECT_TRUE(transport.contains(S("Transport kar 1"))) << transport.toStdString();
    EXPECT_TRUE(transport.contains(S("Transport kar 2"))) << transport.toStdString();

    EXPECT_EQ(LineField(1, 1, kPickPrinted).trimmed(), S("150"));
    EXPECT_EQ(LineField(1, 2, kPickPrinted).trimmed(), S("20"));
    EXPECT_EQ(LineField(1, 1, kDeliveryPrinted).trimmed(), S("150"));
    EXPECT_EQ(OrderField(67).trimmed(), S("2"));
}

TEST_F(StickerPrintRunTest, AReprintShowsOnlyWhatChanged)
{
    Run("N", TRaapAflvKarStickDruk::kPrinterKind);
    delete m_window.data();
    SetLineField(1, 13, S("     200"));
    Run("N", TRaapAflvKarStickDruk::kPrinterKind);
    delete m_window.data();
    ASSERT_EQ(m_printed.documents.size(), 6u);
    const QString pick = Joined(m_printed.documents[3]);
    EXPECT_TRUE(pick.contains(S("Mutatie oud 150 nieuw 150 Rozen"))) << pick.toStdString();
    EXPECT_FALSE(pick.contains(S("Regel"))) << pick.toStdString();
    const QString delivery = Joined(m_printed.documents[4]);
    EXPECT_TRUE(delivery.contains(S("Sticker A kar 1 Rozen"))) << delivery.toStdString();
    EXPECT_FALSE(delivery.contains(S("Tulpen"))) << delivery.toStdString();
    EXPECT_FALSE(Joined(m_printed.documents[5]).contains(S("Transport kar"))) << "the order has both already";
    EXPECT_EQ(LineField(1, 1, kPickPrinted).trimmed(), S("200"));
    EXPECT_EQ(LineField(1, 1, kDeliveryPrinted).trimmed(), S("200"));

    // "A" prints the transport stickers again.
    Run("A", TRaapAflvKarStickDruk::kPrinterKind);
    delete m_window.data();
    ASSERT_EQ(m_printed.documents.size(), 9u);
    EXPECT_TRUE(Joined(m_printed.documents[8]).contains(S("Transport kar 2")));
}

TEST_F(StickerPrintRunTest, EachRegistrationCodePrintsInItsOwnPass)
{
    AddRecord(S("REGCD"), {{1, S("A")}, {3, S("Kas A")}});
    AddRecord(S("REGCD"), {{1, S("B")}, {3, S("Kas B")}});
    SetCartCode(1, S("A"));
    SetCartCode(2, S("B"));
    QStringList answers = RunAnswers("N");
    answers[92] = S("4");
    auto *job = Open<TRaapAflvKarStickDruk>(answers, Selection({1}));
    job->DoeAfdruk(TRaapAflvKarStickDruk::kPrinterKind);
    delete m_window.data();
    // The blank code's pass: the transport stickers; then per code its pick
    // and delivery stickers, each a print job of its own.
    ASSERT_EQ(m_printed.documents.size(), 5u);
    const QString transport = Joined(m_printed.documents[0]);
    EXPECT_TRUE(transport.contains(S("Transport kar 1")) && transport.contains(S("Transport kar 2")))
        << transport.toStdString();
    const QString pickA = Joined(m_printed.documents[1]);
    EXPECT_TRUE(pickA.contains(S("Rozen")) && !pickA.contains(S("Tulpen"))) << pickA.toStdString();
    EXPECT_TRUE(Joined(m_printed.documents[2]).contains(S("Sticker A kar 1 Rozen")));
    const QString pickB = Joined(m_printed.documents[3]);
    EXPECT_TRUE(pickB.contains(S("Tulpen")) && !pickB.contains(S("Rozen"))) << pickB.toStdString();
    EXPECT_TRUE(Joined(m_printed.documents[4]).contains(S("Sticker A kar 2 Tulpen")));
}

TEST_F(StickerPrintRunTest, AChangeOfRegistrationCodeWithinACartPrintsAsSuch)
{
    // Both lines on cart 1, in two registration codes.
    {
        auto carts = OpenTable(S("KARBEL"));
        const QString key[2] = {OrderKey(S("001"), S("1")), N(2, 3)};
        ASSERT_TRUE(carts->FindKeyFields(key, TKeyFields{2, 1, 4}));
        carts->Edit();
        carts->SetFieldText(5, N(1, 6));
        carts->Post();
    }
    AddRecord(S("REGCD"), {{1, S("A")}, {3, S("Kas A")}});
    AddRecord(S("REGCD"), {{1, S("B")}, {3, S("Kas B")}});
    SetCartCode(1, S("A"));
    SetCartCode(2, S("B"));
    QStringList answers = RunAnswers("N");
    answers[64] = S("N");
    answers[84] = S("N");
    answers[92] = S("3");
    auto *job = Open<TRaapAflvKarStickDruk>(answers, Selection({1}));
    job->DoeAfdruk(TRaapAflvKarStickDruk::kPrinterKind);
    delete m_window.data();
    ASSERT_EQ(m_printed.documents.size(), 1u);
    // Per code of the cart a sticker: its own line, then the other code's
    // line as a change of registration code.
    EXPECT_EQ(m_printed.documents[0],
              (QStringList{S("Raapsticker kar 1 nr 1"), S("Regel fust 3 Rozen"), S("--"), S("Wissel Tulpen"), S("--"),
                           S("Einde kar 1"), S("Raapsticker kar 1 nr 1"), S("Regel fust 3 Tulpen"), S("--"),
                           S("Wissel Rozen"), S("--"), S("Einde kar 1")}));
}

TEST_F(StickerPrintRunTest, ModeSevenJoinsDLinesAndAnswer100SkipsTheFirstTransportSticker)
{
    SetLineField(2, 26, S("D"));
    QStringList answers = RunAnswers("N");
    answers[64] = S("N");
    answers[92] = S("7");
    answers[100] = S("N");
    {
        // Both lines on cart 1.
        auto carts = OpenTable(S("KARBEL"));
        const QString key[2] = {OrderKey(S("001"), S("1")), N(2, 3)};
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
    EXPECT_EQ(m_printed.documents[0],
              (QStringList{S("Raapsticker kar 1 nr 1"), S("Regel fust 3 Rozen"), S("--"), S("D-regel Tulpen"),
                           S("Einde kar 1"), S("Raapsticker kar 2 nr 2"), S("Regel fust 3 Rozen"), S("--"),
                           S("Einde kar 2")}));
    // The first transport entry is neither counted nor printed.
    const QString transport = Joined(m_printed.documents[1]);
    EXPECT_FALSE(transport.contains(S("Transport kar 1"))) << transport.toStdString();
    EXPECT_TRUE(transport.contains(S("Transport kar 2"))) << transport.toStdString();
    EXPECT_EQ(OrderField(67).trimmed(), S("2"));
}

TEST_F(StickerPrintRunTest, TheScreenChangesNothing)
{
    auto *job = Run("N", TRaapAflvKarStickDruk::kScreenKind);
    EXPECT_EQ(job->State(), TAlgDruk::PreviewShown);
    EXPECT_EQ(job->Lists().pick.size(), 2);
    delete m_window.data();
    EXPECT_TRUE(m_printed.documents.empty());
    EXPECT_EQ(LineField(1, 1, kPickPrinted).trimmed(), S(""));
    EXPECT_EQ(OrderField(67).trimmed(), S(""));
}

TEST_F(StickerPrintRunTest, TheLinesWindowsStickersRunOverItsOrderWithThePreferences)
{
    const order_lines::TLinesJobHook kept = order_lines::DeliveryNoteJobHook();
    order_lines::DeliveryNoteJobHook() = {};
    InstallOrderStickerJob();
    order_lines::TLinesJob request;
    request.kind = order_lines::TLinesJobKind::Stickers;
    request.company = S("001");
    request.orderNumber = S("1");
    request.caption = S("Orderregels");
    EXPECT_TRUE(order_lines::DeliveryNoteJobHook()(nullptr, request));
    TRaapAflvKarStickDruk *job = nullptr;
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
    EXPECT_EQ(job->Answers().value(86), S("A"));
    auto *selection = dynamic_cast<TRcSlTb *>(job->SelectionDataset());
    ASSERT_NE(selection, nullptr);
    const QString key[2] = {S("001"), N(1, 6)};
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
        SetFirstRecord(S("INSTEL"), {{19, S("EFX")}, {80, S("@fax.example")}, {81, S("N")}});
        AddRecord(S("BEDRFLOC"), {{1, S("001")}, {2, S("    1")}, {8, S("0201234567")}, {9, S("J")}});
        AddRecord(S("REGCD"), {{1, S("A")}, {3, S("Kas A")}, {4, S("001    1")}});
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
        records->Edit();
        for (const auto &[field, text] : fields) {
            records->SetFieldText(field, text);
        }
        records->Post();
    }
    void SetSendFolder(const QString &folder) { SetFirstRecord(S("BEDRF"), {{17, folder}}); }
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
        python.start(S("/usr/bin/python3"), {S("-c"), S(script), file});
        python.waitForFinished(20000);
        return QString::fromUtf8(python.readAllStandardOutput()) + QString::fromUtf8(python.readAllStandardError());
    }

    QTemporaryDir m_send;
};

TEST_F(StickerFaxRunTest, EachStickerIsOneWorkbookWithItsEnvelopeAndNoWaitingFaxIsOverwritten)
{
    SetSendFolder(m_send.path() + S("/"));
    {
        QFile waiting(m_send.filePath(S("KARST0001.xlsx")));
        ASSERT_TRUE(waiting.open(QIODevice::WriteOnly));
        waiting.write("unsent");
    }
    auto *job = Run("N", TRaapAflvKarStickDruk::kFaxKind);
    // Two carts, three kinds.
    EXPECT_EQ(job->FaxesPutReady(), 6);
    delete m_window.data();
    EXPECT_TRUE(m_printed.documents.empty()) << "nothing goes to a printer";
    const QStringList files = SendFolder();
    EXPECT_EQ(files.size(), 13) << Joined(files).toStdString();
    EXPECT_TRUE(files.contains(S("KARST0002.xlsx")));
    EXPECT_TRUE(files.contains(S("KARST0002.EDI")));
    EXPECT_FALSE(files.contains(S("KARST0001.EDI")));
    QFile waiting(m_send.filePath(S("KARST0001.xlsx")));
    ASSERT_TRUE(waiting.open(QIODevice::ReadOnly));
    EXPECT_EQ(waiting.readAll(), QByteArray("unsent"));
    QFile envelope(m_send.filePath(S("KARST0002.EDI")));
    ASSERT_TRUE(envelope.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(envelope.readAll());
    EXPECT_TRUE(text.startsWith(S("[recipient]0201234567@fax.example\r\n[subject]FAX: R-A-K-T-sticker\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(m_send.filePath(S("KARST0002.xlsx"))));
    // The first pick sticker, read back as a spreadsheet program sees it.
    const QString cells = SheetCells(m_send.filePath(S("KARST0002.xlsx")));
    for (const char *cell : {"A2=", "C5=Bloemenhandel", "C9=ONBEKEND 1", "A15=Rozen", "F15=3", "G15=x", "H15=50"}) {
        EXPECT_TRUE(cells.contains(S(cell) + S("\n"))) << cell << "\n" << cells.toStdString();
    }
    EXPECT_TRUE(SheetCells(m_send.filePath(S("KARST0003.xlsx"))).contains(S("A15=Tulpen\n")));
    // Faxed stickers count as printed.
    EXPECT_EQ(LineField(1, 1, kPickPrinted).trimmed(), S("150"));
    EXPECT_EQ(OrderField(67).trimmed(), S("2"));
}

TEST_F(StickerFaxRunTest, WithoutASendFolderNothingCountsAsPrinted)
{
    SetSendFolder(m_send.filePath(S("bestaat-niet/")));
    auto *job = Run("N", TRaapAflvKarStickDruk::kFaxKind);
    EXPECT_EQ(job->FaxesPutReady(), 0);
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown) << "the run aborts and the menu comes back";
    EXPECT_TRUE(ShownTexts(TShownItem::What::GlyphWindow)
                    .contains(S("Geen of Ongeldige map opgegeven voor te verzenden berichten")));
    delete m_window.data();
    EXPECT_EQ(LineField(1, 1, kPickPrinted).trimmed(), S(""));
    EXPECT_EQ(OrderField(67).trimmed(), S(""));
}

} // namespace
