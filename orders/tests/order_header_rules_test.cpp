// The order header's field rules on a data directory of the default
// dictionary, through a plain field list in the place of the window.

#include "orders/order_header_rules.h"

#include "core/app_functions.h"
#include "core/general/file_functions.h"
#include "core/general/date_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "testing/data_directory.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

// The window's fields as a list, cut to the ORDER field widths as the
// window's value boxes hold them.
class TListView : public TOrderHeaderView {
public:
    explicit TListView(TDbfTb *orders) : m_orders(orders) { }
    QString FieldText(int field) const override { return m_fields.Get(field); }
    void SetFieldText(int field, const QString &text) override
    {
        const int width = m_orders != nullptr && field <= m_orders->FieldCount() ? m_orders->FieldSize(field) : 0;
        m_fields.Put(field, width > 0 ? text.left(width) : text);
    }
    QString FieldDescription(int field) const override { return m_descriptions.Get(field); }
    void SetFieldDescription(int field, const QString &text) override { m_descriptions.Put(field, text); }
    void SetDescriptionColour(int field, TColor colour) override { m_colours[field] = colour; }
    void LoadOrder(TDbfTb &orders) override
    {
        ++loads;
        for (int f = 1; f <= orders.FieldCount(); ++f) {
            m_fields.Put(f, orders.GetFieldPadded(f));
        }
    }
    void ShowBuyerMemo(const QString &memo) override { buyerMemo = memo; }

    int loads = 0;
    QString buyerMemo;
    std::map<int, TColor> m_colours;

private:
    TDbfTb *m_orders;
    TStrList m_fields;
    TStrList m_descriptions;
};

class OrderHeaderRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        QString error;
        const QString source = plonix::testing::TemplateDataDirectory(&error);
        ASSERT_FALSE(source.isEmpty()) << error.toStdString();
        ASSERT_TRUE(plonix::testing::CopyDataFiles(source, m_dir.DataDir()).isEmpty());
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        CurrentCompanyNumber = S("001");
        CurrentLocationCode = S("1");
        SetProgramLogFilePath(m_dir.Root() + S("/test.log"));
        SetTableMessageHandler([this](const TableMessage &message) { m_tableMessages.append(message.text); });
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();

        Add(S("INSTEL"), { { 30, S("FH    N") } });
        Add(S("BEDRF"), { { 1, S("001") }, { 2, S("Kwekerij De Tuin") }, { 10, S("    41") }, { 14, S("EUR") },
                            { 66, S("6:00") }, { 117, S("14:30") }, { 93, S("FH-REF") } });
        for (const auto &[auction, location, name] : { std::tuple { "FH    ", "N", "Naaldwijk" },
                 std::tuple { "FH    ", "A", "Aalsmeer" }, std::tuple { "FH    ", "B", "Bleiswijk" },
                 std::tuple { "FH    ", "K", "Boskoop" }, std::tuple { "VBA   ", "A", "VBA Aalsmeer" },
                 std::tuple { "VBA   ", "V", "Vleuten" } }) {
            Add(S("LOCATIE"), { { 1, S(auction) }, { 2, S(location) }, { 3, S(name) }, { 21, S("J") } });
        }
        for (const char *method : { "KLK", "KLS", "BB1", "DV ", "FAC" }) {
            Add(S("KEUZE"), { { 1, S("VERKWZFH") }, { 2, S(method) }, { 3, S("Verkoopwijze ") + S(method) } });
        }
        Add(S("KEUZE"), { { 1, S("VERKWZVB") }, { 2, S("KLK") }, { 3, S("Klok VBA") } });
        Add(S("KEUZE"), { { 1, S("KARTYPE ") }, { 2, S("001") }, { 3, S("Stapelwagen") }, { 4, S("STW") } });
        Add(S("KEUZE"), { { 1, S("KARTYPE ") }, { 2, S("002") }, { 3, S("Deense kar") }, { 4, S("DK") } });
        // Buyer 100 at FH with its defaults; 200 holds FH number 4711;
        // 300 holds VBA number 812; 400 is a transporter with remarks.
        Add(S("RELATIE"), { { 1, S("   100") }, { 2, S("JANSEN") }, { 3, S("Jansen Bloemen") }, { 14, S("USD") },
                              { 17, S("FH    A") }, { 20, S("  1234") }, { 28, S("KLK") }, { 45, S("   400") },
                              { 46, S("002") }, { 92, S("Ref Jansen") }, { 18, S("KP ") } });
        Add(S("RELATIE"), { { 1, S("   200") }, { 2, S("PIET") }, { 3, S("Piet Planten") }, { 20, S("  4711") },
                              { 18, S("KP ") } });
        Add(S("RELATIE"), { { 1, S("   300") }, { 2, S("KLAAS") }, { 3, S("Klaas Kopen") }, { 21, S("   812") },
                              { 18, S("KP ") } });
        Add(S("RELATIE"), { { 1, S("   400") }, { 2, S("TRANS") }, { 3, S("Trans BV") }, { 33, S("J") },
                              { 54, S("Laden aan de achterkant") } });
        OpenTables();
    }
    void TearDown() override
    {
        m_rules.reset();
        m_view.reset();
        m_tables.reset();
        m_interaction.reset();
        TheMessageLogger.reset();
        TheDictionaryTable.reset();
        SetTableMessageHandler({});
        SetProgramLogFilePath(QString());
        DataDirectory.clear();
        CurrentLocationCode.clear();
    }

    void Add(const QString &table, const std::map<int, QString> &fields)
    {
        plonix::testing::AddDataRecord(table, fields);
    }
    void OpenTables()
    {
        m_rules.reset();
        m_view.reset();
        m_tables = std::make_unique<TDbList>();
        ASSERT_TRUE(OpenDbfTbls(nullptr,
            { TTableSpec(TableIdORDER), TTableSpec(TableIdORDREG), TTableSpec(TableIdRELATIE),
                TTableSpec(TableIdBEDRF), TTableSpec(TableIdBEDRFLOC), TTableSpec(TableIdLOCATIE),
                TTableSpec(TableIdKEUZE), TTableSpec(TableIdAFLOC), TTableSpec(TableIdRLCONT),
                TTableSpec(TableIdRELMEMO), TTableSpec(TableIdLOCBDRBR), TTableSpec(TableIdBRFTYPE),
                TTableSpec(TableIdRIT) },
            false, *m_tables))
            << m_tableMessages.join(S("; ")).toStdString();
        m_view = std::make_unique<TListView>(m_tables->GetTable(TableIdORDER));
        m_rules = std::make_unique<TOrderHeaderRules>(nullptr, *m_view, *m_tables);
    }
    // A stored order of company 001 with the fields given.
    void StoreOrder(const QString &number, const std::map<int, QString> &fields)
    {
        std::map<int, QString> all = fields;
        all[1] = S("001");
        all[2] = number.rightJustified(6, QLatin1Char(' '));
        all[39] = S("N");
        Add(S("ORDER"), all);
        OpenTables();
    }
    void Set(int field, const QString &text) { m_view->SetFieldText(field, text); }
    QString Field(int field) const { return m_view->FieldText(field); }
    QString Description(int field) const { return m_view->FieldDescription(field); }
    TFieldExitResult Exit(int field, const QString &text)
    {
        Set(field, text);
        return m_rules->FieldExit(field, order_header::kExitEnter);
    }
    TScriptedInteraction &Shown() { return m_interaction->Get(); }

    plonix::testing::TempDataDirectory m_dir;
    std::unique_ptr<TInteractionScope<TScriptedInteraction>> m_interaction;
    std::unique_ptr<TDbList> m_tables;
    std::unique_ptr<TListView> m_view;
    std::unique_ptr<TOrderHeaderRules> m_rules;
    QStringList m_tableMessages;
};

TEST(OrderHeaderStatus, TheSendStatusTextsAndWhichLettersCountAsSent)
{
    struct Case {
        const char *letter;
        bool acknowledgement;
        const char *text;
        bool red;
        bool sent;
    };
    const Case cases[] = {
        { " ", false, "Status: Nieuw", false, false },
        { "A", false, "Status: Afgedrukt", false, false },
        { "K", false, "Status: Klaargezet", false, true },
        { "V", false, "Status: Verzonden", false, true },
        { "G", false, "Status: Veiling kan niet bevestigen", false, true },
        { "F", false, "Status: Order is niet bevestigd", true, true },
        { "B", false, "Status: Bevestiging ontv. zonder fouten", false, true },
        { "Z", false, "Status: Gewijzigd na verzending", true, false },
        { "*", true, "Status: Fout via Bevestiging ontvangen", true, true },
        { "X", false, "Status: Order is niet bevestigd", true, true },
    };
    for (const Case &c : cases) {
        const auto status = order_header::SendStatusText(S(c.letter), c.acknowledgement);
        EXPECT_EQ(status.text, S(c.text)) << c.letter;
        EXPECT_EQ(status.colour == MakeColour(255, 0, 0), c.red) << c.letter;
        EXPECT_EQ(order_header::IsSentStatus(S(c.letter)), c.sent) << c.letter;
    }
}

TEST(OrderHeaderStart, TheOrderOfTheStartText)
{
    EXPECT_EQ(order_header::OrderStartKey(S("001000123")), (QStringList { S("001"), S("   123") }));
    EXPECT_EQ(order_header::OrderStartKey(S("002   45")), (QStringList { S("002"), S("    45") }));
    EXPECT_EQ(order_header::OrderStartKey(S("0010001239999")), (QStringList { S("001"), S("   123") }));
}

TEST_F(OrderHeaderRulesTest, ABlankOrderNumberShowsTheCounterWithoutTakingIt)
{
    const TFieldExitResult result = Exit(2, QString());
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(Field(2), S("    41"));
    EXPECT_EQ(Field(12), S("EUR"));
    EXPECT_EQ(Field(17), TodayText(1));
    EXPECT_EQ(Field(20), TodayText(3));
    EXPECT_EQ(Field(26), S("N"));
    EXPECT_EQ(Field(39), S(" "));
    EXPECT_EQ(Field(68), S("N"));
    EXPECT_EQ(Field(83), S("001"));
    EXPECT_EQ(Description(2), S("Status: Nieuw"));
    // The counter still stands where it stood.
    auto company = plonix::testing::OpenDataTable(S("BEDRF"));
    EXPECT_EQ(company->GetFieldPadded(10).trimmed(), S("41"));
    // A text that is not a number is refused.
    EXPECT_FALSE(Exit(2, S("abc")).accepted);
}

TEST_F(OrderHeaderRulesTest, AStoredOrderIsLoadedOnceAndKeepsWhatWasTyped)
{
    StoreOrder(S("7"), { { 4, S("   100") }, { 14, S("KLK") }, { 40, S("A") } });
    EXPECT_TRUE(Exit(2, S("7")).accepted);
    EXPECT_EQ(Field(2), S("     7"));
    EXPECT_EQ(m_view->loads, 1);
    EXPECT_EQ(m_rules->Remembered().buyer, S("   100"));
    EXPECT_EQ(Description(2), S("Status: Afgedrukt"));
    Set(15, S("getypt"));
    EXPECT_TRUE(Exit(2, S("7")).accepted);
    EXPECT_EQ(m_view->loads, 1);
    EXPECT_EQ(Field(15), S("getypt"));
}

TEST_F(OrderHeaderRulesTest, OnlyASentOrderBecomesChangedAfterSending)
{
    for (const char *letter : { "A", "V" }) {
        StoreOrder(S(letter) == S("A") ? S("8") : S("9"),
            { { 13, S("FH    N") }, { 18, S("01-12-26") }, { 40, S(letter) } });
        Exit(2, S(letter) == S("A") ? S("8") : S("9"));
        EXPECT_FALSE(m_rules->IsChangedAfterSending()) << letter;
        Set(18, S("02-12-26"));
        m_rules->FieldExit(15, order_header::kExitEnter);
        EXPECT_EQ(Field(40).trimmed(), S(letter) == S("A") ? S("A") : S("Z")) << letter;
    }
    // Once "Z", it stays so even when the change is undone.
    Set(18, S("01-12-26"));
    m_rules->FieldExit(15, order_header::kExitEnter);
    EXPECT_EQ(Field(40), S("Z"));
    EXPECT_EQ(Description(2), S("Status: Verzonden"));
}

TEST_F(OrderHeaderRulesTest, TheErrorAcknowledgementOfTheFirstRejectedLine)
{
    StoreOrder(S("12"), { { 40, S("X") } });
    Add(S("ORDREG"), { { 1, S("001    12") }, { 3, S("  1") }, { 29, S("111111") }, { 56, S(" 1") }, { 57, S("B") } });
    Add(S("ORDREG"), { { 1, S("001    12") }, { 3, S("  2") }, { 29, S("222222") }, { 56, S(" 2") }, { 57, S("X") } });
    OpenTables();
    QStringList asked;
    m_rules->SetAcknowledgementFinder([&](const QString &letter, const QString &version) {
        asked.append(letter + S("/") + version);
        return letter == S("222222");
    });
    Exit(2, S("12"));
    EXPECT_EQ(Description(2), S("Status: Fout via Bevestiging ontvangen"));
    const TOrderSearch search = m_rules->FieldSearch(2, order_header::kSearchAcknowledgement, false);
    EXPECT_EQ(search.kind, TOrderSearch::Kind::Acknowledgement);
    EXPECT_TRUE(search.acknowledgementFound);
    EXPECT_EQ(search.letterNumber, S("222222"));
    EXPECT_EQ(search.letterVersion, S(" 2"));
    EXPECT_TRUE(asked.contains(S("222222/ 2")));
    // Without a lookup nothing is found: the status says not confirmed.
    m_rules->SetAcknowledgementFinder({});
    m_rules->RefreshHeaderDescriptions();
    EXPECT_EQ(Description(2), S("Status: Order is niet bevestigd"));
}

TEST_F(OrderHeaderRulesTest, AuctionCodeChecks)
{
    // Boskoop never; Vleuten only for an order stored before.
    Set(39, S(" "));
    EXPECT_FALSE(Exit(13, S("FH    K")).accepted);
    EXPECT_FALSE(Exit(13, S("VBA   V")).accepted);
    const QStringList texts = Shown().MessageTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], S("Voor veiling Boskoop kan geen aanvoerbrief worden gemaakt."));
    EXPECT_EQ(texts[1], S("Voor veiling Vleuten kan geen nieuwe aanvoerbrief meer worden gemaakt."));
    Set(39, S("N"));
    EXPECT_TRUE(Exit(13, S("VBA   V")).accepted);
    // A known centre: its name, the company's reference, and the sales
    // method goes when the code changed.
    Set(14, S("KLK"));
    Set(4, S("   100"));
    EXPECT_TRUE(Exit(13, S("FH    N")).accepted);
    EXPECT_EQ(Description(13), S("FH Naaldwijk"));
    EXPECT_EQ(Field(15).trimmed(), S("FH-REF"));
    EXPECT_EQ(Field(14), QString());
    EXPECT_EQ(Field(8), S("  1234"));
    Set(14, S("KLK"));
    EXPECT_TRUE(Exit(13, S("FH    N")).accepted);
    EXPECT_EQ(Field(14), S("KLK")); // unchanged code keeps the method
    EXPECT_FALSE(Exit(13, S("XX    Q")).accepted);
}

TEST_F(OrderHeaderRulesTest, SalesMethodChecks)
{
    Set(13, S("FH    A"));
    EXPECT_FALSE(Exit(14, S("KLS")).accepted);
    EXPECT_EQ(Shown().MessageTexts().value(0), S("Klokservice is alleen toegestaan bij Venlo, Eelde en Bleiswijk"));
    Set(13, S("FH    B"));
    EXPECT_TRUE(Exit(14, S("KLS")).accepted);
    Shown().Clear();
    // The stacking-trolley methods demand cart type 001.
    Set(35, S("002"));
    EXPECT_TRUE(Exit(14, S("DV ")).accepted);
    EXPECT_EQ(Field(35), S("001"));
    EXPECT_EQ(Shown().MessageTexts().value(0), S("Bij denenveilen moet in de order een stapelwagen ingevoerd zijn"));
    EXPECT_FALSE(Exit(14, S("XYZ")).accepted);
}

TEST_F(OrderHeaderRulesTest, AnAdministrationNumberFindsItsBuyerAndAuction)
{
    // FH number of relation 200 on an order at VBA: buyer and auction move.
    Set(4, S("   100"));
    m_rules->Remembered().buyer = S("   100");
    Set(13, S("VBA   A"));
    Set(14, S("KLK"));
    EXPECT_TRUE(Exit(8, S("4711")).accepted);
    EXPECT_EQ(Field(4), S("   200"));
    EXPECT_EQ(Field(13), S("FH    N"));
    EXPECT_EQ(Field(14).trimmed(), QString());
    EXPECT_EQ(Description(4), S("Piet Planten"));
    // A VBA number moves the order to VBA A and remembers that, so leaving
    // the auction field unchanged keeps the sales method.
    EXPECT_TRUE(Exit(8, S("812")).accepted);
    EXPECT_EQ(Field(4), S("   300"));
    EXPECT_EQ(Field(13), S("VBA   A"));
    EXPECT_EQ(m_rules->Remembered().auction, S("VBA   A"));
    Set(14, S("KLK"));
    EXPECT_TRUE(Exit(13, S("VBA   A")).accepted);
    EXPECT_EQ(Field(14), S("KLK"));
    // The buyer's own number is taken as it is.
    EXPECT_TRUE(Exit(8, S("812")).accepted);
    EXPECT_EQ(Field(4), S("   300"));
}

TEST_F(OrderHeaderRulesTest, ANewBuyerBringsItsDefaultsAndTheTransporterItsRemark)
{
    Set(14, QString());
    const TFieldExitResult result = Exit(4, S("100"));
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.advance, 2);
    EXPECT_EQ(Field(4), S("   100"));
    EXPECT_EQ(Field(42).trimmed(), S("JANSEN"));
    EXPECT_EQ(Field(15).trimmed(), S("Ref Jansen"));
    EXPECT_EQ(Field(12), S("USD"));
    EXPECT_EQ(Field(14), S("KLK"));
    EXPECT_EQ(Field(13), S("FH    A"));
    EXPECT_EQ(Field(8), S("  1234"));
    EXPECT_EQ(Field(5), S("   400"));
    EXPECT_EQ(Field(35), S("002"));
    EXPECT_EQ(Description(35), S("Deense kar"));
    EXPECT_EQ(Description(5), S("Trans BV"));
    // The same buyer again changes nothing.
    Set(15, S("eigen"));
    EXPECT_EQ(Exit(4, S("   100")).advance, 1);
    EXPECT_EQ(Field(15), S("eigen"));
    EXPECT_FALSE(Exit(4, S("999")).accepted);

    // The transporter's loading remark: taken into an empty field, asked
    // over another text ("Nee" keeps the text).
    EXPECT_TRUE(Exit(5, S("400")).accepted);
    EXPECT_EQ(Field(50).trimmed(), S("Laden aan de achterkant"));
    Set(50, S("eigen opmerking"));
    m_rules->Remembered().transporter1.clear();
    Shown().AddAnswers({ 2 });
    EXPECT_TRUE(Exit(5, S("400")).accepted);
    EXPECT_EQ(Field(50), S("eigen opmerking"));
    ASSERT_EQ(Shown().ShownOf(TShownItem::What::Question).size(), 1u);
    EXPECT_FALSE(Exit(5, S("100")).accepted); // not a transporter
}

TEST_F(OrderHeaderRulesTest, DeliveryDateRules)
{
    Set(20, S("20261201"));
    Set(17, S("01-12-26"));
    Set(14, S("BB1"));
    Set(71, S("  3"));
    Set(21, S("20261205"));
    Set(18, S("05-12-26"));
    EXPECT_TRUE(Exit(18, S("06-12-26")).accepted);
    EXPECT_EQ(Field(21), S("20261206"));
    EXPECT_EQ(Field(71), QString());
    EXPECT_EQ(Shown().MessageTexts().value(0),
        S("Bij verandering van de Aanvoerdatum / Afleverdatum worden alle gekoppelde ritten losgekoppeld"));
    EXPECT_EQ(Field(24), S("14:30")); // the BB order time for a mediation method
    EXPECT_EQ(Field(19), S("06-12-26")); // the auction date follows
    // Before the order date: refused without a message.
    Shown().Clear();
    EXPECT_FALSE(Exit(18, S("30-11-26")).accepted);
    EXPECT_TRUE(Shown().MessageTexts().isEmpty());
    EXPECT_FALSE(Exit(18, S("31-02-26")).accepted);
    EXPECT_EQ(Field(18).trimmed(), QString());
    // A trip of the delivery date, typed without its leading blanks.
    Add(S("RIT"), { { 1, S("20261206") }, { 2, S("  7") } });
    OpenTables();
    Set(21, S("20261206"));
    EXPECT_TRUE(Exit(71, S("7")).accepted);
    EXPECT_EQ(Field(71), S("  7"));
    EXPECT_FALSE(Exit(71, S("8")).accepted);
    // The auction date may not lie before the delivery date.
    Exit(18, S("06-12-26"));
    EXPECT_FALSE(Exit(19, S("05-12-26")).accepted);
    EXPECT_TRUE(Exit(19, S("07-12-26")).accepted);
}

TEST_F(OrderHeaderRulesTest, ApplyingATemplate)
{
    StoreOrder(S("50"), { { 4, S("   100") }, { 9, S("EMP") }, { 14, S("KLK") }, { 15, S("Sjabloonref") },
                            { 17, S("01-01-26") }, { 68, S("J") }, { 69, S("Wekelijks") }, { 81, S("J") } });
    // An empty order: nothing asked, the template's values come over.
    EXPECT_TRUE(m_rules->ApplyTemplateOrder(S("50")));
    EXPECT_TRUE(Shown().ShownOf(TShownItem::What::Question).empty());
    EXPECT_EQ(Field(4), S("   100"));
    EXPECT_EQ(Field(15).trimmed(), S("Sjabloonref"));
    EXPECT_EQ(Field(9), QString());
    EXPECT_EQ(Field(17), TodayText(1));
    EXPECT_EQ(Field(68), S("N"));
    EXPECT_EQ(Field(69), QString());
    EXPECT_EQ(Field(81), S("N"));
    EXPECT_EQ(Field(82), S("N001"));
    // Over a filled order it asks; "Nee" leaves the order's texts.
    Set(15, S("eigen"));
    Shown().AddAnswers({ 2 });
    EXPECT_TRUE(m_rules->ApplyTemplateOrder(S("50")));
    EXPECT_EQ(Field(15), S("eigen"));
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
    EXPECT_FALSE(m_rules->ApplyTemplateOrder(S("51")));
}

TEST_F(OrderHeaderRulesTest, TemplateFlagAndRequiredFields)
{
    Set(40, S("A"));
    const TFieldExitResult result = Exit(68, S("J"));
    EXPECT_EQ(Field(68), S("N"));
    EXPECT_EQ(result.advance, 0);
    EXPECT_EQ(Field(70), S("N001"));
    EXPECT_EQ(Shown().MessageTexts().value(0), S("Van reeds afgedrukte orders kan geen sjabloon worden gemaakt."));

    Set(14, S("KLK"));
    EXPECT_EQ(m_rules->RequiredFields(), (std::vector<int> { 2, 4, 14, 35 }));
    Set(14, S("BB1"));
    EXPECT_EQ(m_rules->RequiredFields(), (std::vector<int> { 2, 14, 8, 35 }));
    m_rules->Switches().employeeRequired = true;
    EXPECT_EQ(m_rules->RequiredFields(), (std::vector<int> { 2, 9, 14, 8, 35 }));
    Set(68, S("J"));
    EXPECT_EQ(m_rules->RequiredFields(), (std::vector<int> { 2, 14, 35 }));
}

TEST_F(OrderHeaderRulesTest, CartTypeAndNumbers)
{
    EXPECT_TRUE(Exit(35, S("STW")).accepted); // a short name stands for its code
    EXPECT_EQ(Field(35), S("001"));
    EXPECT_FALSE(Exit(35, S("XX")).accepted);
    Set(14, S("DV "));
    EXPECT_TRUE(Exit(35, S("2")).accepted);
    EXPECT_EQ(Field(35), S("001"));
    EXPECT_TRUE(Exit(33, S("12.5")).accepted);
    EXPECT_EQ(Field(33), S("   12.50"));
    EXPECT_FALSE(Exit(33, S("abc")).accepted);
    Set(35, S("002"));
    Set(36, S("  4"));
    EXPECT_FALSE(Exit(37, QString()).accepted);
    Set(35, S("001"));
    EXPECT_TRUE(Exit(37, QString()).accepted);
}

TEST_F(OrderHeaderRulesTest, WhichSearchAFieldAsksFor)
{
    using K = TOrderSearch::Kind;
    Set(4, S("JAN"));
    TOrderSearch search = m_rules->FieldSearch(4, order_header::kSearchName, false);
    EXPECT_EQ(search.kind, K::Record);
    EXPECT_EQ(search.indexNumber, 31);
    search = m_rules->FieldSearch(4, order_header::kSearchTab, false);
    EXPECT_EQ(search.indexNumber, 9);
    EXPECT_EQ(search.filterField, 31);
    m_rules->Switches().quickSearch = true;
    Set(4, S("12"));
    search = m_rules->FieldSearch(4, order_header::kSearchTab, false);
    EXPECT_EQ(search.kind, K::QuickSearch);
    EXPECT_EQ(search.quickKind, 1);
    EXPECT_EQ(search.quickKey, 5);
    Set(13, S("VON   O"));
    EXPECT_EQ(m_rules->FieldSearch(8, order_header::kSearchTab, false).quickKey, 3);
    EXPECT_EQ(m_rules->FieldSearch(72, order_header::kSearchTab, false).quickKind, 2);
    // Field 2: forecasts with F2, none in a window of one order.
    search = m_rules->FieldSearch(2, order_header::kSearchName, false);
    EXPECT_EQ(search.kind, K::OrderWithLines);
    EXPECT_EQ(search.filterValue, S("J001"));
    EXPECT_EQ(m_rules->FieldSearch(2, order_header::kSearchTab, true).kind, K::None);
    Set(2, S("jansen"));
    search = m_rules->FieldSearch(2, order_header::kSearchTab, false);
    EXPECT_EQ(search.indexNumber, 9);
    EXPECT_EQ(search.startText, S("jansenZ"));
    // Mode 1 empties the field first and starts with what was typed.
    Set(14, S("XY"));
    search = m_rules->FieldSearch(14, order_header::kSearchRefused, false);
    EXPECT_EQ(search.startText, S("XY"));
    EXPECT_EQ(Field(14), QString());
    EXPECT_EQ(search.filterValue, S("VERKWZVN"));
    EXPECT_EQ(m_rules->FieldSearch(18, order_header::kSearchTab, false).kind, K::Calendar);
}

} // namespace
