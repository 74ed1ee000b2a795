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

using namespace Qt::StringLiterals;

namespace {

// The window's fields as a list, cut to the ORDER field widths as the
// window's value boxes hold them.
class TListView : public TOrderHeaderView {
public:
    // The pointer is borrowed from the table list and is read for field widths only. It may be
    // null, and then texts are kept uncut.
    explicit TListView(TDbfTb *orders) : m_orders(orders) { }
    QString FieldText(int field) const override { return m_fields.Get(field); }
    void SetFieldText(int field, const QString &text) override
    {
        // A width of 0 stands for "do not cut": no table was given, or the field number lies
        // beyond the ORDER fields. left() shortens but never pads, so a text typed by a test stays
        // as short as it was typed, which is why some checks trim before comparing and others do
        // not.
        const int width = m_orders != nullptr && field <= m_orders->FieldCount() ? m_orders->FieldSize(field) : 0;
        m_fields.Put(field, width > 0 ? text.left(width) : text);
    }
    QString FieldDescription(int field) const override { return m_descriptions.Get(field); }
    void SetFieldDescription(int field, const QString &text) override { m_descriptions.Put(field, text); }
    void SetDescriptionColour(int field, TColor colour) override { m_colours[field] = colour; }
    void LoadOrder(TDbfTb &orders) override
    {
        // Counting the loads lets a test tell a reload from an exit that left the fields alone.
        ++loads;
        for (int f = 1; f <= orders.FieldCount(); ++f) {
            // Goes into the list directly, past the cut in SetFieldText, since a value read from
            // the table already has its field's width. Field numbers start at 1.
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

// Each test gets its own temporary data directory with a small set of companies, auctions, code
// lists and relations. The tests type into the view, leave a field through the rules, and then
// read back the fields, the descriptions and the messages shown. The tables, the view and the
// rules depend on each other in that order and are always rebuilt together.
class OrderHeaderRulesTest : public ::testing::Test {
protected:
    // The order of the steps matters: the files must be copied and DataDirectory set before the
    // dictionary is opened there, the dictionary must stand before records are added, and the
    // tables are opened for the rules last.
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
        CurrentCompanyNumber = u"001"_s;
        CurrentLocationCode = u"1"_s;
        SetProgramLogFilePath(m_dir.Root() + u"/test.log"_s);
        // Table messages are gathered rather than shown, so that a failed open in OpenTables can
        // print the reason with the assertion.
        SetTableMessageHandler([this](const TableMessage &message) { m_tableMessages.append(message.text); });
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();

        Add(u"INSTEL"_s, { { 30, u"FH    N"_s } });
        // These company values come back in the tests: field 10 is the order counter (41), 14 the
        // currency of a new order, 93 the reference that lands in order field 15 and 117 the time
        // that lands in order field 24. Changing one here changes the expected results there.
        Add(u"BEDRF"_s, { { 1, u"001"_s }, { 2, u"Kwekerij De Tuin"_s }, { 10, u"    41"_s }, { 14, u"EUR"_s },
                            { 66, u"6:00"_s }, { 117, u"14:30"_s }, { 93, u"FH-REF"_s } });
        // The auction code is padded to six characters because code and location letter together
        // form order field 13: "FH    " and "N" give "FH    N". Boskoop and Vleuten are present on
        // purpose, so that their refusal comes from the rule and not from an unknown code.
        for (const auto &[auction, location, name] : { std::tuple { "FH    ", "N", "Naaldwijk" },
                 std::tuple { "FH    ", "A", "Aalsmeer" }, std::tuple { "FH    ", "B", "Bleiswijk" },
                 std::tuple { "FH    ", "K", "Boskoop" }, std::tuple { "VBA   ", "A", "VBA Aalsmeer" },
                 std::tuple { "VBA   ", "V", "Vleuten" } }) {
            Add(u"LOCATIE"_s, { { 1, QString::fromUtf8(auction) }, { 2, QString::fromUtf8(location) }, { 3, QString::fromUtf8(name) }, { 21, u"J"_s } });
        }
        // "DV " keeps its trailing blank, since the codes are three characters wide. "XYZ" is
        // missing from the list, which is what SalesMethodChecks relies on for its refusal.
        for (const char *method : { "KLK", "KLS", "BB1", "DV ", "FAC" }) {
            Add(u"KEUZE"_s, { { 1, u"VERKWZFH"_s }, { 2, QString::fromUtf8(method) }, { 3, u"Verkoopwijze "_s + QString::fromUtf8(method) } });
        }
        Add(u"KEUZE"_s, { { 1, u"VERKWZVB"_s }, { 2, u"KLK"_s }, { 3, u"Klok VBA"_s } });
        // Field 4 holds the short name of a cart type, which may be typed in place of the code:
        // "STW" becomes "001".
        Add(u"KEUZE"_s, { { 1, u"KARTYPE "_s }, { 2, u"001"_s }, { 3, u"Stapelwagen"_s }, { 4, u"STW"_s } });
        Add(u"KEUZE"_s, { { 1, u"KARTYPE "_s }, { 2, u"002"_s }, { 3, u"Deense kar"_s }, { 4, u"DK"_s } });
        // Buyer 100 at FH with its defaults; 200 holds FH number 4711;
        // 300 holds VBA number 812; 400 is a transporter with remarks.
        Add(u"RELATIE"_s, { { 1, u"   100"_s }, { 2, u"JANSEN"_s }, { 3, u"Jansen Bloemen"_s }, { 14, u"USD"_s },
                              { 17, u"FH    A"_s }, { 20, u"  1234"_s }, { 28, u"KLK"_s }, { 45, u"   400"_s },
                              { 46, u"002"_s }, { 92, u"Ref Jansen"_s }, { 18, u"KP "_s } });
        // Relation 200 has a number only in field 20 (FH) and relation 300 only in field 21 (VBA),
        // so a typed administration number can match in one of the two fields and thereby decides
        // the auction as well.
        Add(u"RELATIE"_s, { { 1, u"   200"_s }, { 2, u"PIET"_s }, { 3, u"Piet Planten"_s }, { 20, u"  4711"_s },
                              { 18, u"KP "_s } });
        Add(u"RELATIE"_s, { { 1, u"   300"_s }, { 2, u"KLAAS"_s }, { 3, u"Klaas Kopen"_s }, { 21, u"   812"_s },
                              { 18, u"KP "_s } });
        // Field 33 "J" is what sets the transporter apart here: 400 is accepted in order field 5,
        // while 100, which lacks it, is refused.
        Add(u"RELATIE"_s, { { 1, u"   400"_s }, { 2, u"TRANS"_s }, { 3, u"Trans BV"_s }, { 33, u"J"_s },
                              { 54, u"Laden aan de achterkant"_s } });
        OpenTables();
    }
    // Takes things down from user to used: the rules work on the view and the tables, the view
    // points into the ORDER table, and the tables come before the dictionary.
    void TearDown() override
    {
        m_rules.reset();
        m_view.reset();
        m_tables.reset();
        m_interaction.reset();
        TheMessageLogger.reset();
        TheDictionaryTable.reset();
        // The handler captures this fixture, so it must be taken out before the fixture is
        // destroyed; a later table message would otherwise reach a dead object.
        SetTableMessageHandler({});
        SetProgramLogFilePath(QString());
        DataDirectory.clear();
        CurrentLocationCode.clear();
    }

    void Add(const QString &table, const std::map<int, QString> &fields)
    {
        plonix::testing::AddDataRecord(table, fields);
    }
    // Builds the tables, the view and the rules anew. Everything typed, every remembered value,
    // any acknowledgement finder and the load count start again from nothing, so a test that adds
    // records halfway has to set its fields again afterwards. When the open fails, ASSERT_TRUE
    // returns from this method only, and the view and the rules stay empty.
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
            << m_tableMessages.join(u"; "_s).toStdString();
        // Needs the opened ORDER table, as the view takes its field widths from it.
        m_view = std::make_unique<TListView>(m_tables->GetTable(TableIdORDER));
        m_rules = std::make_unique<TOrderHeaderRules>(nullptr, *m_view, *m_tables);
    }
    // A stored order of company 001 with the fields given.
    void StoreOrder(const QString &number, const std::map<int, QString> &fields)
    {
        // Fields 1, 2 and 39 are set after the copy and therefore win over whatever the caller
        // gave. The number is filled with blanks on the left, "7" becoming "     7". The "N" in
        // field 39 is what AuctionCodeChecks uses for an order stored before, where a blank means
        // a new one. As the tables are reopened at the end, store first and type afterwards.
        std::map<int, QString> all = fields;
        all[1] = u"001"_s;
        all[2] = number.rightJustified(6, QLatin1Char(' '));
        all[39] = u"N"_s;
        Add(u"ORDER"_s, all);
        OpenTables();
    }
    void Set(int field, const QString &text) { m_view->SetFieldText(field, text); }
    QString Field(int field) const { return m_view->FieldText(field); }
    QString Description(int field) const { return m_view->FieldDescription(field); }
    // Does what a user does: puts the text in the field and leaves it with Enter. The rules may
    // rewrite the field they are leaving and others too, so a test checks both the result and the
    // fields.
    TFieldExitResult Exit(int field, const QString &text)
    {
        Set(field, text);
        return m_rules->FieldExit(field, order_header::kExitEnter);
    }
    // What was shown piles up over the whole test. A check on the first message therefore needs a
    // Clear() before it once earlier steps have shown something.
    TScriptedInteraction &Shown() { return m_interaction->Get(); }

    plonix::testing::TempDataDirectory m_dir;
    std::unique_ptr<TInteractionScope<TScriptedInteraction>> m_interaction;
    std::unique_ptr<TDbList> m_tables;
    std::unique_ptr<TListView> m_view;
    // Declared after the view and the tables it refers to, so that it is also destroyed before
    // them if TearDown has not done so.
    std::unique_ptr<TOrderHeaderRules> m_rules;
    QStringList m_tableMessages;
};

TEST(OrderHeaderStatus, TheSendStatusTextsAndWhichLettersCountAsSent)
{
    struct Case {
        const char *letter;
        // Tells whether an error acknowledgement was found. It separates the last two rows, which
        // share their colour and their sent flag but differ in text.
        bool acknowledgement;
        const char *text;
        bool red;
        bool sent;
    };
    // Red and sent are independent of each other: "Z" is red but no longer counts as sent, "V" is
    // sent and not red, and "F" is both.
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
        const auto status = order_header::SendStatusText(QString::fromUtf8(c.letter), c.acknowledgement);
        EXPECT_EQ(status.text, QString::fromUtf8(c.text)) << c.letter;
        EXPECT_EQ(status.colour == MakeColour(255, 0, 0), c.red) << c.letter;
        EXPECT_EQ(order_header::IsSentStatus(QString::fromUtf8(c.letter)), c.sent) << c.letter;
    }
}

// The first three characters are the company and the next six the order number. Leading zeros
// become blanks, so "001000123" gives "001" and "   123", the same form as a number already filled
// with blanks. Anything after the ninth character is dropped.
TEST(OrderHeaderStart, TheOrderOfTheStartText)
{
    EXPECT_EQ(order_header::OrderStartKey(u"001000123"_s), (QStringList { u"001"_s, u"   123"_s }));
    EXPECT_EQ(order_header::OrderStartKey(u"002   45"_s), (QStringList { u"002"_s, u"    45"_s }));
    EXPECT_EQ(order_header::OrderStartKey(u"0010001239999"_s), (QStringList { u"001"_s, u"   123"_s }));
}

TEST_F(OrderHeaderRulesTest, ABlankOrderNumberShowsTheCounterWithoutTakingIt)
{
    const TFieldExitResult result = Exit(2, QString());
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(Field(2), u"    41"_s);
    EXPECT_EQ(Field(12), u"EUR"_s);
    // Fields 17 and 20 hold the same order date in two notations, as in DeliveryDateRules:
    // 01-12-26 and 20261201.
    EXPECT_EQ(Field(17), TodayText(1));
    EXPECT_EQ(Field(20), TodayText(3));
    EXPECT_EQ(Field(26), u"N"_s);
    // A blank here marks the order as not yet stored.
    EXPECT_EQ(Field(39), u" "_s);
    EXPECT_EQ(Field(68), u"N"_s);
    EXPECT_EQ(Field(83), u"001"_s);
    EXPECT_EQ(Description(2), u"Status: Nieuw"_s);
    // The counter still stands where it stood.
    auto company = plonix::testing::OpenDataTable(u"BEDRF"_s);
    EXPECT_EQ(company->GetFieldPadded(10).trimmed(), u"41"_s);
    // A text that is not a number is refused.
    EXPECT_FALSE(Exit(2, u"abc"_s).accepted);
}

// Leaving the number field a second time with the same number must not load again, because a load
// overwrites all fields and with them what the user typed since. The load also fills the
// remembered buyer, against which a later buyer entry is compared.
TEST_F(OrderHeaderRulesTest, AStoredOrderIsLoadedOnceAndKeepsWhatWasTyped)
{
    StoreOrder(u"7"_s, { { 4, u"   100"_s }, { 14, u"KLK"_s }, { 40, u"A"_s } });
    EXPECT_TRUE(Exit(2, u"7"_s).accepted);
    EXPECT_EQ(Field(2), u"     7"_s);
    EXPECT_EQ(m_view->loads, 1);
    EXPECT_EQ(m_rules->Remembered().buyer, u"   100"_s);
    EXPECT_EQ(Description(2), u"Status: Afgedrukt"_s);
    Set(15, u"getypt"_s);
    EXPECT_TRUE(Exit(2, u"7"_s).accepted);
    EXPECT_EQ(m_view->loads, 1);
    EXPECT_EQ(Field(15), u"getypt"_s);
}

TEST_F(OrderHeaderRulesTest, OnlyASentOrderBecomesChangedAfterSending)
{
    for (const char *letter : { "A", "V" }) {
        // The stored orders stay in the table from one pass to the next, so each letter needs a
        // number of its own.
        StoreOrder(QString::fromUtf8(letter) == u"A"_s ? u"8"_s : u"9"_s,
            { { 13, u"FH    N"_s }, { 18, u"01-12-26"_s }, { 40, QString::fromUtf8(letter) } });
        Exit(2, QString::fromUtf8(letter) == u"A"_s ? u"8"_s : u"9"_s);
        EXPECT_FALSE(m_rules->IsChangedAfterSending()) << letter;
        Set(18, u"02-12-26"_s);
        // The date was put in without leaving field 18. Leaving field 15 is enough for the rules
        // to notice the difference from the loaded order, and it keeps the date's own rules out of
        // this test.
        m_rules->FieldExit(15, order_header::kExitEnter);
        EXPECT_EQ(Field(40).trimmed(), QString::fromUtf8(letter) == u"A"_s ? u"A"_s : u"Z"_s) << letter;
    }
    // Once "Z", it stays so even when the change is undone.
    Set(18, u"01-12-26"_s);
    m_rules->FieldExit(15, order_header::kExitEnter);
    EXPECT_EQ(Field(40), u"Z"_s);
    // The letter is still "Z", yet the text is that of a sent order and not the "Gewijzigd na
    // verzending" which SendStatusText gives for "Z". This part works on order 9, left in the view
    // by the last pass of the loop, so "V" must stay the last letter.
    EXPECT_EQ(Description(2), u"Status: Verzonden"_s);
}

TEST_F(OrderHeaderRulesTest, TheErrorAcknowledgementOfTheFirstRejectedLine)
{
    StoreOrder(u"12"_s, { { 40, u"X"_s } });
    Add(u"ORDREG"_s, { { 1, u"001    12"_s }, { 3, u"  1"_s }, { 29, u"111111"_s }, { 56, u" 1"_s }, { 57, u"B"_s } });
    Add(u"ORDREG"_s, { { 1, u"001    12"_s }, { 3, u"  2"_s }, { 29, u"222222"_s }, { 56, u" 2"_s }, { 57, u"X"_s } });
    OpenTables();
    QStringList asked;
    // Stands in for the lookup of acknowledgements and finds one for letter 222222 only. It holds
    // a reference to the local list, so it is replaced by an empty finder further down, before the
    // list goes out of scope.
    m_rules->SetAcknowledgementFinder([&](const QString &letter, const QString &version) {
        asked.append(letter + u"/"_s + version);
        return letter == u"222222"_s;
    });
    Exit(2, u"12"_s);
    EXPECT_EQ(Description(2), u"Status: Fout via Bevestiging ontvangen"_s);
    const TOrderSearch search = m_rules->FieldSearch(2, order_header::kSearchAcknowledgement, false);
    EXPECT_EQ(search.kind, TOrderSearch::Kind::Acknowledgement);
    EXPECT_TRUE(search.acknowledgementFound);
    EXPECT_EQ(search.letterNumber, u"222222"_s);
    EXPECT_EQ(search.letterVersion, u" 2"_s);
    EXPECT_TRUE(asked.contains(u"222222/ 2"_s));
    // Without a lookup nothing is found: the status says not confirmed.
    m_rules->SetAcknowledgementFinder({});
    // Works the texts out again with no finder in place, so that the unchanged letter "X" now
    // leads to the other text.
    m_rules->RefreshHeaderDescriptions();
    EXPECT_EQ(Description(2), u"Status: Order is niet bevestigd"_s);
}

TEST_F(OrderHeaderRulesTest, AuctionCodeChecks)
{
    // Boskoop never; Vleuten only for an order stored before.
    Set(39, u" "_s);
    EXPECT_FALSE(Exit(13, u"FH    K"_s).accepted);
    EXPECT_FALSE(Exit(13, u"VBA   V"_s).accepted);
    const QStringList texts = Shown().MessageTexts();
    // An assertion that stops the test, since the next two lines index into the list.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], u"Voor veiling Boskoop kan geen aanvoerbrief worden gemaakt."_s);
    EXPECT_EQ(texts[1], u"Voor veiling Vleuten kan geen nieuwe aanvoerbrief meer worden gemaakt."_s);
    Set(39, u"N"_s);
    EXPECT_TRUE(Exit(13, u"VBA   V"_s).accepted);
    // A known centre: its name, the company's reference, and the sales
    // method goes when the code changed.
    Set(14, u"KLK"_s);
    Set(4, u"   100"_s);
    EXPECT_TRUE(Exit(13, u"FH    N"_s).accepted);
    EXPECT_EQ(Description(13), u"FH Naaldwijk"_s);
    EXPECT_EQ(Field(15).trimmed(), u"FH-REF"_s);
    // The auction went from "VBA   V" to "FH    N", so the method chosen for the old auction no
    // longer holds. The administration number in field 8 is now the FH number of buyer 100.
    EXPECT_EQ(Field(14), QString());
    EXPECT_EQ(Field(8), u"  1234"_s);
    Set(14, u"KLK"_s);
    EXPECT_TRUE(Exit(13, u"FH    N"_s).accepted);
    EXPECT_EQ(Field(14), u"KLK"_s); // unchanged code keeps the method
    EXPECT_FALSE(Exit(13, u"XX    Q"_s).accepted);
}

// "KLS" is in the method list, so its refusal at "FH    A" comes from the location and not from an
// unknown code; at "FH    B", Bleiswijk, the same code passes.
TEST_F(OrderHeaderRulesTest, SalesMethodChecks)
{
    Set(13, u"FH    A"_s);
    EXPECT_FALSE(Exit(14, u"KLS"_s).accepted);
    EXPECT_EQ(Shown().MessageTexts().value(0), u"Klokservice is alleen toegestaan bij Venlo, Eelde en Bleiswijk"_s);
    Set(13, u"FH    B"_s);
    EXPECT_TRUE(Exit(14, u"KLS"_s).accepted);
    Shown().Clear();
    // The stacking-trolley methods demand cart type 001.
    Set(35, u"002"_s);
    // A wrong cart type does not refuse the method: the entry is accepted, 002 is replaced by 001
    // and the message tells the user so.
    EXPECT_TRUE(Exit(14, u"DV "_s).accepted);
    EXPECT_EQ(Field(35), u"001"_s);
    EXPECT_EQ(Shown().MessageTexts().value(0), u"Bij denenveilen moet in de order een stapelwagen ingevoerd zijn"_s);
    EXPECT_FALSE(Exit(14, u"XYZ"_s).accepted);
}

TEST_F(OrderHeaderRulesTest, AnAdministrationNumberFindsItsBuyerAndAuction)
{
    // FH number of relation 200 on an order at VBA: buyer and auction move.
    Set(4, u"   100"_s);
    // Set() only fills the field. The rules compare with what they remember, so the buyer has to
    // be put there by hand to look like one entered before.
    m_rules->Remembered().buyer = u"   100"_s;
    Set(13, u"VBA   A"_s);
    Set(14, u"KLK"_s);
    EXPECT_TRUE(Exit(8, u"4711"_s).accepted);
    EXPECT_EQ(Field(4), u"   200"_s);
    EXPECT_EQ(Field(13), u"FH    N"_s);
    // The order moved from VBA to FH, and a changed auction empties the sales method here just as
    // it does when field 13 itself is typed over.
    EXPECT_EQ(Field(14).trimmed(), QString());
    EXPECT_EQ(Description(4), u"Piet Planten"_s);
    // A VBA number moves the order to VBA A and remembers that, so leaving
    // the auction field unchanged keeps the sales method.
    EXPECT_TRUE(Exit(8, u"812"_s).accepted);
    EXPECT_EQ(Field(4), u"   300"_s);
    EXPECT_EQ(Field(13), u"VBA   A"_s);
    EXPECT_EQ(m_rules->Remembered().auction, u"VBA   A"_s);
    Set(14, u"KLK"_s);
    EXPECT_TRUE(Exit(13, u"VBA   A"_s).accepted);
    EXPECT_EQ(Field(14), u"KLK"_s);
    // The buyer's own number is taken as it is.
    EXPECT_TRUE(Exit(8, u"812"_s).accepted);
    EXPECT_EQ(Field(4), u"   300"_s);
}

TEST_F(OrderHeaderRulesTest, ANewBuyerBringsItsDefaultsAndTheTransporterItsRemark)
{
    Set(14, QString());
    const TFieldExitResult result = Exit(4, u"100"_s);
    EXPECT_TRUE(result.accepted);
    // A new buyer moves the cursor on by two steps, the same buyer again by one.
    EXPECT_EQ(result.advance, 2);
    EXPECT_EQ(Field(4), u"   100"_s);
    // The buyer's fields land as follows: 2 in order field 42, 92 in 15, 14 in 12, 28 in 14, 17 in
    // 13, 20 in 8, 45 in 5 and 46 in 35. The currency becomes the buyer's USD and not the
    // company's EUR.
    EXPECT_EQ(Field(42).trimmed(), u"JANSEN"_s);
    EXPECT_EQ(Field(15).trimmed(), u"Ref Jansen"_s);
    EXPECT_EQ(Field(12), u"USD"_s);
    EXPECT_EQ(Field(14), u"KLK"_s);
    EXPECT_EQ(Field(13), u"FH    A"_s);
    EXPECT_EQ(Field(8), u"  1234"_s);
    EXPECT_EQ(Field(5), u"   400"_s);
    EXPECT_EQ(Field(35), u"002"_s);
    EXPECT_EQ(Description(35), u"Deense kar"_s);
    EXPECT_EQ(Description(5), u"Trans BV"_s);
    // The same buyer again changes nothing.
    Set(15, u"eigen"_s);
    EXPECT_EQ(Exit(4, u"   100"_s).advance, 1);
    EXPECT_EQ(Field(15), u"eigen"_s);
    EXPECT_FALSE(Exit(4, u"999"_s).accepted);

    // The transporter's loading remark: taken into an empty field, asked
    // over another text ("Nee" keeps the text).
    EXPECT_TRUE(Exit(5, u"400"_s).accepted);
    EXPECT_EQ(Field(50).trimmed(), u"Laden aan de achterkant"_s);
    Set(50, u"eigen opmerking"_s);
    // Forgetting the transporter makes 400 count as newly entered, so that its remark is offered
    // again.
    m_rules->Remembered().transporter1.clear();
    // In this question "Nee" is the second button. In ApplyingATemplate it is the first, so the
    // scripted answers differ although both mean "keep".
    Shown().AddAnswers({ 2 });
    EXPECT_TRUE(Exit(5, u"400"_s).accepted);
    EXPECT_EQ(Field(50), u"eigen opmerking"_s);
    ASSERT_EQ(Shown().ShownOf(TShownItem::What::Question).size(), 1u);
    EXPECT_FALSE(Exit(5, u"100"_s).accepted); // not a transporter
}

TEST_F(OrderHeaderRulesTest, DeliveryDateRules)
{
    // The dates come in pairs that have to agree: 17 and 20 are the order date, 18 and 21 the
    // delivery date. Field 71 is the trip coupled to that delivery date, which is why a new date
    // from 5 to 6 December empties it.
    Set(20, u"20261201"_s);
    Set(17, u"01-12-26"_s);
    Set(14, u"BB1"_s);
    Set(71, u"  3"_s);
    Set(21, u"20261205"_s);
    Set(18, u"05-12-26"_s);
    EXPECT_TRUE(Exit(18, u"06-12-26"_s).accepted);
    EXPECT_EQ(Field(21), u"20261206"_s);
    EXPECT_EQ(Field(71), QString());
    EXPECT_EQ(Shown().MessageTexts().value(0),
        u"Bij verandering van de Aanvoerdatum / Afleverdatum worden alle gekoppelde ritten losgekoppeld"_s);
    EXPECT_EQ(Field(24), u"14:30"_s); // the BB order time for a mediation method
    EXPECT_EQ(Field(19), u"06-12-26"_s); // the auction date follows
    // Before the order date: refused without a message.
    Shown().Clear();
    EXPECT_FALSE(Exit(18, u"30-11-26"_s).accepted);
    EXPECT_TRUE(Shown().MessageTexts().isEmpty());
    // 31 February is not a date, and besides being refused the field is emptied.
    EXPECT_FALSE(Exit(18, u"31-02-26"_s).accepted);
    EXPECT_EQ(Field(18).trimmed(), QString());
    // A trip of the delivery date, typed without its leading blanks.
    Add(u"RIT"_s, { { 1, u"20261206"_s }, { 2, u"  7"_s } });
    OpenTables();
    // Reopening the tables gave an empty view, so the delivery date must be set again before a
    // trip can be looked up by date and number.
    Set(21, u"20261206"_s);
    EXPECT_TRUE(Exit(71, u"7"_s).accepted);
    EXPECT_EQ(Field(71), u"  7"_s);
    EXPECT_FALSE(Exit(71, u"8"_s).accepted);
    // The auction date may not lie before the delivery date.
    Exit(18, u"06-12-26"_s);
    // With delivery on 6 December the 5th is refused and the 7th passes.
    EXPECT_FALSE(Exit(19, u"05-12-26"_s).accepted);
    EXPECT_TRUE(Exit(19, u"07-12-26"_s).accepted);
}

TEST_F(OrderHeaderRulesTest, ApplyingATemplate)
{
    StoreOrder(u"50"_s, { { 4, u"   100"_s }, { 9, u"EMP"_s }, { 14, u"KLK"_s }, { 15, u"Sjabloonref"_s },
                            { 17, u"01-01-26"_s }, { 68, u"J"_s }, { 69, u"Wekelijks"_s }, { 81, u"J"_s } });
    // An empty order: nothing asked, the template's values come over.
    EXPECT_TRUE(m_rules->ApplyTemplateOrder(u"50"_s));
    EXPECT_TRUE(Shown().ShownOf(TShownItem::What::Question).empty());
    EXPECT_EQ(Field(4), u"   100"_s);
    EXPECT_EQ(Field(15).trimmed(), u"Sjabloonref"_s);
    // The employee "EMP" of the template does not come over. The order date becomes today's in
    // place of the stored 01-01-26, and the template mark and its name are dropped, so that the
    // result is an ordinary order.
    EXPECT_EQ(Field(9), QString());
    EXPECT_EQ(Field(17), TodayText(1));
    EXPECT_EQ(Field(68), u"N"_s);
    EXPECT_EQ(Field(69), QString());
    EXPECT_EQ(Field(81), u"N"_s);
    // Joins the flag of field 81 to the company number: "N" and "001".
    EXPECT_EQ(Field(82), u"N001"_s);
    // Over a filled order it asks, "Nee" first and preselected; "Nee"
    // leaves the order's texts.
    Set(15, u"eigen"_s);
    // Answer 1 is "Nee" here, the first button.
    Shown().AddAnswers({ 1 });
    EXPECT_TRUE(m_rules->ApplyTemplateOrder(u"50"_s));
    EXPECT_EQ(Field(15), u"eigen"_s);
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
    const auto asked = Shown().ShownOf(TShownItem::What::Question);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].question.firstCaption, u"Nee"_s);
    EXPECT_EQ(asked[0].question.secondCaption, u"Ja"_s);
    EXPECT_EQ(asked[0].question.defaultButton, kChoiceFirst);
    EXPECT_FALSE(m_rules->ApplyTemplateOrder(u"51"_s));
}

TEST_F(OrderHeaderRulesTest, TemplateFlagAndRequiredFields)
{
    Set(40, u"A"_s);
    const TFieldExitResult result = Exit(68, u"J"_s);
    EXPECT_EQ(Field(68), u"N"_s);
    // Staying on the field goes with the refused "J", which the rules have already turned back
    // into "N".
    EXPECT_EQ(result.advance, 0);
    EXPECT_EQ(Field(70), u"N001"_s);
    EXPECT_EQ(Shown().MessageTexts().value(0), u"Van reeds afgedrukte orders kan geen sjabloon worden gemaakt."_s);

    Set(14, u"KLK"_s);
    EXPECT_EQ(m_rules->RequiredFields(), (std::vector<int> { 2, 4, 14, 35 }));
    Set(14, u"BB1"_s);
    // A mediation method asks for the administration number (8) in place of the buyer (4). The
    // comparison covers the order of the list as well as its content.
    EXPECT_EQ(m_rules->RequiredFields(), (std::vector<int> { 2, 14, 8, 35 }));
    m_rules->Switches().employeeRequired = true;
    EXPECT_EQ(m_rules->RequiredFields(), (std::vector<int> { 2, 9, 14, 8, 35 }));
    // A template needs neither buyer nor administration number, and the employee switch, still on,
    // no longer adds field 9.
    Set(68, u"J"_s);
    EXPECT_EQ(m_rules->RequiredFields(), (std::vector<int> { 2, 14, 35 }));
}

TEST_F(OrderHeaderRulesTest, CartTypeAndNumbers)
{
    EXPECT_TRUE(Exit(35, u"STW"_s).accepted); // a short name stands for its code
    EXPECT_EQ(Field(35), u"001"_s);
    EXPECT_FALSE(Exit(35, u"XX"_s).accepted);
    Set(14, u"DV "_s);
    EXPECT_TRUE(Exit(35, u"2"_s).accepted);
    // Method "DV" allows cart type 001 only, so the typed 2 is overruled without refusing the
    // entry.
    EXPECT_EQ(Field(35), u"001"_s);
    EXPECT_TRUE(Exit(33, u"12.5"_s).accepted);
    // Filled to eight positions with two decimals.
    EXPECT_EQ(Field(33), u"   12.50"_s);
    EXPECT_FALSE(Exit(33, u"abc"_s).accepted);
    Set(35, u"002"_s);
    Set(36, u"  4"_s);
    // With cart type 002 and a number in field 36, field 37 may not stay empty; with 001 it may.
    EXPECT_FALSE(Exit(37, QString()).accepted);
    Set(35, u"001"_s);
    EXPECT_TRUE(Exit(37, QString()).accepted);
}

TEST_F(OrderHeaderRulesTest, WhichSearchAFieldAsksFor)
{
    using K = TOrderSearch::Kind;
    Set(4, u"JAN"_s);
    TOrderSearch search = m_rules->FieldSearch(4, order_header::kSearchName, false);
    EXPECT_EQ(search.kind, K::Record);
    EXPECT_EQ(search.indexNumber, 31);
    search = m_rules->FieldSearch(4, order_header::kSearchTab, false);
    EXPECT_EQ(search.indexNumber, 9);
    // The name search goes straight to index 31, while Tab searches on index 9 and uses 31 as its
    // filter field.
    EXPECT_EQ(search.filterField, 31);
    m_rules->Switches().quickSearch = true;
    Set(4, u"12"_s);
    search = m_rules->FieldSearch(4, order_header::kSearchTab, false);
    EXPECT_EQ(search.kind, K::QuickSearch);
    EXPECT_EQ(search.quickKind, 1);
    EXPECT_EQ(search.quickKey, 5);
    // The auction in field 13 decides which key the quick search for an administration number
    // uses. It also selects the method list near the end of this test, "VERKWZVN".
    Set(13, u"VON   O"_s);
    EXPECT_EQ(m_rules->FieldSearch(8, order_header::kSearchTab, false).quickKey, 3);
    EXPECT_EQ(m_rules->FieldSearch(72, order_header::kSearchTab, false).quickKind, 2);
    // Field 2: forecasts with F2, none in a window of one order.
    search = m_rules->FieldSearch(2, order_header::kSearchName, false);
    EXPECT_EQ(search.kind, K::OrderWithLines);
    EXPECT_EQ(search.filterValue, u"J001"_s);
    // The last argument says that the window shows a single order, and then field 2 offers no
    // search at all.
    EXPECT_EQ(m_rules->FieldSearch(2, order_header::kSearchTab, true).kind, K::None);
    Set(2, u"jansen"_s);
    search = m_rules->FieldSearch(2, order_header::kSearchTab, false);
    EXPECT_EQ(search.indexNumber, 9);
    // The typed name gets a "Z" behind it as the start of the search.
    EXPECT_EQ(search.startText, u"jansenZ"_s);
    // Mode 1 empties the field first and starts with what was typed.
    Set(14, u"XY"_s);
    search = m_rules->FieldSearch(14, order_header::kSearchRefused, false);
    EXPECT_EQ(search.startText, u"XY"_s);
    EXPECT_EQ(Field(14), QString());
    EXPECT_EQ(search.filterValue, u"VERKWZVN"_s);
    EXPECT_EQ(m_rules->FieldSearch(18, order_header::kSearchTab, false).kind, K::Calendar);
}

} // namespace
