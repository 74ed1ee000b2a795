// The parts of the dictionary reader and the table registry that need no
// table file: key mapping of index expressions, reference lists, the
// registry's ids and classes, the numeric rendering.

#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks table logic on plain values, with no table file opened: mapping an index expression to
// field numbers, turning a reference text into pairs, the ids and class names of the registry, and
// the text form of numbers. The mapping, the pairs and the number texts run as parameterised
// suites, one row per case. The registry fixture works on state shared by the whole process,
// namely TableNames, the TableId variables and EditClassRegistry(), so it sets that up again
// before each of its tests, globals first and registration last.
TStrList Names(const QStringList &names) {
    TStrList list;
    // Slot 0 stays empty, so that slot n holds the name of field n and the numbers in a key map
    // can be used as they are.
    list.Add(QString());
    for (const QString &n : names) {
        list.Add(n);
    }
    return list;
}

struct KeyCase {
    const char *label;
    QStringList fields;
    const char *expression;
    // The number of parts and then the field numbers in the order of the expression: ORDNR+NR
    // gives {2, 2, 1}, two parts, field 2 before field 1.
    TKeyFields expected;
};

class ExpressionToKeyFieldsTest : public ::testing::TestWithParam<KeyCase> { };

TEST_P(ExpressionToKeyFieldsTest, MapsExpressionToFieldNumbers) {
    const KeyCase &c = GetParam();
    // Starts with values that fit no case, so a map left untouched is noticed. An expression
    // without a known field must still set it to {0}.
    TKeyFields keys{99, 99};
    const TStrList names = Names(c.fields);
    ExpressionToKeyFields(names, int(c.fields.size()), QString::fromLatin1(c.expression), keys);
    EXPECT_EQ(keys, c.expected) << c.label;
}

// NR is also the end of ORDNR. Matching it inside the longer name would add a part that the
// expression does not have.
const QStringList kOrderFields{QStringLiteral("NR"), QStringLiteral("ORDNR")};
// RELNR is field 3 and DATUM field 7, so UPPER(RELNR+DTOS(DATUM)) gives {2, 3, 7}; the function
// names add no parts.
const QStringList kRelFields{QStringLiteral("KWEKER"), QStringLiteral("BEDRAG"), QStringLiteral("RELNR"),
                             QStringLiteral("OMSCHR"), QStringLiteral("PRIJS"), QStringLiteral("AANTAL"),
                             QStringLiteral("DATUM")};

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpressionToKeyFieldsTest,
    ::testing::Values(
        KeyCase{"field list, short name inside long", kOrderFields, "NR;ORDNR", {2, 1, 2}},
        KeyCase{"long name first", kOrderFields, "ORDNR+NR", {2, 2, 1}},
        KeyCase{"functions around fields", kRelFields, "UPPER(RELNR+DTOS(DATUM))", {2, 3, 7}},
        KeyCase{"upper of a concatenation",
                {QStringLiteral("NAAM"), QStringLiteral("PLAATS")},
                "UPPER(NAAM+PLAATS)",
                {2, 1, 2}},
        KeyCase{"no field named", kOrderFields, "UPPER(XYZ)", {0}},
        KeyCase{"empty expression", kOrderFields, "", {0}},
        KeyCase{"case matters", kOrderFields, "ordnr", {0}}));

TEST(ExpressionToKeyFields, OnlyTheFirstHundredCharactersCount) {
    // The plus sign is at position 100, counted from 0, and ORDNR starts at 101. Within the limit
    // the same text would give {2, 1, 2}.
    const QString expression = QString(98, QLatin1Char(' ')) + QStringLiteral("NR+ORDNR");
    TKeyFields keys;
    ExpressionToKeyFields(Names(kOrderFields), 2, expression, keys);
    // "NR" occupies positions 98 and 99; ORDNR lies beyond the map.
    EXPECT_EQ(keys, (TKeyFields{1, 1}));
}

struct ReferenceCase {
    const char *text;
    // Table name and field number in turn, in one flat list, so its length is even.
    QStringList pairs;
};

class ParseReferenceListTest : public ::testing::TestWithParam<ReferenceCase> { };

TEST_P(ParseReferenceListTest, GivesPairs) {
    TStrList pairs;
    // A leftover entry, which shows that the list is emptied first, also when the text gives no
    // pairs.
    pairs.Add(QStringLiteral("old"));
    ParseReferenceList(QString::fromLatin1(GetParam().text), pairs);
    EXPECT_EQ(pairs.ToStringList(), GetParam().pairs) << GetParam().text;
}

// A number belongs to the last name before it: in ORDER,3,5,RELATIE the 5 falls under ORDER again,
// and RELATIE, which has no number, gets field 1. A number ahead of any name is paired with a
// question mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseReferenceListTest,
    ::testing::Values(
        ReferenceCase{"ORDER,3,RELATIE,2", {"ORDER", "3", "RELATIE", "2"}},
        ReferenceCase{"ORDER,3,5,RELATIE", {"ORDER", "3", "ORDER", "5", "RELATIE", "1"}},
        ReferenceCase{"RELATIE", {"RELATIE", "1"}},
        ReferenceCase{"  ORDER , 3 ,, ", {"ORDER", "3"}},
        ReferenceCase{"", {}},
        ReferenceCase{"A,", {}},
        ReferenceCase{"3,ORDER", {"?", "3", "ORDER", "1"}},
        // a name right after a name: the first is checked on its field 1
        ReferenceCase{"ORDER,RELATIE,2", {"ORDER", "1", "RELATIE", "2"}}));

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        UnitGlobsInitialization();
        // The class list outlives a test, so classes left by an earlier one would otherwise be
        // counted among the 44 below.
        EditClassRegistry().Clear();
        RegisterApplicationTables();
    }
};

TEST_F(RegistryTest, FillsNamesIdsAndClassesInOrder) {
    // A wrong count stops the test here, before the last slot is read.
    ASSERT_EQ(TableNames->Count(), 133);
    // Slot 0 is a placeholder, so the ids of the real tables run from 1 to 132.
    EXPECT_EQ(TableNames->Get(0), QStringLiteral("??????"));
    EXPECT_EQ(TableNames->Get(132), QStringLiteral("VSTLOC"));
    EXPECT_EQ(TableIdORDER, 84);
    EXPECT_EQ(TableIdDBFS, 9);
    EXPECT_EQ(TableIdLOCKS, 17);
    EXPECT_EQ(TableIdVOLGNR, 19);
    EXPECT_EQ(TableIdVSTLOC, 132);
    EXPECT_EQ(TableNameOf(TableIdKARBEL), QStringLiteral("KARBEL"));
    // The lookup by name does not depend on capitals.
    EXPECT_EQ(TableIdOf(QStringLiteral("ordreg")), TableIdORDREG);

    int registered = 0;
    for (int id = 0; id < 133; ++id) {
        // A table without a class answers an empty text, and so does an id past the end such as
        // 500; neither is an error.
        registered += EditClassRegistry().GetClass(id).isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(registered, 44);
    EXPECT_EQ(EditClassRegistry().GetClass(TableIdORDER), QStringLiteral("TOrdkMut"));
    EXPECT_EQ(EditClassRegistry().GetClass(TableIdGEWAS), QStringLiteral("TGwsMut"));
    EXPECT_EQ(EditClassRegistry().GetClass(TableIdORDREG), QString());
    EXPECT_EQ(EditClassRegistry().GetClass(500), QString());
}

// A host program that runs the main program twice in one process fills the
// registry twice; before, the second run appended the names again and the id
// variables pointed past the names TableIdOf finds.
TEST_F(RegistryTest, SecondStartUpKeepsIdsAndNamesInAgreement) {
    const struct Case {
        const char *what;
        // Runs between the two registrations and brings the name list into the state that the case
        // describes.
        std::function<void()> before;
        bool ownName;
    } cases[] = {
        {"list of the first run", [] {}, false},
        {"table opened by name in the first run", [] { TableNames->Add(QStringLiteral("EIGEN")); }, true},
        {"list freed by ShutDown", [] { TableNames.reset(); }, false},
        {"name added before the registry",
         [] {
             TableNames = std::make_unique<TStrList>();
             TableNames->Add(QStringLiteral("EIGEN"));
         },
         true},
    };
    for (const Case &c : cases) {
        UnitGlobsInitialization();
        RegisterApplicationTables();
        c.before();
        // The second run, without setting up the globals again: it has to cope with whatever list
        // it finds, or with none.
        RegisterApplicationTables();
        ASSERT_TRUE(TableNames) << c.what;
        EXPECT_EQ(TableIdORDER, 84) << c.what;
        EXPECT_EQ(TableIdVSTLOC, 132) << c.what;
        // From name to id and back to the name. This breaks as soon as an id and the name list no
        // longer agree.
        for (const char *name : {"ORDER", "DBFS", "VSTLOC", "LOCKS"}) {
            EXPECT_EQ(TableNameOf(TableIdOf(QString::fromLatin1(name))), QString::fromLatin1(name)) << c.what;
        }
        EXPECT_EQ(TableIdOf(QStringLiteral("order")), TableIdORDER) << c.what;
        EXPECT_EQ(TableIdOf(QStringLiteral("dbfs")), TableIdDBFS) << c.what;
        // A name outside the registry stays, behind it.
        EXPECT_EQ(TableNames->Count(), c.ownName ? 134 : 133) << c.what;
        // EIGEN ends up at 133, right behind the last registered id, even in the case where it
        // stood in slot 0 before the registration.
        EXPECT_EQ(TableNames->IndexOf(QStringLiteral("EIGEN")), c.ownName ? 133 : -1) << c.what;
        EXPECT_EQ(EditClassRegistry().GetClass(TableIdORDER), QStringLiteral("TOrdkMut")) << c.what;
    }
}

TEST(EditClassRegistry, GrowsToTheIdAndReplaces) {
    TAMutRefList list;
    // A list of its own, so the shared registry is not touched.
    list.SetClass(40, QStringLiteral("TStdcMut"));
    // Setting id 40 on an empty list makes slots 0 to 40; the ones not set answer an empty text.
    EXPECT_EQ(list.Count(), 41);
    EXPECT_EQ(list.GetClass(39), QString());
    list.SetClass(40, QStringLiteral("TStdMut"));
    EXPECT_EQ(list.GetClass(40), QStringLiteral("TStdMut"));
    EXPECT_EQ(list.GetClass(41), QString());
}

struct NumericCase {
    double value;
    bool isNull;
    const char *expected;
};

class NumericTextTest : public ::testing::TestWithParam<NumericCase> { };

TEST_P(NumericTextTest, IsTwelveCharacters) {
    const QString text = TDbfTb::NumericText(GetParam().value, GetParam().isNull);
    EXPECT_EQ(text, QString::fromLatin1(GetParam().expected));
    // The fixed width holds for short numbers, which are padded, and for long ones, which are cut.
    EXPECT_EQ(text.size(), 12);
}

// A null shows as 0 and a stored 0 as blanks, as does a number too small to show. Long numbers are
// cut and not rounded: 1234567.123456789 ends in .1234, where rounding would give .1235, and of
// the sixteen digits of 1e15 the first twelve remain.
INSTANTIATE_TEST_SUITE_P(Cases, NumericTextTest,
                         ::testing::Values(NumericCase{0.0, true, "           0"},
                                           NumericCase{0.0, false, "            "},
                                           NumericCase{2.5, false, "         2.5"},
                                           NumericCase{-2.5, false, "        -2.5"},
                                           NumericCase{1234567.123456789, false, "1234567.1234"},
                                           NumericCase{0.0000000001, false, "            "},
                                           NumericCase{1e15, false, "100000000000"},
                                           NumericCase{42.0, false, "          42"}));

}  // namespace
