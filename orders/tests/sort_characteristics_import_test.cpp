// The sort-characteristics import file SORTEERKENMERKEN.TXT.

#include "orders/order_line_sorts.h"
#include "orders/sort_characteristics_import.h"
#include "orders/tests/import_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// Runs the import on small files of fixed-width records, against one order with two lines and a
// few sort codes. A good record is stored with its order line, and it also fills the list of order
// lines that the caller passes in. Rejected records, and values that had to be created, are
// written back as error lines, while a report gives the counts. The tests read all of these
// results, and look at where the file ends up.
class SortCharacteristicsImportTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        // P03 has to be among these codes, or the import does not start; the last test relies on
        // that.
        for (const char *code : { "K01", "K02", "P01", "P02", "P03", "S20", "S21" }) {
            Add(u"SRTKM"_s, { { 1, QString::fromUtf8(code) } });
        }
        // S20 knows the value 060 only, so a record with 070 makes the import create that value.
        Add(u"SRTKMGW"_s, { { 1, u"S20"_s }, { 2, u"060"_s } });
        Add(u"SRTKMGW"_s, { { 1, u"S21"_s }, { 2, u"001"_s } });
        // VBN product 1111 has S21 at position 1 and S20 at position 2.
        Add(u"VBNSCD"_s, { { 1, N(1111, 6) }, { 2, u"S21"_s }, { 4, N(1, 2) } });
        Add(u"VBNSCD"_s, { { 1, N(1111, 6) }, { 2, u"S20"_s }, { 4, N(2, 2) } });
        AddOrder(123);
        AddLine(123, 7, { { 26, u"P"_s } });
        AddLine(123, 8, { { 26, u"P"_s } });
    }
    static QString Line(const char *company, const char *order, const char *line, const char *code,
        const char *value)
    {
        return FixedLine(kSortCharacteristicsImportWidths,
            { { 1, QString::fromUtf8(company) }, { 2, QString::fromUtf8(order) }, { 3, QString::fromUtf8(line) }, { 4, QString::fromUtf8(code) },
                { 5, QString::fromUtf8(value) } });
    }
    QString SortValue(int line, const char *code)
    {
        // A sort value is stored per order line and code, so the key takes three parts; field 5 is
        // the value.
        return Row(u"ORDSORT"_s, { OrderKey(u"001"_s, u"123"_s), N(line, 3), QString::fromUtf8(code) }, { 5 });
    }
    TImportedOrderLines ImportedLine8()
    {
        // Stands for a line that an earlier order import produced. Its VBN code is what links the
        // sort codes to their positions.
        TImportedOrderLine line;
        line.company = u"001"_s;
        line.orderNumber = N(123, 6);
        line.lineNumber = N(8, 3);
        line.vbnCode = N(1111, 6);
        return { line };
    }
};

TEST_F(SortCharacteristicsImportTest, GoodBadAndNewValuesOfAFile)
{
    // Records 1, 2 and 9 are good. The others each break one thing: the line number 000, the
    // company, the order, the line, the code, and a code left empty.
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
    WriteImport(u"SORTEERKENMERKEN.TXT"_s, lines);
    TImportedOrderLines imported = ImportedLine8();
    ImportSortCharacteristicsFile(nullptr, &m_job, imported);

    EXPECT_EQ(SortValue(7, "S20"), u"060"_s) << "007 is line 7";
    EXPECT_EQ(SortValue(8, "S20"), u"070"_s) << "blanks address the same line as zeros";
    EXPECT_EQ(SortValue(7, "S99"), u"<none>"_s);
    EXPECT_EQ(Row(u"SRTKMGW"_s, { u"S20"_s, u"070"_s }, { 2 }), u"070"_s);
    // S21 arrives in the last record and S20 in the second, yet S21 takes slot 0 and S20 slot 1:
    // position 1 or 2 less one, not the order of arrival.
    EXPECT_EQ(imported[0].codes, (std::array<QString, 5> { u"S21"_s, u"S20"_s, {}, {}, {} }))
        << "each code fills the slot of its VBN position";
    // Values share the slot of their code, so 070 belongs to S20 in slot 1.
    EXPECT_EQ(imported[0].values[1], u"070"_s);

    const QString tag = u"SORTEERKENM"_s;
    // Seven lines for six faults: the record that created 070 was imported, but is listed as well
    // so that the new value gets noticed.
    const QStringList expected = {
        ErrorLine(tag, u"Sorteringwaarde aangemaakt"_s, lines[1]),
        ErrorLine(tag, u"Order bestaat niet"_s, lines[2]),
        ErrorLine(u"SORTEEKKENM"_s, u"Bedrijsfnummer ongeldig"_s, lines[3]),
        ErrorLine(tag, u"Order bestaat niet"_s, lines[4]),
        ErrorLine(tag, u"Order bestaat niet"_s, lines[5]),
        ErrorLine(tag, u"Sorteringscode ongeldig"_s, lines[6]),
        ErrorLine(tag, u"Niet alle verplichte velden"_s, lines[7]),
    };
    EXPECT_EQ(ErrorLines(), expected);
    EXPECT_TRUE(Reported(u"Orderregel met ordersnummer 001   123 en regelnummer 9 bestaat niet, "
                           "aangetroffen op regel 6"_s));
    EXPECT_TRUE(Reported(u"Order met bedrijfsnummer 001 en ordernummer 999 bestaat niet, aangetroffen op regel 5"_s));
    // The counts add up to the nine records: 3 imported and 6 with faults. The created value
    // counts as imported.
    EXPECT_TRUE(Reported(u"Aantal regels geimporteerd uit importbestand: 3"_s));
    EXPECT_TRUE(Reported(u"Aantal regels met fouten: 6"_s));
    // Once handled, the file is moved to the Verwerkt folder, even with rejected records in it.
    EXPECT_TRUE(QFile::exists(m_import + u"/Verwerkt/SORTEERKENMERKEN.TXT"_s));
}

TEST_F(SortCharacteristicsImportTest, AFileOfGoodRecordsOnlyLeavesNoErrorLines)
{
    // Order and line number are given without zeros or leading spaces and are still accepted; the
    // list of imported lines may be empty.
    WriteImport(u"SORTEERKENMERKEN.TXT"_s, { Line("001", "123", "7", "S20", "060") });
    TImportedOrderLines imported;
    ImportSortCharacteristicsFile(nullptr, &m_job, imported);
    EXPECT_TRUE(Reported(u"Alle regels zijn goedgekeurd en geimporteerd"_s));
    EXPECT_TRUE(ErrorLines().isEmpty());
}

TEST_F(SortCharacteristicsImportTest, WithoutP03TheFileStaysUnread)
{
    auto codes = Open(u"SRTKM"_s);
    const QString key[1] = { u"P03"_s };
    ASSERT_TRUE(codes->FindKeyFields(key, TKeyFields { 1, 1 }));
    // Blanking the record takes P03 out of reach of a key search. The table is closed before the
    // import runs.
    codes->BlankRecord();
    codes.reset();
    WriteImport(u"SORTEERKENMERKEN.TXT"_s, { Line("001", "123", "7", "S20", "060") });
    TImportedOrderLines imported;
    ImportSortCharacteristicsFile(nullptr, &m_job, imported);
    // The file stays where it was, so it can be imported once the code exists, and nothing from it
    // has been stored.
    EXPECT_TRUE(QFile::exists(m_import + u"/SORTEERKENMERKEN.TXT"_s));
    EXPECT_EQ(SortValue(7, "S20"), u"<none>"_s);
}

} // namespace
