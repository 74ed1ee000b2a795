// The received orders handed on as text files (package option 62): orders
// stored by the real intake, exported by the processing pass, the three
// files read back by their field widths.

#include "florecom/order_export_file.h"

#include "edi/cycle/tests/cycle_test_support.h"
#include "products/product_installation.h"

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

const char kCompanyEan[] = "8712345000008";
const char kBuyerEan[] = "8711111000001";
const char kOtherSeller[] = "8799999999994";

// The fields of a line cut by the widths, each trimmed.
QStringList Cut(const QString &line, const std::vector<int> &widths)
{
    QStringList fields;
    int at = 0;
    for (int width : widths) {
        fields << line.mid(at, width).trimmed();
        at += width;
    }
    return fields;
}

const std::vector<int> kOrderWidths{3, 6, 6, 3, 7, 3, 8, 5, 8, 5, 6, 6, 6, 6, 1, 13, 5, 6, 30, 6, 1, 1, 1};
const std::vector<int> kLineWidths{3, 6, 3, 1, 8, 35, 13, 6, 7, 3, 2, 2, 2, 4, 6, 1, 2, 8, 10,
                                   3, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 1, 40, 1, 20, 1};
const std::vector<int> kCharacteristicWidths{3, 6, 3, 3, 3};

class OrderExportFileTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        InstallFlorecomProductLookups();
        InstallFeOrderFileExport();
        m_export = m_dir.Root() + u"/Uitwisseling/"_s;
        QDir().mkpath(m_export);
        SetField(u"BEDRF"_s, 30, QString::fromUtf8(kCompanyEan));
        SetField(u"BEDRF"_s, 67, m_export);
        SetField(u"PAKKET"_s, 62, u"J"_s);
        Add(u"RELATIE"_s, {{1, u"    10"_s}, {3, u"Bloemenhandel Jansen"_s}, {20, u"  1234"_s},
                           {22, QString::fromUtf8(kBuyerEan)}});
        Add(u"PROD"_s, {{1, u"    100"_s}, {2, u"   123"_s}, {3, u"Roos Avalanche"_s}, {39, u"J"_s},
                        {126, u"A100"_s}});
    }
    void TearDown() override
    {
        PassSteps().exportFlorecomOrdersToFile = {};
        PassSteps().exportFlorecomOrdersToFileWanted = {};
        CycleTest::TearDown();
    }

    static QByteArray Line(int number, const char *auction, const char *date, const char *seller,
                           const char *cart, int piecesPerPackage, int characteristics)
    {
        QByteArray text = "LIN+" + QByteArray::number(number) + "++123:VBN'PIA+1+A100:SA:57'QTY+21:10:003'PAT+" +
                          auction + "'DTM+2:" + date + ":203'PAC+1+2:1+565:67:VBN'MEA+AAE++1:" +
                          QByteArray::number(piecesPerPackage) + "'PAC+1+3:1+" + cart +
                          ":146:EF'MEA+AAE++1:600'MEA+AAE++4:3'";
        for (int i = 1; i <= characteristics; ++i)
            text += "CCI+++S0" + QByteArray::number(i) + ":161:VBN'CAV+" + QByteArray::number(10 + i) + ":161:VBN'";
        text += QByteArray("NAD+BY+") + kBuyerEan + ":160:9'RFF+ON:PO-" + QByteArray::number(number) + "'NAD+SE+" +
                seller + ":160:9'";
        return text;
    }
    void RunPass(const QByteArray &lines)
    {
        const QByteArray text = QByteArray("UNB+UNOA:2+") + kBuyerEan + ":14+" + kCompanyEan +
                                ":14+260310:1130+ICH1'UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+ORD77:1+9'"
                                "DTM+137:202603101015:203'" +
                                lines + "UNS+S'UNT+30+1'UNZ+1+ICH1'";
        Touch(m_receive + u"orders.edi"_s, m_now, text);
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    std::vector<QStringList> Read(const char *name, const std::vector<int> &widths)
    {
        std::vector<QStringList> records;
        QFile file(m_export + QString::fromLatin1(name));
        if (!file.open(QIODevice::ReadOnly))
            return records;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            EXPECT_TRUE(line.endsWith('\r')) << "CR LF";
            records.push_back(Cut(QString::fromLatin1(line).remove(QLatin1Char('\r')), widths));
        }
        return records;
    }

    QString m_export;
};

TEST_F(OrderExportFileTest, EachPassAppendsTheUnexportedOrdersAndMarksThem)
{
    // One group (BVH, the 12th) over two sellers, the 13th at FLA, one of an
    // auction the export does not know.
    RunPass(Line(1, "BVH", "202603121030", kCompanyEan, "001", 50, 5) +
            Line(2, "BVH", "202603121030", kOtherSeller, "002", 1200, 1) +
            Line(3, "FLA", "202603131100", kCompanyEan, "003", 50, 0) +
            Line(4, "XYZ", "202603131100", kCompanyEan, "004", 50, 0));
    ASSERT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/orders.edi"_s)) << ProcessingLog().toStdString();
    EXPECT_EQ(Fields(u"FEORD"_s, 38), QStringList{u"J"_s}) << "marked by the pass that stored it";

    const auto orders = Read("VERKOOPORDERS.TXT", kOrderWidths);
    ASSERT_EQ(orders.size(), 4u);
    struct Expected {
        const char *number, *admin, *method, *auction, *cart, *date, *time;
    };
    const Expected expected[] = {
        {"1", "1234", "BX1", "FH    N", "001", "20260312", "10:30"},  // the seller changes after line 1
        {"2", "1234", "BX1", "FH    N", "002", "20260312", "10:30"},
        {"3", "1234", "BX1", "FH    R", "003", "20260313", "11:00"},
        {"4", "", "BOX", "", "004", "20260313", "11:00"},
    };
    for (std::size_t i = 0; i < orders.size(); ++i) {
        SCOPED_TRACE(i);
        const QStringList &r = orders[i];
        const Expected &e = expected[i];
        EXPECT_EQ(r[0], u"001"_s);
        EXPECT_EQ(r[1], QString::fromLatin1(e.number));
        EXPECT_EQ(r[2], QString::fromLatin1(e.admin));
        EXPECT_EQ(r[3], QString::fromLatin1(e.method));
        EXPECT_EQ(r[4], QString::fromLatin1(e.auction).trimmed());
        EXPECT_EQ(r[5], QString::fromLatin1(e.cart));
        EXPECT_EQ(r[6], QString::fromLatin1(e.date));
        EXPECT_EQ(r[7], QString::fromLatin1(e.time));
        EXPECT_EQ(r[8], r[6]);
        EXPECT_EQ(r[9], r[7]);
    }

    const auto lines = Read("ORDERREGELS.TXT", kLineWidths);
    ASSERT_EQ(lines.size(), 4u);
    QStringList numbered;
    for (const QStringList &r : lines)
        numbered << r[1] + u"/"_s + r[2];
    EXPECT_EQ(numbered, (QStringList{u"1/1"_s, u"2/1"_s, u"3/1"_s, u"4/1"_s})) << "line numbers start again";
    const QStringList &first = lines[0];
    EXPECT_EQ(first[3], u"P"_s);
    EXPECT_EQ(first[4], u"100"_s);
    EXPECT_EQ(first[5], u"Roos Avalanche"_s);
    EXPECT_EQ(first[6], u"PO-1"_s);
    EXPECT_EQ(first[8], u"10"_s);
    EXPECT_EQ(first[9], u"50"_s);
    EXPECT_EQ(first[10], u"0"_s) << "600 a cart over 3 layers: 200 does not fit in 2 positions";
    EXPECT_EQ(first[11], u"3"_s);
    EXPECT_EQ((QStringList{first[21], first[22], first[23], first[24]}),
              (QStringList{u"S01"_s, u"S02"_s, u"S03"_s, u"S04"_s}))
        << "four of the five characteristics";
    EXPECT_EQ((QStringList{first[25], first[26], first[27], first[28]}),
              (QStringList{u"011"_s, u"012"_s, u"013"_s, u"014"_s}));
    EXPECT_EQ(lines[1][9], u"0"_s) << "1200 pieces a package do not fit in 3 positions";

    const auto characteristics = Read("SORTEERKENMERKEN.TXT", kCharacteristicWidths);
    QStringList written;
    for (const QStringList &r : characteristics)
        written << r.join(u"|"_s);
    EXPECT_EQ(written, (QStringList{u"001|1|1|S01|011"_s, u"001|1|1|S02|012"_s, u"001|1|1|S03|013"_s,
                                    u"001|1|1|S04|014"_s, u"001|1|1|S05|015"_s, u"001|2|1|S01|011"_s}));

    // The next pass finds nothing to export; an order stored without lines
    // is marked and writes nothing.
    Add(u"FEORD"_s, {{1, u"001"_s}, {2, u"LEEG"_s}, {9, u"20260309"_s}, {17, QString::fromUtf8(kBuyerEan)},
                     {38, u"N"_s}});
    TEdiVerwerker processor(nullptr);
    int counter = 0;
    processor.Run(kEdiPassTimer, counter, false);
    EXPECT_EQ(Fields(u"FEORD"_s, 38), (QStringList{u"J"_s, u"J"_s}));
    EXPECT_EQ(Read("VERKOOPORDERS.TXT", kOrderWidths).size(), 4u);
    EXPECT_EQ(Read("ORDERREGELS.TXT", kLineWidths).size(), 4u);
}

TEST_F(OrderExportFileTest, WithoutAnExportFolderNothingIsWrittenNorMarked)
{
    SetField(u"BEDRF"_s, 67, m_dir.Root() + u"/Bestaat/Niet/"_s);
    RunPass(Line(1, "BVH", "202603121030", kCompanyEan, "001", 50, 1));
    EXPECT_EQ(Fields(u"FEORD"_s, 38), QStringList{u"N"_s});
    EXPECT_TRUE(LoggedMessages().join(u"\n"_s).contains(u"Export mislukt. Exportmap bestaat niet."_s));
    EXPECT_TRUE(QDir(m_export).entryList(QDir::Files).isEmpty());
}

}  // namespace
