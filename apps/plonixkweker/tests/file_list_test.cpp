// Listing files by masks (order of the masks, append, recursion, folders
// with "/") and removing a list to the trash or for good after the
// question.

#include "apps/plonixkweker/file_list.h"
#include "core/interaction.h"
#include "core/scripted_interaction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The names mix capitals and small letters on purpose, so that a mask comparison that looks at
// case would miss files.
class FileListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + QLatin1Char('/');
        for (const char *name :
            { "b.DBF", "a.dbf", "a.DBT", "readme.txt", "Sub/c.dbf", "Sub/Deep/d.DBF" }) {
            Touch(QString::fromUtf8(name));
        }
        // The trash of this test, not the user's.
        qputenv("XDG_DATA_HOME", (m_root + QStringLiteral("xdg")).toLocal8Bit());
    }
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    void Touch(const QString &name)
    {
        const QString path = m_root + name;
        // Creates the folders in between as well, which "Sub/Deep/d.DBF" needs.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QStringList Relative(const QStringList &list) const
    {
        QStringList names;
        for (const QString &path : list) {
            // Cuts off the length of m_root, including its closing slash, so a path must lie below
            // m_root for the result to mean anything.
            names.append(path.mid(m_root.size()));
        }
        return names;
    }

    QTemporaryDir m_dir;
    QString m_root;
};

TEST_F(FileListTest, MasksInTheirOrderAndTheFolderWithOrWithoutSlash)
{
    QStringList list;
    ListFiles(list, m_root, u"*.DBF;*.DBT"_s, false, false);
    // The first mask gives a.dbf and b.DBF, the second a.DBT. Sorting the whole list by name would
    // have put a.DBT before b.DBF.
    EXPECT_EQ(Relative(list), (QStringList { u"a.dbf"_s, u"b.DBF"_s, u"a.DBT"_s }));
    QStringList again;
    ListFiles(again, m_dir.path(), u"*.DBF;*.DBT"_s, false, false);
    EXPECT_EQ(again, list);

    // Append keeps what was there; without it the list starts empty.
    ListFiles(list, m_root, u"*.txt"_s, true, false);
    EXPECT_EQ(Relative(list).last(), u"readme.txt"_s);
    // Three files from the first call plus readme.txt.
    EXPECT_EQ(list.size(), 4);
    ListFiles(list, m_root, u"*.txt"_s, false, false);
    EXPECT_EQ(Relative(list), QStringList { u"readme.txt"_s });
}

TEST_F(FileListTest, EmptyMasksListEverythingWithFoldersMarked)
{
    QStringList list;
    ListFiles(list, m_root, QString(), false, false);
    EXPECT_TRUE(Relative(list).contains(u"Sub/"_s));
    // Four files directly in the root plus "Sub/". The xdg folder does not count, because setting
    // the variable does not create it.
    EXPECT_EQ(list.size(), 5);
    EXPECT_FALSE(list.contains(m_root + u"."_s));
}

TEST_F(FileListTest, RecursiveGoesDepthFirst)
{
    QStringList list;
    ListFiles(list, m_root, u"*.dbf"_s, false, true);
    // A folder's own files come before those of its subfolders, and the one mask also matches the
    // names ending in .DBF.
    EXPECT_EQ(Relative(list),
        (QStringList { u"a.dbf"_s, u"b.DBF"_s, u"Sub/c.dbf"_s, u"Sub/Deep/d.DBF"_s }));
}

TEST_F(FileListTest, DeleteAsksFirstAndMovesToTheTrash)
{
    TInteractionScope<TScriptedInteraction> scripted;
    EXPECT_TRUE(DeleteFilesToRecycleBin(nullptr, QStringList(), true));
    EXPECT_TRUE(scripted.Get().Shown().empty()); // an empty list asks nothing

    // A file and a folder with its closing slash, the form in which ListFiles returns folders, so
    // a list made there can be passed on as it is.
    const QStringList list { m_root + u"a.dbf"_s, m_root + u"Sub/"_s };
    scripted.Get().AddAnswers({ kChoiceSecond });
    // The second choice refuses: the result is false and the file is still there. The same list is
    // then used again with the first choice.
    EXPECT_FALSE(DeleteFilesToRecycleBin(nullptr, list, true));
    EXPECT_TRUE(QFile::exists(m_root + u"a.dbf"_s));

    scripted.Get().AddAnswers({ kChoiceFirst });
    EXPECT_TRUE(DeleteFilesToRecycleBin(nullptr, list, true));
    EXPECT_FALSE(QFile::exists(m_root + u"a.dbf"_s));
    EXPECT_FALSE(QFileInfo::exists(m_root + u"Sub"_s));
    EXPECT_TRUE(QFile::exists(m_root + u"xdg/Trash/files/a.dbf"_s));
    EXPECT_TRUE(QFileInfo(m_root + u"xdg/Trash/files/Sub"_s).isDir());
}

TEST_F(FileListTest, DeleteForGoodAndReportWhatWasNotThere)
{
    TInteractionScope<TScriptedInteraction> scripted;
    scripted.Get().AddAnswers({ kChoiceFirst });
    const QStringList list { m_root + u"b.DBF"_s, m_root + u"weg.dbf"_s };
    // False because one of the two files is missing, although the other is removed all the same.
    EXPECT_FALSE(DeleteFilesToRecycleBin(nullptr, list, false));
    EXPECT_FALSE(QFile::exists(m_root + u"b.DBF"_s));
    // The trash folder would have been created below xdg, so its absence shows that b.DBF was
    // deleted without passing through the trash.
    EXPECT_FALSE(QDir(m_root + u"xdg"_s).exists());
    const auto messages = scripted.Get().ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].details, QStringList { m_root + u"weg.dbf"_s });
}

} // namespace
