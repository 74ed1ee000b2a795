#pragma once

// The framework's dialog window: a data form with a coloured title bar
// (pnlTop, with imgLogo at its right), a gradient strip, the content panel
// pnlMain and a bottom bar with "&OK" (default button, answers 1) and
// "&Annuleren" (answers 2, also on Escape).
//
// Descendants put their controls into MainLayout() and may override
// btnOKClick (it closes with OK in the base; an error it raises is reported
// and keeps the dialog open) and EscapePressed (presses Annuleren).
//
// Window thread only.

#include "dataforms/ui/plonix_db_form.h"

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

class TTaskDialogXP : public TPlonixDBForm {
    Q_OBJECT
public:
    explicit TTaskDialogXP(QWidget *parent = nullptr);

    QLabel *pnlTop = nullptr;
    QLabel *imgLogo = nullptr;
    QFrame *pnlGradient = nullptr;
    QFrame *pnlMain = nullptr;
    QFrame *pnlBottom = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // The title bar's caption ("Titel .................." at creation).
    QString Title() const;
    void SetTitle(const QString &title);
    // The layout of pnlMain above the bottom bar.
    QVBoxLayout *MainLayout() const { return m_mainLayout; }
    // The bottom bar's layout; its buttons sit at the right.
    QLayout *BottomLayout() const;

    virtual void btnOKClick();
    virtual void EscapePressed();

private:
    QVBoxLayout *m_mainLayout = nullptr;
};
