// The FlorEcom order and the sales check of the demo data directory, as a
// new user meets them: the order that waits in the receive folder is taken
// in by the program's pass, reviewed in the received-order windows and
// accepted without typing over a status, and "&Verwerken" answers it and
// books it as a sales order with the product's load. The delivery notes the
// demo sent have their sent records in the sales check, so a day statement
// of such a note is linked to what was sent.

#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "edi/cycle/pass_installation.h"
#include "edi/message_processor.h"
#include "florecom/order_conversion.h"
#include "florecom/order_response.h"
#include "florecom/received_order_header.h"
#include "florecom/received_order_lines.h"
#include "florecom/ui/received_order_header_window.h"
#include "florecom/ui/received_order_lines_window.h"
#include "masters/company_services.h"
#include "edi/pricat_reader.h"
#include "offers/day_statement_installation.h"
#include "offers/day_statement_tables.h"
#include "products/product_installation.h"
#include "core/tests/template_data_directory.h"
#include "testing/data_directory.h"
#include "tools/tests/demo_session.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class DemoFlorecomOrderTest : public TDemoSessionTest {
protected:
    DemoFlorecomOrderTest() : TDemoSessionTest(u"/tmp/plonix-demo-fe-XXXXXX"_s) {}

    void SetUp() override
    {
        TDemoSessionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        CurrentLocationCode = u"    1"_s;
        // What the program installs before its start.
        InstallCompanyServices();
        InstallMessageProcessingSteps();
        InstallFeOrderResponseSteps();
        InstallFlorecomOrderConversion();
        InstallProductServices();
        InstallDayStatementServices();
        // The main window's "&Verwerken": its message processor's FlorEcom pass.
        FeOrderProcessingHook() = [] {
            TEdiVerwerker processor(nullptr);
            int counter = 0;
            return processor.Run(kEdiPassFlorecom, counter, true);
        };
        m_main.resize(1400, 900);
        m_main.show();
    }
    void TearDown() override
    {
        for (QWidget *window : m_main.findChildren<TAlgChldVen *>()) {
            if (auto *lines = dynamic_cast<TAlgTbl *>(static_cast<TAlgChldVen *>(window)->Werker)) {
                lines->Modified = false;
            }
        }
        m_main.closeAllSubWindows();
        Settle();
        FeOrderProcessingHook() = {};
        TDemoSessionTest::TearDown();
    }

    TScriptedInteraction &Ui() { return m_interaction->Get(); }
    QString Root() const { return m_root.path(); }

    std::vector<std::map<int, QString>> Records(const QString &name)
    {
        std::vector<std::map<int, QString>> records;
        auto table = plonix::testing::OpenDataTable(name);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldText(1).trimmed().isEmpty()) {
                continue;
            }
            std::map<int, QString> fields;
            for (int n = 1; n <= table->FieldCount(); ++n) {
                fields[n] = table->GetFieldText(n).trimmed();
            }
            records.push_back(fields);
        }
        return records;
    }

    QString Shown()
    {
        QStringList texts;
        for (const TShownItem &item : Ui().Shown()) {
            texts << item.text;
        }
        return texts.join(u" | "_s);
    }

    QMdiArea m_main;
};

TEST_F(DemoFlorecomOrderTest, TheWaitingOrderIsAcceptedAsItCameAndBookedWithTheProductsLoad)
{
    const QString receive = Root() + u"/Edi/Data/In/"_s;
    ASSERT_TRUE(QFile::exists(receive + u"FLORECOM-ORDER.EDI"_s)) << "the demo's order waits to be taken in";
    {
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    const auto received = Records(u"FEORD"_s);
    ASSERT_EQ(received.size(), 1u) << Shown().toStdString();
    EXPECT_TRUE(received[0].at(2).contains(u"DEMO-0001"_s)) << received[0].at(2).toStdString();
    const auto contactsBefore = Records(u"RLCONT"_s);

    // The header window opens with the order search; the order brings its
    // lines, none of them rejected by the code check.
    TAlgChldVen *window = OpenWorkerWindow<TFEOrdkMut>(&m_main, &m_main, 0, 0, int(TableIdFEORD), 0,
                                                        u"Verkoop - FlorEcom-orders"_s, QStringList(), quint16(3),
                                                        TOnChosen());
    ASSERT_NE(window, nullptr);
    auto &header = *static_cast<TFEOrdkMut *>(window->Werker);
    Settle();
    const auto choose = [&] {
        auto orders = plonix::testing::OpenDataTable(u"FEORD"_s);
        orders->SetIndexNr(0);
        orders->First();
        header.ReceiveChoice(nullptr, orders.get(), fe_header::kOrderId, orders->GetFieldPadded(fe_header::kOrderId),
                             QString());
        Settle();
    };
    choose();
    auto *lines = header.RglTbl ? dynamic_cast<TFEOrdrTbl *>(header.RglTbl->Werker) : nullptr;
    ASSERT_NE(lines, nullptr) << Shown().toStdString();
    const int status = fe_lines::ColumnOfField(fe_lines::kStatus);
    EXPECT_NE(lines->GetCell(status, 1).trimmed(), u"A"_s) << "the demo knows every code of the line";
    EXPECT_NE(lines->GetCell(fe_lines::kMarkerColumn, 1).trimmed(), fe_lines::kMarkerInvalidCode);
    EXPECT_EQ(lines->GetCell(fe_lines::ColumnOfField(fe_lines::kProduct), 1).trimmed(), u"14"_s);

    // Saved as it came: "Bent U Akkoord met deze Gegevens ?" "Ja".
    lines->CurrentColumn = 0;
    lines->CurrentRow = 1;
    lines->Modified = true;
    Ui().AddAnswers({kChoiceFirst});
    lines->Save(1);
    Settle();
    const auto reviewed = Records(u"FEORDR"_s);
    ASSERT_EQ(reviewed.size(), 1u);
    EXPECT_EQ(reviewed[0].at(5), u"G"_s) << Shown().toStdString();
    EXPECT_EQ(reviewed[0].at(23), u"Graag voor zeven uur leveren"_s) << "the buyer's remark";
    EXPECT_EQ(Records(u"FEORD"_s)[0].at(12), u"J"_s) << "all lines accepted";

    // "&Verwerken": answered and booked.
    choose();
    header.ProcessButtonClick();
    Settle();
    const auto order = Records(u"FEORD"_s)[0];
    EXPECT_EQ(order.at(30), u"J"_s) << Shown().toStdString();
    EXPECT_EQ(order.at(31), u"J"_s) << Shown().toStdString();

    QStringList responses =
        QDir(Root() + u"/Edi/Data/Out/"_s).entryList({u"FEORSP-*"_s}, QDir::Files);
    ASSERT_EQ(responses.size(), 1) << Shown().toStdString();
    QFile response(Root() + u"/Edi/Data/Out/"_s + responses[0]);
    ASSERT_TRUE(response.open(QIODevice::ReadOnly));
    const QByteArray answer = response.readAll();
    EXPECT_TRUE(answer.contains("FTX+ACB+++GRAAG VOOR ZEVEN UUR LEVEREN'")) << answer.toStdString();
    EXPECT_FALSE(answer.contains("ONGELDIGE")) << answer.toStdString();

    // The sales order of buyer 100: the line with the product's load, 4
    // packages a layer and 24 layers a Danish container; 40 packages take
    // 10 layers on one container.
    std::vector<std::map<int, QString>> salesOrders;
    for (const auto &record : Records(u"ORDER"_s)) {
        if (record.at(16) == u"FLO"_s) {
            salesOrders.push_back(record);
        }
    }
    ASSERT_EQ(salesOrders.size(), 1u);
    EXPECT_EQ(salesOrders[0].at(4), u"100"_s);
    std::vector<std::map<int, QString>> salesLines;
    for (const auto &record : Records(u"ORDREG"_s)) {
        if (record.at(2) == salesOrders[0].at(2)) {
            salesLines.push_back(record);
        }
    }
    ASSERT_EQ(salesLines.size(), 1u);
    std::map<int, QString> line = salesLines[0];
    EXPECT_EQ(line[6], u"14"_s);
    EXPECT_EQ(line[10], u"566"_s);
    EXPECT_EQ(line[12], u"40"_s);
    EXPECT_EQ(line[21], u"4"_s);
    EXPECT_EQ(line[22], u"24"_s);
    EXPECT_EQ(line[39], u"1"_s);
    EXPECT_EQ(line[38], u"9"_s);

    // The contact the intake stored is the order's; no second one.
    std::vector<std::map<int, QString>> buyersContacts;
    for (const auto &record : Records(u"RLCONT"_s)) {
        if (record.at(1) == u"100"_s) {
            buyersContacts.push_back(record);
        }
    }
    ASSERT_EQ(buyersContacts.size(), 1u);
    EXPECT_EQ(buyersContacts[0].at(3), u"M. DE ROOS"_s);
    EXPECT_EQ(salesOrders[0].at(10), buyersContacts[0].at(2));
    EXPECT_EQ(Records(u"RLCONT"_s).size(), contactsBefore.size());
    EXPECT_EQ(Ui().UnansweredQuestions(), 0) << Shown().toStdString();
}

// The letters of order 1002 went out as electronic delivery notes: the
// sales check holds a sent record of each, and a batch the auction reports
// for such a letter (as the day-statement reader hands it on) is linked to
// it.
TEST_F(DemoFlorecomOrderTest, ADayStatementOfASentDeliveryNoteFindsItsSentRecord)
{
    std::vector<std::map<int, QString>> sent;
    for (const auto &record : Records(u"CONTROLE"_s)) {
        if (record.at(3) == u"V"_s) {
            sent.push_back(record);
        }
    }
    ASSERT_FALSE(sent.empty()) << "the demo's sent letters are in the sales check";
    const std::map<int, QString> &letter = sent.front();
    EXPECT_EQ(letter.at(6), u"FH    N"_s.trimmed());

    namespace dp = day_statement;
    TStrList batch;
    batch.Put(dp::kBatchNumber, u"000001"_s);
    batch.Put(dp::kLetterNumber, letter.at(10));
    batch.Put(dp::kLetterSequence, letter.at(11));
    batch.Put(dp::kAuctionCode, u"FH    "_s);
    batch.Put(dp::kLocationLetter, u"N"_s);
    batch.Put(dp::kSaleYmd, letter.at(8));
    batch.Put(dp::kCompany, u"001"_s);
    batch.Put(dp::kPackages, letter.at(12));
    batch.Put(dp::kPieces, letter.at(14));
    ASSERT_FALSE(DefaultPricatObservers().empty());
    for (const auto &observer : DefaultPricatObservers()) {
        observer(batch);
    }
    std::vector<std::map<int, QString>> received;
    for (const auto &record : Records(u"CONTROLE"_s)) {
        if (record.at(3) == u"O"_s) {
            received.push_back(record);
        }
    }
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].at(2), letter.at(1)) << "linked to the sent letter";
}

} // namespace
