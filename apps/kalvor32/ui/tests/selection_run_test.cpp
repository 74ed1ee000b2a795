// Selection runs over joined tables: growers refer to a product, a product
// to its group. The run (the tables joined by read-only searches, blank
// columns for a missing record, criteria and run-time answers), the list
// printed to PDF with its group headers, footers and page breaks (read back
// with pdftotext), and the export and labels written to a DBF table (read
// back with python3-dbfread).

#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/selection_print.h"
#include "apps/kalvor32/selection_run.h"
#include "apps/kalvor32/selection_start.h"
#include "apps/kalvor32/tests/selection_test_support.h"
#include "apps/kalvor32/ui/selection_definition_window.h"
#include "apps/kalvor32/ui/selection_questions_window.h"
#include "apps/kalvor32/ui/selection_run_job.h"
#include "apps/kalvor32/ui/selection_start_window.h"
#include "apps/kalvor32/ui/tests/kalvor_test_support.h"
#include "core/scripted_interaction.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "windows/ui/child_window.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMdiArea>
#include <QPointer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened gives an empty array. That differs from the digest of a file that
// exists but holds nothing, which is still 20 bytes long.
QByteArray FileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

// The PDF's text lines, runs of blanks made single, pages split by "\f".
QStringList PdfPages(const QString &pdf, bool *ran)
{
    // The "-" argument sends the text to standard output, so no text file is left behind. With
    // "-layout" the columns of a printed line stay on one line of text, which the line-by-line
    // comparisons in the tests rely on.
    QProcess tool;
    tool.start(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s });
    *ran = tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    QStringList pages;
    // A form feed after the last page leaves an empty last piece here.
    for (const QString &page : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\f')) {
        QStringList lines;
        for (const QString &line : page.split(u'\n')) {
            if (!line.trimmed().isEmpty())
                lines << line.simplified();
        }
        // Pages without text are dropped, so the size of the list counts printed pages that hold
        // text. An unexpected blank page in the PDF would not show up in that count.
        if (!lines.isEmpty())
            pages << lines.join(u'\n');
    }
    return pages;
}

// Fixture with fresh tables for each test. SetUp fills growers, products, groups and a printer;
// the helpers then add records of one selection definition, under the code in m_code, to the open
// SELDEF table. A test runs that definition either directly through RunRows or with a print job
// through OpenJob. Lines must be added before the criteria that refer to them, because Criterion
// looks up the line's name.
class SelectionRunTest : public selection_test::SelectionTablesTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT here leaves SetUp and keeps the test body from running, but TearDown
        // still runs. TearDown therefore has to cope with a definition table or dictionary that
        // was never opened.
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        KalvorGlobalsInitialization();
        RegisterKalvorTables();
        DataDirectory = m_dir.DataDir();
        BuildDictionaryTable(DictionaryTextFiles(plonix::testing::SourcePath(u"dictionary"_s)),
            { plonix::testing::SourcePath(u"apps/kalvor32/ui/tests/fixtures/selection_tables.txt"_s) },
            m_dir.FilePath(u"DBFS.DBF"_s));
        bool ok = false;
        // The dictionary is a global that is opened here, ahead of the first MakeAndOpen, and
        // released again in TearDown.
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        m_seldef = MakeAndOpen(u"SELDEF"_s);
        // This handle and those of the other data tables are locals, so they are released when
        // SetUp ends and the run opens the tables itself. Just SELDEF stays open, in m_seldef.
        auto growers = MakeAndOpen(u"KWEKER"_s);
        // Number, name, product code and place. The rows are chosen for the joins and the sorting:
        // two growers share product P1, two share the place Aalsmeer, P9 has no product record,
        // and "de Vries" starts with a small letter so that a case-sensitive sort would put it
        // last.
        const char *rows[][4] = { { "1", "Jansen", "P1", "Aalsmeer" }, { "2", "Bakker", "P2", "Naaldwijk" },
            { "3", "Visser", "P9", "Aalsmeer" }, { "4", "de Vries", "P1", "Rijnsburg" } };
        // The number is right-justified to four positions, so grower 1 is stored as three blanks
        // and "1". Run-time answers for this field are compared in the same form, as in "   9".
        for (const auto &row : rows)
            Add(*growers, { QString::fromUtf8(row[0]).rightJustified(4), QString::fromUtf8(row[1]),
                QString::fromUtf8(row[2]), QString::fromUtf8(row[3]) });
        auto products = MakeAndOpen(u"PRODUKT"_s);
        // Product code, name and group code. The third field leads on to GROEP, which makes the
        // join two steps deep: grower 1 has P1, P1 is Roos in G1, and G1 is Snijbloemen.
        Add(*products, { u"P1"_s, u"Roos"_s, u"G1"_s });
        Add(*products, { u"P2"_s, u"Tulp"_s, u"G2"_s });
        auto groups = MakeAndOpen(u"GROEP"_s);
        Add(*groups, { u"G1"_s, u"Snijbloemen"_s });
        Add(*groups, { u"G2"_s, u"Bollen"_s });
        auto printers = MakeAndOpen(u"DRKGEG"_s);
        // The code LASR is the one Header puts in the definition's printer field; the two must
        // stay equal.
        Add(*printers, { u"LASR"_s, u"Laser kantoor"_s, u"kantoor"_s, QString(), u"Courier New,10,Normaal"_s });
        MakeAndOpen(u"DEFDRUK"_s);
    }
    void TearDown() override
    {
        // Reset by hand because the member would otherwise live until the fixture is destroyed,
        // after the global dictionary is gone.
        m_seldef.reset();
        TheDictionaryTable.reset();
        DataDirectory.clear();
    }

    // Appends one record. Table fields count from 1 and the list from 0, so fields[0] goes to
    // field 1; fields beyond the end of the list keep what Append gave them.
    static void Add(TDbfTb &table, const QStringList &fields)
    {
        table.Append();
        for (int i = 0; i < fields.size(); ++i)
            table.SetFieldText(i + 1, fields[i]);
        table.Post();
    }

    // Writes the definition's header record, kind "D". The output letter decides the kind of job:
    // "L" is used for the printed lists and "X" for the export. The layout is a single text with
    // line feeds between its lines.
    void Header(const QString &output, const QString &layout)
    {
        TDbfTb &t = *m_seldef;
        t.Append();
        t.SetFieldText(kSelKind, u"D"_s);
        t.SetFieldText(kSelCode, SelectionCode(t, m_code));
        t.SetFieldText(kSelName, u"Kwekerlijst"_s);
        t.SetFieldText(kSelTable, u"KWEKER"_s);
        t.SetFieldText(kSelOutputType, output);
        t.SetFieldText(kSelPrinter, u"LASR"_s);
        t.SetFieldText(kSelCpi, u"12.00"_s);
        t.SetFieldText(kSelLpi, u"6.00"_s);
        t.SetFieldText(kSelLabelHeight, u"25.40"_s);
        t.SetFieldText(kSelLabelWidth, u"100.00"_s);
        t.SetFieldText(kSelAcross, u"1"_s);
        t.SetFieldText(kSelCombinedKey, SelectionCombinedKey(t, u'D', m_code));
        t.SetFieldText(kSelLayout, layout);
        t.Post();
    }
    // A definition line; a database field when table is given.
    void Line(int number, const QString &name, const QString &table, int field, const QString &text = {})
    {
        TDbfTb &t = *m_seldef;
        // Remembered for Criterion, which stores the name of the line it refers to next to the
        // line's number.
        m_lineNames[number] = name;
        // Both sorts of line are records of kind "M". The letter tells them apart in the output
        // type and the combined key: "V" for a database field, "M" for free text.
        const QChar letter = table.isEmpty() ? u'M' : u'V';
        t.Append();
        t.SetFieldText(kSelKind, u"M"_s);
        t.SetFieldText(kSelCode, SelectionCode(t, m_code));
        // The line key is a running count per record kind, while the line number is the caller's
        // choice and is what markers, criteria and sort keys refer to. In StandardLines the title
        // is the fifth line added, so it gets key 5 with line number 6.
        t.SetFieldText(kSelLineKey, SelectionLineText(t, kSelLineKey, ++m_lineKeys[u'M']));
        t.SetFieldText(kSelName, name);
        t.SetFieldText(kSelTable, table);
        t.SetFieldText(kSelOutputType, QString(letter));
        if (field > 0)
            t.SetFieldText(kSelFieldNumber, QString::number(field).rightJustified(7));
        // A database line carries its source in the text as well: table KWEKER and field 2 give
        // "DBVELD,KWEKER,2". The text argument is used for free lines alone.
        t.SetFieldText(kSelText, table.isEmpty() ? text : u"DBVELD,%1,%2"_s.arg(table).arg(field));
        t.SetFieldText(kSelCombinedKey, SelectionCombinedKey(t, letter, m_code));
        t.SetFieldText(kSelLineNumber, SelectionLineText(t, kSelLineNumber, number));
        t.Post();
    }
    // Adds a condition on a definition line. The connector is "ALS" for the first condition and
    // "EN" (and) or "OF" (or) for later ones; a value of "@" is filled in at run time from the
    // answers.
    void Criterion(const QString &connector, int line, const QString &op, const QString &value)
    {
        TDbfTb &t = *m_seldef;
        t.Append();
        t.SetFieldText(kSelKind, u"K"_s);
        t.SetFieldText(kSelCode, SelectionCode(t, m_code));
        t.SetFieldText(kSelLineKey, SelectionLineText(t, kSelLineKey, ++m_lineKeys[u'K']));
        // As the lines browse does: the name of the line it refers to.
        t.SetFieldText(kSelName, m_lineNames[line]);
        t.SetFieldText(kSelConnector, connector);
        t.SetFieldText(kSelOperator, op);
        t.SetFieldText(kSelText, value);
        t.SetFieldText(kSelCombinedKey, SelectionCombinedKey(t, u'K', m_code));
        t.SetFieldText(kSelLineNumber, SelectionLineText(t, kSelLineNumber, line));
        t.Post();
    }
    // Adds a sort key on a definition line. The order of the calls is the order of the keys, so
    // the first call gives the outermost group of a list; pageBreak makes a change of that key
    // start a new page.
    void SortKey(int line, bool pageBreak)
    {
        TDbfTb &t = *m_seldef;
        t.Append();
        t.SetFieldText(kSelKind, u"S"_s);
        t.SetFieldText(kSelCode, SelectionCode(t, m_code));
        t.SetFieldText(kSelLineKey, SelectionLineText(t, kSelLineKey, ++m_lineKeys[u'S']));
        t.SetFieldText(kSelPageBreak, pageBreak ? u"J"_s : u"N"_s);
        t.SetFieldText(kSelCombinedKey, SelectionCombinedKey(t, u'S', m_code));
        t.SetFieldText(kSelLineNumber, SelectionLineText(t, kSelLineNumber, line));
        t.Post();
    }
    // Name, place, product and group of every grower; a title marker 6
    // after the free number 5.
    void StandardLines()
    {
        // The last argument is the field number in the named table, counted from 1, so GROEP's
        // name is its field 2.
        Line(1, u"NAAM"_s, u"KWEKER"_s, 2);
        Line(2, u"PLAATS"_s, u"KWEKER"_s, 4);
        Line(3, u"PRODUCT"_s, u"PRODUKT"_s, 2);
        Line(4, u"GROEP"_s, u"GROEP"_s, 2);
        Line(6, u"TITEL"_s, QString(), 0, u"(Kwekers)"_s);
    }

    // The result rows of a run: the columns joined by "|", trailing blanks
    // removed, in the result table's order.
    QStringList RunRows(const QStringList &answers = {}, TSelectionRun *keep = nullptr)
    {
        // A caller that wants to look at the run afterwards passes its own object; otherwise the
        // run and its result table end with this function.
        TSelectionRun own;
        TSelectionRun &run = keep != nullptr ? *keep : own;
        // The answers are handed over before the criteria are built. Item 0 of the list is no
        // answer: the first "@" criterion takes item 1.
        run.SetAnswers(answers);
        // A run that cannot be prepared or filled gives the single row "failed", which cannot be
        // mistaken for a correct run that selects no growers and gives an empty list.
        if (!run.PrepareSelection(*m_seldef, m_code, u"KWEKER"_s) || !run.FillResultTable())
            return { u"failed"_s };
        QStringList rows;
        TDbfTb &result = *run.ResultTable;
        for (result.First(); !result.Eof() && !result.IsEmpty(); result.Next()) {
            QStringList columns;
            // A blank column still adds its separator, so a grower without product and group reads
            // "Visser|Aalsmeer||" and the columns keep their places.
            for (int c = 1; c <= result.FieldCount(); ++c)
                columns << result.GetFieldText(c).trimmed();
            rows << columns.join(u'|');
        }
        return rows;
    }

    // Opens a worker window with a print job for the definition, as the start by code does, but
    // without an MDI area. Kind 1 is a list and 3 an export. Header must have been called first,
    // since the job's parameters are read from the header record. The caller deletes m_window at
    // the end of the test, which also ends the job.
    TSlctDruk *OpenJob(int kind)
    {
        m_window = new TAlgChldVen(nullptr);
        TStrList parameters;
        // Puts the table on the header record. The next call reads whatever record is current, and
        // after the helpers that is the last line, criterion or sort key added.
        FindSelectionHeader(*m_seldef, m_code);
        m_seldef->ReadRecordToList(parameters, 22);
        auto *job = new TSlctDruk(m_window, m_answers, quint16(kind), parameters, u"Uitvoeren Selectie : Kwekerlijst"_s,
            -1, nullptr);
        m_window->Werker = job;
        // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that
        // returns void.
        EXPECT_TRUE(job->Start());
        return job;
    }

    std::unique_ptr<TDbfTb> m_seldef;
    QString m_code = u"5"_s;
    QStringList m_answers;
    // Last line key given out per record kind. A kind not seen yet starts at 0, so its first
    // record gets key 1.
    std::map<QChar, int> m_lineKeys;
    std::map<int, QString> m_lineNames;
    // Becomes null by itself when the window is destroyed earlier, which makes the closing delete
    // in the tests harmless in that case.
    QPointer<TAlgChldVen> m_window;
};

TEST_F(SelectionRunTest, JoinedTablesAreReadOnlyAndAMissingRecordGivesBlankColumns)
{
    // No header record is needed here: RunRows passes the code and the main table itself.
    StandardLines();
    const QString productFile = m_dir.FilePath(u"PRODUKT.DBF"_s);
    // Taken before the run opens the table, to be compared with the file's contents afterwards.
    const QByteArray before = FileHash(productFile);
    TInteractionScope<TScriptedInteraction> interaction;
    TSelectionRun run;
    // No criteria: every grower with a key, in the order of the first index;
    // Visser's product P9 does not exist: blank product and group, not a
    // skipped row and not the next product's text.
    EXPECT_EQ(RunRows({}, &run), (QStringList { u"Jansen|Aalsmeer|Roos|Snijbloemen"_s,
        u"Bakker|Naaldwijk|Tulp|Bollen"_s, u"Visser|Aalsmeer||"_s, u"de Vries|Rijnsburg|Roos|Snijbloemen"_s }));
    EXPECT_EQ(run.TablesInUse, (QStringList { u"KWEKER"_s, u"PRODUKT"_s, u"GROEP"_s }));
    // Per table in use, the field of its parent that holds the key: 0 for the main table, field 3
    // of KWEKER for the product and field 3 of PRODUKT for the group.
    EXPECT_EQ(run.ParentFieldNos, (std::vector<int> { 0, 3, 3 }));
    EXPECT_EQ(run.LineColumns, (std::vector<int> { 1, 2, 3, 4, 0, 0 }));
    EXPECT_TRUE(run.ResultTableName().startsWith(u"SLC"_s)) << run.ResultTableName().toStdString();
    EXPECT_EQ(TableIdOf(run.ResultTableName()), TableIdPlaceholder);
    const QString resultFile = run.ResultTableBase + u".DBF"_s;
    EXPECT_TRUE(QFile::exists(resultFile));
    // The grower's product table is not touched: no free record prepared.
    EXPECT_EQ(FileHash(productFile), before);
    run.ResultTables.CloseAll();
}

TEST_F(SelectionRunTest, CriteriaOnJoinedFieldsAndAnswersInRecordOrder)
{
    StandardLines();
    TInteractionScope<TScriptedInteraction> interaction;
    // A criterion is given as connector, line number, operator and value; names are the growers
    // expected, in the order of the result. In "and, or" the first two conditions bind together:
    // Jansen passes with Aalsmeer and Roos, Visser fails on his blank product, and Bakker comes in
    // through "OF". In "answers" the empty item 0 is skipped, so the place gets AALSMEER and the
    // name V*, which leaves Visser.
    const struct {
        const char *name;
        std::vector<std::array<const char *, 4>> criteria;
        QStringList answers;
        QStringList names;
    } cases[] = {
        { "joined field begins with", { { "ALS", "4", "=", "SNIJ*" } }, {}, { u"Jansen"_s, u"de Vries"_s } },
        // The missing group reads blank, so "<>" holds for it.
        { "unequal on a missing record", { { "ALS", "4", "<>", "SNIJBLOEMEN" } }, {}, { u"Bakker"_s, u"Visser"_s } },
        { "and, or", { { "ALS", "2", "=", "AALSMEER" }, { "EN", "3", "=", "ROOS" }, { "OF", "1", "=", "BAKKER" } }, {},
            { u"Jansen"_s, u"Bakker"_s } },
        // Answers go to the "@" criteria in record order, upper-cased.
        { "answers", { { "ALS", "2", "=", "@" }, { "EN", "1", "=", "@" } }, { QString(), u"aalsmeer"_s, u"v*"_s },
            { u"Visser"_s } },
        // Fewer answers: the later criterion keeps its stored text.
        { "fewer answers", { { "ALS", "2", "=", "@" }, { "OF", "1", "=", "@" } }, { QString(), u"rijnsburg"_s },
            { u"de Vries"_s } },
        // A criterion on a line without a database field takes no part.
        { "not a field line", { { "ALS", "6", "=", "X" } }, {},
            { u"Jansen"_s, u"Bakker"_s, u"Visser"_s, u"de Vries"_s } },
    };
    for (const auto &c : cases) {
        // Each case starts from an empty definition. Without this the criteria of the earlier
        // cases would still count, and the lines would be there twice.
        RemoveSelectionDefinition(*m_seldef, m_code);
        // The old records are gone, so the line keys have to begin at 1 again. The remembered
        // names may stay, because StandardLines sets the same ones anew.
        m_lineKeys.clear();
        Header(u"L"_s, QString());
        StandardLines();
        for (const auto &k : c.criteria)
            Criterion(QString::fromUtf8(k[0]), QString::fromUtf8(k[1]).toInt(), QString::fromUtf8(k[2]),
                QString::fromUtf8(k[3]));
        QStringList names;
        // The name is the first column of a result row, so comparing that one is enough to
        // identify the growers.
        for (const QString &row : RunRows(c.answers))
            names << row.section(u'|', 0, 0);
        EXPECT_EQ(names, c.names) << c.name;
    }
}

TEST_F(SelectionRunTest, ADefinitionWithoutDatabaseFieldsCannotMakeItsResultTable)
{
    Header(u"L"_s, QString());
    // A title line yields no column, so there is nothing to make the result table from.
    Line(1, u"TITEL"_s, QString(), 0, u"(Kwekers)"_s);
    TInteractionScope<TScriptedInteraction> interaction;
    TSelectionRun run;
    EXPECT_FALSE(run.PrepareSelection(*m_seldef, m_code, u"KWEKER"_s));
    EXPECT_FALSE(run.Prepared());
    // Searched for among the messages shown, whatever else was reported and in whatever order.
    bool shown = false;
    for (const TShownItem &item : interaction->Shown())
        shown = shown || item.text == u"Selektie-HulpBestand Niet Geopend !"_s;
    EXPECT_TRUE(shown);
}

TEST_F(SelectionRunTest, AnUnopenableTableCancelsTheRunAndWritesNothing)
{
    StandardLines();
    // ONTBREKT is not among the tables made in SetUp.
    Line(7, u"ELDERS"_s, u"ONTBREKT"_s, 1);
    TInteractionScope<TScriptedInteraction> interaction;
    QStringList reported;
    // The handler holds a reference to the local list. It is taken away again right after the run,
    // before the list goes out of scope.
    SetTableMessageHandler([&reported](const TableMessage &message) { reported << message.text; });
    TSelectionRun run;
    EXPECT_FALSE(run.PrepareSelection(*m_seldef, m_code, u"KWEKER"_s));
    SetTableMessageHandler({});
    EXPECT_FALSE(run.Prepared());
    // Still empty, so the run stopped before it had a name for a result table.
    EXPECT_TRUE(run.ResultTableBase.isEmpty());
    // The table layer's own message says which table.
    EXPECT_TRUE(reported.join(u'|').contains(u"ONTBREKT"_s)) << reported.join(u'|').toStdString();
    // Filling an unprepared run has to fail cleanly with false.
    EXPECT_FALSE(run.FillResultTable());
}

const QString kListLayout = u"//KOP\n"
                            "KOP @6\n"
                            "//BODY\n"
                            "PLAATS @2\n"
                            "//BODY\n"
                            "GROEP @4\n"
                            "//BODY\n"
                            "REGEL @1                    @3\n"
                            "//SLOT\n"
                            "EINDGROEP\n"
                            "//SLOT\n"
                            "EINDPLAATS\n"
                            "//SLOT\n"
                            "EINDE LIJST"_s;

TEST_F(SelectionRunTest, SectionsOfAListLayout)
{
    const TSelectionSections split = SplitSelectionSections(kListLayout.split(u'\n'));
    // Matches the three "//BODY" sections: two group headers and the detail line.
    EXPECT_EQ(split.Levels, 3);
    // Page header 1, headers of keys 1 and 2 in 2 and 3, detail 4, footers
    // of keys 2 and 1 in 14 and 13, the closing footer 12.
    for (int section : { 1, 2, 3, 4, 14, 13, 12 })
        EXPECT_EQ(split.Sections.Counts.Get(section), 1) << section;
    // Starts are indexes from 0 in the list of layout lines and point past the "//" line: "//SLOT"
    // is item 8, so the inner footer's text starts at 9. The closing footer's text is item 13, the
    // last one.
    EXPECT_EQ(split.Sections.Starts.Get(14), 9);
    EXPECT_EQ(split.Sections.Starts.Get(12), 13);
    // Equal to the number of footer lines in this layout, one in each of the three "//SLOT"
    // sections.
    EXPECT_EQ(split.ReservedLines, 3);
}

TEST_F(SelectionRunTest, AListWithTwoSortKeysPrintsFootersAndHeadersOnEachChange)
{
    Header(u"L"_s, kListLayout);
    StandardLines();
    // Place first and group second, in step with the layout, where the PLAATS header comes before
    // the GROEP header.
    SortKey(2, false);
    SortKey(4, false);
    TInteractionScope<TScriptedInteraction> interaction;
    const QString pdf = m_dir.FilePath(u"lijst.pdf"_s);
    TSlctDruk *job = OpenJob(1);
    // Watches the job, because it may be gone once printing has finished; the scan count is read
    // only if it is still there.
    QPointer<TSlctDruk> alive(job);
    // The screen first, then the printer: one scan for both.
    job->DoeAfdruk(1);
    EXPECT_EQ(job->State(), TAlgDruk::PreviewShown);
    // Leaves the preview and returns to the menu, from which the printer can be chosen.
    job->Cancel();
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown);
    // Sends the printer output to a file, so it must be set before DoeAfdruk(2).
    job->FormPrinter()->Output().SetPdfFile(pdf, u"Kwekerlijst"_s);
    job->DoeAfdruk(2);
    if (alive) {
        // The printer reuses the rows gathered for the preview; a count of 2 would mean the tables
        // were read again.
        EXPECT_EQ(alive->Scans(), 1);
    }
    // Pending events are handled before the PDF is read.
    kalvor_test::FlushEvents();
    bool ran = false;
    const QStringList pages = PdfPages(pdf, &ran);
    ASSERT_TRUE(ran) << "pdftotext (poppler-utils)";
    // Fatal, because the comparison below takes pages[0].
    ASSERT_EQ(pages.size(), 1) << pages.join(u"\n----\n").toStdString();
    // Visser's blank group sorts before Aalsmeer's Snijbloemen. A change of
    // the group prints its footer and header; a change of the place the
    // footers of group and place, then the headers of place and group.
    EXPECT_EQ(pages[0], QStringList({ u"KOP Kwekers"_s, u"PLAATS Aalsmeer"_s, u"GROEP"_s, u"REGEL Visser"_s,
        u"EINDGROEP"_s, u"GROEP Snijbloemen"_s, u"REGEL Jansen Roos"_s,
        u"EINDGROEP"_s, u"EINDPLAATS"_s, u"PLAATS Naaldwijk"_s, u"GROEP Bollen"_s,
        u"REGEL Bakker Tulp"_s, u"EINDGROEP"_s, u"EINDPLAATS"_s, u"PLAATS Rijnsburg"_s,
        u"GROEP Snijbloemen"_s, u"REGEL de Vries Roos"_s, u"EINDGROEP"_s, u"EINDPLAATS"_s,
        u"EINDE LIJST"_s }).join(u'\n'));
    delete m_window.data();
}

// A footer closes its group: its markers show the group that ends, also
// the last one, never the record that starts the next group.
TEST_F(SelectionRunTest, GroupFootersShowTheGroupTheyClose)
{
    QString layout = kListLayout;
    // Gives the two group footers a marker. It works on a copy, so kListLayout stays as it is for
    // the other tests.
    layout.replace(u"EINDGROEP\n"_s, u"EINDGROEP @4\n"_s).replace(u"EINDPLAATS\n"_s, u"EINDPLAATS @2\n"_s);
    Header(u"L"_s, layout);
    StandardLines();
    SortKey(2, false);
    SortKey(4, false);
    TInteractionScope<TScriptedInteraction> interaction;
    const QString pdf = m_dir.FilePath(u"voet.pdf"_s);
    TSlctDruk *job = OpenJob(1);
    job->FormPrinter()->Output().SetPdfFile(pdf, u"Kwekerlijst"_s);
    job->DoeAfdruk(2);
    kalvor_test::FlushEvents();
    bool ran = false;
    const QStringList pages = PdfPages(pdf, &ran);
    ASSERT_TRUE(ran) << "pdftotext (poppler-utils)";
    ASSERT_EQ(pages.size(), 1) << pages.join(u"\n----\n").toStdString();
    QStringList footers;
    // Keeps the footers alone. The prefix also matches "EINDE LIJST", which is therefore expected
    // as the last item.
    for (const QString &line : pages[0].split(u'\n')) {
        if (line.startsWith(u"EIND"_s))
            footers << line;
    }
    // The first footer has no text behind it because it closes Visser's blank group. If the footer
    // took its text from the record read next, it would show Snijbloemen, the group of Jansen.
    EXPECT_EQ(footers, (QStringList { u"EINDGROEP"_s, u"EINDGROEP Snijbloemen"_s, u"EINDPLAATS Aalsmeer"_s,
        u"EINDGROEP Bollen"_s, u"EINDPLAATS Naaldwijk"_s, u"EINDGROEP Snijbloemen"_s,
        u"EINDPLAATS Rijnsburg"_s, u"EINDE LIJST"_s }));
    delete m_window.data();
}

TEST_F(SelectionRunTest, ABreakFlagStartsAPageWithHeaderAndGroupHeaders)
{
    Header(u"L"_s, kListLayout);
    StandardLines();
    // The page break is on the outer key, the place. There are three places, Aalsmeer, Naaldwijk
    // and Rijnsburg, hence the three pages expected below; a change of group within Aalsmeer
    // starts no page.
    SortKey(2, true);
    SortKey(4, false);
    TInteractionScope<TScriptedInteraction> interaction;
    const QString pdf = m_dir.FilePath(u"pagina.pdf"_s);
    TSlctDruk *job = OpenJob(1);
    job->FormPrinter()->Output().SetPdfFile(pdf, u"Kwekerlijst"_s);
    job->DoeAfdruk(2);
    kalvor_test::FlushEvents();
    bool ran = false;
    const QStringList pages = PdfPages(pdf, &ran);
    ASSERT_TRUE(ran) << "pdftotext (poppler-utils)";
    ASSERT_EQ(pages.size(), 3) << pages.join(u"\n----\n").toStdString();
    // The new page repeats the page header and both group headers before its first detail line.
    EXPECT_TRUE(pages[1].startsWith(u"KOP Kwekers\nPLAATS Naaldwijk\nGROEP Bollen\nREGEL Bakker Tulp"_s))
        << pages[1].toStdString();
    // The footers of the place close the page before the break; the
    // closing footer ends the last page.
    EXPECT_TRUE(pages[0].endsWith(u"REGEL Jansen Roos\nEINDGROEP\nEINDPLAATS"_s)) << pages[0].toStdString();
    EXPECT_TRUE(pages[2].endsWith(u"EINDGROEP\nEINDPLAATS\nEINDE LIJST"_s)) << pages[2].toStdString();
    delete m_window.data();
}

TEST_F(SelectionRunTest, TheExportWritesOneRecordPerLabelWithTheLabelsColumns)
{
    Header(u"X"_s, u"@1                    @2\n@3"_s);
    StandardLines();
    SortKey(1, false);
    TInteractionScope<TScriptedInteraction> interaction;
    TSlctDruk *job = OpenJob(3);
    QString asked;
    const QString target = m_dir.FilePath(u"uitvoer.dbf"_s);
    // Replaces the question for the file name, which would otherwise need a user. The lambda
    // refers to locals of the test, so the job must not ask again after they are gone. Setting
    // asked proves that the question was put.
    job->AskExportFile = [&](const QString &, const QString &) {
        asked = u"Naam Uitvoerbestand"_s;
        return target;
    };
    job->DoeAfdruk(2);
    kalvor_test::FlushEvents();
    EXPECT_FALSE(asked.isEmpty());
    QString error;
    // Prints the field names on the first line and then one line per record. The file was asked
    // for as "uitvoer.dbf" and is read back under its name in capitals.
    const QString rows = kalvor_test::RunPython(
        u"import dbfread\n"
        "t = dbfread.DBF('%1', encoding='cp1252')\n"
        "print(','.join(t.field_names))\n"
        "for r in t:\n"
        "    print('|'.join(str(v).strip() for v in r.values()))\n"_s.arg(m_dir.FilePath(u"UITVOER.DBF"_s)),
        &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QStringList lines = rows.split(u'\n');
    // One line of field names and four records, one per grower.
    ASSERT_EQ(lines.size(), 5) << rows.toStdString();
    // Taken off the list, so that the comparison after it sees records alone.
    EXPECT_EQ(lines.takeFirst(), u"NAAM,PLAATS,PRODUCT"_s);
    // Sorted by name, upper-cased: Bakker, de Vries, Jansen, Visser.
    EXPECT_EQ(lines, (QStringList { u"Bakker|Naaldwijk|Tulp"_s, u"de Vries|Rijnsburg|Roos"_s,
        u"Jansen|Aalsmeer|Roos"_s, u"Visser|Aalsmeer|"_s }));
    delete m_window.data();
}

TEST_F(SelectionRunTest, QuestionsOnlyForTheCriteriaTheRunBuildsSoAnswersStayPaired)
{
    StandardLines();
    // Field 1 is the grower's number, to have a question on a numeric field next to the two on
    // text fields.
    Line(7, u"NUMMER"_s, u"KWEKER"_s, 1);
    Criterion(u"ALS"_s, 2, u"="_s, u"@"_s);
    // On the title line, not a database field: the run builds nothing for
    // it and counts no answer, so it must not be asked either.
    Criterion(u"EN"_s, 6, u"="_s, u"@"_s);
    Criterion(u"EN"_s, 1, u"="_s, u"@"_s);
    Criterion(u"OF"_s, 7, u">="_s, u"@"_s);
    TInteractionScope<TScriptedInteraction> interaction;
    const std::vector<TSelectionQuestion> questions = BuildSelectionQuestions(*m_seldef, m_code);
    // Fatal, because the loop below uses the question's index in expected[], which has three
    // items.
    ASSERT_EQ(questions.size(), 3u);
    const struct {
        const char *label;
        const char *picture;
        int width;
        int field;
    } expected[] = { { "PLAATS  =", "A", 12, 4 }, { "NAAM  =", "A", 20, 2 }, { "NUMMER  >=", "NA", 4, 1 } };
    for (std::size_t i = 0; i < questions.size(); ++i) {
        EXPECT_EQ(questions[i].Label, QString::fromUtf8(expected[i].label)) << i;
        EXPECT_EQ(questions[i].Picture, QString::fromUtf8(expected[i].picture)) << i;
        EXPECT_EQ(questions[i].Width, expected[i].width) << i;
        EXPECT_EQ(questions[i].TableName, u"KWEKER"_s) << i;
        EXPECT_EQ(questions[i].FieldNo, expected[i].field) << i;
    }
    // The answers of those questions, in their order, reach their criteria.
    QStringList names;
    // Place Aalsmeer and name V*, or number from 9 up. The growers are numbered 1 to 4, so the
    // last condition selects nobody and Visser remains. Were the title line's criterion counted,
    // it would take "v*" and the name would be compared with "   9".
    for (const QString &row : RunRows({ QString(), u"aalsmeer"_s, u"v*"_s, u"   9"_s }))
        names << row.section(u'|', 0, 0);
    EXPECT_EQ(names, QStringList { u"Visser"_s });
}

TEST_F(SelectionRunTest, StartingBySelectionCode)
{
    Header(u"X"_s, u"@1"_s);
    StandardLines();
    TInteractionScope<TScriptedInteraction> interaction;
    TStrList parameters;
    bool asks = true;
    // Blanks around the code do not matter: " 5 " finds selection 5.
    ASSERT_TRUE(ReadSelectionStart(*m_seldef, u" 5 "_s, parameters, asks));
    // False because the definition has no "@" criteria.
    EXPECT_FALSE(asks);
    EXPECT_EQ(parameters.Get(4).trimmed(), u"Kwekerlijst"_s);
    EXPECT_EQ(SelectionOutputKind(parameters.Get(6)), 3);
    EXPECT_EQ(SelectionOutputKind(u"E"_s), 2);
    // A letter that stands for no known output falls back to 1, the list.
    EXPECT_EQ(SelectionOutputKind(u"Q"_s), 1);

    QMdiArea main;
    main.resize(1000, 800);
    main.show();
    // Left over from an earlier run, to see below that a selection without questions does not keep
    // them.
    QStringList answers { QString(), u"oud"_s };
    QPointer<TAlgChldVen> run;
    QPointer<TAlgChldVen> questions;
    // There is no header with code 9, so the start returns false, reports it and opens no window.
    EXPECT_FALSE(StartSelectionRun(u"9"_s, &main, &main, answers, run, questions));
    bool notFound = false;
    for (const TShownItem &item : interaction->Shown())
        notFound = notFound || (item.text == u"Selectie 9 Niet Gevonden"_s && item.seconds == 4);
    EXPECT_TRUE(notFound);
    EXPECT_TRUE(run.isNull());

    ASSERT_TRUE(StartSelectionRun(u"5"_s, &main, &main, answers, run, questions));
    ASSERT_FALSE(run.isNull());
    auto *job = dynamic_cast<TSlctDruk *>(run->Werker);
    ASSERT_NE(job, nullptr);
    // Nothing is asked for this selection, so the old answers are cleared and cannot reach its
    // run.
    EXPECT_TRUE(answers.isEmpty());
    // Follows from the output type "X" in the header.
    EXPECT_EQ(job->Kind(), 3);
    EXPECT_EQ(job->WindowTitle(), u"Uitvoeren Selectie : Kwekerlijst"_s);
    EXPECT_EQ(job->ProgressTexts(), (QStringList { u"Samenstellen "_s, u"Exporteren"_s }));
    delete run.data();
    kalvor_test::FlushEvents();
}

TEST_F(SelectionRunTest, TheRunModeWindowAsksTheCodeAndRunsOnOk)
{
    Header(u"L"_s, kListLayout);
    StandardLines();
    TInteractionScope<TScriptedInteraction> interaction;
    QMdiArea main;
    main.resize(1000, 800);
    main.show();
    QPointer<TAlgChldVen> window = OpenWorkerWindow<TSelDefMut>(&main, &main, 0, 0, TableIdSELDEF, 0,
        u"Uitvoeren Selectie"_s, QStringList(), quint16(5), TOnChosen());
    ASSERT_FALSE(window.isNull());
    auto *definition = dynamic_cast<TSelDefMut *>(window->Werker);
    ASSERT_NE(definition, nullptr);
    // An unknown code is not accepted and starts nothing.
    definition->SetFieldText(kSelCode, u"9"_s);
    // Save is what the Ok button does in this window: it checks the code and, when the selection
    // is found, starts the run.
    definition->Save();
    EXPECT_EQ(definition->RunWindow(), nullptr);
    EXPECT_TRUE(definition->GetFieldDescription(kSelCode).isEmpty());
    definition->SetFieldText(kSelCode, u"5"_s);
    definition->Save();
    EXPECT_EQ(definition->GetFieldDescription(kSelCode), u"Kwekerlijst"_s);
    // Held in a QPointer, so that the comparison after the second Ok is made with the same window.
    QPointer<TAlgChldVen> run = definition->RunWindow();
    ASSERT_FALSE(run.isNull());
    EXPECT_NE(dynamic_cast<TSlctDruk *>(run->Werker), nullptr);
    // Ok again while the run window is open opens no second one.
    definition->Save();
    EXPECT_EQ(definition->RunWindow(), run.data());
    // Counts the windows in the main area whose worker is a run. RunWindow alone would not reveal
    // a second window that the definition window does not keep track of.
    int runs = 0;
    for (QObject *child : main.findChildren<TAlgChldVen *>())
        runs += dynamic_cast<TSlctDruk *>(static_cast<TAlgChldVen *>(child)->Werker) != nullptr ? 1 : 0;
    EXPECT_EQ(runs, 1);
    // The run goes first, while the definition window that started it still exists.
    delete run.data();
    delete window.data();
    kalvor_test::FlushEvents();
}

// Asked values reach the criteria they belong to: three questions for the
// three database-field criteria with "@" (not for the one on the title
// line), each with its field's picture and width, the number's as "NA" so
// letters and wildcards may be typed; Ok runs with them and hands them
// back to the definition window, and a second Ok only fronts the run.
TEST_F(SelectionRunTest, TheQuestionsWindowAsksTheRunTimeCriteriaAndRunsWithTheAnswers)
{
    Header(u"L"_s, kListLayout);
    StandardLines();
    Line(7, u"NUMMER"_s, u"KWEKER"_s, 1);
    Criterion(u"ALS"_s, 2, u"="_s, u"@"_s);
    Criterion(u"EN"_s, 6, u"="_s, u"@"_s);
    Criterion(u"EN"_s, 1, u"="_s, u"@"_s);
    Criterion(u"OF"_s, 7, u">="_s, u"@"_s);
    TInteractionScope<TScriptedInteraction> interaction;
    QMdiArea main;
    main.resize(1000, 800);
    main.show();
    QPointer<TAlgChldVen> window = OpenWorkerWindow<TSelDefMut>(&main, &main, 0, 0, TableIdSELDEF, 0,
        u"Uitvoeren Selectie"_s, QStringList(), quint16(5), TOnChosen());
    ASSERT_FALSE(window.isNull());
    auto *definition = dynamic_cast<TSelDefMut *>(window->Werker);
    ASSERT_NE(definition, nullptr);
    definition->SetFieldText(kSelCode, u"5"_s);
    definition->Save();
    // With questions to ask, Ok opens the questions window and no run yet.
    EXPECT_EQ(definition->RunWindow(), nullptr);
    QPointer<TAlgChldVen> asked = definition->QuestionsWindow();
    ASSERT_FALSE(asked.isNull());
    for (const TShownItem &item : interaction->Shown())
        EXPECT_NE(item.text, u"Dit onderdeel is in deze versie nog niet beschikbaar."_s);
    auto *questions = dynamic_cast<TSlvrgMut *>(asked->Werker);
    ASSERT_NE(questions, nullptr);
    EXPECT_EQ(asked->windowTitle(), u"Uitvoeren Selectie : Kwekerlijst"_s);
    EXPECT_EQ(questions->SaveButton()->text(), u"Ok"_s);
    // Fatal, since the loop below reads three rows and three expected items.
    ASSERT_EQ(questions->QuestionCount(), 3);
    const struct {
        const char *prompt;
        const char *picture;
        int width;
    } expected[] = { { "PLAATS  =", "A", 12 }, { "NAAM  =", "A", 20 }, { "NUMMER  >=", "NA", 4 } };
    for (int i = 1; i <= 3; ++i) {
        // Rows of the model count from 1, but expected[] and QuestionTableIds count from 0.
        const auto &want = expected[i - 1];
        EXPECT_EQ(questions->Model().Row(i).prompt, QString::fromUtf8(want.prompt)) << i;
        EXPECT_EQ(questions->Model().Row(i).picture, QString::fromUtf8(want.picture)) << i;
        EXPECT_EQ(questions->Model().Row(i).width, want.width) << i;
        EXPECT_EQ(questions->QuestionTableIds[std::size_t(i - 1)], TableIdOf(u"KWEKER"_s)) << i;
    }
    EXPECT_TRUE(questions->ValueLabel(3)->RightAligned);

    questions->SetFieldText(1, u"AALSMEER"_s);
    questions->SetFieldText(2, u"V*"_s);
    // Letters and wildcards on the number's line: typed, kept, right-aligned.
    questions->EnterField(3);
    ASSERT_NE(questions->ActiveEditor(), nullptr);
    QTest::keyClicks(questions->ActiveEditor(), u"9*"_s);
    questions->Save();
    // Each answer is filled out to the width of its question: AALSMEER with blanks to 12, V* to
    // 20, and the number right-aligned in 4, so "9*" becomes two blanks and "9*". Item 0 is not an
    // answer and stays empty.
    const QStringList answers { QString(), u"AALSMEER    "_s, u"V*"_s.leftJustified(20), u"  9*"_s };
    EXPECT_EQ(questions->Answers(), answers);
    EXPECT_EQ(definition->Answers(), answers);
    QPointer<TAlgChldVen> run = questions->RunWindow();
    ASSERT_FALSE(run.isNull());
    auto *job = dynamic_cast<TSlctDruk *>(run->Werker);
    ASSERT_NE(job, nullptr);
    // The job must have received the same list, item 0 included, or the answers would shift by one
    // criterion.
    EXPECT_EQ(job->Run().Answers, answers);
    // Ok again while the run is open, from either window, opens nothing new.
    questions->Save();
    definition->Save();
    EXPECT_EQ(questions->RunWindow(), run.data());
    EXPECT_EQ(definition->QuestionsWindow(), asked.data());
    // Both kinds of window are counted, as either Ok could have opened an extra one.
    int runs = 0;
    int asking = 0;
    for (TAlgChldVen *child : main.findChildren<TAlgChldVen *>()) {
        runs += dynamic_cast<TSlctDruk *>(child->Werker) != nullptr ? 1 : 0;
        asking += dynamic_cast<TSlvrgMut *>(child->Werker) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(asking, 1);
    // The answers that fit reach the criteria: Visser of Aalsmeer.
    QStringList names;
    // A separate run, apart from the windows, with "   9" in place of "  9*" for the number. No
    // grower has a number that high, so the place and name decide.
    for (const QString &row : RunRows({ QString(), u"AALSMEER    "_s, u"V*"_s.leftJustified(20), u"   9"_s }))
        names << row.section(u'|', 0, 0);
    EXPECT_EQ(names, QStringList { u"Visser"_s });

    delete run.data();
    // Closing the definition window closes its questions window.
    window->close();
    kalvor_test::FlushEvents();
    // Both pointers are null only when the windows have really been destroyed, not just hidden.
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(asked.isNull());
}

// Answers of an earlier run come back only while their number and lengths
// still fit the questions one for one.
TEST_F(SelectionRunTest, EarlierAnswersAreOfferedOnlyWhenTheyFit)
{
    Header(u"L"_s, kListLayout);
    StandardLines();
    Criterion(u"ALS"_s, 2, u"="_s, u"@"_s);
    Criterion(u"EN"_s, 1, u"="_s, u"@"_s);
    TInteractionScope<TScriptedInteraction> interaction;
    QMdiArea main;
    main.resize(1000, 800);
    main.show();
    // Filled out to the width of the place field: nine letters and three blanks make 12. The name
    // is filled out to 20 in the same way.
    const QString place = u"RIJNSBURG   "_s;
    const QString name = u"DE*"_s.leftJustified(20);
    // Two questions need a list of three items, item 0 included. The first case fits; the second
    // is one answer short, the third has one too many, and in the last the place has 9 characters
    // where the question has 12.
    const struct {
        QStringList answers;
        bool offered;
    } cases[] = {
        { { QString(), place, name }, true },
        { { QString(), place }, false },
        { { QString(), place, name, u"X"_s }, false },
        { { QString(), place.trimmed(), name }, false },
    };
    for (const auto &c : cases) {
        // A copy of its own for each case, because the start and the Ok write into the list. It is
        // declared outside the windows and outlives them, as they are deleted at the end of the
        // loop.
        QStringList answers = c.answers;
        QPointer<TAlgChldVen> run;
        QPointer<TAlgChldVen> asked;
        ASSERT_TRUE(StartSelectionRun(u"5"_s, &main, &main, answers, run, asked));
        EXPECT_TRUE(run.isNull());
        ASSERT_FALSE(asked.isNull());
        auto *questions = dynamic_cast<TSlvrgMut *>(asked->Werker);
        ASSERT_NE(questions, nullptr);
        ASSERT_EQ(questions->QuestionCount(), 2);
        // Answers that do not fit are dropped as a whole: in the second case the place would match
        // its question, yet both fields must be empty.
        EXPECT_EQ(questions->GetFieldText(1).trimmed(), c.offered ? place.trimmed() : QString()) << c.answers.join(u'|').toStdString();
        EXPECT_EQ(questions->GetFieldText(2).trimmed(), c.offered ? name.trimmed() : QString()) << c.answers.join(u'|').toStdString();
        // Ok hands the answers back into the starter's list, item 0 kept.
        questions->SetFieldText(1, place);
        questions->SetFieldText(2, name);
        // Changed after the questions window was opened. It shows that Ok writes into this very
        // list and replaces the answers behind item 0, not the whole list.
        answers[0] = u"kop"_s;
        questions->Save();
        EXPECT_EQ(answers, (QStringList { u"kop"_s, place, name }));
        // Ok has started a run. It is deleted together with the questions window, so that the next
        // case opens new windows and does not come back to these.
        delete questions->RunWindow();
        delete asked.data();
        kalvor_test::FlushEvents();
    }
}

// A definition whose only "@" criterion is on a line the run does not build
// asks nothing and runs at once.
TEST_F(SelectionRunTest, ARunTimeCriterionOffTheDatabaseLinesAsksNothing)
{
    Header(u"L"_s, kListLayout);
    StandardLines();
    Criterion(u"ALS"_s, 6, u"="_s, u"@"_s);
    TInteractionScope<TScriptedInteraction> interaction;
    QMdiArea main;
    main.resize(1000, 800);
    main.show();
    QStringList answers;
    QPointer<TAlgChldVen> run;
    QPointer<TAlgChldVen> asked;
    ASSERT_TRUE(StartSelectionRun(u"5"_s, &main, &main, answers, run, asked));
    EXPECT_TRUE(asked.isNull());
    // The run opens directly, with no Ok needed in between.
    ASSERT_FALSE(run.isNull());
    EXPECT_NE(dynamic_cast<TSlctDruk *>(run->Werker), nullptr);
    delete run.data();
    kalvor_test::FlushEvents();
}

} // namespace
