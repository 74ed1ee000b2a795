// The address dialog behind TmsMailAddress::Edit.

#include "apps/zunocomm/mail/ui/mail_address_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Clicks the button with `text` in the dialog that is open.
void ClickLater(const QString &name, const QString &address, const QString &text)
{
    // Edit() blocks in the dialog's own event loop, so the input is queued beforehand and the zero
    // timer fires once that loop runs. The strings are captured by value because ClickLater has
    // returned by then.
    QTimer::singleShot(0, [=] {
        auto *dialog = dynamic_cast<TMailAddressDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->NameEdit()->setText(name);
        dialog->AddressEdit()->setText(address);
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == text)
                button->click();
        }
    });
}

}  // namespace

TEST(MailAddressDialogTest, OkTakesTheEditsCancelKeepsTheAddress)
{
    InstallMailAddressDialog();
    TmsMailAddress address;
    address.SetName(QStringLiteral("Oud"));
    address.SetAddress(QStringLiteral("oud@roos.nl"));
    ClickLater(QStringLiteral("Kwekerij de Roos"), QStringLiteral("info@roos.nl"), QStringLiteral("OK"));
    EXPECT_TRUE(address.Edit());
    EXPECT_EQ(address.Name(), QStringLiteral("Kwekerij de Roos"));
    EXPECT_EQ(address.Address(), QStringLiteral("info@roos.nl"));
    // The edits hold new text when Cancel is clicked, so the unchanged address below shows that
    // they are not written back.
    ClickLater(QStringLiteral("Anders"), QStringLiteral("x@y.nl"), QStringLiteral("Cancel"));
    EXPECT_FALSE(address.Edit());
    EXPECT_EQ(address.Address(), QStringLiteral("info@roos.nl"));
    // Without an editor Edit() has to return false at once; no click is queued here that could
    // close a dialog. It also keeps the installed editor from outliving this test.
    SetMailAddressEditor({});
    EXPECT_FALSE(address.Edit());
}

TEST(MailAddressDialogTest, Shape)
{
    TMailAddressDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Address"));
    EXPECT_EQ(dialog.NameEdit()->maxLength(), 255);
    EXPECT_GE(dialog.width(), 240);
}
