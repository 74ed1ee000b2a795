#include "platform/dbase/mdx_error.h"
#include "platform/dbase/mdx_file.h"
#include "platform/dbase/mdx_key.h"
#include "testing/data_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <utility>

namespace plonix::dbase {
namespace {

using Entry = std::pair<QByteArray, quint32>;

// One character field of 12 bytes at offset 1.
std::vector<KeyField> MdxBtreeFields() { return {{QStringLiteral("NAAM"), 'C', 1, 12, 0}, {QStringLiteral("BEDRAG"), 'N', 13, 8, 2}}; }

QByteArray Key(std::mt19937 &rng, int distinct)
{
    // Few distinct values so that runs of equal keys span pages; some blank.
    const int v = int(rng() % unsigned(distinct));
    if (v == 0)
        return QByteArray(12, ' ');
    return QByteArray::number(v * 7919 % 100000).rightJustified(6, '0').leftJustified(12, ' ');
}

struct Shape {
    int blockFactor;
    bool descending;
    const char *name;
    // A cache of so many bytes (0: the default): pages leave it while they
    // are used, inside updates and between them.
    std::size_t cacheBytes = 0;
};

class MdxModelTest : public ::testing::TestWithParam<Shape> {};

// Walks the tag both ways and compares with the model (in the tag's order).
void ExpectSameAsModel(const MdxFile &mdx, const std::set<Entry> &model, bool descending)
{
    std::vector<Entry> expected(model.begin(), model.end());
    if (descending) {
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Entry &a, const Entry &b) { return a.first > b.first; });
    }
    auto cursor = mdx.OpenCursor(0);
    std::vector<Entry> forward;
    for (bool ok = cursor->First(); ok; ok = cursor->Next())
        forward.emplace_back(cursor->Key(), cursor->RecNo());
    ASSERT_EQ(forward.size(), expected.size());
    EXPECT_TRUE(forward == expected);
    std::vector<Entry> backward;
    for (bool ok = cursor->Last(); ok; ok = cursor->Prior())
        backward.emplace_back(cursor->Key(), cursor->RecNo());
    std::reverse(backward.begin(), backward.end());
    EXPECT_TRUE(backward == expected);
    EXPECT_EQ(mdx.EntryCount(0), expected.size());
}

TEST_P(MdxModelTest, RandomInsertsAndRemovesKeepTheTreeSoundAndEqualToTheModel)
{
    const Shape shape = GetParam();
    testing::TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("MODEL.MDX"));
    TagDefinition tag{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, shape.descending};
    MdxFile::CreateOptions options;
    options.blockFactor = shape.blockFactor;
    auto mdx = MdxFile::Create(path, QStringLiteral("MODEL.DBF"), {tag}, MdxBtreeFields(), options);
    if (shape.cacheBytes > 0)
        mdx->SetCacheCapacity(shape.cacheBytes);

    std::mt19937 rng(1234);
    std::set<Entry> model;
    quint32 nextRecno = 1;
    for (int round = 0; round < 6; ++round) {
        mdx->BeginUpdate();
        for (int i = 0; i < 1500; ++i) {
            const bool remove = !model.empty() && rng() % 100 < (round % 2 == 0 ? 25u : 60u);
            if (remove) {
                auto it = model.begin();
                std::advance(it, rng() % model.size());
                ASSERT_TRUE(mdx->Remove(0, it->first, it->second));
                model.erase(it);
            } else {
                // Mostly new records, sometimes an old number again (a changed record).
                const quint32 recno = (rng() % 10 == 0 && nextRecno > 1) ? 1 + rng() % (nextRecno - 1) : nextRecno++;
                const QByteArray key = Key(rng, 40);
                mdx->Insert(0, key, recno);
                model.insert({key, recno});
            }
        }
        EXPECT_FALSE(mdx->Remove(0, QByteArray(12, 'Z'), 1));
        mdx->EndUpdate();
        QString reason;
        ASSERT_TRUE(mdx->Verify(&reason)) << reason.toStdString();
        ExpectSameAsModel(*mdx, model, shape.descending);
    }
    // Everything survives a reopen, and removing it all leaves an empty sound tree.
    mdx.reset();
    mdx = MdxFile::Open(path, MdxBtreeFields(), false);
    if (shape.cacheBytes > 0)
        mdx->SetCacheCapacity(shape.cacheBytes);
    ExpectSameAsModel(*mdx, model, shape.descending);
    for (const Entry &e : model)
        ASSERT_TRUE(mdx->Remove(0, e.first, e.second));
    QString reason;
    EXPECT_TRUE(mdx->Verify(&reason)) << reason.toStdString();
    auto cursor = mdx->OpenCursor(0);
    EXPECT_FALSE(cursor->First());
    EXPECT_TRUE(cursor->AtEnd());
}

INSTANTIATE_TEST_SUITE_P(Shapes, MdxModelTest,
                         ::testing::Values(Shape{1, false, "Blocks512"}, Shape{2, false, "Blocks1024"},
                                           Shape{2, true, "Descending"}, Shape{8, false, "Blocks4096"},
                                           Shape{2, false, "SmallCache", 64 * 1024},
                                           Shape{1, true, "SmallCacheBlocks512", 32 * 1024}),
                         [](const ::testing::TestParamInfo<Shape> &p) { return std::string(p.param.name); });

class MdxTagTest : public ::testing::Test {
protected:
    std::unique_ptr<MdxFile> Make(const std::vector<TagDefinition> &tags)
    {
        return MdxFile::Create(m_dir.FilePath(QStringLiteral("T.MDX")), QStringLiteral("T.DBF"), tags, MdxBtreeFields());
    }
    static QByteArray K(const char *text) { return QByteArray(text).leftJustified(12, ' '); }
    testing::TempDataDirectory m_dir;
};

TEST_F(MdxTagTest, SeeksFindExactNearestAndLeadingParts)
{
    auto mdx = Make({{QStringLiteral("NAAM"), QStringLiteral("UPPER(NAAM)"), QString(), false, false}});
    const char *names[] = {"JANSEN", "DE VRIES", "BAKKER", "", "JANSSEN", "BAKKER", "", "VISSER"};
    quint32 recno = 1;
    for (const char *n : names)
        mdx->Insert(0, K(n), recno++);
    auto c = mdx->OpenCursor(0);
    // Blank keys first, in record order.
    ASSERT_TRUE(c->First());
    EXPECT_EQ(c->RecNo(), 4u);
    ASSERT_TRUE(c->Next());
    EXPECT_EQ(c->RecNo(), 7u);
    ASSERT_TRUE(c->Next());
    EXPECT_EQ(c->Key(), K("BAKKER"));
    EXPECT_EQ(c->RecNo(), 3u);

    EXPECT_TRUE(c->SeekExact(K("BAKKER")));
    EXPECT_EQ(c->RecNo(), 3u);
    EXPECT_TRUE(c->SeekExact("JANS"));  // leading part
    EXPECT_EQ(c->Key(), K("JANSEN"));
    EXPECT_FALSE(c->SeekExact("JANT"));  // nearest: the next key
    EXPECT_EQ(c->Key(), K("VISSER"));
    EXPECT_TRUE(c->SeekGE("C"));
    EXPECT_EQ(c->Key(), K("DE VRIES"));
    EXPECT_FALSE(c->SeekGE("Z"));
    EXPECT_TRUE(c->AtEnd());
    EXPECT_TRUE(c->Prior());  // from the end back to the last entry
    EXPECT_EQ(c->Key(), K("VISSER"));
    EXPECT_TRUE(c->SeekEntry(K("BAKKER"), 6));
    EXPECT_EQ(c->RecNo(), 6u);
    EXPECT_TRUE(c->SeekGE(" "));  // blanks: the first entry
    EXPECT_EQ(c->RecNo(), 4u);
}

// The record hint hears the record number of every entry a cursor settles
// on, whatever the step, as the cursor reports it, and nothing where a step
// finds no entry; a second cursor of the file is heard as well.
TEST_F(MdxTagTest, TheRecordHintHearsEveryEntryACursorSettlesOn)
{
    auto mdx = Make({{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}});
    for (quint32 r = 1; r <= 3000; ++r)
        mdx->Insert(0, K(QByteArray::number(r * 37 % 3000).rightJustified(5, '0').constData()), r);
    std::vector<std::uint32_t> heard;
    mdx->SetRecordHint([](void *context, std::uint32_t recno) { static_cast<std::vector<std::uint32_t> *>(context)->push_back(recno); },
                       &heard);
    auto c = mdx->OpenCursor(0);
    struct Step {
        const char *name;
        std::function<bool()> move;
        bool found;
    };
    const Step steps[] = {
        {"eerste", [&] { return c->First(); }, true},
        {"volgende", [&] { return c->Next(); }, true},
        {"laatste", [&] { return c->Last(); }, true},
        {"vorige", [&] { return c->Prior(); }, true},
        {"zoek 01500", [&] { return c->SeekGE("01500"); }, true},
        {"zoek exact 02999", [&] { return c->SeekExact("02999"); }, true},
        {"zoek entry", [&] { return c->SeekEntry(K("00037"), 1); }, true},
        {"zoek voorbij het eind", [&] { return c->SeekGE("9"); }, false},
        {"volgende na het eind", [&] { return c->Next(); }, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        heard.clear();
        ASSERT_EQ(step.move(), step.found);
        if (step.found) {
            ASSERT_FALSE(heard.empty());
            EXPECT_EQ(heard.back(), c->RecNo());
        } else {
            EXPECT_TRUE(heard.empty());
        }
    }
    auto second = mdx->OpenCursor(0);
    heard.clear();
    ASSERT_TRUE(second->SeekGE("00074"));
    EXPECT_EQ(heard, std::vector<std::uint32_t>{second->RecNo()});
    EXPECT_EQ(second->RecNo(), 2u);
    mdx->SetRecordHint(nullptr, nullptr);
    heard.clear();
    ASSERT_TRUE(second->Next());
    EXPECT_TRUE(heard.empty());
}

TEST_F(MdxTagTest, CursorSurvivesChangesUnderIt)
{
    auto mdx = Make({{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}});
    for (quint32 r = 1; r <= 2000; ++r)
        mdx->Insert(0, K(QByteArray::number(r * 37 % 2000).rightJustified(5, '0').constData()), r);
    auto c = mdx->OpenCursor(0);
    ASSERT_TRUE(c->SeekGE("01000"));
    const QByteArray at = c->Key();
    const quint32 atRec = c->RecNo();
    // Remove the current entry and its successor, insert one before it.
    ASSERT_TRUE(c->Next());
    const QByteArray next = c->Key();
    const quint32 nextRec = c->RecNo();
    ASSERT_TRUE(c->Next());
    const QByteArray third = c->Key();
    ASSERT_TRUE(c->Prior());
    ASSERT_TRUE(mdx->Remove(0, next, nextRec));
    mdx->Insert(0, K("00999x"), 5000);
    ASSERT_TRUE(c->Next());  // the removed entry's successor
    EXPECT_EQ(c->Key(), third);
    ASSERT_TRUE(c->Prior());
    EXPECT_EQ(c->Key(), at);
    EXPECT_EQ(c->RecNo(), atRec);
}

// Every batch of a day has the same key in some tags: an entry in the middle of
// such a run is found by a few pages, not by walking the run from its start.
TEST_F(MdxTagTest, AnEntryDeepInALongRunOfOneKeyIsFoundWithoutWalkingTheRun)
{
    MdxFile::CreateOptions options;
    options.blockFactor = 1;  // 31 entries a page: the run covers some 650 pages
    auto mdx = MdxFile::Create(m_dir.FilePath(QStringLiteral("RUN.MDX")), QStringLiteral("RUN.DBF"),
                               {{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}}, MdxBtreeFields(),
                               options);
    const quint32 runLength = 20000;
    mdx->BeginUpdate();
    mdx->Insert(0, K("AAA"), runLength + 1);
    for (quint32 r = 1; r <= runLength; ++r)
        mdx->Insert(0, K("SAME"), r);
    mdx->Insert(0, K("ZZZ"), runLength + 2);
    mdx->EndUpdate();

    auto lookups = [&] { return mdx->GetStats().pageReads + mdx->GetStats().cacheHits; };
    const std::vector<quint32> removed = {2, 7777, 10000, 10001, 15000, 19999, runLength};
    mdx->BeginUpdate();
    for (quint32 r : removed) {
        const auto before = lookups();
        ASSERT_TRUE(mdx->Remove(0, K("SAME"), r)) << r;
        EXPECT_LT(lookups() - before, 80u) << r;
    }
    // Gone or never there: not found, and also without the walk.
    for (quint32 r : {7777u, runLength + 5}) {
        const auto before = lookups();
        EXPECT_FALSE(mdx->Remove(0, K("SAME"), r)) << r;
        EXPECT_LT(lookups() - before, 80u) << r;
    }
    // A record that gets its key back goes to its place in record order.
    const auto before = lookups();
    mdx->Insert(0, K("SAME"), 10000);
    EXPECT_LT(lookups() - before, 80u);
    mdx->EndUpdate();
    QString reason;
    ASSERT_TRUE(mdx->Verify(&reason)) << reason.toStdString();

    auto c = mdx->OpenCursor(0);
    ASSERT_TRUE(c->SeekEntry(K("SAME"), 9999));
    ASSERT_TRUE(c->Next());
    EXPECT_EQ(c->RecNo(), 10000u);
    ASSERT_TRUE(c->Next());
    EXPECT_EQ(c->RecNo(), 10002u);  // 10001 was removed
    ASSERT_TRUE(c->SeekEntry(K("SAME"), 7777));  // removed: the next entry of the run
    EXPECT_EQ(c->RecNo(), 7778u);
    ASSERT_TRUE(c->SeekEntry(K("SAME"), runLength));  // removed, the run's last: the key after it
    EXPECT_EQ(c->Key(), K("ZZZ"));
    ASSERT_TRUE(c->Prior());
    EXPECT_EQ(c->RecNo(), runLength - 2);  // 19999 was removed too
    EXPECT_EQ(mdx->EntryCount(0), std::uint64_t(runLength + 2 - removed.size() + 1));
}

TEST_F(MdxTagTest, UniqueTagKeepsTheLowestRecordOfAKey)
{
    auto mdx = Make({{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), true, false},
                     {QStringLiteral("BEDRAG"), QStringLiteral("BEDRAG"), QString(), false, true}});
    mdx->Insert(0, K("A"), 5);
    mdx->Insert(0, K("A"), 9);
    mdx->Insert(0, K("A"), 3);
    mdx->Insert(0, K("B"), 4);
    auto c = mdx->OpenCursor(0);
    ASSERT_TRUE(c->First());
    EXPECT_EQ(c->RecNo(), 3u);
    ASSERT_TRUE(c->Next());
    EXPECT_EQ(c->Key(), K("B"));
    EXPECT_FALSE(c->Next());
    EXPECT_FALSE(mdx->Remove(0, K("A"), 5));
    QString reason;
    EXPECT_TRUE(mdx->Verify(&reason)) << reason.toStdString();

    // A rebuild makes the same choice, and orders numbers by value, descending.
    struct Row {
        quint32 recno;
        const char *naam;
        const char *bedrag;
    };
    const Row rows[] = {{1, "B", "   -1.50"}, {2, "A", "   12.00"}, {3, "A", "    2.25"}, {4, "C", "        "}};
    std::vector<QByteArray> records;
    for (const Row &r : rows)
        records.push_back(" " + QByteArray(r.naam).leftJustified(12, ' ') + QByteArray(r.bedrag));
    std::size_t i = 0;
    mdx->Rebuild(
        [&](quint32 &recno, const char *&record) {
            if (i == records.size())
                return false;
            recno = rows[i].recno;
            record = records[i].constData();
            ++i;
            return true;
        },
        21);
    EXPECT_TRUE(mdx->Verify(&reason)) << reason.toStdString();
    std::vector<quint32> order;
    for (bool ok = c->First(); ok; ok = c->Next())
        order.push_back(c->RecNo());
    EXPECT_EQ(order, (std::vector<quint32>{2, 1, 4}));
    auto n = mdx->OpenCursor(1);
    order.clear();
    for (bool ok = n->First(); ok; ok = n->Next())
        order.push_back(n->RecNo());
    EXPECT_EQ(order, (std::vector<quint32>{2, 3, 4, 1}));
    EXPECT_TRUE(n->SeekGE(mdx::EncodeNumericKey("5")));  // descending: the first at or below 5
    EXPECT_EQ(n->RecNo(), 3u);
}

TEST_F(MdxTagTest, RebuildOfManyRecordsGivesFullSoundPages)
{
    auto mdx = Make({{QStringLiteral("NAAM"), QStringLiteral("UPPER(NAAM)"), QString(), false, false}});
    std::mt19937 rng(99);
    std::vector<QByteArray> records;
    std::set<Entry> model;
    for (quint32 r = 1; r <= 30000; ++r) {
        QByteArray rec = " " + QByteArray::number(rng() % 50000, 36).leftJustified(12, ' ') + "        ";
        records.push_back(rec);
        model.insert({rec.mid(1, 12).toUpper(), r});
    }
    std::size_t at = 0;
    mdx->Rebuild(
        [&](quint32 &recno, const char *&record) {
            if (at == records.size())
                return false;
            recno = quint32(at + 1);
            record = records[at++].constData();
            return true;
        },
        21);
    QString reason;
    ASSERT_TRUE(mdx->Verify(&reason)) << reason.toStdString();
    ExpectSameAsModel(*mdx, model, false);
    // Full leaves: 30000 keys of 16-byte items at 63 a page make some 477 leaves.
    EXPECT_LT(QFileInfo(mdx->Path()).size(), 520 * 1024);
    // Maintenance goes on normally after a rebuild.
    mdx->Insert(0, K("AAAA"), 30001);
    model.insert({K("AAAA"), 30001});
    ASSERT_TRUE(mdx->Verify(&reason)) << reason.toStdString();
    ExpectSameAsModel(*mdx, model, false);
}

TEST_F(MdxTagTest, UpdateRecordKeepsEveryTagInLine)
{
    auto mdx = Make({{QStringLiteral("NAAM"), QStringLiteral("UPPER(NAAM)"), QString(), false, false},
                     {QStringLiteral("BEDRAG"), QStringLiteral("BEDRAG"), QString(), false, false}});
    const QByteArray a = " " + QByteArray("jansen").leftJustified(12, ' ') + "   10.00";
    const QByteArray b = " " + QByteArray("bakker").leftJustified(12, ' ') + "    9.00";
    mdx->UpdateRecord(1, nullptr, a.constData(), 21);
    mdx->UpdateRecord(1, a.constData(), b.constData(), 21);
    auto c = mdx->OpenCursor(0);
    ASSERT_TRUE(c->First());
    EXPECT_EQ(c->Key(), K("BAKKER"));
    EXPECT_FALSE(c->Next());
    auto n = mdx->OpenCursor(1);
    ASSERT_TRUE(n->First());
    EXPECT_EQ(n->Key(), mdx::EncodeNumericKey("9"));
    mdx->UpdateRecord(1, b.constData(), nullptr, 21);
    EXPECT_FALSE(c->First());
}

TEST_F(MdxTagTest, SecondHandleSeesChangesOfTheFirst)
{
    auto writer = Make({{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}});
    auto reader = MdxFile::Open(writer->Path(), MdxBtreeFields(), true);
    auto c = reader->OpenCursor(0);
    EXPECT_FALSE(c->First());
    writer->Insert(0, K("NIEUW"), 1);
    EXPECT_TRUE(reader->Refresh());
    EXPECT_FALSE(reader->Refresh());
    ASSERT_TRUE(c->First());
    EXPECT_EQ(c->Key(), K("NIEUW"));
    for (quint32 r = 2; r < 500; ++r)
        writer->Insert(0, K(QByteArray::number(r).constData()), r);
    // Without a Refresh too: every cursor step checks the file.
    EXPECT_TRUE(c->SeekExact("499"));
    EXPECT_THROW(reader->Insert(0, K("X"), 9), MdxError);
}

// A step whose journal record held table bytes leaves a record that has
// forgotten them and whose check sum holds again: the record is all zeros
// where the table's bytes were, and a reader that saw the step keeps the
// pages the step did not write.
TEST_F(MdxTagTest, RecordThatForgotItsTableBytesKeepsASoundCheckSum)
{
    struct Case {
        const char *what;
        std::vector<std::size_t> tableWrites;  // lengths of the table's writes
    };
    const Case cases[] = {
        {"no table bytes", {}},
        {"one record of 5 bytes", {5}},
        {"a record of 8 bytes and one of 13", {8, 13}},
        {"a record, a memo block and a header", {171, 512, 32}},
    };
    auto key = [](int i) { return K(QByteArray::number(i * 10).rightJustified(6, '0').constData()); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto writer = Make({{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}});
        writer->BeginUpdate();
        for (int i = 1; i <= 2000; ++i)
            writer->Insert(0, key(i), quint32(i));
        writer->EndUpdate();
        std::vector<QByteArray> written;
        writer->EnableJournal([&](int, std::int64_t, const char *data, std::size_t length) {
            written.emplace_back(data, qsizetype(length));
        });
        auto reader = MdxFile::Open(writer->Path(), MdxBtreeFields(), true);
        auto cursor = reader->OpenCursor(0);
        for (int i = 1; i <= 2000; ++i)
            ASSERT_TRUE(cursor->SeekExact(key(i)));

        writer->BeginUpdate();
        std::vector<QByteArray> bytes;
        for (std::size_t n = 0; n < c.tableWrites.size(); ++n) {
            QByteArray b(qsizetype(c.tableWrites[n]), '\0');
            for (qsizetype j = 0; j < b.size(); ++j)
                b[j] = char('A' + (j + qsizetype(n) * 7) % 26);
            bytes.push_back(b);
            writer->AddTableWrite(n % 2 == 0 ? 1 : 2, 4096 * std::int64_t(n), b.constData(), std::size_t(b.size()));
        }
        // A key replaced inside one leaf: the step writes that leaf alone.
        ASSERT_TRUE(writer->Remove(0, key(1000), 1000));
        writer->Insert(0, K("010005"), 9001);
        writer->EndUpdate();
        EXPECT_EQ(written, bytes);

        QFile journal(MdxFile::JournalPathFor(writer->Path()));
        ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
        const QByteArray record = journal.readAll();
        for (const QByteArray &b : bytes)
            EXPECT_FALSE(record.contains(b));

        const MdxFile::Stats before = reader->GetStats();
        ASSERT_TRUE(cursor->SeekExact(key(10)));
        EXPECT_EQ(reader->GetStats().reloadsKeepingPages, before.reloadsKeepingPages + 1);
        EXPECT_EQ(reader->GetStats().pageReads, before.pageReads);
        ASSERT_TRUE(cursor->SeekExact(K("010005")));
        EXPECT_EQ(cursor->RecNo(), 9001u);
        EXPECT_FALSE(cursor->SeekExact(key(1000)));

        const QString path = writer->Path();
        cursor.reset();
        reader.reset();
        writer.reset();
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::remove(MdxFile::JournalPathFor(path)));
    }
}

// A reader that saw another handle's update keeps the pages that update did
// not write (its journal record names them) and reads the ones it wrote again:
// a seek far from the change reads nothing, one into the changed leaf finds
// the new key and no longer the removed one.
TEST_F(MdxTagTest, ReaderKeepsThePagesAnUpdateLeftAndReadsTheChangedOnesAgain)
{
    auto writer = Make({{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}});
    auto key = [](int i) { return K(QByteArray::number(i * 10).rightJustified(6, '0').constData()); };
    writer->BeginUpdate();
    for (int i = 1; i <= 3000; ++i)
        writer->Insert(0, key(i), quint32(i));
    writer->EndUpdate();
    writer->EnableJournal([](int, std::int64_t, const char *, std::size_t) {});
    auto reader = MdxFile::Open(writer->Path(), MdxBtreeFields(), true);
    auto c = reader->OpenCursor(0);
    for (int i = 1; i <= 3000; ++i)
        ASSERT_TRUE(c->SeekExact(key(i)));

    // One update: a key replaced inside one leaf.
    writer->BeginUpdate();
    ASSERT_TRUE(writer->Remove(0, key(1500), 1500));
    writer->Insert(0, K("015005"), 9001);
    writer->EndUpdate();
    const MdxFile::Stats before = reader->GetStats();
    ASSERT_TRUE(c->SeekExact(key(10)));
    ASSERT_TRUE(c->SeekExact(key(2990)));
    EXPECT_EQ(reader->GetStats().reloadsKeepingPages, before.reloadsKeepingPages + 1);
    EXPECT_EQ(reader->GetStats().pageReads, before.pageReads);  // far from the change: all kept
    ASSERT_TRUE(c->SeekExact(K("015005")));
    EXPECT_EQ(c->RecNo(), 9001u);
    EXPECT_FALSE(c->SeekExact(key(1500)));
    EXPECT_GT(reader->GetStats().pageReads, before.pageReads);

    // A journal record with a flipped byte fails its check sum: not trusted.
    writer->Insert(0, K("015015"), 9004);
    ASSERT_TRUE(testing::CorruptByte(MdxFile::JournalPathFor(writer->Path()), 40, '\x5A'));
    const MdxFile::Stats damaged = reader->GetStats();
    ASSERT_TRUE(c->SeekExact(K("015015")));
    EXPECT_EQ(c->RecNo(), 9004u);
    EXPECT_EQ(reader->GetStats().reloadsKeepingPages, damaged.reloadsKeepingPages);

    // Two updates between two steps of the reader: one journal record cannot
    // name what both wrote, so the cache goes as a whole.
    writer->Insert(0, K("000015"), 9002);
    writer->Insert(0, K("029995"), 9003);
    const MdxFile::Stats twice = reader->GetStats();
    ASSERT_TRUE(c->SeekExact(K("000015")));
    EXPECT_EQ(c->RecNo(), 9002u);
    ASSERT_TRUE(c->SeekExact(K("029995")));
    EXPECT_EQ(c->RecNo(), 9003u);
    EXPECT_EQ(reader->GetStats().reloadsKeepingPages, twice.reloadsKeepingPages);
}

// A handle that goes on seeking reaches nodes by the hints their parents
// keep (no look-up in its page cache); what changes or leaves the cache
// makes them void: its own updates, another handle's, pages evicted, a
// rebuild. After each, every key is found where it is now and no other.
TEST_F(MdxTagTest, SeeksThroughHintsFollowEveryChangeOfTheIndex)
{
    auto key = [](int i) { return K(QByteArray::number(i * 10).rightJustified(7, '0').constData()); };
    struct Case {
        const char *name;
        bool ownUpdate;  // the seeking handle changes the index itself
        std::function<void(MdxFile &writer, MdxFile &seeker, std::map<QByteArray, quint32> &model)> change;
    };
    auto replaceRange = [&](MdxFile &writer, std::map<QByteArray, quint32> &model) {
        // Keys removed and others put between them: pages split and emptied.
        writer.BeginUpdate();
        for (int i = 5000; i < 7000; ++i) {
            ASSERT_TRUE(writer.Remove(0, key(i), quint32(i)));
            model.erase(key(i));
        }
        for (int i = 0; i < 3000; ++i) {
            const QByteArray k = K(QByteArray::number(10000 + i * 20 + 5).rightJustified(7, '0').constData());
            writer.Insert(0, k, quint32(50000 + i));
            model[k] = quint32(50000 + i);
        }
        writer.EndUpdate();
    };
    const std::vector<Case> cases = {
        {"own update", true, [&](MdxFile &writer, MdxFile &, auto &model) { replaceRange(writer, model); }},
        {"another handle's update", false, [&](MdxFile &writer, MdxFile &, auto &model) { replaceRange(writer, model); }},
        {"pages evicted", false, [](MdxFile &, MdxFile &seeker, auto &) { seeker.SetCacheCapacity(32 * 1024); }},
        {"rebuild", false,
         [&](MdxFile &writer, MdxFile &, auto &model) {
             model.clear();
             quint32 next = 0;
             QByteArray record(21, ' ');
             writer.Rebuild(
                 [&](quint32 &recno, const char *&data) {
                     if (next == 4000)
                         return false;
                     recno = ++next;
                     const QByteArray k = K(QByteArray::number(recno * 30 + 3).rightJustified(7, '0').constData());
                     record.replace(1, 12, k);
                     model[k] = recno;
                     data = record.constData();
                     return true;
                 },
                 int(record.size()));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto writer = MdxFile::Create(m_dir.FilePath(QStringLiteral("H%1.MDX").arg(&c - cases.data())),
                                      QStringLiteral("H.DBF"),
                                      {{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}},
                                      MdxBtreeFields());
        std::map<QByteArray, quint32> model;
        writer->BeginUpdate();
        for (int i = 1; i <= 20000; ++i) {
            writer->Insert(0, key(i), quint32(i));
            model[key(i)] = quint32(i);
        }
        writer->EndUpdate();
        std::unique_ptr<MdxFile> other;
        if (!c.ownUpdate)
            other = MdxFile::Open(writer->Path(), MdxBtreeFields(), true);
        MdxFile &seeker = c.ownUpdate ? *writer : *other;
        auto cursor = seeker.OpenCursor(0);
        auto expectModel = [&] {
            for (const auto &[k, recno] : model) {
                ASSERT_TRUE(cursor->SeekExact(k)) << k.constData();
                ASSERT_EQ(cursor->RecNo(), recno) << k.constData();
            }
            for (int i = 1; i <= 20000; i += 3) {
                if (!model.count(key(i))) {
                    ASSERT_FALSE(cursor->SeekExact(key(i))) << key(i).constData();
                }
            }
        };
        expectModel();
        // The second pass reads no page again, and goes by hints.
        const MdxFile::Stats before = seeker.GetStats();
        expectModel();
        EXPECT_EQ(seeker.GetStats().pageReads, before.pageReads);
        EXPECT_GT(seeker.GetStats().hintedSteps, before.hintedSteps + 20000);
        // Each inner node on the way searched by its summary alone.
        EXPECT_GT(seeker.GetStats().summarySearches, before.summarySearches + 20000);
        c.change(*writer, seeker, model);
        expectModel();
        const MdxFile::Stats changed = seeker.GetStats();
        expectModel();
        EXPECT_GT(seeker.GetStats().summarySearches, changed.summarySearches + model.size());
        QString reason;
        EXPECT_TRUE(seeker.Verify(&reason)) << reason.toStdString();
    }
}

// The summaries of the inner nodes (a prefix their keys share and the 8
// bytes after it) decide a seek without the node's bytes, which only ties in
// those 8 bytes read. Keys made to stress them: a shared prefix longer than
// a summary keeps, keys that tie far past it, blanks against letters, bytes
// above 0x7F, runs of one key; sought whole, by leading parts of every
// length, and between keys, in both orders of a tag, before and after
// changes of the seeking handle and of another one that move separators.
// Every answer is the model's.
TEST_F(MdxTagTest, SeeksThroughNodeSummariesAgreeWithTheModel)
{
    const std::vector<KeyField> fields = {{QStringLiteral("NAAM"), 'C', 1, 40, 0}};
    using Model = std::vector<Entry>;  // in the tag's order
    auto make = [](int family, int v) {
        QByteArray k;
        switch (family) {
        case 0:  // as a grower's names with numbers
            k = "KWEKER " + QByteArray::number(v * 7 + 1).rightJustified(9, '0');
            break;
        case 1:  // 34 bytes shared: past what a summary keeps
            k = QByteArray(34, 'P') + QByteArray::number(v).rightJustified(6, '0');
            break;
        case 2:  // equal for 22 bytes after a group: ties in the 8 bytes, decided at the end
            k = "T" + QByteArray::number(v % 7) + QByteArray(20, 'X') + QByteArray::number(v).rightJustified(8, '0');
            break;
        default: {  // short, blank padded, letters and bytes above 0x7F
            const char alphabet[] = {' ', 'A', 'Z', 'a', '\xE9', '\xFF'};
            for (int n = v; n > 0 && k.size() < 9; n /= 6)
                k += alphabet[n % 6];
            k = "W" + k;
            break;
        }
        }
        return k.leftJustified(40, ' ', true);
    };
    struct Order {
        const char *name;
        bool descending;
    };
    for (const Order shape : {Order{"ascending", false}, Order{"descending", true}}) {
        SCOPED_TRACE(shape.name);
        const QString path = m_dir.FilePath(QStringLiteral("S%1.MDX").arg(shape.descending ? 1 : 0));
        auto writer = MdxFile::Create(path, QStringLiteral("S.DBF"),
                                      {{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, shape.descending}},
                                      fields);
        std::set<Entry> entries;
        quint32 recno = 0;
        writer->BeginUpdate();
        for (int v = 0; v < 6000; ++v) {
            for (int family = 0; family < 4; ++family) {
                const QByteArray k = make(family, v);
                writer->Insert(0, k, ++recno);
                entries.insert({k, recno});
                if (v % 97 == 0) {  // a run of one key over pages
                    for (int r = 0; r < 40; ++r) {
                        writer->Insert(0, k, ++recno);
                        entries.insert({k, recno});
                    }
                }
            }
        }
        writer->EndUpdate();
        auto reader = MdxFile::Open(path, fields, true);
        auto modelOf = [&] {
            Model model(entries.begin(), entries.end());
            if (shape.descending)
                std::stable_sort(model.begin(), model.end(),
                                 [](const Entry &a, const Entry &b) { return a.first > b.first; });
            return model;
        };
        // The first entry at or after `sought` in the tag's order, over its length.
        auto expected = [&](const Model &model, const QByteArray &sought) {
            return std::partition_point(model.begin(), model.end(), [&](const Entry &e) {
                const int c = std::memcmp(e.first.constData(), sought.constData(), std::size_t(sought.size()));
                return shape.descending ? c > 0 : c < 0;
            });
        };
        std::mt19937 rng(77);
        auto probes = [&](const Model &model) {
            std::vector<QByteArray> sought;
            for (int i = 0; i < 4000; ++i) {
                QByteArray k = model[rng() % model.size()].first;
                switch (rng() % 4) {
                case 0:
                    break;  // the key itself
                case 1:
                    k.truncate(1 + int(rng() % 40));  // a leading part
                    break;
                case 2: {  // between keys: one byte changed
                    const int at = int(rng() % 40);
                    k[at] = char(std::uint8_t(k[at]) + (rng() % 2 ? 1 : -1));
                    break;
                }
                default:
                    k = make(int(rng() % 4), 6000 + int(rng() % 3000));  // none of the keys
                    break;
                }
                sought.push_back(k);
            }
            return sought;
        };
        auto expectModel = [&](MdxFile &seeker) {
            const Model model = modelOf();
            const std::vector<QByteArray> sought = probes(model);
            auto cursor = seeker.OpenCursor(0);
            // Twice: the first pass makes the hints and their summaries, the second goes by them.
            for (int pass = 0; pass < 2; ++pass) {
                const MdxFile::Stats before = seeker.GetStats();
                for (const QByteArray &k : sought) {
                    const auto it = expected(model, k);
                    const bool found = cursor->SeekGE(k);
                    ASSERT_EQ(found, it != model.end()) << k.toHex().constData();
                    if (found) {
                        ASSERT_EQ(cursor->Key(), it->first) << k.toHex().constData();
                        ASSERT_EQ(cursor->RecNo(), it->second) << k.toHex().constData();
                    }
                }
                if (pass == 1) {
                    EXPECT_GT(seeker.GetStats().summarySearches, before.summarySearches + sought.size());
                }
            }
        };
        expectModel(*reader);
        // Changes that move separators: keys taken away and others put in
        // between that tie with their neighbours far past the summaries' bytes.
        auto change = [&](MdxFile &target, int round) {
            target.BeginUpdate();
            for (int v = round; v < 6000; v += 5) {
                for (int family = 0; family < 4; ++family) {
                    const QByteArray k = make(family, v);
                    const auto it = entries.lower_bound({k, 0});
                    if (it != entries.end() && it->first == k) {
                        ASSERT_TRUE(target.Remove(0, it->first, it->second));
                        entries.erase(it);
                    }
                    QByteArray between = make(family, v + 1);
                    between[39] = '!';
                    target.Insert(0, between, ++recno);
                    entries.insert({between, recno});
                }
            }
            target.EndUpdate();
        };
        {
            SCOPED_TRACE("own update");
            change(*writer, 0);
            expectModel(*writer);
        }
        {
            SCOPED_TRACE("another handle's update");
            change(*writer, 2);
            expectModel(*reader);
        }
        QString reason;
        EXPECT_TRUE(reader->Verify(&reason)) << reason.toStdString();
    }
}

// A journaled update that stopped after its journal record (the record stays)
// and then an update of a writer without journal from the same counter: the
// old record must not be taken for the page list of the new update.
// A reader that goes through many pages reads them through a mapping of the
// file: it still sees another handle's update and a rebuild that shortened
// the file in place; a file another program cut short under it is reported
// damaged (as to a reader that reads with pread), not a crash.
TEST_F(MdxTagTest, ReaderThroughTheMappingSeesAnUpdateAndARebuildInPlace)
{
    auto writer = Make({{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}});
    auto key = [](int i) { return K(QByteArray::number(i * 10).rightJustified(7, '0').constData()); };
    writer->BeginUpdate();
    for (int i = 1; i <= 30000; ++i)
        writer->Insert(0, key(i), quint32(i));
    writer->EndUpdate();
    auto reader = MdxFile::Open(writer->Path(), MdxBtreeFields(), true);
    auto c = reader->OpenCursor(0);
    for (int i = 1; i <= 30000; i += 7)
        ASSERT_TRUE(c->SeekExact(key(i)));
    ASSERT_GT(reader->GetStats().mappedPageReads, 0u);
    // What it read once it keeps: the same keys again read nothing.
    const std::uint64_t reads = reader->GetStats().pageReads;
    for (int i = 1; i <= 30000; i += 7)
        ASSERT_TRUE(c->SeekExact(key(i)));
    EXPECT_EQ(reader->GetStats().pageReads, reads);

    // An update of the other handle: what the reader reads afterwards comes
    // through the mapping and is the file as the update left it.
    writer->BeginUpdate();
    ASSERT_TRUE(writer->Remove(0, key(15000), 15000));
    writer->Insert(0, K("0150005"), 90001);
    writer->EndUpdate();
    const MdxFile::Stats before = reader->GetStats();
    ASSERT_TRUE(c->SeekExact(K("0150005")));
    EXPECT_EQ(c->RecNo(), 90001u);
    EXPECT_FALSE(c->SeekExact(key(15000)));
    for (int i = 2; i <= 30000; i += 7)
        ASSERT_TRUE(c->SeekExact(key(i)));
    EXPECT_GT(reader->GetStats().mappedPageReads, before.mappedPageReads);

    // A rebuild of a few records shortens the file in place.
    quint32 next = 0;
    QByteArray record(21, ' ');
    writer->Rebuild(
        [&](quint32 &recno, const char *&data) {
            if (next == 100)
                return false;
            recno = ++next;
            record.replace(1, 12, K(QByteArray::number(recno * 3).rightJustified(7, '0').constData()));
            data = record.constData();
            return true;
        },
        int(record.size()));
    ASSERT_TRUE(c->SeekExact(K("0000300")));
    EXPECT_EQ(c->RecNo(), 100u);
    EXPECT_FALSE(c->SeekExact(key(20000)));
    EXPECT_EQ(reader->EntryCount(0), 100u);
}

TEST_F(MdxTagTest, ReaderThroughTheMappingReportsAFileCutShortUnderIt)
{
    auto writer = Make({{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}});
    auto key = [](int i) { return K(QByteArray::number(i * 10).rightJustified(7, '0').constData()); };
    writer->BeginUpdate();
    for (int i = 1; i <= 30000; ++i)
        writer->Insert(0, key(i), quint32(i));
    writer->EndUpdate();
    const QString path = writer->Path();
    writer.reset();
    auto reader = MdxFile::Open(path, MdxBtreeFields(), true);
    auto c = reader->OpenCursor(0);
    for (int i = 1; i <= 30000; i += 7)
        ASSERT_TRUE(c->SeekExact(key(i)));
    ASSERT_GT(reader->GetStats().mappedPageReads, 0u);
    reader->SetCacheCapacity(0);  // the pages go; the mapping stays
    QFile file(path);
    ASSERT_TRUE(file.resize(file.size() / 2));
    bool reported = false;
    try {
        for (int i = 15000; i <= 30000; ++i)
            c->SeekExact(key(i));
    } catch (const MdxError &error) {
        reported = error.code() == MdxError::Code::kDamaged;
    }
    EXPECT_TRUE(reported);
}

TEST_F(MdxTagTest, ReaderDoesNotTakeAnAbandonedJournalRecordForAnotherUpdate)
{
    auto plain = Make({{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}});
    plain->BeginUpdate();
    for (int i = 1; i <= 3000; ++i)
        plain->Insert(0, K(QByteArray::number(i * 10).rightJustified(6, '0').constData()), quint32(i));
    plain->EndUpdate();
    auto journaled = MdxFile::Open(plain->Path(), MdxBtreeFields(), false);
    journaled->EnableJournal([](int, std::int64_t, const char *, std::size_t) {});
    auto reader = MdxFile::Open(plain->Path(), MdxBtreeFields(), true);
    auto c = reader->OpenCursor(0);
    ASSERT_TRUE(c->SeekExact(K("000100")));
    ASSERT_TRUE(c->SeekExact(K("029000")));

    // Near the end of the tree: the abandoned record names that leaf only.
    MdxFile::SetCommitStepHookForTesting([](int step) {
        if (step == 1)
            throw MdxError(MdxError::Code::kIo, QString(), QStringLiteral("stopped after the journal"));
    });
    EXPECT_THROW(journaled->Insert(0, K("029005"), 9001), MdxError);
    MdxFile::SetCommitStepHookForTesting(nullptr);
    // Near the start, without journal: it splits a full leaf as the other
    // one did, so the header it leaves is the one the old record ends with.
    plain->Insert(0, K("000105"), 9002);

    ASSERT_TRUE(c->SeekExact(K("000105")));
    EXPECT_EQ(c->RecNo(), 9002u);
    EXPECT_FALSE(c->SeekExact(K("029005")));
}

// A writer marks its journaled update between a reader's look at the header
// and its read of it, and dies there. The reader must not take that header
// over as the file's state: it would equal what is on disk from then on, and
// the reader's own next update would go on top of the dead one instead of
// finishing it first.
TEST_F(MdxTagTest, HeaderOfAWriterThatDiesMidUpdateIsNotTakenOverByAReader)
{
    auto dead = Make({{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}});
    dead->EnableJournal([](int, std::int64_t, const char *, std::size_t) {});
    auto other = MdxFile::Open(dead->Path(), MdxBtreeFields(), false);
    other->EnableJournal([](int, std::int64_t, const char *, std::size_t) {});
    for (quint32 r = 1; r <= 50; ++r)
        dead->Insert(0, K(QByteArray::number(r).constData()), r);
    auto c = other->OpenCursor(0);
    ASSERT_TRUE(c->First());
    dead->Insert(0, K("NA"), 51);  // seen by `other` at its next step

    bool died = false;
    MdxFile::SetReloadHookForTesting([&] {
        if (std::exchange(died, true))
            return;
        MdxFile::SetCommitStepHookForTesting([](int step) {
            if (step == 2)
                throw MdxError(MdxError::Code::kIo, QString(), QStringLiteral("killed after the mark"));
        });
        EXPECT_THROW(dead->Insert(0, K("DOOD"), 52), MdxError);
        MdxFile::SetCommitStepHookForTesting(nullptr);
    });
    // The dead update may be reported on this read (a reader does not finish
    // it); it must be finished by the next update.
    try {
        c->SeekExact(K("NA"));
    } catch (const MdxError &error) {
        EXPECT_EQ(error.code(), MdxError::Code::kDamaged) << error.what();
    }
    MdxFile::SetReloadHookForTesting(nullptr);
    ASSERT_TRUE(died);
    other->Insert(0, K("LEVEND"), 53);
    for (const char *key : {"NA", "DOOD", "LEVEND"})
        EXPECT_TRUE(c->SeekExact(K(key))) << key;
    QString reason;
    EXPECT_TRUE(other->Verify(&reason)) << reason.toStdString();
}

// A journaled update that failed after its mark is finished by the next
// writer, also when that is the same handle: it must not take the marked
// header it reads back for a finished state.
TEST_F(MdxTagTest, UpdateThatFailedAfterItsMarkIsFinishedByTheSameHandle)
{
    auto mdx = Make({{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}});
    mdx->EnableJournal([](int, std::int64_t, const char *, std::size_t) {});
    for (quint32 r = 1; r <= 50; ++r)
        mdx->Insert(0, K(QByteArray::number(r).constData()), r);
    MdxFile::SetCommitStepHookForTesting([](int step) {
        if (step == 3)
            throw MdxError(MdxError::Code::kIo, QString(), QStringLiteral("the disk failed after the mark"));
    });
    EXPECT_THROW(mdx->Insert(0, K("MISLUKT"), 51), MdxError);
    MdxFile::SetCommitStepHookForTesting(nullptr);
    mdx->Insert(0, K("DAARNA"), 52);
    auto c = mdx->OpenCursor(0);
    for (const char *key : {"MISLUKT", "DAARNA", "7"})
        EXPECT_TRUE(c->SeekExact(K(key))) << key;
    QString reason;
    EXPECT_TRUE(mdx->Verify(&reason)) << reason.toStdString();
    auto fresh = MdxFile::Open(mdx->Path(), MdxBtreeFields(), true);
    EXPECT_EQ(fresh->EntryCount(0), 52u);
}

// A writer that died after marking the file "in update" holds no lock any
// more: a reader open since before must report the index damaged at its next
// step, on every way it reads the header (also a mapped one).
TEST_F(MdxTagTest, OpenReaderReportsAWriterThatDiedMidUpdate)
{
    auto writer = Make({{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}});
    for (quint32 r = 1; r <= 50; ++r)
        writer->Insert(0, K(QByteArray::number(r).constData()), r);
    auto reader = MdxFile::Open(writer->Path(), MdxBtreeFields(), true);
    auto c = reader->OpenCursor(0);
    ASSERT_TRUE(c->First());
    ASSERT_TRUE(c->Next());
    // A reader that has stepped long enough reads the header from a mapping.
    auto longReader = MdxFile::Open(writer->Path(), MdxBtreeFields(), true);
    auto lc = longReader->OpenCursor(0);
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(lc->First());
    writer.reset();
    ASSERT_TRUE(testing::CorruptByte(reader->Path(), 56, '\x01'));  // state byte: in update
    for (MdxFile::Cursor *cursor : {c.get(), lc.get()}) {
        try {
            cursor->Next();
            ADD_FAILURE() << "the unfinished update was not noticed";
        } catch (const MdxError &e) {
            EXPECT_EQ(e.code(), MdxError::Code::kDamaged) << e.what();
        }
        EXPECT_THROW(cursor->SeekExact("7"), MdxError);
    }
}

TEST_F(MdxTagTest, CreateRefusesBadDefinitionsAndExistingFiles)
{
    auto ok = Make({{QStringLiteral("naam"), QStringLiteral("NAAM"), QString(), false, false}});
    EXPECT_EQ(ok->FindTag(QStringLiteral("Naam")), 0);
    EXPECT_EQ(ok->Tag(0).name, QStringLiteral("NAAM"));
    EXPECT_EQ(ok->FindTag(QStringLiteral("X")), -1);
    try {
        Make({{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}});
        ADD_FAILURE();
    } catch (const MdxError &e) {
        EXPECT_EQ(e.code(), MdxError::Code::kExists);
    }
    const QString other = m_dir.FilePath(QStringLiteral("O.MDX"));
    const std::vector<std::vector<TagDefinition>> bad = {
        {},
        {{QStringLiteral("TE_LANGE_NAAM"), QStringLiteral("NAAM"), QString(), false, false}},
        {{QStringLiteral("A"), QStringLiteral("NAAM"), QString(), false, false},
         {QStringLiteral("a"), QStringLiteral("NAAM"), QString(), false, false}},
        {{QStringLiteral("A"), QStringLiteral("GEEN"), QString(), false, false}},
    };
    for (const auto &tags : bad)
        EXPECT_THROW(MdxFile::Create(other, QStringLiteral("O.DBF"), tags, MdxBtreeFields()), MdxError);
    EXPECT_FALSE(QFileInfo::exists(other));
}

}  // namespace
}  // namespace plonix::dbase
