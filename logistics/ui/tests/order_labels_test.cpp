// The plant-passport and order product labels offscreen: the counts per
// mode, the labelled quantity recorded on the order line (and nothing on
// the screen), a line without layout, the digit pictures of the delivery
// week; the PDFs read back with pdftotext.

#include "logistics/ui/order_labels.h"
#include "orders/order_neighbours.h"
#include "orders/ui/tests/document_test_support.h"

#include <QImage>

using namespace Qt::StringLiterals;

using namespace document_test;

namespace {

// One row of the count table: the answers that go in and the number and text that must come out.
// labelled is the quantity that already has labels, which counts only when onlyRemaining is set.
struct CountCase {
    const char *mode;
    bool onlyRemaining;
    double labelled;
    int count;
    const char *text;
};

// With 60 of 100 pieces labelled, 40 remain, and 40 / 25 = 1.6 is rounded up to 2 packages. Half a
// remaining piece likewise still gets one label in mode S. With onlyRemaining off, the 50 labelled
// pieces are ignored and all 4 packages count. The empty mode and the unknown mode X both give one
// label for the whole line.
TEST(ProductLabelCountTest, CountsPerPackagePieceOrLine)
{
    // 4 packages of 25 pieces.
    const CountCase cases[] = {
        { "F", true, 0, 4, "1 x 25" },  { "F", true, 50, 2, "1 x 25" }, { "F", false, 50, 4, "1 x 25" },
        { "F", true, 60, 2, "1 x 25" }, { "S", false, 0, 100, "1" },    { "S", true, 99.5, 1, "1" },
        { "", true, 0, 1, "4 x 25" },   { "X", false, 100, 1, "4 x 25" },
    };
    for (const CountCase &c : cases) {
        // The quantities go in both as numbers and as padded field text. The expected "1 x 25" has
        // no padding, so the result must be trimmed.
        const TProductLabelCount result =
            ProductLabelCount(QString::fromUtf8(c.mode), c.onlyRemaining, 25, u"  25"_s, 4, u"      4"_s, 100, c.labelled);
        EXPECT_EQ(result.count, c.count) << c.mode << " " << c.labelled;
        EXPECT_EQ(result.text, QString::fromUtf8(c.text)) << c.mode;
    }
    // Per package without pieces per package: the remaining pieces.
    EXPECT_EQ(ProductLabelCount(u"F"_s, true, 0, u"   0"_s, 4, u"4"_s, 7, 2).count, 5);
}

class OrderLabelsTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        auto company = OpenTable(u"BEDRF"_s);
        company->First();
        company->SetFieldAndPost(63, u"NL-123456"_s);
        company.reset();
        // The @n in the printed lines points to the nth definition, not to the number behind
        // PROGWAARDE. Here @3 is R, which is value 4 and prints the company's field 63.
        AddLabel(u"EEGPLPASP"_s, u"ALG"_s, Text({ "A=PROGWAARDE,1", "B=PROGWAARDE,2", "R=PROGWAARDE,4" }),
                 Text({ "Paspoort @1", "Soort @2", "Reg @3" }));
        AddLabel(u"PRODETIKET"_s, u"ALG"_s, Text({ "Aantal=PROGWAARDE,1", "Oms=ORDREG,9", "Kenm=PROGWAARDE,3" }),
                 Text({ "Etiket @2", "Aantal @1", "Kenmerk @3" }));
        // The same label code under a second layout name. Its text "Nederland" shows in the output
        // that field 59 of the order line chose the layout.
        AddLabel(u"PRODETIKET"_s, u"1NL"_s, Text({ "Oms=ORDREG,9" }), Text({ "Nederland @1" }));
        AddOrder(5, u"20240306"_s);
        AddLine(5, 1, { { 6, N(10, 8) }, { 9, u"Roos Avalanche"_s }, { 11, u"  25"_s }, { 12, u"      4"_s },
                        { 13, u"     100"_s }, { 59, u"ALG"_s } });
        AddLine(5, 2, { { 9, u"Zonder etiket"_s }, { 11, u"  10"_s }, { 12, u"      1"_s }, { 13, u"      10"_s } });
        AddLine(5, 3, { { 9, u"Dracaena"_s }, { 11, u"   5"_s }, { 12, u"      1"_s }, { 13, u"       5"_s },
                        { 59, u"1NL"_s } });
        // The only record holding 060, the text that the label must show behind "Kenmerk".
        AddRecord(u"ORDSORT"_s, { { 1, OrderKey(u"001"_s, u"5"_s) }, { 3, N(1, 3) }, { 4, u"S01"_s }, { 5, u"060"_s } });
    }
    void AddLabel(const QString &code, const QString &layout, const QString &fields, const QString &lines)
    {
        AddRecord(u"ETIKS"_s, { { 1, code }, { 2, layout }, { 6, u"25.4"_s }, { 7, u"12.7"_s }, { 8, u"50.8"_s },
                                { 9, u"8"_s }, { 10, u"1"_s }, { 11, fields }, { 12, lines } });
    }
    // Answer 86 as N limits the run to what is not labelled yet, while J takes the whole quantity.
    // After a full run, F with N gives no labels, but S with J still gives 100.
    QStringList OrderAnswers(const char *mode, const char *onlyRemaining)
    {
        return Answers({ { 49, "5" }, { 50, mode }, { 86, onlyRemaining } });
    }
    // Going through a number drops the padding, so "     100" compares as "100". An empty field
    // reads as "0", which is how a line that was never labelled looks.
    QString Labelled(int line) { return QString::number(LineField(5, line, 61).trimmed().toDouble()); }
    QString RunToPdf(TLabelJob *job)
    {
        const QString pdf = m_dir.Root() + u"/etiketten.pdf"_s;
        // Each run writes to the same path. Without the removal, a job that prints nothing would
        // be judged by the PDF of an earlier run.
        QFile::remove(pdf);
        job->SetPdfFile(pdf);
        job->DoeAfdruk(3);
        return PdfText(pdf);
    }
};

TEST_F(OrderLabelsTest, PlantPassportsPrintTheAskedNumberAndOneOnTheScreen)
{
    // Answer 48 is the number of labels; 2.5 must come out as 3 whole ones.
    auto *job = Open<TEEGPlPaspEtikDruk>(
        Answers({ { 45, "Ficus benjamina" }, { 46, "Partij 17" }, { 48, "2.5" } }));
    // An assertion that stops the test, because the third menu line is read next. That line, index
    // 2, is the PDF choice which DoeAfdruk takes as 3.
    ASSERT_EQ(job->Menu()->LineCount(), 3);
    EXPECT_EQ(job->Menu()->Line(2)->text(), u"PDF EEG plantenpaspoort"_s);
    const QString text = RunToPdf(job);
    EXPECT_EQ(text.count(u"Paspoort Ficus benjamina"_s), 3) << text.toStdString();
    EXPECT_EQ(text.count(u"Reg NL-123456"_s), 3);

    auto *screen = Open<TEEGPlPaspEtikDruk>(Answers({ { 45, "Ficus" }, { 48, "7" } }));
    screen->DoeAfdruk(1);
    // The screen run leaves its label records in a script file. Seven labels were asked for, yet
    // the text may occur there only once.
    QFile script(screen->LabelPrinter()->GetScriptFileName());
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QString records = QString::fromLatin1(script.readAll());
    EXPECT_EQ(records.count(u"LT  1.250  0.000Ficus"_s), 1) << records.toStdString();
}

TEST_F(OrderLabelsTest, OrderLabelsCountPerPackageAndRecordTheLabelledQuantity)
{
    // The screen shows one label per line and records nothing.
    auto *screen = Open<TOrdProdEtikDruk>(OrderAnswers("F", "N"));
    screen->DoeAfdruk(1);
    EXPECT_EQ(screen->LabelCounts().at(u"1"_s), 1);
    EXPECT_EQ(Labelled(1), u"0"_s);

    auto *job = Open<TOrdProdEtikDruk>(OrderAnswers("F", "N"));
    const QString text = RunToPdf(job);
    EXPECT_EQ(text.count(u"Etiket Roos Avalanche"_s), 4) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Aantal 1 x 25"_s));
    EXPECT_TRUE(text.contains(u"Kenmerk 060"_s));
    EXPECT_TRUE(text.contains(u"Nederland Dracaena"_s));
    EXPECT_FALSE(text.contains(u"Zonder etiket"_s)) << "a line without layout prints nothing";
    EXPECT_EQ(job->LabelCounts().count(u"2"_s), 0u);
    // The quantity recorded is in pieces, not labels: 4 labels of 25 make 100.
    EXPECT_EQ(Labelled(1), u"100"_s);
    EXPECT_EQ(Labelled(2), u"0"_s);
    EXPECT_EQ(Labelled(3), u"5"_s);

    // Everything is labelled now: a second run of what is left prints none.
    auto *again = Open<TOrdProdEtikDruk>(OrderAnswers("F", "N"));
    again->DoeAfdruk(3);
    EXPECT_TRUE(again->LabelCounts().empty());

    // Per piece, the whole quantity.
    auto *pieces = Open<TOrdProdEtikDruk>(OrderAnswers("S", "J"));
    const QString perPiece = RunToPdf(pieces);
    EXPECT_EQ(pieces->LabelCounts().at(u"1"_s), 100);
    // The line end in the searched text matters: "Aantal 1" alone would also match "Aantal 1 x
    // 25".
    EXPECT_TRUE(perPiece.contains(u"Aantal 1\n"_s)) << perPiece.left(200).toStdString();
}

TEST_F(OrderLabelsTest, ACountryLayoutLoadsTheDigitsOfTheDeliveryWeek)
{
    // 6 March 2024 lies in week 10: the digits 2, 4, 1 and 0, told apart
    // by their widths.
    const QString folder = DataDirectory + u"/PICTURES"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int digit = 0; digit <= 9; ++digit) {
        // Width is digit + 1, because an image of width 0 is null and could not be saved for digit
        // 0.
        QImage image(digit + 1, 1, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(folder + u"/"_s + QString::number(digit) + u".bmp"_s));
    }
    auto *job = Open<TOrdProdEtikDruk>(OrderAnswers("", "J"));
    RunToPdf(job);
    const TPictList &pictures = job->LabelPrinter()->Pictures();
    // The year digits 2 and 4 and the week digits 1 and 0, each plus one, in pictures 2 to 5.
    const int widths[] = { 3, 5, 2, 1 };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pictures.GetGraphic(2 + i).value<QImage>().width(), widths[i]) << "picture " << 2 + i;
    }
    EXPECT_FALSE(pictures.GetGraphic(1).isValid()) << "a missing country picture is passed over";
}

TEST_F(OrderLabelsTest, TheOrderLinesStartTheLabelsOnlyWhenThePreferenceAsksForThem)
{
    int done = 0;
    // The preference is not set yet, so no window comes back and the callback runs during the call
    // itself.
    EXPECT_EQ(StartOrderProductLabels(nullptr, u"5"_s, u"Orderregels"_s, [&](QWidget *) { ++done; }), nullptr);
    EXPECT_EQ(done, 1) << "no labels wanted: the window refreshes at once";

    auto settings = OpenTable(u"INSTEL"_s);
    settings->First();
    if (settings->Eof()) {
        // The table is released before AddRecord adds to it. Both branches end with the same three
        // preferences, whether or not the test data already holds a settings record.
        settings.reset();
        AddRecord(u"INSTEL"_s, { { 132, u"F"_s }, { 133, u"J"_s }, { 134, u"N"_s } });
    } else {
        settings->EditWithRetry(3000);
        // Field 133 switches the labels on. Fields 132 and 134 supply answers 50 and 86, as
        // checked below.
        settings->SetFieldText(132, u"F"_s);
        settings->SetFieldText(133, u"J"_s);
        settings->SetFieldText(134, u"N"_s);
        settings->Post();
        settings.reset();
    }
    QPointer<TAlgChldVen> window = StartOrderProductLabels(nullptr, u"5"_s, u"Orderregels"_s, [&](QWidget *) { ++done; });
    ASSERT_FALSE(window.isNull());
    auto *job = dynamic_cast<TOrdProdEtikDruk *>(window->Werker);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Answers().value(49), u"5"_s);
    EXPECT_EQ(job->Answers().value(50), u"F"_s);
    EXPECT_EQ(job->Answers().value(86), u"N"_s);
    job->SetPdfFile(m_dir.Root() + u"/na.pdf"_s);
    job->DoeAfdruk(3);
    EXPECT_EQ(job->LabelCounts().at(u"1"_s), 4);
    // Deleting the window ends the job and runs the callback. done was already 1 from the first
    // call, so it becomes 2.
    delete window.data();
    EXPECT_EQ(done, 2) << "the job's end refreshes the order lines";
}

// The installed job of the order lines window: started through the order
// neighbour services, and forgetting a lines window that went first.
TEST_F(OrderLabelsTest, TheOrderLinesWindowsLabelJobIsInstalled)
{
    // The services are shared by the whole program, so a copy is kept and put back at the end for
    // the tests that follow.
    const TOrderNeighbourServices kept = OrderNeighbourServices();
    InstallOrderLinesProductLabels();
    const auto start = OrderNeighbourServices().startOrderProductLabels;
    const auto forget = OrderNeighbourServices().forgetOrderLinesWindow;
    ASSERT_TRUE(start && forget);
    int done = 0;
    EXPECT_EQ(start(nullptr, u"5"_s, u"Orderregels"_s, [&] { ++done; }), nullptr);
    EXPECT_EQ(done, 1) << "no labels wanted: the window refreshes at once";

    auto settings = OpenTable(u"INSTEL"_s);
    settings->First();
    if (settings->Eof()) {
        settings.reset();
        AddRecord(u"INSTEL"_s, { { 133, u"J"_s } });
    } else {
        settings->EditWithRetry(3000);
        settings->SetFieldText(133, u"J"_s);
        settings->Post();
        settings.reset();
    }
    // First the job ends normally and must call back once. Then its window is passed to forget
    // before being deleted, and the callback must stay silent, since the lines window it would
    // refresh is gone.
    for (bool windowGoesFirst : { false, true }) {
        done = 0;
        QPointer<QObject> window = start(nullptr, u"5"_s, u"Orderregels"_s, [&] { ++done; });
        ASSERT_FALSE(window.isNull());
        auto *job = dynamic_cast<TOrdProdEtikDruk *>(static_cast<TAlgChldVen *>(window.data())->Werker);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->Answers().value(49), u"5"_s);
        if (windowGoesFirst) {
            forget(window.data());
        }
        delete window.data();
        EXPECT_EQ(done, windowGoesFirst ? 0 : 1) << windowGoesFirst;
    }
    // A null window must be accepted without effect.
    forget(nullptr);
    OrderNeighbourServices() = kept;
}

} // namespace
