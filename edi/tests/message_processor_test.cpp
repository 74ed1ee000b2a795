// The processing pass on a real data directory: its order, its lock and its
// run counter.

#include "edi/message_processor.h"

#include "core/app_services.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/scripted_interaction.h"
#include "core/table_maker.h"
#include "core/tables/dictionary.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The result keeps its "../.." part, because QDir::absoluteFilePath does not tidy such steps. It
// names the dictionary folder two levels above edi/tests in the source tree.
QString SourceDictionary()
{
    return QDir(plonix::testing::SourcePath(QStringLiteral("edi/tests"))).absoluteFilePath(QStringLiteral("../../dictionary"));
}

class MessageProcessorTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves only SetUp. Google Test then skips the test body but still runs
    // TearDown, which therefore has to cope with a setup that stopped halfway.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        // The variable belongs to the process, not to the fixture, so TearDown has to unset it.
        // The path lies under this test's own temporary root, which keeps its locks apart from
        // those of other runs.
        qputenv("PLONIX_LOCK_DIR", (m_dir.Root() + QStringLiteral("/locks")).toLocal8Bit());
        const QString data = m_dir.Root() + QStringLiteral("/Bedrijf/Data/");
        QString error;
        ASSERT_TRUE(CreateDataDirectory(data, SourceDictionary(), &error)) << error.toStdString();
        // A program-wide variable: it outlives the fixture unless TearDown clears it. The
        // dictionary table opened below gets the same path.
        DataDirectory = data;
        RegisterApplicationTables();
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, data, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        m_log = m_dir.Root() + QStringLiteral("/Log/test.log");
        SetProgramLogFilePath(m_log);
        // The trailing slash matters: MessageArrives appends the file name directly, and the first
        // test compares this exact text with ReceiveFolder().
        m_receive = m_dir.Root() + QStringLiteral("/Edi/In/");
        QDir().mkpath(m_receive);
        // Of the four providers only the second is filled. It reads m_receive through the captured
        // fixture pointer when it is called, so it must be taken out again before the fixture is
        // destroyed.
        SetCompanyPathProviders({{}, [this](const QString &) { return m_receive; }, {}, {}});
        // PassSteps() hands out shared state, so it is first set back to a fresh value and then
        // filled with recorders. Each recorder appends one word to m_ran, which makes the order of
        // the steps comparable as a list.
        PassSteps() = TEdiPassSteps();
        PassSteps().movePendingMessages = [this](TEdiPassContext &) { m_ran.append(QStringLiteral("pending")); };
        PassSteps().checkSentMessages = [this](TEdiPassContext &) { m_ran.append(QStringLiteral("sent")); };
        // Records itself first and then asks m_translateResult, looked up at the moment of the
        // call. A test can therefore replace that function after SetUp, and a translation that
        // fails or throws still leaves its word in m_ran.
        PassSteps().translateReceivedMessages = [this](TEdiPassContext &context) {
            m_ran.append(QStringLiteral("translate"));
            return m_translateResult(context);
        };
        PassSteps().raiseAlerts = [this](TEdiPassContext &) { m_ran.append(QStringLiteral("alerts")); };
        PassSteps().fetchDeliveryNoteNumbersIfNeeded = [this](TEdiPassContext &) {
            m_ran.append(QStringLiteral("numbers"));
        };
    }

    // The step recorders and the path provider hold a pointer to this fixture. They are replaced
    // here, while it still exists, so that no later pass can call into a destroyed object.
    void TearDown() override
    {
        PassSteps() = TEdiPassSteps();
        SetCompanyPathProviders({});
        TheDictionaryTable.reset();
        DataDirectory.clear();
        SetProgramLogFilePath(QString());
        qunsetenv("PLONIX_LOCK_DIR");
    }

    // Puts one file in the receive folder, enough for a pass to find something waiting. Its
    // content is a bare UNA segment without an interchange, which will do because the translation
    // step is a recorder that never opens it.
    void MessageArrives()
    {
        QFile file(m_receive + QStringLiteral("BERICHT.EDI"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("UNA:+.? '");
    }

    // A log that cannot be opened reads as an empty string, so a search in it gives -1 and
    // contains() gives false.
    QString Log() const
    {
        QFile file(m_log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    plonix::testing::TempDataDirectory m_dir;
    QString m_log;
    QString m_receive;
    QStringList m_ran;
    // By default the translation succeeds. Tests that need a failure, an exception or a nested
    // pass assign another function before calling Run.
    std::function<bool(TEdiPassContext &)> m_translateResult = [](TEdiPassContext &) { return true; };
    // Built together with the fixture, so before SetUp has set the data directory and the steps.
    // As the last member it is also the first to be destroyed.
    TEdiVerwerker m_processor{nullptr};
};

TEST_F(MessageProcessorTest, PassRunsItsStepsInOrderWhenMessagesWait)
{
    MessageArrives();
    TInteractionScope<TScriptedInteraction> interaction;
    int counter = 0;
    EXPECT_TRUE(m_processor.Run(kEdiPassTimer, counter, false));
    // The counter goes in as 0 and must come back as 0: whatever a pass adds while it runs, it
    // takes off again at its end.
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(m_ran, (QStringList{QStringLiteral("pending"), QStringLiteral("sent"), QStringLiteral("translate"),
                                  QStringLiteral("alerts"), QStringLiteral("numbers")}));
    EXPECT_EQ(m_processor.ReceiveFolder(), m_receive);
    const QString log = Log();
    // indexOf gives -1 for a text that is not there, so a log without the end line fails this
    // comparison.
    EXPECT_LT(log.indexOf(QStringLiteral("Start verwerking")), log.indexOf(QStringLiteral("Einde verwerking")));
}

// Without incoming files only the translation is left out: a communication
// that is down (nothing arrives, nothing leaves) must still be checked and
// alerted.
TEST_F(MessageProcessorTest, NothingWaitingSkipsOnlyTheTranslation)
{
    // MessageArrives is not called here: the receive folder exists but is empty. The four
    // remaining steps keep the order they have in a full pass.
    TInteractionScope<TScriptedInteraction> interaction;
    int counter = 0;
    EXPECT_TRUE(m_processor.Run(kEdiPassTimer, counter, false));
    EXPECT_EQ(m_ran, (QStringList{QStringLiteral("pending"), QStringLiteral("sent"), QStringLiteral("alerts"),
                                  QStringLiteral("numbers")}));
}

TEST_F(MessageProcessorTest, APassNeverNests)
{
    MessageArrives();
    TInteractionScope<TScriptedInteraction> interaction;
    int counter = 0;
    // The translation pumps events: a timer pass and a user pass come in.
    m_translateResult = [this, &counter](TEdiPassContext &) {
        // Both calls come in while the outer pass is still inside its translation step, on the
        // same processor and the same counter. Their results are not looked at; what counts is
        // what they leave behind in m_ran, the counter and the messages.
        m_processor.Run(kEdiPassTimer, counter, true);
        m_processor.Run(kEdiPassUser, counter, true);
        return true;
    };
    EXPECT_TRUE(m_processor.Run(kEdiPassTimer, counter, false));
    // Two refused passes and one completed pass together leave the counter where it started, so a
    // refusal must not leave a count behind.
    EXPECT_EQ(counter, 0);
    // A single "pending" shows that the nested passes were turned away before their first step,
    // not merely before the translation.
    EXPECT_EQ(m_ran.count(QStringLiteral("pending")), 1);
    // Only the user's pass is told; the timer's is refused silently.
    EXPECT_EQ(interaction->MessageTexts().count(QString::fromUtf8(kEdiAlreadyRunning)), 1)
        << interaction->MessageTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(MessageProcessorTest, LockHeldElsewhereSkipsTheBodyButReleasesHeldBackMessages)
{
    MessageArrives();
    // A window id of its own makes this lock count as held by someone else, although it is taken
    // in the same process.
    const int otherWindow = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(otherWindow, QStringLiteral("BERICHT_VERWERKER"), kLockAcquire, false));
    TInteractionScope<TScriptedInteraction> interaction;
    int counter = 0;
    m_processor.Run(kEdiPassTimer, counter, false);
    // "pending" is the only word, so the held-back messages are moved before the lock is tried,
    // and the other four steps wait for the lock. Moving the lock attempt to the front of the pass
    // would break this.
    EXPECT_EQ(m_ran, QStringList{QStringLiteral("pending")});
    LockTableItem(otherWindow, QStringLiteral("BERICHT_VERWERKER"), kLockRelease, false);
    // The pass let its own lock go: the next one runs.
    m_ran.clear();
    // With the other holder gone and m_ran emptied, "translate" can only come from this second
    // pass.
    m_processor.Run(kEdiPassTimer, counter, false);
    EXPECT_TRUE(m_ran.contains(QStringLiteral("translate")));
}

TEST_F(MessageProcessorTest, FailedTranslationIsReportedAndAnErrorInAStepKeepsTheCounterRight)
{
    MessageArrives();
    TInteractionScope<TScriptedInteraction> interaction;
    int counter = 0;
    // A failing translation reports itself in two ways, through the flag in the context and
    // through its return value. Run must then return false and show the kEdiNotComplete text.
    m_translateResult = [](TEdiPassContext &context) {
        context.errorFlag = true;
        return false;
    };
    EXPECT_FALSE(m_processor.Run(kEdiPassTimer, counter, false));
    EXPECT_TRUE(interaction->MessageTexts().contains(QString::fromUtf8(kEdiNotComplete)))
        << interaction->MessageTexts().join(QLatin1Char('|')).toStdString();

    // The return type has to be written out: a lambda that only throws would be deduced as void,
    // which does not convert to a function returning bool.
    m_translateResult = [](TEdiPassContext &) -> bool { throw std::runtime_error("kapot bestand"); };
    // The exception must not leave Run, or the test would end here. Its what() text is looked up
    // in the log behind "Fout opgetreden: ".
    m_processor.Run(kEdiPassTimer, counter, false);
    EXPECT_EQ(counter, 0);
    EXPECT_TRUE(Log().contains(QStringLiteral("Fout opgetreden: kapot bestand")));
    // The lock was released after the error.
    const int otherWindow = NewLockWindowId();
    // Another window can take the lock only if the pass that threw has let it go.
    EXPECT_TRUE(LockTableItem(otherWindow, QStringLiteral("BERICHT_VERWERKER"), kLockAcquire, false));
}

}  // namespace
