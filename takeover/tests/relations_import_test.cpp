// The buyers, carriers, growers and the company record of the other package,
// read back with python3-dbfread.

#include "takeover/order_assist_module.h"
#include "takeover/takeover_conversions.h"
#include "takeover/tests/takeover_test_support.h"

#include <gtest/gtest.h>

namespace {

// Writes small export files, runs the company-location import and then the relation import on one
// fresh module, and compares the resulting tables with the expected rows. Run() returns the error
// count and keeps the first FloraHolland grower number and the relation number of carrier 3,
// because the module is gone by the time a test does its checks. A second Run() knows of the first
// only through the tables, which is how a repeated import is shown to add nothing. Rows are found
// by position, so the order of buyers, then carrier, then growers is part of what is expected.
QString RelationsImportS(const QJsonObject &row, const char *field) { return row.value(QString::fromLatin1(field)).toString(); }

QString RelationsImportT(const char *text) { return QString::fromLatin1(text); }

class RelationsImportTest : public takeover_test::TakeOverTest {
protected:
    void SetUp() override
    {
        TakeOverTest::SetUp();
        // Emptied so that the tests can expect exact record counts and find a relation by its
        // position; a record left behind would shift relations[0] and all that follow.
        for (const char *table : { "RELATIE", "RLCONT", "AFLOC", "RELMEMO", "LOCBLOC", "BEDRF" }) {
            RemoveAllRecords(RelationsImportT(table));
        }
        // The company has to exist beforehand, under a name that the import can be seen to
        // replace: the checks want one BEDRF record with another name in field 2.
        AddRecord(RelationsImportT("BEDRF"), { { 1, RelationsImportT("001") }, { 2, RelationsImportT("Oude naam") } });
        // A record that is already there stays as it is; the one added here gives the import a
        // place to write field 14. X is neither J nor N, the two answers the tests expect, so it
        // cannot pass for a result.
        if (OpenTable(RelationsImportT("PAKKET"))->IsEmpty()) {
            AddRecord(RelationsImportT("PAKKET"), { { 14, RelationsImportT("X") } });
        }
    }

    // kopr.txt: search list (4), discount (5), channel (6), transport (7),
    // naw (8), name (10), search name (11), number (12), auction (13).
    static QString Buyer(const char *auction, const char *number, const char *name, const char *naw = "0")
    {
        // The search name has a leading blank and small letters while the first test wants BLOEM
        // in RLZCODE, which covers both the trimming and the capitals. The default naw 0 matches
        // no record of naw.txt, so such a buyer gets no memo, contact or delivery location.
        return Line(13,
            { { 4, RelationsImportT("1") }, { 5, RelationsImportT("2.5") }, { 6, RelationsImportT("2") }, { 7, RelationsImportT("2") }, { 8, RelationsImportT(naw) }, { 10, RelationsImportT(name) },
                { 11, RelationsImportT(" bloem") }, { 12, RelationsImportT(number) }, { 13, RelationsImportT(auction) } });
    }
    // veve.txt: letter lines 1-6 (36, 35, 34, 33, 6, 5), location (37), grower (38), auction (39).
    static QString Link(const char *auction, const char *grower, const char *location, const char *letterName)
    {
        // Only the first four letter lines are filled; fields 6 and 5 stay empty. The name in
        // field 36 is the one that ends up as the grower's and the company's name.
        return Line(39,
            { { 36, RelationsImportT(letterName) }, { 35, RelationsImportT("Kasweg 1") }, { 34, RelationsImportT("Naaldwijk") }, { 33, RelationsImportT("NL") },
                { 37, RelationsImportT(location) }, { 38, RelationsImportT(grower) }, { 39, RelationsImportT(auction) } });
    }

    void WriteFiles(const QStringList &links)
    {
        // naw.txt: e-mail (4), remark (7), postal street (13), contact (20), name (23), number (24).
        WriteExportFile(RelationsImportT("naw.txt"),
            { Line(24,
                { { 2, RelationsImportT("4") }, { 4, RelationsImportT("inkoop@example.nl") }, { 7, RelationsImportT("Belt graag") }, { 13, RelationsImportT("Postweg 2") },
                    { 20, RelationsImportT("Jan") }, { 23, RelationsImportT("Bloemen BV") }, { 24, RelationsImportT("7") } }) });
        // Empty but present: these tests want no company locations, yet Run() starts with the step
        // that reads this file.
        WriteExportFile(RelationsImportT("vest.txt"), {});
        // Number 4 is what field 2 of the naw record above refers to, so a buyer with naw 7 gets
        // Dock 4 as its delivery location.
        WriteExportFile(RelationsImportT("aflc.txt"), { Line(2, { { 1, RelationsImportT("Dock 4") }, { 2, RelationsImportT("4") } }) });
        // One buyer of each kind: the number of auction 2 goes to RLADMFH, that of auction 8 to
        // RLADMVL, and for the web shop, auction 51, it is a login name in RLIBSINM. Only the
        // first buyer refers to naw 7.
        WriteExportFile(RelationsImportT("kopr.txt"),
            { Buyer("2", "501", "Koper FH", "7"), Buyer("51", "900", "Webwinkel"), Buyer("8", "77", "Koper VL") });
        WriteExportFile(RelationsImportT("verv.txt"), { Line(5, { { 4, RelationsImportT("Transport Jansen") }, { 5, RelationsImportT("3") } }) });
        WriteExportFile(RelationsImportT("veve.txt"), links);
    }

    int Run()
    {
        TdmOrderAssist module;
        module.SetLetterNumberPassword(RelationsImportT("brief-geheim"));
        // As in the run: the company locations read naw.txt and vest.txt first.
        ImportCompanyLocations(module);
        // Only the errors of this step are returned; those of the company locations are not part
        // of the result.
        const int errors = ImportRelations(module);
        m_fhGrower = module.FirstFhGrowerNumber();
        m_carrier = module.CarrierRelationNumber(RelationsImportT("3"));
        return errors;
    }

    int m_fhGrower = -1;
    QString m_carrier;
};

TEST_F(RelationsImportTest, BuyersCarriersGrowersAndTheCompany)
{
    // Auctions 2 and 3 both count as FloraHolland, so 123 and 456 are two grower numbers at one
    // auction, and then grower relations are made. Number 9 of auction 1 gets one as well.
    WriteFiles({ Link("2", "123", "1", "De Tuin B.V."), Link("3", "456", "1", "Tweede"), Link("1", "9", "2", "") });
    EXPECT_EQ(Run(), 0);
    const auto relations = ReadWithDbfread(RelationsImportT("RELATIE"));
    // Three buyers, one carrier, three growers (two FloraHolland numbers).
    ASSERT_EQ(relations.size(), 7u);
    const QJsonObject &fh = relations[0];
    EXPECT_EQ(RelationsImportS(fh, "RLNAAM"), RelationsImportT("Koper FH"));
    EXPECT_EQ(RelationsImportS(fh, "RLADMFH").trimmed(), RelationsImportT("501"));
    EXPECT_EQ(RelationsImportS(fh, "RLVLOC"), RelationsImportT("FH    N"));
    EXPECT_EQ(RelationsImportS(fh, "RLTYPE"), RelationsImportT("ZKP"));
    EXPECT_EQ(RelationsImportS(fh, "RLZCODE"), RelationsImportT("BLOEM"));
    EXPECT_EQ(RelationsImportS(fh, "RLSTVW"), RelationsImportT("BB1"));
    EXPECT_EQ(RelationsImportS(fh, "RLFACKOR").trimmed(), RelationsImportT("2.50"));
    EXPECT_EQ(RelationsImportS(fh, "RSTKARTP"), RelationsImportT("002"));
    EXPECT_EQ(RelationsImportS(fh, "RLADRES"), RelationsImportT("Postweg 2"));
    EXPECT_EQ(RelationsImportS(fh, "RLEMAIL"), RelationsImportT("inkoop@example.nl"));
    EXPECT_EQ(RelationsImportS(fh, "RLDECKL"), RelationsImportT("N"));
    const QJsonObject &web = relations[1];
    EXPECT_EQ(RelationsImportS(web, "RLIBSINM"), RelationsImportT("900"));
    // An absent field also reads as an empty string through toString(), so this check relies on
    // the field name being spelt right.
    EXPECT_EQ(RelationsImportS(web, "RLVLOC"), QString());
    EXPECT_EQ(RelationsImportS(web, "RLSTVW"), QString());
    EXPECT_EQ(RelationsImportS(relations[2], "RLADMVL").trimmed(), RelationsImportT("77"));
    EXPECT_EQ(RelationsImportS(relations[3], "RLTYPE"), RelationsImportT("ZTR"));
    EXPECT_EQ(RelationsImportS(relations[3], "RLNR"), m_carrier);
    EXPECT_EQ(RelationsImportS(relations[4], "RLTYPE"), RelationsImportT("ZAV"));
    EXPECT_EQ(RelationsImportS(relations[4], "RLZCODE"), RelationsImportT("DETUINB.V."));
    EXPECT_EQ(RelationsImportS(relations[4], "RLLANDNR"), RelationsImportT("528"));
    EXPECT_EQ(RelationsImportS(relations[4], "RLADMFH").trimmed(), RelationsImportT("123"));
    EXPECT_EQ(RelationsImportS(relations[6], "RLADMVBA").trimmed(), RelationsImportT("9"));

    const auto memos = ReadWithDbfread(RelationsImportT("RELMEMO"));
    ASSERT_EQ(memos.size(), 1u);
    EXPECT_EQ(RelationsImportS(memos[0], "RMRLNR"), RelationsImportS(fh, "RLNR"));
    EXPECT_EQ(RelationsImportS(memos[0], "RMTEKST"), RelationsImportT("Belt graag"));
    EXPECT_EQ(ReadWithDbfread(RelationsImportT("RLCONT")).size(), 1u);
    const auto deliveries = ReadWithDbfread(RelationsImportT("AFLOC"));
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(RelationsImportS(deliveries[0], "AFLOMS"), RelationsImportT("Dock 4"));

    EXPECT_EQ(ReadWithDbfread(RelationsImportT("LOCBLOC")).size(), 3u);
    // The first FloraHolland number in file order, not 456 of the second link.
    EXPECT_EQ(m_fhGrower, 123);
    // J goes with the grower relations made above; with one number per auction the last test
    // expects N.
    EXPECT_EQ(StoredField(RelationsImportT("PAKKET"), 1, 14), RelationsImportT("J"));
    const auto company = ReadWithDbfread(RelationsImportT("BEDRF"));
    ASSERT_EQ(company.size(), 1u);
    EXPECT_EQ(RelationsImportS(company[0], "BDNAAM"), RelationsImportT("De Tuin B.V."));
    EXPECT_EQ(RelationsImportS(company[0], "BDAANNRN").trimmed(), RelationsImportT("123"));
    EXPECT_EQ(RelationsImportS(company[0], "BDAANNRA").trimmed(), RelationsImportT("9"));
    // Where the delivery-note number client reads the password.
    EXPECT_EQ(StoredField(RelationsImportT("BEDRF"), 1, 53).trimmed(), RelationsImportT("brief-geheim"));
    EXPECT_FALSE(LogText().contains(RelationsImportT("brief-geheim")));

    // A second run adds no buyer and no grower link again.
    Run();
    EXPECT_EQ(ReadWithDbfread(RelationsImportT("LOCBLOC")).size(), 3u);
    // The message has the number right-aligned and the location code with its inner blanks, so the
    // blanks count in the comparison.
    EXPECT_TRUE(LogText().contains(RelationsImportT("Relatie met administratienummer    501 bij veiling FH    N niet ingelezen. Bestaat al.")));
}

// A web-shop buyer is added whatever admin number another relation has, but
// once: it is known by its login name, and a second run makes no second
// relation with copies of its memo, contact and delivery location.
TEST_F(RelationsImportTest, AWebShopBuyerIsAddedOnceWithItsMemoContactAndDeliveryLocation)
{
    WriteFiles({ Link("2", "123", "1", "") });
    // Takes the place of the kopr.txt just written. Both buyers have number 900: for the first it
    // is an admin number, for the second a login name, so neither may be taken for the other.
    WriteExportFile(RelationsImportT("kopr.txt"), { Buyer("2", "900", "Koper FH"), Buyer("51", "900", "Webwinkel", "7") });
    EXPECT_EQ(Run(), 0);
    const auto first = ReadWithDbfread(RelationsImportT("RELATIE"));
    // The FloraHolland buyer, the web-shop buyer, the carrier.
    ASSERT_EQ(first.size(), 3u);
    const QJsonObject &web = first[1];
    EXPECT_EQ(RelationsImportS(web, "RLNAAM"), RelationsImportT("Webwinkel"));
    EXPECT_EQ(RelationsImportS(web, "RLIBSINM"), RelationsImportT("900"));
    const auto memos = ReadWithDbfread(RelationsImportT("RELMEMO"));
    ASSERT_EQ(memos.size(), 1u);
    EXPECT_EQ(RelationsImportS(memos[0], "RMRLNR"), RelationsImportS(web, "RLNR"));
    const auto contacts = ReadWithDbfread(RelationsImportT("RLCONT"));
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(RelationsImportS(contacts[0], "RLCRLNR"), RelationsImportS(web, "RLNR"));
    const auto deliveries = ReadWithDbfread(RelationsImportT("AFLOC"));
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(RelationsImportS(deliveries[0], "AFLRNR"), RelationsImportS(web, "RLNR"));

    EXPECT_EQ(Run(), 0);
    // Whole rows are compared, in file order, so a changed field shows up as well as an added
    // record.
    EXPECT_EQ(ReadWithDbfread(RelationsImportT("RELATIE")), first);
    EXPECT_EQ(ReadWithDbfread(RelationsImportT("RELMEMO")), memos);
    EXPECT_EQ(ReadWithDbfread(RelationsImportT("RLCONT")), contacts);
    EXPECT_EQ(ReadWithDbfread(RelationsImportT("AFLOC")), deliveries);
    EXPECT_TRUE(LogText().contains(
        QStringLiteral("Webshopkoper 900 niet ingelezen. Bestaat al als relatie %1.").arg(RelationsImportS(web, "RLNR").trimmed())));
}

TEST_F(RelationsImportTest, OneGrowerNumberPerAuctionMakesNoGrowerRelations)
{
    // One number, 123, at both auctions, so no grower relations are made: 3 buyers + 1 carrier =
    // 4.
    WriteFiles({ Link("2", "123", "1", ""), Link("10", "123", "2", "") });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadWithDbfread(RelationsImportT("RELATIE")).size(), 4u);
    EXPECT_EQ(StoredField(RelationsImportT("PAKKET"), 1, 14), RelationsImportT("N"));
    // Both links have an empty letter name; the company then gets this fixed name instead of
    // keeping Oude naam.
    EXPECT_EQ(StoredField(RelationsImportT("BEDRF"), 1, 2).trimmed(), RelationsImportT("Priva Order-Assist Kweker"));
}

} // namespace
