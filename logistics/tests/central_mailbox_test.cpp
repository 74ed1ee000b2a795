// The central mailbox: the order packet both ways (fields by name in any
// order, no DTDs, no entities), the export into the send folder (once per
// order for a hidden engine), and the import of received files: a new order
// numbered from the company's counter, a re-sent order replacing its lines,
// sorting rows and carts, the products found again, a refused file left
// whole in "Ongeldig", and an order put back when writing fails midway.
// Field values are copied by the types the packet declares; a declared
// field without value clears what a re-sent order had.

#include "logistics/central_mailbox.h"
#include "core/interaction.h"
#include "core/tables/locks_counters.h"
#include "orders/tests/order_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace orders_test;

namespace {

class CentralMailboxTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        ASSERT_TRUE(m_folders.isValid());
        m_send = m_folders.filePath(S("uit"));
        m_receive = m_folders.filePath(S("in"));
        QDir().mkpath(m_send);
        QDir().mkpath(m_receive);
        auto bedrf = Open(S("BEDRF"));
        bedrf->First();
        bedrf->Edit();
        bedrf->SetFieldText(17, m_send);
        bedrf->SetFieldText(22, m_receive);
        bedrf->SetFieldText(45, S("postbus@centraal.nl"));
        bedrf->Post();
        bedrf.reset();
        auto instel = Open(S("INSTEL"));
        instel->First();
        if (instel->Eof()) {
            instel.reset();
            Add(S("INSTEL"), { { 1, S("0") }, { 60, S("         7") } });
        } else {
            instel->SetFieldAndPost(60, S("         7"));
        }
        Add(S("VBNSCD"), { { 1, S("   123") }, { 2, S("S20") }, { 4, S(" 1") } });
        Add(S("VBNPROD"), { { 1, S("   123") }, { 2, S("ROS") }, { 3, S("Rosa") } });
        // Two products of the VBN code, told apart by their length (S20).
        Add(S("PROD"), { { 1, S("     60") }, { 2, S("   123") }, { 3, S("Rosa 60") }, { 8, S("060") },
                           { 31, S("ROSA60") }, { 39, S("J") }, { 50, S("J") } });
        Add(S("PROD"), { { 1, S("     70") }, { 2, S("   123") }, { 3, S("Rosa 70") }, { 8, S("070") },
                           { 31, S("ROSA70") }, { 39, S("J") }, { 50, S("J") } });
    }
    void TearDown() override
    {
        SetMailboxLineWriteFailureForTest(-1);
        OrdersTest::TearDown();
    }

    // The order as another installation sends it: its own order number 500,
    // two lines (the first with two sorting rows), one cart.
    static TMailboxOrder SentOrder(int lineCount = 2, const QString &site = S("T1"))
    {
        TMailboxOrder order;
        order.row.Set(S("BEDRNRORDNR"), S("001   500"));
        order.row.Set(S("OBDRNR"), S("001"));
        order.row.Set(S("OID"), S("   500"));
        order.row.Set(S("OREF"), S("Week 51 <spoed> & \"extra\""));
        order.row.Set(S("OTEELT"), site);
        order.row.Set(S("OIODTM"), S("20261215"));
        order.row.Set(S("ORLKPR"), S("   777")); // the sender's buyer number
        order.row.Set(S("ONBEKEND"), S("x"));   // a field this version lacks
        for (int n = 1; n <= lineCount; ++n) {
            TMailboxLine line;
            line.row.Set(S("ORBDOR"), S("001   500"));
            line.row.Set(S("ORID"), S("   500"));
            line.row.Set(S("ORVNR"), QString::number(n).rightJustified(3));
            line.row.Set(S("ORPRD"), S("    9999"));
            line.row.Set(S("ORPRDVBN"), S("    123"));
            line.row.Set(S("ORSC1"), S("S20"));
            line.row.Set(S("ORSW1"), n == 1 ? S("070") : S("060"));
            line.row.Set(S("ORTOTST"), QString::number(100 * n).rightJustified(8));
            if (n == 1) {
                for (const char *code : { "S20", "S05" }) {
                    TMailboxRow sorting;
                    sorting.Set(S("ORBDOR"), S("001   500"));
                    sorting.Set(S("OSVNR"), S("  1"));
                    sorting.Set(S("OSSORT"), S(code));
                    sorting.Set(S("OSWRD"), S("070"));
                    line.sortings.push_back(sorting);
                }
            }
            order.lines.push_back(line);
        }
        TMailboxRow cart;
        cart.Set(S("KBBDOR"), S("001   500"));
        cart.Set(S("KBORNR"), S("   500"));
        cart.Set(S("KBVNR"), S("  1"));
        cart.Set(S("KBNR"), S("    12"));
        cart.Set(S("KBBNR"), S("009"));
        order.carts.push_back(cart);
        return order;
    }
    // A received file as the mail program leaves it.
    void Receive(const QString &name, const QByteArray &bytes)
    {
        QFile file(QDir(m_receive).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static TCentralMailbox::TUserInterface Ui(QStringList &shown)
    {
        TCentralMailbox::TUserInterface ui;
        ui.ask = [&shown](const QString &q) {
            shown << q;
            return kChoiceFirst;
        };
        ui.inform = [&shown](const QString &t) { shown << t; };
        ui.error = [&shown](const QString &t) { shown << t; };
        ui.log = [&shown](const QString &t, double) { shown << t; };
        return ui;
    }
    int Count(const QString &table, int field, const QString &key)
    {
        auto t = Open(table);
        int n = 0;
        for (t->First(); !t->Eof(); t->Next()) {
            n += t->GetFieldPadded(field) == key ? 1 : 0;
        }
        return n;
    }
    bool InFolder(const QString &sub, const QString &name) const
    {
        return QFile::exists(QDir(m_receive).filePath(sub + S("/") + name));
    }

    QTemporaryDir m_folders;
    QString m_send;
    QString m_receive;
};

TEST_F(CentralMailboxTest, PacketReadsBackByNameAndRefusesDtdsAndEntities)
{
    const QByteArray xml = WriteMailboxPacket({ SentOrder() });
    EXPECT_TRUE(xml.startsWith("<?xml"));
    std::vector<TMailboxOrder> orders;
    QString error;
    ASSERT_TRUE(ReadMailboxPacket(xml, orders, &error)) << error.toStdString();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].row.Value(S("OREF")), S("Week 51 <spoed> & \"extra\""));
    EXPECT_EQ(orders[0].row.Value(S("OID")), S("   500"));
    EXPECT_TRUE(orders[0].row.Value(S("ONBEKEND")).isEmpty()); // not a packet field
    ASSERT_EQ(orders[0].lines.size(), 2u);
    EXPECT_EQ(orders[0].lines[0].sortings.size(), 2u);
    EXPECT_EQ(orders[0].lines[1].row.Value(S("ORSW1")), S("060"));
    ASSERT_EQ(orders[0].carts.size(), 1u);

    // Another writer: lower-case names, another order, an unknown field.
    const QByteArray other = "<?xml version=\"1.0\"?><DATAPACKET><ROWDATA>"
                             "<ROW oid=\"  12\" Obdrnr=\"001\" EXTRA=\"?\"><qryKarbel><ROWqryKarbel kbvnr=\"  2\"/>"
                             "</qryKarbel></ROW></ROWDATA></DATAPACKET>";
    ASSERT_TRUE(ReadMailboxPacket(other, orders, &error));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].row.Value(S("OBDRNR")), S("001"));
    EXPECT_EQ(orders[0].carts.at(0).Value(S("KBVNR")), S("  2"));

    // A writer in the Windows code page that names no encoding.
    ASSERT_TRUE(ReadMailboxPacket(QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET><ROWDATA>"
                                             "<ROW OBDRNR=\"001\" OREF=\"Caf\xe9\"/></ROWDATA></DATAPACKET>"),
        orders, &error))
        << error.toStdString();
    EXPECT_EQ(orders.at(0).row.Value(S("OREF")), S("Café"));

    const char *const refused[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"ha\">]><DATAPACKET><ROWDATA><ROW OREF=\"&e;\"/>"
        "</ROWDATA></DATAPACKET>",
        "<?xml version=\"1.0\"?><!DOCTYPE x SYSTEM \"file:///etc/passwd\"><DATAPACKET/>",
        "<?xml version=\"1.0\"?><DATAPACKET><ROWDATA><ROW OREF=\"&onbekend;\"/></ROWDATA></DATAPACKET>",
        "<?xml version=\"1.0\"?><DATAPACKET><ROWDATA><ROW></ROWDATA>",
        "<?xml version=\"1.0\"?><ANDERS/>",
    };
    for (const char *text : refused) {
        SCOPED_TRACE(text);
        error.clear();
        EXPECT_FALSE(ReadMailboxPacket(QByteArray(text), orders, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(CentralMailboxFieldCopy, ConvertsByTheDeclaredTypeAndClearsNullFields)
{
    struct Case {
        const char *type;    // declared type; nullptr: not declared
        const char *value;   // nullptr: no attribute (null)
        int targetField;     // 0: the table lacks the field
        const char *expected;
    };
    const Case cases[] = {
        { "string", "  Week 51 ", 1, "  Week 51 " },
        { "i4", " 0012", 1, "12" },
        { "i2", "-7", 1, "-7" },
        { "i4", "twaalf", 1, "twaalf" }, // unreadable: the text as it came
        { "r8", "12.50", 1, "12.5" },
        { "r8", "3", 1, "3" },
        { "fixed", "-0.250", 1, "-0.25" },
        { "boolean", "TRUE", 1, "T" },
        { "boolean", "false", 1, "F" },
        { "date", "20261216", 1, "20261216" },
        { "dateTime", "20261216T10:30:00000", 1, "20261216" },
        { "SQLdateTime", "20261340T00:00:00000", 1, "20261340T00:00:00000" },
        { "bin.hex", "0A0B", 1, "0A0B" },
        { "string", nullptr, 1, "" },   // declared but null: cleared
        { "i4", nullptr, 1, "" },
        { nullptr, nullptr, 1, "OUD" }, // neither declared nor sent: kept
        { nullptr, "vrij", 1, "vrij" }, // a packet without field list
        { "string", "nieuw", 0, "OUD" }, // the table lacks the field
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type ? c.type : "-") + " " + (c.value ? c.value : "<null>"));
        TMailboxRow row;
        if (c.type != nullptr) {
            row.types.insert(S("OREF"), S(c.type));
        }
        if (c.value != nullptr) {
            row.Set(S("OREF"), S(c.value));
        }
        TStrList target;
        target.Put(1, S("OUD"));
        CopyFieldValue(row, S("oref"), target, c.targetField);
        EXPECT_EQ(target.Get(1), S(c.expected));
    }
}

TEST_F(CentralMailboxTest, PacketFieldTypesAreReadPerDataSet)
{
    const QByteArray xml = "<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS>"
                           "<FIELD attrname=\"OBDRNR\" fieldtype=\"string\" WIDTH=\"3\"/>"
                           "<FIELD attrname=\"oref\" fieldtype=\"string\" WIDTH=\"30\"/>"
                           "<FIELD attrname=\"qryOrdreg\" fieldtype=\"nested\"><FIELDS>"
                           "<FIELD attrname=\"ORTOTST\" fieldtype=\"i4\"/>"
                           "<FIELD attrname=\"qryOrdsort\" fieldtype=\"nested\"><FIELDS>"
                           "<FIELD attrname=\"OSWRD\" fieldtype=\"r8\"/></FIELDS></FIELD>"
                           "</FIELDS></FIELD>"
                           "<FIELD attrname=\"qryKarbel\" fieldtype=\"nested\"><FIELDS>"
                           "<FIELD attrname=\"KBVNR\" fieldtype=\"i2\"/></FIELDS></FIELD>"
                           "</FIELDS></METADATA><ROWDATA><ROW OBDRNR=\"001\">"
                           "<qryOrdreg><ROWqryOrdreg ORTOTST=\"0100\"><qryOrdsort>"
                           "<ROWqryOrdsort OSWRD=\"7.50\"/></qryOrdsort></ROWqryOrdreg></qryOrdreg>"
                           "<qryKarbel><ROWqryKarbel KBVNR=\"02\"/></qryKarbel></ROW></ROWDATA></DATAPACKET>";
    std::vector<TMailboxOrder> orders;
    QString error;
    ASSERT_TRUE(ReadMailboxPacket(xml, orders, &error)) << error.toStdString();
    ASSERT_EQ(orders.size(), 1u);
    ASSERT_EQ(orders[0].lines.size(), 1u);
    ASSERT_EQ(orders[0].lines[0].sortings.size(), 1u);
    ASSERT_EQ(orders[0].carts.size(), 1u);
    EXPECT_EQ(orders[0].row.types.value(S("OREF")), S("string"));
    EXPECT_FALSE(orders[0].row.types.contains(S("QRYORDREG")));
    TStrList list;
    CopyFieldValue(orders[0].lines[0].row, S("ORTOTST"), list, 1);
    CopyFieldValue(orders[0].lines[0].sortings[0], S("OSWRD"), list, 2);
    CopyFieldValue(orders[0].carts[0], S("KBVNR"), list, 3);
    list.Put(4, S("OUD"));
    CopyFieldValue(orders[0].row, S("OREF"), list, 4);
    EXPECT_EQ(list.Get(1) + S("|") + list.Get(2) + S("|") + list.Get(3) + S("|") + list.Get(4), S("100|7.5|2|"));
}

TEST_F(CentralMailboxTest, ExportWritesTheOutboxFileOnceForAHiddenEngine)
{
    AddOrder(8, { { 75, S("T1") }, { 15, S("Ref") } });
    AddLine(8, 1, { { 81, S("    123") } });
    Add(S("ORDSORT"), { { 1, OrderKey(S("001"), S("8")) }, { 2, S("     8") }, { 3, S("  1") }, { 4, S("S20") } });
    Add(S("KARBEL"), { { 1, OrderKey(S("001"), S("8")) }, { 2, S("     8") }, { 4, S("  1") }, { 5, S("    33") } });

    TCentralMailbox hidden(nullptr, S("001"), true);
    QString error;
    ASSERT_TRUE(hidden.ExportOrder(S("001"), S("     8"), &error)) << error.toStdString();
    ASSERT_TRUE(hidden.ExportOrder(S("001"), S("     8"), &error));
    QStringList files = QDir(m_send).entryList(QDir::Files);
    ASSERT_EQ(files, QStringList { S("QZTXMLORDER-0000000007.TXT") });
    QFile file(QDir(m_send).filePath(files[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("[recipient]postbus@centraal.nl\r\n[subject]QZTXMLORDER;WQK\r\n"
                                 "[attextension]xml\r\n[conttype]BINARY/OCTET-STREAM\r\n<?xml"));
    std::vector<TMailboxOrder> orders;
    ASSERT_TRUE(ReadMailboxPacket(bytes.mid(bytes.indexOf("<?xml")), orders, &error));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].row.Value(S("BEDRNRORDNR")), S("001     8"));
    EXPECT_EQ(orders[0].row.Value(S("OREF")), S("Ref"));
    ASSERT_EQ(orders[0].lines.size(), 1u);
    EXPECT_EQ(orders[0].lines[0].sortings.size(), 1u);
    EXPECT_EQ(orders[0].carts.size(), 1u);

    // A visible engine writes a new file each time; an unknown order fails.
    TCentralMailbox shown(nullptr, S("001"), false);
    ASSERT_TRUE(shown.ExportOrder(S("001"), S("     8")));
    EXPECT_FALSE(shown.ExportOrder(S("001"), S("     9"), &error));
    EXPECT_EQ(QDir(m_send).entryList(QDir::Files).size(), 2);

    // "Verzenden": the success text only when every order was written.
    QStringList texts;
    EXPECT_EQ(shown.ExportSelected({ S("001     8"), S("001     9") }, Ui(texts)), 1);
    EXPECT_TRUE(texts.contains(S("Klaarzetten voor verzending van verkooporder 9 is mislukt.")));
    EXPECT_FALSE(texts.contains(S("De geselecteerde verkooporder(s) zijn klaargezet voor verzending.")));
    EXPECT_TRUE(texts.contains(S("1 van de 2 verkooporder(s) zijn niet klaargezet voor verzending.")));
    texts.clear();
    EXPECT_EQ(shown.ExportSelected({ S("001     8") }, Ui(texts)), 0);
    EXPECT_TRUE(texts.contains(S("De geselecteerde verkooporder(s) zijn klaargezet voor verzending.")));
}

TEST_F(CentralMailboxTest, ImportRenumbersFindsProductsAndReplacesAResentOrder)
{
    Receive(S("QZTXMLORDER-01.TXT"), WriteMailboxPacket({ SentOrder() }));
    Receive(S("AANVBR-1.TXT"), QByteArray("UNA:+.? 'UNB+UNOC:3'"));
    TCentralMailbox mailbox(nullptr, S("001"), false);
    QStringList texts;
    const TCentralMailbox::TImportResult result = mailbox.ImportReceived(Ui(texts));
    EXPECT_EQ(result.files, 1);
    EXPECT_EQ(result.imported, 1);
    EXPECT_TRUE(texts.contains(S("Wilt u 1 ontvangen verkooporder(s) importeren?")));
    EXPECT_TRUE(texts.contains(S("De verkooporder(s) zijn succesvol geimporteerd.")));
    EXPECT_TRUE(InFolder(S("Verwerkt"), S("QZTXMLORDER-01.TXT")));
    EXPECT_TRUE(QFile::exists(QDir(m_receive).filePath(S("AANVBR-1.TXT")))); // not ours: left alone

    // Order 41 of the company counter, the sender's number kept beside it.
    EXPECT_EQ(Row(S("ORDER"), { S("001"), S("    41") }, { 77, 75, 15 }),
        S("500|T1|Week 51 <spoed> & \"extra\""));
    const QString key = OrderKey(S("001"), S("41"));
    EXPECT_EQ(Count(S("ORDREG"), 1, key), 2);
    EXPECT_EQ(Count(S("ORDSORT"), 1, key), 2);
    EXPECT_EQ(Count(S("KARBEL"), 1, key), 1);
    // Each line's product found again by its VBN code and length.
    EXPECT_EQ(Row(S("ORDREG"), { key, S("  1") }, { 2, 6, 7, 9 }), S("41|70|ROSA70|Rosa 70"));
    EXPECT_EQ(Row(S("ORDREG"), { key, S("  2") }, { 6 }), S("60"));
    EXPECT_EQ(Row(S("KARBEL"), { key, S("  1") }, { 2, 11 }), S("41|001"));

    // Sent again with one line: the same order, its lines replaced.
    Receive(S("QZTXMLORDER-02.TXT"), WriteMailboxPacket({ SentOrder(1) }));
    // Another site's order of the same number is another order.
    Receive(S("QZTXMLORDER-03.TXT"), WriteMailboxPacket({ SentOrder(1, S("T2")) }));
    texts.clear();
    EXPECT_EQ(mailbox.ImportReceived(Ui(texts)).imported, 2);
    EXPECT_EQ(Count(S("ORDREG"), 1, key), 1);
    EXPECT_EQ(Count(S("ORDSORT"), 1, key), 2);
    EXPECT_EQ(Row(S("ORDER"), { S("001"), S("    42") }, { 77, 75 }), S("500|T2"));

    // Sent again with its reference emptied: the stored reference goes too.
    TMailboxOrder cleared = SentOrder(1);
    cleared.row.values.insert(S("OREF"), QString());
    Receive(S("QZTXMLORDER-04.TXT"), WriteMailboxPacket({ cleared }));
    EXPECT_EQ(mailbox.ImportReceived(Ui(texts)).imported, 1);
    EXPECT_EQ(Row(S("ORDER"), { S("001"), S("    41") }, { 77, 15 }), S("500|"));
    EXPECT_EQ(Row(S("ORDER"), { S("001"), S("    43") }, { 77 }), S("<none>"));
}

TEST_F(CentralMailboxTest, RefusedFilesGoToOngeldigAndTheSuccessTextIsNotShown)
{
    TMailboxOrder foreign = SentOrder();
    foreign.row.Set(S("OBDRNR"), S("077")); // not a company of this installation
    TMailboxOrder doubled = SentOrder();
    doubled.lines[1].row.Set(S("ORVNR"), S("  1"));
    Receive(S("QZTXMLORDER-10.TXT"), WriteMailboxPacket({ foreign }));
    Receive(S("QZTXMLORDER-11.TXT"), WriteMailboxPacket({ doubled }));
    Receive(S("QZTXMLORDER-12.TXT"), QByteArray("<?xml version=\"1.0\"?><DATAPACKET><ROWDATA>"));
    Receive(S("QZTXMLORDER-13.TXT"), WriteMailboxPacket({}));
    TCentralMailbox mailbox(nullptr, S("001"), false);
    QStringList texts;
    const TCentralMailbox::TImportResult result = mailbox.ImportReceived(Ui(texts));
    EXPECT_EQ(result.files, 4);
    EXPECT_EQ(result.refused, 3);
    EXPECT_EQ(result.imported, 1); // a packet without orders stores nothing
    for (const char *name : { "QZTXMLORDER-10.TXT", "QZTXMLORDER-11.TXT", "QZTXMLORDER-12.TXT" }) {
        EXPECT_TRUE(InFolder(S("Ongeldig"), S(name))) << name;
    }
    EXPECT_TRUE(InFolder(S("Verwerkt"), S("QZTXMLORDER-13.TXT")));
    EXPECT_FALSE(texts.contains(S("De verkooporder(s) zijn succesvol geimporteerd.")));
    EXPECT_TRUE(texts.contains(S("3 van de 4 ontvangen verkooporder(s) zijn niet geimporteerd (zie de map Ongeldig).")));
    EXPECT_EQ(Count(S("ORDER"), 77, S("500   ")), 0);
    // No order number was used up by a refused file.
    EXPECT_EQ(Row(S("BEDRF"), { S("001") }, { 10 }), S("41"));

    // A hidden engine asks nothing and tells no outcome.
    texts.clear();
    TCentralMailbox hidden(nullptr, S("001"), true);
    EXPECT_EQ(hidden.ImportReceived(Ui(texts)).files, 0);
    EXPECT_TRUE(texts.isEmpty());
}

TEST_F(CentralMailboxTest, AResentOrderOpenInAWindowWaitsInTheReceiveFolder)
{
    Receive(S("QZTXMLORDER-01.TXT"), WriteMailboxPacket({ SentOrder(2) }));
    TCentralMailbox mailbox(nullptr, S("001"), false);
    QStringList texts;
    ASSERT_EQ(mailbox.ImportReceived(Ui(texts)).imported, 1);
    const QString key = OrderKey(S("001"), S("41"));
    // The cart window and the order lines window each hold their own item.
    const std::pair<QString, int> cases[] = { { S("ORDER:") + key, 1 }, { S("ORDERS:") + key, 3 } };
    for (const auto &[item, lineCount] : cases) {
        SCOPED_TRACE(item.toStdString());
        const int before = Count(S("ORDREG"), 1, key);
        const int window = NewLockWindowId();
        ASSERT_TRUE(LockTableItem(window, item, kLockAcquire, false));
        Receive(S("QZTXMLORDER-02.TXT"), WriteMailboxPacket({ SentOrder(lineCount) }));
        texts.clear();
        const TCentralMailbox::TImportResult waiting = mailbox.ImportReceived(Ui(texts));
        EXPECT_EQ(waiting.deferred, 1);
        EXPECT_EQ(waiting.imported + waiting.refused, 0);
        EXPECT_TRUE(QFile::exists(QDir(m_receive).filePath(S("QZTXMLORDER-02.TXT"))));
        EXPECT_FALSE(InFolder(S("Ongeldig"), S("QZTXMLORDER-02.TXT")));
        EXPECT_EQ(Count(S("ORDREG"), 1, key), before) << "the window's order untouched";
        EXPECT_FALSE(texts.contains(S("De verkooporder(s) zijn succesvol geimporteerd.")));
        EXPECT_TRUE(texts.join(S("|")).contains(S("in gebruik"))) << texts.join(S("|")).toStdString();
        // The window closed: the next import takes it.
        LockTableItem(window, item, kLockRelease, false);
        texts.clear();
        EXPECT_EQ(mailbox.ImportReceived(Ui(texts)).imported, 1);
        EXPECT_TRUE(InFolder(S("Verwerkt"), S("QZTXMLORDER-02.TXT")));
        EXPECT_EQ(Count(S("ORDREG"), 1, key), lineCount);
        // The import let go of the items again.
        EXPECT_TRUE(LockTableItem(window, item, kLockAcquire, false));
        LockTableItem(window, item, kLockRelease, false);
        QFile::remove(QDir(m_receive).filePath(S("Verwerkt/QZTXMLORDER-02.TXT")));
    }
}

TEST_F(CentralMailboxTest, AWriteFailingMidwayPutsTheOrderBack)
{
    Receive(S("QZTXMLORDER-01.TXT"), WriteMailboxPacket({ SentOrder(2) }));
    TCentralMailbox mailbox(nullptr, S("001"), true);
    QStringList texts;
    ASSERT_EQ(mailbox.ImportReceived(Ui(texts)).imported, 1);
    const QString key = OrderKey(S("001"), S("41"));
    ASSERT_EQ(Count(S("ORDREG"), 1, key), 2);

    // The re-sent order has three lines; writing stops after the first.
    TMailboxOrder resent = SentOrder(3);
    resent.row.Set(S("OREF"), S("gewijzigd"));
    SetMailboxLineWriteFailureForTest(1);
    const TMailboxStoreResult stored = StoreMailboxOrders(nullptr, { resent });
    EXPECT_FALSE(stored.ok);
    EXPECT_FALSE(stored.error.isEmpty());
    EXPECT_EQ(Count(S("ORDREG"), 1, key), 2);
    EXPECT_EQ(Count(S("ORDSORT"), 1, key), 2);
    EXPECT_EQ(Count(S("KARBEL"), 1, key), 1);
    EXPECT_EQ(Row(S("ORDER"), { S("001"), S("    41") }, { 15 }), S("Week 51 <spoed> & \"extra\""));

    // A new order that fails is not left behind either.
    TMailboxOrder fresh = SentOrder(3, S("T9"));
    const TMailboxStoreResult failed = StoreMailboxOrders(nullptr, { fresh });
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(Row(S("ORDER"), { S("001"), S("    42") }, { 75 }), S("<none>"));
    EXPECT_EQ(Count(S("ORDREG"), 1, OrderKey(S("001"), S("42"))), 0);
}

} // namespace
