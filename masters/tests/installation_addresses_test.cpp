// The addresses of the installation in the settings file: defaults for what
// is missing, a write that keeps the file's other sections, the mailbox
// check, and a file that cannot be read left alone.

#include "masters/installation_addresses.h"

#include "masters_test_support.h"

#include "platform/ini/ini_file.h"

#include <QFile>

namespace {

using namespace masters_test;

class InstallationAddressesTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        m_file = m_dir.Root() + S("/PlonixKweker.INI");
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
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
    const TAuctionCentreInstallation read = ReadAuctionCentreInstallation(m_file);
    EXPECT_EQ(read.ediAddresses[4], S("edi@vba.example"));
    EXPECT_EQ(read.ediAddresses[0], defaults.ediAddresses[0]);
    EXPECT_EQ(read.plantionImageServiceUser, S("WQK12345"));
    EXPECT_EQ(read.plantionImageServicePassword, defaults.plantionImageServicePassword);
    // A missing file reads as the defaults.
    EXPECT_EQ(ReadAuctionCentreInstallation(m_dir.Root() + S("/geen.ini")).ediAddresses[4], defaults.ediAddresses[4]);
}

TEST_F(InstallationAddressesTest, AWriteKeepsTheOtherSettings)
{
    TAuctionCentreInstallation installation = ReadAuctionCentreInstallation(m_file);
    installation.ediAddresses[0] = S("edi@naaldwijk.example");
    installation.rheinMaasEdiAddress = S("edi@vrm.example");
    installation.plantionImageServicePassword = S("geheim-2");
    QString error;
    ASSERT_TRUE(WriteAuctionCentreInstallation(m_file, installation, error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());

    const plonix::ini::IniFile ini(m_file);
    EXPECT_EQ(ini.ReadString(S("Diversen"), S("Station"), QString()), S("3"));
    EXPECT_EQ(ini.ReadString(S("VeilingMailboxen"), S("FH Naaldwijk"), QString()), S("edi@naaldwijk.example"));
    const TAuctionCentreInstallation again = ReadAuctionCentreInstallation(m_file);
    EXPECT_EQ(again.rheinMaasEdiAddress, S("edi@vrm.example"));
    EXPECT_EQ(again.plantionImageServicePassword, S("geheim-2"));
    EXPECT_EQ(again.ediAddresses[4], S("edi@vba.example"));

}

TEST_F(InstallationAddressesTest, InvalidMailboxesAreNamedAndAnUnreadableFileIsLeftAlone)
{
    TAuctionCentreInstallation installation = DefaultAuctionCentreInstallation();
    installation.ediAddresses[1] = S("geen adres");
    installation.ediAddresses[2] = QString();
    installation.rheinMaasEdiAddress = S("vrm@");
    EXPECT_EQ(InvalidInstallationMailboxes(installation),
        QStringList({ S("FH Bleiswijk"), S("Rhein Maas (nieuw veilcentrum)") }));

    // A folder in the file's place cannot be read: nothing is written.
    const QString folder = m_dir.Root() + S("/map.ini");
    ASSERT_TRUE(QDir().mkpath(folder));
    QString error;
    EXPECT_FALSE(WriteAuctionCentreInstallation(folder, installation, error));
    EXPECT_TRUE(error.contains(folder)) << error.toStdString();
    EXPECT_FALSE(error.contains(installation.plantionImageServicePassword));
}

} // namespace
