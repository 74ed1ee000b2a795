#pragma once

// TfrmPostbusControleren: "Postbus controleren", a look into the POP3 box
// of one account without fetching anything (TMailboxInspection does the
// work): the list by headers, sorted by a click on a column title, marks,
// and the deletion of the marked messages. Errors of the server show in the
// error box; the window stays usable. The talk with the server runs on a
// thread of its own (an answer may take 20 s): the window keeps painting
// and shows "Bericht n van m" while it lists, and takes no command until
// the server's work is done. Window thread only.

#include "apps/plonixedi/mailbox_inspection.h"
#include "apps/plonixedi/settings_database.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTableWidget>

#include <functional>
#include <vector>

namespace plonix::edimail {

class TfrmPostbusControleren : public QDialog {
    Q_OBJECT
public:
    TfrmPostbusControleren(plonix::firebird::Transaction &transaction, QWidget *parent = nullptr);

    QAction *aConnect = nullptr;
    QAction *aDisconnect = nullptr;
    QAction *aMark = nullptr;
    QAction *aMarkAll = nullptr;
    QAction *aDelete = nullptr;
    QAction *aRefresh = nullptr;

    QComboBox *Accounts() const { return m_accounts; }
    QTableWidget *Grid() const { return m_grid; }
    QString PanelText(int panel) const { return m_panels[panel - 1]->text(); }
    TMailboxInspection &Inspection() { return m_inspection; }

    // The colour of a priority's arrow; invalid for normal (no arrow).
    static QColor PriorityColor(int priority);

    // The message of a grid row (rows move when sorted); -1 for none.
    int MessageIndexOfRow(int row) const;

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CheckMailExecute();
    void DisconnectExecute();
    void DeleteAllMarkedExecute();
    void ShowRows();
    void ShowCounts();
    void SetConnected(bool connected);
    void UpdateActions();
    void AccountChosen();
    void SetMark(int row, bool on);
    // Runs the inspection's work off the window thread and waits for it,
    // the window's events going on meanwhile; rethrows its EPop3Error.
    void RunOffWindowThread(const std::function<void()> &work);
    const TAccount *ChosenAccount() const;

    std::vector<TAccount> m_accountRows;
    TMailboxInspection m_inspection;
    QString m_lastAccount;
    bool m_connected = false;
    bool m_busy = false;
    QComboBox *m_accounts = nullptr;
    QTableWidget *m_grid = nullptr;
    QLabel *m_panels[3] = {};
};

}  // namespace plonix::edimail
