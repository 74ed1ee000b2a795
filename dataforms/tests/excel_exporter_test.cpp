/*
 * Tests the Excel exporter by saving workbooks into a temporary folder and reading them back as
 * JSON through ReadWorkbookSheet. The cases cover a new workbook, a filled template, templates
 * that cannot be used, a failed save and the column arithmetic. The exporter reports through two
 * global callbacks, one for opening a workbook and one for notices; the fixture points them at
 * lists, so that a test can check what would have been opened or said.
 */
#include "dataforms/excel_exporter.h"

#include "support/workbook_reader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace {

// Each test gets a fresh temporary folder, which is removed with the fixture together with the
// files in it.
class ExcelExporter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Both callbacks capture this fixture, so TearDown has to replace them before the fixture
        // is gone; otherwise a later exporter would write into a dead object.
        SetWorkbookOpener([this](const QString &file) { m_opened << file; });
        SetExcelExporterNotice([this](const QString &text) { m_notices << text; });
    }
    void TearDown() override
    {
        SetWorkbookOpener({});
        SetExcelExporterNotice({});
    }
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // A template as a report's designer makes one: a title in bold on the
    // sheet "Tabel", a number format on B2, a formula summing B2:B3, and a
    // second sheet.
    QString MakeTemplate(const QString &name, const char *sheetName = "Tabel")
    {
        const QString file = Path(name);
        // libxlsxwriter collects everything in memory and writes the file at workbook_close, so
        // the path is not readable as a workbook before that call.
        lxw_workbook *book = workbook_new(QFile::encodeName(file).constData());
        lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName);
        lxw_worksheet *info = workbook_add_worksheet(book, "Info");
        lxw_format *bold = workbook_add_format(book);
        format_set_bold(bold);
        lxw_format *money = workbook_add_format(book);
        format_set_num_format(money, "0.00");
        // The library counts rows and columns from 0, the exporter's SetCell from 1: (1, 1) here
        // is B2, and (4, 1) is B5.
        worksheet_write_string(sheet, 0, 0, "Omzet per week", bold);
        // A blank cell with a format: it has no value, but it does have a style that filling in
        // the cell must keep.
        worksheet_write_blank(sheet, 1, 1, money);
        worksheet_write_formula(sheet, 4, 1, "=SUM(B2:B3)", nullptr);
        worksheet_write_string(info, 0, 0, "blijft", nullptr);
        EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
        return file;
    }

    static QJsonObject Cell(const QJsonObject &book, const char *name)
    {
        // A cell that is not in the sheet gives an empty object, so a check on a missing cell
        // fails on its value and does not crash.
        return book.value(QStringLiteral("cells")).toObject().value(QLatin1String(name)).toObject();
    }

    QTemporaryDir m_dir;
    QStringList m_opened;
    QStringList m_notices;
};

TEST_F(ExcelExporter, NewWorkbookHasTheSheetTabelWithCellsAndTopBorder)
{
    auto exporter = std::make_shared<TOLEExcelExporter>(QString());
    EXPECT_FALSE(exporter->GetFailed());
    EXPECT_FALSE(exporter->GetVisible());
    EXPECT_FALSE(exporter->GetOpenAfterSave());
    EXPECT_TRUE(exporter->GetManualSaveAllowed());
    // The row comes first, then the column: (2, 1) is A2 and (7, 3) is C7.
    exporter->SetCell(2, 1, QStringLiteral("x"));
    // A decimal comma is read as a number: "12,5" must arrive as 12.5 and not as text.
    exporter->SetCell(7, 2, QStringLiteral("12,5"));
    exporter->SetCell(7, 3, QStringLiteral("0012"));
    exporter->SetCell(8, 1, QStringLiteral("=1+1"));
    // There is no row 0. The call must be ignored without an error and must leave no cell, which
    // the count of cells below confirms.
    exporter->SetCell(0, 1, QStringLiteral("nergens"));
    exporter->DrawTopBorder(QStringLiteral("A"), QStringLiteral("L"), 7);
    exporter->SaveAs(Path(QStringLiteral("omzet.xls")));

    // The old extension is replaced: the name asked for was omzet.xls, the file written is
    // omzet.xlsx.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("omzet.xls"))));
    const QJsonObject book = ReadWorkbookSheet(Path(QStringLiteral("omzet.xlsx")), QStringLiteral("Tabel"));
    ASSERT_FALSE(book.contains(QStringLiteral("error"))) << book.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_EQ(book.value(QStringLiteral("sheets")).toArray(), QJsonArray{QStringLiteral("Tabel")});
    EXPECT_EQ(Cell(book, "A2").value(QStringLiteral("value")).toString(), QStringLiteral("x"));
    EXPECT_EQ(Cell(book, "B7").value(QStringLiteral("value")).toDouble(), 12.5);
    // Leading zeros are no plain number: the text stays as it is.
    EXPECT_EQ(Cell(book, "C7").value(QStringLiteral("value")).toString(), QStringLiteral("0012"));
    // Data never becomes a formula.
    EXPECT_EQ(Cell(book, "A8").value(QStringLiteral("type")).toString(), QStringLiteral("s"));
    // F7 and L7 never got a value; the border alone must make them exist. A7 and L7 are the ends
    // of the range, so both ends are included.
    for (const char *name : {"A7", "B7", "F7", "L7"})
        EXPECT_EQ(Cell(book, name).value(QStringLiteral("top")).toString(), QStringLiteral("thin")) << name;
    // M7 lies just right of the range and A6 just above it, so neither may have been touched.
    EXPECT_TRUE(Cell(book, "M7").isEmpty());
    EXPECT_TRUE(Cell(book, "A6").isEmpty());
    // B7 and C7 fall within the twelve bordered cells and are not counted again. The 0 stands for
    // the cell in row 0 that was dropped.
    EXPECT_EQ(book.value(QStringLiteral("cells")).toObject().size(), 12 + 1 + 1 + 0);  // A7:L7, A2, A8
    // The exporter was neither visible nor set to open after saving, so nothing is handed to the
    // opener.
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(ExcelExporter, TemplateIsFilledInPlaceWithItsFormattingAndFormulas)
{
    const QString templ = MakeTemplate(QStringLiteral("sjabloon.xlsx"));
    // The settings name the old .xls; the .xlsx beside it is used.
    TOLEExcelExporter exporter(Path(QStringLiteral("sjabloon.xls")));
    ASSERT_FALSE(exporter.GetFailed());
    EXPECT_EQ(exporter.TemplateFile(), templ);
    // B2 and B3 are the cells that the template's formula in B5 adds up.
    exporter.SetCell(2, 2, QStringLiteral("10"));
    exporter.SetCell(3, 2, QStringLiteral("32.25"));
    exporter.SetCell(1, 1, QStringLiteral("Omzet week 7"));
    // The border runs over B5, which already holds the formula: the style must change there while
    // the content stays.
    exporter.DrawTopBorder(QStringLiteral("A"), QStringLiteral("B"), 5);
    // For a visible exporter the saved file goes to the opener, once and with its full path.
    exporter.SetVisible(true);
    exporter.SaveAs(Path(QStringLiteral("uit.xlsx")));
    EXPECT_EQ(m_opened, QStringList{Path(QStringLiteral("uit.xlsx"))});

    const QJsonObject book = ReadWorkbookSheet(Path(QStringLiteral("uit.xlsx")), QStringLiteral("Tabel"));
    ASSERT_FALSE(book.contains(QStringLiteral("error"))) << book.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_EQ(book.value(QStringLiteral("sheets")).toArray(), (QJsonArray{QStringLiteral("Tabel"), QStringLiteral("Info")}));
    EXPECT_EQ(Cell(book, "A1").value(QStringLiteral("value")).toString(), QStringLiteral("Omzet week 7"));
    // The title was replaced by SetCell, but the bold of the template cell must survive.
    EXPECT_TRUE(Cell(book, "A1").value(QStringLiteral("bold")).toBool());
    EXPECT_EQ(Cell(book, "B2").value(QStringLiteral("value")).toDouble(), 10.0);
    EXPECT_EQ(Cell(book, "B2").value(QStringLiteral("format")).toString(), QStringLiteral("0.00"));
    EXPECT_EQ(Cell(book, "B3").value(QStringLiteral("value")).toDouble(), 32.25);
    // The reader gives the formula's text here, so this shows that the formula was kept, not that
    // it was recalculated.
    EXPECT_EQ(Cell(book, "B5").value(QStringLiteral("value")).toString(), QStringLiteral("=SUM(B2:B3)"));
    EXPECT_EQ(Cell(book, "B5").value(QStringLiteral("top")).toString(), QStringLiteral("thin"));
    EXPECT_EQ(Cell(book, "A5").value(QStringLiteral("top")).toString(), QStringLiteral("thin"));
    // A1 had no border in the template and lies outside A5:B5, so the reader must give no top
    // style at all.
    EXPECT_FALSE(Cell(book, "A1").value(QStringLiteral("top")).isString());
    // The template itself is untouched.
    const QJsonObject original = ReadWorkbookSheet(templ, QStringLiteral("Tabel"));
    EXPECT_EQ(Cell(original, "A1").value(QStringLiteral("value")).toString(), QStringLiteral("Omzet per week"));
    const QJsonObject info = ReadWorkbookSheet(Path(QStringLiteral("uit.xlsx")), QStringLiteral("Info"));
    EXPECT_EQ(Cell(info, "A1").value(QStringLiteral("value")).toString(), QStringLiteral("blijft"));
}

TEST_F(ExcelExporter, TemplateProblems)
{
    // Only an old .xls: noticed, and a new workbook is made.
    QFile old(Path(QStringLiteral("oud.xls")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("\xD0\xCF\x11\xE0 not a zip");
    old.close();
    TOLEExcelExporter fromOld(old.fileName());
    EXPECT_FALSE(fromOld.GetFailed());
    EXPECT_TRUE(fromOld.TemplateFile().isEmpty());
    // Exactly one notice, and it has to tell the user which extension is expected.
    ASSERT_EQ(m_notices.size(), 1);
    EXPECT_TRUE(m_notices.front().contains(QStringLiteral(".xlsx"))) << m_notices.front().toStdString();

    // A template without the sheet "Tabel": failed, the cells do nothing and
    // the template's copy is saved.
    MakeTemplate(QStringLiteral("ander.xlsx"), "Blad1");
    TOLEExcelExporter noSheet(Path(QStringLiteral("ander.xlsx")));
    // GetFailed is set by the constructor already, before any cell is written.
    EXPECT_TRUE(noSheet.GetFailed());
    EXPECT_EQ(ExcelExporterProblem(noSheet, false), QString::fromUtf8(kExcelExportNotPossible));
    noSheet.SetCell(1, 1, QStringLiteral("x"));
    EXPECT_TRUE(noSheet.Content().Cells.empty());
    noSheet.SaveAs(Path(QStringLiteral("kopie.xlsx")));
    // Both sheets of the template are there, Blad1 and Info, so the copy is complete.
    EXPECT_EQ(ReadWorkbookSheet(Path(QStringLiteral("kopie.xlsx")), QStringLiteral("Blad1"))
                  .value(QStringLiteral("sheets"))
                  .toArray()
                  .size(),
              2);

    // An .xlsx that is no workbook: failed, and saving raises.
    QFile broken(Path(QStringLiteral("kapot.xlsx")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("geen zip");
    broken.close();
    TOLEExcelExporter unreadable(broken.fileName());
    EXPECT_TRUE(unreadable.GetFailed());
    EXPECT_THROW(unreadable.SaveAs(Path(QStringLiteral("niets.xlsx"))), std::runtime_error);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("niets.xlsx"))));

    TOLEExcelExporter fine{QString()};
    fine.SetManualSaveAllowed(false);
    // Same exporter, two answers: the ban on manual saving counts when the second argument is true
    // and gives an empty text when it is false.
    EXPECT_EQ(ExcelExporterProblem(fine, true), QString::fromUtf8(kManualSaveNotPossible));
    EXPECT_EQ(ExcelExporterProblem(fine, false), QString());
}

TEST_F(ExcelExporter, AFailedSaveLeavesTheExistingWorkbookAlone)
{
    const QString target = Path(QStringLiteral("bestaand.xlsx"));
    TOLEExcelExporter first{QString()};
    first.SetCell(1, 1, QStringLiteral("eerste"));
    first.SaveAs(target);
    // Into a folder that does not exist: raises, nothing half-written.
    TOLEExcelExporter second{QString()};
    second.SetCell(1, 1, QStringLiteral("tweede"));
    // The folder geen/map was never made, so the file cannot be created there.
    EXPECT_THROW(second.SaveAs(Path(QStringLiteral("geen/map/uit.xlsx"))), std::runtime_error);
    const QJsonObject book = ReadWorkbookSheet(target, QStringLiteral("Tabel"));
    EXPECT_EQ(Cell(book, "A1").value(QStringLiteral("value")).toString(), QStringLiteral("eerste"));
    // Saved again under the same name: replaced.
    second.SaveAs(target);
    EXPECT_EQ(Cell(ReadWorkbookSheet(target, QStringLiteral("Tabel")), "A1").value(QStringLiteral("value")).toString(),
              QStringLiteral("tweede"));
    // The name with .part added must not remain beside the workbook after a successful save.
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".part")));
}

TEST(ExcelWorkbook, ColumnNames)
{
    // Letters count in base 26 without a zero: AA is 1 * 26 + 1 = 27, and XFD is 24 * 676 + 6 * 26
    // + 4 = 16384, the last column of an .xlsx sheet. XFE would be 16385 and gives 0, as does a
    // text with a digit in it. Small letters count as capitals.
    EXPECT_EQ(WorkbookColumnNumber(QStringLiteral("A")), 1);
    EXPECT_EQ(WorkbookColumnNumber(QStringLiteral("l")), 12);
    EXPECT_EQ(WorkbookColumnNumber(QStringLiteral("AA")), 27);
    EXPECT_EQ(WorkbookColumnNumber(QStringLiteral("XFD")), 16384);
    EXPECT_EQ(WorkbookColumnNumber(QStringLiteral("XFE")), 0);
    EXPECT_EQ(WorkbookColumnNumber(QStringLiteral("A1")), 0);
    EXPECT_EQ(WorkbookColumnLetters(28), QStringLiteral("AB"));
    EXPECT_EQ(WorkbookColumnLetters(16384), QStringLiteral("XFD"));
}

}  // namespace
