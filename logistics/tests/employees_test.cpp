// The employee routines: the name of a key, an existing key, the number of
// a name, the confirmation recipients, and the window rules on numbers and
// mail switches.

#include "logistics/employees.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;

namespace {

class EmployeesTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        Add(S("MEDE"), { { 1, S("JAN") }, { 2, S("Jan de Vries") }, { 3, S("JAN DE VRIES") }, { 4, S("     1") },
                           { 9, S("jan@kwekerij.nl") }, { 10, S("J") }, { 11, S("J") } });
        Add(S("MEDE"), { { 1, S("PIET") }, { 2, S("Piet Bos") }, { 3, S("PIET BOS") }, { 4, S("     2") },
                           { 9, S("piet@kwekerij.nl") }, { 10, S("N") }, { 11, S("J") } });
        Add(S("MEDE"), { { 1, S("KEES") }, { 2, S("Kees") }, { 3, S("KEES") }, { 4, S("     3") }, { 10, S("J") } });
    }
};

TEST_F(EmployeesTest, LookupsByKeyAndByName)
{
    QString text;
    EmployeeDisplayText(S("JAN"), text);
    EXPECT_EQ(text, S("Jan de Vries"));
    EmployeeDisplayText(S("JA"), text);
    EXPECT_TRUE(text.isEmpty());
    EmployeeDisplayText(S(" "), text);
    EXPECT_TRUE(text.isEmpty());
    ExistingEmployeeKeyInTable(nullptr, S("PIET"), text);
    EXPECT_EQ(text, S("PIET"));
    ExistingEmployeeKeyInTable(nullptr, S("PIETJE"), text);
    EXPECT_TRUE(text.isEmpty());
    FindEmployeeNumberByName(S("Piet Bos"), text);
    EXPECT_EQ(text.trimmed(), S("2"));
    FindEmployeeNumberByName(S("Piet"), text);
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(EmployeesTest, ConfirmationRecipientsNeedAnAddressAndTheirSwitch)
{
    QStringList withErrors { S("oud") };
    QStringList withoutErrors;
    ASSERT_TRUE(CollectConfirmationRecipients(nullptr, nullptr, withErrors, withoutErrors));
    EXPECT_EQ(withErrors, QStringList { S("jan@kwekerij.nl") });
    EXPECT_EQ(withoutErrors, (QStringList { S("jan@kwekerij.nl"), S("piet@kwekerij.nl") }));
}

TEST_F(EmployeesTest, WindowRulesOnNumbersAndMailSwitches)
{
    EXPECT_EQ(NormalisedEmployeeNumber(S("12"), 6), S("    12"));
    EXPECT_TRUE(NormalisedEmployeeNumber(S("abc"), 6).isEmpty());
    const QString proposed = ProposedEmployeeNumber(6);
    EXPECT_EQ(proposed.size(), 6);
    EXPECT_EQ(ProposedEmployeeNumber(6), proposed); // looked at, not taken
    EXPECT_TRUE(MailSwitchAllowed(S("N"), QString()));
    EXPECT_FALSE(MailSwitchAllowed(S("J"), S("geen adres")));
    EXPECT_TRUE(MailSwitchAllowed(S("J"), S("jan@kwekerij.nl")));
}

} // namespace
