// The buyers, carriers, growers and the company record of the other package,
// read back with python3-dbfread.

#include "takeover/order_assist_module.h"
#include "takeover/takeover_conversions.h"
#include "takeover/tests/takeover_test_support.h"

#include <gtest/gtest.h>

namespace {

QString S(const QJsonObject &row, const char *field) { return row.value(QString::fromLatin1(field)).toString(); }

QString T(const char *text) { return QString::fromLatin1(text); }

class RelationsImportTest : public takeover_test::TakeOverTest {
protected:
    void SetUp() override
    {
        TakeOverTest::SetUp();
        for (const char *table : { "RELATIE", "RLCONT", "AFLOC", "RELMEMO", "LOCBLOC", "BEDRF" }) {
            RemoveAllRecords(T(table));
        }
        AddRecord(T("BEDRF"), { { 1, T("001") }, { 2, T("Oude naam") } });
        if (OpenTable(T("PAKKET"))->IsEmpty()) {
            AddRecord(T("PAKKET"), { { 14, T("X") } });
        }
    }

    // kopr.txt: search list (4), discount (5), channel (6), transport (7),
    // naw (8), name (10), search name (11), number (12), auction (13).
    static QString Buyer(const char *auction, const char *number, const char *name, const char *naw = "0")
    {
        return Line(13,
            { { 4, T("1") }, { 5, T("2.5") }, { 6, T("2") }, { 7, T("2") }, { 8, T(naw) }, { 10, T(name) },
                { 11, T(" bloem") }, { 12, T(number) }, { 13, T(auction) } });
    }
    // veve.txt: letter lines 1-6 (36, 35, 34, 33, 6, 5), location (37), grower (38), auction (39).
    static QString Link(const char *auction, const char *grower, const char *location, const char *letterName)
    {
        return Line(39,
            { { 36, T(letterName) }, { 35, T("Kasweg 1") }, { 34, T("Naaldwijk") }, { 33, T("NL") },
                { 37, T(location) }, { 38, T(grower) }, { 39, T(auction) } });
    }

    void WriteFiles(const QStringList &links)
    {
        // naw.txt: e-mail (4), remark (7), postal street (13), contact (20), name (23), number (24).
        WriteExportFile(T("naw.txt"),
            { Line(24,
                { { 2, T("4") }, { 4, T("inkoop@example.nl") }, { 7, T("Belt graag") }, { 13, T("Postweg 2") },
                    { 20, T("Jan") }, { 23, T("Bloemen BV") }, { 24, T("7") } }) });
        WriteExportFile(T("vest.txt"), {});
        WriteExportFile(T("aflc.txt"), { Line(2, { { 1, T("Dock 4") }, { 2, T("4") } }) });
        WriteExportFile(T("kopr.txt"),
            { Buyer("2", "501", "Koper FH", "7"), Buyer("51", "900", "Webwinkel"), Buyer("8", "77", "Koper VL") });
        WriteExportFile(T("verv.txt"), { Line(5, { { 4, T("Transport Jansen") }, { 5, T("3") } }) });
        WriteExportFile(T("veve.txt"), links);
    }

    int Run()
    {
        TdmOrderAssist module;
        module.SetLetterNumberPassword(T("brief-geheim"));
        // As in the run: the company locations read naw.txt and vest.txt first.
        ImportCompanyLocations(module);
        const int errors = ImportRelations(module);
        m_fhGrower = module.FirstFhGrowerNumber();
        m_carrier = module.CarrierRelationNumber(T("3"));
        return errors;
    }

    int m_fhGrower = -1;
    QString m_carrier;
};

TEST_F(RelationsImportTest, BuyersCarriersGrowersAndTheCompany)
{
    WriteFiles({ Link("2", "123", "1", "De Tuin B.V."), Link("3", "456", "1", "Tweede"), Link("1", "9", "2", "") });
    EXPECT_EQ(Run(), 0);
    const auto relations = ReadWithDbfread(T("RELATIE"));
    // Three buyers, one carrier, three growers (two FloraHolland numbers).
    ASSERT_EQ(relations.size(), 7u);
    const QJsonObject &fh = relations[0];
    EXPECT_EQ(S(fh, "RLNAAM"), T("Koper FH"));
    EXPECT_EQ(S(fh, "RLADMFH").trimmed(), T("501"));
    EXPECT_EQ(S(fh, "RLVLOC"), T("FH    N"));
    EXPECT_EQ(S(fh, "RLTYPE"), T("ZKP"));
    EXPECT_EQ(S(fh, "RLZCODE"), T("BLOEM"));
    EXPECT_EQ(S(fh, "RLSTVW"), T("BB1"));
    EXPECT_EQ(S(fh, "RLFACKOR").trimmed(), T("2.50"));
    EXPECT_EQ(S(fh, "RSTKARTP"), T("002"));
    EXPECT_EQ(S(fh, "RLADRES"), T("Postweg 2"));
    EXPECT_EQ(S(fh, "RLEMAIL"), T("inkoop@example.nl"));
    EXPECT_EQ(S(fh, "RLDECKL"), T("N"));
    const QJsonObject &web = relations[1];
    EXPECT_EQ(S(web, "RLIBSINM"), T("900"));
    EXPECT_EQ(S(web, "RLVLOC"), QString());
    EXPECT_EQ(S(web, "RLSTVW"), QString());
    EXPECT_EQ(S(relations[2], "RLADMVL").trimmed(), T("77"));
    EXPECT_EQ(S(relations[3], "RLTYPE"), T("ZTR"));
    EXPECT_EQ(S(relations[3], "RLNR"), m_carrier);
    EXPECT_EQ(S(relations[4], "RLTYPE"), T("ZAV"));
    EXPECT_EQ(S(relations[4], "RLZCODE"), T("DETUINB.V."));
    EXPECT_EQ(S(relations[4], "RLLANDNR"), T("528"));
    EXPECT_EQ(S(relations[4], "RLADMFH").trimmed(), T("123"));
    EXPECT_EQ(S(relations[6], "RLADMVBA").trimmed(), T("9"));

    const auto memos = ReadWithDbfread(T("RELMEMO"));
    ASSERT_EQ(memos.size(), 1u);
    EXPECT_EQ(S(memos[0], "RMRLNR"), S(fh, "RLNR"));
    EXPECT_EQ(S(memos[0], "RMTEKST"), T("Belt graag"));
    EXPECT_EQ(ReadWithDbfread(T("RLCONT")).size(), 1u);
    const auto deliveries = ReadWithDbfread(T("AFLOC"));
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(S(deliveries[0], "AFLOMS"), T("Dock 4"));

    EXPECT_EQ(ReadWithDbfread(T("LOCBLOC")).size(), 3u);
    EXPECT_EQ(m_fhGrower, 123);
    EXPECT_EQ(StoredField(T("PAKKET"), 1, 14), T("J"));
    const auto company = ReadWithDbfread(T("BEDRF"));
    ASSERT_EQ(company.size(), 1u);
    EXPECT_EQ(S(company[0], "BDNAAM"), T("De Tuin B.V."));
    EXPECT_EQ(S(company[0], "BDAANNRN").trimmed(), T("123"));
    EXPECT_EQ(S(company[0], "BDAANNRA").trimmed(), T("9"));
    // Where the delivery-note number client reads the password.
    EXPECT_EQ(StoredField(T("BEDRF"), 1, 53).trimmed(), T("brief-geheim"));
    EXPECT_FALSE(LogText().contains(T("brief-geheim")));

    // A second run adds no buyer and no grower link again.
    Run();
    EXPECT_EQ(ReadWithDbfread(T("LOCBLOC")).size(), 3u);
    EXPECT_TRUE(LogText().contains(T("Relatie met administratienummer    501 bij veiling FH    N niet ingelezen. Bestaat al.")));
}

// A web-shop buyer is added whatever admin number another relation has, but
// once: it is known by its login name, and a second run makes no second
// relation with copies of its memo, contact and delivery location.
TEST_F(RelationsImportTest, AWebShopBuyerIsAddedOnceWithItsMemoContactAndDeliveryLocation)
{
    WriteFiles({ Link("2", "123", "1", "") });
    WriteExportFile(T("kopr.txt"), { Buyer("2", "900", "Koper FH"), Buyer("51", "900", "Webwinkel", "7") });
    EXPECT_EQ(Run(), 0);
    const auto first = ReadWithDbfread(T("RELATIE"));
    // The FloraHolland buyer, the web-shop buyer, the carrier.
    ASSERT_EQ(first.size(), 3u);
    const QJsonObject &web = first[1];
    EXPECT_EQ(S(web, "RLNAAM"), T("Webwinkel"));
    EXPECT_EQ(S(web, "RLIBSINM"), T("900"));
    const auto memos = ReadWithDbfread(T("RELMEMO"));
    ASSERT_EQ(memos.size(), 1u);
    EXPECT_EQ(S(memos[0], "RMRLNR"), S(web, "RLNR"));
    const auto contacts = ReadWithDbfread(T("RLCONT"));
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(S(contacts[0], "RLCRLNR"), S(web, "RLNR"));
    const auto deliveries = ReadWithDbfread(T("AFLOC"));
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(S(deliveries[0], "AFLRNR"), S(web, "RLNR"));

    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadWithDbfread(T("RELATIE")), first);
    EXPECT_EQ(ReadWithDbfread(T("RELMEMO")), memos);
    EXPECT_EQ(ReadWithDbfread(T("RLCONT")), contacts);
    EXPECT_EQ(ReadWithDbfread(T("AFLOC")), deliveries);
    EXPECT_TRUE(LogText().contains(
        QStringLiteral("Webshopkoper 900 niet ingelezen. Bestaat al als relatie %1.").arg(S(web, "RLNR").trimmed())));
}

TEST_F(RelationsImportTest, OneGrowerNumberPerAuctionMakesNoGrowerRelations)
{
    WriteFiles({ Link("2", "123", "1", ""), Link("10", "123", "2", "") });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadWithDbfread(T("RELATIE")).size(), 4u);
    EXPECT_EQ(StoredField(T("PAKKET"), 1, 14), T("N"));
    EXPECT_EQ(StoredField(T("BEDRF"), 1, 2).trimmed(), T("Priva Order-Assist Kweker"));
}

} // namespace
