// Writing the send-status letters of one delivery note into its carts, lines
// and order, and applying an acknowledgement to the newest order.

#include "core/tables/tests/table_test_support.h"

#include "core/globals.h"
#include "core/tables/send_status.h"

#include <map>

using namespace tables_test;

namespace {

// Tests that write a send letter for one delivery note and read back what became of its carts,
// their lines and the order. The fixture makes three empty tables, fills them by field number and
// records each call of the communication flag setter. Set hands the letter to
// SetDeliveryNoteStatus for the order the orders table stands on, so OnOrder comes before it;
// Apply goes through ApplyConfirmationStatus, which picks the order itself. The helpers that read
// letters back walk a table from its start and move its current record and index.
const QString kCompany = QStringLiteral("001");
const QString kNote = QStringLiteral("N0000001");

// The arguments of one setter call, filled by position in SetUp. The members must keep that order:
// swapped bools would still compile.
struct FlagCall {
    QString company;
    int flag;
    bool first;
    bool second;
    bool on;
};

class SendStatusTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        for (const char *name : {"VZORDER", "VZORDREG", "VZKARBEL"}) {
            MakeTable(DataDirectory, QString::fromLatin1(name));
        }
        m_orders = OpenTable(QStringLiteral("VZORDER"));
        m_lines = OpenTable(QStringLiteral("VZORDREG"));
        m_carts = OpenTable(QStringLiteral("VZKARBEL"));
        // This global outlives a test. Left true, it would keep the next error letter from calling
        // the flag setter.
        ErrorAcknowledgementSignalled = false;
        CurrentCompanyNumber = kCompany;
        // The lambda holds a pointer to this fixture, and GoogleTest makes a new fixture for each
        // test, so TearDown has to take the setter away before the object goes.
        SetCommunicationStatusFlagSetter([this](const QString &company, int flag, bool first, bool second, bool on) {
            m_flagCalls.push_back({company, flag, first, second, on});
        });
    }
    void TearDown() override {
        SetCommunicationStatusFlagSetter({});
        ErrorAcknowledgementSignalled = false;
        m_orders.reset();
        m_lines.reset();
        m_carts.reset();
        TablesTest::TearDown();
    }

    // Appends and posts one record from a map of field number to text. A field that isn't named
    // keeps what Append gave it, so a test has to state the fields it depends on.
    static void Add(TDbfTb &table, const std::map<int, QString> &fields) {
        table.Append();
        for (const auto &[field, text] : fields) {
            table.SetFieldText(field, text);
        }
        table.Post();
    }
    // Lines and carts carry company and order joined in field 1, "001" + "000100" = "001000100",
    // while the orders table keeps the two apart in fields 1 and 2.
    static QString OrderKey(const QString &order) { return kCompany + order; }

    void AddOrder(const QString &order, const QString &letter, const QString &method = QStringLiteral("VK "),
                  const QString &auction = QStringLiteral("FH01"), const QString &date = QStringLiteral("20240101")) {
        Add(*m_orders, {{1, kCompany}, {2, order}, {13, auction}, {14, method}, {20, date}, {40, letter}});
    }
    // Field 56 is " 1" on every line made here, so a test of the version filter varies the carts
    // alone. The stamp in field 31 stays empty unless a test wants to see whether it is kept.
    void AddLine(const QString &order, const QString &line, const QString &kind, const QString &letter,
                 const QString &note = kNote, const QString &fileStamp = QString()) {
        Add(*m_lines, {{1, OrderKey(order)}, {2, order}, {3, line}, {26, kind}, {29, note}, {31, fileStamp},
                       {56, QStringLiteral(" 1")}, {57, letter}});
    }
    // mainNote does not follow note: a cart put under another delivery note still has kNote in
    // field 14 unless the caller passes that as well.
    void AddCart(const QString &order, const QString &line, const QString &cart, const QString &letter,
                 const QString &note = kNote, const QString &version = QStringLiteral(" 1"),
                 const QString &cartNumber = QStringLiteral("K00001"), const QString &mainNote = kNote) {
        Add(*m_carts, {{1, OrderKey(order)}, {3, line}, {4, cart}, {9, note}, {10, version}, {11, cartNumber},
                       {13, letter}, {14, mainNote}});
    }

    // Stands the orders table on an order, as the callers do.
    void OnOrder(const QString &order) {
        m_orders->SetIndexNr(1);
        // The key list starts with its length: two fields, 1 and 2. A failed ASSERT leaves this
        // helper only, so the test runs on, already marked as failed.
        ASSERT_TRUE(m_orders->FindKeyFields(std::array<QString, 2>{kCompany, order}, TKeyFields{2, 1, 2}));
    }

    // The field of the first record whose field `keyField` holds `key`.
    static QString FieldOf(TDbfTb &table, int keyField, const QString &key, int field) {
        // Index 0 means record order. The walk leaves the table on the record found, or at the
        // end, and does not put the index back, so after reading an order's letter OnOrder is
        // needed again before another Set.
        table.SetIndexNr(0);
        for (table.First(); !table.Eof(); table.Next()) {
            // The key is compared without its padding but the result keeps it, so expected values
            // need the full field width, such as "BESTAND.XML " in a field of 12.
            if (table.GetFieldText(keyField).trimmed() == key) {
                return table.GetFieldPadded(field);
            }
        }
        return QStringLiteral("<none>");
    }
    QString OrderLetter(const QString &order) { return FieldOf(*m_orders, 2, order, 40); }
    QString LineField(const QString &order, const QString &line, int field) {
        m_lines->SetIndexNr(0);
        for (m_lines->First(); !m_lines->Eof(); m_lines->Next()) {
            // Line numbers repeat from order to order, so both fields have to match.
            if (m_lines->GetFieldText(2).trimmed() == order && m_lines->GetFieldText(3).trimmed() == line) {
                return m_lines->GetFieldPadded(field);
            }
        }
        return QStringLiteral("<none>");
    }
    QString LineLetter(const QString &order, const QString &line) { return LineField(order, line, 57); }
    QString CartLetter(const QString &cart) { return FieldOf(*m_carts, 4, cart, 13); }

    void Set(const QString &letter, const QString &version = QString()) {
        SetDeliveryNoteStatus(*m_orders, *m_lines, *m_carts, kNote, letter, QStringLiteral("BESTAND.XML"),
                              QStringLiteral("20240102103000"), version);
    }

    std::unique_ptr<TDbfTb> m_orders;
    std::unique_ptr<TDbfTb> m_lines;
    std::unique_ptr<TDbfTb> m_carts;
    std::vector<FlagCall> m_flagCalls;
};

struct OrderCase {
    const char *name;
    const char *otherKind;    // the line without a cart of this note
    const char *otherLetter;
    const char *newLetter;
    const char *orderAfter;   // the order starts at "Z"
};
void PrintTo(const OrderCase &c, std::ostream *os) { *os << c.name; }


class OrderLetterTest : public SendStatusTest, public ::testing::WithParamInterface<OrderCase> { };

TEST_P(OrderLetterTest, FollowsWhenEveryLineHasReachedIt) {
    const OrderCase &c = GetParam();
    // The order starts at a letter no case writes, so "Z" afterwards means it was left alone, and
    // "A" in the blank case means it was written.
    AddOrder(QStringLiteral("000100"), QStringLiteral("Z"));
    AddLine(QStringLiteral("000100"), QStringLiteral("1"), QString::fromLatin1(c.otherKind),
            QString::fromLatin1(c.otherLetter), QStringLiteral("N0000002"));
    AddLine(QStringLiteral("000100"), QStringLiteral("2"), QStringLiteral(" "), QStringLiteral("A"));
    AddCart(QStringLiteral("000100"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("A"));
    OnOrder(QStringLiteral("000100"));
    const QString letter = QString::fromLatin1(c.newLetter);
    Set(letter);
    EXPECT_EQ(CartLetter(QStringLiteral("1")), letter);
    EXPECT_EQ(LineLetter(QStringLiteral("000100"), QStringLiteral("2")), letter);
    EXPECT_EQ(LineLetter(QStringLiteral("000100"), QStringLiteral("1")), QString::fromLatin1(c.otherLetter));
    EXPECT_EQ(LineField(QStringLiteral("000100"), QStringLiteral("2"), 31), QStringLiteral("BESTAND.XML "));
    EXPECT_EQ(OrderLetter(QStringLiteral("000100")), QString::fromLatin1(c.orderAfter));
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderLetterTest,
                         ::testing::Values(OrderCase{"KindDLineDoesNotCount", "D", "A", "K", "K"},
                                           OrderCase{"LaggingLineKeepsTheOrder", " ", "A", "K", "Z"},
                                           OrderCase{"LineAheadCounts", " ", "V", "K", "K"},
                                           OrderCase{"ErrorFDespiteLaggingLine", " ", "A", "F", "F"},
                                           OrderCase{"ErrorStarDespiteLaggingLine", " ", "A", "*", "*"},
                                           OrderCase{"ErrorXDespiteLaggingLine", " ", "A", "X", "X"},
                                           OrderCase{"BlankLetterGivesA", " ", " ", " ", "A"}),
                         [](const ::testing::TestParamInfo<OrderCase> &p) { return std::string(p.param.name); });

// At "B" the cart and the line refuse the "F", yet the line still records file name and time in
// fields 31 and 32, and the order does take "F". The rule that protects the letter covers neither
// the stamps nor the order.
TEST_F(SendStatusTest, ConfirmedLineKeepsItsLetterButGetsTheStamps) {
    AddOrder(QStringLiteral("000100"), QStringLiteral("B"));
    AddLine(QStringLiteral("000100"), QStringLiteral("1"), QStringLiteral(" "), QStringLiteral("B"));
    AddCart(QStringLiteral("000100"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("B"));
    OnOrder(QStringLiteral("000100"));
    Set(QStringLiteral("F"));
    EXPECT_EQ(CartLetter(QStringLiteral("1")), QStringLiteral("B"));
    EXPECT_EQ(LineLetter(QStringLiteral("000100"), QStringLiteral("1")), QStringLiteral("B"));
    EXPECT_EQ(LineField(QStringLiteral("000100"), QStringLiteral("1"), 31), QStringLiteral("BESTAND.XML "));
    EXPECT_EQ(LineField(QStringLiteral("000100"), QStringLiteral("1"), 32), QStringLiteral("20240102103000"));
    EXPECT_EQ(OrderLetter(QStringLiteral("000100")), QStringLiteral("F"));
}

// The order has no lines, so the letter and the global alone decide the calls. "F" makes none,
// although it is an error letter for the order. The first "*" makes one and raises
// ErrorAcknowledgementSignalled; the second finds that raised and makes none.
TEST_F(SendStatusTest, ErrorAcknowledgementSetsTheCompanyFlagOnce) {
    AddOrder(QStringLiteral("000100"), QStringLiteral("V"));
    OnOrder(QStringLiteral("000100"));
    Set(QStringLiteral("F"));
    EXPECT_TRUE(m_flagCalls.empty());
    EXPECT_FALSE(ErrorAcknowledgementSignalled);
    Set(QStringLiteral("*"));
    OnOrder(QStringLiteral("000100"));
    Set(QStringLiteral("*"));
    ASSERT_EQ(m_flagCalls.size(), 1U);
    EXPECT_EQ(m_flagCalls[0].company, kCompany);
    EXPECT_EQ(m_flagCalls[0].flag, 0);
    EXPECT_TRUE(m_flagCalls[0].first && m_flagCalls[0].second && m_flagCalls[0].on);
    EXPECT_TRUE(ErrorAcknowledgementSignalled);
    // The reader clears the flag for the next received file.
    ErrorAcknowledgementSignalled = false;
    OnOrder(QStringLiteral("000100"));
    Set(QStringLiteral("X"));
    EXPECT_EQ(m_flagCalls.size(), 2U);
    // Without a company layer nothing is set, and nothing fails.
    SetCommunicationStatusFlagSetter({});
    ErrorAcknowledgementSignalled = false;
    OnOrder(QStringLiteral("000100"));
    Set(QStringLiteral("X"));
    // The global is raised even with no setter installed; the count stays at 2 because the
    // recording lambda is gone.
    EXPECT_TRUE(ErrorAcknowledgementSignalled);
    EXPECT_EQ(m_flagCalls.size(), 2U);
}

TEST_F(SendStatusTest, OnlyTheCartsOfThisOrderNoteAndVersion) {
    AddOrder(QStringLiteral("000100"), QStringLiteral("A"));
    AddOrder(QStringLiteral("000200"), QStringLiteral("A"));
    AddLine(QStringLiteral("000100"), QStringLiteral("1"), QStringLiteral(" "), QStringLiteral("A"));
    AddLine(QStringLiteral("000100"), QStringLiteral("2"), QStringLiteral(" "), QStringLiteral("A"));
    AddLine(QStringLiteral("000100"), QStringLiteral("3"), QStringLiteral(" "), QStringLiteral("A"));
    AddLine(QStringLiteral("000200"), QStringLiteral("1"), QStringLiteral(" "), QStringLiteral("A"));
    AddCart(QStringLiteral("000100"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("A"));
    AddCart(QStringLiteral("000100"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("A"), kNote,
            QStringLiteral(" 2"));
    // This cart has version " 2" as well, so the version filter lets it through and the delivery
    // note has to keep it at "A".
    AddCart(QStringLiteral("000100"), QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("A"),
            QStringLiteral("N0000002"), QStringLiteral(" 2"), QStringLiteral("K00001"), QStringLiteral("N0000002"));
    AddCart(QStringLiteral("000200"), QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("A"));
    OnOrder(QStringLiteral("000100"));
    // An index other than the first, to show that the search for the carts does not lean on the
    // one the caller left selected.
    m_carts->SetIndexNr(2);
    Set(QStringLiteral("K"), QStringLiteral(" 2"));
    EXPECT_EQ(CartLetter(QStringLiteral("1")), QStringLiteral("A"));  // other version
    EXPECT_EQ(CartLetter(QStringLiteral("2")), QStringLiteral("K"));
    EXPECT_EQ(CartLetter(QStringLiteral("3")), QStringLiteral("A"));  // other delivery note
    EXPECT_EQ(CartLetter(QStringLiteral("4")), QStringLiteral("A"));  // other order
    EXPECT_EQ(LineLetter(QStringLiteral("000100"), QStringLiteral("1")), QStringLiteral("A"));
    EXPECT_EQ(LineLetter(QStringLiteral("000100"), QStringLiteral("2")), QStringLiteral("K"));
    EXPECT_EQ(LineLetter(QStringLiteral("000200"), QStringLiteral("1")), QStringLiteral("A"));
    EXPECT_EQ(OrderLetter(QStringLiteral("000100")), QStringLiteral("A"));
    EXPECT_EQ(OrderLetter(QStringLiteral("000200")), QStringLiteral("A"));
}

TEST_F(SendStatusTest, IndexesOfTheCallerAreGivenBack) {
    AddOrder(QStringLiteral("000100"), QStringLiteral("A"));
    AddLine(QStringLiteral("000100"), QStringLiteral("1"), QStringLiteral(" "), QStringLiteral("A"));
    AddCart(QStringLiteral("000100"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("A"));
    OnOrder(QStringLiteral("000100"));
    // The tables start on different settings: carts on the second index, lines on none, which
    // reads as an empty index name, and orders on the first. Each has to come back as it was, or a
    // caller walking one of them would go on in another order.
    m_carts->SetIndexNr(2);
    m_lines->SetIndexNr(0);
    Set(QStringLiteral("K"));
    EXPECT_EQ(m_carts->IndexName(), QStringLiteral("VZKARBEL2"));
    EXPECT_EQ(m_lines->IndexName(), QString());
    EXPECT_EQ(m_orders->IndexName(), QStringLiteral("VZORDER1"));
}

// The method is padded to three characters and decides whether the second cart record takes the
// letter.
struct DirectCase {
    const char *name;
    const char *method;
    const char *followerAfter;
};
void PrintTo(const DirectCase &c, std::ostream *os) { *os << c.name; }


class DirectSalesTest : public SendStatusTest, public ::testing::WithParamInterface<DirectCase> { };

TEST_P(DirectSalesTest, CartsOfTheSameCartFollow) {
    const DirectCase &c = GetParam();
    AddOrder(QStringLiteral("000100"), QStringLiteral("A"), QString::fromLatin1(c.method));
    AddLine(QStringLiteral("000100"), QStringLiteral("1"), QStringLiteral(" "), QStringLiteral("A"));
    // Records 1 and 2 share the order, cart number K00001 and main note H0000001 but not the
    // delivery note; the direct-sales rule ties them together by what they share.
    AddCart(QStringLiteral("000100"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("A"), kNote,
            QStringLiteral(" 1"), QStringLiteral("K00001"), QStringLiteral("H0000001"));
    // Under another delivery note, on the same cart and main delivery note;
    // at "B", which the direct-sales rule overwrites.
    AddCart(QStringLiteral("000100"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("B"),
            QStringLiteral("N0000009"), QStringLiteral(" 1"), QStringLiteral("K00001"), QStringLiteral("H0000001"));
    // The same cart for another order, and another cart of this order.
    AddCart(QStringLiteral("000200"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("B"),
            QStringLiteral("N0000009"), QStringLiteral(" 1"), QStringLiteral("K00001"), QStringLiteral("H0000001"));
    // Order and main note are those of record 1, so the cart number K00002 is what keeps this one
    // out.
    AddCart(QStringLiteral("000100"), QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("B"),
            QStringLiteral("N0000009"), QStringLiteral(" 1"), QStringLiteral("K00002"), QStringLiteral("H0000001"));
    OnOrder(QStringLiteral("000100"));
    // A "B" on a cart of the note itself withstands "F", as
    // ConfirmedLineKeepsItsLetterButGetsTheStamps shows, so record 2 turning to "F" proves that
    // the direct-sales rule passes over that protection.
    Set(QStringLiteral("F"));
    EXPECT_EQ(CartLetter(QStringLiteral("1")), QStringLiteral("F"));
    EXPECT_EQ(CartLetter(QStringLiteral("2")), QString::fromLatin1(c.followerAfter));
    EXPECT_EQ(CartLetter(QStringLiteral("3")), QStringLiteral("B"));
    EXPECT_EQ(CartLetter(QStringLiteral("4")), QStringLiteral("B"));
}

INSTANTIATE_TEST_SUITE_P(Methods, DirectSalesTest,
                         ::testing::Values(DirectCase{"DirectSale", "DV ", "F"}, DirectCase{"Auction", "VK ", "B"}),
                         [](const ::testing::TestParamInfo<DirectCase> &p) { return std::string(p.param.name); });

class ConfirmationTest : public SendStatusTest {
protected:
    // Three orders with a line and a cart of the delivery note each.
    void AddOrders(const QString &date1, const QString &date2, const QString &date3) {
        const QString dates[] = {date1, date2, date3};
        const QString auctions[] = {QStringLiteral("FH01"), QStringLiteral("FH02"), QStringLiteral("VBA ")};
        for (int i = 0; i < 3; ++i) {
            // Orders 000100 to 000102, with carts 0 to 2 and stamps STEMPEL0 to STEMPEL2, so each
            // value tells which order it came from.
            const QString order = QStringLiteral("00010%1").arg(i);
            AddOrder(order, QStringLiteral("V"), QStringLiteral("VK "), auctions[i], dates[i]);
            AddLine(order, QStringLiteral("1"), QStringLiteral(" "), QStringLiteral("V"), kNote,
                    QStringLiteral("STEMPEL%1").arg(i));
            AddCart(order, QStringLiteral("1"), QString::number(i), QStringLiteral("V"));
        }
    }
    // No OnOrder is needed: the order is found from the delivery note, the auction prefix and the
    // date. The return value tells whether one qualified.
    bool Apply(const QString &prefix, const QString &version = QString()) {
        return ApplyConfirmationStatus(*m_orders, *m_lines, *m_carts, prefix, QStringLiteral("B"), version, kNote);
    }
    QString Letters() {
        QString letters;
        for (int i = 0; i < 3; ++i) {
            letters += OrderLetter(QStringLiteral("00010%1").arg(i));
        }
        return letters;
    }
};

TEST_F(ConfirmationTest, GoesToTheNewestQualifyingOrder) {
    // The cases build on each other. "FH" admits 000100 and 000101, and the later date, 20240301,
    // wins: "VBV". An empty prefix admits all three, and 000102 of 20240501 wins: "VBB". "XX"
    // matches no auction, so the call returns false and "VBB" stands.
    const struct {
        const char *prefix;
        bool found;
        const char *letters;
    } cases[] = {{"FH", true, "VBV"}, {"", true, "VBB"}, {"XX", false, "VBB"}};
    AddOrders(QStringLiteral("20240101"), QStringLiteral("20240301"), QStringLiteral("20240501"));
    for (const auto &c : cases) {
        EXPECT_EQ(Apply(QString::fromLatin1(c.prefix)), c.found) << c.prefix;
        EXPECT_EQ(Letters(), QString::fromLatin1(c.letters)) << c.prefix;
    }
    // The line keeps the stamps it had, the one of its own order.
    EXPECT_EQ(LineField(QStringLiteral("000101"), QStringLiteral("1"), 31), QStringLiteral("STEMPEL1    "));
    EXPECT_EQ(LineLetter(QStringLiteral("000101"), QStringLiteral("1")), QStringLiteral("B"));
    EXPECT_EQ(LineLetter(QStringLiteral("000100"), QStringLiteral("1")), QStringLiteral("V"));
}

TEST_F(ConfirmationTest, EqualDatesGoToTheFirstLineRead) {
    // 000100 and 000101 tie on 20240301. The first one wins, so a later candidate has to be
    // strictly newer to replace it; a comparison that accepted equal dates would give "VBV".
    AddOrders(QStringLiteral("20240301"), QStringLiteral("20240301"), QStringLiteral("20240101"));
    EXPECT_TRUE(Apply(QString()));
    EXPECT_EQ(Letters(), QStringLiteral("BVV"));
}

TEST_F(ConfirmationTest, VersionLetterFiltersTheCarts) {
    AddOrder(QStringLiteral("000100"), QStringLiteral("V"));
    AddLine(QStringLiteral("000100"), QStringLiteral("1"), QStringLiteral(" "), QStringLiteral("V"));
    AddLine(QStringLiteral("000100"), QStringLiteral("2"), QStringLiteral(" "), QStringLiteral("V"));
    AddCart(QStringLiteral("000100"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("V"));
    AddCart(QStringLiteral("000100"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("V"), kNote,
            QStringLiteral(" 2"));
    // The version letter "B" lets through the carts at " 2", so cart 1 at " 1" keeps its "V".
    EXPECT_TRUE(Apply(QString(), QStringLiteral("B")));
    EXPECT_EQ(CartLetter(QStringLiteral("1")), QStringLiteral("V"));
    EXPECT_EQ(CartLetter(QStringLiteral("2")), QStringLiteral("B"));
    // Any other letter: every version.
    EXPECT_TRUE(Apply(QString(), QStringLiteral("Q")));
    EXPECT_EQ(CartLetter(QStringLiteral("1")), QStringLiteral("B"));
    EXPECT_EQ(OrderLetter(QStringLiteral("000100")), QStringLiteral("B"));
}

TEST_F(ConfirmationTest, UnknownDeliveryNoteChangesNothing) {
    AddOrders(QStringLiteral("20240101"), QStringLiteral("20240301"), QStringLiteral("20240501"));
    EXPECT_FALSE(ApplyConfirmationStatus(*m_orders, *m_lines, *m_carts, QString(), QStringLiteral("B"), QString(),
                                         QStringLiteral("N0000099")));
    EXPECT_EQ(Letters(), QStringLiteral("VVV"));
}

}  // namespace
