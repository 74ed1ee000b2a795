// The transport-order file: its records, the first missing value refusing the
// send, the file on disk (code page, CR LF, mode, replaced whole) and the
// send with the status moves.

#include "logistics/transport_orders.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Builds a complete line whose padded, fractional and zero-led values each exercise one conversion
// in the expected record. The parties and locations all carry different numbers and EANs, so two
// swapped fields cannot give the same text.
TTransportOrderFileLine Line()
{
    TTransportOrderFileLine l;
    l.orderNumber = QStringLiteral("    77");
    l.principal = QStringLiteral("10");
    l.principalEan = QStringLiteral("8710000000010  ");
    l.company = QStringLiteral("1");
    l.companyEan = QStringLiteral("8710000000001");
    l.buyer = QStringLiteral("20");
    l.buyerEan = QStringLiteral("8710000000020");
    l.carrier = QStringLiteral("30");
    l.carrierEan = QStringLiteral("8710000000030");
    l.payer = QStringLiteral("40");
    l.payerEan = QStringLiteral("8710000000040");
    l.companyLocation = QStringLiteral("2");
    l.companyLocationEan = QStringLiteral("8710000000102");
    l.deliveryLocation = QStringLiteral("5");
    l.deliveryLocationEan = QStringLiteral("8710000000205");
    l.cartType = QStringLiteral("007");
    // Halves show the rounding away from zero: 2.5 carts are written as 3 and the extra -1.5 as
    // -2.
    l.carts = 2.5;
    l.extra = -1.5;
    // Gives 10-12-2026 8:00 up to 13-12-2026 8:03, so a moment in the wrong place is noticed.
    for (int i = 0; i < 4; ++i) {
        l.dates[i] = QStringLiteral("1%1-12-2026").arg(i);
        l.times[i] = QStringLiteral("8:0%1").arg(i);
    }
    l.crates = { { QStringLiteral(" 612 "), QStringLiteral("  12") } };
    l.products = { { QStringLiteral("Rosa Avalanche"), 119.5 } };
    return l;
}

// Wraps one line in a header that passes every check, so a test has to spoil only the value it is
// about. The company number, a 1 after two spaces, becomes 001 in the product record and joins
// order 77 to 00177.
TTransportOrderFileData Data(const QString &kind)
{
    TTransportOrderFileData d;
    d.companyNumber = QStringLiteral("  1");
    d.number = QStringLiteral("    42");
    d.kind = kind;
    d.carrier = { QStringLiteral("30"), QStringLiteral("gebruiker"), QStringLiteral("geheim"),
        QStringLiteral("https://ws.example/to"), QStringLiteral("to@example.nl") };
    d.lines = { Line() };
    return d;
}

// What Line() must give: 19 fields, of which the fifth, seventh, eighth and twelfth are empty but
// keep their separator, so the values behind them stay in place. The cart type 007 appears as 7.
const QString kLineRecord = QStringLiteral(
    "DTLI[stop]8710000000010[stop]8710000000001[stop]8710000000020[stop][stop]8710000000030"
    "[stop][stop][stop]8710000000040[stop]8710000000102[stop]8710000000205[stop][stop]7[stop]3"
    "[stop]-2[stop]10-12-2026 8:00[stop]11-12-2026 8:01[stop]12-12-2026 8:02[stop]13-12-2026 8:03");

// The header and the line record come first whatever the kind is; only the records after them
// differ. An unknown kind is no error and adds nothing.
TEST(TransportOrderRecordsTest, HeaderLineAndWhatFollowsEachKind)
{
    const QString header = QStringLiteral(
        "gebruiker[stop]geheim[stop]42[stop]https://ws.example/to[stop]to@example.nl");
    struct Case {
        QString kind;
        bool withOrder;
        QStringList after;
    };
    const Case cases[] = {
        { kTransportKindCrates, true, { QStringLiteral("GDS[stop]612[stop]12") } },
        { kTransportKindProducts, true,
            { QStringLiteral("GDSP[stop]00177[stop]Rosa Avalanche[stop]120") } },
        // A line without a sales order sends its record alone.
        { kTransportKindProducts, false, {} },
        { QStringLiteral("XX "), true, {} },
    };
    for (const Case &c : cases) {
        TTransportOrderFileData d = Data(c.kind);
        if (!c.withOrder) {
            d.lines[0].orderNumber = QStringLiteral("      ");
        }
        // Starts with an old message, so the check below proves that success clears it.
        QString error = QStringLiteral("old");
        const QStringList expected = QStringList { header, kLineRecord } + c.after;
        EXPECT_EQ(TransportOrderRecords(d, &error), expected) << c.kind.toStdString();
        EXPECT_TRUE(error.isEmpty());
    }
}

// Each case spoils a new copy of valid data. Where two values are cleared, the message of the one
// checked first is expected, and a password of two spaces counts as missing.
TEST(TransportOrderRecordsTest, FirstMissingValueGivesItsMessage)
{
    struct Case {
        std::function<void(TTransportOrderFileData &)> clear;
        QString message;
    };
    const Case cases[] = {
        { [](auto &d) { d.carrier.userName.clear(); },
            QStringLiteral("De gebruikersnaam van de webservice staat niet ingesteld bij de "
                           "transporteur met relatienummer: 30") },
        // The password is checked before the address.
        { [](auto &d) { d.carrier.password = QStringLiteral("  "); d.carrier.address.clear(); },
            QStringLiteral("Het wachtwoord van de webservice staat niet ingesteld bij de "
                           "transporteur met relatienummer: 30") },
        { [](auto &d) { d.carrier.mailAddress.clear(); },
            QStringLiteral("Het emailadres t.b.v. de transportopdracht staat niet ingesteld bij "
                           "de transporteur met relatienummer: 30") },
        { [](auto &d) { d.lines[0].principalEan.clear(); d.lines[0].buyerEan.clear(); },
            QStringLiteral("Bij de 'GLN Opdrachtgever'-relatie 10 staat geen EAN-nummer ingesteld.") },
        { [](auto &d) { d.lines[0].payerEan.clear(); },
            QStringLiteral("Bij de 'GLN Betaler'-relatie 40 staat geen EAN-nummer ingesteld.") },
        { [](auto &d) { d.lines[0].companyLocationEan.clear(); },
            QStringLiteral("Bij de 'GLN Leverancier'-bedrijf 1 met 'GLN Laadlocatie'-"
                           "bedrijfslocatie 2 staat geen EAN-nummer ingesteld.") },
        { [](auto &d) { d.lines[0].deliveryLocationEan.clear(); },
            QStringLiteral("Bij de 'GLN Afnemer'-relatie 20 met 'GLN Loslocatie'-afleverlocatie "
                           "5 staat geen EAN-nummer ingesteld.") },
    };
    for (const Case &c : cases) {
        TTransportOrderFileData d = Data(kTransportKindCrates);
        c.clear(d);
        QString error;
        // When a line fails, the header record has already been built; even so not a single record
        // may come back.
        EXPECT_TRUE(TransportOrderRecords(d, &error).isEmpty());
        EXPECT_EQ(error, c.message);
    }
}

TEST(TransportOrderFileTest, WrittenInCodePageWithCrLfForTheUserOnlyAndReplacedWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("to2.csv"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old text has 31 bytes and the new one 13, so writing over it without truncating would
    // leave a tail that the comparison shows.
    old.write("an older and much longer file\r\n");
    old.close();
    QString error;
    ASSERT_TRUE(WriteTransportOrderFile(
        dir.path(), { QStringLiteral("a[stop]\u00e9"), QStringLiteral("b") }, &error))
        << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // U+00E9 is the single byte E9 in the code page, where UTF-8 would take two.
    EXPECT_EQ(file.readAll(), QByteArray("a[stop]\xe9\r\nb\r\n"));
    // The mask leaves the owner's rights out of the comparison: group and others must have none.
    EXPECT_EQ(QFileInfo(path).permissions()
            & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
        QFile::Permissions());
    // The temporary file that was written first may not stay behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("to2.csv") });

    // In a folder that does not exist the temporary file cannot be created, so the call fails
    // before the records matter.
    EXPECT_FALSE(WriteTransportOrderFile(dir.filePath(QStringLiteral("missing")), {}, &error));
    EXPECT_EQ(error, QStringLiteral("Het koppelbestand kan niet worden geopend om te schrijven."));
}

// Covers each point where a send can stop, with a fake runner in place of the real program. Each
// case expects exactly one logged text, and the status changes only in the case that is sent.
TEST(TransportOrderSendTest, StatusMovesOnlyAfterTheProgramRan)
{
    EXPECT_EQ(SentTransportOrderStatus(QStringLiteral("NW ")), QStringLiteral("OV "));
    EXPECT_EQ(SentTransportOrderStatus(QStringLiteral("VS ")), QStringLiteral("OV "));
    EXPECT_EQ(SentTransportOrderStatus(QStringLiteral("OV ")), QStringLiteral("OV "));

    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("zender"));
    QFile file(program);
    // An empty file is enough: the send asks only whether the program is a regular file, and the
    // fake runner never executes it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        QString program;
        TTransportOrderFileData data;
        // The answer of the fake runner: false plays a program that could not be started.
        bool runs;
        bool sent;
        int started; // times the program was started
        QString log;
    };
    TTransportOrderFileData noCarrier = Data(kTransportKindCrates);
    noCarrier.carrier.relation.clear();
    TTransportOrderFileData noEan = Data(kTransportKindCrates);
    noEan.lines[0].carrierEan.clear();
    const Case cases[] = {
        { program, Data(kTransportKindCrates), true, true, 1,
            QStringLiteral("De transportopdracht is verzonden naar de transporteur.") },
        { program, noCarrier, true, false, 0,
            QStringLiteral("Kies eerst een transportopdracht met een ingevulde transporteur") },
        { dir.filePath(QStringLiteral("weg")), Data(kTransportKindCrates), true, false, 0,
            QStringLiteral("Het programma om de transportopdracht te versturen "
                           "(systeeminstellingen) is niet aangetroffen of is niet ingevuld.") },
        { program, noEan, true, false, 0,
            QStringLiteral("De volgende fout is opgetreden: Bij de 'GLN Transporteur'-relatie 30 "
                           "staat geen EAN-nummer ingesteld.") },
        { program, Data(kTransportKindCrates), false, false, 1,
            QStringLiteral("De volgende fout is opgetreden: niet gestart") },
    };
    for (const Case &c : cases) {
        // Removes the file of the previous case, so the check inside the runner can be met only by
        // a file written in this one.
        QFile::remove(dir.filePath(QStringLiteral("to2.csv")));
        QStringList logged;
        int runs = 0;
        const TTransportSendResult result = SendTransportOrder(
            c.program, c.data, QStringLiteral("NW "),
            [&](const QString &text, int) { logged << text; },
            [&](const QString &p, QString *error) {
                ++runs;
                EXPECT_EQ(p, c.program);
                // By the time the runner is called, the file must already lie in the program's
                // folder.
                EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("to2.csv"))));
                *error = QStringLiteral("niet gestart");
                return c.runs;
            });
        EXPECT_EQ(result.sent, c.sent) << c.log.toStdString();
        EXPECT_EQ(result.status, c.sent ? QStringLiteral("OV ") : QStringLiteral("NW "));
        EXPECT_EQ(logged, QStringList { c.log });
        // Nothing is started before the whole file is written.
        EXPECT_EQ(runs, c.started);
    }
}

// Starts a real child process, unlike the test above, to check how the program is called and that
// the call blocks until it ends.
TEST(TransportOrderSendTest, SenderGetsTheFileNameAsItsOnlyArgumentAndIsWaitedFor)
{
    QTemporaryDir dir;
    // The name holds a semicolon and spaces. A shell would split it there; a path handed over as
    // the program itself starts this script.
    const QString script = dir.filePath(QStringLiteral("zender; echo x"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script sleeps before it writes the argument count and the first argument beside itself,
    // so a runner that did not wait would leave no args file to open below.
    file.write("#!/bin/sh\nsleep 0.2\nprintf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/args\"\n");
    file.close();
    // Without the execute right the start itself would fail.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString error;
    ASSERT_TRUE(RunTransportOrderSender(script, &error)) << error.toStdString();
    QFile args(dir.filePath(QStringLiteral("args")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), QByteArray("1|to2.csv"));

    // A path without a file cannot be started. Only the presence of a message is checked, because
    // part of its text comes from Qt.
    EXPECT_FALSE(RunTransportOrderSender(dir.filePath(QStringLiteral("weg")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
