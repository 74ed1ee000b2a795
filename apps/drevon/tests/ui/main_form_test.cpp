// The number client's window started by hand, offscreen, against the local
// number service: the settings shown, a fetch with what the edits hold (a
// fault in a message box and nothing appended, then the series in the memo
// and the result file), and the save refusing a non-numeric count before it
// writes the edited settings.

#include "apps/drevon/main_form.h"
#include "apps/drevon/tests/number_service_server.h"
#include "platform/ini/ini_file.h"
#include "testing/menu_walk.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString ReadAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class DrevonWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Running());
        QFile f(m_ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Drevon_FH]\r\nKweker=1234\r\nWachtwoord=FOUT\r\nSoftwareleverancier=WQK\r\nAantal=100\r\n"
                               "Doelfile=%1\r\nLogfile=%2\r\nGebruik=LIVE\r\nURLWebservice=%3\r\n")
                    .arg(m_result, m_dir.filePath(u"Log/VERW.LOG"_s), m_server.DescriptionUrl())
                    .toUtf8());
        f.close();
        // Every message box is read and confirmed, as the user would.
        m_boxes.setInterval(20);
        QObject::connect(&m_boxes, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_messages << box->text();
                box->accept();
            }
        });
        m_boxes.start();
    }
    QLineEdit *Edit(drevon::TMainform &window, const char *caption)
    {
        for (QLineEdit *edit : window.findChildren<QLineEdit *>()) {
            if (edit->accessibleName() == QString::fromUtf8(caption)) {
                return edit;
            }
        }
        ADD_FAILURE() << "no edit " << caption;
        static QLineEdit none;
        return &none;
    }
    QPushButton *Button(drevon::TMainform &window, const char *caption)
    {
        for (QPushButton *button : window.findChildren<QPushButton *>()) {
            if (button->text() == QString::fromUtf8(caption)) {
                return button;
            }
        }
        ADD_FAILURE() << "no button " << caption;
        static QPushButton none;
        return &none;
    }
    QString Key(const char *key)
    {
        plonix::ini::IniFile ini(m_ini);
        return ini.ReadString(u"Drevon_FH"_s, QString::fromUtf8(key), u"?"_s);
    }

    drevon_test::TNumberServiceServer m_server;
    QTemporaryDir m_dir;
    QString m_ini = m_dir.filePath(u"Drevon.ini"_s);
    QString m_result = m_dir.filePath(u"import/DREVON.TXT"_s);
    QTimer m_boxes;
    QStringList m_messages;
};

TEST_F(DrevonWindowTest, ByHandTheButtonsFetchWithTheEditsAndSaveThem)
{
    drevon::TMainform window(m_ini, drevon::TRunFlags());
    ASSERT_TRUE(window.Initialise());
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), u"Ophalen briefnummers"_s);
    EXPECT_EQ(Edit(window, "Kweker nr.:")->text(), u"1234"_s);
    EXPECT_EQ(Edit(window, "Softwareleverancier:")->text(), u"WQK"_s);
    bool addressShown = false;
    for (QLabel *label : window.findChildren<QLabel *>()) {
        addressShown = addressShown || label->text() == m_server.DescriptionUrl();
    }
    EXPECT_TRUE(addressShown) << "the service address read from the settings";

    // The fault of the service: a message box, nothing appended.
    Button(window, "Haal briefnummers")->click();
    EXPECT_EQ(m_messages, QStringList({ u"Toegang geweigerd"_s }));
    EXPECT_FALSE(QFile::exists(m_result));

    // The edits, not the file, are what the fetch sends.
    Edit(window, "Wachtwoord:")->setText(u"GOED"_s);
    Edit(window, "Kweker nr.:")->setText(u"4321"_s);
    Button(window, "Haal briefnummers")->click();
    EXPECT_EQ(m_messages.size(), 1) << m_messages.join(u"|"_s).toStdString();
    const QString memo = window.findChild<QPlainTextEdit *>(u"Memo"_s)->toPlainText();
    EXPECT_TRUE(memo.startsWith(u"<REEKS>12345A<DATUM>20250101"_s)) << memo.toStdString();
    EXPECT_TRUE(ReadAll(m_result).startsWith(u"<REEKS>12345A<DATUM>20250101\r\n"_s));
    const auto calls = m_server.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1][u"Aanvoerdernr"_s].toString(), u"4321"_s);
    EXPECT_EQ(calls[1][u"Toegangscode"_s].toString(), u"GOED"_s);

    // A count that is no number is refused and nothing is written.
    Edit(window, "Aantal brieven:")->setText(u"veel"_s);
    Button(window, "Bewaar instellingen")->click();
    EXPECT_EQ(m_messages.value(1), u"Fout opgetreden bij het benaderen van het ini bestand."_s);
    EXPECT_EQ(Key("Wachtwoord"), u"FOUT"_s);
    EXPECT_EQ(Key("Aantal"), u"100"_s);

    Edit(window, "Aantal brieven:")->setText(u"250"_s);
    Button(window, "Bewaar instellingen")->click();
    EXPECT_EQ(m_messages.value(2), u"De instellingen zijn opgeslagen."_s);
    EXPECT_EQ(Key("Aantal"), u"250"_s);
    EXPECT_EQ(Key("Wachtwoord"), u"GOED"_s);
    EXPECT_EQ(Key("Kweker"), u"4321"_s);
    EXPECT_EQ(Key("URLWebservice"), m_server.DescriptionUrl()); // not the program's to write
}

// Every button of the window clicked as a user would, the service
// answering: each says something (a message box or the series in the memo),
// and the window and its message boxes stand inside the screen's work area.
TEST_F(DrevonWindowTest, EveryButtonShowsSomethingAndEveryWindowStaysOnTheScreen)
{
    QStringList outside;
    QTimer placement;
    placement.setInterval(5);
    QObject::connect(&placement, &QTimer::timeout, [&outside] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            const QString place = plonix::testing::OutsideWorkArea(box) + plonix::testing::LargerThanItsArea(box);
            if (!place.isEmpty() && !outside.contains(place))
                outside.append(place);
        }
    });
    placement.start();
    drevon::TMainform window(m_ini, drevon::TRunFlags());
    ASSERT_TRUE(window.Initialise());
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(plonix::testing::OutsideWorkArea(&window), QString());
    EXPECT_EQ(plonix::testing::LargerThanItsArea(&window), QString());
    QStringList silent;
    for (QPushButton *button : window.findChildren<QPushButton *>()) {
        if (!button->isVisible() || !button->isEnabled())
            continue;
        m_messages.clear();
        const QString memo = window.findChild<QPlainTextEdit *>(u"Memo"_s)->toPlainText();
        button->click();
        QApplication::processEvents();
        if (m_messages.isEmpty() && window.findChild<QPlainTextEdit *>(u"Memo"_s)->toPlainText() == memo)
            silent.append(button->text());
    }
    EXPECT_TRUE(silent.isEmpty()) << silent.join(u", "_s).toStdString();
    EXPECT_TRUE(outside.isEmpty()) << outside.join(u"\n"_s).toStdString();
}

} // namespace
