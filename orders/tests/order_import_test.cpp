// The sales-order import file VERKOOPORDERS.TXT / .CSV.

#include "edi/cycle/receive_step.h"
#include "edi/message_processor.h"
#include "orders/order_import.h"
#include "orders/order_installation.h"
#include "orders/order_line_import.h"
#include "orders/order_routines.h"
#include "orders/tests/import_test_support.h"

using namespace orders_test;

namespace {

class SalesOrderImportTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        // Buyer 5 has FH administration number 123, relation 7 is a transporter.
        Add(S("RELATIE"),
            { { 1, N(5, 6) }, { 2, S("BLOEMEN") }, { 3, S("Bloemen BV") }, { 20, N(123, 6) } });
        Add(S("RELATIE"),
            { { 1, N(7, 6) }, { 2, S("TRANS") }, { 3, S("Transport") }, { 20, N(900, 6) } });
        Add(S("RELATIE"),
            { { 1, N(8, 6) }, { 2, S("KWEKER") }, { 3, S("Leverancier") }, { 20, N(555, 6) } });
        OrderNeighbourServices().startLetterDeleteJob
            = [this](QObject *, int mode, const QStringList &answers) {
                  m_jobs.push_back({ mode, answers });
                  return true;
              };
        OrderNeighbourServices().reverseOrderStockBookings
            = [](QObject *, const QString &, const QString &, const QString &) { return true; };
    }
    static QString Record(std::map<int, QString> fields)
    {
        const std::map<int, QString> defaults = { { 1, S("001") }, { 2, S("000101") },
            { 3, S("000123") }, { 4, S("KLK") }, { 5, S("FH") }, { 6, S("N") }, { 7, S("002") },
            { 8, S("20261216") }, { 9, S("06:00") }, { 10, S("20261216") }, { 11, S("07:00") } };
        for (const auto &[field, value] : defaults) {
            fields.emplace(field, value);
        }
        return FixedLine(kSalesOrderImportWidths, fields);
    }
    void Run() { ImportSalesOrdersFile(nullptr, &m_job, m_printList, m_secondList); }
    struct TJob {
        int mode;
        QStringList answers;
    };
    std::vector<TJob> m_jobs;
    QStringList m_printList;
    QStringList m_secondList { S("oud") };
};

TEST_F(SalesOrderImportTest, GoodBadAndRepeatedRecordsOfAFixedWidthFile)
{
    const QStringList lines = {
        Record({}),
        Record({ { 1, S("002") } }),
        Record({ { 2, S("000102") }, { 8, S("20261332") } }),
        Record({ { 2, S("000103") }, { 11, S("12:75") } }),
        Record({ { 2, S("000104") }, { 4, S("VV") }, { 7, S("004") }, { 12, S("000007") } }),
        Record({ { 2, S("000105") }, { 3, S("000999") } }),
        Record({ { 2, S("000106") }, { 12, S("000044") } }),
        Record({ { 2, S("000107") }, { 4, S("AGP") }, { 17, S("8712345678906") } }),
        Record({ { 2, S("000108") }, { 7, S("") } }),
        Record({ { 7, S("003") } }),
    };
    WriteImport(S("VERKOOPORDERS.TXT"), lines);
    WriteImport(S("VERKOOPORDERS.CSV"),
        { S("001,201,123,KLK,FH,N,002,16-12-2026,,16-12-2026,,,,,,,,,555") });
    Run();

    EXPECT_EQ(OrderRow(101, { 4, 8, 13, 14, 35, 18, 22, 20, 23, 39, 41, 42 }),
        S("5|123|FH    N|KLK|003|16-12-26|20261216|20261215|10:30|N|001     5|BLOEMEN"))
        << "the repeated record replaces the first";
    EXPECT_EQ(OrderRow(104, { 14, 35, 5 }), S("DV|001|7")) << "VV is stored as DV on cart type 001";
    for (int refused : { 102, 103, 105, 106, 107, 108 }) {
        EXPECT_EQ(OrderRow(refused, { 1 }), S("<none>")) << refused;
    }
    EXPECT_EQ(OrderRow(201, { 1 }), S("<none>")) << "only the TXT file is read";
    EXPECT_EQ(m_printList, QStringList({ S("001   101"), S("001   104") }))
        << "an order is printed once";
    EXPECT_TRUE(m_secondList.isEmpty());

    const QStringList expected = {
        ErrorLine(S("VERKOOPORDERS"), S("Bedrijfsnummer ongeldig"), lines[1]),
        ErrorLine(S("VERKOOPORDERS"), S("Aanvoerdatum / Afleverdatum ongeldig").leftJustified(45),
            lines[2]),
        ErrorLine(
            S("VERKOOPORDERS"), S("Veiltijd / Verrekentijd ongeldig").leftJustified(42), lines[3]),
        ErrorLine(S("VERKOOPORDERS"), S("Administratienummer ongeldig"), lines[5]),
        ErrorLine(S("VERKOOPORDERS"), S("Relatie 1e transp. ongeldig"), lines[6]),
        ErrorLine(S("VERKOOPORDERS"), S("Verk.w. AGP bij andere veiling"), lines[7]),
        ErrorLine(S("VERKOOPORDERS"), S("Verplichte velden ontbreken"), lines[8]),
    };
    EXPECT_EQ(ErrorLines(), expected);
    EXPECT_TRUE(Reported(S("Waarde voor Bedrijfsnummer 002 is ongeldig, aangetroffen op regel 2")));
    EXPECT_TRUE(Reported(S(
        "Waarde voor Aanvoerdatum / Afleverdatum 20261332 is ongeldig, aangetroffen op regel 3")));
    EXPECT_TRUE(
        Reported(S("Waarde voor Administratienummer    999 is ongeldig, aangetroffen op regel 6")));
    EXPECT_TRUE(Reported(S("Niet alle verplichte velden zijn ingevuld op regel 9")));
    EXPECT_TRUE(Reported(S("Aantal regels geimporteerd uit importbestand: 3")));
    EXPECT_TRUE(Reported(S("Aantal regels met fouten: 7")));
    EXPECT_TRUE(QFile::exists(m_import + S("/Verwerkt/VERKOOPORDERS.TXT")));
    EXPECT_FALSE(QFile::exists(m_import + S("/VERKOOPORDERS.TXT")));
    EXPECT_TRUE(QFile::exists(m_import + S("/VERKOOPORDERS.CSV")));
}

TEST_F(SalesOrderImportTest, AnImportedHeaderStoredAgainKeepsItsNumber)
{
    WriteImport(S("VERKOOPORDERS.TXT"), { Record({}) });
    Run();
    ASSERT_EQ(OrderRow(101, { 2 }), S("101"));
    TStrList header;
    {
        auto orders = Open(S("ORDER"));
        const QString key[2] = { S("001"), N(101, 6) };
        ASSERT_TRUE(orders->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
        orders->ReadRecordToList(header, orders->FieldCount());
    }
    header.Put(15, S("Gewijzigd"));
    ASSERT_TRUE(WriteOrderRecord(nullptr, 0, header));
    EXPECT_EQ(header.Get(2).trimmed(), S("101"));
    EXPECT_EQ(OrderRow(101, { 15 }), S("Gewijzigd"));
    EXPECT_EQ(Count(S("ORDER")), 1) << "no second header under a new number";
}

TEST_F(SalesOrderImportTest, DatesAndTimesMustBeRealOnes)
{
    struct Case {
        const char *field8, *field9;
        bool stored;
    } cases[] = { { "20261216", "06:00", true }, { "2026121x", "06:00", false },
        { "20260230", "", false }, { "20261216", "24:00", false }, { "20261216", "6:00 ", false },
        { "20261216", "", true } };
    QStringList lines;
    int number = 300;
    for (const Case &c : cases) {
        lines << Record(
            { { 2, QString::number(++number) }, { 8, S(c.field8) }, { 9, S(c.field9) } });
    }
    WriteImport(S("VERKOOPORDERS.TXT"), lines);
    Run();
    number = 300;
    for (const Case &c : cases) {
        EXPECT_EQ(OrderRow(++number, { 1 }) != S("<none>"), c.stored)
            << c.field8 << " " << c.field9;
    }
}

TEST_F(SalesOrderImportTest, ACsvFileNamesTheSupplierConvertsDatesAndDeletesOnRequest)
{
    AddOrder(150, { { 4, N(5, 6) } });
    WriteImport(S("VERKOOPORDERS.CSV"),
        { S("001,000120,123,BB1,FH,N,002,16-12-2026,,20261216,,,,,,,,,555"),
            S("001,121,123,KLK,FH,N,002,16-12-2026,,16-12-2026,,,,,,,,,999"),
            S("001,150,123,KLK,FH,N,002,16-12-2026,,16-12-2026,,,,,,,,,555,,,,,j"), S(""),
            S("001,122,123,KLK,FH,N,002,16-12-2026,,16-12-2026,,,,,,,,,555") });
    Run();
    EXPECT_EQ(OrderRow(120, { 4, 8, 14, 18, 22, 72, 73 }), S("5|123|BB1|16-12-26|20261216|8|555"));
    EXPECT_EQ(OrderRow(121, { 1 }), S("<none>"));
    EXPECT_EQ(OrderRow(150, { 1 }), S("<none>")) << "the delete mark blanks the header";
    EXPECT_EQ(OrderRow(122, { 1 }), S("<none>"))
        << "reading stops at a line with a blank first field";
    EXPECT_EQ(ErrorLines(),
        QStringList(
            { ErrorLine(S("VERKOOPORDERS"), S("Administratienummer ongeldig"), QString()) }));
    EXPECT_TRUE(Reported(S("Aantal regels met fouten: 2")));
    EXPECT_TRUE(QFile::exists(m_import + S("/Verwerkt/VERKOOPORDERS.CSV")));
}

TEST_F(SalesOrderImportTest, AReimportClearsTheOrderAndWithdrawsRecentDeliveryNotes)
{
    struct Case {
        const char *name;
        int order;
        const char *auctionDate;
        bool withdrawn;
    } cases[]
        = { { "yesterday", 101, "20261214", true }, { "ten days ago", 102, "20261205", false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_jobs.clear();
        const QString key = OrderKey(S("001"), QString::number(c.order));
        AddOrder(c.order, { { 22, S(c.auctionDate) }, { 40, S("K") }, { 4, N(5, 6) } });
        AddLine(c.order, 1,
            { { 26, S("P") }, { 57, S("K") }, { 31, S("AB000001.EDI") }, { 29, S("   501") } });
        AddLine(c.order, 2,
            { { 26, S("P") }, { 57, S("K") }, { 31, S("AB000001.EDI") }, { 29, S("   501") } });
        Add(S("KARBEL"), { { 1, key }, { 3, N(1, 3) }, { 4, N(1, 3) }, { 14, S("   501") } });
        Add(S("ORDSORT"), { { 1, key }, { 3, N(1, 3) }, { 4, S("S20") }, { 5, S("060") } });
        QFile queued(m_send + S("/AB000001.EDI"));
        ASSERT_TRUE(queued.open(QIODevice::WriteOnly));
        queued.close();

        WriteImport(S("VERKOOPORDERS.TXT"), { Record({ { 2, QString::number(c.order) } }) });
        Run();
        EXPECT_EQ(OrderRow(c.order, { 22, 40 }), S("20261216|"));
        EXPECT_EQ(Count(S("ORDREG")), 0);
        EXPECT_EQ(Count(S("KARBEL")), 0);
        EXPECT_EQ(Count(S("ORDSORT")), 0);
        EXPECT_EQ(QFile::exists(m_send + S("/AB000001.EDI")), !c.withdrawn);
        if (c.withdrawn) {
            ASSERT_EQ(m_jobs.size(), 1u);
            EXPECT_EQ(m_jobs[0].mode, kLetterDecorumDeleteImported);
            EXPECT_EQ(m_jobs[0].answers, QStringList({ key }));
        } else {
            EXPECT_TRUE(m_jobs.empty()) << "an old order's letters are left alone";
        }
        QFile::remove(m_send + S("/AB000001.EDI"));
    }
}

// The message file of a line is a bare name of the send folder; a value
// that climbs out of it or names another folder removes nothing there.
TEST_F(SalesOrderImportTest, AReimportRemovesNoFileOutsideTheSendFolder)
{
    const QString outside = m_dir.Root() + S("/buiten.EDI");
    const QString elsewhere = m_dir.Root() + S("/elders/AB000002.EDI");
    struct Case {
        const char *name;
        int order;
        QString stored;
        QString file;
    } cases[] = { { "climbing out", 103, S("../buiten.EDI"), outside },
        { "climbing out the Windows way", 104, S("..\\buiten.EDI"), outside },
        { "an absolute path", 105, elsewhere, elsewhere } };
    QDir().mkpath(m_dir.Root() + S("/elders"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &path : { outside, elsewhere }) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("blijft");
        }
        AddOrder(c.order, { { 22, S("20261214") }, { 40, S("K") }, { 4, N(5, 6) } });
        AddLine(c.order, 1, { { 26, S("P") }, { 57, S("K") }, { 31, c.stored }, { 29, S("   501") } });
        WriteImport(S("VERKOOPORDERS.TXT"), { Record({ { 2, QString::number(c.order) } }) });
        Run();
        EXPECT_TRUE(QFile::exists(c.file)) << c.file.toStdString();
        EXPECT_TRUE(QFile::exists(outside));
        EXPECT_TRUE(QFile::exists(elsewhere));
        EXPECT_EQ(OrderRow(c.order, { 22 }), S("20261216")) << "the order is imported all the same";
    }
}

TEST_F(SalesOrderImportTest, IssuedLettersOfARecentOrderGetDeleteMessages)
{
    AddOrder(101, { { 22, S("20261214") }, { 40, S("A") }, { 4, N(5, 6) } });
    for (int cart = 1; cart <= 3; ++cart) {
        Add(S("KARBEL"),
            { { 1, OrderKey(S("001"), S("101")) }, { 3, N(1, 3) }, { 4, N(cart, 3) },
                { 14, cart == 3 ? S("   502") : S("   501") } });
    }
    WriteImport(S("VERKOOPORDERS.TXT"), { Record({}) });
    Run();
    ASSERT_EQ(m_jobs.size(), 1u);
    EXPECT_EQ(m_jobs[0].mode, kLetterDeleteImported);
    EXPECT_EQ(m_jobs[0].answers, QStringList({ S("   501001   101"), S("   502001   101") }));
}

TEST_F(SalesOrderImportTest, TheBuyerAndDeliveryLocationAreMadeOnlyForAStoredRecord)
{
    Add(S("RELATIE"), { { 1, N(9, 6) }, { 2, S("VBAKOPER") }, { 21, N(321, 6) } });
    const QStringList lines = {
        // Unknown administration number, an EAN code of the buyer and a bad
        // transporter: refused, and no relation is made for the EAN code.
        Record({ { 2, S("130") }, { 3, S("777") }, { 4, S("BB1") }, { 12, S("44") },
            { 19, S("8700000000017") } }),
        Record({ { 2, S("131") }, { 3, S("777") }, { 4, S("BB1") }, { 19, S("8700000000024") } }),
        Record({ { 2, S("132") }, { 3, S("321") }, { 4, S("AGP") }, { 5, S("VBA") }, { 6, S("A") },
            { 17, S("8712345678906") } }),
    };
    WriteImport(S("VERKOOPORDERS.TXT"), lines);
    Run();
    EXPECT_EQ(Count(S("RELATIE")), 5) << "one relation made, for the stored record";
    const QString buyer = Row(S("ORDER"), { S("001"), N(131, 6) }, { 4 });
    EXPECT_NE(buyer, S("<none>"));
    EXPECT_EQ(Row(S("RELATIE"), { N(buyer.toInt(), 6) }, { 3 }), S("<<Onbekende Relatie>>"));
    EXPECT_EQ(OrderRow(132, { 4, 14, 74 }), S("9|BB|8712345678906"))
        << "AGP at VBA A is stored as BB";
    EXPECT_FALSE(OrderRow(132, { 11 }).isEmpty()) << "the delivery location of the EAN code";
    EXPECT_EQ(Count(S("AFLOC")), 1);
}

TEST_F(SalesOrderImportTest, ProcessedFilesKeepTheirGenerations)
{
    for (int run = 1; run <= 3; ++run) {
        WriteImport(S("VERKOOPORDERS.TXT"), { Record({ { 2, QString::number(run) } }) });
        Run();
    }
    EXPECT_TRUE(QFile::exists(m_import + S("/Verwerkt/VERKOOPORDERS.TXT")));
    EXPECT_TRUE(QFile::exists(m_import + S("/Verwerkt/01-VERKOOPORDERS.TXT")));
    EXPECT_TRUE(QFile::exists(m_import + S("/Verwerkt/02-VERKOOPORDERS.TXT")));
    EXPECT_FALSE(QFile::exists(m_import + S("/Verwerkt/03-VERKOOPORDERS.TXT")));
}

TEST_F(SalesOrderImportTest, WithoutTheExportFolderNothingIsReadOrMoved)
{
    auto companies = Open(S("BEDRF"));
    companies->SetIndexNr(0);
    companies->First();
    companies->Edit();
    companies->SetFieldText(67, QString());
    companies->Post();
    companies.reset();
    WriteImport(S("VERKOOPORDERS.TXT"), { Record({}) });
    Run();
    EXPECT_TRUE(Reported(S("---> PlonixKweker Import --- Geen exportmap ingesteld")));
    EXPECT_TRUE(QFile::exists(m_import + S("/VERKOOPORDERS.TXT")));
    EXPECT_EQ(OrderRow(101, { 1 }), S("<none>"));
}

TEST_F(SalesOrderImportTest, TheReceivePassImportsHeadersThenTheirLinesAndSortValues)
{
    for (const char *code : { "K01", "K02", "P01", "P02", "P03", "S20" }) {
        Add(S("SRTKM"), { { 1, S(code) } });
    }
    Add(S("SRTKMGW"), { { 1, S("S20") }, { 2, S("060") } });
    Add(S("PROD"), { { 1, N(12, 7) }, { 3, S("Roos") } });
    Add(S("FUST"), { { 1, N(575, 4) } });
    // Order 109 exists but is not in this pass's file: its line is not stored.
    AddOrder(109, { { 14, S("KLK") } });
    WriteImport(S("VERKOOPORDERS.TXT"), { Record({}) });
    auto line = [](const char *order) {
        return FixedLine(kOrderLineImportWidths,
            { { 1, S("001") }, { 2, S(order) }, { 3, S("001") }, { 4, S("P") }, { 5, S("12") },
                { 8, S("575") }, { 9, S("10") }, { 10, S("50") }, { 11, S("5") }, { 12, S("4") },
                { 13, S("1") }, { 14, S("2") }, { 16, S("N") }, { 36, S("J") } });
    };
    WriteImport(S("ORDERREGELS.TXT"), { line("101"), line("109") });
    WriteImport(S("SORTEERKENMERKEN.TXT"), { S("001000101001S20060") });

    const TReceiveImports saved = ReceiveImports();
    ReceiveImports() = TReceiveImports {};
    InstallOrderServices();
    TEdiPassContext context;
    context.worker = &m_job;
    QStringList printList;
    QStringList queueList;
    ReceiveImports().salesOrders(context, printList, queueList);
    ReceiveImports().orderLines(context, printList);
    ReceiveImports() = saved;

    EXPECT_EQ(printList, QStringList({ S("001   101") }));
    EXPECT_EQ(LineRow(101, 1, { 6, 12 }), S("12|10"));
    EXPECT_EQ(LineRow(109, 1, { 1 }), S("<none>"));
    EXPECT_EQ(
        Row(S("ORDSORT"), { OrderKey(S("001"), S("101")), N(1, 3), S("S20") }, { 5 }), S("060"));
    for (const char *file : { "VERKOOPORDERS.TXT", "ORDERREGELS.TXT", "SORTEERKENMERKEN.TXT" }) {
        EXPECT_TRUE(QFile::exists(m_import + S("/Verwerkt/") + S(file))) << file;
    }
}

} // namespace
