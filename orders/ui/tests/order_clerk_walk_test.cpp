// A new order as a clerk makes it, with real keys on the offscreen
// platform: the order header tells which required field is still empty when
// Bewaar or Regels stops on it, the lines window opens with Alt+R, a price
// typed with a decimal comma is stored as that price, and after the lines
// window closes the keys are back in the header, where Esc closes it.

#include "orders/ui/tests/window_test_support.h"

#include "orders/ui/order_header_window.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace lf = order_line_fields;

namespace {

class OrderClerkWalkTest : public order_window_test::WindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDataDirectory(true));
        OrderWindowHooks() = TOrderWindowHooks();
        BindOrderLinesWindow();
        Add(u"INSTEL"_s, {});
        Add(u"PAKKET"_s, {});
        Add(u"BEDRF"_s, { { 1, u"001"_s }, { 2, u"Kwekerij De Tuin"_s }, { 10, u"    41"_s }, { 14, u"EUR"_s } });
        Add(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s }, { 21, u"J"_s } });
        Add(u"KEUZE"_s, { { 1, u"VERKWZFH"_s }, { 2, u"KLK"_s }, { 3, u"Klok"_s } });
        Add(u"KEUZE"_s, { { 1, u"KARTYPE "_s }, { 2, u"001"_s }, { 3, u"Stapelwagen"_s } });
        // A buyer without a standard sales method or cart type.
        Add(u"RELATIE"_s, { { 1, u"   100"_s }, { 2, u"JANSEN"_s }, { 3, u"Jansen Bloemen"_s },
                              { 17, u"FH    N"_s }, { 20, u"  1234"_s } });
        m_main.resize(1400, 900);
        m_main.show();
    }
    void TearDown() override
    {
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *lines = dynamic_cast<TAlgTbl *>(window->Werker)) {
                    lines->Modified = false;
                }
                if (auto *header = dynamic_cast<TAlgMut *>(window->Werker)) {
                    header->Model().SetModified(false);
                }
            }
        }
        m_main.closeAllSubWindows();
        Settle();
        OrderWindowHooks() = TOrderWindowHooks();
        TOrdrTbl::OrderLinesStoreHook() = {};
        CloseDataDirectory();
    }
    TOrdkMut *OpenHeader()
    {
        m_window = OpenWorkerWindow<TOrdkMut>(&m_main, &m_main, 0, 0, TableIdORDER, 0, u"Aanvoerbrieven"_s,
                                              QStringList { QString() }, quint16(3), TOnChosen());
        Settle();
        return m_window ? static_cast<TOrdkMut *>(m_window->Werker) : nullptr;
    }
    static void Type(TOrdkMut &header, const QString &text, Qt::Key key = Qt::Key_Return)
    {
        ASSERT_NE(header.ActiveEditor(), nullptr);
        header.ActiveEditor()->selectAll();
        if (!text.isEmpty()) {
            QTest::keyClicks(header.ActiveEditor(), text);
        }
        QTest::keyClick(header.ActiveEditor(), key);
        Settle();
    }
    // Up or down from field to field until the cursor stands on `field`.
    static void EnterTo(TOrdkMut &header, int field)
    {
        for (int step = 0; step < 40 && header.CurrentField() != field; ++step) {
            const bool up = header.Model().PositionOf(field) < header.Model().PositionOf(header.CurrentField());
            QTest::keyClick(header.ActiveEditor(), up ? Qt::Key_Up : Qt::Key_Down);
            Settle();
        }
        ASSERT_EQ(header.CurrentField(), field);
    }
    QPushButton *Button(QWidget *window, const QString &caption)
    {
        for (QPushButton *button : window->findChildren<QPushButton *>()) {
            if (button->text().remove(u'&') == caption) {
                return button;
            }
        }
        return nullptr;
    }
    TOrdrTbl *LinesWindow()
    {
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *lines = dynamic_cast<TOrdrTbl *>(window->Werker); lines != nullptr && window->isVisible()) {
                    return lines;
                }
            }
        }
        return nullptr;
    }
    // Alt+R: the button's mnemonic clicks it once its press has shown.
    static void AltR(TOrdkMut &header)
    {
        QTest::keyClick(header.ActiveEditor(), Qt::Key_R, Qt::AltModifier);
        QTest::qWait(250);
        Settle();
    }
    TScriptedInteraction &Shown() { return m_interaction->Get(); }

    QPointer<TAlgChldVen> m_window;
};

TEST_F(OrderClerkWalkTest, ANewOrderSaysWhichRequiredFieldIsEmptyAndPutsTheCursorThere)
{
    TOrdkMut *header = OpenHeader();
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->CurrentField(), 2);
    Type(*header, QString()); // a new order
    ASSERT_EQ(header->CurrentField(), 3);
    Type(*header, QString()); // no template
    ASSERT_NO_FATAL_FAILURE(EnterTo(*header, 4));
    Type(*header, u"100"_s);
    ASSERT_TRUE(header->GetFieldText(14).trimmed().isEmpty());
    ASSERT_TRUE(header->GetFieldText(35).trimmed().isEmpty());
    const QString salesMethod = u"Het veld \"Verkoopwijze\" moet ingevuld worden."_s;
    const QString cartType = u"Het veld \"Karsoort\" moet ingevuld worden."_s;

    // Alt+R (Regels), the "Bewaar" button and Ctrl+S: each names the sales
    // method and puts the cursor in it; nothing is stored, no lines open.
    struct Way {
        const char *name;
        std::function<void()> go;
    };
    const Way ways[] = {
        { "Alt+R", [&] { AltR(*header); } },
        { "Bewaar", [&] { QTest::mouseClick(Button(m_window, u"Bewaar"_s), Qt::LeftButton); } },
        { "Ctrl+S", [&] { QTest::keyClick(header->ActiveEditor(), Qt::Key_S, Qt::ControlModifier); } },
        { "Regels", [&] { QTest::mouseClick(Button(m_window, u"Regels"_s), Qt::LeftButton); } },
    };
    for (const Way &way : ways) {
        ASSERT_NO_FATAL_FAILURE(EnterTo(*header, 13));
        Shown().Clear();
        way.go();
        Settle();
        EXPECT_EQ(header->CurrentField(), 14) << way.name;
        EXPECT_TRUE(Shown().MessageTexts().contains(salesMethod))
            << way.name << ": " << Shown().MessageTexts().join(u" | "_s).toStdString();
        EXPECT_EQ(LinesWindow(), nullptr) << way.name;
    }
    // With the sales method filled, the cart type is next.
    Type(*header, u"KLK"_s);
    Shown().Clear();
    AltR(*header);
    EXPECT_EQ(header->CurrentField(), 35);
    EXPECT_TRUE(Shown().MessageTexts().contains(cartType)) << Shown().MessageTexts().join(u" | "_s).toStdString();
    EXPECT_EQ(LinesWindow(), nullptr);

    // Complete: Alt+R opens the lines window.
    ASSERT_NE(header->ActiveEditor(), nullptr);
    QTest::keyClicks(header->ActiveEditor(), u"001"_s);
    Shown().Clear();
    AltR(*header);
    TOrdrTbl *lines = LinesWindow();
    ASSERT_NE(lines, nullptr) << Shown().MessageTexts().join(u" | "_s).toStdString();

    // Esc in the unchanged lines window closes it; the keys are back in the
    // header, and Esc there (a stored order: the window empties, then
    // closes) closes the header too.
    QPointer<TAlgChldVen> linesWindow = lines->Venster.data();
    ASSERT_NE(lines->ActiveEditor(), nullptr);
    QTest::keyClick(lines->ActiveEditor(), Qt::Key_Escape);
    Settle();
    ASSERT_FALSE(linesWindow && linesWindow->isVisible());
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus, header->ActiveEditor()) << focus->metaObject()->className();
    for (int i = 0; i < 3 && m_window && m_window->isVisible(); ++i) {
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key_Escape);
        Settle();
    }
    EXPECT_FALSE(m_window && m_window->isVisible());
}

// The day's main path on a stored order of a mediation sale, every step a
// key: the order number and Enter open the order, Alt+R its lines; a number
// of packages and a price typed the Dutch way go into two lines, "Bewaar"
// stores them; the keys are back in the header, and Esc closes it.
TEST_F(OrderClerkWalkTest, AStoredOrderIsOpenedChangedInItsLinesAndClosedWithKeysOnly)
{
    Add(u"KEUZE"_s, { { 1, u"VERKWZFH"_s }, { 2, u"BB "_s }, { 3, u"Bemiddeling"_s } });
    Add(u"FUST"_s, { { 1, u" 575"_s }, { 2, u"Emmer"_s }, { 10, u"J"_s } });
    Add(u"ORDER"_s, { { 1, u"001"_s }, { 2, u"     7"_s }, { 4, u"   100"_s }, { 8, u"  1234"_s },
                      { 13, u"FH    N"_s }, { 14, u"BB "_s }, { 17, u"15-12-26"_s }, { 18, u"15-12-26"_s },
                      { 19, u"15-12-26"_s }, { 20, u"20261215"_s }, { 21, u"20261215"_s }, { 22, u"20261215"_s },
                      { 35, u"001"_s }, { 39, u"N"_s } });
    const auto number = [](int value, int width) { return QString::number(value).rightJustified(width, u' '); };
    for (int line = 1; line <= 3; ++line) {
        Add(u"ORDREG"_s, { { 1, u"001     7"_s }, { 2, number(7, 6) }, { 3, number(line, 3) }, { 4, number(line, 3) },
                           { 9, u"Roos %1"_s.arg(line) }, { 26, u"P"_s }, { 41, u"L"_s }, { 11, number(10, 4) },
                           { 12, number(line, 7) }, { 13, number(10 * line, 8) }, { lf::kPackaging, u" 575"_s },
                           { lf::kVbnProductGroup, u"10101"_s }, { lf::kPackagesPerLayer, u" 5"_s },
                           { lf::kLayersPerCart, u" 4"_s }, { lf::kFirstCart, number(line, 4) },
                           { lf::kQuality, u"A1"_s },
                           { lf::kUnitPrice, u"   1.000"_s }, { lf::kLargeLot, u"N"_s } });
    }
    TOrdkMut *header = OpenHeader();
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->CurrentField(), 2);
    Type(*header, u"7"_s);
    ASSERT_EQ(header->GetFieldText(4), u"   100"_s) << Shown().MessageTexts().join(u" | "_s).toStdString();
    AltR(*header);
    TOrdrTbl *lines = LinesWindow();
    ASSERT_NE(lines, nullptr) << Shown().MessageTexts().join(u" | "_s).toStdString();
    ASSERT_GE(lines->ColumnOf(lf::kUnitPrice), 0);

    // To a cell with the arrow keys, as the clerk goes.
    const auto goTo = [&](int field, int row) {
        for (int step = 0; step < 80 && lines->CurrentRow != row; ++step) {
            QTest::keyClick(lines->ActiveEditor(), lines->CurrentRow < row ? Qt::Key_Down : Qt::Key_Up);
            Settle();
        }
        const int column = lines->ColumnOf(field);
        for (int step = 0; step < 80 && lines->CurrentColumn != column; ++step) {
            QTest::keyClick(lines->ActiveEditor(), lines->CurrentColumn < column ? Qt::Key_Right : Qt::Key_Left);
            Settle();
        }
        ASSERT_EQ(lines->CurrentRow, row);
        ASSERT_EQ(lines->CurrentColumn, column);
    };
    const auto type = [&](const QString &text) {
        lines->ActiveEditor()->selectAll();
        QTest::keyClicks(lines->ActiveEditor(), text);
        QTest::keyClick(lines->ActiveEditor(), Qt::Key_Return);
        Settle();
    };
    ASSERT_NO_FATAL_FAILURE(goTo(lf::kPackages, 2));
    type(u"4"_s);
    ASSERT_NO_FATAL_FAILURE(goTo(lf::kUnitPrice, 1));
    type(u"0,45"_s);
    QPointer<TAlgChldVen> linesWindow = lines->Venster.data();
    QTest::mouseClick(Button(linesWindow, u"Bewaar"_s), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(linesWindow && linesWindow->isVisible()) << [&] {
        QStringList all;
        for (const TShownItem &item : Shown().Shown()) {
            all << item.text + u" "_s + item.details.join(u" / "_s) + item.question.question;
        }
        return all.join(u" | "_s).toStdString();
    }();

    auto stored = plonix::testing::OpenDataTable(u"ORDREG"_s);
    stored->SetIndexNr(1);
    const auto field = [&](int line, int f) {
        const QString key[2] = { u"001     7"_s, number(line, 3) };
        return stored->FindKeyFields(key, TKeyFields { 2, 1, 3 }) ? stored->GetFieldPadded(f) : u"<none>"_s;
    };
    EXPECT_EQ(field(1, lf::kUnitPrice), u"   0.450"_s);
    EXPECT_EQ(field(2, lf::kPackages), u"      4"_s);
    EXPECT_EQ(field(2, lf::kTotalUnits), u"      40"_s);
    EXPECT_EQ(field(3, lf::kUnitPrice), u"   1.000"_s);

    // Back in the header with the keys; Esc (twice: the first empties the
    // window) closes it.
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus, header->ActiveEditor()) << focus->metaObject()->className();
    for (int i = 0; i < 3 && m_window && m_window->isVisible(); ++i) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        Settle();
    }
    EXPECT_FALSE(m_window && m_window->isVisible());
}

}  // namespace
