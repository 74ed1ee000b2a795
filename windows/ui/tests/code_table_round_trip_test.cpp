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

using namespace Qt::StringLiterals;

using namespace worker_test;

namespace {

class CodeTableRoundTripTest : public WorkerTablesTest {
protected:
    void SetUp() override
    {
        WorkerTablesTest::SetUp();
        MakeTable(u"LAND"_s);
        m_ui->Clear();
    }

    TStdcMut *OpenMaintenance()
    {
        TAlgChldVen *window = OpenWorkerWindow<TStdcMut>(&m_main, &m_main, 0, 0, TableIdLAND, 0,
            u"Landen"_s, QStringList {}, 0, quint16(3), TOnChosen {});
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
        table.SetTableName(u"LAND.DBF"_s);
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
    Type(worker, u"be"_s);
    Enter(worker);
    EXPECT_EQ(worker->GetFieldDescription(1), u"(nieuw record)"_s);
    Type(worker, u"Belgie"_s);
    Enter(worker);
    Type(worker, u"Belgium"_s);
    m_ui->AddAnswers({ kChoiceFirst }); // "Bent U Akkoord met deze Gegevens ?"
    Key(worker, Qt::Key_F7);
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
    EXPECT_TRUE(worker->Model().AllFieldsBlank()); // ready for the next country

    QStringList stored = StoredCountry(u"BE"_s);
    ASSERT_EQ(stored.size(), 12);
    EXPECT_EQ(stored[0], u"BE"_s); // "A" stores capitals
    EXPECT_EQ(stored[1], u"Belgie"_s);
    EXPECT_EQ(stored[2], u"Belgium"_s);

    // Closed and opened again, the typed key brings the country back.
    QPointer<TAlgChldVen> first = worker->Venster;
    first->close();
    FlushDeletes();
    EXPECT_TRUE(first.isNull());
    TStdcMut *again = OpenMaintenance();
    ASSERT_NE(again, nullptr);
    Type(again, u"BE"_s);
    Enter(again);
    EXPECT_EQ(again->GetFieldText(2).trimmed(), u"Belgie"_s);
    EXPECT_EQ(again->GetFieldText(3).trimmed(), u"Belgium"_s);
    EXPECT_FALSE(again->Model().Modified());

    // The window for one record that the registry opens changes it.
    ClearEditClassBindings();
    BindCodeTableClasses();
    QList<QStringList> reported;
    TAlgChldVen *window = OpenEditClassWindow(&m_main, &m_main, TableIdLAND, 10, 10, { u"BE"_s }, 1,
        [&](QWidget *, TDbfTb *, const QStringList &key) { reported.append(key); });
    ASSERT_NE(window, nullptr);
    auto *editor = static_cast<TAlgMut *>(window->Werker);
    EXPECT_EQ(editor->GetFieldText(2).trimmed(), u"Belgie"_s);
    editor->EnterField(2);
    Type(editor, u"Belgi\u00eb"_s);
    m_ui->AddAnswers({ kChoiceFirst });
    Key(editor, Qt::Key_F7);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].value(0).trimmed(), u"BE"_s);
    EXPECT_EQ(StoredCountry(u"BE"_s).value(1), u"Belgi\u00eb"_s);
    ClearEditClassBindings();
}

} // namespace
