// CreateNewDataDirectory, which tests call instead of CreateDataDirectory:
// the installation it copies from the run's template is the one
// CreateDataDirectory makes, and where it cannot copy it makes one.

#include "core/tests/template_data_directory.h"

#include "testing/data_directory.h"

#include <QDirIterator>

#include <gtest/gtest.h>

#include <map>

namespace {

using plonix::testing::CreateNewDataDirectory;
using plonix::testing::SourcePath;

// Every file and folder below `root`, by path relative to it: the bytes of
// a file ("<folder>" for a folder). Memo files (.DBT) keep unused bytes of
// their first block as they come, so only their size is compared.
std::map<QString, QByteArray> Tree(const QString &root)
{
    std::map<QString, QByteArray> tree;
    QDirIterator entries(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString relative = path.mid(root.size() + 1);
        if (entries.fileInfo().isDir()) {
            tree[relative] = "<folder>";
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            tree[relative] = "<unreadable>";
        else if (relative.endsWith(QStringLiteral(".DBT")))
            tree[relative] = QByteArray::number(file.size());
        else
            tree[relative] = file.readAll();
    }
    return tree;
}

class CreateNewDataDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_made.isValid());
        ASSERT_TRUE(m_copied.isValid());
        UnitGlobsInitialization();
        DataDirectory.clear();
        TheDictionaryTable.reset();
    }
    void TearDown() override
    {
        TheDictionaryTable.reset();
        DataDirectory.clear();
    }

    // A copy of the repository's dictionary texts, `edit` applied to each.
    QString Dictionary(const std::function<QByteArray(QByteArray)> &edit = {})
    {
        const QString folder = m_made.filePath(QStringLiteral("dictionary"));
        QDir().mkpath(folder);
        const QDir source(SourcePath(QStringLiteral("dictionary")));
        for (const QString &name : source.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
            QFile in(source.filePath(name));
            QFile out(folder + QLatin1Char('/') + name);
            if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
                return QString();
            const QByteArray text = in.readAll();
            out.write(edit ? edit(text) : text);
        }
        return folder;
    }

    QTemporaryDir m_made;
    QTemporaryDir m_copied;
};

TEST_F(CreateNewDataDirectoryTest, GivesTheTreeCreateDataDirectoryMakesWithEveryTable)
{
    const QString dictionary = Dictionary();
    ASSERT_FALSE(dictionary.isEmpty());
    QString error;
    ASSERT_TRUE(CreateDataDirectory(m_made.filePath(QStringLiteral("kweker/Bedrijf/Data/")), dictionary, &error))
        << error.toStdString();
    ASSERT_TRUE(CreateNewDataDirectory(m_copied.filePath(QStringLiteral("kweker/Bedrijf/Data/")), dictionary, &error))
        << error.toStdString();
    const auto made = Tree(m_made.filePath(QStringLiteral("kweker")));
    EXPECT_GT(made.size(), 200u);
    EXPECT_EQ(made.count(QStringLiteral("Bedrijf/Data/RIGHTS/PlonixKweker.URG")), 1u);
    EXPECT_TRUE(made == Tree(m_copied.filePath(QStringLiteral("kweker"))));
}

TEST_F(CreateNewDataDirectoryTest, AnEditedDictionaryOrAnExistingDirectoryGoesToCreateDataDirectory)
{
    // A wider order identification: FEORD gets the width of this dictionary.
    const QString dictionary = Dictionary([](QByteArray text) {
        return text.replace("FEORD   |F002|FOID      | 55|", "FEORD   |F002|FOID      | 60|");
    });
    ASSERT_FALSE(dictionary.isEmpty());
    QString error;
    const QString data = m_copied.filePath(QStringLiteral("Bedrijf/Data/"));
    ASSERT_TRUE(CreateNewDataDirectory(data, dictionary, &error)) << error.toStdString();
    ASSERT_TRUE(CreateDataDirectory(m_made.filePath(QStringLiteral("Bedrijf/Data/")), dictionary, &error))
        << error.toStdString();
    const auto made = Tree(m_made.filePath(QStringLiteral("Bedrijf")));
    const auto copied = Tree(m_copied.filePath(QStringLiteral("Bedrijf")));
    ASSERT_EQ(copied.count(QStringLiteral("Data/FEORD.DBF")), 1u);
    EXPECT_EQ(copied.at(QStringLiteral("Data/FEORD.DBF")), made.at(QStringLiteral("Data/FEORD.DBF")));
    QFile plain(plonix::testing::TemplateDataDirectory() + QStringLiteral("FEORD.DBF"));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_NE(copied.at(QStringLiteral("Data/FEORD.DBF")), plain.readAll()) << "the edited width is in the table";

    EXPECT_FALSE(CreateNewDataDirectory(data, Dictionary(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("bestaat al (DBFS.DBF is aanwezig)"))) << error.toStdString();
}

}  // namespace
