// The master tables of a new data directory made from the repository's
// dictionary: their fields at the numbers the accessors read, the widths
// that matter, the indexes, and the settings record a new installation gets.

#include "masters/company.h"
#include "masters/package_switches.h"
#include "masters/system_settings.h"
#include "platform/dbase/table.h"

#include <QProcess>
#include <QStandardPaths>

#include "masters_test_support.h"
#include "testing/required_tool.h"

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Holds the master tables of a fresh data directory against expected values from three sides:
// their structure, the answers of the accessors while the tables are still empty, and the company
// file as a separate Python library reads it. The structure test opens each table by name and
// compares it with literal lists. The fixture adds nothing to MastersTest. Only the last test adds
// a record, because the second one needs BEDRF and PAKKET empty.
class MastersDictionaryTest : public MastersTest { };

TEST_F(MastersDictionaryTest, NewDataDirectoryHasTheMasterTables)
{
    // A field added to the dictionary changes the count here. For BEDRF, PAKKET and BEDRFLOC the
    // next list also names the last field (127, 62, 20), so a field inserted halfway shows up as a
    // shifted name there.
    const struct {
        const char *table;
        int fields;
        const char *index; // expression of index 1, empty for none
    } expected[] = {
        { "BEDRF", 127, "BDNR" },
        { "BDRMEMO", 2, "BDMNR" },
        { "PAKKET", 62, "" },
        { "BEDRFLOC", 20, "DBLBDR+DBLCD" },
        { "INSTEL", 135, "" },
    };
    for (const auto &e : expected) {
        // The loop runs the same expectations for each table; the trace tells which one failed.
        SCOPED_TRACE(e.table);
        auto table = OpenTable(QString::fromUtf8(e.table));
        EXPECT_EQ(table->FieldCount(), e.fields);
        EXPECT_EQ(table->IndexExpression(), QString::fromUtf8(e.index));
        // dBASE IV readers refuse records of more than 4000 bytes.
        EXPECT_LE(table->Engine().RecordLength(), 4000);
    }

    // The fields the accessors and the core read, by number.
    const struct {
        const char *table;
        int field;
        const char *name;
        int width;
    } fields[] = {
        { "BEDRF", 1, "BDNR", 3 },
        { "BEDRF", 2, "BDNAAM", 40 },
        { "BEDRF", 17, "BDEDIVDIR", 80 },
        { "BEDRF", 19, "BDVLNG", 6 },
        { "BEDRF", 20, "BDLCTI", 1 },
        { "BEDRF", 30, "BDEAN", 13 },
        { "BEDRF", 70, "BDRVRDIMPB", 120 },
        { "BEDRF", 104, "BDVBNRBV", 10 },
        { "BEDRF", 105, "BDCOMINFO", 105 },
        { "BEDRF", 127, "BDVELD127", 10 },
        { "PAKKET", 10, "PAKLOGIPVM", 1 },
        { "PAKKET", 62, "PAKEXPFEB", 1 },
        { "BEDRFLOC", 2, "DBLCD", 5 },
        { "BEDRFLOC", 10, "DBLP", 1 },
        { "BEDRFLOC", 20, "DBLVELD020", 10 },
        { "INSTEL", 19, "INVELD019", 3 },
        { "INSTEL", 20, "INVELD020", 3 },
        { "INSTEL", 30, "INVELD030", 7 },
        { "INSTEL", 126, "INVELD126", 15 },
    };
    for (const auto &f : fields) {
        SCOPED_TRACE(std::string(f.table) + " " + std::to_string(f.field));
        auto table = OpenTable(QString::fromUtf8(f.table));
        EXPECT_EQ(table->FieldName(f.field), QString::fromUtf8(f.name));
        EXPECT_EQ(table->FieldWidth(f.field), f.width);
    }
    // The list above pins only switches 10 and 62; this covers the width of the rest. Field
    // numbers start at 1, so the loop includes FieldCount itself.
    auto switches = OpenTable(u"PAKKET"_s);
    for (int n = 1; n <= switches->FieldCount(); ++n) {
        EXPECT_EQ(switches->FieldWidth(n), 1) << n;
    }
}

TEST_F(MastersDictionaryTest, NewInstallationReadsAsEmptyMasters)
{
    EXPECT_TRUE(IsBlank(GetSystemSetting(nullptr, 27)));

    EXPECT_TRUE(OpenTable(u"BEDRF"_s)->IsEmpty());
    EXPECT_TRUE(OpenTable(u"PAKKET"_s)->IsEmpty());
    // The number is well formed, and the next test stores a company under it; here it is invalid
    // because BEDRF holds no record.
    EXPECT_TRUE(IsInvalidCompanyNumber(nullptr, u"001"_s));
    EXPECT_FALSE(IsPackageSwitchOn(nullptr, 10));
    // Reading empty tables through the accessors must not raise a message. Joining the list prints
    // what was raised when the check fails.
    EXPECT_TRUE(m_tableMessages.isEmpty()) << m_tableMessages.join(QLatin1Char('|')).toStdString();
}

// An independent reader of the files: python3-dbfread.
TEST_F(MastersDictionaryTest, IndependentReaderReadsTheCompanyTable)
{
    AddRecord(u"BEDRF"_s, { { 1, u"001"_s }, { 2, u"Kwekerij De Linde"_s }, { 105, u"J"_s } });
    // Debian's interpreter, where python3-dbfread installs itself.
    const QString python = QFile::exists(u"/usr/bin/python3"_s)
        ? u"/usr/bin/python3"_s
        : QStandardPaths::findExecutable(u"python3"_s);
    PLONIX_REQUIRE_TOOL(!python.isEmpty(), "python3");
    // The import is tried in a process of its own, so that a missing module is reported as a
    // missing tool and not as a wrongly written table.
    QProcess probe;
    probe.start(python, { u"-c"_s, u"import dbfread"_s });
    probe.waitForFinished(30000);
    PLONIX_REQUIRE_TOOL(probe.exitCode() == 0, "python3-dbfread");
    QProcess process;
    // With -c the first argument after the script is sys.argv[1], here the path of the table. The
    // script prints the field count, the record count and three values by field name, which ties
    // numbers 1, 2 and 105 to their names in the file itself.
    process.start(python,
        { u"-c"_s,
            u"import sys, dbfread\n"
              "t = dbfread.DBF(sys.argv[1], encoding='cp1252')\n"
              "r = list(t)\n"
              "print(len(t.fields), len(r), r[0]['BDNR'], r[0]['BDNAAM'], r[0]['BDCOMINFO'])\n"_s,
            m_dir.FilePath(u"BEDRF.DBF"_s) });
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
        u"127 1 001 Kwekerij De Linde J"_s);
}

} // namespace
