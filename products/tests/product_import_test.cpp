// The product import file and the products made from a VBN code.

#include "products/tests/products_test_support.h"

#include "core/invisible_busy_task.h"
#include "edi/auction_message_records.h"
#include "products/product_import.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <map>

using namespace products_test;

namespace {

class ProductImportTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        m_import = m_dir.Root() + S("/import");
        m_exchange = m_dir.Root() + S("/uitwissel");
        QDir().mkpath(m_import);
        QDir().mkpath(m_exchange);
        AddRecord(S("BEDRF"), {{1, S("001")}, {92, m_import}, {67, m_exchange}});
        AddRecord(S("VBNPROD"), {{1, Vbn("1234")}, {2, S("2")}, {3, S("Roos grootbloemig")}, {8, S("1")},
                                 {11, S("L")}});
        AddRecord(S("SRTKM"), {{1, S("S20")}});
        AddRecord(S("SRTKMGW"), {{1, S("S20")}, {2, S("060")}});
    }
    // A fixed-width line of the 29 columns.
    static QString Line(const std::map<int, QString> &columns)
    {
        QString line;
        for (int c = 1; c <= int(kProductImportWidths.size()); ++c) {
            const int width = kProductImportWidths[std::size_t(c - 1)];
            line += PadRight(columns.contains(c) ? columns.at(c) : QString(), std::uint16_t(width), QLatin1Char(' '));
        }
        return line;
    }
    void WriteImport(const QString &name, const QStringList &lines)
    {
        QFile file(m_import + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString &line : lines) {
            file.write(line.toLatin1() + "\r\n");
        }
    }
    QStringList ErrorLines()
    {
        QFile file(m_exchange + S("/IMPORTFOUTEN.TXT"));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringDecoder decoder("windows-1252");
        QStringList lines = QString(decoder(file.readAll())).split(S("\r\n"));
        lines.removeAll(QString());
        return lines;
    }
    QString m_import;
    QString m_exchange;
    TInvisibleBzg m_job{S("test"), 1};
};

TEST_F(ProductImportTest, LinesAreCheckedImportedAndTheFileMovesToProcessed)
{
    WriteImport(S("PRODUCTEN.TXT"),
                {Line({{1, S("0000012")}, {2, S("0001234")}, {3, S("Roos rood")}, {4, S("S20")}, {8, S("070")},
                       {12, S("L")}, {13, S("A1")}, {19, S("575")}, {20, S("10")}, {21, S("12")}, {25, S("1")}}),
                 Line({{1, S("13")}, {2, S("1234")}}), Line({{1, S("14")}, {2, S("999")}, {3, S("x")}, {12, S("L")}}),
                 Line({{1, S("15")}, {2, S("1234")}, {3, S("x")}, {12, S("2")}}),
                 Line({{1, S("16")}, {2, S("1234")}, {3, S("x")}, {4, S("S99")}, {12, S("H")}})});
    WriteImport(S("PRODUCTEN.CSV"), {S("17,1234,'Csv, product',,,,,,,,,0")});
    ImportProductsFile(&m_job);

    EXPECT_EQ(ProductText(S("12"), 3), S("Roos rood"));
    EXPECT_EQ(ProductText(S("12"), 2), S("1234"));
    EXPECT_EQ(ProductText(S("12"), 4), S("K")) << "group 2";
    EXPECT_EQ(ProductText(S("12"), 31), S("ROOS ROOD"));
    EXPECT_EQ(ProductText(S("12"), 57), S("A1"));
    EXPECT_EQ(ProductText(S("12"), 126), S("12"));
    EXPECT_EQ(ProductText(S("12"), 39), S("J"));
    EXPECT_EQ(CountRecords(S("SRTKMGW"), 2, S("070")), 1) << "a new sort value is made";
    EXPECT_EQ(CountRecords(S("PRODBEL"), 2, S(" 575")), 1) << "stored right-aligned";
    for (const char *refused : {"13", "14", "15", "16"}) {
        EXPECT_EQ(ProductText(S(refused), 1), S("<no product>")) << refused;
    }
    EXPECT_EQ(ProductText(S("17"), 1), S("<no product>")) << "only the TXT file is read";
    EXPECT_TRUE(QFile::exists(m_import + S("/PRODUCTEN.CSV")));
    EXPECT_TRUE(QFile::exists(m_import + S("/Verwerkt/PRODUCTEN.TXT")));

    const QStringList errors = ErrorLines();
    ASSERT_EQ(errors.size(), 5);
    EXPECT_EQ(errors[0].mid(26, 30), S("Sorteingswaarde ongeldig      "));
    EXPECT_EQ(errors[1].mid(26, 30), S("Niet alle verplichte velden   "));
    EXPECT_EQ(errors[2].mid(26, 30), S("VBN product ongeldig          "));
    EXPECT_EQ(errors[3].mid(26, 30), S("BTW tarief ongeldig           "));
    EXPECT_EQ(errors[4].mid(26, 30), S("Sorteringscode ongeldig       "));
    EXPECT_TRUE(errors[0].startsWith(S("PRODUCTEN    ")));
    EXPECT_TRUE(m_job.LogLines().filter(S("Aantal regels met fouten: 4")).size() == 1);

    // The CSV file is read on the next pass.
    ImportProductsFile(&m_job);
    EXPECT_EQ(ProductText(S("17"), 3), S("Csv, product"));
}

// The load's packaging code as the file carries it and as PRODBEL stores it,
// the form FUST and the order lines use; empty: no load is written.
TEST_F(ProductImportTest, TheLoadsPackagingCodeIsStoredRightAlignedLikeThePackaging)
{
    const struct {
        const char *product;
        const char *inFile;
        const char *stored;
    } cases[] = {{"21", "566 ", " 566"}, {"22", " 566", " 566"}, {"23", "0566", " 566"},
                 {"24", "5660", "5660"}, {"25", "0000", ""},     {"26", "A1  ", "  A1"}};
    QStringList lines;
    for (const auto &c : cases) {
        lines.append(Line({{1, S(c.product)}, {2, S("1234")}, {3, S("Roos")}, {12, S("L")}, {19, S(c.inFile)},
                           {20, S("10")}}));
    }
    WriteImport(S("PRODUCTEN.TXT"), lines);
    ImportProductsFile(&m_job);
    std::map<QString, QStringList> loads;
    auto table = OpenTable(S("PRODBEL"));
    for (table->First(); !table->Eof(); table->Next()) {
        loads[table->GetFieldPadded(1)].append(table->GetFieldPadded(2));
    }
    for (const auto &c : cases) {
        EXPECT_EQ(ProductText(S(c.product), 3), S("Roos")) << c.product;
        const QStringList expected = *c.stored ? QStringList{S(c.stored)} : QStringList{};
        EXPECT_EQ(loads[Nr(c.product)], expected) << c.inFile;
    }
}

TEST_F(ProductImportTest, AReimportKeepsStockPricesAndPhotosButRemovesCompositionsAndExtraSortings)
{
    AddProduct(S("12"), {{3, S("Oud")}, {27, S("40")}, {12, S("1.500")}, {71, S("7")}, {36, S("1")}, {45, S("3")}});
    AddRecord(S("PRDSRT"), {{1, Nr("12")}, {2, S("S05")}, {3, S("010")}});
    AddRecord(S("PRDSS"), {{1, Nr("12")}, {2, Nr("3")}});
    WriteImport(S("PRODUCTEN.TXT"), {Line({{1, S("12")}, {2, S("1234")}, {3, S("Nieuw")}, {12, S("0")}})});
    ImportProductsFile(&m_job);
    EXPECT_EQ(ProductText(S("12"), 3), S("Nieuw"));
    EXPECT_EQ(ProductText(S("12"), 27), S("40"));
    EXPECT_EQ(ProductText(S("12"), 12), S("1.500"));
    EXPECT_EQ(ProductText(S("12"), 71), S("7"));
    EXPECT_EQ(ProductText(S("12"), 36), QString());
    EXPECT_EQ(ProductText(S("12"), 45), QString()) << "what the file carries is replaced";
    EXPECT_EQ(CountRecords(S("PRDSRT"), 1, Nr("12")), 0);
    EXPECT_EQ(CountRecords(S("PRDSS"), 1, Nr("12")), 0);
}

TEST_F(ProductImportTest, WithTheImportSwitchedOffTheFileIsDeletedUnread)
{
    AddRecord(S("INSTEL"), {});
    RemoveAllRecords(S("INSTEL"));
    AddRecord(S("INSTEL"), {{88, S("N")}});
    WriteImport(S("PRODUCTEN.TXT"), {Line({{1, S("12")}, {2, S("1234")}, {3, S("x")}, {12, S("0")}})});
    ImportProductsFile(&m_job);
    EXPECT_FALSE(QFile::exists(m_import + S("/PRODUCTEN.TXT")));
    EXPECT_EQ(ProductText(S("12"), 1), S("<no product>"));
}

TEST_F(ProductImportTest, ProductFromAVbnCodePassesOverNumbersInUse)
{
    // The stock import made product 1 from its file; the counter still
    // stands at 1.
    AddProduct(S("1"), {{3, S("Uit voorraadbestand")}});
    TVeilPrdKnmList characteristics;
    TVeilPrdKnm &blank = characteristics.Items(characteristics.Add());
    blank.Code = S("S05");
    TVeilPrdKnm &item = characteristics.Items(characteristics.Add());
    item.Code = S("S20");
    item.Value = S("060");
    QString product;
    ASSERT_TRUE(CreateProductFromVbn(nullptr, nullptr, nullptr, product, Vbn("1234"), &characteristics, true));
    EXPECT_EQ(product, Nr("2"));
    EXPECT_EQ(ProductText(S("1"), 3), S("Uit voorraadbestand"));
    EXPECT_EQ(ProductText(S("2"), 3), S("Roos grootbloemig"));
    EXPECT_EQ(ProductText(S("2"), 4), S("S"));
    EXPECT_EQ(ProductText(S("2"), 25), S("L"));
    EXPECT_EQ(ProductText(S("2"), 31), S("1234"));
    EXPECT_EQ(ProductText(S("2"), 16), S("S20"));
    EXPECT_EQ(ProductText(S("2"), 8), S("060"));
    EXPECT_EQ(ProductText(S("2"), 50), S("J"));
    EXPECT_EQ(ProductText(S("2"), 126), S("2"));

    product = Nr("1");
    EXPECT_FALSE(CreateProductFromVbn(nullptr, nullptr, nullptr, product, Vbn("1234"), nullptr, false));
    product = Nr("5");
    EXPECT_FALSE(CreateProductFromVbn(nullptr, nullptr, nullptr, product, Vbn("4321"), nullptr, false));
    EXPECT_TRUE(CreateProductFromVbn(nullptr, nullptr, nullptr, product, Vbn("1234"), nullptr, false));
    EXPECT_EQ(ProductText(S("5"), 3), S("Roos grootbloemig"));
}

} // namespace
