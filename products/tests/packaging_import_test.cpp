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

using namespace Qt::StringLiterals;

using namespace products_test;

namespace {

// Each test writes a FUSTEN.TXT into the import folder, runs ImportFustFile with m_job and then
// checks what it left behind: the FUST records, the general load as FindFustLoad returns it, the
// log lines of the job, the error file in the exchange folder and the place the import file was
// moved to. The folders lie under the root of the base fixture, and the import learns them from
// the BEDRF record.
class PackagingImportTest : public ProductsTest {
protected:
    void SetUp() override
    {
        // The base comes first: the root folder and the tables used below are its work.
        ProductsTest::SetUp();
        m_import = m_dir.Root() + u"/import"_s;
        m_exchange = m_dir.Root() + u"/uitwissel"_s;
        QDir().mkpath(m_import);
        QDir().mkpath(m_exchange);
        // Field 92 names the folder the import reads from, field 67 the one that receives
        // IMPORTFOUTEN.TXT.
        AddRecord(u"BEDRF"_s, { { 1, u"001"_s }, { 92, m_import }, { 67, m_exchange } });
    }
    // A line of the 11 fields at their widths.
    static QString Line(const std::map<int, QString> &fields)
    {
        QString line;
        // Fields count from 1 and the width table from 0. A field that is not given becomes blanks
        // of its full width, so the fields after it keep their columns.
        for (int f = 1; f <= int(kFustImportWidths.size()); ++f) {
            const int width = kFustImportWidths[std::size_t(f - 1)];
            line += PadRight(fields.contains(f) ? fields.at(f) : QString(), std::uint16_t(width),
                QLatin1Char(' '));
        }
        return line;
    }
    // An empty list still creates the file, with no bytes in it. Latin-1 serves for the accented
    // letters used here, as é has the same byte in Windows-1252.
    void WriteImport(const QStringList &lines)
    {
        QFile file(m_import + u"/FUSTEN.TXT"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString &line : lines) {
            file.write(line.toLatin1() + "\r\n");
        }
    }
    QStringList ErrorLines()
    {
        QFile file(m_exchange + u"/IMPORTFOUTEN.TXT"_s);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringDecoder decoder("windows-1252");
        QStringList lines = QString(decoder(file.readAll())).split(u"\r\n"_s);
        // The text ends in a line break, so the split gives an empty last part; without this the
        // number of error lines would be one too high.
        lines.removeAll(QString());
        return lines;
    }
    bool Reports(const QString &text)
    {
        for (const QString &line : m_job.LogLines()) {
            // Only the end of a log line is compared, whatever stands before the text. A count is
            // still exact: a line ending in "fouten: 10" does not end in "fouten: 1".
            if (line.endsWith(text)) {
                return true;
            }
        }
        return false;
    }
    // The key of FUST is four characters, right-aligned: "12" becomes two blanks and 12.
    static QString Code(const char *code) { return PadLeft(QString::fromUtf8(code), 4, QLatin1Char(' ')); }
    QString FustText(const char *code, int field)
    {
        auto table = OpenTable(u"FUST"_s);
        if (!table->FindKeyValues(std::array { Code(code) })) {
            return u"<none>"_s;
        }
        return table->GetFieldPadded(field);
    }

    QString m_import;
    QString m_exchange;
    TInvisibleBzg m_job { u"test"_s, 1 };
};

TEST_F(PackagingImportTest, RecordsAreImportedAndARefusedLineIsRecorded)
{
    // This line has a code but no description in field 2. It stands between two good lines to show
    // that the import goes on after a refusal.
    const QString refused = Line({ { 1, u"0013"_s }, { 3, u"E"_s } });
    WriteImport({ Line({ { 1, u"0012"_s }, { 2, u"Emmer 12"_s }, { 3, u"E"_s }, { 4, u"   1.50"_s },
                      { 7, u" 25"_s }, { 8, u" 10"_s }, { 9, u"  8"_s }, { 10, u"  3"_s },
                      { 11, u"  4"_s } }),
        refused,
        Line({ { 1, u"  14"_s }, { 2, u"Tray"_s }, { 7, u" 40"_s }, { 8, u"  5"_s },
            { 10, u"  2"_s } }) });
    ImportFustFile(&m_job);

    EXPECT_EQ(FustText("12", 2).trimmed(), u"Emmer 12"_s);
    EXPECT_EQ(FustText("12", 3), u"E"_s);
    EXPECT_EQ(FustText("12", 4), u"   1.50"_s);
    // The J is not taken from the file: field 10 of the import line holds "  3", which turns up
    // below as the layers for cart type 002.
    EXPECT_EQ(FustText("12", 10), u"J"_s);
    EXPECT_EQ(FustText("14", 2).trimmed(), u"Tray"_s);
    EXPECT_EQ(FustText("13", 2), u"<none>"_s);

    // The general load of 12 with the figures right-aligned; 14 has no
    // units per layer for the other cart types and so no load.
    QString pieces, units, layers;
    // For cart type 002 the pieces come from field 7 of the line, the units from field 8 and the
    // layers from field 10: 25, 10 and 3.
    ASSERT_TRUE(
        FindFustLoad(nullptr, Code("12"), u"   "_s, u"   "_s, u"002"_s, pieces, units, layers));
    EXPECT_EQ(pieces, u"   25"_s);
    EXPECT_EQ(units, u"  10"_s);
    EXPECT_EQ(layers, u"   3"_s);
    // Other cart types take fields 9 and 11 instead, here 8 and 4.
    ASSERT_TRUE(
        FindFustLoad(nullptr, Code("12"), u"   "_s, u"   "_s, u"001"_s, pieces, units, layers));
    EXPECT_EQ(units, u"   8"_s);
    EXPECT_EQ(layers, u"   4"_s);
    EXPECT_FALSE(
        FindFustLoad(nullptr, Code("14"), u"   "_s, u"   "_s, u"001"_s, pieces, units, layers));

    EXPECT_TRUE(Reports(u"---> Plonix Kweker Import --- Begin Importeren Fusten"_s));
    EXPECT_TRUE(Reports(u"Niet alle verplichte velden zijn ingevuld op regel 2"_s));
    EXPECT_TRUE(Reports(u"Aantal regels gevonden in importbestand: 3"_s));
    EXPECT_TRUE(Reports(u"Aantal regels met fouten: 1"_s));
    EXPECT_FALSE(Reports(u"Alle regels zijn goedgekeurd en geimporteerd"_s));
    EXPECT_TRUE(Reports(u"---> Plonix Kweker Import --- Eind Importeren Fusten"_s));

    const QStringList errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(u"FUSTEN       "_s));
    // An error line starts with the file's name in 13 positions, then 8 and 5 positions that are
    // not checked here. The message takes 30 from position 26, here 27 characters and three
    // blanks, and the refused line follows from position 56.
    EXPECT_EQ(errors[0].mid(13 + 8 + 5, 30), u"Niet alle verplichte velden   "_s);
    EXPECT_EQ(errors[0].mid(13 + 8 + 5 + 30), refused) << "the line as read";

    EXPECT_FALSE(QFile::exists(m_import + u"/FUSTEN.TXT"_s));
    // A file with a refused line is moved to Verwerkt like any other; the refused line lives on in
    // the error file.
    EXPECT_TRUE(QFile::exists(m_import + u"/Verwerkt/FUSTEN.TXT"_s));
}

TEST_F(PackagingImportTest, CodesAreStoredRightAlignedHoweverTheyAreDelivered)
{
    // Leading zeros are stored as blanks, 0012 as "  12", so a code of zeros alone would leave a
    // blank key.
    const QString zeros = Line({ { 1, u"0000"_s }, { 2, u"Niemand"_s } });
    WriteImport({ Line({ { 1, u"0012"_s }, { 2, u"Kratje café"_s } }),
        Line({ { 1, u"  13"_s }, { 2, u"Rechts"_s } }), Line({ { 1, u"14"_s }, { 2, u"Links"_s } }),
        zeros });
    ImportFustFile(&m_job);
    EXPECT_EQ(FustText("12", 2).trimmed(), u"Kratje café"_s) << "the file is Windows-1252";
    EXPECT_EQ(FustText("13", 2).trimmed(), u"Rechts"_s);
    EXPECT_EQ(FustText("14", 2).trimmed(), u"Links"_s)
        << "a left-aligned code is found under its number";
    EXPECT_EQ(CountRecords(u"FUST"_s, 1, QString()), 0) << "no record with a blank key";
    const QStringList errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1) << "a code of zeros is refused with an error line";
    EXPECT_TRUE(errors[0].endsWith(zeros));
    EXPECT_TRUE(Reports(u"Aantal regels met fouten: 1"_s));
}

TEST_F(PackagingImportTest, AReImportReplacesTheImportedFieldsAndKeepsTheWindowsOwn)
{
    // Fields 11 to 13 have no counterpart in the import line, so their values can only survive if
    // the import updates the record instead of writing a new one.
    AddRecord(u"FUST"_s,
        { { 1, Code("12") }, { 2, u"Oud"_s }, { 7, u" 10"_s }, { 10, u"N"_s }, { 11, Nr("77") },
            { 12, u"8000"_s }, { 13, u"002"_s } });
    AddRecord(u"FUSTBEL"_s, { { 1, Code("12") }, { 4, u"   10"_s }, { 6, u"   9"_s } });
    // Fields 9 and 11 stay blank, so the line is complete as packaging but not as a load. The load
    // of 10 and 9 must survive, and the line still counts as approved.
    WriteImport({ Line({ { 1, u"0012"_s }, { 2, u"Nieuw"_s }, { 7, u" 25"_s }, { 8, u"  6"_s },
        { 10, u"  7"_s } }) });
    ImportFustFile(&m_job);

    EXPECT_EQ(FustText("12", 2).trimmed(), u"Nieuw"_s);
    EXPECT_EQ(FustText("12", 7), u" 25"_s);
    EXPECT_EQ(FustText("12", 10), u"J"_s);
    EXPECT_EQ(FustText("12", 11), Nr("77")) << "stock product kept";
    EXPECT_EQ(FustText("12", 12).trimmed(), u"8000"_s) << "revenue account kept";
    EXPECT_EQ(FustText("12", 13), u"002"_s) << "cart type kept";
    QString pieces, units, layers;
    ASSERT_TRUE(
        FindFustLoad(nullptr, Code("12"), u"   "_s, u"   "_s, u"001"_s, pieces, units, layers));
    EXPECT_EQ(pieces.trimmed(), u"10"_s)
        << "a record without field 9 leaves the general load alone";
    EXPECT_EQ(units.trimmed(), u"9"_s);
    EXPECT_TRUE(Reports(u"Alle regels zijn goedgekeurd en geimporteerd"_s));
}

// A file a stopped import left in the workstation's work folder is read by
// the next import, with no new file of the name in the folder.
TEST_F(PackagingImportTest, AFileAStoppedImportLeftInTheWorkFolderIsReadWithoutANewOne)
{
    WriteImport({ Line({ { 1, u"0012"_s }, { 2, u"Kratje"_s } }) });
    // The workstation number is written in three digits, so station 7 would have .werk-007. The
    // name must equal the one the import uses, or the file is not found.
    const QString work = m_import + u"/.werk-%1"_s.arg(WorkstationNumber, 3, 10, QLatin1Char('0'));
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_TRUE(QFile::rename(m_import + u"/FUSTEN.TXT"_s, work + u"/FUSTEN.TXT"_s));
    ImportFustFile(&m_job);
    EXPECT_EQ(FustText("12", 2).trimmed(), u"Kratje"_s);
    EXPECT_FALSE(QFile::exists(work + u"/FUSTEN.TXT"_s));
    EXPECT_TRUE(QFile::exists(m_import + u"/Verwerkt/FUSTEN.TXT"_s));
}

TEST_F(PackagingImportTest, AnEmptyFileReportsNoRecordsAndNoFileNothing)
{
    ImportFustFile(&m_job);
    // Checked before the second import, which does write to the log of the same job.
    EXPECT_TRUE(m_job.LogLines().isEmpty()) << "no file, not a word";

    WriteImport({});
    ImportFustFile(&m_job);
    EXPECT_TRUE(Reports(u"Aantal regels gevonden in importbestand: 0"_s));
    EXPECT_FALSE(Reports(u"Alle regels zijn goedgekeurd en geimporteerd"_s));
    EXPECT_FALSE(Reports(u"Aantal regels met fouten: 0"_s));
    EXPECT_TRUE(Reports(u"---> Plonix Kweker Import --- Eind Importeren Fusten"_s));
}

TEST_F(PackagingImportTest, WithoutAnErrorFolderTheFileStaysUnread)
{
    // SetUp already stored a record 001, which has to go before one with another error folder can
    // take its place.
    RemoveAllRecords(u"BEDRF"_s);
    AddRecord(
        u"BEDRF"_s, { { 1, u"001"_s }, { 92, m_import }, { 67, m_dir.Root() + u"/missing"_s } });
    WriteImport({ Line({ { 1, u"12"_s }, { 2, u"Emmer"_s } }) });
    ImportFustFile(&m_job);
    // The line itself is good, yet it is not imported: with nowhere to record refusals, the file
    // is not started on.
    EXPECT_TRUE(QFile::exists(m_import + u"/FUSTEN.TXT"_s)) << "left for a later pass";
    EXPECT_EQ(FustText("12", 2), u"<none>"_s);
}

} // namespace
