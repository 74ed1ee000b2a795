// The installation-addresses dialog offscreen: it shows the settings file's
// values with the password masked, refuses an invalid mailbox or EAN/GLN
// code with a message, and writes what it shows.

#include "masters/tests/masters_test_support.h"
#include "masters/installation_addresses.h"
#include "masters/ui/installation_addresses_window.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Opens the installation-addresses dialog on a small settings file, drives its editors and reads
// the file back after saving. SetUp writes one mailbox and one password, so the test can follow a
// loaded value as well as typed ones. Save is tried with one wrong field at a time, and each
// refusal has to be corrected before the next attempt can get further.
class InstallationAddressesWindowTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        m_file = m_dir.Root() + u"/PlonixKweker.INI"_s;
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The local QFile closes when SetUp returns, which flushes the text to disk before a test
        // opens the dialog on it.
        file.write("[VeilingMailboxen]\r\nVBA=edi@vba.example\r\n[Installatie]\r\nPlantionBeeldveilenWachtwoord=Zeer-geheim\r\n");
    }
    QString m_file;
};

TEST_F(InstallationAddressesWindowTest, ShowsChecksAndWritesTheAddresses)
{
    TInstallationAddressesDialog dialog(nullptr, m_file);
    ASSERT_EQ(dialog.EditorCount(), 14);
    // Editor numbers run parallel to the indexes of ediAddresses: this value comes back below as
    // ediAddresses[4].
    EXPECT_EQ(dialog.Editor(4)->text(), u"edi@vba.example"_s);
    QLineEdit *password = dialog.Editor(TInstallationAddressesDialog::kPassword);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_NE(password->displayText(), u"Zeer-geheim"_s);

    dialog.Editor(1)->setText(u"geen adres"_s);
    EXPECT_FALSE(dialog.Save());
    EXPECT_TRUE(Shown().MessageTexts().join(u"|"_s).contains(u"FH Bleiswijk"_s));
    dialog.Editor(1)->setText(u"edi@bleiswijk.example"_s);
    // Five digits are too few, and the message must name the required 13. The mailbox is already
    // valid here, so only this code can cause the refusal.
    dialog.Editor(TInstallationAddressesDialog::kPlantconnectEan)->setText(u"87137"_s);
    EXPECT_FALSE(dialog.Save());
    EXPECT_TRUE(Shown().MessageTexts().join(u"|"_s).contains(u"13 cijfers"_s));
    dialog.Editor(TInstallationAddressesDialog::kPlantconnectEan)->setText(u"8713783803622"_s);
    password->setText(u"Nieuw-geheim"_s);
    ASSERT_TRUE(dialog.Save());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    const TAuctionCentreInstallation stored = ReadAuctionCentreInstallation(m_file);
    EXPECT_EQ(stored.ediAddresses[1], u"edi@bleiswijk.example"_s);
    // This editor was never touched, so the check shows that saving keeps a loaded address.
    EXPECT_EQ(stored.ediAddresses[4], u"edi@vba.example"_s);
    EXPECT_EQ(stored.plantconnectImageServiceEan, u"8713783803622"_s);
    EXPECT_EQ(stored.plantionImageServicePassword, u"Nieuw-geheim"_s);
    // The searched word is the shared ending of the old and the new password, so one search covers
    // both, first in the messages and then in the log.
    EXPECT_FALSE(Shown().MessageTexts().join(u"|"_s).contains(u"geheim"_s));
    EXPECT_FALSE(LoggedMessages().join(u"|"_s).contains(u"geheim"_s));
}

} // namespace
