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

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// An order key is the company in three positions followed by the order number, right-aligned in
// six.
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
    // The device writes to a list it does not own, so that list has to outlive it.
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
        // The factory is a program-wide setting that points back to this fixture; TearDown puts it
        // back to empty so that later tests do not use it.
        TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TRecordingDevice>(&m_printed);
        });
        // The marks @1 to @4 follow the order of the names in the first list. "Fust @3 @2"
        // therefore prints the packages and then the copy mark, which is why "24" comes before
        // "KOPIE" in the expected texts.
        Add(u"FORMLR"_s,
            { { 1, u"AVBRF"_s }, { 2, u"TST"_s },
                { 6,
                    Lines({ "Brief=PROGWAARDE,38", "Kopie=PROGWAARDE,41", "Fust=PROGWAARDE,19",
                        "Totaal=PROGWAARDE,30" }) },
                { 7,
                    Lines({ "//KOP", "Brief @1", "//REGELS", "Fust @3 @2", "//SLOT",
                        "Totaal @4" }) } });
        // Field 6 is the next free letter number. It differs from the 012345 that Letter() fills
        // in, so a test can tell a number taken from the series from one that was kept.
        Add(u"BRFTYPE"_s,
            { { 1, u"FH    "_s }, { 2, u"N"_s }, { 6, u"000100"_s }, { 17, u"AAACCC"_s },
                { 21, u"   50"_s }, { 20, u"20991231"_s }, { 19, u"31-12-99"_s } });
        Add(u"PROD"_s, { { 1, u"    101"_s }, { 2, u"  1234"_s }, { 4, u"P"_s } });
        AddLine(7, 1,
            { { 6, u"101"_s }, { 10, u"0575"_s }, { 11, u"  10"_s }, { 34, u"12 "_s },
                { 36, u"A1"_s } });
        m_run.Printer = &m_printer;
        m_run.Sources.AuctionCode = u"FH    "_s;
        m_run.Sources.AdminNumber = u"4711"_s;
        m_run.Sources.CompanyNumber = u"001"_s;
    }
    void TearDown() override
    {
        TDrkrOutput::SetDeviceFactory({});
        OrdersTest::TearDown();
    }
    TAanvoerbrief Letter()
    {
        TAanvoerbrief letter;
        letter.DestAuction = u"FH    "_s;
        letter.DestLocation = u"N"_s;
        letter.LetterNumber = u"012345"_s;
        letter.IsClock = true;
        letter.CartType = u"001"_s;
        letter.DeliveryDate = QDate(2026, 12, 15);
        letter.TotalPackages = 24;
        TAanvoerbriefBatch &b = letter.Batch(1);
        b.OrderKey = kOrder7;
        b.LineNumber = N(1, 3);
        b.Sequence = 1;
        b.Packages = 24;
        return letter;
    }
    // The letter is passed by reference because PrintLetter writes the number it took back into
    // it.
    bool Print(TAanvoerbrief &letter, bool copyRun = false)
    {
        return PrintLetter(
            m_run, letter, u"FH    "_s, copyRun, QString(), u"TST"_s, u"AVBRF"_s, u"N"_s);
    }
    // The texts of the script's text records, in order.
    QStringList Texts()
    {
        // The script is read from disk, so the document is closed first. A second call on the same
        // document is not needed: the tests read the texts once.
        m_printer.EndDocument();
        QStringList texts;
        QFile file(m_printer.GetScriptFileName());
        if (!file.open(QIODevice::ReadOnly)) {
            return texts;
        }
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QString record = QString::fromLatin1(line).remove(QLatin1Char('\r'));
            // The record type is in positions 3 and 4, counted from zero, and the text starts at
            // position 19. Records of other types are skipped.
            if (record.mid(3, 2) == QLatin1String("LT")
                || record.mid(3, 2) == QLatin1String("RT")) {
                texts << record.mid(19).trimmed();
            }
        }
        return texts;
    }
    QString NextNumber()
    {
        // There is no search here: the row on which Open lands is read, so a further BRFTYPE row
        // in SetUp could change the answer.
        auto types = Open(u"BRFTYPE"_s);
        return types->GetFieldPadded(6);
    }

    // Members are destroyed in reverse order, so this list, declared before the printer, is still
    // there while the printer is cleaned up.
    QStringList m_printed;
    TFrmlDrkr m_printer;
    TDeliveryNotePrintRun m_run;
};

TEST_F(DeliveryNotePrintTest, OnTheScreenTheLetterShowsItsOwnNumberOnce)
{
    TAanvoerbrief letter = Letter();
    // Output kind 1 is the screen: the letter keeps 012345, appears once whatever the number of
    // copies, and leaves the series at 000100.
    m_run.OutputKind = 1;
    ASSERT_TRUE(Print(letter));
    const QImage qr = m_printer.Pictures().GetGraphic(3).value<QImage>();
    EXPECT_EQ(qr.size(), QSize(500, 500));
    EXPECT_EQ(Texts(),
        QStringList({ u"Brief"_s, u"012345"_s, u"Fust"_s, u"24"_s, u"Totaal"_s, u"24"_s }));
    EXPECT_EQ(NextNumber(), u"000100"_s); // nothing taken
}

TEST_F(DeliveryNotePrintTest, ThePrinterTakesTheNumberAndPrintsTheCopies)
{
    auto companies = Open(u"BEDRF"_s);
    // Field 99 gives the number of copies. It applies to this letter because Letter() sets the
    // clock flag and leaves box and mediation off.
    companies->SetFieldAndPost(99, u"2"_s); // FH, neither box nor mediation
    TAanvoerbrief letter = Letter();
    m_run.OutputKind = 2;
    ASSERT_TRUE(Print(letter));
    EXPECT_EQ(letter.LetterNumber, u"000100"_s);
    EXPECT_EQ(letter.PreviousLetterNumber, u"000100"_s);
    // The two copies share one number, so the series moves on by one, from 000100 to 000101.
    EXPECT_EQ(NextNumber(), u"000101"_s);
    m_printer.EndDocument();
    // The first copy's mark is a blank, the second's "KOPIE".
    EXPECT_EQ(m_printed,
        QStringList({ u"Brief"_s, u"000100"_s, u"Fust"_s, u"24"_s, u""_s, u"Totaal"_s, u"24"_s,
            u"Brief"_s, u"000100"_s, u"Fust"_s, u"24"_s, u"KOPIE"_s, u"Totaal"_s, u"24"_s }));
}

TEST_F(DeliveryNotePrintTest, ACopyRunKeepsItsNumberAndAUsedUpSeriesStopsTheRun)
{
    TAanvoerbrief copy = Letter();
    m_run.OutputKind = 2;
    // With the copy flag on, the printer run takes nothing from the series, though output kind 2
    // would otherwise do so.
    ASSERT_TRUE(Print(copy, true));
    EXPECT_EQ(copy.LetterNumber, u"012345"_s);
    EXPECT_EQ(NextNumber(), u"000100"_s);

    auto types = Open(u"BRFTYPE"_s);
    // Asterisks in place of digits stand for a series that has run out. Print then returns false,
    // marks the whole run as cancelled and tells the user.
    types->SetFieldAndPost(6, u"******"_s);
    TAanvoerbrief letter = Letter();
    EXPECT_FALSE(Print(letter));
    EXPECT_TRUE(m_run.Cancelled);
    EXPECT_EQ(m_interaction->Get().MessageTexts().value(0), u"Het afdrukken wordt nu afgebroken"_s);
}

TEST(DeliveryNotePrintRules, VenloSequencedLetters)
{
    // The values 7 and 26 fall within the range and 27 is the first one above it; for another
    // auction the same 7 does not count.
    EXPECT_TRUE(IsVonSequencedLetter(QStringLiteral("VON   "), 7));
    EXPECT_TRUE(IsVonSequencedLetter(QStringLiteral("VON   "), 26));
    EXPECT_FALSE(IsVonSequencedLetter(QStringLiteral("VON   "), 27));
    EXPECT_FALSE(IsVonSequencedLetter(QStringLiteral("FH    "), 7));
}

} // namespace
