/*
 * Lets a test play the leaving of one answer field without a real question window. Leave puts the
 * typed text into the fake host and hands the host to CheckAnswer, which reads and writes fields,
 * descriptions and selections through the host's interface; the test then looks at the maps and at
 * what the scripted service was shown. The fixture sets up process-wide state such as the data
 * directory, clock, dictionary and current company in SetUp, and TearDown undoes it. The
 * dictionary has to be open before tables are made, and the tables have to exist before records
 * are added.
 */
#pragma once

// The question window as the answer checks see it, for their tests: a host
// that keeps the texts, descriptions, widths and selections of the fields in
// maps, on a data directory made from the default dictionary with the tables
// the checks look into, the company "001" current, the program's clock on
// Friday 17-01-2025 and every message going to a scripted service.

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/message_routing.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "reports/question/question_host.h"
#include "reports/question/ui/answer_checks.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/record_edit.h"
#include "windows/ui/worker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QPointer>

#include <chrono>
#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace answer_checks_test {

// Plain storage behind the host interface: nothing is checked or reformatted here, so a padded,
// emptied or aligned text that a test reads back was written by the checks. It owns both
// selections but only points to the window and the editor, which must outlive it.
class TFakeQuestionHost : public TQuestionHost {
public:
    TFakeQuestionHost(int function, QWidget *window) : m_function(function), m_window(window) {}

    int FunctionNumber() const override { return m_function; }
    const std::vector<int> &ShownFields() const override { return m_shown; }
    QString FieldText(int field) const override
    {
        // A field that was never set reads as a null string, which compares equal to an empty one.
        // Looking up with find keeps the reading from adding an entry.
        const auto found = m_texts.find(field);
        return found == m_texts.end() ? QString() : found->second;
    }
    void SetFieldText(int field, const QString &text) override { m_texts[field] = text; }
    QString FieldDescription(int field) const override
    {
        const auto found = m_descriptions.find(field);
        return found == m_descriptions.end() ? QString() : found->second;
    }
    void SetFieldDescription(int field, const QString &text) override { m_descriptions[field] = text; }
    int FieldWidth(int field) const override
    {
        // A width given with SetWidth goes before the built-in ones below.
        const auto found = m_widths.find(field);
        if (found != m_widths.end()) {
            return found->second;
        }
        // Widths show up in expected texts: field 4 is 6 wide, so a count of 3 reads back as "
        // 3", and field 129 falls to the default of 10, so " 7" becomes "0000000007".
        switch (field) {
        case 2:
        case 12:
        case 13:
        case 30:
        case 31:
        case 36:
        case 41:
        case 56:
        case 57:
        case 97:
        case 98:
            return 8;
        case 4:
        case 5:
        case 72:
        case 74:
        case 89:
        case 90:
            return 6;
        default:
            return 10;
        }
    }
    TRcSlTb *RecordSelection() const override { return m_record.get(); }
    void SetRecordSelection(std::unique_ptr<TRcSlTb> selection) override { m_record = std::move(selection); }
    // Hands the ownership over; RecordSelection returns null afterwards until a new selection is
    // set.
    std::unique_ptr<TRcSlTb> TakeRecordSelection() override { return std::move(m_record); }
    TRcSlTb *RelationSelection() const override { return m_relation.get(); }
    void SetRelationSelection(std::unique_ptr<TRcSlTb> selection) override { m_relation = std::move(selection); }
    TAnswerState &AnswerState() override { return m_state; }
    void SetModified(bool modified) override { m_modified = modified; }
    // A test whose check opens a search window has to call SetEditor first, which OpenEditor does.
    TAlgMut &Editor() override
    {
        EXPECT_NE(m_editor, nullptr) << "the test gave the host no editor";
        return *m_editor;
    }
    QWidget *Window() override { return m_window; }
    void CloseWindow() override { m_closeAsked = true; }

    void SetEditor(TAlgMut *editor) { m_editor = editor; }
    void SetWidth(int field, int width) { m_widths[field] = width; }
    bool Modified() const { return m_modified; }

    // Leaves the field with the text typed into it.
    TAnswerCheck Leave(int field, const QString &typed, int mode = 1)
    {
        // CheckAnswer is given only the host and the field number, so the text must be in the host
        // before the call. The old text is overwritten at that point, and what the field held
        // before cannot be read back from it.
        SetFieldText(field, typed);
        return CheckAnswer(*this, field, mode);
    }

private:
    int m_function;
    QWidget *m_window;
    std::vector<int> m_shown;
    std::map<int, QString> m_texts;
    std::map<int, QString> m_descriptions;
    std::map<int, int> m_widths;
    std::unique_ptr<TRcSlTb> m_record;
    std::unique_ptr<TRcSlTb> m_relation;
    TAnswerState m_state;
    TAlgMut *m_editor = nullptr;
    bool m_modified = false;
    bool m_closeAsked = false;
};

// Each test gets a fresh fixture, and with it a new data directory and empty tables; records added
// by one test are not seen by the next.
class AnswerChecksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        EditClassRegistry().Clear();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        InstallMessageRouting();
        // Half a second instead of the 30 seconds that TearDown puts back, so a test that runs
        // into a lock fails quickly.
        LocksCountersInternal::SetRetryDeadline(std::chrono::milliseconds(500));
        SetClockFunction([] { return QDateTime(QDate(2025, 1, 17), QTime(10, 0)); });  // a Friday
        const QDir dictionary(plonix::testing::SourcePath(QStringLiteral("dictionary")));
        // The dictionary table is built from the text files in the source tree and then opened;
        // the loop below takes the field and index definitions of its tables from the dictionary.
        BuildDictionaryTable(DictionaryTextFiles(dictionary.absolutePath()), m_dir.FilePath(QStringLiteral("DBFS.DBF")));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        for (const char *name : {"VOLGNR", "BEDRF", "BEDRFLOC", "RELATIE", "RELTYP", "PROD", "ORDER", "ORDREG",
                                 "ARCFAK", "KEUZE", "VEILING", "TEELT", "REGCD", "AANB", "INSTEL"}) {
            MakeTable(QString::fromUtf8(name));
        }
        CurrentCompanyNumber = QStringLiteral("001");
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_main.resize(1000, 700);
        m_main.show();
    }
    void TearDown() override
    {
        // The pointer is null when no editor was opened or when the window has already been
        // deleted.
        if (m_editorWindow) {
            if (auto *worker = dynamic_cast<TAlgMut *>(m_editorWindow->Werker)) {
                // Cleared before the close, so that closing finds no unsaved changes to deal with.
                worker->Model().SetModified(false);
            }
            m_editorWindow->close();
        }
        // Lets events posted by the close run while the dictionary and the message routing are
        // still there.
        QApplication::processEvents();
        TheMessageLogger.reset();
        ResetProgramClock();
        TheDictionaryTable.reset();
        RemoveMessageRouting();
        LocksCountersInternal::SetRetryDeadline(std::chrono::seconds(30));
        CurrentCompanyNumber = QStringLiteral("   ");
        DataDirectory.clear();
    }

    void MakeTable(const QString &name)
    {
        plonix::dbase::TableDefinition definition;
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(FieldDefsFromDictionary(name, definition.fields)) << name.toStdString();
        IndexDefsFromDictionary(name, definition.indexes);
        plonix::dbase::DbfTable::Create(JoinDirectory(DataDirectory, name + QStringLiteral(".DBF")), definition, true);
    }
    // A record with the fields given by number.
    void AddRecord(const QString &name, const std::map<int, QString> &fields)
    {
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(name + QStringLiteral(".DBF"));
        table.Open();
        table.Append();
        // The map is walked by ascending field number, whatever order the test wrote the fields
        // in.
        for (const auto &[field, text] : fields) {
            table.SetFieldText(field, text);
        }
        table.Post();
    }
    // Right-aligns a number as the key fields hold it: N(5, 6) gives five blanks and "5". A number
    // longer than the width is not cut.
    static QString N(int number, int width) { return QString::number(number).rightJustified(width, QLatin1Char(' ')); }
    void AddOrder(int number, const std::map<int, QString> &fields)
    {
        // Works on a copy, in which fields 1 and 2 are overwritten: company and number always come
        // from here, even if the caller gave them.
        std::map<int, QString> all = fields;
        all[1] = QStringLiteral("001");
        all[2] = N(number, 6);
        AddRecord(QStringLiteral("ORDER"), all);
    }

    // A record window over RELTYP stands in for the question window's editor:
    // the searches open their windows through it.
    TAlgMut *OpenEditor(TFakeQuestionHost &host)
    {
        m_editorWindow = OpenWorkerWindow<TStdRecordMut>(&m_main, &m_main, -1, -1, TableIdRELTYP, 0, QStringLiteral("Vragen"),
                                                         QStringList(), quint16(3), TOnChosen());
        auto *editor = m_editorWindow ? static_cast<TAlgMut *>(m_editorWindow->Werker) : nullptr;
        host.SetEditor(editor);
        return editor;
    }

    // An order selection holding the orders, in this order.
    std::unique_ptr<TRcSlTb> OrderSelection(std::initializer_list<int> orders)
    {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdORDER);
        EXPECT_TRUE(ok);
        for (int order : orders) {
            // The same two key parts that AddOrder stores. The orders need no record in ORDER;
            // several tests select numbers they never added.
            const QString key[2] = {QStringLiteral("001"), N(order, 6)};
            selection->ToggleSelection(key);
        }
        return selection;
    }

    QStringList Messages() const { return m_ui.Get().MessageTexts(); }
    std::vector<TShownItem> Glyphs() const { return m_ui.Get().ShownOf(TShownItem::What::GlyphWindow); }

    // Declared first and so destroyed last, after the main window and the message scope.
    plonix::testing::TempDataDirectory m_dir;
    // Mutable so that the const helpers above can call Get on it.
    mutable TInteractionScope<TScriptedInteraction> m_ui;
    QMdiArea m_main;
    QPointer<TAlgChldVen> m_editorWindow;
};

} // namespace answer_checks_test
