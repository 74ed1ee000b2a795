// The pivot's workbook, read back with openpyxl: every group expanded even
// when the grid on screen is collapsed, sums as numbers, no field headers.

#include "dataforms/tests/support/workbook_reader.h"
#include "reports/statistics/pivot_export.h"
#include "reports/statistics/pivot_model.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Builds small pivots in memory, exports them to a workbook in a temporary folder and checks what
// stands on disk afterwards. The first test reads the sheet back cell by cell and compares it with
// sums worked out by hand, while the model itself must stay collapsed. The second makes the write
// fail and checks that the earlier file keeps its bytes. Both take their rows from the function
// below, whose columns have the same names, types and order as the field list given to each model.
TPivotData Sales()
{
    TPivotData data;
    data.columns = { TPivotColumn { u"Product"_s, TPivotFieldType::Text, {}, {}, {}, {} },
        TPivotColumn { u"Kleur"_s, TPivotFieldType::Text, {}, {}, {}, {} },
        TPivotColumn { u"Omzet"_s, TPivotFieldType::Float, {}, {}, {}, {} } };
    const struct {
        const char *product;
        const char *colour;
        double amount;
    } rows[] = { { "Roos", "rood", 12.5 }, { "Roos", "wit", 0.125 }, { "Tulp", "geel", 3 } };
    // A value goes only into the vector of its column's type, but the empty flag goes to all three
    // columns, so each ends with three values and three flags.
    for (const auto &row : rows) {
        data.columns[0].texts.push_back(QString::fromUtf8(row.product));
        data.columns[1].texts.push_back(QString::fromUtf8(row.colour));
        data.columns[2].reals.push_back(row.amount);
        for (auto &column : data.columns)
            column.empty.push_back(false);
    }
    return data;
}

TEST(PivotExport, WritesEveryGroupExpandedWithItsSumsAsNumbers)
{
    QTemporaryDir dir;
    TPivotModel model({ { u"Product"_s, TPivotFieldType::Text }, { u"Kleur"_s, TPivotFieldType::Text },
        { u"Omzet"_s, TPivotFieldType::Float } });
    model.SetData(Sales());
    model.MoveField(u"Product"_s, TPivotArea::Row);
    model.MoveField(u"Kleur"_s, TPivotArea::Row);
    model.MoveField(u"Omzet"_s, TPivotArea::Data);
    model.CollapseAll();
    // Collapsed, the grid has a header, one line each for Roos and Tulp, and the Eindtotaal.
    // Without this check the expanded cells further down would prove nothing about expanding.
    ASSERT_EQ(model.rowCount(), 4);

    // The save dialog's ".xls" name is written as ".xlsx".
    const QString written = ExportPivotToWorkbook(model, dir.filePath(u"statistiek.xls"_s));
    EXPECT_EQ(written, dir.filePath(u"statistiek.xlsx"_s));
    EXPECT_FALSE(QFile::exists(dir.filePath(u"statistiek.xlsx.part"_s)));
    const QJsonObject book = ReadWorkbookSheet(written, u"Tabel"_s);
    // Stops with the reader's own message, since the checks for absent cells would pass on a sheet
    // that was never read.
    ASSERT_FALSE(book.contains(u"error"_s)) << book.value(u"error"_s).toString().toStdString();
    const QJsonObject cells = book.value(u"cells"_s).toObject();
    const auto value
        = [&](const char *cell) { return cells.value(QString::fromLatin1(cell)).toObject().value(u"value"_s); };
    const auto type = [&](const char *cell) {
        return cells.value(QString::fromLatin1(cell)).toObject().value(u"type"_s).toString();
    };
    // No field headers: the corner above the row values is empty.
    EXPECT_FALSE(cells.contains(u"A1"_s));
    EXPECT_FALSE(cells.contains(u"B1"_s));
    EXPECT_EQ(value("C1").toString(), u"Eindtotaal"_s);
    const char *const rowHeaders[][2] = { { "A2", "Roos" }, { "B2", "rood" }, { "B3", "wit" }, { "A4", "Roos Totaal" },
        { "A5", "Tulp" }, { "B5", "geel" }, { "A6", "Tulp Totaal" }, { "A7", "Eindtotaal" } };
    for (const auto &[cell, text] : rowHeaders)
        EXPECT_EQ(value(cell).toString(), QString::fromUtf8(text)) << cell;
    // C4 is Roos, 12.5 + 0.125 = 12.625, and C7 adds Tulp's 3 to reach 15.625. Type n tells a
    // numeric cell from text that looks like a number, and C3 shows that the third decimal is not
    // rounded away.
    const std::pair<const char *, double> sums[]
        = { { "C2", 12.5 }, { "C3", 0.125 }, { "C4", 12.625 }, { "C5", 3.0 }, { "C6", 3.0 }, { "C7", 15.625 } };
    for (const auto &[cell, sum] : sums) {
        EXPECT_EQ(type(cell), u"n"_s) << cell;
        EXPECT_DOUBLE_EQ(value(cell).toDouble(), sum) << cell;
    }
    EXPECT_FALSE(cells.contains(u"A8"_s));
    // The grid on screen stays collapsed.
    EXPECT_EQ(model.rowCount(), 4);
}

TEST(PivotExport, AFailedWriteLeavesTheOldWorkbook)
{
    QTemporaryDir dir;
    TPivotModel model({ { u"Product"_s, TPivotFieldType::Text }, { u"Kleur"_s, TPivotFieldType::Text },
        { u"Omzet"_s, TPivotFieldType::Float } });
    model.SetData(Sales());
    const QString target = dir.filePath(u"oud.xlsx"_s);
    {
        // The inner block ends the QFile's life, which closes it and flushes the text before the
        // export starts.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("oude inhoud");
    }
    // A folder stands where the temporary workbook would be written.
    ASSERT_TRUE(QDir().mkpath(target + u".part/inhoud"_s));
    EXPECT_THROW(ExportPivotToWorkbook(model, target), std::runtime_error);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("oude inhoud"));
}

} // namespace
