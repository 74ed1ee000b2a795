// The relation data (PRODAT) through the processing pass: buyers found by
// EAN code or by their numbers at the auction locations, updated or made.

#include "edi/cycle/tests/cycle_test_support.h"

#include "core/tables/locks_counters.h"

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

// Sends PRODAT messages through whole processor passes and checks which RELATIE row each buyer
// ends in. SetUp lays down four auction locations; a message names one by its EAN code in RFF+AWO
// and gives the buyer's number there in RFF+IT. RunPass wraps the segments in an interchange, puts
// it in the receive folder and runs the processor, so existing relations must be added before it.
// Relation then reads the stored fields back.
class RelationDataTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        // The centre and letter in field 6 decide where a buyer number is stored: FH in field 20,
        // VBA A in 21, VBA V in 37 and VON in 48, as the expectations below show.
        Add(u"VSTLOC"_s, {{1, u"     1"_s}, {3, u"8713783000001"_s}, {6, u"FH    N"_s}});
        Add(u"VSTLOC"_s, {{1, u"     2"_s}, {3, u"8713783000002"_s}, {6, u"VBA   V"_s}});
        Add(u"VSTLOC"_s, {{1, u"     3"_s}, {3, u"8713783000003"_s}, {6, u"VBA   A"_s}});
        Add(u"VSTLOC"_s, {{1, u"     4"_s}, {3, u"8713783000004"_s}, {6, u"VON   O"_s}});
    }
    void RunPass(const QByteArray &blocks, const char *name = "prodat.edi")
    {
        Touch(m_receive + QString::fromUtf8(name), m_now,
              "UNB+UNOA:2+02+8712345000008:14+260310:1130+REF1'UNH+1+PRODAT:D:96A:UN:DF1010'BGM+Z01+1+9'" + blocks +
                  "UNT+9+1'UNZ+1+REF1'");
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    // Fields of the relation with that number.
    QStringList Relation(const QString &number, std::initializer_list<int> fields)
    {
        auto table = Open(u"RELATIE"_s);
        table->SetIndexNr(0);
        // Numbers are stored padded, so they are compared trimmed. An unknown number gives an
        // empty list, which fails the comparison in the test instead of stopping it.
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldText(1).trimmed() == number) {
                QStringList values;
                for (int n : fields) {
                    values << table->GetFieldText(n).trimmed();
                }
                return values;
            }
        }
        return {};
    }
};

// The last part of each RFF ties a location to its number: :1 joins 8713783000001 to 4711, :2
// joins 8713783000002 to 815 and :3 joins 8713783000004 to 99.
const QByteArray kBloem = "LIN+1'NAD+BY+8712345000011:160:9++Bloem BV+Weg 1+Aalsmeer++1431AB+NL'"
                          "RFF+AWO:8713783000001:1'RFF+IT:4711:1'RFF+AWO:8713783000002:2'RFF+IT:815:2'"
                          "RFF+AWO:8713783000004:3'RFF+IT:99:3'";

TEST_F(RelationDataTest, AnUnknownBuyerBecomesANewRelationWithItsNumbersByAuctionAndLocation)
{
    // The counter lags behind: number 1 is in use.
    Add(u"RELATIE"_s, {{1, u"     1"_s}, {3, u"Bestaand"_s}});
    RunPass(kBloem);
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/prodat.edi"_s));
    EXPECT_EQ(Relation(u"1"_s, {3}), QStringList{u"Bestaand"_s}) << "a lagging counter never overwrites a relation";
    // Field 2 gets the name in capitals. Field 21 stays empty because the message names no number
    // for location A.
    EXPECT_EQ(Relation(u"2"_s, {2, 3, 4, 5, 6, 7, 20, 21, 22, 37, 48}),
              (QStringList{u"BLOEM BV"_s, u"Bloem BV"_s, u"Weg 1"_s, u"1431AB"_s, u"Aalsmeer"_s, u"NL"_s, u"4711"_s,
                           QString(), u"8712345000011"_s, u"815"_s, u"99"_s}))
        << "the VBA number of location V goes to field 37";
}

TEST_F(RelationDataTest, AKnownBuyerIsUpdatedByEanFirstAndBlankValuesKeepWhatIsStored)
{
    // Relation 5 has the EAN code, relation 6 the FH number.
    Add(u"RELATIE"_s, {{1, u"     5"_s}, {2, u"EIGEN"_s}, {3, u"Oude naam"_s}, {4, u"Oude weg"_s}, {6, u"Lisse"_s},
                       {22, u"8712345000011"_s}});
    Add(u"RELATIE"_s, {{1, u"     6"_s}, {3, u"Ander"_s}, {20, u"  4711"_s}});
    // Both relations fit this message, 5 by its EAN code and 6 by number 4711. The message has no
    // address, so street and town must survive.
    RunPass("LIN+1'NAD+BY+8712345000011:160:9++Nieuwe naam'RFF+AWO:8713783000001:1'RFF+IT:4711:1'"
            "RFF+AWO:8713783000003:2'RFF+IT:321:2'");
    EXPECT_EQ(Relation(u"5"_s, {2, 3, 4, 6, 20, 21}),
              (QStringList{u"EIGEN"_s, u"Nieuwe naam"_s, u"Oude weg"_s, u"Lisse"_s, u"4711"_s, u"321"_s}));
    EXPECT_EQ(Relation(u"6"_s, {3}), QStringList{u"Ander"_s});

    // Without an EAN code the numbers at the locations find the relation.
    RunPass("LIN+1'NAD+BY+:160:9++Ander BV'RFF+AWO:8713783000001:1'RFF+IT:4711:1'", "prodat2.edi");
    // The first message also gave relation 5 the number 4711, so now 5 and 6 both carry it.
    EXPECT_EQ(Relation(u"5"_s, {3}), QStringList{u"Ander BV"_s}) << "the first relation with the FH number";

    // Read again: found by the EAN code it got the first time.
    RunPass("LIN+1'NAD+BY+8712345000099:160:9++Nieuw'RFF+AWO:8713783000004:1'RFF+IT:77:1'", "prodat3.edi");
    QString number;
    {
        // The new relation's number comes from the counter, so it is looked up by the EAN code in
        // field 22. The block ends the use of the table before the next pass.
        auto table = Open(u"RELATIE"_s);
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldText(22).trimmed() == u"8712345000099"_s) {
                number = table->GetFieldText(1).trimmed();
            }
        }
    }
    ASSERT_FALSE(number.isEmpty());
    RunPass("LIN+1'NAD+BY+8712345000099:160:9++Nieuw2'", "prodat4.edi");
    // The last message holds no numbers, so 77 in field 48 must be left from the one before.
    EXPECT_EQ(Relation(number, {3, 48}), (QStringList{u"Nieuw2"_s, u"77"_s}));
}

}  // namespace
