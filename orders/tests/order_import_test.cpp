// The sales-order import file VERKOOPORDERS.TXT / .CSV.

#include "core/globals.h"
#include "edi/cycle/receive_step.h"
#include "edi/message_processor.h"
#include "orders/order_import.h"
#include "orders/order_installation.h"
#include "orders/order_line_import.h"
#include "orders/order_routines.h"
#include "orders/tests/import_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

class SalesOrderImportTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        // Buyer 5 has FH administration number 123, relation 7 is a transporter.
        Add(u"RELATIE"_s,
            { { 1, N(5, 6) }, { 2, u"BLOEMEN"_s }, { 3, u"Bloemen BV"_s }, { 20, N(123, 6) } });
        Add(u"RELATIE"_s,
            { { 1, N(7, 6) }, { 2, u"TRANS"_s }, { 3, u"Transport"_s }, { 20, N(900, 6) } });
        // Relation 8 with FH number 555 is the supplier that the CSV records name in a later
        // column.
        Add(u"RELATIE"_s,
            { { 1, N(8, 6) }, { 2, u"KWEKER"_s }, { 3, u"Leverancier"_s }, { 20, N(555, 6) } });
        // Records the mode and the answers of each requested job and reports success. The jobs end
        // up in m_jobs of this fixture.
        OrderNeighbourServices().startLetterDeleteJob
            = [this](QObject *, int mode, const QStringList &answers) {
                  m_jobs.push_back({ mode, answers });
                  return true;
              };
        // Says that the stock bookings were reversed, so that an import over an existing order can
        // go on.
        OrderNeighbourServices().reverseOrderStockBookings
            = [](QObject *, const QString &, const QString &, const QString &) { return true; };
    }
    // Builds one fixed-width line from a complete, valid record for order 101, so that a test
    // names only the fields in which it differs.
    static QString Record(std::map<int, QString> fields)
    {
        const std::map<int, QString> defaults = { { 1, u"001"_s }, { 2, u"000101"_s },
            { 3, u"000123"_s }, { 4, u"KLK"_s }, { 5, u"FH"_s }, { 6, u"N"_s }, { 7, u"002"_s },
            { 8, u"20261216"_s }, { 9, u"06:00"_s }, { 10, u"20261216"_s }, { 11, u"07:00"_s } };
        for (const auto &[field, value] : defaults) {
            // emplace leaves a field alone that the caller already gave, also when its value is
            // empty. That is how { 7, "" } produces a record with a required field missing.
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
    // Starts with an old entry so that a test can see the import empty the list.
    QStringList m_secondList { u"oud"_s };
};

TEST_F(SalesOrderImportTest, GoodBadAndRepeatedRecordsOfAFixedWidthFile)
{
    const QStringList lines = {
        Record({}),
        Record({ { 1, u"002"_s } }),
        Record({ { 2, u"000102"_s }, { 8, u"20261332"_s } }),
        Record({ { 2, u"000103"_s }, { 11, u"12:75"_s } }),
        Record({ { 2, u"000104"_s }, { 4, u"VV"_s }, { 7, u"004"_s }, { 12, u"000007"_s } }),
        Record({ { 2, u"000105"_s }, { 3, u"000999"_s } }),
        Record({ { 2, u"000106"_s }, { 12, u"000044"_s } }),
        Record({ { 2, u"000107"_s }, { 4, u"AGP"_s }, { 17, u"8712345678906"_s } }),
        Record({ { 2, u"000108"_s }, { 7, u""_s } }),
        Record({ { 7, u"003"_s } }),
    };
    WriteImport(u"VERKOOPORDERS.TXT"_s, lines);
    WriteImport(u"VERKOOPORDERS.CSV"_s,
        { u"001,201,123,KLK,FH,N,002,16-12-2026,,16-12-2026,,,,,,,,,555"_s });
    Run();

    // Order 101 occurs twice, first with cart type 002 and at the end with 003, and the last one
    // stands.
    EXPECT_EQ(OrderRow(101, { 4, 8, 13, 14, 35, 18, 22, 20, 23, 39, 41, 42 }),
        u"5|123|FH    N|KLK|003|16-12-26|20261216|20261215|10:30|N|001     5|BLOEMEN"_s)
        << "the repeated record replaces the first";
    // The cart type 004 of the record gives way to 001, and the transporter "000007" is stored as
    // number 7.
    EXPECT_EQ(OrderRow(104, { 14, 35, 5 }), u"DV|001|7"_s) << "VV is stored as DV on cart type 001";
    for (int refused : { 102, 103, 105, 106, 107, 108 }) {
        EXPECT_EQ(OrderRow(refused, { 1 }), u"<none>"_s) << refused;
    }
    EXPECT_EQ(OrderRow(201, { 1 }), u"<none>"_s) << "only the TXT file is read";
    EXPECT_EQ(m_printList, QStringList({ u"001   101"_s, u"001   104"_s }))
        << "an order is printed once";
    EXPECT_TRUE(m_secondList.isEmpty());

    // The errors come in the order of the file and carry the refused record itself. Records 1, 5
    // and 10 are good, which leaves the seven lines here.
    const QStringList expected = {
        ErrorLine(u"VERKOOPORDERS"_s, u"Bedrijfsnummer ongeldig"_s, lines[1]),
        ErrorLine(u"VERKOOPORDERS"_s, u"Aanvoerdatum / Afleverdatum ongeldig"_s.leftJustified(45),
            lines[2]),
        ErrorLine(
            u"VERKOOPORDERS"_s, u"Veiltijd / Verrekentijd ongeldig"_s.leftJustified(42), lines[3]),
        ErrorLine(u"VERKOOPORDERS"_s, u"Administratienummer ongeldig"_s, lines[5]),
        ErrorLine(u"VERKOOPORDERS"_s, u"Relatie 1e transp. ongeldig"_s, lines[6]),
        ErrorLine(u"VERKOOPORDERS"_s, u"Verk.w. AGP bij andere veiling"_s, lines[7]),
        ErrorLine(u"VERKOOPORDERS"_s, u"Verplichte velden ontbreken"_s, lines[8]),
    };
    EXPECT_EQ(ErrorLines(), expected);
    EXPECT_TRUE(Reported(u"Waarde voor Bedrijfsnummer 002 is ongeldig, aangetroffen op regel 2"_s));
    EXPECT_TRUE(Reported(u"Waarde voor Aanvoerdatum / Afleverdatum 20261332 is ongeldig, aangetroffen op regel 3"_s));
    // The value is reported after its conversion: "000999" in the file appears as "   999".
    EXPECT_TRUE(
        Reported(u"Waarde voor Administratienummer    999 is ongeldig, aangetroffen op regel 6"_s));
    EXPECT_TRUE(Reported(u"Niet alle verplichte velden zijn ingevuld op regel 9"_s));
    // Counts records and not orders: 101 was read twice and 104 once, so 3 records make 2 orders.
    EXPECT_TRUE(Reported(u"Aantal regels geimporteerd uit importbestand: 3"_s));
    EXPECT_TRUE(Reported(u"Aantal regels met fouten: 7"_s));
    EXPECT_TRUE(QFile::exists(m_import + u"/Verwerkt/VERKOOPORDERS.TXT"_s));
    EXPECT_FALSE(QFile::exists(m_import + u"/VERKOOPORDERS.TXT"_s));
    EXPECT_TRUE(QFile::exists(m_import + u"/VERKOOPORDERS.CSV"_s));
}

// An import killed while it read leaves its file in the workstation's work
// folder beside the import folder; with no new file of the name in the
// folder the next import still reads it (and then files it in "Verwerkt").
TEST_F(SalesOrderImportTest, AFileAStoppedImportLeftInTheWorkFolderIsReadWithoutANewOne)
{
    WriteImport(u"VERKOOPORDERS.TXT"_s, { Record({}) });
    // The folder name ends in the workstation number in three digits, so that workstation 7 would
    // use ".werk-007". Each workstation thus has a work folder of its own.
    const QString work = m_import + u"/.werk-%1"_s.arg(WorkstationNumber, 3, 10, QLatin1Char('0'));
    ASSERT_TRUE(QDir().mkpath(work));
    // Moving the file leaves the import folder without one, which is the state after an import
    // that stopped between taking the file and filing it.
    ASSERT_TRUE(QFile::rename(m_import + u"/VERKOOPORDERS.TXT"_s, work + u"/VERKOOPORDERS.TXT"_s));
    Run();
    EXPECT_EQ(OrderRow(101, { 2 }), u"101"_s);
    EXPECT_FALSE(QFile::exists(work + u"/VERKOOPORDERS.TXT"_s));
    EXPECT_TRUE(QFile::exists(m_import + u"/Verwerkt/VERKOOPORDERS.TXT"_s));
}

TEST_F(SalesOrderImportTest, AnImportedHeaderStoredAgainKeepsItsNumber)
{
    WriteImport(u"VERKOOPORDERS.TXT"_s, { Record({}) });
    Run();
    ASSERT_EQ(OrderRow(101, { 2 }), u"101"_s);
    TStrList header;
    {
        auto orders = Open(u"ORDER"_s);
        const QString key[2] = { u"001"_s, N(101, 6) };
        ASSERT_TRUE(orders->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
        orders->ReadRecordToList(header, orders->FieldCount());
    }
    header.Put(15, u"Gewijzigd"_s);
    ASSERT_TRUE(WriteOrderRecord(nullptr, 0, header));
    // The number must come back unchanged in the list too, not just in the table, as the caller
    // goes on working with this header.
    EXPECT_EQ(header.Get(2).trimmed(), u"101"_s);
    EXPECT_EQ(OrderRow(101, { 15 }), u"Gewijzigd"_s);
    EXPECT_EQ(Count(u"ORDER"_s), 1) << "no second header under a new number";
}

TEST_F(SalesOrderImportTest, DatesAndTimesMustBeRealOnes)
{
    // An empty time is allowed, but one that is given must be a real time in the form hh:mm:
    // "24:00" and "6:00 " both fail. The record with 30 February has no time, so the date alone is
    // the reason for its refusal.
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
            { { 2, QString::number(++number) }, { 8, QString::fromUtf8(c.field8) }, { 9, QString::fromUtf8(c.field9) } });
    }
    WriteImport(u"VERKOOPORDERS.TXT"_s, lines);
    Run();
    // Starts the numbering again, so that the cases meet the orders 301 to 306 under which they
    // were written.
    number = 300;
    for (const Case &c : cases) {
        EXPECT_EQ(OrderRow(++number, { 1 }) != u"<none>"_s, c.stored)
            << c.field8 << " " << c.field9;
    }
}

TEST_F(SalesOrderImportTest, ACsvFileNamesTheSupplierConvertsDatesAndDeletesOnRequest)
{
    // This order must exist beforehand, as the third record of the file asks for its deletion.
    AddOrder(150, { { 4, N(5, 6) } });
    // The first record mixes the two date notations, 16-12-2026 and 20261216. The second names an
    // unknown supplier, the third carries the delete mark "j", and the empty line after it ends
    // the reading before order 122.
    WriteImport(u"VERKOOPORDERS.CSV"_s,
        { u"001,000120,123,BB1,FH,N,002,16-12-2026,,20261216,,,,,,,,,555"_s,
            u"001,121,123,KLK,FH,N,002,16-12-2026,,16-12-2026,,,,,,,,,999"_s,
            u"001,150,123,KLK,FH,N,002,16-12-2026,,16-12-2026,,,,,,,,,555,,,,,j"_s, u""_s,
            u"001,122,123,KLK,FH,N,002,16-12-2026,,16-12-2026,,,,,,,,,555"_s });
    Run();
    // The supplier's administration number 555 is kept in field 73, and the relation found for it,
    // 8, in field 72.
    EXPECT_EQ(OrderRow(120, { 4, 8, 14, 18, 22, 72, 73 }), u"5|123|BB1|16-12-26|20261216|8|555"_s);
    EXPECT_EQ(OrderRow(121, { 1 }), u"<none>"_s);
    EXPECT_EQ(OrderRow(150, { 1 }), u"<none>"_s) << "the delete mark blanks the header";
    EXPECT_EQ(OrderRow(122, { 1 }), u"<none>"_s)
        << "reading stops at a line with a blank first field";
    // For a CSV file the error line carries no copy of the record, unlike that of a fixed-width
    // file.
    EXPECT_EQ(ErrorLines(),
        QStringList(
            { ErrorLine(u"VERKOOPORDERS"_s, u"Administratienummer ongeldig"_s, QString()) }));
    EXPECT_TRUE(Reported(u"Aantal regels met fouten: 2"_s));
    EXPECT_TRUE(QFile::exists(m_import + u"/Verwerkt/VERKOOPORDERS.CSV"_s));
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
    // The import's day is 15 December 2026, so the auction dates lie one and ten days back. Only
    // the first counts as recent enough to withdraw its delivery notes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_jobs.clear();
        const QString key = OrderKey(u"001"_s, QString::number(c.order));
        AddOrder(c.order, { { 22, QString::fromUtf8(c.auctionDate) }, { 40, u"K"_s }, { 4, N(5, 6) } });
        // Both lines name the same message file and letter number, which is why one job is
        // expected and not two.
        AddLine(c.order, 1,
            { { 26, u"P"_s }, { 57, u"K"_s }, { 31, u"AB000001.EDI"_s }, { 29, u"   501"_s } });
        AddLine(c.order, 2,
            { { 26, u"P"_s }, { 57, u"K"_s }, { 31, u"AB000001.EDI"_s }, { 29, u"   501"_s } });
        Add(u"KARBEL"_s, { { 1, key }, { 3, N(1, 3) }, { 4, N(1, 3) }, { 14, u"   501"_s } });
        Add(u"ORDSORT"_s, { { 1, key }, { 3, N(1, 3) }, { 4, u"S20"_s }, { 5, u"060"_s } });
        // An empty file is enough, since the test only looks at whether it is still there.
        QFile queued(m_send + u"/AB000001.EDI"_s);
        ASSERT_TRUE(queued.open(QIODevice::WriteOnly));
        queued.close();

        WriteImport(u"VERKOOPORDERS.TXT"_s, { Record({ { 2, QString::number(c.order) } }) });
        Run();
        EXPECT_EQ(OrderRow(c.order, { 22, 40 }), u"20261216|"_s);
        // The old lines, cart records and sort values go in both cases; the age of the order
        // decides only about the message file and the delete job.
        EXPECT_EQ(Count(u"ORDREG"_s), 0);
        EXPECT_EQ(Count(u"KARBEL"_s), 0);
        EXPECT_EQ(Count(u"ORDSORT"_s), 0);
        EXPECT_EQ(QFile::exists(m_send + u"/AB000001.EDI"_s), !c.withdrawn);
        if (c.withdrawn) {
            ASSERT_EQ(m_jobs.size(), 1u);
            EXPECT_EQ(m_jobs[0].mode, kLetterDecorumDeleteImported);
            EXPECT_EQ(m_jobs[0].answers, QStringList({ key }));
        } else {
            EXPECT_TRUE(m_jobs.empty()) << "an old order's letters are left alone";
        }
        // In the second case the file is still in the send folder, so it is removed here to leave
        // no trace for a next pass.
        QFile::remove(m_send + u"/AB000001.EDI"_s);
    }
}

// The message file of a line is a bare name of the send folder; a value
// that climbs out of it or names another folder removes nothing there.
TEST_F(SalesOrderImportTest, AReimportRemovesNoFileOutsideTheSendFolder)
{
    const QString outside = m_dir.Root() + u"/buiten.EDI"_s;
    const QString elsewhere = m_dir.Root() + u"/elders/AB000002.EDI"_s;
    struct Case {
        const char *name;
        int order;
        QString stored;
        QString file;
    } cases[] = { { "climbing out", 103, u"../buiten.EDI"_s, outside },
        { "climbing out the Windows way", 104, u"..\\buiten.EDI"_s, outside },
        { "an absolute path", 105, elsewhere, elsewhere } };
    QDir().mkpath(m_dir.Root() + u"/elders"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are made again for each case, so that a file removed in one case cannot
        // influence the next.
        for (const QString &path : { outside, elsewhere }) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("blijft");
        }
        // The order is given a recent auction date and the status "K", as in the withdrawn case of
        // the test before. The removal of message files is thus really tried, and the files do not
        // survive merely because the order is old.
        AddOrder(c.order, { { 22, u"20261214"_s }, { 40, u"K"_s }, { 4, N(5, 6) } });
        AddLine(c.order, 1, { { 26, u"P"_s }, { 57, u"K"_s }, { 31, c.stored }, { 29, u"   501"_s } });
        WriteImport(u"VERKOOPORDERS.TXT"_s, { Record({ { 2, QString::number(c.order) } }) });
        Run();
        EXPECT_TRUE(QFile::exists(c.file)) << c.file.toStdString();
        EXPECT_TRUE(QFile::exists(outside));
        EXPECT_TRUE(QFile::exists(elsewhere));
        EXPECT_EQ(OrderRow(c.order, { 22 }), u"20261216"_s) << "the order is imported all the same";
    }
}

TEST_F(SalesOrderImportTest, IssuedLettersOfARecentOrderGetDeleteMessages)
{
    // The status is "A" and not "K", and the job asked for is accordingly kLetterDeleteImported.
    AddOrder(101, { { 22, u"20261214"_s }, { 40, u"A"_s }, { 4, N(5, 6) } });
    for (int cart = 1; cart <= 3; ++cart) {
        // Carts 1 and 2 share letter 501 and cart 3 has 502, so three cart records lead to two
        // letters.
        Add(u"KARBEL"_s,
            { { 1, OrderKey(u"001"_s, u"101"_s) }, { 3, N(1, 3) }, { 4, N(cart, 3) },
                { 14, cart == 3 ? u"   502"_s : u"   501"_s } });
    }
    WriteImport(u"VERKOOPORDERS.TXT"_s, { Record({}) });
    Run();
    ASSERT_EQ(m_jobs.size(), 1u);
    EXPECT_EQ(m_jobs[0].mode, kLetterDeleteImported);
    // Each answer joins the letter number in six positions, the company and the order number in
    // six positions: "   501", "001" and "   101".
    EXPECT_EQ(m_jobs[0].answers, QStringList({ u"   501001   101"_s, u"   502001   101"_s }));
}

TEST_F(SalesOrderImportTest, TheBuyerAndDeliveryLocationAreMadeOnlyForAStoredRecord)
{
    // Field 21 holds the VBA number, so 321 can be found for the order at VBA and not through the
    // FH numbers.
    Add(u"RELATIE"_s, { { 1, N(9, 6) }, { 2, u"VBAKOPER"_s }, { 21, N(321, 6) } });
    const QStringList lines = {
        // Unknown administration number, an EAN code of the buyer and a bad
        // transporter: refused, and no relation is made for the EAN code.
        Record({ { 2, u"130"_s }, { 3, u"777"_s }, { 4, u"BB1"_s }, { 12, u"44"_s },
            { 19, u"8700000000017"_s } }),
        Record({ { 2, u"131"_s }, { 3, u"777"_s }, { 4, u"BB1"_s }, { 19, u"8700000000024"_s } }),
        Record({ { 2, u"132"_s }, { 3, u"321"_s }, { 4, u"AGP"_s }, { 5, u"VBA"_s }, { 6, u"A"_s },
            { 17, u"8712345678906"_s } }),
    };
    WriteImport(u"VERKOOPORDERS.TXT"_s, lines);
    Run();
    // Three relations come from SetUp and the fourth is number 9 above. The fifth is made for
    // record 131; record 130, refused on its transporter, must not add a sixth.
    EXPECT_EQ(Count(u"RELATIE"_s), 5) << "one relation made, for the stored record";
    const QString buyer = Row(u"ORDER"_s, { u"001"_s, N(131, 6) }, { 4 });
    EXPECT_NE(buyer, u"<none>"_s);
    EXPECT_EQ(Row(u"RELATIE"_s, { N(buyer.toInt(), 6) }, { 3 }), u"<<Onbekende Relatie>>"_s);
    // The same method "AGP" is refused at FH in the first test of this file.
    EXPECT_EQ(OrderRow(132, { 4, 14, 74 }), u"9|BB|8712345678906"_s)
        << "AGP at VBA A is stored as BB";
    EXPECT_FALSE(OrderRow(132, { 11 }).isEmpty()) << "the delivery location of the EAN code";
    EXPECT_EQ(Count(u"AFLOC"_s), 1);
}

// Three runs leave three files. A name already taken in "Verwerkt" leads to a numbered prefix, 01-
// and then 02-, so no earlier file is overwritten.
TEST_F(SalesOrderImportTest, ProcessedFilesKeepTheirGenerations)
{
    for (int run = 1; run <= 3; ++run) {
        WriteImport(u"VERKOOPORDERS.TXT"_s, { Record({ { 2, QString::number(run) } }) });
        Run();
    }
    EXPECT_TRUE(QFile::exists(m_import + u"/Verwerkt/VERKOOPORDERS.TXT"_s));
    EXPECT_TRUE(QFile::exists(m_import + u"/Verwerkt/01-VERKOOPORDERS.TXT"_s));
    EXPECT_TRUE(QFile::exists(m_import + u"/Verwerkt/02-VERKOOPORDERS.TXT"_s));
    EXPECT_FALSE(QFile::exists(m_import + u"/Verwerkt/03-VERKOOPORDERS.TXT"_s));
}

TEST_F(SalesOrderImportTest, WithoutTheExportFolderNothingIsReadOrMoved)
{
    auto companies = Open(u"BEDRF"_s);
    companies->SetIndexNr(0);
    companies->First();
    companies->Edit();
    // Company field 67 is the export folder, and emptying it is the whole setup of this case.
    companies->SetFieldText(67, QString());
    companies->Post();
    // Closes the table before the import opens the company record itself.
    companies.reset();
    WriteImport(u"VERKOOPORDERS.TXT"_s, { Record({}) });
    Run();
    EXPECT_TRUE(Reported(u"---> PlonixKweker Import --- Geen exportmap ingesteld"_s));
    EXPECT_TRUE(QFile::exists(m_import + u"/VERKOOPORDERS.TXT"_s));
    EXPECT_EQ(OrderRow(101, { 1 }), u"<none>"_s);
}

// Runs the imports through the services as the receive pass calls them, to check that they are
// installed and that the list of the first reaches the second.
TEST_F(SalesOrderImportTest, TheReceivePassImportsHeadersThenTheirLinesAndSortValues)
{
    for (const char *code : { "K01", "K02", "P01", "P02", "P03", "S20" }) {
        Add(u"SRTKM"_s, { { 1, QString::fromUtf8(code) } });
    }
    Add(u"SRTKMGW"_s, { { 1, u"S20"_s }, { 2, u"060"_s } });
    // The line record below refers to product 12 and packaging 575, so both must exist.
    Add(u"PROD"_s, { { 1, N(12, 7) }, { 3, u"Roos"_s } });
    Add(u"FUST"_s, { { 1, N(575, 4) } });
    // Order 109 exists but is not in this pass's file: its line is not stored.
    AddOrder(109, { { 14, u"KLK"_s } });
    WriteImport(u"VERKOOPORDERS.TXT"_s, { Record({}) });
    auto line = [](const char *order) {
        return FixedLine(kOrderLineImportWidths,
            { { 1, u"001"_s }, { 2, QString::fromUtf8(order) }, { 3, u"001"_s }, { 4, u"P"_s }, { 5, u"12"_s },
                { 8, u"575"_s }, { 9, u"10"_s }, { 10, u"50"_s }, { 11, u"5"_s }, { 12, u"4"_s },
                { 13, u"1"_s }, { 14, u"2"_s }, { 16, u"N"_s }, { 36, u"J"_s } });
    };
    WriteImport(u"ORDERREGELS.TXT"_s, { line("101"), line("109") });
    // One sort value in fixed positions: order key "001000101", line "001", code "S20" and value
    // "060".
    WriteImport(u"SORTEERKENMERKEN.TXT"_s, { u"001000101001S20060"_s });

    // The services are global. They are put aside and emptied so that only what
    // InstallOrderServices fills in is used, and put back after the calls for the sake of other
    // tests.
    const TReceiveImports saved = ReceiveImports();
    ReceiveImports() = TReceiveImports {};
    InstallOrderServices();
    TEdiPassContext context;
    context.worker = &m_job;
    QStringList printList;
    QStringList queueList;
    ReceiveImports().salesOrders(context, printList, queueList);
    // Has to follow the headers: only lines of orders imported in this pass are stored. The sort
    // values have no call of their own and are read in this one as well.
    ReceiveImports().orderLines(context, printList);
    ReceiveImports() = saved;

    EXPECT_EQ(printList, QStringList({ u"001   101"_s }));
    EXPECT_EQ(LineRow(101, 1, { 6, 12 }), u"12|10"_s);
    EXPECT_EQ(LineRow(109, 1, { 1 }), u"<none>"_s);
    EXPECT_EQ(
        Row(u"ORDSORT"_s, { OrderKey(u"001"_s, u"101"_s), N(1, 3), u"S20"_s }, { 5 }), u"060"_s);
    for (const char *file : { "VERKOOPORDERS.TXT", "ORDERREGELS.TXT", "SORTEERKENMERKEN.TXT" }) {
        EXPECT_TRUE(QFile::exists(m_import + u"/Verwerkt/"_s + QString::fromUtf8(file))) << file;
    }
}

} // namespace
