// The unattended pass as a scheduled task starts it: "PlonixKweker
// /BACKGROUND EDI=300" in a process of its own, with no display, on a data
// directory the table maintenance tool made ("Kalvor32 --create-data"), with
// sales orders and order lines in the import folder and the switches of the
// pass that print, queue and export on: the order-line import with the
// print of the imported orders (system setting 87), the FlorEcom export to
// file (package switch 62), and with and without package switch 58 (print
// only, no sending); and once as a host program runs it through the
// library's entry points ("plonix_host background"). The delivery notes
// print on the default queue of a CUPS scheduler of the test's own. Each run
// ends with exit status 0 (the program's own between the two batch lines),
// stores the order and stamps its line, writes the imports' summaries and
// the print's line into the pass's busy log, and appends the line's record
// to AANVOERBRIEVEN.TXT. With a letter type that names no layout nothing
// prints: the run still ends well, the order is stored, and the logs name
// the order and say that the pass was not wholly done.

#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "orders/order_import.h"
#include "orders/order_line_import.h"
#include "printing/tests/cups_test_scheduler.h"
#include "testing/data_directory.h"
#include "testing/program_copy.h"
#include "testing/required_tool.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <map>
#include <span>

using namespace Qt::StringLiterals;

namespace {

QString N(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char(' ')); }

QString Lines(std::initializer_list<const char *> lines)
{
    QString text;
    for (const char *line : lines) {
        text += QString::fromUtf8(line) + u"\r\n"_s;
    }
    return text;
}

// The fields padded to the widths of the import file, joined.
QString FixedLine(std::span<const int> widths, const std::map<int, QString> &fields)
{
    QString line;
    for (int f = 1; f <= int(widths.size()); ++f) {
        const auto it = fields.find(f);
        line += (it == fields.end() ? QString() : it->second).leftJustified(widths[std::size_t(f - 1)], u' ', true);
    }
    return line;
}

QString ReadText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder(file.readAll());
}

struct TPassCase {
    const char *name;
    bool printOnly; // package switch 58
    bool hosted; // through the host program and the library's Execute
    bool noLayout; // the letter type names no layout: nothing can print
};

class BatchPassTest : public ::testing::TestWithParam<TPassCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_bin = m_root.filePath(u"programma"_s);
        m_program = plonix::testing::ProgramCopy(u"PlonixKweker"_s, m_bin);
        m_host = plonix::testing::ProgramCopy(u"plonix_host"_s, m_bin);
        const QString tool = plonix::testing::ProgramCopy(u"Kalvor32"_s, m_bin);
        PLONIX_REQUIRE_TOOL(!m_program.isEmpty() && !m_host.isEmpty() && !tool.isEmpty(),
            "PlonixKweker, plonix_host and Kalvor32 of this build");
        PLONIX_REQUIRE_TOOL(!plonix::testing::FindTool(u"pdftotext"_s).isEmpty(), "pdftotext (poppler-utils)");
        const QString cups = m_cups.Start();
        PLONIX_REQUIRE_TOOL(cups.isEmpty(), cups);

        m_data = m_root.filePath(u"Bedrijf/Data/"_s);
        QProcess make;
        make.start(tool, { u"--create-data"_s, m_data });
        ASSERT_TRUE(make.waitForFinished(60000));
        ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();

        m_import = m_root.filePath(u"import"_s);
        m_exchange = m_root.filePath(u"uitwissel"_s);
        m_send = m_root.filePath(u"verzend"_s);
        m_receive = m_root.filePath(u"Edi/In"_s);
        for (const QString &folder : { m_import, m_exchange, m_send, m_receive }) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        FillTables();
        WriteImportFiles();

        QFile settings(m_bin + u"/PlonixKweker.INI"_s);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[BestDefs]\r\nDirectory=%1\r\n[Diversen]\r\nBedryfsnr=001\r\nBedryfsloc=1\r\n")
                           .arg(m_data)
                           .toUtf8());
    }

    // The grower's settings, written through the table layer while no
    // program runs.
    void FillTables()
    {
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_data;
        const auto add = [](const QString &table, const std::map<int, QString> &fields) {
            plonix::testing::AddDataRecord(table, fields);
        };
        add(u"BEDRF"_s,
            { { 1, u"001"_s }, { 2, u"Kwekerij De Tuin"_s }, { 10, u"        41"_s }, { 17, m_send + u"/"_s },
                { 22, m_receive + u"/"_s }, { 23, u"4711"_s }, { 67, m_exchange + u"/"_s },
                { 92, m_import + u"/"_s } });
        add(u"RELATIE"_s, { { 1, N(5, 6) }, { 2, u"BLOEMEN"_s }, { 3, u"Bloemen BV"_s }, { 20, N(123, 6) } });
        add(u"VEILING"_s, { { 1, u"FH    "_s }, { 2, u"FloraHolland"_s } });
        add(u"LOCATIE"_s,
            { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s }, { 4, u"klok@fh.nl"_s },
                { 5, u"FLOWAV;WQK"_s } });
        add(u"LOCBDRBR"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"001"_s }, { 4, u"N"_s } });
        add(u"BRFTYPE"_s,
            { { 1, u"FH    "_s }, { 2, u"N"_s }, { 5, u"6"_s }, { 6, u"000100"_s },
                { 12, GetParam().noLayout ? QString() : u"TST"_s }, { 17, u"AAACCC"_s }, { 21, u"   50"_s },
                { 20, u"20991231"_s }, { 19, u"31-12-99"_s } });
        add(u"FORMLR"_s,
            { { 1, u"AVBRF"_s }, { 2, u"TST"_s }, { 6, Lines({ "Brief=PROGWAARDE,38", "Fust=PROGWAARDE,19" }) },
                { 7, Lines({ "//KOP", "Brief @1", "//REGELS", "Fust @2", "//SLOT", "Einde" }) } });
        add(u"PROD"_s, { { 1, N(12, 7) }, { 2, u"  1234"_s }, { 3, u"Roos"_s }, { 4, u"P"_s } });
        add(u"FUST"_s, { { 1, N(575, 4) } });
        for (const char *code : { "K01", "K02", "P01", "P02", "P03" }) {
            add(u"SRTKM"_s, { { 1, QString::fromUtf8(code) } });
        }
        for (const QString &name : { u"INSTEL"_s, u"PAKKET"_s }) {
            auto table = plonix::testing::OpenDataTable(name);
            table->SetIndexNr(0);
            table->First();
            if (table->Eof()) {
                table.reset();
                add(name, {});
            }
        }
        const auto set = [](const QString &name, int field, const QString &value) {
            auto table = plonix::testing::OpenDataTable(name);
            table->SetIndexNr(0);
            table->First();
            table->SetFieldAndPost(field, value);
        };
        set(u"INSTEL"_s, 87, u"J"_s);
        set(u"PAKKET"_s, 62, u"J"_s);
        set(u"PAKKET"_s, 58, GetParam().printOnly ? u"J"_s : u"N"_s);
        DataDirectory.clear();
    }

    // Order 101 of buyer 5 at FH Naaldwijk for tomorrow, with one line of
    // one cart.
    void WriteImportFiles()
    {
        const QString date = QDate::currentDate().addDays(1).toString(u"yyyyMMdd"_s);
        const std::map<int, QString> order
            = { { 1, u"001"_s }, { 2, u"000101"_s }, { 3, u"000123"_s }, { 4, u"KLK"_s }, { 5, u"FH"_s }, { 6, u"N"_s },
                  { 7, u"001"_s }, { 8, date }, { 9, u"06:00"_s }, { 10, date }, { 11, u"07:00"_s } };
        Write(u"VERKOOPORDERS.TXT"_s, FixedLine(kSalesOrderImportWidths, order));
        Write(u"ORDERREGELS.TXT"_s,
            FixedLine(kOrderLineImportWidths,
                { { 1, u"001"_s }, { 2, u"101"_s }, { 3, u"001"_s }, { 4, u"P"_s }, { 5, u"12"_s }, { 8, u"575"_s },
                    { 9, u"10"_s }, { 10, u"50"_s }, { 11, u"5"_s }, { 12, u"4"_s }, { 13, u"1"_s }, { 14, u"1"_s },
                    { 16, u"N"_s }, { 36, u"J"_s } }));
    }
    void Write(const QString &name, const QString &line)
    {
        QFile file(m_import + u"/"_s + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(line.toLatin1() + "\r\n");
    }

    // The field of the stored record with the key, as its raw text.
    QString Field(const QString &table, const QStringList &key, int field)
    {
        DataDirectory = m_data;
        auto t = plonix::testing::OpenDataTable(table);
        TKeyFields keyFields = t->KeyMap();
        keyFields.resize(std::size_t(key.size()) + 1);
        keyFields[0] = std::uint16_t(key.size());
        const std::vector<QString> values(key.begin(), key.end());
        const QString text = t->FindKeyFields(values, keyFields) ? t->GetFieldPadded(field) : u"<none>"_s;
        t.reset();
        DataDirectory.clear();
        return text;
    }

    QTemporaryDir m_root;
    printing_test::TCupsTestScheduler m_cups;
    QString m_bin;
    QString m_program;
    QString m_host;
    QString m_data;
    QString m_import;
    QString m_exchange;
    QString m_send;
    QString m_receive;
};

TEST_P(BatchPassTest, TheImportedOrderIsPrintedQueuedAndExportedOrNamedWhenItCannotBe)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No display, and no platform chosen for the program: it needs neither.
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" }) {
        environment.remove(QString::fromUtf8(name));
    }
    // Its logs beside the program, as at a grower's (the test program's
    // own go elsewhere).
    environment.remove(u"PLONIX_LOG_DIR"_s);
    environment.insert(u"PLONIX_LOCK_DIR"_s, m_root.filePath(u"locks"_s));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    const bool hosted = GetParam().hosted;
    if (hosted) {
        run.start(m_host, { u"background"_s });
    } else {
        run.start(m_program, { u"/BACKGROUND"_s, u"EDI=300"_s });
    }
    ASSERT_TRUE(run.waitForFinished(90000));
    const QString output = QString::fromUtf8(run.readAll());
    const QString programLog = ReadText(m_bin + (hosted ? u"/Log/plonix_host.log"_s : u"/Log/PlonixKweker.log"_s));
    const QString busyLog = ReadText(m_bin + u"/EDI_VERW.LOG"_s);
    QString messages; // the message log of the user, beside the data directory
    for (const QString &name : QDir(m_root.filePath(u"Bedrijf"_s)).entryList({ u"*.log"_s }, QDir::Files)) {
        messages += ReadText(m_root.filePath(u"Bedrijf/"_s + name));
    }
    const std::string said = QString(
        output + u"\n--- log\n"_s + programLog + u"\n--- busy log\n"_s + busyLog + u"\n--- messages\n"_s + messages)
                                 .toStdString();
    ASSERT_EQ(run.exitStatus(), QProcess::NormalExit) << said;
    ASSERT_EQ(run.exitCode(), 0) << said;
    if (hosted) {
        EXPECT_TRUE(programLog.contains(u"Einde verwerking"_s)) << said;
    } else {
        EXPECT_TRUE(programLog.contains(u"Start batchverwerking"_s)) << said;
        EXPECT_TRUE(programLog.contains(u"Einde batchverwerking"_s)) << said;
    }

    // The summaries of both imports and the print's line.
    for (const QString &line : { u"---> PlonixKweker Import --- Eind Importeren Verkooporders"_s,
             u"Alle regels zijn goedgekeurd en geimporteerd"_s,
             u"---> Plonix Kweker Import --- Eind Importeren Orderregels"_s,
             u"Afdrukken aanvoerbrieven van 1 ingelezen order(s)"_s }) {
        EXPECT_TRUE(busyLog.contains(line)) << line.toStdString() << "\n" << said;
    }
    const QString orderKey = u"001   101"_s;
    EXPECT_EQ(Field(u"ORDER"_s, { u"001"_s, N(101, 6) }, 14), u"KLK"_s);
    const QString notComplete = u"Het behandelen van de ontvangen berichten is niet (geheel) gelukt of afgebroken"_s;
    if (GetParam().noLayout) {
        // The order is stored, its files are in "Verwerkt", and nothing was
        // printed: the logs name the order and the pass says it is not
        // wholly done.
        EXPECT_TRUE(
            busyLog.contains(u"De aanvoerbrieven van de ingelezen orders konden niet worden afgedrukt: order 101"_s))
            << said;
        EXPECT_TRUE(QString(busyLog + messages + programLog).contains(notComplete)) << said;
        EXPECT_EQ(Field(u"ORDREG"_s, { orderKey, N(1, 3) }, 45), u" "_s);
        EXPECT_FALSE(QFile::exists(m_exchange + u"/AANVOERBRIEVEN.TXT"_s));
        EXPECT_FALSE(QFile::exists(m_cups.OutputFile(u"raw.out"_s)));
        return;
    }
    EXPECT_FALSE(busyLog.contains(u"konden niet worden"_s)) << said;
    EXPECT_FALSE(QString(busyLog + messages + programLog).contains(notComplete)) << said;

    // The line carries the letter, printed ("A"), and sent ("K") unless the
    // pass prints only.
    EXPECT_EQ(Field(u"ORDREG"_s, { orderKey, N(1, 3) }, 29), u"000100"_s);
    EXPECT_EQ(Field(u"ORDREG"_s, { orderKey, N(1, 3) }, 45), u"A"_s);
    EXPECT_EQ(Field(u"ORDREG"_s, { orderKey, N(1, 3) }, 57), GetParam().printOnly ? u" "_s : u"K"_s);
    EXPECT_EQ(QDir(m_send).entryList(QDir::Files).isEmpty(), GetParam().printOnly);

    // The letter came out of the printer.
    const QString printed = m_cups.OutputFile(u"raw.out"_s);
    ASSERT_FALSE(m_cups.Arrived(u"raw.out"_s).isEmpty()) << m_cups.ErrorLog().toStdString();
    QProcess text;
    text.start(u"pdftotext"_s, { u"-layout"_s, printed, u"-"_s });
    ASSERT_TRUE(text.waitForFinished(10000));
    const QString letter = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(letter.contains(u"Brief 000100"_s)) << letter.toStdString();

    // One line record of 202 characters: the order key at 1, the letter
    // number at 115, the send status at 202.
    QFile exported(m_exchange + u"/AANVOERBRIEVEN.TXT"_s);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly)) << said;
    const QList<QByteArray> records = exported.readAll().split('\n');
    ASSERT_EQ(records.size(), 2) << "one record and the end of the file";
    const QByteArray &record = records[0];
    ASSERT_EQ(record.size(), 203) << record.toStdString();
    EXPECT_TRUE(record.endsWith('\r'));
    EXPECT_EQ(record.left(9), QByteArray("001   101"));
    EXPECT_EQ(record.mid(114, 6), QByteArray("000100"));
    EXPECT_EQ(record.at(201), GetParam().printOnly ? ' ' : 'K');
}

INSTANTIATE_TEST_SUITE_P(Switches, BatchPassTest,
    ::testing::Values(TPassCase { "PrintQueueAndExport", false, false, false },
        TPassCase { "PrintOnlyAndExport", true, false, false },
        TPassCase { "HostedPrintQueueAndExport", false, true, false },
        TPassCase { "NoLayoutNothingPrintsAndThePassSaysSo", false, false, true }),
    [](const ::testing::TestParamInfo<TPassCase> &info) { return std::string(info.param.name); });

} // namespace
