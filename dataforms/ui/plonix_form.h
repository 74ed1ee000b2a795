#pragma once

// The root of every newer window: per-user window settings, the font size
// of the process, the framework's keys and its settings actions.
//
// A TPlonixForm carries a TPlonixFormSaver ("PlonixFormSaver", on the system
// database's shared connection) whose item list descendants fill. Shown, it
// loads the user's settings (with the window's place, size and state for a
// named user other than SYSDBA); closed, it saves them and a window that is
// not modal deletes itself.
//
// On a screen of 256 colours or fewer every grid of the window takes the
// few-colour look at each show (ApplyFewColourStyles, style_sheets.h).
//
// Keys, seen before the focused control: F12 closes the window (a modal one
// answers 2, cancel); F2 in the text of a drop-down opens the drop-down; "."
// in a grid cell of a float column types the locale's decimal separator;
// Escape does nothing (no window of this family binds it). The actions below
// work while the focus is anywhere inside the window, also in a window
// placed inside another one.
//
// Errors of the settings store while showing or closing are reported in the
// framework's message box (type 1); the window stays as it was.
//
// Window thread only.

#include "dataforms/form_saver.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QStandardItemModel;

class TPlonixForm : public QDialog {
    Q_OBJECT
    Q_CLASSINFO("TCustomForm", "true")
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(TWindowState WindowState READ WindowState WRITE SetWindowState)
    Q_PROPERTY(int Tag MEMBER m_tag)

public:
    enum TWindowState { wsNormal, wsMinimized, wsMaximized };
    Q_ENUM(TWindowState)

    // The modal results of the framework's windows.
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;
    static constexpr int mrYes = 6;
    static constexpr int mrNo = 7;

    explicit TPlonixForm(QWidget *parent = nullptr);
    ~TPlonixForm() override;

    TPlonixFormSaver *PlonixFormSaver() const { return m_saver; }

    QAction *aToggleDesignmode = nullptr;
    QAction *aLoadFromDefault = nullptr;
    QAction *aSaveAsDefault = nullptr;
    QAction *aToonFunctietoetsen = nullptr;
    QAction *aEditComponent = nullptr;
    QAction *aVergrootFont = nullptr;
    QAction *aVerkleinFont = nullptr;

    bool DesignMode() const { return m_designMode; }
    virtual void SetDesignMode(bool on);
    virtual QString Translate(const QString &section, const QString &key, const QString &defaultText) const;
    virtual void FormNotify(QObject *form, int code);
    virtual void SetFontSize(int size);

    // The outer frame's place, as the window is moved.
    int Left() const { return pos().x(); }
    int Top() const { return pos().y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetLeft(int left) { move(left, Top()); }
    void SetTop(int top) { move(Left(), top); }
    void SetWidth(int w) { resize(w, height()); }
    void SetHeight(int h) { resize(width(), h); }
    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);

    // Text of an action's Tag: 1 marks the settings actions that the
    // function-key list leaves out.
    static int ActionTag(const QAction *action);
    static void SetActionTag(QAction *action, int tag);

    // The function-key list (columns Toets, Caption, Hint), built once.
    QStandardItemModel *FunctionKeys();

    // Handlers of the actions, callable directly.
    void aToggleDesignmodeExecute();
    void aLoadFromDefaultExecute();
    void aSaveAsDefaultExecute();
    void aToonFunctietoetsenExecute();
    void aEditComponentExecute();
    void aVergrootFontExecute();
    void aVerkleinFontExecute();

    // Shows the function-key list; a grid window replaces the plain one
    // through SetFunctionKeyWindow.
    using TFunctionKeyWindow = std::function<void(TPlonixForm *owner, QStandardItemModel *keys)>;
    static void SetFunctionKeyWindow(TFunctionKeyWindow window);

    // How errors of the settings store are reported (tests replace it).
    using TErrorReporter = std::function<void(const QString &text)>;
    static void SetErrorReporter(TErrorReporter reporter);
    // Reports an error as the framework reports the errors of its actions:
    // through the error reporter, else in the message box (type 1).
    static void ReportError(const std::exception &error);
    // Runs the work of an action or event: EAbort ends it silently, any
    // other error is reported. False when it ended by an error.
    static bool RunReported(const std::function<void()> &work);

    void done(int result) override;
    void reject() override;

protected:
    // Called at the end of every show, for descendants.
    virtual void AfterShow();
    // Asked when the window closes, after its settings were stored; false
    // keeps the window open (a later close stores them again).
    virtual bool CanCloseAfterSave() { return true; }
    // Esc closes the window as its close key F12 does, unless the window has a
    // rule of its own for Esc (the message box binds it to nothing).
    virtual bool EscapeCloses() const { return true; }
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();
    void FormClose();
    void AddPositionItems();
    bool HandlePreviewKey(QObject *watched, QKeyEvent *event);
    void CloseByKey();
    QAction *MakeAction(const QString &name, const QString &caption, const QKeySequence &shortcut, int tag,
                        void (TPlonixForm::*handler)());
    void Report(const std::exception &error);

    TPlonixFormSaver *m_saver = nullptr;
    QStandardItemModel *m_functionKeys = nullptr;
    bool m_designMode = false;
    bool m_closing = false;
    bool m_closeApproved = false;
    int m_tag = 0;
};

// For tests: the screen's colour count as the windows see it (0 gives back
// the measured one), so the look of a screen of 256 colours can be shown on
// any screen.
class TPlonixFormInternal {
public:
    static void SetScreenColourCount(double count);
};
