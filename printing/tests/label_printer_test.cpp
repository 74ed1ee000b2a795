// Labels across and down the sheet, rows computed from the label height,
// label texts with blocks, and the end of a label run.

#include "printing/engine/label_printer.h"
#include "printing_test_support.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using printing_test::Text;

namespace {

// Checks the label printer by the records it leaves in its script file. AddLabel stores a layout,
// Open opens it and begins the document, the test sets program values and prints, and Texts reads
// the text records back after EndDocument. A record holds the page in three characters, the kind
// LT, x and y in seven characters each, and then the text without a gap, so "0.0001" in an
// expected string is y 0.000 followed by the text 1.
class LabelPrinterTest : public printing_test::PrintingTest {
protected:
    // Labels 1 inch high and 2 inches wide, 3 across, the given rows.
    void AddLabel(const QString &code, const QString &rows, const QString &lines, const QString &height = u"25.4"_s)
    {
        // Sizes are in millimetres: 25.4 high is 1 inch, 50.8 wide is 2 inches, and 12.7 puts the
        // first column at x 0.500, so the others start at 2.500 and 4.500.
        AddRecord(u"ETIKS"_s, {{1, code}, {2, u"ALG"_s}, {6, height}, {7, u"12.7"_s}, {8, u"50.8"_s}, {9, rows},
                               {10, u"3"_s}, {11, Text({"Nr=PROGWAARDE,1"})}, {12, lines}});
    }
    void Open(TEtikDrkr &printer, const QString &code)
    {
        const bool abort = false;
        ASSERT_TRUE(printer.OpenLayoutWhenFree(code, u"ALG"_s, &abort, nullptr, 1));
        ASSERT_TRUE(printer.BeginDocument());
    }
    // (page, x, y, text) of every text record.
    static QStringList Texts(TLayoDrkr &printer)
    {
        QStringList texts;
        QFile file(printer.GetScriptFileName());
        if (!file.open(QIODevice::ReadOnly)) {
            return texts;
        }
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QString record = QString::fromLatin1(line).remove(QLatin1Char('\r'));
            if (record.mid(3, 2) == QLatin1String("LT")) {
                texts << record;
            }
        }
        return texts;
    }
};

TEST_F(LabelPrinterTest, LabelsFillRowsAcrossThenPages)
{
    AddLabel(u"STICK"_s, u"8"_s, Text({"@1"}));
    TEtikDrkr printer;
    Open(printer, u"STICK"_s);
    // Eight rows of three make 24 labels a page. Label 24 stands at x 0.5 + 2 * 2 = 4.500 and y
    // 7.000, and label 25 opens page 2.
    for (int i = 1; i <= 25; ++i) {
        printer.ProgramValues().Put(1, QString::number(i));
        printer.PrintLabels(1);
    }
    printer.FinishDocument(0, false, false);
    printer.EndDocument();
    const QStringList texts = Texts(printer);
    ASSERT_EQ(texts.size(), 25);
    EXPECT_EQ(texts[0], u"  1LT  0.500  0.0001"_s);
    EXPECT_EQ(texts[1], u"  1LT  2.500  0.0002"_s);
    EXPECT_EQ(texts[2], u"  1LT  4.500  0.0003"_s);
    EXPECT_EQ(texts[3], u"  1LT  0.500  1.0004"_s);
    EXPECT_EQ(texts[23], u"  1LT  4.500  7.00024"_s);
    EXPECT_EQ(texts[24], u"  2LT  0.500  0.00025"_s);
}

TEST_F(LabelPrinterTest, SuccessiveCallsContinueTheRowWithTheirOwnValues)
{
    AddLabel(u"STICK"_s, u"8"_s, Text({"@1"}));
    TEtikDrkr printer;
    Open(printer, u"STICK"_s);
    printer.ProgramValues().Put(1, u"A"_s);
    printer.PrintLabels(2);
    // The value changes while the first row has one place left, so that place must already show B.
    printer.ProgramValues().Put(1, u"B"_s);
    printer.PrintLabels(2);
    printer.EndDocument();
    EXPECT_EQ(Texts(printer), (QStringList{u"  1LT  0.500  0.000A"_s, u"  1LT  2.500  0.000A"_s,
                                           u"  1LT  4.500  0.000B"_s, u"  1LT  0.500  1.000B"_s}));
}

TEST_F(LabelPrinterTest, RowsPerPageComeFromTheLabelHeight)
{
    // With rows given as 0 the count comes from the page: 11.69 inches is 296.9 mm, and 296.9 / 37
    // = 8.02 is cut to 8.
    TDrkrOutput::SetDeviceFactory([](QObject *, const TStrList &, bool, int) {
        return std::make_unique<TFixedMetricDevice>(600, 8.27, 11.69, 12.0);
    });
    AddLabel(u"ROL"_s, u"0"_s, Text({"x"}), u"37"_s);
    TEtikDrkr printer;
    Open(printer, u"ROL"_s);
    EXPECT_EQ(printer.RowsPerPage(), 8);
    EXPECT_EQ(printer.LastDetailLine(), 999);
}

TEST_F(LabelPrinterTest, ALabelPrintsItsLinesAboveTheFirstBlock)
{
    AddLabel(u"ALLES"_s, u"8"_s, Text({"Boven", "Onder"}));
    AddLabel(u"BLOK"_s, u"8"_s, Text({"Boven", "//BLOKBEGIN", "Blok"}));
    TEtikDrkr all;
    Open(all, u"ALLES"_s);
    EXPECT_EQ(all.SectionCount(), 1);
    all.PrintLabels(1);
    all.EndDocument();
    EXPECT_EQ(Texts(all), (QStringList{u"  1LT  0.500  0.000Boven"_s, u"  1LT  0.500  0.167Onder"_s}));

    TEtikDrkr blocks;
    Open(blocks, u"BLOK"_s);
    blocks.PrintLabels(1);
    // The block is a label of its own: it takes the next place in the row, x 2.500, not the line
    // below Boven.
    blocks.PrintLabelSection(1, 6);
    blocks.EndDocument();
    EXPECT_EQ(Texts(blocks), (QStringList{u"  1LT  0.500  0.000Boven"_s, u"  1LT  2.500  0.000Blok"_s}));
}

TEST_F(LabelPrinterTest, AnAbortEndsWithTheEscLineAndTheNextRunStartsANewPage)
{
    AddLabel(u"STICK"_s, u"8"_s, Text({"@1"}));
    TEtikDrkr printer;
    Open(printer, u"STICK"_s);
    printer.ProgramValues().Put(1, u"A"_s);
    printer.PrintLabels(4);
    // The last argument marks the abort. Four labels, the ESC line and the label printed
    // afterwards make the six texts.
    printer.FinishDocument(2, false, true);
    printer.PrintLabels(1);
    printer.EndDocument();
    const QStringList texts = Texts(printer);
    ASSERT_EQ(texts.size(), 6);
    // The second row is under way: one line below its first line.
    EXPECT_EQ(texts[4], u"  1LT  0.000  1.167*********** ESC *********** ESC ***********"_s);
    EXPECT_EQ(texts[5], u"  2LT  0.500  0.000A"_s);
}

}  // namespace
