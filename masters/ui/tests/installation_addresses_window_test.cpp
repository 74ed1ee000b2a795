// The installation-addresses dialog offscreen: it shows the settings file's
// values with the password masked, refuses an invalid mailbox or EAN/GLN
// code with a message, and writes what it shows.

#include "masters/tests/masters_test_support.h"
#include "masters/installation_addresses.h"
#include "masters/ui/installation_addresses_window.h"

#include <QLineEdit>

namespace {

using namespace masters_test;

class InstallationAddressesWindowTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        m_file = m_dir.Root() + S("/PlonixKweker.INI");
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[VeilingMailboxen]\r\nVBA=edi@vba.example\r\n[Installatie]\r\nPlantionBeeldveilenWachtwoord=Zeer-geheim\r\n");
    }
    QString m_file;
};

TEST_F(InstallationAddressesWindowTest, ShowsChecksAndWritesTheAddresses)
{
    TInstallationAddressesDialog dialog(nullptr, m_file);
    ASSERT_EQ(dialog.EditorCount(), 14);
    EXPECT_EQ(dialog.Editor(4)->text(), S("edi@vba.example"));
    QLineEdit *password = dialog.Editor(TInstallationAddressesDialog::kPassword);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_NE(password->displayText(), S("Zeer-geheim"));

    dialog.Editor(1)->setText(S("geen adres"));
    EXPECT_FALSE(dialog.Save());
    EXPECT_TRUE(Shown().MessageTexts().join(S("|")).contains(S("FH Bleiswijk")));
    dialog.Editor(1)->setText(S("edi@bleiswijk.example"));
    dialog.Editor(TInstallationAddressesDialog::kPlantconnectEan)->setText(S("87137"));
    EXPECT_FALSE(dialog.Save());
    EXPECT_TRUE(Shown().MessageTexts().join(S("|")).contains(S("13 cijfers")));
    dialog.Editor(TInstallationAddressesDialog::kPlantconnectEan)->setText(S("8713783803622"));
    password->setText(S("Nieuw-geheim"));
    ASSERT_TRUE(dialog.Save());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    const TAuctionCentreInstallation stored = ReadAuctionCentreInstallation(m_file);
    EXPECT_EQ(stored.ediAddresses[1], S("edi@bleiswijk.example"));
    EXPECT_EQ(stored.ediAddresses[4], S("edi@vba.example"));
    EXPECT_EQ(stored.plantconnectImageServiceEan, S("8713783803622"));
    EXPECT_EQ(stored.plantionImageServicePassword, S("Nieuw-geheim"));
    EXPECT_FALSE(Shown().MessageTexts().join(S("|")).contains(S("geheim")));
    EXPECT_FALSE(LoggedMessages().join(S("|")).contains(S("geheim")));
}

} // namespace
