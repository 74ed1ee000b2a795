/*
 * Checks the values the program's global variables have after UnitGlobsInitialization, and how the
 * hand-held layout, the freeing of the lists and the finalization change them. All tests work on
 * the same globals, so the fixture initializes them both before and after each test. This second
 * run also brings back the lists, fonts and texts that the last test has released.
 */
#include "core/globals.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class GlobalsTest : public ::testing::Test {
protected:
    void SetUp() override { UnitGlobsInitialization(); }
    void TearDown() override { UnitGlobsInitialization(); }
};

TEST_F(GlobalsTest, DefaultsBeforeStartUp)
{
    // Three blanks, not an empty string; code that tests for "no company" must allow for that.
    EXPECT_EQ(CurrentCompanyNumber, u"   "_s);
    EXPECT_EQ(WorkstationNumber, 1);
    EXPECT_EQ(DateTimeToQDate(WorkingDate), ProgramToday());
    EXPECT_TRUE(NetworkUserName.isEmpty());
    EXPECT_EQ(DefaultRightsSection, u"EVERYONE"_s);
    EXPECT_FALSE(ErrorAcknowledgementSignalled);
    // Fatal on failure, since the lines below dereference TableNames.
    ASSERT_TRUE(TableNames && DirectoryKeys && UserRightsList);
    EXPECT_EQ(TableNames->Count(), 0);
    // An index beyond the end of the list, here 84 in an empty list, gives an empty string.
    EXPECT_EQ(TableNames->Get(84), QString());
    EXPECT_EQ(TableIdDBFS, 0);
    EXPECT_EQ(ButtonHeight, 32);
    EXPECT_EQ(ButtonWidth, 73);
    EXPECT_TRUE(FlatLook);
    EXPECT_FALSE(PromptsFromColumnCaptions);
}

TEST_F(GlobalsTest, HandHeldLayoutChangesTheSixLayoutValuesAndTheBoldFont)
{
    ApplyHandHeldLayoutValues();
    // The bold font becomes a narrow one of normal weight, while DefaultFontText stays as it was.
    EXPECT_EQ(BoldFontText, u"Arial Narrow,8,Normaal"_s);
    EXPECT_EQ(EditRowHeightCorrection, -1);
    EXPECT_EQ(ButtonHeight, 17);
    EXPECT_EQ(ButtonWidth, 45);
    EXPECT_EQ(EditCaptionTextTop, 0);
    EXPECT_FALSE(FlatLook);
    EXPECT_TRUE(PromptsFromColumnCaptions);
    // The grid values are no part of it.
    EXPECT_EQ(GridCaptionTextTop, 3);
    EXPECT_EQ(GridRowHeightCorrection, 0);
    EXPECT_EQ(DefaultFontText, u"MS Sans Serif,8,Normaal"_s);
}

TEST_F(GlobalsTest, FontsAndFontDescriptions)
{
    ASSERT_TRUE(SearchFont && PanelFont && MemoFont && FixedFont);
    EXPECT_TRUE(SearchFont->bold);
    EXPECT_FALSE(PanelFont->bold);
    EXPECT_FALSE(MemoFont->bold);
    EXPECT_EQ(SearchFont->family, u"MS Sans Serif"_s);
    EXPECT_EQ(MemoFont->pointSize, 8);
    EXPECT_EQ(*FixedFont, (TFontDescription{u"Fixedsys"_s, 9, false, true}));
    // The window font has no value after initialization, unlike the four fonts above.
    EXPECT_FALSE(WindowFont.has_value());
    EXPECT_EQ(DefaultFontText, u"MS Sans Serif,8,Normaal"_s);
    EXPECT_EQ(BoldFontText, u"MS Sans Serif,8,Vet"_s);
}

TEST_F(GlobalsTest, ColourRecordsInTheirOrder)
{
    EXPECT_EQ(GlobalColourSetNames.front(), u"WindowColours"_s);
    EXPECT_EQ(GlobalColourSetNames[11], u"SelectionMarkedColours"_s);
    EXPECT_EQ(GlobalColourSetNames.back(), u"SpareColours"_s);
    EXPECT_EQ(WindowColours, (ColourQuad{0xC0C0C0, 0, 0, 0xC8C8C8}));
    EXPECT_EQ(SearchHeaderColours, (ColourQuad{0xFF0000, 0x00FFFF, 0x00FFFF, 0xFF0000}));
    // $FF0000 is blue and $00FFFF yellow: red sits in the lowest byte.
    EXPECT_EQ(BluePart(SearchWindowColours.background), 255);
    EXPECT_EQ(RedPart(SearchWindowColours.background), 0);
    EXPECT_EQ(RedPart(SearchHeaderColours.text), 255);
    EXPECT_EQ(GreenPart(SearchHeaderColours.text), 255);
    EXPECT_EQ(BluePart(SelectionMarkedColours.background), 128);
    // The names are the records themselves, not copies.
    BusyColours.background = 0x123456;
    // BusyColours is element 12 of the array, so a write through the name shows up here. The next
    // call must put the whole array back.
    EXPECT_EQ(GlobalColourSet[12].background, 0x123456u);
    UnitGlobsInitialization();
    EXPECT_EQ(GlobalColourSet, DefaultGlobalColourSet());
}

TEST_F(GlobalsTest, DutchDateNames)
{
    // 1 January 2024 is a Monday, for which Qt returns day 1. LongDayName maps 1 to "Maandag",
    // although the array longDayNames itself starts with Sunday.
    EXPECT_EQ(LongDayName(QDate(2024, 1, 1).dayOfWeek()), u"Maandag"_s);
    EXPECT_EQ(LongMonthName(QDate(2024, 1, 1).month()), u"januari"_s);
    EXPECT_EQ(DateSettings.longDayNames.front(), u"Zondag"_s);
    EXPECT_EQ(DateSettings.shortDateFormat, u"dd-MM-yy"_s);
    EXPECT_EQ(DateSettings.longDateFormat, u"dd-MM-yyyy"_s);
}

TEST_F(GlobalsTest, FreeAndFinalize)
{
    // An entry is added so that the freeing is tried on a list with content.
    TableNames->Add(u"??????"_s);
    FreeGlobalLists();
    EXPECT_FALSE(TableNames);
    EXPECT_FALSE(DirectoryKeys);
    EXPECT_FALSE(UserRightsList);
    EXPECT_FALSE(SearchFont || PanelFont || MemoFont || FixedFont);
    FreeGlobalLists(); // each only when present
    UnitGlobsFinalization();
    // Finalization empties the texts; the fixture's TearDown fills them again for the next test.
    EXPECT_TRUE(DefaultRightsSection.isEmpty());
    EXPECT_TRUE(DefaultFontText.isEmpty());
    EXPECT_TRUE(BoldFontText.isEmpty());
}

} // namespace
