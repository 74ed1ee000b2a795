/*
 * Lets a test run a print job and read back what came out of it. OrderDocumentsTest installs a
 * device factory, so a run to paper draws into a TRecordingDevice, which gathers text by page and
 * height and hands the finished lines to m_printed when the document ends. Runs to PDF are read
 * from their file through PdfText, and stored results through Field. A test adds its records
 * first, opens the job with Open, prints, and deletes m_window before it looks at the results.
 */
#pragma once

// What the tests of the picking lists and delivery dockets share: a data
// directory with a company, orders and lines, a printer device that keeps
// the lines it was given per document (so the runs to paper can be read
// back), and pdftotext for the runs to PDF.

#include "core/tables/temp_tables.h"
#include "orders/order.h"
#include "orders/tests/order_test_support.h"
#include "printing/tests/printing_test_support.h"
#include "windows/ui/child_window.h"

#include <QPointer>
#include <QProcess>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace document_test {

using namespace printing_test;

// The order tests' helper, so that a test that uses both namespaces calls
// one N.
using orders_test::N;

// The documents sent to the printer, each as its text lines (runs of
// blanks made single), in the order they were printed.
struct TPrintedDocuments {
    // One entry is added at each EndDocument, so the size is the number of documents printed.
    std::vector<QStringList> documents;
};

// Rebuilds text lines from separate drawing calls. It keeps only a reference to the sink, which
// must outlive the device; the fixture's m_printed does.
class TRecordingDevice : public TFixedMetricDevice {
public:
    explicit TRecordingDevice(TPrintedDocuments &sink) : TFixedMetricDevice(600, 8.0, 11.0, 12.0), m_sink(sink) { }
    bool BeginDocument() override
    {
        m_texts.clear();
        m_page = 0;
        return true;
    }
    void NewPage() override { ++m_page; }
    // The map is ordered by page and then by height, so lines come out from top to bottom whatever
    // order they were drawn in.
    void EndDocument() override
    {
        QStringList lines;
        for (auto &[key, pieces] : m_texts) {
            // Pieces on one line are put in order from left to right, since pairs compare by x
            // first. "7" drawn at 40 before "Kar" at 0 still reads "Kar 7".
            std::sort(pieces.begin(), pieces.end());
            QString line;
            for (const auto &piece : pieces) {
                line += piece.second + QLatin1Char(' ');
            }
            if (!line.trimmed().isEmpty()) {
                lines << line.simplified();
            }
        }
        // A document without text is added as well, as an empty list, so the count stays right.
        m_sink.documents.push_back(lines);
    }
    void DrawText(double x, double y, const QString &text) override
    {
        m_texts[std::make_pair(m_page, qRound(y))].push_back({x, text});
    }

private:
    TPrintedDocuments &m_sink;
    std::map<std::pair<int, int>, std::vector<std::pair<double, QString>>> m_texts;
    int m_page = 0;
};

class OrderDocumentsTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        CurrentCompanyNumber = QStringLiteral("001");
        // Each call makes a new device, but all of them write to the same m_printed, so successive
        // runs add up within a test.
        TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TRecordingDevice>(m_printed);
        });
        AddRecord(QStringLiteral("BEDRF"), {{1, QStringLiteral("001")}, {2, QStringLiteral("Kwekerij De Tuin")}, {8, QStringLiteral("kwekerij@test")}});
        AddRecord(QStringLiteral("RELATIE"), {{1, N(1, 6)}, {2, QStringLiteral("KOPER")}, {3, QStringLiteral("Bloemenhandel")}, {12, QStringLiteral("koper@test")}});
        AddRecord(QStringLiteral("PROD"), {{1, N(10, 7)}, {3, QStringLiteral("Roos Avalanche")}, {31, QStringLiteral("RAV")}});
        // The product look-up test also counts on this product 11 being present.
        AddRecord(QStringLiteral("PROD"), {{1, N(11, 7)}, {3, QStringLiteral("Tulp Rood")}});
    }
    void TearDown() override
    {
        // The job and its window go before the base class clears up what they work on.
        delete m_window.data();
        PrintingTest::TearDown();
    }

    // The map is a copy, and the entries set here replace the caller's. The auction date is given
    // the same day as the delivery date.
    void AddOrder(int number, const QString &deliveryYmd, std::map<int, QString> fields = {})
    {
        fields[1] = QStringLiteral("001");
        fields[2] = N(number, 6);
        fields[4] = N(1, 6);
        fields[order_fields::kDeliveryDateYmd] = deliveryYmd;
        // Turns 20261216 into 16-12-26: day, month and the last two digits of the year.
        fields[order_fields::kDeliveryDate] = deliveryYmd.mid(6, 2) + QStringLiteral("-") + deliveryYmd.mid(4, 2) + QStringLiteral("-") +
                                              deliveryYmd.mid(2, 2);
        fields[order_fields::kAuctionDateYmd] = deliveryYmd;
        fields[order_fields::kRecordStatus] = QStringLiteral("N");
        AddRecord(QStringLiteral("ORDER"), fields);
    }
    void AddLine(int order, int line, std::map<int, QString> fields)
    {
        // Fields 1 to 4 are set here and override the caller's; the line number fills both 3 and
        // 4.
        fields[1] = OrderKey(QStringLiteral("001"), QString::number(order));
        fields[2] = N(order, 6);
        fields[3] = N(line, 3);
        fields[4] = N(line, 3);
        AddRecord(QStringLiteral("ORDREG"), fields);
    }
    // Selects orders by company and number, the values AddOrder puts in fields 1 and 2. The caller
    // owns the result and passes it on to the job.
    std::unique_ptr<TDbfTb> Selection(std::initializer_list<int> orders)
    {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdORDER);
        EXPECT_TRUE(ok);
        for (int order : orders) {
            const QString key[2] = {QStringLiteral("001"), N(order, 6)};
            EXPECT_TRUE(selection->ToggleSelection(key));
        }
        return selection;
    }
    static QStringList Answers(std::initializer_list<std::pair<int, const char *>> items)
    {
        QStringList answers;
        // Entries 0 to 130 exist; a higher number in items would fall outside the list.
        for (int i = 0; i <= 130; ++i) {
            answers << QString();
        }
        for (const auto &[n, text] : items) {
            answers[n] = QString::fromUtf8(text);
        }
        return answers;
    }
    // Opens the job in a window of its own; the window owns it.
    template <class Job, class... Args>
    Job *Open(Args &&...args)
    {
        // Only one job is open at a time: a pointer from an earlier Open is invalid from here on.
        // Deleting is harmless when no window is left, as the QPointer is then null.
        delete m_window.data();
        m_window = new TAlgChldVen(nullptr);
        auto *job = new Job(m_window, nullptr, -1, QString(), std::forward<Args>(args)...);
        m_window->Werker = job;
        job->Start();
        return job;
    }
    // Opens the table anew for each call, so it reads stored values. The key values must follow
    // the field order of the chosen index; "?" means no such record.
    QString Field(const QString &table, int index, std::initializer_list<QString> key, int field)
    {
        auto records = OpenTable(table);
        records->SetIndexNr(index);
        std::vector<QString> values(key);
        return records->FindKeyValues(values) ? records->GetFieldText(field) : QStringLiteral("?");
    }
    QString LineField(int order, int line, int field)
    {
        return Field(QStringLiteral("ORDREG"), 1, {OrderKey(QStringLiteral("001"), QString::number(order)), N(line, 3)}, field);
    }
    // The PDF's text with its runs of spaces made single.
    static QString PdfText(const QString &file)
    {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        // Waits at most ten seconds. If pdftotext cannot be started there is no output, the text
        // is empty and the tests' searches in it fail.
        process.waitForFinished(10000);
        QStringList lines;
        for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty()) {
                lines << line.simplified();
            }
        }
        return lines.join(QLatin1Char('\n'));
    }

    TPrintedDocuments m_printed;
    QPointer<TAlgChldVen> m_window;
};

} // namespace document_test
