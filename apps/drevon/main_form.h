#pragma once

// The window of the number client, "Ophalen briefnummers": the answer of
// the service and the dial-up log above, the settings below, the buttons
// "Haal briefnummers" and "Bewaar instellingen". Started with "RUN" it
// fetches once when it is first shown and closes.

#include "apps/drevon/drevon_client.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace drevon {

class TMainform : public QWidget {
public:
    TMainform(QString settingsFile, TRunFlags flags);

    // Reads the settings into the window; false (after the message) when
    // required settings are missing: the program then ends.
    bool Initialise();
    // The first showing: in RunMode the fetch, then the window closes.
    void FormActivate();
    void Bttn_OphalenClick();
    void btnSaveClick();
    // 1 reads the settings into the edits, 2 writes the edits.
    bool LoadSaveSettings(int mode);

private:
    void CallNumberService();
    // A message; in RunMode it closes by itself, so that no run waits for a
    // user who is not there.
    void ShowMessage(bool error, const QString &text);

    TDrevonClient m_client;
    TRunFlags m_flags;
    QPlainTextEdit *Memo = nullptr;
    QPlainTextEdit *mmoLog = nullptr;
    QLineEdit *edt_Kwkr = nullptr;
    QLineEdit *edt_aant = nullptr;
    QLineEdit *edt_swl = nullptr;
    QLineEdit *edt_pw = nullptr;
    QLineEdit *edt_Doelfile = nullptr;
    QLineEdit *Edt_Logfile = nullptr;
    QLineEdit *edt_Port = nullptr;
    QLineEdit *edt_Service = nullptr;
    QLineEdit *edt_ras_entry = nullptr;
    QLineEdit *edt_ras_username = nullptr;
    QLineEdit *edt_ras_password = nullptr;
    QCheckBox *chk_Test = nullptr;
    QCheckBox *chk_modem = nullptr;
    QLabel *lblAdresWebservice = nullptr;
    QPushButton *Bttn_Ophalen = nullptr;
    QPushButton *btnSave = nullptr;
    bool m_activated = false;
};

} // namespace drevon
