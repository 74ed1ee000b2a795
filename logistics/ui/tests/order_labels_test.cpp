// The plant-passport and order product labels offscreen: the counts per
// mode, the labelled quantity recorded on the order line (and nothing on
// the screen), a line without layout, the digit pictures of the delivery
// week; the PDFs read back with pdftotext.

#include "logistics/ui/order_labels.h"
#include "orders/order_neighbours.h"
#include "orders/ui/tests/document_test_support.h"

#include <QImage>

using namespace document_test;

namespace {

struct CountCase {
    const char *mode;
    bool onlyRemaining;
    double labelled;
    int count;
    const char *text;
};

TEST(ProductLabelCountTest, CountsPerPackagePieceOrLine)
{
    // 4 packages of 25 pieces.
    const CountCase cases[] = {
        { "F", true, 0, 4, "1 x 25" },  { "F", true, 50, 2, "1 x 25" }, { "F", false, 50, 4, "1 x 25" },
        { "F", true, 60, 2, "1 x 25" }, { "S", false, 0, 100, "1" },    { "S", true, 99.5, 1, "1" },
        { "", true, 0, 1, "4 x 25" },   { "X", false, 100, 1, "4 x 25" },
    };
    for (const CountCase &c : cases) {
        const TProductLabelCount result =
            ProductLabelCount(S(c.mode), c.onlyRemaining, 25, S("  25"), 4, S("      4"), 100, c.labelled);
        EXPECT_EQ(result.count, c.count) << c.mode << " " << c.labelled;
        EXPECT_EQ(result.text, S(c.text)) << c.mode;
    }
    // Per package without pieces per package: the remaining pieces.
    EXPECT_EQ(ProductLabelCount(S("F"), true, 0, S("   0"), 4, S("4"), 7, 2).count, 5);
}

class OrderLabelsTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        auto company = OpenTable(S("BEDRF"));
        company->First();
        company->SetFieldAndPost(63, S("NL-123456"));
        company.reset();
        AddLabel(S("EEGPLPASP"), S("ALG"), Text({ "A=PROGWAARDE,1", "B=PROGWAARDE,2", "R=PROGWAARDE,4" }),
                 Text({ "Paspoort @1", "Soort @2", "Reg @3" }));
        AddLabel(S("PRODETIKET"), S("ALG"), Text({ "Aantal=PROGWAARDE,1", "Oms=ORDREG,9", "Kenm=PROGWAARDE,3" }),
                 Text({ "Etiket @2", "Aantal @1", "Kenmerk @3" }));
        AddLabel(S("PRODETIKET"), S("1NL"), Text({ "Oms=ORDREG,9" }), Text({ "Nederland @1" }));
        AddOrder(5, S("20240306"));
        AddLine(5, 1, { { 6, N(10, 8) }, { 9, S("Roos Avalanche") }, { 11, S("  25") }, { 12, S("      4") },
                        { 13, S("     100") }, { 59, S("ALG") } });
        AddLine(5, 2, { { 9, S("Zonder etiket") }, { 11, S("  10") }, { 12, S("      1") }, { 13, S("      10") } });
        AddLine(5, 3, { { 9, S("Dracaena") }, { 11, S("   5") }, { 12, S("      1") }, { 13, S("       5") },
                        { 59, S("1NL") } });
        AddRecord(S("ORDSORT"), { { 1, OrderKey(S("001"), S("5")) }, { 3, N(1, 3) }, { 4, S("S01") }, { 5, S("060") } });
    }
    void AddLabel(const QString &code, const QString &layout, const QString &fields, const QString &lines)
    {
        AddRecord(S("ETIKS"), { { 1, code }, { 2, layout }, { 6, S("25.4") }, { 7, S("12.7") }, { 8, S("50.8") },
                                { 9, S("8") }, { 10, S("1") }, { 11, fields }, { 12, lines } });
    }
    QStringList OrderAnswers(const char *mode, const char *onlyRemaining)
    {
        return Answers({ { 49, "5" }, { 50, mode }, { 86, onlyRemaining } });
    }
    QString Labelled(int line) { return QString::number(LineField(5, line, 61).trimmed().toDouble()); }
    QString RunToPdf(TLabelJob *job)
    {
        const QString pdf = m_dir.Root() + S("/etiketten.pdf");
        QFile::remove(pdf);
        job->SetPdfFile(pdf);
        job->DoeAfdruk(3);
        return PdfText(pdf);
    }
};

TEST_F(OrderLabelsTest, PlantPassportsPrintTheAskedNumberAndOneOnTheScreen)
{
    auto *job = Open<TEEGPlPaspEtikDruk>(
        Answers({ { 45, "Ficus benjamina" }, { 46, "Partij 17" }, { 48, "2.5" } }));
    ASSERT_EQ(job->Menu()->LineCount(), 3);
    EXPECT_EQ(job->Menu()->Line(2)->text(), S("PDF EEG plantenpaspoort"));
    const QString text = RunToPdf(job);
    EXPECT_EQ(text.count(S("Paspoort Ficus benjamina")), 3) << text.toStdString();
    EXPECT_EQ(text.count(S("Reg NL-123456")), 3);

    auto *screen = Open<TEEGPlPaspEtikDruk>(Answers({ { 45, "Ficus" }, { 48, "7" } }));
    screen->DoeAfdruk(1);
    QFile script(screen->LabelPrinter()->GetScriptFileName());
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QString records = QString::fromLatin1(script.readAll());
    EXPECT_EQ(records.count(S("LT  1.250  0.000Ficus")), 1) << records.toStdString();
}

TEST_F(OrderLabelsTest, OrderLabelsCountPerPackageAndRecordTheLabelledQuantity)
{
    // The screen shows one label per line and records nothing.
    auto *screen = Open<TOrdProdEtikDruk>(OrderAnswers("F", "N"));
    screen->DoeAfdruk(1);
    EXPECT_EQ(screen->LabelCounts().at(S("1")), 1);
    EXPECT_EQ(Labelled(1), S("0"));

    auto *job = Open<TOrdProdEtikDruk>(OrderAnswers("F", "N"));
    const QString text = RunToPdf(job);
    EXPECT_EQ(text.count(S("Etiket Roos Avalanche")), 4) << text.toStdString();
    EXPECT_TRUE(text.contains(S("Aantal 1 x 25")));
    EXPECT_TRUE(text.contains(S("Kenmerk 060")));
    EXPECT_TRUE(text.contains(S("Nederland Dracaena")));
    EXPECT_FALSE(text.contains(S("Zonder etiket"))) << "a line without layout prints nothing";
    EXPECT_EQ(job->LabelCounts().count(S("2")), 0u);
    EXPECT_EQ(Labelled(1), S("100"));
    EXPECT_EQ(Labelled(2), S("0"));
    EXPECT_EQ(Labelled(3), S("5"));

    // Everything is labelled now: a second run of what is left prints none.
    auto *again = Open<TOrdProdEtikDruk>(OrderAnswers("F", "N"));
    again->DoeAfdruk(3);
    EXPECT_TRUE(again->LabelCounts().empty());

    // Per piece, the whole quantity.
    auto *pieces = Open<TOrdProdEtikDruk>(OrderAnswers("S", "J"));
    const QString perPiece = RunToPdf(pieces);
    EXPECT_EQ(pieces->LabelCounts().at(S("1")), 100);
    EXPECT_TRUE(perPiece.contains(S("Aantal 1\n"))) << perPiece.left(200).toStdString();
}

TEST_F(OrderLabelsTest, ACountryLayoutLoadsTheDigitsOfTheDeliveryWeek)
{
    // 6 March 2024 lies in week 10: the digits 2, 4, 1 and 0, told apart
    // by their widths.
    const QString folder = DataDirectory + S("/PICTURES");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int digit = 0; digit <= 9; ++digit) {
        QImage image(digit + 1, 1, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(folder + S("/") + QString::number(digit) + S(".bmp")));
    }
    auto *job = Open<TOrdProdEtikDruk>(OrderAnswers("", "J"));
    RunToPdf(job);
    const TPictList &pictures = job->LabelPrinter()->Pictures();
    const int widths[] = { 3, 5, 2, 1 };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pictures.GetGraphic(2 + i).value<QImage>().width(), widths[i]) << "picture " << 2 + i;
    }
    EXPECT_FALSE(pictures.GetGraphic(1).isValid()) << "a missing country picture is passed over";
}

TEST_F(OrderLabelsTest, TheOrderLinesStartTheLabelsOnlyWhenThePreferenceAsksForThem)
{
    int done = 0;
    EXPECT_EQ(StartOrderProductLabels(nullptr, S("5"), S("Orderregels"), [&](QWidget *) { ++done; }), nullptr);
    EXPECT_EQ(done, 1) << "no labels wanted: the window refreshes at once";

    auto settings = OpenTable(S("INSTEL"));
    settings->First();
    if (settings->Eof()) {
        settings.reset();
        AddRecord(S("INSTEL"), { { 132, S("F") }, { 133, S("J") }, { 134, S("N") } });
    } else {
        settings->EditWithRetry(3000);
        settings->SetFieldText(132, S("F"));
        settings->SetFieldText(133, S("J"));
        settings->SetFieldText(134, S("N"));
        settings->Post();
        settings.reset();
    }
    QPointer<TAlgChldVen> window = StartOrderProductLabels(nullptr, S("5"), S("Orderregels"), [&](QWidget *) { ++done; });
    ASSERT_FALSE(window.isNull());
    auto *job = dynamic_cast<TOrdProdEtikDruk *>(window->Werker);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Answers().value(49), S("5"));
    EXPECT_EQ(job->Answers().value(50), S("F"));
    EXPECT_EQ(job->Answers().value(86), S("N"));
    job->SetPdfFile(m_dir.Root() + S("/na.pdf"));
    job->DoeAfdruk(3);
    EXPECT_EQ(job->LabelCounts().at(S("1")), 4);
    delete window.data();
    EXPECT_EQ(done, 2) << "the job's end refreshes the order lines";
}

// The installed job of the order lines window: started through the order
// neighbour services, and forgetting a lines window that went first.
TEST_F(OrderLabelsTest, TheOrderLinesWindowsLabelJobIsInstalled)
{
    const TOrderNeighbourServices kept = OrderNeighbourServices();
    InstallOrderLinesProductLabels();
    const auto start = OrderNeighbourServices().startOrderProductLabels;
    const auto forget = OrderNeighbourServices().forgetOrderLinesWindow;
    ASSERT_TRUE(start && forget);
    int done = 0;
    EXPECT_EQ(start(nullptr, S("5"), S("Orderregels"), [&] { ++done; }), nullptr);
    EXPECT_EQ(done, 1) << "no labels wanted: the window refreshes at once";

    auto settings = OpenTable(S("INSTEL"));
    settings->First();
    if (settings->Eof()) {
        settings.reset();
        AddRecord(S("INSTEL"), { { 133, S("J") } });
    } else {
        settings->EditWithRetry(3000);
        settings->SetFieldText(133, S("J"));
        settings->Post();
        settings.reset();
    }
    for (bool windowGoesFirst : { false, true }) {
        done = 0;
        QPointer<QObject> window = start(nullptr, S("5"), S("Orderregels"), [&] { ++done; });
        ASSERT_FALSE(window.isNull());
        auto *job = dynamic_cast<TOrdProdEtikDruk *>(static_cast<TAlgChldVen *>(window.data())->Werker);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->Answers().value(49), S("5"));
        if (windowGoesFirst) {
            forget(window.data());
        }
        delete window.data();
        EXPECT_EQ(done, windowGoesFirst ? 0 : 1) << windowGoesFirst;
    }
    forget(nullptr);
    OrderNeighbourServices() = kept;
}

} // namespace
