// The auction's conversion spreadsheets: the customer-number conversion at
// Aalsmeer (each record converted once per pass, whatever the row order;
// asked again before a second run; cancelled half-way) and the import of
// the software accounts, on .xls files kept with the tests.

#include "masters/auction_spreadsheets.h"

#include "masters/system_settings.h"

#include "masters_test_support.h"

#include <stdexcept>

namespace {

using namespace masters_test;

QString Fixture(const char *name)
{
    return plonix::testing::FixtureDir() + S("/spreadsheets/") + S(name);
}

class AuctionSpreadsheetsTest : public MastersTest {
protected:
    void AddRelation(const char *number, const char *type, const char *aalsmeer)
    {
        AddRecord(S("RELATIE"), { { 1, S(number) }, { 18, S(type) }, { 21, S(aalsmeer) } });
    }
    // Field 21 and 84 of the relations in record order.
    QStringList AalsmeerNumbers(int field = 21)
    {
        QStringList numbers;
        for (int record = 1; record <= 6; ++record) {
            numbers.append(StoredField(S("RELATIE"), record, field).trimmed());
        }
        return numbers;
    }
    // The error text of a run that throws; empty when it did not.
    template <class Run>
    QString ErrorOf(Run run)
    {
        try {
            run();
        } catch (const std::runtime_error &error) {
            return QString::fromStdString(error.what());
        }
        return QString();
    }
    void AddNumberFixtureData()
    {
        AddRelation("     1", "KP ", "   100");
        AddRelation("     2", "TR ", "   200");
        AddRelation("     3", "AV ", "   500");
        AddRelation("     4", "AV ", "   700");
        AddRelation("     5", "ZTR", "   500");
        AddRelation("     6", "   ", "    40");
        AddRecord(S("BEDRF"), { { 1, S("001") }, { 25, S("500") } });
        AddRecord(S("BEDRF"), { { 1, S("002") }, { 25, S("700") } });
        // The companies' customer numbers at the auction centres.
        AddRecord(S("LOCBDRBR"), { { 1, S("VBA   ") }, { 2, S("A") }, { 3, S("001") }, { 4, S("A") }, { 5, S("   500") } });
        AddRecord(S("LOCBDRBR"), { { 1, S("VBA   ") }, { 2, S("A") }, { 3, S("002") }, { 4, S("A") }, { 5, S("   700") } });
        AddRecord(S("LOCBDRBR"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("001") }, { 4, S("A") }, { 5, S("   500") } });
    }
};

TEST_F(AuctionSpreadsheetsTest, ReaderGivesRowsFromTheSecondAsText)
{
    QList<QStringList> rows;
    QString error;
    ASSERT_TRUE(ReadSpreadsheetRows(Fixture("Conversie.xls"), 6, rows, error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], QStringList({ S("1"), S("100"), S("K"), S("200"), S("N"), S("") }));
    EXPECT_EQ(rows[3], QStringList({ S("4"), S("700"), S("K"), S("800"), S("N"), S("") }));
    EXPECT_EQ(rows[4].first(), S("6"));

    // Anything that is no .xls file is refused with its name.
    const QString notXls = m_dir.Root() + S("/Conversie.xls");
    QFile file(notXls);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RegelNr;Huidig\n1;100\n");
    file.close();
    EXPECT_FALSE(ReadSpreadsheetRows(notXls, 6, rows, error));
    EXPECT_TRUE(error.contains(notXls)) << error.toStdString();
    EXPECT_TRUE(rows.isEmpty());
}

TEST_F(AuctionSpreadsheetsTest, NumberConversionConvertsEachRelationOncePerPass)
{
    AddNumberFixtureData();
    ASSERT_TRUE(RunAuctionNumberConversion(nullptr, Fixture("Conversie.xls")));

    // 100 becomes 200 and is not caught by the row 200 -> 300 after it; a
    // buyer row leaves the supplier with 700; a supplier row leaves the
    // buyer type ZTR with 500; a blank type counts as buyer, not supplier.
    EXPECT_EQ(AalsmeerNumbers(), QStringList({ S("200"), S("300"), S("600"), S("700"), S("500"), S("40") }));
    EXPECT_EQ(AalsmeerNumbers(84), QStringList({ S("100"), S("200"), S("500"), S(""), S(""), S("") }));
    EXPECT_EQ(StoredField(S("BEDRF"), 1, 25).trimmed(), S("600"));
    EXPECT_EQ(StoredField(S("BEDRF"), 2, 25).trimmed(), S("700"));
    // A supplier row changes the Aalsmeer letter-type record, a buyer row
    // and other centres are left alone.
    EXPECT_EQ(StoredField(S("LOCBDRBR"), 1, 5).trimmed(), S("600"));
    EXPECT_EQ(StoredField(S("LOCBDRBR"), 2, 5).trimmed(), S("700"));
    EXPECT_EQ(StoredField(S("LOCBDRBR"), 3, 5).trimmed(), S("500"));
    EXPECT_EQ(GetSystemSetting(nullptr, 109).trimmed(), S("J"));
    const QStringList log = LoggedMessages();
    EXPECT_TRUE(log.join(S("\n")).contains(S("PlonixKweker gaat deze nu 1-malig bijwerken.")));

    // A second run asks first; "Nee" (and no answer at all) changes nothing.
    Shown().AddAnswers({ kChoiceSecond });
    EXPECT_FALSE(RunAuctionNumberConversion(nullptr, Fixture("Conversie.xls")));
    EXPECT_FALSE(RunAuctionNumberConversion(nullptr, Fixture("Conversie.xls")));
    EXPECT_EQ(Shown().ShownOf(TShownItem::What::Question).size(), 2u);
    EXPECT_EQ(AalsmeerNumbers(), QStringList({ S("200"), S("300"), S("600"), S("700"), S("500"), S("40") }));
}

TEST_F(AuctionSpreadsheetsTest, NumberConversionFailuresNameTheFileAndKeepTheSetting)
{
    AddNumberFixtureData();
    const QString missing = DataDirectory + S("/Conversie/Conversie.xls");
    EXPECT_EQ(ErrorOf([&] { RunAuctionNumberConversion(nullptr, missing); }),
        S("Converteren is mislukt. Het FloraHolland nummerconversiebestand %1 is niet aangetroffen.").arg(missing));

    Shown().CancelAtStep(2);
    EXPECT_EQ(ErrorOf([&] { RunAuctionNumberConversion(nullptr, Fixture("Conversie.xls")); }),
        S("Conversie is door de gebruiker afgebroken."));
    // The first relation was done before the cancel; the rest stays.
    EXPECT_EQ(AalsmeerNumbers(), QStringList({ S("200"), S("200"), S("500"), S("700"), S("500"), S("40") }));
    EXPECT_NE(GetSystemSetting(nullptr, 109).trimmed(), S("J"));
}

TEST_F(AuctionSpreadsheetsTest, SoftwareAccountsGoToTheGrowersOwnCentresOnce)
{
    AddRecord(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("N") }, { 15, S("WQK12345") } });
    AddRecord(S("LOCATIE"), { { 1, S("VBA   ") }, { 2, S("A") }, { 15, S("wqk12345") } });
    AddRecord(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("B") } });
    AddRecord(S("LOCATIE"), { { 1, S("VON   ") }, { 2, S("O") }, { 15, S("WQK12345") } });

    EXPECT_TRUE(RunSoftwareAccountImport(nullptr, Fixture("FHSwAccounts.xls")));
    QStringList users;
    QStringList previous;
    for (int record = 1; record <= 4; ++record) {
        users.append(StoredField(S("LOCATIE"), record, 15).trimmed());
        previous.append(StoredField(S("LOCATIE"), record, 34).trimmed());
    }
    // The first row wins over the second with the same account; the row
    // without main account does not fill the centre without user.
    EXPECT_EQ(users, QStringList({ S("SW-001"), S("SW-001"), S(""), S("WQK12345") }));
    EXPECT_EQ(previous, QStringList({ S("WQK12345"), S("wqk12345"), S(""), S("") }));
    EXPECT_TRUE(Shown().MessageTexts().contains(S("Uw software-account is aangetroffen en ingelezen.")));

    Shown().Clear();
    EXPECT_FALSE(RunSoftwareAccountImport(nullptr, Fixture("FHSwAccounts.xls")));
    EXPECT_TRUE(Shown().MessageTexts().contains(S("Voor uw bedrijf is geen software-account aangetroffen.")));
    EXPECT_EQ(StoredField(S("LOCATIE"), 1, 15).trimmed(), S("SW-001"));

    const QString missing = DataDirectory + S("/Conversie/FHSwAccounts.xls");
    EXPECT_EQ(ErrorOf([&] { RunSoftwareAccountImport(nullptr, missing); }),
        S("Inlezen is mislukt. Het FloraHolland software-account bestand %1 is niet aangetroffen.").arg(missing));
}

} // namespace
