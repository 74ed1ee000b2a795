/*
 * Checks grid filtering, row search and data sets, largely on one in-memory table of five
 * products. Products() builds and opens that table, a TGridFilterModel on top of it applies a
 * filter, and Codes() reads the rows that are left. The rules for filter items and the text that
 * describes a filter are tested on plain TGridFilter values, without a model. Row search works on
 * the data set itself, and the query data set runs real SQL in a TestSettingsDatabase.
 */
#include "dataforms/grid_dataset.h"
#include "dataforms/grid_filter.h"

#include "dataforms/tests/support/firebird_fixture.h"
#include "platform/firebird/statement.h"

#include <gtest/gtest.h>

namespace fb = plonix::firebird;
using K = TcxFilterOperatorKind;

namespace {

// Products with a code, a name and a delivery date.
std::unique_ptr<TGridDataSet> Products()
{
    // The field order fixes the column numbers used below: Codes() reads column 0, and the search
    // test names columns 1 and 0.
    auto data = std::make_unique<TGridDataSet>();
    data->SetFields({{QStringLiteral("CODE"), QStringLiteral("Code"), QMetaType::Int},
                     {QStringLiteral("NAAM"), QStringLiteral("Omschrijving"), QMetaType::QString},
                     {QStringLiteral("DATUM"), QStringLiteral("Datum"), QMetaType::QDate}});
    data->KeyField = QStringLiteral("CODE");
    // The operator test passes this same date to SetToday, so the offsets +3, -5 and +20 below
    // count from today.
    const QDate day(2026, 3, 10);
    // The data set keeps the fetcher after this function has returned, so the date is captured by
    // value.
    data->SetFetcher([day] {
        // Code 4 has a null name and code 5 a null date: the first must stay out of the LIKE
        // results, the second out of the date ranges.
        return std::vector<QVariantList>{
            {1, QStringLiteral("Roos rood"), day},
            {2, QStringLiteral("Tulp geel"), day.addDays(3)},
            {3, QStringLiteral("Chrysant"), day.addDays(-5)},
            {4, QVariant(), day.addDays(20)},
            {5, QStringLiteral("roos wit 100%"), QVariant()},
        };
    });
    data->Open();
    return data;
}

// Reads through the filter model, so the row numbers are those after filtering and the codes come
// in the model's row order.
QList<int> Codes(const TGridFilterModel &model)
{
    QList<int> codes;
    for (int r = 0; r < model.rowCount(); ++r) {
        codes.append(model.index(r, 0).data(Qt::EditRole).toInt());
    }
    return codes;
}

}  // namespace

TEST(GridFilterTest, OperatorsAndLike)
{
    auto data = Products();
    TGridFilterModel model;
    model.setSourceModel(data.get());
    // Pins today, so that the date cases do not depend on the clock.
    model.SetToday(QDate(2026, 3, 10));

    // LIKE ignores case but must cover the whole text: "ROOS%" finds codes 1 and 5, while "roos"
    // without a wildcard finds none. The day ranges leave out today itself: the next 7 days give
    // only code 2 (+3), the next 30 days add code 4 (+20), and the last 7 days give code 3 (-5).
    const struct {
        const char *field;
        K kind;
        QVariant value;
        QList<int> codes;
    } cases[] = {
        {"CODE", K::foEqual, 2, {2}},
        {"code", K::foNotEqual, 2, {1, 3, 4, 5}},
        {"CODE", K::foLess, 3, {1, 2}},
        {"CODE", K::foGreaterEqual, 3, {3, 4, 5}},
        {"NAAM", K::foLike, QStringLiteral("ROOS%"), {1, 5}},
        {"NAAM", K::foLike, QStringLiteral("%GEEL%"), {2}},
        {"NAAM", K::foLike, QStringLiteral("%100%%"), {5}},
        {"NAAM", K::foLike, QStringLiteral("roos"), {}},
        {"DATUM", K::foToday, QVariant(), {1}},
        {"DATUM", K::foNext7Days, QVariant(), {2}},
        {"DATUM", K::foNext30Days, QVariant(), {2, 4}},
        {"DATUM", K::foLast7Days, QVariant(), {3}},
    };
    for (const auto &c : cases) {
        model.ChangeFilter([&c](TGridFilter &filter) {
            // Starts each case from an empty filter; otherwise the items of earlier cases on other
            // columns would still apply.
            filter = TGridFilter();
            // An invalid value would remove the column's item instead of setting it, so the date
            // kinds, which need no value, get 0.
            SetColumnFilterItem(filter, QString::fromLatin1(c.field), c.value.isValid() ? c.value : QVariant(0), c.kind);
        });
        EXPECT_EQ(Codes(model), c.codes) << c.field << " " << static_cast<int>(c.kind) << " "
                                         << c.value.toString().toStdString();
    }
}

TEST(GridFilterTest, ColumnFilterAndToggleRules)
{
    TGridFilter filter;
    SetColumnFilterItem(filter, QStringLiteral("NAAM"), QStringLiteral("AB%"), K::foLike);
    // Another column adds a second item next to the first.
    SetColumnFilterItem(filter, QStringLiteral("CODE"), 3, K::foGreater);
    ASSERT_EQ(filter.Items.size(), 2u);
    EXPECT_TRUE(filter.Active);
    // A new value for a column replaces its item.
    SetColumnFilterItem(filter, QStringLiteral("naam"), QStringLiteral("CD%"), K::foLike);
    // Still two items: the column is matched without regard to case, so "naam" hits the item of
    // "NAAM".
    ASSERT_EQ(filter.Items.size(), 2u);
    EXPECT_EQ(filter.Find(QStringLiteral("NAAM"))->DisplayText, QStringLiteral("CD%"));
    // "%", blanks and empty text remove the column's item; the last one
    // going switches the filter off.
    SetColumnFilterItem(filter, QStringLiteral("NAAM"), QStringLiteral(" % "), K::foLike);
    // The spaces around "%" do not count. The CODE item is left, so the filter stays on.
    EXPECT_EQ(filter.Items.size(), 1u);
    EXPECT_TRUE(filter.Active);
    SetColumnFilterItem(filter, QStringLiteral("CODE"), QVariant(), K::foEqual);
    EXPECT_TRUE(filter.Items.empty());
    EXPECT_FALSE(filter.Active);

    // Toggling twice on the same value filters and then unfilters; removing
    // the last item leaves the active flag as it was.
    ToggleValueFilterItem(filter, QStringLiteral("CODE"), 4);
    // The filter was off here; toggling a value on also switches it on.
    ASSERT_EQ(filter.Items.size(), 1u);
    EXPECT_EQ(filter.Items[0].Operator, K::foEqual);
    EXPECT_EQ(filter.Items[0].DisplayText, QStringLiteral("4"));
    EXPECT_TRUE(filter.Active);
    ToggleValueFilterItem(filter, QStringLiteral("CODE"), 4);
    EXPECT_TRUE(filter.Items.empty());
    EXPECT_TRUE(filter.Active);
    // A null value cannot be toggled: no item is added.
    ToggleValueFilterItem(filter, QStringLiteral("CODE"), QVariant());
    EXPECT_TRUE(filter.Items.empty());

    // A "%" is added at the end unless there is one already, and one in front is kept. Blank text
    // comes back unchanged, so it still counts as "no filter" when it is set on a column.
    EXPECT_EQ(LikeFilterTerm(QStringLiteral("AB")), QStringLiteral("AB%"));
    EXPECT_EQ(LikeFilterTerm(QStringLiteral("%AB")), QStringLiteral("%AB%"));
    EXPECT_EQ(LikeFilterTerm(QStringLiteral("%")), QStringLiteral("%"));
    EXPECT_EQ(LikeFilterTerm(QStringLiteral("  ")), QStringLiteral("  "));
}

TEST(GridSearchTest, FindsFromTheStartRowAndWrapsOnce)
{
    auto data = Products();
    // The list gives the search order, while the column handed back is the data set's own number:
    // a hit in the name gives 1, though the name is first in the list.
    const std::vector<int> columns{1, 0};
    int column = -1;
    // A new search counts its start row: a match only in the focused row is found.
    EXPECT_EQ(FindNextMatchingRow(*data, columns, QStringLiteral("chrys"), 2, true, &column), 2);
    EXPECT_EQ(column, 1);
    // Going on from that hit skips it, wraps once and finds nothing else.
    EXPECT_EQ(FindNextMatchingRow(*data, columns, QStringLiteral("chrys"), 2, false, &column), -1);
    // Going on from row 1 wraps round to row 0.
    EXPECT_EQ(FindNextMatchingRow(*data, columns, QStringLiteral("ROOS"), 4, false, &column), 0);
    // Row 0 matches too but is skipped as the start row, so the next hit is row 4.
    EXPECT_EQ(FindNextMatchingRow(*data, columns, QStringLiteral("roos"), 0, false, &column), 4);
    // Columns in their visible order: the code column is searched after the name.
    EXPECT_EQ(FindNextMatchingRow(*data, columns, QStringLiteral("3"), -1, true, &column), 2);
    EXPECT_EQ(column, 0);
    // A hidden column is not searched.
    EXPECT_EQ(FindNextMatchingRow(*data, {1}, QStringLiteral("3"), -1, true, &column), -1);
}

TEST(GridDataSetTest, FirebirdQueryRowsRefreshAndLocate)
{
    TestSettingsDatabase db;
    ASSERT_TRUE(db.Ok());
    fb::Execute(db.Transaction(), QStringLiteral("create table PRODUCT (CODE integer, NAAM varchar(30), PRIJS double precision)"));
    fb::Execute(db.Transaction(), QStringLiteral("insert into PRODUCT values (1, 'Roos', 0.35)"));
    fb::Execute(db.Transaction(), QStringLiteral("insert into PRODUCT values (2, 'Tulp', 0.2)"));
    // The 10 is bound to the question mark, so both rows qualify at first.
    TFirebirdQueryDataSet data(db.Transaction(), QStringLiteral("select CODE, NAAM, PRIJS from PRODUCT where CODE < ? order by CODE"),
                               {10});
    data.KeyField = QStringLiteral("CODE");
    // Making the data set does not open it.
    EXPECT_FALSE(data.Active());
    data.Open();
    ASSERT_EQ(data.rowCount(), 2);
    // No SetFields call here: names and types come from the query.
    EXPECT_EQ(data.Fields()[1].FieldName, QStringLiteral("NAAM"));
    EXPECT_EQ(data.Fields()[2].DataType, QMetaType::Double);
    EXPECT_EQ(data.index(1, 1).data().toString(), QStringLiteral("Tulp"));
    EXPECT_EQ(data.headerData(0, Qt::Horizontal, kFieldNameRole).toString(), QStringLiteral("CODE"));

    // One row goes and one comes, so the count stays 2; only the lookups below show that Refresh
    // fetched again.
    fb::Execute(db.Transaction(), QStringLiteral("delete from PRODUCT where CODE = 1"));
    fb::Execute(db.Transaction(), QStringLiteral("insert into PRODUCT values (3, 'Lelie', 1.1)"));
    data.Refresh();
    ASSERT_EQ(data.rowCount(), 2);
    // Locate answers a row number: code 3 comes after code 2, so row 1. A value that is gone and a
    // null both give -1.
    EXPECT_EQ(data.Locate(QStringLiteral("code"), 3), 1);
    EXPECT_EQ(data.Locate(QStringLiteral("CODE"), 1), -1);
    EXPECT_EQ(data.Locate(QStringLiteral("CODE"), QVariant()), -1);
    data.Close();
    EXPECT_EQ(data.rowCount(), 0);
    EXPECT_EQ(data.State(), TDataSetState::dsInactive);
}

namespace {

TEST(GridFilterTest, DescriptionOfTheFilterBox)
{
    // Value and display text get the same string.
    auto item = [](const char *field, K kind, const char *text) {
        return TGridFilterItem{QString::fromLatin1(field), kind, QString::fromLatin1(text), QString::fromLatin1(text)};
    };
    // An empty caption makes the description fall back on the field name, as in [CODE].
    const auto caption = [](const QString &field) {
        return field == QLatin1String("NAAM") ? QStringLiteral("Omschrijving") : QString();
    };
    // A pattern with "%" at both ends and none between reads as "bevat" without the signs; other
    // patterns are shown whole after "lijkt op". Items are joined by "en", and the alternatives by
    // "of" within brackets.
    const struct {
        std::vector<TGridFilterItem> items;
        std::vector<TGridFilterItem> orItems;
        const char *expected;
    } cases[] = {
        {{item("NAAM", K::foEqual, "Roos")}, {}, "[Omschrijving] = 'Roos'"},
        {{item("CODE", K::foGreaterEqual, "5"), item("NAAM", K::foNotEqual, "x")},
         {},
         "[CODE] >= '5' en [Omschrijving] <> 'x'"},
        {{item("NAAM", K::foLike, "%ro%")}, {}, "[Omschrijving] bevat 'ro'"},
        {{item("NAAM", K::foLike, "Ro%")}, {}, "[Omschrijving] lijkt op 'Ro%'"},
        {{item("NAAM", K::foLike, "%a%b%")}, {}, "[Omschrijving] lijkt op '%a%b%'"},
        {{item("DATUM", K::foNext7Days, "")}, {}, "[DATUM] komende 7 dagen"},
        {{item("DATUM", K::foToday, "")},
         {item("NAAM", K::foLike, "%ro%"), item("CODE", K::foLike, "%ro%")},
         "[DATUM] vandaag en ([Omschrijving] bevat 'ro' of [CODE] bevat 'ro')"},
        {{}, {}, ""},
    };
    for (const auto &c : cases) {
        TGridFilter filter;
        // Filled directly, because SetColumnFilterItem would drop the date items for their empty
        // text.
        filter.Items = c.items;
        filter.OrItems = c.orItems;
        EXPECT_EQ(FilterDescription(filter, caption), QString::fromLatin1(c.expected));
    }
}

}  // namespace
