// A code table kept by its generic window from start to end: a country
// typed into the maintenance window and saved is in the table, shows again
// in a new window, and a change made in the window for one record that the
// registry opens is stored over it.

#include "windows/ui/child_window.h"
#include "windows/ui/code_table_windows.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/tests/worker_test_support.h"

#include <QKeyEvent>
#include <QPointer>

using namespace worker_test;

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

class CodeTableRoundTripTest : public WorkerTablesTest {
protected:
    void SetUp() override
    {
        WorkerTablesTest::SetUp();
        MakeTable(S("LAND"));
        m_ui->Clear();
    }

    TStdcMut *OpenMaintenance()
    {
        TAlgChldVen *window = OpenWorkerWindow<TStdcMut>(&m_main, &m_main, 0, 0, TableIdLAND, 0,
            S("Landen"), QStringList {}, 0, quint16(3), TOnChosen {});
        return window != nullptr ? static_cast<TStdcMut *>(window->Werker) : nullptr;
    }

    static void Key(TAlgMut *worker, int key, const QString &text = QString())
    {
        MutItem *editor = worker->ActiveEditor();
        ASSERT_NE(editor, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(editor, &press);
        QApplication::processEvents();
    }
    static void Type(TAlgMut *worker, const QString &text)
    {
        for (QChar c : text)
            Key(worker, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : int(c.unicode()),
                QString(c));
    }
    static void Enter(TAlgMut *worker) { Key(worker, Qt::Key_Return); }

    // The stored fields of the country, trimmed; empty when there is none.
    QStringList StoredCountry(const QString &code)
    {
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(S("LAND.DBF"));
        table.Open();
        table.SetIndexNr(1);
        const QString key[1] = { code };
        if (!table.FindKeyValues(key))
            return {};
        QStringList fields;
        for (int n = 1; n <= table.FieldCount(); ++n)
            fields.append(table.GetFieldPadded(n).trimmed());
        return fields;
    }
};

TEST_F(CodeTableRoundTripTest, ACountryTypedAndSavedIsStoredAndShowsAgain)
{
    TStdcMut *worker = OpenMaintenance();
    ASSERT_NE(worker, nullptr);
    Type(worker, S("be"));
    Enter(worker);
    EXPECT_EQ(worker->GetFieldDescription(1), S("(nieuw record)"));
    Type(worker, S("Belgie"));
    Enter(worker);
    Type(worker, S("Belgium"));
    m_ui->AddAnswers({ kChoiceFirst }); // "Bent U Akkoord met deze Gegevens ?"
    Key(worker, Qt::Key_F7);
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
    EXPECT_TRUE(worker->Model().AllFieldsBlank()); // ready for the next country

    QStringList stored = StoredCountry(S("BE"));
    ASSERT_EQ(stored.size(), 12);
    EXPECT_EQ(stored[0], S("BE")); // "A" stores capitals
    EXPECT_EQ(stored[1], S("Belgie"));
    EXPECT_EQ(stored[2], S("Belgium"));

    // Closed and opened again, the typed key brings the country back.
    QPointer<TAlgChldVen> first = worker->Venster;
    first->close();
    FlushDeletes();
    EXPECT_TRUE(first.isNull());
    TStdcMut *again = OpenMaintenance();
    ASSERT_NE(again, nullptr);
    Type(again, S("BE"));
    Enter(again);
    EXPECT_EQ(again->GetFieldText(2).trimmed(), S("Belgie"));
    EXPECT_EQ(again->GetFieldText(3).trimmed(), S("Belgium"));
    EXPECT_FALSE(again->Model().Modified());

    // The window for one record that the registry opens changes it.
    ClearEditClassBindings();
    BindCodeTableClasses();
    QList<QStringList> reported;
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdLAND, 10, 10, { S("BE") }, 1,
        [&](QWidget *, TDbfTb *, const QStringList &key) { reported.append(key); });
    ASSERT_NE(window, nullptr);
    auto *editor = static_cast<TAlgMut *>(window->Werker);
    EXPECT_EQ(editor->GetFieldText(2).trimmed(), S("Belgie"));
    editor->EnterField(2);
    Type(editor, S("Belgi\u00eb"));
    m_ui->AddAnswers({ kChoiceFirst });
    Key(editor, Qt::Key_F7);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].value(0).trimmed(), S("BE"));
    EXPECT_EQ(StoredCountry(S("BE")).value(1), S("Belgi\u00eb"));
    ClearEditClassBindings();
}

} // namespace
