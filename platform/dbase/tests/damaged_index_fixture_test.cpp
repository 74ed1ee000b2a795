// A production index damaged in the field, opened beside its table the way
// the programs open it: every tag read from end to end and searched. The
// file (fixtures/mdx-tag-node-size-wraps-32-bits.mdx) is the index of a table
// SEED with the fields NAAM C, BEDRAG N and DATUM D; its DATUM tag header
// claims 65495 keys of 65523 bytes a node, a product past 32 bits, and other
// fields of that header lie too. Its nodes hold flipped key bytes. Whatever
// is read, the answer must be the index reported damaged with its reason, or
// sound records: never a crash, a read past a page, or a walk that does not
// end.

#include "platform/dbase/mdx_format.h"
#include "platform/dbase/table.h"

#include "testing/data_directory.h"

#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace plonix::dbase;
namespace mdx = plonix::dbase::mdx;
using plonix::testing::TempDataDirectory;

namespace {

constexpr qint64 kDatumHeader = 8 * mdx::kPageSize;  // the tag table's third entry
constexpr int kRecords = 300;                        // the highest record number in the tags is 299
constexpr int kWalkLimit = 100000;                   // far above the keys a 40-page file holds

QByteArray FixtureBytes()
{
    return plonix::testing::ReadFixture(QStringLiteral("mdx-tag-node-size-wraps-32-bits.mdx"));
}

void Put16(QByteArray &bytes, qint64 at, quint16 value)
{
    std::memcpy(bytes.data() + at, &value, 2);
}

// The table the index belongs to, with the index bytes given in place of the
// one the engine made.
QString MakeSeedTable(const TempDataDirectory &dir, const QByteArray &index)
{
    const QString path = dir.FilePath(QStringLiteral("SEED.DBF"));
    TableDefinition definition;
    definition.fields = {{QStringLiteral("NAAM"), 'C', 12, 0},
                         {QStringLiteral("BEDRAG"), 'N', 10, 2},
                         {QStringLiteral("DATUM"), 'D', 8, 0}};
    definition.indexes = {{QStringLiteral("NAAM"), QStringLiteral("UPPER(NAAM)"), QString(), false, true},
                          {QStringLiteral("BEDRAG"), QStringLiteral("BEDRAG"), QString(), false, false},
                          {QStringLiteral("DATUM"), QStringLiteral("DATUM"), QString(), false, false}};
    DbfTable::Create(path, definition);
    {
        auto table = DbfTable::Open(path, OpenMode::Exclusive, true);
        for (int r = 1; r <= kRecords; ++r) {
            table->Append();
            table->SetString(0, QString::number(r));
            table->SetDouble(1, r * 1.25);
            table->SetDate(2, QDate(2024, 1, 1).addDays(r));
            table->Post();
        }
    }
    QFile file(DbfTable::IndexPathFor(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_EQ(file.write(index), index.size());
    return path;
}

// Opens the table and reads every tag forwards and backwards and searches it.
// Answers "" when everything read was sound, else the reason of the damage
// report; any other error fails the test.
QString ReadEveryTag(const QString &path)
{
    try {
        auto table = DbfTable::Open(path, OpenMode::ReadOnly);
        for (int tag = 0; tag < table->IndexCount(); ++tag) {
            SCOPED_TRACE(table->Index(tag).name.toStdString());
            table->SelectIndex(tag);
            int steps = 0;
            for (table->First(); !table->Eof() && steps < kWalkLimit; table->Next()) {
                EXPECT_GE(table->RecNo(), 1u);
                EXPECT_LE(table->RecNo(), uint32_t(kRecords));
                ++steps;
            }
            EXPECT_LT(steps, kWalkLimit) << "the walk does not end";
            for (table->Last(); !table->Eof() && steps > -kWalkLimit; table->Prior())
                --steps;
            for (const char *text : {"", "1", "976", "5", "12.50", "20240115", "zzz"}) {
                table->SeekNearest(QString::fromLatin1(text));
                table->SeekExact(QString::fromLatin1(text));
            }
        }
        return QString();
    } catch (const DbaseError &error) {
        EXPECT_EQ(error.Code(), ErrorCode::IndexDamaged) << error.what();
        EXPECT_FALSE(error.Reason().isEmpty());
        return error.Reason().isEmpty() ? QStringLiteral("(no reason)") : error.Reason();
    }
}

}  // namespace

TEST(DamagedIndexFixture, TheIndexAsFoundIsRefusedForItsDateTagsNodeSize)
{
    TempDataDirectory dir;
    const QByteArray bytes = FixtureBytes();
    ASSERT_EQ(bytes.size(), 40 * mdx::kPageSize);
    const QString reason = ReadEveryTag(MakeSeedTable(dir, bytes));
    EXPECT_TRUE(reason.contains(QStringLiteral("tag DATUM"))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("do not fit a block"))) << reason.toStdString();
}

// The date tag's node size mended one field at a time: each lie left in its
// header and in the pages is still found.
TEST(DamagedIndexFixture, EachTagIsReadOrRefusedWhenTheDateTagsNodeSizeIsMended)
{
    const struct {
        const char *name;
        std::function<void(QByteArray &)> mend;
    } cases[] = {
        {"keys per node and item length mended",
         [](QByteArray &b) {
             Put16(b, kDatumHeader + mdx::kThMaxKeys, 41);
             Put16(b, kDatumHeader + mdx::kThItemLength, 12);
         }},
        {"also the date marker mended",
         [](QByteArray &b) {
             Put16(b, kDatumHeader + mdx::kThMaxKeys, 41);
             Put16(b, kDatumHeader + mdx::kThItemLength, 12);
             Put16(b, kDatumHeader + mdx::kThSecondaryType, 1);
         }},
        {"only the keys per node mended",
         [](QByteArray &b) { Put16(b, kDatumHeader + mdx::kThMaxKeys, 3); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDirectory dir;
        QByteArray bytes = FixtureBytes();
        c.mend(bytes);
        const QString reason = ReadEveryTag(MakeSeedTable(dir, bytes));
        // The pages of this file are damaged as well: a sound read of every
        // tag would mean the checks missed them.
        EXPECT_FALSE(reason.isEmpty());
    }
}
