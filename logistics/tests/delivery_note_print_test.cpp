// A delivery note printed on the layout engine: the letter's values in its
// sections, the QR picture, the number taken for the printer with the
// configured copies ("KOPIE" on the second), a copy run that keeps its
// number, and the refusal when the series has no number left.

#include "logistics/delivery_note.h"
#include "logistics/delivery_note_print.h"
#include "orders/tests/order_test_support.h"
#include "printing/engine/layout_printer.h"
#include "printing/engine/output_stage.h"

#include <QFile>
#include <QImage>

using namespace orders_test;

namespace {

const QString kOrder7 = QStringLiteral("001     7");

QString Lines(std::initializer_list<const char *> lines)
{
    QString text;
    for (const char *line : lines) {
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    }
    return text;
}

// A printer that keeps the texts drawn on it.
class TRecordingDevice : public TFixedMetricDevice {
public:
    explicit TRecordingDevice(QStringList *texts)
        : TFixedMetricDevice(600, 8.0, 11.0, 12.0)
        , m_texts(texts)
    {
    }
    void DrawText(double, double, const QString &text) override { m_texts->append(text.trimmed()); }

private:
    QStringList *m_texts;
};

class DeliveryNotePrintTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TRecordingDevice>(&m_printed);
        });
        Add(S("FORMLR"),
            { { 1, S("AVBRF") }, { 2, S("TST") },
                { 6,
                    Lines({ "Brief=PROGWAARDE,38", "Kopie=PROGWAARDE,41", "Fust=PROGWAARDE,19",
                        "Totaal=PROGWAARDE,30" }) },
                { 7,
                    Lines({ "//KOP", "Brief @1", "//REGELS", "Fust @3 @2", "//SLOT",
                        "Totaal @4" }) } });
        Add(S("BRFTYPE"),
            { { 1, S("FH    ") }, { 2, S("N") }, { 6, S("000100") }, { 17, S("AAACCC") },
                { 21, S("   50") }, { 20, S("20991231") }, { 19, S("31-12-99") } });
        Add(S("PROD"), { { 1, S("    101") }, { 2, S("  1234") }, { 4, S("P") } });
        AddLine(7, 1,
            { { 6, S("101") }, { 10, S("0575") }, { 11, S("  10") }, { 34, S("12 ") },
                { 36, S("A1") } });
        m_run.Printer = &m_printer;
        m_run.Sources.AuctionCode = S("FH    ");
        m_run.Sources.AdminNumber = S("4711");
        m_run.Sources.CompanyNumber = S("001");
    }
    void TearDown() override
    {
        TDrkrOutput::SetDeviceFactory({});
        OrdersTest::TearDown();
    }
    TAanvoerbrief Letter()
    {
        TAanvoerbrief letter;
        letter.DestAuction = S("FH    ");
        letter.DestLocation = S("N");
        letter.LetterNumber = S("012345");
        letter.IsClock = true;
        letter.CartType = S("001");
        letter.DeliveryDate = QDate(2026, 12, 15);
        letter.TotalPackages = 24;
        TAanvoerbriefBatch &b = letter.Batch(1);
        b.OrderKey = kOrder7;
        b.LineNumber = N(1, 3);
        b.Sequence = 1;
        b.Packages = 24;
        return letter;
    }
    bool Print(TAanvoerbrief &letter, bool copyRun = false)
    {
        return PrintLetter(
            m_run, letter, S("FH    "), copyRun, QString(), S("TST"), S("AVBRF"), S("N"));
    }
    // The texts of the script's text records, in order.
    QStringList Texts()
    {
        m_printer.EndDocument();
        QStringList texts;
        QFile file(m_printer.GetScriptFileName());
        if (!file.open(QIODevice::ReadOnly)) {
            return texts;
        }
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QString record = QString::fromLatin1(line).remove(QLatin1Char('\r'));
            if (record.mid(3, 2) == QLatin1String("LT")
                || record.mid(3, 2) == QLatin1String("RT")) {
                texts << record.mid(19).trimmed();
            }
        }
        return texts;
    }
    QString NextNumber()
    {
        auto types = Open(S("BRFTYPE"));
        return types->GetFieldPadded(6);
    }

    QStringList m_printed;
    TFrmlDrkr m_printer;
    TDeliveryNotePrintRun m_run;
};

TEST_F(DeliveryNotePrintTest, OnTheScreenTheLetterShowsItsOwnNumberOnce)
{
    TAanvoerbrief letter = Letter();
    m_run.OutputKind = 1;
    ASSERT_TRUE(Print(letter));
    const QImage qr = m_printer.Pictures().GetGraphic(3).value<QImage>();
    EXPECT_EQ(qr.size(), QSize(500, 500));
    EXPECT_EQ(Texts(),
        QStringList({ S("Brief"), S("012345"), S("Fust"), S("24"), S("Totaal"), S("24") }));
    EXPECT_EQ(NextNumber(), S("000100")); // nothing taken
}

TEST_F(DeliveryNotePrintTest, ThePrinterTakesTheNumberAndPrintsTheCopies)
{
    auto companies = Open(S("BEDRF"));
    companies->SetFieldAndPost(99, S("2")); // FH, neither box nor mediation
    TAanvoerbrief letter = Letter();
    m_run.OutputKind = 2;
    ASSERT_TRUE(Print(letter));
    EXPECT_EQ(letter.LetterNumber, S("000100"));
    EXPECT_EQ(letter.PreviousLetterNumber, S("000100"));
    EXPECT_EQ(NextNumber(), S("000101"));
    m_printer.EndDocument();
    // The first copy's mark is a blank, the second's "KOPIE".
    EXPECT_EQ(m_printed,
        QStringList({ S("Brief"), S("000100"), S("Fust"), S("24"), S(""), S("Totaal"), S("24"),
            S("Brief"), S("000100"), S("Fust"), S("24"), S("KOPIE"), S("Totaal"), S("24") }));
}

TEST_F(DeliveryNotePrintTest, ACopyRunKeepsItsNumberAndAUsedUpSeriesStopsTheRun)
{
    TAanvoerbrief copy = Letter();
    m_run.OutputKind = 2;
    ASSERT_TRUE(Print(copy, true));
    EXPECT_EQ(copy.LetterNumber, S("012345"));
    EXPECT_EQ(NextNumber(), S("000100"));

    auto types = Open(S("BRFTYPE"));
    types->SetFieldAndPost(6, S("******"));
    TAanvoerbrief letter = Letter();
    EXPECT_FALSE(Print(letter));
    EXPECT_TRUE(m_run.Cancelled);
    EXPECT_EQ(m_interaction->Get().MessageTexts().value(0), S("Het afdrukken wordt nu afgebroken"));
}

TEST(DeliveryNotePrintRules, VenloSequencedLetters)
{
    EXPECT_TRUE(IsVonSequencedLetter(QStringLiteral("VON   "), 7));
    EXPECT_TRUE(IsVonSequencedLetter(QStringLiteral("VON   "), 26));
    EXPECT_FALSE(IsVonSequencedLetter(QStringLiteral("VON   "), 27));
    EXPECT_FALSE(IsVonSequencedLetter(QStringLiteral("FH    "), 7));
}

} // namespace
