// Damaged tables and memo files: every one is refused with a clear reason,
// never read as if it were sound, never a crash or an endless loop.

#include "platform/dbase/table.h"

#include "testing/data_directory.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

using namespace plonix::dbase;
namespace f = plonix::dbase::format;
using plonix::testing::TempDataDirectory;

namespace {

// Many cases share one error code, so the reason fragment is what tells one kind of damage from
// another.
struct DamageCase {
    const char *name;
    // Damages the files of a sound table of three records with one memo
    // (table path, memo path).
    std::function<void(const QString &, const QString &)> damage;
    ErrorCode code;
    const char *reason;  // a part of the reported reason
    bool onRead;         // reported when the memo of record 1 is read, not at open
};

// ReadWrite keeps what the file holds, where WriteOnly alone would truncate it, so only the bytes
// at offset change. A failed ASSERT leaves this helper only; the test that called it runs on.
void WriteBytes(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Low byte first, as the table header stores its 16-bit lengths: 12 becomes 0C 00.
QByteArray Le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF));
}

// Low byte first as well: 1000 is 0x3E8 and becomes E8 03 00 00. The argument is unsigned so that
// 0xFFFFFFFF passes through unchanged.
QByteArray Le32(uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// The sound table: fields NAAM C(10), NOTITIE M; header 32 + 2*32 + 1 = 97, record 21.
constexpr int kHeader = 97;
// One byte for the deletion flag, 10 for NAAM and 10 for the memo block number.
constexpr int kRecord = 21;
// Offset inside a record, past the deletion flag and NAAM. In record 1 the memo field therefore
// starts at file offset 97 + 11 = 108.
constexpr int kMemoField = 1 + 10;

class DbfDamage : public ::testing::TestWithParam<DamageCase> {};

// Each case builds its own sound table, closes it, damages the files on disk and opens them again.
// The error is expected from Open, or from GetMemo for the cases marked onRead.
TEST_P(DbfDamage, IsReportedWithItsReason)
{
    const DamageCase &c = GetParam();
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("SCHADE.DBF"));
    const QString memo = dir.FilePath(QStringLiteral("SCHADE.DBT"));
    TableDefinition def;
    // The constants above and the offsets in kCases follow from these two fields; a change here
    // has to be carried through there. The M field is 10 wide, which is why the memo pointer cases
    // write exactly 10 characters.
    def.fields = {{QStringLiteral("NAAM"), 'C', 10, 0}, {QStringLiteral("NOTITIE"), 'M', 10, 0}};
    DbfTable::Create(path, def);
    {
        // The inner scope destroys the handle before the damage is done, so nothing it still holds
        // can be written over the damaged bytes.
        auto table = DbfTable::Open(path, OpenMode::Exclusive);
        for (int i = 0; i < 3; ++i) {
            table->Append();
            table->SetString(0, QStringLiteral("rij %1").arg(i));
            // Only record 1 gets a memo, and the cases marked onRead read that one. It lies at
            // offset 512 of the memo file, where those cases aim their damage.
            if (i == 0)
                table->SetMemoText(1, QStringLiteral("een memo"));
            table->Post();
        }
    }
    // 97 + 3 * 21 + 1 = 161 bytes, the last one following the records. If the layout differed, the
    // fixed offsets in kCases would hit other bytes than intended.
    ASSERT_EQ(QFile(path).size(), kHeader + 3 * kRecord + 1);
    c.damage(path, memo);

    try {
        auto table = DbfTable::Open(path, OpenMode::Shared);
        // Damage not marked onRead has to make Open throw, so arriving here is already the failure
        // and the memo is not tried.
        if (!c.onRead) {
            ADD_FAILURE() << "damaged table opened";
            return;
        }
        table->First();
        (void)table->GetMemo(1);
        ADD_FAILURE() << "damaged memo read";
    } catch (const DbaseError &error) {
        // The reason is matched by a fragment, so a message may carry more, such as numbers,
        // without breaking the case.
        EXPECT_EQ(error.Code(), c.code) << error.what();
        EXPECT_TRUE(error.Reason().contains(QLatin1String(c.reason))) << error.what();
    }
}

// Table offsets used: 0 version, 4 record count, 8 header length, 10 record length, 32 and 64 the
// two field descriptors, 96 their end mark, 108 the memo pointer of record 1. In the memo file,
// 512 + 4 is the length of the first memo. TruncatedRecords leaves 97 + 21 + 5 = 123 bytes, one
// whole record and a piece of the second, hence "holds only 1". FieldLengthTooLong sets NAAM to
// 200, so the fields need 211 bytes in a record of 21.
const DamageCase kCases[] = {
    {"TruncatedHeader", [](const QString &p, const QString &) { plonix::testing::TruncateFile(p, 20); },
     ErrorCode::TableDamaged, "too short", false},
    {"EmptyFile", [](const QString &p, const QString &) { plonix::testing::TruncateFile(p, 0); },
     ErrorCode::TableDamaged, "too short", false},
    {"UnknownVersion", [](const QString &p, const QString &) { WriteBytes(p, 0, QByteArray(1, '\x30')); },
     ErrorCode::NotSupported, "version byte 0x30", false},
    {"HeaderLengthPastEnd", [](const QString &p, const QString &) { WriteBytes(p, 8, Le16(0xFFFF)); },
     ErrorCode::TableDamaged, "runs past the end", false},
    {"HeaderLengthTooSmall", [](const QString &p, const QString &) { WriteBytes(p, 8, Le16(12)); },
     ErrorCode::TableDamaged, "too small", false},
    {"RecordLengthShorterThanFields", [](const QString &p, const QString &) { WriteBytes(p, 10, Le16(5)); },
     ErrorCode::TableDamaged, "record length", false},
    {"FieldLengthZero", [](const QString &p, const QString &) { WriteBytes(p, 32 + f::kDescLength, QByteArray(1, '\0')); },
     ErrorCode::TableDamaged, "length 0", false},
    {"FieldLengthTooLong", [](const QString &p, const QString &) { WriteBytes(p, 32 + f::kDescLength, QByteArray(1, '\xC8')); },
     ErrorCode::TableDamaged, "record length", false},
    {"UnreadableFieldName", [](const QString &p, const QString &) { WriteBytes(p, 32, QByteArray(1, '\x01')); },
     ErrorCode::TableDamaged, "unreadable name", false},
    {"MemoFieldOfWrongLength", [](const QString &p, const QString &) { WriteBytes(p, 64 + f::kDescLength, QByteArray(1, '\x06')); },
     ErrorCode::TableDamaged, "memo field", false},
    {"NoDescriptorEndMark", [](const QString &p, const QString &) { WriteBytes(p, kHeader - 1, QByteArray("X")); },
     ErrorCode::TableDamaged, "end mark", false},
    {"CountClaimsMoreRecords", [](const QString &p, const QString &) { WriteBytes(p, 4, Le32(1000)); },
     ErrorCode::TableDamaged, "counts 1000 records", false},
    {"CountOverflows", [](const QString &p, const QString &) { WriteBytes(p, 4, Le32(0xFFFFFFFF)); },
     ErrorCode::TableDamaged, "counts", false},
    {"TruncatedRecords", [](const QString &p, const QString &) { plonix::testing::TruncateFile(p, kHeader + kRecord + 5); },
     ErrorCode::TableDamaged, "holds only 1", false},
    {"MemoBlockSizeTooSmall", [](const QString &, const QString &m) { WriteBytes(m, f::kMemoOffBlockSize, Le16(8)); },
     ErrorCode::MemoDamaged, "block size", false},
    {"MemoHeaderTruncated", [](const QString &, const QString &m) { plonix::testing::TruncateFile(m, 10); },
     ErrorCode::MemoDamaged, "truncated", false},
    {"MemoPointerPastEnd", [](const QString &p, const QString &) { WriteBytes(p, kHeader + kMemoField, QByteArray("     99999")); },
     ErrorCode::MemoDamaged, "past the end", true},
    {"MemoPointerNotANumber", [](const QString &p, const QString &) { WriteBytes(p, kHeader + kMemoField, QByteArray("     12ab ")); },
     ErrorCode::MemoDamaged, "block number", true},
    {"MemoLengthLies", [](const QString &, const QString &m) { WriteBytes(m, 512 + 4, Le32(0x7FFFFFF0)); },
     ErrorCode::MemoDamaged, "runs past the end", true},
    {"MemoLengthBelowHeader", [](const QString &, const QString &m) { WriteBytes(m, 512 + 4, Le32(3)); },
     ErrorCode::MemoDamaged, "length", true},
    {"MemoWithoutEndMark", [](const QString &, const QString &m) {
         // Not a dBASE IV block any more: read as dBASE III, up to an end mark that is not there.
         WriteBytes(m, 512, QByteArray(512, 'z'));
     },
     ErrorCode::MemoDamaged, "no end mark", true},
    {"MemoFileTruncatedBeforeMemo", [](const QString &, const QString &m) { plonix::testing::TruncateFile(m, 512); },
     ErrorCode::MemoDamaged, "past the end", true},
};

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DbfDamage, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DamageCase> &param) { return std::string(param.param.name); });

}  // namespace

// A field descriptor count that would need more than 64 KiB of header.
TEST(DbfDamageHeader, ManyDescriptorsWithoutEndAreRefused)
{
    TempDataDirectory dir;
    QByteArray bytes(32, '\0');
    bytes[0] = 0x03;
    // 64033, or 0xFA21, still fits the 16-bit header field and equals the size of the file built
    // below, so the header does not run past the end.
    const int headerLength = 32 + 2000 * 32 + 1;
    bytes[8] = char(headerLength & 0xFF);
    bytes[9] = char((headerLength >> 8) & 0xFF);
    // A record length of 0xFFFF is ample for 2000 one-byte fields and the deletion flag, so the
    // record is not too short for its fields.
    bytes[10] = char(0xFF);
    bytes[11] = char(0xFF);
    QByteArray descriptor(32, '\0');
    // All 2000 descriptors are the same valid one: name A, type C, length 1. The refusal has to
    // name their number, not a flaw in a single field.
    descriptor.replace(0, 1, "A");
    descriptor[11] = 'C';
    descriptor[16] = 1;
    for (int i = 0; i < 2000; ++i)
        bytes += descriptor;
    // The end mark, at offset 64032, is the last byte the header length covers.
    bytes += '\r';
    const QString path = dir.WriteFile(QStringLiteral("VEEL.DBF"), bytes);
    try {
        DbfTable::Open(path);
        ADD_FAILURE() << "opened";
    } catch (const DbaseError &error) {
        EXPECT_EQ(error.Code(), ErrorCode::TableDamaged);
        EXPECT_TRUE(error.Reason().contains(QStringLiteral("too many field descriptors"))) << error.what();
    }
}
