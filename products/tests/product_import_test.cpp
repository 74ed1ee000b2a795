// The product import file and the products made from a VBN code.

#include "products/tests/products_test_support.h"

#include "core/invisible_busy_task.h"
#include "edi/auction_message_records.h"
#include "products/product_import.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <map>

using namespace Qt::StringLiterals;

using namespace products_test;

namespace {

// Runs the product import and the making of products from a VBN code. SetUp creates an import and
// an exchange folder and stores their paths in BEDRF record 001, because ImportProductsFile
// receives only the job. The import tests put a PRODUCTEN file in the import folder, run the
// import, and then read the product tables and, where it matters, the error file in the exchange
// folder and the place where the import file ended up. VBN code 1234 and sort code S20 with the
// one value 060 are the known codes that the lines build on.
class ProductImportTest : public ProductsTest {
protected:
    void SetUp() override
    {
        ProductsTest::SetUp();
        m_import = m_dir.Root() + u"/import"_s;
        m_exchange = m_dir.Root() + u"/uitwissel"_s;
        QDir().mkpath(m_import);
        QDir().mkpath(m_exchange);
        AddRecord(u"BEDRF"_s, {{1, u"001"_s}, {92, m_import}, {67, m_exchange}});
        AddRecord(u"VBNPROD"_s, {{1, Vbn("1234")}, {2, u"2"_s}, {3, u"Roos grootbloemig"_s}, {8, u"1"_s},
                                 {11, u"L"_s}});
        AddRecord(u"SRTKM"_s, {{1, u"S20"_s}});
        AddRecord(u"SRTKMGW"_s, {{1, u"S20"_s}, {2, u"060"_s}});
    }
    // A fixed-width line of the 29 columns.
    static QString Line(const std::map<int, QString> &columns)
    {
        QString line;
        for (int c = 1; c <= int(kProductImportWidths.size()); ++c) {
            // Columns count from 1 and the widths from 0. A column that is not given still takes
            // its full width in blanks, otherwise the columns after it would shift.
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
        QFile file(m_exchange + u"/IMPORTFOUTEN.TXT"_s);
        // A missing error file reads as no errors, so a test that expects lines must check the
        // count before it indexes the list.
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringDecoder decoder("windows-1252");
        QStringList lines = QString(decoder(file.readAll())).split(u"\r\n"_s);
        lines.removeAll(QString());
        return lines;
    }
    QString m_import;
    QString m_exchange;
    TInvisibleBzg m_job{u"test"_s, 1};
};

TEST_F(ProductImportTest, LinesAreCheckedImportedAndTheFileMovesToProcessed)
{
    // Product 12 is complete but has 070, a value S20 does not know yet. The other lines are
    // refused: 13 lacks the name and column 12, 14 has an unknown VBN code, 15 has 2 as its tax
    // code and 16 the unknown sort code S99.
    WriteImport(u"PRODUCTEN.TXT"_s,
                {Line({{1, u"0000012"_s}, {2, u"0001234"_s}, {3, u"Roos rood"_s}, {4, u"S20"_s}, {8, u"070"_s},
                       {12, u"L"_s}, {13, u"A1"_s}, {19, u"575"_s}, {20, u"10"_s}, {21, u"12"_s}, {25, u"1"_s}}),
                 Line({{1, u"13"_s}, {2, u"1234"_s}}), Line({{1, u"14"_s}, {2, u"999"_s}, {3, u"x"_s}, {12, u"L"_s}}),
                 Line({{1, u"15"_s}, {2, u"1234"_s}, {3, u"x"_s}, {12, u"2"_s}}),
                 Line({{1, u"16"_s}, {2, u"1234"_s}, {3, u"x"_s}, {4, u"S99"_s}, {12, u"H"_s}})});
    // The quotes keep the comma inside the name, so it stays one column.
    WriteImport(u"PRODUCTEN.CSV"_s, {u"17,1234,'Csv, product',,,,,,,,,0"_s});
    ImportProductsFile(&m_job);

    EXPECT_EQ(ProductText(u"12"_s, 3), u"Roos rood"_s);
    EXPECT_EQ(ProductText(u"12"_s, 2), u"1234"_s);
    EXPECT_EQ(ProductText(u"12"_s, 4), u"K"_s) << "group 2";
    EXPECT_EQ(ProductText(u"12"_s, 31), u"ROOS ROOD"_s);
    EXPECT_EQ(ProductText(u"12"_s, 57), u"A1"_s);
    EXPECT_EQ(ProductText(u"12"_s, 126), u"12"_s);
    EXPECT_EQ(ProductText(u"12"_s, 39), u"J"_s);
    EXPECT_EQ(CountRecords(u"SRTKMGW"_s, 2, u"070"_s), 1) << "a new sort value is made";
    EXPECT_EQ(CountRecords(u"PRODBEL"_s, 2, u" 575"_s), 1) << "stored right-aligned";
    for (const char *refused : {"13", "14", "15", "16"}) {
        EXPECT_EQ(ProductText(QString::fromUtf8(refused), 1), u"<no product>"_s) << refused;
    }
    EXPECT_EQ(ProductText(u"17"_s, 1), u"<no product>"_s) << "only the TXT file is read";
    EXPECT_TRUE(QFile::exists(m_import + u"/PRODUCTEN.CSV"_s));
    EXPECT_TRUE(QFile::exists(m_import + u"/Verwerkt/PRODUCTEN.TXT"_s));

    const QStringList errors = ErrorLines();
    // Five lines for four refused products: the new sort value of product 12 is reported too, yet
    // that product is imported and is not in the count of 4 below.
    ASSERT_EQ(errors.size(), 5);
    // The message starts at position 26 and fills 30 characters, so its trailing blanks are part
    // of the comparison.
    EXPECT_EQ(errors[0].mid(26, 30), u"Sorteingswaarde ongeldig      "_s);
    EXPECT_EQ(errors[1].mid(26, 30), u"Niet alle verplichte velden   "_s);
    EXPECT_EQ(errors[2].mid(26, 30), u"VBN product ongeldig          "_s);
    EXPECT_EQ(errors[3].mid(26, 30), u"BTW tarief ongeldig           "_s);
    EXPECT_EQ(errors[4].mid(26, 30), u"Sorteringscode ongeldig       "_s);
    EXPECT_TRUE(errors[0].startsWith(u"PRODUCTEN    "_s));
    EXPECT_TRUE(m_job.LogLines().filter(u"Aantal regels met fouten: 4"_s).size() == 1);

    // The CSV file is read on the next pass.
    ImportProductsFile(&m_job);
    EXPECT_EQ(ProductText(u"17"_s, 3), u"Csv, product"_s);
}

// The load's packaging code as the file carries it and as PRODBEL stores it,
// the form FUST and the order lines use; empty: no load is written.
TEST_F(ProductImportTest, TheLoadsPackagingCodeIsStoredRightAlignedLikeThePackaging)
{
    // Leading zeros and outer blanks are dropped and the rest is aligned right in four positions:
    // "0566", "566 " and " 566" all become " 566". 0000 leaves nothing, and A1 shows that a code
    // with letters is aligned in the same way.
    const struct {
        const char *product;
        const char *inFile;
        const char *stored;
    } cases[] = {{"21", "566 ", " 566"}, {"22", " 566", " 566"}, {"23", "0566", " 566"},
                 {"24", "5660", "5660"}, {"25", "0000", ""},     {"26", "A1  ", "  A1"}};
    QStringList lines;
    for (const auto &c : cases) {
        lines.append(Line({{1, QString::fromUtf8(c.product)}, {2, u"1234"_s}, {3, u"Roos"_s}, {12, u"L"_s}, {19, QString::fromUtf8(c.inFile)},
                           {20, u"10"_s}}));
    }
    WriteImport(u"PRODUCTEN.TXT"_s, lines);
    ImportProductsFile(&m_job);
    std::map<QString, QStringList> loads;
    auto table = OpenTable(u"PRODBEL"_s);
    for (table->First(); !table->Eof(); table->Next()) {
        loads[table->GetFieldPadded(1)].append(table->GetFieldPadded(2));
    }
    for (const auto &c : cases) {
        EXPECT_EQ(ProductText(QString::fromUtf8(c.product), 3), u"Roos"_s) << c.product;
        // An empty stored code stands for no record at all, not for a record with a blank code.
        // The product itself must still be imported, as the check on its name shows.
        const QStringList expected = *c.stored ? QStringList{QString::fromUtf8(c.stored)} : QStringList{};
        EXPECT_EQ(loads[Nr(c.product)], expected) << c.inFile;
    }
}

TEST_F(ProductImportTest, AReimportKeepsStockPricesAndPhotosButRemovesCompositionsAndExtraSortings)
{
    AddProduct(u"12"_s, {{3, u"Oud"_s}, {27, u"40"_s}, {12, u"1.500"_s}, {71, u"7"_s}, {36, u"1"_s}, {45, u"3"_s}});
    AddRecord(u"PRDSRT"_s, {{1, Nr("12")}, {2, u"S05"_s}, {3, u"010"_s}});
    AddRecord(u"PRDSS"_s, {{1, Nr("12")}, {2, Nr("3")}});
    // The line leaves its other columns blank, and field 45 is emptied by that: a blank column
    // overwrites instead of keeping the old value.
    WriteImport(u"PRODUCTEN.TXT"_s, {Line({{1, u"12"_s}, {2, u"1234"_s}, {3, u"Nieuw"_s}, {12, u"0"_s}})});
    ImportProductsFile(&m_job);
    EXPECT_EQ(ProductText(u"12"_s, 3), u"Nieuw"_s);
    EXPECT_EQ(ProductText(u"12"_s, 27), u"40"_s);
    EXPECT_EQ(ProductText(u"12"_s, 12), u"1.500"_s);
    EXPECT_EQ(ProductText(u"12"_s, 71), u"7"_s);
    EXPECT_EQ(ProductText(u"12"_s, 36), QString());
    EXPECT_EQ(ProductText(u"12"_s, 45), QString()) << "what the file carries is replaced";
    EXPECT_EQ(CountRecords(u"PRDSRT"_s, 1, Nr("12")), 0);
    EXPECT_EQ(CountRecords(u"PRDSS"_s, 1, Nr("12")), 0);
}

TEST_F(ProductImportTest, WithTheImportSwitchedOffTheFileIsDeletedUnread)
{
    AddRecord(u"INSTEL"_s, {});
    RemoveAllRecords(u"INSTEL"_s);
    // INSTEL ends with this one record, and N in field 88 is what switches the import off. The
    // line below is valid in itself, so product 12 stays away because of the switch.
    AddRecord(u"INSTEL"_s, {{88, u"N"_s}});
    WriteImport(u"PRODUCTEN.TXT"_s, {Line({{1, u"12"_s}, {2, u"1234"_s}, {3, u"x"_s}, {12, u"0"_s}})});
    ImportProductsFile(&m_job);
    EXPECT_FALSE(QFile::exists(m_import + u"/PRODUCTEN.TXT"_s));
    EXPECT_EQ(ProductText(u"12"_s, 1), u"<no product>"_s);
}

TEST_F(ProductImportTest, ProductFromAVbnCodePassesOverNumbersInUse)
{
    // The stock import made product 1 from its file; the counter still
    // stands at 1.
    AddProduct(u"1"_s, {{3, u"Uit voorraadbestand"_s}});
    // S05 gets no value and is passed over, so S20 with 060 fills fields 16 and 8 although it is
    // second in the list.
    TVeilPrdKnmList characteristics;
    TVeilPrdKnm &blank = characteristics.Items(characteristics.Add());
    blank.Code = u"S05"_s;
    TVeilPrdKnm &item = characteristics.Items(characteristics.Add());
    item.Code = u"S20"_s;
    item.Value = u"060"_s;
    QString product;
    // An empty product asks for a new number, which comes back in the same variable: 1 is taken,
    // so it becomes 2.
    ASSERT_TRUE(CreateProductFromVbn(nullptr, nullptr, nullptr, product, Vbn("1234"), &characteristics, true));
    EXPECT_EQ(product, Nr("2"));
    EXPECT_EQ(ProductText(u"1"_s, 3), u"Uit voorraadbestand"_s);
    EXPECT_EQ(ProductText(u"2"_s, 3), u"Roos grootbloemig"_s);
    EXPECT_EQ(ProductText(u"2"_s, 4), u"S"_s);
    EXPECT_EQ(ProductText(u"2"_s, 25), u"L"_s);
    // Here field 31 holds the VBN code, where the file import fills it with the name in capitals.
    EXPECT_EQ(ProductText(u"2"_s, 31), u"1234"_s);
    EXPECT_EQ(ProductText(u"2"_s, 16), u"S20"_s);
    EXPECT_EQ(ProductText(u"2"_s, 8), u"060"_s);
    EXPECT_EQ(ProductText(u"2"_s, 50), u"J"_s);
    EXPECT_EQ(ProductText(u"2"_s, 126), u"2"_s);

    // A number that is filled in is used as given, and 1 is refused because that product exists.
    // Number 5 is refused with the unknown code 4321 and then accepted with 1234, so a failed call
    // leaves the number free. The characteristics may be null.
    product = Nr("1");
    EXPECT_FALSE(CreateProductFromVbn(nullptr, nullptr, nullptr, product, Vbn("1234"), nullptr, false));
    product = Nr("5");
    EXPECT_FALSE(CreateProductFromVbn(nullptr, nullptr, nullptr, product, Vbn("4321"), nullptr, false));
    EXPECT_TRUE(CreateProductFromVbn(nullptr, nullptr, nullptr, product, Vbn("1234"), nullptr, false));
    EXPECT_EQ(ProductText(u"5"_s, 3), u"Roos grootbloemig"_s);
}

} // namespace
