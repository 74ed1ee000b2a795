// Labels across and down the sheet, rows computed from the label height,
// label texts with blocks, and the end of a label run.

#include "printing/engine/label_printer.h"
#include "printing_test_support.h"

#include <QFile>

#include <gtest/gtest.h>

using printing_test::S;
using printing_test::Text;

namespace {

class LabelPrinterTest : public printing_test::PrintingTest {
protected:
    // Labels 1 inch high and 2 inches wide, 3 across, the given rows.
    void AddLabel(const QString &code, const QString &rows, const QString &lines, const QString &height = S("25.4"))
    {
        AddRecord(S("ETIKS"), {{1, code}, {2, S("ALG")}, {6, height}, {7, S("12.7")}, {8, S("50.8")}, {9, rows},
                               {10, S("3")}, {11, Text({"Nr=PROGWAARDE,1"})}, {12, lines}});
    }
    void Open(TEtikDrkr &printer, const QString &code)
    {
        const bool abort = false;
        ASSERT_TRUE(printer.OpenLayoutWhenFree(code, S("ALG"), &abort, nullptr, 1));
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
    AddLabel(S("STICK"), S("8"), Text({"@1"}));
    TEtikDrkr printer;
    Open(printer, S("STICK"));
    for (int i = 1; i <= 25; ++i) {
        printer.ProgramValues().Put(1, QString::number(i));
        printer.PrintLabels(1);
    }
    printer.FinishDocument(0, false, false);
    printer.EndDocument();
    const QStringList texts = Texts(printer);
    ASSERT_EQ(texts.size(), 25);
    EXPECT_EQ(texts[0], S("  1LT  0.500  0.0001"));
    EXPECT_EQ(texts[1], S("  1LT  2.500  0.0002"));
    EXPECT_EQ(texts[2], S("  1LT  4.500  0.0003"));
    EXPECT_EQ(texts[3], S("  1LT  0.500  1.0004"));
    EXPECT_EQ(texts[23], S("  1LT  4.500  7.00024"));
    EXPECT_EQ(texts[24], S("  2LT  0.500  0.00025"));
}

TEST_F(LabelPrinterTest, SuccessiveCallsContinueTheRowWithTheirOwnValues)
{
    AddLabel(S("STICK"), S("8"), Text({"@1"}));
    TEtikDrkr printer;
    Open(printer, S("STICK"));
    printer.ProgramValues().Put(1, S("A"));
    printer.PrintLabels(2);
    printer.ProgramValues().Put(1, S("B"));
    printer.PrintLabels(2);
    printer.EndDocument();
    EXPECT_EQ(Texts(printer), (QStringList{S("  1LT  0.500  0.000A"), S("  1LT  2.500  0.000A"),
                                           S("  1LT  4.500  0.000B"), S("  1LT  0.500  1.000B")}));
}

TEST_F(LabelPrinterTest, RowsPerPageComeFromTheLabelHeight)
{
    TDrkrOutput::SetDeviceFactory([](QObject *, const TStrList &, bool, int) {
        return std::make_unique<TFixedMetricDevice>(600, 8.27, 11.69, 12.0);
    });
    AddLabel(S("ROL"), S("0"), Text({"x"}), S("37"));
    TEtikDrkr printer;
    Open(printer, S("ROL"));
    EXPECT_EQ(printer.RowsPerPage(), 8);
    EXPECT_EQ(printer.LastDetailLine(), 999);
}

TEST_F(LabelPrinterTest, ALabelPrintsItsLinesAboveTheFirstBlock)
{
    AddLabel(S("ALLES"), S("8"), Text({"Boven", "Onder"}));
    AddLabel(S("BLOK"), S("8"), Text({"Boven", "//BLOKBEGIN", "Blok"}));
    TEtikDrkr all;
    Open(all, S("ALLES"));
    EXPECT_EQ(all.SectionCount(), 1);
    all.PrintLabels(1);
    all.EndDocument();
    EXPECT_EQ(Texts(all), (QStringList{S("  1LT  0.500  0.000Boven"), S("  1LT  0.500  0.167Onder")}));

    TEtikDrkr blocks;
    Open(blocks, S("BLOK"));
    blocks.PrintLabels(1);
    blocks.PrintLabelSection(1, 6);
    blocks.EndDocument();
    EXPECT_EQ(Texts(blocks), (QStringList{S("  1LT  0.500  0.000Boven"), S("  1LT  2.500  0.000Blok")}));
}

TEST_F(LabelPrinterTest, AnAbortEndsWithTheEscLineAndTheNextRunStartsANewPage)
{
    AddLabel(S("STICK"), S("8"), Text({"@1"}));
    TEtikDrkr printer;
    Open(printer, S("STICK"));
    printer.ProgramValues().Put(1, S("A"));
    printer.PrintLabels(4);
    printer.FinishDocument(2, false, true);
    printer.PrintLabels(1);
    printer.EndDocument();
    const QStringList texts = Texts(printer);
    ASSERT_EQ(texts.size(), 6);
    // The second row is under way: one line below its first line.
    EXPECT_EQ(texts[4], S("  1LT  0.000  1.167*********** ESC *********** ESC ***********"));
    EXPECT_EQ(texts[5], S("  2LT  0.500  0.000A"));
}

}  // namespace
