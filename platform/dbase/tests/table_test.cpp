// DbfTable without an index: structure, field values, navigation, the deleted
// flag, pack, memos, sharing between handles and the start-up checks.

#include "platform/dbase/table.h"

#include "platform/dbase/memo_file.h"
#include "testing/data_directory.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>

using namespace plonix::dbase;
namespace f = plonix::dbase::format;
using plonix::testing::TempDataDirectory;

namespace {

// The tests address these fields by position, from 0 for ORDNR to 7 for FOTO, and the header test
// counts their widths, so a change of order or width breaks both. AANTAL is given no width so that
// the default is exercised, and FOTO takes raw bytes where NOTITIE takes text.
TableDefinition OrderTable()
{
    TableDefinition def;
    def.fields = {
        {QStringLiteral("ORDNR"), 'C', 8, 0},
        {QStringLiteral("NAAM"), 'C', 30, 0},
        {QStringLiteral("BEDRAG"), 'N', 12, 2},
        {QStringLiteral("AANTAL"), 'N', 0, 0},
        {QStringLiteral("DATUM"), 'D', 8, 0},
        {QStringLiteral("BETAALD"), 'L', 1, 0},
        {QStringLiteral("NOTITIE"), 'M', 10, 0},
        {QStringLiteral("FOTO"), 'B', 10, 0},
    };
    return def;
}

// Reads through a file handle of its own, so it shows what has reached the file even while a table
// is open on it. A failed open is recorded without ending the test and yields an empty array, so a
// caller that indexes the bytes depends on the file being there.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The values follow from n: 3 gives "00000003", "Kweker 3" and 3.75. The name in field 1 is what
// later checks use to tell which record they stand on.
void AppendOrder(DbfTable &table, int n)
{
    table.Append();
    table.SetString(0, QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')));
    table.SetString(1, QStringLiteral("Kweker %1").arg(n));
    table.SetDouble(2, n * 1.25);
    table.Post();
}

// Turns a refusal into a value to compare. When nothing is thrown, the failure is recorded here
// and IoError is returned, a code none of the tests below expects, so the caller's comparison
// fails as well. An exception of another type passes through to the test framework.
ErrorCode TableCodeOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const DbaseError &error) {
        return error.Code();
    }
    ADD_FAILURE() << "no DbaseError thrown";
    return ErrorCode::IoError;
}

}  // namespace

TEST(DbfTable, CreatesALevel5HeaderWithMemoFlagAndLanguageDriver)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("ORDERS.DBF"));
    DbfTable::Create(path, OrderTable());
    const QByteArray bytes = ReadAll(path);
    // Fatal on purpose, because the lines below index the raw bytes. The least size is the 32-byte
    // header, eight descriptors of 32, the terminator and the end-of-file mark: 290 bytes.
    ASSERT_GE(bytes.size(), 32 + 8 * 32 + 2);
    EXPECT_EQ(uint8_t(bytes[f::kOffVersion]), 0x8B);
    EXPECT_EQ(uint8_t(bytes[f::kOffLanguageDriver]), 0x58);
    EXPECT_EQ(uint8_t(bytes[f::kOffProductionIndex]), 0);
    // Both lengths are stored low byte first. The header length 289 is 0x21 followed by 0x01;
    // without the casts a byte above 0x7F would be sign-extended where char is signed.
    const int headerLength = uint8_t(bytes[8]) | (uint8_t(bytes[9]) << 8);
    const int recordLength = uint8_t(bytes[10]) | (uint8_t(bytes[11]) << 8);
    EXPECT_EQ(headerLength, 32 + 8 * 32 + 1);
    // One byte for the deleted flag and then the field widths, 100 in all. AANTAL counts for 20
    // although its definition says 0.
    EXPECT_EQ(recordLength, 1 + 8 + 30 + 12 + 20 + 8 + 1 + 10 + 10);
    EXPECT_EQ(bytes[headerLength - 1], f::kHeaderTerminator);
    // With no records the end-of-file mark stands directly after the header, where the first
    // record will go.
    EXPECT_EQ(bytes[headerLength], f::kEndOfFile);
    // The floating column without width gets the default width and decimals.
    const char *aantal = bytes.constData() + 32 + 3 * 32;
    // Descriptor i starts at 32 + i * 32, so AANTAL, at position 3, starts at byte 128.
    EXPECT_EQ(QByteArray(aantal, 6), QByteArray("AANTAL"));
    EXPECT_EQ(aantal[f::kDescType], 'N');
    EXPECT_EQ(uint8_t(aantal[f::kDescLength]), f::kDefaultNumericLength);
    EXPECT_EQ(uint8_t(aantal[f::kDescDecimals]), f::kDefaultNumericDecimals);
    EXPECT_TRUE(QFile::exists(dir.FilePath(QStringLiteral("ORDERS.DBT"))));

    // The counterpart: without a memo field the version byte lacks the memo bit and no memo file
    // is made, and a language driver given in the definition replaces the default.
    TableDefinition plain;
    plain.fields = {{QStringLiteral("CODE"), 'C', 4, 0}};
    plain.languageDriver = f::kLanguageDriverAsciiAnsi;
    DbfTable::Create(dir.FilePath(QStringLiteral("plain.dbf")), plain);
    const QByteArray plainBytes = ReadAll(dir.FilePath(QStringLiteral("plain.dbf")));
    EXPECT_EQ(uint8_t(plainBytes[0]), 0x03);
    EXPECT_EQ(uint8_t(plainBytes[29]), 0x57);
    EXPECT_FALSE(QFile::exists(dir.FilePath(QStringLiteral("plain.dbt"))));
}

TEST(DbfTable, RejectsDefinitionsItCannotWrite)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("BAD.DBF"));
    struct Case {
        const char *what;
        FieldDefinition field;
    };
    // The bad values lie just outside what the format takes: a name of 11 characters where dBASE
    // has room for 10, a character width of 255, and a numeric width of 21 where the default of 20
    // is accepted.
    const Case cases[] = {
        {"name too long", {QStringLiteral("ELFLETTERSX"), 'C', 5, 0}},
        {"name starts with digit", {QStringLiteral("1NAAM"), 'C', 5, 0}},
        {"character of 255", {QStringLiteral("NAAM"), 'C', 255, 0}},
        {"numeric of 21", {QStringLiteral("GETAL"), 'N', 21, 0}},
        {"unknown type", {QStringLiteral("X"), 'Q', 5, 0}},
    };
    for (const Case &c : cases) {
        TableDefinition def;
        def.fields = {c.field};
        EXPECT_EQ(TableCodeOf([&] { DbfTable::Create(path, def); }), ErrorCode::InvalidArgument) << c.what;
        // A refused definition must leave no file behind. The cases share one path, and the plain
        // Create further down needs that path to be free.
        EXPECT_FALSE(QFile::exists(path)) << c.what;
    }
    TableDefinition twice;
    // Field names are compared without regard to case, so "A" and "a" are duplicates.
    twice.fields = {{QStringLiteral("A"), 'C', 1, 0}, {QStringLiteral("a"), 'C', 1, 0}};
    EXPECT_EQ(TableCodeOf([&] { DbfTable::Create(path, twice); }), ErrorCode::InvalidArgument);

    DbfTable::Create(path, OrderTable());
    EXPECT_EQ(TableCodeOf([&] { DbfTable::Create(path, OrderTable()); }), ErrorCode::AlreadyExists);
    // The third argument allows an existing table to be replaced; the step passes by not throwing.
    DbfTable::Create(path, OrderTable(), true);
}

TEST(DbfTable, FieldValuesRoundTripThroughTheFile)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("ORDERS.DBF"));
    DbfTable::Create(path, OrderTable());
    // The data starts with a zero byte, so its length has to come from sizeof, less the literal's
    // own terminator. The pair 1A 1A inside it is what ends a dBASE III memo, so the round trip
    // also shows that this memo is read by its stored length.
    static const char kPhoto[] = "\x00\x01\xFF\xD8 binary \x1A\x1A tail";
    const QByteArray photo(kPhoto, sizeof(kPhoto) - 1);
    {
        auto table = DbfTable::Open(path, OpenMode::Shared);
        table->Append();
        // Set by name in lower case, since the lookup by name ignores case too.
        table->SetString(QStringLiteral("ordnr"), QStringLiteral("A1"));
        // Longer than the 30 bytes of the field. With one byte for each character, the euro sign
        // included, the cut falls just after "die ", and the space left at the end is trimmed on
        // reading.
        table->SetString(1, QStringLiteral("Bloemen \u20AC \u00E9t\u00E9 en een naam die veel te lang is voor het veld"));
        // 1234.125 is exact in binary, so two decimals make it a true tie; rounding half to even
        // would store 1234.12 instead of 1234.13.
        table->SetDouble(2, 1234.125);
        // Text put into a numeric field is parsed and formatted anew: the spaces around it go, and
        // 42.5 is stored right-aligned in 20 characters with the default four decimals.
        table->SetString(3, QStringLiteral("  42.5 "));
        table->SetDate(4, QDate(2024, 2, 29));
        table->SetBool(5, true);
        table->SetMemoText(6, QStringLiteral("Eerste regel\r\nTweede regel \u20AC"));
        table->SetMemo(7, photo);
        table->Post();
        EXPECT_EQ(table->RecNo(), 1u);
        table->Append();
        table->SetString(0, QStringLiteral("A2"));
        table->Post();
        // With two decimals 1e12 needs 16 characters and the field has 12. The value is refused
        // instead of cut, and the append stays open until the Cancel below, which also keeps the
        // record count at 2.
        EXPECT_EQ(TableCodeOf([&] {
                      table->Append();
                      table->SetDouble(2, 1e12);
                  }),
                  ErrorCode::InvalidValue);
        table->Cancel();
        // After Cancel no record is being edited, so setting a field is refused.
        EXPECT_EQ(TableCodeOf([&] { table->SetString(0, QStringLiteral("x")); }), ErrorCode::InvalidState);
        EXPECT_EQ(TableCodeOf([&] { (void)table->GetString(QStringLiteral("GEENVELD")); }), ErrorCode::FieldNotFound);
    }
    // A new handle, opened after the writer has gone out of scope, so the values below come from
    // the file and not from the writer's buffers.
    auto table = DbfTable::Open(path, OpenMode::ReadOnly);
    EXPECT_EQ(table->RecordCount(), 2u);
    EXPECT_EQ(table->FieldCount(), 8);
    EXPECT_EQ(table->FieldIndex(QStringLiteral("notitie")), 6);
    EXPECT_EQ(table->Field(2).length, 12);
    EXPECT_EQ(table->Field(2).decimals, 2);
    EXPECT_EQ(table->Kind(2), FieldKind::Float);
    EXPECT_EQ(table->Kind(3), FieldKind::Float);
    EXPECT_EQ(table->LanguageDriverName(), QStringLiteral("DBWINWE0"));
    table->First();
    EXPECT_EQ(table->GetString(0), QStringLiteral("A1"));
    EXPECT_EQ(table->RawField(0), QByteArray("A1      "));
    EXPECT_EQ(table->GetString(1), QStringLiteral("Bloemen \u20AC \u00E9t\u00E9 en een naam die"));
    EXPECT_EQ(table->RawField(2), QByteArray("     1234.13"));  // half away from zero
    EXPECT_DOUBLE_EQ(table->GetDouble(3), 42.5);
    EXPECT_EQ(table->RawField(3), QByteArray("             42.5000"));
    EXPECT_EQ(table->GetDate(4), QDate(2024, 2, 29));
    EXPECT_EQ(table->GetString(4), QStringLiteral("20240229"));
    EXPECT_TRUE(table->GetBool(5));
    EXPECT_EQ(table->GetMemoText(6), QStringLiteral("Eerste regel\r\nTweede regel \u20AC"));
    EXPECT_EQ(table->GetMemo(7), photo);
    ASSERT_TRUE(table->Next());
    EXPECT_EQ(table->GetString(1), QString());
    // A blank number reads as 0.0, so the flag is what tells an empty field from a stored zero.
    bool isNull = false;
    EXPECT_EQ(table->GetDouble(2, &isNull), 0.0);
    EXPECT_TRUE(isNull);
    EXPECT_TRUE(table->IsNull(4));
    EXPECT_TRUE(table->IsNull(5));
    EXPECT_TRUE(table->IsNull(6));
    EXPECT_EQ(table->GetMemo(6), QByteArray());
}

// The mode decides which read paths the test switches off; the expectations are the same for all
// three.
enum class ReadMode { Mapped, Cached, Uncached };

class DbfTableReads : public ::testing::TestWithParam<ReadMode> {};

// With records read through the mapping, through the block cache (as on a
// network share), and each from the file (no cache).
TEST_P(DbfTableReads, NavigatesLikeADatasetAndSkipsDeletedRecords)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("NAV.DBF"));
    DbfTable::Create(path, OrderTable());
    auto table = DbfTable::Open(path, OpenMode::Exclusive);
    if (GetParam() != ReadMode::Mapped)
        table->DisableMappedReads();
    // Uncached switches off the mapping above as well. With the cache size alone set to 0, reads
    // could still go through the mapping.
    if (GetParam() == ReadMode::Uncached)
        table->SetCacheSize(0);
    // An empty table is at its beginning and its end at once and has record number 0, so there is
    // nothing to edit.
    EXPECT_TRUE(table->Eof());
    EXPECT_TRUE(table->Bof());
    EXPECT_TRUE(table->IsEmpty());
    EXPECT_EQ(table->RecNo(), 0u);
    EXPECT_EQ(TableCodeOf([&] { table->Edit(); }), ErrorCode::InvalidState);
    for (int i = 1; i <= 5; ++i)
        AppendOrder(*table, i);
    // Deleting 1, 3 and 5 puts deleted records at the start, in the middle and at the end, so
    // First, Next, Last and Prior all have some to skip.
    ASSERT_TRUE(table->GoTo(1));
    table->Delete();
    ASSERT_TRUE(table->GoTo(3));
    table->Delete();
    ASSERT_TRUE(table->GoTo(5));
    table->Delete();
    EXPECT_TRUE(table->IsDeleted());

    std::vector<uint32_t> seen;
    for (table->First(); !table->Eof(); table->Next())
        seen.push_back(table->RecNo());
    EXPECT_EQ(seen, (std::vector<uint32_t>{2, 4}));
    EXPECT_EQ(table->RecNo(), 4u);  // stays on the last record at the end

    seen.clear();
    for (table->Last(); !table->Bof(); table->Prior())
        seen.push_back(table->RecNo());
    EXPECT_EQ(seen, (std::vector<uint32_t>{4, 2}));

    table->SetShowDeleted(true);
    seen.clear();
    for (table->First(); !table->Eof(); table->Next())
        seen.push_back(table->RecNo());
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    table->SetShowDeleted(false);

    // A number past the count, or 0, gives false and no exception.
    EXPECT_FALSE(table->GoTo(6));
    EXPECT_FALSE(table->GoTo(0));
    // GoTo reaches a deleted record even while those are hidden from navigation; that is how
    // Recall gets at it.
    ASSERT_TRUE(table->GoTo(3));  // a deleted record by number
    EXPECT_TRUE(table->IsDeleted());
    table->Recall();
    EXPECT_FALSE(table->IsDeleted());
    EXPECT_FALSE(table->IsEmpty());
    EXPECT_EQ(table->RecNo(), 3u);  // the look at the records left the current one
    EXPECT_EQ(table->GetString(1), QStringLiteral("Kweker 3"));

    // Records 2, 3 and 4 remain, since 3 was recalled, and they are renumbered 1 to 3. The names
    // are checked as well because the numbers alone would not show which records survived.
    table->Pack();
    EXPECT_EQ(table->RecordCount(), 3u);
    seen.clear();
    std::vector<QString> names;
    for (table->First(); !table->Eof(); table->Next()) {
        seen.push_back(table->RecNo());
        names.push_back(table->GetString(1));
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Kweker 2"), QStringLiteral("Kweker 3"), QStringLiteral("Kweker 4")}));

    // The append afterwards shows that an emptied table can be used at once through the same
    // handle.
    table->EmptyTable();
    EXPECT_EQ(table->RecordCount(), 0u);
    EXPECT_TRUE(table->Eof());
    AppendOrder(*table, 9);
    EXPECT_EQ(table->RecordCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Modes, DbfTableReads, ::testing::Values(ReadMode::Mapped, ReadMode::Cached, ReadMode::Uncached),
                         [](const ::testing::TestParamInfo<ReadMode> &param) {
                             // The returned text becomes part of the test name, which has to be
                             // unique and made of letters, digits or underscores. The empty string
                             // after the switch is reached by no value of the enum.
                             switch (param.param) {
                             case ReadMode::Mapped: return "Mapped";
                             case ReadMode::Cached: return "Cached";
                             case ReadMode::Uncached: return "Uncached";
                             }
                             return "";
                         });

// No other handle is open here: a shared handle is itself enough for the refusal, and the code is
// the same as when another user has the table.
TEST(DbfTable, PackAndEmptyNeedAnExclusiveHandle)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("PACK.DBF"));
    DbfTable::Create(path, OrderTable());
    auto table = DbfTable::Open(path, OpenMode::Shared);
    EXPECT_EQ(TableCodeOf([&] { table->Pack(); }), ErrorCode::TableInUse);
    EXPECT_EQ(TableCodeOf([&] { table->EmptyTable(); }), ErrorCode::TableInUse);
}

// A handle whose posts are journaled (shared, with an index) rewrites a memo
// that fits its old blocks in place, in the same step as the record.
TEST(DbfTable, MemoIsRewrittenInPlaceWhenItFitsElseAppended)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("MEMO.DBF"));
    TableDefinition def = OrderTable();
    // The index is never searched in this test; it is there because it makes the posts of this
    // shared handle journaled.
    def.indexes = {{QStringLiteral("ORDNR"), QStringLiteral("ORDNR"), QString(), false, false}};
    DbfTable::Create(path, def);
    const QString memoPath = dir.FilePath(QStringLiteral("MEMO.DBT"));
    auto table = DbfTable::Open(path, OpenMode::Shared);
    table->Append();
    table->SetMemoText(6, QStringLiteral("kort"));
    table->Post();
    const QByteArray pointer = table->RawField(6);
    // A memo pointer is a block number in ten characters, right-aligned. Block 0 is the memo
    // file's header, so the first memo gets block 1.
    EXPECT_EQ(pointer, QByteArray("         1"));
    const qint64 sizeAfterFirst = QFile(memoPath).size();
    // One header block and one memo block.
    EXPECT_EQ(sizeAfterFirst, 2 * 512);

    table->Edit();
    table->SetMemoText(6, QStringLiteral("ook kort"));
    table->Post();
    // The new text takes 16 bytes with its block header and fits the old block, so neither the
    // pointer nor the file size may change.
    EXPECT_EQ(table->RawField(6), pointer);
    EXPECT_EQ(QFile(memoPath).size(), sizeAfterFirst);
    {
        // The dBASE IV block: signature, length including the 8 header bytes.
        const QByteArray memo = ReadAll(memoPath);
        // The block size is stored in the memo file's header, low byte first.
        EXPECT_EQ(uint8_t(memo[20]) | (uint8_t(memo[21]) << 8), 512);
        EXPECT_EQ(memo.mid(512, 4), QByteArray("\xFF\xFF\x08\x00", 4));
        // The stored length counts the 8 header bytes and the 8 characters, 16 in all. Its low
        // byte is enough for so short a memo.
        EXPECT_EQ(uint8_t(memo[516]), 8 + 8);
        EXPECT_EQ(memo.mid(520, 8), QByteArray("ook kort"));
    }

    // With its header the text takes 1508 bytes, which needs three blocks of 512. Block 1 is too
    // small, so the memo goes to block 2 and the file grows to five blocks.
    const QString longText(1500, QLatin1Char('x'));
    table->Edit();
    table->SetMemoText(6, longText);
    table->Post();
    EXPECT_EQ(table->RawField(6), QByteArray("         2"));
    EXPECT_EQ(QFile(memoPath).size(), 2 * 512 + 3 * 512);
    EXPECT_EQ(table->GetMemoText(6), longText);

    table->Edit();
    // An empty value removes the memo and leaves the pointer blank, so the next memo has no blocks
    // of its own to go back into.
    table->SetMemo(6, QByteArray());
    table->Post();
    EXPECT_TRUE(table->IsNull(6));

    // A free-block pointer that lies past the end is not followed (it would leave a hole).
    {
        // ReadWrite keeps the contents, where WriteOnly would truncate the file. The enclosing
        // scope closes the file before its size is taken.
        QFile file(memoPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Low byte first this is block 2147483647, about a tebibyte into the file at 512 bytes a
        // block.
        file.write(QByteArray("\xFF\xFF\xFF\x7F", 4));
    }
    const qint64 before = QFile(memoPath).size();
    table->Edit();
    table->SetMemoText(6, QString(600, QLatin1Char('z')));
    table->Post();
    // 600 characters and the 8-byte header need two blocks, which are added at the real end of the
    // file.
    EXPECT_EQ(QFile(memoPath).size(), before + 2 * 512);
    EXPECT_EQ(table->GetMemoText(6), QString(600, QLatin1Char('z')));
}

// A memo replaced or removed leaves none of its old bytes in the .DBT: the
// blocks the record no longer points to are zeros, and a memo rewritten into
// its own blocks leaves zeros after its end (a password that is saved
// protected must not stay on disk in clear). A memo goes back into its own
// blocks only in a journaled step with its record (a table with an index,
// on shared and exclusive handles); without one the new memo goes to new
// blocks before the record points to it.
struct MemoHandle {
    // Used as the suffix of the test name, so it has to be unique and free of spaces.
    const char *name;
    OpenMode mode;
    bool withIndex;
};

class MemoBlanking : public ::testing::TestWithParam<MemoHandle> {};

// Stores a recognisable text, replaces or removes it, and then searches the raw memo file, because
// reading through the table would not show bytes left in blocks that no record points to.
TEST_P(MemoBlanking, ReplacedAndRemovedMemosLeaveNoOldBytes)
{
    struct Case {
        const char *what;
        QString replacement;  // empty: the memo is removed
        bool sameBlock;
    };
    const bool journaled = GetParam().withIndex;
    // Just the shorter text can return to block 1, and then only with a journal. The longer one
    // needs three blocks, and a removed memo has no block at all.
    const Case cases[] = {
        {"shorter", QStringLiteral("Wachtwoord: ***"), journaled},
        {"longer", QString(1500, QLatin1Char('x')), false},
        {"removed", QString(), false},
    };
    // Plain ASCII, so the bytes in the memo file equal these and a raw search finds them.
    const QByteArray secret = "geheim-wachtwoord-1234";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so Create finds no older table and the first memo gets
        // block 1.
        TempDataDirectory dir;
        const QString path = dir.FilePath(QStringLiteral("GEHEIM.DBF"));
        const QString memoPath = dir.FilePath(QStringLiteral("GEHEIM.DBT"));
        TableDefinition def;
        def.fields = {{QStringLiteral("CODE"), 'C', 8, 0}, {QStringLiteral("NOTITIE"), 'M', 10, 0}};
        if (GetParam().withIndex)
            def.indexes = {{QStringLiteral("CODE"), QStringLiteral("CODE"), QString(), false, false}};
        DbfTable::Create(path, def);
        auto table = DbfTable::Open(path, GetParam().mode);
        table->Append();
        table->SetString(0, QStringLiteral("1"));
        table->SetMemoText(1, QStringLiteral("Wachtwoord: ") + QString::fromLatin1(secret) + QStringLiteral(" (oud)"));
        table->Post();
        const int oldBlock = table->RawField(1).trimmed().toInt();
        ASSERT_EQ(oldBlock, 1);
        // Shows that the text is in the file as written; without this, its absence afterwards
        // would prove nothing.
        ASSERT_TRUE(ReadAll(memoPath).contains(secret));

        table->Edit();
        if (c.replacement.isEmpty())
            table->SetMemo(1, QByteArray());
        else
            table->SetMemoText(1, c.replacement);
        table->Post();
        // Closed before the file is read, so that everything the handle had to write has been
        // written.
        table->Close();
        // The pointer is still taken from the closed handle's record. For a removed memo it is
        // blank and toInt gives 0, which differs from block 1 as the check below needs.
        const int newBlock = table->RawField(1).trimmed().toInt();
        table.reset();

        const QByteArray memo = ReadAll(memoPath);
        EXPECT_FALSE(memo.contains(secret)) << "the old memo's text is still in the memo file";
        if (c.sameBlock) {
            EXPECT_EQ(newBlock, oldBlock);
            // For "Wachtwoord: ***" this is 8 + 15 + 2 = 25, so the remaining 487 bytes of the
            // block must be zeros.
            const int end = 8 + int(c.replacement.size()) + 2;  // header, text, two end marks
            EXPECT_EQ(memo.mid(512 + end, 512 - end), QByteArray(512 - end, '\0'));
        } else {
            EXPECT_NE(newBlock, oldBlock);
            // The whole block is compared, so the old memo's signature and length must be gone
            // along with its text.
            EXPECT_EQ(memo.mid(512, 512), QByteArray(512, '\0')) << "the old block is not blanked";
        }
        auto again = DbfTable::Open(path, OpenMode::ReadOnly);
        ASSERT_TRUE(again->GoTo(1));
        // For the removed memo this expects an empty string and no error.
        EXPECT_EQ(again->GetMemoText(1), c.replacement);
    }
}

INSTANTIATE_TEST_SUITE_P(Handles, MemoBlanking,
                         ::testing::Values(MemoHandle{"SharedIndexed", OpenMode::Shared, true},
                                           MemoHandle{"ExclusiveIndexed", OpenMode::Exclusive, true},
                                           MemoHandle{"SharedPlain", OpenMode::Shared, false},
                                           MemoHandle{"ExclusivePlain", OpenMode::Exclusive, false}),
                         [](const ::testing::TestParamInfo<MemoHandle> &param) { return std::string(param.param.name); });

// A handle that still shows the record from before another handle moved its
// memo to new blocks reads the memo the record holds now, not the blanked
// old blocks.
TEST(DbfTable, MemoMovedByAnotherHandleIsReadFromItsNewBlocks)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("VERHUIS.DBF"));
    TableDefinition def;
    def.fields = {{QStringLiteral("CODE"), 'C', 8, 0}, {QStringLiteral("NOTITIE"), 'M', 10, 0}};
    def.indexes = {{QStringLiteral("CODE"), QStringLiteral("CODE"), QString(), false, false}};
    DbfTable::Create(path, def);
    auto writer = DbfTable::Open(path, OpenMode::Shared);
    writer->Append();
    writer->SetString(0, QStringLiteral("1"));
    writer->SetMemoText(1, QStringLiteral("kort"));
    writer->Post();
    auto reader = DbfTable::Open(path, OpenMode::Shared);
    ASSERT_TRUE(reader->GoTo(1));
    // This leaves the reader holding the record with the pointer to the old block, which the rest
    // of the test depends on.
    ASSERT_EQ(reader->GetMemoText(1), QStringLiteral("kort"));

    // 2008 bytes with the header need four blocks, so the memo cannot stay in its single block and
    // the pointer has to change.
    const QString longer(2000, QLatin1Char('l'));
    writer->Edit();
    writer->SetMemoText(1, longer);
    writer->Post();
    // The reader has made no positioning call since the post, so GetMemoText itself must find out
    // that its pointer is out of date.
    EXPECT_EQ(reader->GetMemoText(1), longer);
}

TEST(DbfTable, LanguageDriversAndFileHandleLimit)
{
    EXPECT_EQ(LanguageDriverByte(QStringLiteral("DBWINWE0")), 0x58);
    EXPECT_EQ(LanguageDriverByte(QStringLiteral("dbwinus0")), 0x57);
    // An unknown name gives 0, and an unknown byte below gives an empty name; neither lookup
    // throws.
    EXPECT_EQ(LanguageDriverByte(QStringLiteral("ONBEKEND")), 0);
    EXPECT_EQ(LanguageDriverName(0x58), QStringLiteral("DBWINWE0"));
    EXPECT_EQ(LanguageDriverName(0x57), QStringLiteral("DBWINUS0"));
    EXPECT_EQ(LanguageDriverName(0x01), QString());
    int limit = 0;
    // The limit in force comes back through the second argument and must cover the number asked
    // for.
    EXPECT_TRUE(CheckFileHandleLimit(151, &limit));
    EXPECT_GE(limit, 151);
}

// Classic POSIX record locks do not conflict within one process, so refusals between two handles
// here need more than those.
TEST(DbfTable, TwoHandlesInOneProcessBehaveLikeTwoWorkstations)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("SHARE.DBF"));
    DbfTable::Create(path, OrderTable());
    auto first = DbfTable::Open(path, OpenMode::Shared);
    auto second = DbfTable::Open(path, OpenMode::Shared);
    second->DisableMappedReads();  // one reads through the mapping, the other through its cache
    EXPECT_EQ(TableCodeOf([&] { DbfTable::Open(path, OpenMode::Exclusive); }), ErrorCode::TableInUse);

    for (int i = 1; i <= 3; ++i)
        AppendOrder(*first, i);
    // This handle was opened while the table was empty; positioning is what makes it see the three
    // new records.
    second->First();
    EXPECT_EQ(second->RecordCount(), 3u);
    EXPECT_EQ(second->GetString(1), QStringLiteral("Kweker 1"));

    // A record lock is refused at once and granted after release.
    ASSERT_TRUE(first->GoTo(2));
    first->Edit();
    // The other handle's lock does not stop this one from reading the record, only from editing
    // it.
    ASSERT_TRUE(second->GoTo(2));
    EXPECT_TRUE(second->IsRecordLockedElsewhere(2));
    EXPECT_EQ(TableCodeOf([&] { second->Edit(); }), ErrorCode::RecordLocked);
    first->SetString(1, QStringLiteral("Gewijzigd"));
    // Post also releases the record lock, so the second handle can edit at once, without being
    // positioned again.
    first->Post();
    EXPECT_FALSE(second->IsRecordLockedElsewhere(2));
    second->Edit();
    EXPECT_EQ(second->GetString(1), QStringLiteral("Gewijzigd"));  // edit reads the newest record
    second->Cancel();

    // A change is seen at the next positioning call.
    second->GoTo(2);
    EXPECT_EQ(second->GetString(1), QStringLiteral("Gewijzigd"));
    first->GoTo(3);
    first->Edit();
    first->SetString(1, QStringLiteral("Nogmaals"));
    first->Post();
    second->First();
    second->Refresh();
    ASSERT_TRUE(second->GoTo(3));
    // This handle reads through its block cache, where a block kept too long would still show
    // "Kweker 3".
    EXPECT_EQ(second->GetString(1), QStringLiteral("Nogmaals"));

    // Both handles have to be gone before the exclusive open, which one shared handle is enough to
    // refuse.
    second.reset();
    first.reset();
    auto exclusive = DbfTable::Open(path, OpenMode::Exclusive);
    EXPECT_EQ(TableCodeOf([&] { DbfTable::Open(path, OpenMode::Shared); }), ErrorCode::TableInUse);
    // An exclusive handle shuts out readers too.
    EXPECT_EQ(TableCodeOf([&] { DbfTable::Open(path, OpenMode::ReadOnly); }), ErrorCode::TableInUse);
}

TEST(DbfTable, ExclusiveBatchAndUncountedRecordsAreCountedAtTheNextOpen)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("BATCH.DBF"));
    DbfTable::Create(path, OrderTable());
    {
        auto table = DbfTable::Open(path, OpenMode::Exclusive);
        for (int i = 1; i <= 10; ++i)
            AppendOrder(*table, i);
        // The header still says 0: the count follows at Flush.
        const QByteArray bytes = ReadAll(path);
        // Byte 4 is the low byte of the record count, enough for a count of 10.
        EXPECT_EQ(uint8_t(bytes[4]), 0);
        table->Flush();
        EXPECT_EQ(uint8_t(ReadAll(path)[4]), 10);
    }
    // A writer killed between record and count: whole records past the count.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The count in the header is put back to 7 while ten whole records stay in the file. The
        // table was closed first, so no handle can write its own count over this one.
        file.seek(4);
        const char seven[4] = {7, 0, 0, 0};
        file.write(seven, 4);
    }
    {
        auto table = DbfTable::Open(path, OpenMode::Shared);
        // The three records past the count are complete, 100 bytes each, so the open takes them
        // in.
        EXPECT_EQ(table->RecordCount(), 10u);
        table->Last();
        EXPECT_EQ(table->GetString(1), QStringLiteral("Kweker 10"));
    }
    // The corrected count has also gone to the header by the time this handle is closed, not just
    // to its memory.
    EXPECT_EQ(uint8_t(ReadAll(path)[4]), 10);

    // Bytes after the records that are no whole record are not taken for records.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Seven bytes are less than one record of 100, so the count must stay 10.
        file.write(QByteArray(7, 'x'));
    }
    auto table = DbfTable::Open(path, OpenMode::Shared);
    EXPECT_EQ(table->RecordCount(), 10u);
}

TEST(DbfTable, MissingFilesAndTheProductionIndexFlag)
{
    TempDataDirectory dir;
    EXPECT_EQ(TableCodeOf([&] { DbfTable::Open(dir.FilePath(QStringLiteral("GEEN.DBF"))); }), ErrorCode::FileNotFound);

    const QString path = dir.FilePath(QStringLiteral("FLAG.DBF"));
    DbfTable::Create(path, OrderTable());
    // Found without regard to the case of the name.
    EXPECT_TRUE(DbfTable::Exists(dir.FilePath(QStringLiteral("flag.dbf"))));
    // The file on disk is FLAG.DBF; opening it by the lower-case name passes by not throwing.
    DbfTable::Open(dir.FilePath(QStringLiteral("flag.dbf")));

    QFile::remove(dir.FilePath(QStringLiteral("FLAG.DBT")));
    // Caught here and not through TableCodeOf, because the error must also name the memo file as
    // the missing one and not the table.
    try {
        DbfTable::Open(path);
        ADD_FAILURE() << "opened without memo file";
    } catch (const DbaseError &error) {
        EXPECT_EQ(error.Code(), ErrorCode::FileNotFound);
        EXPECT_TRUE(error.File().endsWith(QStringLiteral("FLAG.DBT")));
    }
    // An empty memo file makes the table complete again, so that the next refusal can only be
    // about the index.
    MemoFile::Create(dir.FilePath(QStringLiteral("FLAG.DBT")), MemoFile::Flavor::Dbase4);

    // Create left this flag at 0. Now the header announces an index for which there is no file.
    ASSERT_TRUE(plonix::testing::CorruptByte(path, f::kOffProductionIndex, '\x01'));
    try {
        DbfTable::Open(path);
        ADD_FAILURE() << "opened without its production index";
    } catch (const DbaseError &error) {
        EXPECT_EQ(error.Code(), ErrorCode::IndexMissing);
        EXPECT_TRUE(error.Reason().contains(QStringLiteral("Index does not exist")));
    }
    // With the third argument set the table opens in spite of the missing index, and the handle
    // still reports the flag.
    auto repairable = DbfTable::Open(path, OpenMode::Exclusive, true);
    EXPECT_TRUE(repairable->HasProductionIndex());
    // Dropped first, so that the flag is cleared with no handle open on the table.
    repairable.reset();
    DbfTable::ClearProductionIndexFlag(path);
    auto table = DbfTable::Open(path);
    EXPECT_FALSE(table->HasProductionIndex());
}

namespace {

// A hand-made table file: one character field NAAM(5) and optionally a memo
// field, one record "abcde" pointing at memo block 1.
QByteArray LevelFile(uint8_t version, bool level7, bool memo)
{
    const int start = level7 ? 68 : 32;
    const int descriptor = level7 ? 48 : 32;
    const int fields = memo ? 2 : 1;
    // With a memo field this is 32 + 2 * 32 + 1 = 97 bytes in the older layout and 68 + 2 * 48 + 1
    // = 165 in that of level 7.
    const int headerLength = start + fields * descriptor + 1;
    const int recordLength = 1 + 5 + (memo ? 10 : 0);
    // Filled with zeros, so whatever is not set below is 0, including the padding after the names
    // and the index flag.
    QByteArray bytes(headerLength, '\0');
    bytes[0] = char(version);
    // The year counts from 1900, followed by month and day: 17 May 2024, which the test expects
    // from LastUpdate.
    bytes[1] = 124;
    bytes[2] = 5;
    bytes[3] = 17;
    bytes[4] = 1;
    bytes[8] = char(headerLength & 0xFF);
    bytes[9] = char(headerLength >> 8);
    // At most 16, so the high byte can stay 0.
    bytes[10] = char(recordLength);
    bytes[29] = char(0x57);
    // Level 7 has 32 bytes for the name and puts type and length directly after it; the older
    // descriptor has them at 11 and 16. The name is copied without its terminator because the
    // bytes after it are already zero.
    auto field = [&](int i, const char *name, char type, int length) {
        char *d = bytes.data() + start + i * descriptor;
        std::memcpy(d, name, std::strlen(name));
        d[level7 ? 32 : 11] = type;
        d[level7 ? 33 : 16] = char(length);
    };
    field(0, "NAAM", 'C', 5);
    if (memo)
        field(1, "NOTITIE", 'M', 10);
    bytes[headerLength - 1] = '\r';
    // The space in front is the deleted flag of a record in use; the five characters fill NAAM
    // exactly.
    bytes += " abcde";
    if (memo)
        bytes += "         1";
    bytes += '\x1A';
    return bytes;
}

}  // namespace

TEST(DbfTable, ReadsTheCommonLevels)
{
    struct Level {
        const char *name;
        uint8_t version;
        bool level7;
        bool memo;
        bool memo4;  // dBASE IV memo blocks
        int level;
    };
    // The last column is what Level() must report, which is not always the number in the label:
    // 0x05 counts as level 4, like 0x8B.
    const Level levels[] = {
        {"dBASE III", 0x03, false, false, false, 3},  {"dBASE III memo", 0x83, false, true, false, 3},
        {"dBASE IV/5 memo", 0x8B, false, true, true, 4}, {"dBASE 5", 0x05, false, false, false, 4},
        {"dBASE 7", 0x04, true, false, false, 7},     {"dBASE 7 memo", 0x8C, true, true, true, 7},
    };
    for (const Level &level : levels) {
        TempDataDirectory dir;
        const QString path = dir.WriteFile(QStringLiteral("LEVEL.DBF"), LevelFile(level.version, level.level7, level.memo));
        if (level.memo) {
            QByteArray memo(512, '\0');
            // The next free block is 2: block 0 is this header and block 1 holds the memo.
            memo[0] = 2;
            if (level.memo4) {
                memo[20] = 0;
                memo[21] = 2;  // block size 512
                // The length 14 is the 8 header bytes plus the six of "inhoud". The explicit sizes
                // are needed because the literals contain zero bytes.
                memo += QByteArray("\xFF\xFF\x08\x00", 4) + QByteArray("\x0E\x00\x00\x00", 4) + "inhoud";
            } else {
                // The dBASE III form stores no length; the two 1A bytes end the text.
                memo += "inhoud\x1A\x1A";
            }
            // Pads the file to two whole blocks, in agreement with the free block number 2: 498
            // zeros for the dBASE IV form, 504 for the other.
            memo.append(1024 - memo.size(), '\0');
            dir.WriteFile(QStringLiteral("LEVEL.DBT"), memo);
        }
        auto table = DbfTable::Open(path, OpenMode::Shared);
        EXPECT_EQ(table->Level(), level.level) << level.name;
        EXPECT_EQ(table->LanguageDriverName(), QStringLiteral("DBWINUS0")) << level.name;
        EXPECT_EQ(table->LastUpdate(), QDate(2024, 5, 17)) << level.name;
        ASSERT_EQ(table->RecordCount(), 1u) << level.name;
        EXPECT_EQ(table->GetString(QStringLiteral("NAAM")), QStringLiteral("abcde")) << level.name;
        if (level.memo) {
            EXPECT_EQ(table->GetMemoText(1), QStringLiteral("inhoud")) << level.name;
            // Written back in the file's own memo form, read back by us.
            table->Edit();
            // 600 characters do not fit one block of 512 in either form, so the memo has to be
            // written to new blocks.
            table->SetMemoText(1, QString(600, QLatin1Char('m')));
            table->Post();
            EXPECT_EQ(table->GetMemoText(1), QString(600, QLatin1Char('m'))) << level.name;
        }
        table->Append();
        table->SetString(0, QStringLiteral("nieuw"));
        table->Post();
        // The writer is closed first, so the check below reads what reached the file.
        table.reset();
        auto reread = DbfTable::Open(path, OpenMode::ReadOnly);
        // The appended record is the second, so this also shows that the hand-made header was kept
        // in step with the append.
        reread->Last();
        EXPECT_EQ(reread->GetString(0), QStringLiteral("nieuw")) << level.name;
    }
}
