// The mail settings of the other package into the communications program's
// own settings table, with its passwords protected by that program's routine.

#include "apps/zunocomm/zunocomm_tables.h"
#include "core/comm/comm_settings.h"
#include "core/globals.h"
#include "core/security/stored_secret.h"
#include "core/tables/dbf_table.h"
#include "takeover/order_assist_module.h"
#include "takeover/takeover_conversions.h"
#include "takeover/tests/takeover_test_support.h"
#include "testing/build_paths.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString T(const char *text) { return QString::fromLatin1(text); }

// Gives each test its own key file and a freshly created settings directory below the test root.
// The import and the checks then work on the same table and the same key.
class CommunicationSettingsTest : public takeover_test::TakeOverTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because m_dir is used below to build the settings folder.
        TakeOverTest::SetUp();
        ASSERT_TRUE(m_keys.isValid());
        zunocomm::SetSettingsSecretKeyFile(m_keys.path() + T("/zunocomm.key"));
        m_folder = m_dir.Root() + T("/ZunoComm/Data/");
        QString error;
        ASSERT_TRUE(zunocomm::CreateDataDirectory(
            m_folder, plonix::testing::SourcePath(T("apps/zunocomm/dictionary")), &error))
            << error.toStdString();
    }
    void TearDown() override
    {
        // The key file path is kept outside the fixture. It is reset here so that later tests in
        // the same process do not go on with a path in the removed temporary directory.
        zunocomm::SetSettingsSecretKeyFile(QString());
        TakeOverTest::TearDown();
    }

    // Opens a new table object on each call, so a check reads what is stored. EXPECT is used
    // because ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<TDbfTb> Instel()
    {
        auto table = std::make_unique<TDbfTb>(nullptr);
        table->SetDatabaseName(m_folder);
        table->SetTableName(T("INSTEL.DBF"));
        EXPECT_TRUE(table->TryOpen());
        return table;
    }

    // comm.txt: active (4), pop password (5), user (6), server (7), e-mail (8),
    // smtp (9), password (10), external access (11), id (13).
    static QString Comm(const char *id, const char *active, const char *user, const char *popPassword)
    {
        // User and POP password differ per row and show which row was taken; the servers, address
        // and dial-in values are the same in each.
        return Line(13,
            { { 4, T(active) }, { 5, T(popPassword) }, { 6, T(user) }, { 7, T("pop.example.nl") },
                { 8, T("kweker@example.nl") }, { 9, T("smtp.example.nl") }, { 10, T("inbel-geheim") },
                { 11, T("KPN inbellen") }, { 13, T(id) } });
    }

    // The module lives only for this call and is gone before the test opens the table for its
    // checks.
    int Run()
    {
        TdmOrderAssist module;
        return ImportCommunicationSettings(module);
    }

    QTemporaryDir m_keys;
    QString m_folder;
};

TEST_F(CommunicationSettingsTest, ActiveMailSettingsWithProtectedPasswords)
{
    {
        auto table = Instel();
        QStringList values;
        values.resize(60);
        // Field numbers count from 1 and the list from 0, so field n is at values[n - 1].
        values[zunocomm::kInstelIbsPassword - 1] = T("ftp-geheim");
        ASSERT_TRUE(zunocomm::SaveSettingsRecord(table.get(), T("001"), values));
    }
    // Rows 1 and 3 are active and row 2 is not. The values expected below are those of row 3, so
    // the last active row wins.
    WriteExportFile(T("comm.txt"),
        { Comm("1", "1", "eerste", "pop-oud"), Comm("2", "0", "inactief", "x"), Comm("3", "1", "kweker", "pop-geheim") });
    EXPECT_EQ(Run(), 0);
    auto table = Instel();
    const QString company = T("001");
    EXPECT_EQ(zunocomm::GetPop3User(table.get(), company).trimmed(), T("kweker"));
    EXPECT_EQ(zunocomm::GetPop3Server(table.get(), company).trimmed(), T("pop.example.nl"));
    EXPECT_EQ(zunocomm::GetSmtpServer(table.get(), company).trimmed(), T("smtp.example.nl"));
    EXPECT_EQ(zunocomm::GetSenderAddress(table.get(), company).trimmed(), T("kweker@example.nl"));
    EXPECT_EQ(zunocomm::GetPop3Password(table.get(), company), T("pop-geheim"));
    EXPECT_EQ(zunocomm::GetReceiveDir(table.get(), company).trimmed(), TakeOverFoldersOf(DataDirectory).receive);
    // Stored protected, never in clear, and the FTP password kept as it was.
    table->SetIndexNr(0);
    // The test stored a single record, so the first one is that of company 001.
    table->First();
    ASSERT_FALSE(table->Eof());
    EXPECT_TRUE(plonix::security::IsProtectedSecret(table->GetFieldText(zunocomm::kInstelPop3Password).trimmed()));
    EXPECT_TRUE(plonix::security::IsProtectedSecret(table->GetFieldText(zunocomm::kInstelDialUpPassword).trimmed()));
    EXPECT_EQ(plonix::security::DecryptStoredSecret(
                  table->GetFieldText(zunocomm::kInstelDialUpPassword).trimmed(), zunocomm::SettingsSecretKeyFile()),
        T("inbel-geheim"));
    // The import has no FTP password to offer. The one saved beforehand must still decrypt to its
    // own text after the record is rewritten.
    EXPECT_EQ(plonix::security::DecryptStoredSecret(
                  table->GetFieldText(zunocomm::kInstelIbsPassword).trimmed(), zunocomm::SettingsSecretKeyFile()),
        T("ftp-geheim"));
    EXPECT_EQ(table->GetFieldText(28).trimmed(), T("KPN inbellen"));
    const QString log = LogText();
    EXPECT_TRUE(log.contains(T("Einde opslaan communicatie-instellingen. Aantal fouten: 0")));
    // The FTP, dial-in and last POP passwords all contain this word, so one search covers the
    // three.
    EXPECT_FALSE(log.contains(T("geheim")));
}

// The import fills an existing company record and does not make one. That is no error: the count
// stays 0 and the table stays empty.
TEST_F(CommunicationSettingsTest, WithoutARecordOfTheCompanyNothingIsWritten)
{
    WriteExportFile(T("comm.txt"), { Comm("1", "1", "kweker", "pop-geheim") });
    EXPECT_EQ(Run(), 0);
    auto table = Instel();
    EXPECT_TRUE(table->IsEmpty());
}

} // namespace
