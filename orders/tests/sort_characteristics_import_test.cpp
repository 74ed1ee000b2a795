// The sort-characteristics import file SORTEERKENMERKEN.TXT.

#include "orders/order_line_sorts.h"
#include "orders/sort_characteristics_import.h"
#include "orders/tests/import_test_support.h"

using namespace orders_test;

namespace {

class SortCharacteristicsImportTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        for (const char *code : { "K01", "K02", "P01", "P02", "P03", "S20", "S21" }) {
            Add(S("SRTKM"), { { 1, S(code) } });
        }
        Add(S("SRTKMGW"), { { 1, S("S20") }, { 2, S("060") } });
        Add(S("SRTKMGW"), { { 1, S("S21") }, { 2, S("001") } });
        // VBN product 1111 has S21 at position 1 and S20 at position 2.
        Add(S("VBNSCD"), { { 1, N(1111, 6) }, { 2, S("S21") }, { 4, N(1, 2) } });
        Add(S("VBNSCD"), { { 1, N(1111, 6) }, { 2, S("S20") }, { 4, N(2, 2) } });
        AddOrder(123);
        AddLine(123, 7, { { 26, S("P") } });
        AddLine(123, 8, { { 26, S("P") } });
    }
    static QString Line(const char *company, const char *order, const char *line, const char *code,
        const char *value)
    {
        return FixedLine(kSortCharacteristicsImportWidths,
            { { 1, S(company) }, { 2, S(order) }, { 3, S(line) }, { 4, S(code) },
                { 5, S(value) } });
    }
    QString SortValue(int line, const char *code)
    {
        return Row(S("ORDSORT"), { OrderKey(S("001"), S("123")), N(line, 3), S(code) }, { 5 });
    }
    TImportedOrderLines ImportedLine8()
    {
        TImportedOrderLine line;
        line.company = S("001");
        line.orderNumber = N(123, 6);
        line.lineNumber = N(8, 3);
        line.vbnCode = N(1111, 6);
        return { line };
    }
};

TEST_F(SortCharacteristicsImportTest, GoodBadAndNewValuesOfAFile)
{
    const QStringList lines = {
        Line("001", "000123", "007", "S20", "060"),
        Line("001", "   123", "  8", "S20", "070"),
        Line("001", "000123", "000", "S20", "060"),
        Line("002", "000123", "007", "S20", "060"),
        Line("001", "000999", "007", "S20", "060"),
        Line("001", "000123", "009", "S20", "060"),
        Line("001", "000123", "007", "S99", "060"),
        Line("001", "000123", "007", "", "060"),
        Line("001", "000123", "008", "S21", "001"),
    };
    WriteImport(S("SORTEERKENMERKEN.TXT"), lines);
    TImportedOrderLines imported = ImportedLine8();
    ImportSortCharacteristicsFile(nullptr, &m_job, imported);

    EXPECT_EQ(SortValue(7, "S20"), S("060")) << "007 is line 7";
    EXPECT_EQ(SortValue(8, "S20"), S("070")) << "blanks address the same line as zeros";
    EXPECT_EQ(SortValue(7, "S99"), S("<none>"));
    EXPECT_EQ(Row(S("SRTKMGW"), { S("S20"), S("070") }, { 2 }), S("070"));
    EXPECT_EQ(imported[0].codes, (std::array<QString, 5> { S("S21"), S("S20"), {}, {}, {} }))
        << "each code fills the slot of its VBN position";
    EXPECT_EQ(imported[0].values[1], S("070"));

    const QString tag = S("SORTEERKENM");
    const QStringList expected = {
        ErrorLine(tag, S("Sorteringwaarde aangemaakt"), lines[1]),
        ErrorLine(tag, S("Order bestaat niet"), lines[2]),
        ErrorLine(S("SORTEEKKENM"), S("Bedrijsfnummer ongeldig"), lines[3]),
        ErrorLine(tag, S("Order bestaat niet"), lines[4]),
        ErrorLine(tag, S("Order bestaat niet"), lines[5]),
        ErrorLine(tag, S("Sorteringscode ongeldig"), lines[6]),
        ErrorLine(tag, S("Niet alle verplichte velden"), lines[7]),
    };
    EXPECT_EQ(ErrorLines(), expected);
    EXPECT_TRUE(Reported(S("Orderregel met ordersnummer 001   123 en regelnummer 9 bestaat niet, "
                           "aangetroffen op regel 6")));
    EXPECT_TRUE(Reported(S(
        "Order met bedrijfsnummer 001 en ordernummer 999 bestaat niet, aangetroffen op regel 5")));
    EXPECT_TRUE(Reported(S("Aantal regels geimporteerd uit importbestand: 3")));
    EXPECT_TRUE(Reported(S("Aantal regels met fouten: 6")));
    EXPECT_TRUE(QFile::exists(m_import + S("/Verwerkt/SORTEERKENMERKEN.TXT")));
}

TEST_F(SortCharacteristicsImportTest, AFileOfGoodRecordsOnlyLeavesNoErrorLines)
{
    WriteImport(S("SORTEERKENMERKEN.TXT"), { Line("001", "123", "7", "S20", "060") });
    TImportedOrderLines imported;
    ImportSortCharacteristicsFile(nullptr, &m_job, imported);
    EXPECT_TRUE(Reported(S("Alle regels zijn goedgekeurd en geimporteerd")));
    EXPECT_TRUE(ErrorLines().isEmpty());
}

TEST_F(SortCharacteristicsImportTest, WithoutP03TheFileStaysUnread)
{
    auto codes = Open(S("SRTKM"));
    const QString key[1] = { S("P03") };
    ASSERT_TRUE(codes->FindKeyFields(key, TKeyFields { 1, 1 }));
    codes->BlankRecord();
    codes.reset();
    WriteImport(S("SORTEERKENMERKEN.TXT"), { Line("001", "123", "7", "S20", "060") });
    TImportedOrderLines imported;
    ImportSortCharacteristicsFile(nullptr, &m_job, imported);
    EXPECT_TRUE(QFile::exists(m_import + S("/SORTEERKENMERKEN.TXT")));
    EXPECT_EQ(SortValue(7, "S20"), S("<none>"));
}

} // namespace
