// The small windows of a received order line, offscreen, on an order that
// the real intake stored: the characteristics window with the product's own
// characteristics added, its code and value rules and its save; the parties
// window with the line's references, read-only once the order is answered;
// the delivery requirements window.

#include "florecom/ui/received_line_windows.h"

#include "edi/cycle/tests/cycle_test_support.h"
#include "products/product_installation.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QMdiArea>

using namespace edi_cycle_test;

namespace {

const char kCompanyEan[] = "8712345000008";
const char kBuyerEan[] = "8711111000001";

class ReceivedLineWindowsTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        InstallFlorecomProductLookups();
        SetField(S("BEDRF"), 30, S(kCompanyEan));
        Add(S("RELATIE"), {{1, S("    10")}, {3, S("Bloemenhandel Jansen")}, {22, S(kBuyerEan)}, {38, S("V")}});
        Add(S("RELATIE"), {{1, S("    20")}, {3, S("Kwekerij De Test")}, {22, S(kCompanyEan)}});
        Add(S("PROD"), {{1, S("    100")}, {2, S("   123")}, {3, S("Roos Avalanche")}, {8, S("050")},
                        {16, S("S20")}, {32, S("REG1")}, {39, S("J")}, {126, S("A100")}});
        Add(S("SRTKM"), {{1, S("S20")}, {2, S("Lengte")}});
        Add(S("SRTKM"), {{1, S("S05")}, {2, S("Rijpheid")}});
        Add(S("SRTKM"), {{1, S("S98")}, {2, S("Kwaliteit")}});
        Add(S("SRTKM"), {{1, S("K01")}, {2, S("Kenmerk 1")}});
        Add(S("SRTKM"), {{1, S("011")}, {2, S("Snelle levering")}});
        for (const char *value : {"005", "007", "050"})
            Add(S("SRTKMGW"), {{1, S("S20")}, {2, S(value)}});
        Add(S("SRTKMGW"), {{1, S("S05")}, {2, S("B")}});
        Add(S("EDIDEF"), {{1, S("1153")}, {2, S("ON")}, {3, S("Ordernummer")}, {4, S("koper")}});
        Add(S("EDIDEF"), {{1, S("7143")}, {2, S("SRV")}, {3, S("Artikelnummer")}, {4, S("GS1")}});
        const QByteArray message =
            QByteArray("UNB+UNOA:2+") + kBuyerEan + ":14+" + kCompanyEan +
            ":14+260310:1130+ICH1'UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+ORD77:1+9'DTM+137:202603101015:203'"
            "LIN+1++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos rood'QTY+21:10:003'PRI+INV:0.45::14'"
            "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'CCI+++S20:161:VBN'CAV+7:161:VBN'NAD+BY+" +
            kBuyerEan + ":160:9'CTA+IC+:Piet Jansen'COM+0297123456:TE'NAD+SE+" + kCompanyEan +
            ":160:9'RCS+999+011:161:VBN:Snel+D01'FTX+AAA+++Voor 9 uur'UNS+S'UNT+30+1'UNZ+1+ICH1'";
        Touch(m_receive + S("orders.edi"), m_now, message);
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
        ASSERT_TRUE(QFileInfo::exists(m_receive + S("Verwerkt/orders.edi"))) << ProcessingLog().toStdString();
        {
            // A reference and an item identification of the line.
            auto lines = Open(S("FEORDR"));
            lines->SetIndexNr(1);
            lines->First();
            lines->SetFieldAndPost(31, S("ON:PO-4711:2"));
            lines->SetFieldAndPost(72, S("ART-9:SRV"));
            // Sort code 3 of the product is filled after the order came in;
            // "K01" has no value.
            auto products = Open(S("PROD"));
            products->SetIndexNr(1);
            products->First();
            products->SetFieldAndPost(18, S("S98"));
            products->SetFieldAndPost(10, S("X"));
        }
        m_header = Record(S("FEORD"));
        m_line = Record(S("FEORDR"));
    }

    void TearDown() override
    {
        for (QWidget *window : m_main.findChildren<TAlgChldVen *>())
            delete window;
        Settle();
        CycleTest::TearDown();
    }

    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The first record of the table as a list, item N field N.
    QStringList Record(const QString &name)
    {
        auto table = Open(name);
        table->SetIndexNr(1);
        table->First();
        QStringList record{QString()};
        for (int n = 1; n <= table->FieldCount(); ++n)
            record << table->GetFieldPadded(n);
        return record;
    }

    // The stored characteristics of the line: "number:code=value/origin".
    QStringList StoredCharacteristics()
    {
        QStringList rows;
        auto table = Open(S("FEORDS"));
        table->SetIndexNr(1);
        for (table->First(); !table->Eof(); table->Next()) {
            if (!table->GetFieldText(1).trimmed().isEmpty())
                rows << table->GetFieldText(2).trimmed() + S(":") + table->GetFieldText(3).trimmed() + S("=") +
                            table->GetFieldText(4).trimmed() + S("/") + table->GetFieldText(5).trimmed();
        }
        return rows;
    }

    template <class Grid>
    static bool Type(Grid &grid, int column, int row, const QString &text)
    {
        grid.CurrentColumn = column;
        grid.CurrentRow = row;
        grid.SetCell(column, row, text);
        grid.Modified = true;
        int nextColumn = column;
        int nextRow = row;
        return grid.CellExit(column, row, 2, nextColumn, nextRow);
    }

    // The save with "Bent U Akkoord met deze Gegevens ?" answered "Ja".
    void SaveConfirmed(TFEOrdsTbl &grid)
    {
        grid.CurrentColumn = TFEOrdsTbl::kNumberColumn;
        m_interaction->Get().AddAnswers({kChoiceFirst});
        grid.Save(1);
        EXPECT_EQ(m_interaction->Get().RemainingAnswers(), 0);
    }

    TFEOrdsTbl &OpenCharacteristics()
    {
        m_window = OpenFeLineCharacteristics(&m_main, &m_main, m_line, 0, 0,
                                             [this](QWidget *, const TStrList &values, int mode) {
                                                 m_returned.clear();
                                                 for (int i = 0; i < values.Count(); ++i)
                                                     m_returned << values.Get(i);
                                                 m_returnedMode = mode;
                                             });
        EXPECT_NE(m_window, nullptr);
        return *static_cast<TFEOrdsTbl *>(m_window->Werker);
    }

    QMdiArea m_main;
    QStringList m_header;
    QStringList m_line;
    TAlgChldVen *m_window = nullptr;
    QStringList m_returned;
    int m_returnedMode = -1;
};

TEST_F(ReceivedLineWindowsTest, TheCharacteristicsShowTheProductsOwnAndASaveStoresOnlyRowsWithAValue)
{
    ASSERT_EQ(StoredCharacteristics(), (QStringList{S("1:S20=007/F")}));
    TFEOrdsTbl &grid = OpenCharacteristics();
    EXPECT_EQ(TrimRightSpaces(grid.HeaderText(0)), S("Product Code: 123 Roos rood"));
    EXPECT_EQ(grid.HeaderText(1), S("Registratiecode: REG1      "));
    QStringList shown;
    for (int row = 1; row <= 5; ++row)
        shown << grid.GetCell(TFEOrdsTbl::kCodeColumn, row).trimmed() + S("=") +
                     grid.GetCell(TFEOrdsTbl::kValueColumn, row).trimmed() + S(":") +
                     grid.GetCell(TFEOrdsTbl::kDescriptionColumn, row).trimmed();
    EXPECT_EQ(shown, (QStringList{S("S20=007:Lengte"), S("S98=X:Kwaliteit"), S("K01=:Kenmerk 1"), S("K02=:"),
                                  S("P01=:")}));
    EXPECT_EQ(grid.CurrentColumn, TFEOrdsTbl::kValueColumn);

    grid.Modified = true;
    SaveConfirmed(grid);
    EXPECT_EQ(m_interaction->Get().UnansweredQuestions(), 0);
    EXPECT_EQ(m_returnedMode, 1);
    EXPECT_EQ(m_returned.value(24), S(" 2"));
    EXPECT_EQ(StoredCharacteristics(), (QStringList{S("1:S20=007/F"), S("2:S98=X/G")}))
        << "the K01 row without a value is not stored";
}

TEST_F(ReceivedLineWindowsTest, CodeAndValueRulesOfTheCharacteristics)
{
    TFEOrdsTbl &grid = OpenCharacteristics();
    // A code whose values do not hold the row's value empties it.
    ASSERT_TRUE(Type(grid, TFEOrdsTbl::kCodeColumn, 1, S("S05")));
    EXPECT_EQ(grid.GetCell(TFEOrdsTbl::kValueColumn, 1).trimmed(), QString());
    EXPECT_EQ(grid.GetCell(TFEOrdsTbl::kOriginColumn, 1).trimmed(), S("G"));
    EXPECT_EQ(grid.GetCell(TFEOrdsTbl::kDescriptionColumn, 1).trimmed(), S("Rijpheid"));
    EXPECT_FALSE(Type(grid, TFEOrdsTbl::kCodeColumn, 1, S("XYZ"))) << "no such characteristic";
    // Back to S20: a typed 5 is the code list's "005"; 6 is no value of it.
    ASSERT_TRUE(Type(grid, TFEOrdsTbl::kCodeColumn, 1, S("S20")));
    EXPECT_FALSE(Type(grid, TFEOrdsTbl::kValueColumn, 1, S("6")));
    ASSERT_TRUE(Type(grid, TFEOrdsTbl::kValueColumn, 1, S("5")));
    EXPECT_EQ(grid.GetCell(TFEOrdsTbl::kValueColumn, 1).trimmed(), S("005"));
    SaveConfirmed(grid);
    EXPECT_EQ(StoredCharacteristics(), (QStringList{S("1:S20=005/G"), S("2:S98=X/G")}));
}

TEST_F(ReceivedLineWindowsTest, EmptyingTheCodeOfAStoredRowRemovesItAndLowersTheCount)
{
    {
        TFEOrdsTbl &grid = OpenCharacteristics();
        grid.Modified = true;
        SaveConfirmed(grid);
        ASSERT_EQ(m_returned.value(24), S(" 2"));
    }
    Settle();
    TFEOrdsTbl &grid = OpenCharacteristics();
    ASSERT_TRUE(Type(grid, TFEOrdsTbl::kCodeColumn, 1, QString()));
    SaveConfirmed(grid);
    EXPECT_EQ(m_returned.value(24), S(" 1"));
    EXPECT_EQ(StoredCharacteristics(), QStringList{S("2:S98=X/G")});
}

TEST_F(ReceivedLineWindowsTest, ThePartiesShowNineSlotsAndTheLinesReferencesBelowThem)
{
    TAlgChldVen *window = OpenFeLineContacts(&m_main, &m_main, m_header, m_line, 0, 0);
    ASSERT_NE(window, nullptr);
    auto &grid = *static_cast<TFEOrdrcTbl *>(window->Werker);
    EXPECT_EQ(grid.KindWord(), 1);
    QStringList rows;
    for (int row = 1; row <= 11; ++row)
        rows << (grid.GetCell(TFEOrdrcTbl::kRoleColumn, row).trimmed() + S("|") +
                 grid.GetCell(TFEOrdrcTbl::kGlnColumn, row).trimmed() + S("|") +
                 grid.GetCell(TFEOrdrcTbl::kNameColumn, row).trimmed());
    EXPECT_EQ(rows, (QStringList{S("Koper|8711111000001|Bloemenhandel Jansen"), S("Afleveradres||"),
                                 S("Verkoper|8712345000008|Kwekerij De Test"), S("Verkoopagent||"),
                                 S("Controleur||"), S("Overslagloc.||"), S("Plantconnect||"), S("Kweker||"),
                                 S("Eindklant||"), S("||"), S("||")}));
    EXPECT_EQ(grid.GetCell(3, 1).trimmed(), S("Piet Jansen")) << "the buyer's first contact";
    // The item identification was made last and shows first.
    EXPECT_EQ(grid.GetCell(14, 10).trimmed(), S("Artikelnummer GS1"));
    EXPECT_EQ(grid.GetCell(15, 10).trimmed(), S("ART-9"));
    EXPECT_EQ(grid.GetCell(14, 11).trimmed(), S("Ordernummer koper"));
    EXPECT_EQ(grid.GetCell(15, 11).trimmed(), S("PO-4711"));
    EXPECT_EQ(grid.GetCell(16, 11).trimmed(), S("2"));
    for (int column = 0; column < grid.ShownColumns; ++column)
        EXPECT_FALSE(grid.ColumnEditable(column)) << column;
}

TEST_F(ReceivedLineWindowsTest, ThePartiesOfAnAnsweredOrderOpenWithNothingToSave)
{
    m_header[30] = S("J");
    TAlgChldVen *window = OpenFeLineContacts(&m_main, &m_main, m_header, m_line, 0, 0);
    ASSERT_NE(window, nullptr);
    auto &grid = *static_cast<TFEOrdrcTbl *>(window->Werker);
    EXPECT_EQ(grid.KindWord(), 0);
    EXPECT_FALSE(grid.MaySave);
}

TEST_F(ReceivedLineWindowsTest, TheDeliveryRequirementsAreShownWithTheirDescriptions)
{
    TAlgChldVen *window = OpenFeLineRequirements(&m_main, &m_main, m_header, m_line, 0, 0);
    ASSERT_NE(window, nullptr);
    auto &grid = *static_cast<TFEOrdlTbl *>(window->Werker);
    EXPECT_EQ(TrimRightSpaces(grid.HeaderText(0)), S("Product Code: 100 Roos rood"));
    EXPECT_EQ(grid.GetCell(TFEOrdlTbl::kCodeColumn, 1).trimmed(), S("011"));
    EXPECT_EQ(grid.GetCell(TFEOrdlTbl::kDescriptionColumn, 1).trimmed(), S("Snelle levering"));
    EXPECT_EQ(grid.GetCell(TFEOrdlTbl::kValueColumn, 1).trimmed(), S("Snel"));
    EXPECT_EQ(grid.GetCell(TFEOrdlTbl::kTextColumn, 1).trimmed(), S("Voor 9 uur"));
    ASSERT_NE(grid.SaveButton(), nullptr);
    EXPECT_TRUE(grid.SaveButton()->isHidden());
}

}  // namespace
