#include "core/globals.h"

#include <gtest/gtest.h>

namespace {

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

class GlobalsTest : public ::testing::Test {
protected:
    void SetUp() override { UnitGlobsInitialization(); }
    void TearDown() override { UnitGlobsInitialization(); }
};

TEST_F(GlobalsTest, DefaultsBeforeStartUp)
{
    EXPECT_EQ(CurrentCompanyNumber, S("   "));
    EXPECT_EQ(WorkstationNumber, 1);
    EXPECT_EQ(DateTimeToQDate(WorkingDate), ProgramToday());
    EXPECT_TRUE(NetworkUserName.isEmpty());
    EXPECT_EQ(DefaultRightsSection, S("EVERYONE"));
    EXPECT_FALSE(ErrorAcknowledgementSignalled);
    ASSERT_TRUE(TableNames && DirectoryKeys && UserRightsList);
    EXPECT_EQ(TableNames->Count(), 0);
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
    EXPECT_EQ(BoldFontText, S("Arial Narrow,8,Normaal"));
    EXPECT_EQ(EditRowHeightCorrection, -1);
    EXPECT_EQ(ButtonHeight, 17);
    EXPECT_EQ(ButtonWidth, 45);
    EXPECT_EQ(EditCaptionTextTop, 0);
    EXPECT_FALSE(FlatLook);
    EXPECT_TRUE(PromptsFromColumnCaptions);
    // The grid values are no part of it.
    EXPECT_EQ(GridCaptionTextTop, 3);
    EXPECT_EQ(GridRowHeightCorrection, 0);
    EXPECT_EQ(DefaultFontText, S("MS Sans Serif,8,Normaal"));
}

TEST_F(GlobalsTest, FontsAndFontDescriptions)
{
    ASSERT_TRUE(SearchFont && PanelFont && MemoFont && FixedFont);
    EXPECT_TRUE(SearchFont->bold);
    EXPECT_FALSE(PanelFont->bold);
    EXPECT_FALSE(MemoFont->bold);
    EXPECT_EQ(SearchFont->family, S("MS Sans Serif"));
    EXPECT_EQ(MemoFont->pointSize, 8);
    EXPECT_EQ(*FixedFont, (TFontDescription{S("Fixedsys"), 9, false, true}));
    EXPECT_FALSE(WindowFont.has_value());
    EXPECT_EQ(DefaultFontText, S("MS Sans Serif,8,Normaal"));
    EXPECT_EQ(BoldFontText, S("MS Sans Serif,8,Vet"));
}

TEST_F(GlobalsTest, ColourRecordsInTheirOrder)
{
    EXPECT_EQ(GlobalColourSetNames.front(), S("WindowColours"));
    EXPECT_EQ(GlobalColourSetNames[11], S("SelectionMarkedColours"));
    EXPECT_EQ(GlobalColourSetNames.back(), S("SpareColours"));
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
    EXPECT_EQ(GlobalColourSet[12].background, 0x123456u);
    UnitGlobsInitialization();
    EXPECT_EQ(GlobalColourSet, DefaultGlobalColourSet());
}

TEST_F(GlobalsTest, DutchDateNames)
{
    EXPECT_EQ(LongDayName(QDate(2024, 1, 1).dayOfWeek()), S("Maandag"));
    EXPECT_EQ(LongMonthName(QDate(2024, 1, 1).month()), S("januari"));
    EXPECT_EQ(DateSettings.longDayNames.front(), S("Zondag"));
    EXPECT_EQ(DateSettings.shortDateFormat, S("dd-MM-yy"));
    EXPECT_EQ(DateSettings.longDateFormat, S("dd-MM-yyyy"));
}

TEST_F(GlobalsTest, FreeAndFinalize)
{
    TableNames->Add(S("??????"));
    FreeGlobalLists();
    EXPECT_FALSE(TableNames);
    EXPECT_FALSE(DirectoryKeys);
    EXPECT_FALSE(UserRightsList);
    EXPECT_FALSE(SearchFont || PanelFont || MemoFont || FixedFont);
    FreeGlobalLists(); // each only when present
    UnitGlobsFinalization();
    EXPECT_TRUE(DefaultRightsSection.isEmpty());
    EXPECT_TRUE(DefaultFontText.isEmpty());
    EXPECT_TRUE(BoldFontText.isEmpty());
}

} // namespace
