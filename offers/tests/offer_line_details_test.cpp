// The sorting characteristics and price bands of offer lines: the routines
// other parts call and the rows of the two detail windows.

#include "offers/tests/offer_test_support.h"

#include "offers/offer_detail_rows.h"
#include "offers/offer_line_details.h"

using namespace Qt::StringLiterals;
using namespace offers_test;

namespace {

// Runs the sorting characteristics and price bands of offer lines against real table records of
// offer 7. SetUp seeds one product, the permitted codes and values, and the units and conditions;
// Line stores an offer line and hands back its record. The row objects built from that record
// load, check and save the rows as the detail windows do. Sorts and Bands then read the tables
// themselves, so an expectation rests on what was stored and not on what a row object still holds.
// The last tests call the shared read, fill, copy and price routines directly.
class OfferLineDetailsTest : public OfferTest {
protected:
    // Fields 16 and 17 of the product hold its characteristic codes, fields 8 and 9 the values
    // that go with them: S20 with 060 and S05 with 002. The expected proposals below depend on
    // this pairing.
    void SetUp() override
    {
        OfferTest::SetUp();
        // Product 1234 sorts on length and ripeness.
        Add(u"PROD"_s, {{1, u"   1234"_s}, {2, u"  2931"_s}, {3, u"Roos Avalanche"_s}, {4, u"S"_s}, {8, u"060"_s},
                        {9, u"002"_s}, {16, u"S20"_s}, {17, u"S05"_s}, {39, u"J"_s}});
        Add(u"SRTKM"_s, {{1, u"S20"_s}, {2, u"Lengte"_s}});
        Add(u"SRTKM"_s, {{1, u"S05"_s}, {2, u"Rijpheid"_s}});
        // L11 is a known code that the product itself does not have, so a row can be switched to
        // it.
        Add(u"SRTKM"_s, {{1, u"L11"_s}, {2, u"Kleur"_s}});
        // The values permitted for S20. AcceptValue takes 070 and refuses 99 on the strength of
        // this list.
        for (const char *value : {"050", "060", "070"})
            Add(u"SRTKMGW"_s, {{1, u"S20"_s}, {2, QString::fromLatin1(value)}});
        Add(u"SRTKMGW"_s, {{1, u"S05"_s}, {2, u"002"_s}});
        // RO is the one value of L11. The 060 of S20 is therefore not valid for it, and a row
        // changing from S20 to L11 loses its value.
        Add(u"SRTKMGW"_s, {{1, u"L11"_s}, {2, u"RO"_s}});
        // Choice lists are found by a name of eight characters, so MEASURE carries a trailing
        // space. Unit 009 is left out of the list on purpose: the price test needs a unit that is
        // refused.
        Add(u"KEUZE"_s, {{1, u"MEASURE "_s}, {2, u"001"_s}, {3, u"Stuks"_s}});
        Add(u"KEUZE"_s, {{1, u"MEASURE "_s}, {2, u"004"_s}, {3, u"Fust"_s}});
        Add(u"KEUZE"_s, {{1, u"MEASURE "_s}, {2, u"005"_s}, {3, u"Laag"_s}});
        Add(u"KEUZE"_s, {{1, u"PRYSCOND"_s}, {2, u"014"_s}, {3, u"Af kwekerij"_s}});
        AddOffer(u"7"_s);
    }
    // Stores a line of product 1234 with pending action 1. The record is read back from the table,
    // so the row objects start from stored and padded fields. Only the acknowledged action varies,
    // because it decides whether a change turns the pending action into 3.
    TStrList Line(const QString &line, const QString &acknowledged)
    {
        AddLine(u"7"_s, line, {{offer_line_f::kProduct, u"   1234"_s}, {offer_line_f::kDescription, u"Roos"_s},
                               {offer_line_f::kPendingAction, u"1"_s}, {offer_line_f::kAcknowledgedAction, acknowledged}});
        return LineRecord(u"7"_s, line);
    }
    // code=value of every characteristic of the line, in code order.
    QStringList Sorts(const QString &line)
    {
        QStringList codes, values;
        // The values list comes before the codes list. Both have the same type, so swapping them
        // would compile and turn every pair around.
        EXPECT_TRUE(ReadLineSortCharacteristics(nullptr, OfferKey(u"7"_s), line, &values, &codes));
        QStringList pairs;
        // The two lists run in parallel: values[i] belongs to codes[i].
        for (qsizetype i = 0; i < codes.size(); ++i)
            pairs << codes[i].trimmed() + u"="_s + values[i].trimmed();
        return pairs;
    }
    void AddBand(const QString &line, const QString &band, const QString &unit, const QString &price,
                 const QString &condition)
    {
        Add(u"AANBRPR"_s, {{1, OfferKey(u"7"_s) + PadLeft(line, 4, QLatin1Char(' '))}, {2, PadLeft(band, 3, QLatin1Char(' '))},
                           {3, u"       1"_s}, {4, unit}, {5, price}, {6, condition}});
    }
    // band:unit:price of every band of the line, in band order.
    QStringList Bands(const QString &line)
    {
        QStringList bands;
        const QString key = OfferKey(u"7"_s) + PadLeft(line, 4, QLatin1Char(' '));
        auto t = Open(u"AANBRPR"_s);
        // Index 1 delivers the bands in band order, which the expected lists rely on.
        t->SetIndexNr(1);
        for (t->First(); !t->Eof(); t->Next()) {
            // The padded field is compared because the key contains padding of its own. Bands of
            // other lines and offers are passed over, as the loop walks the whole table.
            if (t->GetFieldPadded(1) == key)
                bands << t->GetFieldText(2).trimmed() + u":"_s + t->GetFieldText(4).trimmed() + u":"_s +
                             t->GetFieldText(5).trimmed();
        }
        return bands;
    }
    TOfferLineSortRows SortRows(const TStrList &line) { return TOfferLineSortRows(line, {}); }
    TOfferLinePriceRows PriceRows(const TStrList &line) { return TOfferLinePriceRows(line, {}); }
};

TEST_F(OfferLineDetailsTest, ALineWithoutCharacteristicsIsProposedTheProductsAndStoresThemUnchanged)
{
    // The line has no stored characteristics, so Load has to fall back on those of product 1234.
    // They appear in the order of the product's fields, S20 before S05.
    TOfferLineSortRows rows = SortRows(Line(u"1"_s, QString()));
    std::vector<TOfferSortRow> shown = rows.Load();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].code, u"S20"_s);
    EXPECT_EQ(shown[0].description.trimmed(), u"Lengte"_s);
    EXPECT_EQ(shown[0].value, u"060"_s);
    EXPECT_EQ(shown[1].code, u"S05"_s);
    EXPECT_EQ(shown[1].value, u"002"_s);
    // Reads the table between Load and SaveAll. Had Load stored its proposal, the two pairs would
    // already be here.
    EXPECT_TRUE(Sorts(u"1"_s).isEmpty()) << "proposing stores nothing";

    rows.SaveAll(shown);
    // The order differs from the rows shown: the table is read in code order, which puts S05
    // before S20.
    EXPECT_EQ(Sorts(u"1"_s), (QStringList{u"S05=002"_s, u"S20=060"_s}));
    // The count is kept right-aligned in three characters, hence the two spaces before the 2.
    EXPECT_EQ(rows.Line().Get(offer_line_f::kSortCount), u"  2"_s);
    EXPECT_EQ(rows.Line().Get(offer_line_f::kPendingAction), u"1"_s) << "a line never acknowledged stays new";
}

TEST_F(OfferLineDetailsTest, ARowWithoutValueIsNotStoredAndAChangeOfAnAcknowledgedLineMarksIt)
{
    struct Case {
        const char *what;
        QString acknowledged;
        QString pendingAfter;
    };
    // Both cases start with pending action 1 and get the same edits. Only the acknowledgement
    // differs, so the 3 in the second case comes from that alone.
    const Case cases[] = {{"never acknowledged", QString(), u"1"_s}, {"acknowledged", u"1"_s, u"3"_s}};
    int number = 0;
    for (const Case &c : cases) {
        const QString line = QString::number(++number);
        const TStrList stored = Line(line, c.acknowledged);
        WriteLineSortCharacteristics(nullptr, OfferKey(u"7"_s), line, {u"060"_s, u"002"_s}, {u"S20"_s, u"S05"_s});
        TOfferLineSortRows rows = SortRows(stored);
        // Stored characteristics load in code order, so index 0 is S05 and index 1 is S20,
        // although they were written the other way round.
        std::vector<TOfferSortRow> shown = rows.Load();
        ASSERT_EQ(shown.size(), 2u) << c.what;
        // Ripeness loses its value, length gets another one.
        shown[0].value.clear();
        shown[1].value = u"070"_s;
        EXPECT_TRUE(rows.AcceptValue(shown[1])) << c.what;
        rows.SaveAll(shown);
        // The row emptied above is dropped, not stored with a blank value, and the count of the
        // line follows from 2 to 1.
        EXPECT_EQ(Sorts(line), QStringList{u"S20=070"_s}) << c.what;
        EXPECT_EQ(rows.Line().Get(offer_line_f::kSortCount), u"  1"_s) << c.what;
        EXPECT_EQ(rows.Line().Get(offer_line_f::kPendingAction), c.pendingAfter) << c.what;
    }
    // Saving the same rows again changes nothing, so marks nothing.
    TOfferLineSortRows again = SortRows(Line(u"9"_s, u"1"_s));
    // Written after the row object was built but before Load, which is when the table is read. The
    // line is acknowledged, so any difference found by SaveAll would have given 3, as in the
    // second case above.
    WriteLineSortCharacteristics(nullptr, OfferKey(u"7"_s), u"9"_s, {u"060"_s}, {u"S20"_s});
    again.SaveAll(again.Load());
    EXPECT_EQ(again.Line().Get(offer_line_f::kPendingAction), u"1"_s);
}

TEST_F(OfferLineDetailsTest, TypedCodesAndValuesAreChecked)
{
    TOfferLineSortRows rows = SortRows(Line(u"1"_s, QString()));
    TOfferSortRow row{u"S20"_s, u"Lengte"_s, u"060"_s, u"S20"_s};
    TOfferSortRow unknown = row;
    unknown.code = u"X99"_s;
    EXPECT_FALSE(rows.AcceptCode(unknown));
    // Another code: its description, and the value only when it has it.
    TOfferSortRow other = row;
    // Typed in lower case: the code is accepted and the row gets the stored spelling, L11.
    other.code = u"l11"_s;
    EXPECT_TRUE(rows.AcceptCode(other));
    EXPECT_EQ(other.code, u"L11"_s);
    EXPECT_EQ(other.description.trimmed(), u"Kleur"_s);
    EXPECT_TRUE(other.value.isEmpty());
    TOfferSortRow wrong = row;
    wrong.value = u"99"_s;
    EXPECT_FALSE(rows.AcceptValue(wrong));
}

TEST_F(OfferLineDetailsTest, PriceBandsAreRenumberedInRowOrderAndSurplusBandsGo)
{
    const TStrList line = Line(u"1"_s, u"1"_s);
    // Four stored bands against three that will remain, so the save has to remove one as well as
    // overwrite the others.
    for (int band = 1; band <= 4; ++band)
        AddBand(u"1"_s, QString::number(band), u"001"_s, u"      1.00"_s, u"014"_s);
    TOfferLinePriceRows rows = PriceRows(line);
    std::vector<TOfferPriceRow> shown = rows.Load();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].unitDescription.trimmed(), u"Stuks"_s);
    EXPECT_EQ(shown[0].conditionDescription.trimmed(), u"Af kwekerij"_s);
    // Five rows; the second and fourth without a unit.
    std::vector<TOfferPriceRow> edited(5);
    const char *units[] = {"004", "", "005", "", "001"};
    for (int i = 0; i < 5; ++i) {
        edited[i].unit = QString::fromLatin1(units[i]);
        // The prices run from 1 to 5 and so tell which row a stored band came from after the
        // renumbering.
        edited[i].price = QString::number(i + 1);
        edited[i].minimumQuantity = u"10"_s;
        edited[i].condition = u"014"_s;
        // Turns the typed "1" into "      1.00", ten characters wide, the form in which prices are
        // stored.
        rows.FormatPrice(edited[i]);
        rows.FormatQuantity(edited[i]);
    }
    EXPECT_EQ(edited[0].price, u"      1.00"_s);
    EXPECT_TRUE(rows.AcceptUnit(edited[1], 2)) << "blank is accepted in the check before a save";
    EXPECT_FALSE(rows.AcceptUnit(edited[1], 1)) << "but not on Enter";
    TOfferPriceRow bad = edited[0];
    bad.unit = u"009"_s;
    // Unit 009 is not among the MEASURE choices. The refusal also empties the field, so the
    // rejected code cannot linger in the row.
    EXPECT_FALSE(rows.AcceptUnit(bad, 1));
    EXPECT_TRUE(bad.unit.isEmpty());
    rows.SaveAll(edited);
    // Rows 1, 3 and 5 have a unit and become bands 1, 2 and 3, with prices 1.00, 3.00 and 5.00.
    // The fourth band stored earlier is gone.
    EXPECT_EQ(Bands(u"1"_s), (QStringList{u"1:004:1.00"_s, u"2:005:3.00"_s, u"3:001:5.00"_s}));
    EXPECT_EQ(rows.Line().Get(offer_line_f::kPendingAction), u"3"_s);

    // Starting at -1 shows that the routine really writes both results, since no band here has
    // that price.
    double unit4 = -1;
    double unit5 = -1;
    ASSERT_TRUE(GetOfferLinePrices(nullptr, nullptr, OfferKey(u"7"_s) + u"   1"_s, unit4, unit5));
    // The first result is the price of unit 004 and the second that of unit 005. The band of unit
    // 001, at 5.00, goes into neither.
    EXPECT_DOUBLE_EQ(unit4, 1.0);
    EXPECT_DOUBLE_EQ(unit5, 3.0);
}

TEST_F(OfferLineDetailsTest, OfferLinePricesTakeOnlyTheBandsOfCondition014)
{
    Line(u"1"_s, QString());
    // Both units have a band, but under condition 013. The call still succeeds and sets both
    // prices to 0, so a zero does not tell whether bands exist.
    AddBand(u"1"_s, u"1"_s, u"004"_s, u"      2.50"_s, u"013"_s);
    AddBand(u"1"_s, u"2"_s, u"005"_s, u"      9.00"_s, u"013"_s);
    double unit4 = -1;
    double unit5 = -1;
    ASSERT_TRUE(GetOfferLinePrices(nullptr, nullptr, OfferKey(u"7"_s) + u"   1"_s, unit4, unit5));
    EXPECT_EQ(unit4, 0.0);
    EXPECT_EQ(unit5, 0.0);
    // Added with unit 005 before 004 and after the bands of 013. The results 2.0 and 8.0 show that
    // neither the order nor the earlier bands matter.
    AddBand(u"1"_s, u"3"_s, u"005"_s, u"      8.00"_s, u"014"_s);
    AddBand(u"1"_s, u"4"_s, u"004"_s, u"      2.00"_s, u"014"_s);
    ASSERT_TRUE(GetOfferLinePrices(nullptr, nullptr, OfferKey(u"7"_s) + u"   1"_s, unit4, unit5));
    EXPECT_DOUBLE_EQ(unit4, 2.0);
    EXPECT_DOUBLE_EQ(unit5, 8.0);
}

TEST_F(OfferLineDetailsTest, FillingAndCopyingCharacteristicsAndBands)
{
    Line(u"1"_s, QString());
    auto products = Open(u"PROD"_s);
    auto extra = Open(u"PRDSRT"_s);
    auto sorts = Open(u"AANBRS"_s);
    // Without stored characteristics the product's are counted and stored.
    EXPECT_EQ(FillLineSortCharacteristics(sorts.get(), extra.get(), products.get(), false, u"1234"_s, u"1"_s,
                                          OfferKey(u"7"_s)),
              2);
    EXPECT_TRUE(Sorts(u"1"_s).isEmpty());
    EXPECT_EQ(FillLineSortCharacteristics(sorts.get(), extra.get(), products.get(), true, u"1234"_s, u"1"_s,
                                          OfferKey(u"7"_s)),
              2);
    EXPECT_EQ(Sorts(u"1"_s), (QStringList{u"S05=002"_s, u"S20=060"_s}));
    // A stored line keeps its own; a code it has is counted once.
    WriteLineSortCharacteristics(sorts.get(), OfferKey(u"7"_s), u"1"_s, {u"RO"_s}, {u"L11"_s});
    EXPECT_EQ(FillLineSortCharacteristics(sorts.get(), extra.get(), products.get(), true, u"1234"_s, u"1"_s,
                                          OfferKey(u"7"_s)),
              3);
    // A blank product gives 0 but removes nothing: the copy further down still finds three codes
    // on this line.
    EXPECT_EQ(FillLineSortCharacteristics(sorts.get(), extra.get(), products.get(), true, QString(), u"1"_s,
                                          OfferKey(u"7"_s)),
              0);

    AddBand(u"1"_s, u"1"_s, u"004"_s, u"      2.00"_s, u"014"_s);
    AddBand(u"1"_s, u"2"_s, u"005"_s, u"      8.00"_s, u"014"_s);
    AddOffer(u"8"_s);
    CopyLineSortCharacteristics(nullptr, OfferKey(u"7"_s), OfferKey(u"8"_s), u"5"_s, u"1"_s);
    CopyLinePrices(nullptr, OfferKey(u"7"_s), OfferKey(u"8"_s), u"5"_s, u"1"_s);
    QStringList codes, values;
    ASSERT_TRUE(ReadLineSortCharacteristics(nullptr, OfferKey(u"8"_s), u"5"_s, &values, &codes));
    EXPECT_EQ(codes.size(), 3);
    double unit4 = 0;
    double unit5 = 0;
    ASSERT_TRUE(GetOfferLinePrices(nullptr, nullptr, OfferLineKey(OfferKey(u"8"_s), u"5"_s), unit4, unit5));
    EXPECT_DOUBLE_EQ(unit4, 2.0);
    EXPECT_DOUBLE_EQ(unit5, 8.0);
    EXPECT_EQ(Bands(u"1"_s).size(), 2) << "the source keeps its bands";
    // A blank source copies nothing.
    CopyLinePrices(nullptr, QString(), OfferKey(u"8"_s), u"6"_s, u"1"_s);
    ASSERT_TRUE(GetOfferLinePrices(nullptr, nullptr, OfferLineKey(OfferKey(u"8"_s), u"6"_s), unit4, unit5));
    // The variable still held 2.0 from the call before, so the 0 proves that it was set again for
    // a line without bands.
    EXPECT_EQ(unit4, 0.0);
}

} // namespace
