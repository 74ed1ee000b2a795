// The selection criteria: the factory's choice of class per operator and
// value form, the criteria tested against a table of records, and the
// criteria joined into an OR of AND groups.

#include "apps/kalvor32/selection_criteria.h"
#include "apps/kalvor32/tests/selection_test_support.h"

#include <functional>
#include <set>
#include <tuple>
#include <typeindex>

using namespace Qt::StringLiterals;

namespace {

constexpr int kName = 1;   // text, 10 wide
constexpr int kPrice = 2;  // number, compared as 12 characters

class SelectionCriteriaTest : public selection_test::SelectionTablesTest {
protected:
    void SetUp() override
    {
        SelectionTablesTest::SetUp();
        if (HasFatalFailure())
            return;
        plonix::dbase::TableDefinition definition;
        definition.fields = { { u"NAAM"_s, 'C', 10, 0 }, { u"PRIJS"_s, 'N', 10, 2 } };
        m_table = MakeAndOpen(u"PRTEST"_s, definition);
        m_table->SetIndexNr(0);
        const struct {
            const char *name;
            double price;
        } records[] = { { "ABC", 5.5 }, { "abd", 0 }, { "XAB", 12.25 }, { "ABCDEFGHAB", 5.5 }, { "AXC", 1 },
            { "", 100 }, { "  ZAB", 3 }, { "\xE2\x82\xACURO", 2 } };
        for (const auto &r : records) {
            m_table->Append();
            m_table->SetFieldText(kName, QString::fromUtf8(r.name));
            m_table->SetFieldText(kPrice, QString::number(r.price));
            m_table->Post();
        }
    }
    void TearDown() override
    {
        m_table.reset();
        SelectionTablesTest::TearDown();
    }

    // The record numbers (0-based, file order) the test passes.
    std::set<int> Matching(const std::function<bool()> &test)
    {
        std::set<int> found;
        int n = 0;
        for (m_table->First(); !m_table->Eof(); m_table->Next(), ++n) {
            if (test())
                found.insert(n);
        }
        return found;
    }

    std::unique_ptr<TDbfTb> m_table;
};

const std::set<int> kAll { 0, 1, 2, 3, 4, 5, 6, 7 };
const std::set<int> kNone {};

TEST_F(SelectionCriteriaTest, CriteriaAgainstRecords)
{
    const struct {
        int field;
        const char *op;
        const char *value;
        std::set<int> expected;
    } cases[] = {
        // One "*": the operator alone decides.
        { kName, "=", "*", kAll },
        { kName, ">", "*", kAll },
        { kName, ">=", "*", kAll },
        { kName, "<=", "*", kAll },
        { kName, "<", "*", kNone },
        { kName, "<>", "*", kNone },
        // Whole field; only the field side is upper-cased.
        { kName, "=", "ABC", { 0 } },
        { kName, "=", "ABD", { 1 } },
        { kName, "=", "abc", kNone },
        { kName, "<", "B", { 0, 1, 3, 4, 5, 6 } },
        { kName, ">=", "X", { 2, 7 } },
        // Plain byte order of the code page: "\x80" sorts before "\xC9".
        { kName, "<", "\xC3\x89", kAll },
        // Begins with, ends with (only at the padded end), contains.
        { kName, "=", "AB*", { 0, 1, 3 } },
        { kName, "=", "*AB", { 3 } },
        { kName, "=", "*AB*", { 0, 1, 2, 3, 6 } },
        { kName, "<>", "*AB*", { 4, 5, 7 } },
        { kName, ">", "*AB*", kNone },
        { kName, "<=", "*AB*", kNone },
        { kName, "=", "A*B", { 0, 1, 3, 4 } },
        { kName, "=", "*A*B", { 0, 1, 2, 3, 4, 6 } },
        { kName, "=", "   *", kAll },
        { kName, "<>", "   *", { 0, 1, 2, 3, 4, 6, 7 } },
        // Placeholders: exactly one character at that position.
        { kName, "=", "A?C", { 0, 4 } },
        { kName, "=", "*A?", { 3 } },
        { kName, "=", "A?*", { 0, 1, 3, 4 } },
        { kName, "=", "*A?C*", { 0, 3, 4 } },
        { kName, "<>", "*A?C*", { 1, 2, 5, 6, 7 } },
        // A value longer than the field is cut to its width first.
        { kName, "=", "ABCDEFGHABXYZ", { 3 } },
        // Numbers compare as their 12-character right-aligned text.
        { kPrice, "=", "         5.5", { 0, 3 } },
        { kPrice, "=", "5.5", kNone },
        { kPrice, "=", "        5.50", kNone },
        { kPrice, "=", "", { 1 } },
    };
    for (const auto &c : cases) {
        const QString label = QStringLiteral("%1 \"%2\" on field %3").arg(QString::fromUtf8(c.op),
            QString::fromUtf8(c.value)).arg(c.field);
        const auto criterion = CreateCriterion(m_table.get(), c.field, m_table->FieldWidth(c.field),
            QString::fromUtf8(c.op), QString::fromUtf8(c.value));
        ASSERT_NE(criterion, nullptr) << label.toStdString();
        EXPECT_EQ(Matching([&] { return criterion->Matches(); }), c.expected) << label.toStdString();
    }
}

TEST_F(SelectionCriteriaTest, FactoryChoosesTheClassOfOperatorAndForm)
{
    const struct {
        const char *op;
        const char *value;
        std::type_index type;
    } cases[] = {
        { "=", "ABC", typeid(TIsglKrit) },
        { "<>", "ABC", typeid(TOnglKrit) },
        { ">=", "A?C", typeid(TGrglWc10Krit) },
        { "<", "*AB", typeid(TIsklWc01Krit) },
        { ">", "*A?", typeid(TIsgrWc11Krit) },
        { "<=", "AB*", typeid(TKlglWc02Krit) },
        { "<=", "A?*", typeid(TKlglWc12Krit) },
        { "=", "*AB*", typeid(TIsglWc03Krit) },
        { "<>", "*A?*", typeid(TOnglWc13Krit) },
        { ">=", "*AB*", typeid(TFalseKrit) },
        { "=", "  *", typeid(TSelKrit) },
        { "<", "  *", typeid(TIsklWc02Krit) },
        { "<>", "**", typeid(TFalseKrit) },
        { "<=", "**", typeid(TSelKrit) },
    };
    for (const auto &c : cases) {
        const auto criterion = CreateCriterion(m_table.get(), kName, 10, QString::fromUtf8(c.op),
            QString::fromUtf8(c.value));
        ASSERT_NE(criterion, nullptr) << c.op << " " << c.value;
        EXPECT_EQ(std::type_index(typeid(*criterion)), c.type) << c.op << " " << c.value;
    }

    // The ends-with form compares the last characters of the field.
    const auto endsWith = CreateCriterion(m_table.get(), kName, 10, u"="_s, u"*AB"_s);
    const auto *wc01 = dynamic_cast<const TIsglWc01Krit *>(endsWith.get());
    ASSERT_NE(wc01, nullptr);
    EXPECT_EQ(wc01->Value, u"AB"_s);
    EXPECT_EQ(wc01->StartPos, 9);
    EXPECT_EQ(wc01->CompareLen, 2);

    // Only the six operators, exactly as written.
    for (const char *op : { "==", "= ", " =", "=<", "en", "", "!=" })
        EXPECT_EQ(CreateCriterion(m_table.get(), kName, 10, QString::fromUtf8(op), u"ABC"_s), nullptr) << op;
}

TEST_F(SelectionCriteriaTest, GroupsJoinedByEnAndOf)
{
    const int w = 10;
    const int pw = m_table->FieldWidth(kPrice);
    TDbfTb *t = m_table.get();
    const struct {
        const char *name;
        std::vector<std::tuple<int, const char *, const char *, const char *>> lines; // field, connector, op, value
        std::set<int> expected;
    } cases[] = {
        { "no criteria: every record", {}, kAll },
        { "one group of two", { { kName, "ALS", "=", "A*" }, { kPrice, "EN", "=", "         5.5" } }, { 0, 3 } },
        { "two groups",
            { { kName, "ALS", "=", "A*" }, { kPrice, "EN", "=", "         5.5" }, { kName, "OF", "=", "XAB" } },
            { 0, 2, 3 } },
        // The first group fails on its second criterion, the second group
        // on its first: neither may let a record through.
        { "two groups of two",
            { { kName, "ALS", "=", "*AB*" }, { kPrice, "EN", "=", "       12.25" }, { kName, "OF", "=", "A?C" },
                { kPrice, "EN", "=", "           1" } },
            { 2, 4 } },
        { "three groups, the last one alone",
            { { kName, "ALS", "=", "ABC" }, { kName, "OF", "=", "ABD" }, { kPrice, "OF", "=", "           2" } },
            { 0, 1, 7 } },
        // A rejected operator adds nothing: the "EN" after it joins the
        // group before it.
        { "rejected operator",
            { { kName, "ALS", "=", "A*" }, { kName, "OF", "=>", "X" }, { kPrice, "EN", "=", "           1" } },
            { 4 } },
    };
    for (const auto &c : cases) {
        TSelKritList list;
        for (const auto &[field, connector, op, value] : c.lines) {
            list.Add(CreateCriterion(t, field, field == kPrice ? pw : w, QString::fromUtf8(op),
                         QString::fromUtf8(value)),
                QString::fromUtf8(connector));
        }
        list.EnsureOne(t);
        ASSERT_NE(list.First(), nullptr) << c.name;
        EXPECT_EQ(Matching([&] { return list.First()->Matches(); }), c.expected) << c.name;
    }
}

} // namespace
