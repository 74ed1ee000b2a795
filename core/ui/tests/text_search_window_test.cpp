// The text search window offscreen: the folder and its files, the search
// with its warning, the date labels, an empty folder, the folder chooser and
// opening a file with or without the text editor.

#include "core/ui/text_search_window.h"
#include "core/interaction.h"
#include "core/scripted_interaction.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The names come back sorted, so the expectations can list files alphabetically whatever order the
// rows have in the window.
QStringList Items(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        names.append(list->item(i)->text());
    }
    names.sort();
    return names;
}

// Googletest makes a new fixture object for each test, so every test starts with its own temporary
// folder, and files or messages from one test can't reach the next.
class TextSearchWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The slash is needed because file names are appended directly, and because the window is
        // expected to report its folder in this form even when given the path without one.
        m_folder = m_dir.path() + QLatin1Char('/');
        // The term is in lower case here, in capitals in drie.xml and absent from twee.edi. A
        // search ignoring case must therefore find two files and a case-sensitive one only this
        // file.
        Write(u"een.edi"_s, "UNH+1+ORDERS'zoekterm");
        Write(u"twee.edi"_s, "niets");
        Write(u"drie.xml"_s, "<a>ZOEKTERM</a>");
        // A subfolder must not turn up in the file list; the tests count three entries.
        QDir(m_folder).mkdir(u"Verwerkt"_s);
    }
    void Write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_folder + name);
        // A failed open returns from this helper only, but it counts as a fatal failure during
        // SetUp, so googletest skips the test body.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_dir;
    QString m_folder;
    TInteractionScope<TScriptedInteraction> m_shown;
};

TEST_F(TextSearchWindowTest, TheWindowSpeaksDutch)
{
    TfrmZoekTekstBestand window;
    QStringList texts{window.windowTitle()};
    for (const QLabel *label : window.findChildren<QLabel *>())
        texts << label->text();
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>())
        texts << button->text();
    // The match is on whole words and minds capitals: "Directory" would fail, while the lower-case
    // "directory" in the caption above the results passes.
    const QRegularExpression english(u"\\b(Case|sensitive|Directory|Search|File|Open)\\b"_s);
    for (const QString &text : texts)
        EXPECT_FALSE(english.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(window.cbxCaseSensitive->text(), u"Hoofdlettergevoelig"_s);
}

TEST_F(TextSearchWindowTest, FindsTheFilesThatHoldTheText)
{
    TfrmZoekTekstBestand window;
    window.SetDirectory(m_dir.path());
    window.FillFileList();
    EXPECT_EQ(window.lblDir->text(), m_folder);
    EXPECT_EQ(
        Items(window.lbBestanden), (QStringList { u"drie.xml"_s, u"een.edi"_s, u"twee.edi"_s }));
    EXPECT_EQ(window.lbBestanden->currentRow(), 0);
    // Filling selects the first row but shows no date yet; that takes a later change of row.
    EXPECT_EQ(window.lblBestDatum1->text(), u"..."_s);
    QStringList captions;
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        captions << label->text();
    }
    EXPECT_TRUE(captions.contains(u"Bestanden in gekozen directory waarin de zoekterm voorkomt"_s))
        << captions.join(u" | "_s).toStdString();

    window.edtZoek->setText(u"zoekterm"_s);
    window.btnZoekClick();
    EXPECT_EQ(Items(window.lbGevondenBestanden), (QStringList { u"drie.xml"_s, u"een.edi"_s }));
    EXPECT_EQ(window.lbGevondenBestanden->currentRow(), 0);
    EXPECT_EQ(window.ProgressBar1->value(), 0);

    // The second search has to replace the earlier results: of the two names found before, only
    // een.edi may stay.
    window.cbxCaseSensitive->setChecked(true);
    window.btnZoekClick();
    EXPECT_EQ(Items(window.lbGevondenBestanden), QStringList { u"een.edi"_s });

    // Clicking an entry shows its file date.
    window.lbBestanden->setCurrentRow(1);
    // Only the length is checked, as the date itself depends on when the test runs. The other
    // list's label must stay untouched.
    EXPECT_EQ(window.lblBestDatum1->text().size(), 19);
    EXPECT_EQ(window.lblBestDatum2->text(), u"..."_s);
}

TEST_F(TextSearchWindowTest, EmptyTextWarnsAndEmptyFolderGivesEmptyLists)
{
    TfrmZoekTekstBestand window;
    window.btnZoekClick();
    EXPECT_EQ(m_shown.Get().MessageTexts(), QStringList { u"Geef een zoekterm op"_s });

    QTemporaryDir empty;
    window.SetDirectory(empty.path());
    window.FillFileList();
    // Without a term the click would end in the warning again and never try the empty folder.
    window.edtZoek->setText(u"x"_s);
    window.btnZoekClick();
    EXPECT_EQ(window.lbBestanden->count(), 0);
    EXPECT_EQ(window.lbGevondenBestanden->count(), 0);
    EXPECT_EQ(window.lblBestDatum1->text(), u"..."_s);
    EXPECT_EQ(window.lblBestDatum2->text(), u"..."_s);
}

TEST_F(TextSearchWindowTest, ChosenFolderAndOpeningAFile)
{
    TfrmZoekTekstBestand window;
    // Replacing the two functions keeps a real dialog and a real program out of the test.
    window.chooseFolder = [this](QWidget *, const QString &) { return m_dir.path(); };
    QStringList opened;
    window.openFile = [&](const QString &path, bool editor) {
        opened.append(path + (editor ? u" editor"_s : u" shell"_s));
    };
    window.Button2Click();
    EXPECT_EQ(window.Directory(), m_folder);
    EXPECT_EQ(window.lbBestanden->count(), 3);

    window.chooseFolder = [](QWidget *, const QString &) { return QString(); }; // cancelled
    window.Button2Click();
    EXPECT_EQ(window.Directory(), m_folder);

    window.lbBestanden->setCurrentRow(2);
    const QString name = window.lbBestanden->currentItem()->text();
    // The list needn't be shown, since sendEvent delivers the key at once.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(window.lbBestanden, &enter);
    window.cbxNotepad->setChecked(true);
    emit window.lbBestanden->itemDoubleClicked(window.lbBestanden->currentItem());
    EXPECT_EQ(
        opened, (QStringList { m_folder + name + u" shell"_s, m_folder + name + u" editor"_s }));
}

} // namespace
