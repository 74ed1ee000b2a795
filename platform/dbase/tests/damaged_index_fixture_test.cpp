// A production index damaged in the field, opened beside its table the way
// the programs open it: every tag read from end to end and searched. The
// file (fixtures/mdx-tag-node-size-wraps-32-bits.mdx) is the index of a table
// SEED with the fields NAAM C, BEDRAG N and DATUM D; its DATUM tag header
// claims 65495 keys of 65523 bytes a node, a product past 32 bits, and other
// fields of the headers lie too. Its nodes hold flipped key bytes. Whatever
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

constexpr qint64 kNaamHeader = 4 * mdx::kPageSize;   // the tag table's first entry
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

// The damage mended one piece after the other: each read stops at the next
// lie, with its reason. As found, the date tag's node size (65495 keys of
// 65523 bytes, a product past 32 bits) refuses the index at the open. With
// that mended, the name tag's root is an empty page although its header says
// it holds keys: read as it stood, a table of 300 records showed as empty in
// that order. With the name tag's header saying it holds none, keys out of
// order in a page of the amount tag.
TEST(DamagedIndexFixture, EachTagIsReadOrRefusedWithTheReasonOfItsDamage)
{
    const auto mendDateNodeSize = [](QByteArray &b) {
        Put16(b, kDatumHeader + mdx::kThMaxKeys, 41);
        Put16(b, kDatumHeader + mdx::kThItemLength, 12);
    };
    const struct {
        const char *name;
        std::function<void(QByteArray &)> mend;
        const char *reasonPart;
    } cases[] = {
        {"as found", [](QByteArray &) {}, "tag DATUM: 65495 keys of 65523 bytes do not fit a block"},
        {"only the keys per node mended", [](QByteArray &b) { Put16(b, kDatumHeader + mdx::kThMaxKeys, 3); },
         "tag DATUM: 3 keys of 65523 bytes do not fit a block"},
        {"the date tag's node size mended", mendDateNodeSize,
         "tag NAAM: the header says it holds keys, its root page 11 holds none"},
        {"the name tag's header says it holds no keys",
         [&](QByteArray &b) {
             mendDateNodeSize(b);
             b[kNaamHeader + mdx::kThHasKeys] = 0;
         },
         "tag BEDRAG: keys out of order in page 13"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDirectory dir;
        QByteArray bytes = FixtureBytes();
        ASSERT_EQ(bytes.size(), 40 * mdx::kPageSize);
        c.mend(bytes);
        const QString reason = ReadEveryTag(MakeSeedTable(dir, bytes));
        EXPECT_TRUE(reason.contains(QString::fromLatin1(c.reasonPart))) << reason.toStdString();
    }
}
