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

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// Gives each test its own send and receive folder and a small set of products to recognise. The
// folders are entered in the company record, so the mailbox under test finds them the way it does
// in use, through the tables.
class CentralMailboxTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        ASSERT_TRUE(m_folders.isValid());
        m_send = m_folders.filePath(u"uit"_s);
        m_receive = m_folders.filePath(u"in"_s);
        QDir().mkpath(m_send);
        QDir().mkpath(m_receive);
        // Fields 17 and 22 are the folders the engine writes to and reads from. Field 45 comes
        // back as the "[recipient]" line of the exported file.
        auto bedrf = Open(u"BEDRF"_s);
        bedrf->First();
        bedrf->Edit();
        bedrf->SetFieldText(17, m_send);
        bedrf->SetFieldText(22, m_receive);
        bedrf->SetFieldText(45, u"postbus@centraal.nl"_s);
        bedrf->Post();
        bedrf.reset();
        // Field 60 of INSTEL supplies the number in the name of an exported file: the 7 set here
        // becomes "0000000007" in the export test. A record is added only when the table is empty;
        // otherwise the existing one is changed.
        auto instel = Open(u"INSTEL"_s);
        instel->First();
        if (instel->Eof()) {
            instel.reset();
            Add(u"INSTEL"_s, { { 1, u"0"_s }, { 60, u"         7"_s } });
        } else {
            instel->SetFieldAndPost(60, u"         7"_s);
        }
        // The sent lines name VBN code 123, sorting code S20 and a length. Together these must
        // lead to product 60 or 70 below, since the product number the sender gives, 9999, is not
        // among the products added here.
        Add(u"VBNSCD"_s, { { 1, u"   123"_s }, { 2, u"S20"_s }, { 4, u" 1"_s } });
        Add(u"VBNPROD"_s, { { 1, u"   123"_s }, { 2, u"ROS"_s }, { 3, u"Rosa"_s } });
        // Two products of the VBN code, told apart by their length (S20).
        Add(u"PROD"_s, { { 1, u"     60"_s }, { 2, u"   123"_s }, { 3, u"Rosa 60"_s }, { 8, u"060"_s },
                           { 31, u"ROSA60"_s }, { 39, u"J"_s }, { 50, u"J"_s } });
        Add(u"PROD"_s, { { 1, u"     70"_s }, { 2, u"   123"_s }, { 3, u"Rosa 70"_s }, { 8, u"070"_s },
                           { 31, u"ROSA70"_s }, { 39, u"J"_s }, { 50, u"J"_s } });
    }
    void TearDown() override
    {
        // The failure switch lives outside the fixture and would carry over into later tests. It
        // is put back here because TearDown also runs after a failed assertion.
        SetMailboxLineWriteFailureForTest(-1);
        OrdersTest::TearDown();
    }

    // The order as another installation sends it: its own order number 500,
    // two lines (the first with two sorting rows), one cart.
    static TMailboxOrder SentOrder(int lineCount = 2, const QString &site = u"T1"_s)
    {
        TMailboxOrder order;
        // The key is the company in three positions followed by the order number right-aligned in
        // six, so 500 is preceded by three blanks. The lines, sorting rows and carts below repeat
        // it.
        order.row.Set(u"BEDRNRORDNR"_s, u"001   500"_s);
        order.row.Set(u"OBDRNR"_s, u"001"_s);
        order.row.Set(u"OID"_s, u"   500"_s);
        // The angle brackets, ampersand and quotes have to be escaped in an XML attribute, so this
        // text shows whether writing and reading undo each other.
        order.row.Set(u"OREF"_s, u"Week 51 <spoed> & \"extra\""_s);
        order.row.Set(u"OTEELT"_s, site);
        order.row.Set(u"OIODTM"_s, u"20261215"_s);
        order.row.Set(u"ORLKPR"_s, u"   777"_s); // the sender's buyer number
        order.row.Set(u"ONBEKEND"_s, u"x"_s);   // a field this version lacks
        for (int n = 1; n <= lineCount; ++n) {
            TMailboxLine line;
            line.row.Set(u"ORBDOR"_s, u"001   500"_s);
            line.row.Set(u"ORID"_s, u"   500"_s);
            line.row.Set(u"ORVNR"_s, QString::number(n).rightJustified(3));
            line.row.Set(u"ORPRD"_s, u"    9999"_s);
            line.row.Set(u"ORPRDVBN"_s, u"    123"_s);
            line.row.Set(u"ORSC1"_s, u"S20"_s);
            line.row.Set(u"ORSW1"_s, n == 1 ? u"070"_s : u"060"_s);
            line.row.Set(u"ORTOTST"_s, QString::number(100 * n).rightJustified(8));
            if (n == 1) {
                for (const char *code : { "S20", "S05" }) {
                    TMailboxRow sorting;
                    sorting.Set(u"ORBDOR"_s, u"001   500"_s);
                    sorting.Set(u"OSVNR"_s, u"  1"_s);
                    sorting.Set(u"OSSORT"_s, QString::fromUtf8(code));
                    sorting.Set(u"OSWRD"_s, u"070"_s);
                    line.sortings.push_back(sorting);
                }
            }
            order.lines.push_back(line);
        }
        TMailboxRow cart;
        cart.Set(u"KBBDOR"_s, u"001   500"_s);
        cart.Set(u"KBORNR"_s, u"   500"_s);
        cart.Set(u"KBVNR"_s, u"  1"_s);
        cart.Set(u"KBNR"_s, u"    12"_s);
        cart.Set(u"KBBNR"_s, u"009"_s);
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
        // The four callbacks write into one list, so a test can look for a text without knowing by
        // which route it came. The list is captured by reference and must outlive the returned
        // object.
        TCentralMailbox::TUserInterface ui;
        // Answering with the first choice lets an import go ahead once it has asked.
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
        // The whole table is read and the field compared at its full width, so the key must be
        // padded as it is stored: "500   " for field 77, not "500".
        for (t->First(); !t->Eof(); t->Next()) {
            n += t->GetFieldPadded(field) == key ? 1 : 0;
        }
        return n;
    }
    bool InFolder(const QString &sub, const QString &name) const
    {
        return QFile::exists(QDir(m_receive).filePath(sub + u"/"_s + name));
    }

    // QTemporaryDir deletes the folder and its contents when the fixture is destroyed, so no file
    // reaches the next test.
    QTemporaryDir m_folders;
    QString m_send;
    QString m_receive;
};

// Writes a packet and reads it back, then feeds the reader packets from other writers and finally
// ones it must refuse. The same orders vector is used throughout.
TEST_F(CentralMailboxTest, PacketReadsBackByNameAndRefusesDtdsAndEntities)
{
    const QByteArray xml = WriteMailboxPacket({ SentOrder() });
    EXPECT_TRUE(xml.startsWith("<?xml"));
    std::vector<TMailboxOrder> orders;
    QString error;
    ASSERT_TRUE(ReadMailboxPacket(xml, orders, &error)) << error.toStdString();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].row.Value(u"OREF"_s), u"Week 51 <spoed> & \"extra\""_s);
    EXPECT_EQ(orders[0].row.Value(u"OID"_s), u"   500"_s);
    EXPECT_TRUE(orders[0].row.Value(u"ONBEKEND"_s).isEmpty()); // not a packet field
    ASSERT_EQ(orders[0].lines.size(), 2u);
    // The sorting rows must come back under the line they were written with, not under the order.
    EXPECT_EQ(orders[0].lines[0].sortings.size(), 2u);
    EXPECT_EQ(orders[0].lines[1].row.Value(u"ORSW1"_s), u"060"_s);
    ASSERT_EQ(orders[0].carts.size(), 1u);

    // Another writer: lower-case names, another order, an unknown field.
    const QByteArray other = "<?xml version=\"1.0\"?><DATAPACKET><ROWDATA>"
                             "<ROW oid=\"  12\" Obdrnr=\"001\" EXTRA=\"?\"><qryKarbel><ROWqryKarbel kbvnr=\"  2\"/>"
                             "</qryKarbel></ROW></ROWDATA></DATAPACKET>";
    // The vector still holds the order of the first packet. A size of 1 afterwards shows that
    // reading replaces the contents and does not append.
    ASSERT_TRUE(ReadMailboxPacket(other, orders, &error));
    ASSERT_EQ(orders.size(), 1u);
    // The attribute was spelled "Obdrnr" and is found under the upper-case name, so the spelling
    // used by the writer does not matter.
    EXPECT_EQ(orders[0].row.Value(u"OBDRNR"_s), u"001"_s);
    EXPECT_EQ(orders[0].carts.at(0).Value(u"KBVNR"_s), u"  2"_s);

    // A writer in the Windows code page that names no encoding.
    ASSERT_TRUE(ReadMailboxPacket(QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET><ROWDATA>"
                                             "<ROW OBDRNR=\"001\" OREF=\"Caf\xe9\"/></ROWDATA></DATAPACKET>"),
        orders, &error))
        << error.toStdString();
    // The single byte E9 is an e with acute accent in the Windows code page but is not valid UTF-8
    // in this place. Reading the packet strictly as UTF-8 would fail or lose the letter.
    EXPECT_EQ(orders.at(0).row.Value(u"OREF"_s), u"Café"_s);

    // In order: an entity declared in the packet itself, a DTD that points to a local file, an
    // entity nobody declared, a row that is not closed, and well-formed XML with the wrong root
    // element.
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
        // Cleared for each packet, so that a text found afterwards belongs to this refusal and not
        // to the one before.
        error.clear();
        EXPECT_FALSE(ReadMailboxPacket(QByteArray(text), orders, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

// Needs no tables or folders and so runs without the fixture. Each case copies one field into a
// list that already holds a value, as happens when an order is sent again.
TEST(CentralMailboxFieldCopy, ConvertsByTheDeclaredTypeAndClearsNullFields)
{
    // The two null pointers mean different things: without a type the packet did not declare the
    // field, without a value the row had no such attribute. The combination decides between
    // clearing and keeping.
    struct Case {
        const char *type;    // declared type; nullptr: not declared
        const char *value;   // nullptr: no attribute (null)
        int targetField;     // 0: the table lacks the field
        const char *expected;
    };
    // Integers lose blanks and leading zeros, decimals their trailing zeros, and a date with a
    // time keeps only the date. A value that does not fit its declared type is stored as it came:
    // "twaalf", "12,5" with a comma, and the date with month 13.
    const Case cases[] = {
        { "string", "  Week 51 ", 1, "  Week 51 " },
        { "i4", " 0012", 1, "12" },
        { "i2", "-7", 1, "-7" },
        { "i4", "twaalf", 1, "twaalf" }, // unreadable: the text as it came
        { "r8", "12.50", 1, "12.5" },
        { "r8", "3", 1, "3" },
        { "fixed", "-0.250", 1, "-0.25" },
        // An exact decimal stays exact: read as a real it would end in 68.
        { "fixed", "12345678901234567.25", 1, "12345678901234567.25" },
        { "bcd", "+0012.3400", 1, "12.34" },
        { "fixed", "12,5", 1, "12,5" },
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
        // The type is entered under the upper-case name while the copy below asks for "oref", so
        // the case also covers the lookup by name regardless of case.
        if (c.type != nullptr) {
            row.types.insert(u"OREF"_s, QString::fromUtf8(c.type));
        }
        if (c.value != nullptr) {
            row.Set(u"OREF"_s, QString::fromUtf8(c.value));
        }
        TStrList target;
        // The old value makes the outcomes distinguishable: "OUD" afterwards means the field was
        // left alone, an empty text that it was cleared.
        target.Put(1, u"OUD"_s);
        CopyFieldValue(row, u"oref"_s, target, c.targetField);
        EXPECT_EQ(target.Get(1), QString::fromUtf8(c.expected));
    }
}

// The field list of a packet is nested like its data. Each row must get the types declared for its
// own data set, at order, line, sorting and cart level.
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
    // Declared as "oref" and stored under the upper-case name.
    EXPECT_EQ(orders[0].row.types.value(u"OREF"_s), u"string"_s);
    // A nested data set is declared in the same list as the fields but must not end up among them.
    EXPECT_FALSE(orders[0].row.types.contains(u"QRYORDREG"_s));
    // One copy for each level: "0100" as i4 gives 100, "7.50" as r8 gives 7.5 and "02" as i2 gives
    // 2. OREF is declared but absent from the row, so "OUD" is cleared and the joined text ends on
    // the last bar.
    TStrList list;
    CopyFieldValue(orders[0].lines[0].row, u"ORTOTST"_s, list, 1);
    CopyFieldValue(orders[0].lines[0].sortings[0], u"OSWRD"_s, list, 2);
    CopyFieldValue(orders[0].carts[0], u"KBVNR"_s, list, 3);
    list.Put(4, u"OUD"_s);
    CopyFieldValue(orders[0].row, u"OREF"_s, list, 4);
    EXPECT_EQ(list.Get(1) + u"|"_s + list.Get(2) + u"|"_s + list.Get(3) + u"|"_s + list.Get(4), u"100|7.5|2|"_s);
}

// Exports one stored order and checks the file twice: its fixed head byte by byte, and the packet
// behind it by reading it back with the importer's own reader.
TEST_F(CentralMailboxTest, ExportWritesTheOutboxFileOnceForAHiddenEngine)
{
    AddOrder(8, { { 75, u"T1"_s }, { 15, u"Ref"_s } });
    AddLine(8, 1, { { 81, u"    123"_s } });
    Add(u"ORDSORT"_s, { { 1, OrderKey(u"001"_s, u"8"_s) }, { 2, u"     8"_s }, { 3, u"  1"_s }, { 4, u"S20"_s } });
    Add(u"KARBEL"_s, { { 1, OrderKey(u"001"_s, u"8"_s) }, { 2, u"     8"_s }, { 4, u"  1"_s }, { 5, u"    33"_s } });

    TCentralMailbox hidden(nullptr, u"001"_s, true);
    QString error;
    // The second call must also report success, although it writes nothing: for a hidden engine an
    // order that was already exported is not an error.
    ASSERT_TRUE(hidden.ExportOrder(u"001"_s, u"     8"_s, &error)) << error.toStdString();
    ASSERT_TRUE(hidden.ExportOrder(u"001"_s, u"     8"_s, &error));
    QStringList files = QDir(m_send).entryList(QDir::Files);
    ASSERT_EQ(files, QStringList { u"QZTXMLORDER-0000000007.TXT"_s });
    QFile file(QDir(m_send).filePath(files[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The head is a run of bracketed keywords, each line ended by CR and LF, and the XML follows
    // at once without a blank line. The order of the lines is part of what is compared.
    EXPECT_TRUE(bytes.startsWith("[recipient]postbus@centraal.nl\r\n[subject]QZTXMLORDER;WQK\r\n"
                                 "[attextension]xml\r\n[conttype]BINARY/OCTET-STREAM\r\n<?xml"));
    std::vector<TMailboxOrder> orders;
    // The reader takes only the packet, so the head is cut off at the XML declaration.
    ASSERT_TRUE(ReadMailboxPacket(bytes.mid(bytes.indexOf("<?xml")), orders, &error));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].row.Value(u"BEDRNRORDNR"_s), u"001     8"_s);
    EXPECT_EQ(orders[0].row.Value(u"OREF"_s), u"Ref"_s);
    ASSERT_EQ(orders[0].lines.size(), 1u);
    EXPECT_EQ(orders[0].lines[0].sortings.size(), 1u);
    EXPECT_EQ(orders[0].carts.size(), 1u);

    // A visible engine writes a new file each time; an unknown order fails.
    TCentralMailbox shown(nullptr, u"001"_s, false);
    ASSERT_TRUE(shown.ExportOrder(u"001"_s, u"     8"_s));
    EXPECT_FALSE(shown.ExportOrder(u"001"_s, u"     9"_s, &error));
    // One file from the hidden engine and one from the visible one. The failed export of order 9
    // must not leave a file behind.
    EXPECT_EQ(QDir(m_send).entryList(QDir::Files).size(), 2);

    // "Verzenden": the success text only when every order was written.
    QStringList texts;
    // The result is the number of orders that failed, here only the unknown order 9. Each key is
    // the company in three positions and the number in six.
    EXPECT_EQ(shown.ExportSelected({ u"001     8"_s, u"001     9"_s }, Ui(texts)), 1);
    EXPECT_TRUE(texts.contains(u"Klaarzetten voor verzending van verkooporder 9 is mislukt."_s));
    EXPECT_FALSE(texts.contains(u"De geselecteerde verkooporder(s) zijn klaargezet voor verzending."_s));
    EXPECT_TRUE(texts.contains(u"1 van de 2 verkooporder(s) zijn niet klaargezet voor verzending."_s));
    texts.clear();
    EXPECT_EQ(shown.ExportSelected({ u"001     8"_s }, Ui(texts)), 0);
    EXPECT_TRUE(texts.contains(u"De geselecteerde verkooporder(s) zijn klaargezet voor verzending."_s));
}

// Follows one order through its life: first received, sent again with fewer lines, received from
// another site under the same number, and sent again with an emptied field.
TEST_F(CentralMailboxTest, ImportRenumbersFindsProductsAndReplacesAResentOrder)
{
    Receive(u"QZTXMLORDER-01.TXT"_s, WriteMailboxPacket({ SentOrder() }));
    Receive(u"AANVBR-1.TXT"_s, QByteArray("UNA:+.? 'UNB+UNOC:3'"));
    TCentralMailbox mailbox(nullptr, u"001"_s, false);
    QStringList texts;
    const TCentralMailbox::TImportResult result = mailbox.ImportReceived(Ui(texts));
    // Only files whose name marks them as order packets are counted, so the second file in the
    // folder does not show in the result.
    EXPECT_EQ(result.files, 1);
    EXPECT_EQ(result.imported, 1);
    EXPECT_TRUE(texts.contains(u"Wilt u 1 ontvangen verkooporder(s) importeren?"_s));
    EXPECT_TRUE(texts.contains(u"De verkooporder(s) zijn succesvol geimporteerd."_s));
    EXPECT_TRUE(InFolder(u"Verwerkt"_s, u"QZTXMLORDER-01.TXT"_s));
    EXPECT_TRUE(QFile::exists(QDir(m_receive).filePath(u"AANVBR-1.TXT"_s))); // not ours: left alone

    // Order 41 of the company counter, the sender's number kept beside it.
    EXPECT_EQ(Row(u"ORDER"_s, { u"001"_s, u"    41"_s }, { 77, 75, 15 }),
        u"500|T1|Week 51 <spoed> & \"extra\""_s);
    const QString key = OrderKey(u"001"_s, u"41"_s);
    EXPECT_EQ(Count(u"ORDREG"_s, 1, key), 2);
    EXPECT_EQ(Count(u"ORDSORT"_s, 1, key), 2);
    EXPECT_EQ(Count(u"KARBEL"_s, 1, key), 1);
    // Each line's product found again by its VBN code and length.
    EXPECT_EQ(Row(u"ORDREG"_s, { key, u"  1"_s }, { 2, 6, 7, 9 }), u"41|70|ROSA70|Rosa 70"_s);
    EXPECT_EQ(Row(u"ORDREG"_s, { key, u"  2"_s }, { 6 }), u"60"_s);
    EXPECT_EQ(Row(u"KARBEL"_s, { key, u"  1"_s }, { 2, 11 }), u"41|001"_s);

    // Sent again with one line: the same order, its lines replaced.
    Receive(u"QZTXMLORDER-02.TXT"_s, WriteMailboxPacket({ SentOrder(1) }));
    // Another site's order of the same number is another order.
    Receive(u"QZTXMLORDER-03.TXT"_s, WriteMailboxPacket({ SentOrder(1, u"T2"_s) }));
    texts.clear();
    // Both files are taken in one run. The first must find order 41 again by the sender's number
    // 500 and site T1; the second differs only in its site.
    EXPECT_EQ(mailbox.ImportReceived(Ui(texts)).imported, 2);
    EXPECT_EQ(Count(u"ORDREG"_s, 1, key), 1);
    EXPECT_EQ(Count(u"ORDSORT"_s, 1, key), 2);
    // The sender's number is again 500, but site T2 makes it a new order with the next number of
    // the counter.
    EXPECT_EQ(Row(u"ORDER"_s, { u"001"_s, u"    42"_s }, { 77, 75 }), u"500|T2"_s);

    // Sent again with its reference emptied: the stored reference goes too.
    TMailboxOrder cleared = SentOrder(1);
    cleared.row.values.insert(u"OREF"_s, QString());
    Receive(u"QZTXMLORDER-04.TXT"_s, WriteMailboxPacket({ cleared }));
    EXPECT_EQ(mailbox.ImportReceived(Ui(texts)).imported, 1);
    // Nothing follows the bar: the reference stored earlier has been overwritten by the empty one.
    EXPECT_EQ(Row(u"ORDER"_s, { u"001"_s, u"    41"_s }, { 77, 15 }), u"500|"_s);
    EXPECT_EQ(Row(u"ORDER"_s, { u"001"_s, u"    43"_s }, { 77 }), u"<none>"_s);
}

// Four files, each with a different content, go through one import. Three must be refused as a
// whole, and no part of them may reach the tables.
TEST_F(CentralMailboxTest, RefusedFilesGoToOngeldigAndTheSuccessTextIsNotShown)
{
    TMailboxOrder foreign = SentOrder();
    foreign.row.Set(u"OBDRNR"_s, u"077"_s); // not a company of this installation
    TMailboxOrder doubled = SentOrder();
    // Both lines now have number 1 within the same order, so they cannot be told apart by key.
    doubled.lines[1].row.Set(u"ORVNR"_s, u"  1"_s);
    Receive(u"QZTXMLORDER-10.TXT"_s, WriteMailboxPacket({ foreign }));
    Receive(u"QZTXMLORDER-11.TXT"_s, WriteMailboxPacket({ doubled }));
    // The packet stops before its closing tags and is refused as XML, before any order is looked
    // at.
    Receive(u"QZTXMLORDER-12.TXT"_s, QByteArray("<?xml version=\"1.0\"?><DATAPACKET><ROWDATA>"));
    Receive(u"QZTXMLORDER-13.TXT"_s, WriteMailboxPacket({}));
    TCentralMailbox mailbox(nullptr, u"001"_s, false);
    QStringList texts;
    const TCentralMailbox::TImportResult result = mailbox.ImportReceived(Ui(texts));
    EXPECT_EQ(result.files, 4);
    EXPECT_EQ(result.refused, 3);
    // The count is of files and not of orders: the empty packet counts as imported although it
    // holds none.
    EXPECT_EQ(result.imported, 1); // a packet without orders stores nothing
    for (const char *name : { "QZTXMLORDER-10.TXT", "QZTXMLORDER-11.TXT", "QZTXMLORDER-12.TXT" }) {
        EXPECT_TRUE(InFolder(u"Ongeldig"_s, QString::fromUtf8(name))) << name;
    }
    EXPECT_TRUE(InFolder(u"Verwerkt"_s, u"QZTXMLORDER-13.TXT"_s));
    EXPECT_FALSE(texts.contains(u"De verkooporder(s) zijn succesvol geimporteerd."_s));
    EXPECT_TRUE(texts.contains(u"3 van de 4 ontvangen verkooporder(s) zijn niet geimporteerd (zie de map Ongeldig)."_s));
    // Field 77 holds the sender's number left-aligned and filled up with blanks. No match means
    // that neither the foreign nor the doubled order left a header.
    EXPECT_EQ(Count(u"ORDER"_s, 77, u"500   "_s), 0);
    // No order number was used up by a refused file.
    EXPECT_EQ(Row(u"BEDRF"_s, { u"001"_s }, { 10 }), u"41"_s);

    // A hidden engine asks nothing and tells no outcome.
    texts.clear();
    TCentralMailbox hidden(nullptr, u"001"_s, true);
    // All four files were moved out of the receive folder by the run before, so none is waiting
    // here.
    EXPECT_EQ(hidden.ImportReceived(Ui(texts)).files, 0);
    EXPECT_TRUE(texts.isEmpty());
}

// An order that is open in a window must not be changed underneath it. The file is neither
// imported nor refused but stays where it is until a later import finds the order free.
TEST_F(CentralMailboxTest, AResentOrderOpenInAWindowWaitsInTheReceiveFolder)
{
    Receive(u"QZTXMLORDER-01.TXT"_s, WriteMailboxPacket({ SentOrder(2) }));
    TCentralMailbox mailbox(nullptr, u"001"_s, false);
    QStringList texts;
    ASSERT_EQ(mailbox.ImportReceived(Ui(texts)).imported, 1);
    const QString key = OrderKey(u"001"_s, u"41"_s);
    // The cart window and the order lines window each hold their own item.
    const std::pair<QString, int> cases[] = { { u"ORDER:"_s + key, 1 }, { u"ORDERS:"_s + key, 3 } };
    // The number of lines sent differs from what is stored in both rounds, first 2 becoming 1 and
    // then 1 becoming 3. An import that went ahead too early would therefore change the count.
    for (const auto &[item, lineCount] : cases) {
        SCOPED_TRACE(item.toStdString());
        const int before = Count(u"ORDREG"_s, 1, key);
        // A window id of its own makes the lock belong to somebody other than the mailbox.
        const int window = NewLockWindowId();
        ASSERT_TRUE(LockTableItem(window, item, kLockAcquire, false));
        Receive(u"QZTXMLORDER-02.TXT"_s, WriteMailboxPacket({ SentOrder(lineCount) }));
        texts.clear();
        const TCentralMailbox::TImportResult waiting = mailbox.ImportReceived(Ui(texts));
        EXPECT_EQ(waiting.deferred, 1);
        // A waiting file counts only as deferred; the other two counters stay at 0.
        EXPECT_EQ(waiting.imported + waiting.refused, 0);
        EXPECT_TRUE(QFile::exists(QDir(m_receive).filePath(u"QZTXMLORDER-02.TXT"_s)));
        EXPECT_FALSE(InFolder(u"Ongeldig"_s, u"QZTXMLORDER-02.TXT"_s));
        EXPECT_EQ(Count(u"ORDREG"_s, 1, key), before) << "the window's order untouched";
        EXPECT_FALSE(texts.contains(u"De verkooporder(s) zijn succesvol geimporteerd."_s));
        EXPECT_TRUE(texts.join(u"|"_s).contains(u"in gebruik"_s)) << texts.join(u"|"_s).toStdString();
        // The window closed: the next import takes it.
        LockTableItem(window, item, kLockRelease, false);
        texts.clear();
        // No new file is put down: the one left in the receive folder is taken now that the lock
        // is gone.
        EXPECT_EQ(mailbox.ImportReceived(Ui(texts)).imported, 1);
        EXPECT_TRUE(InFolder(u"Verwerkt"_s, u"QZTXMLORDER-02.TXT"_s));
        EXPECT_EQ(Count(u"ORDREG"_s, 1, key), lineCount);
        // The import let go of the items again.
        EXPECT_TRUE(LockTableItem(window, item, kLockAcquire, false));
        // Released again so that this item does not hold up the import in the next round.
        LockTableItem(window, item, kLockRelease, false);
        // The next round uses the same file name. A file left in "Verwerkt" would make its check
        // there succeed even if nothing had been moved.
        QFile::remove(QDir(m_receive).filePath(u"Verwerkt/QZTXMLORDER-02.TXT"_s));
    }
}

// Stores an order in full and then makes a second writing of it break off. Header, lines, sorting
// rows and carts must afterwards be as they were before.
TEST_F(CentralMailboxTest, AWriteFailingMidwayPutsTheOrderBack)
{
    Receive(u"QZTXMLORDER-01.TXT"_s, WriteMailboxPacket({ SentOrder(2) }));
    TCentralMailbox mailbox(nullptr, u"001"_s, true);
    QStringList texts;
    ASSERT_EQ(mailbox.ImportReceived(Ui(texts)).imported, 1);
    const QString key = OrderKey(u"001"_s, u"41"_s);
    ASSERT_EQ(Count(u"ORDREG"_s, 1, key), 2);

    // The re-sent order has three lines; writing stops after the first.
    TMailboxOrder resent = SentOrder(3);
    // A changed reference makes the header differ as well, so the test also notices a header that
    // was not put back.
    resent.row.Set(u"OREF"_s, u"gewijzigd"_s);
    // The value is the number of lines still written before the failure, so one line of the three
    // is already stored when the order has to be undone.
    SetMailboxLineWriteFailureForTest(1);
    // The orders are handed over directly, without a file, so that the result and its error text
    // can be checked here.
    const TMailboxStoreResult stored = StoreMailboxOrders(nullptr, { resent });
    EXPECT_FALSE(stored.ok);
    EXPECT_FALSE(stored.error.isEmpty());
    // The stored order had two lines, two sorting rows and one cart. Neither the one new line nor
    // a gap left by removed records may show.
    EXPECT_EQ(Count(u"ORDREG"_s, 1, key), 2);
    EXPECT_EQ(Count(u"ORDSORT"_s, 1, key), 2);
    EXPECT_EQ(Count(u"KARBEL"_s, 1, key), 1);
    EXPECT_EQ(Row(u"ORDER"_s, { u"001"_s, u"    41"_s }, { 15 }), u"Week 51 <spoed> & \"extra\""_s);

    // A new order that fails is not left behind either.
    TMailboxOrder fresh = SentOrder(3, u"T9"_s);
    // The failure set above still applies. Site T9 matches no stored order, so this time there is
    // no earlier state to return to and the records already written must go.
    const TMailboxStoreResult failed = StoreMailboxOrders(nullptr, { fresh });
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(Row(u"ORDER"_s, { u"001"_s, u"    42"_s }, { 75 }), u"<none>"_s);
    // The lines are counted apart from the header, because lines without a header would not show
    // in the check of the order itself.
    EXPECT_EQ(Count(u"ORDREG"_s, 1, OrderKey(u"001"_s, u"42"_s)), 0);
}

} // namespace
