#pragma once

// TIBSWindow: the window of the web-shop exchange. It shows the page the
// shop answered on its refresh and offers "Sluiten"; the exchange itself
// (TIBSFrm of ibs_exchange.h) reports its steps into the main window's
// status panels and progress bar while it runs in here.
//
// The main window makes one for every exchange (ShowIbsRefresh): shown when
// the user started the session, kept hidden behind the main window after a
// session that the schedule started. Window thread only.

#include "apps/zunocomm/ibs_exchange.h"

#include <QDialog>

class QPushButton;
class QTextBrowser;

class TIBSWindow : public QDialog {
    Q_OBJECT

public:
    TIBSWindow(QWidget *parent, const QString &company, zunocomm::TLogLine log);

    zunocomm::TIBSFrm &Exchange() { return m_exchange; }
    // Sets the progress of the exchange: `progress` plus the page shown
    // here, each followed by a repaint so the grower sees the step.
    void SetProgress(zunocomm::TIbsProgress progress);
    // Inside the work area of the screen of `over`, centred on it.
    void PlaceOver(const QWidget *over);
    // Runs the exchange. While the window is shown it is the one window the
    // user can reach, and its waits let the user's clicks through: closing
    // it ("Sluiten", Esc, the frame) then cancels the transfer in progress
    // (TIBSFrm::Cancel), and the window closes once the exchange has ended.
    zunocomm::TIbsExchangeResult Run();

    QTextBrowser *HTML1() const { return m_page; }
    QPushButton *SluitenButton() const { return m_close; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // True when a close must wait for the exchange (it is cancelled now).
    bool HoldCloseForExchange();

    zunocomm::TIBSFrm m_exchange;
    bool m_closeWhenDone = false;
    QTextBrowser *m_page = nullptr;
    QPushButton *m_close = nullptr;
};
