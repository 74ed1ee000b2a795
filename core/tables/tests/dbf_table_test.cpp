// TDbfTb on real files: index choice, searches, free records, renderings,
// record writing and the edit retry.

#include "core/tables/tests/table_test_support.h"

#include "core/tables/record_writing.h"

#include <QFile>

#include <array>
#include <chrono>

using namespace tables_test;
using plonix::dbase::CursorState;
using plonix::dbase::DbaseError;
using plonix::dbase::ErrorCode;

namespace {

// Exercises TDbfTb on table files in the test data directory. A test opens a table by name, picks
// an index with SetIndexNr or SetIndexName, then searches or writes and reads the outcome back
// through the field methods and through Engine(), the layer below. Key maps give the number of key
// parts first and then field numbers counted from 1, so {3, 1, 2, 3} is three parts in fields 1, 2
// and 3; the engine counts its fields and indexes from 0. Where two workstations are needed, two
// table objects are opened on one file, and they meet only through its records and locks.
class DbfTableTest : public TablesTest {
protected:
    // PROD rows (group, kind, code, name); blank rows are free records.
    void FillProducts(const std::vector<QStringList> &rows) {
        // The table object lives only for this call, so the rows are posted and the object is gone
        // before a test opens PROD itself.
        auto table = OpenTable(QStringLiteral("PROD"));
        for (const QStringList &row : rows) {
            table->Append();
            for (int i = 0; i < row.size(); ++i) {
                // Field numbers start at 1 and the row list at 0, so row[3] goes to field 4.
                table->SetFieldText(i + 1, row[i]);
            }
            table->Post();
        }
    }
    // Past the end no field is read and a marker text is returned, so a failed comparison shows
    // where the cursor was. Field 3 is the product code.
    QString CurrentCode(TDbfTb &table) { return table.Eof() ? QStringLiteral("<eof>") : table.GetFieldText(3); }
};

// SetIndexNr answers the number that was in force before the call, so the expected answers trail
// the requests: asking for 2, 9, 1, 0, 0 gives 0, 2, 2, 1, 0.
TEST_F(DbfTableTest, SetIndexNrReturnsThePreviousIndex) {
    auto table = OpenTable(QStringLiteral("RELATIE"));
    EXPECT_EQ(table->SetIndexNr(2), 0);
    // Two key parts, taken from fields 2 and 3.
    EXPECT_EQ(table->KeyMap(), (TKeyFields{2, 2, 3}));
    EXPECT_EQ(table->SetIndexNr(9), 2);  // beyond the indexes: unchanged
    EXPECT_EQ(table->IndexName(), QStringLiteral("RELATIE2"));
    EXPECT_EQ(table->SetIndexNr(1), 2);
    EXPECT_EQ(table->KeyMap(), (TKeyFields{1, 1}));
    // Number 0 stands for no index: the name becomes empty and the key map shrinks to a lone count
    // of 0.
    EXPECT_EQ(table->SetIndexNr(0), 1);
    EXPECT_EQ(table->IndexName(), QString());
    EXPECT_EQ(table->KeyMap(), (TKeyFields{0}));
    EXPECT_EQ(table->SetIndexNr(0), 0);
}

TEST_F(DbfTableTest, TheSelectedIndexNumberFollowsTheNameNotTheEngine) {
    auto table = OpenTable(QStringLiteral("RELATIE"));
    // Chosen by a name in other capitals: the number is that tag's, and a
    // choice by number takes the tag's own name.
    table->SetIndexName(QStringLiteral("relatie2"));
    // The engine counts from 0 and uses -1 for no index, so index 2 of the table is index 1 here.
    EXPECT_EQ(table->Engine().SelectedIndex(), 1);
    EXPECT_EQ(table->SetIndexNr(2), 2);
    EXPECT_EQ(table->IndexName(), QStringLiteral("RELATIE2"));
    EXPECT_EQ(table->Engine().SelectedIndex(), 1);
    // The engine moved to another tag behind the table's back: the number
    // answered is still that of the name the table holds.
    table->Engine().SelectIndex(0);
    EXPECT_EQ(table->SetIndexNr(1), 2);
    EXPECT_EQ(table->Engine().SelectedIndex(), 0);
    EXPECT_EQ(table->IndexName(), table->Engine().Index(0).name);
    // The engine is now without an index while the table still holds the name chosen just before.
    // The answer must therefore be 1, and the engine has to be set again although the table never
    // let go of its index.
    table->Engine().SelectIndex(-1);
    EXPECT_EQ(table->SetIndexNr(2), 1);
    EXPECT_EQ(table->Engine().SelectedIndex(), 1);
    EXPECT_EQ(table->KeyMap(), (TKeyFields{2, 2, 3}));
}

TEST_F(DbfTableTest, SelectingTheSelectedIndexAgainKeepsTheRecordAndTheEdit) {
    // The rows are stored in the order 3, 1, 2, so file order and index order differ: the second
    // record is 000001 in the file but 000002 by the index.
    FillProducts({{"C", "X", "000003", "drie"}, {"A", "X", "000001", "een"}, {"B", "X", "000002", "twee"}});
    auto table = OpenTable(QStringLiteral("PROD"));
    EXPECT_EQ(table->SetIndexNr(1), 0);
    // Kept for comparison: choosing the index again by number, by name in small letters or by way
    // of number 0 must give this same map.
    const TKeyFields map = table->KeyMap();
    table->First();
    table->Next();
    EXPECT_EQ(CurrentCode(*table), QStringLiteral("000002"));
    EXPECT_EQ(table->SetIndexNr(1), 1);
    EXPECT_EQ(CurrentCode(*table), QStringLiteral("000002"));
    EXPECT_EQ(table->KeyMap(), map);
    // From 000002 the next record is 000003. Had the second selection put the cursor back on the
    // first record, this step would give 000002.
    table->Next();
    EXPECT_EQ(CurrentCode(*table), QStringLiteral("000003"));
    // During an edit: the edit stays and posts.
    table->First();
    table->Edit();
    table->SetFieldText(4, QStringLiteral("anders"));
    EXPECT_EQ(table->SetIndexNr(1), 1);
    EXPECT_EQ(table->State(), CursorState::Edit);
    table->Post();
    table->First();
    EXPECT_EQ(table->GetFieldText(4), QStringLiteral("anders"));
    // Chosen by name in other capitals, then by number: the same map, and
    // the number after is the same again.
    table->SetIndexName(table->IndexName().toLower());
    EXPECT_EQ(table->SetIndexNr(1), 1);
    EXPECT_EQ(table->KeyMap(), map);
    EXPECT_EQ(table->SetIndexNr(1), 1);
    // By way of 0 and back: the map is dropped to its bare count and has to be built up again in
    // full by the next selection.
    EXPECT_EQ(table->SetIndexNr(0), 1);
    EXPECT_EQ(table->KeyMap(), (TKeyFields{0}));
    EXPECT_EQ(table->SetIndexNr(1), 0);
    EXPECT_EQ(table->KeyMap(), map);
}

TEST_F(DbfTableTest, SearchesFallBackOnTheNearestRecord) {
    FillProducts({{"B", "X", "000003", "drie"},
                  {"A", "X", "000001", "een"},
                  {"A", "Y", "000002", "twee"},
                  {"", "", "", ""}});
    auto table = OpenTable(QStringLiteral("PROD"));
    table->SetIndexNr(1);
    // Group, kind and code, in the order in which the index sorts them.
    const TKeyFields key{3, 1, 2, 3};
    struct Case {
        TSltlArr values;
        // The number of leading values handed to the search. Fewer than three make a partial key;
        // with 9 the surplus values behind the third must not spoil the match. The array has to be
        // at least this long, as first() on a span may not go past its end.
        std::size_t count;
        bool found;
        const char *code;
    };
    const Case cases[] = {
        {{"A", "Y", "000002"}, 3, true, "000002"},
        {{"A", "Y", "000009"}, 3, false, "<eof>"},  // nothing after A Y 000002 ... but B X
        {{"A", "X"}, 2, true, "000001"},             // partial key
        {{"A", "Z"}, 2, false, "000003"},            // nearest: B X
        {{"A"}, 1, true, "000001"},
        {{"C"}, 1, false, "<eof>"},
        {{"A", "X", "000001"}, 9, true, "000001"},  // the whole array: n values
    };
    for (const Case &c : cases) {
        const bool found = table->FindKeyFields(std::span<const QString>(c.values).first(c.count), key);
        EXPECT_EQ(found, c.found) << c.values[0].toStdString() << c.values[1].toStdString() << c.count;
        // For a miss listed as <eof> only the return value is compared. Where the cursor stands
        // after A Y 000009 is checked separately below.
        if (QLatin1String(c.code) != QLatin1String("<eof>") || found) {
            EXPECT_EQ(CurrentCode(*table), QString::fromLatin1(c.code)) << c.values[1].toStdString();
        }
    }
    // An A Y 000009 search stands on the next key in order: B X 000003.
    TSltlArr v{"A", "Y", "000009"};
    // No key map is passed in this call, so the parts have to come from the selected index.
    EXPECT_FALSE(table->FindKeyValues(v));
    EXPECT_EQ(CurrentCode(*table), QStringLiteral("000003"));
    // Without an index nothing is searched.
    table->SetIndexNr(0);
    EXPECT_FALSE(table->FindKeyFields(v, key));
}

TEST_F(DbfTableTest, FindKeyListJoinsSurplusValues) {
    FillProducts({{"A", "X", "000001", "een"}});
    auto table = OpenTable(QStringLiteral("ORDER"));
    table->SetIndexNr(1);  // on ORDNR alone: an index over one field
    // Two values for fields 1 and 2, with field 1 as the key; the numbers differ, so the two calls
    // make two records.
    table->SaveListByKey(FieldList({QStringLiteral("123456"), QStringLiteral("R1")}), 2, TKeyFields{1, 1});
    table->SaveListByKey(FieldList({QStringLiteral("12"), QStringLiteral("R2")}), 2, TKeyFields{1, 1});
    // The index covers one field, so the four values are put together into one key: 12, 34, 5 and
    // 6 give 123456, the number of R1.
    EXPECT_TRUE(table->FindKeyList({QStringLiteral("12"), QStringLiteral("34"), QStringLiteral("5"),
                                    QStringLiteral("6")}));
    EXPECT_EQ(table->GetFieldText(2), QStringLiteral("R1"));
    EXPECT_TRUE(table->FindKeyList({QStringLiteral("12")}));  // exact: the whole field, not a prefix
    EXPECT_EQ(table->GetFieldText(2), QStringLiteral("R2"));
    // 1234 is the start of a stored number but not a whole one, so it is a miss. In key order it
    // falls between 12 and 123456, and the cursor goes to the later of the two.
    EXPECT_FALSE(table->FindKeyList({QStringLiteral("1234")}));
    EXPECT_EQ(table->GetFieldText(1), QStringLiteral("123456"));  // nearest
    // An empty list is a miss, not a key that fits the first record.
    EXPECT_FALSE(table->FindKeyList({}));
    table->SetIndexNr(2);  // an expression index: no field list
    EXPECT_FALSE(table->FindKeyList({QStringLiteral("R1")}));
    table->SetIndexNr(1);  // and back: the one-field index searches again
    EXPECT_TRUE(table->FindKeyList({QStringLiteral("12")}));
    EXPECT_EQ(table->GetFieldText(2), QStringLiteral("R2"));
}

TEST_F(DbfTableTest, GoToFirstUsedPassesTheBlankRecords) {
    FillProducts({{"", "", "", ""}, {"", "", "", ""}});
    auto table = OpenTable(QStringLiteral("PROD"));
    table->SetIndexNr(1);
    // The map names the fields that decide whether a record is in use: it is passed over while
    // fields 1, 2 and 3 are all blank.
    table->GoToFirstUsed(TKeyFields{3, 1, 2, 3});
    EXPECT_TRUE(table->Eof());  // every key blank
    table->GoToFirstUsed(TKeyFields{0});
    EXPECT_FALSE(table->Eof());  // no key parts: the first record
    // FillProducts opens PROD itself, so this object is let go first. The new one starts without
    // an index, which is why index 1 is chosen again.
    table.reset();
    FillProducts({{"B", "X", "000003", "drie"}, {"A", "X", "000001", "een"}});
    table = OpenTable(QStringLiteral("PROD"));
    table->SetIndexNr(1);
    // The file now holds two blank records, then B, then A. Ending on A shows that the walk
    // follows the index and not the file.
    table->GoToFirstUsed(TKeyFields{3, 1, 2, 3});
    EXPECT_EQ(CurrentCode(*table), QStringLiteral("000001"));
    // The same walk without a map from the caller: the key parts are those of the selected index.
    table->GoToFirstUsedOfIndex();
    EXPECT_EQ(CurrentCode(*table), QStringLiteral("000001"));
    // Only the first key part is given; the cursor goes to the first record whose group is B.
    table->GoToFirstWithLeadingKey(QStringLiteral("B"));
    EXPECT_EQ(CurrentCode(*table), QStringLiteral("000003"));
}

TEST_F(DbfTableTest, FindOrPrepareReusesABlankRecord) {
    auto table = OpenTable(QStringLiteral("PROD"));
    table->SetIndexNr(1);
    const TKeyFields key{3, 1, 2, 3};
    TSltlArr v{"A", "X", "000001"};
    // False means that the key was not found. The cursor then stands on a blank record that is
    // already in edit, ready to be filled by the caller.
    EXPECT_FALSE(table->FindOrPrepareRecordFields(v, key));  // empty table: one blank record appended
    EXPECT_EQ(table->Engine().RecordCount(), 1u);
    EXPECT_EQ(table->State(), CursorState::Edit);
    // Cancel ends the edit but does not take the appended record away. It stays behind blank, and
    // the next call takes it instead of adding a second one.
    table->Cancel();
    EXPECT_FALSE(table->FindOrPrepareRecordFields(v, key));  // the blank record is reused
    EXPECT_EQ(table->Engine().RecordCount(), 1u);
    // Fills the prepared record, after which the key A X 000001 exists and the same call answers
    // true.
    table->SetFieldsFromList(FieldList({"A", "X", "000001", "een"}), 4);
    EXPECT_TRUE(table->FindOrPrepareRecordFields(v, key));
    TSltlArr other{"A", "X", "000002"};
    EXPECT_FALSE(table->FindOrPrepareRecord(other));  // first record not blank: append
    EXPECT_EQ(table->Engine().RecordCount(), 2u);
    table->Cancel();
    // A single value is cut into the parts of an expression index.
    TSltlArr whole{QStringLiteral("A   X   000001")};
    // The text is cut by the widths of the key parts, 4, 4 and 6: "A   ", "X   " and "000001", the
    // record filled above. first(1) matters, since it is the single value that asks for the
    // cutting.
    EXPECT_TRUE(table->FindOrPrepareRecord(std::span<const QString>(whole).first(1)));
}

// A record is free when the renderings of its key parts are blank: a
// character part of blanks and NULs (both are cut off its end) is blank, one
// with any other byte is not.
TEST_F(DbfTableTest, AKeyPartOfBlanksAndNulsIsFree) {
    struct Case {
        const char *what;
        QByteArray group;  // raw bytes of GROEP, 4 wide; SOORT and CODE blank
        bool free;
    };
    const Case cases[] = {
        {"blanks", QByteArray("    "), true},
        {"NULs", QByteArray(4, '\0'), true},
        {"NUL between blanks", QByteArray(" \0  ", 4), true},
        {"a letter after a NUL", QByteArray("\0A  ", 4), false},
        {"a letter after a blank", QByteArray(" A  "), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts on an empty PROD; otherwise the record counts below would add up over
        // the cases.
        MakeTable(DataDirectory, QStringLiteral("PROD"));
        auto table = OpenTable(QStringLiteral("PROD"));
        table->Append();
        // Written as raw bytes, so that the NULs reach the field as they are. The engine counts
        // from 0: field 0 is the group, and field 3 is the name that GetFieldText(4) reads below.
        table->Engine().SetRawField(0, c.group);
        table->Engine().SetString(3, QStringLiteral("bestaand"));
        table->Post();
        table->SetIndexNr(0);
        table->WriteListToFreeRecord(FieldList({"A", "X", "000001", "nieuw"}), 4, TKeyFields{3, 1, 2, 3});
        // A free record is overwritten in place and the count stays 1. A record in use is left
        // alone, so the list goes into a second record and the first keeps "bestaand".
        EXPECT_EQ(table->Engine().RecordCount(), c.free ? 1u : 2u);
        table->First();
        EXPECT_EQ(table->GetFieldText(4), c.free ? QStringLiteral("nieuw") : QStringLiteral("bestaand"));
    }
}

TEST_F(DbfTableTest, FreeRecordFilledMeanwhileIsNotReused) {
    FillProducts({{"", "", "", ""}});
    auto mine = OpenTable(QStringLiteral("PROD"));
    auto theirs = OpenTable(QStringLiteral("PROD"));
    mine->SetIndexNr(1);
    theirs->SetIndexNr(1);
    mine->First();
    ASSERT_FALSE(mine->Eof());
    // The other workstation fills the free record after we looked at it.
    theirs->First();
    // No Edit or Post surrounds this call: SetFieldsFromList stores the record itself, and the
    // search for B B 000009 below depends on that.
    theirs->SetFieldsFromList(FieldList({"B", "B", "000009", "van hen"}), 4);
    // This table stands on the record since before it was filled, so the write has to judge its
    // present contents. Reusing it would wipe out the other row; instead the count goes to 2 and
    // both rows exist.
    mine->WriteListToFreeRecord(FieldList({"A", "A", "000001", "van ons"}), 4, TKeyFields{3, 1, 2, 3});
    EXPECT_EQ(mine->Engine().RecordCount(), 2u);
    TSltlArr v{"B", "B", "000009"};
    ASSERT_TRUE(mine->FindKeyFields(v, TKeyFields{3, 1, 2, 3}));
    EXPECT_EQ(mine->GetFieldText(4), QStringLiteral("van hen"));
}

TEST_F(DbfTableTest, WriteListToFreeRecordSkipsALockedFreeRecord) {
    // Both records count as free because their key fields are blank; the filled name does not
    // matter for that and only tells the two apart.
    FillProducts({{"", "", "", "eerste"}, {"", "", "", "tweede"}});
    auto other = OpenTable(QStringLiteral("PROD"));
    // Without an index First goes to the first record of the file, the one named "eerste".
    other->Engine().SelectIndex(-1);
    other->First();
    other->Edit();  // the other workstation holds the first blank record
    auto table = OpenTable(QStringLiteral("PROD"));
    table->SetIndexNr(0);
    // The locked record is passed over without an error and the next free one is filled, so
    // nothing is appended.
    table->WriteListToFreeRecord(FieldList({"A", "X", "000001", "nieuw"}), 4, TKeyFields{3, 1, 2, 3});
    // Gives the lock back. The next write relies on it, as the first record is then the only free
    // one left.
    other->Cancel();
    EXPECT_EQ(table->Engine().RecordCount(), 2u);
    table->First();
    EXPECT_EQ(table->GetFieldText(4), QStringLiteral("eerste"));
    table->Next();
    EXPECT_EQ(table->GetFieldText(4), QStringLiteral("nieuw"));
    // Released again, the first blank record is the next one filled; then
    // no free record is left and the table grows.
    table->WriteListToFreeRecord(FieldList({"A", "X", "000002", "derde"}), 4, TKeyFields{3, 1, 2, 3});
    EXPECT_EQ(table->Engine().RecordCount(), 2u);
    table->WriteListToFreeRecord(FieldList({"A", "X", "000003", "vierde"}), 4, TKeyFields{3, 1, 2, 3});
    EXPECT_EQ(table->Engine().RecordCount(), 3u);
}

TEST_F(DbfTableTest, RenderingsOfNumericFields) {
    auto table = OpenTable(QStringLiteral("RELATIE"));
    table->Append();
    table->SetFieldText(1, QStringLiteral("R1"));
    table->SetFieldText(4, QStringLiteral("2.5"));
    table->Post();
    // A number is set to the right in twelve characters: nine blanks and the three of 2.5.
    EXPECT_EQ(table->GetFieldText(4), QStringLiteral("         2.5"));
    EXPECT_DOUBLE_EQ(table->GetFieldNumber(4), 2.5);
    EXPECT_EQ(table->FieldWidth(4), 12);
    // The padded form fills a character field up to its width, six here, while the plain form
    // gives the text without the trailing blanks.
    EXPECT_EQ(table->GetFieldPadded(1), QStringLiteral("R1    "));
    EXPECT_EQ(table->GetFieldText(1), QStringLiteral("R1"));
    table->SetFieldAndPost(4, QStringLiteral("0"));
    // A stored 0 shows as twelve blanks, whereas a null, set next, shows as a 0 at the right. Code
    // that reads the text must not take blanks for a missing value.
    EXPECT_EQ(table->GetFieldPadded(4), QString(12, QLatin1Char(' ')));
    table->Edit();
    // Engine field 3 is field 4 of the table. The engine is written directly here, so the test
    // opens and posts the edit itself.
    table->Engine().SetNull(3);
    table->Post();
    EXPECT_EQ(table->GetFieldText(4), QStringLiteral("           0"));
    EXPECT_DOUBLE_EQ(table->GetFieldNumber(4), 0.0);
    TStrList list;
    // Three fields are read. Slot 0 of the list stays empty, so that slot n holds field n, each
    // padded to its own width.
    table->ReadRecordToList(list, 3);
    EXPECT_EQ(list.ToStringList(), (QStringList{QString(), QStringLiteral("R1    "), QString(20, QLatin1Char(' ')),
                                                QString(20, QLatin1Char(' '))}));
}

TEST_F(DbfTableTest, BlankRecordClearsEachTypeItsWay) {
    plonix::dbase::TableDefinition definition;
    definition.fields = {{QStringLiteral("TEKST"), 'C', 10, 0},
                         {QStringLiteral("GETAL"), 'N', 8, 0},
                         {QStringLiteral("KLEIN"), 'N', 4, 0},
                         {QStringLiteral("BEDRAG"), 'F', 20, 9}};
    // A table made for this test, because it needs numeric fields of several widths and types side
    // by side.
    plonix::dbase::DbfTable::Create(JoinDirectory(DataDirectory, QStringLiteral("SOORTEN.DBF")), definition);
    auto table = OpenTable(QStringLiteral("SOORTEN"));
    table->Append();
    table->WriteListFieldsForTest(FieldList({"abc", " 12 ", "x", "3.25"}), 4);
    table->Post();
    // Field 2 comes back as bare digits, without the blanks of the input. Field 3 comes back in
    // the twelve-character form.
    EXPECT_EQ(table->GetFieldText(2), QStringLiteral("12"));
    EXPECT_EQ(table->GetFieldText(3), QString(12, QLatin1Char(' ')));  // not an integer: a stored 0
    table->BlankRecord();
    EXPECT_EQ(table->GetFieldText(1), QString());
    // Blanking leaves a null in field 2, but fields 3 and 4 are not null afterwards and field 3
    // reads as 0. The engine numbers are one lower than the field numbers.
    EXPECT_TRUE(table->Engine().IsNull(1));
    EXPECT_FALSE(table->Engine().IsNull(2));
    EXPECT_EQ(table->GetFieldNumber(3), 0.0);
    EXPECT_FALSE(table->Engine().IsNull(3));
}

TEST_F(DbfTableTest, SaveListByKeyUpdatesOrFillsAFreeRecord) {
    auto table = OpenTable(QStringLiteral("RELATIE"));
    const TKeyFields key{1, 1};
    table->SaveListByKey(FieldList({"R1", "Jansen", "Aalsmeer"}), 3, key);
    // The key R1 exists by now, so its record is changed in place and the count stays 1.
    table->SaveListByKey(FieldList({"R1", "Jansen BV", "Aalsmeer"}), 3, key);
    EXPECT_EQ(table->Engine().RecordCount(), 1u);
    EXPECT_EQ(table->GetFieldText(2), QStringLiteral("Jansen BV"));
    table->SaveListByKey(FieldList({"   ", "leeg"}), 2, key);  // blank key: nothing
    EXPECT_EQ(table->Engine().RecordCount(), 1u);
    // The table has one record, so it is R1 that is blanked. The save of R2 then finds no match
    // and takes this free record.
    table->BlankRecord();
    table->SaveListByKey(FieldList({"R2", "Pietersen"}), 2, key);  // reuses the blanked record
    EXPECT_EQ(table->Engine().RecordCount(), 1u);
    TStrList keep = FieldList({"R2", "overschreven", "Rijsenhout"});
    // Fields whose stored value wins over the list. Field 2 keeps Pietersen and the list gets that
    // text back in slot 2, while field 3 is written as usual.
    const std::uint16_t kept[] = {2};
    table->SaveListByKeyKeeping(keep, 3, kept, key);
    EXPECT_EQ(table->GetFieldText(2), QStringLiteral("Pietersen"));
    EXPECT_EQ(table->GetFieldText(3), QStringLiteral("Rijsenhout"));
    EXPECT_EQ(keep.Get(2).trimmed(), QStringLiteral("Pietersen"));
}

// Saving a record again as it stands writes nothing (no post, no change
// count); a record that differs in one field is stored.
TEST_F(DbfTableTest, SaveListByKeyWritesNothingForAnUnchangedRecord) {
    const QString path = JoinDirectory(DataDirectory, QStringLiteral("RELATIE.DBF"));
    // Compares the file as a whole, so that a change outside the fields of the record is noticed
    // too.
    const auto fileBytes = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<niet te lezen>");
    };
    auto table = OpenTable(QStringLiteral("RELATIE"));
    const TKeyFields key{1, 1};
    table->SaveListByKey(FieldList({"R1", "Jansen", "Aalsmeer"}), 3, key);
    // Brings pending writes into the file. Without it a needless write could still sit in a buffer
    // and the bytes would look unchanged.
    table->Engine().Flush();
    // Taken once and not renewed between the cases, so the case that changes something has to stay
    // last: after it, the file differs from this copy for whatever follows.
    const QByteArray before = fileBytes();
    struct Case {
        QStringList values;
        bool changes;
        const char *name;
    };
    const Case cases[] = {
        {{"R1", "Jansen", "Aalsmeer"}, false, "Jansen"},
        {{"R1", "Jansen    ", "Aalsmeer"}, false, "Jansen"},  // the padding the field gives anyway
        {{"R1", "Jansen BV", "Aalsmeer"}, true, "Jansen BV"},
    };
    for (const Case &c : cases) {
        table->SaveListByKey(FieldList(c.values), 3, key);
        table->Engine().Flush();
        EXPECT_EQ(fileBytes() != before, c.changes) << c.values.join(u'|').toStdString();
        // A second table object reads what was stored, instead of asking the one that wrote it.
        auto other = OpenTable(QStringLiteral("RELATIE"));
        other->SetIndexNr(1);
        // The key is given at the full width of the field, R1 followed by blanks.
        const QString wanted = QStringLiteral("R1").leftJustified(other->FieldWidth(1));
        ASSERT_TRUE(other->FindKeyFields(std::array<QString, 1>{wanted}, key));
        EXPECT_EQ(other->GetFieldText(2), QString::fromLatin1(c.name));
        // Finding nothing to change must not leave an edit open.
        EXPECT_EQ(table->Engine().State(), CursorState::Browse);
    }
    EXPECT_EQ(table->Engine().RecordCount(), 1u);
}

TEST_F(DbfTableTest, BlankRecordsWithKeyComparesTheLastPartAsPrefix) {
    FillProducts({{"A", "X", "AB0001", "1"},
                  {"A", "X", "AB0002", "2"},
                  {"A", "X", "AC0001", "3"},
                  {"A", "Y", "AB0003", "4"}});
    auto table = OpenTable(QStringLiteral("PROD"));
    table->SetIndexNr(0);
    // The first two parts are given at their full width and the last one as a beginning. AB fits
    // AB0001 and AB0002 but not AC0001, and AB0003 drops out because its kind is Y.
    TSltlArr v{"A   ", "X   ", "AB"};
    // first(3) makes AB the last value of the key; the array itself may be longer.
    table->BlankRecordsWithKey(std::span<const QString>(v).first(3), TKeyFields{3, 1, 2, 3});
    EXPECT_EQ(table->IndexName(), QString());  // index restored
    QStringList left;
    // Without an index the loop runs in file order. Blanked records keep their places, so the
    // names read empty, empty, 3, 4.
    for (table->First(); !table->Eof(); table->Next()) {
        left.append(table->GetFieldText(4));
    }
    EXPECT_EQ(left, (QStringList{QString(), QString(), QStringLiteral("3"), QStringLiteral("4")}));
}

TEST_F(DbfTableTest, ByIdRoutinesOpenTheTableForTheCall) {
    auto table = OpenTable(QStringLiteral("RELATIE"));
    table->SaveListByKey(FieldList({"R1", "Jansen", "Aalsmeer"}), 3, TKeyFields{1, 1});
    // Closed first, so that the routines below have no open table to lean on; they get a null
    // table and open the file by its id.
    table.reset();
    TSltlArr key{"R1"};
    // The results follow the places in this list and not the field numbers: field 3 lands in slot
    // 0 and field 2 in slot 2. A 0 asks for no field, but its slot is kept with an empty text.
    const std::uint16_t fields[] = {3, 0, 2};
    TStrList result;
    LookupFields(nullptr, TableIdRELATIE, key, fields, result, TKeyFields{1, 1});
    EXPECT_EQ(result.Get(0).trimmed(), QStringLiteral("Aalsmeer"));
    EXPECT_EQ(result.Get(1), QString());
    EXPECT_EQ(result.Get(2).trimmed(), QStringLiteral("Jansen"));
    EXPECT_TRUE(UpdateFieldByKey(nullptr, TableIdRELATIE, key, 3, QStringLiteral("Kudelstaart"), TKeyFields{1, 1}));
    QString place;
    LookupField(nullptr, TableIdRELATIE, key, place, 3, TKeyFields{1, 1});
    EXPECT_EQ(place.trimmed(), QStringLiteral("Kudelstaart"));
    TSltlArr blank{"  "};
    // A blank key would point at free records, so nothing is updated and the answer is false.
    EXPECT_FALSE(UpdateFieldByKey(nullptr, TableIdRELATIE, blank, 3, QStringLiteral("x"), TKeyFields{1, 1}));
    BlankTableRecordsWithKey(TableIdRELATIE, key, TKeyFields{1, 1});
    // place still holds Kudelstaart from the lookup before. The key is gone by now, and a lookup
    // that finds nothing has to empty the result.
    LookupField(nullptr, TableIdRELATIE, key, place, 3, TKeyFields{1, 1});
    EXPECT_EQ(place, QString());
}

TEST_F(DbfTableTest, MemoAndBlobWrites) {
    auto table = OpenTable(QStringLiteral("RELATIE"));
    TSltlArr key{"R7"};
    // No R7 exists yet, so the first call makes the record; the second finds it and replaces the
    // text, which keeps the count at 1.
    table->StoreBlobByKey(key, 5, QByteArray("eerste tekst"), TKeyFields{1, 1});
    table->StoreBlobByKey(key, 5, QByteArray("tweede tekst"), TKeyFields{1, 1});
    EXPECT_EQ(table->Engine().RecordCount(), 1u);
    // Searched by key instead of reading the current record, which shows that the key was stored
    // along with the text.
    ASSERT_TRUE(table->FindKeyFields(key, TKeyFields{1, 1}));
    EXPECT_EQ(table->GetFieldText(5), QStringLiteral("tweede tekst"));
}

TEST_F(DbfTableTest, EditWithRetryWaitsThreeSecondsThenRaises) {
    FillProducts({{"A", "X", "000001", "een"}});
    auto holder = OpenTable(QStringLiteral("PROD"));
    holder->First();
    // This edit holds the record lock until the Cancel below, so the other table cannot get it in
    // the meantime.
    holder->Edit();
    auto table = OpenTable(QStringLiteral("PROD"));
    table->First();
    // A steady clock, so that a change of the system time cannot disturb the measured wait.
    const auto start = std::chrono::steady_clock::now();
    try {
        table->EditWithRetry(500);
        // Reached only if the call comes back without an exception; FAIL then leaves the test at
        // once.
        FAIL() << "the lock was taken";
    } catch (const DbaseError &error) {
        EXPECT_EQ(error.Code(), ErrorCode::RecordLocked);
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the call went on trying and did not give up at the first refusal;
    // the upper one leaves two seconds of room for a slow machine.
    EXPECT_GE(waited, std::chrono::seconds(3));
    EXPECT_LT(waited, std::chrono::seconds(5));
    holder->Cancel();
    // With the lock released the same call succeeds and leaves the record in edit.
    table->EditWithRetry(500);
    EXPECT_EQ(table->State(), CursorState::Edit);
}

}  // namespace
