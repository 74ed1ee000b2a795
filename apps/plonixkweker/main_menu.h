#pragma once

// The commands of the main window as data: every action with its menu place,
// caption, shortcut, hint and rights key, what it opens, the menu tree with
// its separators, and the speed bar. The main window (main_actions.cpp)
// builds its QActions, menu bar and speed bar from this and nothing else, so
// the order and the texts live in one place.
//
// How an action acts:
//   Window    a work window: the worker class (by its registered class name)
//             over a table, with a kind word; reuse says whether an open
//             window of the class is brought to the front instead.
//   Question  the question window with a function number and a caption over
//             the given number of menu levels.
//   Overview  one of the three overview windows.
//   BuiltIn   a handler of the main window itself.
//   Job       a routine bound by the subsystem that owns the work
//             (BindMainWindowJob, main_actions.h).
//
// Rights: every action but four has a rights key, the name of its entry in
// the rights catalogue (core/rights_catalogue.h); the key is taken from
// there.
//
// Fixed data; any thread.

#include <QString>
#include <QStringList>

#include <vector>

enum class TActionKind { Window, Question, Overview, BuiltIn, Job };

enum class TWindowReuse {
    // An open window of the worker class is brought to the front.
    Single,
    // Only one of the class that also carries the kind word.
    SameKind,
    // Every click opens a further window.
    AlwaysNew,
};

// A condition checked before the window opens.
enum class TActionGuard {
    None,
    // Without a company number the company choice opens instead.
    NeedsCompany,
    // Without a location the user is told to choose one first.
    NeedsLocation,
    // Kind word 4 when package option 1 is "J", else the row's kind word.
    PackageOption1Kind4,
};

struct TMainActionDef {
    QString name;
    // The menus from the top ("Programma", "Systeembeheer"), without "&".
    QStringList menuPath;
    // As the menu shows it, "&" before the accelerator.
    QString caption;
    // In QKeySequence's portable form ("Ctrl+W"); empty for none.
    QString shortcut;
    QString hint;
    // The action manager's category: the menu the action stands in.
    QString category;
    // Empty for the four actions without one.
    QString rightsKey;
    TActionKind kind = TActionKind::BuiltIn;
    // Window rows.
    QString workerClass;
    QString tableName;
    quint16 kindWord = 0;
    TWindowReuse reuse = TWindowReuse::Single;
    TActionGuard guard = TActionGuard::None;
    // Question rows.
    int questionFunction = 0;
    int captionDepth = 1;
    // Overview rows (1 to 3).
    int overview = 0;
    bool checkable = false;
    bool checkedAtStart = false;
};

// The 161 actions in menu order.
const std::vector<TMainActionDef> &MainActions();
// The action of a name; null for an unknown name.
const TMainActionDef *FindMainAction(const QString &name);

// One node of the menu tree.
struct TMainMenuNode {
    enum class Kind { Menu, Action, Separator };
    Kind kind = Kind::Action;
    // Menu: its caption with "&"; Action: the action's name.
    QString text;
    std::vector<TMainMenuNode> children;
};
// The top-level menus in order, each with its items, submenus and
// separators.
std::vector<TMainMenuNode> MainMenuTree();
// The caption (with "&") of a menu by its name without "&"; the name itself
// for an unknown one.
QString MenuCaption(const QString &menuName);

struct TSpeedButtonDef {
    QString button;
    QString action;
};
// The speed bar, left to right.
const std::vector<TSpeedButtonDef> &SpeedBarButtons();

// Visible and enabled as the actions are made after start-up and after every
// company choice (before the rights are applied): every action on, "aFotos"
// off and hidden, "aVerwerkenBerichten" only in message-processing mode.
struct TActionState {
    bool visible = true;
    bool enabled = true;
};
TActionState ActionStateAfterEnable(const QString &actionName, bool messageProcessingMode);

// The kind word of a PackageOption1Kind4 row for the value of package
// option 1.
quint16 GuardedKindWord(const TMainActionDef &action, const QString &packageOption1);

// The caption without its accelerator marks ("&&" stays one "&").
QString StripAccelerator(const QString &caption);

// What the speed bar button of an action shows as its picture: up to three
// letters from the caption's words.
QString ShortActionSymbol(const QString &caption);

// The texts of the menu actions.
inline const char *const kNoLocationChosen =
    "U heeft nog geen bedrijfslocatie gekozen. Dit dient u eerst te doen bij 'Kies Bedrijf en Locatie'.";
