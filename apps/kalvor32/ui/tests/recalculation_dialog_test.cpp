// The recalculation dialog TVmFctMut offscreen: which factors can be
// confirmed, how the decimals row is rewritten, "Ok" handing the three
// answers to the caller after the confirmation, and closing it that hands
// nothing over and asks nothing.

#include "apps/kalvor32/ui/recalculation_dialog.h"
#include "apps/kalvor32/ui/tests/kalvor_test_support.h"
#include "core/scripted_interaction.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"

#include <QMdiArea>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace kalvor_test;

// Holds a private copy of the tool's data, a main window and the collected answers, so a test can
// open the dialog and see what its caller would receive.
class RecalculationDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure inside the helper returns from that helper alone; this macro also ends
        // SetUp, so no window is shown without its data.
        ASSERT_NO_FATAL_FAILURE(OpenCopyOfToolData(m_dir, m_data));
        m_main.resize(800, 600);
        m_main.show();
    }
    void TearDown() override
    {
        // The windows go first and the events are flushed before the dictionary and the directory
        // they were opened with are taken away.
        m_main.closeAllSubWindows();
        FlushEvents();
        TheDictionaryTable.reset();
        DataDirectory.clear();
    }
    TVmFctMut *Open()
    {
        // The starting answers are factor 1, two decimals padded to three characters, and N. The
        // callback captures the fixture and stores the list it is handed, so m_results stays empty
        // until the dialog hands over.
        TAlgChldVen *window = OpenWorkerWindow<TVmFctMut>(&m_main, &m_main, 0, 0, TableIdDBVDB, 1, u"Omrekenen"_s,
            QStringList { u"1"_s, u"  2"_s, u"N"_s }, quint16(1),
            [this](QWidget *, TDbfTb *, const QStringList &values) { m_results.push_back(values); });
        return window != nullptr ? dynamic_cast<TVmFctMut *>(window->Werker) : nullptr;
    }
    // Tells whether the field let go: FieldExit must give the position right after the field's
    // own. A refused text gives another position and so false.
    static bool Leave(TVmFctMut *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        return worker->FieldExit(field, 1) == worker->Model().PositionOf(field) + 1;
    }

    QTemporaryDir m_dir;
    QString m_data;
    QMdiArea m_main;
    std::vector<QStringList> m_results;
    TInteractionScope<TScriptedInteraction> m_interaction;
};

TEST_F(RecalculationDialogTest, TheRowsAndWhatTheyAccept)
{
    TVmFctMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->Venster->windowTitle(), u"Omrekenen Veldwaarden"_s);
    EXPECT_EQ(worker->SaveButton()->text(), u"Ok"_s);
    EXPECT_EQ(worker->Model().Row(1).prompt, u"Vermenigvuldigings Factor"_s);
    EXPECT_EQ(worker->Model().Row(1).width, 16);
    EXPECT_EQ(worker->Model().Row(3).prompt, u"Nul-Uitkomsten Leeg maken  ( J/N )"_s);
    EXPECT_EQ(worker->GetFieldText(1).trimmed(), u"1"_s);
    // Digits, a point or a minus may start a factor, also after blanks; a letter or an empty text
    // holds the field.
    const struct {
        const char *factor;
        bool accepted;
    } factors[] = { { "1.5", true }, { ".5", true }, { "-2", true }, { "x2", false }, { "", false }, { "  3", true } };
    for (const auto &f : factors)
        EXPECT_EQ(Leave(worker, 1, QString::fromUtf8(f.factor)), f.accepted) << f.factor;
    // Halves round away from zero and the result is right-aligned in three characters, so -2.5
    // becomes " -3". Text without a number gives 0, while an empty text stays empty.
    const struct {
        const char *typed;
        const char *shown;
    } decimals[]
        = { { "2.5", "  3" }, { "-2.5", " -3" }, { "1.4", "  1" }, { "abc", "  0" }, { "", "" }, { "2", "  2" } };
    for (const auto &d : decimals)
        EXPECT_EQ(TVmFctMut::DecimalsText(QString::fromUtf8(d.typed)), QString::fromUtf8(d.shown)) << d.typed;
    ASSERT_TRUE(Leave(worker, 2, u"2.5"_s));
    EXPECT_EQ(worker->GetFieldText(2), u"  3"_s);
    EXPECT_FALSE(worker->FieldSearch(1, 2));
}

TEST_F(RecalculationDialogTest, OkHandsTheAnswersOverAfterTheConfirmation)
{
    TVmFctMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    // A factor that starts with a letter cannot be confirmed.
    worker->SetFieldText(1, u"x"_s);
    // No answer has been queued yet: the refused factor has to stop Save and put the cursor back
    // on field 1.
    worker->Save();
    EXPECT_TRUE(m_results.empty());
    EXPECT_EQ(worker->CurrentField(), 1);
    ASSERT_TRUE(Leave(worker, 1, u"1.5"_s));
    ASSERT_TRUE(Leave(worker, 3, u"J"_s));
    m_interaction->AddAnswers({ kChoiceFirst });
    // The pointer turns null once the window is destroyed, which the last check relies on after
    // the flush.
    QPointer<TAlgChldVen> window = worker->Venster;
    worker->Save();
    EXPECT_EQ(m_interaction->UnansweredQuestions(), 0);
    ASSERT_EQ(m_results.size(), 1u);
    EXPECT_EQ(m_results[0].at(0).trimmed(), u"1.5"_s);
    // This field was not touched, so the starting value arrives with its padding.
    EXPECT_EQ(m_results[0].at(1), u"  2"_s);
    EXPECT_EQ(m_results[0].at(2), u"J"_s);
    FlushEvents();
    EXPECT_FALSE(window);
}

TEST_F(RecalculationDialogTest, ClosingHandsNothingOverAndAsksNothing)
{
    TVmFctMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    // An accepted factor is in place first, so the empty result comes from closing and not from a
    // refused field.
    ASSERT_TRUE(Leave(worker, 1, u"3"_s));
    QPointer<TAlgChldVen> window = worker->Venster;
    window->close();
    FlushEvents();
    EXPECT_FALSE(window);
    EXPECT_TRUE(m_results.empty());
    EXPECT_TRUE(m_interaction->Shown().empty());
}

} // namespace
