// The command table of the main window: its agreement with the rights
// catalogue, the menu tree, the enabling rule and the status lights.

#include "apps/plonixkweker/main_menu.h"
#include "apps/plonixkweker/main_timers.h"

#include "core/command_line.h"
#include "core/rights_catalogue.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The names of a menu's nodes: actions by name, submenus by caption, "-" for
// separators.
QStringList NodeNames(const std::vector<TMainMenuNode> &nodes)
{
    QStringList names;
    for (const TMainMenuNode &node : nodes) {
        names.append(node.kind == TMainMenuNode::Kind::Separator ? u"-"_s : node.text);
    }
    return names;
}

// Looks at one level only, so a nested submenu is reached by passing the children of one result to
// the next call. The caption is compared with its ampersand: "Verkoop" does not find "&Verkoop".
// The pointer points into the caller's vector, which must outlive it, and is null when no submenu
// carries the caption.
const TMainMenuNode *Menu(const std::vector<TMainMenuNode> &nodes, const char *caption)
{
    for (const TMainMenuNode &node : nodes) {
        if (node.kind == TMainMenuNode::Kind::Menu && node.text == QString::fromUtf8(caption)) {
            return &node;
        }
    }
    return nullptr;
}

// Walks the tree depth first and appends to the list without clearing it. A name met twice is
// added twice, which the once-only check below relies on.
void CollectActions(const std::vector<TMainMenuNode> &nodes, QStringList &names)
{
    for (const TMainMenuNode &node : nodes) {
        if (node.kind == TMainMenuNode::Kind::Action) {
            names.append(node.text);
        }
        // Runs for a node of whatever kind; a node without children ends the descent because the
        // loop has nothing to do.
        CollectActions(node.children, names);
    }
}

TEST(MainMenuTest, EveryRightsKeyOfTheCatalogueBelongsToExactlyOneActionAndFourHaveNone)
{
    QStringList keyless;
    QSet<QString> keys;
    for (const TMainActionDef &action : MainActions()) {
        if (action.rightsKey.isEmpty()) {
            keyless.append(action.name);
            continue;
        }
        // Must come before the insert: the set swallows a repeated key silently, so afterwards a
        // key shared by two actions could no longer be noticed.
        EXPECT_FALSE(keys.contains(action.rightsKey)) << action.rightsKey.toStdString();
        keys.insert(action.rightsKey);
    }
    // Sorted so that the comparison does not depend on the order of the command table; the
    // expected names stand in sorted order too.
    keyless.sort();
    EXPECT_EQ(keyless, (QStringList{u"aAfdrukkenRaapLstProd"_s, u"aInvoerenWijzigenGebruikersrechtenPDA"_s,
                                    u"aKALVOR"_s, u"aPrinterSelecties"_s}));
    const QStringList catalogueKeys = RightsKeys();
    // The loop below finds catalogue keys that no action carries. The equal sizes cover the other
    // direction: an action with a key unknown to the catalogue makes the set one larger, although
    // the loop would still pass.
    EXPECT_EQ(keys.size(), catalogueKeys.size());
    for (const QString &key : catalogueKeys) {
        EXPECT_TRUE(keys.contains(key)) << "no action carries " << key.toStdString();
    }
}

TEST(MainMenuTest, EveryActionStandsInTheMenuOnceAndTheSpeedBarUsesKnownActions)
{
    QStringList inMenu;
    CollectActions(MainMenuTree(), inMenu);
    EXPECT_EQ(inMenu.size(), qsizetype(MainActions().size()));
    // The count above stays right when one action stands in the menu twice and another is left
    // out. The set drops the repeat and then comes out one smaller than the list.
    EXPECT_EQ(QSet<QString>(inMenu.begin(), inMenu.end()).size(), inMenu.size());
    // An assertion that ends the test, because front() and back() below are undefined on an empty
    // list.
    ASSERT_EQ(SpeedBarButtons().size(), 22u);
    for (const TSpeedButtonDef &button : SpeedBarButtons()) {
        EXPECT_NE(FindMainAction(button.action), nullptr) << button.action.toStdString();
    }
    EXPECT_EQ(SpeedBarButtons().front().action, u"aAfsluiten2"_s);
    EXPECT_EQ(SpeedBarButtons().back().action, u"aKALVOR"_s);
}

TEST(MainMenuTest, MenusStandInOrderWithTheirSubmenusAndSeparators)
{
    // Kept in a local because the pointers that Menu returns below point into it; it has to live
    // until the end of the test.
    const std::vector<TMainMenuNode> tree = MainMenuTree();
    EXPECT_EQ(NodeNames(tree),
              (QStringList{u"&Programma"_s, u"&Inkoop"_s, u"&Aanbod"_s, u"&Verkoop"_s, u"&Etiketten"_s,
                           u"E&xpeditie"_s, u"&Stambestanden"_s, u"&Management"_s, u"&Controle"_s, u"S&upport"_s,
                           u"Ve&nsters"_s}));

    const TMainMenuNode *program = Menu(tree, "&Programma");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(NodeNames(program->children), (QStringList{u"aKiesBedrijfEnLocatie"_s, u"&Systeembeheer"_s,
                                                         u"aVerwerkenBerichten"_s, u"-"_s, u"aAfsluiten2"_s}));

    const TMainMenuNode *system = Menu(program->children, "&Systeembeheer");
    ASSERT_NE(system, nullptr);
    const QStringList systemNodes = NodeNames(system->children);
    // Gives the node right behind the named one. For the last node value() returns an empty string
    // instead of failing; for a name that is not there indexOf gives -1, so the result is the
    // first node.
    const auto after = [&](const char *item) { return systemNodes.value(systemNodes.indexOf(QString::fromUtf8(item)) + 1); };
    EXPECT_EQ(after("aZoekNaarTekstInBestanden"), u"-"_s);
    EXPECT_EQ(after("aLettertypeZoekVenster"), u"-"_s);
    EXPECT_EQ(after("aInvoerenWijzigenGebruikersrechtenPDA"), u"-"_s);
    // Takes everything from this submenu to the end, so a node added behind "&Conversie" also
    // fails the check.
    EXPECT_EQ(systemNodes.mid(systemNodes.indexOf(u"I&mporteren"_s)),
              (QStringList{u"I&mporteren"_s, u"E&xporteren"_s, u"-"_s, u"aArchiefOpschonen"_s, u"&Conversie"_s}));

    const TMainMenuNode *sales = Menu(tree, "&Verkoop");
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(NodeNames(sales->children),
              (QStringList{u"aAanvoerbrievenVerkOrd"_s, u"aCentralePostbus2"_s, u"aFlorecomOrders"_s,
                           u"aVerkoopPrognose2"_s, u"aVerkoopStatus2"_s, u"-"_s, u"Af&drukken"_s, u"-"_s,
                           u"aAanvBrfKlaarZetten"_s, u"aAanvBrfOmnummeren"_s, u"aFotoKoppelen"_s,
                           u"aOrdZoekenPerAvbrf"_s, u"-"_s, u"Da&gafschriften"_s}));
    const QStringList printing = NodeNames(Menu(sales->children, "Af&drukken")->children);
    // Compares the position with that of the neighbour instead of a fixed index, so nodes added
    // further up do not disturb it.
    EXPECT_EQ(printing.indexOf(u"Raa&plijst"_s), printing.indexOf(u"aAfdrukkenOrderBev"_s) + 1);
    EXPECT_EQ(printing.last(), u"aAfdrukkenVerzamelFactuur"_s);

    const TMainMenuNode *products = Menu(Menu(tree, "&Stambestanden")->children, "&Productgegevens");
    ASSERT_NE(products, nullptr);
    const QStringList productNodes = NodeNames(products->children);
    EXPECT_EQ(productNodes.indexOf(u"&Gewasgegevens"_s), productNodes.indexOf(u"aFotos"_s) + 1);
    const TMainMenuNode *lists = Menu(Menu(Menu(tree, "&Management")->children, "O&verzichten")->children,
                                      "&Lijsten uit stambestanden");
    ASSERT_NE(lists, nullptr);
    EXPECT_NE(Menu(lists->children, "&Relaties"), nullptr);
}

TEST(MainMenuTest, WindowActionsNameTheirClassTableKindAndReuse)
{
    struct Case {
        const char *action;
        const char *workerClass;
        const char *table;
        int kind;
        TWindowReuse reuse;
    };
    // One sample for each combination to be kept: the kind word is a property of the action and
    // not of the worker class alone, and aVBNSortKenm is the one row that is reused by kind.
    const Case cases[] = {
        {"aGeslachten", "TStdcMut", "GESLACHT", 3, TWindowReuse::Single},
        {"aCultivars", "TStdcMut", "CULTIVAR", 3, TWindowReuse::Single},
        {"aGrootboekrekeningen", "TStdMut", "OMZREK", 3, TWindowReuse::Single},
        {"aGebruiktePrinters", "TDfprMutSpKw", "DEFDRUK", 1, TWindowReuse::Single},
        {"aStandaardRitten", "TRitMut", "RIT", 2, TWindowReuse::Single},
        {"aVBNSortKenm", "TSKnmrkMut", "SRTKM", 3, TWindowReuse::SameKind},
    };
    for (const Case &c : cases) {
        const TMainActionDef *action = FindMainAction(QString::fromUtf8(c.action));
        // Ends the whole test at the first unknown name, since the pointer is dereferenced in the
        // lines that follow.
        ASSERT_NE(action, nullptr) << c.action;
        EXPECT_EQ(action->kind, TActionKind::Window) << c.action;
        EXPECT_EQ(action->workerClass, QString::fromUtf8(c.workerClass)) << c.action;
        EXPECT_EQ(action->tableName, QString::fromUtf8(c.table)) << c.action;
        EXPECT_EQ(action->kindWord, c.kind) << c.action;
        EXPECT_EQ(action->reuse, c.reuse) << c.action;
    }
    // Both lists are filled in the order of the command table and compared unsorted, so moving one
    // of these actions within the table fails the test even when its reuse rule is unchanged.
    QStringList alwaysNew;
    QStringList sameKind;
    for (const TMainActionDef &action : MainActions()) {
        if (action.reuse == TWindowReuse::AlwaysNew) {
            alwaysNew.append(action.name);
        } else if (action.reuse == TWindowReuse::SameKind) {
            sameKind.append(action.name);
        }
    }
    EXPECT_EQ(alwaysNew, (QStringList{u"aSysteemInstellingen"_s, u"aInvoerenWijzigenInkoopOpdr"_s,
                                      u"aOntvangenProd"_s, u"aAanvoerbrievenVerkOrd"_s, u"aValutas"_s,
                                      u"aVasteLocaties"_s}));
    EXPECT_EQ(sameKind, (QStringList{u"aInvoerenWijzigenAanbieding"_s, u"aFlorecomOrders"_s, u"aVBNSortKenm"_s}));
}

TEST(MainMenuTest, CaptionsShortcutsAndHints)
{
    const TMainActionDef *quit = FindMainAction(u"aAfsluiten2"_s);
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->hint, u"Sluit het programma af"_s);
    const TMainActionDef *process = FindMainAction(u"aVerwerkenBerichten"_s);
    EXPECT_EQ(process->shortcut, u"Ctrl+W"_s);
    const TMainActionDef *question = FindMainAction(u"aAfdrukkenDagafsSel"_s);
    EXPECT_EQ(question->kind, TActionKind::Question);
    EXPECT_EQ(question->questionFunction, 4);
    EXPECT_EQ(question->captionDepth, 3);
    EXPECT_EQ(question->shortcut, u"Shift+F2"_s);
    EXPECT_EQ(question->hint, u"Dagafschriften (selectie)"_s);
    EXPECT_EQ(question->category, u"Afdrukken"_s);
    EXPECT_TRUE(FindMainAction(u"aSnelKnoppenBalk"_s)->checkedAtStart);
    EXPECT_TRUE(FindMainAction(u"aLaatsteMeldingen"_s)->checkable);
    // Being checkable and starting checked are separate properties: this action has the first
    // without the second.
    EXPECT_FALSE(FindMainAction(u"aLaatsteMeldingen"_s)->checkedAtStart);
    // An unknown name gives null and no placeholder, so callers have to test the result before
    // using it.
    EXPECT_EQ(FindMainAction(u"nothing"_s), nullptr);

    // A single ampersand disappears and leaves its letter, wherever it stands in the word; a
    // doubled one becomes one literal ampersand, so "Tom && Jerry" gives "Tom & Jerry". Text
    // without an ampersand and empty text come back unchanged.
    const std::pair<const char *, const char *> accelerators[] = {
        {"&Afsluiten", "Afsluiten"}, {"Le&ttertype Zoekvenster...", "Lettertype Zoekvenster..."},
        {"Tom && Jerry", "Tom & Jerry"}, {"KALVOR", "KALVOR"}, {"", ""}};
    for (const auto &[caption, stripped] : accelerators) {
        EXPECT_EQ(StripAccelerator(QString::fromUtf8(caption)), QString::fromUtf8(stripped)) << caption;
    }
}

TEST(MainMenuTest, EnablingHidesPhotosAndShowsProcessingOnlyInProcessingMode)
{
    struct Case {
        const char *action;
        bool processingMode;
        bool visible;
        bool enabled;
    };
    // The photo action stays hidden and disabled in both modes, while message processing follows
    // the mode. In these rows visible and enabled go together; aLanden stands for an ordinary
    // action outside processing mode.
    const Case cases[] = {
        {"aFotos", false, false, false},           {"aFotos", true, false, false},
        {"aVerwerkenBerichten", false, false, false}, {"aVerwerkenBerichten", true, true, true},
        {"aLanden", false, true, true},
    };
    for (const Case &c : cases) {
        const TActionState state = ActionStateAfterEnable(QString::fromUtf8(c.action), c.processingMode);
        EXPECT_EQ(state.visible, c.visible) << c.action << " " << c.processingMode;
        EXPECT_EQ(state.enabled, c.enabled) << c.action << " " << c.processingMode;
    }
    const TMainActionDef *dayStatements = FindMainAction(u"aDagafsInvoerenWijzigen"_s);
    ASSERT_NE(dayStatements, nullptr);
    // The second argument is the value of the guarding switch. Only "J" gives this action kind
    // word 4; "N" and an empty value both give 3.
    EXPECT_EQ(GuardedKindWord(*dayStatements, u"J"_s), 4);
    EXPECT_EQ(GuardedKindWord(*dayStatements, u"N"_s), 3);
    EXPECT_EQ(GuardedKindWord(*dayStatements, QString()), 3);
    // The guard belongs to particular actions: here "J" leaves the kind word at 3.
    EXPECT_EQ(GuardedKindWord(*FindMainAction(u"aLanden"_s), u"J"_s), 3);
}

TEST(StatusLightsTest, LightsFollowFlagsFoldersAndOrderStatus)
{
    struct Case {
        const char *name;
        bool waiting;
        bool files;
        bool xml;
        bool light1;
        bool light2;
    };
    // Light 1 is on when messages wait or other files lie in the folder. Light 2 needs XML files
    // and no waiting messages, so the third row has it off and the last row has both on.
    const Case cases[] = {
        {"nothing", false, false, false, false, false},
        {"messages wait", true, false, false, true, false},
        {"messages and XML files wait: the XML light stays off", true, true, true, true, false},
        {"only XML files", false, false, true, false, true},
        {"other files and XML files", false, true, true, true, true},
    };
    for (const Case &c : cases) {
        // Declared inside the loop so that the count starts at zero for each case; the callback
        // below changes it by reference.
        int folderLooks = 0;
        TStatusLightSources sources;
        // Answers true for flag 3 alone, which is why light 3 is expected on and light 4 off in
        // all cases.
        sources.communicationStatus = [](int flag) { return flag == 3; };
        sources.messagesWaiting = [&] { return c.waiting; };
        // Gives two answers: the return value tells of other files, the reference parameter of XML
        // files. "only XML files" therefore returns false while setting xml to true.
        sources.receiveFolderHasFiles = [&](bool &xml) {
            ++folderLooks;
            xml = c.xml;
            return c.files;
        };
        const TStatusLights lights = ReadStatusLights(sources);
        EXPECT_EQ(lights.on[1], c.light1) << c.name;
        EXPECT_EQ(lights.on[2], c.light2) << c.name;
        EXPECT_TRUE(lights.on[3]) << c.name;
        EXPECT_FALSE(lights.on[4]) << c.name;
        // Waiting messages already decide light 1, so the folder is then not looked at. That also
        // explains the third row, where XML files are present but light 2 stays off.
        EXPECT_EQ(folderLooks, c.waiting ? 0 : 1) << c.name;
        EXPECT_FALSE(lights.colour0.has_value()) << "no order data: light 0 keeps its colour";
    }
    // Leaves the other sources unset, so the colour has to come from the order status alone;
    // status 2 gives 0x0000FF.
    TStatusLightSources red;
    red.orderStatus = [] { return std::optional<int>(2); };
    EXPECT_EQ(ReadStatusLights(red).colour0, std::optional<TColor>(0x0000FF));
    // Sources that are not set must be skipped instead of called; the result then equals a default
    // set of lights.
    EXPECT_EQ(ReadStatusLights(TStatusLightSources()), TStatusLights());
}

TEST(StatusLightsTest, PanelTextsRightAlignTheInterval)
{
    // The number ends seven characters behind the label in both texts: five spaces and "90" here,
    // four spaces and "120" below.
    EXPECT_EQ(AutoPrintPanelText(90), u"Dagafschr. afdr.     90 sec."_s);
    EXPECT_EQ(ProcessingPanelText(120), u"Berichtverwerking    120 sec."_s);
}

TEST(StatusLightsTest, DayStatementPrintingNeedsTheSwitchAndOneSettingOn)
{
    int asked = 0;
    // The comma expression counts the call and then answers true, so the test can tell whether the
    // setting was read at all.
    const auto on = [&] { return ++asked, true; };
    const auto off = [] { return false; };
    // The program arguments are shared by the whole process, so what an earlier test left behind
    // is removed first.
    ClearProgramArguments();
    SetProgramArguments({u"EDI=120"_s});
    EXPECT_EQ(AutoPrintInterval(on), std::nullopt);
    EXPECT_EQ(asked, 0) << "without the switch the settings are not read";
    // The number behind the switch is the interval, but it comes back only if a setting is on: the
    // same argument gives no value with off and 90 with on.
    SetProgramArguments({u"DRKDATYD=90"_s});
    EXPECT_EQ(AutoPrintInterval(off), std::nullopt);
    EXPECT_EQ(AutoPrintInterval(on), std::optional<int>(90));
    // Keeps the arguments from reaching later tests. The checks above do not end the test on
    // failure, so this line is still reached.
    ClearProgramArguments();
}

}  // namespace
