#pragma once

// The rights catalogue: the entries a rights file can hold a value for.
//
// The catalogue is the older main menu of the program, kept only for this:
// a tree of groups, items and separators, each with a name and a caption.
// The rights window shows it as its tree of boxes (TRightsTree, built from
// RightsCatalogueMenu), the rights files store one value per entry name
// ("W", "R" or none; core/user_rights.h), and the main window switches its
// actions off by the values of the rights keys.
//
// Rights keys: 159 catalogue items are the keys of the main window's actions.
// 156 of them are items bound to the action that uses the key (the item shows
// that action's caption); three carry a caption of their own and no action
// but are still the key of one ("ConversieFANSDagafschriftenhercontrole1",
// "perdatum1", "Verkoopstatistiek1"). The item "IWGebruikersrechtenPDA" is
// bound to an action without a key. Groups and separators are entries of the
// tree (the rights window stores a value for them too) but no key. Four
// actions have no key and are never switched off: aPrinterSelecties,
// aInvoerenWijzigenGebruikersrechtenPDA, aAfdrukkenRaapLstProd, aKALVOR.
//
// A key with a blank or missing value forbids its action. That is not the
// same as MayUse: any non-blank letter lets the action run.
//
// The catalogue is fixed; everything here may be called from any thread.

#include "core/lists.h"
#include "core/user_rights.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TRightsCatalogueEntry {
    enum class Kind { Group, Item, Separator };
    // 0 for the top menus.
    int level = 0;
    Kind kind = Kind::Item;
    QString name;
    // As the menu shows it ("&" before the accelerator); "-" for a separator.
    QString caption;
    // The main-window action the item is bound to; empty for groups,
    // separators and the three items without one.
    QString boundAction;
    // The action whose rights key this entry is; empty when it is no key.
    QString keyOfAction;

    bool IsRightsKey() const { return !keyOfAction.isEmpty(); }
};

// Every entry in menu order (depth first).
const std::vector<TRightsCatalogueEntry> &RightsCatalogue();
// The catalogue as the menu tree the rights window and ApplyRightsToMenu
// work on (TfrmBackup's MainMenu); every item visible and enabled.
std::vector<TRightsMenuItem> RightsCatalogueMenu();
// The entry of a name (without regard to case); null when there is none.
const TRightsCatalogueEntry *FindCatalogueEntry(const QString &name);

// The 159 rights keys in catalogue order.
QStringList RightsKeys();
// The key of a main-window action; empty for an action without one.
QString RightsKeyOfAction(const QString &actionName);

// The action may run by the rights list: its key's value is not blank, or it
// has no key.
bool ActionAllowed(const TStrList &rights, const QString &actionName);
// The actions the main window switches off (ApplyUserRights), in catalogue
// order. It never switches one on.
QStringList ForbiddenActions(const TStrList &rights);

// A rights list as read from a rights file, in the shape of the catalogue:
// one "name=value" line per entry in catalogue order (empty value when the
// list has none), then the list's own lines whose name is no catalogue entry,
// as they stand.
TStrList CatalogueRightsList(const TStrList &rights);
// What the rights window writes back: the values it collected for the
// catalogue entries, and every line of the stored section whose name is no
// catalogue entry (a key the window cannot show is kept, not lost on save).
// Lines of `collected` outside the catalogue also go along.
TStrList MergeRights(const TStrList &collected, const TStrList &stored);
