// "Postbus controleren" offscreen against a dovecot POP3 server of the
// test's own.

#include "apps/plonixedi/tests/plonixedi_test_support.h"
#include "apps/plonixedi/ui/postbus_controleren.h"
#include "testing/required_tool.h"

#include <QHeaderView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace plonix::edimail;
using namespace plonix::edimail::testing;

namespace {

QByteArray Message(int n, const char *priority)
{
    return "From: Veiling <edi@veiling.nl>\r\nTo: edi@kweker.nl\r\nSubject: Bericht " + QByteArray::number(n) +
           "\r\nDate: Tue, 03 Feb 2026 10:15:00 +0100\r\nX-Priority: " + priority + "\r\n\r\nInhoud\r\n";
}

class PostbusControlerenTest : public SettingsDatabaseFixture {
protected:
    // Account ACC1 on the test's POP3 server, user "kweker".
    void StoreAccountOn(const DovecotServer &pop)
    {
        TAccount account;
        account.INST_CODE = QStringLiteral("ACC1");
        account.INST_ORDER = 1;
        account.INST_POP_SERVER = pop.Address();
        account.INST_POP_USERNAME = QStringLiteral("kweker");
        account.INST_POP_PASSWORD = QStringLiteral("geheim");
        StoreAccount(Tx(), account);
    }
};

TEST_F(PostbusControlerenTest, ListsMarksWithSpaceAndDeletesTheMarkedOnes)
{
    DovecotServer pop;
    PLONIX_REQUIRE_TOOL(pop.Start(62, QStringLiteral("kweker"), QStringLiteral("geheim")),
                        "dovecot-pop3d: " + pop.StartError());
    const char *priorities[] = {"1", "3", "3", "5", "3"};
    for (int n = 1; n <= 5; ++n)
        pop.Deliver(Message(n, priorities[n - 1]));
    StoreAccountOn(pop);

    TfrmPostbusControleren window(Tx());
    window.show();
    // Without a chosen account every action is off.
    EXPECT_FALSE(window.aConnect->isEnabled());
    window.Accounts()->setCurrentIndex(1);
    emit window.Accounts()->activated(1);
    ASSERT_TRUE(window.aConnect->isEnabled());
    window.aConnect->trigger();
    ASSERT_EQ(window.Grid()->rowCount(), 5) << window.PanelText(1).toStdString();
    EXPECT_EQ(window.PanelText(1), QStringLiteral("Verbonden"));
    EXPECT_EQ(window.PanelText(2), QStringLiteral("5"));
    EXPECT_EQ(window.Grid()->item(0, 2)->text(), QStringLiteral("Veiling <edi@veiling.nl>"));
    EXPECT_EQ(window.Grid()->item(0, 3)->text(), QStringLiteral("03-02-2026"));

    // The arrow of the highest priority is drawn in red; normal has none.
    const QImage grid = window.Grid()->viewport()->grab().toImage();
    const auto redIn = [&grid, &window](int row) {
        const QRect cell = window.Grid()->visualRect(window.Grid()->model()->index(row, 5));
        int red = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                red += grid.pixelColor(x * grid.width() / window.Grid()->viewport()->width(),
                                       y * grid.height() / window.Grid()->viewport()->height()) == QColor(255, 0, 0);
        return red;
    };
    EXPECT_GT(redIn(0), 3);
    EXPECT_EQ(redIn(1), 0);

    // Space marks rows 2 and 4; nothing leaves the list until the delete.
    window.Grid()->setFocus();
    window.Grid()->setCurrentCell(1, 1);
    QTest::keyClick(window.Grid(), Qt::Key_Space);
    window.Grid()->setCurrentCell(3, 1);
    QTest::keyClick(window.Grid(), Qt::Key_Space);
    EXPECT_EQ(pop.Count(), 5);
    window.aDelete->trigger();
    ASSERT_EQ(window.Grid()->rowCount(), 3);
    EXPECT_EQ(pop.Count(), 3);
    QStringList subjects;
    for (int row = 0; row < 3; ++row)
        subjects << window.Grid()->item(row, 1)->text();
    EXPECT_EQ(subjects, (QStringList{QStringLiteral("Bericht 1"), QStringLiteral("Bericht 3"), QStringLiteral("Bericht 5")}));
    EXPECT_EQ(window.PanelText(2), QStringLiteral("3"));
    window.aDisconnect->trigger();
    EXPECT_EQ(window.PanelText(1), QStringLiteral("Niet verbonden"));
    EXPECT_EQ(pop.Count(), 3);
}

// The listing was one blocking call on the window thread (the window froze
// for up to 20 s per answer), panel 1 never showed "Bericht n van m", and a
// click on a column title sorted nothing.
TEST_F(PostbusControlerenTest, ListsOffTheWindowThreadWithItsCountAndSortsByATitleClick)
{
    DovecotServer pop;
    PLONIX_REQUIRE_TOOL(pop.Start(32, QStringLiteral("kweker"), QStringLiteral("geheim")),
                        "dovecot-pop3d: " + pop.StartError());
    const int count = 40;
    for (int n = 1; n <= count; ++n) {
        // Subjects in another order than the server's: "Bericht 40" sorts
        // first by its letter.
        const QByteArray letter(1, char('a' + (count - n) % 26));
        pop.Deliver("From: Veiling <edi@veiling.nl>\r\nSubject: " + letter + " Bericht " + QByteArray::number(n) +
                    "\r\nDate: Tue, 03 Feb 2026 10:15:00 +0100\r\n\r\n" + QByteArray(n * 10, 'x') + "\r\n");
    }
    StoreAccountOn(pop);

    TfrmPostbusControleren window(Tx());
    window.show();
    window.Accounts()->setCurrentIndex(1);
    emit window.Accounts()->activated(1);
    // A timer of the window thread: it only fires while that thread is free.
    QStringList seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { seen << window.PanelText(1); });
    watch.start(0);
    window.aConnect->trigger();
    watch.stop();
    ASSERT_EQ(window.Grid()->rowCount(), count) << window.PanelText(1).toStdString();
    EXPECT_EQ(window.PanelText(1), QStringLiteral("Verbonden"));
    QStringList counts;
    for (const QString &text : seen)
        if (text.startsWith(QStringLiteral("Bericht ")))
            counts << text;
    ASSERT_FALSE(counts.isEmpty()) << "the window thread never ran during the listing";
    for (const QString &text : counts)
        EXPECT_TRUE(text.endsWith(QStringLiteral(" van %1").arg(count))) << text.toStdString();

    // A click on "Onderwerp" sorts by subject; the size column by number.
    const auto clickTitle = [&window](int column) {
        QHeaderView *header = window.Grid()->horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    clickTitle(1);
    EXPECT_EQ(window.Grid()->item(0, 1)->text(), QStringLiteral("a Bericht 14")) << window.Grid()->item(0, 1)->text().toStdString();
    EXPECT_EQ(window.Grid()->item(1, 1)->text(), QStringLiteral("a Bericht 40"));
    clickTitle(4);
    const auto sizeOf = [&window](int row) { return window.Grid()->item(row, 4)->text().remove(u'.').toLongLong(); };
    for (int row = 1; row < count; ++row)
        EXPECT_LE(sizeOf(row - 1), sizeOf(row)) << row;
    const bool ascending = sizeOf(0) < sizeOf(count - 1);
    EXPECT_TRUE(ascending);

    // A mark on a sorted row marks that row's message: the largest goes.
    window.Grid()->setFocus();
    window.Grid()->setCurrentCell(count - 1, 1);
    const QString largest = window.Grid()->item(count - 1, 1)->text();
    EXPECT_EQ(largest, QStringLiteral("a Bericht 40"));
    QTest::keyClick(window.Grid(), Qt::Key_Space);
    window.aDelete->trigger();
    ASSERT_EQ(window.Grid()->rowCount(), count - 1);
    EXPECT_EQ(pop.Count(), count - 1);
    for (int row = 0; row < count - 1; ++row)
        EXPECT_NE(window.Grid()->item(row, 1)->text(), largest);
}

}  // namespace
