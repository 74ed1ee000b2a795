// Transport planning offscreen: the PDF of a transporter's orders by day
// and time (read back with pdftotext) with the start time, the trip filter
// and the "DV " orders' two lines; the workbook mailed per transporter (read
// back with openpyxl) and a transporter without address stopping the run.

#include "logistics/ui/transport_planning.h"
#include "orders/ui/tests/document_test_support.h"
#include "core/fax/fax_sender.h"
#include "core/mail/simple_mapi.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace document_test;

namespace {

// Keeps a copy of each attachment: the job removes its workbook once sent.
class KeepingTransport : public TMailTransport {
public:
    KeepingTransport(std::vector<TMapiMessage> &sent, QString folder) : m_sent(sent), m_folder(std::move(folder)) { }
    int SendMail(const TMapiMessage &message, std::uint32_t) override
    {
        m_sent.push_back(message);
        for (const TMapiAttachment &attachment : message.attachments) {
            QFile::copy(attachment.path, m_folder + S("/") + QString::number(m_sent.size()) + S(".xlsx"));
        }
        return kMapiSuccess;
    }

private:
    std::vector<TMapiMessage> &m_sent;
    QString m_folder;
};

QJsonObject Cells(const QString &file)
{
    static const char *const script = R"(
import json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps({c.coordinate: str(c.value) for row in sheet.iter_rows() for c in row if c.value is not None}))
)";
    QProcess python;
    python.start(S("/usr/bin/python3"), { S("-c"), S(script), file });
    python.waitForFinished(20000);
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

class TransportPlanningTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        AddRecord(S("RELATIE"), { { 1, N(20, 6) }, { 2, S("SNEL") }, { 3, S("Transport Snel") },
                                  { 10, S("0174-999000") }, { 12, S("plan@snel.nl") } });
        AddRecord(S("RELATIE"), { { 1, N(21, 6) }, { 2, S("ZONDER") }, { 3, S("Zonder Mail") } });
        const QString definitions = Text({ "T=PROGWAARDE,4", "RC=PROGWAARDE,7", "Rit=PROGWAARDE,14",
                                           "N=PROGWAARDE,3", "Srt=PROGWAARDE,6" });
        const QString lines = Text({ "//KOP", "Planning @1", "//REGELS",
                                     "Regel @2            rit @3            karren @4            soort @5", "//SLOT",
                                     "Einde", "//BLOKBEGIN", "Dagtotaal", "//BLOKBEGIN",
                                     "Tijd @2            rit @3            karren @4            soort @5" });
        AddForm(S("OV_TR_PL"), S("PDF"), definitions, lines);
        AddForm(S("OV_TR_PL"), S("FAX"), definitions, lines);
        // The L date and time (fields 22 and 25) plan the orders.
        AddPlanned(1, "20261201", "08:00", "002", "KLK");
        AddLine(1, 1, { { 14, S("A1") }, { 26, S("P") }, { 39, S("  2") }, { 65, S("  1") } });
        AddLine(1, 2, { { 14, S("A1") }, { 26, S("L") }, { 39, S("  5") }, { 65, S("  1") } });
        AddLine(1, 3, { { 14, S("B2") }, { 26, S("P") }, { 39, S("  1") }, { 65, S("  1") } });
        AddPlanned(2, "20261201", "09:30", "001", "DV ");
        AddLine(2, 1, { { 14, S("A1") }, { 26, S("P") }, { 39, S("  3") }, { 65, S("  2") } });
        AddLine(2, 2, { { 14, S("A1") }, { 26, S("L") }, { 39, S("  4") }, { 65, S("  2") } });
        AddPlanned(3, "20261201", "06:00", "002", "KLK");
        AddLine(3, 1, { { 14, S("Z9") }, { 26, S("P") }, { 39, S("  8") }, { 65, S("  1") } });
        AddPlanned(4, "20261202", "10:00", "004", "KLK");
        AddLine(4, 1, { { 14, S("C3") }, { 26, S("P") }, { 39, S("  1") }, { 65, S("  1") } });
        AddPlanned(5, "20261203", "10:00", "004", "KLK");
        AddLine(5, 1, { { 14, S("Y8") }, { 26, S("P") }, { 39, S("  6") }, { 65, S("  1") } });
    }
    void AddPlanned(int number, const char *ymd, const char *time, const char *cartType, const char *mode)
    {
        AddOrder(number, S(ymd), { { 5, N(20, 6) }, { 14, S(mode) }, { 24, S(time) }, { 25, S(time) },
                                   { 35, S(cartType) } });
    }
    std::unique_ptr<TDbfTb> Transporters(std::initializer_list<int> numbers)
    {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdRELATIE);
        EXPECT_TRUE(ok);
        for (int number : numbers) {
            const QString key[1] = { N(number, 6) };
            EXPECT_TRUE(selection->ToggleSelection(key));
        }
        return selection;
    }
    QStringList PlanningAnswers(const char *trip = "")
    {
        return Answers({ { 7, "07:00" }, { 12, "01-12-2026" }, { 13, "02-12-2026" }, { 66, "L" }, { 102, trip } });
    }
    QString Pdf(const char *trip = "")
    {
        const QString pdf = m_dir.Root() + S("/planning.pdf");
        QFile::remove(pdf);
        auto *job = Open<TTransPlanning>(PlanningAnswers(trip), quint16(1), Transporters({ 20 }));
        EXPECT_EQ(job->Menu()->LineCount(), 5);
        job->SetPdfFile(pdf);
        job->DoeAfdruk(5);
        delete m_window.data();
        return PdfText(pdf) + S("\n");
    }
};

TEST_F(TransportPlanningTest, ThePlanningPrintsByDayAndTimeFromTheStartTime)
{
    const QString text = Pdf();
    const QStringList expected = { S("Planning Transport Snel"),
                                   S("Regel A1 rit 1 karren 2 soort DC"),
                                   S("Regel B2 rit 1 karren 1 soort DC"),
                                   S("Tijd A1 rit 2 karren 3 soort STW"),
                                   S("Regel A1 rit 2 karren 4 soort DC"),
                                   S("Dagtotaal"),
                                   S("Regel C3 rit 1 karren 1 soort Pal"),
                                   S("Dagtotaal"),
                                   S("Einde") };
    int from = 0;
    for (const QString &line : expected) {
        const int at = text.indexOf(line + S("\n"), from);
        EXPECT_GE(at, from) << line.toStdString() << "\n" << text.toStdString();
        from = std::max(from, at + 1);
    }
    EXPECT_FALSE(text.contains(S("Z9"))) << "before the start time on the first day";
    EXPECT_FALSE(text.contains(S("Y8"))) << "after the last day";

    // Only the lines of trip 2.
    const QString trip = Pdf("2");
    EXPECT_TRUE(trip.contains(S("Regel A1 rit 2 karren 3 soort STW"))) << trip.toStdString();
    EXPECT_FALSE(trip.contains(S("rit 1")));
}

TEST_F(TransportPlanningTest, TheWorkbookGoesToEachTransporterAndOneWithoutAddressStopsTheRun)
{
    auto company = OpenTable(S("BEDRF"));
    company->First();
    company->SetFieldAndPost(8, S("kwekerij@tuin.nl"));
    company.reset();
    std::vector<TMapiMessage> sent;
    auto previous = SetMailTransport(std::make_unique<KeepingTransport>(sent, m_dir.Root()));
    auto *job = Open<TTransPlanning>(PlanningAnswers(), quint16(1), Transporters({ 20, 21 }));
    job->DoeAfdruk(4);
    EXPECT_EQ(job->Sent(), QStringList { S("20") });
    EXPECT_TRUE(ShownTexts(TShownItem::What::GlyphWindow)
                    .contains(S("Geen E-mail adres opgegeven bij relatie: Zonder Mail") +
                              S(". Mailen afgebroken")))
        << ShownTexts(TShownItem::What::GlyphWindow).join(S("|")).toStdString();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].subject, S("Transportplanning"));
    EXPECT_EQ(sent[0].recipients[0].address, S("SMTP:plan@snel.nl"));
    EXPECT_EQ(sent[0].originator.address, S("kwekerij@tuin.nl"));
    EXPECT_FALSE(QFile::exists(TTransPlanning::WorkbookPath())) << "a sent workbook is removed";
    SetMailTransport(std::move(previous));

    const QJsonObject cells = Cells(m_dir.Root() + S("/1.xlsx"));
    ASSERT_FALSE(cells.isEmpty());
    EXPECT_EQ(cells.value(S("A1")).toString(), S("TRANSPORTPLANNING"));
    EXPECT_EQ(cells.value(S("A8")).toString(), S("Van: 01-12-2026 07:00 tot en met:  02-12-2026 24:00"));
    EXPECT_EQ(cells.value(S("K11")).toString(), S("Locatie"));
    // Row 12 order 1 group A1 (2 DC), 13 group B2 (1 DC), 14 the DV order
    // (3 STW, 4 DC), 15 the pallet; totals in row 16.
    EXPECT_EQ(cells.value(S("C12")).toString(), S("1"));
    EXPECT_EQ(cells.value(S("G12")).toString(), S("2"));
    EXPECT_EQ(cells.value(S("F14")).toString(), S("3"));
    EXPECT_EQ(cells.value(S("G14")).toString(), S("4"));
    EXPECT_EQ(cells.value(S("H15")).toString(), S("1"));
    EXPECT_EQ(cells.value(S("J12")).toString(), S("Bloemenhandel"));
    EXPECT_EQ(cells.value(S("F16")).toString(), S("3"));
    EXPECT_EQ(cells.value(S("G16")).toString(), S("7"));
    EXPECT_EQ(cells.value(S("H16")).toString(), S("1"));
}

TEST_F(TransportPlanningTest, EachTransporterGetsAFaxOfItsOwnAndOneWithoutNumberStopsTheRun)
{
    const QString outbox = m_dir.Root() + S("/faxen");
    QDir().mkpath(outbox);
    const auto previous = SetFaxSettingsProvider(
        [outbox] { return TFaxSettings { S("cp {bestand} ") + outbox + S("/fax-{nummer}.pdf"), 10 }; });
    auto *job = Open<TTransPlanning>(PlanningAnswers(), quint16(1), Transporters({ 20, 21 }));
    job->DoeAfdruk(3);
    EXPECT_EQ(job->Sent(), QStringList { S("20") });
    const QString fax = outbox + S("/fax-0174-999000.pdf");
    ASSERT_TRUE(QFile::exists(fax));
    const QString text = PdfText(fax);
    EXPECT_TRUE(text.contains(S("Regel C3 rit 1 karren 1 soort Pal"))) << text.toStdString();
    EXPECT_TRUE(ShownTexts(TShownItem::What::GlyphWindow)
                    .contains(S("Geen Faxnr. opgegeven bij relatie: ") + S("Zonder Mail").leftJustified(40) +
                              S(". Faxen afgebroken")))
        << ShownTexts(TShownItem::What::GlyphWindow).join(S("|")).toStdString();
    SetFaxSettingsProvider(previous);
}

} // namespace
