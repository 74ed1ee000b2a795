// The addresses of the installation in the settings file: defaults for what
// is missing, a write that keeps the file's other sections, the mailbox
// check, and a file that cannot be read left alone.

#include "masters/installation_addresses.h"

#include "masters_test_support.h"

#include "platform/ini/ini_file.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Reads and writes the installation's addresses through a real settings file that each test gets
// afresh. The file holds one mailbox, one user name and one unrelated setting, so a test can tell
// a value from the file, a default and an untouched section apart. Most checks go through a write
// followed by a new read; where the stored form matters, the raw keys or bytes are looked at as
// well.
class InstallationAddressesTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        m_file = m_dir.Root() + u"/PlonixKweker.INI"_s;
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The blanks around the VBA address are deliberate: the read must return it without them.
        // Diversen is no part of the installation's addresses and serves to show that a write
        // leaves other sections alone.
        file.write("[Diversen]\r\nStation=3\r\n[VeilingMailboxen]\r\nVBA= edi@vba.example \r\n"
                   "[Installatie]\r\nPlantionBeeldveilenGebruiker=WQK12345\r\n");
    }
    void TearDown() override
    {
        ClearAuctionCentreInstallation();
        MastersTest::TearDown();
    }
    QString m_file;
};

TEST_F(InstallationAddressesTest, TheSettingsFileGivesWhatItHoldsAndTheDefaultsTheRest)
{
    const TAuctionCentreInstallation defaults = DefaultAuctionCentreInstallation();
    // Entry 4 of the addresses is the VBA mailbox, entry 0 the one stored as FH Naaldwijk.
    // Defaults are compared with what the default function returns, so a changed default does not
    // break the test.
    const TAuctionCentreInstallation read = ReadAuctionCentreInstallation(m_file);
    EXPECT_EQ(read.ediAddresses[4], u"edi@vba.example"_s);
    EXPECT_EQ(read.ediAddresses[0], defaults.ediAddresses[0]);
    EXPECT_EQ(read.plantionImageServiceUser, u"WQK12345"_s);
    EXPECT_EQ(read.plantionImageServicePassword, defaults.plantionImageServicePassword);
    // A missing file reads as the defaults.
    EXPECT_EQ(ReadAuctionCentreInstallation(m_dir.Root() + u"/geen.ini"_s).ediAddresses[4], defaults.ediAddresses[4]);
}

TEST_F(InstallationAddressesTest, AWriteKeepsTheOtherSettings)
{
    // Starting from what the file holds carries the VBA address through the write; starting from
    // the defaults would put the default in its place.
    TAuctionCentreInstallation installation = ReadAuctionCentreInstallation(m_file);
    installation.ediAddresses[0] = u"edi@naaldwijk.example"_s;
    installation.rheinMaasEdiAddress = u"edi@vrm.example"_s;
    installation.plantionImageServicePassword = u"geheim-2"_s;
    QString error;
    ASSERT_TRUE(WriteAuctionCentreInstallation(m_file, installation, error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());

    // Looking up the keys directly checks the names in the file, which reading back through the
    // same module would not show.
    const plonix::ini::IniFile ini(m_file);
    EXPECT_EQ(ini.ReadString(u"Diversen"_s, u"Station"_s, QString()), u"3"_s);
    EXPECT_EQ(ini.ReadString(u"VeilingMailboxen"_s, u"FH Naaldwijk"_s, QString()), u"edi@naaldwijk.example"_s);
    const TAuctionCentreInstallation again = ReadAuctionCentreInstallation(m_file);
    EXPECT_EQ(again.rheinMaasEdiAddress, u"edi@vrm.example"_s);
    EXPECT_EQ(again.plantionImageServicePassword, u"geheim-2"_s);
    EXPECT_EQ(again.ediAddresses[4], u"edi@vba.example"_s);
}

// The image service's password stood in clear in the settings file.
TEST_F(InstallationAddressesTest, ThePasswordIsWrittenProtectedAndOneInClearIsProtectedInItsPlace)
{
    // The bytes are read anew on each call. A file that does not open gives an empty array, in
    // which no password is found either; the checks for text that must be present tell the two
    // cases apart.
    const auto fileBytes = [this] {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    TAuctionCentreInstallation installation = ReadAuctionCentreInstallation(m_file);
    installation.plantionImageServicePassword = u"beeld-geheim-63"_s;
    QString error;
    ASSERT_TRUE(WriteAuctionCentreInstallation(m_file, installation, error)) << error.toStdString();
    EXPECT_FALSE(fileBytes().contains("beeld-geheim-63")) << fileBytes().constData();
    EXPECT_TRUE(fileBytes().contains("PlantionBeeldveilenWachtwoord=ENC1:")) << fileBytes().constData();
    EXPECT_EQ(ReadAuctionCentreInstallation(m_file).plantionImageServicePassword, u"beeld-geheim-63"_s);

    // Written by hand, or by an older version.
    {
        // The value is put in as plain text, past the module that protects it. The block ends the
        // life of this object before the file is read again.
        plonix::ini::IniFile ini(m_file);
        ini.WriteString(u"Installatie"_s, u"PlantionBeeldveilenWachtwoord"_s, u"met-de-hand-64"_s);
        ASSERT_TRUE(ini.UpdateFile().IsOk());
    }
    // Reading can change the file: the first read returns the clear password and replaces it by
    // its protected form. The bytes are therefore checked after it, and the second read shows that
    // the replacement still gives the same password.
    EXPECT_EQ(ReadAuctionCentreInstallation(m_file).plantionImageServicePassword, u"met-de-hand-64"_s);
    EXPECT_FALSE(fileBytes().contains("met-de-hand-64")) << fileBytes().constData();
    EXPECT_EQ(ReadAuctionCentreInstallation(m_file).plantionImageServicePassword, u"met-de-hand-64"_s);
    // Replacing the password leaves the first section as it was, line ends included.
    EXPECT_TRUE(fileBytes().contains("[Diversen]\r\nStation=3\r\n"));
}

TEST_F(InstallationAddressesTest, InvalidMailboxesAreNamedAndAnUnreadableFileIsLeftAlone)
{
    // An empty mailbox is allowed, so entry 2 is not named. Text without an at sign and an address
    // with nothing after it are, by the label of the mailbox and not by its position.
    TAuctionCentreInstallation installation = DefaultAuctionCentreInstallation();
    installation.ediAddresses[1] = u"geen adres"_s;
    installation.ediAddresses[2] = QString();
    installation.rheinMaasEdiAddress = u"vrm@"_s;
    EXPECT_EQ(InvalidInstallationMailboxes(installation),
        QStringList({ u"FH Bleiswijk"_s, u"Rhein Maas (nieuw veilcentrum)"_s }));

    // A folder in the file's place cannot be read: nothing is written.
    const QString folder = m_dir.Root() + u"/map.ini"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    QString error;
    EXPECT_FALSE(WriteAuctionCentreInstallation(folder, installation, error));
    EXPECT_TRUE(error.contains(folder)) << error.toStdString();
    // The message names the file, but must not carry the password that was to be written.
    EXPECT_FALSE(error.contains(installation.plantionImageServicePassword));
}

} // namespace
