// The busy window of the duplicate-relation clean-up offscreen: it runs the
// job once, shows the phases and stops when the user closes it.

#include "masters/tests/masters_test_support.h"
#include "masters/ui/duplicate_relations_window.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>

namespace {

using namespace masters_test;

class DuplicateRelationsWindowTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        const QString ean = S("8712345678901");
        AddRecord(S("RELATIE"), {{1, S("     1")}, {2, S("EEN")}, {3, S("Een")}, {22, ean}});
        AddRecord(S("RELATIE"), {{1, S("     2")}, {2, S("TWEE")}, {3, S("Twee")}, {22, ean}});
        AddRecord(S("RELATIE"), {{1, S("     3")}, {2, S("DRIE")}, {3, S("Drie")}, {22, S("8712345678918")}});
        AddRecord(S("RELATIE"), {{1, S("     4")}, {2, S("VIER")}, {3, S("Vier")}, {22, S("8712345678918")}});
        AddRecord(S("RLCONT"), {{1, S("     4")}, {2, S("  1")}, {3, S("Contact van vier")}});
        // Every relation is in use, so only the merge removes any.
        AddRecord(S("ORDER"), {{1, S("001")}, {2, S("   100")}, {4, S("     1")}, {5, S("     2")}});
        AddRecord(S("ORDER"), {{1, S("001")}, {2, S("   101")}, {4, S("     3")}, {5, S("     4")}});
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<TAlgChldVen *>(widget)) {
                widget->close();
            }
        }
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MastersTest::TearDown();
    }
    QStringList Numbers()
    {
        QStringList numbers;
        auto table = OpenTable(S("RELATIE"));
        for (table->SetIndexNr(0), table->First(); !table->Eof(); table->Next()) {
            if (!table->GetFieldPadded(1).trimmed().isEmpty()) {
                numbers.append(table->GetFieldPadded(1).trimmed());
            }
        }
        return numbers;
    }
    QByteArray TableBytes(const QString &table)
    {
        QFile file(DataDirectory + table + S(".DBF"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QMdiArea m_main;
};

TEST_F(DuplicateRelationsWindowTest, TheJobRunsInTheWindowAndReportsWhatItLeftAlone)
{
    Shown().AddAnswers({kChoiceFirst});
    auto *window = new TAlgChldVen(&m_main);
    QPointer<TAlgChldVen> guard(window);
    TRelationCleanupResult result;
    TAlgWrkr *worker = RunDuplicateRelationsJob(*window, &m_main, 40, &result);
    ASSERT_NE(worker, nullptr);
    // The user was told what would be merged before anything was written,
    // and what was done afterwards.
    const auto questions = Shown().ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].question.question, S("Wilt u deze relaties verwijderen en samenvoegen ?"));
    EXPECT_EQ(questions[0].question.defaultButton, 2);
    const QString plan = questions[0].question.lines.join(QLatin1Char('|'));
    EXPECT_TRUE(plan.contains(S("EAN-nummer 8712345678901: 1, 2"))) << plan.toStdString();
    EXPECT_TRUE(plan.contains(S("EAN-nummer 8712345678918: 3, 4"))) << plan.toStdString();
    EXPECT_TRUE(Shown().MessageTexts().contains(S("Verwijderen dubbele relaties gereed")))
        << Shown().MessageTexts().join(S("|")).toStdString();
    EXPECT_NE(qobject_cast<TUpdateDubbeleRelaties *>(worker), nullptr);
    EXPECT_EQ(window->windowTitle(), S("Verwijderen dubbele relaties"));
    ASSERT_TRUE(result.ran);
    EXPECT_EQ(result.merged, 1);
    EXPECT_EQ(Numbers(), (QStringList{S("1"), S("3"), S("4")}));
    // The last phase stays on display; the group with a contact is in the
    // message log.
    EXPECT_TRUE(static_cast<TBzgBzg *>(worker)->WorkCaption().startsWith(S("Verwijderen o.b.v.")) ||
                static_cast<TBzgBzg *>(worker)->WorkCaption().startsWith(S("Omnummeren o.b.v.")))
        << static_cast<TBzgBzg *>(worker)->WorkCaption().toStdString();
    const QString logged = LoggedMessages().join(QLatin1Char('\n'));
    EXPECT_TRUE(logged.contains(S("3, 4"))) << logged.toStdString();
}

TEST_F(DuplicateRelationsWindowTest, ClosingTheWindowStopsTheJobBeforeItDeletes)
{
    auto *window = new TAlgChldVen(&m_main);
    QPointer<TAlgChldVen> guard(window);
    // The user closes the window as soon as the first pass runs.
    bool closed = false;
    QObject::connect(window, &QWidget::windowTitleChanged, window, [&] {
        if (!closed) {
            closed = true;
            QMetaObject::invokeMethod(window, [window] { window->close(); }, Qt::QueuedConnection);
        }
    });
    TRelationCleanupResult result;
    RunDuplicateRelationsJob(*window, &m_main, 40, &result);
    EXPECT_TRUE(closed);
    EXPECT_EQ(result.merged + result.deletedUnused, 0);
    EXPECT_EQ(Numbers(), (QStringList{S("1"), S("2"), S("3"), S("4")}));
}

TEST_F(DuplicateRelationsWindowTest, NoToTheQuestionLeavesTheRelationFileAsItWas)
{
    const QByteArray before = TableBytes(S("RELATIE"));
    Shown().AddAnswers({kChoiceSecond});
    auto *window = new TAlgChldVen(&m_main);
    QPointer<TAlgChldVen> guard(window);
    TRelationCleanupResult result;
    RunDuplicateRelationsJob(*window, &m_main, 40, &result);
    EXPECT_TRUE(result.declined);
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
    EXPECT_EQ(TableBytes(S("RELATIE")), before);
    EXPECT_TRUE(Shown().MessageTexts().contains(S("Verwijderen dubbele relaties niet uitgevoerd")));
}

TEST_F(DuplicateRelationsWindowTest, ARecordAnotherWorkstationHoldsEndsTheJobWithAMessage)
{
    Shown().AddAnswers({kChoiceFirst});
    auto order = OpenTable(S("ORDER"));
    order->SetIndexNr(1);
    order->First();
    order->Edit(); // order 100 of buyer 2, renumbered by the merge
    auto *window = new TAlgChldVen(&m_main);
    QPointer<TAlgChldVen> guard(window);
    TAlgWrkr *worker = nullptr;
    EXPECT_NO_THROW(worker = RunDuplicateRelationsJob(*window, &m_main, 40));
    EXPECT_NE(worker, nullptr);
    EXPECT_TRUE(Shown().MessageTexts().join(S("|")).contains(S("Verwijderen dubbele relaties afgebroken")));
    const QString logged = LoggedMessages().join(QLatin1Char('\n'));
    EXPECT_TRUE(logged.contains(S("Verwijderen dubbele relaties afgebroken"))) << logged.toStdString();
    order->Cancel();
}

} // namespace
