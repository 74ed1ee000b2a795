/*
 * Drives the Excel exporter that works through a window with a table. One test fills cells through
 * the IExcelExporter interface, saves, and reads the workbook back from disk; a replaced opener
 * records the file name instead of opening it. The other adds and removes columns directly on the
 * window.
 */
#include "dataforms/ui/excel_exporter_window.h"

#include "../../tests/support/workbook_reader.h"

#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTemporaryDir>

namespace {

// A missing name gives an empty object at each step, so an absent cell fails the comparison and
// not the lookup.
QJsonObject Cell(const QJsonObject &book, const char *name)
{
    return book.value(QStringLiteral("cells")).toObject().value(QLatin1String(name)).toObject();
}

TEST(WindowExcelExporter, PlacesCellsAsTheTemplateExporterAndOpensTheSavedWorkbook)
{
    QTemporaryDir dir;
    QStringList opened;
    SetWorkbookOpener([&](const QString &file) { opened << file; });
    QWidget owner;
    {
        std::shared_ptr<IExcelExporter> exporter = MakeWindowExcelExporter(&owner);
        EXPECT_FALSE(exporter->GetVisible());
        EXPECT_TRUE(exporter->GetOpenAfterSave());
        EXPECT_TRUE(exporter->GetManualSaveAllowed());
        EXPECT_FALSE(exporter->GetFailed());
        // Row comes first and both count from 1: (2, 1) is A2 and (3, 4) is D3. These make the
        // grid 3 by 4, and (0, 0) lies outside it and is dropped.
        exporter->SetCell(2, 1, QStringLiteral("x"));
        exporter->SetCell(3, 4, QStringLiteral("7"));
        exporter->SetCell(0, 0, QStringLiteral("nergens"));
        exporter->DrawTopBorder(QStringLiteral("A"), QStringLiteral("D"), 3);
        auto *window = dynamic_cast<TfrmExcelExporter *>(exporter.get());
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->Grid()->rowCount(), 3);
        EXPECT_EQ(window->Grid()->columnCount(), 4);
        exporter->SaveAs(dir.filePath(QStringLiteral("lijst.xls")));
    }
    // The opener refers to the local list, so it is taken out before that list goes.
    SetWorkbookOpener({});
    // The name was given as .xls; the file is written as .xlsx.
    const QString file = dir.filePath(QStringLiteral("lijst.xlsx"));
    EXPECT_EQ(opened, QStringList{file});
    const QJsonObject book = ReadWorkbookSheet(file, QStringLiteral("Tabel"));
    ASSERT_FALSE(book.contains(QStringLiteral("error"))) << book.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_EQ(Cell(book, "A2").value(QStringLiteral("value")).toString(), QStringLiteral("x"));
    // The text "7" arrives as a number.
    EXPECT_EQ(Cell(book, "D3").value(QStringLiteral("value")).toDouble(), 7.0);
    EXPECT_EQ(book.value(QStringLiteral("cells")).toObject().size(), 2);
    // The window is the owner's until the owner goes.
    EXPECT_EQ(owner.findChildren<TfrmExcelExporter *>().size(), 1);
}

TEST(WindowExcelExporter, ColumnCountStopsAtZero)
{
    TfrmExcelExporter window;
    window.aAddColumnExecute();
    window.aAddColumnExecute();
    EXPECT_EQ(window.ColumnCount(), 2);
    EXPECT_EQ(window.Grid()->columnCount(), 2);
    // Four removals for two columns: 2, 1, 0, and then it stays at 0.
    for (int i = 0; i < 4; ++i)
        window.aRemoveColumnExecute();
    EXPECT_EQ(window.ColumnCount(), 0);
    EXPECT_EQ(window.Grid()->columnCount(), 0);
}

}  // namespace
