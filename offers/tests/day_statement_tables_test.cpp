// The day-statement tables of an older data directory through the
// data-version update: DAGPTY's free fields and indexes as the earlier build
// defined them, DAGSCD without line numbers, no DAGTLT and no CONTROLE.
// Afterwards the data's dictionary defines them as a new directory does and
// every record kept its values; a second update changes nothing.

#include "offers/day_statement_tables.h"

#include "core/data_version_update.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "platform/dbase/table.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// The dictionary texts of the source tree serve three ends: the update converts towards them, the
// older dictionary is derived from them, and ProgramDefinitions takes the expected records from
// them.
QString SourceDictionaryFolder() { return plonix::testing::SourcePath(u"dictionary"_s); }

// The records of DAGPTY, DAGSCD, DAGTLT and CONTROLE as the earlier build had
// them: "TABLE|SRTREC" -> the line then; an empty line: not there yet.
const std::map<QString, QString> kEarlierDefinitions = {
    {u"DAGPTY|F022"_s, u"DAGPTY  |F022|DPX22     |  1|Vrij veld|C|||Vrij"_s},
    {u"DAGPTY|F023"_s, u"DAGPTY  |F023|DPX23     |  1|Vrij veld|C|||Vrij"_s},
    {u"DAGPTY|F027"_s, u"DAGPTY  |F027|DPX27     |  1|Vrij veld|C|||Vrij"_s},
    {u"DAGPTY|F042"_s, u"DAGPTY  |F042|DPX42     |  1|Vrij veld|C|||Vrij"_s},
    {u"DAGPTY|F044"_s, u"DAGPTY  |F044|DPX44     |  1|Vrij veld|C|||Vrij"_s},
    {u"DAGPTY|F046"_s, u"DAGPTY  |F046|DPX46     |  1|Vrij veld|C|||Vrij"_s},
    {u"DAGPTY|F050"_s, u"DAGPTY  |F050|DPX50     |  1|Vrij veld|C|||Vrij"_s},
    {u"DAGPTY|F053"_s, u"DAGPTY  |F053|DPX53     |  1|Vrij veld|C|||Vrij"_s},
    {u"DAGPTY|F054"_s, u"DAGPTY  |F054|DPX54     |  1|Vrij veld|C|||Vrij"_s},
    {u"DAGPTY|I002"_s, u"DAGPTY  |I002|DAGPTY2   | 15|DPBDR+DPILDT+DPPTY|A|43,12,2||"_s},
    {u"DAGPTY|I003"_s, u"DAGPTY  |I003|DAGPTY3   | 15|DPBDR+DPRELKW+DPILDT|A|43,24,12||"_s},
    {u"DAGPTY|I006"_s, u"DAGPTY  |I006|DAGPTY6   | 15|DPBDR+DPDRK+DPILDT|A|43,51,12||"_s},
    {u"DAGPTY|I007"_s, u"DAGPTY  |I007|DAGPTY7   | 15|DPBDR+DPPTY+DPPTYR+DPILDT|A|43,2,3,12||"_s},
    {u"DAGPTY|I008"_s, QString()},
    {u"DAGPTY|I009"_s, QString()},
    {u"DAGBUY|F002"_s, u"DAGBUY  |F002|DBTRNR    |  4|Regelnummer transactie|C|||Trans.nr"_s},
    {u"DAGBUY|F013"_s, u"DAGBUY  |F013|DBVEIL    |  1|Locatie veilcentrum|C|||Locatie"_s},
    {u"DAGSCD|F004"_s, QString()},
    {u"DAGSCD|I002"_s, QString()},
};

// Lines of these tables are dropped from the older dictionary altogether, so the update has to add
// both the definitions and the files.
bool EarlierTableAbsent(const QString &table)
{
    return table == u"DAGTLT"_s || table == u"CONTROLE"_s;
}

// SetUp builds an older data directory in a temporary folder and points the global dictionary
// table at it. A test then fills tables with Fill, runs the update with Update, and compares Rows
// and DataDefinitions with what it expects. The globals are shared by the whole process, so
// TearDown clears them again.
class DayStatementTablesUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        RegisterApplicationTables();
        BackgroundFlag = false;
        SetProgramLogFilePath(m_dir.Root() + u"/test.log"_s);
        m_options.settings = &m_settings;
        m_options.settingsFile = m_dir.Root() + u"/PlonixKweker.INI"_s;
        m_options.dataDirectory = m_dir.DataDir();
        m_options.registry = &m_registry;
        m_options.programVersion = u"17.8.30.0"_s;
        m_options.dictionaryFolder = SourceDictionaryFolder();
        // The known steps get a body that just returns true, so they do no work on the data. The
        // conversions under test are registered after them.
        for (const TKnownConversionStep &known : KnownConversionStepTable())
            m_registry.Register({known.name, known.version, TConversionPhase::Convert, [] { return true; }});
        RegisterDayStatementConversions(m_registry);
        RegisterDayStatementConversions(m_registry);  // twice: nothing doubles
        // This comes last because it uses the settings file path set above. A failed ASSERT in it
        // returns from the helper alone, but gtest still skips the test body after a fatal failure
        // in SetUp.
        MakeOlderDataDirectory();
    }
    // The dictionary table is open on a file in the temporary directory, so it is released here,
    // before the fixture's members and with them m_dir are destroyed.
    void TearDown() override
    {
        TheDictionaryTable.reset();
        DataDirectory.clear();
        SetProgramLogFilePath(QString());
    }

    // Copies the program's dictionary texts line by line, puts the earlier definitions in place of
    // the present ones, and creates the data directory from the result. Definitions not listed in
    // kEarlierDefinitions stay as the program has them.
    void MakeOlderDataDirectory()
    {
        const QString folder = m_dir.Root() + u"/older-dictionary"_s;
        ASSERT_TRUE(QDir().mkpath(folder));
        int replaced = 0;
        for (const QString &path : DictionaryTextFiles(SourceDictionaryFolder())) {
            QFile in(path);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            QStringList lines;
            for (const QString &line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'))) {
                const QStringList columns = line.split(QLatin1Char('|'));
                // Blank lines, such as the piece after the last newline, have no second column.
                // They are copied unchanged, and the code below can rely on columns[1].
                if (columns.size() < 2) {
                    lines.append(line);
                    continue;
                }
                if (EarlierTableAbsent(columns[0].trimmed()))
                    continue;
                // The table name is padded in the text, so both parts are trimmed: "DAGPTY
                // |F022|..." is looked up as "DAGPTY|F022".
                const auto it = kEarlierDefinitions.find(columns[0].trimmed() + QLatin1Char('|') + columns[1].trimmed());
                if (it == kEarlierDefinitions.end()) {
                    lines.append(line);
                    continue;
                }
                ++replaced;
                // An empty definition means the record did not exist yet, so its line is left out.
                // It has already been counted as replaced.
                if (!it->second.isEmpty())
                    lines.append(it->second);
            }
            QFile out(folder + QLatin1Char('/') + QFileInfo(path).fileName());
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(lines.join(QLatin1Char('\n')).toUtf8());
        }
        // A key that matches no dictionary line would leave the present definition in the older
        // directory, and the tests would then have nothing to convert there. The count catches
        // that.
        ASSERT_EQ(replaced, int(kEarlierDefinitions.size()));
        QString error;
        ASSERT_TRUE(CreateDataDirectory(m_dir.DataDir(), folder, &error)) << error.toStdString();
        DataDirectory = m_dir.DataDir();
        // SeekDictionary and the definition conversion work on the global table, so it has to be
        // open on this directory before a test starts.
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(DataDirectory);
        table->SetTableName(u"DBFS.DBF"_s);
        table->Open();
        table->SetIndexNr(1);
        TheDictionaryTable = std::move(table);
        m_settings.dataVersion = u"17.8.29.160"_s;
        ASSERT_TRUE(ReadWriteSettings(2, false, nullptr, m_settings, m_options.settingsFile));
    }
    // Appends one record per map, in the order given. Fields that a map does not name are not set.
    // The exclusive handle closes on return, so the table is free for the next opening.
    void Fill(const QString &table, const std::vector<std::map<QString, QString>> &rows)
    {
        auto file = plonix::dbase::DbfTable::Open(m_dir.FilePath(table + u".DBF"_s), plonix::dbase::OpenMode::Exclusive);
        for (const auto &row : rows) {
            file->Append();
            for (const auto &[field, value] : row)
                file->SetString(field, value);
            file->Post();
        }
    }
    // Every record, its fields (by name) joined by "|", trimmed.
    QStringList Rows(const QString &table, const QStringList &fields)
    {
        QStringList rows;
        // No index is selected, and the expected lists below follow the order in which Fill
        // appended the records.
        auto file = plonix::dbase::DbfTable::Open(m_dir.FilePath(table + u".DBF"_s));
        for (file->First(); !file->Eof(); file->Next()) {
            QStringList values;
            for (const QString &field : fields)
                values.append(file->GetString(field).trimmed());
            rows.append(values.join(QLatin1Char('|')));
        }
        return rows;
    }
    // The data dictionary's records of a table, each as its nine columns
    // trimmed and joined.
    QStringList DataDefinitions(const QString &table)
    {
        QStringList records;
        auto file = plonix::dbase::DbfTable::Open(m_dir.FilePath(u"DBFS.DBF"_s));
        for (file->First(); !file->Eof(); file->Next()) {
            if (file->GetString(0).trimmed() != table)
                continue;
            QStringList values;
            for (int f = 0; f < 9; ++f)
                values.append(file->GetString(f).trimmed());
            records.append(values.join(QLatin1Char('|')));
        }
        // The data file and the dictionary texts need not list their records in the same order.
        // Both sides are sorted, so the comparison is about content alone.
        records.sort();
        return records;
    }
    QStringList ProgramDefinitions(const QString &table)
    {
        QStringList records;
        // Builds its strings in the same way as DataDefinitions, trimmed and joined by "|". The
        // two have to stay alike, or equal definitions would compare as different.
        for (const TDictionaryRecord &record : ReadDictionaryText(DictionaryTextFiles(SourceDictionaryFolder()))) {
            if (record.values[0].trimmed() != table)
                continue;
            QStringList values;
            for (const QString &value : record.values)
                values.append(value.trimmed());
            records.append(values.join(QLatin1Char('|')));
        }
        records.sort();
        return records;
    }
    // Queues one answer for each run, so a test that updates twice has an answer ready both times.
    bool Update(TScriptedInteraction &script)
    {
        script.AddAnswers({kChoiceFirst});
        return RunDataUpdate(m_options);
    }

    // Declared first and therefore destroyed last, after the members that were set up with paths
    // inside it.
    plonix::testing::TempDataDirectory m_dir;
    TProgramSettings m_settings;
    TVersionConversionRegistry m_registry;
    TDataUpdateOptions m_options;
};

// None of these is one of the DPX fields that the update renames, so the same list can be read
// before and after it.
const QStringList kBatchFields = {u"DPBDR"_s, u"DPNR"_s, u"DPPTY"_s, u"DPPTYR"_s, u"DPVCCD"_s, u"DPILDT"_s,
                                  u"DPTAANTST"_s, u"DPTOMZ"_s, u"DPACCEPT"_s, u"DPAK"_s, u"DPREFAAG"_s};

TEST_F(DayStatementTablesUpdateTest, AnOlderDirectoryGetsTheTablesCompleteAndKeepsEveryRecord)
{
    Fill(u"DAGPTY"_s, {{{"DPBDR", "001"}, {"DPNR", "2026031000001"}, {"DPPTY", "123456"}, {"DPPTYR", " 1"},
                        {"DPVCCD", "FH"}, {"DPILDT", "20260310"}, {"DPTAANTST", "700"}, {"DPTOMZ", "300.000"},
                        {"DPACCEPT", "O"}, {"DPAK", "2"}, {"DPREFAAG", "AAG1"}},
                       {{"DPBDR", "001"}, {"DPNR", "2026030900001"}, {"DPPTY", "123400"}, {"DPPTYR", " 2"},
                        {"DPVCCD", "VBA"}, {"DPILDT", "20260309"}, {"DPTAANTST", "50"}, {"DPTOMZ", "12.500"},
                        {"DPACCEPT", "J"}, {"DPAK", "1"}}});
    // Batch 1 with three characteristics, batch 2 with one.
    Fill(u"DAGSCD"_s, {{{"DSDBNR", "2026031000001"}, {"DSSCODE", "S98"}, {"DSSWRD", "A1"}},
                       {{"DSDBNR", "2026030900001"}, {"DSSCODE", "S20"}, {"DSSWRD", "60"}},
                       {{"DSDBNR", "2026031000001"}, {"DSSCODE", "K02"}, {"DSSWRD", "KK"}},
                       {{"DSDBNR", "2026031000001"}, {"DSSCODE", "S20"}, {"DSSWRD", "40"}}});
    // Taken before the update, as the measure for the values that must survive it.
    const QStringList batches = Rows(u"DAGPTY"_s, kBatchFields);
    const QStringList characteristics = Rows(u"DAGSCD"_s, {u"DSDBNR"_s, u"DSSCODE"_s, u"DSSWRD"_s});
    TInteractionScope<TScriptedInteraction> script;

    ASSERT_TRUE(Update(script.Get())) << script->MessageTexts().join(QLatin1Char('|')).toStdString();

    // The data defines the four tables exactly as a new directory does.
    for (const QString &table : {u"DAGPTY"_s, u"DAGSCD"_s, u"DAGTLT"_s, u"CONTROLE"_s})
        EXPECT_EQ(DataDefinitions(table), ProgramDefinitions(table)) << table.toStdString();

    auto dagpty = plonix::dbase::DbfTable::Open(m_dir.FilePath(u"DAGPTY.DBF"_s));
    // Field counts from 0 and the dictionary from 1, so Field(26) is F027. It was DPX27 with one
    // character and must now be DPAFKEURCD with 38.
    EXPECT_EQ(dagpty->Field(26).name, u"DPAFKEURCD"_s);
    EXPECT_EQ(dagpty->Field(26).length, 38);
    EXPECT_EQ(dagpty->Field(41).name, u"DPEGPRS"_s);
    EXPECT_EQ(dagpty->Field(49).name, u"DPVERKW"_s);
    // The older dictionary lacked I008 and I009, so two of these nine are new.
    ASSERT_EQ(dagpty->IndexCount(), 9);
    QString reason;
    EXPECT_TRUE(dagpty->VerifyIndex(&reason)) << reason.toStdString();
    // Index 3 is company, sale date and auction now.
    dagpty->SelectIndex(u"DAGPTY3"_s);
    // The key needs its full width: three characters of company, eight of date and the auction
    // code padded to six.
    ASSERT_TRUE(dagpty->SeekExact(u"00120260309VBA   "_s));
    EXPECT_EQ(dagpty->GetString(u"DPNR"_s).trimmed(), u"2026030900001"_s);
    dagpty.reset();
    EXPECT_EQ(Rows(u"DAGPTY"_s, kBatchFields), batches);

    // The characteristics keep their values and are numbered per batch in
    // the order of their codes.
    EXPECT_EQ(Rows(u"DAGSCD"_s, {u"DSDBNR"_s, u"DSSCODE"_s, u"DSSWRD"_s}), characteristics);
    // Records are listed as they were appended. Batch 2026031000001 has S98, K02 and S20; by code
    // that is K02 = 1, S20 = 2 and S98 = 3. The other batch starts again at 1 with its own S20.
    EXPECT_EQ(Rows(u"DAGSCD"_s, {u"DSSCODE"_s, u"DSRGLNR"_s}),
              (QStringList{u"S98|3"_s, u"S20|1"_s, u"K02|1"_s, u"S20|2"_s}));
    auto dagscd = plonix::dbase::DbfTable::Open(m_dir.FilePath(u"DAGSCD.DBF"_s));
    dagscd->SelectIndex(u"DAGSCD2"_s);
    // The batch number has 13 digits and is padded to 14, followed by the line number
    // right-aligned in three positions.
    ASSERT_TRUE(dagscd->SeekExact(u"2026031000001 "_s + u"  2"_s));
    EXPECT_EQ(dagscd->GetString(u"DSSCODE"_s).trimmed(), u"S20"_s);
    dagscd.reset();

    // The older directory had no CONTROLE, so this file comes from the update, as does DAGTLT
    // below.
    auto controle = plonix::dbase::DbfTable::Open(m_dir.FilePath(u"CONTROLE.DBF"_s));
    EXPECT_EQ(controle->FieldCount(), 41);
    EXPECT_EQ(controle->IndexCount(), 6);
    controle.reset();
    auto crops = plonix::dbase::DbfTable::Open(m_dir.FilePath(u"DAGTLT.DBF"_s));
    EXPECT_EQ(crops->FieldCount(), 5);
    crops.reset();

    // A characteristic the batch window numbered keeps its number; a second
    // update numbers nothing twice and changes no definition.
    {
        auto file = plonix::dbase::DbfTable::Open(m_dir.FilePath(u"DAGSCD.DBF"_s), plonix::dbase::OpenMode::Exclusive);
        // The new record gets no DSRGLNR. Its batch already has S20 with number 1, so the second
        // update must give S21 number 2 and leave the existing numbers alone.
        file->Append();
        file->SetString(u"DSDBNR"_s, u"2026030900001"_s);
        file->SetString(u"DSSCODE"_s, u"S21"_s);
        file->Post();
    }
    m_settings.dataVersion = u"17.8.29.160"_s;
    // The version has to be in the settings file as well as in m_settings, so that the second
    // update starts from the older version again.
    ASSERT_TRUE(ReadWriteSettings(2, false, nullptr, m_settings, m_options.settingsFile));
    ASSERT_TRUE(Update(script.Get()));
    EXPECT_EQ(Rows(u"DAGSCD"_s, {u"DSSCODE"_s, u"DSRGLNR"_s}),
              (QStringList{u"S98|3"_s, u"S20|1"_s, u"K02|1"_s, u"S20|2"_s, u"S21|2"_s}));
    EXPECT_EQ(DataDefinitions(u"DAGPTY"_s), ProgramDefinitions(u"DAGPTY"_s));
    EXPECT_EQ(Rows(u"DAGPTY"_s, kBatchFields), batches);
}

// The buyer lines of an older directory: four characters of the auction's
// transaction number and the batch's location letter in field 13. After the
// update the transaction number has ten and field 13 the batch's auction code.
TEST_F(DayStatementTablesUpdateTest, BuyerLinesGetTheirTransactionNumberWidthAndTheirBatchsAuctionCode)
{
    // Makes sure that the older directory really starts with four characters; otherwise the check
    // for ten below would prove nothing. The handle is a temporary and is gone before Fill opens
    // the table exclusively.
    ASSERT_EQ(plonix::dbase::DbfTable::Open(m_dir.FilePath(u"DAGBUY.DBF"_s))->Field(1).length, 4);
    // The two batches differ in both auction code and location letter, so a buyer line that took
    // its code from the wrong batch would show.
    Fill(u"DAGPTY"_s, {{{"DPBDR", "001"}, {"DPNR", "2026031000001"}, {"DPVCCD", "FH"}, {"DPVLOC", "N"}},
                       {{"DPBDR", "001"}, {"DPNR", "2026031000002"}, {"DPVCCD", "VBA"}, {"DPVLOC", "V"}}});
    Fill(u"DAGBUY"_s, {{{"DBBDR", "001"}, {"DBDPNR", "2026031000001"}, {"DBTRNR", "9100"}, {"DBVEIL", "N"}},
                       {{"DBBDR", "001"}, {"DBDPNR", "2026031000002"}, {"DBTRNR", "12"}, {"DBVEIL", "V"}},
                       // A line without its batch keeps what it has.
                       {{"DBBDR", "001"}, {"DBDPNR", "2026031000009"}, {"DBTRNR", "13"}, {"DBVEIL", "A"}}});
    TInteractionScope<TScriptedInteraction> script;
    ASSERT_TRUE(Update(script.Get())) << script->MessageTexts().join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(DataDefinitions(u"DAGBUY"_s), ProgramDefinitions(u"DAGBUY"_s));
    auto buyers = plonix::dbase::DbfTable::Open(m_dir.FilePath(u"DAGBUY.DBF"_s));
    EXPECT_EQ(buyers->Field(1).length, 10);
    EXPECT_EQ(buyers->Field(12).length, 6);
    buyers.reset();
    // DBDPNR leads to the batch with the same DPNR, and its DPVCCD replaces the letter: N becomes
    // FH and V becomes VBA. Number 2026031000009 has no batch, so its A stays.
    EXPECT_EQ(Rows(u"DAGBUY"_s, {u"DBDPNR"_s, u"DBTRNR"_s, u"DBVEIL"_s}),
              (QStringList{u"2026031000001|9100|FH"_s, u"2026031000002|12|VBA"_s, u"2026031000009|13|A"_s}));

    // Once more: nothing changes.
    m_settings.dataVersion = u"17.8.29.160"_s;
    ASSERT_TRUE(ReadWriteSettings(2, false, nullptr, m_settings, m_options.settingsFile));
    // Field 13 now holds auction codes instead of letters. The conversion must cope with its own
    // result and leave the same values.
    ASSERT_TRUE(Update(script.Get()));
    EXPECT_EQ(Rows(u"DAGBUY"_s, {u"DBDPNR"_s, u"DBTRNR"_s, u"DBVEIL"_s}),
              (QStringList{u"2026031000001|9100|FH"_s, u"2026031000002|12|VBA"_s, u"2026031000009|13|A"_s}));
}

// A definition the installation changed itself is not the earlier build's:
// the conversion leaves it as it is.
TEST_F(DayStatementTablesUpdateTest, ADefinitionTheInstallationChangedIsLeftAlone)
{
    // SeekDictionary puts the global table on the record, and the edit below changes whatever
    // record it stands on. The result therefore has to be checked before editing.
    ASSERT_TRUE(SeekDictionary(u"DAGPTY"_s, u"F044"_s));
    TheDictionaryTable->EditWithRetry(2000);
    TheDictionaryTable->SetFieldText(kDbfsDivNaam, u"DPEIGEN"_s);
    TheDictionaryTable->Post();

    // Called directly and not through the update, so this test concerns the dictionary records
    // alone.
    ASSERT_TRUE(ConvertDayStatementDefinitions());

    // The conversion uses the same global table and may leave it on another record, so F044 is
    // looked up again.
    ASSERT_TRUE(SeekDictionary(u"DAGPTY"_s, u"F044"_s));
    EXPECT_EQ(TheDictionaryTable->GetFieldText(kDbfsDivNaam).trimmed(), u"DPEIGEN"_s);
    // F027 still had the earlier definition and must be converted. This shows that one changed
    // record does not hold back the rest of the table.
    ASSERT_TRUE(SeekDictionary(u"DAGPTY"_s, u"F027"_s));
    EXPECT_EQ(TheDictionaryTable->GetFieldText(kDbfsDivNaam).trimmed(), u"DPAFKEURCD"_s);
    EXPECT_EQ(TheDictionaryTable->GetFieldText(kDbfsVeldLengte).trimmed(), u"38"_s);
}

}  // namespace
