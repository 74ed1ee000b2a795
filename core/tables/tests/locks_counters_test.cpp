// The lock table and the counter table, inside one process and between two.

#include "core/tables/tests/table_test_support.h"

#include "core/general/file_functions.h"
#include "core/tables/counter_scope.h"
#include "core/tables/locks_counters.h"
#include "platform/dbase/dbf_io.h"
#include "platform/os/process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSysInfo>
#include <QtEndian>
#include <QThread>

#include <csignal>
#include <set>
#include <utility>

#include <unistd.h>

using namespace tables_test;

namespace {

// Checks that a lock item has one holder at a time and that a counter does not hand out a number
// twice, first within one process and then between processes. Counter numbers are taken one call
// at a time, under a TCounterScope that keeps the table open exclusively, or as held numbers that
// reach the file later. For the second half the program starts itself again: StartChild passes the
// task through the environment, the disabled Child test carries it out, and its answers come back
// in a text file. The retry deadline and the log path are shared by the whole process, so tests
// that change them put them back.
class LocksTest : public TablesTest {
protected:
    // Opens the file anew for each count. Records of released items still count, which is what
    // makes reuse visible in the test below.
    int LockRecords() {
        auto table = plonix::dbase::DbfTable::Open(LockTablePath());
        return int(table->RecordCount());
    }
};

TEST_F(LocksTest, AcquireReleaseAndPrefixRules) {
    const int w1 = 11;
    const int w2 = 12;
    EXPECT_TRUE(LockTableItem(w1, QStringLiteral("RELATIE:000123"), kLockAcquire, true));  // table made on demand
    EXPECT_TRUE(LockTableItem(w1, QStringLiteral("RELATIE:000123"), kLockAcquire, true));  // again: still ours
    EXPECT_EQ(LockRecords(), 1);
    EXPECT_FALSE(LockTableItem(w2, QStringLiteral("RELATIE:000123"), kLockAcquire, false));
    // A conflict does not need equal names: asking for "RELATIE:" would cover the held
    // "RELATIE:000123", so it is refused too.
    EXPECT_FALSE(LockTableItem(w2, QStringLiteral("RELATIE:"), kLockAcquire, false));  // a prefix of a held item
    EXPECT_TRUE(LockTableItem(w2, QStringLiteral("RELATIE:000124"), kLockAcquire, false));
    // The refusals above passed false as the last argument and so stayed silent;
    // BlockedItemMessages passes true and gets the message.
    EXPECT_TRUE(m_messages.empty());

    EXPECT_TRUE(LockTableItem(w1, QStringLiteral("AVBRF:1"), kLockAcquire, false));
    EXPECT_TRUE(LockTableItem(w1, QStringLiteral("AVBRF:2"), kLockAcquire, false));
    // Releases by prefix, and only for the window that asks: both AVBRF items of w1 go, so w2 can
    // take one of them on the next line.
    EXPECT_TRUE(LockTableItem(w1, QStringLiteral("AVBRF:"), kLockReleasePrefix, false));
    EXPECT_TRUE(LockTableItem(w2, QStringLiteral("AVBRF:1"), kLockAcquire, false));
    EXPECT_FALSE(LockTableItem(w2, QStringLiteral("RELATIE:000123"), kLockAcquire, false));  // w1's other item stays

    // With reuse the file has four records here, three held and one free. Releasing w1's last item
    // frees a second, and the two acquires of w2 fill both, so the count has to remain four.
    const int before = LockRecords();
    EXPECT_TRUE(LockTableItem(w1, QString(), kLockReleaseAll, false));
    EXPECT_TRUE(LockTableItem(w2, QStringLiteral("RELATIE:000123"), kLockAcquire, false));
    EXPECT_TRUE(LockTableItem(w2, QStringLiteral("X"), kLockAcquire, false));  // a freed record is reused
    EXPECT_EQ(LockRecords(), before);
    // Releasing one item by name makes it available to another window at once.
    EXPECT_TRUE(LockTableItem(w2, QStringLiteral("X"), kLockRelease, false));
    EXPECT_TRUE(LockTableItem(w1, QStringLiteral("X"), kLockAcquire, false));
}

TEST_F(LocksTest, BlockedItemMessages) {
    // Windows 1 and 2 belong to the same process and workstation, so the window number alone is
    // enough to make two different holders.
    ASSERT_TRUE(LockTableItem(1, QStringLiteral("BERICHT_VERWERKER"), kLockAcquire, true));
    EXPECT_FALSE(LockTableItem(2, QStringLiteral("BERICHT_VERWERKER"), kLockAcquire, true));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].kind, TableMessage::Kind::Glyph);
    EXPECT_EQ(m_messages[0].glyph, 3);
    EXPECT_EQ(m_messages[0].seconds, 60);
    EXPECT_EQ(m_messages[0].text, QStringLiteral("Druk op een toets om verder te gaan..."));
    ASSERT_EQ(m_messages[0].details.size(), 8);
    EXPECT_EQ(m_messages[0].details[0],
              QStringLiteral(" \"BERICHT_VERWERKER\"  IS OP DIT MOMENT GEBLOKKEERD VOOR BEWERKING !"));
    m_messages.clear();
    // The same refusal through LockWorkstationItem is worded as a single line, without the key
    // prompt and the eight detail lines.
    EXPECT_FALSE(LockWorkstationItem(2, QStringLiteral("BERICHT_VERWERKER"), kLockAcquire, true));
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral(" BERICHT_VERWERKER is op dit moment in Gebruik  !")});
}

TEST_F(LocksTest, LockTableHeldElsewhereIsReportedAfterTheDeadline) {
    // This first acquire also creates the lock table, which the exclusive open on the next line
    // needs.
    ASSERT_TRUE(LockTableItem(1, QStringLiteral("A"), kLockAcquire, false));
    auto holder = plonix::dbase::DbfTable::Open(LockTablePath(), plonix::dbase::OpenMode::Exclusive);
    // Shortened from 30 seconds so the refusal comes quickly. The normal value is restored below,
    // because the setting outlives this test.
    LocksCountersInternal::SetRetryDeadline(std::chrono::milliseconds(300));
    // Window 1 already holds the item, but with the table closed to it that cannot be established,
    // so the call fails instead of assuming it.
    EXPECT_FALSE(LockTableItem(1, QStringLiteral("A"), kLockAcquire, true));
    // Counters live in a table of their own, so a blocked lock table does not stop numbers from
    // being handed out.
    EXPECT_EQ(NextSequenceNumber(nullptr, QStringLiteral("X"), QStringLiteral("  0"), 2), QStringLiteral("  1"));
    holder.reset();
    LocksCountersInternal::SetRetryDeadline(std::chrono::seconds(30));
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("Kan bestand ") + DataDirectory +
                                          QStringLiteral("LOCKS Niet Benaderen !")});
}

TEST_F(LocksTest, DeleteLockTable) {
    EXPECT_TRUE(DeleteLockTable());  // no file: nothing to do
    ASSERT_TRUE(LockTableItem(1, QStringLiteral("A"), kLockAcquire, false));
    EXPECT_TRUE(QFile::exists(LockTablePath()));
    EXPECT_TRUE(DeleteLockTable());
    EXPECT_FALSE(QFile::exists(LockTablePath()));
}

TEST_F(LocksTest, HolderTextAndWindowIds) {
    WorkstationNumber = 12;
    // Three positions for the workstation and six for the window, both aligned right: " 12" and "
    // 345". Together that is nine, the width of STATWINH in the lock table.
    EXPECT_EQ(LockHolderText(345), QStringLiteral(" 12   345"));
    const int a = NewLockWindowId();
    const int b = NewLockWindowId();
    EXPECT_NE(a, b);
    EXPECT_GE(a, 1);
    // A window id has to fit the six positions that the holder text gives it.
    EXPECT_LE(b, 999999);
}

// One call on one counter. The template gives both the width of the answer and the lowest number;
// mode 1 peeks and mode 2 takes.
struct CounterCase {
    const char *label;
    const char *stored;  // empty: no counter yet
    const char *templ;
    int mode;
    const char *result;
    const char *storedAfter;  // empty: no counter afterwards
};

class CounterTest : public TablesTest, public ::testing::WithParamInterface<CounterCase> {
protected:
    // Reads the record through a separate open after the call, so it sees what was stored. A
    // missing record and an empty string are the same here, as in the case table.
    QString Stored(const QString &name) {
        auto table = OpenTable(QStringLiteral("VOLGNR"));
        table->SetIndexNr(1);
        const QString key[1] = {name};
        if (!table->FindKeyFields(key, TKeyFields{1, 1})) {
            return QString();
        }
        return table->GetFieldText(2).trimmed();
    }
};

TEST_P(CounterTest, TakesAndPeeks) {
    const CounterCase &c = GetParam();
    const QString name = QStringLiteral("DUMMYBRIEF");
    // An empty text means that no counter is created, which is not the same as a counter that
    // stands at 0.
    if (*c.stored != 0) {
        ASSERT_TRUE(SetSequenceNumber(nullptr, name, QString::fromLatin1(c.stored)));
    }
    EXPECT_EQ(NextSequenceNumber(nullptr, name, QString::fromLatin1(c.templ), c.mode), QString::fromLatin1(c.result))
        << c.label;
    EXPECT_EQ(Stored(name), QString::fromLatin1(c.storedAfter)) << c.label;
}

// "take the next" answers the stored 5 at width six and leaves 6. In "outgrown its width" the
// stored 1000000 has seven digits and the template six, so counting starts again at 1 and leaves
// 2. A stored 12 below the template's 500 is raised to 500 and leaves 501. A peek at a new counter
// answers 1 without creating a record, and an unknown mode answers nothing and changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CounterTest,
    ::testing::Values(CounterCase{"peek at a new counter", "", "  0", 1, "  1", ""},
                      CounterCase{"take from a new counter", "", "  0", 2, "  1", "2"},
                      CounterCase{"take the next", "5", "     0", 2, "     5", "6"},
                      CounterCase{"outgrown its width", "1000000", "     0", 2, "     1", "2"},
                      CounterCase{"template is the minimum", "12", "   500", 2, "   500", "501"},
                      CounterCase{"new counter at the minimum", "", "   500", 2, "   500", "501"},
                      CounterCase{"unknown mode", "5", "  0", 3, "", "5"}));

// Follows one counter and the order numbers through four saves. A number brought along is kept
// when it is free, and otherwise replaced from the counter.
TEST_F(LocksTest, CounterNumbersZeroPaddedAndRecordNumbering) {
    auto orders = OpenTable(QStringLiteral("ORDER"));
    ASSERT_TRUE(SetSequenceNumber(nullptr, QStringLiteral("ORDER"), QStringLiteral("20")));
    const TKeyFields key{1, 1};
    TStrList list = FieldList({"000012", "R1"});
    orders->SaveListWithSequenceNumber(list, 2, 1, key);  // below the counter and free: kept
    EXPECT_EQ(orders->GetFieldText(1), QStringLiteral("000012"));
    list = FieldList({"000012", "R2"});
    orders->SaveListWithSequenceNumber(list, 2, 1, key);  // taken: the counter's number, zero-padded
    // The number finally used is written back into the caller's list, so the caller learns that 12
    // became 20.
    EXPECT_EQ(list.Get(1), QStringLiteral("000020"));
    list = FieldList({"000025", "R3"});
    // 25 is free and lies above the counter, which stood at 21. It is kept, and the counter moves
    // past it to 26, as the peek shows. That peek is padded with blanks: the zeros of the template
    // set only the width.
    orders->SaveListWithSequenceNumber(list, 2, 1, key);
    EXPECT_EQ(list.Get(1), QStringLiteral("000025"));
    EXPECT_EQ(NextSequenceNumber(nullptr, QStringLiteral("ORDER"), QStringLiteral("000000"), 1),
              QStringLiteral("    26"));
    // A counter that came round again skips the numbers in use.
    ASSERT_TRUE(SetSequenceNumber(nullptr, QStringLiteral("ORDER"), QStringLiteral("20")));
    list = FieldList({"000020", "R4"});
    // Order 20 exists, so the requested number is refused, and so is the counter's own 20. The
    // next free number is 21.
    orders->SaveListWithSequenceNumber(list, 2, 1, key);
    EXPECT_EQ(list.Get(1), QStringLiteral("000021"));
}

// One step on a counter: take (mode 2), peek (mode 1) or set, and what it
// must answer ("ok" for a set that was stored).
struct CounterStep {
    // The kind decides what text means in a step: a template for Take and Peek, the new number for
    // Set.
    enum Kind { Take, Peek, Set } kind;
    const char *name;
    const char *text;  // the template, or the number that is set
    const char *answer;
};

// Played in order, FAX goes 1, 2, is peeked at 3, set to 10, and then gives 10 and 11, so 12 is
// stored. FOTO gives 500 and 501 and is peeked at 502. The two counters alternate on purpose, to
// show that they do not disturb each other. Tests that use this list check 12 and 502 at the end,
// so a changed step means changed end values there as well.
const CounterStep kCounterSteps[] = {
    {CounterStep::Take, "FAX", "   0", "   1"},  // a new counter
    {CounterStep::Take, "FAX", "   0", "   2"},
    {CounterStep::Take, "FOTO", " 500", " 500"},  // a second new counter, at its template
    {CounterStep::Peek, "FAX", "   0", "   3"},
    {CounterStep::Set, "FAX", "10", "ok"},
    {CounterStep::Take, "FAX", "   0", "  10"},
    {CounterStep::Take, "FOTO", " 500", " 501"},
    {CounterStep::Peek, "FOTO", " 500", " 502"},
    {CounterStep::Take, "FAX", "  0", " 11"},  // another width
};

class CounterScopeTest : public TablesTest {
protected:
    // Needs an open of its own, so it serves for the time after a scope; while a scope holds the
    // table, OnFile is used.
    QString Stored(const QString &name) {
        auto table = OpenTable(QStringLiteral("VOLGNR"));
        table->SetIndexNr(1);
        const QString key[1] = {name};
        return table->FindKeyFields(key, TKeyFields{1, 1}) ? table->GetFieldText(2).trimmed() : QString();
    }
    // The steps on counters whose names end in the suffix, with the answers;
    // the takes held ones when asked.
    QStringList RunSteps(const QString &suffix, bool held = false) {
        // The suffix gives every run counters that do not exist yet, which is why the same
        // expected answers fit each run. With held set, only the takes change; peeks and sets
        // remain ordinary calls.
        QStringList answers;
        for (const CounterStep &step : kCounterSteps) {
            const QString name = QString::fromLatin1(step.name) + suffix;
            const QString text = QString::fromLatin1(step.text);
            if (step.kind == CounterStep::Set) {
                answers << (SetSequenceNumber(nullptr, name, text) ? QStringLiteral("ok") : QStringLiteral("refused"));
            } else if (step.kind == CounterStep::Take && held) {
                answers << TakeHeldSequenceNumber(nullptr, name, text);
            } else {
                answers << NextSequenceNumber(nullptr, name, text, step.kind == CounterStep::Take ? 2 : 1);
            }
        }
        return answers;
    }
    // The counter's next number as the file holds it, read past the table
    // (which a scope holds exclusively); empty when it has no record.
    QString OnFile(const QString &name) {
        QFile file(m_dir.FilePath(QStringLiteral("VOLGNR.DBF")));
        if (!file.open(QIODevice::ReadOnly)) {
            return QStringLiteral("no file");
        }
        const QByteArray bytes = file.readAll();
        // The three header values below end at byte 12. The two failure texts differ from the
        // empty answer, so an unreadable file is not taken for a missing counter.
        if (bytes.size() < 12) {
            return QStringLiteral("no header");
        }
        // A DBF header keeps the record count in four bytes at offset 4, the header length in two
        // at 8 and the record length in two at 10, low byte first on any machine.
        const quint32 count = qFromLittleEndian<quint32>(bytes.constData() + 4);
        const int headerLength = qFromLittleEndian<quint16>(bytes.constData() + 8);
        const int recordLength = qFromLittleEndian<quint16>(bytes.constData() + 10);
        // The deletion flag, the name (30), the next number (10).
        for (quint32 i = 0; i < count; ++i) {
            const qsizetype at = headerLength + qsizetype(i) * recordLength;
            // One flag byte, 30 for the name and 10 for the number make 41. A last record that is
            // not completely on file ends the search instead of being read past the end.
            if (at + 41 > bytes.size()) {
                break;
            }
            if (bytes.mid(at + 1, 30).trimmed() == name.toLatin1()) {
                return QString::fromLatin1(bytes.mid(at + 31, 10).trimmed());
            }
        }
        return QString();
    }
    // A held number of "FAX" and a number taken (mode 2), without their
    // padding.
    static QString TakeHeld() {
        return TakeHeldSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("000000")).trimmed();
    }
    static QString Take() {
        return NextSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("000000"), 2).trimmed();
    }
    // The next write of a table file fails, as on a full disk.
    void FailNextWrite() {
        // Arms one failure. The hook clears the flag before it throws, so the write after it
        // succeeds and the recovery can be tested without removing the hook.
        m_failWrite = true;
        plonix::dbase::SetWriteHookForTesting([this] {
            if (std::exchange(m_failWrite, false)) {
                throw plonix::dbase::DbaseError(plonix::dbase::ErrorCode::IoError, QStringLiteral("VOLGNR"),
                                                QStringLiteral("the test's failing write"));
            }
        });
    }
    void TearDown() override {
        // The hook refers to this fixture, so it has to go before the object does, also when a
        // test stops halfway.
        plonix::dbase::SetWriteHookForTesting({});
        TablesTest::TearDown();
    }
    bool m_failWrite = false;
    // The probe asks for exclusive access, so a single other open handle is enough to refuse it.
    // The table it opens is dropped in the same statement and does not get in the way of the test.
    bool OthersCanOpenTheCounterTable() {
        try {
            plonix::dbase::DbfTable::Open(m_dir.FilePath(QStringLiteral("VOLGNR.DBF")),
                                          plonix::dbase::OpenMode::Exclusive);
            return true;
        } catch (const plonix::dbase::DbaseError &) {
            return false;
        }
    }
};

TEST_F(CounterScopeTest, AScopeHandsOutTheNumbersOfSeparateCallsAndHoldsTheTableExclusively) {
    QStringList expected;
    for (const CounterStep &step : kCounterSteps) {
        expected << QString::fromLatin1(step.answer);
    }
    EXPECT_EQ(RunSteps(QStringLiteral("1")), expected) << "separate calls";
    {
        TCounterScope scope;
        // Creating a scope opens nothing; the table is taken with the first number. Until then
        // other programs keep their access.
        EXPECT_FALSE(TCounterScope::TableHeld()) << "no number asked for yet";
        EXPECT_TRUE(OthersCanOpenTheCounterTable());
        EXPECT_EQ(RunSteps(QStringLiteral("2")), expected) << "under a scope";
        EXPECT_TRUE(TCounterScope::TableHeld());
        EXPECT_FALSE(OthersCanOpenTheCounterTable()) << "the scope holds the table exclusively";
        // Stored before the scope ends: read without the table's own handle.
        QFile file(m_dir.FilePath(QStringLiteral("VOLGNR.DBF")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.contains("FAX2")) << "the new counter's record is on file";
        EXPECT_TRUE(bytes.contains("FOTO2")) << "the new counter's record is on file";
        // The header count below is read from bytes 4 to 7, so at least eight must be there.
        ASSERT_GE(bytes.size(), 8);
        // FAX1 and FOTO1 come from the separate calls, FAX2 and FOTO2 from the scope.
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), 4u) << "the header counts the four counters";
    }
    EXPECT_FALSE(TCounterScope::TableHeld());
    EXPECT_TRUE(OthersCanOpenTheCounterTable()) << "the scope's end closes the table";
    // Both runs have to end with the same stored values, not only give the same answers along the
    // way.
    for (const char *suffix : {"1", "2"}) {
        EXPECT_EQ(Stored(QStringLiteral("FAX") + QLatin1String(suffix)), QStringLiteral("12")) << suffix;
        EXPECT_EQ(Stored(QStringLiteral("FOTO") + QLatin1String(suffix)), QStringLiteral("502")) << suffix;
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(CounterScopeTest, HoldingTheTableUnderAScopeAndNestedScopes) {
    // If the scope did not let go of the table, the calls below would wait for it; a short
    // deadline turns that into a quick failure.
    LocksCountersInternal::SetRetryDeadline(std::chrono::milliseconds(300));
    {
        TCounterScope scope;
        EXPECT_EQ(NextSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("  0"), 2), QStringLiteral("  1"));
        ASSERT_TRUE(TCounterScope::TableHeld());
        {
            // A caller that holds the table itself gets it: the scope lets go.
            std::unique_ptr<TDbfTb> own = HoldCounterTable(nullptr);
            EXPECT_TRUE(own != nullptr);
            // The caller's table and the scope's cannot both be open. The caller's goes at the end
            // of this block, before the inner scope asks for a number.
            EXPECT_FALSE(TCounterScope::TableHeld());
        }
        {
            // Takes 2 through the table that the scopes share. The end of the inner scope must not
            // close it, since the outer one is still alive.
            TCounterScope inner;
            EXPECT_EQ(NextSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("  0"), 2),
                      QStringLiteral("  2"));
        }
        EXPECT_TRUE(TCounterScope::TableHeld()) << "the outer scope keeps the table";
        // Release gives up the table but not the scope: the next take opens it again and continues
        // with 3.
        TCounterScope::Release();
        EXPECT_FALSE(TCounterScope::TableHeld());
        EXPECT_TRUE(OthersCanOpenTheCounterTable());
        EXPECT_EQ(NextSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("  0"), 2), QStringLiteral("  3"));
        EXPECT_TRUE(TCounterScope::TableHeld());
    }
    EXPECT_FALSE(TCounterScope::TableHeld());
    LocksCountersInternal::SetRetryDeadline(std::chrono::seconds(30));
    // 1, 2 and 3 were handed out through several opens and releases, so the next number is 4, with
    // none skipped or repeated.
    EXPECT_EQ(Stored(QStringLiteral("FAX")), QStringLiteral("4"));
    EXPECT_TRUE(m_messages.empty()) << m_messages.front().text.toStdString();
}

// Held numbers are the numbers the takes would have given, with the peeks
// and sets between them; their records reach the file with the next
// operation of another kind, WriteHeldNumbers or the scope's end, in the
// order of the counters' first numbers.
TEST_F(CounterScopeTest, HeldNumbersAreTheNumbersOfSeparateTakesWrittenLater) {
    // The answers have to equal those of the ordinary takes, so the same step list serves as the
    // expectation.
    QStringList expected;
    for (const CounterStep &step : kCounterSteps) {
        expected << QString::fromLatin1(step.answer);
    }
    {
        TCounterScope scope;
        EXPECT_EQ(RunSteps(QStringLiteral("3"), true), expected);
        // The peek of FOTO3 wrote what was held then; FAX3's last take is
        // held still.
        EXPECT_EQ(OnFile(QStringLiteral("FAX3")), QStringLiteral("11"));
        // FOTO was at 502 when its peek forced the write. FAX went from 11 to 12 after that, so
        // the file still says 11 for it until WriteHeldNumbers.
        EXPECT_EQ(OnFile(QStringLiteral("FOTO3")), QStringLiteral("502"));
        EXPECT_TRUE(TCounterScope::WriteHeldNumbers());
        EXPECT_EQ(OnFile(QStringLiteral("FAX3")), QStringLiteral("12"));
        QFile file(m_dir.FilePath(QStringLiteral("VOLGNR.DBF")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // FAX3 asked for its first number before FOTO3 did, and the delayed writing must keep that
        // order.
        EXPECT_LT(bytes.indexOf("FAX3"), bytes.indexOf("FOTO3"))
            << "the counters' records in the order of their first numbers";
    }
    EXPECT_EQ(Stored(QStringLiteral("FAX3")), QStringLiteral("12"));
    EXPECT_EQ(Stored(QStringLiteral("FOTO3")), QStringLiteral("502"));

    ASSERT_TRUE(SetSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("5")));
    {
        TCounterScope scope;
        // Two held takes give 5 and 6 while the file stays at 5. One WriteHeldNumbers then stores
        // 7, the number after the last one given.
        EXPECT_EQ(TakeHeld(), QStringLiteral("5"));
        EXPECT_EQ(TakeHeld(), QStringLiteral("6"));
        EXPECT_EQ(OnFile(QStringLiteral("FAX")), QStringLiteral("5")) << "held";
        EXPECT_TRUE(TCounterScope::WriteHeldNumbers());
        EXPECT_EQ(OnFile(QStringLiteral("FAX")), QStringLiteral("7"));
        // Held again, so that the caller's own open in the next block has something to force onto
        // the file: it must read 8.
        EXPECT_EQ(TakeHeld(), QStringLiteral("7"));
        {
            // A caller that holds the table itself finds the held number
            // written.
            std::unique_ptr<TDbfTb> own = HoldCounterTable(nullptr);
            ASSERT_TRUE(own != nullptr);
            const QString key[1] = {QStringLiteral("FAX")};
            ASSERT_TRUE(own->FindKeyFields(key, TKeyFields{1, 1}));
            EXPECT_EQ(own->GetFieldText(2).trimmed(), QStringLiteral("8"));
        }
        // The last held number is left unwritten on purpose; ending the scope has to store 9.
        EXPECT_EQ(TakeHeld(), QStringLiteral("8"));
        EXPECT_EQ(OnFile(QStringLiteral("FAX")), QStringLiteral("8"));
    }
    EXPECT_EQ(Stored(QStringLiteral("FAX")), QStringLiteral("9")) << "written when the scope let the table go";
    // With no scope to write it later, a held take behaves like an ordinary one.
    EXPECT_EQ(TakeHeld(), QStringLiteral("9"));
    EXPECT_EQ(Stored(QStringLiteral("FAX")), QStringLiteral("10")) << "outside a scope: on file at once";
    EXPECT_TRUE(m_messages.empty());
}

// Held numbers whose write failed never reached the file: the failure is
// said once (by WriteHeldNumbers, or by the throw of its own write), and the
// numbers come again.
TEST_F(CounterScopeTest, HeldNumbersThatAFailedWriteLostAreReportedOnce) {
    TCounterScope scope;
    EXPECT_EQ(TakeHeld(), QStringLiteral("1"));
    // Puts 2 on file as the next number, the point the counter must fall back to when later held
    // numbers are lost.
    ASSERT_TRUE(TCounterScope::WriteHeldNumbers());
    EXPECT_EQ(TakeHeld(), QStringLiteral("2"));
    EXPECT_EQ(TakeHeld(), QStringLiteral("3"));
    FailNextWrite();
    // The failing write is that of the held 2 and 3, so this take gives no number at all.
    EXPECT_ANY_THROW(Take()) << "the take writes the held numbers first";
    EXPECT_FALSE(TCounterScope::TableHeld()) << "the open went with the failure";
    EXPECT_FALSE(TCounterScope::WriteHeldNumbers()) << "2 and 3 were lost";
    EXPECT_TRUE(TCounterScope::WriteHeldNumbers()) << "said once";
    // The file never got past 2, so 2 comes again. A caller that used the lost numbers has to
    // discard that work, which is why the loss has to be reported.
    EXPECT_EQ(TakeHeld(), QStringLiteral("2"));
    FailNextWrite();
    // This time the caller sees the failure itself as an exception, so the next call must not
    // report it a second time.
    EXPECT_ANY_THROW(TCounterScope::WriteHeldNumbers());
    EXPECT_TRUE(TCounterScope::WriteHeldNumbers()) << "the throw said it";
    // The held 2 was lost once more and is given again, now by an ordinary take that stores 3
    // directly.
    EXPECT_EQ(Take(), QStringLiteral("2"));
    EXPECT_EQ(OnFile(QStringLiteral("FAX")), QStringLiteral("3"));
}

// ---- two processes ----

const char *const kChildVariable = "PLONIX_TABLES_CHILD";

// One take of "FAX" that kills the process at the write it names (0: it
// does not die), then writes the number and the writes it made.
void TakeFaxNumberDyingAtWrite(int dieAt, QFile &out) {
    // The first write makes this 1, so a dieAt of 0 matches nothing and the take runs to its end.
    int writes = 0;
    plonix::dbase::SetWriteHookForTesting([&] {
        if (++writes == dieAt) {
            ::kill(::getpid(), SIGKILL);
        }
    });
    const QString number = NextSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("000000"), 2);
    // The hook refers to local variables of this function and must be gone before it returns.
    plonix::dbase::SetWriteHookForTesting({});
    // Written only after the take is complete. A child that dies during the take leaves no line
    // for that number, so the parent knows it was not handed out.
    out.write(number.trimmed().toUtf8() + '\n');
    out.write("writes " + QByteArray::number(writes) + '\n');
}

// The child's side: runs as a disabled test of this program.
TEST(TwoProcesses, DISABLED_Child) {
    const QString mode = qEnvironmentVariable(kChildVariable);
    const QString dataDir = qEnvironmentVariable("PLONIX_TABLES_DATA");
    const QString output = qEnvironmentVariable("PLONIX_TABLES_OUT");
    // Guards the case where disabled tests are run by hand: without the environment from
    // StartChild the test stops before it touches any data.
    ASSERT_FALSE(dataDir.isEmpty());
    // The child has no fixture, so it sets up the globals and opens the dictionary itself, on the
    // data directory of its parent.
    UnitGlobsInitialization();
    RegisterApplicationTables();
    DataDirectory = dataDir;
    WorkstationNumber = qEnvironmentVariableIntValue("PLONIX_TABLES_STATION");
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
    ASSERT_TRUE(ok);
    QFile out(output);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // A thousand separate takes, each competing with the other child for the table.
    if (mode == QLatin1String("counter")) {
        for (int i = 0; i < 1000; ++i) {
            const QString number = NextSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("000000"), 2);
            out.write(number.trimmed().toUtf8() + '\n');
        }
    } else if (mode == QLatin1String("counter-killed")) {
        // Two numbers, then the third take dies before the write the test
        // names (0: it does not die, and the writes it made are counted).
        const int dieAt = qEnvironmentVariableIntValue("PLONIX_TABLES_DIE_AT");
        SetProgramLogFilePath(dataDir + QStringLiteral("/kind.log"));
        for (int i = 0; i < 2; ++i) {
            const QString number = NextSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("000000"), 2);
            out.write(number.trimmed().toUtf8() + '\n');
            // Flushed after each number, because a process that is killed loses whatever is still
            // in its buffer, and the parent would count a number that was handed out as missing.
            out.flush();
        }
        TakeFaxNumberDyingAtWrite(dieAt, out);
    } else if (mode == QLatin1String("counter-once")) {
        const QString number = NextSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("000000"), 2);
        out.write(number.trimmed().toUtf8() + '\n');
    } else if (mode == QLatin1String("counter-scope-killed")) {
        // Under one scope: a number of a new counter, two of "FAX", then
        // the program dies between two numbers (-1), before the write the
        // test names of the third "FAX" take, or not at all (0: the writes
        // of that take are counted).
        const int dieAt = qEnvironmentVariableIntValue("PLONIX_TABLES_DIE_AT");
        const QString fresh = qEnvironmentVariable("PLONIX_TABLES_NEW_COUNTER");
        SetProgramLogFilePath(dataDir + QStringLiteral("/kind.log"));
        TCounterScope scope;
        const QString first = NextSequenceNumber(nullptr, fresh, QStringLiteral("000000"), 2);
        out.write("new " + first.trimmed().toUtf8() + '\n');
        out.flush();
        for (int i = 0; i < 2; ++i) {
            const QString number = NextSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("000000"), 2);
            out.write(number.trimmed().toUtf8() + '\n');
            out.flush();
        }
        // Dies with the scope open and no take in progress, so no destructor closes the table or
        // finishes anything.
        if (dieAt < 0) {
            ::kill(::getpid(), SIGKILL);
        }
        TakeFaxNumberDyingAtWrite(dieAt, out);
    } else if (mode == QLatin1String("counter-held-killed")) {
        // Under one scope: a number of "FAX" on file, two held ones, written
        // when the test asks (1) or not (0), then the program dies.
        const int write = qEnvironmentVariableIntValue("PLONIX_TABLES_DIE_AT");
        // The scope is what delays the two held numbers; the process dies before it can end and
        // write them.
        TCounterScope scope;
        const QString fax = QStringLiteral("FAX");
        const QString templ = QStringLiteral("000000");
        out.write(NextSequenceNumber(nullptr, fax, templ, 2).trimmed().toUtf8() + '\n');
        for (int i = 0; i < 2; ++i) {
            out.write(TakeHeldSequenceNumber(nullptr, fax, templ).trimmed().toUtf8() + '\n');
        }
        if (write == 1) {
            out.write(TCounterScope::WriteHeldNumbers() ? "written\n" : "lost\n");
        }
        // One flush is enough here, as nothing can kill this child earlier; without it the parent
        // would read an empty file.
        out.flush();
        ::kill(::getpid(), SIGKILL);
    } else if (mode == QLatin1String("lock")) {
        out.write(LockTableItem(1, QStringLiteral("BERICHT_VERWERKER"), kLockAcquire, false) ? "held\n"
                                                                                              : "refused\n");
    } else if (mode == QLatin1String("hold")) {
        // Takes the item and waits to be killed, as a pass that is stopped.
        out.write(LockTableItem(1, QStringLiteral("EDIVERWERKEN_MAIN"), kLockAcquire, false) ? "held\n"
                                                                                              : "refused\n");
        // The parent waits for this line while the child is still alive, so it has to be on file
        // before the sleep. The sleep also ends by itself after a minute, should the parent never
        // kill the child.
        out.close();
        QThread::sleep(60);
    }
    TheDictionaryTable.reset();
}

class TwoProcessesTest : public TablesTest {
protected:
    // Returns the process while it runs; the caller waits for it or kills it. The task travels in
    // the environment, since the command line is needed to pick the test. dieAt has its own
    // meaning per mode: a write to die at, -1 for between two numbers, or for held numbers whether
    // to write them.
    std::unique_ptr<QProcess> StartChild(const QString &mode, int station, const QString &output, int dieAt = 0,
                                         const QString &newCounter = QString()) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PLONIX_TABLES_NEW_COUNTER"), newCounter);
        env.insert(QStringLiteral("PLONIX_TABLES_DIE_AT"), QString::number(dieAt));
        env.insert(QString::fromLatin1(kChildVariable), mode);
        env.insert(QStringLiteral("PLONIX_TABLES_DATA"), DataDirectory);
        env.insert(QStringLiteral("PLONIX_TABLES_OUT"), output);
        env.insert(QStringLiteral("PLONIX_TABLES_STATION"), QString::number(station));
        process->setProcessEnvironment(env);
        // The child's error output goes straight to that of the test run, so its trouble is
        // visible here.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The path is empty when no QCoreApplication exists; the name the program was started with
        // is used then.
        process->start(QCoreApplication::applicationFilePath().isEmpty() ? m_self : QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=TwoProcesses.DISABLED_Child")});
        return process;
    }
    // A file that does not exist gives an empty list, which ItemOfAKilledHolder relies on while it
    // waits.
    QStringList Lines(const QString &path) {
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        return QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString m_self = QFile::decodeName(QByteArray(program_invocation_name));
};

TEST_F(TwoProcessesTest, CounterHandsOutTwoThousandDistinctNumbers) {
    const QString out1 = m_dir.FilePath(QStringLiteral("uit1.txt"));
    const QString out2 = m_dir.FilePath(QStringLiteral("uit2.txt"));
    auto first = StartChild(QStringLiteral("counter"), 1, out1);
    auto second = StartChild(QStringLiteral("counter"), 2, out2);
    ASSERT_TRUE(first->waitForFinished(100000));
    ASSERT_TRUE(second->waitForFinished(100000));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(second->exitCode(), 0);
    // 2000 distinct values with 1 as the lowest and 2000 as the highest leave no room for a gap or
    // a double.
    const QStringList numbers = Lines(out1) + Lines(out2);
    ASSERT_EQ(numbers.size(), 2000);
    QSet<int> distinct;
    for (const QString &n : numbers) {
        distinct.insert(n.toInt());
    }
    EXPECT_EQ(distinct.size(), 2000);
    EXPECT_EQ(*std::min_element(distinct.begin(), distinct.end()), 1);
    EXPECT_EQ(*std::max_element(distinct.begin(), distinct.end()), 2000);
}

// A program killed while it takes a number, before each of the writes of the
// take: the counter table opens again at once (the next open rebuilds what
// the dead program left unfinished, and the program log says so), no number
// is handed out twice and none that was handed out comes again.
TEST_F(TwoProcessesTest, CounterTakenAfterAProgramWasKilledWhileTakingOne) {
    SetProgramLogFilePath(m_dir.FilePath(QStringLiteral("programma.log")));
    const QString out = m_dir.FilePath(QStringLiteral("nummers.txt"));
    // A first run that is not killed, to learn how many writes a take makes. The loop below then
    // covers each of them without a fixed number here.
    auto counting = StartChild(QStringLiteral("counter-killed"), 1, out);
    ASSERT_TRUE(counting->waitForFinished(60000));
    ASSERT_EQ(counting->exitStatus(), QProcess::NormalExit);
    QStringList lines = Lines(out);
    // Three numbers and the line with the write count.
    ASSERT_EQ(lines.size(), 4);
    ASSERT_TRUE(lines.last().startsWith(QStringLiteral("writes "))) << lines.last().toStdString();
    const int writes = lines.last().mid(7).toInt();
    ASSERT_GE(writes, 2);
    std::set<int> handedOut;
    for (int i = 0; i < 3; ++i) {
        handedOut.insert(lines[i].toInt());
    }
    ASSERT_EQ(handedOut, (std::set<int>{1, 2, 3}));

    // Long enough to open and rebuild the table, short enough that a table left blocked fails the
    // test soon.
    LocksCountersInternal::SetRetryDeadline(std::chrono::milliseconds(3000));
    // All rounds work on the same counter, so damage left by one kill would show up in the rounds
    // after it.
    for (int dieAt = 1; dieAt <= writes; ++dieAt) {
        SCOPED_TRACE(QStringLiteral("killed before write %1 of %2").arg(dieAt).arg(writes).toStdString());
        auto child = StartChild(QStringLiteral("counter-killed"), 1, out, dieAt);
        ASSERT_TRUE(child->waitForFinished(60000));
        ASSERT_EQ(child->exitStatus(), QProcess::CrashExit) << "the child was to die at that write";
        lines = Lines(out);
        // The output is truncated at each start, so these are the two numbers this child
        // completed; the third take left no line.
        ASSERT_EQ(lines.size(), 2);
        for (const QString &line : lines) {
            EXPECT_TRUE(handedOut.insert(line.toInt()).second) << "number " << line.toStdString() << " came twice";
        }
        const QString mine = NextSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("000000"), 2);
        ASSERT_FALSE(mine.trimmed().isEmpty()) << "the counter table was refused after the kill";
        // Greater, not exactly one more: the interrupted take may already have stored its step,
        // and then its number is skipped.
        EXPECT_GT(mine.toInt(), *handedOut.rbegin()) << "a number that was handed out comes again";
        EXPECT_TRUE(handedOut.insert(mine.toInt()).second);
    }
    LocksCountersInternal::SetRetryDeadline(std::chrono::seconds(30));
    EXPECT_TRUE(m_messages.empty()) << m_messages.front().text.toStdString();
    QFile log(m_dir.FilePath(QStringLiteral("programma.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "nothing was logged";
    // The child logs to a file of its own, so an entry here comes from an open by this process.
    EXPECT_TRUE(log.readAll().contains("VOLGNR")) << "the rebuild of the counter table is not in the program log";
    SetProgramLogFilePath(QString());
}

// Another workstation that wants a number while a scope holds the counter
// table waits for it (the usual tries) and gets the number after the
// scope's.
TEST_F(TwoProcessesTest, AnotherWorkstationWaitsForAScopeAndTakesTheNextNumber) {
    const QString out = m_dir.FilePath(QStringLiteral("wacht.txt"));
    std::unique_ptr<QProcess> child;
    QElapsedTimer held;
    {
        TCounterScope scope;
        ASSERT_EQ(NextSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("000000"), 2).trimmed(),
                  QStringLiteral("1"));
        held.start();
        child = StartChild(QStringLiteral("counter-once"), 2, out);
        ASSERT_TRUE(child->waitForStarted(10000));
        // The timeout is the wanted outcome. The child needs the table that the scope holds, so it
        // must still be waiting after 1.5 seconds.
        EXPECT_FALSE(child->waitForFinished(1500)) << "the other workstation did not wait for the scope";
        // Taken while the child waits: the scope keeps counting without letting the other program
        // in between.
        ASSERT_EQ(NextSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("000000"), 2).trimmed(),
                  QStringLiteral("2"));
    }
    ASSERT_TRUE(child->waitForFinished(60000));
    EXPECT_EQ(child->exitCode(), 0);
    EXPECT_GE(held.elapsed(), 1500);
    // The child gets 3 only after the scope has ended, which also shows that it saw both of the
    // scope's numbers on file.
    EXPECT_EQ(Lines(out), QStringList{QStringLiteral("3")});
    EXPECT_EQ(NextSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("000000"), 2).trimmed(),
              QStringLiteral("4"));
}

// A program killed under a scope: between two numbers it loses none and
// none comes twice; killed before any write of a take, the number it was
// taking is the only one that may be skipped. A new counter made under the
// scope is on file with its first number.
TEST_F(TwoProcessesTest, KilledUnderAScopeNoNumberIsLostOrHandedOutTwice) {
    SetProgramLogFilePath(m_dir.FilePath(QStringLiteral("programma.log")));
    const QString out = m_dir.FilePath(QStringLiteral("nummers.txt"));
    // Again a run without a kill to count the writes, here only those of the third FAX take, when
    // the scope already has the table open.
    auto counting = StartChild(QStringLiteral("counter-scope-killed"), 1, out, 0, QStringLiteral("NIEUW0"));
    ASSERT_TRUE(counting->waitForFinished(60000));
    ASSERT_EQ(counting->exitStatus(), QProcess::NormalExit);
    QStringList lines = Lines(out);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.mid(0, 4), (QStringList{QStringLiteral("new 1"), QStringLiteral("1"), QStringLiteral("2"),
                                            QStringLiteral("3")}));
    ASSERT_TRUE(lines.last().startsWith(QStringLiteral("writes "))) << lines.last().toStdString();
    const int writes = lines.last().mid(7).toInt();
    ASSERT_GE(writes, 1);
    std::set<int> handedOut{1, 2, 3};

    LocksCountersInternal::SetRetryDeadline(std::chrono::milliseconds(3000));
    // -1 is the kill between two numbers, 1 and up are the writes. 0 means no kill, which the
    // counting run has already done.
    for (int dieAt = -1; dieAt <= writes; ++dieAt) {
        if (dieAt == 0) {
            continue;
        }
        SCOPED_TRACE(dieAt < 0 ? std::string("killed between two numbers")
                               : QStringLiteral("killed before write %1 of %2").arg(dieAt).arg(writes).toStdString());
        // Gives NIEUW1 for -1 and NIEUW3 for 1. Each round thus makes a counter that is new and
        // differs from the NIEUW0 of the counting run, so its first number must be 1.
        const QString fresh = QStringLiteral("NIEUW%1").arg(dieAt + 2);
        auto child = StartChild(QStringLiteral("counter-scope-killed"), 1, out, dieAt, fresh);
        ASSERT_TRUE(child->waitForFinished(60000));
        ASSERT_EQ(child->exitStatus(), QProcess::CrashExit) << "the child was to die";
        lines = Lines(out);
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], QStringLiteral("new 1"));
        const int before = *handedOut.rbegin();
        for (const QString &line : lines.mid(1)) {
            EXPECT_TRUE(handedOut.insert(line.toInt()).second) << "number " << line.toStdString() << " came twice";
        }
        // In the first round 3 was the highest number, so the child must get 4 and 5. It also
        // shows that the earlier kills left no gap beyond the one already accepted.
        EXPECT_EQ(*handedOut.rbegin(), before + 2) << "the two numbers follow the earlier ones";
        EXPECT_EQ(NextSequenceNumber(nullptr, fresh, QStringLiteral("000000"), 2).trimmed(), QStringLiteral("2"))
            << "the new counter lost its first number";
        const int mine = NextSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("000000"), 2).toInt();
        ASSERT_GT(mine, 0) << "the counter table was refused after the kill";
        if (dieAt < 0) {
            // Nothing was in progress, so not a single number may be skipped: after 4 and 5 this
            // must be 6.
            EXPECT_EQ(mine, *handedOut.rbegin() + 1) << "a number was lost between two numbers";
        } else {
            EXPECT_GT(mine, *handedOut.rbegin()) << "a number that was handed out comes again";
            // With 8 as the last number handed out, 9 was being taken. The answer is 9 if that
            // take never reached the file and 10 if it did; 11 would mean a second loss.
            EXPECT_LE(mine, *handedOut.rbegin() + 2) << "more than the number being taken was lost";
        }
        EXPECT_TRUE(handedOut.insert(mine).second);
    }
    LocksCountersInternal::SetRetryDeadline(std::chrono::seconds(30));
    EXPECT_TRUE(m_messages.empty()) << m_messages.front().text.toStdString();
    SetProgramLogFilePath(QString());
}

// A program killed while it holds numbers leaves the counter as it was
// before them (nothing carries them: the next program gets them), and one
// killed after it wrote them leaves them taken.
TEST_F(TwoProcessesTest, KilledBeforeItsHeldNumbersAreWrittenAProgramLeavesThemUntaken) {
    const QString out = m_dir.FilePath(QStringLiteral("vastgehouden.txt"));
    for (const bool written : {false, true}) {
        SCOPED_TRACE(written ? "killed after the write" : "killed before the write");
        // A peek, so the counter is not moved and the child must start at this very number.
        const int before = NextSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("000000"), 1).toInt();
        auto child = StartChild(QStringLiteral("counter-held-killed"), 1, out, written ? 1 : 0);
        ASSERT_TRUE(child->waitForFinished(60000));
        ASSERT_EQ(child->exitStatus(), QProcess::CrashExit) << "the child was to die";
        QStringList expected{QString::number(before), QString::number(before + 1), QString::number(before + 2)};
        if (written) {
            expected << QStringLiteral("written");
        }
        EXPECT_EQ(Lines(out), expected);
        // In the first round before is 1 and the child shows 1, 2 and 3, but only the 1 is on
        // file, so this take gives 2. In the second round before is 3, the child writes up to 5,
        // and this take gives 6.
        EXPECT_EQ(NextSequenceNumber(nullptr, QStringLiteral("FAX"), QStringLiteral("000000"), 2).toInt(),
                  written ? before + 3 : before + 1);
    }
}

TEST_F(TwoProcessesTest, LockOfWorkstationOneIsRefusedToWorkstationTwo) {
    // Parent and child both use window 1, so only the workstation number tells the two holders
    // apart.
    WorkstationNumber = 1;
    ASSERT_TRUE(LockTableItem(1, QStringLiteral("BERICHT_VERWERKER"), kLockAcquire, false));
    const QString out = m_dir.FilePath(QStringLiteral("lock.txt"));
    auto child = StartChild(QStringLiteral("lock"), 2, out);
    ASSERT_TRUE(child->waitForFinished(60000));
    EXPECT_EQ(Lines(out), QStringList{QStringLiteral("refused")});
    // Frees the item while the station keeps running; the second child then succeeds with the same
    // request that was refused before.
    ASSERT_TRUE(LockTableItem(1, QString(), kLockReleaseAll, false));
    child = StartChild(QStringLiteral("lock"), 2, out);
    ASSERT_TRUE(child->waitForFinished(60000));
    EXPECT_EQ(Lines(out), QStringList{QStringLiteral("held")});
}

// An item of a killed program is taken over by the next acquire; while that
// program runs, or when its holder runs elsewhere or left no process record,
// the item stays blocked.
TEST_F(TwoProcessesTest, ItemOfAKilledHolderIsTakenOverTheLivingAndForeignOnesBlock) {
    WorkstationNumber = 1;
    const QString out = m_dir.FilePath(QStringLiteral("hold.txt"));
    auto child = StartChild(QStringLiteral("hold"), 1, out);
    QElapsedTimer waited;
    waited.start();
    // The file exists as soon as the child opens it, so an empty one means waiting on. After 30
    // seconds the assert below reports what is there.
    while ((!QFile::exists(out) || Lines(out).isEmpty()) && waited.elapsed() < 30000) {
        QThread::msleep(20);
    }
    ASSERT_EQ(Lines(out), QStringList{QStringLiteral("held")});
    TLockOutcome outcome;
    EXPECT_FALSE(LockTableItem(2, QStringLiteral("EDIVERWERKEN_MAIN"), kLockAcquire, false, outcome));
    // The refusal names the holder in the same form as the lock table does, here window 1 of this
    // workstation.
    EXPECT_EQ(outcome.blockedBy, LockHolderText(1)) << "the holder runs: its item stays";
    EXPECT_TRUE(outcome.takenOver.isEmpty());

    // Read before the kill, because QProcess no longer gives the id once the program has ended.
    const qint64 deadPid = child->processId();
    ::kill(pid_t(deadPid), SIGKILL);
    // More than tidiness: until the parent has collected it, a killed child still exists as a
    // process and would look alive.
    ASSERT_TRUE(child->waitForFinished(10000));
    ASSERT_TRUE(LockTableItem(2, QStringLiteral("EDIVERWERKEN_MAIN"), kLockAcquire, false, outcome));
    EXPECT_TRUE(outcome.blockedBy.isEmpty());
    ASSERT_EQ(outcome.takenOver.size(), 1);
    EXPECT_TRUE(outcome.takenOver[0].startsWith(QStringLiteral("Blokkering \"EDIVERWERKEN_MAIN\" van werkstation 1 "
                                                               "(venster 1, proces ") +
                                                QString::number(deadPid)))
        << outcome.takenOver[0].toStdString();
    // The item now belongs to window 2 of this test program, which is running, so taking over once
    // does not leave it open to everybody.
    EXPECT_FALSE(LockTableItem(3, QStringLiteral("EDIVERWERKEN_MAIN"), kLockAcquire, false, outcome))
        << "the new holder runs";
    ASSERT_TRUE(LockTableItem(2, QStringLiteral("EDIVERWERKEN_MAIN"), kLockRelease, false));

    // A dead process recorded on another host (a workstation sharing the data
    // directory over the network), and a holder without a record (an older
    // version): neither is taken for gone.
    ASSERT_TRUE(LockTableItem(4, QStringLiteral("EDIVERWERKER_BZG"), kLockAcquire, false));
    {
        auto processes = plonix::dbase::DbfTable::Open(m_dir.FilePath(QStringLiteral("LOCKPROC.DBF")));
        bool found = false;
        // DBF records are numbered from 1, the fields of DbfTable from 0. Field 0 is the holder
        // text, 1 the process id, 2 the host.
        for (std::uint32_t n = 1; n <= processes->RecordCount(); ++n) {
            processes->GoTo(n);
            if (processes->GetString(0) == LockHolderText(4)) {
                processes->Edit();
                processes->SetString(1, QString::number(deadPid));
                processes->SetString(2, QStringLiteral("elders"));
                processes->Post();
                found = true;
            }
        }
        ASSERT_TRUE(found) << "the holder's process is recorded";
    }
    // The process id is not running here, but the recorded host is another one, so nothing can be
    // concluded from that and the item stays blocked.
    EXPECT_FALSE(LockTableItem(5, QStringLiteral("EDIVERWERKER_BZG"), kLockAcquire, false));
    // Without the process table nothing is known about the holder, and an unknown holder keeps its
    // item.
    ASSERT_TRUE(QFile::remove(m_dir.FilePath(QStringLiteral("LOCKPROC.DBF"))));
    EXPECT_FALSE(LockTableItem(5, QStringLiteral("EDIVERWERKER_BZG"), kLockAcquire, false));
}

}  // namespace

namespace {

// Two workstations cloned from one installation share their host name: an
// item of the other one's live program, recorded with a process id that
// happens not to run here, was taken over. A station is its host name and
// its machine id; a process of this station is gone when its boot is over
// or, in this boot, when it no longer runs.
TEST_F(TwoProcessesTest, AnItemOfACloneWithTheSameHostNameIsNotTakenOver) {
    WorkstationNumber = 1;
    QProcess ended;
    // A program that ends at once provides a process id that no longer runs. QProcess gives 0
    // after the end, and then 999999 is recorded.
    ended.start(QStringLiteral("true"), QStringList());
    ASSERT_TRUE(ended.waitForFinished(10000));
    const qint64 deadPid = ended.processId() > 0 ? ended.processId() : 999999;
    const QString host = QSysInfo::machineHostName();
    const QString machine = plonix::os::MachineId().left(8);
    const QString boot = plonix::os::BootId().left(8);
    ASSERT_FALSE(boot.isEmpty());
    // Picks a value that is sure to differ from the real one, even if the real one happens to be
    // all zeros. The next line does the same for the machine id.
    const QString otherBoot = boot == QLatin1String("00000000") ? QStringLiteral("11111111") : QStringLiteral("00000000");
    const QString otherMachine = machine == QLatin1String("ffffffff") ? QStringLiteral("eeeeeeee") : QStringLiteral("ffffffff");
    // host and mark are what the holder's process record is overwritten with: the host name with
    // or without "@" and a machine id, and the boot followed by a colon and a number.
    struct Case {
        const char *label;
        QString host;
        QString mark;
        bool takenOver;
    };
    // The process id is dead in every case, so only host and mark decide. The same boot proves the
    // same running machine, even without a machine id. Another boot proves the holder gone only if
    // the machine id matches; with the host name alone it could be a clone. A different host name
    // blocks even with the right machine and boot. Names are cut to 31 characters, since 31, the
    // "@" and 8 of the machine id make 40.
    const std::vector<Case> cases = {
        {"a clone, recorded by an older version (host name only)", host.left(40), otherBoot + QStringLiteral(":4711"),
         false},
        {"a clone with a machine id of its own", host.left(31) + u'@' + otherMachine, otherBoot + QStringLiteral(":4711"),
         false},
        {"a host of another name", QStringLiteral("elders@") + machine, boot + QStringLiteral(":4711"), false},
        {"this station before its last boot", host.left(31) + u'@' + machine, otherBoot + QStringLiteral(":4711"),
         !machine.isEmpty()},
        {"this station in this boot, the program ended", host.left(31) + u'@' + machine, boot + QStringLiteral(":4711"),
         true},
        {"this boot, recorded by an older version", host.left(40), boot + QStringLiteral(":4711"), true},
    };
    // Each case uses two numbers, the holder and window + 1 as the one who asks, so it advances by
    // two. The item name contains the number, so no case meets an item of an earlier one.
    int window = 10;
    for (const Case &c : cases) {
        const QString item = QStringLiteral("KLOON_%1").arg(window);
        ASSERT_TRUE(LockTableItem(window, item, kLockAcquire, false)) << c.label;
        {
            // Changed in a block of its own, so that the table is closed again before the next
            // acquire consults it.
            auto processes = plonix::dbase::DbfTable::Open(m_dir.FilePath(QStringLiteral("LOCKPROC.DBF")));
            bool found = false;
            for (std::uint32_t n = 1; n <= processes->RecordCount(); ++n) {
                processes->GoTo(n);
                if (processes->GetString(0) == LockHolderText(window)) {
                    processes->Edit();
                    processes->SetString(1, QString::number(deadPid));
                    processes->SetString(2, c.host);
                    processes->SetString(3, c.mark);
                    processes->Post();
                    found = true;
                }
            }
            ASSERT_TRUE(found) << c.label;
        }
        TLockOutcome outcome;
        // The same call has to succeed exactly when the case allows it; in the other cases the
        // item must remain with its holder and takenOver must stay empty.
        EXPECT_EQ(LockTableItem(window + 1, item, kLockAcquire, false, outcome), c.takenOver) << c.label;
        EXPECT_EQ(outcome.takenOver.size(), c.takenOver ? 1 : 0) << c.label;
        // Checked again before the index, because the expectations above do not stop the test. The
        // message names the host without its machine id, so only the part before the "@" is
        // compared.
        if (c.takenOver && !outcome.takenOver.isEmpty())
            EXPECT_TRUE(outcome.takenOver[0].endsWith(QStringLiteral(" op %1) overgenomen: dat programma draait niet meer")
                                                          .arg(c.host.section(u'@', 0, 0))))
                << outcome.takenOver[0].toStdString();
        window += 2;
    }
    // What this program records: its host name, its machine id, its boot.
    ASSERT_TRUE(LockTableItem(window, QStringLiteral("EIGEN"), kLockAcquire, false));
    auto processes = plonix::dbase::DbfTable::Open(m_dir.FilePath(QStringLiteral("LOCKPROC.DBF")));
    bool found = false;
    for (std::uint32_t n = 1; n <= processes->RecordCount(); ++n) {
        processes->GoTo(n);
        if (processes->GetString(0) == LockHolderText(window)) {
            found = true;
            // Without a machine id the bare host name is recorded, and it may then use all 40
            // positions. This is the form that the first case treats as unable to tell a clone
            // apart.
            EXPECT_EQ(processes->GetString(2).trimmed(), machine.isEmpty() ? host.left(40) : host.left(31) + u'@' + machine);
            EXPECT_TRUE(processes->GetString(3).startsWith(boot + u':'));
        }
    }
    // If no record matched, the checks in the loop would not have run at all, so this line keeps
    // that from passing.
    EXPECT_TRUE(found);
}

}  // namespace
