// The number client's window started by hand, offscreen, against the local
// number service: the settings shown, a fetch with what the edits hold (a
// fault in a message box and nothing appended, then the series in the memo
// and the result file), and the save refusing a non-numeric count before it
// writes the edited settings.

#include "apps/drevon/main_form.h"
#include "apps/drevon/tests/number_service_server.h"
#include "platform/ini/ini_file.h"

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

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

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
                    .arg(m_result, m_dir.filePath(S("Log/VERW.LOG")), m_server.DescriptionUrl())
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
            if (edit->accessibleName() == S(caption)) {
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
            if (button->text() == S(caption)) {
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
        return ini.ReadString(S("Drevon_FH"), S(key), S("?"));
    }

    drevon_test::TNumberServiceServer m_server;
    QTemporaryDir m_dir;
    QString m_ini = m_dir.filePath(S("Drevon.ini"));
    QString m_result = m_dir.filePath(S("import/DREVON.TXT"));
    QTimer m_boxes;
    QStringList m_messages;
};

TEST_F(DrevonWindowTest, ByHandTheButtonsFetchWithTheEditsAndSaveThem)
{
    drevon::TMainform window(m_ini, drevon::TRunFlags());
    ASSERT_TRUE(window.Initialise());
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), S("Ophalen briefnummers"));
    EXPECT_EQ(Edit(window, "Kweker nr.:")->text(), S("1234"));
    bool addressShown = false;
    for (QLabel *label : window.findChildren<QLabel *>()) {
        addressShown = addressShown || label->text() == m_server.DescriptionUrl();
    }
    EXPECT_TRUE(addressShown) << "the service address read from the settings";

    // The fault of the service: a message box, nothing appended.
    Button(window, "Haal briefnummers")->click();
    EXPECT_EQ(m_messages, QStringList({ S("Toegang geweigerd") }));
    EXPECT_FALSE(QFile::exists(m_result));

    // The edits, not the file, are what the fetch sends.
    Edit(window, "Wachtwoord:")->setText(S("GOED"));
    Edit(window, "Kweker nr.:")->setText(S("4321"));
    Button(window, "Haal briefnummers")->click();
    EXPECT_EQ(m_messages.size(), 1) << m_messages.join(S("|")).toStdString();
    const QString memo = window.findChild<QPlainTextEdit *>(S("Memo"))->toPlainText();
    EXPECT_TRUE(memo.startsWith(S("<REEKS>12345A<DATUM>20250101"))) << memo.toStdString();
    EXPECT_TRUE(ReadAll(m_result).startsWith(S("<REEKS>12345A<DATUM>20250101\r\n")));
    const auto calls = m_server.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1][S("Aanvoerdernr")].toString(), S("4321"));
    EXPECT_EQ(calls[1][S("Toegangscode")].toString(), S("GOED"));

    // A count that is no number is refused and nothing is written.
    Edit(window, "Aantal brieven:")->setText(S("veel"));
    Button(window, "Bewaar instellingen")->click();
    EXPECT_EQ(m_messages.value(1), S("Fout opgetreden bij het benaderen van het ini bestand."));
    EXPECT_EQ(Key("Wachtwoord"), S("FOUT"));
    EXPECT_EQ(Key("Aantal"), S("100"));

    Edit(window, "Aantal brieven:")->setText(S("250"));
    Button(window, "Bewaar instellingen")->click();
    EXPECT_EQ(m_messages.value(2), S("De instellingen zijn opgeslagen."));
    EXPECT_EQ(Key("Aantal"), S("250"));
    EXPECT_EQ(Key("Wachtwoord"), S("GOED"));
    EXPECT_EQ(Key("Kweker"), S("4321"));
    EXPECT_EQ(Key("URLWebservice"), m_server.DescriptionUrl()); // not the program's to write
}

} // namespace
