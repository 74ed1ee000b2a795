// The busy window of the duplicate-relation clean-up offscreen: it runs the
// job once, shows the phases and stops when the user closes it.

#include "masters/tests/masters_test_support.h"
#include "masters/ui/duplicate_relations_window.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Runs the duplicate-relation job in a child window of an offscreen MDI area and checks what is
// left in the relation table, what the user was told and what the result reports. SetUp stores two
// pairs of relations that share field 22, with a contact and orders that refer to them. The job
// runs to its end inside the call to RunDuplicateRelationsJob, so answers, record locks and close
// triggers have to be in place before that call. TearDown then closes the windows and flushes
// their deletion before the base class cleans up.
class DuplicateRelationsWindowTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // test the records would be added to a data directory that may not be there.
        if (HasFatalFailure()) {
            return;
        }
        const QString ean = u"8712345678901"_s;
        // Relations 1 and 2 share one value in field 22, and 3 and 4 share another, which gives
        // the groups "1, 2" and "3, 4" that the plan is expected to list.
        AddRecord(u"RELATIE"_s, {{1, u"     1"_s}, {2, u"EEN"_s}, {3, u"Een"_s}, {22, ean}});
        AddRecord(u"RELATIE"_s, {{1, u"     2"_s}, {2, u"TWEE"_s}, {3, u"Twee"_s}, {22, ean}});
        AddRecord(u"RELATIE"_s, {{1, u"     3"_s}, {2, u"DRIE"_s}, {3, u"Drie"_s}, {22, u"8712345678918"_s}});
        AddRecord(u"RELATIE"_s, {{1, u"     4"_s}, {2, u"VIER"_s}, {3, u"Vier"_s}, {22, u"8712345678918"_s}});
        // This contact belongs to relation 4 and is what keeps the second pair apart: the job
        // merges 2 into 1 but leaves 3 and 4 both standing.
        AddRecord(u"RLCONT"_s, {{1, u"     4"_s}, {2, u"  1"_s}, {3, u"Contact van vier"_s}});
        // Every relation is in use, so only the merge removes any.
        AddRecord(u"ORDER"_s, {{1, u"001"_s}, {2, u"   100"_s}, {4, u"     1"_s}, {5, u"     2"_s}});
        AddRecord(u"ORDER"_s, {{1, u"001"_s}, {2, u"   101"_s}, {4, u"     3"_s}, {5, u"     4"_s}});
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        // The list is a copy made before the loop starts, so closing a window does not change what
        // is being iterated.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<TAlgChldVen *>(widget)) {
                widget->close();
            }
        }
        // Qt does not handle deferred deletions in a plain processEvents call made outside an
        // event loop, so they are sent explicitly. Several rounds are made because deleting one
        // object can post new events or deletions.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MastersTest::TearDown();
    }
    // Walks the table in the order of index 0 and trims the padded numbers, so "     1" becomes
    // "1". Records with a blank number are skipped. The tests compare whole lists, so the order
    // counts as well as the contents.
    QStringList Numbers()
    {
        QStringList numbers;
        auto table = OpenTable(u"RELATIE"_s);
        for (table->SetIndexNr(0), table->First(); !table->Eof(); table->Next()) {
            if (!table->GetFieldPadded(1).trimmed().isEmpty()) {
                numbers.append(table->GetFieldPadded(1).trimmed());
            }
        }
        return numbers;
    }
    // Compares at file level, so a rewrite shows up even in a field that Numbers() does not read.
    // A file that cannot be opened gives an empty array.
    QByteArray TableBytes(const QString &table)
    {
        QFile file(DataDirectory + table + u".DBF"_s);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QMdiArea m_main;
};

TEST_F(DuplicateRelationsWindowTest, TheJobRunsInTheWindowAndReportsWhatItLeftAlone)
{
    // The question is put during the job call itself, so its answer must be queued beforehand.
    Shown().AddAnswers({kChoiceFirst});
    auto *window = new TAlgChldVen(&m_main);
    QPointer<TAlgChldVen> guard(window);
    TRelationCleanupResult result;
    TAlgWrkr *worker = RunDuplicateRelationsJob(*window, &m_main, 40, &result);
    ASSERT_NE(worker, nullptr);
    // The user was told what would be merged before anything was written,
    // and what was done afterwards.
    const auto questions = Shown().ShownOf(TShownItem::What::Question);
    // This has to be a fatal assertion, because the lines below index the first question.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].question.question, u"Wilt u deze relaties verwijderen en samenvoegen ?"_s);
    EXPECT_EQ(questions[0].question.defaultButton, 2);
    const QString plan = questions[0].question.lines.join(QLatin1Char('|'));
    EXPECT_TRUE(plan.contains(u"EAN-nummer 8712345678901: 1, 2"_s)) << plan.toStdString();
    // The plan names this pair too, although the job later leaves it alone because of the contact.
    EXPECT_TRUE(plan.contains(u"EAN-nummer 8712345678918: 3, 4"_s)) << plan.toStdString();
    EXPECT_TRUE(Shown().MessageTexts().contains(u"Verwijderen dubbele relaties gereed"_s))
        << Shown().MessageTexts().join(u"|"_s).toStdString();
    EXPECT_NE(qobject_cast<TUpdateDubbeleRelaties *>(worker), nullptr);
    EXPECT_EQ(window->windowTitle(), u"Verwijderen dubbele relaties"_s);
    ASSERT_TRUE(result.ran);
    // Two groups were found and one was merged: of the four relations only number 2 disappears,
    // which leaves 1, 3 and 4.
    EXPECT_EQ(result.merged, 1);
    EXPECT_EQ(Numbers(), (QStringList{u"1"_s, u"3"_s, u"4"_s}));
    // The last phase stays on display; the group with a contact is in the
    // message log.
    EXPECT_TRUE(static_cast<TBzgBzg *>(worker)->WorkCaption().startsWith(u"Verwijderen o.b.v."_s) ||
                static_cast<TBzgBzg *>(worker)->WorkCaption().startsWith(u"Omnummeren o.b.v."_s))
        << static_cast<TBzgBzg *>(worker)->WorkCaption().toStdString();
    const QString logged = LoggedMessages().join(QLatin1Char('\n'));
    EXPECT_TRUE(logged.contains(u"3, 4"_s)) << logged.toStdString();
}

TEST_F(DuplicateRelationsWindowTest, ClosingTheWindowStopsTheJobBeforeItDeletes)
{
    auto *window = new TAlgChldVen(&m_main);
    QPointer<TAlgChldVen> guard(window);
    // The user closes the window as soon as the first pass runs.
    bool closed = false;
    // The title change serves as the sign that the job has begun. The close is queued, not called
    // directly, so it runs when the job next processes events and not inside the signal. The flag
    // keeps later title changes from queueing a second close.
    QObject::connect(window, &QWidget::windowTitleChanged, window, [&] {
        if (!closed) {
            closed = true;
            QMetaObject::invokeMethod(window, [window] { window->close(); }, Qt::QueuedConnection);
        }
    });
    TRelationCleanupResult result;
    RunDuplicateRelationsJob(*window, &m_main, 40, &result);
    EXPECT_TRUE(closed);
    // Both ways of losing a relation are counted, merging and deleting unused ones, so the sum
    // must stay zero.
    EXPECT_EQ(result.merged + result.deletedUnused, 0);
    EXPECT_EQ(Numbers(), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
}

TEST_F(DuplicateRelationsWindowTest, NoToTheQuestionLeavesTheRelationFileAsItWas)
{
    // The bytes have to be read before the job starts, as they are the reference for the
    // comparison afterwards.
    const QByteArray before = TableBytes(u"RELATIE"_s);
    Shown().AddAnswers({kChoiceSecond});
    auto *window = new TAlgChldVen(&m_main);
    QPointer<TAlgChldVen> guard(window);
    TRelationCleanupResult result;
    RunDuplicateRelationsJob(*window, &m_main, 40, &result);
    EXPECT_TRUE(result.declined);
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
    EXPECT_EQ(TableBytes(u"RELATIE"_s), before);
    EXPECT_TRUE(Shown().MessageTexts().contains(u"Verwijderen dubbele relaties niet uitgevoerd"_s));
}

TEST_F(DuplicateRelationsWindowTest, ARecordAnotherWorkstationHoldsEndsTheJobWithAMessage)
{
    Shown().AddAnswers({kChoiceFirst});
    // A second table object plays the other workstation. Its edit stays open during the whole job,
    // so the merge of 2 into 1 runs into a held record when it wants to change this order.
    auto order = OpenTable(u"ORDER"_s);
    order->SetIndexNr(1);
    order->First();
    order->Edit(); // order 100 of buyer 2, renumbered by the merge
    auto *window = new TAlgChldVen(&m_main);
    QPointer<TAlgChldVen> guard(window);
    TAlgWrkr *worker = nullptr;
    // The job has to deal with the held record itself: no exception may reach the caller, and the
    // worker is still returned.
    EXPECT_NO_THROW(worker = RunDuplicateRelationsJob(*window, &m_main, 40));
    EXPECT_NE(worker, nullptr);
    EXPECT_TRUE(Shown().MessageTexts().join(u"|"_s).contains(u"Verwijderen dubbele relaties afgebroken"_s));
    const QString logged = LoggedMessages().join(QLatin1Char('\n'));
    EXPECT_TRUE(logged.contains(u"Verwijderen dubbele relaties afgebroken"_s)) << logged.toStdString();
    order->Cancel();
}

} // namespace
