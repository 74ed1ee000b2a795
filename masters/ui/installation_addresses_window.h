#pragma once

// TInstallationAddressesDialog ("Installatie-adressen"): the addresses of
// the installation that the auction-centre conversions write into the
// auction centres (masters/installation_addresses.h): the EDI mailboxes of
// the seven centres and of Rhein Maas, the image services and Plantion's
// account. The password is typed masked and never shown. "Bewaar" checks
// the mailboxes (empty or a valid e-mail address) and the Plantconnect
// EAN/GLN (empty or 13 digits), writes the settings file and closes; a
// failure is told in Dutch and the dialog stays.
//
// Window thread only; opened modally by the main window.

#include "masters/auction_centres.h"

#include <QDialog>
#include <QString>

#include <vector>

class QLineEdit;

class TInstallationAddressesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TInstallationAddressesDialog(QWidget *parent, const QString &settingsFile);

    // The editors in the order shown: the eight mailboxes, then Plantconnect
    // EAN/GLN and address, FloraHolland's address, Plantion's address, user
    // and password.
    QLineEdit *Editor(int index) const { return m_editors.at(std::size_t(index)); }
    int EditorCount() const { return int(m_editors.size()); }

    // "Bewaar": true when the values were written (the dialog is accepted).
    bool Save();

    static constexpr int kPlantconnectEan = 8;
    static constexpr int kPassword = 13;

private:
    TAuctionCentreInstallation Collect() const;

    QString m_settingsFile;
    std::vector<QLineEdit *> m_editors;
};
