/*
 * Builds a modal form with two line edits and runs it over a caller's mail address. Execute fills
 * the edits, OK copies their text into the dialog's own m_address, and only an accepted run
 * assigns that to the caller. InstallMailAddressDialog registers a callback that makes a fresh
 * dialog for each edit.
 */
#include "apps/zunocomm/mail/ui/mail_address_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TMailAddressDlg::TMailAddressDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Address"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::StyledPanel);
    auto *form = new QFormLayout(bevel);
    m_nameEdit = new QLineEdit(bevel);
    m_nameEdit->setMaxLength(255);
    m_addressEdit = new QLineEdit(bevel);
    m_addressEdit->setMaxLength(255);
    form->addRow(QStringLiteral("Name"), m_nameEdit);
    form->addRow(QStringLiteral("Address"), m_addressEdit);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // The edits must be copied before accept() ends exec(), because Execute reads m_address right
    // after it.
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        OKButtonClick();
        accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bevel);
    layout->addWidget(buttons);
    resize(240, 124);
    // Each dimension takes the larger value: a hint of 200 x 150 gives 240 x 150.
    setFixedSize(sizeHint().expandedTo(QSize(240, 124)));
}

void TMailAddressDlg::OKButtonClick()
{
    m_address.SetName(m_nameEdit->text());
    m_address.SetAddress(m_addressEdit->text());
}

bool TMailAddressDlg::Execute(TmsMailAddress &address)
{
    m_nameEdit->setText(address.Name());
    m_addressEdit->setText(address.Address());
    // Cancel and Escape both end here, with the caller's address untouched.
    if (exec() != QDialog::Accepted)
        return false;
    address.Assign(m_address);
    return true;
}

void InstallMailAddressDialog()
{
    SetMailAddressEditor([](TmsMailAddress &address) {
        TMailAddressDlg dialog;
        return dialog.Execute(address);
    });
}
