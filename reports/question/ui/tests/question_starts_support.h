#pragma once

// What the tests of the registered starts share: a question window of the
// test's own (the host: its fields, its selection and whether it was
// closed), a context that makes each report in a real child window of the
// main window as the question window does, and the fixture over a data
// directory from the default dictionary with every built start registered.

#include "core/general/date_functions.h"
#include "core/globals.h"
#include "core/settings_file.h"
#include "core/tables/temp_tables.h"
#include "orders/order.h"
#include "printing/tests/printing_test_support.h"
#include "reports/question/question_host.h"
#include "reports/question/question_starts.h"
#include "reports/question/ui/answer_checks.h"
#include "reports/question/ui/question_starts_built.h"
#include "windows/ui/child_window.h"

#include <QPointer>

#include <map>
#include <stdexcept>
#include <vector>

namespace question_starts_test {

using namespace Qt::StringLiterals;
using printing_test::PrintingTest;

inline QString N(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char(' ')); }
// A delivery-note number as the print stores it and the answer shows it.
inline QString Letter(int number) { return QString::number(number).rightJustified(6, QLatin1Char('0')); }

// The question window as the starts see it: its fields, its selection and
// whether it was closed.
class TTestHost : public TQuestionHost {
public:
    TTestHost(int function, QWidget *main)
        : m_function(function)
        , m_window(new TAlgChldVen(main))
    {
        m_window->setWindowTitle(u"Vragen"_s);
    }
    ~TTestHost() override { delete m_window.data(); }

    void SetAnswers(const std::map<int, QString> &answers)
    {
        for (const auto &[field, text] : answers) {
            m_fields[field] = text;
            m_shown.push_back(field);
        }
    }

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
    TRcSlTb *RelationSelection() const override { return m_relations.get(); }
    void SetRelationSelection(std::unique_ptr<TRcSlTb> selection) override { m_relations = std::move(selection); }
    TAnswerState &AnswerState() override { return m_state; }
    void SetModified(bool) override { }
    TAlgMut &Editor() override { throw std::logic_error("the starts do not use the editor"); }
    QWidget *Window() override { return m_window.data(); }
    void CloseWindow() override { m_closed = true; }

    bool Closed() const { return m_closed; }

private:
    int m_function;
    QPointer<TAlgChldVen> m_window;
    std::map<int, QString> m_fields;
    std::vector<int> m_shown;
    std::unique_ptr<TRcSlTb> m_selection;
    std::unique_ptr<TRcSlTb> m_relations;
    TAnswerState m_state;
    bool m_closed = false;
};

// Makes each report in a new child window of the main window, as the
// question window does (a selection report gets the product selection and
// the window's relation selection), and keeps what it was asked.
class TTestContext : public TQuestionStartContext {
public:
    struct TMade {
        bool selectionReport = false;
        int mode = 0;
        bool hadSelection = false;
        TAlgWrkr *worker = nullptr;
        QPointer<TAlgChldVen> window;
    };

    TTestContext(TTestHost &host, QWidget *main)
        : m_host(host)
        , m_main(main)
    {
    }

    TQuestionHost &Host() override { return m_host; }
    bool StartReport(const TQuestionReportMaker &make, int mode) override { return Start(make, mode, false); }
    bool StartSelectionReport(const TQuestionReportMaker &make, int mode) override { return Start(make, mode, true); }

    std::vector<TMade> made;

private:
    bool Start(const TQuestionReportMaker &make, int mode, bool selectionReport)
    {
        auto *window = new TAlgChldVen(m_main);
        TQuestionReportArgs args;
        args.maker = m_host.Window();
        args.title = m_host.Window()->windowTitle();
        args.answers << QString();
        for (int field = 1; field <= 136; ++field) {
            args.answers << m_host.FieldText(field);
        }
        args.mode = mode;
        if (selectionReport) {
            args.selection = m_host.TakeRecordSelection();
            // The relation selection is lent: it stays the window's.
            args.relationSelection = m_host.RelationSelection();
        }
        TMade entry { selectionReport, mode, args.selection != nullptr, nullptr, window };
        entry.worker = make(window, args);
        made.push_back(entry);
        return entry.worker != nullptr;
    }

    TTestHost &m_host;
    QWidget *m_main;
};

class QuestionStartsTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        CurrentCompanyNumber = u"001"_s;
        CurrentLocationCode = u"1"_s;
        AddRecord(u"BEDRF"_s, { { 1, u"001"_s }, { 2, u"Kwekerij De Tuin"_s } });
        RegisterBuiltQuestionStarts();
    }
    void TearDown() override
    {
        for (QWidget *child : m_main.findChildren<TAlgChldVen *>(Qt::FindDirectChildrenOnly)) {
            delete child;
        }
        ResetProgramClock();
        PrintingTest::TearDown();
    }

    // Runs the function's registered start; its result.
    bool Run(TTestHost &host, TTestContext &context)
    {
        const TQuestionStart *start = QuestionStart(host.FunctionNumber());
        EXPECT_NE(start, nullptr) << "function " << host.FunctionNumber();
        return start != nullptr && (*start)(context);
    }

    std::unique_ptr<TRcSlTb> OrderSelection(std::initializer_list<int> orders)
    {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdORDER);
        EXPECT_TRUE(ok);
        for (int order : orders) {
            const QString key[2] = { u"001"_s, N(order, 6) };
            selection->ToggleSelection(key);
        }
        return selection;
    }

    // The child windows of the main window whose worker is of the class.
    template <class W> std::vector<W *> OpenWorkers()
    {
        std::vector<W *> workers;
        for (TAlgChldVen *window : m_main.findChildren<TAlgChldVen *>()) {
            if (auto *worker = dynamic_cast<W *>(window->Werker); worker != nullptr && !window->IsClosing()) {
                workers.push_back(worker);
            }
        }
        return workers;
    }

    void AddOrder(int number, const QString &auctionCentre, std::map<int, QString> fields = {})
    {
        fields[1] = u"001"_s;
        fields[2] = N(number, 6);
        fields[order_fields::kAuctionCentre] = auctionCentre;
        AddRecord(u"ORDER"_s, fields);
    }
    void AddCart(int order, int sequence, const QString &letter)
    {
        AddRecord(u"KARBEL"_s,
            { { 1, OrderKey(u"001"_s, QString::number(order)) }, { 2, N(order, 6) }, { 3, N(1, 3) },
                { 4, N(sequence, 3) }, { 9, letter }, { 11, u"001"_s } });
    }
    QString FieldOf(const QString &table, std::initializer_list<QString> key, int field)
    {
        auto records = OpenTable(table);
        std::vector<QString> values(key);
        return records->FindKeyValues(values) ? records->GetFieldPadded(field) : u"?"_s;
    }

    QWidget m_main;
};

} // namespace question_starts_test
