// The directory keys of the two print tables in the dictionary of a real data
// directory: a key given is stored in its table's record, a blank one leaves
// the record, and with both blank the dictionary is not even opened.

#include "core/folder_update.h"

#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "testing/data_directory.h"
#include "testing/open_counter.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// Field number of the directory key in a dictionary record, as passed to GetFieldText.
constexpr int kDirectoryKeyField = 6;

struct TKeysCase {
    const char *name;
    const char *definitionsKey;  // DEFDRUK's
    const char *dataKey;         // DRKGEG's
    // Expected openings of DBFS.DBF during the update: 1 as soon as one key has text, 0 when both
    // are blank.
    int dictionaryOpens;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures; it must
// stay in the namespace of TKeysCase.
void PrintTo(const TKeysCase &keys, std::ostream *out) { *out << keys.name; }

class PrintTableDirectoriesTest : public ::testing::TestWithParam<TKeysCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        SetProgramLogFilePath(m_dir.Root() + u"/test.log"_s);
        ASSERT_EQ(plonix::testing::UseTemplateDataDirectory(m_dir.DataDir()), QString());
    }
    void TearDown() override
    {
        // The global table is dropped here because m_dir, and with it the directory, is destroyed
        // only after TearDown.
        TheDictionaryTable.reset();
        DataDirectory.clear();
        SetProgramLogFilePath(QString());
    }

    // The directory key in the dictionary record of the table, as stored.
    static QString StoredKey(const QString &table)
    {
        auto dictionary = plonix::testing::OpenDataTable(u"DBFS"_s);
        // The search key has two parts, and the callers pad the table name with blanks to eight
        // characters.
        const QString keyValues[2] = {table, u"A   "_s};
        if (!dictionary->FindKeyValues(keyValues)) {
            // A text instead of an empty string, so that a missing record differs from a record
            // with an empty key.
            return u"(no record)"_s;
        }
        return dictionary->GetFieldText(kDirectoryKeyField);
    }

    plonix::testing::TempDataDirectory m_dir;
};

TEST_P(PrintTableDirectoriesTest, StoresTheKeysGivenAndLeavesTheBlankOnes)
{
    // Both old keys are read before the counter exists; these openings of the dictionary must not
    // be counted.
    const QString definitions = StoredKey(u"DEFDRUK "_s);
    const QString data = StoredKey(u"DRKGEG  "_s);
    ASSERT_NE(definitions, u"(no record)"_s);
    ASSERT_NE(data, u"(no record)"_s);
    const QString definitionsKey = QString::fromLatin1(GetParam().definitionsKey);
    const QString dataKey = QString::fromLatin1(GetParam().dataKey);

    plonix::testing::OpenCounter counter(m_dir.DataDir());
    ASSERT_TRUE(counter.Watching());
    EXPECT_TRUE(SetPrintTableDirectories(definitionsKey, dataKey));
    // Taken directly after the update, since the StoredKey calls below open DBFS again.
    EXPECT_EQ(counter.Take()[u"DBFS.DBF"_s], GetParam().dictionaryOpens);

    // Compared without surrounding blanks. With "P" and two spaces, DEFDRUK must hold "P" and
    // DRKGEG what it held before.
    EXPECT_EQ(StoredKey(u"DEFDRUK "_s).trimmed(), definitionsKey.trimmed().isEmpty() ? definitions.trimmed()
                                                                                     : definitionsKey.trimmed());
    EXPECT_EQ(StoredKey(u"DRKGEG  "_s).trimmed(), dataKey.trimmed().isEmpty() ? data.trimmed() : dataKey.trimmed());
}

// The blank keys come both as spaces and as an empty string. The names become parts of test names,
// so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(Keys, PrintTableDirectoriesTest,
                         ::testing::Values(TKeysCase{"Both", "P", "Q", 1}, TKeysCase{"DefinitionsOnly", "P", "  ", 1},
                                           TKeysCase{"DataOnly", "", "Q", 1}, TKeysCase{"Neither", " ", "", 0}),
                         [](const ::testing::TestParamInfo<TKeysCase> &info) { return std::string(info.param.name); });

}  // namespace
