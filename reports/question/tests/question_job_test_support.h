/*
 * Lets a job run and be checked without a real window. A test hands the job a TJobHost, which
 * keeps the answers and the record selection in memory and notes a request to close. JobTest gives
 * each test its own copy of the template data and points the global directory, company and
 * dictionary at it, so records can be written freely. Its helpers fill tables before the job runs,
 * and afterwards read back the records and the messages and questions shown. They rely on the
 * globals from SetUp, so they work only until TearDown.
 */
#pragma once

// What the tests of the question window's jobs share: the window as a job
// sees it (its answers and record selection, whether it was closed) and a
// data directory from the default dictionary with every message and
// question recorded by a scripted interaction.

#include "core/globals.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "core/tests/template_data_directory.h"
#include "reports/question/question_host.h"
#include "reports/question/ui/answer_checks.h"
#include "testing/data_directory.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace question_job_test {

// A number as right-aligned text: N(7, 3) gives two spaces and "7". A number wider than the width
// is not cut off.
inline QString N(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char(' ')); }

// Keeps only what a job's result depends on. Descriptions, the modified mark and a relation
// selection are accepted and dropped, so reading them back gives an empty text or null.
class TJobHost : public TQuestionHost {
public:
    explicit TJobHost(int function)
        : m_function(function)
    {
    }

    int FunctionNumber() const override { return m_function; }
    // Nothing fills this list, so to a job no field counts as shown.
    const std::vector<int> &ShownFields() const override { return m_shown; }
    // A field that was not set reads as an empty text, without being added to the map.
    QString FieldText(int field) const override
    {
        const auto found = m_fields.find(field);
        return found == m_fields.end() ? QString() : found->second;
    }
    void SetFieldText(int field, const QString &text) override { m_fields[field] = text; }
    QString FieldDescription(int) const override { return QString(); }
    void SetFieldDescription(int, const QString &) override { }
    int FieldWidth(int) const override { return 10; }
    // Lends the pointer only; the host stays the owner. Setting another selection deletes the old
    // one, and a pointer fetched earlier is then no longer valid.
    TRcSlTb *RecordSelection() const override { return m_selection.get(); }
    void SetRecordSelection(std::unique_ptr<TRcSlTb> selection) override { m_selection = std::move(selection); }
    // Hands over ownership; after this RecordSelection returns null until a new selection is set.
    std::unique_ptr<TRcSlTb> TakeRecordSelection() override { return std::move(m_selection); }
    TRcSlTb *RelationSelection() const override { return nullptr; }
    void SetRelationSelection(std::unique_ptr<TRcSlTb>) override { }
    TAnswerState &AnswerState() override { return m_state; }
    void SetModified(bool) override { }
    // A reference has no null to return, so a job that does reach for the editor fails its test
    // with this message.
    TAlgMut &Editor() override { throw std::logic_error("the jobs do not use the editor"); }
    QWidget *Window() override { return nullptr; }
    // Only noted: the host lives on, so a test can still read the answers after the job has closed
    // the window.
    void CloseWindow() override { m_closed = true; }

    bool Closed() const { return m_closed; }

private:
    int m_function;
    std::vector<int> m_shown;
    std::map<int, QString> m_fields;
    std::unique_ptr<TRcSlTb> m_selection;
    TAnswerState m_state;
    bool m_closed = false;
};

class JobTest : public ::testing::Test {
protected:
    // A failed ASSERT ends SetUp at once; the test body is then skipped, but TearDown still runs,
    // so it must cope with members that were never set.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        QString error;
        const QString source = plonix::testing::TemplateDataDirectory(&error);
        ASSERT_FALSE(source.isEmpty()) << error.toStdString();
        ASSERT_TRUE(plonix::testing::CopyDataFiles(source, m_dir.DataDir()).isEmpty());
        // Comes before the assignments to the globals, so that its starting values can't replace
        // them. DataDirectory in turn must be set before the dictionary is opened from it.
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        CurrentCompanyNumber = QStringLiteral("001");
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        m_shown = std::make_unique<TInteractionScope<TScriptedInteraction>>();
        RentFreeShelvesPerCart = { 3, 3, 3, 3 };
    }
    void TearDown() override
    {
        // Undone in reverse order. The dictionary is closed here, while m_dir still exists, as the
        // members go only after TearDown.
        m_shown.reset();
        TheDictionaryTable.reset();
        DataDirectory.clear();
        CurrentCompanyNumber.clear();
    }

    TScriptedInteraction &Shown() { return m_shown->Get(); }
    // Texts of one kind of shown item, by default the glyph windows; questions keep their text
    // elsewhere and have their own helper below.
    QStringList Messages(TShownItem::What what = TShownItem::What::GlyphWindow)
    {
        QStringList texts;
        for (const TShownItem &item : Shown().ShownOf(what))
            texts << item.text;
        return texts;
    }
    QStringList Questions()
    {
        QStringList texts;
        for (const TShownItem &item : Shown().ShownOf(TShownItem::What::Question))
            texts << item.question.question;
        return texts;
    }

    static void Add(const QString &table, const std::map<int, QString> &fields)
    {
        plonix::testing::AddDataRecord(table, fields);
    }
    // Changes the record the settings table opens on, or adds one if the table is empty, so
    // repeated calls build up one record and don't add more.
    static void SetSetting(int field, const QString &text)
    {
        auto settings = plonix::testing::OpenDataTable(QStringLiteral("INSTEL"));
        if (settings->Eof()) {
            settings->Append();
        } else {
            settings->EditWithRetry(2000);
        }
        settings->SetFieldText(field, text);
        settings->Post();
    }
    // The padded field of every record of the table that is in use (its
    // first field not blank), in record order.
    static std::vector<QString> Column(const QString &table, int field)
    {
        std::vector<QString> values;
        auto records = plonix::testing::OpenDataTable(table);
        records->SetIndexNr(0);
        for (records->First(); !records->Eof(); records->Next())
            if (!IsBlankRecord(*records))
                values.push_back(records->GetFieldPadded(field));
        return values;
    }
    // Blank means that the first three fields hold nothing but spaces, or all fields if the table
    // has fewer. A record with an empty field 1 but a filled field 2 therefore still counts as in
    // use.
    static bool IsBlankRecord(const TDbfTb &record)
    {
        for (int field = 1; field <= std::min(3, record.FieldCount()); ++field)
            if (!record.GetFieldPadded(field).trimmed().isEmpty())
                return false;
        return true;
    }

    plonix::testing::TempDataDirectory m_dir;
    std::unique_ptr<TInteractionScope<TScriptedInteraction>> m_shown;
};

} // namespace question_job_test
