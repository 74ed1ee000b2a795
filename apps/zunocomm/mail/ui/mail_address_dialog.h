#pragma once

// TMailAddressDlg: the small dialog that edits one mail address (name and
// address). It works on an address of its own; OK copies the edits into it
// and the caller takes it over. InstallMailAddressDialog makes
// TmsMailAddress::Edit show it; a program without a screen leaves it out.

#include "apps/zunocomm/mail/mail_message.h"

#include <QDialog>

class QLineEdit;

class TMailAddressDlg : public QDialog {
public:
    explicit TMailAddressDlg(QWidget *parent = nullptr);

    QLineEdit *NameEdit() const { return m_nameEdit; }
    QLineEdit *AddressEdit() const { return m_addressEdit; }
    TmsMailAddress &Address() { return m_address; }

    // Shows `address` in the edits; on OK the edits are copied back into it.
    bool Execute(TmsMailAddress &address);
    void OKButtonClick();

private:
    QLineEdit *m_nameEdit = nullptr;
    QLineEdit *m_addressEdit = nullptr;
    TmsMailAddress m_address;
};

void InstallMailAddressDialog();
