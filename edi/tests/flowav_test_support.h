#pragma once

// A data directory for the delivery-note writers' tests: the template made
// once from the repository's dictionary, copied per test; a fixed clock and
// working date, an in-memory message log, every message window recorded,
// and a send folder below the test's root.

#include "core/general/date_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace flowav_test {

class WriterTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        QString error;
        const QString source = plonix::testing::TemplateDataDirectory(&error);
        ASSERT_FALSE(source.isEmpty()) << error.toStdString();
        ASSERT_TRUE(plonix::testing::CopyDataFiles(source, m_dir.DataDir()).isEmpty());
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        qputenv("PLONIX_LOCK_DIR", (m_dir.Root() + QStringLiteral("/locks")).toLocal8Bit());
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();
        m_send = m_dir.Root() + QStringLiteral("/Edi/Uit/");
        QDir().mkpath(m_send);
        m_savedSupplierEdiId = SupplierEdiId;
        SupplierEdiId = QStringLiteral("WQK");
        SetNow(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    }

    void TearDown() override
    {
        SupplierEdiId = m_savedSupplierEdiId;
        ResetProgramClock();
        m_interaction.reset();
        TheMessageLogger.reset();
        TheDictionaryTable.reset();
        DataDirectory.clear();
        qunsetenv("PLONIX_LOCK_DIR");
    }

    // The clock and the working date.
    void SetNow(const QDateTime &now)
    {
        m_now = now;
        SetClockFunction([this] { return m_now; });
        WorkingDate = QDateToDateTime(now.date());
    }

    std::unique_ptr<TDbfTb> Open(const QString &name) { return plonix::testing::OpenDataTable(name); }
    void Add(const QString &name, const std::map<int, QString> &fields)
    {
        plonix::testing::AddDataRecord(name, fields);
    }
    // Field n of the first record (the one record of a settings table); the
    // record is made when the table is empty.
    void SetField(const QString &name, int n, const QString &text)
    {
        auto table = Open(name);
        table->SetIndexNr(0);
        table->First();
        if (table->Eof()) {
            table->Append();
            table->SetFieldText(n, text);
            table->Post();
            return;
        }
        table->SetFieldAndPost(n, text);
    }

    QStringList SendFiles() const { return QDir(m_send).entryList(QDir::Files, QDir::Name); }
    QByteArray ReadSendFile(const QString &name) const
    {
        QFile file(m_send + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList LoggedMessages() const
    {
        QStringList lines;
        for (int i = 0; i < TheMessageLogger->Lines().Count(); ++i)
            lines.append(TheMessageLogger->Lines().Get(i));
        return lines;
    }
    QStringList MessageWindows() { return (*m_interaction)->MessageTexts(); }

    plonix::testing::TempDataDirectory m_dir;
    std::unique_ptr<TInteractionScope<TScriptedInteraction>> m_interaction;
    QString m_send;
    QDateTime m_now;
    QString m_savedSupplierEdiId;
};

} // namespace flowav_test
