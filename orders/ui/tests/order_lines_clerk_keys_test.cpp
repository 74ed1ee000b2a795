// The order lines window driven with real keys, the way a clerk types: a
// price with a decimal comma is the price she meant, a text that is no
// number is refused with a message, and what the grid shows is Dutch.

#include "orders/ui/tests/window_test_support.h"

#include "orders/ui/order_lines_actions_binding.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/edit_controls.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace lf = order_line_fields;

namespace {

class OrderLinesClerkKeysTest : public order_window_test::OrderLinesWindowFixture {
protected:
    // The editor on the cell of field `field` in row `row`.
    static MutItem *EditCell(TOrdrTbl &lines, int field, int row)
    {
        lines.LeaveCell();
        lines.CurrentColumn = lines.ColumnOf(field);
        lines.CurrentRow = row;
        lines.EnterCell();
        Settle();
        return lines.ActiveEditor();
    }
    // The raw text of ORDREG field `field` of line `line` of order 7.
    static QString StoredField(int line, int field)
    {
        auto table = plonix::testing::OpenDataTable(u"ORDREG"_s);
        table->SetIndexNr(1);
        const QString key[2] = { u"001     7"_s, Number(line, 3) };
        if (!table->FindKeyFields(key, TKeyFields { 2, 1, 3 })) {
            return u"<none>"_s;
        }
        return table->GetFieldPadded(field);
    }
};

struct PriceCase {
    const char *typed;
    const char *stored; // ORPPS, 8 wide, 3 decimals
    const char *shown;  // the grid cell on screen
};

TEST_F(OrderLinesClerkKeysTest, APriceTypedWithEitherSeparatorIsStoredAsThatPrice)
{
    const PriceCase cases[] = {
        { "0,45", "   0.450", "0,450" },
        { "0.45", "   0.450", "0,450" },
        { "12,5", "  12.500", "12,500" },
        { ",75", "   0.750", "0,750" },
    };
    InstallOrderLinesStore();
    // A mediation sale: its lines carry a price.
    m_header[order_fields::kSalesMethod] = u"BB "_s;
    for (const PriceCase &c : cases) {
        QPointer<TAlgChldVen> window;
        TOrdrTbl *lines = Open(window);
        ASSERT_NE(lines, nullptr);
        CompleteLines(*lines);
        for (int row = 2; row <= 3; ++row) {
            lines->SetCell(lines->ColumnOf(lf::kUnitPrice), row, u"   1.000"_s);
        }
        MutItem *editor = EditCell(*lines, lf::kUnitPrice, 1);
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        EXPECT_EQ(editor->text(), QString::fromLatin1(c.typed)) << c.typed;
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
        // The cell keeps the stored form; the screen shows the comma.
        EXPECT_EQ(lines->GetCell(lines->ColumnOf(lf::kUnitPrice), 1), QString::fromLatin1(c.stored)) << c.typed;
        // Back in the cell, the editor shows what the screen shows.
        editor = EditCell(*lines, lf::kUnitPrice, 1);
        EXPECT_EQ(editor->text(), QString::fromLatin1(c.shown)) << c.typed;
        QPushButton *save = nullptr;
        for (QPushButton *button : window->findChildren<QPushButton *>()) {
            if (button->text().remove(u'&') == u"Bewaar"_s) {
                save = button;
            }
        }
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(save, Qt::LeftButton);
        Settle();
        // The lines window's save asks nothing: Bewaar stores.
        EXPECT_TRUE(m_interaction->Get().ShownOf(TShownItem::What::Question).empty()) << c.typed;
        EXPECT_EQ(StoredField(1, lf::kUnitPrice), QString::fromLatin1(c.stored))
            << c.typed << ": " << [&] {
                   QStringList all;
                   for (const TShownItem &item : m_interaction->Get().Shown()) {
                       all << item.text + u" "_s + item.details.join(u" / "_s);
                   }
                   return all.join(u" | "_s).toStdString();
               }();
        if (window) {
            lines->Modified = false;
            window->close();
            Settle();
        }
        m_interaction->Get().Clear();
    }
}

TEST_F(OrderLinesClerkKeysTest, APriceThatIsNoNumberIsRefusedWithAMessage)
{
    m_header[order_fields::kSalesMethod] = u"BB "_s;
    QPointer<TAlgChldVen> window;
    TOrdrTbl *lines = Open(window);
    ASSERT_NE(lines, nullptr);
    MutItem *editor = EditCell(*lines, lf::kUnitPrice, 1);
    ASSERT_NE(editor, nullptr);
    for (const char *typed : { "0,4,5", "1.2,5", "4-5" }) {
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromLatin1(typed));
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
        EXPECT_EQ(lines->ColumnField.Get(lines->CurrentColumn), lf::kUnitPrice) << typed;
        EXPECT_EQ(lines->CurrentRow, 1) << typed;
        const QStringList shown = m_interaction->Get().MessageTexts();
        ASSERT_FALSE(shown.isEmpty()) << typed;
        EXPECT_EQ(shown.last(), u"\""_s + QString::fromLatin1(typed) + u"\" is geen getal (bijvoorbeeld 0,45)."_s);
        editor = lines->ActiveEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->hasFocus()) << typed;
    }
    EXPECT_EQ(StoredField(1, lf::kUnitPrice), u"        "_s);
}

}  // namespace
