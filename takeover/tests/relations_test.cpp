// The take-over of the company locations and of the configuration, read
// back with python3-dbfread.

#include "core/globals.h"
#include "takeover/order_assist_module.h"
#include "takeover/relations_takeover.h"
#include "takeover/tests/takeover_test_support.h"

#include <gtest/gtest.h>

using takeover_test::TakeOverTest;

namespace {

QString S(const QJsonObject &row, const char *field) { return row.value(QString::fromLatin1(field)).toString(); }

QString T(const char *text) { return QString::fromLatin1(text); }

class CompanyLocationsTest : public TakeOverTest {
protected:
    static QString Naw(const char *number, const char *gardenStreet, const char *gardenPlace)
    {
        return Line(24,
            { { 8, T("010-2") }, { 11, T("Delft") }, { 12, T("2611 AA") }, { 13, T("Postweg 1") },
                { 17, T(gardenPlace) }, { 19, T(gardenStreet) }, { 23, T("Kwekerij") }, { 24, T(number) } });
    }
    static QString Location(const char *number, const char *naw, const char *name, const char *area = "")
    {
        return Line(6, { { 1, T(area) }, { 3, T(naw) }, { 5, T(name) }, { 6, T(number) } });
    }
    int Run()
    {
        TdmOrderAssist module;
        return ImportCompanyLocations(module);
    }
};

TEST_F(CompanyLocationsTest, AddressChoiceAndASecondRunAddsNothing)
{
    AddRecord(T("BEDRFLOC"), { { 1, CurrentCompanyNumber }, { 2, T("    3") }, { 3, T("Eigen kas") } });
    WriteExportFile(T("naw.txt"), { Naw("10", "", "Tuindorp"), Naw("11", "Kasweg 4", "") });
    WriteExportFile(T("vest.txt"),
        { Location("1", "10", "Postadres", "2500"), Location("2", "11", "Tuinadres"), Location("3", "10", "Dubbel"),
            Location("4", "99", "Zonder adres") });
    EXPECT_EQ(Run(), 0);
    const auto rows = ReadWithDbfread(T("BEDRFLOC"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(S(rows[0], "DBLNAAM"), T("Eigen kas"));
    const QJsonObject &post = rows[1];
    EXPECT_EQ(S(post, "DBLCD"), T("    1"));
    EXPECT_EQ(S(post, "DBLADRES"), T("Postweg 1"));
    EXPECT_EQ(S(post, "DBLPC"), T("2611 AA"));
    EXPECT_EQ(S(post, "DBLPLAATS"), T("Delft"));
    EXPECT_EQ(S(post, "DBLFAX"), T("010-2"));
    EXPECT_EQ(S(post, "DBLOPPERV").trimmed(), T("2500"));
    // A garden street takes the whole garden address, empty fields and all.
    EXPECT_EQ(S(rows[2], "DBLADRES"), T("Kasweg 4"));
    EXPECT_EQ(S(rows[2], "DBLPLAATS"), QString());
    EXPECT_EQ(S(rows[2], "DBLFAX"), QString());
    EXPECT_EQ(S(rows[3], "DBLADRES"), QString());
    EXPECT_TRUE(LogText().contains(T("Bedrijfslocatie 3 niet ingelezen. Bestaat al.")));

    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadWithDbfread(T("BEDRFLOC")).size(), 4u);
}

TEST_F(CompanyLocationsTest, TheLetterPasswordIsTakenButNeverLogged)
{
    WriteExportFile(T("config.txt"),
        { Line(3, { { 1, T("geheim1") }, { 3, T("BRFPSSWD") } }), Line(3, { { 1, T("anders") }, { 3, T("OVERIG") } }),
            Line(3, { { 1, T("geheim2") }, { 3, T("BRFPSSWD") } }) });
    TdmOrderAssist module;
    EXPECT_EQ(ImportConfiguration(module), 0);
    EXPECT_EQ(module.LetterNumberPassword(), T("geheim2"));
    EXPECT_TRUE(LogText().contains(T("Einde ophalen configuratie-gegevens.")));
    EXPECT_FALSE(LogText().contains(T("geheim")));
}

} // namespace
