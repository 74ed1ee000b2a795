/*
 * Checks the fixed catalogue of menu entries against the code that derives user rights from it.
 * The catalogue is a flat list with levels; it is turned into a nested menu, and TRightsTree
 * flattens that again for the rights window. An entry can be a key whose stored value decides
 * whether an action may run. The last test follows the whole path: read a user's rights from file,
 * show them in the tree, click boxes, merge, write and read back. The exact counts are deliberate,
 * so adding or removing a catalogue entry means changing them here too.
 */
#include "core/rights_catalogue.h"

#include "core/scripted_interaction.h"
#include "core/user_rights.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

using Kind = TRightsCatalogueEntry::Kind;

namespace {

int CountIf(const std::function<bool(const TRightsCatalogueEntry &)> &test)
{
    int count = 0;
    for (const TRightsCatalogueEntry &entry : RightsCatalogue()) {
        count += test(entry) ? 1 : 0;
    }
    return count;
}

// Goes down one menu level for each name in the path. The result points into the given menu, which
// must therefore outlive it; a name not found on its level, or an empty path, gives nullptr.
const TRightsMenuItem *FindPath(const std::vector<TRightsMenuItem> &menu, const QStringList &path)
{
    const std::vector<TRightsMenuItem> *level = &menu;
    const TRightsMenuItem *found = nullptr;
    for (const QString &name : path) {
        // Cleared for each level, or a name missing here would be answered with its parent.
        found = nullptr;
        for (const TRightsMenuItem &item : *level) {
            if (item.name == name) {
                found = &item;
                break;
            }
        }
        if (found == nullptr) {
            return nullptr;
        }
        level = &found->children;
    }
    return found;
}

}  // namespace

TEST(RightsCatalogueTest, KeysItemsAndActionsAddUp)
{
    EXPECT_EQ(RightsCatalogue().size(), 199u);
    EXPECT_EQ(RightsKeys().size(), 159);
    // Of the 159 keys, 156 guard the very action their menu entry is bound to. The remaining three
    // differ and are pinned by name below.
    EXPECT_EQ(CountIf([](const auto &e) { return e.IsRightsKey() && e.boundAction == e.keyOfAction; }), 156);
    EXPECT_EQ(CountIf([](const auto &e) { return e.kind != Kind::Item && e.IsRightsKey(); }), 0);
    EXPECT_EQ(CountIf([](const auto &e) { return e.kind == Kind::Separator && e.caption != QLatin1String("-"); }), 0);

    QSet<QString> names;
    for (const TRightsCatalogueEntry &entry : RightsCatalogue()) {
        // Compared in capitals because the lookup ignores case: two names differing only in case
        // could not be told apart.
        EXPECT_FALSE(names.contains(entry.name.toUpper())) << entry.name.toStdString();
        names.insert(entry.name.toUpper());
        EXPECT_FALSE(entry.caption.isEmpty()) << entry.name.toStdString();
    }

    struct Special {
        const char *name;
        const char *boundAction;
        const char *keyOfAction;
    };
    // The first three are keys of an action they are not bound to; the last is bound to an action
    // but is the key of none.
    const Special specials[] = {
        {"ConversieFANSDagafschriftenhercontrole1", "", "aConversieFANSDagAfs"},
        {"perdatum1", "", "aAfdrukkenRaapLstDatum"},
        {"Verkoopstatistiek1", "", "aVerkoopstatistiek"},
        {"IWGebruikersrechtenPDA", "aInvoerenWijzigenGebruikersrechtenPDA", ""},
    };
    for (const Special &s : specials) {
        const TRightsCatalogueEntry *entry = FindCatalogueEntry(QString::fromLatin1(s.name));
        ASSERT_NE(entry, nullptr) << s.name;
        EXPECT_EQ(entry->boundAction, QString::fromLatin1(s.boundAction)) << s.name;
        EXPECT_EQ(entry->keyOfAction, QString::fromLatin1(s.keyOfAction)) << s.name;
    }
    for (const char *action :
         {"aPrinterSelecties", "aInvoerenWijzigenGebruikersrechtenPDA", "aAfdrukkenRaapLstProd", "aKALVOR"}) {
        // No key gives an empty string, which ActionAllowed treats as permission, as the case of
        // aKALVOR further down shows.
        EXPECT_TRUE(RightsKeyOfAction(QString::fromLatin1(action)).isEmpty()) << action;
    }
    EXPECT_EQ(RightsKeyOfAction(QStringLiteral("aVerkoopstatistiek")), QStringLiteral("Verkoopstatistiek1"));
    EXPECT_EQ(RightsKeyOfAction(QStringLiteral("aInvoerenWijzigenProd")), QStringLiteral("Producten"));
    // Compares pointers: the lookup trims and ignores case, and must arrive at the same entry.
    EXPECT_EQ(FindCatalogueEntry(QStringLiteral(" producten ")), FindCatalogueEntry(QStringLiteral("Producten")));
    EXPECT_EQ(FindCatalogueEntry(QStringLiteral("GeenMenu1")), nullptr);
}

TEST(RightsCatalogueTest, CaptionsFollowTheActionsWithTheCatalogueOwnExceptions)
{
    struct Case {
        const char *name;
        const char *caption;
    };
    const Case cases[] = {
        {"Programma1", "&Programma"},
        {"Kiesbedrijf1", "&Kies bedrijf en locatie"},
        {"FTPclient1", "FTP Client"},
        {"Printers", "Gebruikte printers"},
        {"Opschonen1", "Archief &Opschonen"},
        {"VerwerkenBerichten1", "&Verwerken Berichten"},  // without its shortcut
        {"InvoerenWijzigenDCBeginsaldos1", "&Invoeren / wijzigen karren- en platenbeginsaldo's"},
        {"perdatum1", "Per &datum"},
        {"Verkoopstatistiek1", "Verkoopstatistiek"},
        {"DCSaldo1", "&Karren- en platensaldo"},
        {"N9", "-"},
        {"Trapsgewijs1", "&Trapsgewijs"},
    };
    for (const Case &c : cases) {
        const TRightsCatalogueEntry *entry = FindCatalogueEntry(QString::fromLatin1(c.name));
        ASSERT_NE(entry, nullptr) << c.name;
        // The comparison includes the "&", which marks the shortcut letter in a Qt menu, so moving
        // it to another letter fails here.
        EXPECT_EQ(entry->caption, QString::fromUtf8(c.caption)) << c.name;
    }
}

TEST(RightsCatalogueTest, MenuTreeHasTheCatalogueShape)
{
    const std::vector<TRightsMenuItem> menu = RightsCatalogueMenu();
    QStringList top;
    for (const TRightsMenuItem &item : menu) {
        top << item.name;
    }
    // Joined into one string, so a wrong order, a missing menu and an extra one all fail the same
    // check.
    EXPECT_EQ(top.join(u' '), QStringLiteral("Programma1 Bestellingen1 Aanbieding1 Verkoop1 Etiketten1 Expeditie "
                                             "Stambestanden1 Management1 Controle1 Support Venster1"));
    // Splits at spaces, which works because the entry names used here contain none.
    auto path = [](const char *names) { return QString::fromLatin1(names).split(u' '); };
    EXPECT_NE(FindPath(menu, path("Management1 Afdrukken1 Overzichten1 Relaties2 OvzRelpType")), nullptr);
    const TRightsMenuItem *programma = FindPath(menu, {QStringLiteral("Programma1")});
    ASSERT_NE(programma, nullptr);
    // Has to stop the test on failure, because back() on an empty vector is undefined.
    ASSERT_EQ(programma->children.size(), 5u);
    EXPECT_EQ(programma->children.back().name, QStringLiteral("Afsluiten1"));
    const TRightsMenuItem *raaplijst = FindPath(menu, path("Verkoop1 Afdrukken2 RaaplijstAfdrukken1"));
    ASSERT_NE(raaplijst, nullptr);
    EXPECT_EQ(raaplijst->children.size(), 3u);

    // The rights window's tree over it has one entry per catalogue entry, on
    // the catalogue's levels.
    TRightsTree tree;
    tree.Build(menu, false);
    // Must hold before the loop, which uses one index for both lists. Equal names and levels at
    // each position show that nesting the catalogue and flattening it again loses nothing and
    // keeps the order.
    ASSERT_EQ(tree.Count(), int(RightsCatalogue().size()));
    for (int i = 0; i < tree.Count(); ++i) {
        EXPECT_EQ(tree.Entries()[i].name, RightsCatalogue()[i].name);
        EXPECT_EQ(tree.Entries()[i].level, RightsCatalogue()[i].level) << RightsCatalogue()[i].name.toStdString();
    }
}

TEST(RightsCatalogueTest, ActionsAreForbiddenByBlankOrMissingValues)
{
    // Covers the forms a value can take: a letter, spaces only, a tab, and a tab between spaces.
    // Only an empty value or one made up of spaces forbids the action.
    const TStrList rights(QStringList{QStringLiteral("Producten=W"), QStringLiteral("relaties=R"),
                                      QStringLiteral("Fusten=X"), QStringLiteral("Landen=  "),
                                      QStringLiteral("Backupmaken1=\t"), QStringLiteral("perdatum1= \t ")});
    struct Case {
        const char *action;
        bool allowed;
    };
    const Case cases[] = {
        {"aInvoerenWijzigenProd", true},
        {"aInvoerenWijzigenRelaties", true},  // the names compare without regard to case
        {"aFusten", true},                    // any letter lets the action run
        {"aLanden", false},                   // blanks
        {"aTeelten", false},                  // missing
        {"aKALVOR", true},                    // no key: never switched off
        {"aBackupMaken2", true},              // a tab is no blank: only spaces are
        {"aAfdrukkenRaapLstDatum", true},     // nor spaces around a tab
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ActionAllowed(rights, QString::fromLatin1(c.action)), c.allowed) << c.action;
    }
    const QStringList forbidden = ForbiddenActions(rights);
    // Five of the 159 keys have a value that counts: Producten, relaties, Fusten, Backupmaken1 and
    // perdatum1. Landen is listed but holds only spaces, so it stays among the 154 forbidden ones.
    EXPECT_EQ(forbidden.size(), 159 - 5);
    EXPECT_FALSE(forbidden.contains(QStringLiteral("aBackupMaken2")));
    EXPECT_TRUE(forbidden.contains(QStringLiteral("aLanden")));
    EXPECT_FALSE(forbidden.contains(QStringLiteral("aFusten")));
    EXPECT_TRUE(forbidden.contains(QStringLiteral("aVerkoopstatistiek")));
    EXPECT_FALSE(forbidden.contains(QStringLiteral("aKALVOR")));
    // Bringing the list into catalogue shape adds entries for missing keys, and those must still
    // count as forbidden.
    EXPECT_EQ(ForbiddenActions(CatalogueRightsList(rights)), forbidden);
}

TEST(RightsCatalogueTest, RightsWindowSaveAndReadBackKeepEveryKey)
{
    QTemporaryDir dir;
    // Catches messages that would otherwise go to the user; the check after the second write shows
    // that there were none.
    TInteractionScope<TScriptedInteraction> interaction;
    const QString file = dir.filePath(QStringLiteral("PlonixKweker.URG"));

    // Stored before: a key the catalogue has no entry for (another version's).
    TStrList stored(QStringList{QStringLiteral("Producten=R"), QStringLiteral("OudeMenu1=W")});
    // Mode 2 writes and mode 1 reads. The user is written as "verkoop" and read as "VERKOOP", so
    // the file must find users without regard to case.
    ASSERT_TRUE(ReadWriteRightsFile(QStringLiteral("verkoop"), stored, 2, file));

    TStrList read;
    ASSERT_TRUE(ReadWriteRightsFile(QStringLiteral("VERKOOP"), read, 1, file));
    TRightsTree tree;
    tree.Build(RightsCatalogueMenu(), false);
    tree.ShowRights(CatalogueRightsList(read));
    // Gives -1 for an unknown name, so the results are asserted before they serve as indexes.
    auto index = [&tree](const char *name) {
        for (int i = 0; i < tree.Count(); ++i) {
            if (tree.Entries()[i].name == QLatin1String(name)) {
                return i;
            }
        }
        return -1;
    };
    const int stambestanden = index("Stambestanden1");
    const int fusten = index("Fusten");
    const int producten = index("Producten");
    ASSERT_GE(stambestanden, 0);
    ASSERT_GE(fusten, 0);
    ASSERT_GE(producten, 0);
    // "Producten" was stored, but its group was not: it shows disabled.
    EXPECT_TRUE(tree.Entries()[producten].readTicked);
    EXPECT_FALSE(tree.Entries()[producten].readEnabled);
    // The user gives write rights on "Stambestanden" and "Fusten" and takes
    // the read right on "Producten" away.
    tree.WriteBoxClicked(stambestanden, true);
    tree.WriteBoxClicked(fusten, true);
    tree.ReadBoxClicked(producten, false);

    // The tree knows only catalogue entries, so the merge brings "OudeMenu1" back from the list
    // read earlier. For a key the tree does know, the tree decides; otherwise the old
    // "Producten=R" would undo the click that took it away.
    TStrList toWrite = MergeRights(tree.CollectRights(), read);
    ASSERT_TRUE(ReadWriteRightsFile(QStringLiteral("VERKOOP"), toWrite, 2, file));
    EXPECT_TRUE(interaction->MessageTexts().isEmpty());

    TStrList back;
    ASSERT_TRUE(ReadWriteRightsFile(QStringLiteral("VERKOOP"), back, 1, file));
    EXPECT_EQ(RightOf(back, QStringLiteral("Stambestanden1")), QStringLiteral("W"));
    // A right taken away reads back as empty text, which also forbids the action tied to
    // "Producten" below.
    EXPECT_EQ(RightOf(back, QStringLiteral("Producten")), QString());
    EXPECT_EQ(RightOf(back, QStringLiteral("OudeMenu1")), QStringLiteral("W"));
    EXPECT_EQ(RightOf(back, QStringLiteral("Fusten")), QStringLiteral("W"));
    EXPECT_TRUE(ActionAllowed(back, QStringLiteral("aFusten")));
    EXPECT_FALSE(ActionAllowed(back, QStringLiteral("aInvoerenWijzigenProd")));
    EXPECT_FALSE(ActionAllowed(back, QStringLiteral("aLanden")));

    // The list in catalogue shape: every entry once, in order, then the rest.
    const TStrList shaped = CatalogueRightsList(back);
    // One line for each catalogue entry, with or without a right, plus one for "OudeMenu1", which
    // has no place in the catalogue and so comes last.
    ASSERT_EQ(shaped.Count(), int(RightsCatalogue().size()) + 1);
    EXPECT_EQ(shaped.Names(0), QStringLiteral("Programma1"));
    EXPECT_EQ(shaped.Get(shaped.Count() - 1), QStringLiteral("OudeMenu1=W"));
}
