// The search in all layouts on a data directory the tool made: form and
// label layouts with hits in their field definitions and their lines, a
// layout with a blank code, the text in another case. The report is printed
// to PDF (read back with pdftotext) and to the screen (its print script),
// and opened from the main window's menu item.

#include "apps/kalvor32/find_layouts.h"
#include "apps/kalvor32/ui/find_layouts_report.h"
#include "apps/kalvor32/ui/main_form.h"
#include "apps/kalvor32/ui/tests/kalvor_test_support.h"
#include "core/scripted_interaction.h"
#include "core/tables/dictionary.h"
#include "core/tests/template_data_directory.h"
#include "windows/ui/child_window.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace kalvor_test;

// The PDF's lines with text, runs of blanks made single.
QStringList PdfLines(const QString &pdf, bool *ran)
{
    // The "-" sends the text to standard output, and "-layout" keeps the columns of a printed line
    // together on one line. If the tool cannot be started, waitForFinished gives false, so ran is
    // false and the list stays empty.
    QProcess tool;
    tool.start(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s });
    *ran = tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    QStringList lines;
    // Column gaps vary in width, so "Formulier   FACT  1" becomes "Formulier FACT 1" and can be
    // compared as fixed text.
    for (const QString &line : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines << line.simplified();
    }
    return lines;
}

// The texts the print script places, in the order they were placed.
QStringList ScriptTexts(const QString &fileName)
{
    QStringList texts;
    QFile file(fileName);
    // A missing script gives an empty list, which the caller's checks on the texts then report.
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString record = QString::fromLatin1(line).remove(u'\r');
        // The two letters at offset 3 tell what a record does, and the text of the three kinds
        // taken here starts at offset 19. Shorter lines need no check, as mid gives an empty
        // string past the end.
        const QString kind = record.mid(3, 2);
        if (kind == u"LT"_s || kind == u"RT"_s || kind == u"CT"_s)
            texts << record.mid(19).trimmed();
    }
    return texts;
}

// Open builds the report's window by hand, and DoeAfdruk runs it to the screen (1) or to paper
// (2). PrintedLines sends the paper run to a PDF and reads it back, and BodyLines keeps the lines
// that stand for a hit.
class FindLayoutsReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenCopyOfToolData(m_dir, m_data));
        using plonix::testing::AddDataRecord;
        // Hits in both memos, several in the lines (the first counts).
        AddDataRecord(u"FORMLR"_s,
            { { 1, u"FACT"_s }, { 2, u"1"_s }, { 3, u"Factuur"_s },
                { 6, u"datum=DATUM\r\nnr=PROGWAARDE,1\r\nKlant=PROGWAARDE,2\r\nplaats=PROGWAARDE,3\r\n"_s },
                { 7, u"//KOP\r\nFactuur\r\n//REGELS\r\n@3 KLANT\r\n@4 KLANT\r\n"_s } });
        // No hit at all.
        AddDataRecord(u"FORMLR"_s,
            { { 1, u"LEEG"_s }, { 2, u"2"_s }, { 6, u"nr=PROGWAARDE,1\r\n"_s }, { 7, u"@1\r\n"_s } });
        // A blank code is never searched.
        AddDataRecord(u"FORMLR"_s, { { 1, QString() }, { 2, u"9"_s }, { 6, u"klant=PROGWAARDE,1\r\n"_s } });
        // A hit in the lines only, in lower case.
        AddDataRecord(u"ETIKS"_s,
            { { 1, u"ADRES"_s }, { 2, u"1"_s }, { 11, u"naam=PROGWAARDE,1\r\n"_s },
                { 12, u"//KOP\r\n@1\r\nadres klant\r\n"_s } });
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        for (QMdiSubWindow *sub : m_main.subWindowList())
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget()))
                window->close();
        FlushEvents();
        // The pointer is null when the window was already deleted by the flush above, or when the
        // test never called Open; deleting null does nothing.
        delete m_window.data();
        FlushEvents();
        TheDictionaryTable.reset();
        DataDirectory.clear();
    }
    TFindDruk *Open(const QString &text, int matchKind)
    {
        // A second call in the same test replaces the pointer to the earlier window, which by then
        // has been closed by its own printer run.
        m_window = new TAlgChldVen(&m_main);
        TStrList parameters;
        parameters.Put(1, text);
        auto *job = new TFindDruk(m_window, quint16(matchKind), parameters, u"LayOut's - Zoeken in LayOut's"_s, 60,
            &m_main);
        m_window->Werker = job;
        // A job that does not start is reported here but still returned, so the test goes on with
        // it.
        EXPECT_TRUE(job->Start());
        return job;
    }
    // The report on paper, as pdftotext reads it.
    QStringList PrintedLines(const QString &text, int matchKind)
    {
        const QString pdf = m_dir.filePath(u"zoek.pdf"_s);
        // Two runs in one test use the same file name; without the removal, a run that printed
        // nothing would be read as the result of the one before.
        QFile::remove(pdf);
        TFindDruk *job = Open(text, matchKind);
        // The file has to be set before DoeAfdruk starts the output. The job is not used after
        // that call, because a printer run closes the window and the flush may delete it.
        job->FindPrinter()->Output().SetPdfFile(pdf, u"Zoekresultaten"_s);
        job->DoeAfdruk(2);
        FlushEvents();
        bool ran = false;
        const QStringList lines = PdfLines(pdf, &ran);
        EXPECT_TRUE(ran) << "pdftotext (poppler-utils)";
        return lines;
    }
    static QStringList BodyLines(const QStringList &lines)
    {
        // The blank after each word belongs to the test: a hit line starts with the kind of layout
        // followed by its code.
        QStringList body;
        for (const QString &line : lines)
            if (line.startsWith(u"Formulier "_s) || line.startsWith(u"Etiket "_s))
                body << line;
        return body;
    }

    QTemporaryDir m_dir;
    QString m_data;
    QMdiArea m_main;
    // Becomes null by itself when the window is deleted, so a test can ask whether it is gone.
    QPointer<TAlgChldVen> m_window;
    TInteractionScope<TScriptedInteraction> m_interaction;
};

TEST(FindLayoutsTest, TheFirstLineWithTheTextCounts)
{
    const QStringList lines { u"datum=DATUM"_s, u"Klant=DBVELD,KLANT,2"_s, u"klant2=DBVELD,KLANT,3"_s };
    const struct {
        const char *text;
        int matchKind;
        int line;
    } cases[] = {
        { "KLANT", kFindIgnoreCase, 2 }, // upper-cased text against upper-cased lines
        { "klant", kFindMatchCase, 3 },
        { "KLANT", kFindMatchCase, 2 },
        { "Klant=", kFindMatchCase, 2 },
        { "KLANT=", kFindMatchCase, 0 },
        { "PRIJS", kFindIgnoreCase, 0 },
        { "", kFindIgnoreCase, 0 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(FirstLineContaining(lines, QString::fromUtf8(c.text), c.matchKind), c.line) << c.text;
}

TEST(FindLayoutsTest, TheReportHasItsNineteenDefinitionsAndElevenLines)
{
    const QStringList definitions = FindReportDefinitionLines();
    // The size must hold before the fixed indexes below are used; index 7 is the eighth
    // definition.
    ASSERT_EQ(definitions.size(), 19);
    EXPECT_EQ(definitions[7], u"regel=PROGWAARDE,8              L:=6  S:=N"_s);
    EXPECT_EQ(definitions[16], u"evt verberg=ALS,LEEG,16,15"_s);
    const QStringList lines = FindReportLayoutLines();
    ASSERT_EQ(lines.size(), 11);
    const int lengths[] = { 5, 100, 7, 103, 7, 82, 76, 8, 60, 6, 0 };
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(lines[i].size(), lengths[i]) << i + 1;
    // "@Regel" is six characters long, so the mark must follow it directly. If both were missing,
    // -1 would be compared with 5 and the check would still fail.
    EXPECT_EQ(lines[5].indexOf(u"\u00BB"_s), lines[5].indexOf(u"@Regel"_s) + 6);
}

TEST_F(FindLayoutsReportTest, BothMemosOfALayoutGiveALineEachWithTheirFirstHit)
{
    const QStringList lines = PrintedLines(u"klant"_s, kFindIgnoreCase);
    EXPECT_EQ(BodyLines(lines), (QStringList { u"Formulier FACT 1 Velden 3"_s, u"Formulier FACT 1 LayOut 4"_s,
        u"Etiket ADRES 1 LayOut 3"_s }))
        << lines.join(u'\n').toStdString();
    // An empty list, as when pdftotext is missing, must end the test before lines[0] is read.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], u"Resultaten van het zoeken naar: klant"_s);
    // On paper the folder line and the blank lines are hidden.
    EXPECT_FALSE(lines.join(u'\n').contains(u"LayOut's in:"_s)) << lines.join(u'\n').toStdString();
}

TEST_F(FindLayoutsReportTest, CaseCountsOnlyWhenAsked)
{
    // "klant" in this case stands in the label's lines alone.
    EXPECT_EQ(BodyLines(PrintedLines(u"klant"_s, kFindMatchCase)), QStringList { u"Etiket ADRES 1 LayOut 3"_s });
    EXPECT_EQ(BodyLines(PrintedLines(u"KLANT"_s, kFindMatchCase)), QStringList { u"Formulier FACT 1 LayOut 4"_s });
}

TEST_F(FindLayoutsReportTest, ATextFoundNowherePrintsTheHeaderOnly)
{
    const QStringList lines = PrintedLines(u"XYZZY"_s, kFindIgnoreCase);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], u"Resultaten van het zoeken naar: XYZZY"_s);
    EXPECT_TRUE(BodyLines(lines).isEmpty()) << lines.join(u'\n').toStdString();
    // The column headings are printed even with no hit under them; PdfLines has reduced the gaps
    // between them to single blanks.
    EXPECT_TRUE(lines.join(u'\n').contains(u"Soort LayOut Code In"_s)) << lines.join(u'\n').toStdString();
}

TEST_F(FindLayoutsReportTest, OnScreenTheFolderIsShownAndThePreviewStays)
{
    TFindDruk *job = Open(u"adres"_s, kFindIgnoreCase);
    job->DoeAfdruk(1);
    // Unlike a printer run, the preview keeps the window open, so the job can still be asked for
    // its state, its hits and its script.
    EXPECT_EQ(job->State(), TAlgDruk::PreviewShown);
    EXPECT_EQ(job->HitsPrinted(), 1);
    const QStringList texts = ScriptTexts(job->FindPrinter()->GetScriptFileName());
    EXPECT_TRUE(texts.contains(u"LayOut's in:"_s)) << texts.join(u'|').toStdString();
    // cleanPath drops a trailing slash, so the comparison does not depend on how the folder is
    // written. The path may also be part of a longer text.
    EXPECT_TRUE(texts.join(u'|').contains(QDir::cleanPath(TableDirectory(u"FORMLR"_s))))
        << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(u"Etiket"_s)) << texts.join(u'|').toStdString();
    // Back to the menu; a printer run then closes the window.
    job->Cancel();
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown);
    job->FindPrinter()->Output().SetPdfFile(m_dir.filePath(u"daarna.pdf"_s), u"Zoekresultaten"_s);
    job->DoeAfdruk(2);
    FlushEvents();
    // Closing may end in a deferred deletion, so both outcomes are accepted: the window is gone,
    // or it is still there and closing.
    EXPECT_TRUE(m_window.isNull() || m_window->IsClosing());
}

TEST_F(FindLayoutsReportTest, TheMenuItemKeepsOneFindWindow)
{
    TMainForm form;
    form.show();
    QAction *item = form.ActionNamed(u"Zoeken in LayOut's"_s);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    const TFindInLayoutsQuestion saved = FindInLayoutsQuestion();
    // The question is program-wide and its replacement refers to local variables of this test, so
    // the saved one must come back even when an ASSERT returns early.
    const auto restore = qScopeGuard([&saved] { FindInLayoutsQuestion() = saved; });
    QStringList asked;
    QString answer = u"klant"_s;
    // Stands in for the dialog: it notes the title, gives the current answer and leaves case out
    // of account, which is why the job's match kind is kFindIgnoreCase below.
    FindInLayoutsQuestion() = [&](QWidget *, const QString &title, QString &text, bool &matchCase) {
        asked << title;
        text = answer;
        matchCase = false;
        return true;
    };
    QPointer<TAlgChldVen> first = OpenFindInLayouts(form, item);
    ASSERT_FALSE(first.isNull());
    auto *job = dynamic_cast<TFindDruk *>(first->Werker);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->MatchKind(), kFindIgnoreCase);
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown);
    // The same text is asked for again, yet the first window has to make way for a new one.
    QPointer<TAlgChldVen> second = OpenFindInLayouts(form, item);
    FlushEvents();
    EXPECT_TRUE(first.isNull() || first->IsClosing());
    ASSERT_FALSE(second.isNull());
    // A blank text closes the last result and opens none.
    answer = u"   "_s;
    EXPECT_EQ(OpenFindInLayouts(form, item), nullptr);
    FlushEvents();
    EXPECT_TRUE(second.isNull() || second->IsClosing());
    // The question was put three times, the blank answer included. The size is asserted because
    // asked[0] is read next.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], u"LayOut's - Zoeken in LayOut's"_s);
}

} // namespace
