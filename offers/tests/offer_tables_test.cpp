// The offer header store, the two line tests and the data update that
// completes the offer tables of an older data directory.

#include "offers/tests/offer_test_support.h"

#include "core/data_version_update.h"
#include "core/settings_file.h"
#include "core/tables/dictionary_builder.h"
#include "offers/offer_conversions.h"
#include "platform/dbase/table.h"

using namespace Qt::StringLiterals;
using namespace offers_test;

namespace {

// Checks how an offer header is stored and numbered, which offer lines are to be sent or are
// complete, and how a data update completes the offer tables of an older data directory. The
// header tests store through a prepared test directory and read the records back, while the line
// tests work on field lists in memory and touch no table. The update tests build their own older
// directory, run the step or the whole update on it, and compare the DBF files with the program's
// dictionary texts. They work through the globals DataDirectory and TheDictionaryTable, which
// SetUp fills and TearDown clears.
class OfferHeaderTest : public OfferTest {
protected:
    // Field 51 of BEDRF holds the number the next new offer gets: with 52 in it, a new header that
    // has no higher typed number is stored as offer 52.
    void SetCounter(const QString &next) { SetField(u"BEDRF"_s, 51, next); }
    QString Counter() { return Open(u"BEDRF"_s)->GetFieldText(51).trimmed(); }
    // A new header as the header window hands it over.
    static TStrList NewHeader(const QString &typed)
    {
        TStrList header;
        header.Put(offer_header_f::kCompany, u"001"_s);
        header.Put(offer_header_f::kNumber, typed);
        header.Put(offer_header_f::kDate, u"10-03-2026"_s);
        header.Put(offer_header_f::kValidFrom, u"11-03-2026"_s);
        header.Put(offer_header_f::kValidUntil, u"31-03-2026"_s);
        // J asks the store for a number. The store puts N back into the same list, so storing that
        // list a second time is an ordinary change.
        header.Put(offer_header_f::kNewNumber, u"J"_s);
        return header;
    }
};

TEST_F(OfferHeaderTest, ANewOfferTakesTheCounterButNeverBelowTheTypedNumber)
{
    SetCounter(u"52"_s);
    // The typed 40 lies below the counter, so the offer becomes 52, right-aligned to six
    // positions, and no record may exist under 40.
    TStrList below = NewHeader(u"    40"_s);
    ASSERT_TRUE(StoreOfferHeader(below, QString(), QString()));
    EXPECT_EQ(below.Get(offer_header_f::kNumber), u"    52"_s);
    EXPECT_EQ(below.Get(offer_header_f::kNewNumber), u"N"_s);
    EXPECT_EQ(OfferRecord(u"52"_s).Get(offer_header_f::kDateYmd), u"20260310"_s);
    EXPECT_EQ(OfferRecord(u"52"_s).Get(offer_header_f::kValidUntilYmd), u"20260331"_s);
    EXPECT_TRUE(OfferRecord(u"40"_s).IsEmpty());

    // 60 lies above the counter, so the typed number stands and the counter moves to one past it,
    // 61.
    TStrList above = NewHeader(u"60"_s);
    ASSERT_TRUE(StoreOfferHeader(above, QString(), QString()));
    EXPECT_EQ(above.Get(offer_header_f::kNumber), u"    60"_s);
    EXPECT_EQ(Counter(), u"61"_s);
    // With nothing typed the counter alone decides: this offer takes 61 and leaves the counter at
    // 62.
    TStrList next = NewHeader(QString());
    ASSERT_TRUE(StoreOfferHeader(next, QString(), QString()));
    EXPECT_EQ(next.Get(offer_header_f::kNumber).trimmed(), u"61"_s);

    // A stored offer keeps its number; storing it again takes none.
    ASSERT_TRUE(StoreOfferHeader(above, QString(), QString()));
    // 62 is what offer 61 left behind; had the repeated store of offer 60 taken a number, this
    // would read 63.
    EXPECT_EQ(Counter(), u"62"_s);
}

TEST_F(OfferHeaderTest, ChangedValidDatesMarkEveryLineAndUploadedOffersAreMarkedChanged)
{
    // The loaded dates are those in the record before the change, and from and until are the ones
    // being stored. Both lines of the offer start at pending action 1, so a 3 in lineActions means
    // that the store marked them.
    struct Case {
        const char *what;
        QString loadedFrom, loadedUntil, from, until;
        QString uploaded;
        QStringList lineActions;
        QString changedMark;
    };
    // A date that replaces another date marks the lines, but a valid-until that was blank when
    // loaded and is now filled in does not, so those lines stay at 1.
    const Case cases[] = {
        {"only the offer date changed", u"11-03-2026"_s, u"31-03-2026"_s, u"11-03-2026"_s, u"31-03-2026"_s, QString(),
         {u"1"_s, u"1"_s}, QString()},
        {"valid-until changed", u"11-03-2026"_s, u"31-03-2026"_s, u"11-03-2026"_s, u"07-04-2026"_s, QString(),
         {u"3"_s, u"3"_s}, QString()},
        {"valid-from changed", u"11-03-2026"_s, u"31-03-2026"_s, u"12-03-2026"_s, u"31-03-2026"_s, QString(),
         {u"3"_s, u"3"_s}, QString()},
        {"valid-until filled in", u"11-03-2026"_s, QString(), u"11-03-2026"_s, u"31-03-2026"_s, QString(),
         {u"1"_s, u"1"_s}, QString()},
        {"uploaded offer stored", u"11-03-2026"_s, u"31-03-2026"_s, u"11-03-2026"_s, u"31-03-2026"_s,
         u"09-03-26"_s, {u"1"_s, u"1"_s}, u"J"_s},
    };
    // Every case gets an offer of its own, 101 to 105, so lines written for one case can't turn up
    // in the next.
    int number = 100;
    for (const Case &c : cases) {
        const QString offer = QString::number(++number);
        AddOffer(offer, {{offer_header_f::kValidFrom, c.loadedFrom}, {offer_header_f::kValidUntil, c.loadedUntil}});
        // One line has already been acknowledged and the other has not; a changed valid date has
        // to mark both.
        AddLine(offer, u"1"_s, {{offer_line_f::kPendingAction, u"1"_s}, {offer_line_f::kAcknowledgedAction, u"1"_s}});
        AddLine(offer, u"2"_s, {{offer_line_f::kPendingAction, u"1"_s}});
        // Offer 999 gets a line whose line number equals this case's offer number, which would
        // expose a match on the wrong field. Five cases leave five such lines, all expected to be
        // at 1 still.
        AddLine(u"999"_s, offer, {{offer_line_f::kPendingAction, u"1"_s}});
        TStrList header = OfferRecord(offer);
        // The offer date changes in every case, which proves that it marks no lines by itself and
        // that the year-first copy of the date follows it.
        header.Put(offer_header_f::kDate, u"01-03-2026"_s);
        header.Put(offer_header_f::kValidFrom, c.from);
        header.Put(offer_header_f::kValidUntil, c.until);
        header.Put(offer_header_f::kUploadDate, c.uploaded);
        // The loaded dates are passed separately because the header already carries the new ones
        // and can no longer show what changed.
        ASSERT_TRUE(StoreOfferHeader(header, c.loadedFrom, c.loadedUntil)) << c.what;
        EXPECT_EQ(LineFields(offer, offer_line_f::kPendingAction), c.lineActions) << c.what;
        EXPECT_EQ(OfferRecord(offer).Get(offer_header_f::kChangedSinceUpload).trimmed(), c.changedMark) << c.what;
        EXPECT_EQ(OfferRecord(offer).Get(offer_header_f::kDateYmd), u"20260301"_s) << c.what;
    }
    // The other offer's lines are never touched.
    EXPECT_EQ(LineFields(u"999"_s, offer_line_f::kPendingAction), QStringList(5, u"1"_s));
}

TEST(OfferLineTests, WhichLinesAreSentAndWhichAreComplete)
{
    struct Case {
        const char *pending, *acknowledged, *withdraw;
        bool toSend;
    };
    // Without a withdrawal, a pending action is sent when nothing was acknowledged yet, or when it
    // is 3 after an acknowledged 1; 1 after 3 is not sent. With withdraw J the line is sent if it
    // has a pending or an acknowledged action, and a line with neither has nothing to withdraw.
    const Case sendCases[] = {
        {"1", "", "N", true},   {"1", "", "J", true},  {"3", "", "N", true},   {"1", "1", "N", false},
        {"1", "3", "N", false}, {"3", "1", "N", true}, {"1", "1", "J", true},  {"", "3", "J", true},
        {"", "", "N", false},   {"", "", "J", false},
    };
    for (const Case &c : sendCases) {
        TStrList line;
        line.Put(offer_line_f::kPendingAction, QString::fromLatin1(c.pending));
        line.Put(offer_line_f::kAcknowledgedAction, QString::fromLatin1(c.acknowledged));
        line.Put(offer_line_f::kWithdraw, QString::fromLatin1(c.withdraw));
        EXPECT_EQ(IsOfferLineToSend(line), c.toSend) << c.pending << "/" << c.acknowledged << "/" << c.withdraw;
    }

    // Builds a line with everything filled in except, at the caller's choice, the stems per bunch
    // and one blanked field; 0 blanks none.
    auto complete = [](const QString &unit, const QString &stems, int blankField) {
        TStrList line;
        line.Put(offer_line_f::kUnit, unit);
        line.Put(offer_line_f::kCartType, u"001"_s);
        line.Put(offer_line_f::kPackaging, u" 581"_s);
        line.Put(offer_line_f::kUnitsPerPackage, u"      50"_s);
        line.Put(offer_line_f::kPackagesPerLayer, u"       6"_s);
        line.Put(offer_line_f::kLayersPerCart, u"       4"_s);
        line.Put(offer_line_f::kStemsPerBunch, stems);
        // Has to come after the other values, because it overwrites one of them with spaces: a
        // field of only spaces counts as not filled in.
        if (blankField > 0)
            line.Put(blankField, u"   "_s);
        return IsOfferLineComplete(line);
    };
    EXPECT_TRUE(complete(u"001"_s, QString(), 0)) << "stems per bunch only count for bunches";
    EXPECT_FALSE(complete(u"002"_s, u"    "_s, 0));
    EXPECT_TRUE(complete(u"002"_s, u"  10"_s, 0));
    // Fields 7 to 12 are blanked one at a time; each one alone is enough to make the line
    // incomplete.
    for (const int field : {7, 8, 9, 10, 11, 12})
        EXPECT_FALSE(complete(u"001"_s, QString(), field)) << field;
}

// A data directory made by a build before the offer tables were complete.
class OlderOfferTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        BackgroundFlag = false;
        SetProgramLogFilePath(m_dir.Root() + u"/test.log"_s);
        m_options.settings = &m_settings;
        m_options.settingsFile = m_dir.Root() + u"/PlonixKweker.INI"_s;
        m_options.dataDirectory = m_dir.DataDir();
        m_options.registry = &m_registry;
        m_options.programVersion = QString::fromLatin1(kOfferTablesVersion);
        m_options.dictionaryFolder = plonix::testing::SourcePath(u"dictionary"_s);
        RegisterOfferConversions(m_registry);
        // The steps every update carries, as no-ops.
        for (const TKnownConversionStep &known : KnownConversionStepTable())
            m_registry.Register({known.name, known.version, TConversionPhase::Convert, [] { return true; }});

        // The default dictionary with the offer tables as they were.
        const QString folder = m_dir.Root() + u"/older-dictionary"_s;
        ASSERT_TRUE(QDir().mkpath(folder));
        // Copies every dictionary text but drops the lines whose first column is exactly one of
        // the three offer tables, so the current definitions can't get in beside the older ones.
        for (const QString &path : DictionaryTextFiles(m_options.dictionaryFolder)) {
            QFile in(path);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            QStringList lines;
            for (const QString &line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'))) {
                const QString table = line.section(QLatin1Char('|'), 0, 0).trimmed();
                if (table != u"AANB"_s && table != u"AANBR"_s && table != u"AANBRPR"_s)
                    lines.append(line);
            }
            // The older definitions go into one file only; added to each copy, they would be
            // defined several times.
            if (QFileInfo(path).fileName() == u"edi.txt"_s)
                lines.append(QString::fromUtf8(plonix::testing::ReadFixture(u"older_offer_tables.txt"_s)));
            QFile out(folder + QLatin1Char('/') + QFileInfo(path).fileName());
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(lines.join(QLatin1Char('\n')).toUtf8());
        }
        QString error;
        // Created from the older folder, while m_options keeps pointing at the program's own
        // dictionary. The difference between the two is what the update has to bridge.
        ASSERT_TRUE(CreateDataDirectory(m_dir.DataDir(), folder, &error)) << error.toStdString();
        DataDirectory = m_dir.DataDir();
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(DataDirectory);
        table->SetTableName(u"DBFS.DBF"_s);
        table->Open();
        table->SetIndexNr(1);
        TheDictionaryTable = std::move(table);
        // The update starts from this data version, so it is written to the settings file before a
        // test runs.
        m_settings.dataVersion = u"17.8.30.0"_s;
        ASSERT_TRUE(ReadWriteSettings(2, false, nullptr, m_settings, m_options.settingsFile));

        // Two offers with a line each, as the web-shop import reads them:
        // ARLAGEN (field 10) holds the units per package, ARSTPFUST (12)
        // the layers per cart.
        Fill(u"AANB"_s, {{{"ABBDR", "001"}, {"ABNR", "     7"}, {"ABVALUTA", "EUR"}, {"ABKOPGRP", "GROEP1"}},
                         {{"ABBDR", "001"}, {"ABNR", "     8"}, {"ABWEBSHOP", "J"}}});
        Fill(u"AANBR"_s, {{{"ARKEY", "001     7"}, {"ARREGEL", "   1"}, {"ARPRNR", "   1234"}, {"AROMSCHR", "Roos Avalanche"},
                           {"ARKARSRT", "001"}, {"ARFUST", "   581"}, {"ARLAGEN", "      50"}, {"ARFUSTLG", "       6"},
                           {"ARSTPFUST", "       4"}, {"ARVERZ1", "1"}, {"ARVERZ2", "1"}, {"ARVERW", "N"}, {"ARUNIEK", "      11"}},
                          {{"ARKEY", "001     8"}, {"ARREGEL", "   2"}, {"AROMSCHR", "Tulp"}, {"ARLAGEN", "      20"},
                           {"ARSTPFUST", "       3"}, {"ARVERZ1", "3"}}});
        Fill(u"AANBRPR"_s, {{{"APKEY", "001     7   1"}, {"APNR", "  1"}}});
    }
    void TearDown() override
    {
        // The global table has DBFS.DBF open and would outlive the fixture, so it is released
        // here, before m_dir is destroyed.
        TheDictionaryTable.reset();
        DataDirectory.clear();
        SetProgramLogFilePath(QString());
    }
    // Writes the records straight to the DBF file by field name, so the names must be those of the
    // older layout. Fields not given stay blank, and Rows leaves them out.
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
    // Every record of a table, each as "NAME=value" of its non-blank fields.
    QStringList Rows(const QString &table)
    {
        QStringList rows;
        auto file = plonix::dbase::DbfTable::Open(m_dir.FilePath(table + u".DBF"_s));
        for (file->First(); !file->Eof(); file->Next()) {
            QStringList values;
            // Goes through the fields in file order, so the text shows both the name a value is
            // stored under and its place among the others.
            for (int f = 0; f < file->FieldCount(); ++f) {
                if (!file->GetString(f).trimmed().isEmpty())
                    values.append(file->Field(f).name + QLatin1Char('=') + file->GetString(f).trimmed());
            }
            rows.append(values.join(QLatin1Char(' ')));
        }
        return rows;
    }
    // The dictionary records of the offer tables, each simplified.
    QStringList DictionaryRecords()
    {
        QStringList records;
        auto dbfs = plonix::dbase::DbfTable::Open(m_dir.FilePath(u"DBFS.DBF"_s));
        for (dbfs->First(); !dbfs->Eof(); dbfs->Next()) {
            const QString table = dbfs->GetString(0).trimmed();
            if (table != u"AANB"_s && table != u"AANBR"_s && table != u"AANBRPR"_s)
                continue;
            QStringList values;
            // Takes the first nine fields, trimmed and joined the same way as in ProgramRecords.
            // Both lists are sorted, so they can be compared whatever the record order.
            for (int f = 0; f < 9; ++f)
                values.append(dbfs->GetString(f).trimmed());
            records.append(values.join(QLatin1Char('|')));
        }
        records.sort();
        return records;
    }
    QStringList ProgramRecords()
    {
        QStringList records;
        for (const TDictionaryRecord &record : ReadDictionaryText(DictionaryTextFiles(m_options.dictionaryFolder))) {
            if (record.values[0] != u"AANB"_s && record.values[0] != u"AANBR"_s && record.values[0] != u"AANBRPR"_s)
                continue;
            QStringList values;
            for (const QString &value : record.values)
                values.append(value.trimmed());
            records.append(values.join(QLatin1Char('|')));
        }
        records.sort();
        return records;
    }
    bool Update(TScriptedInteraction &script)
    {
        // Queues one answer, the first choice, for each run, so a test that updates twice has an
        // answer ready both times.
        script.AddAnswers({kChoiceFirst});
        return RunDataUpdate(m_options);
    }

    plonix::testing::TempDataDirectory m_dir;
    TProgramSettings m_settings;
    TVersionConversionRegistry m_registry;
    // Holds pointers to m_settings and m_registry, so a data version set in m_settings also counts
    // for a later run.
    TDataUpdateOptions m_options;
};

TEST_F(OlderOfferTablesTest, TheUpdateCompletesTheTablesAndKeepsEveryStoredValueInItsPlace)
{
    // The values stand in the same order as SetUp filled them, but two names have changed places:
    // the 50 stored as ARLAGEN now reads as ARSTPFUST, and the 4 stored as ARSTPFUST reads as
    // ARLAGEN. Moving the values along with the names would undo the correction.
    const QStringList expectedLines = {
        u"ARKEY=001     7 ARREGEL=1 ARPRNR=1234 AROMSCHR=Roos Avalanche ARKARSRT=001 ARFUST=581 ARSTPFUST=50 "
        "ARFUSTLG=6 ARLAGEN=4 ARVERZ1=1 ARVERZ2=1 ARVERW=N ARUNIEK=11"_s,
        u"ARKEY=001     8 ARREGEL=2 AROMSCHR=Tulp ARSTPFUST=20 ARLAGEN=3 ARVERZ1=3"_s,
    };
    // Read before the step first runs, so the later comparison is with the offers as they were
    // filled in.
    const QStringList offers = Rows(u"AANB"_s);
    // The step ran before in an update that then failed: it runs again.
    ASSERT_TRUE(CompleteOfferTables());
    TInteractionScope<TScriptedInteraction> script;

    ASSERT_TRUE(Update(script.Get())) << script->MessageTexts().join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(DictionaryRecords(), ProgramRecords());
    auto lines = plonix::dbase::DbfTable::Open(m_dir.FilePath(u"AANBR.DBF"_s));
    ASSERT_EQ(lines->FieldCount(), 30);
    // Field counts from 0, so this is field 10 of the record, and Field(11) below is field 12.
    EXPECT_EQ(lines->Field(9).name, u"ARSTPFUST"_s);
    EXPECT_EQ(lines->Field(11).name, u"ARLAGEN"_s);
    EXPECT_EQ(lines->Field(12).length, 10);
    EXPECT_EQ(lines->Field(29).name, u"ARFOTO"_s);
    // Closes the test's own handle, so that AANBR is not held open here when the step and the
    // update run again.
    lines.reset();
    EXPECT_EQ(Rows(u"AANBR"_s), expectedLines);
    EXPECT_EQ(Rows(u"AANB"_s), offers);
    auto header = plonix::dbase::DbfTable::Open(m_dir.FilePath(u"AANB.DBF"_s));
    EXPECT_EQ(header->Field(2).name, u"ABDATUM"_s);
    EXPECT_EQ(header->Field(16).length, 3);
    header.reset();
    auto prices = plonix::dbase::DbfTable::Open(m_dir.FilePath(u"AANBRPR.DBF"_s));
    EXPECT_EQ(prices->FieldCount(), 6);
    prices.reset();
    EXPECT_EQ(Rows(u"AANBRPR"_s), QStringList{u"APKEY=001     7   1 APNR=1"_s});

    // Once more: nothing changes.
    ASSERT_TRUE(CompleteOfferTables());
    EXPECT_EQ(DictionaryRecords(), ProgramRecords());
    // Puts the older version back, so the second update starts from the same version as the first,
    // but on tables that are already complete.
    m_settings.dataVersion = u"17.8.30.0"_s;
    ASSERT_TRUE(ReadWriteSettings(2, false, nullptr, m_settings, m_options.settingsFile));
    ASSERT_TRUE(Update(script.Get()));
    EXPECT_EQ(Rows(u"AANBR"_s), expectedLines);
}

TEST_F(OlderOfferTablesTest, AnInstallationsOwnDefinitionIsLeftAsItIs)
{
    // A field the installation named itself is not a spare field of ours.
    ASSERT_TRUE(SeekDictionary(u"AANBR"_s, u"F013"_s));
    // Gives field 13 a name of the installation's own before the step runs; only the dictionary
    // record is changed, not the table.
    TheDictionaryTable->EditWithRetry(1000);
    TheDictionaryTable->SetFieldText(kDbfsDivNaam, u"ARKLANT"_s);
    TheDictionaryTable->Post();
    ASSERT_TRUE(CompleteOfferTables());
    ASSERT_TRUE(SeekDictionary(u"AANBR"_s, u"F013"_s));
    EXPECT_EQ(TheDictionaryTable->GetFieldText(kDbfsDivNaam).trimmed(), u"ARKLANT"_s);
    // The length stays 1 as well, where the completed table of the other test has 10 for this
    // field: neither the name nor the size may be taken over.
    EXPECT_EQ(TheDictionaryTable->GetFieldText(kDbfsVeldLengte).trimmed(), u"1"_s);
    // The next field is still completed, so one definition of the installation's own does not stop
    // the step for the rest of the table.
    ASSERT_TRUE(SeekDictionary(u"AANBR"_s, u"F014"_s));
    EXPECT_EQ(TheDictionaryTable->GetFieldText(kDbfsDivNaam).trimmed(), u"ARAANTSRT"_s);
}

} // namespace
