// Transport planning offscreen: the PDF of a transporter's orders by day
// and time (read back with pdftotext) with the start time, the trip filter
// and the "DV " orders' two lines; the workbook mailed per transporter (read
// back with openpyxl) and a transporter without address stopping the run.

#include "logistics/ui/transport_planning.h"
#include "orders/ui/tests/document_test_support.h"
#include "core/fax/fax_sender.h"
#include "core/mail/simple_mapi.h"
#include "platform/os/system_info.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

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
            QFile::copy(attachment.path, m_folder + u"/"_s + QString::number(m_sent.size()) + u".xlsx"_s);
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
    python.start(u"/usr/bin/python3"_s, { u"-c"_s, QString::fromUtf8(script), file });
    python.waitForFinished(20000);
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

class TransportPlanningTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        AddRecord(u"RELATIE"_s, { { 1, N(20, 6) }, { 2, u"SNEL"_s }, { 3, u"Transport Snel"_s },
                                  { 10, u"0174-999000"_s }, { 12, u"plan@snel.nl"_s } });
        AddRecord(u"RELATIE"_s, { { 1, N(21, 6) }, { 2, u"ZONDER"_s }, { 3, u"Zonder Mail"_s } });
        const QString definitions = Text({ "T=PROGWAARDE,4", "RC=PROGWAARDE,7", "Rit=PROGWAARDE,14",
                                           "N=PROGWAARDE,3", "Srt=PROGWAARDE,6" });
        const QString lines = Text({ "//KOP", "Planning @1", "//REGELS",
                                     "Regel @2            rit @3            karren @4            soort @5", "//SLOT",
                                     "Einde", "//BLOKBEGIN", "Dagtotaal", "//BLOKBEGIN",
                                     "Tijd @2            rit @3            karren @4            soort @5" });
        AddForm(u"OV_TR_PL"_s, u"PDF"_s, definitions, lines);
        AddForm(u"OV_TR_PL"_s, u"FAX"_s, definitions, lines);
        // The L date and time (fields 22 and 25) plan the orders.
        AddPlanned(1, "20261201", "08:00", "002", "KLK");
        AddLine(1, 1, { { 14, u"A1"_s }, { 26, u"P"_s }, { 39, u"  2"_s }, { 65, u"  1"_s } });
        AddLine(1, 2, { { 14, u"A1"_s }, { 26, u"L"_s }, { 39, u"  5"_s }, { 65, u"  1"_s } });
        AddLine(1, 3, { { 14, u"B2"_s }, { 26, u"P"_s }, { 39, u"  1"_s }, { 65, u"  1"_s } });
        AddPlanned(2, "20261201", "09:30", "001", "DV ");
        AddLine(2, 1, { { 14, u"A1"_s }, { 26, u"P"_s }, { 39, u"  3"_s }, { 65, u"  2"_s } });
        AddLine(2, 2, { { 14, u"A1"_s }, { 26, u"L"_s }, { 39, u"  4"_s }, { 65, u"  2"_s } });
        AddPlanned(3, "20261201", "06:00", "002", "KLK");
        AddLine(3, 1, { { 14, u"Z9"_s }, { 26, u"P"_s }, { 39, u"  8"_s }, { 65, u"  1"_s } });
        AddPlanned(4, "20261202", "10:00", "004", "KLK");
        AddLine(4, 1, { { 14, u"C3"_s }, { 26, u"P"_s }, { 39, u"  1"_s }, { 65, u"  1"_s } });
        AddPlanned(5, "20261203", "10:00", "004", "KLK");
        AddLine(5, 1, { { 14, u"Y8"_s }, { 26, u"P"_s }, { 39, u"  6"_s }, { 65, u"  1"_s } });
    }
    void AddPlanned(int number, const char *ymd, const char *time, const char *cartType, const char *mode)
    {
        AddOrder(number, QString::fromUtf8(ymd), { { 5, N(20, 6) }, { 14, QString::fromUtf8(mode) }, { 24, QString::fromUtf8(time) }, { 25, QString::fromUtf8(time) },
                                   { 35, QString::fromUtf8(cartType) } });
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
        const QString pdf = m_dir.Root() + u"/planning.pdf"_s;
        QFile::remove(pdf);
        auto *job = Open<TTransPlanning>(PlanningAnswers(trip), quint16(1), Transporters({ 20 }));
        EXPECT_EQ(job->Menu()->LineCount(), 5);
        job->SetPdfFile(pdf);
        job->DoeAfdruk(5);
        delete m_window.data();
        return PdfText(pdf) + u"\n"_s;
    }
};

TEST_F(TransportPlanningTest, ThePlanningPrintsByDayAndTimeFromTheStartTime)
{
    const QString text = Pdf();
    const QStringList expected = { u"Planning Transport Snel"_s,
                                   u"Regel A1 rit 1 karren 2 soort DC"_s,
                                   u"Regel B2 rit 1 karren 1 soort DC"_s,
                                   u"Tijd A1 rit 2 karren 3 soort STW"_s,
                                   u"Regel A1 rit 2 karren 4 soort DC"_s,
                                   u"Dagtotaal"_s,
                                   u"Regel C3 rit 1 karren 1 soort Pal"_s,
                                   u"Dagtotaal"_s,
                                   u"Einde"_s };
    int from = 0;
    for (const QString &line : expected) {
        const int at = text.indexOf(line + u"\n"_s, from);
        EXPECT_GE(at, from) << line.toStdString() << "\n" << text.toStdString();
        from = std::max(from, at + 1);
    }
    EXPECT_FALSE(text.contains(u"Z9"_s)) << "before the start time on the first day";
    EXPECT_FALSE(text.contains(u"Y8"_s)) << "after the last day";

    // Only the lines of trip 2.
    const QString trip = Pdf("2");
    EXPECT_TRUE(trip.contains(u"Regel A1 rit 2 karren 3 soort STW"_s)) << trip.toStdString();
    EXPECT_FALSE(trip.contains(u"rit 1"_s));
}

TEST_F(TransportPlanningTest, TheWorkbookGoesToEachTransporterAndOneWithoutAddressStopsTheRun)
{
    auto company = OpenTable(u"BEDRF"_s);
    company->First();
    company->SetFieldAndPost(8, u"kwekerij@tuin.nl"_s);
    company.reset();
    std::vector<TMapiMessage> sent;
    auto previous = SetMailTransport(std::make_unique<KeepingTransport>(sent, m_dir.Root()));
    auto *job = Open<TTransPlanning>(PlanningAnswers(), quint16(1), Transporters({ 20, 21 }));
    job->DoeAfdruk(4);
    EXPECT_EQ(job->Sent(), QStringList { u"20"_s });
    EXPECT_TRUE(ShownTexts(TShownItem::What::GlyphWindow)
                    .contains(u"Geen E-mail adres opgegeven bij relatie: Zonder Mail"_s +
                              u". Mailen afgebroken"_s))
        << ShownTexts(TShownItem::What::GlyphWindow).join(u"|"_s).toStdString();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].subject, u"Transportplanning"_s);
    EXPECT_EQ(sent[0].recipients[0].address, u"SMTP:plan@snel.nl"_s);
    EXPECT_EQ(sent[0].originator.address, u"kwekerij@tuin.nl"_s);
    EXPECT_FALSE(QFile::exists(TTransPlanning::WorkbookPath())) << "a sent workbook is removed";
    SetMailTransport(std::move(previous));

    const QJsonObject cells = Cells(m_dir.Root() + u"/1.xlsx"_s);
    ASSERT_FALSE(cells.isEmpty());
    EXPECT_EQ(cells.value(u"A1"_s).toString(), u"TRANSPORTPLANNING"_s);
    EXPECT_EQ(cells.value(u"A8"_s).toString(), u"Van: 01-12-2026 07:00 tot en met:  02-12-2026 24:00"_s);
    EXPECT_EQ(cells.value(u"K11"_s).toString(), u"Locatie"_s);
    // Row 12 order 1 group A1 (2 DC), 13 group B2 (1 DC), 14 the DV order
    // (3 STW, 4 DC), 15 the pallet; totals in row 16.
    EXPECT_EQ(cells.value(u"C12"_s).toString(), u"1"_s);
    EXPECT_EQ(cells.value(u"G12"_s).toString(), u"2"_s);
    EXPECT_EQ(cells.value(u"F14"_s).toString(), u"3"_s);
    EXPECT_EQ(cells.value(u"G14"_s).toString(), u"4"_s);
    EXPECT_EQ(cells.value(u"H15"_s).toString(), u"1"_s);
    EXPECT_EQ(cells.value(u"J12"_s).toString(), u"Bloemenhandel"_s);
    EXPECT_EQ(cells.value(u"F16"_s).toString(), u"3"_s);
    EXPECT_EQ(cells.value(u"G16"_s).toString(), u"7"_s);
    EXPECT_EQ(cells.value(u"H16"_s).toString(), u"1"_s);
}

TEST_F(TransportPlanningTest, EachTransporterGetsAFaxOfItsOwnAndOneWithoutNumberStopsTheRun)
{
    const QString outbox = m_dir.Root() + u"/faxen"_s;
    QDir().mkpath(outbox);
    const auto previous = SetFaxSettingsProvider(
        [outbox] { return TFaxSettings { u"cp {bestand} "_s + outbox + u"/fax-{nummer}.pdf"_s, 10 }; });
    auto *job = Open<TTransPlanning>(PlanningAnswers(), quint16(1), Transporters({ 20, 21 }));
    job->DoeAfdruk(3);
    EXPECT_EQ(job->Sent(), QStringList { u"20"_s });
    const QString fax = outbox + u"/fax-0174-999000.pdf"_s;
    ASSERT_TRUE(QFile::exists(fax));
    const QString text = PdfText(fax);
    EXPECT_TRUE(text.contains(u"Regel C3 rit 1 karren 1 soort Pal"_s)) << text.toStdString();
    EXPECT_TRUE(ShownTexts(TShownItem::What::GlyphWindow)
                    .contains(u"Geen Faxnr. opgegeven bij relatie: "_s + u"Zonder Mail"_s.leftJustified(40) +
                              u". Faxen afgebroken"_s))
        << ShownTexts(TShownItem::What::GlyphWindow).join(u"|"_s).toStdString();
    SetFaxSettingsProvider(previous);
}

} // namespace

namespace {

class FailingTransport : public TMailTransport {
public:
    int SendMail(const TMapiMessage &, std::uint32_t) override { return kMapiFailure; }
};

bool IsPrivateFolderOfOurs(const QString &folder)
{
    struct stat st;
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Without a screen the PDF went to "/tmp/<document>.pdf" and the workbook
// to "/tmp/TransPl.xlsx": written through a link that another account had
// planted under the name, and readable by every account.
TEST_F(TransportPlanningTest, WithoutAScreenThePdfAndTheWorkbookStayOutOfTheSharedTemporaryFolder)
{
    const QString shared = m_dir.Root() + u"/gedeeld"_s;
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(shared));
    const QString victim = m_dir.Root() + u"/van-een-ander.txt"_s;
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ANDERMANS");
    }
    const auto sharedEntries = [&] {
        QStringList names = QDir(shared).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeIf([](const QString &name) { return name.startsWith(u"plonix-tmp-"_s); });
        return names;
    };

    // The PDF of the planning, with no file named and no screen to ask for one.
    auto *job = Open<TTransPlanning>(PlanningAnswers(), quint16(1), Transporters({ 20 }));
    job->DoeAfdruk(5);
    delete m_window.data();
    EXPECT_EQ(sharedEntries(), QStringList()) << "nothing of ours in the shared folder";
    const QString own = plonix::os::PrivateTempDirectory();
    ASSERT_TRUE(IsPrivateFolderOfOurs(own));
    const QStringList pdfs = QDir(own).entryList({ u"*.pdf"_s }, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1) << QDir(own).entryList(QDir::AllEntries).join(u", "_s).toStdString();
    EXPECT_TRUE(PdfText(own + u"/"_s + pdfs[0]).contains(u"Planning Transport Snel"_s));

    // A link under the document's name in the shared folder is never written through.
    ASSERT_TRUE(QFile::link(victim, shared + u"/"_s + pdfs[0]));
    job = Open<TTransPlanning>(PlanningAnswers(), quint16(1), Transporters({ 20 }));
    job->DoeAfdruk(5);
    delete m_window.data();
    QFile::remove(shared + u"/"_s + pdfs[0]);

    // The workbook that could not be mailed stays to be sent again: in our own folder.
    auto company = OpenTable(u"BEDRF"_s);
    company->First();
    company->SetFieldAndPost(8, u"kwekerij@tuin.nl"_s);
    company.reset();
    auto previous = SetMailTransport(std::make_unique<FailingTransport>());
    ASSERT_TRUE(QFile::link(victim, shared + u"/TransPl.xlsx"_s));
    job = Open<TTransPlanning>(PlanningAnswers(), quint16(1), Transporters({ 20 }));
    job->DoeAfdruk(4);
    SetMailTransport(std::move(previous));
    QFile::remove(shared + u"/TransPl.xlsx"_s);
    EXPECT_TRUE(QFile::exists(TTransPlanning::WorkbookPath()));
    EXPECT_TRUE(IsPrivateFolderOfOurs(QFileInfo(TTransPlanning::WorkbookPath()).path()))
        << TTransPlanning::WorkbookPath().toStdString();
    EXPECT_TRUE(sharedEntries().filter(u"TransPl"_s).isEmpty()) << sharedEntries().join(u", "_s).toStdString();

    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("ANDERMANS"));
    if (saved.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
}

} // namespace
