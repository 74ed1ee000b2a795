// The header-and-lines logic on real tables: the lines of one header found
// and deleted by key (never a neighbour whose key begins alike), and the
// header deleted after its lines through the one delete routine, with the
// reference check and the before-delete work.

#include "windows/header_lines.h"
#include "windows/record_edit_model.h"
#include "windows/tests/header_lines_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace header_lines;

namespace {

class HeaderLinesLogicTest : public header_lines_test::HeaderLinesTablesTest {
protected:
    void SetUp() override
    {
        HeaderLinesTablesTest::SetUp();
        for (const char *order : { "ORD1", "ORD10", "ORD2" })
            AddRecord(u"ORDER"_s, { QString::fromUtf8(order), u"REL"_s, u"Order "_s + QString::fromUtf8(order) });
        AddRecord(u"ORDREG"_s, { u"ORD1"_s, u"001"_s, u"Rozen"_s });
        AddRecord(u"ORDREG"_s, { u"ORD10"_s, u"001"_s, u"Tulpen"_s });
        AddRecord(u"ORDREG"_s, { u"ORD1"_s, u"002"_s, u"Lelies"_s });
        AddRecord(u"ORDREG"_s, { u"ORD2"_s, u"001"_s, u"Gerbera"_s });
        AddRecord(u"ORDREG"_s, { u"ORD1"_s, u"003"_s, u"Chrysant"_s });
    }

    // The header key as a header window builds it: padded to the width.
    static TSltlArr Key(const char *order)
    {
        TSltlArr key;
        key[0] = QString::fromUtf8(order).leftJustified(6);
        return key;
    }
};

TEST_F(HeaderLinesLogicTest, TheLinesOfOneHeaderAreCountedAndDeletedAndNoOthers)
{
    auto lines = OpenTable(u"ORDREG"_s);
    const TSltlArr key = Key("ORD1");
    const auto one = std::span<const QString>(key).first(1);
    EXPECT_EQ(CountLinesOfHeader(*lines, 1, one), 3);
    EXPECT_EQ(DeleteLinesOfHeader(*lines, 1, one), 3);
    EXPECT_EQ(CountLinesOfHeader(*lines, 1, one), 0);
    EXPECT_EQ(
        UsedRecords(u"ORDREG"_s), (QStringList { u"ORD10|001|Tulpen"_s, u"ORD2|001|Gerbera"_s }));

    // A header without lines, and a blank key, delete nothing.
    EXPECT_EQ(DeleteLinesOfHeader(*lines, 1, one), 0);
    const TSltlArr blank;
    EXPECT_EQ(DeleteLinesOfHeader(*lines, 1, std::span<const QString>(blank).first(1)), 0);
    EXPECT_EQ(UsedRecords(u"ORDREG"_s).size(), 2);
}

TEST_F(HeaderLinesLogicTest, AHeaderWhoseKeyPrefixesAnotherDoesNotTakeItsLines)
{
    auto lines = OpenTable(u"ORDREG"_s);
    // Unpadded, "ORD1" is a prefix of "ORD10": only whole key parts count.
    const QString unpadded[1] = { u"ORD1"_s };
    EXPECT_EQ(DeleteLinesOfHeader(*lines, 1, unpadded), 3);
    EXPECT_TRUE(UsedRecords(u"ORDREG"_s).contains(u"ORD10|001|Tulpen"_s));
    // The index that was selected before comes back.
    lines->SetIndexNr(0);
    DeleteLinesOfHeader(*lines, 1, unpadded);
    EXPECT_EQ(lines->IndexName(), QString());
}

TEST_F(HeaderLinesLogicTest, TheCaptionOfALinesWindow)
{
    EXPECT_EQ(LinesCaption(u"Orders"_s), u"Orders - Regels"_s);
}

struct HeaderDeleteCase {
    const char *name;
    const char *order; // item 1 of the values the lines window hands back
    bool referenced; // an archived invoice refers to the order
    THeaderDelete expected;
    bool beforeDeleteRuns;
    bool headerStays;
};

class HeaderDeleteTest : public HeaderLinesLogicTest,
                         public ::testing::WithParamInterface<HeaderDeleteCase> { };

TEST_P(HeaderDeleteTest, TheHeaderGoesThroughTheOneDeleteRoutine)
{
    const HeaderDeleteCase &c = GetParam();
    if (c.referenced)
        AddRecord(u"ARCFAK"_s, { u"ORD2"_s, u"F100"_s });
    auto table = OpenTable(u"ORDER"_s);
    record_edit::TRecordEditModel model;
    ASSERT_TRUE(model.LoadDefinition(TableIdORDER, *table, true));
    m_ui->Clear();

    TStrList values;
    values.Add(QString());
    values.Add(QString::fromUtf8(c.order).leftJustified(6));
    values.Add(u"REL"_s);
    QStringList seen;
    const THeaderDelete result = DeleteHeaderOfLines(
        model, values, [&](std::span<const QString> key, const TKeyFields &fields) {
            seen.append(key[0].trimmed());
            EXPECT_EQ(fields, (TKeyFields { 1, 1 }));
        });
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(seen.size(), c.beforeDeleteRuns ? 1 : 0);
    if (c.beforeDeleteRuns) {
        EXPECT_EQ(seen.value(0), QString::fromUtf8(c.order));
    }
    if (QString::fromUtf8(c.order) == u"ORD2"_s) {
        EXPECT_EQ(!StoredRecord(u"ORDER"_s, u"ORD2  "_s).isEmpty(), c.headerStays);
    }
    if (c.referenced) {
        ASSERT_FALSE(m_ui->MessageTexts().isEmpty());
        EXPECT_TRUE(m_ui->MessageTexts().front().startsWith(u"Er zijn nog "_s))
            << m_ui->MessageTexts().front().toStdString();
    }
    // The other headers are never touched.
    EXPECT_FALSE(StoredRecord(u"ORDER"_s, u"ORD10 "_s).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderDeleteTest,
    ::testing::Values(
        HeaderDeleteCase { "Deleted", "ORD2", false, THeaderDelete::Deleted, true, false },
        HeaderDeleteCase { "ReferencedStays", "ORD2", true, THeaderDelete::Refused, false, true },
        HeaderDeleteCase { "NeverStored", "ORD9", false, THeaderDelete::NotStored, false, false },
        HeaderDeleteCase { "BlankKey", "", false, THeaderDelete::NoKey, false, false }),
    [](const ::testing::TestParamInfo<HeaderDeleteCase> &param) {
        return std::string(param.param.name);
    });

} // namespace
