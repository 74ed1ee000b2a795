// The relation data (PRODAT) through the processing pass: buyers found by
// EAN code or by their numbers at the auction locations, updated or made.

#include "edi/cycle/tests/cycle_test_support.h"

#include "core/tables/locks_counters.h"

using namespace edi_cycle_test;

namespace {

class RelationDataTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        Add(S("VSTLOC"), {{1, S("     1")}, {3, S("8713783000001")}, {6, S("FH    N")}});
        Add(S("VSTLOC"), {{1, S("     2")}, {3, S("8713783000002")}, {6, S("VBA   V")}});
        Add(S("VSTLOC"), {{1, S("     3")}, {3, S("8713783000003")}, {6, S("VBA   A")}});
        Add(S("VSTLOC"), {{1, S("     4")}, {3, S("8713783000004")}, {6, S("VON   O")}});
    }
    void RunPass(const QByteArray &blocks, const char *name = "prodat.edi")
    {
        Touch(m_receive + S(name), m_now,
              "UNB+UNOA:2+02+8712345000008:14+260310:1130+REF1'UNH+1+PRODAT:D:96A:UN:DF1010'BGM+Z01+1+9'" + blocks +
                  "UNT+9+1'UNZ+1+REF1'");
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    // Fields of the relation with that number.
    QStringList Relation(const QString &number, std::initializer_list<int> fields)
    {
        auto table = Open(S("RELATIE"));
        table->SetIndexNr(0);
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

const QByteArray kBloem = "LIN+1'NAD+BY+8712345000011:160:9++Bloem BV+Weg 1+Aalsmeer++1431AB+NL'"
                          "RFF+AWO:8713783000001:1'RFF+IT:4711:1'RFF+AWO:8713783000002:2'RFF+IT:815:2'"
                          "RFF+AWO:8713783000004:3'RFF+IT:99:3'";

TEST_F(RelationDataTest, AnUnknownBuyerBecomesANewRelationWithItsNumbersByAuctionAndLocation)
{
    // The counter lags behind: number 1 is in use.
    Add(S("RELATIE"), {{1, S("     1")}, {3, S("Bestaand")}});
    RunPass(kBloem);
    EXPECT_TRUE(QFileInfo::exists(m_receive + S("Verwerkt/prodat.edi")));
    EXPECT_EQ(Relation(S("1"), {3}), QStringList{S("Bestaand")}) << "a lagging counter never overwrites a relation";
    EXPECT_EQ(Relation(S("2"), {2, 3, 4, 5, 6, 7, 20, 21, 22, 37, 48}),
              (QStringList{S("BLOEM BV"), S("Bloem BV"), S("Weg 1"), S("1431AB"), S("Aalsmeer"), S("NL"), S("4711"),
                           QString(), S("8712345000011"), S("815"), S("99")}))
        << "the VBA number of location V goes to field 37";
}

TEST_F(RelationDataTest, AKnownBuyerIsUpdatedByEanFirstAndBlankValuesKeepWhatIsStored)
{
    // Relation 5 has the EAN code, relation 6 the FH number.
    Add(S("RELATIE"), {{1, S("     5")}, {2, S("EIGEN")}, {3, S("Oude naam")}, {4, S("Oude weg")}, {6, S("Lisse")},
                       {22, S("8712345000011")}});
    Add(S("RELATIE"), {{1, S("     6")}, {3, S("Ander")}, {20, S("  4711")}});
    RunPass("LIN+1'NAD+BY+8712345000011:160:9++Nieuwe naam'RFF+AWO:8713783000001:1'RFF+IT:4711:1'"
            "RFF+AWO:8713783000003:2'RFF+IT:321:2'");
    EXPECT_EQ(Relation(S("5"), {2, 3, 4, 6, 20, 21}),
              (QStringList{S("EIGEN"), S("Nieuwe naam"), S("Oude weg"), S("Lisse"), S("4711"), S("321")}));
    EXPECT_EQ(Relation(S("6"), {3}), QStringList{S("Ander")});

    // Without an EAN code the numbers at the locations find the relation.
    RunPass("LIN+1'NAD+BY+:160:9++Ander BV'RFF+AWO:8713783000001:1'RFF+IT:4711:1'", "prodat2.edi");
    EXPECT_EQ(Relation(S("5"), {3}), QStringList{S("Ander BV")}) << "the first relation with the FH number";

    // Read again: found by the EAN code it got the first time.
    RunPass("LIN+1'NAD+BY+8712345000099:160:9++Nieuw'RFF+AWO:8713783000004:1'RFF+IT:77:1'", "prodat3.edi");
    QString number;
    {
        auto table = Open(S("RELATIE"));
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldText(22).trimmed() == S("8712345000099")) {
                number = table->GetFieldText(1).trimmed();
            }
        }
    }
    ASSERT_FALSE(number.isEmpty());
    RunPass("LIN+1'NAD+BY+8712345000099:160:9++Nieuw2'", "prodat4.edi");
    EXPECT_EQ(Relation(number, {3, 48}), (QStringList{S("Nieuw2"), S("77")}));
}

}  // namespace
