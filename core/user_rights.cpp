/*
 * Loads, stores and applies access letters per user, kept in an INI file. At start-up a login name
 * is turned into a section name through the user table, the section's "key=value" lines fill a
 * list, and the menu and the access tests read their letters from that list. For editing, the tree
 * is built from a menu first and then filled from such a list; clicks change ticks and pass
 * enabled states down the branches. The lines collected from the tree have the form that the
 * read/write function stores, and it drops those without a value.
 */
#include "core/user_rights.h"

#include "core/globals.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "core/tables/dictionary.h"
#include "core/tables/record_writing.h"
#include "core/tables/table_list.h"
#include "platform/ini/ini_file.h"
#include "platform/os/paths.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Reading and writing both use this form, so "jan" and "Jan " reach the one section "JAN".
QString SectionName(const QString &name) { return name.trimmed().toUpper(); }

QString EveryoneSection() {
    return DefaultRightsSection.isEmpty() ? QStringLiteral("EVERYONE") : DefaultRightsSection;
}

void ReportNotWritable(const QString &file) {
    ShowMessageWindow(QStringLiteral("Schrijven naar ") + file + QStringLiteral(" Niet Mogelijk"), 0);
}

// The section header alone: the INI layer writes sections through their
// keys, and an emptied user must keep a section of their own.
void AddEmptySection(plonix::ini::IniFile &ini, const QString &section) {
    // Expects the section to be erased already: the header is appended without looking for an
    // existing one.
    QString text = ini.ToText();
    const QString lineEnd = text.contains(QLatin1String("\r\n")) || text.isEmpty() ? QStringLiteral("\r\n")
                                                                                    : QStringLiteral("\n");
    // Without a closing line end the header would stick to the last key, as in "X=W[JAN]".
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) {
        text += lineEnd;
    }
    ini.SetText(text + QLatin1Char('[') + section + QLatin1Char(']') + lineEnd);
}

}  // namespace

QString RightsFilePath(bool handHeld) {
    QString directory = DataDirectory;
    // An empty data directory stays empty, since a slash added to it would point at the root of
    // the file system.
    if (!directory.isEmpty() && !directory.endsWith(QLatin1Char('/'))) {
        directory += QLatin1Char('/');
    }
    const QString name = ProgramBaseName() + (handHeld ? QStringLiteral("_PDA.URG") : QStringLiteral(".URG"));
    return plonix::os::ResolvePath(directory, QStringLiteral("RIGHTS/") + name);
}

bool LoadUserRights(QString &userName, TStrList &rights, const QString &rightsFile) {
    return LoadUserRightsFor(NetWerkUserName(), userName, rights, rightsFile);
}

bool LoadUserRightsFor(const QString &loginName, QString &userName, TStrList &rights, const QString &rightsFile) {
    userName = loginName.trimmed();
    if (userName.isEmpty()) {
        userName = EveryoneSection();
    }
    // The group only picks the section; userName keeps the login name for the caller and the
    // message. The result is not tested, because a file that fails to open empties the list and so
    // ends in the branch below.
    ReadWriteRightsFile(GroupForUser(userName), rights, 1, rightsFile);
    if (rights.IsEmpty()) {
        const QString text = QStringLiteral("Geen Rechten Gedefinieerd voor Gebruiker ") + userName;
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(text, QStringList(), true, 0);
        } else {
            ShowMessageWindow(text, 0);
        }
        return false;
    }
    return true;
}

bool ReadWriteRightsFile(const QString &sectionName, TStrList &rights, int mode, const QString &rightsFile) {
    if (sectionName.trimmed().isEmpty()) {
        return true;
    }
    const QString section = SectionName(sectionName);
    plonix::ini::IniFile ini(rightsFile);
    if (!ini.LoadStatus().IsOk()) {
        ShowMessageWindow(QStringLiteral("Het bestand ") + rightsFile + QStringLiteral(" kan Niet Geopend worden"), 0);
        // In mode 2 the list holds the caller's rights to be stored, so it survives a failed open;
        // in the other modes old rights must not linger.
        if (mode != 2) {
            rights.Clear();
        }
        return false;
    }
    switch (mode) {
    case 1: {
        rights.Clear();
        // The test is whether the section exists, not whether it holds keys, so an emptied user
        // reads an empty list here.
        const QString source = ini.SectionExists(section) ? section : EveryoneSection();
        rights.AddStrings(ini.ReadSectionValues(source));
        return true;
    }
    case 2: {
        // Erasing first removes keys that are absent from the new list; writing alone would leave
        // those rights in force.
        ini.EraseSection(section);
        bool any = false;
        for (int i = 0; i < rights.Count(); ++i) {
            const QString line = rights.Get(i);
            // Splits at the first equals sign: "A=B=C" gives key "A" and value "B=C".
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals < 0) {
                continue;
            }
            const QString key = line.left(equals);
            const QString value = line.mid(equals + 1);
            // A line such as "name=" from the tree ends here, so no access is stored as a missing
            // key.
            if (key.trimmed().isEmpty() || value.left(8).trimmed().isEmpty()) {
                continue;
            }
            ini.WriteString(section, key, value);
            any = true;
        }
        if (!any) {
            AddEmptySection(ini, section);
        }
        break;
    }
    case 3:
        ini.EraseSection(section);
        rights.Clear();
        break;
    // An unknown mode leaves before the write, with the list and the file unchanged.
    default:
        return false;
    }
    // A first rights file goes into a RIGHTS folder that may not exist yet.
    QDir().mkpath(QFileInfo(ini.FileName()).absolutePath());
    if (!ini.UpdateFile().IsOk()) {
        ReportNotWritable(rightsFile);
        return false;
    }
    return true;
}

bool RightsFileForUser(const QString &sectionName, TStrList &rights, int mode) {
    return ReadWriteRightsFile(sectionName, rights, mode, RightsFilePath(false));
}

QString GroupForUser(const QString &userName) {
    const QString key[1] = {userName.trimmed().toUpper()};
    QString group;
    // The lookup's own result is not used: when the group stays blank, the user follows the
    // section of their own name.
    LookupField(nullptr, TableIdGBRCHT, key, group, 2, TKeyFields{1, 1});
    group = group.trimmed();
    return group.isEmpty() ? userName : group;
}

QString RightOf(const TStrList &rights, const QString &entryName) {
    return rights.Values(entryName).trimmed().toUpper();
}

bool MayUse(const TStrList &rights, const QString &entryName) {
    const QString right = RightOf(rights, entryName);
    return right == QLatin1String("W") || right == QLatin1String("R");
}

bool MayChange(const TStrList &rights, const QString &entryName) {
    return RightOf(rights, entryName) == QLatin1String("W");
}

void ApplyRightsToMenu(const TStrList &rights, std::vector<TRightsMenuItem> &menu) {
    for (TRightsMenuItem &item : menu) {
        // Any value that is not blank leaves the item as it is, whereas MayUse accepts just W and
        // R. Nothing is enabled again here, so wider rights need a menu whose items start enabled.
        if (rights.Values(item.name).trimmed().isEmpty()) {
            item.enabled = false;
        }
        ApplyRightsToMenu(rights, item.children);
    }
}

// ---- TRightsTree --------------------------------------------------------------------

void TRightsTree::Build(const std::vector<TRightsMenuItem> &menu, bool showHiddenItems) {
    // Ticks go with the old entries, so rights have to be shown again after a build.
    m_entries.clear();
    Add(menu, 0, showHiddenItems);
}

void TRightsTree::Add(const std::vector<TRightsMenuItem> &items, int level, bool showHiddenItems) {
    for (const TRightsMenuItem &item : items) {
        // A hidden item takes its whole branch with it, so children are not listed without their
        // parent.
        if (!item.visible && !showHiddenItems) {
            continue;
        }
        Entry entry;
        entry.name = item.name;
        entry.caption = item.caption;
        entry.level = level;
        m_entries.push_back(entry);
        // Children follow directly behind their parent; HasChildren and EnableSubtree recognise a
        // branch by this order and the levels alone.
        Add(item.children, level + 1, showHiddenItems);
    }
}

// The reference points into the vector and ends with the next Build; the index is not checked
// here.
bool &TRightsTree::Enabled(int index, Box box) {
    Entry &e = m_entries[std::size_t(index)];
    return box == Box::Write ? e.writeEnabled : e.readEnabled;
}

bool &TRightsTree::Ticked(int index, Box box) {
    Entry &e = m_entries[std::size_t(index)];
    return box == Box::Write ? e.writeTicked : e.readTicked;
}

bool TRightsTree::HasChildren(int index) const {
    return index + 1 < Count() && m_entries[std::size_t(index + 1)].level > m_entries[std::size_t(index)].level;
}

void TRightsTree::EnableSubtree(Box box, int start, bool on) {
    if (start < 0 || start >= Count()) {
        return;
    }
    // The walk covers the start entry and its later siblings. With File (level 0), Open (1), Save
    // (1) and Edit (0), unticking File starts at Open: Open and Save are disabled, and Edit ends
    // the walk because 0 is below 1.
    const int level = m_entries[std::size_t(start)].level;
    int i = start;
    while (i < Count()) {
        const int current = m_entries[std::size_t(i)].level;
        if (current < level) {
            break;
        }
        if (current == level) {
            Enabled(i, box) = on;
            if (HasChildren(i)) {
                // Uses the state just set, so one disabled or unticked entry disables its whole
                // branch, while the ticks below it are kept.
                EnableSubtree(box, i + 1, Enabled(i, box) && Ticked(i, box));
            }
        }
        ++i;
        // Deeper entries were handled by the recursion, so go on to the next sibling.
        while (i < Count() && m_entries[std::size_t(i)].level > level) {
            ++i;
        }
    }
}

void TRightsTree::EnableFromTop() {
    // Index 0 has level 0, so the walk passes along the whole top level; an empty tree returns at
    // once.
    EnableSubtree(Box::Write, 0, true);
    EnableSubtree(Box::Read, 0, true);
}

void TRightsTree::ReadBoxClicked(int index, bool ticked) {
    if (index < 0 || index >= Count()) {
        return;
    }
    Ticked(index, Box::Read) = ticked;
    if (HasChildren(index)) {
        EnableSubtree(Box::Read, index + 1, Enabled(index, Box::Read) && ticked);
    }
    // Writing includes reading, so losing the read tick takes the write tick along and closes the
    // write boxes below.
    if (!ticked && Ticked(index, Box::Write)) {
        Ticked(index, Box::Write) = false;
        if (HasChildren(index)) {
            EnableSubtree(Box::Write, index + 1, false);
        }
    }
}

void TRightsTree::WriteBoxClicked(int index, bool ticked) {
    if (index < 0 || index >= Count()) {
        return;
    }
    Ticked(index, Box::Write) = ticked;
    if (HasChildren(index)) {
        EnableSubtree(Box::Write, index + 1, Enabled(index, Box::Write) && ticked);
    }
    // Only ticking pulls the read box along; unticking write leaves it ticked, which lowers "W" to
    // "R".
    if (ticked && !Ticked(index, Box::Read)) {
        Ticked(index, Box::Read) = true;
        if (HasChildren(index)) {
            EnableSubtree(Box::Read, index + 1, Enabled(index, Box::Read));
        }
    }
}

void TRightsTree::TickAll(bool ticked) {
    for (Entry &e : m_entries) {
        e.writeTicked = ticked;
        e.readTicked = ticked;
    }
    // After unticking, the top boxes stay enabled and everything below is disabled until a parent
    // is ticked again.
    EnableFromTop();
}

void TRightsTree::ShowRights(const TStrList &rights) {
    for (Entry &e : m_entries) {
        const QString right = rights.Values(e.name).trimmed().toUpper();
        e.writeTicked = right == QLatin1String("W");
        e.readTicked = e.writeTicked || right == QLatin1String("R");
    }
    EnableFromTop();
}

TStrList TRightsTree::CollectRights() const {
    TStrList rights;
    for (const Entry &e : m_entries) {
        QString value;
        // Ticks in disabled boxes do not count: a child ticked for both, under a parent with read
        // only, has its write box disabled and is collected as "R".
        if (e.writeEnabled && e.writeTicked) {
            value = QStringLiteral("W");
        } else if (e.readEnabled && e.readTicked) {
            value = QStringLiteral("R");
        }
        rights.Add(e.name + QLatin1Char('=') + value);
    }
    return rights;
}
