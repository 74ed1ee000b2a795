// The employee routines: the name of a key, an existing key, the number of
// a name, the confirmation recipients, and the window rules on numbers and
// mail switches.

#include "logistics/employees.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// Seeds three employees and runs the lookup, recipient and input-rule routines against them. The
// records differ in what decides about mail: the first has an address and both switches on, the
// second has field 10 off, and the third has field 10 on but no address. The lookups return their
// result through a text argument, which the tests reuse between calls.
class EmployeesTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        Add(u"MEDE"_s, { { 1, u"JAN"_s }, { 2, u"Jan de Vries"_s }, { 3, u"JAN DE VRIES"_s }, { 4, u"     1"_s },
                           { 9, u"jan@kwekerij.nl"_s }, { 10, u"J"_s }, { 11, u"J"_s } });
        Add(u"MEDE"_s, { { 1, u"PIET"_s }, { 2, u"Piet Bos"_s }, { 3, u"PIET BOS"_s }, { 4, u"     2"_s },
                           { 9, u"piet@kwekerij.nl"_s }, { 10, u"N"_s }, { 11, u"J"_s } });
        Add(u"MEDE"_s, { { 1, u"KEES"_s }, { 2, u"Kees"_s }, { 3, u"KEES"_s }, { 4, u"     3"_s }, { 10, u"J"_s } });
    }
};

TEST_F(EmployeesTest, LookupsByKeyAndByName)
{
    QString text;
    EmployeeDisplayText(u"JAN"_s, text);
    EXPECT_EQ(text, u"Jan de Vries"_s);
    // The text still holds the name just found, so a miss has to clear it. Part of a key does not
    // match.
    EmployeeDisplayText(u"JA"_s, text);
    EXPECT_TRUE(text.isEmpty());
    EmployeeDisplayText(u" "_s, text);
    EXPECT_TRUE(text.isEmpty());
    // The lookup must also work when no table is passed in.
    ExistingEmployeeKeyInTable(nullptr, u"PIET"_s, text);
    EXPECT_EQ(text, u"PIET"_s);
    ExistingEmployeeKeyInTable(nullptr, u"PIETJE"_s, text);
    EXPECT_TRUE(text.isEmpty());
    FindEmployeeNumberByName(u"Piet Bos"_s, text);
    EXPECT_EQ(text.trimmed(), u"2"_s);
    FindEmployeeNumberByName(u"Piet"_s, text);
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(EmployeesTest, ConfirmationRecipientsNeedAnAddressAndTheirSwitch)
{
    // The old entry must be gone afterwards: the routine replaces the contents of the list instead
    // of adding to them.
    QStringList withErrors { u"oud"_s };
    QStringList withoutErrors;
    ASSERT_TRUE(CollectConfirmationRecipients(nullptr, nullptr, withErrors, withoutErrors));
    // Field 10 selects for this list and field 11 for the other, so the second employee appears
    // only there.
    EXPECT_EQ(withErrors, QStringList { u"jan@kwekerij.nl"_s });
    EXPECT_EQ(withoutErrors, (QStringList { u"jan@kwekerij.nl"_s, u"piet@kwekerij.nl"_s }));
}

TEST_F(EmployeesTest, WindowRulesOnNumbersAndMailSwitches)
{
    EXPECT_EQ(NormalisedEmployeeNumber(u"12"_s, 6), u"    12"_s);
    // Input that is not a number gives an empty text instead of padded letters.
    EXPECT_TRUE(NormalisedEmployeeNumber(u"abc"_s, 6).isEmpty());
    const QString proposed = ProposedEmployeeNumber(6);
    EXPECT_EQ(proposed.size(), 6);
    EXPECT_EQ(ProposedEmployeeNumber(6), proposed); // looked at, not taken
    // Switching mail off needs no address; switching it on needs a text that passes as one.
    EXPECT_TRUE(MailSwitchAllowed(u"N"_s, QString()));
    EXPECT_FALSE(MailSwitchAllowed(u"J"_s, u"geen adres"_s));
    EXPECT_TRUE(MailSwitchAllowed(u"J"_s, u"jan@kwekerij.nl"_s));
}

} // namespace
