// The dictionary reader, the dictionary text and the opening of tables by id.

#include "core/tables/tests/table_test_support.h"

#include "core/tables/dictionary_builder.h"

#include <QFile>
#include <QRegularExpression>

using namespace tables_test;

namespace {

// Runs the dictionary lookups, the reference check before a delete and the opening of tables by id
// or name against the data directory and globals of the TablesTest fixture. Messages the calls
// report arrive in m_messages, so a test that provokes several failures clears the list between
// them and then checks the exact text. The later tests leave that fixture: they write small
// dictionary texts into a temporary directory, read or build them, and check which lines are
// refused and what the built table holds. The last test reads the default dictionary of the source
// tree and judges its captions.
class DictionaryTest : public TablesTest { };

TEST_F(DictionaryTest, DefaultDictionaryDescribesTheCoreTables) {
    EXPECT_EQ(TableDescription(QStringLiteral("DBFS")), QStringLiteral("Data Dictionary"));
    std::vector<plonix::dbase::FieldDefinition> fields;
    ASSERT_TRUE(FieldDefsFromDictionary(QStringLiteral("LOCKS"), fields));
    // The size is asserted, not merely expected, because the lines below index the vector; a
    // shorter list has to end the test here.
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].name, QStringLiteral("STATWINH"));
    EXPECT_EQ(fields[0].length, 9);
    EXPECT_EQ(fields[1].name, QStringLiteral("LOCKITEM"));
    EXPECT_EQ(fields[1].length, 30);
    // The same vector is filled again. A size of nine, not eleven (2 + 9), shows that the call
    // replaces the earlier contents.
    ASSERT_TRUE(FieldDefsFromDictionary(QStringLiteral("DBFS"), fields));
    ASSERT_EQ(fields.size(), 9u);
    EXPECT_EQ(fields[8].name, QStringLiteral("KOLOMSCHR"));
    // The dictionary built from the text has the widths it describes.
    for (int i = 0; i < 9; ++i) {
        // FieldSize counts fields from 1 and the vector from 0, so i = 8 compares field 9 with
        // KOLOMSCHR.
        EXPECT_EQ(TheDictionaryTable->FieldSize(i + 1), fields[std::size_t(i)].length) << i;
    }
}

TEST_F(DictionaryTest, LookupsAndTheirFallbacks) {
    // The entry has no closing slash and the expected directory has one: the lookup has to supply
    // it, since file names are appended to the result.
    DirectoryKeys->Add(QStringLiteral("L=") + m_dir.Root() + QStringLiteral("/Locks"));
    // The user gets key L only. ORDER has a key that is not in this list and so yields empty
    // rights, whereas a table without a key, or an unknown one, yields W. An empty answer and W
    // are therefore different outcomes.
    UserRightsList->Add(QStringLiteral("RELATIES=L"));
    EXPECT_EQ(TableDirectory(QStringLiteral("LOCKS")), m_dir.Root() + QStringLiteral("/Locks/"));
    EXPECT_EQ(TableDirectory(QStringLiteral("ORDER")), DataDirectory);  // key "O" not in BestDirs
    EXPECT_EQ(TableDirectory(QStringLiteral("ONBEKEND")), DataDirectory);
    EXPECT_EQ(TableRights(QStringLiteral("ORDER")), QString());  // key not in the user's rights
    EXPECT_EQ(TableRights(QStringLiteral("RELATIE")), QStringLiteral("W"));  // no rights key
    EXPECT_EQ(TableRights(QStringLiteral("ONBEKEND")), QStringLiteral("W"));
    EXPECT_EQ(TableDescription(QStringLiteral("ONBEKEND")), QStringLiteral("ONBEKEND"));
    EXPECT_EQ(FieldCaption(QStringLiteral("RELATIE"), 3), QStringLiteral("Plaats"));
    // RELATIE has five fields, so number 30 lies past the end and gives an empty caption, not an
    // error.
    EXPECT_EQ(FieldCaption(QStringLiteral("RELATIE"), 30), QString());
    EXPECT_EQ(FieldDescriptionText(QStringLiteral("ORDER"), 2), QStringLiteral("Orders met Relatienummer"));
    // Both fallbacks meet here: the unknown table is described by its own name, and the missing
    // field leaves nothing after "met", not even a blank.
    EXPECT_EQ(FieldDescriptionText(QStringLiteral("ONBEKEND"), 2), QStringLiteral("ONBEKEND met"));
}

// Loads everything at once for a table that has both field and index definitions. The lists are
// addressed by field number, with slot 0 left empty, so Get(2) is field 2.
TEST_F(DictionaryTest, LoadsDefinitionListsAndKey) {
    TStrList descriptions, captions, protections, pairs, kinds;
    bool loadIndex = true;
    TKeyFields key;
    int count = 0;
    ASSERT_TRUE(LoadTableDefinitionLists(TableIdRELATIE, descriptions, captions, protections, pairs, loadIndex,
                                         key, count, kinds));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(descriptions.Get(0), QString());
    EXPECT_EQ(descriptions.Get(2).trimmed(), QStringLiteral("Naam"));
    EXPECT_EQ(captions.Get(4).trimmed(), QStringLiteral("Bedrag"));
    EXPECT_EQ(kinds.Get(1).trimmed(), QStringLiteral("A"));
    EXPECT_EQ(protections.Count(), 11);
    EXPECT_EQ(protections.Get(2), QStringLiteral("ORDER,2"));
    // The protection entry "ORDER,2" arrives split into a table name followed by a field number.
    // CheckReferences takes its pairs in this same form.
    EXPECT_EQ(pairs.ToStringList(), (QStringList{QStringLiteral("ORDER"), QStringLiteral("2")}));
    EXPECT_EQ(key, (TKeyFields{1, 1}));
    // The flag goes in as true and stays true because an index definition was found; the next test
    // shows it being cleared.
    EXPECT_TRUE(loadIndex);
}

TEST_F(DictionaryTest, MissingDefinitionsAreReported) {
    TStrList descriptions, pairs, kinds;
    bool loadIndex = true;
    TKeyFields key;
    int count = 0;
    // Registering the name gives it an id, so the call gets as far as looking for field
    // definitions and fails on those, not on an unknown id.
    const int id = TableNames->Add(QStringLiteral("GEENDEF"));
    EXPECT_FALSE(LoadTableDefinition(id, descriptions, pairs, loadIndex, key, count, kinds));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, QStringLiteral(" Geen Veld Definitie gevonden voor Bestand GEENDEF"));
    EXPECT_EQ(m_messages[0].kind, TableMessage::Kind::Error);

    m_messages.clear();
    // LOCKS does have field definitions but no index, which is a separate failure with its own
    // text. It also clears loadIndex, so a caller can tell the two apart.
    EXPECT_FALSE(LoadTableDefinition(TableIdLOCKS, descriptions, pairs, loadIndex, key, count, kinds));
    EXPECT_FALSE(loadIndex);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, QStringLiteral(" Geen Index Definitie gevonden voor Bestand LOCKS"));
}

TEST_F(DictionaryTest, ReferenceCheckRefusesDeleteWithMessage) {
    auto orders = OpenTable(QStringLiteral("ORDER"));
    orders->SetIndexNr(1);
    // The stored order carries R1 in field 2, the field that the pair "ORDER,2" below points at.
    orders->SaveListByKey(FieldList({QStringLiteral("000001"), QStringLiteral("R1"), QStringLiteral("test")}), 3,
                          TKeyFields{1, 1});
    // The test's own table object goes first, so the checks have to reach the stored order without
    // it.
    orders.reset();

    TStrList pairs;
    EXPECT_TRUE(CheckReferences(nullptr, QStringLiteral("R1    "), pairs));  // no pairs: nothing opened
    ParseReferenceList(QStringLiteral("ORDER,2"), pairs);
    // No order names R2, so the check opens ORDER, finds nothing and allows the delete without a
    // message.
    EXPECT_TRUE(CheckReferences(nullptr, QStringLiteral("R2    "), pairs));
    EXPECT_TRUE(m_messages.empty());
    // The value is passed padded to six positions, yet the message shows "R1" without the blanks.
    // The table and field descriptions of the dictionary supply the rest of the sentence.
    EXPECT_FALSE(CheckReferences(nullptr, QStringLiteral("R1    "), pairs));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, QStringLiteral("Er zijn nog Orders met Relatienummer R1"));
    EXPECT_EQ(m_messages[0].details,
              QStringList{QStringLiteral("Deze Gegevens kunnen nog niet verwijderd worden !")});
}

TEST_F(DictionaryTest, ReferenceCheckPassesOverATableTheDictionaryDoesNotDefine) {
    // A known table name without a definition: no data directory can hold
    // references in it, and asking for it would only report the definition
    // missing.
    TableNames->Add(QStringLiteral("ONBEKEND"));
    TStrList pairs;
    ParseReferenceList(QStringLiteral("ONBEKEND,2"), pairs);
    EXPECT_TRUE(CheckReferences(nullptr, QStringLiteral("R1    "), pairs));
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(m_messages.empty()) << m_messages.front().text.toStdString();
}

TEST_F(DictionaryTest, OpenDbfTblsOpensByIdAndByName) {
    TDbList list;
    // One call mixes an id with a name, and the name is in lower case: it still has to end up
    // under TableIdORDER.
    ASSERT_TRUE(OpenDbfTbls(nullptr, {TableIdRELATIE, QStringLiteral("order")}, false, list));
    TDbfTb *relations = list.GetTable(TableIdRELATIE);
    ASSERT_NE(relations, nullptr);
    EXPECT_EQ(relations->IndexName(), QStringLiteral("RELATIE1"));
    ASSERT_NE(list.GetTable(TableIdORDER), nullptr);
    // An id that was not opened gives a null pointer, so callers can ask for it without checking
    // first.
    EXPECT_EQ(list.GetTable(500), nullptr);
    // Already open: nothing new.
    ASSERT_TRUE(OpenDbfTbls(nullptr, {TableIdRELATIE}, false, list));
    // The same pointer, not just an equal table, is required: callers may still hold the one from
    // the first call.
    EXPECT_EQ(list.GetTable(TableIdRELATIE), relations);

    // A name outside the registry gets a new id.
    const int before = TableNames->Count();
    ASSERT_TRUE(OpenDbfTbls(nullptr, {QStringLiteral("PROD")}, false, list));
    // PROD resolves to the id it already has, and the number of registered names stays what it was
    // before the call.
    EXPECT_EQ(TableIdOf(QStringLiteral("PROD")), TableIdPROD);
    EXPECT_EQ(TableNames->Count(), before);
    MakeTable(DataDirectory, QStringLiteral("RELATIE"));
    EXPECT_TRUE(m_messages.empty());
}

// Three ways to fail, each with its own text: the file is absent, the file is there but held
// exclusively, and the request names no table.
TEST_F(DictionaryTest, MissingOrLockedTableGivesMessageAndFalse) {
    TDbList list;
    QFile::remove(JoinDirectory(DataDirectory, QStringLiteral("PROD.DBF")));
    EXPECT_FALSE(OpenDbfTbls(nullptr, {TableIdPROD}, false, list));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text,
              QStringLiteral("Bestand ") + DataDirectory + QStringLiteral("PROD.DBF Niet Gevonden !"));

    m_messages.clear();
    // The competing open comes from this same process, so exclusivity has to hold between two
    // table objects and not only between programs.
    auto exclusive = std::make_unique<TDbfTb>();
    exclusive->SetDatabaseName(DataDirectory);
    exclusive->SetTableName(QStringLiteral("ORDER.DBF"));
    exclusive->SetExclusive(true);
    ASSERT_TRUE(exclusive->TryOpen());
    EXPECT_FALSE(OpenDbfTbls(nullptr, {TableIdORDER}, false, list));
    // A table that failed to open must not be left in the list, where a later call would take it
    // for open.
    EXPECT_EQ(list.GetTable(TableIdORDER), nullptr);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text,
              QStringLiteral("Bestand ") + DataDirectory + QStringLiteral("ORDER.DBF Niet Geopend !"));

    m_messages.clear();
    // The empty alternative is neither an id nor a name. The message can only give the position in
    // the request, here 0.
    EXPECT_FALSE(OpenDbfTbls(nullptr, {TTableSpec(std::monostate{})}, false, list));
    EXPECT_EQ(MessageTexts(), QStringList{QStringLiteral("OpenDbfTbls: Dbs[0]  ? ? ?")});
}

TEST_F(DictionaryTest, UseOrOpenTableUsesTheCallersTable) {
    auto own = OpenTable(QStringLiteral("RELATIE"));
    own->SetIndexNr(2);
    TDbfTb *table = own.get();
    // These start values are the opposite of what is expected below, so a call that left them
    // untouched would be noticed.
    int previous = -1;
    bool created = true;
    std::unique_ptr<TDbList> list;
    ASSERT_TRUE(UseOrOpenTable(nullptr, table, TableIdRELATIE, previous, created, list));
    // The index that was current on the caller's table is handed back, which lets the caller
    // restore it after the work.
    EXPECT_EQ(previous, 2);
    EXPECT_FALSE(created);
    EXPECT_EQ(list, nullptr);

    TDbfTb *none = nullptr;
    // With a null pointer the function opens the table itself, puts it in a new list and points
    // the variable at it. The list owns the table, so the pointer is good only as long as the list
    // lives.
    ASSERT_TRUE(UseOrOpenTable(nullptr, none, TableIdORDER, previous, created, list));
    EXPECT_TRUE(created);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetTable(TableIdORDER), none);
}

TEST_F(DictionaryTest, AccessDatabaseIsReportedAsNotAvailable) {
    TTableLocation location;
    // The file does exist, with one meaningless byte, so the refusal comes from the kind of
    // database and not from a missing file.
    const QString mdb = m_dir.WriteFile(QStringLiteral("Oud.mdb"), QByteArray("x"));
    EXPECT_FALSE(ResolveTableLocation(mdb, QStringLiteral("RELATIE"), location));
    EXPECT_EQ(location.driver, QStringLiteral("MSACCESS"));
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[1].text, QStringLiteral("Bestand ") + mdb + QStringLiteral(" Niet Geopend !"));
}

TEST_F(DictionaryTest, ExclusiveReopenOfTheDictionary) {
    // Here 1 asks for exclusive use and 2 goes back to shared use.
    EXPECT_TRUE(SetDictionaryExclusive(1));
    EXPECT_TRUE(TheDictionaryTable->Exclusive());
    EXPECT_TRUE(SetDictionaryExclusive(2));
    EXPECT_FALSE(TheDictionaryTable->Exclusive());
    auto other = std::make_unique<TDbfTb>();
    other->SetDatabaseName(DataDirectory);
    other->SetTableName(QStringLiteral("DBFS.DBF"));
    ASSERT_TRUE(other->TryOpen());
    // The second open of DBFS.DBF stands in the way of exclusive use. The refusal must leave the
    // dictionary open and answering, because the lookups need it; the last two checks cover that.
    EXPECT_FALSE(SetDictionaryExclusive(1));
    EXPECT_EQ(MessageTexts(),
              QStringList{QStringLiteral("Geen Exclusieve Toegang gekregen  ( controleer mogelijk gebruik )")});
    EXPECT_TRUE(TheDictionaryTable->Active());
    EXPECT_EQ(TableDescription(QStringLiteral("LOCKS")), QStringLiteral("Blokkeringen"));
}

// One faulty line and a fragment of the message it must cause. The label appears only when the
// reader accepts the line.
struct BadTextCase {
    const char *label;
    const char *text;
    const char *reason;
};

// Has no tables or globals behind it: reading a dictionary text needs nothing but the file.
class DictionaryTextTest : public ::testing::TestWithParam<BadTextCase> { };

TEST_P(DictionaryTextTest, BadLinesAreRefusedWithTheirLine) {
    plonix::testing::TempDataDirectory dir;
    const QString file = dir.WriteFile(QStringLiteral("x.txt"), QByteArray("# kop\nT|A|||Test\n") + GetParam().text);
    try {
        ReadDictionaryText({file});
        FAIL() << GetParam().label;
    } catch (const EDictionaryText &error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("regel 3"))) << error.Message().toStdString();
        EXPECT_TRUE(error.Message().contains(QString::fromUtf8(GetParam().reason))) << error.Message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DictionaryTextTest,
    ::testing::Values(BadTextCase{"gap in field numbers", "T|F002|X|1|x|C", "lopen niet door"},
                      BadTextCase{"field of unknown table", "U|F001|X|1|x|C", "zonder A-record"},
                      BadTextCase{"too long", "T|F001|VELDNAAMTELANG|1|x|C", "DIVNAAM is langer dan 10"},
                      BadTextCase{"eleven kind codes", "T|F001|X|1|x|CNNNNNNNNNN-", "SRTVELDOFI is langer dan 11"},
                      BadTextCase{"duplicate", "T|A|||Nog eens", "staat ook in"},
                      BadTextCase{"bad kind", "T|Q001|X", "onbekende SRTREC"},
                      BadTextCase{"too many columns", "T|F001|X|1|x|C|||||", "2 tot 9 kolommen"}));

// A field's SRTVELDOFI: the type letter and up to ten kind codes, stored
// as written.
TEST(DictionaryBuilder, AFieldKeepsItsTypeLetterAndUpToTenKindCodes) {
    plonix::testing::TempDataDirectory dir;
    const QString text = dir.WriteFile(QStringLiteral("t.txt"),
                                       QByteArray("T|A|||Test\nT|F001|A|3|x|NN-\nT|F002|B|3|x|CAN-RJ12345\n"));
    const QString path = dir.FilePath(QStringLiteral("DBFS.DBF"));
    BuildDictionaryTable({text}, path);
    auto table = plonix::dbase::DbfTable::Open(path);
    // The field constant counts from 1 and DbfTable from 0, hence the minus one.
    EXPECT_EQ(table->Field(kDbfsSrtVeldOfi - 1).length, 11);
    QStringList kinds;
    for (table->First(); !table->Eof(); table->Next())
        kinds.append(QString::fromLatin1(table->RawField(kDbfsSrtVeldOfi - 1)));
    // The A-record comes first with a blank column. The raw values keep their padding, so "NN-" is
    // followed by eight blanks, while "CAN-RJ12345" fills all 11 positions.
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("           "), QStringLiteral("NN-        "),
                                  QStringLiteral("CAN-RJ12345")}));
}

TEST(DictionaryBuilder, ReplacesAnExistingDictionaryWhole) {
    plonix::testing::TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("DBFS.DBF"));
    BuildTestDictionary(path);
    // The field has no A-record before it, so the build fails on its text while a good dictionary
    // stands at the target path.
    const QString bad = dir.WriteFile(QStringLiteral("bad.txt"), QByteArray("T|F001|X|1|x|C\n"));
    EXPECT_THROW(BuildDictionaryTable({bad}, path), EDictionaryText);
    auto table = plonix::dbase::DbfTable::Open(path);
    EXPECT_GT(table->RecordCount(), 30u);  // the old dictionary is untouched
    // The reading handle is given up before the rebuild, which has to replace this very file.
    table.reset();
    const QStringList sourceFiles = DictionaryTextFiles(SourceRoot() + QStringLiteral("/dictionary"));
    BuildDictionaryTable(sourceFiles, path);
    table = plonix::dbase::DbfTable::Open(path);
    EXPECT_EQ(table->IndexCount(), 1);
    // Only the new dictionary's records: nothing of the old one is left.
    EXPECT_EQ(table->RecordCount(), ReadDictionaryText(sourceFiles).size());
    // Hidden entries are counted too, so a working file left behind by the failed or the
    // successful build would raise the number above three.
    EXPECT_EQ(QDir(dir.DataDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
}

TEST(DictionaryBuilder, AnOverrideFileReplacesAWholeTableAndKeepsTheOthers) {
    plonix::testing::TempDataDirectory dir;
    const QString base = dir.WriteFile(QStringLiteral("base.txt"),
                                       QByteArray("T|A|||Basis\nT|F001|A|3|x|C\nT|F002|B|3|x|C\nT|I001|T1||A\n"
                                                  "U|A|||Ander\nU|F001|C|2|x|C\n"));
    const QString mine = dir.WriteFile(QStringLiteral("mine.txt"), QByteArray("T|A|||Eigen\nT|F001|Z|9|x|C\n"));
    // The second list holds the overrides. Its T replaces the base's T and comes after the tables
    // that are kept, which is why U leads in the expected keys.
    const std::vector<TDictionaryRecord> records = ReadDictionaryText({base}, {mine});
    QStringList keys;
    for (const TDictionaryRecord &record : records) {
        keys.append(record.values[0] + QLatin1Char(':') + record.values[1].trimmed() + QLatin1Char(':') +
                    record.values[2]);
    }
    // Neither the base's second field nor its index survive next to the
    // override's one field: a merge would give the test a table it never
    // described.
    EXPECT_EQ(keys, QStringList({QStringLiteral("U:A:"), QStringLiteral("U:F001:C"), QStringLiteral("T:A:"),
                                 QStringLiteral("T:F001:Z")}));
    // The override is checked as strictly as the base.
    const QString broken = dir.WriteFile(QStringLiteral("broken.txt"), QByteArray("T|F002|Z|9|x|C\n"));
    // F002 would fit the base's T, which has an A-record and F001. The override has to be complete
    // by itself, so it is refused.
    EXPECT_THROW(ReadDictionaryText({base}, {broken}), EDictionaryText);
}

// A prompt or column caption that is only a placeholder word and a number
// ("Veld 119", "Printerkolom 12") tells the user nothing; every field of
// the default dictionary says what it holds, or that it is not used.
TEST(DefaultDictionary, NoFieldIsCaptionedWithOnlyAGenericWordAndANumber) {
    const QStringList sourceFiles = DictionaryTextFiles(SourceRoot() + QStringLiteral("/dictionary"));
    // The pattern is anchored at both ends: "Veld 119" and "veld119" match, while a caption with
    // any further words does not.
    const QRegularExpression generic(
        QStringLiteral("^(Veld|Printerkolom|Kolom|Instelling|Volgnummer|Reserve|Field)\\s*\\d+$"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    int fields = 0;
    for (const TDictionaryRecord &record : ReadDictionaryText(sourceFiles)) {
        // Only records whose code starts with F describe fields; the A- and I-records carry no
        // prompt to judge.
        if (!record.values[1].startsWith(QLatin1Char('F'))) {
            continue;
        }
        ++fields;
        const QString where = record.values[0] + QLatin1Char(' ') + record.values[1] + QStringLiteral(": ");
        if (generic.match(record.values[4].trimmed()).hasMatch()) {
            found.append(where + record.values[4]);
        }
        // The settings record is edited in one window by its prompts; its
        // column captions are never shown. (Switches keep "Schakelaar n" as
        // their column caption: the package switches are known by number.)
        if (record.values[0] != QLatin1String("INSTEL") && generic.match(record.values[8].trimmed()).hasMatch()) {
            found.append(where + record.values[8]);
        }
    }
    // Guards against an empty pass: if no files were found or no record counted as a field, the
    // list of offenders would be empty as well.
    EXPECT_GT(fields, 1000);
    // Offenders are collected and shown together, so one run names every caption to be changed.
    EXPECT_TRUE(found.isEmpty()) << found.size() << " captions: " << found.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
