#include "platform/dbase/mdx_error.h"
#include "platform/dbase/mdx_file.h"
#include "platform/dbase/mdx_format.h"
#include "testing/data_directory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace plonix::dbase {
namespace {

std::vector<KeyField> MdxDamageFields() { return {{QStringLiteral("NAAM"), 'C', 1, 12, 0}}; }
QByteArray K(quint32 r) { return QByteArray::number(r * 7 % 1000).rightJustified(6, '0').leftJustified(12, ' '); }

// The reason the seek gives for the damage it meets ("" when it meets none).
QString ReasonOfDamagedSeek(MdxFile::Cursor &cursor, const QByteArray &key)
{
    try {
        cursor.SeekGE(key);
    } catch (const MdxError &e) {
        EXPECT_EQ(e.code(), MdxError::Code::kDamaged);
        return e.reason();
    }
    return QString();
}

class MdxDamageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_dir.FilePath(QStringLiteral("D.MDX"));
        auto mdx = MdxFile::Create(m_path, QStringLiteral("D.DBF"),
                                   {{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}}, MdxDamageFields());
        mdx->BeginUpdate();
        for (quint32 r = 1; r <= 600; ++r)
            mdx->Insert(0, K(r), r);
        mdx->EndUpdate();
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        m_bytes = f.readAll();
    }

    quint32 U32(qint64 at) const
    {
        quint32 v;
        std::memcpy(&v, m_bytes.constData() + at, 4);
        return v;
    }
    void Put32(qint64 at, quint32 v)
    {
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(at);
        f.write(reinterpret_cast<const char *>(&v), 4);
    }
    // The file as SetUp made it, before a case damages it.
    void PutBack()
    {
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(m_bytes);
    }
    qint64 RootOffset() const { return qint64(U32(4 * mdx::kPageSize + mdx::kThRootPage)) * mdx::kPageSize; }
    qint64 FirstLeafOffset() const { return qint64(U32(RootOffset() + mdx::kNodeEntries)) * mdx::kPageSize; }

    // Opens, checks and walks; returns the reason the index was refused ("" when sound).
    QString Examine() const
    {
        try {
            auto mdx = MdxFile::Open(m_path, MdxDamageFields(), true);
            QString reason;
            const bool sound = mdx->Verify(&reason);
            auto c = mdx->OpenCursor(0);
            int n = 0;
            for (bool ok = c->First(); ok; ok = c->Next())
                ++n;
            for (bool ok = c->Last(); ok; ok = c->Prior())
                --n;
            if (!sound)
                return reason;
            EXPECT_EQ(n, 0);
            return QString();
        } catch (const MdxError &e) {
            EXPECT_EQ(e.code(), MdxError::Code::kDamaged) << e.what();
            return e.reason();
        }
    }

    testing::TempDataDirectory m_dir;
    QString m_path;
    QByteArray m_bytes;
};

TEST_F(MdxDamageTest, TheUndamagedFileIsSoundAndHasAnInteriorRoot)
{
    EXPECT_EQ(Examine(), QString());
    EXPECT_NE(U32(RootOffset() + mdx::kNodeEntries + U32(RootOffset()) * 16), 0u);  // interior
}

TEST_F(MdxDamageTest, DamageIsReportedWithItsReason)
{
    struct Case {
        const char *name;
        std::function<void()> damage;
        const char *reasonPart;
    };
    const std::vector<Case> cases = {
        {"child points to itself", [&] { Put32(RootOffset() + mdx::kNodeEntries, quint32(RootOffset() / 512)); }, "itself"},
        {"count larger than a page holds", [&] { Put32(RootOffset(), 5000); }, "claims"},
        {"leaf count that lies", [&] { Put32(FirstLeafOffset(), U32(FirstLeafOffset()) - 2); }, "outside the file"},
        {"child past the end", [&] { Put32(RootOffset() + mdx::kNodeEntries, 99999); }, "outside the file"},
        {"keys out of order",
         [&] {
             QFile f(m_path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(FirstLeafOffset() + mdx::kNodeEntries + 4);
             f.write("999999");
         },
         "order"},
        {"truncated inside the header", [&] { ASSERT_TRUE(testing::TruncateFile(m_path, 1000)); }, "shorter than its header"},
        {"truncated pages", [&] { ASSERT_TRUE(testing::TruncateFile(m_path, 5000)); }, "does not fit the file"},
        {"unfinished update", [&] { ASSERT_TRUE(testing::CorruptByte(m_path, mdx::kHdrOwnState, 0x01)); }, "did not finish"},
        {"block size", [&] { ASSERT_TRUE(testing::CorruptByte(m_path, mdx::kHdrBlockFactor, 0x40)); }, "block size"},
        {"tag pages past the file", [&] { Put32(4 * mdx::kPageSize + mdx::kThTagPages, 0xFFFFFFF0u); }, "claims"},
        {"first leaf past the end", [&] { Put32(4 * mdx::kPageSize + mdx::kThFirstLeaf, 99999); }, "outside the file"},
        {"last leaf wraps 32 bits",
         [&] { Put32(4 * mdx::kPageSize + mdx::kThLastLeaf, 0xFFFFFFFFu); },
         "outside the file"},
        {"root emptied under a header that says keys",
         [&] {
             Put32(RootOffset() + mdx::kNodeCount, 0);
             Put32(RootOffset() + mdx::kNodeEntries, 0);
         },
         "holds none"},
        {"key type of the tag table",
         [&] { ASSERT_TRUE(testing::CorruptByte(m_path, mdx::kTagTableOffset + mdx::kTagKeyType, 'C' ^ 'N')); },
         "differs"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PutBack();
        c.damage();
        const QString reason = Examine();
        EXPECT_TRUE(reason.contains(QLatin1String(c.reasonPart))) << "reason: " << reason.toStdString();
    }
}

TEST_F(MdxDamageTest, AnUnfinishedUpdateIsRepairedByARebuild)
{
    ASSERT_TRUE(testing::CorruptByte(m_path, mdx::kHdrOwnState, 0x01));
    ASSERT_TRUE(testing::CorruptByte(m_path, RootOffset(), 0x7F));
    EXPECT_THROW(MdxFile::Open(m_path, MdxDamageFields(), false), MdxError);
    MdxFile::OpenOptions options;
    options.allowUnfinished = true;
    auto mdx = MdxFile::Open(m_path, MdxDamageFields(), options);
    std::vector<QByteArray> records;
    for (quint32 r = 1; r <= 50; ++r)
        records.push_back(" " + K(r));
    quint32 next = 0;
    mdx->Rebuild(
        [&](quint32 &recno, const char *&record) {
            if (next == records.size())
                return false;
            record = records[next++].constData();
            recno = next;
            return true;
        },
        13);
    mdx.reset();
    EXPECT_EQ(Examine(), QString());
    EXPECT_EQ(MdxFile::Open(m_path, MdxDamageFields(), true)->EntryCount(0), 50u);
}

TEST_F(MdxDamageTest, FlippedBytesNeverCrashOrHang)
{
    std::mt19937 rng(42);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = m_bytes;
        const int flips = 1 + int(rng() % 8);
        for (int i = 0; i < flips; ++i) {
            // Most flips in the header and the first pages, where the structure is.
            const qsizetype at = (rng() % 2) ? qsizetype(rng() % 4096) : qsizetype(rng() % bytes.size());
            bytes[at] = char(bytes[at] ^ char(1 << (rng() % 8)));
        }
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        if (!Examine().isEmpty())
            ++refused;
    }
    EXPECT_GT(refused, 0);
}

// A handle that goes on seeking reaches its nodes by the hints their parents
// keep; a damaged node it meets on that way for the first time is reported
// as on any other, and the rest of the index still answers.
TEST_F(MdxDamageTest, DamageMetBySeeksThroughHintsIsReported)
{
    const qint64 root = RootOffset();
    const qint64 lastLeaf = qint64(U32(root + mdx::kNodeEntries + U32(root) * 16)) * mdx::kPageSize;
    auto key = [](int v) { return QByteArray::number(v).rightJustified(6, '0').leftJustified(12, ' '); };
    struct Case {
        const char *name;
        std::function<void()> damage;
        const char *reasonPart;
    };
    const std::vector<Case> cases = {
        {"count larger than a page holds", [&] { Put32(lastLeaf + mdx::kNodeCount, 5000); }, "claims"},
        {"record number 0", [&] { Put32(lastLeaf + mdx::kNodeEntries, 0); }, "record number 0"},
        {"keys out of order",
         [&] {
             QFile f(m_path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(lastLeaf + mdx::kNodeEntries + 16 + 4);
             f.write("000000");
         },
         "order"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PutBack();
        c.damage();
        auto mdx = MdxFile::Open(m_path, MdxDamageFields(), true);
        auto cursor = mdx->OpenCursor(0);
        // Keys below 500 lie in other leaves than the last: seeks enough for hints.
        for (int round = 0; round < 3; ++round) {
            for (int v = 0; v < 500; v += 2)
                cursor->SeekGE(key(v));
        }
        ASSERT_GT(mdx->GetStats().hintedSteps, 0u);
        const QString reason = ReasonOfDamagedSeek(*cursor, key(999));
        EXPECT_TRUE(reason.contains(QLatin1String(c.reasonPart))) << "reason: " << reason.toStdString();
        ASSERT_TRUE(cursor->SeekExact(K(1)));  // 007
        EXPECT_EQ(cursor->RecNo(), 1u);
    }
}

// An inner node below the root, first met by a handle that searches the
// nodes above it by the summaries in their hints: its damage is reported as
// at any other first read, and the rest of the index still answers.
TEST_F(MdxDamageTest, DamagedInnerNodeBelowSummarizedNodesIsReported)
{
    const QString path = m_dir.FilePath(QStringLiteral("I.MDX"));
    auto key = [](int v) { return QByteArray::number(v).rightJustified(7, '0').leftJustified(12, ' '); };
    {
        MdxFile::CreateOptions options;
        options.blockFactor = 1;  // 31 keys a node: three levels
        auto mdx = MdxFile::Create(path, QStringLiteral("I.DBF"),
                                   {{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}},
                                   MdxDamageFields(), options);
        mdx->BeginUpdate();
        for (int v = 1; v <= 20000; ++v)
            mdx->Insert(0, key(v), quint32(v));
        mdx->EndUpdate();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();
    auto u32 = [&](qint64 at) {
        quint32 v;
        std::memcpy(&v, original.constData() + at, 4);
        return v;
    };
    const qint64 root = qint64(u32(4 * mdx::kPageSize + mdx::kThRootPage)) * mdx::kPageSize;
    const quint32 lastChild = u32(root + mdx::kNodeEntries + u32(root) * 16);
    const qint64 node = qint64(lastChild) * mdx::kPageSize;
    // An inner node: its first child is no leaf's record number but a page of the file.
    ASSERT_GT(u32(node), 1u);
    ASSERT_NE(u32(node + mdx::kNodeEntries + u32(node) * 16), 0u);
    auto write = [&](qint64 at, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(at);
        f.write(bytes);
    };
    auto word = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    struct Case {
        const char *name;
        qint64 at;
        QByteArray bytes;
        const char *reasonPart;
    };
    const std::vector<Case> cases = {
        {"count larger than a node holds", node + mdx::kNodeCount, word(5000), "claims"},
        {"child outside the file", node + mdx::kNodeEntries, word(0x7FFFFFF0u), "outside"},
        {"child is the node itself", node + mdx::kNodeEntries, word(lastChild), "itself"},
        {"keys out of order", node + mdx::kNodeEntries + 16 + 4, QByteArray("0000000"), "order"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write(0, original);
        write(c.at, c.bytes);
        auto mdx = MdxFile::Open(path, MdxDamageFields(), true);
        auto cursor = mdx->OpenCursor(0);
        // The lower half of the keys lies under other children of the root:
        // seeks enough for the hints and their summaries.
        for (int round = 0; round < 2; ++round) {
            for (int v = 1; v <= 9000; v += 7)
                ASSERT_TRUE(cursor->SeekExact(key(v)));
        }
        ASSERT_GT(mdx->GetStats().summarySearches, 0u);
        const QString reason = ReasonOfDamagedSeek(*cursor, key(19999));
        EXPECT_TRUE(reason.contains(QLatin1String(c.reasonPart))) << "reason: " << reason.toStdString();
        ASSERT_TRUE(cursor->SeekExact(key(4321)));
        EXPECT_EQ(cursor->RecNo(), 4321u);
    }
}

// Another writer's header is checked as at the open before a handle that
// sees the change takes it over: a page count past the file's end, a root
// or a free page outside it are damage, and the handle keeps refusing.
TEST_F(MdxDamageTest, AChangedHeaderIsCheckedBeforeAnOpenHandleTakesItOver)
{
    struct Case {
        const char *name;
        qint64 at;
        quint32 value;
        const char *reasonPart;
    };
    const quint32 pages = U32(mdx::kHdrPageCount);
    const Case cases[] = {
        {"page count past the end", mdx::kHdrPageCount, pages + 100, "does not fit the file"},
        {"root outside the file", 4 * mdx::kPageSize + mdx::kThRootPage, pages + 5, "outside the file"},
        {"first free page outside the file", mdx::kHdrFirstFree, pages + 7, "outside the file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PutBack();
        auto mdx = MdxFile::Open(m_path, MdxDamageFields(), true);
        ASSERT_EQ(mdx->EntryCount(0), 600u);
        // What another writer commits: the change and its counter.
        Put32(c.at, c.value);
        Put32(mdx::kHdrOwnCounter, U32(mdx::kHdrOwnCounter) + 1);
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                mdx->Refresh();
                mdx->OpenCursor(0)->First();
                ADD_FAILURE() << "the changed header was taken over";
            } catch (const MdxError &error) {
                EXPECT_EQ(error.code(), MdxError::Code::kDamaged);
                EXPECT_TRUE(error.reason().contains(QLatin1String(c.reasonPart))) << error.what();
            }
        }
    }
}

// A tag header whose keys-per-node times item length overflows 32 bits passed
// the block-size check once and sent the first positioning past the page.
TEST(MdxDamagedFixture, TagWithOverflowingNodeSizeIsRefusedAtOpen)
{
    testing::TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("SEED.MDX"));
    ASSERT_TRUE(QFile::copy(plonix::testing::FixtureDir() + QStringLiteral("/mdx-tag-node-size-wraps-32-bits.mdx"),
                            path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const std::vector<KeyField> fields = {{QStringLiteral("NAAM"), 'C', 1, 20, 0},
                                          {QStringLiteral("BEDRAG"), 'N', 21, 12, 2},
                                          {QStringLiteral("DATUM"), 'D', 33, 8, 0}};
    try {
        auto mdx = MdxFile::Open(path, fields, true);
        for (int tag = 0; tag < mdx->TagCount(); ++tag)
            mdx->OpenCursor(tag)->First();
        FAIL() << "the damaged index opened";
    } catch (const MdxError &error) {
        EXPECT_EQ(error.code(), MdxError::Code::kDamaged) << error.what();
    }
}

// Keys per node and item length against the block: the exact fit opens, one
// key more or a product that wraps in 32 bits is damage.
TEST_F(MdxDamageTest, NodeSizeOfTheTagHeaderIsCheckedIn64Bits)
{
    const qint64 tagHeader = 4 * mdx::kPageSize;
    auto put16 = [&](qint64 at, quint16 v) {
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(at);
        f.write(reinterpret_cast<const char *>(&v), 2);
    };
    const quint16 item = quint16(m_bytes[int(tagHeader + mdx::kThItemLength)]);
    const quint16 fit = quint16((1024 - 12) / item);
    struct Case {
        quint16 maxKeys, itemLength;
        bool sound;
    } cases[] = {
        {fit, item, true},
        {quint16(fit + 1), item, false},
        {0xFFD7, 0xFFFE, false},  // 65495 * 65534 wraps a 32-bit int
        {0xFFFF, 0xFFFF, false},
    };
    for (const Case &c : cases) {
        put16(tagHeader + mdx::kThMaxKeys, c.maxKeys);
        put16(tagHeader + mdx::kThItemLength, c.itemLength);
        const QString reason = Examine();
        EXPECT_EQ(reason.isEmpty(), c.sound) << c.maxKeys << " x " << c.itemLength << ": " << reason.toStdString();
    }
}

}  // namespace
}  // namespace plonix::dbase
