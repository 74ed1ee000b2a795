// The take-over of the company locations and of the configuration, read
// back with python3-dbfread.

#include "core/globals.h"
#include "takeover/order_assist_module.h"
#include "takeover/relations_takeover.h"
#include "takeover/tests/takeover_test_support.h"

#include <gtest/gtest.h>

using takeover_test::TakeOverTest;

namespace {

// Checks two early steps of the take-over, each on a fresh module: the company locations, made
// from vest.txt and the addresses in naw.txt, and the configuration, of which the letter password
// is kept. The location tests read BEDRFLOC back after the import, and a second import over the
// same files must leave the record count alone. The password goes only into the module and is
// asked from there, while the log is searched to show that it was not written out.
QString RelationsS(const QJsonObject &row, const char *field) { return row.value(QString::fromLatin1(field)).toString(); }

QString RelationsT(const char *text) { return QString::fromLatin1(text); }

class CompanyLocationsTest : public TakeOverTest {
protected:
    static QString Naw(const char *number, const char *gardenStreet, const char *gardenPlace)
    {
        // Postal address (11, 12, 13) and fax (8) are the same in each record; only the garden
        // street (19) and garden place (17) differ, since the choice between the two addresses
        // hangs on them.
        return Line(24,
            { { 8, RelationsT("010-2") }, { 11, RelationsT("Delft") }, { 12, RelationsT("2611 AA") }, { 13, RelationsT("Postweg 1") },
                { 17, RelationsT(gardenPlace) }, { 19, RelationsT(gardenStreet) }, { 23, RelationsT("Kwekerij") }, { 24, RelationsT(number) } });
    }
    static QString Location(const char *number, const char *naw, const char *name, const char *area = "")
    {
        return Line(6, { { 1, RelationsT(area) }, { 3, RelationsT(naw) }, { 5, RelationsT(name) }, { 6, RelationsT(number) } });
    }
    int Run()
    {
        TdmOrderAssist module;
        return ImportCompanyLocations(module);
    }
};

TEST_F(CompanyLocationsTest, AddressChoiceAndASecondRunAddsNothing)
{
    // Location 3 exists before the import, with its code right-aligned in five positions as the
    // import writes it. A code in another form would not be recognised as the same location.
    AddRecord(RelationsT("BEDRFLOC"), { { 1, CurrentCompanyNumber }, { 2, RelationsT("    3") }, { 3, RelationsT("Eigen kas") } });
    // Record 10 has a garden place without a street and so falls back on the postal address;
    // record 11 has a street without a place and still takes the garden address.
    WriteExportFile(RelationsT("naw.txt"), { Naw("10", "", "Tuindorp"), Naw("11", "Kasweg 4", "") });
    // Location 3 is already stored and is skipped; 4 refers to address 99, which naw.txt does not
    // have.
    WriteExportFile(RelationsT("vest.txt"),
        { Location("1", "10", "Postadres", "2500"), Location("2", "11", "Tuinadres"), Location("3", "10", "Dubbel"),
            Location("4", "99", "Zonder adres") });
    EXPECT_EQ(Run(), 0);
    const auto rows = ReadWithDbfread(RelationsT("BEDRFLOC"));
    // Eigen kas plus the new locations 1, 2 and 4.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(RelationsS(rows[0], "DBLNAAM"), RelationsT("Eigen kas"));
    const QJsonObject &post = rows[1];
    EXPECT_EQ(RelationsS(post, "DBLCD"), RelationsT("    1"));
    EXPECT_EQ(RelationsS(post, "DBLADRES"), RelationsT("Postweg 1"));
    EXPECT_EQ(RelationsS(post, "DBLPC"), RelationsT("2611 AA"));
    EXPECT_EQ(RelationsS(post, "DBLPLAATS"), RelationsT("Delft"));
    EXPECT_EQ(RelationsS(post, "DBLFAX"), RelationsT("010-2"));
    EXPECT_EQ(RelationsS(post, "DBLOPPERV").trimmed(), RelationsT("2500"));
    // A garden street takes the whole garden address, empty fields and all.
    EXPECT_EQ(RelationsS(rows[2], "DBLADRES"), RelationsT("Kasweg 4"));
    EXPECT_EQ(RelationsS(rows[2], "DBLPLAATS"), QString());
    EXPECT_EQ(RelationsS(rows[2], "DBLFAX"), QString());
    // Without an address record the location is still added, with its address left empty, and this
    // is not counted as an error.
    EXPECT_EQ(RelationsS(rows[3], "DBLADRES"), QString());
    EXPECT_TRUE(LogText().contains(RelationsT("Bedrijfslocatie 3 niet ingelezen. Bestaat al.")));

    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadWithDbfread(RelationsT("BEDRFLOC")).size(), 4u);
}

TEST_F(CompanyLocationsTest, TheLetterPasswordIsTakenButNeverLogged)
{
    // The setting's name is in field 3 and its value in field 1. The password comes twice, with
    // another setting in between.
    WriteExportFile(RelationsT("config.txt"),
        { Line(3, { { 1, RelationsT("geheim1") }, { 3, RelationsT("BRFPSSWD") } }), Line(3, { { 1, RelationsT("anders") }, { 3, RelationsT("OVERIG") } }),
            Line(3, { { 1, RelationsT("geheim2") }, { 3, RelationsT("BRFPSSWD") } }) });
    TdmOrderAssist module;
    EXPECT_EQ(ImportConfiguration(module), 0);
    // The later of the two records wins.
    EXPECT_EQ(module.LetterNumberPassword(), RelationsT("geheim2"));
    EXPECT_TRUE(LogText().contains(RelationsT("Einde ophalen configuratie-gegevens.")));
    // Searching for the shared beginning catches both geheim1 and geheim2.
    EXPECT_FALSE(LogText().contains(RelationsT("geheim")));
}

} // namespace
