// A selection made in Kalvor32's windows and run from them, on a data
// directory the tool made ("Kalvor32 --create-data") whose dictionary gives
// growers a product and a product its group (fixtures/selection_tables.txt).
// The grower opens "Invoeren / Wijzigen Selectie", types a new definition,
// picks the fields in the lines browse, gives a criterion and one asked at
// run time, two sort keys and the layout text, and saves. "Uitvoeren
// Selectie" then asks the value and runs to the screen (the print script),
// to the printer (a PDF, read with pdftotext) and, with output type "X", to
// a DBF export (read with python3-dbfread). The grower's tables are the same
// bytes afterwards and the run's result table is gone with its window.

#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/ui/layout_text_editors.h"
#include "apps/kalvor32/ui/main_form.h"
#include "apps/kalvor32/ui/selection_definition_window.h"
#include "apps/kalvor32/ui/selection_layout_editor.h"
#include "apps/kalvor32/ui/selection_lines_browse.h"
#include "apps/kalvor32/ui/selection_questions_window.h"
#include "apps/kalvor32/ui/selection_run_job.h"
#include "apps/kalvor32/ui/tests/kalvor_test_support.h"
#include "core/general/text_functions.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_registry.h"
#include "core/ui/standard_dialogs.h"
#include "printing/engine/output_stage.h"
#include "printing/engine/script_file.h"
#include "printing/ui/preview_panel.h"
#include "testing/build_paths.h"
#include "windows/choice_list.h"
#include "windows/ui/busy_workers.h"
#include "windows/ui/child_window.h"
#include "windows/ui/choice_list.h"
#include "windows/ui/edit_controls.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>
#include <map>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using namespace kalvor_test;

// Every file of the data directory by name, with the SHA-1 of its bytes;
// but the definitions, the locks and the counters, which the windows write.
// The counters are kept by their records: a window's lock takes the next
// window number ("VENSTERID"), every other counter stays.
std::map<QString, QByteArray> GrowerFiles(const QString &data)
{
    // Names are put in upper case as keys, so a name check such as "KWEKER.DBF" holds whatever
    // case the file system gives. A file that cannot be opened gets no entry, which Changed then
    // reports as a file that went if the earlier map had it.
    std::map<QString, QByteArray> files;
    for (const QFileInfo &info : QDir(data).entryInfoList(QDir::Files)) {
        const QString name = info.fileName().toUpper();
        // The dot belongs to each prefix: it takes in the table and its side files with any
        // extension, but a table whose name merely begins with "SELDEF" is still compared.
        if (name.startsWith(u"SELDEF."_s) || name.startsWith(u"LOCKS."_s) || name.startsWith(u"LOCKPROC."_s)
            || name.startsWith(u"VOLGNR."_s))
            continue;
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly))
            files[name] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
    }
    QString error;
    // The directory is pasted straight before the file name, so `data` has to end with a
    // separator. QString::arg fills the numbered %1 and leaves Python's own %s alone.
    const QString counters
        = RunPython(u"import dbfread\n"
                    "for r in dbfread.DBF('%1VOLGNR.DBF', encoding='cp1252'):\n"
                    "    if not r['VNNAAM'].startswith('VENSTERID'):\n"
                    "        print('%s|%s' % (r['VNNAAM'].strip(), r['VNVOLGEND'].strip()))\n"_s.arg(data),
            &error);
    // On failure the error text takes the place of the counters, so a read that fails in one
    // snapshot shows up as a difference. The key cannot clash with a file, as file keys are all
    // upper case and this one is not.
    files[u"VOLGNR records"_s] = error.isEmpty() ? counters.toUtf8() : error.toUtf8();
    return files;
}

// The names whose bytes differ, or that came or went.
QStringList Changed(const std::map<QString, QByteArray> &before, const std::map<QString, QByteArray> &after)
{
    // Two passes: the first finds names that differ or went, the second names that came. The
    // second looks at presence alone, so a changed name is listed once. The count comes before
    // at(), which throws on a missing key.
    QStringList changed;
    for (const auto &[name, hash] : before)
        if (!after.count(name) || after.at(name) != hash)
            changed << name;
    for (const auto &[name, hash] : after)
        if (!before.count(name))
            changed << name;
    return changed;
}

// Lines as one text, for readable failures.
std::string Text(const QStringList &lines) { return lines.join(u'\n').toStdString(); }

// The result tables a run leaves in the temporary folder (and in the
// user's own folder in it, where work files are made).
QStringList ResultTablesIn(const QString &folder)
{
    // A folder that does not exist lists as empty, so it makes no difference whether the user's
    // own folder was ever made.
    return QDir(folder).entryList({ u"SLC*"_s, u"slc*"_s }, QDir::Files) +
           QDir(folder + u"/plonix-tmp-"_s + QString::number(::geteuid())).entryList({ u"SLC*"_s, u"slc*"_s }, QDir::Files);
}

// One page of a print script as lines: the texts of one height joined left
// to right by a blank.
QStringList ScriptPageLines(const QString &fileName, int page)
{
    // A record is cut by position: the kind in characters 3 and 4, x in the seven from 5, y in the
    // seven from 12, and the text from 19 to the end, counted from 0.
    TAfdrukScriptFile file;
    file.SetFileName(fileName);
    QStringList records;
    // ReadPage runs only when Open succeeded; Close is called either way.
    const bool read = file.Open(u"R"_s) && file.ReadPage(page, records);
    file.Close(false);
    file.SetFileName(QString());
    // A readable line instead of an empty list, so a failed comparison tells an unread script from
    // an empty page.
    if (!read)
        return { u"(not read)"_s };
    // The sorted maps do the layout: rows in order of y, and in each row the texts in order of x,
    // whatever order the records came in. Texts share a line only when their y is exactly equal,
    // and a second text on the same spot replaces the first.
    std::map<double, std::map<double, QString>> rows;
    for (const QString &record : records) {
        const QString kind = record.mid(3, 2);
        if (kind != u"LT"_s && kind != u"RT"_s && kind != u"CT"_s)
            continue;
        const double x = record.mid(5, 7).trimmed().toDouble();
        const double y = record.mid(12, 7).trimmed().toDouble();
        const QString text = record.mid(19).trimmed();
        // Blank texts are dropped, so a grower without a product reads as "Visser" with no
        // trailing blanks, and a row with nothing but blanks gives no line at all.
        if (!text.isEmpty())
            rows[y][x] = text;
    }
    QStringList lines;
    for (const auto &[y, texts] : rows) {
        QStringList line;
        for (const auto &[x, text] : texts)
            line << text;
        lines << line.join(u' ');
    }
    return lines;
}

// The PDF's text lines, runs of blanks made single.
QStringList PdfLines(const QString &pdf, QString *error)
{
    // The last argument "-" sends the text to standard output, so no text file is left behind.
    QProcess tool;
    tool.start(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s });
    // A tool that is not installed, takes over 20 seconds, crashes or gives an exit code ends
    // here. `error` is written on failure alone, so the caller passes an empty string and checks
    // it afterwards.
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        *error = u"pdftotext (poppler-utils) failed on "_s + pdf + u": "_s
            + QString::fromUtf8(tool.readAllStandardError());
        return {};
    }
    // Empty lines go and runs of blanks shrink to one, which puts the lines in the same form as
    // those of ScriptPageLines; that is why one expected list can serve both the screen and the
    // PDF.
    QStringList lines;
    for (const QString &line : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << line.simplified();
    return lines;
}

// Where pdftotext finds each word of the first page: its left and top edge
// in points.
struct TPdfWord {
    QString text;
    double x = 0;
    double y = 0;
};
// Gives the words in the order the tool writes them. When the tool writes nothing the result is
// empty, so a caller has to check that its words are there before measuring.
std::vector<TPdfWord> PdfWords(const QString &pdf)
{
    QProcess tool;
    tool.start(u"pdftotext"_s, { u"-bbox"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, u"-"_s });
    tool.waitForFinished(20000);
    // Captures 1 and 2 are the left and top edge, 3 the word itself. The top edge is measured from
    // the top of the page, so a word lower down has the larger y.
    const QRegularExpression word(u"<word xMin=\"(-?[0-9.]+)\" yMin=\"(-?[0-9.]+)\"[^>]*>([^<]*)</word>"_s);
    std::vector<TPdfWord> words;
    for (auto match = word.globalMatch(QString::fromUtf8(tool.readAllStandardOutput())); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        words.push_back({ m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble() });
    }
    return words;
}

// Gives each test its own temporary directory with a copy of the data, settings, locks and output,
// and a started main window on it. The helpers drive the windows by keys and clicks as a user
// would, and read the results back from the files. SetUp changes environment variables and program
// globals, so TearDown has to put back whatever SetUp touched, even after a SetUp that stopped
// halfway.
class SelectionEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // All three values are kept before the first is changed. TMPDIR is set much later than the
        // others, but if SetUp stops before that, TearDown simply puts the same value back.
        // qgetenv gives a null array for a variable that is not set, which TearDown relies on.
        for (const char *name : { "XDG_CONFIG_HOME", "PLONIX_LOCK_DIR", "TMPDIR" })
            m_savedEnvironment.emplace_back(name, qgetenv(name));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(u"config"_s)));
        qputenv("PLONIX_LOCK_DIR", QFile::encodeName(m_dir.filePath(u"locks"_s)));
        QDir().mkpath(m_dir.filePath(u"config"_s));
        QDir().mkpath(m_dir.filePath(u"uitvoer"_s));
        QString error;
        m_data = CopyOfToolDataDirectory(m_dir.path(), &error);
        ASSERT_FALSE(m_data.isEmpty()) << error.toStdString();
        // An ASSERT inside a helper leaves only that helper; the wrapper makes SetUp stop too when
        // the tables could not be made.
        ASSERT_NO_FATAL_FAILURE(AddGrowerTables());
        // The run's result tables go here, away from other programs' files;
        // only now, as the tool's directory made once per program lies in
        // the temporary folder too.
        QDir().mkpath(m_dir.filePath(u"tmp"_s));
        qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(u"tmp"_s)));

        SetProgramBaseName(u"Kalvor32"_s);
        UnitGlobsInitialization();
        KalvorGlobalsInitialization();
        // The settings name the copied data directory, so they must be written, and flushed by
        // close(), before Startup further down.
        QFile ini(m_dir.filePath(u"config/Kalvor32.INI"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write((u"[BestDefs]\nDirectory="_s + m_data + u'\n').toUtf8());
        ini.close();

        // The printer of the definition prints into a PDF file.
        m_pdf = m_dir.filePath(u"uitvoer/lijst.pdf"_s);
        // For output kinds up to 1 and for 88 the factory gives no device; any other kind prints
        // into m_pdf. The factory is a program global and the lambda holds `this`, so TearDown
        // must take it out before the fixture goes.
        TDrkrOutput::SetDeviceFactory(
            [this](QObject *, const TStrList &, bool, int outputKind) -> std::unique_ptr<TOutputDevice> {
                if (outputKind <= 1 || outputKind == 88)
                    return nullptr;
                return std::make_unique<TPdfOutputDevice>(m_pdf, 600, u"Selectie"_s);
            });
        m_form = std::make_unique<TMainForm>();
        m_form->resize(1400, 1100);
        ASSERT_TRUE(m_form->Startup());
        m_form->show();
        m_dialogs = new TGlobVens(m_form.get());
        // Stands in for the file dialog: it notes what was asked and answers at once with a fixed
        // path. The answer is in lower case while the tests look for KWEKERS.DBF, so the
        // upper-casing of the name is tested along the way.
        m_dialogs->askOutputFile = [this](QWidget *, const QString &title, const QString &, const QString &proposed,
                                       const QString &filter, const QString &) {
            m_asked << title + u"|"_s + proposed + u"|"_s + filter;
            return m_dir.filePath(u"uitvoer/kwekers.dbf"_s);
        };
    }
    void TearDown() override
    {
        // gtest calls TearDown after a failed SetUp too, and then there may be no main window yet.
        if (m_form) {
            // A test that stopped halfway can leave typed but unsaved text in its windows. The
            // flags of all windows are cleared first, for record windows, browses and memos alike,
            // before the loop below deletes the first window.
            for (TAlgChldVen *window : m_form->findChildren<TAlgChldVen *>()) {
                if (auto *editor = dynamic_cast<TAlgMut *>(window->Werker))
                    editor->Model().SetModified(false);
                if (auto *browse = dynamic_cast<TAlgTbl *>(window->Werker))
                    browse->Modified = false;
                if (auto *memo = dynamic_cast<TAlgMmo *>(window->Werker))
                    memo->Memo()->document()->setModified(false);
            }
            for (TAlgChldVen *window : m_form->findChildren<TAlgChldVen *>())
                delete window;
            FlushEvents();
        }
        // The windows went before the main window, and that goes before the dictionary table and
        // the data directory are let go below.
        m_form.reset();
        FlushEvents();
        TDrkrOutput::SetDeviceFactory({});
        // These are globals that outlive the fixture. The next test works on another copy, so it
        // must not find this one's dictionary table or directory still set.
        TheDictionaryTable.reset();
        DataDirectory.clear();
        SetProgramBaseName(QString());
        // A null value means the variable was not set before; it is removed again, not left behind
        // as an empty one.
        for (const auto &[name, value] : m_savedEnvironment) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    // The dictionary with the grower, product and group tables over the one
    // the tool made, and those tables made and filled.
    void AddGrowerTables()
    {
        // The dictionary comes first: OpenTable takes the fields and indexes of the tables made
        // below from it, and the tool's own dictionary is replaced by one that also holds the
        // three tables of the fixture text.
        BuildDictionaryTable(DictionaryTextFiles(plonix::testing::SourcePath(u"dictionary"_s)),
            { plonix::testing::SourcePath(u"apps/kalvor32/ui/tests/fixtures/selection_tables.txt"_s) },
            m_data + u"DBFS.DBF"_s);
        ASSERT_TRUE(OpenToolDirectory(m_data));
        // Columns are number, name, product and place. The rows are chosen to tell the cases
        // apart: Smit's P2 leads to group G2, "Bollen"; Visser's P9 has no product record; Bakker
        // and de Vries live outside Aalsmeer. The names are not in alphabetical order, so a sort
        // that does nothing is noticed. Numbers are padded left to four places, as the field holds
        // them.
        Fill(u"KWEKER"_s,
            { { u"   1"_s, u"Jansen"_s, u"P1"_s, u"Aalsmeer"_s }, { u"   2"_s, u"Bakker"_s, u"P2"_s, u"Naaldwijk"_s },
                { u"   3"_s, u"Visser"_s, u"P9"_s, u"Aalsmeer"_s },
                { u"   4"_s, u"de Vries"_s, u"P1"_s, u"Rijnsburg"_s }, { u"   5"_s, u"Smit"_s, u"P2"_s, u"Aalsmeer"_s },
                { u"   6"_s, u"Alders"_s, u"P1"_s, u"Aalsmeer"_s } });
        // The chain a run has to follow: grower to product to group, so P1 gives "Roos" and
        // through G1 "Snijbloemen", and P2 gives "Tulp" and through G2 "Bollen".
        Fill(u"PRODUKT"_s, { { u"P1"_s, u"Roos"_s, u"G1"_s }, { u"P2"_s, u"Tulp"_s, u"G2"_s } });
        Fill(u"GROEP"_s, { { u"G1"_s, u"Snijbloemen"_s }, { u"G2"_s, u"Bollen"_s } });
        // The printer table is already in the tool's directory and is opened, not made. Its one
        // new record lets the tests fill in "LASR" and see "Laser kantoor" beside it.
        auto printers = OpenTable(u"DRKGEG"_s, false);
        ASSERT_TRUE(printers);
        printers->Append();
        printers->SetFieldText(1, u"LASR"_s);
        printers->SetFieldText(2, u"Laser kantoor"_s);
        printers->Post();
        // The directory was opened here just to make and fill the tables. The table is closed and
        // the globals are emptied, so SetUp goes on with no directory open and the main window
        // starts from the settings file.
        printers.reset();
        TheDictionaryTable.reset();
        DataDirectory.clear();
    }
    std::unique_ptr<TDbfTb> OpenTable(const QString &name, bool create)
    {
        // With `create` the table is first made from its dictionary entry, which must therefore be
        // in place. The checks here are EXPECT and not ASSERT, because ASSERT needs a function
        // that returns void.
        if (create) {
            plonix::dbase::TableDefinition definition;
            EXPECT_TRUE(FieldDefsFromDictionary(name, definition.fields)) << name.toStdString();
            IndexDefsFromDictionary(name, definition.indexes);
            plonix::dbase::DbfTable::Create(m_data + name + u".DBF"_s, definition, true);
        }
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(m_data);
        table->SetTableName(name + u".DBF"_s);
        table->Open();
        return table;
    }
    void Fill(const QString &name, const std::vector<QStringList> &rows)
    {
        // The table is held for the length of this call and closes at its end, so the windows find
        // it free. Each row is appended and posted by itself.
        auto table = OpenTable(name, true);
        for (const QStringList &row : rows) {
            table->Append();
            // Field numbers start at 1 and the row's values at 0, hence i + 1. A row shorter than
            // the table leaves its last fields unset.
            for (int i = 0; i < row.size(); ++i)
                table->SetFieldText(i + 1, row[i]);
            table->Post();
        }
    }

    // Triggers a menu item and gives the worker of the window it opened, or null. The title is
    // compared as well as the type, since entering and running a selection both use a TSelDefMut
    // and both windows can be open together.
    template <class W> W *OpenedFrom(QAction *item)
    {
        if (item == nullptr)
            return nullptr;
        item->trigger();
        FlushEvents();
        for (TAlgChldVen *window : m_form->findChildren<TAlgChldVen *>())
            if (auto *worker = dynamic_cast<W *>(window->Werker);
                worker != nullptr && !window->IsClosing() && window->windowTitle().contains(item->text()))
                return worker;
        return nullptr;
    }
    // Null both for a window that is not there and for one with another kind of worker, so one
    // ASSERT_NE in the test covers both.
    template <class W> static W *WorkerOf(TAlgChldVen *window)
    {
        return window != nullptr ? dynamic_cast<W *>(window->Werker) : nullptr;
    }

    // The text typed over the current field of a record window, then Enter.
    static void TypeField(TAlgMut *editor, const QString &text)
    {
        // Types into whichever field is current, so a row of calls follows the window's own field
        // order. The field is emptied first, as the typing would otherwise join what is already
        // there. Enter then takes the field's value over and moves on.
        MutItem *field = editor->ActiveEditor();
        ASSERT_NE(field, nullptr);
        field->setText(QString());
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        FlushEvents();
    }
    // A click on a row of a record window.
    static void ClickField(TAlgMut *editor, int field)
    {
        // Checked before the click, so that a wrong field number fails with that number in the
        // message.
        ASSERT_NE(editor->ValueLabel(field), nullptr) << field;
        editor->FieldClick(field);
        FlushEvents();
    }
    // The text typed over the current cell of a browse, then Enter.
    static void TypeCell(TSelDefTbl *browse, const QString &text)
    {
        MutItem *cell = browse->ActiveEditor();
        ASSERT_NE(cell, nullptr);
        cell->setText(QString());
        QTest::keyClicks(cell, text);
        // The editor is asked for again after the typing instead of taking it to be the same
        // `cell`.
        QTest::keyClick(browse->ActiveEditor(), Qt::Key_Return);
        FlushEvents();
    }
    static void GoToCell(TSelDefTbl *browse, int field, int row)
    {
        // Takes a field number, not a column number; ColumnOf translates it for the browse at
        // hand. Rows count from 1.
        browse->CellClick(browse->Label(browse->ColumnOf(field), row));
        FlushEvents();
    }
    // Tab on the current cell or memo; the chooser it opened moved down
    // `down` lines and chosen.
    static void ChooseWithTab(TAlgWrkr *worker, QWidget *keys, int down, const QString &wanted)
    {
        // The chooser is found through the worker's Helper, so the test stops with a clear failure
        // when Tab opened nothing or something that is not a chooser.
        QTest::keyClick(keys, Qt::Key_Tab);
        FlushEvents();
        ASSERT_TRUE(worker->Helper);
        auto *chooser = dynamic_cast<TKiezer *>(worker->Helper->Werker);
        ASSERT_NE(chooser, nullptr);
        // One step per line, counted from the line the chooser opens on, so 0 takes that line and
        // 3 the fourth.
        for (int i = 0; i < down; ++i)
            chooser->LineScroll(2);
        // The current line is read before it is chosen, so a shifted list fails here with the line
        // it found. Runs of blanks between the columns are made single for the comparison. An
        // empty `wanted` skips the check.
        if (!wanted.isEmpty()) {
            const auto current = chooser->Rows().Choose();
            ASSERT_TRUE(current.has_value());
            EXPECT_EQ(current->itemText.simplified(), wanted);
        }
        chooser->Choose();
        FlushEvents();
    }
    void SaveWithF7(QWidget *keys)
    {
        // The answer must be queued before the key: the question is put while the key is being
        // handled. None remaining afterwards shows that the question was really asked.
        m_interaction->AddAnswers({ kChoiceFirst });
        QTest::keyClick(keys, Qt::Key_F7);
        FlushEvents();
        EXPECT_EQ(m_interaction->RemainingAnswers(), 0);
    }
    TSelDefTbl *OpenBrowse(TSelDefMut *definition, int row)
    {
        // The numbers are rows of the definition window: 18 opens the criteria, 19 the definition
        // lines and 20 the sort keys. Rows 21 and 22, the layout and the label measures, open
        // windows of another kind and are clicked directly by the tests.
        QTest::mouseClick(definition->ItemButton(row), Qt::LeftButton);
        FlushEvents();
        return WorkerOf<TSelDefTbl>(definition->LinesBrowse());
    }
    // The records of one kind of the definition as dbfread reads them:
    // "line key|line number|name|field 15".
    QStringList Stored(const QString &kind, const QString &code = u"41"_s)
    {
        // Reads the file itself with another library, so it checks what was saved and not what the
        // window still holds. `kind` is the letter the browse gives as KindLetter. The last field
        // is stripped on the right alone, because blanks on its left are part of a padded number
        // such as "   3".
        QString error;
        const QString out = RunPython(
            u"import dbfread\n"
            "for r in dbfread.DBF('%1SELDEF.DBF', encoding='cp1252'):\n"
            "    if r['SLSOORT'] == '%2' and r['SLCODE'].strip() == '%3':\n"
            "        print('%s|%s|%s|%s' % (r['SLVOLGNR'].strip(), r['SLREGELNR'].strip(), r['SLNAAM'].strip(),\n"
            "              r['SLDEFTEKST'].rstrip()))\n"_s.arg(m_data, kind, code),
            &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // Splitting an empty text would give one empty line instead of none. The sort is by text,
        // so it follows the line keys as long as these have one digit.
        QStringList lines = out.isEmpty() ? QStringList() : out.split(u'\n');
        lines.sort();
        return lines;
    }

    // Declared first and so destroyed last of the members; the directory and all that was made in
    // it go then.
    QTemporaryDir m_dir;
    // Ends with a separator: file names are joined straight onto it throughout.
    QString m_data;
    QString m_pdf;
    // The names are string literals, so the pointers stay good. A null value stands for a variable
    // that was not set.
    std::vector<std::pair<const char *, QByteArray>> m_savedEnvironment;
    // One entry for each time a file name was asked, as "title|proposed name|filter".
    QStringList m_asked;
    std::unique_ptr<TMainForm> m_form;
    TGlobVens *m_dialogs = nullptr;
    TInteractionScope<TScriptedInteraction> m_interaction;
};

TEST_F(SelectionEndToEndTest, ASelectionMadeInTheWindowsRunsToScreenPdfAndDbfExport)
{
    // Taken after SetUp has started the main window, so whatever starting up writes does not count
    // as a change.
    const std::map<QString, QByteArray> before = GrowerFiles(m_data);
    // Without this check the comparison at the end would pass just as well on a directory in which
    // the tables were never found.
    ASSERT_TRUE(before.count(u"KWEKER.DBF"_s) && before.count(u"PRODUKT.DBF"_s) && before.count(u"GROEP.DBF"_s));

    // ---- the definition ----
    auto *definition = OpenedFrom<TSelDefMut>(m_form->ActionNamed(u"Invoeren / Wijzigen Selectie"_s));
    ASSERT_NE(definition, nullptr);
    ASSERT_EQ(definition->CurrentField(), kSelCode);
    TypeField(definition, u"41"_s);
    // No selection has code 41 yet. The same field shows the saved name once the definition
    // exists, as the run window does further on.
    EXPECT_EQ(definition->GetFieldDescription(kSelCode), u"(nieuwe selectie)"_s);
    ASSERT_EQ(definition->CurrentField(), kSelName);
    TypeField(definition, u"Kwekers per plaats"_s);
    ASSERT_EQ(definition->CurrentField(), kSelOutputType);
    TypeField(definition, u"L"_s);
    ClickField(definition, kSelPrinter);
    TypeField(definition, u"LASR"_s);
    // The text comes from the printer record that AddGrowerTables appended.
    EXPECT_EQ(definition->GetFieldDescription(kSelPrinter), u"Laser kantoor"_s);
    ASSERT_EQ(definition->CurrentField(), kSelTable);
    TypeField(definition, u"KWEKER"_s);
    EXPECT_EQ(definition->GetFieldDescription(kSelTable), u"Kwekers"_s);

    // The definition lines: four database fields from the chooser (the
    // grower's name and place, the product's description, the group's name)
    // and a title of the grower's own.
    TSelDefTbl *lines = OpenBrowse(definition, 19);
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->KindLetter(), u'M');
    // The chooser lists the fields of the grower, product and group tables one after the other,
    // and `down` counts from its first line. Four grower fields take 0 to 3 and three product
    // fields 4 to 6, so 5 is the second product field and 8 the second group field.
    const struct {
        int down;
        const char *field;
    } picks[] = { { 1, "Kwekers Naam" }, { 3, "Kwekers Plaats" }, { 5, "Produkten Omschrijving" },
        { 8, "Groepen Groepnaam" } };
    for (int row = 1; row <= 4; ++row) {
        // Each row goes the same way: the number and Enter lead to the name cell, and the choice
        // fills in the name and the text and leaves the cursor on the text. The next turn jumps to
        // its own row from there.
        GoToCell(lines, kSelLineNumber, row);
        TypeCell(lines, QString::number(row));
        ASSERT_EQ(lines->CurrentColumn, lines->ColumnOf(kSelName)) << row;
        ASSERT_NO_FATAL_FAILURE(
            ChooseWithTab(lines, lines->ActiveEditor(), picks[row - 1].down, QString::fromUtf8(picks[row - 1].field)));
        ASSERT_EQ(lines->CurrentColumn, lines->ColumnOf(kSelText)) << row;
    }
    GoToCell(lines, kSelLineNumber, 5);
    TypeCell(lines, u"5"_s);
    // A name typed by hand instead of chosen, followed by a fixed text in parentheses where the
    // chosen lines hold a field reference.
    TypeCell(lines, u"TITEL"_s);
    TypeCell(lines, u"(Kwekers per plaats)"_s);
    SaveWithF7(lines->ActiveEditor());
    // A chosen field is stored as DBVELD with the table and the field's number from 1, so the
    // place, the fourth grower field, is "DBVELD,KWEKER,4".
    EXPECT_EQ(Stored(u"M"_s),
        (QStringList { u"1|1|Kwekers-Naam|DBVELD,KWEKER,2"_s, u"2|2|Kwekers-Plaats|DBVELD,KWEKER,4"_s,
            u"3|3|Produkten-Omschrijving|DBVELD,PRODUKT,2"_s, u"4|4|Groepen-Groepnaam|DBVELD,GROEP,2"_s,
            u"5|5|TITEL|(Kwekers per plaats)"_s }));

    // The criteria: not the group of bulbs, and the place asked at run time.
    TSelDefTbl *criteria = OpenBrowse(definition, 18);
    ASSERT_NE(criteria, nullptr);
    ASSERT_EQ(criteria->KindLetter(), u'K');
    GoToCell(criteria, kSelLineNumber, 1);
    // A criterion names a definition line by its number: 4 is the group's name and 2, below, the
    // place.
    TypeCell(criteria, u"4"_s);
    ASSERT_NO_FATAL_FAILURE(ChooseWithTab(criteria, criteria->ActiveEditor(), 5, u"<>"_s));
    // Typed in lower case and stored as "BOLLEN", while the table holds "Bollen"; the run below
    // must still leave Smit out, so the comparison cannot depend on case.
    TypeCell(criteria, u"bollen"_s);
    // Enter on the value goes to the next row, which begins with the word that joins it to the row
    // before.
    ASSERT_EQ(criteria->CurrentRow, 2);
    ASSERT_NO_FATAL_FAILURE(ChooseWithTab(criteria, criteria->ActiveEditor(), 0, u"EN"_s));
    TypeCell(criteria, u"2"_s);
    ASSERT_NO_FATAL_FAILURE(ChooseWithTab(criteria, criteria->ActiveEditor(), 0, u"="_s));
    // A lone "@" in place of a value makes it a question at run time; the questions window further
    // on has exactly this one.
    TypeCell(criteria, u"@"_s);
    SaveWithF7(criteria->ActiveEditor());
    EXPECT_EQ(Stored(u"K"_s), (QStringList { u"1|4|Groepen-Groepnaam|BOLLEN"_s, u"2|2|Kwekers-Plaats|@"_s }));

    // Sorted by place, then by name.
    TSelDefTbl *sort = OpenBrowse(definition, 20);
    ASSERT_NE(sort, nullptr);
    ASSERT_EQ(sort->KindLetter(), u'S');
    GoToCell(sort, kSelLineNumber, 1);
    TypeCell(sort, u"2"_s);
    TypeCell(sort, u"N"_s);
    ASSERT_EQ(sort->CurrentRow, 2);
    TypeCell(sort, u"1"_s);
    TypeCell(sort, u"N"_s);
    SaveWithF7(sort->ActiveEditor());
    EXPECT_EQ(Stored(u"S"_s), (QStringList { u"1|2|Kwekers-Plaats|"_s, u"2|1|Kwekers-Naam|"_s }));

    // The layout: typed, the markers put in from "Gedefiniëerde Velden".
    QTest::mouseClick(definition->ItemButton(21), Qt::LeftButton);
    FlushEvents();
    auto *layout = WorkerOf<TSelLayoMmo>(definition->LayoutWindow());
    ASSERT_NE(layout, nullptr);
    QPlainTextEdit *memo = layout->Memo();
    // A new definition begins with the three section lines and nothing in them.
    EXPECT_EQ(memo->toPlainText(), u"//KOP\n\n//BODY\n\n//SLOT\n"_s);
    // One marker for each of the five definition lines saved above.
    EXPECT_EQ(layout->MarkerLines().size(), 5);
    // Emptied first, so the layout is exactly what is typed from here on.
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_Delete);
    const auto typeLine = [&](const QString &text) {
        QTest::keyClicks(memo, text);
        QTest::keyClick(memo, Qt::Key_Return);
    };
    // Marker n stands on line n - 1 of the chooser, in the order of the definition lines.
    // ChooseWithTab asserts inside, so the calls are wrapped to stop the test when one fails.
    const auto marker = [&](int n) { ChooseWithTab(layout, memo, n - 1, QString()); };
    // The head holds the title, the first body the place and the second body the grower's line;
    // the first closing section belongs to the place and the second to the list. In the result the
    // place is printed once above its three growers, not once for each of them.
    typeLine(u"//KOP"_s);
    ASSERT_NO_FATAL_FAILURE(marker(5));
    QTest::keyClick(memo, Qt::Key_Return);
    typeLine(u"//BODY"_s);
    QTest::keyClicks(memo, u"PLAATS: "_s);
    ASSERT_NO_FATAL_FAILURE(marker(2));
    QTest::keyClick(memo, Qt::Key_Return);
    typeLine(u"//BODY"_s);
    ASSERT_NO_FATAL_FAILURE(marker(1));
    QTest::keyClicks(memo, u" "_s);
    ASSERT_NO_FATAL_FAILURE(marker(3));
    QTest::keyClicks(memo, u" "_s);
    ASSERT_NO_FATAL_FAILURE(marker(4));
    QTest::keyClick(memo, Qt::Key_Return);
    typeLine(u"//SLOT"_s);
    QTest::keyClicks(memo, u"EINDE PLAATS "_s);
    ASSERT_NO_FATAL_FAILURE(marker(2));
    QTest::keyClick(memo, Qt::Key_Return);
    typeLine(u"//SLOT"_s);
    QTest::keyClicks(memo, u"EINDE LIJST"_s);
    FlushEvents();

    // Saved from the definition window, which takes the layout over.
    m_interaction->AddAnswers({ kChoiceFirst });
    QTest::mouseClick(definition->SaveButton(), Qt::LeftButton);
    FlushEvents();
    EXPECT_EQ(m_interaction->RemainingAnswers(), 0);
    {
        QString error;
        const QString header = RunPython(
            u"import dbfread\n"
            "for r in dbfread.DBF('%1SELDEF.DBF', encoding='cp1252'):\n"
            "    if r['SLSOORT'] == 'D' and r['SLCODE'].strip() == '41':\n"
            "        print('|'.join(r[f].strip() for f in ('SLNAAM', 'SLBESTAND', 'SLUITVOER', 'SLPRINTER', 'SLCPI',\n"
            "              'SLLPI', 'SLSLEUTEL')))\n"
            "        print(r['SLLAYOUT'].replace('\\r\\n', '\\n'), end='')\n"_s.arg(m_data),
            &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QStringList stored = header.split(u'\n');
        // takeFirst below may not be called on an empty list, so a definition that was not found
        // has to stop the test here.
        ASSERT_GE(stored.size(), 2) << header.toStdString();
        // The empty pieces are the two fields that were never filled in. The key is the kind
        // letter followed by the code, padded on its left.
        EXPECT_EQ(stored.takeFirst(), u"Kwekers per plaats|KWEKER|L|LASR|||D    41"_s);
        // A marker takes up the width of its field, "@" and number included: the place is 12 wide,
        // so "@2" is followed by 10 blanks, and the title's 18 letters give "@5" and 16. After
        // "@1" and "@3" stand 19: 18 to fill the width of 20 and the blank typed between the
        // markers.
        EXPECT_EQ(Text(stored),
            Text(QStringList { u"//KOP"_s, u"@5"_s + QString(16, u' '), u"//BODY"_s,
                u"PLAATS: @2"_s + QString(10, u' '), u"//BODY"_s,
                u"@1"_s + QString(19, u' ') + u"@3"_s + QString(19, u' ') + u"@4"_s + QString(18, u' '), u"//SLOT"_s,
                u"EINDE PLAATS @2"_s + QString(10, u' '), u"//SLOT"_s, u"EINDE LIJST"_s }));
    }

    // ---- the run ----
    auto *start = OpenedFrom<TSelDefMut>(m_form->ActionNamed(u"Uitvoeren Selectie"_s));
    ASSERT_NE(start, nullptr);
    ASSERT_EQ(start->KindWord(), 5);
    TypeField(start, u"41"_s);
    EXPECT_EQ(start->GetFieldDescription(kSelCode), u"Kwekers per plaats"_s);
    QTest::mouseClick(start->SaveButton(), Qt::LeftButton);
    FlushEvents();
    auto *questions = WorkerOf<TSlvrgMut>(start->QuestionsWindow());
    ASSERT_NE(questions, nullptr);
    // Of the two criteria the one with "@" is asked; the fixed "BOLLEN" is not.
    ASSERT_EQ(questions->QuestionCount(), 1);
    EXPECT_EQ(questions->Model().Row(1).prompt, u"Kwekers-Plaats  ="_s);
    MutItem *answer = questions->ActiveEditor();
    ASSERT_NE(answer, nullptr);
    QTest::keyClicks(answer, u"aalsmeer"_s);
    QTest::mouseClick(questions->SaveButton(), Qt::LeftButton);
    FlushEvents();
    // A QPointer, because the window is expected to close itself after printing; it then turns
    // null, which is checked below.
    QPointer<TAlgChldVen> runWindow = questions->RunWindow();
    auto *job = WorkerOf<TSlctDruk>(runWindow);
    ASSERT_NE(job, nullptr);
    // Typed in lower case, kept in upper case, and it still has to match the "Aalsmeer" in the
    // table.
    EXPECT_EQ(job->Run().Answers.value(1).trimmed(), u"AALSMEER"_s);
    ASSERT_NE(job->Menu(), nullptr);
    ASSERT_EQ(job->Menu()->LineCount(), 2);
    EXPECT_EQ(job->Menu()->Line(1)->text(), u"Afdrukken Selectie"_s);

    // Not bulbs, in Aalsmeer: Smit's tulips stay out, Visser's unknown
    // product gives blank columns; by place, then name.
    const QStringList expected { u"Kwekers per plaats"_s, u"PLAATS: Aalsmeer"_s, u"Alders Roos Snijbloemen"_s,
        u"Jansen Roos Snijbloemen"_s, u"Visser"_s, u"EINDE PLAATS Aalsmeer"_s, u"EINDE LIJST"_s };
    QTest::mouseClick(job->Menu()->Line(0), Qt::LeftButton);
    FlushEvents();
    // The first menu line runs to the screen, the second to the printer or, with output type "X",
    // to the export file.
    ASSERT_EQ(job->State(), TAlgDruk::PreviewShown);
    ASSERT_NE(job->Preview(), nullptr);
    // One page, so page 1 read below is the whole list.
    EXPECT_EQ(job->Preview()->PageCount(), 1);
    EXPECT_EQ(Text(ScriptPageLines(job->Preview()->HeldFileName(), 1)), Text(expected));

    // Esc back to the menu, then the printer: the same result, not scanned
    // again.
    ASSERT_NE(job->EscButton(), nullptr);
    QTest::mouseClick(job->EscButton(), Qt::LeftButton);
    FlushEvents();
    ASSERT_EQ(job->State(), TAlgDruk::MenuShown);
    EXPECT_EQ(job->Scans(), 1);
    // The worker may go together with its window during the print run, so the plain pointer must
    // not be used after the click.
    QPointer<TSlctDruk> alive(job);
    QTest::mouseClick(job->Menu()->Line(1), Qt::LeftButton);
    FlushEvents();
    if (alive)
        EXPECT_EQ(alive->Scans(), 1);
    EXPECT_TRUE(runWindow.isNull()) << "the printer run closes its window";
    QString error;
    // The same list as on the screen: both outputs come from one result and one layout.
    EXPECT_EQ(Text(PdfLines(m_pdf, &error)), Text(expected));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(ResultTablesIn(m_dir.filePath(u"tmp"_s)).isEmpty()) << "the result table goes with its window";

    // ---- the export ----
    // Output type "X" and a layout of one line: name, product, group and
    // place, each a column of the export. The saved window stands empty
    // for the next definition: the code loads this one again.
    EXPECT_TRUE(definition->GetFieldText(kSelCode).trimmed().isEmpty());
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    ClickField(definition, kSelCode);
    TypeField(definition, u"41"_s);
    EXPECT_EQ(definition->GetFieldText(kSelName).trimmed(), u"Kwekers per plaats"_s);
    // The fourth line of the layout. The window shows the rest of a marker's width as "~", where
    // the file holds blanks: 2 characters and 10 of them make the 12 of the place.
    EXPECT_EQ(memo->toPlainText().section(u'\n', 3, 3), u"PLAATS: @2~~~~~~~~~~"_s);
    ClickField(definition, kSelOutputType);
    TypeField(definition, u"X"_s);
    QTest::mouseClick(definition->ItemButton(21), Qt::LeftButton);
    FlushEvents();
    // The layout window stayed open through the save, so `layout` and `memo` from above still
    // belong to this definition; the check guards their use below.
    ASSERT_EQ(WorkerOf<TSelLayoMmo>(definition->LayoutWindow()), layout);
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_Delete);
    for (int n : { 1, 3, 4, 2 }) {
        ASSERT_NO_FATAL_FAILURE(marker(n));
        QTest::keyClicks(memo, u" "_s);
    }
    m_interaction->AddAnswers({ kChoiceFirst });
    QTest::mouseClick(definition->SaveButton(), Qt::LeftButton);
    FlushEvents();
    EXPECT_EQ(m_interaction->RemainingAnswers(), 0);

    // Ok in the run window fronts the questions, whose Ok runs again with
    // the answer given before.
    QTest::mouseClick(start->SaveButton(), Qt::LeftButton);
    FlushEvents();
    ASSERT_EQ(WorkerOf<TSlvrgMut>(start->QuestionsWindow()), questions);
    // Nothing is typed: the exported rows below hold Aalsmeer alone because the earlier answer is
    // still there.
    QTest::mouseClick(questions->SaveButton(), Qt::LeftButton);
    FlushEvents();
    // The former run window has gone, so both the window and its worker are fetched anew.
    runWindow = questions->RunWindow();
    job = WorkerOf<TSlctDruk>(runWindow);
    ASSERT_NE(job, nullptr);
    // The kind follows the output type of the definition: 3 for "X" here, 2 for the labels of type
    // "E" in the next test.
    EXPECT_EQ(job->Kind(), 3);
    ASSERT_NE(job->Menu(), nullptr);
    ASSERT_EQ(job->Menu()->LineCount(), 2);
    EXPECT_EQ(job->Menu()->Line(1)->text(), u"Exporteren Selectie"_s);
    QTest::mouseClick(job->Menu()->Line(1), Qt::LeftButton);
    FlushEvents();
    // Exactly one entry: the name was asked once, and the screen and printer runs before did not
    // ask for it.
    EXPECT_EQ(m_asked, QStringList { u"Naam Uitvoerbestand|.DBF|DBF - Bestand (*.dbf *.DBF)"_s });
    EXPECT_TRUE(runWindow.isNull()) << "the export closes its window";
    const QString exported = m_dir.filePath(u"uitvoer/KWEKERS.DBF"_s);
    ASSERT_TRUE(QFile::exists(exported)) << QDir(m_dir.filePath(u"uitvoer"_s)).entryList().join(u", "_s).toStdString();
    const QString rows = RunPython(u"import dbfread\n"
                                   "t = dbfread.DBF('%1', encoding='cp1252')\n"
                                   "print(','.join(t.field_names))\n"
                                   "for r in t:\n"
                                   "    print('|'.join(str(v).strip() for v in r.values()))\n"_s.arg(exported),
        &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Visser's unknown product leaves its two columns blank; the place
    // stays in its own column.
    EXPECT_EQ(rows.toStdString(),
        Text({ u"KWEKERS_NA,PRODUKTEN_,GROEPEN_GR,KWEKERS_PL"_s, u"Alders|Roos|Snijbloemen|Aalsmeer"_s,
            u"Jansen|Roos|Snijbloemen|Aalsmeer"_s, u"Visser|||Aalsmeer"_s }));

    // ---- afterwards ----
    for (TSelDefMut *window : { start, definition })
        window->Venster->close();
    FlushEvents();
    EXPECT_TRUE(m_form->findChildren<TAlgChldVen *>().isEmpty());
    EXPECT_TRUE(ResultTablesIn(m_dir.filePath(u"tmp"_s)).isEmpty());
    EXPECT_EQ(Text(Changed(before, GrowerFiles(m_data))), std::string()) << "a data table changed";
}

// Labels: the measures from "Etiket Afmetingen", every grower without a
// criterion, by name; one label across on the screen, two across on paper.
TEST_F(SelectionEndToEndTest, ALabelRunMadeInTheWindowsPrintsOneLabelPerGrower)
{
    const std::map<QString, QByteArray> before = GrowerFiles(m_data);
    auto *definition = OpenedFrom<TSelDefMut>(m_form->ActionNamed(u"Invoeren / Wijzigen Selectie"_s));
    ASSERT_NE(definition, nullptr);
    TypeField(definition, u"42"_s);
    TypeField(definition, u"Etiketten kwekers"_s);
    TypeField(definition, u"E"_s);
    // After output type "E" Enter leads straight to the row of the label measures.
    ASSERT_EQ(definition->CurrentField(), 22);
    QTest::mouseClick(definition->ItemButton(22), Qt::LeftButton);
    FlushEvents();
    QPointer<TAlgChldVen> labelWindow = definition->LabelWindow();
    auto *label = WorkerOf<TSldfSubMut>(labelWindow);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(labelWindow->windowTitle(), u"Etiket Afmetingen"_s);
    ASSERT_EQ(label->CurrentField(), kSelLabelHeight);
    // In field order: height 30, width 70, left offset 5 and labels across 0.
    for (const QString &measure : { u"30"_s, u"70"_s, u"5"_s, u"0"_s })
        TypeField(label, measure);
    ASSERT_EQ(label->CurrentField(), kSelRows);
    // Typed without Enter, so Ok itself has to take over the field that is still being edited.
    QTest::keyClicks(label->ActiveEditor(), u"0"_s);
    QTest::mouseClick(label->SaveButton(), Qt::LeftButton);
    FlushEvents();
    EXPECT_TRUE(labelWindow.isNull());
    // Labels across 0 became 1; the grower makes it 2 in a second visit.
    EXPECT_EQ(definition->GetFieldText(kSelAcross).trimmed(), u"1"_s);
    QTest::mouseClick(definition->ItemButton(22), Qt::LeftButton);
    FlushEvents();
    // The first label window is gone, so its worker must be fetched again. The width typed earlier
    // comes back as "70.00" although the definition has not been saved yet.
    label = WorkerOf<TSldfSubMut>(definition->LabelWindow());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetFieldText(kSelLabelWidth).trimmed(), u"70.00"_s);
    ClickField(label, kSelAcross);
    TypeField(label, u"2"_s);
    QTest::mouseClick(label->SaveButton(), Qt::LeftButton);
    FlushEvents();
    EXPECT_EQ(definition->GetFieldText(kSelAcross).trimmed(), u"2"_s);

    ClickField(definition, kSelPrinter);
    TypeField(definition, u"LASR"_s);
    TypeField(definition, u"KWEKER"_s);
    TSelDefTbl *lines = OpenBrowse(definition, 19);
    ASSERT_NE(lines, nullptr);
    // The same places in the chooser as in the first test: 1 is the grower's name, 3 the place.
    const int downs[] = { 1, 3 };
    for (int row = 1; row <= 2; ++row) {
        GoToCell(lines, kSelLineNumber, row);
        TypeCell(lines, QString::number(row));
        ASSERT_NO_FATAL_FAILURE(ChooseWithTab(lines, lines->ActiveEditor(), downs[row - 1], QString()));
    }
    SaveWithF7(lines->ActiveEditor());
    TSelDefTbl *sort = OpenBrowse(definition, 20);
    ASSERT_NE(sort, nullptr);
    GoToCell(sort, kSelLineNumber, 1);
    TypeCell(sort, u"1"_s);
    TypeCell(sort, u"N"_s);
    SaveWithF7(sort->ActiveEditor());

    QTest::mouseClick(definition->ItemButton(21), Qt::LeftButton);
    FlushEvents();
    auto *layout = WorkerOf<TSelLayoMmo>(definition->LayoutWindow());
    ASSERT_NE(layout, nullptr);
    QPlainTextEdit *memo = layout->Memo();
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_Delete);
    // A line of the marker chooser shows the definition line's number, its name and its width. The
    // two markers, each on its own line, are the whole label.
    ASSERT_NO_FATAL_FAILURE(ChooseWithTab(layout, memo, 0, u"1Kwekers-Naam 20"_s));
    QTest::keyClick(memo, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(ChooseWithTab(layout, memo, 1, u"2Kwekers-Plaats 12"_s));
    m_interaction->AddAnswers({ kChoiceFirst });
    QTest::mouseClick(definition->SaveButton(), Qt::LeftButton);
    FlushEvents();
    EXPECT_EQ(m_interaction->RemainingAnswers(), 0);
    {
        QString error;
        const QString header = RunPython(
            u"import dbfread\n"
            "for r in dbfread.DBF('%1SELDEF.DBF', encoding='cp1252'):\n"
            "    if r['SLSOORT'] == 'D' and r['SLCODE'].strip() == '42':\n"
            "        print('|'.join(r[f].strip() for f in ('SLUITVOER', 'SLHOOGTE', 'SLBREEDTE', 'SLLINKS',\n"
            "              'SLNAAST', 'SLRIJEN')))\n"_s.arg(m_data),
            &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(header, u"E|30.00|70.00|5.00|2|0"_s);
    }

    // No question: Ok opens the run at once.
    auto *start = OpenedFrom<TSelDefMut>(m_form->ActionNamed(u"Uitvoeren Selectie"_s));
    ASSERT_NE(start, nullptr);
    TypeField(start, u"42"_s);
    QTest::mouseClick(start->SaveButton(), Qt::LeftButton);
    FlushEvents();
    // Without an "@" criterion there is nothing to ask, so the run window hangs on the start
    // window itself and not on a questions window.
    EXPECT_EQ(start->QuestionsWindow(), nullptr);
    QPointer<TAlgChldVen> runWindow = start->RunWindow();
    auto *job = WorkerOf<TSlctDruk>(runWindow);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Kind(), 2);
    ASSERT_NE(job->Menu(), nullptr);
    EXPECT_EQ(job->Menu()->Line(1)->text(), u"Afdrukken Etiketten"_s);

    // The screen shows one label across.
    QTest::mouseClick(job->Menu()->Line(0), Qt::LeftButton);
    FlushEvents();
    ASSERT_EQ(job->State(), TAlgDruk::PreviewShown);
    // Six labels of two lines each, one below the other. "de Vries" stands between "Bakker" and
    // "Jansen", so the sort by name takes no notice of case; by bytes the small d would come last.
    EXPECT_EQ(Text(ScriptPageLines(job->Preview()->HeldFileName(), 1)),
        Text({ u"Alders"_s, u"Aalsmeer"_s, u"Bakker"_s, u"Naaldwijk"_s, u"de Vries"_s, u"Rijnsburg"_s, u"Jansen"_s,
            u"Aalsmeer"_s, u"Smit"_s, u"Aalsmeer"_s, u"Visser"_s, u"Aalsmeer"_s }));
    QTest::mouseClick(job->EscButton(), Qt::LeftButton);
    FlushEvents();
    ASSERT_EQ(job->State(), TAlgDruk::MenuShown);
    // Paper: two across, 70 mm apart.
    QTest::mouseClick(job->Menu()->Line(1), Qt::LeftButton);
    FlushEvents();
    EXPECT_TRUE(runWindow.isNull());
    QString error;
    // The same order, now filled in across the page: pdftotext reads the first lines of two labels
    // side by side as one line.
    EXPECT_EQ(Text(PdfLines(m_pdf, &error)),
        Text({ u"Alders Bakker"_s, u"Aalsmeer Naaldwijk"_s, u"de Vries Jansen"_s, u"Rijnsburg Aalsmeer"_s,
            u"Smit Visser"_s, u"Aalsmeer Aalsmeer"_s }));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // The second label of a row 70 mm to the right, the next row 30 mm down.
    std::map<QString, TPdfWord> at;
    // emplace keeps the first place of a word that comes more than once, such as "Aalsmeer". The
    // three names measured below each stand on the page once.
    for (const TPdfWord &word : PdfWords(m_pdf))
        at.emplace(word.text, word);
    // Needed before the lookups below, as operator[] would add a missing word at 0, 0 and the
    // measures would then be taken from that.
    ASSERT_TRUE(at.count(u"Alders"_s) && at.count(u"Bakker"_s) && at.count(u"Jansen"_s));
    // Points per millimetre, about 2.835: 70 mm is 198.4 points, 30 mm is 85.0 and the left offset
    // of 5 mm is 14.2.
    const double mm = 72 / 25.4;
    EXPECT_NEAR(at[u"Bakker"_s].x - at[u"Alders"_s].x, 70 * mm, 1);
    // Jansen is the second label of the second row and so stands right below Bakker: one label
    // height lower, at the same left edge.
    EXPECT_NEAR(at[u"Jansen"_s].y - at[u"Bakker"_s].y, 30 * mm, 1);
    EXPECT_NEAR(at[u"Jansen"_s].x, at[u"Bakker"_s].x, 0.5);
    EXPECT_NEAR(at[u"Alders"_s].x, 5 * mm, 0.5) << "the left offset";

    for (TSelDefMut *window : { start, definition })
        window->Venster->close();
    FlushEvents();
    EXPECT_TRUE(ResultTablesIn(m_dir.filePath(u"tmp"_s)).isEmpty());
    EXPECT_EQ(Text(Changed(before, GrowerFiles(m_data))), std::string()) << "a data table changed";
}

// The layout windows measure a DBVELD marker on a table of the grower's
// dictionary that the tool's registry does not list yet; a table the
// dictionary does not know stays a warning marker and out of the registry.
TEST_F(SelectionEndToEndTest, LayoutMarkersOnTheGrowersTablesAreMeasured)
{
    // A negative number means the table is not registered. Without this start the check at the
    // end, that measuring registered it, would prove nothing.
    ASSERT_LT(TableIdOf(u"GROEP"_s), 0);
    const std::map<QString, QByteArray> before = GrowerFiles(m_data);
    QStringList lines;
    const TMarkerWidths widths = MeasureLayoutMarkers(
        { u"GROEP=DBVELD,GROEP,2"_s, u"ELDERS=DBVELD,NERGENS,1"_s, u"TITEL=(Kwekers)"_s }, &lines);
    // One width for each definition, in order: 20 for the group's name as the dictionary gives it,
    // 0 for the table that is not there, and 7 for the letters of "Kwekers" without the
    // parentheses.
    EXPECT_EQ(widths, (TMarkerWidths { 20, 0, 7 }));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].endsWith(u"????"_s)) << lines[1].toStdString();
    // Measuring has added the known table to the registry as a side effect, and has not added the
    // unknown one.
    EXPECT_GE(TableIdOf(u"GROEP"_s), 0);
    EXPECT_LT(TableIdOf(u"NERGENS"_s), 0);
    EXPECT_EQ(Text(Changed(before, GrowerFiles(m_data))), std::string());
}

// A range on the grower's number, the upper bound asked: the browse pads
// the typed number to the right as the field stores it, the question takes
// it as a number, and the run compares numbers.
TEST_F(SelectionEndToEndTest, ANumberRangeWithAnAskedBoundRunsOnTheNumbers)
{
    auto *definition = OpenedFrom<TSelDefMut>(m_form->ActionNamed(u"Invoeren / Wijzigen Selectie"_s));
    ASSERT_NE(definition, nullptr);
    TypeField(definition, u"43"_s);
    TypeField(definition, u"Kwekers op nummer"_s);
    TypeField(definition, u"X"_s);
    ClickField(definition, kSelPrinter);
    TypeField(definition, u"LASR"_s);
    TypeField(definition, u"KWEKER"_s);
    TSelDefTbl *lines = OpenBrowse(definition, 19);
    ASSERT_NE(lines, nullptr);
    // The first two lines of the chooser: the grower's number and the name.
    const int downs[] = { 0, 1 };
    for (int row = 1; row <= 2; ++row) {
        GoToCell(lines, kSelLineNumber, row);
        TypeCell(lines, QString::number(row));
        ASSERT_NO_FATAL_FAILURE(ChooseWithTab(lines, lines->ActiveEditor(), downs[row - 1], QString()));
    }
    SaveWithF7(lines->ActiveEditor());
    TSelDefTbl *criteria = OpenBrowse(definition, 18);
    ASSERT_NE(criteria, nullptr);
    GoToCell(criteria, kSelLineNumber, 1);
    TypeCell(criteria, u"1"_s);
    ASSERT_NO_FATAL_FAILURE(ChooseWithTab(criteria, criteria->ActiveEditor(), 2, u">="_s));
    TypeCell(criteria, u"3"_s);
    ASSERT_NO_FATAL_FAILURE(ChooseWithTab(criteria, criteria->ActiveEditor(), 0, u"EN"_s));
    TypeCell(criteria, u"1"_s);
    ASSERT_NO_FATAL_FAILURE(ChooseWithTab(criteria, criteria->ActiveEditor(), 4, u"<="_s));
    TypeCell(criteria, u"@"_s);
    SaveWithF7(criteria->ActiveEditor());
    // The "@" is padded to four places just like the 3, so the run has to know it as a question
    // with the blanks in front of it.
    EXPECT_EQ(Stored(u"K"_s, u"43"_s),
        (QStringList { u"1|1|Kwekers-Kwekernummer|   3"_s, u"2|1|Kwekers-Kwekernummer|   @"_s }));
    QTest::mouseClick(definition->ItemButton(21), Qt::LeftButton);
    FlushEvents();
    auto *layout = WorkerOf<TSelLayoMmo>(definition->LayoutWindow());
    ASSERT_NE(layout, nullptr);
    layout->Memo()->selectAll();
    QTest::keyClick(layout->Memo(), Qt::Key_Delete);
    // The two markers are put in right after each other without a blank, and the export still has
    // to make two columns of them.
    ASSERT_NO_FATAL_FAILURE(ChooseWithTab(layout, layout->Memo(), 0, QString()));
    ASSERT_NO_FATAL_FAILURE(ChooseWithTab(layout, layout->Memo(), 1, QString()));
    m_interaction->AddAnswers({ kChoiceFirst });
    QTest::mouseClick(definition->SaveButton(), Qt::LeftButton);
    FlushEvents();

    auto *start = OpenedFrom<TSelDefMut>(m_form->ActionNamed(u"Uitvoeren Selectie"_s));
    ASSERT_NE(start, nullptr);
    TypeField(start, u"43"_s);
    QTest::mouseClick(start->SaveButton(), Qt::LeftButton);
    FlushEvents();
    auto *questions = WorkerOf<TSlvrgMut>(start->QuestionsWindow());
    ASSERT_NE(questions, nullptr);
    ASSERT_EQ(questions->QuestionCount(), 1);
    EXPECT_EQ(questions->Model().Row(1).picture, u"NA"_s);
    QTest::keyClicks(questions->ActiveEditor(), u"5"_s);
    QTest::mouseClick(questions->SaveButton(), Qt::LeftButton);
    FlushEvents();
    auto *job = WorkerOf<TSlctDruk>(questions->RunWindow());
    ASSERT_NE(job, nullptr);
    QTest::mouseClick(job->Menu()->Line(1), Qt::LeftButton);
    FlushEvents();
    QString error;
    const QString rows = RunPython(
        u"import dbfread\n"
        "for r in dbfread.DBF('%1', encoding='cp1252'):\n"
        "    print('|'.join(str(v).strip() for v in r.values()))\n"_s.arg(m_dir.filePath(u"uitvoer/KWEKERS.DBF"_s)),
        &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // With 5 as the answer the range is 3 to 5, so growers 1, 2 and 6 stay out. This definition
    // has no sort keys.
    EXPECT_EQ(rows.toStdString(), Text({ u"3|Visser"_s, u"4|de Vries"_s, u"5|Smit"_s }));

    // Changed in the questions window, which stayed open: run again into
    // the same file, which holds the new result only.
    QTest::mouseClick(start->SaveButton(), Qt::LeftButton);
    FlushEvents();
    MutItem *bound = questions->ActiveEditor();
    ASSERT_NE(bound, nullptr);
    // The field still holds the 5 of the first run, so it is emptied before the 4 is typed.
    bound->setText(QString());
    QTest::keyClicks(bound, u"4"_s);
    QTest::mouseClick(questions->SaveButton(), Qt::LeftButton);
    FlushEvents();
    // Each run gets its own window and worker; the job of the first run must not be used any more.
    job = WorkerOf<TSlctDruk>(questions->RunWindow());
    ASSERT_NE(job, nullptr);
    QTest::mouseClick(job->Menu()->Line(1), Qt::LeftButton);
    FlushEvents();
    const QString again = RunPython(
        u"import dbfread\n"
        "for r in dbfread.DBF('%1', encoding='cp1252'):\n"
        "    print('|'.join(str(v).strip() for v in r.values()))\n"_s.arg(m_dir.filePath(u"uitvoer/KWEKERS.DBF"_s)),
        &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The range is now 3 to 4. Smit's row from the first export must be gone and the other two
    // must not stand there twice, which shows that the file was replaced and not added to.
    EXPECT_EQ(again.toStdString(), Text({ u"3|Visser"_s, u"4|de Vries"_s }));
}

} // namespace
