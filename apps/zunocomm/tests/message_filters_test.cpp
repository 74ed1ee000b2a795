/*
 * Tests how filter rows are stored per company in BERFLTR.DBF, how a window that loads them keeps
 * other windows out, and how the text of a sound cell is checked. A save replaces the rows of its
 * own company and numbers them again from 1. The stored rows are read back with Python's dbfread
 * instead of the program's own table code, so a mistake that its writer and reader share would
 * still show.
 */
#include "apps/zunocomm/message_filters.h"
#include "apps/zunocomm/tests/zunocomm_test_support.h"

#include "core/tables/locks_counters.h"

#include <QProcess>

using namespace zunocomm;

namespace {

TFilterRow Row(const QString &subject, const QString &folder = QString(), const QString &sound = QString())
{
    TFilterRow row;
    row.subject = subject;
    row.folder = folder;
    row.sound = sound;
    return row;
}

// company|sequence|subject per stored record, read by an independent reader.
QString StoredRows(const QString &dataDir)
{
    // Records with a blank company number are skipped. The rest is sorted by company and sequence,
    // so the result does not depend on the place of a record in the file.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import dbfread,sys\n"
                                 "rows = [r for r in dbfread.DBF(sys.argv[1]) if r['BFBEDRNR'].strip()]\n"
                                 "rows.sort(key=lambda r: (r['BFBEDRNR'], r['BFVOLGNR']))\n"
                                 "print(';'.join('%s|%s|%s' % (r['BFBEDRNR'].strip(), r['BFVOLGNR'].strip(), r['BFONDERWRP'].strip()) for r in rows))"),
                  dataDir + QStringLiteral("BERFLTR.DBF")});
    python.waitForFinished(30000);
    // Python's error text is added to the result, so a failed read cannot pass for an empty table
    // and the reason stands in the test output.
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed() + QString::fromUtf8(python.readAllStandardError());
}

}  // namespace

class ZunoCommFilterTest : public ZunoCommDataTest {};

TEST_F(ZunoCommFilterTest, SaveRenumbersAndDropsEmptyRows)
{
    ASSERT_TRUE(SaveMessageFilterRows(QStringLiteral("1"), {Row(QStringLiteral("a")), Row(QStringLiteral("b")),
                                                            Row(QStringLiteral("c")), Row(QStringLiteral("d"))}));
    // The row of company 2 is there to show that saving and deleting for company 1 leaves it
    // alone.
    ASSERT_TRUE(SaveMessageFilterRows(QStringLiteral("2"), {Row(QStringLiteral("ander"))}));
    EXPECT_EQ(StoredRows(m_dataDir), QStringLiteral("1|1|a;1|2|b;1|3|c;1|4|d;2|1|ander"));
    // The middle one of four deleted, and a row with only a folder.
    ASSERT_TRUE(SaveMessageFilterRows(QStringLiteral("1"), {Row(QStringLiteral("a")), Row(QString(), QStringLiteral("/map/")),
                                                            Row(QStringLiteral("c")), Row(QStringLiteral("d"))}));
    // The row with only a folder is dropped and the numbers close up: c goes from 3 to 2, d from 4
    // to 3, and no old fourth row stays behind.
    EXPECT_EQ(StoredRows(m_dataDir), QStringLiteral("1|1|a;1|2|c;1|3|d;2|1|ander"));
    // A sound switch alone keeps a row.
    ASSERT_TRUE(SaveMessageFilterRows(QStringLiteral("1"), {Row(QString(), QString(), QStringLiteral("J"))}));
    EXPECT_EQ(StoredRows(m_dataDir), QStringLiteral("1|1|;2|1|ander"));
    ASSERT_TRUE(DeleteMessageFilterRows(QStringLiteral("1")));
    EXPECT_EQ(StoredRows(m_dataDir), QStringLiteral("2|1|ander"));
}

TEST_F(ZunoCommFilterTest, RowsOfAnotherWindowAreNotLoaded)
{
    ASSERT_TRUE(SaveMessageFilterRows(QStringLiteral("1"), {Row(QStringLiteral("a")), Row(QStringLiteral("b"))}));
    // Two ids play two windows of the program; the lock belongs to the id, not to the process.
    const int mine = NewLockWindowId();
    const int other = NewLockWindowId();
    std::vector<TFilterRow> rows;
    ASSERT_TRUE(LoadMessageFilterRows(mine, QStringLiteral("1"), rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].subject.trimmed(), QStringLiteral("b"));
    EXPECT_FALSE(LoadMessageFilterRows(other, QStringLiteral("1"), rows));
    // The vector still held the two rows of the load before, so a refused load has to empty it.
    EXPECT_TRUE(rows.empty());
    // Loading another company moves this window's lock.
    ASSERT_TRUE(LoadMessageFilterRows(mine, QStringLiteral("2"), rows));
    EXPECT_TRUE(LoadMessageFilterRows(other, QStringLiteral("1"), rows));
    // Both ids give up their locks at the end, so that none is left for a test that runs later in
    // the same process.
    LockTableItem(mine, QString(), kLockReleaseAll, false);
    LockTableItem(other, QString(), kLockReleaseAll, false);
}

TEST(ZunoCommFilterCells, SoundSwitch)
{
    struct Case {
        const char *text;
        const char *stored;
        bool valid;
    };
    // "Nee" is shortened to "N". An empty cell and the wrong "x" both give empty text, so only the
    // flag tells them apart.
    for (const Case &c : {Case{"", "", true}, Case{"J", "J", true}, Case{"Nee", "N", true}, Case{"x", "", false}}) {
        bool valid = false;
        EXPECT_EQ(CheckSoundCell(QString::fromLatin1(c.text), valid), QString::fromLatin1(c.stored)) << c.text;
        EXPECT_EQ(valid, c.valid) << c.text;
    }
}
