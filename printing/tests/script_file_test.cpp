// The print-script file: its record form as written, pages found again in a
// long file, extraction since a mark, replay of current and old records and
// the HTML page made from a document.

#include "printing/engine/ansi_text.h"
#include "printing/engine/output_stage.h"
#include "printing/engine/script_file.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks the print-script format from several sides: records written through m_script are compared
// as stored, pages are read back by number, and record lists go straight to the static measuring,
// replay and HTML functions. The fixture gives a test its own folder and script object, so tests
// do not see each other's files. Writing follows one order: Open with W, set the page counter
// where it matters, write, then Close before the file is read; ExtractPages is also tried on a
// file still open. This reader turns a byte into the character of the same number and keeps CR LF.
QString ScriptFileReadAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives a null string, so a comparison with a nonempty expected
    // text fails instead of passing unnoticed.
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromLatin1(file.readAll());
}

// A script file in a folder of the test.
class ScriptFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_script.SetFileName(m_dir.filePath(QStringLiteral("AFD1.tmp")));
    }
    // A document of `pages` pages with `rows` text lines each.
    void WriteDocument(int pages, int rows, int firstPage = 1)
    {
        // A failed assertion here returns from this helper only; the calling test runs on and
        // needs a check of its own.
        ASSERT_TRUE(m_script.Open(QStringLiteral("W")));
        for (int page = firstPage; page < firstPage + pages; ++page) {
            m_script.SetPageCounter(page);
            // The header and font records come on top of the text rows, so a page with 20 rows
            // holds 22 records.
            m_script.WritePageHeader(8.0, 11.0);
            m_script.WriteFont(u"Courier New,10,Normaal"_s);
            for (int row = 0; row < rows; ++row) {
                m_script.WriteText(QStringLiteral("Pagina %1 regel %2").arg(page).arg(row), 0, 0.5, row / 6.0);
            }
        }
        m_script.Close(false);
    }

    QTemporaryDir m_dir;
    // Declared after m_dir and therefore destroyed before it: the script object is gone by the
    // time the folder is removed.
    TAfdrukScriptFile m_script;
};

// Records the calls a replay makes.
class RecordingOutput : public TDrkrOutput {
public:
    void TextOut(const QString &text, int anchor, double x, double y) override
    {
        // Numbers are formatted in their shortest form, so 1.000 in a record shows up as 1. The
        // text is filled in last, because a percent sign with a digit in it would otherwise be
        // taken for a placeholder by the next arg call.
        calls << QStringLiteral("T%1 %2 %3 [%4]").arg(anchor).arg(x).arg(y).arg(text);
    }
    QStringList calls;
};

// A record is the page number padded to three places, a two-letter kind, numbers of seven places
// with three decimals, and then the text. So 1.0 / 6 is stored as "  0.167". No page counter is
// set at first, and the records come out as page 1.
TEST_F(ScriptFileTest, RecordsAreWrittenInTheirColumns)
{
    ASSERT_TRUE(m_script.Open(QStringLiteral("W")));
    m_script.WritePageHeader(8.268, 11.693);
    m_script.WriteFont(u"Arial,10,Vet"_s);
    m_script.WriteText(u"Factuur"_s, 0, 0.5, 1.0 / 6);
    m_script.WriteText(u"  12.50"_s, 1, 2.0, 0.3335);
    m_script.WriteText(u"Kop"_s, 2, 4.0, 0);
    // An anchor other than 0, 1 or 2 is written as left-aligned LT. CR and LF become a dot each,
    // since a real line end inside the text would split the record in two.
    m_script.WriteText(u"Regel 1\r\nRegel 2"_s, 7, 1, 1);
    // Blank and empty texts leave no record, which is why the expected file goes from the Regel
    // line straight to LN.
    m_script.WriteText(u"    "_s, 0, 1, 1);
    m_script.WriteText(QString(), 0, 1, 1);
    m_script.WriteLineRecord(0.5, 1, 7.5, 1, 0.01, 0.02);
    m_script.WriteBox(1, 2, 3, 4, 0.01, 0);
    // Above 999 the stored number is 999 lower: 1000 is written as 1 and 1999 as 1000. The latter
    // takes four places and shifts the rest of its record by one.
    m_script.SetPageCounter(1000);
    m_script.WriteText(u"duizend"_s, 0, 0, 0);
    m_script.SetPageCounter(1999);
    m_script.WriteText(u"negentien"_s, 0, 0, 0);
    m_script.Close(false);

    EXPECT_EQ(ScriptFileReadAll(m_script.FileName()),
              u"  1PG  8.268 11.693\r\n"
                "  1FGArial,10,Vet\r\n"
                "  1LT  0.500  0.167Factuur\r\n"
                "  1RT  2.000  0.334  12.50\r\n"
                "  1CT  4.000  0.000Kop\r\n"
                "  1LT  1.000  1.000Regel 1..Regel 2\r\n"
                "  1LN  0.500  1.000  7.500  1.000  0.010  0.020\r\n"
                "  1RH  1.000  2.000  3.000  4.000  0.010  0.000\r\n"
                "  1LT  0.000  0.000duizend\r\n"
                "1000LT  0.000  0.000negentien\r\n"_s);
}

TEST_F(ScriptFileTest, TextsAreWindows1252)
{
    ASSERT_TRUE(m_script.Open(QStringLiteral("W")));
    m_script.WriteText(u"Prijs € 5 «x»"_s, 0, 0, 0);
    m_script.Close(false);
    QFile file(m_script.FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared as raw bytes: the euro sign has to be the single byte 0x80, which a Latin-1 reading
    // would show as U+0080.
    EXPECT_EQ(file.readAll(), QByteArray("  1LT  0.000  0.000Prijs \x80 5 \xABx\xBB\r\n"));
}

// Windows-1252 as the code page defines it: ASCII and U+00A0-U+00FF at
// their own numbers, the typographic characters in 0x80-0x9F, also beside
// the others.
TEST(AnsiTextTest, TextsBecomeTheirWindows1252Bytes)
{
    struct Case {
        QString text;
        QByteArray bytes;
    };
    // Each case is converted both ways, so it may hold only characters that have a Windows-1252
    // byte. In the byte strings a hex escape runs on as long as hex digits follow, so the
    // character after one must not be a hex digit.
    const Case cases[] = {
        {u""_s, QByteArray()},
        {u"Roos rood 12,50\t@1"_s, QByteArray("Roos rood 12,50\t@1")},
        {u"Caf\u00E9 \u00C4rger \u00DF\u00FF\u00A0\u00AB\u00BB"_s, QByteArray("Caf\xE9 \xC4rger \xDF\xFF\xA0\xAB\xBB")},
        {u"\u20AC\u201A\u017D\u0153\u2026"_s, QByteArray("\x80\x82\x8E\x9C\x85")},
        {u"Caf\u00E9 \u20AC 5"_s, QByteArray("Caf\xE9 \x80 5")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(printing::ToAnsi(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(printing::FromAnsi(c.bytes), c.text) << c.text.toStdString();
    }
}

TEST_F(ScriptFileTest, PagesAreFoundInALongFile)
{
    WriteDocument(400, 20);
    ASSERT_TRUE(m_script.Open(QStringLiteral("R")));
    EXPECT_EQ(m_script.LastPage(), 400);
    // Out of order, so the first guesses and the cache both serve.
    for (const int page : {1, 400, 2, 199, 200, 37, 399, 200, 1}) {
        // A new list for each page, so the count of 22 does not depend on what an earlier read
        // left behind.
        QStringList records;
        ASSERT_TRUE(m_script.ReadPage(page, records)) << page;
        ASSERT_EQ(records.size(), 22) << page;
        EXPECT_EQ(records.front(), QStringLiteral("%1PG  8.000 11.000").arg(page, 3));
        // The text starts at position 19: three for the page number, two for the kind and twice
        // seven for the coordinates.
        EXPECT_EQ(records.back().mid(19), QStringLiteral("Pagina %1 regel 19").arg(page));
    }
    QStringList records;
    EXPECT_FALSE(m_script.ReadPage(0, records));
    EXPECT_FALSE(m_script.ReadPage(401, records));
    EXPECT_TRUE(records.isEmpty());
}

TEST_F(ScriptFileTest, PageSizeAndRowHeightFallBack)
{
    double width = 0;
    double height = 0;
    // Without a PG record the size falls back to 8 by 12 inches, not the 11 inches the other tests
    // write. Both variables start at zero, so the values must come from the call.
    TAfdrukScriptFile::PageSize({u"  1FGArial,10,Normaal"_s, u"  1LT  0.000  0.000a"_s}, width, height);
    EXPECT_DOUBLE_EQ(width, 8.0);
    EXPECT_DOUBLE_EQ(height, 12.0);
    TAfdrukScriptFile::PageSize({u"  1PG  8.268 11.693"_s}, width, height);
    EXPECT_DOUBLE_EQ(width, 8.268);
    EXPECT_DOUBLE_EQ(height, 11.693);

    // Two texts at the same height give no distance to measure, so the default of six lines per
    // inch applies.
    EXPECT_DOUBLE_EQ(TAfdrukScriptFile::RowHeight({u"  1LT  0.000  1.000a"_s, u"  1LT  2.000  1.000b"_s}), 1.0 / 6);
    // The heights 1, 1.25, 2 and 2.125 lie 0.25, 0.75 and 0.125 apart; the smallest distance is
    // the row height. Left, right and centred texts take part alike.
    EXPECT_DOUBLE_EQ(TAfdrukScriptFile::RowHeight({u"  1LT  0.000  1.000a"_s, u"  1RT  0.000  1.250b"_s,
                                                   u"  1CT  0.000  2.000c"_s, u"  1LT  0.000  2.125d"_s}),
                     0.125);
}

TEST_F(ScriptFileTest, ExtractionRenumbersTheDocumentSinceTheMark)
{
    // Two documents in one file: the second starts on page 4.
    ASSERT_TRUE(m_script.Open(QStringLiteral("W")));
    for (int page = 1; page <= 5; ++page) {
        m_script.SetPageCounter(page);
        if (page == 4) {
            // Set before the header of page 4 is written, so that the PG record belongs to the
            // extracted part.
            m_script.MarkPosition();
        }
        m_script.WritePageHeader(8, 11);
        m_script.WriteText(QStringLiteral("p%1").arg(page), 0, 0, 0);
    }
    // Pages 4 and 5 come back numbered 1 and 2, while their texts p4 and p5 stay as written.
    const QStringList second = m_script.ExtractPages(true);
    EXPECT_EQ(second, (QStringList{u"  1PG  8.000 11.000"_s, u"  1LT  0.000  0.000p4"_s, u"  2PG  8.000 11.000"_s,
                                   u"  2LT  0.000  0.000p5"_s}));
    // Writing goes on where it stood; the mark moved to the end.
    m_script.SetPageCounter(6);
    m_script.WriteText(u"p6"_s, 0, 0, 0);
    // Page 6 is numbered 1 here although the argument is false: an open file is renumbered from
    // the mark in both calls. Had the mark stayed at page 4, p4 and p5 would appear again.
    EXPECT_EQ(m_script.ExtractPages(false), (QStringList{u"  1LT  0.000  0.000p6"_s}));
    m_script.Close(false);

    // A closed file is extracted whole, numbers unchanged.
    const QStringList all = m_script.ExtractPages(false);
    // Five pages of two records each, plus the single p6 text.
    ASSERT_EQ(all.size(), 11);
    EXPECT_EQ(all.front(), u"  1PG  8.000 11.000"_s);
    EXPECT_EQ(all.back(), u"  6LT  0.000  0.000p6"_s);
}

TEST_F(ScriptFileTest, CurrentAndOldRecordsReplay)
{
    RecordingOutput output;
    // Spaces are cut on the side away from the anchor: behind a left-aligned text, in front of a
    // right-aligned one. A centred text keeps both, as they shift its middle.
    TAfdrukScriptFile::ReplayLine(u"  1LT  1.000  2.000links   "_s, output);
    TAfdrukScriptFile::ReplayLine(u"  1RT  3.000  2.000   rechts"_s, output);
    TAfdrukScriptFile::ReplayLine(u"  1CT  4.000  2.000 midden "_s, output);
    // Neither a page header nor an unknown kind may lead to a TextOut call.
    TAfdrukScriptFile::ReplayLine(u"  1PG  8.000 11.000"_s, output);
    TAfdrukScriptFile::ReplayLine(u"  1XXonbekend"_s, output);
    // The old form has four places for the page number and a six-letter kind, so its coordinates
    // start at position 10 instead of 5.
    TAfdrukScriptFile::ReplayOldLine(u"   1LTEKST  1.000  2.000oud   "_s, output);
    TAfdrukScriptFile::ReplayOldLine(u"   1RTEKST  5.000  2.000   oud"_s, output);
    EXPECT_EQ(output.calls, (QStringList{u"T0 1 2 [links]"_s, u"T1 3 2 [rechts]"_s, u"T2 4 2 [ midden ]"_s,
                                         u"T0 1 2 [oud]"_s, u"T1 5 2 [oud]"_s}));
}

const char *kHtmlStart = "<HTML>\r\n<HEAD>\r\n"
                         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=windows-1252\">\r\n";
const char *kTable = "<TABLE WIDTH=800 BORDER=0 CELLSPACING=0 CELLPADDING=0 >\r\n";
const char *kEmptyRow = "<TR HEIGHT=17 ><TD WIDTH=16 >&nbsp;</TD></TR>\r\n";
const char *kFont = "<FONT SIZE=2 FACE=\"Arial\" COLOR=#000000>";

TEST_F(ScriptFileTest, HtmlOfOneLineWithItsEmptyRowsAbove)
{
    const QStringList records = {u"  1PG  8.000 11.000"_s, u"  1FGArial,10,Normaal"_s,
                                 u"  1LT  0.500  1.000Naam"_s, u"  1RT  3.000  1.000  12.50"_s,
                                 u"  1LT  4.000  1.000Jansen & <Zn>"_s};
    ASSERT_TRUE(TAfdrukScriptFile::ExportHtml(records, m_dir.path(), u"uit.htm"_s, u"Factuur \"A\""_s, nullptr));
    QString expected = QString::fromUtf8(kHtmlStart) + u"<TITLE>Factuur &quot;A&quot;</TITLE>\r\n</HEAD>\r\n<BODY>\r\n"_s + QString::fromUtf8(kTable) +
                       u"<TR HEIGHT=17 >\r\n<TD WIDTH=800>&nbsp;</TD>\r\n</TR></TABLE>\r\n"_s + QString::fromUtf8(kTable);
    // With the row of the opening table these make six rows of 1/6 inch, the 1.000 inch above the
    // text. At 100 pixels per inch such a row is 16.7, rounded to 17.
    for (int i = 0; i < 5; ++i) {
        expected += QString::fromUtf8(kEmptyRow);
    }
    // Cell widths add up to the positions in hundredths of an inch. The empty 50 leads to 0.5; the
    // right-aligned text must end at 300 and takes 56, 8 for each of its 7 characters, which
    // leaves 300 - 56 - 50 = 194 for the first text. Then 100 is empty up to 400, and the last
    // cell fills the 800.
    expected += u"</TABLE>\r\n"_s + QString::fromUtf8(kTable) + u"<TR HEIGHT=17 >\r\n"_s + u"<TD WIDTH=50>&nbsp;</TD>\r\n"_s +
                u"<TD WIDTH=194>"_s + QString::fromUtf8(kFont) + u"Naam</FONT></TD>\r\n"_s + u"<TD WIDTH=56 ALIGN=RIGHT >"_s +
                QString::fromUtf8(kFont) + u"  12.50</FONT></TD>\r\n"_s + u"<TD WIDTH=100>&nbsp;</TD>\r\n"_s + u"<TD WIDTH=400>"_s +
                QString::fromUtf8(kFont) + u"Jansen &amp; &lt;Zn&gt;</FONT></TD>\r\n"_s + u"</TR></TABLE>\r\n</BODY>\r\n</HTML>\r\n"_s;
    EXPECT_EQ(ScriptFileReadAll(m_dir.filePath(u"uit.htm"_s)), expected);
}

TEST_F(ScriptFileTest, HtmlSeparatesPagesAndStopsOnAbort)
{
    const QStringList records = {u"  1PG  8.000 11.000"_s, u"  1LT  0.000  0.000een"_s, u"  2PG  8.000 11.000"_s,
                                 u"  2FGArial,14,Vet+Italic"_s, u"  2LT  0.000  0.000twee"_s,
                                 u"  2LN  0.000  1.000  0.000  3.000  0.010  0.000"_s};
    ASSERT_TRUE(TAfdrukScriptFile::ExportHtml(records, m_dir.path(), u"twee.htm"_s, u"t"_s, nullptr));
    const QString html = ScriptFileReadAll(m_dir.filePath(u"twee.htm"_s));
    const QString separator = QString::fromUtf8(kTable) + QString::fromUtf8(kEmptyRow) +
                              u"<TR HEIGHT=17 ><TD WIDTH=796 ><hr SIZE=3 ></TD></TR>\r\n"_s + QString::fromUtf8(kEmptyRow) +
                              u"</TABLE>\r\n"_s;
    EXPECT_TRUE(html.contains(separator));
    EXPECT_TRUE(html.contains(u"<FONT SIZE=4 FACE=\"Arial\" COLOR=#000000><b><i>twee</i></b></FONT>"_s));
    EXPECT_FALSE(html.contains(u"hr noshade"_s));  // vertical lines are left out

    const bool abort = true;
    // With the flag set from the start the export still returns true and writes a complete HTML
    // frame, only without any of the records.
    ASSERT_TRUE(TAfdrukScriptFile::ExportHtml(records, m_dir.path(), u"leeg.htm"_s, u"t"_s, &abort));
    EXPECT_EQ(ScriptFileReadAll(m_dir.filePath(u"leeg.htm"_s)),
              QString::fromUtf8(kHtmlStart) + u"<TITLE>t</TITLE>\r\n</HEAD>\r\n<BODY>\r\n"_s + QString::fromUtf8(kTable) +
                  u"<TR HEIGHT=17 >\r\n<TD WIDTH=800>&nbsp;</TD>\r\n</TR></TABLE>\r\n</BODY>\r\n</HTML>\r\n"_s);
    // A folder that cannot be written to gives false and leaves no file.
    EXPECT_FALSE(TAfdrukScriptFile::ExportHtml(records, m_dir.filePath(u"geen/map"_s), u"x.htm"_s, u"t"_s, nullptr));
}

}  // namespace
