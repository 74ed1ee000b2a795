// Faxing through a fax command of the test's own: a script that keeps what
// it was given.

#include "core/fax/fax_sender.h"

#include "core/general/file_functions.h"
#include "core/interaction.h"
#include "core/scripted_interaction.h"
#include "testing/data_directory.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the fax sender against a shell script standing in for the fax program, inside a temporary
// directory that also takes the program log. SetUp writes the script and makes it the configured
// command; a test then starts a send, renders a small PDF and lets the sender hand it over. The
// script leaves its arguments and a copy of the document behind, which the tests read back.
// Messages go to a scripted interaction, so the tests can compare their exact texts.
class FaxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetProgramLogFilePath(m_dir.filePath(QStringLiteral("program.log")));
        m_script = m_dir.filePath(QStringLiteral("fax.sh"));
        QFile script(m_script);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Writes its arguments one a line and keeps a copy of the document;
        // exits with the code in the file "code" when there is one.
        script.write("#!/bin/sh\n"
                     "out=\"$(dirname \"$0\")\"\n"
                     "printf '%s\\n' \"$@\" > \"$out/args\"\n"
                     "cp \"$2\" \"$out/received.pdf\"\n"
                     "[ -f \"$out/code\" ] && exit \"$(cat \"$out/code\")\"\n"
                     "exit 0\n");
        // The script must be flushed and closed before it runs: Linux refuses to execute a file
        // that is still open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The document has to stay the second argument, after -n, because the script copies "$2".
        // The quotes around {onderwerp} belong to the command line and do not reach the script.
        Configure(m_script + QStringLiteral(" -n {bestand} {nummer} {aan} {bedrijf} \"{onderwerp}\" {datum} {tijd}"));
    }
    void TearDown() override
    {
        // The provider is global to the program, so it is put back to the settings file here and
        // no later test inherits this script.
        SetFaxSettingsProvider({});
        SetProgramLogFilePath(QString());
    }
    void Configure(const QString &command)
    {
        TFaxSettings settings;
        settings.command = command;
        settings.timeoutSeconds = 10;
        // The settings are captured by value, since the provider is called after this function has
        // returned.
        SetFaxSettingsProvider([settings] { return settings; });
    }
    QStringList Arguments()
    {
        QFile file(m_dir.filePath(QStringLiteral("args")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Empty lines are skipped, so a field that was filled in as empty does not show up in this
        // list.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static void Render(const TWinFaxSender &sender)
    {
        // A failed assertion here only leaves this helper; the calling test runs on. The file is
        // closed when it goes out of scope, so the PDF is complete before the command reads it.
        QFile pdf(sender.DocumentPath());
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4 test\n");
    }

    QTemporaryDir m_dir;
    QString m_script;
    TInteractionScope<TScriptedInteraction> m_interaction;
};

TEST_F(FaxTest, CommandGetsTheDocumentAndTheSendOrder)
{
    std::unique_ptr<TWinFaxSender> sender;
    ASSERT_TRUE(StartWinFaxSend(QStringLiteral("+31 297-123456"), QStringLiteral("Bloem & Co; rm -rf /"), QString(),
                                QStringLiteral("Orderbevestiging 12"), QStringLiteral("15-01-2026"),
                                QStringLiteral("10:30"), QStringLiteral("K1"), true, QStringLiteral("fijn"), sender));
    ASSERT_TRUE(sender);
    Render(*sender);
    // Copied, because the path belongs to the sender, which the next line destroys. That
    // destruction is what runs the fax command.
    const QString document = sender->DocumentPath();
    sender.reset();
    // Without a contact the company becomes {aan} and {bedrijf} becomes "-". The blanks and the
    // ";" in the company stay within one argument, as no shell splits the command line. The five
    // characters "10:30" get ":59" added.
    EXPECT_EQ(Arguments(), (QStringList{"-n", document, "+31 297-123456", "Bloem & Co; rm -rf /", "-",
                                        "Orderbevestiging 12", "01/15/26", "10:30:59"}));
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("received.pdf"))));
    EXPECT_FALSE(QFileInfo::exists(document)) << "the document goes once the command took it";
    EXPECT_TRUE(m_interaction->MessageTexts().isEmpty());
}

TEST_F(FaxTest, RecipientAndScheduleRules)
{
    TFaxSettings settings;
    // This sender is never sent, so its destructor has nothing to hand over and the command does
    // not run.
    settings.command = QStringLiteral("true");
    TWinFaxSender sender(settings);
    ASSERT_TRUE(sender.SetRecipient(QStringLiteral("0297123456"), QStringLiteral("Bloem BV"), QStringLiteral("Jan"),
                                    QString(), QString()));
    EXPECT_EQ(sender.Order().to, QStringLiteral("Jan"));
    EXPECT_EQ(sender.Order().company, QStringLiteral("Bloem BV"));
    EXPECT_FALSE(sender.SetRecipient(QStringLiteral("--help"), QString(), QString(), QString(), QString()));

    ASSERT_TRUE(sender.SetSchedule(QString(), QStringLiteral("10:30:15"), true));
    EXPECT_EQ(sender.Order().time, QStringLiteral("10:30:15"));
    EXPECT_EQ(sender.Order().date, FaxDateText(QDate::currentDate()));
    ASSERT_TRUE(sender.SetSchedule(QString(), QString(), true));
    // The time is the current one here, so only the length of "hh:mm:ss" is compared.
    EXPECT_EQ(sender.Order().time.size(), 8);

    TWinFaxSender unscheduled(settings);
    ASSERT_TRUE(unscheduled.SetSchedule(QStringLiteral("15-01-2026"), QStringLiteral("10:30"), false));
    EXPECT_TRUE(unscheduled.Order().date.isEmpty());
    EXPECT_TRUE(unscheduled.Order().time.isEmpty());
}

TEST_F(FaxTest, NotConfiguredAndFailingCommandAreReported)
{
    Configure(QString());
    std::unique_ptr<TWinFaxSender> sender;
    EXPECT_FALSE(StartWinFaxSend(QStringLiteral("0297123456"), QStringLiteral("X"), QString(), QString(), QString(),
                                 QString(), QString(), false, QString(), sender));
    EXPECT_FALSE(sender);
    EXPECT_EQ(m_interaction->MessageTexts(), QStringList{QStringLiteral("WinFax Send Object Niet aangemaakt")});

    m_interaction->Clear();
    Configure(m_script + QStringLiteral(" -n {bestand}"));
    QFile code(m_dir.filePath(QStringLiteral("code")));
    ASSERT_TRUE(code.open(QIODevice::WriteOnly));
    // The script exits with this number, which must come back in the error message.
    code.write("7");
    code.close();
    ASSERT_TRUE(StartWinFaxSend(QStringLiteral("0297123456"), QStringLiteral("X"), QString(), QString(), QString(),
                                QString(), QString(), false, QString(), sender));
    Render(*sender);
    const QString document = sender->DocumentPath();
    // Transmit does its work once, so the reset that follows does not run the command again and
    // exactly one message is expected.
    EXPECT_FALSE(sender->Transmit());
    sender.reset();
    EXPECT_EQ(m_interaction->MessageTexts(), QStringList{QStringLiteral("WinFax Send Error: 7")});
    EXPECT_TRUE(QFileInfo::exists(document)) << "a fax that did not go keeps its document";
    QFile::remove(document);
}

} // namespace
