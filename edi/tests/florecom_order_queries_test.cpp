// Reading a received order back for its print and response: the header as
// the intake stored it, and the order's parties by slot.

#include "edi/florecom_order_queries.h"
#include "edi/florecom_orders.h"
#include "edi/tests/flowav_test_support.h"

using namespace Qt::StringLiterals;

using namespace flowav_test;

namespace {

// Reads received orders back from the test tables and checks what the print and the response get
// to see. The first fixture lets the intake store a real header and reads it again; the second
// puts order, line and party records straight into the tables. Both lean on one order key, made of
// company, identification and buyer; a line key is that key with the line number behind it, and
// characteristics, conditions and line parties are found by it. This buyer is shared by both, so a
// lookup with another GLN has to miss.
const char kBuyer[] = "8711111000001";

// Works from a header the intake really stored: StoreOrder hands back its key, OrderId cuts the
// identification out of that key, and AddParty hangs party records under it.
class FeOrderQueriesTest : public WriterTableTest {
protected:
    // Stores the header of order ORD77 in the given version, as the intake does.
    QString StoreOrder(const char *version)
    {
        // The previous response RSP5 is given for each version, so that a blank one on reading
        // comes from the version and not from missing input.
        TAlgIchHdr interchange;
        interchange.SenderId = u"8712222000003"_s;
        interchange.TestIndicator = false;
        interchange.ControlReference = u"ICH1"_s;
        TFlcmMsgHdr header;
        header.OrderNumber = u"ORD77"_s;
        header.OrderVersion = QString::fromUtf8(version);
        header.OrderDate = u"10-03-26"_s;
        header.OrderTime = u"10:15:00"_s;
        header.AssociationCode2 = u"DF0220"_s;
        header.PreviousResponseNumber = u"RSP5"_s;
        header.PreviousResponseVersion = u"2"_s;
        TFlcmMsgLin line;
        // The buyer comes in as party BY of the line, not as a field of the header; reading back
        // finds its GLN in parties[0].
        TVeilNadGeg &buyer = line.Parties.Items(line.Parties.FindOrAdd(u"BY"_s));
        buyer.PartyId = QString::fromUtf8(kBuyer);
        // OrderKey is not set above: the store fills it in, and the key returned is the one it
        // made. EXPECT rather than ASSERT, because ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(StoreFeOrderHeader(nullptr, interchange, header, true, u"V"_s, u"Bloemenhandel"_s, u"001"_s, line));
        return header.OrderKey;
    }
    QString OrderId(const QString &orderKey)
    {
        // The key opens with the company at the width of field 1 and then the identification at
        // the width of field 2. Taking both widths from the table keeps the cut right when the
        // layout changes; the padding stays in the result.
        auto orders = Open(u"FEORD"_s);
        return orderKey.mid(orders->FieldWidth(1), orders->FieldWidth(2));
    }
    void AddParty(const QString &orderKey, const char *slot, const char *gln, const char *name)
    {
        // Field 14 gets five characters, of which the record is expected to keep "ABC" as the
        // first code.
        Add(u"FEORDC"_s, {{1, orderKey}, {2, QString::fromUtf8(slot)}, {3, QString::fromUtf8(gln)}, {7, QString::fromUtf8(name)}, {8, u"0297-123456"_s},
                          {14, u"ABCDE"_s}});
    }
};

TEST_F(FeOrderQueriesTest, TheHeaderReadsAsStoredAndAnOriginalOrderHasNoPreviousResponse)
{
    struct Case {
        const char *version;
        const char *previousNumber;
    };
    // The same input but for the version: version 1 is an original order and reads without a
    // previous response, version 2 shows RSP5.
    for (const Case &c : {Case{"1", ""}, Case{"2", "RSP5"}}) {
        SCOPED_TRACE(c.version);
        const QString key = StoreOrder(c.version);
        TFeOrderHeaderRecord record;
        // StoreOrder gives no remark, so this text would survive if the read only filled fields
        // and did not empty the record first.
        record.remark = u"from before"_s;
        ASSERT_TRUE(ReadFeOrderHeader(nullptr, u"001"_s, OrderId(key), record, QString::fromUtf8(kBuyer)));
        EXPECT_EQ(record.orderNumber, u"ORD77"_s);
        EXPECT_EQ(record.orderVersion, QString::fromUtf8(c.version));
        EXPECT_EQ(record.senderGln, u"8712222000003"_s);
        EXPECT_EQ(record.associationCode, u"DF0220"_s);
        EXPECT_EQ(record.testFlag, u"N"_s);
        EXPECT_TRUE(record.lineLevelForm);
        EXPECT_EQ(record.remark, u""_s);
        EXPECT_EQ(record.parties[0].gln, QString::fromUtf8(kBuyer));
        EXPECT_EQ(record.previousResponseNumber, QString::fromUtf8(c.previousNumber));
        {
            auto orders = Open(u"FEORD"_s);
            // The three parts ReadFeOrderHeader was asked with must build exactly the key the
            // intake returned, otherwise records hung under that key would not be found.
            EXPECT_EQ(FeOrderKeyOf(*orders, u"001"_s, OrderId(key), QString::fromUtf8(kBuyer)), key);
        }
    }
}

TEST_F(FeOrderQueriesTest, AnOrderThatIsNotThereOrABlankIdentificationReadsNothing)
{
    const QString key = StoreOrder("1");
    TFeOrderHeaderRecord record;
    // Filled beforehand to show that a failed read empties the record too, so a caller cannot go
    // on with the previous order.
    record.orderNumber = u"old"_s;
    // Each miss changes one part of a request that would succeed: first the buyer, then the
    // company, then the identification, which is blank.
    EXPECT_FALSE(ReadFeOrderHeader(nullptr, u"001"_s, OrderId(key), record, u"8719999000009"_s));
    EXPECT_EQ(record.orderNumber, u""_s);
    EXPECT_FALSE(ReadFeOrderHeader(nullptr, u"002"_s, OrderId(key), record, QString::fromUtf8(kBuyer)));
    EXPECT_FALSE(ReadFeOrderHeader(nullptr, u"001"_s, u"   "_s, record, QString::fromUtf8(kBuyer)));
}

TEST_F(FeOrderQueriesTest, ThePartiesFillTheirSlotsAndOddRecordsArePassedOver)
{
    const QString key = StoreOrder("1");
    // The slot is right-aligned text of three characters, so "  3" lands in parties[3].
    AddParty(key, "  0", "8711111000001", "Piet Jansen");
    AddParty(key, "  3", "8713333000005", "Agent Klaas");
    AddParty(key, "  9", "8714444000007", "Slot negen");
    // Without a GLN the whole record is passed over, its name included: parties[1] keeps an empty
    // contact name.
    AddParty(key, "  1", "", "Zonder GLN");
    // A party of another order right after this one.
    AddParty(key.left(key.size() - 1) + u"2"_s, "  2", "8715555000009", "Ander");
    TFeOrderHeaderRecord record;
    ASSERT_TRUE(ReadFeOrderHeader(nullptr, u"001"_s, OrderId(key), record, QString::fromUtf8(kBuyer)));
    // Comes after the header read, which clears what the record held; the contacts are added to
    // the same record.
    ReadFeOrderContacts(nullptr, key, record);
    EXPECT_EQ(record.parties[0].contact1Name, u"Piet Jansen"_s);
    EXPECT_EQ(record.parties[0].contact1Phone, u"0297-123456"_s);
    EXPECT_EQ(record.parties[0].codes[0], u"ABC"_s);
    EXPECT_EQ(record.parties[3].gln, u"8713333000005"_s);
    EXPECT_EQ(record.parties[3].contact1Name, u"Agent Klaas"_s);
    EXPECT_EQ(record.parties[1].contact1Name, u""_s);
    // The neighbour's key differs in its last character only. A reader that ran on past the
    // records of its own key would put 8715555000009 here.
    EXPECT_EQ(record.parties[2].gln, u""_s);

    TFeOrderHeaderRecord untouched;
    ReadFeOrderContacts(nullptr, u"  "_s, untouched);
    EXPECT_EQ(untouched.parties[0].gln, u""_s);
}

} // namespace

namespace {

// The line record, the selections by flag and the stamps, on records made
// directly in the tables.
class FeOrderLineQueriesTest : public WriterTableTest {
protected:
    // Composed by the function the queries offer for it, with FEORD open, so tests never spell out
    // the padding between the parts.
    QString OrderKey(const QString &company, const QString &orderId)
    {
        auto orders = Open(u"FEORD"_s);
        return FeOrderKeyOf(*orders, company, orderId, QString::fromUtf8(kBuyer));
    }
    void AddOrder(const QString &company, const QString &orderId, const char *handled, const char *answered,
                  const char *converted)
    {
        // Handled, answered and converted are J or N in fields 11, 30 and 31; the selections go by
        // these three together with the company.
        Add(u"FEORD"_s, {{1, company}, {2, orderId}, {3, u"ORD"_s}, {4, u"  1"_s}, {11, QString::fromUtf8(handled)},
                         {17, QString::fromUtf8(kBuyer)}, {30, QString::fromUtf8(answered)},
                         {31, QString::fromUtf8(converted)}});
    }
    QString LineKey(const QString &orderKey, const char *line)
    {
        auto lines = Open(u"FEORDR"_s);
        // The order key is padded to the full width of its field before the number follows.
        // Without that, a shorter key would pull the line number forward and the records would not
        // match.
        return orderKey.leftJustified(lines->FieldWidth(1), QLatin1Char(' ')) +
               QString::fromUtf8(line).rightJustified(lines->FieldWidth(2), QLatin1Char(' '));
    }
    QString FieldOfOrder(const QString &orderId, int field)
    {
        auto orders = Open(u"FEORD"_s);
        // Looks at the identification alone, not at company or buyer, so within one test each
        // order needs an identification of its own.
        for (orders->First(); !orders->Eof(); orders->Next()) {
            if (orders->GetFieldText(2).trimmed() == orderId)
                return orders->GetFieldText(field).trimmed();
        }
        // A text no flag can hold, so a missing order is not mistaken for a blank field.
        return u"<geen order>"_s;
    }
};

TEST_F(FeOrderLineQueriesTest, TheLineIsAnsweredInItsOwnUnitOnlyWhenThatDividesWhole)
{
    struct Case {
        const char *unit;
        // Texts as FEORDR holds them, in fields 26, 18, 21 and 22. A blank one means the number is
        // not known.
        const char *pieces, *perInner, *perOuter, *layers;
        double quantity;
        const char *answeredUnit;
    };
    // Unit 003 divides by the inner package: 600 / 50 = 12, but 610 / 50 = 12.2 is not whole, so
    // the answer falls back to 610 pieces in unit 001. Unit 005 divides by the outer one: 2400 /
    // 1200 = 2. When the pieces or the needed inner count are blank, there is neither quantity nor
    // unit.
    const Case cases[] = {
        {"003", "600", "50", "1200", "4", 12, "003"},
        {"004", "600", "50", "1200", "4", 2, "004"},   // 1200 / 4 = 300 a layer
        {"005", "600", "50", "1200", "4", 600, "001"}, // 600 is no whole number of carts of 1200
        {"005", "2400", "50", "1200", "4", 2, "005"},
        {"004", "600", "50", "200", "400", 600, "001"}, // 200 / 400 gives no pieces a layer
        {"003", "610", "50", "1200", "4", 610, "001"},
        {"001", "600", "50", "1200", "4", 600, "001"},
        {"003", "600", "", "1200", "4", 0, ""},
        {"003", "", "50", "1200", "4", 0, ""},
    };
    const QString key = OrderKey(u"001"_s, u"A1"_s);
    int line = 0;
    for (const Case &c : cases) {
        ++line;
        SCOPED_TRACE(std::string(c.unit) + " " + c.pieces + "/" + c.perInner + "/" + c.perOuter + "/" + c.layers);
        const QString number = QString::number(line).rightJustified(4, QLatin1Char(' '));
        // Field 83 is filled because a line without a seller reference would draw a new number on
        // each read.
        Add(u"FEORDR"_s, {{1, key}, {2, number}, {5, u"G"_s}, {10, QString::fromUtf8(c.unit)}, {18, QString::fromUtf8(c.perInner)},
                          {21, QString::fromUtf8(c.perOuter)}, {22, QString::fromUtf8(c.layers)}, {26, QString::fromUtf8(c.pieces)},
                          {83, u"REF-"_s + number.trimmed()}});
        TFeOrderLineRecord record;
        ASSERT_TRUE(ReadFeOrderLine(nullptr, nullptr, key, record, number));
        EXPECT_EQ(record.responseQuantity, c.quantity);
        EXPECT_EQ(record.responseUnit, QString::fromUtf8(c.answeredUnit));
        EXPECT_EQ(record.lineNumber, line);
    }
    TFeOrderLineRecord record;
    // Stands for what an earlier line left behind in the record.
    record.status = u"G"_s;
    EXPECT_FALSE(ReadFeOrderLine(nullptr, nullptr, key, record, u"  99"_s));
    EXPECT_EQ(record.status, u""_s) << "the record is emptied also when the line is not there";
    EXPECT_FALSE(ReadFeOrderLine(nullptr, nullptr, key, record, u"    "_s));
}

TEST_F(FeOrderLineQueriesTest, ALineWithoutSellerReferenceGetsANewNumberOnEveryReadAndKeepsItsBlank)
{
    const QString key = OrderKey(u"001"_s, u"A1"_s);
    Add(u"FEORDR"_s, {{1, key}, {2, u"   1"_s}, {5, u"G"_s}});
    Add(u"FEORDR"_s, {{1, key}, {2, u"   2"_s}, {5, u"G"_s}, {17, u"   565"_s}, {83, u"  EIGEN-7  "_s}});
    TFeOrderLineRecord first;
    TFeOrderLineRecord second;
    TFeOrderLineRecord own;
    // Asked for as "1" while the table holds "   1": the reader aligns the number itself.
    ASSERT_TRUE(ReadFeOrderLine(nullptr, nullptr, key, first, u"1"_s));
    ASSERT_TRUE(ReadFeOrderLine(nullptr, nullptr, key, second, u"1"_s));
    ASSERT_TRUE(ReadFeOrderLine(nullptr, nullptr, key, own, u"2"_s));
    EXPECT_FALSE(first.sellerVnReference.isEmpty());
    EXPECT_EQ(first.sellerVnReference, first.sellerVnReference.trimmed()) << "the number without its alignment";
    // Compared as numbers: two reads of the same line take two consecutive numbers, since nothing
    // is kept between them.
    EXPECT_EQ(second.sellerVnReference.toLongLong(), first.sellerVnReference.toLongLong() + 1);
    EXPECT_EQ(own.sellerVnReference, u"EIGEN-7"_s);
    // Field 17 holds "   565"; cutting it from the left before trimming would lose the digits.
    EXPECT_EQ(own.innerPackageCode, u"565"_s) << "a right-aligned code keeps its digits when cut to the record";
    auto lines = Open(u"FEORDR"_s);
    lines->First();
    EXPECT_TRUE(lines->GetFieldText(83).trimmed().isEmpty()) << "the number is not written back";
}

TEST_F(FeOrderLineQueriesTest, EighteenCharacteristicsAndTenConditionsAtMostAndOnlyWithCodeAndValue)
{
    const QString key = OrderKey(u"001"_s, u"A1"_s);
    const QString lineKey = LineKey(key, "1");
    // A code without a value, placed before the others: if it took a place, S01 would move to the
    // second one.
    Add(u"FEORDS"_s, {{1, lineKey}, {2, u"  0"_s}, {3, u"S20"_s}, {4, QString()}});
    // Nineteen complete ones, one more than the record takes; S18 must be the last, and S19 is
    // dropped.
    for (int i = 1; i <= 19; ++i)
        Add(u"FEORDS"_s, {{1, lineKey}, {2, QString::number(i).rightJustified(3)}, {3, u"S%1"_s.arg(i, 2, 10, QLatin1Char('0'))},
                          {4, QString::number(i)}});
    // The reverse of the characteristic above: a value without a code, which must not take the
    // first place either.
    Add(u"FEORDL"_s, {{1, lineKey}, {2, u"  0"_s}, {3, QString()}, {4, u"X"_s}});
    for (int i = 1; i <= 11; ++i)
        Add(u"FEORDL"_s, {{1, lineKey}, {2, QString::number(i).rightJustified(3)}, {3, u"%1"_s.arg(i, 3, 10, QLatin1Char('0'))},
                          {4, u"  W%1"_s.arg(i)}, {5, u"Tekst %1  "_s.arg(i)}});
    TFeOrderLineRecord record;
    ReadFeOrderLineCharacteristics(nullptr, lineKey, record);
    ReadFeOrderLineConditions(nullptr, lineKey, record);
    EXPECT_EQ(record.characteristics[0].code, u"S01"_s) << "the one without a value is passed over";
    EXPECT_EQ(record.characteristics[17].code, u"S18"_s);
    EXPECT_EQ(record.characteristics[17].value, u"18"_s);
    EXPECT_EQ(record.conditions[0].code, u"001"_s);
    EXPECT_EQ(record.conditions[0].value, u"W1"_s) << "left-trimmed";
    EXPECT_EQ(record.conditions[0].text, u"Tekst 1"_s);
    EXPECT_EQ(record.conditions[9].code, u"010"_s);

    // A party in slot 9 or without GLN stays out of the record.
    Add(u"FEORDRC"_s, {{1, lineKey}, {2, u"  9"_s}, {3, u"8719999000009"_s}});
    Add(u"FEORDRC"_s, {{1, lineKey}, {2, u"  1"_s}, {3, QString()}, {7, u"Zonder GLN"_s}});
    Add(u"FEORDRC"_s, {{1, lineKey}, {2, u"  3"_s}, {3, u"8713333000005"_s}, {6, u"C1"_s}, {7, u"Klaas"_s}, {11, u"Jan"_s}});
    ReadFeLineParties(nullptr, lineKey, record.parties);
    EXPECT_EQ(record.parties[3].gln, u"8713333000005"_s);
    EXPECT_EQ(record.parties[1].contact1Name, u""_s);
    QString gln;
    GetFeLinePartyId(nullptr, lineKey, 3, gln);
    EXPECT_EQ(gln.trimmed(), u"8713333000005"_s);
    // gln still holds the party of slot 3, so the empty result shows it is cleared when the slot
    // has no record.
    GetFeLinePartyId(nullptr, lineKey, 4, gln);
    EXPECT_EQ(gln, u""_s);
    // The codes start with a text so that a blank field 11 or 6 cannot hide behind an untouched
    // variable: code2 has to come back blank.
    QString code1 = u"x"_s, code2 = u"y"_s, name1, name2;
    EXPECT_TRUE(GetFeLinePartyContacts(nullptr, lineKey, 3, code1, code2, name1, name2));
    EXPECT_EQ(code1.trimmed(), u"C1"_s);
    EXPECT_EQ(code2.trimmed(), u""_s);
    EXPECT_EQ(name2.trimmed(), u"Jan"_s);
    EXPECT_FALSE(GetFeLinePartyContacts(nullptr, lineKey, 5, code1, code2, name1, name2));
}

TEST_F(FeOrderLineQueriesTest, TheSelectionsByFlagAndTheLineNumbersByStatus)
{
    // One order for each stage, named after it: handled only is to be answered, handled and
    // answered is to be converted, and the converted, unhandled and other company's orders fall
    // outside both selections.
    AddOrder(u"001"_s, u"ANTWOORDEN"_s, "J", "N", "N");
    AddOrder(u"001"_s, u"BEANTWOORD"_s, "J", "J", "N");
    AddOrder(u"001"_s, u"OMGEZET"_s, "J", "J", "J");
    AddOrder(u"001"_s, u"NIETBEHANDELD"_s, "N", "N", "N");
    AddOrder(u"002"_s, u"ANDERBEDRIJF"_s, "J", "N", "N");
    bool stop = false;
    QStringList ids;
    QStringList buyers;
    EXPECT_TRUE(CollectFeOrdersToAnswer(nullptr, u"001"_s, ids, stop, buyers));
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(ids[0].trimmed(), u"ANTWOORDEN"_s);
    EXPECT_EQ(buyers[0].trimmed(), QString::fromUtf8(kBuyer));
    // The lists still hold the previous selection; a size of 1 afterwards shows they are emptied
    // first and not added to.
    EXPECT_TRUE(CollectFeOrdersForConversion(nullptr, u"001"_s, ids, stop, buyers));
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(ids[0].trimmed(), u"BEANTWOORD"_s);
    // With stop already set the collection breaks off and reports false, so a caller can tell it
    // from a complete but empty selection.
    stop = true;
    EXPECT_FALSE(CollectFeOrdersToAnswer(nullptr, u"001"_s, ids, stop, buyers));

    const QString key = OrderKey(u"001"_s, u"ANTWOORDEN"_s);
    const char *statuses[] = {"G", "V", "A", "B", "U", " "};
    for (int i = 0; i < 6; ++i)
        Add(u"FEORDR"_s, {{1, key}, {2, QString::number(i + 1).rightJustified(4)}, {5, QString::fromUtf8(statuses[i])}});
    QStringList numbers;
    EXPECT_TRUE(CollectFeOrderLineNumbers(nullptr, key, numbers, false, true));
    EXPECT_EQ(numbers, (QStringList{u"   1"_s, u"   2"_s, u"   3"_s, u"   4"_s, u"   5"_s}));
    EXPECT_TRUE(CollectFeOrderLineNumbers(nullptr, key, numbers, true, false));
    EXPECT_EQ(numbers, (QStringList{u"   1"_s, u"   4"_s}));

    // The stamps: only the fields given, and an order that is not there is
    // no failure.
    EXPECT_TRUE(SetFeOrderStamps(nullptr, u"001"_s, u"ANTWOORDEN"_s, QString(), u"J"_s, QString::fromUtf8(kBuyer)));
    EXPECT_EQ(FieldOfOrder(u"ANTWOORDEN"_s, 30), u"J"_s);
    EXPECT_EQ(FieldOfOrder(u"ANTWOORDEN"_s, 31), u"N"_s);
    EXPECT_TRUE(SetFeOrderStamps(nullptr, u"001"_s, u"ONBEKEND"_s, u"J"_s, u"J"_s, QString::fromUtf8(kBuyer)));
    // The unknown order above changed no other record.
    EXPECT_EQ(FieldOfOrder(u"NIETBEHANDELD"_s, 30), u"N"_s);
    EXPECT_FALSE(SetFeOrderStamps(nullptr, u"001"_s, u"  "_s, u"J"_s, u"J"_s, QString::fromUtf8(kBuyer)));
}

TEST_F(FeOrderLineQueriesTest, UnhandledOrdersOfAnyCompanyAndTheirsOfTheCurrentOne)
{
    // The current company is a global that outlives this test, so it is put back at the end. The
    // checks are EXPECT, which carry on after a failure and still reach that line.
    const QString savedCompany = CurrentCompanyNumber;
    CurrentCompanyNumber = u"001"_s;
    bool stop = false;
    bool current = false;
    EXPECT_FALSE(HasUnhandledFeOrders(nullptr, nullptr, stop, current));
    AddOrder(u"001"_s, u"KLAAR"_s, "J", "N", "N");
    AddOrder(u"002"_s, u"WACHT"_s, "N", "N", "N");
    // The return value covers all companies, while current tells whether one of the waiting orders
    // belongs to the company set above.
    EXPECT_TRUE(HasUnhandledFeOrders(nullptr, nullptr, stop, current));
    EXPECT_FALSE(current) << "the waiting order is another company's";
    AddOrder(u"001"_s, u"WACHTOOK"_s, "N", "N", "N");
    EXPECT_TRUE(HasUnhandledFeOrders(nullptr, nullptr, stop, current));
    EXPECT_TRUE(current);
    EXPECT_FALSE(IsIbsFeOrder(nullptr, u"001"_s, u"KLAAR"_s, QString::fromUtf8(kBuyer)));
    CurrentCompanyNumber = savedCompany;
}

} // namespace
