// Our files read by other dBASE readers, and theirs by ours: python3-dbfread
// reads what we write, python3-dbf writes what we read (and we write into
// its dBASE III table in its memo format). Skipped when Python or the module
// is missing.

#include "platform/dbase/table.h"

#include "testing/data_directory.h"
#include "testing/required_tool.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

using namespace plonix::dbase;
using plonix::testing::TempDataDirectory;

namespace {

// An empty string means no interpreter was found: findExecutable returns one when the search path
// has no python3, and RunPython turns it into an error.
QString Python()
{
    // The system interpreter carries the Debian modules.
    if (QFile::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Runs the script through "-c", so args start at sys.argv[1]. On false, *error holds the reason.
// *out is replaced once the process has ended, also when its exit code is not 0, and stays as it
// was when there is no interpreter or the wait fails.
bool RunPython(const QString &script, const QStringList &args, QByteArray *out, QString *error)
{
    const QString python = Python();
    if (python.isEmpty()) {
        *error = QStringLiteral("no python3");
        return false;
    }
    QProcess process;
    process.start(python, QStringList{QStringLiteral("-c"), script} + args);
    // A process that could not be started also ends up here, as waitForFinished returns false for
    // it too. One still running after 60 seconds is killed when the QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        *error = QStringLiteral("python3 did not finish");
        return false;
    }
    *out = process.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a crash is checked for first. An
    // uncaught Python exception exits with 1, and its traceback becomes the error text.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    return true;
}

// A failed import raises and ends Python with a non-zero code, so a missing module and a missing
// interpreter both answer false. The output and the reason are dropped, since the caller skips on
// either.
bool HasModule(const char *module)
{
    QByteArray out;
    QString error;
    return RunPython(QStringLiteral("import %1").arg(QLatin1String(module)), {}, &out, &error);
}

const char *kDbfreadDump = R"PY(
import sys, json, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')
rows = []
for r in t:
    row = {}
    for k, v in r.items():
        if isinstance(v, bytes):
            v = v.hex()
        elif v is not None and not isinstance(v, (str, int, float, bool)):
            v = str(v)
        row[k] = v
    rows.append(row)
print(json.dumps({'version': t.header.dbversion, 'language': t.header.language_driver,
                  'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields], 'rows': rows}))
)PY";

}  // namespace

// Writes three records through one handle, deletes the second, rewrites the memo of the first, and
// then compares what dbfread finds with the values that were set.
TEST(DbfCompat, DbfreadReadsTheTablesAndMemosWeWrite)
{
    PLONIX_REQUIRE_TOOL(HasModule("dbfread"), "python3-dbfread");
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("KLANTEN.DBF"));
    TableDefinition def;
    // STUKS is given no width: the dump has to show that Create turned the length 0 of this N
    // field into 20 with 4 decimals.
    def.fields = {
        {QStringLiteral("NAAM"), 'C', 20, 0},      {QStringLiteral("BEDRAG"), 'N', 10, 2},
        {QStringLiteral("STUKS"), 'N', 0, 0},      {QStringLiteral("DATUM"), 'D', 8, 0},
        {QStringLiteral("ACTIEF"), 'L', 1, 0},     {QStringLiteral("NOTITIE"), 'M', 10, 0},
        {QStringLiteral("FOTO"), 'B', 10, 0},
    };
    DbfTable::Create(path, def);
    // 9 characters times 200 is 1800, one byte each in cp1252. The euro sign is not in Latin-1, so
    // text stored in that encoding would not come back equal.
    const QString longMemo = QStringLiteral("regel \u00E9\u20AC\n").repeated(200);
    // Starts with a zero byte and holds values above 7F: handled as zero-terminated text, the blob
    // would come back empty.
    const QByteArray blob = QByteArray::fromHex("00ff10d8ffe0204a464946");
    {
        // The handle lives in its own block, so it is gone before Python opens the file.
        auto table = DbfTable::Open(path, OpenMode::Shared);
        table->Append();
        table->SetString(0, QStringLiteral("Caf\u00E9 \u20AC Bloem"));
        table->SetDouble(1, -12.5);
        table->SetDouble(2, 7);
        table->SetDate(3, QDate(2023, 12, 31));
        table->SetBool(4, true);
        table->SetMemoText(5, QStringLiteral("korte memo"));
        table->SetMemo(6, blob);
        table->Post();
        table->Append();
        table->SetString(0, QStringLiteral("Verwijderd"));
        table->Post();
        // Post leaves the handle on the record just appended, so this marks "Verwijderd" and not a
        // neighbour.
        table->Delete();
        table->Append();
        table->SetString(0, QStringLiteral("Lang"));
        table->SetMemoText(5, longMemo);
        table->SetBool(4, false);
        table->Post();
        // Rewritten in place, then grown: the reader must see the newest text.
        table->First();
        table->Edit();
        // The memo goes from 10 to 11 characters. FOTO is not set in this edit, and its check
        // below shows that the blob survives the rewrite.
        table->SetMemoText(5, QStringLiteral("nieuwe memo"));
        table->Post();
    }

    QByteArray out;
    QString error;
    ASSERT_TRUE(RunPython(QString::fromLatin1(kDbfreadDump), {path}, &out, &error)) << error.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(out).object();
    // If the output were not valid JSON, doc would be empty and toInt would give 0, so the test
    // fails here.
    EXPECT_EQ(doc.value(QStringLiteral("version")).toInt(), 0x8B);
    EXPECT_EQ(doc.value(QStringLiteral("language")).toInt(), 0x58);
    const QJsonArray fields = doc.value(QStringLiteral("fields")).toArray();
    ASSERT_EQ(fields.size(), 7);
    // Each entry is name, type, length, decimals: these two lines read the length and the decimals
    // of STUKS.
    EXPECT_EQ(fields[2].toArray()[2].toInt(), 20);
    EXPECT_EQ(fields[2].toArray()[3].toInt(), 4);
    const QJsonArray rows = doc.value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), 2);  // the deleted record is skipped
    const QJsonObject first = rows[0].toObject();
    EXPECT_EQ(first.value(QStringLiteral("NAAM")).toString(), QStringLiteral("Caf\u00E9 \u20AC Bloem"));
    EXPECT_DOUBLE_EQ(first.value(QStringLiteral("BEDRAG")).toDouble(), -12.5);
    EXPECT_DOUBLE_EQ(first.value(QStringLiteral("STUKS")).toDouble(), 7.0);
    EXPECT_EQ(first.value(QStringLiteral("DATUM")).toString(), QStringLiteral("2023-12-31"));
    EXPECT_TRUE(first.value(QStringLiteral("ACTIEF")).toBool());
    EXPECT_EQ(first.value(QStringLiteral("NOTITIE")).toString(), QStringLiteral("nieuwe memo"));
    EXPECT_EQ(first.value(QStringLiteral("FOTO")).toString(), QString::fromLatin1(blob.toHex()));
    const QJsonObject second = rows[1].toObject();
    EXPECT_EQ(second.value(QStringLiteral("NAAM")).toString(), QStringLiteral("Lang"));
    EXPECT_EQ(second.value(QStringLiteral("NOTITIE")).toString(), longMemo);
    EXPECT_FALSE(second.value(QStringLiteral("ACTIEF")).toBool());
    // BEDRAG and DATUM were not set in this record and must read as blank, not as 0 or some date.
    // A key missing from the row would fail as well, because an undefined value is not null.
    EXPECT_TRUE(second.value(QStringLiteral("BEDRAG")).isNull());
    EXPECT_TRUE(second.value(QStringLiteral("DATUM")).isNull());
}

// A memo edited every day (a note, a day's figures) by a program that opens
// the table exclusively for each change: the new text goes back into the
// memo's own blocks when it fits them (also those it gave up when it was
// shorter), so the memo file keeps its size; what another dBASE reader finds
// is the text of the last day.
TEST(DbfCompat, AMemoEditedEveryDayKeepsTheMemoFileItsSize)
{
    {
        const OpenMode mode = OpenMode::Exclusive;
        TempDataDirectory dir;
        const QString path = dir.FilePath(QStringLiteral("DAGEN.DBF"));
        TableDefinition def;
        def.fields = {{QStringLiteral("NAAM"), 'C', 10, 0},
                      {QStringLiteral("DAG"), 'N', 4, 0},
                      {QStringLiteral("NOTITIE"), 'M', 10, 0}};
        // The daily edit finds its record through this tag.
        def.indexes = {{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}};
        DbfTable::Create(path, def);
        // Three records; the middle one's note takes two blocks of 512 bytes.
        {
            auto table = DbfTable::Open(path, mode);
            for (int i = 1; i <= 3; ++i) {
                table->Append();
                table->SetString(0, QStringLiteral("KAS%1").arg(i));
                table->SetDouble(1, 0);
                // "begin 2 " is 8 characters, so the middle note has 800 and the other two 80
                // each.
                table->SetMemoText(2, QStringLiteral("begin %1 ").arg(i).repeated(i == 2 ? 100 : 10));
                table->Post();
            }
            table->Close();
        }
        const QString memoPath = DbfTable::MemoPathFor(path);
        const qint64 sizeBefore = QFile(memoPath).size();
        // QFile gives size 0 for a file that does not exist; without this check the comparison
        // after the loop could hold with no memo file at all.
        ASSERT_GT(sizeBefore, 0);
        QString last;
        // Each day has a fresh handle, so blocks given up on a short day must be found again from
        // what is in the files, not from the memory of an earlier handle.
        for (int day = 1; day <= 40; ++day) {
            auto table = DbfTable::Open(path, mode);
            table->SelectIndex(0);
            ASSERT_TRUE(table->SeekExact(QStringLiteral("KAS2")));
            // Between 1 and 13 repeats of 70 characters: one block or two.
            last = QStringLiteral("dag %1, kas geteld, %2 emmers rozen en %3 potten; ")
                       .arg(day, 4, 10, QLatin1Char('0'))
                       .arg(day * 7 % 100, 3)
                       .arg(day * 3 % 100, 3)
                       .repeated(1 + day % 13);
            table->Edit();
            table->SetDouble(1, day);
            table->SetMemoText(2, last);
            table->Post();
            table->Close();
        }
        EXPECT_EQ(QFile(memoPath).size(), sizeBefore) << "the memo file grew with the daily edits";
        {
            auto table = DbfTable::Open(path, OpenMode::ReadOnly);
            ASSERT_TRUE(table->GoTo(2));
            EXPECT_EQ(table->GetMemoText(2), last);
            EXPECT_EQ(table->GetString(1), QStringLiteral("40"));
            // The neighbours were not edited: a note written outside its own blocks could show up
            // in their text.
            for (uint32_t recno : {1u, 3u}) {
                ASSERT_TRUE(table->GoTo(recno));
                EXPECT_EQ(table->GetMemoText(2), QStringLiteral("begin %1 ").arg(recno).repeated(10));
            }
        }
        // Required this late so that the checks with our own reader also run where Python is
        // missing.
        PLONIX_REQUIRE_TOOL(HasModule("dbfread"), "python3-dbfread");
        QByteArray out;
        QString error;
        ASSERT_TRUE(RunPython(QString::fromLatin1(kDbfreadDump), {path}, &out, &error)) << error.toStdString();
        const QJsonArray rows = QJsonDocument::fromJson(out).object().value(QStringLiteral("rows")).toArray();
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[1].toObject().value(QStringLiteral("NOTITIE")).toString(), last);
        EXPECT_EQ(rows[0].toObject().value(QStringLiteral("NOTITIE")).toString(),
                  QStringLiteral("begin 1 ").repeated(10));
        EXPECT_EQ(rows[2].toObject().value(QStringLiteral("NOTITIE")).toString(),
                  QStringLiteral("begin 3 ").repeated(10));
    }
}

// Goes both ways: python-dbf makes the table, our engine reads it and changes it, and dbfread then
// reads the result, including a memo we left alone.
TEST(DbfCompat, TablesWrittenByPythonDbfOpenInOurs)
{
    PLONIX_REQUIRE_TOOL(HasModule("dbf") && HasModule("dbfread"), "python3-dbf and python3-dbfread");
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("python.dbf"));
    const char *kWrite = R"PY(
import sys, datetime, dbf
t = dbf.Table(sys.argv[1], 'NAAM C(20); BEDRAG N(10,2); DATUM D; ACTIEF L; NOTITIE M',
              dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('Tulp \u00e9', 12.5, datetime.date(2024, 5, 1), True, 'memo van python \u20ac'))
t.append(('Roos', -3.25, None, False, ''))
t.append(('Weg', 1, None, None, 'x' * 1200))
dbf.delete(t[2])
t.close()
)PY";
    QByteArray out;
    QString error;
    ASSERT_TRUE(RunPython(QString::fromLatin1(kWrite), {path}, &out, &error)) << error.toStdString();

    {
        auto table = DbfTable::Open(path, OpenMode::Shared);
        EXPECT_EQ(table->Version(), 0x83);
        EXPECT_EQ(table->Level(), 3);
        // The count includes the deleted record.
        EXPECT_EQ(table->RecordCount(), 3u);
        table->First();
        // The field is named NAAM in the file: the lookup by name ignores case.
        EXPECT_EQ(table->GetString(QStringLiteral("naam")), QStringLiteral("Tulp \u00E9"));
        EXPECT_DOUBLE_EQ(table->GetDouble(QStringLiteral("BEDRAG")), 12.5);
        EXPECT_EQ(table->GetDate(2), QDate(2024, 5, 1));
        EXPECT_TRUE(table->GetBool(3));
        EXPECT_EQ(table->GetMemoText(4), QStringLiteral("memo van python \u20AC"));
        ASSERT_TRUE(table->Next());
        EXPECT_EQ(table->GetString(0), QStringLiteral("Roos"));
        EXPECT_DOUBLE_EQ(table->GetDouble(1), -3.25);
        // python-dbf was given an empty string here, and an empty memo reads as null.
        EXPECT_TRUE(table->IsNull(4));
        EXPECT_FALSE(table->Next());  // the third is deleted
        // From here on the deleted record can be visited; its memo must still be readable in full.
        table->SetShowDeleted(true);
        ASSERT_TRUE(table->GoTo(3));
        EXPECT_TRUE(table->IsDeleted());
        EXPECT_EQ(table->GetMemoText(4), QString(1200, QLatin1Char('x')));

        // We write into its table in its own (dBASE III) memo format.
        table->GoTo(2);
        table->Edit();
        // Record 2 had an empty memo, so this gives it its first text.
        table->SetMemoText(4, QStringLiteral("door ons \u00E9"));
        table->Post();
        table->Append();
        table->SetString(0, QStringLiteral("Nieuw"));
        // 700 characters do not fit one block of 512 bytes, so our writing in this format is tried
        // across a block boundary.
        table->SetMemoText(4, QString(700, QLatin1Char('y')));
        table->Post();
    }
    ASSERT_TRUE(RunPython(QString::fromLatin1(kDbfreadDump), {path}, &out, &error)) << error.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(out).object().value(QStringLiteral("rows")).toArray();
    // The file now has four records, and dbfread leaves out the deleted third, so rows[2] is
    // record 4, the one we appended.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("NOTITIE")).toString(), QStringLiteral("memo van python \u20AC"));
    EXPECT_EQ(rows[1].toObject().value(QStringLiteral("NOTITIE")).toString(), QStringLiteral("door ons \u00E9"));
    EXPECT_EQ(rows[2].toObject().value(QStringLiteral("NAAM")).toString(), QStringLiteral("Nieuw"));
    EXPECT_EQ(rows[2].toObject().value(QStringLiteral("NOTITIE")).toString(), QString(700, QLatin1Char('y')));
}
