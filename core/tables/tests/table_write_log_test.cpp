// The log of the records this program posts through the table layer, and
// the change counter that tells whether the log is the whole story.

#include "core/tables/tests/table_test_support.h"

#include "core/tables/table_write_log.h"

using namespace tables_test;

namespace {

// Compares two accounts of the same writes: the posts that TTableWriteLog notes for one file path
// and the engine's change counter for that file. Where both have moved by the same amount, the log
// holds all the writes; a post made straight on the engine moves the counter alone and so opens a
// gap. A log follows posts from other handles of its file for as long as it exists.
class TableWriteLogTest : public TablesTest {
protected:
    static std::uint32_t CounterOf(TDbfTb &table)
    {
        // The posts may come through another handle, so this one refreshes before it reads the
        // counter.
        table.Engine().Refresh();
        return table.Engine().ChangeCounter();
    }
};

TEST_F(TableWriteLogTest, PostsOfEveryHandleOfTheFileAreLoggedWithTheirRecordsAndMoveTheCounterAsOften)
{
    auto reader = OpenTable(QStringLiteral("PROD"));
    auto writer = OpenTable(QStringLiteral("PROD"));
    TTableWriteLog log(reader->Engine().Path());
    const std::uint32_t before = CounterOf(*reader);
    for (const char *code : {"A1", "B2", "C3"}) {
        writer->Append();
        writer->SetFieldText(3, QString::fromLatin1(code));
        writer->Post();
    }
    writer->SetIndexNr(0);
    writer->First();
    // Index 0 gives record order, so First lands on record 1 and the log reads 1, 2, 3, 1.
    writer->SetFieldAndPost(4, QStringLiteral("gewijzigd"));
    // A table of another file is not in the log.
    auto other = OpenTable(QStringLiteral("RELATIE"));
    other->Append();
    other->Post();

    EXPECT_EQ(log.Posts(), 4u);
    EXPECT_EQ(log.Records(), (std::vector<std::uint32_t>{1, 2, 3, 1}));
    EXPECT_TRUE(log.Complete());
    EXPECT_EQ(CounterOf(*reader) - before, log.Posts());
    log.Clear();
    EXPECT_EQ(log.Posts(), 0u);
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(TableWriteLogTest, APostOfTheEngineItselfMovesTheCounterButIsNotLogged)
{
    auto table = OpenTable(QStringLiteral("PROD"));
    TTableWriteLog log(table->Engine().Path());
    const std::uint32_t before = CounterOf(*table);
    table->Append();
    table->Post();
    // This post bypasses TDbfTb, so the counter moves by 2 in all and the log by 1.
    table->Engine().Append();
    table->Engine().Post();
    EXPECT_EQ(log.Posts(), 1u);
    EXPECT_EQ(CounterOf(*table) - before, 2u);
}

TEST_F(TableWriteLogTest, ALogStopsFollowingWhenItIsGone)
{
    auto table = OpenTable(QStringLiteral("PROD"));
    auto log = std::make_unique<TTableWriteLog>(table->Engine().Path());
    TTableWriteLog second(table->Engine().Path());
    log.reset();
    table->Append();
    table->Post();
    EXPECT_EQ(second.Posts(), 1u);
}

}  // namespace
