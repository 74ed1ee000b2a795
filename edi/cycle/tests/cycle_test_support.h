#pragma once

// A data directory for the pass-step tests: the repository's dictionary,
// made once and copied for each test; company "001" with its EDI folders
// below the test's root, the company services and the pass steps
// installed, a fixed clock, and every message recorded.

#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/invisible_busy_task.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "edi/cycle/cycle_support.h"
#include "edi/cycle/pass_installation.h"
#include "edi/message_processor.h"
#include "masters/company_services.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace edi_cycle_test {

// A template from the repository's dictionary files, each passed through
// `edit` (file name, text) before the directory is made.
inline bool MakeTemplateDirectory(const QString &root,
                                  const std::function<QString(const QString &, const QString &)> &edit,
                                  QString &made, QString &failure)
{
    UnitGlobsInitialization();
    const QString dictionary = root + QStringLiteral("/dictionary/");
    QDir().mkpath(dictionary);
    const QString source = plonix::testing::SourcePath(QStringLiteral("dictionary")) + QLatin1Char('/');
    for (const QString &file : QDir(source).entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile in(source + file);
        QFile out(dictionary + file);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
            failure = QStringLiteral("dictionary file ") + file;
            return false;
        }
        const QString text = QString::fromUtf8(in.readAll());
        out.write((edit ? edit(file, text) : text).toUtf8());
    }
    const QString data = root + QStringLiteral("/Bedrijf/Data/");
    if (CreateDataDirectory(data, dictionary, &failure)) {
        made = data;
    }
    TheDictionaryTable.reset();
    DataDirectory.clear();
    return !made.isEmpty();
}

// The template: the default dictionary, as every test program copies it
// (made once for a whole CTest run, or once per process when run by hand).
inline QString CycleTemplateDirectory(QString *error)
{
    return plonix::testing::TemplateDataDirectory(error);
}

class CycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        QString error;
        const QString source = TemplateDirectory(&error);
        ASSERT_FALSE(source.isEmpty()) << error.toStdString();
        ASSERT_TRUE(plonix::testing::CopyDataFiles(source, m_dir.DataDir()).isEmpty());
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        CurrentCompanyNumber = QStringLiteral("001");
        qputenv("PLONIX_LOCK_DIR", (m_dir.Root() + QStringLiteral("/locks")).toLocal8Bit());
        SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/test.log"));
        SetTableMessageHandler([this](const TableMessage &message) { m_tableMessages.append(message.text); });
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();
        m_send = m_dir.Root() + QStringLiteral("/Edi/Uit/");
        m_receive = m_dir.Root() + QStringLiteral("/Edi/In/");
        QDir().mkpath(m_send + QStringLiteral("Verwerkt"));
        QDir().mkpath(m_receive + QStringLiteral("Log"));
        if (Open(QStringLiteral("INSTEL"))->IsEmpty()) {
            Add(QStringLiteral("INSTEL"), {});
        }
        if (Open(QStringLiteral("PAKKET"))->IsEmpty()) {
            Add(QStringLiteral("PAKKET"), {});
        }
        Add(QStringLiteral("BEDRF"), {{1, QStringLiteral("001")}, {2, QStringLiteral("Kwekerij De Test")}, {17, m_send}, {22, m_receive},
                         {105, QString(105, QLatin1Char('N'))}});
        InstallCompanyServices();
        InstallMessageProcessingSteps();
        m_now = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
        SetEdiClock([this] { return m_now; });
    }

    // The data directory each test starts from: by default the one of the
    // repository's dictionary.
    virtual QString TemplateDirectory(QString *error) { return CycleTemplateDirectory(error); }

    void TearDown() override
    {
        SetEdiClock({});
        m_interaction.reset();
        TheMessageLogger.reset();
        TheDictionaryTable.reset();
        SetTableMessageHandler({});
        SetProgramLogFilePath(QString());
        DataDirectory.clear();
        qunsetenv("PLONIX_LOCK_DIR");
    }

    std::unique_ptr<TDbfTb> Open(const QString &name) { return plonix::testing::OpenDataTable(name); }

    void Add(const QString &name, const std::map<int, QString> &fields)
    {
        plonix::testing::AddDataRecord(name, fields);
    }

    // Field n of every record of the table in record order, blank ones left out.
    QStringList Fields(const QString &name, int n)
    {
        QStringList values;
        auto table = Open(name);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            if (!table->GetFieldText(1).trimmed().isEmpty()) {
                values << table->GetFieldText(n).trimmed();
            }
        }
        return values;
    }

    // Sets a field of the one record of a settings table (or the company).
    void SetField(const QString &name, int n, const QString &text)
    {
        auto table = Open(name);
        table->SetIndexNr(0);
        table->First();
        table->SetFieldAndPost(n, text);
    }

    QString ProcessingLog() const
    {
        QFile file(m_receive + QStringLiteral("Log/VERW.LOG"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QStringList LoggedMessages() const
    {
        QStringList lines;
        for (int i = 0; i < TheMessageLogger->Lines().Count(); ++i) {
            lines.append(TheMessageLogger->Lines().Get(i));
        }
        return lines;
    }

    static void Touch(const QString &path, const QDateTime &time, const QByteArray &bytes = "x")
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
        file.flush();
        file.setFileTime(time, QFileDevice::FileModificationTime);
    }

    // A pass context with the tables a pass opens.
    struct TPass {
        TDbList tables;
        TInvisibleBzg worker{QStringLiteral("de achtergrondsverwerking"), 1};
        TEdiPassContext context;
    };
    std::unique_ptr<TPass> Pass()
    {
        auto pass = std::make_unique<TPass>();
        std::vector<TTableSpec> specs;
        for (const QString &name : PassTableNames()) {
            specs.emplace_back(name);
        }
        EXPECT_TRUE(OpenDbfTbls(nullptr, specs, false, pass->tables)) << m_tableMessages.join(QStringLiteral("|")).toStdString();
        pass->context.tables = &pass->tables;
        pass->context.worker = &pass->worker;
        return pass;
    }

    plonix::testing::TempDataDirectory m_dir;
    QStringList m_tableMessages;
    std::unique_ptr<TInteractionScope<TScriptedInteraction>> m_interaction;
    QString m_send;
    QString m_receive;
    QDateTime m_now;
};

}  // namespace edi_cycle_test
