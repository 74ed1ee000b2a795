#pragma once

// The memo window: free texts of a record (remarks, notes) edited in a small
// MDI child of their own. TAlgMmo holds what does not depend on where the
// text lives (layout, keys, search, clipboard, the leaving rules); TStdMmo
// loads the text from field 2 of the record with the key of a table and
// stores it back under the same key.
//
// A changed text is never dropped without a question: Esc, the window's
// close button and any close from outside (the record window that opened it,
// the program closing) ask "Wilt U Wijzigingen Bewaren ?" (TMemoLeaving,
// windows/memo_store.h).
//
// Modes (the kind word): 1 read only with word wrap, 2 editable with word
// wrap, 3 or more editable without word wrap; the editor accepts modes above
// 10 as mode - 10 with two more columns and a vertical scroll bar.
//
// Window thread only.

#include "core/globals.h"
#include "windows/memo_store.h"
#include "windows/memo_text.h"
#include "windows/ui/worker.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <span>

class QCheckBox;

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class TMutMmo;

class TAlgMmo : public TAlgWrkr {
    Q_OBJECT
public:
    explicit TAlgMmo(TAlgChldVen *owner);
    ~TAlgMmo() override;

    // Places the window for lines and columns of text near (left, top) of
    // the owner's client area (negative: where it is) and sets the mode.
    bool Initialise(QWidget *maker, int top, int left, int lines, int columns, const QString &caption, int mode);

    // Selects the next occurrence (see MemoFindText); true when found.
    bool FindText(const QString &text, bool matchCase, int startAt);
    // The find dialog at the window's client origin.
    void ShowFindDialog();
    // Takes the find dialog's text and match-case choice and searches on,
    // asking to go on from the start when the end was reached.
    virtual void FindNext();
    void UpdatePosition();

    void InitMenu() override;
    bool ClipboardCommand(int command, bool execute) override;

    virtual bool FormCloseQuery();
    virtual void Cancel();
    virtual void Save();
    // Stores the text where it lives; the base keeps nothing.
    virtual bool StoreText();
    virtual bool MemoKeyDown(QKeyEvent *event);

    TMutMmo *Memo() const { return m_memo; }
    QPushButton *SaveButton() const { return m_saveButton; }
    QLabel *PositionPanel() const { return m_positionPanel; }
    QDialog *FindDialog() const { return m_findDialog; }
    QLineEdit *FindTextEdit() const { return m_findEdit; }
    QCheckBox *FindMatchCase() const { return m_findMatchCase; }
    bool Editable() const { return m_editable; }
    int Mode() const { return KindWord(); }
    bool Modified() const;

protected:
    virtual void BuildControls();
    virtual void WireEvents();
    // Closes the window once the leaving rules allowed it.
    void CloseWindow();

    TMutMmo *m_memo = nullptr;
    QPushButton *m_saveButton = nullptr;
    QLabel *m_positionPanel = nullptr;
    QPointer<QDialog> m_findDialog;
    QLineEdit *m_findEdit = nullptr;
    QCheckBox *m_findMatchCase = nullptr;
    TMemoLeaving m_leaving;
    ColourQuad m_calledWindowColours;
    int m_charWidthK = 0;
    int m_lineHeight = 0;
    bool m_editable = true;
    int m_tableId = 0;
};

class TStdMmo : public TAlgMmo {
    Q_OBJECT
public:
    // Closes the window when the text cannot be loaded (all key values
    // blank, the table not opened).
    TStdMmo(TAlgChldVen *owner, QWidget *maker, int top, int left, int lines, int columns, const QString &caption,
            int tableId, std::span<const QString> keyValues, const TKeyFields &keyFields, int mode);

    bool LoadText(int tableId, std::span<const QString> keyValues, const TKeyFields &keyFields);
    bool StoreText() override;
    const TMemoStore &Store() const { return m_store; }

private:
    TMemoStore m_store;
};
