#pragma once

// The on-screen keyboard ("Toetsenbord") for touch screens: 45 keys that
// type into the text field edtText as key events, so the text grows at its
// end as if typed. "bs" removes the last character, "enter" closes the
// dialog with OK; the caller reads edtText. The title bar shows the text
// typed so far.
//
// Keys: Q to P, A to L, Z to M, a wide space bar, 7 8 9, 4 5 6, 1 2 3, 0,
// ".", ",", "/", "*", "-", "+", "bs" (cxButton37) and "enter".
//
// Window thread only.

#include "dataforms/ui/task_dialog_xp.h"

#include <QList>

class QLineEdit;

class TdlgKeyboard : public TTaskDialogXP {
    Q_OBJECT
public:
    explicit TdlgKeyboard(QWidget *parent = nullptr);

    QLineEdit *edtText = nullptr;
    // cxButton1 to cxButton45, in the order above with "bs" 37th.
    QList<QPushButton *> Keys;
    // The key with the caption ("bs", "enter", " " for the space bar).
    QPushButton *Key(const QString &caption) const;

    void cxButtonClick(QPushButton *key);
    void cxButton37Click();
    void edtTextPropertiesChange();
};
