// The auction's conversion spreadsheets: the customer-number conversion at
// Aalsmeer (each record converted once per pass, whatever the row order;
// asked again before a second run; cancelled half-way) and the import of
// the software accounts, on .xls files kept with the tests.

#include "masters/auction_spreadsheets.h"

#include "masters/system_settings.h"

#include "masters_test_support.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

QString Fixture(const char *name)
{
    return plonix::testing::FixtureDir() + u"/spreadsheets/"_s + QString::fromUtf8(name);
}

class AuctionSpreadsheetsTest : public MastersTest {
protected:
    void AddRelation(const char *number, const char *type, const char *aalsmeer)
    {
        AddRecord(u"RELATIE"_s, { { 1, QString::fromUtf8(number) }, { 18, QString::fromUtf8(type) }, { 21, QString::fromUtf8(aalsmeer) } });
    }
    // Field 21 and 84 of the relations in record order.
    QStringList AalsmeerNumbers(int field = 21)
    {
        QStringList numbers;
        for (int record = 1; record <= 6; ++record) {
            numbers.append(StoredField(u"RELATIE"_s, record, field).trimmed());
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
        AddRecord(u"BEDRF"_s, { { 1, u"001"_s }, { 25, u"500"_s } });
        AddRecord(u"BEDRF"_s, { { 1, u"002"_s }, { 25, u"700"_s } });
        // The companies' customer numbers at the auction centres.
        AddRecord(u"LOCBDRBR"_s, { { 1, u"VBA   "_s }, { 2, u"A"_s }, { 3, u"001"_s }, { 4, u"A"_s }, { 5, u"   500"_s } });
        AddRecord(u"LOCBDRBR"_s, { { 1, u"VBA   "_s }, { 2, u"A"_s }, { 3, u"002"_s }, { 4, u"A"_s }, { 5, u"   700"_s } });
        AddRecord(u"LOCBDRBR"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"001"_s }, { 4, u"A"_s }, { 5, u"   500"_s } });
    }
};

TEST_F(AuctionSpreadsheetsTest, ReaderGivesRowsFromTheSecondAsText)
{
    QList<QStringList> rows;
    QString error;
    ASSERT_TRUE(ReadSpreadsheetRows(Fixture("Conversie.xls"), 6, rows, error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], QStringList({ u"1"_s, u"100"_s, u"K"_s, u"200"_s, u"N"_s, u""_s }));
    EXPECT_EQ(rows[3], QStringList({ u"4"_s, u"700"_s, u"K"_s, u"800"_s, u"N"_s, u""_s }));
    EXPECT_EQ(rows[4].first(), u"6"_s);

    // Anything that is no .xls file is refused with its name.
    const QString notXls = m_dir.Root() + u"/Conversie.xls"_s;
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
    EXPECT_EQ(AalsmeerNumbers(), QStringList({ u"200"_s, u"300"_s, u"600"_s, u"700"_s, u"500"_s, u"40"_s }));
    EXPECT_EQ(AalsmeerNumbers(84), QStringList({ u"100"_s, u"200"_s, u"500"_s, u""_s, u""_s, u""_s }));
    EXPECT_EQ(StoredField(u"BEDRF"_s, 1, 25).trimmed(), u"600"_s);
    EXPECT_EQ(StoredField(u"BEDRF"_s, 2, 25).trimmed(), u"700"_s);
    // A supplier row changes the Aalsmeer letter-type record, a buyer row
    // and other centres are left alone.
    EXPECT_EQ(StoredField(u"LOCBDRBR"_s, 1, 5).trimmed(), u"600"_s);
    EXPECT_EQ(StoredField(u"LOCBDRBR"_s, 2, 5).trimmed(), u"700"_s);
    EXPECT_EQ(StoredField(u"LOCBDRBR"_s, 3, 5).trimmed(), u"500"_s);
    EXPECT_EQ(GetSystemSetting(nullptr, 109).trimmed(), u"J"_s);
    const QStringList log = LoggedMessages();
    EXPECT_TRUE(log.join(u"\n"_s).contains(u"PlonixKweker gaat deze nu 1-malig bijwerken."_s));

    // A second run asks first; "Nee" (and no answer at all) changes nothing.
    Shown().AddAnswers({ kChoiceSecond });
    EXPECT_FALSE(RunAuctionNumberConversion(nullptr, Fixture("Conversie.xls")));
    EXPECT_FALSE(RunAuctionNumberConversion(nullptr, Fixture("Conversie.xls")));
    EXPECT_EQ(Shown().ShownOf(TShownItem::What::Question).size(), 2u);
    EXPECT_EQ(AalsmeerNumbers(), QStringList({ u"200"_s, u"300"_s, u"600"_s, u"700"_s, u"500"_s, u"40"_s }));
}

TEST_F(AuctionSpreadsheetsTest, NumberConversionFailuresNameTheFileAndKeepTheSetting)
{
    AddNumberFixtureData();
    const QString missing = DataDirectory + u"/Conversie/Conversie.xls"_s;
    EXPECT_EQ(ErrorOf([&] { RunAuctionNumberConversion(nullptr, missing); }),
        u"Converteren is mislukt. Het FloraHolland nummerconversiebestand %1 is niet aangetroffen."_s.arg(missing));

    Shown().CancelAtStep(2);
    EXPECT_EQ(ErrorOf([&] { RunAuctionNumberConversion(nullptr, Fixture("Conversie.xls")); }),
        u"Conversie is door de gebruiker afgebroken."_s);
    // The first relation was done before the cancel; the rest stays.
    EXPECT_EQ(AalsmeerNumbers(), QStringList({ u"200"_s, u"200"_s, u"500"_s, u"700"_s, u"500"_s, u"40"_s }));
    EXPECT_NE(GetSystemSetting(nullptr, 109).trimmed(), u"J"_s);
}

TEST_F(AuctionSpreadsheetsTest, SoftwareAccountsGoToTheGrowersOwnCentresOnce)
{
    AddRecord(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 15, u"WQK12345"_s } });
    AddRecord(u"LOCATIE"_s, { { 1, u"VBA   "_s }, { 2, u"A"_s }, { 15, u"wqk12345"_s } });
    AddRecord(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"B"_s } });
    AddRecord(u"LOCATIE"_s, { { 1, u"VON   "_s }, { 2, u"O"_s }, { 15, u"WQK12345"_s } });

    EXPECT_TRUE(RunSoftwareAccountImport(nullptr, Fixture("FHSwAccounts.xls")));
    QStringList users;
    QStringList previous;
    for (int record = 1; record <= 4; ++record) {
        users.append(StoredField(u"LOCATIE"_s, record, 15).trimmed());
        previous.append(StoredField(u"LOCATIE"_s, record, 34).trimmed());
    }
    // The first row wins over the second with the same account; the row
    // without main account does not fill the centre without user.
    EXPECT_EQ(users, QStringList({ u"SW-001"_s, u"SW-001"_s, u""_s, u"WQK12345"_s }));
    EXPECT_EQ(previous, QStringList({ u"WQK12345"_s, u"wqk12345"_s, u""_s, u""_s }));
    EXPECT_TRUE(Shown().MessageTexts().contains(u"Uw software-account is aangetroffen en ingelezen."_s));

    Shown().Clear();
    EXPECT_FALSE(RunSoftwareAccountImport(nullptr, Fixture("FHSwAccounts.xls")));
    EXPECT_TRUE(Shown().MessageTexts().contains(u"Voor uw bedrijf is geen software-account aangetroffen."_s));
    EXPECT_EQ(StoredField(u"LOCATIE"_s, 1, 15).trimmed(), u"SW-001"_s);

    const QString missing = DataDirectory + u"/Conversie/FHSwAccounts.xls"_s;
    EXPECT_EQ(ErrorOf([&] { RunSoftwareAccountImport(nullptr, missing); }),
        u"Inlezen is mislukt. Het FloraHolland software-account bestand %1 is niet aangetroffen."_s.arg(missing));
}

} // namespace
