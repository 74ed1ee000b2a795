// The operations dialog TDoener offscreen on a data directory the tool made:
// a table row that is not in the dictionary cannot be confirmed, code 8 on a
// dBASE file takes the definition's name from the file (read back with
// python3-dbfread), cuts the long names of a dBASE 7 table only after "Ja"
// in the real two-choice window (typed keys) and refuses an Access database
// with its message, code 6
// opens the record browser through the edit-class registry on the slot that
// holds the last table, and code 2 sets the directory list.

#include "apps/kalvor32/ui/operations_dialog.h"
#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/ui/tests/kalvor_test_support.h"
#include "core/message_routing.h"
#include "core/scripted_interaction.h"
#include "core/tests/template_data_directory.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/ui/qt_interaction.h"
#include "core/ui/two_choice_window.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/choice_list.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/search_worker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace kalvor_test;

// Each test runs on a fresh copy of the tool's data directory: SetUp opens it, Open puts a dialog
// for one operation code in the MDI area, and Leave and Save drive the dialog's rows as a user
// would. Questions are answered from the scripted interaction, so a test queues its answers before
// calling Save. Every test shares the program's global state (dictionary table, data directory,
// edit-class bindings, message routing), which TearDown puts back even when SetUp failed halfway.
class OperationsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure inside the helper leaves SetUp here, and gtest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(OpenCopyOfToolData(m_dir, m_data));
        InstallMessageRouting();
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        // Windows are closed and their pending events run first, while the dictionary and data
        // directory they work on are still there; only then are the globals dropped.
        m_main.closeAllSubWindows();
        FlushEvents();
        ClearEditClassBindings();
        KalvorFileChooser() = {};
        RemoveMessageRouting();
        TheDictionaryTable.reset();
        DataDirectory.clear();
    }
    // Returns null when no window could be made or when its worker is not a TDoener, so callers
    // assert on it before use. The window owns the worker: a test must not touch the pointer once
    // the window has closed and events have run.
    TDoener *Open(int code)
    {
        TAlgChldVen *window = OpenWorkerWindow<TDoener>(
            &m_main, &m_main, 0, 0, TableIdDBFS, 0, QString(), QStringList(), quint16(code), TOnChosen());
        return window != nullptr ? dynamic_cast<TDoener *>(window->Werker) : nullptr;
    }
    // Fills a row and tries to leave it forwards. FieldExit answers with the position to go to, so
    // exactly one past the row's own position counts as accepted; any other answer means the row
    // was refused. The text stays filled in as far as this helper is concerned.
    static bool Leave(TDoener *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        return worker->FieldExit(field, 1) == worker->Model().PositionOf(field) + 1;
    }
    // A window that is closing still exists until events run, so both the pointer and the closing
    // state are checked.
    static bool IsOpen(TDoener *worker) { return worker->Venster && !worker->Venster->IsClosing(); }

    // Declaration order matters at destruction, which runs in reverse: the scripted interaction
    // goes first, then the MDI area, and the temporary directory with the files last.
    QTemporaryDir m_dir;
    QString m_data;
    QMdiArea m_main;
    TInteractionScope<TScriptedInteraction> m_interaction;
};

TEST_F(OperationsDialogTest, CreatingATableThatIsNotDefinedCannotBeConfirmed)
{
    TDoener *worker = Open(3);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->KindWord(), 3);
    EXPECT_EQ(worker->SaveButton()->text(), u"Ok"_s);
    EXPECT_EQ(worker->Model().Row(1).prompt, u"Bestand"_s);
    EXPECT_EQ(worker->Model().Row(1).width, 8);
    // The table chooser comes up at once over the defined tables.
    FlushEvents();
    ASSERT_TRUE(worker->Helper);
    EXPECT_NE(dynamic_cast<TKiezer *>(worker->Helper->Werker), nullptr);
    EXPECT_TRUE(worker->TableList().contains(u"LOCKS    - Blokkeringen"_s));
    // The chooser came up by itself and has to go before the row is typed in by hand.
    worker->CloseHelper();

    EXPECT_FALSE(Leave(worker, 1, u"ONBEKEND"_s));
    // Filled in again so that Save meets the unknown name whatever the refused exit did to the
    // row.
    worker->SetFieldText(1, u"ONBEKEND"_s);
    worker->Save();
    EXPECT_TRUE(IsOpen(worker));
    EXPECT_EQ(worker->CurrentField(), 1);
    // Small letters are accepted for a table defined as LOCKS, and the description shows that the
    // right record was found.
    EXPECT_TRUE(Leave(worker, 1, u"locks"_s));
    EXPECT_EQ(worker->GetFieldDescription(1), u"Blokkeringen"_s);
}

TEST_F(OperationsDialogTest, ADefinitionFromADbaseFileTakesTheFileName)
{
    const QString file = m_dir.filePath(u"KLANTEN.DBF"_s);
    QString error;
    RunPython(u"import dbf\n"
              "t = dbf.Table('%1', 'KLANTNR C(6); NAAM C(30); SALDO N(10,2)', codepage='cp1252')\n"
              "t.open(dbf.READ_WRITE)\n"
              "t.append(('000001', 'Bloemen BV', 12.5))\n"
              "t.close()\n"_s.arg(file),
        &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    TDoener *worker = Open(8);
    ASSERT_NE(worker, nullptr);
    // Row 2 gets a name beforehand to show that leaving the file row empties it: the definition is
    // named after KLANTEN.DBF, not TABEL.
    worker->SetFieldText(2, u"TABEL"_s);
    ASSERT_TRUE(Leave(worker, 1, file));
    EXPECT_TRUE(worker->RowText(2).isEmpty());
    m_interaction->AddAnswers({ kChoiceFirst });
    worker->Save();
    // Zero left proves that Save really put its one question; an answer still queued would mean it
    // took another path.
    EXPECT_EQ(m_interaction->UnansweredQuestions(), 0);
    EXPECT_TRUE(IsOpen(worker));
    const QString records = DictionaryRecords(m_data, u"KLANTEN"_s, &error);
    // Field records are numbered in the order of the file's columns. The width of SALDO, declared
    // N(10,2), is expected as 12, while the character fields keep their own width.
    EXPECT_EQ(records,
        u"A|----DB||Tabel KLANTEN\n"
        "F001|KLANTNR|6|Veld KLANTNR\n"
        "F002|NAAM|30|Veld NAAM\n"
        "F003|SALDO|12|Veld SALDO"_s)
        << error.toStdString();
}

// A dBASE 7 table as another program writes it: names up to 31
// characters, one record of blanks.
void WriteLevel7Table(const QString &path, const std::vector<std::pair<QByteArray, int>> &fields)
{
    // 68 bytes precede the field descriptors, each descriptor takes 48, and one byte closes the
    // list. The twelve fields of LEVERS.DBF give 68 + 576 + 1 = 645.
    const int headerLength = 68 + 48 * int(fields.size()) + 1;
    // Starts at 1 for the deletion mark in front of each dBASE record. For LEVERS.DBF the widths
    // add up to 74, so a record is 75 bytes.
    int recordLength = 1;
    for (const auto &field : fields)
        recordLength += field.second;
    // Filling with zeros up front also ends every field name with zeros, since only the letters of
    // a name are written over it.
    QByteArray bytes(headerLength, '\0');
    bytes[0] = 0x04;
    bytes[1] = char(126);
    bytes[2] = 12;
    bytes[3] = 17;
    bytes[4] = 1;
    // Both lengths are stored low byte first: 645 is 0x0285, so 0x85 goes in byte 8 and 0x02 in
    // byte 9.
    bytes[8] = char(headerLength & 0xFF);
    bytes[9] = char(headerLength >> 8);
    bytes[10] = char(recordLength & 0xFF);
    bytes[11] = char(recordLength >> 8);
    bytes[29] = char(0x58);
    bytes.replace(32, 8, "DBWINWE0");
    int pos = 68;
    for (const auto &[name, length] : fields) {
        // Replaces as many bytes as the name has, so the array keeps its size and later offsets
        // stay right. The name must fit in the 32 bytes before the type byte.
        bytes.replace(pos, int(name.size()), name);
        bytes[pos + 32] = 'C';
        bytes[pos + 33] = char(length);
        pos += 48;
    }
    // After the last descriptor pos stands on the final header byte, which holds the mark that
    // ends the field list.
    bytes[pos] = 0x0D;
    // The first blank is the deletion mark, which makes this a live record; the rest are empty
    // character fields.
    bytes += QByteArray(recordLength, ' ');
    bytes += char(0x1A);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The dictionary records of a table as stored: kind, DIVNAAM, VELDLENGTE,
// OMSCHRYVIN and KOLOMSCHR, raw.
QStringList StoredDefinition(const QString &table)
{
    QStringList records;
    // The stored name comes back with its padding, so the name sought is made eight wide too:
    // "LEVERS" is compared as "LEVERS" plus two blanks.
    const QString padded = table.leftJustified(8, u' ');
    // Walking by index 1 fixes the order of the records, which the tests compare as a whole list.
    // The walk leaves the shared dictionary table on this index and at its end.
    TheDictionaryTable->SetIndexNr(1);
    for (TheDictionaryTable->First(); !TheDictionaryTable->Eof(); TheDictionaryTable->Next()) {
        if (TheDictionaryTable->GetFieldPadded(kDbfsBestNaam) != padded)
            continue;
        QStringList fields;
        for (int field : { kDbfsSrtRec, kDbfsDivNaam, kDbfsVeldLengte, kDbfsOmschryvin, kDbfsKolomSchr })
            fields.append(TheDictionaryTable->GetFieldPadded(field));
        records.append(fields.join(u'|'));
    }
    return records;
}

// Answers each two-choice window that comes up with the next key, as the
// user types it, and keeps what each window asked.
class TChoiceKeys {
public:
    // Must be made before the call that opens the windows: Save does not return while a modal
    // window waits, and only this timer, running in that window's event loop, can type the answer.
    TChoiceKeys(QObject *parent, QList<Qt::Key> keys)
        : m_keys(std::move(keys))
    {
        // The timer is a member that also has a QObject parent, so the parent must outlive this
        // object; otherwise the parent would delete a member. In the tests the parent is the MDI
        // area of the fixture, which does.
        m_poll.setParent(parent);
        m_poll.setInterval(20);
        // The timer itself is the context of the connection, so the callback, which holds a bare
        // pointer to this object, ends together with the timer.
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { Poll(); });
        m_poll.start();
    }
    struct TAsked {
        QString question;
        QStringList lines;
        QString first;
        QString second;
    };
    // One entry per window, in the order they came up. It is filled before the key is sent, so it
    // can be read after Save returns.
    QList<TAsked> asked;

private:
    void Poll()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<TTk12Esc *>(widget);
            if (window == nullptr || !window->isVisible() || m_answered.contains(window))
                continue;
            // Noted before the key goes out, because a window can still be visible at the next
            // tick and would otherwise use up the key meant for the next one.
            m_answered.append(window);
            TAsked one;
            for (QLabel *label : window->findChildren<QLabel *>())
                if (label->text().endsWith(u'?'))
                    one.question = label->text();
            one.lines = window->ShownLines();
            one.first = window->FirstButton()->Caption();
            one.second = window->SecondButton()->Caption();
            asked.append(one);
            // An unexpected extra window gets Esc, so that the test goes on and fails on the
            // number of questions instead of hanging in a modal loop.
            if (m_keys.isEmpty()) {
                QTest::keyClick(window, Qt::Key_Escape);
                continue;
            }
            QTest::keyClick(window, m_keys.takeFirst());
        }
    }
    QList<Qt::Key> m_keys;
    // Guarded pointers turn null when a window is destroyed, so a later window at the same address
    // is not mistaken for one already answered.
    QList<QPointer<QWidget>> m_answered;
    QTimer m_poll;
};

TEST_F(OperationsDialogTest, LongFieldNamesAreCutWithTheirNumberOnlyAfterJa)
{
    const QString file = m_dir.filePath(u"LEVERS.DBF"_s);
    std::vector<std::pair<QByteArray, int>> fields {
        { "LEVERANCIER_CODE", 6 },
        { "LEVERANCIER_NAAM", 30 },
        { "PRIJS_STUK", 10 },
    };
    // Eight short fields push the last long name to number 12, which brings in a number of two
    // digits.
    for (int n = 4; n <= 11; ++n)
        fields.push_back({ "V" + QByteArray::number(n), 1 });
    fields.push_back({ "OPMERKINGEN_LANG", 20 });
    ASSERT_NO_FATAL_FAILURE(WriteLevel7Table(file, fields));

    // Takes the place of the fixture's scripted interaction for this test, so that real windows
    // come up for the keys to answer.
    TInteractionScope<TQtInteraction> screen(&m_main);
    const QString expectedQuestion = u"Wilt U Toch Doorgaan ?"_s;
    const QStringList expectedLines { u"De Maximale Lengte van een Veldnaam in het Definitie Bestand is 10 tekens,"_s,
        u"de Tabel bevat Veldnamen die Langer zijn."_s };
    // "Ja" to the dialog's own confirmation, then each answer to the names.
    const struct {
        // "Ja" has to come last: once the definition is written, the next Save also asks whether
        // to overwrite it, and there would be three windows instead of two.
        const char *name;
        Qt::Key key;
        bool written;
    } answers[] = {
        { "Nee", Qt::Key_N, false },
        { "Esc", Qt::Key_Escape, false },
        { "Ja", Qt::Key_J, true },
    };
    for (const auto &answer : answers) {
        SCOPED_TRACE(answer.name);
        TDoener *worker = Open(8);
        ASSERT_NE(worker, nullptr);
        ASSERT_TRUE(Leave(worker, 1, file));
        TChoiceKeys keys(&m_main, { Qt::Key_J, answer.key });
        worker->Save();
        FlushEvents();
        // Exactly two questions: entry 0 is the dialog's own confirmation and entry 1 the one
        // about the long names.
        ASSERT_EQ(keys.asked.size(), 2);
        EXPECT_EQ(keys.asked[1].question, expectedQuestion);
        EXPECT_EQ(keys.asked[1].lines, expectedLines);
        EXPECT_EQ(keys.asked[1].first, u"Nee"_s);
        EXPECT_EQ(keys.asked[1].second, u"Ja"_s);
        // After "Nee" or Esc nothing at all may be stored, not even the table's header record.
        EXPECT_EQ(StoredDefinition(u"LEVERS"_s).isEmpty(), !answer.written);
        worker->Venster->close();
        FlushEvents();
    }
    QStringList expected { u"A   |----DB    |   |Tabel LEVERS                            |                    "_s };
    // Builds one record as stored, padding included: F001, then LEVERANCI1, then the width
    // right-aligned as "  6", then "Veld LEVERANCIER_CODE" filled to 40, then leverancier_code
    // filled to 20. The full name thus survives in the description and the column heading.
    const auto field = [](const char *kind, const char *stored, int width, const char *name) -> QString {
        return QString::fromLatin1(kind) + u'|' + QString::fromLatin1(stored).leftJustified(10, u' ') + u'|'
            + QString::number(width).rightJustified(3, u' ') + u'|'
            + QString(u"Veld "_s + QString::fromLatin1(name)).leftJustified(40, u' ') + u'|'
            + QString::fromLatin1(name).toLower().leftJustified(20, u' ');
    };
    // A cut name keeps just enough letters for the field number to fit in ten: nine letters and
    // "1" here, eight letters and "12" for OPMERKIN12. PRIJS_STUK is exactly ten long and stays
    // whole.
    expected.append(field("F001", "LEVERANCI1", 6, "LEVERANCIER_CODE"));
    expected.append(field("F002", "LEVERANCI2", 30, "LEVERANCIER_NAAM"));
    expected.append(field("F003", "PRIJS_STUK", 10, "PRIJS_STUK"));
    for (int n = 4; n <= 11; ++n) {
        const QByteArray name = "V" + QByteArray::number(n);
        expected.append(field(QByteArray("F" + QByteArray::number(n).rightJustified(3, '0')).constData(), name.constData(), 1,
            name.constData()));
    }
    expected.append(field("F012", "OPMERKIN12", 20, "OPMERKINGEN_LANG"));
    EXPECT_EQ(StoredDefinition(u"LEVERS"_s), expected);

    // Ja to "Overschrijven ?" and then Nee to the names: the definition
    // there stays as it was.
    TDoener *worker = Open(8);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Leave(worker, 1, file));
    // Three keys for three windows: the confirmation, the overwriting and the long names.
    TChoiceKeys keys(&m_main, { Qt::Key_J, Qt::Key_J, Qt::Key_N });
    worker->Save();
    FlushEvents();
    ASSERT_EQ(keys.asked.size(), 3);
    EXPECT_EQ(keys.asked[1].question, u"Bestaande Definitie van LEVERS Overschrijven ?"_s);
    EXPECT_EQ(keys.asked[2].question, expectedQuestion);
    // Comparing the whole list shows that agreeing to overwrite does not yet remove the old
    // records; the refusal that follows still leaves them all.
    EXPECT_EQ(StoredDefinition(u"LEVERS"_s), expected);
}

TEST_F(OperationsDialogTest, AnAccessDatabaseIsRefusedWithItsMessage)
{
    const QString file = m_dir.filePath(u"OUD.MDB"_s);
    QFile mdb(file);
    ASSERT_TRUE(mdb.open(QIODevice::WriteOnly));
    mdb.write("Standard Jet DB");
    mdb.close();
    TDoener *worker = Open(8);
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(Leave(worker, 1, file));
    const QStringList shown = m_interaction->MessageTexts();
    // Exactly one message, so the refusal is neither silent nor repeated.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.at(0).contains(u"Access"_s)) << shown.at(0).toStdString();
    EXPECT_TRUE(shown.at(0).contains(u"niet"_s));
    // Nothing runs: the dictionary has no definition of it.
    worker->Save();
    QString error;
    EXPECT_TRUE(DictionaryRecords(m_data, u"OUD"_s, &error).isEmpty());
}

TEST_F(OperationsDialogTest, ContentsOfTwoTablesLeaveTheSlotOnTheSecond)
{
    std::vector<TEditClassRequest> requests;
    // Stands in for the record browser: it records each request and gives back a plain worker, so
    // the test sees what the dialog asks for without a real browser.
    BindEditClass(TDoener::BrowserClassName(), [&](TAlgChldVen *owner, const TEditClassRequest &request) {
        requests.push_back(request);
        return new TAlgWrkr(owner);
    });
    TDoener *worker = Open(6);
    ASSERT_NE(worker, nullptr);
    FlushEvents();
    // The table chooser that opened by itself is closed, so that the names can be typed.
    worker->CloseHelper();
    ASSERT_TRUE(Leave(worker, 1, u"LOCKS"_s));
    worker->Save();
    ASSERT_TRUE(Leave(worker, 1, u"DBFS"_s));
    worker->Save();
    EXPECT_TRUE(IsOpen(worker));
    ASSERT_EQ(requests.size(), 2u);
    // The caption tells which table was asked for, while the table id is the shared slot that each
    // Save points at its table. After the second Save the slot's name is therefore DBFS.
    EXPECT_EQ(requests[0].tableId, TableIdDBVDB);
    EXPECT_EQ(requests[0].caption, u"LOCKS - Blokkeringen"_s);
    EXPECT_EQ(requests[1].caption, u"DBFS - Data Dictionary"_s);
    EXPECT_EQ(requests[1].maker, &m_main);
    EXPECT_EQ(TableNameOf(TableIdDBVDB), u"DBFS"_s);

    // Without a browser the window cannot be made.
    ClearEditClassBindings();
    // Empties the record of earlier messages, since the next check compares the whole list.
    m_interaction->Clear();
    worker->Save();
    EXPECT_EQ(m_interaction->MessageTexts(), QStringList { u"Nieuw Venster kon Niet gemaakt worden"_s });
}

TEST_F(OperationsDialogTest, ANewDictionaryFileGoesIntoAnotherDirectory)
{
    TDoener *worker = Open(5);
    ASSERT_NE(worker, nullptr);
    // Refused twice: first the directory that holds the open dictionary, then one that does not
    // exist. Only an existing other directory passes.
    EXPECT_FALSE(Leave(worker, 1, m_data));
    EXPECT_FALSE(Leave(worker, 1, m_dir.filePath(u"nergens"_s)));
    const QString other = m_dir.filePath(u"nieuw"_s);
    QDir().mkpath(other);
    ASSERT_TRUE(Leave(worker, 1, other));
    m_interaction->AddAnswers({kChoiceFirst, kChoiceFirst});
    // Taken before Save, because the worker goes with its window and can no longer be asked for it
    // afterwards.
    QPointer<TAlgChldVen> window = worker->Venster;
    worker->Save();
    FlushEvents();
    EXPECT_FALSE(window);
    QString error;
    const QString records = DictionaryRecords(other + u'/', u"DBFS"_s, &error);
    EXPECT_TRUE(records.startsWith(u"A|"_s)) << records.toStdString() << error.toStdString();
    EXPECT_TRUE(records.contains(u"F001|BESTNAAM|8|"_s)) << records.toStdString();
}

// Linux keeps "Data" and "DATA" apart: the second is another directory, and
// the new dictionary file goes there, the open one left as it was.
TEST_F(OperationsDialogTest, ADirectoryNamedInOtherCapitalsIsAnotherDirectory)
{
    const QString capitals = m_dir.filePath(u"Bedrijf/DATA"_s);
    ASSERT_TRUE(QDir().mkpath(capitals));
    QString error;
    // The open dictionary's own records, read before the dialog runs, to show at the end that the
    // new file was not made over them.
    const QString before = DictionaryRecords(m_data, u"DBFS"_s, &error);
    TDoener *worker = Open(5);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Leave(worker, 1, capitals));
    m_interaction->AddAnswers({kChoiceFirst, kChoiceFirst});
    worker->Save();
    FlushEvents();
    ASSERT_TRUE(QFile::exists(capitals + u"/DBFS.DBF"_s));
    const QString records = DictionaryRecords(capitals + u'/', u"DBFS"_s, &error);
    EXPECT_TRUE(records.contains(u"F001|BESTNAAM|8|"_s)) << records.toStdString() << error.toStdString();
    EXPECT_EQ(DictionaryRecords(m_data, u"DBFS"_s, &error), before);
}

TEST_F(OperationsDialogTest, TheDirectoriesDialogSetsEachKey)
{
    // The dialog makes one row for each key, in this order, so row 1 is L and row 2 is T.
    DirectoryKeys->Assign({ u"L="_s + m_data, u"T="_s + m_data });
    TDoener *worker = Open(2);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->Model().Row(1).prompt, u"Directory L"_s);
    EXPECT_EQ(worker->Model().Row(2).prompt, u"Directory T"_s);
    EXPECT_EQ(worker->Model().Row(1).width, 80);
    EXPECT_DOUBLE_EQ(worker->Model().Row(1).widthFactor, 0.5);
    EXPECT_EQ(worker->RowText(1), m_data);
    const QString other = m_dir.filePath(u"ander"_s);
    EXPECT_FALSE(Leave(worker, 1, other)); // not there yet
    // The refusal just before may have left a message; cleared so that exactly one message belongs
    // to the Windows path.
    m_interaction->Clear();
    EXPECT_FALSE(Leave(worker, 1, u"C:\\Data"_s));
    ASSERT_EQ(m_interaction->MessageTexts().size(), 1);
    EXPECT_TRUE(m_interaction->MessageTexts().at(0).contains(u"Windows-pad"_s));
    QDir().mkpath(other);
    ASSERT_TRUE(Leave(worker, 1, other));
    // An empty row is allowed, and on Save it removes the key: T can no longer be found in the
    // list afterwards.
    ASSERT_TRUE(Leave(worker, 2, QString()));
    worker->Save();
    // The worker can still be read here because the closed window is only deleted once events run,
    // in the next line.
    QPointer<TAlgChldVen> window = worker->Venster;
    FlushEvents();
    EXPECT_FALSE(window);
    // The path was typed without a slash at the end and is stored with one.
    EXPECT_EQ(DirectoryKeys->Values(u"L"_s), other + u'/');
    EXPECT_EQ(DirectoryKeys->IndexOfName(u"T"_s), -1);
}

} // namespace

namespace {

// The table files of one table copied into another directory (an empty
// table of the same structure when the data directory's one is empty).
void CopyTableFiles(const QString &from, const QString &to, const QString &name)
{
    // The name filter ignores case, and the copies are named in capitals, so the tests can ask for
    // FORMLR.DBF whatever case the source used. QFile::copy does not overwrite a file already
    // there.
    for (const QString &file : QDir(from).entryList({ name + u".*"_s }, QDir::Files))
        QFile::copy(QDir(from).filePath(file), QDir(to).filePath(file.toUpper()));
}

// Opens a table outside the dialog, on index 1, which the key searches rely on. The caller owns
// it; the tests keep it in a block of its own, so it is gone before the next dialog opens.
std::unique_ptr<TDbfTb> OpenIn(const QString &directory, const QString &file)
{
    auto table = std::make_unique<TDbfTb>();
    table->SetDatabaseName(directory);
    table->SetTableName(file);
    table->Open();
    table->SetIndexNr(1);
    return table;
}

TEST_F(OperationsDialogTest, LayoutsGoOutAndSelectionDefinitionsComeIn)
{
    const QString other = m_dir.path() + u"/elders/"_s;
    ASSERT_TRUE(QDir().mkpath(other));
    CopyTableFiles(m_data, other, u"FORMLR"_s);
    CopyTableFiles(m_data, other, u"SELDEF"_s);
    // Added after the copying, so FACTUUR exists only in the tool's own directory and can reach
    // the other one only through Save.
    plonix::testing::AddDataRecord(u"FORMLR"_s, { { 1, u"FACTUUR"_s }, { 2, u"PDF"_s }, { 3, u"Factuur"_s } });

    // Code 9: the file must be a layout table, the layout must be ours.
    TDoener *out = Open(9);
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(Leave(out, 1, other + u"SELDEF.DBF"_s));
    // The blank in front shows that the row accepts a path with surrounding blanks.
    EXPECT_TRUE(Leave(out, 1, u" "_s + other + u"FORMLR.DBF"_s));
    EXPECT_FALSE(Leave(out, 2, u"ONBEKEND  ALG"_s));
    // The row holds both key fields in one text: the name filled to ten, then the kind. FACTUUR
    // therefore has three blanks before PDF.
    EXPECT_TRUE(Leave(out, 2, u"FACTUUR   PDF"_s));
    EXPECT_EQ(out->GetFieldDescription(2), u"Factuur"_s);
    m_interaction->AddAnswers({ kChoiceFirst });
    out->Save();
    {
        auto copied = OpenIn(other, u"FORMLR.DBF"_s);
        const QString key[2] = { u"FACTUUR   "_s, u"PDF"_s };
        ASSERT_TRUE(copied->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
        EXPECT_EQ(copied->GetFieldText(3).trimmed(), u"Factuur"_s);
    }
    EXPECT_TRUE(m_interaction->MessageTexts().contains(u"Formulier-LayOut  FACTUUR   -PDF  Gekopieerd"_s));
    EXPECT_TRUE(IsOpen(out));

    // Code 11: an empty target row takes the source's number.
    {
        auto source = OpenIn(other, u"SELDEF.DBF"_s);
        source->Append();
        source->SetFieldText(1, u"D"_s);
        // The number is turned into its stored form by SelectionCode; the dialog row takes the
        // plain "4".
        source->SetFieldText(2, SelectionCode(*source, u"4"_s));
        source->SetFieldText(4, u"Van elders"_s);
        source->Post();
    }
    TDoener *in = Open(11);
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(Leave(in, 1, other + u"SELDEF.DBF"_s));
    // Number 5 is not in the source table, so the row refuses it; 4 was just added there.
    EXPECT_FALSE(Leave(in, 2, u"5"_s));
    EXPECT_TRUE(Leave(in, 2, u"4"_s));
    EXPECT_EQ(in->GetFieldDescription(2), u"Van elders"_s);
    // Row 3 was never filled in by the test: leaving row 2 copied the number into it.
    EXPECT_EQ(in->RowText(3).trimmed(), u"4"_s);
    m_interaction->AddAnswers({ kChoiceFirst });
    in->Save();
    FlushEvents();
    {
        auto own = OpenIn(m_data, u"SELDEF.DBF"_s);
        ASSERT_TRUE(FindSelectionHeader(*own, u"4"_s));
        EXPECT_EQ(own->GetFieldText(4).trimmed(), u"Van elders"_s);
    }
    EXPECT_EQ(m_interaction->UnansweredQuestions(), 0);
}

// Tab in the key rows of the copies opens the record search on the table
// the record is taken from; the chosen record fills the row.
TEST_F(OperationsDialogTest, TheKeyRowsOfTheCopiesSearchTheTableTheRecordComesFrom)
{
    const QString other = m_dir.path() + u"/elders/"_s;
    ASSERT_TRUE(QDir().mkpath(other));
    CopyTableFiles(m_data, other, u"FORMLR"_s);
    CopyTableFiles(m_data, other, u"SELDEF"_s);
    // Each directory gets a record the other lacks: EIGEN here and ELDERS there, and further on
    // selections 7 and 4. A search on the wrong table would then show up in the chosen text.
    plonix::testing::AddDataRecord(u"FORMLR"_s, { { 1, u"EIGEN"_s }, { 2, u"ALG"_s }, { 3, u"Eigen lijst"_s } });
    {
        auto layouts = OpenIn(other, u"FORMLR.DBF"_s);
        layouts->Append();
        layouts->SetFieldText(1, u"ELDERS"_s);
        layouts->SetFieldText(2, u"ALG"_s);
        layouts->SetFieldText(3, u"Lijst van elders"_s);
        layouts->Post();
        auto source = OpenIn(other, u"SELDEF.DBF"_s);
        for (const char *kind : { "D", "M" }) {
            source->Append();
            source->SetFieldText(1, QString::fromLatin1(kind));
            source->SetFieldText(2, SelectionCode(*source, u"4"_s));
            source->SetFieldText(4, u"Van elders"_s);
            source->Post();
        }
    }
    {
        auto own = OpenIn(m_data, u"SELDEF.DBF"_s);
        own->Append();
        own->SetFieldText(1, u"D"_s);
        own->SetFieldText(2, SelectionCode(*own, u"7"_s));
        own->SetFieldText(4, u"Eigen"_s);
        own->Post();
    }
    // Code 9 takes the layout from the tool's own directory and code 10 from the other one. Code
    // 11 appears twice, because its row 2 searches the source table and its row 3 the tool's own.
    const struct {
        int code;
        QString file;
        int row;
        QString directory;
        QString chosen;
        QString description;
    } cases[] = {
        { 9, other + u"FORMLR.DBF"_s, 2, m_data, u"EIGEN     ALG"_s, u"Eigen lijst"_s },
        { 10, other + u"FORMLR.DBF"_s, 2, other, u"ELDERS    ALG"_s, u"Lijst van elders"_s },
        { 11, other + u"SELDEF.DBF"_s, 2, other, u"4"_s, u"Van elders"_s },
        { 11, other + u"SELDEF.DBF"_s, 3, m_data, u"7"_s, u"Eigen"_s },
    };
    for (const auto &c : cases) {
        TDoener *worker = Open(c.code);
        ASSERT_NE(worker, nullptr) << c.code;
        EXPECT_TRUE(Leave(worker, 1, c.file)) << c.code;
        ASSERT_TRUE(worker->FieldSearch(c.row, 1)) << c.code << " row " << c.row;
        QPointer<TAlgChldVen> window = worker->Helper;
        ASSERT_FALSE(window.isNull()) << c.code;
        auto *search = dynamic_cast<TRcdZkr *>(window->Werker);
        ASSERT_NE(search, nullptr) << c.code;
        ASSERT_NE(search->Table(), nullptr);
        // Both paths are cleaned first, so that a slash at the end or a doubled one does not spoil
        // the comparison.
        EXPECT_TRUE(QDir::cleanPath(search->Table()->FilePath()).startsWith(QDir::cleanPath(c.directory)))
            << c.code << " " << search->Table()->FilePath().toStdString();
        // The tool's own tables are where they were before the search.
        EXPECT_EQ(DataDirectory, m_data);
        // The first record the search lists is the one to choose.
        search->Choose();
        FlushEvents();
        EXPECT_EQ(worker->RowText(c.row).trimmed(), c.chosen) << c.code << " row " << c.row;
        EXPECT_EQ(worker->GetFieldDescription(c.row), c.description) << c.code << " row " << c.row;
        // Choosing a record ends the search; its window may be deleted already or still be on its
        // way out, and both are right.
        EXPECT_TRUE(window.isNull() || window->IsClosing()) << c.code;
        worker->Venster->close();
        FlushEvents();
    }
}

} // namespace
