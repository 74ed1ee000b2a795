#pragma once

// TAlgWrkr: the base of every worker. A worker lives in one TAlgChldVen
// (child_window.h), builds all controls on it, opens its own tables, and
// talks to the window that asked for it (Maker) and to the helper windows it
// opened (Helper, Handlanger, Bzgven).
//
// Ownership. The worker is a Qt child of its window and is freed by it
// (TAlgChldVen::FormDestroy); its destructor closes the tables of its own
// table list. The controls belong to the window and are freed after the
// worker, so a destructor must not touch them.
//
// References to other windows are QPointers: a window that was freed reads as
// none. A window that closed but is not yet deleted is still no helper:
// IsOwnHelper checks it before every use, as every caller must.
//
// Opening a window (the protocol every opener follows; OpenWorkerWindow below
// does steps 1 to 4): create a TAlgChldVen owned by the main window (a worker
// uses its own Eignr); construct the worker class with that window; store the
// worker in the window's Werker (a worker with a FinishBuilding step then
// runs it); keep the window only when
// IsChildFormOf(Eignr, window) still holds, since a constructor that fails
// closes its window. Results go back to Maker: search-type windows call the
// maker worker's ReceiveChoice, record and browse windows their callback.
//
// Window thread only.

#include "core/tables/table_list.h"
#include "windows/ui/child_window.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

class QLabel;
class QTextEdit;
class QPushButton;
class QToolButton;
class QWidget;
class RepButton;
class TAlgChldVen;
class TDbfTb;
class TEscBtn;
class TMutPanel;

class TAlgWrkr : public QObject {
    Q_OBJECT

public:
    // Builds the status line, the button bar, the wait memo, the work panel
    // and the Esc button on the window, creates the own table list and sets
    // the rights letter to "W". Venster = owner, Eignr = the owner's owner.
    explicit TAlgWrkr(TAlgChldVen *owner);
    ~TAlgWrkr() override;

    TAlgWrkr(const TAlgWrkr &) = delete;
    TAlgWrkr &operator=(const TAlgWrkr &) = delete;

    // --- The published references ------------------------------------------------
    // The owner of the window, normally the main window; dialogs are placed
    // and sized within its client area.
    QPointer<QWidget> Eignr;
    // The window that asked for this one and receives its result: a worker's
    // window, the main window, or none when the result no longer matters.
    QPointer<QWidget> Maker;
    // This worker's own window.
    QPointer<TAlgChldVen> Venster;
    // Helper windows this worker opened (search, choice, memo editor, record
    // window), a second one, and a busy window.
    QPointer<TAlgChldVen> Helper;
    QPointer<TAlgChldVen> Handlanger;
    QPointer<TAlgChldVen> Bzgven;

    // --- Virtual operations ------------------------------------------------------
    // Shows the window's clipboard menu and wires it to ClipboardCommand.
    virtual void InitMenu();
    // The result of a search-type helper window: the helper window, the table
    // positioned on the chosen record (none for a plain choice list), the tag
    // the requester gave, the chosen key text and the requested field text.
    virtual void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                               const QString &fieldText);
    // Prints what the window shows; the base only beeps.
    virtual void Print(const QString &caption, int kind);
    // Command 1 cut, 2 copy, 3 paste, 4 search. With execute false: whether
    // the command is available now; with execute true: performs it.
    virtual bool ClipboardCommand(int command, bool execute);
    // Closes Helper while it is this worker's live helper.
    virtual void CloseHelper();
    // Closes Handlanger while it is this worker's own helper (a search-type
    // worker there closes its own helper first); clears Handlanger always.
    virtual void CloseHandlanger();
    // True for the search-type workers, whose helpers CloseHandlanger closes
    // first.
    virtual bool IsSearchWorker() const { return false; }

    // --- Non-virtual operations --------------------------------------------------
    // Closes the tables of the own list and opens the given ones into it;
    // true when all opened.
    bool OpenTables(const std::vector<TTableSpec> &tables);
    // Remembers the window's current position and makes it an MDI child of
    // the main window (Eignr).
    void ShowAsMdiChild();

    // Bottom-bar buttons on parent, owned by window, at (left, 0) for push
    // buttons and (left, 2) for speed buttons; left grows by width. Hidden,
    // no tab stop, the parent's font; push-button captions wrap.
    static QPushButton *AddButton(QWidget *window, QWidget *parent, const QString &caption, int width,
                                  int height, int &left);
    static QToolButton *AddSpeedButton(QWidget *window, QWidget *parent, const QString &caption, int width,
                                       int height, int &left);
    static RepButton *AddRepeatButton(QWidget *window, QWidget *parent, const QString &caption, int width,
                                      int height, int &left);

    // Where a helper window of this worker opens: a screen point in the
    // owner's client area (the MDI area's viewport when the owner has one).
    QPoint OwnerClientPoint(QPoint screenPoint) const;
    // One text line of the worker's window (its font's height and a margin):
    // helpers open that far below the point that asked for them.
    int HelperLineHeight() const;
    // Closes Helper while it is this worker's live helper, its own helper
    // first; the helper's worker is told its changes are dropped, so it does
    // not ask whether to keep them: the user went back to this window.
    // Clears Helper always.
    void CloseHelperDroppingChanges();

    // True when ref still belongs to the owner (IsChildFormOf(Eignr, ref)),
    // carries a worker and that worker's Maker is this worker's window.
    bool IsOwnHelper(const QPointer<TAlgChldVen> &ref) const;
    // True when Maker is a window that carries a worker.
    bool MakerIsWorkerWindow() const;
    // The worker of Maker when MakerIsWorkerWindow holds; else none.
    TAlgWrkr *MakerWorker() const;

    // --- State ---------------------------------------------------------------------
    quint16 KindWord() const { return m_kind; }
    void SetKindWord(quint16 kind) { m_kind = kind; }
    int RowHeight() const { return m_rowHeight; }
    // "W" change, blank no right, any other letter read only.
    const QString &RightsLetter() const { return m_rightsLetter; }
    bool MayChange() const { return m_rightsLetter == QLatin1String("W"); }
    bool HasNoRights() const { return m_rightsLetter.trimmed().isEmpty(); }
    bool Changed() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    TDbList &Tables() const { return *m_tables; }

    QTextEdit *WaitMemo() const { return m_waitMemo; }
    TMutPanel *WorkPanel() const { return m_workPanel; }
    QWidget *ButtonBar() const { return m_buttonBar; }
    QLabel *StatusLine() const { return m_statusLine; }
    TEscBtn *EscButton() const { return m_escButton; }

    // The refusal of record and browse workers for a user without rights on
    // the table: "Geen Rechten voor de gegevens in dit bestand (" + table + ")".
    static QString NoRightsMessage(const QString &tableName);
    // Takes the user's right for the table (TableRights) as the rights
    // letter; with no right shows NoRightsMessage in the message window for
    // 5 seconds and answers false (the caller then closes its window).
    bool CheckTableRights(const QString &tableName);

    // Hides the wait memo and shows the work panel.
    void ShowWorkPanel();

protected:
    // Set by a descendant that wants the clipboard menu when its window shows.
    bool m_clipboardMenu = false;
    // Set while a save started from the save button runs.
    bool m_saveButtonActive = false;
    QTextEdit *m_waitMemo = nullptr;
    TMutPanel *m_workPanel = nullptr;
    QWidget *m_buttonBar = nullptr;
    QLabel *m_statusLine = nullptr;
    // Filled by descendants (the record worker's navigation panel).
    QWidget *m_sparePanel = nullptr;
    TEscBtn *m_escButton = nullptr;
    // Filled by descendants ("Bewaar", "Verwijder"; "Vorige", "Volgende").
    QPushButton *m_button1 = nullptr;
    QPushButton *m_button2 = nullptr;
    RepButton *m_repeatButton1 = nullptr;
    RepButton *m_repeatButton2 = nullptr;
    QString m_rightsLetter;
    std::unique_ptr<TDbList> m_tables;
    bool m_changed = false;
    quint16 m_kind = 0;
    int m_rowHeight = 0;
};

// True when the window is still there for owner: not freed, not closing, and
// owned by it (directly or as its MDI child).
bool IsLiveWindowOf(QWidget *owner, const QPointer<TAlgChldVen> &window);

// Steps 1 to 4 of the opening protocol: a new TAlgChldVen owned by owner, the
// worker W built on it with args, stored in Werker. Answers the window, or
// none when the worker's constructor closed it. An exception from the
// constructor frees the window and passes on.
template <class W, class... Args>
TAlgChldVen *OpenWorkerWindow(QWidget *owner, Args &&...args);

// The find-again rule for windows that may exist once: the MDI children of
// owner from the last to the first, the first TAlgChldVen whose worker is of
// the class (or a descendant: matches answers that), whose Maker is owner
// and, when matchKind, whose kind word is kind. A child whose worker is
// missing sets uncertain and is skipped.
TAlgChldVen *FindChildWindow(QWidget *owner, const std::function<bool(const TAlgWrkr *)> &matches, quint16 kind,
                             bool matchKind, bool *uncertain = nullptr);
template <class W>
TAlgChldVen *FindChildWindow(QWidget *owner, quint16 kind, bool matchKind, bool *uncertain = nullptr)
{
    return FindChildWindow(
        owner, [](const TAlgWrkr *worker) { return dynamic_cast<const W *>(worker) != nullptr; }, kind, matchKind,
        uncertain);
}
// Restores a minimised window and brings it to the front (activates it in
// its MDI area).
void BringChildWindowToFront(TAlgChldVen *window);

template <class W, class... Args>
TAlgChldVen *OpenWorkerWindow(QWidget *owner, Args &&...args)
{
    auto *window = new TAlgChldVen(owner);
    QPointer<TAlgChldVen> guard(window);
    W *worker = nullptr;
    try {
        worker = new W(window, std::forward<Args>(args)...);
    } catch (...) {
        delete guard.data();
        throw;
    }
    if (!guard)
        return nullptr;
    if (!guard->Werker)
        guard->Werker = worker;
    // A worker that builds in two steps (TTableBrowse) finishes once the
    // whole object exists, so that its descendant's virtual steps run.
    if constexpr (requires(W &w) { w.FinishBuilding(); }) {
        try {
            worker->FinishBuilding();
        } catch (...) {
            delete guard.data();
            throw;
        }
        if (!guard)
            return nullptr;
    }
    // A grid whose constructor failed has asked for its close, which comes
    // with the next turn of the event loop: the window is as good as gone.
    if constexpr (requires(const W &w) { w.CloseRequested(); }) {
        if (worker->CloseRequested())
            return nullptr;
    }
    return IsLiveWindowOf(owner, guard) ? guard.data() : nullptr;
}
