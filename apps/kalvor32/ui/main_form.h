#pragma once

// TMainForm: Kalvor32's main window, an MDI frame.
//
// Startup runs once: single instance by the program's title, the tool's
// table registry and edit classes, the station number from "statnr", the
// settings file Kalvor32.INI (kalvor_settings.h) and the definitions
// directory it names; a failure there ends the program. The menu starts
// every window and table operation of the tool; a folder dropped on the
// window is opened as definitions directory when it holds DBFS.DBF.
//
// The definitions directory is DataDirectory; its dictionary is
// TheDictionaryTable, open from start to close (core/tables/dictionary.h).
// Switching directory closes it and opens the other one.
//
// File dialogs and the repair's source-and-target dialog go through the
// replaceable ChooseFile and ChooseRepairFiles, so tests answer them.
// Messages go through the interaction service. Window thread only.

#include "apps/kalvor32/kalvor_settings.h"
#include "apps/kalvor32/ui/file_choice.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class TAlgChldVen;
class TAlgWrkr;
class TInfoVen;

namespace plonix::os {
class InstanceRegistration;
}

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // False when the program is to end (another instance runs, or no
    // dictionary could be opened).
    bool Startup();
    // A definitions directory named on the command line ("--data DIR", as
    // the main program starts the tool on its data directory): Startup opens
    // it in the place of the one the INI file names.
    QString StartDirectory;
    // True when a dictionary is open afterwards.
    bool OpenDefinitionsDirectory(bool addToHistory, bool rereadDirectoryKinds, const QString &directory);

    // The first item only: an existing file gives its folder, an existing
    // folder itself.
    void DropFolders(const QStringList &paths);

    // The open child window of the worker class made by this window (and of
    // the kind, when compareKind); none when there is none.
    template <class W> TAlgChldVen *FindWorkWindow(quint16 kind, bool compareKind) const;
    // Opens a worker window as the menu does: found again when `reuse`, else
    // a new window whose caption is the item's menu path.
    template <class W, class Make>
    TAlgChldVen *OpenWorkWindow(QAction *item, bool reuse, quint16 kind, bool compareKind, Make make);

    // ---- the menu's handlers ----
    void GebruiktePrinters1Click();
    void Lettertype1Click();
    void ZoekVenletter1Click();
    void Afsluiten1Click();
    void LeesProgsIniClick();
    void DbfsDir1Click();
    void BestDirs1Click();
    void SchryfProgsIniClick();
    void N11Click(int entry);
    void DBFgeg1Click();
    void OperationsClick(QAction *item, int code, bool newEachTime);
    void UitvoerenSelectieClick(QAction *item);
    void MaakGwzBestandenClick();
    void MaakAlleBestandenClick();
    void HerIndAlleBestandenClick();
    void RepareerBestand1Click();
    void Info1Click();
    void Trapsgewijs1Click();

    // ---- replaceable dialogs ----
    // The chosen file, empty when cancelled.
    std::function<QString(const TFileRequest &request)> ChooseFile;
    // The source and target of a repair; false when cancelled.
    std::function<bool(QString &source, QString &target)> ChooseRepairFiles;

    // ---- state, for the tests and the windows ----
    const QStringList &History() const { return m_settings.history; }
    QString Title() const { return m_title; }
    QMdiArea *MdiArea() const { return m_mdi; }
    QProgressBar *ProgressBar1() const { return m_progress; }
    // The action of a menu item by its caption (menu path "Bestanden/Repareer
    // Bestand" where captions repeat); none when absent.
    QAction *ActionNamed(const QString &caption) const;
    QMenu *HistoryMenu() const { return m_directoryMenu; }
    // Set when a settings dialog left no dictionary: the program ends.
    bool Terminated() const { return m_terminated; }

protected:
    void closeEvent(QCloseEvent *event) override;
    // At the first show the frame is moved (and, when larger, shrunk) into
    // the work area of its screen: the window's own size and a stored place
    // are kept where they fit.
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void BuildMenu();
    QAction *AddItem(
        QMenu *menu, const QString &caption, const QKeySequence &shortcut, const std::function<void()> &handler);
    void ShowHistory();
    void ApplyWindowFont();
    bool ChooseFont(std::optional<TFontDescription> &font);
    void Terminate();
    QString IniChoice(bool save);
    bool CloseOwnedWindows();
    void WriteSettings();

    TKalvorSettings m_settings;
    QString m_iniPath;
    QString m_title;
    QMdiArea *m_mdi = nullptr;
    QLabel *m_progressLabel = nullptr;
    QProgressBar *m_progress = nullptr;
    QMenu *m_directoryMenu = nullptr;
    std::array<QAction *, kHistoryEntries> m_historyItems {};
    std::unique_ptr<plonix::os::InstanceRegistration> m_registration;
    QPointer<TInfoVen> m_about;
    bool m_started = false;
    bool m_terminated = false;
    bool m_placed = false;
};

// The program block: the application, the main window, the shared dialogs
// and the about box; the message loop only when Startup succeeds.
int RunKalvor32(int argc, char **argv);

// The rows of the search and choice windows (the table list of the table
// operations among them) as the main program shows them: white rows, the
// current one in the highlight colour. Without it the current row is the
// only white one, and every other row looks chosen.
void ApplyKalvorSearchColours();

// ---- templates ----

#include "core/message_windows.h"
#include "core/ui/window_helpers.h"
#include "windows/ui/worker.h"

template <class W> TAlgChldVen *TMainForm::FindWorkWindow(quint16 kind, bool compareKind) const
{
    return FindChildWindow<W>(const_cast<TMainForm *>(this), kind, compareKind);
}

template <class W, class Make>
TAlgChldVen *TMainForm::OpenWorkWindow(QAction *item, bool reuse, quint16 kind, bool compareKind, Make make)
{
    bool uncertain = false;
    if (reuse) {
        if (TAlgChldVen *open = FindChildWindow<W>(this, kind, compareKind, &uncertain)) {
            BringChildWindowToFront(open);
            return open;
        }
        if (uncertain)
            return nullptr;
    }
    const QString caption = BuildWindowCaption(item, 3, nullptr);
    try {
        return make(caption);
    } catch (const std::exception &) {
        ShowGlyphMessage(3, QStringLiteral("Nieuw Venster kon Niet gemaakt worden"), QStringList(), 5);
    }
    return nullptr;
}
