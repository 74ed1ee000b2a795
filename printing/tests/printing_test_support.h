#pragma once

// A data directory for the layout engine tests, made once per test program
// from the repository's dictionary as a new installation gets it, then
// copied for each test. Layouts are written into FORMLR and ETIKS by the
// tests; every message box and message window is recorded by a scripted
// interaction. The output stage draws on a fixed-metric page (8 x 11
// inches, 600 dots per inch, every character one 12 cpi cell), so the
// print-script files the tests compare do not depend on fonts.

#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "printing/engine/output_stage.h"
#include "testing/build_paths.h"
#include "core/tests/template_data_directory.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace printing_test {

using plonix::testing::TemplateDataDirectory;

// Lines joined with CR LF, as the memo fields hold them.
inline QString Text(std::initializer_list<const char *> lines)
{
    QString text;
    for (const char *line : lines) {
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    }
    return text;
}

class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        QString error;
        const QString source = TemplateDataDirectory(&error);
        ASSERT_FALSE(source.isEmpty()) << error.toStdString();
        const QString notCopied = plonix::testing::CopyDataFiles(source, m_dir.DataDir());
        ASSERT_TRUE(notCopied.isEmpty()) << notCopied.toStdString();
        UnitGlobsInitialization();
        EditClassRegistry().Clear();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/test.log"));
        SetTableMessageHandler([this](const TableMessage &message) { m_tableMessages.append(message.text); });
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();
        TDrkrOutput::SetDeviceFactory([](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TFixedMetricDevice>(600, 8.0, 11.0, 12.0);
        });
    }
    void TearDown() override
    {
        TDrkrOutput::SetDeviceFactory({});
        m_interaction.reset();
        TheMessageLogger.reset();
        TheDictionaryTable.reset();
        SetTableMessageHandler({});
        SetProgramLogFilePath(QString());
        DataDirectory.clear();
    }

    TScriptedInteraction &Shown() { return m_interaction->Get(); }
    // The texts of the error boxes and message windows shown so far.
    QStringList ShownTexts(TShownItem::What what)
    {
        QStringList texts;
        for (const TShownItem &item : Shown().ShownOf(what)) {
            texts << item.text;
        }
        return texts;
    }

    std::unique_ptr<TDbfTb> OpenTable(const QString &name) { return plonix::testing::OpenDataTable(name); }

    void AddRecord(const QString &name, const std::map<int, QString> &fields)
    {
        plonix::testing::AddDataRecord(name, fields);
    }

    // A form layout: code, layout code, definitions and lines; cpi and lpi
    // left at the defaults (12 and 6) unless given.
    void AddForm(const QString &code, const QString &layoutCode, const QString &definitions, const QString &lines,
                 const QString &printerColumn = QString(), const QString &cpi = QString())
    {
        AddRecord(QStringLiteral("FORMLR"), {{1, code}, {2, layoutCode}, {4, printerColumn}, {5, cpi},
                                             {6, definitions}, {7, lines}});
    }

    plonix::testing::TempDataDirectory m_dir;
    QStringList m_tableMessages;
    std::unique_ptr<TInteractionScope<TScriptedInteraction>> m_interaction;
};

}  // namespace printing_test
