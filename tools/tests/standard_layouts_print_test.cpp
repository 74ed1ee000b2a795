// The standard layouts as a grower meets them: a data directory made by
// "Kalvor32 --create-data" holds a layout for every document and report,
// and its lists print their headings; on the demo (the same directory
// filled by plonix_make_demo) the order confirmation, the picking list,
// the invoice, the delivery note, the sales overview and the revenue
// overview of a demo order print their headings and values, the amounts
// with the decimal comma; the plant passport and the order product labels
// print on their standard label layouts on both. Every document goes to the
// printer, here a PDF file read back with pdftotext.

#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "logistics/ui/order_labels.h"
#include "masters/package_switches.h"
#include "orders/order.h"
#include "orders/ui/invoice_documents.h"
#include "orders/ui/order_confirmation.h"
#include "orders/ui/picking_list_documents.h"
#include "printing/engine/output_stage.h"
#include "reports/analysis/revenue_overview.h"
#include "reports/analysis/ui/revenue_overview_job.h"
#include "reports/print/master_lists.h"
#include "reports/print/sales_overview.h"
#include "reports/print/stock_list.h"
#include "testing/demo_directory.h"
#include "testing/required_tool.h"
#include "tools/tests/demo_session.h"
#include "windows/ui/child_window.h"

#include <QDate>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>

#include <array>
#include <map>

using namespace Qt::StringLiterals;

namespace {

QString PdfText(const QString &file)
{
    QProcess process;
    process.start(u"pdftotext"_s, {u"-layout"_s, file, u"-"_s});
    process.waitForFinished(20000);
    QStringList lines;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        if (!line.trimmed().isEmpty()) {
            lines << line.simplified();
        }
    }
    const QString text = lines.join(u'\n');
    // A definition the engine cannot resolve prints its warning ("BESTAND
    // REGCD ???", "ALS  ???") on the page.
    EXPECT_FALSE(text.contains(u"???"_s)) << file.toStdString() << "\n" << text.toStdString();
    return text;
}

QStringList Blank(int count)
{
    QStringList answers;
    while (answers.size() <= count) {
        answers << QString();
    }
    return answers;
}

QStringList Answers(std::initializer_list<std::pair<int, QString>> items)
{
    QStringList answers = Blank(140);
    for (const auto &[number, text] : items) {
        answers[number] = text;
    }
    return answers;
}

// Prints a label job on the printer (kind 2: the PDF of the test's device
// factory) and answers the PDF's text.
template <class Job>
QString PrintLabels(QPointer<TAlgChldVen> &window, const QString &pdf, const QStringList &answers)
{
    delete window.data();
    QFile::remove(pdf);
    window = new TAlgChldVen(nullptr);
    auto *job = new Job(window, nullptr, -1, QString(), answers, 1);
    window->Werker = job;
    EXPECT_TRUE(job->Start());
    job->DoeAfdruk(2);
    return PdfText(pdf);
}

// The company's plant-passport registration number (BEDRF field 63), as the
// grower enters it with his company.
void SetPlantPassportRegistration(const QString &number)
{
    TDbfTb company;
    company.SetDatabaseName(DataDirectory);
    company.SetTableName(u"BEDRF.DBF"_s);
    company.Open();
    company.First();
    ASSERT_FALSE(company.Eof());
    company.Edit();
    company.SetFieldText(63, number);
    company.Post();
}

// Three plant passports: on each label the passport's heading and the
// letters A to D with the botanical name, the registration number, the
// traceability code and the origin.
void ExpectPlantPassports(const QString &text, const QString &registration)
{
    EXPECT_EQ(text.count(u"Plantenpaspoort / Plant Passport"_s), 3) << text.toStdString();
    EXPECT_EQ(text.count(u"A Ficus benjamina"_s), 3) << text.toStdString();
    EXPECT_EQ(text.count(u"B "_s + registration), 3) << text.toStdString();
    EXPECT_EQ(text.count(u"C Partij 17"_s), 3) << text.toStdString();
    EXPECT_EQ(text.count(u"D NL"_s), 3) << text.toStdString();
}

// What the windows of the run showed.
QString Shown(TScriptedInteraction &interaction)
{
    QStringList texts;
    for (const TShownItem &item : interaction.Shown()) {
        texts << item.text + (item.details.isEmpty() ? QString() : u": "_s + item.details.join(u"; "_s));
    }
    return texts.join(u" | "_s);
}

class StandardLayoutsOnTheDemoTest : public TDemoSessionTest {
protected:
    StandardLayoutsOnTheDemoTest() : TDemoSessionTest(u"/tmp/plonix-layouts-XXXXXX"_s) {}
    void SetUp() override
    {
        PLONIX_REQUIRE_TOOL(!plonix::testing::FindTool(u"pdftotext"_s).isEmpty(), "pdftotext (poppler-utils)");
        TDemoSessionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        CurrentLocationCode = u"    1"_s;
        m_pdf = m_root.path() + u"/printer.pdf"_s;
        TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int kind) -> std::unique_ptr<TOutputDevice> {
            if (kind <= 1) {
                return nullptr;
            }
            return std::make_unique<TPdfOutputDevice>(m_pdf, 600, u"Document"_s);
        });
    }
    void TearDown() override
    {
        delete m_window.data();
        TDrkrOutput::SetDeviceFactory(nullptr);
        CurrentLocationCode.clear();
        TDemoSessionTest::TearDown();
    }
    std::unique_ptr<TDbfTb> Order(const QString &number)
    {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdORDER);
        EXPECT_TRUE(ok);
        const QString key[2] = {u"001"_s, number.rightJustified(6)};
        EXPECT_TRUE(selection->ToggleSelection(key));
        return selection;
    }
    // Prints the job on the printer (kind 2) and answers the PDF's text.
    template <class Job> QString Print(std::unique_ptr<TDbfTb> selection, const QStringList &answers, int kind = 2)
    {
        delete m_window.data();
        QFile::remove(m_pdf);
        m_window = new TAlgChldVen(nullptr);
        auto *job = new Job(m_window, nullptr, -1, QString(), answers, 1, std::move(selection));
        m_window->Werker = job;
        EXPECT_TRUE(job->Start());
        job->DoeAfdruk(kind);
        return PdfText(m_pdf);
    }
    // The stored lines of order 1001, each field as stored.
    static std::vector<std::map<int, QString>> Lines(const QString &number)
    {
        TDbfTb lines;
        lines.SetDatabaseName(DataDirectory);
        lines.SetTableName(u"ORDREG.DBF"_s);
        lines.Open();
        lines.SetIndexNr(0);
        std::vector<std::map<int, QString>> found;
        for (lines.First(); !lines.Eof(); lines.Next()) {
            if (lines.GetFieldPadded(1) == OrderKey(u"001"_s, number)) {
                std::map<int, QString> line;
                for (int field : {9, 10, 11, 12, 13, 15, 16, 26}) {
                    line[field] = lines.GetFieldPadded(field);
                }
                found.push_back(line);
            }
        }
        return found;
    }
    // A stored number as the page shows it: the decimal comma.
    static QString Dutch(const QString &stored) { return stored.trimmed().replace(u'.', u','); }

    QString m_pdf;
    QPointer<TAlgChldVen> m_window;
};

// The order confirmation and the picking list of demo order 1001 (both
// stopped at "Formulier ORDBEV met LayOutcode ALG Niet Gevonden"): the
// buyer with postcode and place, every line, the totals of packages and
// pieces of the product lines.
TEST_F(StandardLayoutsOnTheDemoTest, TheOrderConfirmationAndThePickingListPrintTheOrder)
{
    const auto lines = Lines(u"1001"_s);
    ASSERT_EQ(lines.size(), 3u);
    int packages = 0;
    int pieces = 0;
    for (const auto &line : lines) {
        if (line.at(26).trimmed() == u"P"_s) {
            packages += line.at(12).trimmed().toInt();
            pieces += line.at(12).trimmed().toInt() * line.at(11).trimmed().toInt();
        }
    }
    const QString confirmation = Print<TOrdBevDruk>(Order(u"1001"_s), Blank(140));
    EXPECT_EQ(Shown(m_interaction->Get()), QString());
    for (const QString &expected : QStringList{u"ORDERBEVESTIGING Kwekerij De Vier Seizoenen"_s, u"Koper Bloemenhandel De Roos B.V."_s,
                                    u"Handelsweg 12"_s, u"1431 GP Aalsmeer"_s, u"Ordernummer 1001 Afleverdatum"_s,
                                    u"Omschrijving Fust Stuks/fust Aantal Stuks Prijs"_s,
                                    QString(u"Totaal fust "_s + QString::number(packages) + u" stuks "_s +
                                            QString::number(pieces))}) {
        EXPECT_TRUE(confirmation.contains(expected)) << expected.toStdString() << "\n" << confirmation.toStdString();
    }
    for (const auto &line : lines) {
        const QString text = line.at(9).trimmed() + u" "_s + line.at(10).trimmed() + u" "_s + line.at(11).trimmed() +
                             u" "_s + line.at(12).trimmed() +
                             u" "_s + line.at(13).trimmed() + u" "_s + Dutch(line.at(15));
        EXPECT_TRUE(confirmation.contains(text)) << text.toStdString() << "\n" << confirmation.toStdString();
    }

    const QString picking = Print<TRaaplDrukOrd>(Order(u"1001"_s), Answers({{86, u"A"_s}}));
    EXPECT_EQ(Shown(m_interaction->Get()), QString());
    // A list of chosen orders has no date range: its heading names the order.
    EXPECT_TRUE(picking.contains(QRegularExpression(u"RAAPLIJST Tijd \\d\\d:\\d\\d Order 001001001\n"_s)))
        << picking.toStdString();
    EXPECT_TRUE(picking.contains(u"Dag Product Fust Aantal Los Kar Koper"_s)) << picking.toStdString();
    for (const auto &line : lines) {
        const QString text = line.at(9).trimmed() + u" "_s + line.at(10).trimmed() + u" "_s + line.at(12).trimmed();
        EXPECT_TRUE(picking.contains(text)) << text.toStdString() << "\n" << picking.toStdString();
    }
    EXPECT_TRUE(picking.contains(u"Bloemenhandel De Roos B.V."_s)) << picking.toStdString();
}

// The invoice of order 1001: the buyer's postcode before the place, each
// line's price and amount and the totals with the decimal comma (it
// printed "2730.00").
TEST_F(StandardLayoutsOnTheDemoTest, TheInvoiceShowsThePostcodeAndDutchAmounts)
{
    const QString invoice = Print<TFactDruk>(Order(u"1001"_s), Blank(140));
    EXPECT_FALSE(Shown(m_interaction->Get()).contains(u"Niet Gevonden"_s)) << Shown(m_interaction->Get()).toStdString();
    for (const QString &expected : {u"FACTUUR Kwekerij De Vier Seizoenen"_s, u"Koper Bloemenhandel De Roos B.V."_s,
                                    u"1431 GP Aalsmeer"_s, u"Ordernummer 1001"_s}) {
        EXPECT_TRUE(invoice.contains(expected)) << expected.toStdString() << "\n" << invoice.toStdString();
    }
    double total = 0;
    for (const auto &line : Lines(u"1001"_s)) {
        const QString text = line.at(9).trimmed() + u" "_s + line.at(10).trimmed() + u" "_s + line.at(12).trimmed() +
                             u" "_s + line.at(13).trimmed() + u" "_s + Dutch(line.at(15)) + u" "_s + Dutch(line.at(16));
        EXPECT_TRUE(invoice.contains(text)) << text.toStdString() << "\n" << invoice.toStdString();
        total += line.at(16).trimmed().toDouble();
    }
    const QString net = QString::number(total, 'f', 2).replace(u'.', u',');
    EXPECT_TRUE(invoice.contains(u"over "_s + net)) << net.toStdString() << "\n" << invoice.toStdString();
    EXPECT_FALSE(invoice.contains(QRegularExpression(u"\\d\\.\\d\\d"_s))) << invoice.toStdString();
}

// The delivery notes the demo printed of order 1001: a buyer whose
// relation says "Prijs afdrukken op aanvoerbrief: J" gets each batch's
// price per stem.
TEST_F(StandardLayoutsOnTheDemoTest, TheDeliveryNoteShowsThePriceTheBuyerAsksFor)
{
    const QString printed = PdfText(m_root.path() + u"/Afdrukken/Aanvoerbrieven order 1001.pdf"_s);
    ASSERT_FALSE(printed.isEmpty());
    EXPECT_TRUE(printed.contains(u"Partij Fust VBN Omschrijving Stuks Prijs"_s)) << printed.toStdString();
    for (const auto &line : Lines(u"1001"_s)) {
        const QString text = line.at(9).trimmed() + u" "_s + line.at(13).trimmed() + u" "_s + Dutch(line.at(15));
        EXPECT_TRUE(printed.contains(text)) << text.toStdString() << "\n" << printed.toStdString();
    }
}

// The sales overview per relation: the heading with its dates, "T/m" and
// "Splitsing" whole, the group line with the relation's name, the amounts
// with the decimal comma.
TEST_F(StandardLayoutsOnTheDemoTest, TheSalesOverviewShowsItsHeadingAndTheGroupsName)
{
    // The demo sells through the auction: the overview counts its orders
    // with package switch 35.
    SetPackageSetting(nullptr, 35, u"J"_s);
    bool ok = false;
    TRcSlTb relations(nullptr, ok, TableIdRELATIE);
    ASSERT_TRUE(ok);
    auto products = std::make_unique<TRcSlTb>(nullptr, ok, TableIdPROD);
    ASSERT_TRUE(ok);
    const QString from = QDate::currentDate().addDays(-7).toString(u"dd-MM-yyyy"_s);
    const QString to = QDate::currentDate().addDays(7).toString(u"dd-MM-yyyy"_s);
    m_window = new TAlgChldVen(nullptr);
    auto *job = new TDrukOpbrSelRel(m_window, nullptr, -1, QString(), Answers({{12, from}, {13, to}, {69, u"N"_s}}), 1,
                                    &relations, std::move(products));
    m_window->Werker = job;
    ASSERT_TRUE(job->Start());
    job->DoeAfdruk(2);
    const QString text = PdfText(m_pdf);
    EXPECT_EQ(Shown(m_interaction->Get()), QString());
    EXPECT_TRUE(text.contains(u"OVERZICHT VERKOPEN PER RELATIE Tijd"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Vanaf "_s + from + u" T/m "_s + to + u" Splitsing D Datum V"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"BLOEMENHAN Bloemenhandel De Roos B.V."_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(u"Eindtotaal \\d+ \\d+,\\d{3} \\d+,\\d\\d"_s))) << text.toStdString();
}

// The revenue overview of a saved selection on the demo (package switch
// 38 on): its layout for the overview kind, the description and the
// total line.
TEST_F(StandardLayoutsOnTheDemoTest, TheRevenueOverviewRunsOnTheDemo)
{
    EXPECT_EQ(GetPackageSetting(nullptr, 38).trimmed(), u"J"_s);
    std::map<int, QString> fields{{1, u"     1"_s},
                                  {2, u"Demo"_s},
                                  {3, QDate::currentDate().addDays(-7).toString(u"dd-MM-yyyy"_s)},
                                  {4, QDate::currentDate().addDays(7).toString(u"dd-MM-yyyy"_s)},
                                  {23, u"999"_s},
                                  {24, u"REL"_s},
                                  {25, u"ALF"_s},
                                  {26, u"V"_s},
                                  {27, u"I"_s},
                                  {29, u"J"_s}};
    for (int n : {28, 30, 32, 33, 34, 35, 36, 37, 38, 40, 41, 42, 43, 44, 45, 46, 48}) {
        fields.try_emplace(n, u"N"_s);
    }
    QStringList answers;
    {
        TDbfTb selections;
        selections.SetDatabaseName(DataDirectory);
        selections.SetTableName(u"OVERZK.DBF"_s);
        selections.Open();
        selections.Append();
        for (const auto &[field, text] : fields) {
            selections.SetFieldText(field, text);
        }
        selections.Post();
        selections.SetIndexNr(1);
        answers = revenue_overview::ReadSelection(selections, fields[1]);
    }
    m_window = new TAlgChldVen(nullptr);
    auto *job = new TDrukOpbrSelVen(m_window, nullptr, -1, QString(), answers);
    m_window->Werker = job;
    ASSERT_TRUE(job->Start());
    // The demo's template of the kind: the two exports are offered.
    EXPECT_EQ(job->Menu()->LineCount(), 4);
    job->DoeAfdruk(2);
    const QString text = PdfText(m_pdf);
    EXPECT_EQ(Shown(m_interaction->Get()), QString());
    EXPECT_TRUE(text.contains(u"OVERZICHT OPBRENGST UIT SELECTIE per relatie Vanaf "_s + fields[3] + u" T/m "_s + fields[4]))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"Selectie op Aanvoerdatum / Afleverdatum, vanaf: "_s + fields[3])) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Nr. Relatie Aantal Prijs Omzet Gem. %Omz %Klok"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(u"\\nTotaal \\d+"_s))) << text.toStdString();
}

// The labels of the demo: three plant passports, and the product labels of
// order 1001 with the standard label chosen on its product lines, one per
// package ("F"): the company, the buyer, the order, the product with its
// packaging and "1 x " the pieces per package.
TEST_F(StandardLayoutsOnTheDemoTest, ThePlantPassportAndTheOrderProductLabelsPrint)
{
    SetPlantPassportRegistration(u"NL-123456"_s);
    const QString passports = PrintLabels<TEEGPlPaspEtikDruk>(
        m_window, m_pdf, Answers({{45, u"Ficus benjamina"_s}, {46, u"Partij 17"_s}, {47, u"NL"_s}, {48, u"3"_s}}));
    EXPECT_EQ(Shown(m_interaction->Get()), QString());
    ExpectPlantPassports(passports, u"NL-123456"_s);

    int packages = 0;
    {
        TDbfTb lines;
        lines.SetDatabaseName(DataDirectory);
        lines.SetTableName(u"ORDREG.DBF"_s);
        lines.Open();
        lines.SetIndexNr(0);
        for (lines.First(); !lines.Eof(); lines.Next()) {
            if (lines.GetFieldPadded(1) == OrderKey(u"001"_s, u"1001"_s) && lines.GetFieldText(26).trimmed() == u"P"_s) {
                lines.Edit();
                lines.SetFieldText(59, u"ALG"_s);
                lines.Post();
                packages += lines.GetFieldText(12).trimmed().toInt();
            }
        }
    }
    ASSERT_GT(packages, 0);
    const QString labels = PrintLabels<TOrdProdEtikDruk>(
        m_window, m_pdf, Answers({{49, u"1001"_s}, {50, u"F"_s}, {86, u"J"_s}}));
    EXPECT_EQ(Shown(m_interaction->Get()), QString());
    EXPECT_EQ(labels.count(u"Kwekerij De Vier Seizoenen"_s), packages) << labels.toStdString();
    EXPECT_EQ(labels.count(u"Koper Bloemenhandel De Roos B.V."_s), packages) << labels.toStdString();
    EXPECT_EQ(labels.count(u"Order 1001"_s), packages) << labels.toStdString();
    for (const auto &line : Lines(u"1001"_s)) {
        if (line.at(26).trimmed() != u"P"_s) {
            continue;
        }
        const int count = line.at(12).trimmed().toInt();
        EXPECT_GE(labels.count(line.at(9).trimmed()), count) << line.at(9).toStdString();
        const QString amount = u"Fust "_s + line.at(10).trimmed() + u" Aantal 1 x "_s + line.at(11).trimmed();
        EXPECT_GE(labels.count(amount), count) << amount.toStdString() << "\n" << labels.toStdString();
    }
}

// A new data directory, made as an installation makes it: every document
// and report finds its layout, and the lists print their headings.
class StandardLayoutsOnANewDataDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PLONIX_REQUIRE_TOOL(!plonix::testing::FindTool(u"pdftotext"_s).isEmpty(), "pdftotext (poppler-utils)");
        ASSERT_TRUE(m_root.isValid());
        QString error;
        m_data = plonix::testing::MakeNewDataDirectory(m_root.path(), &error);
        ASSERT_FALSE(m_data.isEmpty()) << error.toStdString();
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_data + u"/"_s;
        CurrentCompanyNumber = u"001"_s;
        SetProgramLogFilePath(m_root.path() + u"/test.log"_s);
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();
        m_pdf = m_root.path() + u"/lijst.pdf"_s;
        TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TPdfOutputDevice>(m_pdf, 600, u"Lijst"_s);
        });
    }
    void TearDown() override
    {
        delete m_window.data();
        TDrkrOutput::SetDeviceFactory(nullptr);
        m_interaction.reset();
        TheMessageLogger.reset();
        TheDictionaryTable.reset();
        SetProgramLogFilePath(QString());
        DataDirectory.clear();
    }
    template <class Job> QString Print(const QStringList &answers)
    {
        delete m_window.data();
        QFile::remove(m_pdf);
        m_window = new TAlgChldVen(nullptr);
        auto *job = new Job(m_window, nullptr, -1, QString(), answers, 1);
        m_window->Werker = job;
        EXPECT_TRUE(job->Start());
        job->DoeAfdruk(2);
        return PdfText(m_pdf);
    }

    QTemporaryDir m_root{u"/tmp/plonix-new-XXXXXX"_s};
    QString m_data;
    QString m_pdf;
    QPointer<TAlgChldVen> m_window;
    std::unique_ptr<TInteractionScope<TScriptedInteraction>> m_interaction;
};

TEST_F(StandardLayoutsOnANewDataDirectoryTest, EveryDocumentFindsItsLayoutAndTheListsPrintTheirHeadings)
{
    TDbfTb layouts;
    layouts.SetDatabaseName(DataDirectory);
    layouts.SetTableName(u"FORMLR.DBF"_s);
    layouts.Open();
    layouts.SetIndexNr(1);
    for (const char *key : {"ORDBEV    |ALG", "ORDBEV    |FAX", "RAAPLIJST |ALG", "RAAPLIJST |PFI", "FACTUUR   |ALG",
                            "FACTUUR   |PDF", "AFBON     |ALG", "AVBRF     |A4F", "OVZSAMENST|REL", "OVZSAMENST|RC ",
                            "OV_V_REL  |ALG", "DAGAFS    |ALG"}) {
        const QStringList parts = QString::fromUtf8(key).split(u'|');
        const std::array<QString, 2> values{parts[0], parts[1]};
        EXPECT_TRUE(layouts.FindKeyValues(values)) << key;
    }
    layouts.Close();
    TDbfTb labels;
    labels.SetDatabaseName(DataDirectory);
    labels.SetTableName(u"ETIKS.DBF"_s);
    labels.Open();
    labels.SetIndexNr(1);
    for (const char *key : {"EEGPLPASP |ALG", "PRODETIKET|ALG"}) {
        const QStringList parts = QString::fromUtf8(key).split(u'|');
        const std::array<QString, 2> values{parts[0], parts[1]};
        EXPECT_TRUE(labels.FindKeyValues(values)) << key;
    }
    labels.Close();

    // The grower's first packaging and employee.
    for (const auto &[table, fields] : std::map<QString, std::map<int, QString>>{
             {u"FUST"_s, {{1, u" 566"_s}, {2, u"Emmer 566"_s}}}, {u"MEDE"_s, {{1, u"     1"_s}, {2, u"Jansen"_s}}}}) {
        TDbfTb records;
        records.SetDatabaseName(DataDirectory);
        records.SetTableName(table + u".DBF"_s);
        records.Open();
        records.Append();
        for (const auto &[field, text] : fields) {
            records.SetFieldText(field, text);
        }
        records.Post();
    }
    const QString packaging = Print<TFusten>(Blank(140));
    EXPECT_TRUE(packaging.contains(u"OVERZICHT FUSTEN\nCode Omschrijving\n566 Emmer 566"_s)) << packaging.toStdString();
    const QString employees = Print<TMedewerkers>(Blank(140));
    EXPECT_TRUE(employees.contains(u"OVERZICHT MEDEWERKERS\nCode Naam\n1 Jansen"_s)) << employees.toStdString();
    EXPECT_FALSE(Shown(m_interaction->Get()).contains(u"Niet Gevonden"_s)) << Shown(m_interaction->Get()).toStdString();
}

// The labels on a new data directory: three plant passports with the
// company's registration number, and the product labels of the grower's
// first order, one per package.
TEST_F(StandardLayoutsOnANewDataDirectoryTest, ThePlantPassportAndTheOrderProductLabelsPrint)
{
    {
        TDbfTb company;
        company.SetDatabaseName(DataDirectory);
        company.SetTableName(u"BEDRF.DBF"_s);
        company.Open();
        company.First();
        if (company.Eof()) {
            company.Append();
            company.SetFieldText(1, u"001"_s);
            company.SetFieldText(2, u"Kwekerij Het Zand"_s);
            company.Post();
        }
    }
    SetPlantPassportRegistration(u"NL-654321"_s);
    const QString passports = PrintLabels<TEEGPlPaspEtikDruk>(
        m_window, m_pdf, Answers({{45, u"Ficus benjamina"_s}, {46, u"Partij 17"_s}, {47, u"NL"_s}, {48, u"3"_s}}));
    EXPECT_EQ(Shown(m_interaction->Get()), QString());
    ExpectPlantPassports(passports, u"NL-654321"_s);

    // Order 7 with one line of 3 packages of 25 roses on the standard label.
    for (const auto &[table, fields] : std::map<QString, std::map<int, QString>>{
             {u"ORDER"_s, {{1, u"001"_s}, {2, u"     7"_s}, {22, u"20240306"_s}}},
             {u"ORDREG"_s,
              {{1, OrderKey(u"001"_s, u"7"_s)}, {2, u"     7"_s}, {3, u"  1"_s}, {9, u"Roos Avalanche"_s},
               {10, u" 566"_s}, {11, u"  25"_s}, {12, u"      3"_s}, {13, u"      75"_s}, {59, u"ALG"_s}}}}) {
        TDbfTb records;
        records.SetDatabaseName(DataDirectory);
        records.SetTableName(table + u".DBF"_s);
        records.Open();
        records.Append();
        for (const auto &[field, text] : fields) {
            records.SetFieldText(field, text);
        }
        records.Post();
    }
    const QString labels =
        PrintLabels<TOrdProdEtikDruk>(m_window, m_pdf, Answers({{49, u"7"_s}, {50, u"F"_s}, {86, u"J"_s}}));
    EXPECT_EQ(Shown(m_interaction->Get()), QString());
    EXPECT_EQ(labels.count(u"Order 7"_s), 3) << labels.toStdString();
    EXPECT_EQ(labels.count(u"Roos Avalanche"_s), 3) << labels.toStdString();
    EXPECT_EQ(labels.count(u"Fust 566 Aantal 1 x 25"_s), 3) << labels.toStdString();
}

}  // namespace
