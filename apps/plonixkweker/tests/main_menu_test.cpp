// The command table of the main window: its agreement with the rights
// catalogue, the menu tree, the enabling rule and the status lights.

#include "apps/plonixkweker/main_menu.h"
#include "apps/plonixkweker/main_timers.h"

#include "core/command_line.h"
#include "core/rights_catalogue.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The names of a menu's nodes: actions by name, submenus by caption, "-" for
// separators.
QStringList NodeNames(const std::vector<TMainMenuNode> &nodes)
{
    QStringList names;
    for (const TMainMenuNode &node : nodes) {
        names.append(node.kind == TMainMenuNode::Kind::Separator ? S("-") : node.text);
    }
    return names;
}

const TMainMenuNode *Menu(const std::vector<TMainMenuNode> &nodes, const char *caption)
{
    for (const TMainMenuNode &node : nodes) {
        if (node.kind == TMainMenuNode::Kind::Menu && node.text == S(caption)) {
            return &node;
        }
    }
    return nullptr;
}

void CollectActions(const std::vector<TMainMenuNode> &nodes, QStringList &names)
{
    for (const TMainMenuNode &node : nodes) {
        if (node.kind == TMainMenuNode::Kind::Action) {
            names.append(node.text);
        }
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
        EXPECT_FALSE(keys.contains(action.rightsKey)) << action.rightsKey.toStdString();
        keys.insert(action.rightsKey);
    }
    keyless.sort();
    EXPECT_EQ(keyless, (QStringList{S("aAfdrukkenRaapLstProd"), S("aInvoerenWijzigenGebruikersrechtenPDA"),
                                    S("aKALVOR"), S("aPrinterSelecties")}));
    const QStringList catalogueKeys = RightsKeys();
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
    EXPECT_EQ(QSet<QString>(inMenu.begin(), inMenu.end()).size(), inMenu.size());
    ASSERT_EQ(SpeedBarButtons().size(), 22u);
    for (const TSpeedButtonDef &button : SpeedBarButtons()) {
        EXPECT_NE(FindMainAction(button.action), nullptr) << button.action.toStdString();
    }
    EXPECT_EQ(SpeedBarButtons().front().action, S("aAfsluiten2"));
    EXPECT_EQ(SpeedBarButtons().back().action, S("aKALVOR"));
}

TEST(MainMenuTest, MenusStandInOrderWithTheirSubmenusAndSeparators)
{
    const std::vector<TMainMenuNode> tree = MainMenuTree();
    EXPECT_EQ(NodeNames(tree),
              (QStringList{S("&Programma"), S("&Inkoop"), S("&Aanbod"), S("&Verkoop"), S("&Etiketten"),
                           S("E&xpeditie"), S("&Stambestanden"), S("&Management"), S("&Controle"), S("S&upport"),
                           S("Ve&nsters")}));

    const TMainMenuNode *program = Menu(tree, "&Programma");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(NodeNames(program->children), (QStringList{S("aKiesBedrijfEnLocatie"), S("&Systeembeheer"),
                                                         S("aVerwerkenBerichten"), S("-"), S("aAfsluiten2")}));

    const TMainMenuNode *system = Menu(program->children, "&Systeembeheer");
    ASSERT_NE(system, nullptr);
    const QStringList systemNodes = NodeNames(system->children);
    const auto after = [&](const char *item) { return systemNodes.value(systemNodes.indexOf(S(item)) + 1); };
    EXPECT_EQ(after("aZoekNaarTekstInBestanden"), S("-"));
    EXPECT_EQ(after("aLettertypeZoekVenster"), S("-"));
    EXPECT_EQ(after("aInvoerenWijzigenGebruikersrechtenPDA"), S("-"));
    EXPECT_EQ(systemNodes.mid(systemNodes.indexOf(S("I&mporteren"))),
              (QStringList{S("I&mporteren"), S("E&xporteren"), S("-"), S("aArchiefOpschonen"), S("&Conversie")}));

    const TMainMenuNode *sales = Menu(tree, "&Verkoop");
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(NodeNames(sales->children),
              (QStringList{S("aAanvoerbrievenVerkOrd"), S("aCentralePostbus2"), S("aFlorecomOrders"),
                           S("aVerkoopPrognose2"), S("aVerkoopStatus2"), S("-"), S("Af&drukken"), S("-"),
                           S("aAanvBrfKlaarZetten"), S("aAanvBrfOmnummeren"), S("aFotoKoppelen"),
                           S("aOrdZoekenPerAvbrf"), S("-"), S("Da&gafschriften")}));
    const QStringList printing = NodeNames(Menu(sales->children, "Af&drukken")->children);
    EXPECT_EQ(printing.indexOf(S("Raa&plijst")), printing.indexOf(S("aAfdrukkenOrderBev")) + 1);
    EXPECT_EQ(printing.last(), S("aAfdrukkenVerzamelFactuur"));

    const TMainMenuNode *products = Menu(Menu(tree, "&Stambestanden")->children, "&Productgegevens");
    ASSERT_NE(products, nullptr);
    const QStringList productNodes = NodeNames(products->children);
    EXPECT_EQ(productNodes.indexOf(S("&Gewasgegevens")), productNodes.indexOf(S("aFotos")) + 1);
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
    const Case cases[] = {
        {"aGeslachten", "TStdcMut", "GESLACHT", 3, TWindowReuse::Single},
        {"aCultivars", "TStdcMut", "CULTIVAR", 3, TWindowReuse::Single},
        {"aGrootboekrekeningen", "TStdMut", "OMZREK", 3, TWindowReuse::Single},
        {"aGebruiktePrinters", "TDfprMutSpKw", "DEFDRUK", 1, TWindowReuse::Single},
        {"aStandaardRitten", "TRitMut", "RIT", 2, TWindowReuse::Single},
        {"aVBNSortKenm", "TSKnmrkMut", "SRTKM", 3, TWindowReuse::SameKind},
    };
    for (const Case &c : cases) {
        const TMainActionDef *action = FindMainAction(S(c.action));
        ASSERT_NE(action, nullptr) << c.action;
        EXPECT_EQ(action->kind, TActionKind::Window) << c.action;
        EXPECT_EQ(action->workerClass, S(c.workerClass)) << c.action;
        EXPECT_EQ(action->tableName, S(c.table)) << c.action;
        EXPECT_EQ(action->kindWord, c.kind) << c.action;
        EXPECT_EQ(action->reuse, c.reuse) << c.action;
    }
    QStringList alwaysNew;
    QStringList sameKind;
    for (const TMainActionDef &action : MainActions()) {
        if (action.reuse == TWindowReuse::AlwaysNew) {
            alwaysNew.append(action.name);
        } else if (action.reuse == TWindowReuse::SameKind) {
            sameKind.append(action.name);
        }
    }
    EXPECT_EQ(alwaysNew, (QStringList{S("aSysteemInstellingen"), S("aInvoerenWijzigenInkoopOpdr"),
                                      S("aOntvangenProd"), S("aAanvoerbrievenVerkOrd"), S("aValutas"),
                                      S("aVasteLocaties")}));
    EXPECT_EQ(sameKind, (QStringList{S("aInvoerenWijzigenAanbieding"), S("aFlorecomOrders"), S("aVBNSortKenm")}));
}

TEST(MainMenuTest, CaptionsShortcutsAndHints)
{
    const TMainActionDef *quit = FindMainAction(S("aAfsluiten2"));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->hint, S("Sluit het programma af"));
    const TMainActionDef *process = FindMainAction(S("aVerwerkenBerichten"));
    EXPECT_EQ(process->shortcut, S("Ctrl+W"));
    const TMainActionDef *question = FindMainAction(S("aAfdrukkenDagafsSel"));
    EXPECT_EQ(question->kind, TActionKind::Question);
    EXPECT_EQ(question->questionFunction, 4);
    EXPECT_EQ(question->captionDepth, 3);
    EXPECT_EQ(question->shortcut, S("Shift+F2"));
    EXPECT_EQ(question->hint, S("Dagafschriften (selectie)"));
    EXPECT_EQ(question->category, S("Afdrukken"));
    EXPECT_TRUE(FindMainAction(S("aSnelKnoppenBalk"))->checkedAtStart);
    EXPECT_TRUE(FindMainAction(S("aLaatsteMeldingen"))->checkable);
    EXPECT_FALSE(FindMainAction(S("aLaatsteMeldingen"))->checkedAtStart);
    EXPECT_EQ(FindMainAction(S("nothing")), nullptr);

    const std::pair<const char *, const char *> accelerators[] = {
        {"&Afsluiten", "Afsluiten"}, {"Le&ttertype Zoekvenster...", "Lettertype Zoekvenster..."},
        {"Tom && Jerry", "Tom & Jerry"}, {"KALVOR", "KALVOR"}, {"", ""}};
    for (const auto &[caption, stripped] : accelerators) {
        EXPECT_EQ(StripAccelerator(S(caption)), S(stripped)) << caption;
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
    const Case cases[] = {
        {"aFotos", false, false, false},           {"aFotos", true, false, false},
        {"aVerwerkenBerichten", false, false, false}, {"aVerwerkenBerichten", true, true, true},
        {"aLanden", false, true, true},
    };
    for (const Case &c : cases) {
        const TActionState state = ActionStateAfterEnable(S(c.action), c.processingMode);
        EXPECT_EQ(state.visible, c.visible) << c.action << " " << c.processingMode;
        EXPECT_EQ(state.enabled, c.enabled) << c.action << " " << c.processingMode;
    }
    const TMainActionDef *dayStatements = FindMainAction(S("aDagafsInvoerenWijzigen"));
    ASSERT_NE(dayStatements, nullptr);
    EXPECT_EQ(GuardedKindWord(*dayStatements, S("J")), 4);
    EXPECT_EQ(GuardedKindWord(*dayStatements, S("N")), 3);
    EXPECT_EQ(GuardedKindWord(*dayStatements, QString()), 3);
    EXPECT_EQ(GuardedKindWord(*FindMainAction(S("aLanden")), S("J")), 3);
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
    const Case cases[] = {
        {"nothing", false, false, false, false, false},
        {"messages wait", true, false, false, true, false},
        {"messages and XML files wait: the XML light stays off", true, true, true, true, false},
        {"only XML files", false, false, true, false, true},
        {"other files and XML files", false, true, true, true, true},
    };
    for (const Case &c : cases) {
        int folderLooks = 0;
        TStatusLightSources sources;
        sources.communicationStatus = [](int flag) { return flag == 3; };
        sources.messagesWaiting = [&] { return c.waiting; };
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
        EXPECT_EQ(folderLooks, c.waiting ? 0 : 1) << c.name;
        EXPECT_FALSE(lights.colour0.has_value()) << "no order data: light 0 keeps its colour";
    }
    TStatusLightSources red;
    red.orderStatus = [] { return std::optional<int>(2); };
    EXPECT_EQ(ReadStatusLights(red).colour0, std::optional<TColor>(0x0000FF));
    EXPECT_EQ(ReadStatusLights(TStatusLightSources()), TStatusLights());
}

TEST(StatusLightsTest, PanelTextsRightAlignTheInterval)
{
    EXPECT_EQ(AutoPrintPanelText(90), S("Dagafschr. afdr.     90 sec."));
    EXPECT_EQ(ProcessingPanelText(120), S("Berichtverwerking    120 sec."));
}

TEST(StatusLightsTest, DayStatementPrintingNeedsTheSwitchAndOneSettingOn)
{
    int asked = 0;
    const auto on = [&] { return ++asked, true; };
    const auto off = [] { return false; };
    ClearProgramArguments();
    SetProgramArguments({S("EDI=120")});
    EXPECT_EQ(AutoPrintInterval(on), std::nullopt);
    EXPECT_EQ(asked, 0) << "without the switch the settings are not read";
    SetProgramArguments({S("DRKDATYD=90")});
    EXPECT_EQ(AutoPrintInterval(off), std::nullopt);
    EXPECT_EQ(AutoPrintInterval(on), std::optional<int>(90));
    ClearProgramArguments();
}

}  // namespace
