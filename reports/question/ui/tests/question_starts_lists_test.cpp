// The starts of the master-data lists (functions 12, 13 and 31) through a
// question window of the test's own: each makes its list in the window it is
// given, with the answers at their items; the product list takes the
// selection of product kinds over.

#include "core/tables/temp_tables.h"
#include "printing/tests/printing_test_support.h"
#include "reports/print/master_lists.h"
#include "reports/question/question_host.h"
#include "reports/question/question_starts.h"
#include "reports/question/ui/answer_checks.h"
#include "reports/question/ui/question_starts_built.h"
#include "windows/ui/child_window.h"

#include <QPointer>

#include <map>
#include <stdexcept>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

using namespace printing_test;

class TListsHost : public TQuestionHost {
public:
    TListsHost(int function, QWidget *main, std::map<int, QString> fields)
        : m_function(function)
        , m_window(new TAlgChldVen(main))
        , m_fields(std::move(fields))
    {
        for (const auto &entry : m_fields) {
            m_shown.push_back(entry.first);
        }
    }
    ~TListsHost() override { delete m_window.data(); }

    int FunctionNumber() const override { return m_function; }
    const std::vector<int> &ShownFields() const override { return m_shown; }
    QString FieldText(int field) const override
    {
        const auto found = m_fields.find(field);
        return found == m_fields.end() ? QString() : found->second;
    }
    void SetFieldText(int field, const QString &text) override { m_fields[field] = text; }
    QString FieldDescription(int) const override { return QString(); }
    void SetFieldDescription(int, const QString &) override { }
    int FieldWidth(int) const override { return 10; }
    TRcSlTb *RecordSelection() const override { return m_selection.get(); }
    void SetRecordSelection(std::unique_ptr<TRcSlTb> selection) override { m_selection = std::move(selection); }
    std::unique_ptr<TRcSlTb> TakeRecordSelection() override { return std::move(m_selection); }
    TRcSlTb *RelationSelection() const override { return nullptr; }
    void SetRelationSelection(std::unique_ptr<TRcSlTb>) override { }
    TAnswerState &AnswerState() override { return m_state; }
    void SetModified(bool) override { }
    TAlgMut &Editor() override { throw std::logic_error("the starts do not use the editor"); }
    QWidget *Window() override { return m_window.data(); }
    void CloseWindow() override { }

private:
    int m_function;
    QPointer<TAlgChldVen> m_window;
    std::map<int, QString> m_fields;
    std::vector<int> m_shown;
    std::unique_ptr<TRcSlTb> m_selection;
    TAnswerState m_state;
};

// Makes the report in a new child window, as the question window does.
class TListsContext : public TQuestionStartContext {
public:
    TListsContext(TListsHost &host, QWidget *main)
        : m_host(host)
        , m_main(main)
    {
    }
    TQuestionHost &Host() override { return m_host; }
    bool StartReport(const TQuestionReportMaker &make, int mode) override { return Start(make, mode, false); }
    bool StartSelectionReport(const TQuestionReportMaker &make, int mode) override { return Start(make, mode, true); }

    TAlgWrkr *made = nullptr;
    bool selectionReport = false;
    int mode = 0;

private:
    bool Start(const TQuestionReportMaker &make, int reportMode, bool selection)
    {
        auto *window = new TAlgChldVen(m_main);
        TQuestionReportArgs args;
        args.maker = m_host.Window();
        args.answers << QString();
        for (int field = 1; field <= 136; ++field) {
            args.answers << m_host.FieldText(field);
        }
        args.mode = reportMode;
        if (selection) {
            args.selection = m_host.TakeRecordSelection();
        }
        selectionReport = selection;
        mode = reportMode;
        made = make(window, args);
        return made != nullptr;
    }

    TListsHost &m_host;
    QWidget *m_main;
};

class QuestionStartsListsTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        CurrentCompanyNumber = u"001"_s;
        RegisterBuiltQuestionStarts();
    }
    void TearDown() override
    {
        for (QWidget *child : m_main.findChildren<TAlgChldVen *>(Qt::FindDirectChildrenOnly)) {
            delete child;
        }
        PrintingTest::TearDown();
    }

    QWidget m_main;
};

TEST_F(QuestionStartsListsTest, EachListIsMadeInItsWindowWithTheAnswersAndTheProductsTakeTheKinds)
{
    struct Case {
        int function;
        const std::type_info *type;
        bool selectionReport;
        std::map<int, QString> answers;
        int answer;
    };
    const Case cases[] = {
        { 12, &typeid(TDrukSelRelType), false, { { 23, u"KOP"_s } }, 23 },
        { 13, &typeid(TDrukSelMailCd), false, { { 24, u"KERST"_s } }, 24 },
        { 31, &typeid(TProducten), true, { { 39, u"1"_s }, { 15, u"J"_s } }, 15 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.function);
        TListsHost host(c.function, &m_main, c.answers);
        if (c.selectionReport) {
            bool ok = false;
            auto kinds = std::make_unique<TRcSlTb>(nullptr, ok, TableIdKEUZE);
            ASSERT_TRUE(ok);
            const QString key[2] = { u"PRDSOORT"_s, u"R"_s };
            kinds->ToggleSelection(key);
            host.SetRecordSelection(std::move(kinds));
        }
        TListsContext context(host, &m_main);
        const TQuestionStart *start = QuestionStart(c.function);
        ASSERT_NE(start, nullptr);
        EXPECT_TRUE((*start)(context));
        ASSERT_NE(context.made, nullptr);
        EXPECT_TRUE(typeid(*context.made) == *c.type) << typeid(*context.made).name();
        EXPECT_EQ(context.selectionReport, c.selectionReport);
        EXPECT_EQ(context.mode, 1);
        auto *job = dynamic_cast<TStamLijstDruk *>(context.made);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->Answers().value(c.answer), c.answers.at(c.answer));
        EXPECT_EQ(job->SelectionDataset() != nullptr, c.selectionReport);
        EXPECT_EQ(job->Maker.data(), host.Window());
        EXPECT_FALSE(QuestionStartTables(c.function).isEmpty());
    }
}

} // namespace
