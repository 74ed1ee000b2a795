// The packaging import file FUSTEN.TXT: fixed widths, refused lines with
// their error lines, the general load, and a re-import that keeps what the
// packaging window edits.

#include "core/invisible_busy_task.h"
#include "products/packaging.h"
#include "products/packaging_import.h"
#include "products/tests/products_test_support.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

using namespace products_test;

namespace {

class PackagingImportTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        m_import = m_dir.Root() + S("/import");
        m_exchange = m_dir.Root() + S("/uitwissel");
        QDir().mkpath(m_import);
        QDir().mkpath(m_exchange);
        AddRecord(S("BEDRF"), { { 1, S("001") }, { 92, m_import }, { 67, m_exchange } });
    }
    // A line of the 11 fields at their widths.
    static QString Line(const std::map<int, QString> &fields)
    {
        QString line;
        for (int f = 1; f <= int(kFustImportWidths.size()); ++f) {
            const int width = kFustImportWidths[std::size_t(f - 1)];
            line += PadRight(fields.contains(f) ? fields.at(f) : QString(), std::uint16_t(width),
                QLatin1Char(' '));
        }
        return line;
    }
    void WriteImport(const QStringList &lines)
    {
        QFile file(m_import + S("/FUSTEN.TXT"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString &line : lines) {
            file.write(line.toLatin1() + "\r\n");
        }
    }
    QStringList ErrorLines()
    {
        QFile file(m_exchange + S("/IMPORTFOUTEN.TXT"));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringDecoder decoder("windows-1252");
        QStringList lines = QString(decoder(file.readAll())).split(S("\r\n"));
        lines.removeAll(QString());
        return lines;
    }
    bool Reports(const QString &text)
    {
        for (const QString &line : m_job.LogLines()) {
            if (line.endsWith(text)) {
                return true;
            }
        }
        return false;
    }
    static QString Code(const char *code) { return PadLeft(S(code), 4, QLatin1Char(' ')); }
    QString FustText(const char *code, int field)
    {
        auto table = OpenTable(S("FUST"));
        if (!table->FindKeyValues(std::array { Code(code) })) {
            return S("<none>");
        }
        return table->GetFieldPadded(field);
    }

    QString m_import;
    QString m_exchange;
    TInvisibleBzg m_job { S("test"), 1 };
};

TEST_F(PackagingImportTest, RecordsAreImportedAndARefusedLineIsRecorded)
{
    const QString refused = Line({ { 1, S("0013") }, { 3, S("E") } });
    WriteImport({ Line({ { 1, S("0012") }, { 2, S("Emmer 12") }, { 3, S("E") }, { 4, S("   1.50") },
                      { 7, S(" 25") }, { 8, S(" 10") }, { 9, S("  8") }, { 10, S("  3") },
                      { 11, S("  4") } }),
        refused,
        Line({ { 1, S("  14") }, { 2, S("Tray") }, { 7, S(" 40") }, { 8, S("  5") },
            { 10, S("  2") } }) });
    ImportFustFile(&m_job);

    EXPECT_EQ(FustText("12", 2).trimmed(), S("Emmer 12"));
    EXPECT_EQ(FustText("12", 3), S("E"));
    EXPECT_EQ(FustText("12", 4), S("   1.50"));
    EXPECT_EQ(FustText("12", 10), S("J"));
    EXPECT_EQ(FustText("14", 2).trimmed(), S("Tray"));
    EXPECT_EQ(FustText("13", 2), S("<none>"));

    // The general load of 12 with the figures right-aligned; 14 has no
    // units per layer for the other cart types and so no load.
    QString pieces, units, layers;
    ASSERT_TRUE(
        FindFustLoad(nullptr, Code("12"), S("   "), S("   "), S("002"), pieces, units, layers));
    EXPECT_EQ(pieces, S("   25"));
    EXPECT_EQ(units, S("  10"));
    EXPECT_EQ(layers, S("   3"));
    ASSERT_TRUE(
        FindFustLoad(nullptr, Code("12"), S("   "), S("   "), S("001"), pieces, units, layers));
    EXPECT_EQ(units, S("   8"));
    EXPECT_EQ(layers, S("   4"));
    EXPECT_FALSE(
        FindFustLoad(nullptr, Code("14"), S("   "), S("   "), S("001"), pieces, units, layers));

    EXPECT_TRUE(Reports(S("---> Plonix Kweker Import --- Begin Importeren Fusten")));
    EXPECT_TRUE(Reports(S("Niet alle verplichte velden zijn ingevuld op regel 2")));
    EXPECT_TRUE(Reports(S("Aantal regels gevonden in importbestand: 3")));
    EXPECT_TRUE(Reports(S("Aantal regels met fouten: 1")));
    EXPECT_FALSE(Reports(S("Alle regels zijn goedgekeurd en geimporteerd")));
    EXPECT_TRUE(Reports(S("---> Plonix Kweker Import --- Eind Importeren Fusten")));

    const QStringList errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(S("FUSTEN       ")));
    EXPECT_EQ(errors[0].mid(13 + 8 + 5, 30), S("Niet alle verplichte velden   "));
    EXPECT_EQ(errors[0].mid(13 + 8 + 5 + 30), refused) << "the line as read";

    EXPECT_FALSE(QFile::exists(m_import + S("/FUSTEN.TXT")));
    EXPECT_TRUE(QFile::exists(m_import + S("/Verwerkt/FUSTEN.TXT")));
}

TEST_F(PackagingImportTest, CodesAreStoredRightAlignedHoweverTheyAreDelivered)
{
    const QString zeros = Line({ { 1, S("0000") }, { 2, S("Niemand") } });
    WriteImport({ Line({ { 1, S("0012") }, { 2, S("Kratje café") } }),
        Line({ { 1, S("  13") }, { 2, S("Rechts") } }), Line({ { 1, S("14") }, { 2, S("Links") } }),
        zeros });
    ImportFustFile(&m_job);
    EXPECT_EQ(FustText("12", 2).trimmed(), S("Kratje café")) << "the file is Windows-1252";
    EXPECT_EQ(FustText("13", 2).trimmed(), S("Rechts"));
    EXPECT_EQ(FustText("14", 2).trimmed(), S("Links"))
        << "a left-aligned code is found under its number";
    EXPECT_EQ(CountRecords(S("FUST"), 1, QString()), 0) << "no record with a blank key";
    const QStringList errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1) << "a code of zeros is refused with an error line";
    EXPECT_TRUE(errors[0].endsWith(zeros));
    EXPECT_TRUE(Reports(S("Aantal regels met fouten: 1")));
}

TEST_F(PackagingImportTest, AReImportReplacesTheImportedFieldsAndKeepsTheWindowsOwn)
{
    AddRecord(S("FUST"),
        { { 1, Code("12") }, { 2, S("Oud") }, { 7, S(" 10") }, { 10, S("N") }, { 11, Nr("77") },
            { 12, S("8000") }, { 13, S("002") } });
    AddRecord(S("FUSTBEL"), { { 1, Code("12") }, { 4, S("   10") }, { 6, S("   9") } });
    WriteImport({ Line({ { 1, S("0012") }, { 2, S("Nieuw") }, { 7, S(" 25") }, { 8, S("  6") },
        { 10, S("  7") } }) });
    ImportFustFile(&m_job);

    EXPECT_EQ(FustText("12", 2).trimmed(), S("Nieuw"));
    EXPECT_EQ(FustText("12", 7), S(" 25"));
    EXPECT_EQ(FustText("12", 10), S("J"));
    EXPECT_EQ(FustText("12", 11), Nr("77")) << "stock product kept";
    EXPECT_EQ(FustText("12", 12).trimmed(), S("8000")) << "revenue account kept";
    EXPECT_EQ(FustText("12", 13), S("002")) << "cart type kept";
    QString pieces, units, layers;
    ASSERT_TRUE(
        FindFustLoad(nullptr, Code("12"), S("   "), S("   "), S("001"), pieces, units, layers));
    EXPECT_EQ(pieces.trimmed(), S("10"))
        << "a record without field 9 leaves the general load alone";
    EXPECT_EQ(units.trimmed(), S("9"));
    EXPECT_TRUE(Reports(S("Alle regels zijn goedgekeurd en geimporteerd")));
}

TEST_F(PackagingImportTest, AnEmptyFileReportsNoRecordsAndNoFileNothing)
{
    ImportFustFile(&m_job);
    EXPECT_TRUE(m_job.LogLines().isEmpty()) << "no file, not a word";

    WriteImport({});
    ImportFustFile(&m_job);
    EXPECT_TRUE(Reports(S("Aantal regels gevonden in importbestand: 0")));
    EXPECT_FALSE(Reports(S("Alle regels zijn goedgekeurd en geimporteerd")));
    EXPECT_FALSE(Reports(S("Aantal regels met fouten: 0")));
    EXPECT_TRUE(Reports(S("---> Plonix Kweker Import --- Eind Importeren Fusten")));
}

TEST_F(PackagingImportTest, WithoutAnErrorFolderTheFileStaysUnread)
{
    RemoveAllRecords(S("BEDRF"));
    AddRecord(
        S("BEDRF"), { { 1, S("001") }, { 92, m_import }, { 67, m_dir.Root() + S("/missing") } });
    WriteImport({ Line({ { 1, S("12") }, { 2, S("Emmer") } }) });
    ImportFustFile(&m_job);
    EXPECT_TRUE(QFile::exists(m_import + S("/FUSTEN.TXT"))) << "left for a later pass";
    EXPECT_EQ(FustText("12", 2), S("<none>"));
}

} // namespace
