// The central-mailbox window offscreen: the folder checks when it is shown,
// the orders of the date range, "Verzenden" of the selected orders and
// "Ontvangen" of the received files.

#include "core/general/date_functions.h"
#include "core/interaction.h"
#include "dataforms/grid_dataset.h"
#include "dataforms/ui/grid_view.h"
#include "logistics/ui/central_mailbox_window.h"
#include "windows/ui/tests/busy_window_watch.h"
#include "orders/tests/order_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <stdexcept>

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// Fixture for the window tests. It builds two existing folders, three orders spread around
// WorkingDate and the detail rows of one of them. The row counts, file numbers and order
// references expected further down all follow from what SetUp stores, so a change there moves
// them.
class CentralMailboxWindowTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        ASSERT_TRUE(m_folders.isValid());
        m_send = m_folders.filePath(u"uit"_s);
        m_receive = m_folders.filePath(u"in"_s);
        QDir().mkpath(m_send);
        QDir().mkpath(m_receive);
        // The folders go into the company record before a test shows a window, because FormShow
        // refuses to open on folders that are missing or not filled in.
        SetFolders(m_send, m_receive);
        auto instel = Open(u"INSTEL"_s);
        instel->First();
        if (instel->Eof()) {
            // With an empty table the handle is given up before the record is added; otherwise the
            // existing record is changed in place. Either way field 60 holds 3, right-aligned, and
            // the send test gets its first file number from it.
            instel.reset();
            Add(u"INSTEL"_s, { { 1, u"0"_s }, { 60, u"         3"_s } });
        } else {
            instel->SetFieldAndPost(60, u"         3"_s);
        }
        const QString today = DateToYmd(WorkingDate);
        // Dates decide what is listed: order 5 is of today, order 6 of 3 days ago and order 7 of
        // 30 days ago. The range the window opens with takes in the first two only.
        AddOrder(5, { { 20, today }, { 15, u"Vandaag"_s }, { 75, u"T1"_s } });
        AddOrder(6, { { 20, DateToYmd(WorkingDate - 3) }, { 15, u"Eerder"_s } });
        AddOrder(7, { { 20, DateToYmd(WorkingDate - 30) }, { 15, u"Te oud"_s } });
        AddLine(5, 1);
        AddLine(5, 2);
        const QString key = OrderKey(u"001"_s, u"5"_s);
        Add(u"ORDSORT"_s, { { 1, key }, { 2, u"     5"_s }, { 3, u"  1"_s }, { 4, u"S20"_s } });
        Add(u"KARBEL"_s, { { 1, key }, { 2, u"     5"_s }, { 4, u"  1"_s } });
    }
    void SetFolders(const QString &send, const QString &receive)
    {
        // Rewrites the first company record, so a test can change folders between two windows.
        // Field 17 is the folder to send from, 22 the one to receive in, and 45 the mailbox
        // address that appears in the window title.
        auto bedrf = Open(u"BEDRF"_s);
        bedrf->First();
        bedrf->Edit();
        bedrf->SetFieldText(17, send);
        bedrf->SetFieldText(22, receive);
        bedrf->SetFieldText(45, u"postbus@centraal.nl"_s);
        bedrf->Post();
    }
    TScriptedInteraction &Shown() { return m_interaction->Get(); }

    QTemporaryDir m_folders;
    QString m_send;
    QString m_receive;
};

TEST_F(CentralMailboxWindowTest, ShowChecksTheFoldersAndListsTheOrdersOfTheDates)
{
    {
        // Only the send folder is wrong here, so the message can only be about that one. Each
        // refused window lives in its own block and is gone before the folders change again.
        SetFolders(m_folders.filePath(u"bestaat-niet"_s), m_receive);
        TfrmCentralePostbus window;
        try {
            window.FormShow();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), "Geen of ongeldige map opgegeven voor te verzenden berichten");
        }
    }
    {
        // An empty receive folder is refused as well, with the send folder valid again.
        SetFolders(m_send, QString());
        TfrmCentralePostbus window;
        EXPECT_THROW(window.FormShow(), std::runtime_error);
    }
    SetFolders(m_send, m_receive);
    TfrmCentralePostbus window;
    ASSERT_NO_THROW(window.FormShow());
    EXPECT_EQ(window.windowTitle(), u"Centrale Postbus [postbus@centraal.nl]"_s);
    ASSERT_EQ(window.cdsOrders->rowCount(), 2);
    // The older order comes first: row 0 is order 6 and row 1 is order 5. The later tests count on
    // this when they pick rows.
    window.cdsOrders->SetCurrentRow(0);
    EXPECT_EQ(window.cdsOrders->FieldValue(u"OREF"_s).toString().trimmed(), u"Eerder"_s);
    // The focused order's lines, the sorting rows of its line, its carts.
    window.cdsOrders->SetCurrentRow(1);
    // Moving the current row refills the three detail sets at once; no reload is called in
    // between.
    EXPECT_EQ(window.cdsLines->rowCount(), 2);
    EXPECT_EQ(window.cdsSortings->rowCount(), 1);
    EXPECT_EQ(window.cdsSortings->FieldValue(u"OSSORT"_s).toString(), u"S20"_s);
    EXPECT_EQ(window.cdsCarts->rowCount(), 1);
    EXPECT_EQ(window.cdsLines->FieldIndex(u"ORPRDVBN"_s), -1); // not shown
    // Order 6 has no lines or carts, so these sets must become empty and not keep the rows of
    // order 5.
    window.cdsOrders->SetCurrentRow(0);
    EXPECT_EQ(window.cdsLines->rowCount(), 0);
    EXPECT_EQ(window.cdsCarts->rowCount(), 0);

    // Starting 40 days back takes in order 7, which is 30 days old, so after the reload the count
    // goes from two to three.
    window.edtDatumVA->setText(DateToText(10, WorkingDate - 40));
    window.Reload();
    EXPECT_EQ(window.cdsOrders->rowCount(), 3);
}

TEST_F(CentralMailboxWindowTest, SendTheSelectedOrdersAndReceiveThemBack)
{
    TfrmCentralePostbus window;
    ASSERT_NO_THROW(window.FormShow());
    ASSERT_EQ(window.cdsOrders->rowCount(), 2);
    // The second call adds to the selection and does not replace it, which the size of 2 below
    // confirms.
    window.grdMainView->SelectRow(0);
    window.grdMainView->SelectRow(1);
    ASSERT_EQ(window.SelectedOrderKeys().size(), 2);
    // One answer is queued for the question that sending asks. No answers left afterwards proves
    // that the question was put.
    Shown().AddAnswers({ kChoiceFirst });
    // The watch must exist before the action is triggered, because the busy window has come and
    // gone by the time trigger returns.
    TBusyWindowWatch watch;
    window.aExporteer->trigger();
    EXPECT_EQ(Shown().RemainingAnswers(), 0);
    const QStringList files = QDir(m_send).entryList(QDir::Files, QDir::Name);
    // Each order takes one number from the counter set in SetUp: the stored 3 names the first file
    // and 4 the second.
    EXPECT_EQ(files, (QStringList { u"QZTXMLORDER-0000000003.TXT"_s, u"QZTXMLORDER-0000000004.TXT"_s }));
    EXPECT_TRUE(Shown().MessageTexts().contains(u"De geselecteerde verkooporder(s) zijn klaargezet voor verzending."_s));
    // The busy window over this one, half a turn of the mill per order, and
    // gone before the message.
    ASSERT_EQ(watch.shown.size(), 1u);
    EXPECT_EQ(watch.shown[0].text, u"Bezig met klaarzetten voor verzending"_s);
    EXPECT_EQ(watch.shown[0].owner, &window);
    // Two orders at half a turn each make one whole frame.
    EXPECT_EQ(watch.shown[0].framesTurned, 1);
    EXPECT_TRUE(window.findChildren<TfrmBezigMet *>().isEmpty());

    // The mail program delivers the first one here (header lines removed).
    QFile sent(QDir(m_send).filePath(files.value(0)));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    const QByteArray bytes = sent.readAll();
    QFile received(QDir(m_receive).filePath(u"ontvangen.txt"_s));
    ASSERT_TRUE(received.open(QIODevice::WriteOnly));
    // Everything before the XML declaration is dropped, so the received file starts with the XML
    // itself.
    received.write(bytes.mid(bytes.indexOf("<?xml")));
    // Closing flushes the content to disk before the import reads it.
    received.close();
    // Clears what the sending showed, so the answers and messages checked next belong to the
    // import.
    Shown().Clear();
    Shown().AddAnswers({ kChoiceFirst });
    window.aImporteer->trigger();
    EXPECT_EQ(Shown().RemainingAnswers(), 0);
    // A processed file moves to the subfolder. That is also why the second import below finds
    // nothing.
    EXPECT_TRUE(QFile::exists(QDir(m_receive).filePath(u"Verwerkt/ontvangen.txt"_s)));
    // Stored as the company's next order, and listed.
    EXPECT_EQ(Row(u"ORDER"_s, { u"001"_s, u"    41"_s }, { 77, 15 }), u"6|Eerder"_s);
    EXPECT_EQ(window.cdsOrders->rowCount(), 3);

    // Nothing more to receive.
    Shown().Clear();
    window.aImporteer->trigger();
    EXPECT_TRUE(Shown().MessageTexts().contains(u"Er zijn geen verkooporder(s) ontvangen."_s));
}

// What the user reads: the dictionary's captions over the columns, the
// delivery date and time as a date, and buttons wide enough for their
// captions.
TEST_F(CentralMailboxWindowTest, TheGridsShowCaptionsDatesAndWholeButtons)
{
    {
        // The stamps are stored before the window is made, so its first load already reads them.
        auto lines = Open(u"ORDREG"_s);
        for (lines->First(); !lines->Eof(); lines->Next()) {
            lines->SetFieldAndPost(5, u"202612150630"_s);
        }
    }
    TfrmCentralePostbus window;
    ASSERT_NO_THROW(window.FormShow());
    // The window is really shown and its events handled, because the button check needs laid-out
    // widths and isVisible.
    window.show();
    QApplication::processEvents();
    const auto header = [](TGridDataSet *set, const char *field) {
        return set->headerData(set->FieldIndex(QString::fromUtf8(field)), Qt::Horizontal, Qt::DisplayRole).toString();
    };
    EXPECT_EQ(header(window.cdsOrders, "OBDRNR"), u"Bedrijf"_s);
    EXPECT_EQ(header(window.cdsOrders, "OID"), u"Order"_s);
    EXPECT_EQ(header(window.cdsLines, "ORIVDTM"), u"Aanvoer"_s);
    EXPECT_EQ(header(window.cdsCarts, "KBNR"), u"Kar nr"_s);
    EXPECT_EQ(header(window.cdsSortings, "OSSORT"), u"Kenmerk"_s);
    // A caption equal to the field name means that the column found no caption of its own. Every
    // column of the four sets is checked, not just the five named above.
    for (TGridDataSet *set : { window.cdsOrders, window.cdsLines, window.cdsCarts, window.cdsSortings }) {
        for (int c = 0; c < set->columnCount(); ++c) {
            const QString caption = set->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            const QString name = set->headerData(c, Qt::Horizontal, kFieldNameRole).toString();
            EXPECT_NE(caption, name) << set->Name.toStdString() << ": field name " << name.toStdString()
                                     << " as caption";
        }
    }
    window.cdsOrders->SetCurrentRow(1);
    ASSERT_EQ(window.cdsLines->rowCount(), 2);
    const int stamp = window.cdsLines->FieldIndex(u"ORIVDTM"_s);
    EXPECT_EQ(window.cdsLines->data(window.cdsLines->index(0, stamp), Qt::DisplayRole).toString(),
        u"15-12-2026 06:30"_s);

    int buttons = 0;
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || button->text().isEmpty()) {
            continue;
        }
        ++buttons;
        // The ampersand marks the shortcut key and takes no width of its own. The removal works on
        // the copy that text() returns, so the button keeps its caption.
        const int needed = button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&')));
        EXPECT_GE(button->width(), needed) << "\"" << button->text().toStdString() << "\" is cut";
    }
    // Keeps the loop from passing without having measured anything, for instance when no button is
    // visible.
    EXPECT_GE(buttons, 5);
}

TEST(StampDisplayText, StoredStampsAsDates)
{
    // Twelve digits show as date and time, eight as a date only, and all zeros as nothing. Text
    // that is no valid date comes back unchanged: 20261341 would be month 13, and "abc" has no
    // digits.
    const struct {
        const char *stored;
        const char *shown;
    } cases[] = { { "202612150600", "15-12-2026 06:00" }, { "20261215", "15-12-2026" }, { "000000000000", "" },
        { "", "" }, { "20261341", "20261341" }, { "abc", "abc" } };
    for (const auto &c : cases) {
        EXPECT_EQ(StampDisplayText(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown)) << c.stored;
    }
}

} // namespace
