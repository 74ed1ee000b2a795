#pragma once

// What a user may do in the main program.
//
// The rights live in an INI file per program, the rights file
// "<data directory>/RIGHTS/<program>.URG" ("<program>_PDA.URG" for the
// hand-held layout), names found on disk without regard to case. A section
// per user or group, named in capitals; the section "EVERYONE"
// (DefaultRightsSection) holds the rights of anybody without a section of
// their own. Each key is an entry of the rights catalogue; its value "W" (use
// and change), "R" (use, read only) or empty (no access).
//
// A user follows the section that the user table GBRCHT names for them
// (field 2), else their own. The user is the operating system's login name.
//
// A user whose rights were all taken away keeps an empty section of their
// own: such a user has no rights, and does not get those of "EVERYONE".
//
// Failures are shown through the message windows (never a window of its
// own). Window thread only.

#include "core/lists.h"

#include <QString>

#include <vector>

// The rights file of the program for the layout.
QString RightsFilePath(bool handHeld);

// Start-up: the login name (out; "EVERYONE" when unknown), its section by
// GroupForUser read into the list. False, after the red message "Geen
// Rechten Gedefinieerd voor Gebruiker <name>", when the list stays empty.
bool LoadUserRights(QString &userName, TStrList &rights, const QString &rightsFile);
// The same for a given user name (the rights window, tests).
bool LoadUserRightsFor(const QString &loginName, QString &userName, TStrList &rights, const QString &rightsFile);

// Mode 1 reads the section into the list ("key=value" lines; the section
// "EVERYONE" when the user has no section at all); mode 2 replaces the
// section by the list's lines whose key is not blank and whose value is not
// blank in its first 8 characters; mode 3 erases the section and empties the
// list. Nothing happens for a blank section name. False when the file could
// not be opened or written (shown as "Het bestand <file> kan Niet Geopend
// worden" or "Schrijven naar <file> Niet Mogelijk").
bool ReadWriteRightsFile(const QString &sectionName, TStrList &rights, int mode, const QString &rightsFile);
// ReadWriteRightsFile on the program's own rights file (never the hand-held one).
bool RightsFileForUser(const QString &sectionName, TStrList &rights, int mode);

// The section a user follows: GBRCHT field 2 of the user's record, else the
// user name itself.
QString GroupForUser(const QString &userName);

// The access letter of a catalogue entry in a rights list ("W", "R" or empty).
QString RightOf(const TStrList &rights, const QString &entryName);
// The entry may be used (read or write).
bool MayUse(const TStrList &rights, const QString &entryName);
// The entry may be changed ("W").
bool MayChange(const TStrList &rights, const QString &entryName);

// A classic menu as data: items are disabled whose name has no right in the
// list, recursively. Enabled items are left as they are.
struct TRightsMenuItem {
    QString name;
    QString caption;
    bool visible = true;
    bool enabled = true;
    std::vector<TRightsMenuItem> children;
};
void ApplyRightsToMenu(const TStrList &rights, std::vector<TRightsMenuItem> &menu);

// The state behind the rights window's tree: per catalogue entry, in menu
// order, a write box and a read box, each enabled and ticked or not. The
// window draws the boxes and forwards the clicks; the rules of which box
// follows which live here.
class TRightsTree {
public:
    struct Entry {
        QString name;
        QString caption;
        int level = 0;
        bool writeEnabled = true;
        bool writeTicked = false;
        bool readEnabled = true;
        bool readTicked = false;
    };

    // Builds the entries from the menu; items that are not visible only
    // with showHiddenItems.
    void Build(const std::vector<TRightsMenuItem> &menu, bool showHiddenItems);
    const std::vector<Entry> &Entries() const { return m_entries; }
    int Count() const { return int(m_entries.size()); }

    // The user changed the box at the index to its new ticked state.
    void ReadBoxClicked(int index, bool ticked);
    void WriteBoxClicked(int index, bool ticked);
    // "&Alles Aanvinken" and "&Alles Uitvinken".
    void TickAll(bool ticked);

    // "W" ticks both boxes, "R" the read box, anything else neither; then
    // the boxes below an entry that is not ticked are disabled.
    void ShowRights(const TStrList &rights);
    // One "name=W", "name=R" or "name=" line per entry; a box counts only
    // when it is enabled and ticked.
    TStrList CollectRights() const;

private:
    enum class Box { Write, Read };
    void Add(const std::vector<TRightsMenuItem> &items, int level, bool showHiddenItems);
    bool &Enabled(int index, Box box);
    bool &Ticked(int index, Box box);
    // Walks the subtree from the index: a box on that level gets enabled :=
    // on; the boxes below it follow with on := (it enabled and ticked).
    void EnableSubtree(Box box, int start, bool on);
    void EnableFromTop();
    bool HasChildren(int index) const;

    std::vector<Entry> m_entries;
};
