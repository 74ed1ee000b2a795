/*
 * Shows the installation's addresses in one form and writes them back to the settings file they
 * came from. The constructor reads the file and makes the editors, Collect turns the editors back
 * into values, and Save checks those before it writes. The link between them is the position in
 * m_editors: the constructor fills it in the order that Collect and the two index constants count
 * on, so a field that is added or moved must change in each of these places.
 */
#include "masters/ui/installation_addresses_window.h"

#include "core/message_windows.h"
#include "masters/installation_addresses.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Looks at length and digits; the check digit is not calculated. An empty text answers false, so
// Save tests for empty first.
bool IsEan(const QString &text)
{
    if (text.size() != 13) {
        return false;
    }
    for (const QChar c : text) {
        if (!c.isDigit()) {
            return false;
        }
    }
    return true;
}

} // namespace

TInstallationAddressesDialog::TInstallationAddressesDialog(QWidget *parent, const QString &settingsFile)
    : QDialog(parent)
    , m_settingsFile(settingsFile)
{
    setWindowTitle(u"Installatie-adressen"_s);
    const TAuctionCentreInstallation values = ReadAuctionCentreInstallation(settingsFile);
    auto *layout = new QVBoxLayout(this);

    auto *mailboxes = new QGroupBox(u"EDI-mailboxen van de veilcentra"_s, this);
    auto *mailboxForm = new QFormLayout(mailboxes);
    const QStringList captions = InstallationMailboxCaptions();
    for (int i = 0; i < 8; ++i) {
        // Editors 0 to 6 come from the array of seven addresses and editor 7 is Rhein Maas, which
        // has a member of its own.
        auto *editor = new QLineEdit(i < 7 ? values.ediAddresses[i] : values.rheinMaasEdiAddress, mailboxes);
        editor->setMinimumWidth(320);
        mailboxForm->addRow(captions.at(i), editor);
        m_editors.push_back(editor);
    }
    layout->addWidget(mailboxes);

    auto *services = new QGroupBox(u"Beeldveilen"_s, this);
    auto *serviceForm = new QFormLayout(services);
    // These rows become editors 8 to 13, directly after the eight mailboxes; the EAN must stay
    // first and the password last to agree with kPlantconnectEan and kPassword.
    const std::pair<const char *, QString> rows[] = {
        { "EAN-code Plantconnect", values.plantconnectImageServiceEan },
        { "Webservice Plantconnect", values.plantconnectImageServiceUrl },
        { "Webservice FloraHolland", values.floraHollandImageServiceUrl },
        { "Webservice Plantion", values.plantionImageServiceUrl },
        { "Gebruiker Plantion", values.plantionImageServiceUser },
        { "Wachtwoord Plantion", values.plantionImageServicePassword },
    };
    for (const auto &[caption, value] : rows) {
        auto *editor = new QLineEdit(value, services);
        editor->setMinimumWidth(320);
        serviceForm->addRow(QString::fromUtf8(caption), editor);
        m_editors.push_back(editor);
    }
    // Qt also cuts text that is already in the editor, so a longer value from the file is
    // shortened to 13 characters here.
    m_editors[kPlantconnectEan]->setMaxLength(13);
    // The password is typed, never shown.
    m_editors[kPassword]->setEchoMode(QLineEdit::Password);
    layout->addWidget(services);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *save = buttons->addButton(u"&Bewaar"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"&Annuleren"_s, QDialogButtonBox::RejectRole);
    save->setDefault(true);
    // The button leads to Save and not straight to accept, so that a refused value or a failed
    // write leaves the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Save(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TAuctionCentreInstallation TInstallationAddressesDialog::Collect() const
{
    TAuctionCentreInstallation values;
    for (int i = 0; i < 7; ++i) {
        values.ediAddresses[i] = m_editors[std::size_t(i)]->text().trimmed();
    }
    values.rheinMaasEdiAddress = m_editors[7]->text().trimmed();
    values.plantconnectImageServiceEan = m_editors[8]->text().trimmed();
    values.plantconnectImageServiceUrl = m_editors[9]->text().trimmed();
    values.floraHollandImageServiceUrl = m_editors[10]->text().trimmed();
    values.plantionImageServiceUrl = m_editors[11]->text().trimmed();
    values.plantionImageServiceUser = m_editors[12]->text().trimmed();
    // The password is taken as typed, since a space at either end may belong to it; the other
    // values are trimmed.
    values.plantionImageServicePassword = m_editors[13]->text();
    return values;
}

bool TInstallationAddressesDialog::Save()
{
    const TAuctionCentreInstallation values = Collect();
    // The checks come before the write, so a refused value leaves the settings file as it was.
    const QStringList invalid = InvalidInstallationMailboxes(values);
    if (!invalid.isEmpty()) {
        ShowGlyphMessage(3, u"Het opgegeven e-mail adres is ongeldig bij: "_s + invalid.join(u", "_s), {}, 0);
        return false;
    }
    // Empty is allowed. A wrong code also puts the cursor back in its editor.
    if (!values.plantconnectImageServiceEan.isEmpty() && !IsEan(values.plantconnectImageServiceEan)) {
        ShowGlyphMessage(3, u"De EAN-code van Plantconnect moet uit 13 cijfers bestaan."_s, {}, 0);
        m_editors[kPlantconnectEan]->setFocus();
        return false;
    }
    QString error;
    if (!WriteAuctionCentreInstallation(m_settingsFile, values, error)) {
        ShowGlyphMessage(3, error, {}, 0);
        return false;
    }
    // Reached only after a successful write, so an accepted dialog means that the file holds these
    // values.
    accept();
    return true;
}
