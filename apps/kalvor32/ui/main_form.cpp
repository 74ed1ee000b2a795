/*
 * Runs the table tool's main window from program start to closing. RunKalvor32 prepares the
 * globals, the message service and the dialogs, lets Startup read the settings and open a
 * dictionary, and then enters the event loop. Menu, history, INI file and dropped folders all
 * change directory through OpenDefinitionsDirectory, which keeps DataDirectory and
 * TheDictionaryTable in step. Menu items open worker windows or run a TDbfsMkr under a busy scope.
 * Closing first asks the owned windows, then writes the settings, and only then releases the
 * dictionary and the instance registration.
 */
#include "apps/kalvor32/ui/main_form.h"

#include "apps/kalvor32/kalvor_tables.h"
#include "apps/kalvor32/ui/definition_editor.h"
#include "apps/kalvor32/ui/find_layouts_report.h"
#include "apps/kalvor32/ui/layout_printers.h"
#include "apps/kalvor32/ui/layout_record_editors.h"
#include "apps/kalvor32/ui/operations_dialog.h"
#include "apps/kalvor32/ui/selection_definition_window.h"
#include "apps/kalvor32/ui/source_target_dialog.h"
#include "apps/kalvor32/ui/table_grid.h"
#include "apps/shell/program_icon.h"
#include "apps/shell/qt_texts.h"
#include "core/about_info.h"
#include "core/background_interaction.h"
#include "core/colour.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_routing.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "core/table_maker.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/ui/about_window.h"
#include "core/ui/qt_interaction.h"
#include "core/ui/standard_dialogs.h"
#include "core/ui/ui_support.h"
#include "core/ui/window_helpers.h"
#include "masters/ui/printers_per_job_window.h"
#include "platform/os/paths.h"
#include "platform/os/same_directory.h"
#include "platform/os/single_instance.h"
#include "apps/kalvor32/ui/busy_scope.h"
#include "windows/ui/listing_busy.h"
#include "windows/ui/child_window.h"
#include "windows/window_colours.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QScopeGuard>
#include <QStatusBar>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kDictionaryFile = u"DBFS.DBF"_s;

// An empty directory is refused before a path is built from it, and the name has to be a file: a
// folder called DBFS.DBF does not count.
bool HoldsDictionary(const QString &directory)
{
    return !directory.isEmpty() && QFileInfo(plonix::os::ResolvePath(directory, kDictionaryFile)).isFile();
}

// An empty path stays empty, since adding the slash would turn "nothing chosen" into the root
// directory. "/data" becomes "/data/", and "/data/" is left alone.
QString WithSlash(const QString &directory)
{
    if (directory.isEmpty() || directory.endsWith(u'/'))
        return directory;
    return directory + u'/';
}

// The progress of a table operation on the main window's progress bar: the
// messages and questions go on to the service that was installed.
class TStatusBarProgress : public TInteraction {
public:
    TStatusBarProgress(QProgressBar *bar, std::unique_ptr<TInteraction> &&inner)
        : m_bar(bar)
        , m_inner(std::move(inner))
    {
    }
    // SetInner and TakeInner exist because the service to pass on to is known only once this
    // object has been installed in its place, and has to be handed back when this object is
    // removed.
    void SetInner(std::unique_ptr<TInteraction> inner) { m_inner = std::move(inner); }
    std::unique_ptr<TInteraction> TakeInner() { return std::move(m_inner); }

    bool IsUnattended() const override { return Inner().IsUnattended(); }
    void ShowMessageWindow(
        const QString &text, const QStringList &details, std::optional<TColor> colour, double seconds) override
    {
        Inner().ShowMessageWindow(text, details, colour, seconds);
    }
    void ShowGlyphWindow(int kind, const QString &text, const QStringList &details, double seconds) override
    {
        Inner().ShowGlyphWindow(kind, text, details, seconds);
    }
    void ShowOkBox(TOkBoxKind kind, const QString &text) override { Inner().ShowOkBox(kind, text); }
    int AskChoice(const TChoiceRequest &request) override { return Inner().AskChoice(request); }

protected:
    void OnProgressStart(const QString &, qint64 total) override
    {
        if (m_bar) {
            // The bar counts in int and the operation in qint64, so a total of 3000000000 is cut
            // to 2147483647. A total of 0 gives the range 0 to 0, which Qt shows as a busy bar
            // without a percentage.
            m_bar->setRange(0, int(std::clamp<qint64>(total, 0, INT_MAX)));
            m_bar->setValue(0);
        }
    }
    void OnProgressStep(qint64 position, qint64 total, const QString &) override
    {
        if (m_bar) {
            // The range is set again with every step, so a total that changes on the way is
            // followed.
            m_bar->setRange(0, int(std::clamp<qint64>(total, 0, INT_MAX)));
            m_bar->setValue(int(std::clamp<qint64>(position, 0, INT_MAX)));
        }
        // The operation keeps the event loop waiting; without this call the bar would not be
        // repainted until the end. Other waiting events are delivered here too, so their handlers
        // run in the middle of the operation.
        QCoreApplication::processEvents();
    }
    void OnProgressFinish() override
    {
        if (m_bar) {
            // Back to the empty bar the constructor made, which also ends a busy bar left by the
            // range 0 to 0.
            m_bar->setRange(0, 100);
            m_bar->setValue(0);
        }
    }

private:
    TInteraction &Inner() const
    {
        // The default service when none was installed before.
        return m_inner ? *m_inner : m_fallback;
    }
    // Becomes null when the bar is destroyed before this object, hence the test before each use.
    QPointer<QProgressBar> m_bar;
    std::unique_ptr<TInteraction> m_inner;
    // Mutable because the const Inner() hands it out as a service that can be changed.
    mutable TBackgroundInteraction m_fallback;
};

} // namespace

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
{
    m_mdi = new QMdiArea(this);
    setCentralWidget(m_mdi);
    setAcceptDrops(true);
    m_progressLabel = new QLabel(u"Voortgang: "_s, this);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    statusBar()->addWidget(m_progressLabel);
    statusBar()->addWidget(m_progress, 1);
    BuildMenu();
    resize(1024, 720);
    // Both choosers are replaceable function members. Their callers treat an empty one like a
    // cancelled dialog.
    ChooseFile = [this](const TFileRequest &request) { return ChooseKalvorFile(this, request); };
    // On cancel it returns false and leaves source and target as they were.
    ChooseRepairFiles = [this](QString &source, QString &target) {
        TDlgBronDoelBestanden dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        source = dialog.SourceFile();
        target = dialog.TargetFile();
        return true;
    };
}

TMainForm::~TMainForm() = default;

// Without a handler the item is left unconnected. BuildMenu uses that for items whose handler
// needs the QAction itself, which exists only after this call.
QAction *TMainForm::AddItem(
    QMenu *menu, const QString &caption, const QKeySequence &shortcut, const std::function<void()> &handler)
{
    QAction *action = menu->addAction(caption);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    if (handler)
        connect(action, &QAction::triggered, this, handler);
    return action;
}

void TMainForm::BuildMenu()
{
    QMenuBar *bar = menuBar();
    QMenu *program = bar->addMenu(u"Programma"_s);
    QMenu *system = program->addMenu(u"Systeem Funkties"_s);
    AddItem(system, u"Gebruikte Printers"_s, {}, [this] { GebruiktePrinters1Click(); });
    AddItem(system, u"Lettertype Muteervenster..."_s, {}, [this] { Lettertype1Click(); });
    AddItem(system, u"Lettertype Zoekvenster..."_s, {}, [this] { ZoekVenletter1Click(); });
    AddItem(program, u"Afsluiten"_s, {}, [this] { Afsluiten1Click(); });

    m_directoryMenu = bar->addMenu(u"Directory's"_s);
    AddItem(m_directoryMenu, u"Lees uit INI - Bestand"_s, {}, [this] { LeesProgsIniClick(); });
    AddItem(m_directoryMenu, u"Definitie Bestand"_s, QKeySequence(u"Ctrl+D"_s), [this] { DbfsDir1Click(); });
    AddItem(m_directoryMenu, u"Bestanden"_s, {}, [this] { BestDirs1Click(); });
    AddItem(m_directoryMenu, u"Schrijf in INI - Bestand"_s, {}, [this] { SchryfProgsIniClick(); });
    m_directoryMenu->addSeparator();
    // The history slots are made once, hidden and without text, and ShowHistory fills them later.
    // Their numbers start at 1 while the array starts at 0: slot 0 calls N11Click(1).
    for (int i = 0; i < kHistoryEntries; ++i) {
        QAction *item = m_directoryMenu->addAction(QString());
        item->setData(i + 1);
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this, i] { N11Click(i + 1); });
        m_historyItems[std::size_t(i)] = item;
    }

    QMenu *tables = bar->addMenu(u"Bestanden"_s);
    AddItem(tables, u"Muteren Bestandsdefinities"_s, QKeySequence(u"Ctrl+M"_s), [this] { DBFgeg1Click(); });
    QMenu *copy = tables->addMenu(u"Kopiëren Bestandsdefinitie"_s);
    // One variable serves all the items that follow. The lambdas capture it by value, so each
    // keeps its own action after the variable has moved on; a capture by reference would dangle
    // once BuildMenu returns.
    QAction *item = nullptr;
    item = AddItem(copy, u"Kopiëren Bestandsdefinitie"_s, {}, {});
    // The number is the operation code for TDoener. The last argument tells whether every click
    // opens a new window (true) or an open one for the same operation is used again (false).
    connect(item, &QAction::triggered, this, [this, item] { OperationsClick(item, 4, false); });
    item = AddItem(copy, u"Aanmaken Bestandsdefinitie van Tabel"_s, {}, {});
    connect(item, &QAction::triggered, this, [this, item] { OperationsClick(item, 8, false); });
    QMenu *create = tables->addMenu(u"Aanmaken Bestanden"_s);
    item = AddItem(create, u"Eén Bestand Aanmaken"_s, QKeySequence(u"Ctrl+A"_s), {});
    connect(item, &QAction::triggered, this, [this, item] { OperationsClick(item, 3, false); });
    AddItem(create, u"Gewijzigde Bestanden Aanmaken"_s, {}, [this] { MaakGwzBestandenClick(); });
    AddItem(create, u"Alle Bestanden Aanmaken"_s, {}, [this] { MaakAlleBestandenClick(); });
    item = AddItem(create, u"Definitie Bestand Aanmaken"_s, {}, {});
    connect(item, &QAction::triggered, this, [this, item] { OperationsClick(item, 5, false); });
    QMenu *reindex = tables->addMenu(u"Herindexeren Bestanden"_s);
    item = AddItem(reindex, u"Bestand Kiezen"_s, QKeySequence(u"Ctrl+H"_s), {});
    connect(item, &QAction::triggered, this, [this, item] { OperationsClick(item, 1, false); });
    AddItem(reindex, u"Alle Bestanden"_s, {}, [this] { HerIndAlleBestandenClick(); });
    item = AddItem(tables, u"Inhoud van Bestanden"_s, QKeySequence(u"Ctrl+I"_s), {});
    connect(item, &QAction::triggered, this, [this, item] { OperationsClick(item, 6, true); });
    AddItem(tables, u"Repareer Bestand"_s, QKeySequence(u"Ctrl+R"_s), [this] { RepareerBestand1Click(); });
    // Selections are edited and run from their definition window (a new
    // edit window each time) and copied from another directory's definitions.
    QMenu *selections = tables->addMenu(u"Selecties uit Bestanden"_s);
    item = AddItem(selections, u"Invoeren / Wijzigen Selectie"_s, {}, {});
    connect(item, &QAction::triggered, this, [this, item] {
        OpenWorkWindow<TSelDefMut>(item, false, quint16(3), true, [&](const QString &caption) {
            return OpenWorkerWindow<TSelDefMut>(
                this, this, 0, 0, TableIdSELDEF, 0, caption, QStringList(), quint16(3), TOnChosen());
        });
    });
    item = AddItem(selections, u"Kopiëren Selectiedefinitie"_s, {}, {});
    connect(item, &QAction::triggered, this, [this, item] { OperationsClick(item, 11, true); });
    item = AddItem(selections, u"Uitvoeren Selectie"_s, {}, {});
    connect(item, &QAction::triggered, this, [this, item] { UitvoerenSelectieClick(item); });
    item = AddItem(tables, u"Verwijderen Lege Records"_s, {}, {});
    connect(item, &QAction::triggered, this, [this, item] { OperationsClick(item, 7, false); });

    // The layout editors open a new window each time; the find in layouts
    // keeps one result window.
    QMenu *layouts = bar->addMenu(u"LayOut's"_s);
    item = AddItem(layouts, u"Formulier LayOut"_s, QKeySequence(u"Ctrl+F"_s), {});
    connect(item, &QAction::triggered, this, [this, item] {
        OpenWorkWindow<TFrmlMut>(item, false, 3, false, [&](const QString &caption) {
            return OpenWorkerWindow<TFrmlMut>(
                this, this, 0, 0, TableIdFORMLR, 0, caption, QStringList(), quint16(3), TOnChosen());
        });
    });
    item = AddItem(layouts, u"Etiket LayOut"_s, QKeySequence(u"Ctrl+E"_s), {});
    connect(item, &QAction::triggered, this, [this, item] {
        OpenWorkWindow<TEtikMut>(item, false, 3, false, [&](const QString &caption) {
            return OpenWorkerWindow<TEtikMut>(
                this, this, 0, 0, TableIdETIKS, 0, caption, QStringList(), quint16(3), TOnChosen());
        });
    });
    item = AddItem(layouts, u"Zoeken in LayOut's"_s, {}, {});
    connect(item, &QAction::triggered, this, [this, item] { OpenFindInLayouts(*this, item); });
    item = AddItem(layouts, u"Uit - Kopieëren LayOut"_s, {}, {});
    connect(item, &QAction::triggered, this, [this, item] { OperationsClick(item, 9, false); });
    item = AddItem(layouts, u"In  - Kopieëren LayOut"_s, {}, {});
    connect(item, &QAction::triggered, this, [this, item] { OperationsClick(item, 10, false); });

    QMenu *windows = bar->addMenu(u"Vensters"_s);
    AddItem(windows, u"Info"_s, {}, [this] { Info1Click(); });
    AddItem(windows, u"Trapsgewijs"_s, {}, [this] { Trapsgewijs1Click(); });
}

// Finds a menu item by its caption, or by a path when the caption occurs more than once.
// "Directory's/Bestanden" finds the item "Bestanden" in the menu "Directory's"; the menu bar's own
// "Bestanden" entry does not match, because it is attached to the bar and not to a QMenu. Returns
// null when nothing matches.
QAction *TMainForm::ActionNamed(const QString &caption) const
{
    // An item's own caption may hold "/" ("Invoeren / Wijzigen Selectie"):
    // the whole text is tried as the item first, then what precedes the
    // item's caption as the menu path, ending in its parent menu's title.
    const QList<QAction *> actions = findChildren<QAction *>();
    for (QAction *action : actions) {
        const QString text = action->text();
        // Separators and unfilled history slots have no text; they would otherwise match any
        // caption that ends in "/".
        if (text.isEmpty())
            continue;
        if (text == caption)
            return action;
        if (!caption.endsWith(u'/' + text))
            continue;
        // For "Directory's/Bestanden" this is 21 - 9 - 1 = 11 characters, "Directory's". Of a
        // longer path only the last menu title is compared.
        const QString path = caption.left(caption.size() - text.size() - 1);
        const QList<QObject *> widgets = action->associatedObjects();
        for (QObject *widget : widgets) {
            auto *menu = qobject_cast<QMenu *>(widget);
            if (menu != nullptr && (menu->title() == path || path.endsWith(u'/' + menu->title())))
                return action;
        }
    }
    return nullptr;
}

void TMainForm::ApplyWindowFont() { setFont(ToQFont(WindowFont)); }

// Returns false when the program must end without showing its window: the start check failed,
// another instance is running, or no dictionary could be opened. The instance check comes before
// the settings and the dictionary, so a second start touches neither.
bool TMainForm::Startup()
{
    m_settings.history.clear();
    ApplyWindowFont();
    m_title = ProgramBaseName();
    // The Info window's product is the program's own name, its system lines
    // the system it runs on.
    ApplicationTitle = m_title;
    ShowWindowsVersionInfo();
    // An empty display name keeps Qt from adding the program's name to every window title.
    QApplication::setApplicationDisplayName(QString());
    setWindowTitle(m_title);
    if (!BDEStartCheck())
        return false;
    // One tool per user: a second start brings the first to the front.
    if (plonix::os::ActivatePreviousInstance(m_title))
        return false;
    m_registration = plonix::os::InstanceRegistration::Register(m_title);
    // Another start can register between the check above and this registration; that instance is
    // then brought to the front instead.
    if (!m_registration) {
        plonix::os::ActivatePreviousInstance(m_title);
        return false;
    }
    connect(m_registration.get(), &plonix::os::InstanceRegistration::RaiseRequested, this, [this] {
        // Raising alone does not bring back a minimized window, so it is restored first.
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
    });
    RegisterKalvorTables();
    BindKalvorWindowClasses();
    WorkstationNumber = StationFromEnvironment();

    m_iniPath = KalvorIniPath();
    m_settings.definitionsDirectory = DataDirectory;
    ReadKalvorSettings(m_iniPath, TIniSections::All, m_settings);
    if (!DirectoryKeys)
        DirectoryKeys = std::make_unique<TStrList>();
    DirectoryKeys->Assign(m_settings.directories);
    // Applied a second time because reading the settings can have changed WindowFont.
    ApplyWindowFont();
    // Position and size are taken over only as complete pairs, and a size of zero or less leaves
    // the constructor's 1024 by 720. A place that falls outside the screen is corrected in
    // showEvent.
    if (m_settings.left && m_settings.top)
        move(*m_settings.left, *m_settings.top);
    if (m_settings.width && m_settings.height && *m_settings.width > 0 && *m_settings.height > 0)
        resize(*m_settings.width, *m_settings.height);
    ShowHistory();
    // A directory given on the command line goes before the one from the settings.
    if (!StartDirectory.trimmed().isEmpty())
        m_settings.definitionsDirectory = StartDirectory;

    // Nothing is added to the history at the start. The directory kinds come from the settings and
    // are read again only when the named directory turns out to hold no dictionary.
    if (!OpenDefinitionsDirectory(false, false, m_settings.definitionsDirectory))
        return false;
    // The table browser's split strip shows it while it is dragged.
    RegisterProgramCursor(kDragCursorNumber, DrgrndCursor());
    if (TheDictionaryTable)
        TheDictionaryTable->SetIndexNr(1);
    // Tells closeEvent that there are settings worth writing; a start that broke off earlier must
    // not overwrite them.
    m_started = true;
    return true;
}

// Uses the named directory when it holds the dictionary and asks for one otherwise. Cancelling
// keeps the dictionary that is already open and can still return true, so false means that no
// dictionary is open or that reading the directory kinds failed. Most callers end the program on
// false.
bool TMainForm::OpenDefinitionsDirectory(bool addToHistory, bool rereadDirectoryKinds, const QString &directory)
{
    QString taken;
    QString given;
    if (!directory.trimmed().isEmpty()) {
        given = DirectoryWithSlash(directory);
        // When the named directory has no dictionary another one takes its place, and the
        // directory kinds that came with the name need not fit it; they are then read again even
        // if the caller did not ask for that.
        if (HoldsDictionary(given))
            taken = plonix::os::ResolvePath(given);
        else
            rereadDirectoryKinds = true;
    }
    if (taken.isEmpty()) {
        TFileRequest request;
        request.title = u"Definitie Bestand"_s;
        // Before any dictionary is open, the dialog begins in the directory
        // that was named (not in the program's folder).
        request.directory = DataDirectory.isEmpty() ? given : DataDirectory;
        request.fileName = kDictionaryFile;
        request.filter = u"Bestandsdefinities ("_s + kDictionaryFile + u')';
        // Only the folder of the chosen file is used. Whether it holds a usable dictionary shows
        // when the table is opened below.
        const QString chosen = ChooseFile ? ChooseFile(request) : QString();
        if (!chosen.isEmpty())
            taken = QFileInfo(chosen).absolutePath();
    }
    taken = WithSlash(taken);
    // Kept for the history, because DataDirectory is overwritten before the history is updated.
    const QString previous = DataDirectory;
    bool changed = false;
    // Choosing the open directory again leaves the table open and the history as it is. For
    // another directory the old table is released before DataDirectory changes.
    if (!taken.isEmpty() && !plonix::os::SameDirectory(taken, DataDirectory)) {
        TheDictionaryTable.reset();
        DataDirectory = taken;
        changed = true;
    }
    // Also reached without a change of directory, for example at the start when DataDirectory
    // already names the right one, or after an earlier opening failed.
    if (!TheDictionaryTable && !DataDirectory.isEmpty()) {
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        // A table that comes back with ok false is dropped, so a non-null TheDictionaryTable means
        // that it was opened.
        if (!ok)
            TheDictionaryTable.reset();
        if (TheDictionaryTable) {
            setWindowTitle(m_title + u"  -  "_s + DataDirectory);
            TheDictionaryTable->SetIndexNr(1);
        }
    }
    bool result = TheDictionaryTable != nullptr;
    // The list is emptied before it is filled for the current DataDirectory, so no kinds of the
    // previous directory remain. From here the outcome of that reading is the result.
    if (result && rereadDirectoryKinds) {
        if (!DirectoryKeys)
            DirectoryKeys = std::make_unique<TStrList>();
        DirectoryKeys->Clear();
        TKalvorBusyScope busy(this);
        TDbfsMkr maker(TMakerProgram::Tool, this);
        result = maker.ReadDirectoryKinds(*DirectoryKeys, DataDirectory);
    }
    // Only a real change of directory reaches the history, and only once the new dictionary is
    // open.
    if (TheDictionaryTable && addToHistory && changed) {
        m_settings.history = HistoryAfterSwitch(m_settings.history, previous, DataDirectory);
        ShowHistory();
    }
    return result;
}

// Gives every slot its number and path; the "&" makes the number the key that picks the item, so
// the first entry reads "1" and its path. Slots beyond the end of the history get an empty entry
// and are hidden.
void TMainForm::ShowHistory()
{
    for (int i = 0; i < kHistoryEntries; ++i) {
        QAction *item = m_historyItems[std::size_t(i)];
        const QString entry = i < m_settings.history.size() ? m_settings.history.at(i) : QString();
        item->setText(u"&"_s + QString::number(i + 1) + u' ' + entry);
        item->setVisible(!entry.isEmpty());
    }
}

// close() goes through closeEvent, so the settings are written if the owned windows agree. exit()
// then ends the event loop even when one of them refused.
void TMainForm::Terminate()
{
    m_terminated = true;
    close();
    QCoreApplication::exit(0);
}

// ---- the menu ----

void TMainForm::GebruiktePrinters1Click()
{
    // This handler is not given its QAction, so it looks the item up by its caption, which must
    // stay equal to the one in BuildMenu.
    QAction *item = ActionNamed(u"Gebruikte Printers"_s);
    OpenWorkWindow<TDfprMut>(item, true, 1, false, [&](const QString &caption) {
        return OpenWorkerWindow<TDfprMut>(
            this, this, 0, 0, TableIdDEFDRUK, 0, caption, QStringList(), quint16(1), TOnChosen());
    });
}

// The font is optional: without one the dialog begins with MS Sans Serif 8, but that default is
// stored only if the user confirms. On cancel, or without the dialogs object, font keeps its old
// state, empty included.
bool TMainForm::ChooseFont(std::optional<TFontDescription> &font)
{
    if (GlobVens == nullptr)
        return false;
    TFontDescription chosen = font.value_or(TFontDescription { u"MS Sans Serif"_s, 8, false, false });
    if (!GlobVens->ChooseFont(chosen))
        return false;
    font = chosen;
    return true;
}

void TMainForm::Lettertype1Click()
{
    if (ChooseFont(WindowFont))
        ApplyWindowFont();
}

// Unlike the window font there is nothing to apply to this window; the choice is only kept in
// SearchFont.
void TMainForm::ZoekVenletter1Click() { ChooseFont(SearchFont); }

void TMainForm::Afsluiten1Click() { close(); }

// Fits the window into the screen's available area the first time it is shown normally, since its
// frame can be measured only then. While it is maximized or full screen m_placed stays false, so a
// later show still does it.
void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_placed || isMaximized() || isFullScreen())
        return;
    m_placed = true;
    const QScreen *shownOn = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (shownOn == nullptr)
        return;
    const QRect area = shownOn->availableGeometry();
    const QRect frame = frameGeometry();
    if (area.isEmpty() || area.contains(frame))
        return;
    // resize() works without the frame, so the border is taken off first. A window of 1024 by 720
    // in a frame of 1040 by 759 has a border of 16 by 39; on an area of 1000 by 700 it becomes 984
    // by 661, which is 1000 by 700 with its frame.
    const QSize border = frame.size() - size();
    const QSize inner = size().boundedTo(area.size() - border);
    resize(inner);
    const QSize outer = inner + border;
    // QRect::right() is left + width - 1, hence the + 1: for an area from 0 with width 1000 and an
    // outer width of 1000 the upper limit is 999 - 1000 + 1 = 0. The upper limit cannot fall below
    // the lower one because the outer size was bounded to the area.
    move(std::clamp(frame.left(), area.left(), area.right() - outer.width() + 1),
         std::clamp(frame.top(), area.top(), area.bottom() - outer.height() + 1));
}

// Asks for the file that both INI menu items work on, beginning at the one used last. The result
// is empty on cancel and for a file with another extension, and the callers then do nothing.
QString TMainForm::IniChoice(bool save)
{
    TFileRequest request;
    request.title = save ? u"Schrijf in INI - Bestand"_s : u"Lees uit INI - Bestand"_s;
    const QFileInfo last(m_settings.iniFile);
    request.directory = m_settings.iniFile.isEmpty() ? QString() : last.absolutePath();
    request.fileName = last.fileName();
    request.filter = u"INI - Bestanden (*.INI *.ini)"_s;
    request.defaultSuffix = u"INI"_s;
    request.save = save;
    const QString chosen = ChooseFile ? ChooseFile(request) : QString();
    // Only an INI file is a settings file.
    if (chosen.isEmpty() || QFileInfo(chosen).suffix().compare(u"INI"_s, Qt::CaseInsensitive) != 0)
        return QString();
    return chosen;
}

void TMainForm::LeesProgsIniClick()
{
    const QString chosen = IniChoice(false);
    if (chosen.isEmpty())
        return;
    m_settings.iniFile = chosen;
    // Read into a copy, so a failed read changes neither the directory kinds nor the open
    // dictionary. The definitions directory is cleared first: if the file names none,
    // OpenDefinitionsDirectory asks for it instead of taking an old one.
    TKalvorSettings read = m_settings;
    read.definitionsDirectory.clear();
    read.directories = DirectoryKeys ? DirectoryKeys->ToStringList() : QStringList();
    if (!ReadKalvorSettings(chosen, TIniSections::Exchange, read))
        return;
    ApplyWindowFont();
    if (!DirectoryKeys)
        DirectoryKeys = std::make_unique<TStrList>();
    DirectoryKeys->Assign(read.directories);
    // The directory kinds were just taken from the file, so they are not read again here unless
    // the named directory has no dictionary.
    if (!OpenDefinitionsDirectory(true, false, read.definitionsDirectory))
        Terminate();
}

void TMainForm::DbfsDir1Click()
{
    // The empty directory makes OpenDefinitionsDirectory show the file dialog.
    if (!OpenDefinitionsDirectory(true, true, QString()))
        Terminate();
}

void TMainForm::SchryfProgsIniClick()
{
    const QString chosen = IniChoice(true);
    if (chosen.isEmpty())
        return;
    m_settings.iniFile = chosen;
    // The copy gets the live directory and kinds, because switching directories updates
    // DataDirectory and DirectoryKeys but not these two fields of m_settings.
    TKalvorSettings written = m_settings;
    written.definitionsDirectory = DataDirectory;
    written.directories = DirectoryKeys ? DirectoryKeys->ToStringList() : QStringList();
    WriteKalvorSettings(chosen, TIniSections::Exchange, written);
}

// Entries count from 1, so entry 3 reads position 2 of the history; numbers outside the list are
// ignored. The path is passed as a reference into m_settings.history, which
// OpenDefinitionsDirectory replaces only after its last use of the argument. Keep that order when
// changing either method.
void TMainForm::N11Click(int entry)
{
    if (entry < 1 || entry > m_settings.history.size())
        return;
    if (!OpenDefinitionsDirectory(true, true, m_settings.history.at(entry - 1)))
        Terminate();
}

void TMainForm::MaakGwzBestandenClick()
{
    // Declared before the maker and so destroyed after it: the window stays busy until the maker
    // is completely gone. The other table operations rely on the same order.
    TKalvorBusyScope busy(this);
    TDbfsMkr maker(TMakerProgram::Tool, this);
    maker.CreateChangedTables();
}

void TMainForm::MaakAlleBestandenClick()
{
    TKalvorBusyScope busy(this);
    TDbfsMkr maker(TMakerProgram::Tool, this);
    maker.CreateAllTables(true, true, true);
}

void TMainForm::HerIndAlleBestandenClick()
{
    TKalvorBusyScope busy(this);
    TDbfsMkr maker(TMakerProgram::Tool, this);
    maker.ReindexTables();
}

void TMainForm::RepareerBestand1Click()
{
    QString source;
    QString target;
    if (!ChooseRepairFiles || !ChooseRepairFiles(source, target))
        return;
    // The copy's progress on the status bar, its messages as always.
    auto progress = std::make_unique<TStatusBarProgress>(m_progress, nullptr);
    // Ownership moves to SetInteraction on the next line; this plain pointer stays usable as long
    // as the object is installed.
    TStatusBarProgress *shown = progress.get();
    // SetInteraction returns the service that was installed until now, and that becomes the inner
    // one, so messages and questions still reach the user while progress goes to the bar.
    shown->SetInner(SetInteraction(std::move(progress)));
    // Restores the earlier service on every way out, an exception included. TakeInner runs before
    // SetInteraction replaces the progress object, so the inner service is moved out in time. The
    // maker below is declared later and is therefore gone before the switch.
    const auto restore = qScopeGuard([shown] { SetInteraction(shown->TakeInner()); });
    TDbfsMkr maker(TMakerProgram::Tool, this);
    maker.RepairTable(source, target);
}

void TMainForm::Info1Click()
{
    if (!m_about)
        m_about = new TInfoVen(this);
    m_about->show();
    m_about->raise();
}

void TMainForm::Trapsgewijs1Click() { CascadeSubWindows(m_mdi); }

void TMainForm::DBFgeg1Click()
{
    QAction *item = ActionNamed(u"Muteren Bestandsdefinities"_s);
    OpenWorkWindow<TDbfsMut>(item, false, 3, false, [&](const QString &caption) {
        return OpenWorkerWindow<TDbfsMut>(
            this, this, 0, 0, TableIdDBFS, 0, caption, QStringList(), quint16(3), TOnChosen());
    });
}

// Opens the same window class as the edit item, but with kind word 5 where editing uses 3, so the
// two are told apart.
void TMainForm::UitvoerenSelectieClick(QAction *item)
{
    // One run-mode window: a second click brings it to the front.
    OpenWorkWindow<TSelDefMut>(item, true, quint16(5), true, [&](const QString &caption) {
        return OpenWorkerWindow<TSelDefMut>(
            this, this, 0, 0, TableIdSELDEF, 0, caption, QStringList(), quint16(5), TOnChosen());
    });
}

// The code goes to the TDoener window as its kind word and also tells its windows apart when an
// open one is looked for. newEachTime is turned round because OpenWorkWindow takes the opposite:
// whether to use an open window again.
void TMainForm::OperationsClick(QAction *item, int code, bool newEachTime)
{
    OpenWorkWindow<TDoener>(item, !newEachTime, quint16(code), true, [&](const QString &caption) {
        return OpenWorkerWindow<TDoener>(
            this, this, 0, 0, TableIdDBFS, 0, caption, QStringList(), quint16(code), TOnChosen());
    });
}

void TMainForm::BestDirs1Click()
{
    // An open window is brought forward before anything is read, so DirectoryKeys does not change
    // while that window is in use.
    if (TAlgChldVen *open = FindWorkWindow<TDoener>(2, true)) {
        BringChildWindowToFront(open);
        return;
    }
    if (!DirectoryKeys)
        DirectoryKeys = std::make_unique<TStrList>();
    {
        // The block ends the busy state before the message or the window below appears.
        TKalvorBusyScope busy(this);
        TDbfsMkr maker(TMakerProgram::Tool, this);
        maker.ReadDirectoryKinds(*DirectoryKeys, QString());
    }
    if (DirectoryKeys->Count() == 0) {
        ShowGlyphMessage(1, u"Geen Aparte Bestandsdirectory's"_s, QStringList(), 5);
        return;
    }
    // The path is needed here because "Bestanden" is also the title of a menu on the menu bar.
    OperationsClick(ActionNamed(u"Directory's/Bestanden"_s), 2, false);
}

// ---- dropped folders ----

void TMainForm::dragEnterEvent(QDragEnterEvent *event)
{
    // Any URL is accepted while dragging; whether it is a usable local folder is decided at the
    // drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    DropFolders(paths);
}

// Only the first path counts. A folder is taken itself and a file stands for its folder, so
// dropping DBFS.DBF opens the directory it is in. A path that is neither leaves the directory
// empty, which the check below refuses.
void TMainForm::DropFolders(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const QFileInfo first(paths.constFirst());
    QString directory;
    if (first.isDir())
        directory = WithSlash(first.absoluteFilePath());
    else if (first.isFile())
        directory = WithSlash(first.absolutePath());
    // Checked here because OpenDefinitionsDirectory would answer a directory without a dictionary
    // with its file dialog instead of this message.
    if (!HoldsDictionary(directory)) {
        Interaction().ShowOkBox(TOkBoxKind::Error, u"De DBFS.DBF definitie is niet aangetroffen in de directory."_s);
        return;
    }
    // Unlike the menu, a drop that fails leaves the program running.
    OpenDefinitionsDirectory(true, true, directory);
}

// ---- closing ----

bool TMainForm::CloseOwnedWindows()
{
    // The busy windows are top-level windows of their own; each may refuse.
    const QList<QWidget *> children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // The isWindow test leaves out the ordinary parts of the main window, such as the menu bar and
    // the MDI area. The first refusal stops the round; windows closed before it stay closed.
    for (QWidget *child : children) {
        if (child->isWindow() && child->isVisible() && !child->close())
            return false;
    }
    // closeAllSubWindows reports no result, so the windows still listed are looked at afterwards.
    // One that agreed can remain in the list until it is deleted and is known by IsClosing(); any
    // other one counts as a refusal.
    m_mdi->closeAllSubWindows();
    for (QMdiSubWindow *sub : m_mdi->subWindowList()) {
        auto *window = qobject_cast<TAlgChldVen *>(sub->widget());
        if (window == nullptr || !window->IsClosing())
            return false;
    }
    return true;
}

void TMainForm::WriteSettings()
{
    TKalvorSettings written = m_settings;
    written.windowNormal = windowState() == Qt::WindowNoState;
    // x() and y() include the frame while width() and height() do not, just as move() and resize()
    // take them in Startup, so the window does not creep from one run to the next.
    written.left = x();
    written.top = y();
    written.width = width();
    written.height = height();
    written.definitionsDirectory = DataDirectory;
    written.directories = DirectoryKeys ? DirectoryKeys->ToStringList() : QStringList();
    WriteKalvorSettings(m_iniPath, TIniSections::All, written);
}

// A refusal by an owned window ignores the event before the settings, the dictionary or the
// registration are touched.
void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!CloseOwnedWindows()) {
        event->ignore();
        return;
    }
    if (m_started) {
        WriteSettings();
        // A further close event must not write the settings again.
        m_started = false;
    }
    TheDictionaryTable.reset();
    // Given up last, so another start is not let in while this one is still writing its settings
    // or holding the dictionary.
    m_registration.reset();
    event->accept();
}

// ---- the program block ----

void ApplyKalvorSearchColours()
{
    constexpr TColor kWindow = 0xFFFFFF;
    constexpr TColor kWindowText = 0x000000;
    constexpr TColor kHighlight = MakeColour(0x00, 0x78, 0xD7);
    constexpr TColor kHighlightText = 0xFFFFFF;
    // Each quad holds a pair of colours followed by the same pair the other way round.
    SearchRowColours = ColourQuad { kWindow, kWindowText, kWindowText, kWindow };
    SearchCurrentRowColours = ColourQuad { kHighlight, kHighlightText, kHighlightText, kHighlight };
    TakeWindowColoursFromGlobalColourSet();
}

// Returns the event loop's exit code, or 0 when Startup decides not to run. The QApplication comes
// first because widgets and the font database need it.
int RunKalvor32(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Kalvor32"_s);
    plonix::apps::SetProgramIcon();
    plonix::apps::InstallQtDutchTexts();
    KalvorGlobalsInitialization();
    ApplyKalvorSearchColours();
    SetFontInstalledCheck(
        [](const QString &family) { return QFontDatabase::families().contains(family, Qt::CaseInsensitive); });
    // A first service without a parent window, for messages during the preparation; it is replaced
    // below as soon as the main window exists.
    SetInteraction(std::make_unique<TQtInteraction>());
    InstallMessageRouting();
    InstallKalvorPrinting();
    auto window = std::make_unique<TMainForm>();
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype data = arguments.indexOf(u"--data"_s);
    // Position 0 is the program itself and -1 means that the option is absent. "--data" as the
    // last argument has no value and is ignored. StartDirectory must be set before Startup, which
    // reads it.
    if (data > 0 && data + 1 < arguments.size())
        window->StartDirectory = arguments.at(data + 1);
    // Owned by the main window and deleted with it, hence no delete here.
    auto *dialogs = new TGlobVens(window.get());
    dialogs->hide();
    SetInteraction(std::make_unique<TQtInteraction>(window.get()));
    SetMessageMainWindow(window.get());
    if (!window->Startup())
        return 0;
    window->show();
    const int result = app.exec();
    // The message routing lets go of the window before it is destroyed. The window in turn goes
    // before the global lists are freed and while the QApplication still exists, which widgets
    // need.
    SetMessageMainWindow(nullptr);
    window.reset();
    FreeGlobalLists();
    return result;
}
