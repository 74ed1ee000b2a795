// The operations dialog TDoener offscreen on a data directory the tool made:
// a table row that is not in the dictionary cannot be confirmed, code 8 on a
// dBASE file takes the definition's name from the file (read back with
// python3-dbfread) and refuses an Access database with its message, code 6
// opens the record browser through the edit-class registry on the slot that
// holds the last table, and code 2 sets the directory list.

#include "apps/kalvor32/ui/operations_dialog.h"
#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/ui/tests/kalvor_test_support.h"
#include "core/message_routing.h"
#include "core/scripted_interaction.h"
#include "core/tests/template_data_directory.h"
#include "core/tables/table_registry.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/choice_list.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/search_worker.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace kalvor_test;

class OperationsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenCopyOfToolData(m_dir, m_data));
        InstallMessageRouting();
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        FlushEvents();
        ClearEditClassBindings();
        KalvorFileChooser() = {};
        RemoveMessageRouting();
        TheDictionaryTable.reset();
        DataDirectory.clear();
    }
    TDoener *Open(int code)
    {
        TAlgChldVen *window = OpenWorkerWindow<TDoener>(
            &m_main, &m_main, 0, 0, TableIdDBFS, 0, QString(), QStringList(), quint16(code), TOnChosen());
        return window != nullptr ? dynamic_cast<TDoener *>(window->Werker) : nullptr;
    }
    static bool Leave(TDoener *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        return worker->FieldExit(field, 1) == worker->Model().PositionOf(field) + 1;
    }
    static bool IsOpen(TDoener *worker) { return worker->Venster && !worker->Venster->IsClosing(); }

    QTemporaryDir m_dir;
    QString m_data;
    QMdiArea m_main;
    TInteractionScope<TScriptedInteraction> m_interaction;
};

TEST_F(OperationsDialogTest, CreatingATableThatIsNotDefinedCannotBeConfirmed)
{
    TDoener *worker = Open(3);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->KindWord(), 3);
    EXPECT_EQ(worker->SaveButton()->text(), u"Ok"_s);
    EXPECT_EQ(worker->Model().Row(1).prompt, u"Bestand"_s);
    EXPECT_EQ(worker->Model().Row(1).width, 8);
    // The table chooser comes up at once over the defined tables.
    FlushEvents();
    ASSERT_TRUE(worker->Helper);
    EXPECT_NE(dynamic_cast<TKiezer *>(worker->Helper->Werker), nullptr);
    EXPECT_TRUE(worker->TableList().contains(u"LOCKS    - Blokkeringen"_s));
    worker->CloseHelper();

    EXPECT_FALSE(Leave(worker, 1, u"ONBEKEND"_s));
    worker->SetFieldText(1, u"ONBEKEND"_s);
    worker->Save();
    EXPECT_TRUE(IsOpen(worker));
    EXPECT_EQ(worker->CurrentField(), 1);
    EXPECT_TRUE(Leave(worker, 1, u"locks"_s));
    EXPECT_EQ(worker->GetFieldDescription(1), u"Blokkeringen"_s);
}

TEST_F(OperationsDialogTest, ADefinitionFromADbaseFileTakesTheFileName)
{
    const QString file = m_dir.filePath(u"KLANTEN.DBF"_s);
    QString error;
    RunPython(u"import dbf\n"
              "t = dbf.Table('%1', 'KLANTNR C(6); NAAM C(30); SALDO N(10,2)', codepage='cp1252')\n"
              "t.open(dbf.READ_WRITE)\n"
              "t.append(('000001', 'Bloemen BV', 12.5))\n"
              "t.close()\n"_s.arg(file),
        &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    TDoener *worker = Open(8);
    ASSERT_NE(worker, nullptr);
    worker->SetFieldText(2, u"TABEL"_s);
    ASSERT_TRUE(Leave(worker, 1, file));
    EXPECT_TRUE(worker->RowText(2).isEmpty());
    m_interaction->AddAnswers({ kChoiceFirst });
    worker->Save();
    EXPECT_EQ(m_interaction->UnansweredQuestions(), 0);
    EXPECT_TRUE(IsOpen(worker));
    const QString records = DictionaryRecords(m_data, u"KLANTEN"_s, &error);
    EXPECT_EQ(records,
        u"A|----DB||Tabel KLANTEN\n"
        "F001|KLANTNR|6|Veld KLANTNR\n"
        "F002|NAAM|30|Veld NAAM\n"
        "F003|SALDO|12|Veld SALDO"_s)
        << error.toStdString();
}

TEST_F(OperationsDialogTest, AnAccessDatabaseIsRefusedWithItsMessage)
{
    const QString file = m_dir.filePath(u"OUD.MDB"_s);
    QFile mdb(file);
    ASSERT_TRUE(mdb.open(QIODevice::WriteOnly));
    mdb.write("Standard Jet DB");
    mdb.close();
    TDoener *worker = Open(8);
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(Leave(worker, 1, file));
    const QStringList shown = m_interaction->MessageTexts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.at(0).contains(u"Access"_s)) << shown.at(0).toStdString();
    EXPECT_TRUE(shown.at(0).contains(u"niet"_s));
    // Nothing runs: the dictionary has no definition of it.
    worker->Save();
    QString error;
    EXPECT_TRUE(DictionaryRecords(m_data, u"OUD"_s, &error).isEmpty());
}

TEST_F(OperationsDialogTest, ContentsOfTwoTablesLeaveTheSlotOnTheSecond)
{
    std::vector<TEditClassRequest> requests;
    BindEditClass(TDoener::BrowserClassName(), [&](TAlgChldVen *owner, const TEditClassRequest &request) {
        requests.push_back(request);
        return new TAlgWrkr(owner);
    });
    TDoener *worker = Open(6);
    ASSERT_NE(worker, nullptr);
    FlushEvents();
    worker->CloseHelper();
    ASSERT_TRUE(Leave(worker, 1, u"LOCKS"_s));
    worker->Save();
    ASSERT_TRUE(Leave(worker, 1, u"DBFS"_s));
    worker->Save();
    EXPECT_TRUE(IsOpen(worker));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].tableId, TableIdDBVDB);
    EXPECT_EQ(requests[0].caption, u"LOCKS - Blokkeringen"_s);
    EXPECT_EQ(requests[1].caption, u"DBFS - Data Dictionary"_s);
    EXPECT_EQ(requests[1].maker, &m_main);
    EXPECT_EQ(TableNameOf(TableIdDBVDB), u"DBFS"_s);

    // Without a browser the window cannot be made.
    ClearEditClassBindings();
    m_interaction->Clear();
    worker->Save();
    EXPECT_EQ(m_interaction->MessageTexts(), QStringList { u"Nieuw Venster kon Niet gemaakt worden"_s });
}

TEST_F(OperationsDialogTest, ANewDictionaryFileGoesIntoAnotherDirectory)
{
    TDoener *worker = Open(5);
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(Leave(worker, 1, m_data));
    EXPECT_FALSE(Leave(worker, 1, m_dir.filePath(u"nergens"_s)));
    const QString other = m_dir.filePath(u"nieuw"_s);
    QDir().mkpath(other);
    ASSERT_TRUE(Leave(worker, 1, other));
    m_interaction->AddAnswers({kChoiceFirst, kChoiceFirst});
    QPointer<TAlgChldVen> window = worker->Venster;
    worker->Save();
    FlushEvents();
    EXPECT_FALSE(window);
    QString error;
    const QString records = DictionaryRecords(other + u'/', u"DBFS"_s, &error);
    EXPECT_TRUE(records.startsWith(u"A|"_s)) << records.toStdString() << error.toStdString();
    EXPECT_TRUE(records.contains(u"F001|BESTNAAM|8|"_s)) << records.toStdString();
}

// Linux keeps "Data" and "DATA" apart: the second is another directory, and
// the new dictionary file goes there, the open one left as it was.
TEST_F(OperationsDialogTest, ADirectoryNamedInOtherCapitalsIsAnotherDirectory)
{
    const QString capitals = m_dir.filePath(u"Bedrijf/DATA"_s);
    ASSERT_TRUE(QDir().mkpath(capitals));
    QString error;
    const QString before = DictionaryRecords(m_data, u"DBFS"_s, &error);
    TDoener *worker = Open(5);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Leave(worker, 1, capitals));
    m_interaction->AddAnswers({kChoiceFirst, kChoiceFirst});
    worker->Save();
    FlushEvents();
    ASSERT_TRUE(QFile::exists(capitals + u"/DBFS.DBF"_s));
    const QString records = DictionaryRecords(capitals + u'/', u"DBFS"_s, &error);
    EXPECT_TRUE(records.contains(u"F001|BESTNAAM|8|"_s)) << records.toStdString() << error.toStdString();
    EXPECT_EQ(DictionaryRecords(m_data, u"DBFS"_s, &error), before);
}

TEST_F(OperationsDialogTest, TheDirectoriesDialogSetsEachKey)
{
    DirectoryKeys->Assign({ u"L="_s + m_data, u"T="_s + m_data });
    TDoener *worker = Open(2);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->Model().Row(1).prompt, u"Directory L"_s);
    EXPECT_EQ(worker->Model().Row(2).prompt, u"Directory T"_s);
    EXPECT_EQ(worker->Model().Row(1).width, 80);
    EXPECT_DOUBLE_EQ(worker->Model().Row(1).widthFactor, 0.5);
    EXPECT_EQ(worker->RowText(1), m_data);
    const QString other = m_dir.filePath(u"ander"_s);
    EXPECT_FALSE(Leave(worker, 1, other)); // not there yet
    m_interaction->Clear();
    EXPECT_FALSE(Leave(worker, 1, u"C:\\Data"_s));
    ASSERT_EQ(m_interaction->MessageTexts().size(), 1);
    EXPECT_TRUE(m_interaction->MessageTexts().at(0).contains(u"Windows-pad"_s));
    QDir().mkpath(other);
    ASSERT_TRUE(Leave(worker, 1, other));
    ASSERT_TRUE(Leave(worker, 2, QString()));
    worker->Save();
    QPointer<TAlgChldVen> window = worker->Venster;
    FlushEvents();
    EXPECT_FALSE(window);
    EXPECT_EQ(DirectoryKeys->Values(u"L"_s), other + u'/');
    EXPECT_EQ(DirectoryKeys->IndexOfName(u"T"_s), -1);
}

} // namespace

namespace {

// The table files of one table copied into another directory (an empty
// table of the same structure when the data directory's one is empty).
void CopyTableFiles(const QString &from, const QString &to, const QString &name)
{
    for (const QString &file : QDir(from).entryList({ name + u".*"_s }, QDir::Files))
        QFile::copy(QDir(from).filePath(file), QDir(to).filePath(file.toUpper()));
}

std::unique_ptr<TDbfTb> OpenIn(const QString &directory, const QString &file)
{
    auto table = std::make_unique<TDbfTb>();
    table->SetDatabaseName(directory);
    table->SetTableName(file);
    table->Open();
    table->SetIndexNr(1);
    return table;
}

TEST_F(OperationsDialogTest, LayoutsGoOutAndSelectionDefinitionsComeIn)
{
    const QString other = m_dir.path() + u"/elders/"_s;
    ASSERT_TRUE(QDir().mkpath(other));
    CopyTableFiles(m_data, other, u"FORMLR"_s);
    CopyTableFiles(m_data, other, u"SELDEF"_s);
    plonix::testing::AddDataRecord(u"FORMLR"_s, { { 1, u"FACTUUR"_s }, { 2, u"PDF"_s }, { 3, u"Factuur"_s } });

    // Code 9: the file must be a layout table, the layout must be ours.
    TDoener *out = Open(9);
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(Leave(out, 1, other + u"SELDEF.DBF"_s));
    EXPECT_TRUE(Leave(out, 1, u" "_s + other + u"FORMLR.DBF"_s));
    EXPECT_FALSE(Leave(out, 2, u"ONBEKEND  ALG"_s));
    EXPECT_TRUE(Leave(out, 2, u"FACTUUR   PDF"_s));
    EXPECT_EQ(out->GetFieldDescription(2), u"Factuur"_s);
    m_interaction->AddAnswers({ kChoiceFirst });
    out->Save();
    {
        auto copied = OpenIn(other, u"FORMLR.DBF"_s);
        const QString key[2] = { u"FACTUUR   "_s, u"PDF"_s };
        ASSERT_TRUE(copied->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
        EXPECT_EQ(copied->GetFieldText(3).trimmed(), u"Factuur"_s);
    }
    EXPECT_TRUE(m_interaction->MessageTexts().contains(u"Formulier-LayOut  FACTUUR   -PDF  Gekopieerd"_s));
    EXPECT_TRUE(IsOpen(out));

    // Code 11: an empty target row takes the source's number.
    {
        auto source = OpenIn(other, u"SELDEF.DBF"_s);
        source->Append();
        source->SetFieldText(1, u"D"_s);
        source->SetFieldText(2, SelectionCode(*source, u"4"_s));
        source->SetFieldText(4, u"Van elders"_s);
        source->Post();
    }
    TDoener *in = Open(11);
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(Leave(in, 1, other + u"SELDEF.DBF"_s));
    EXPECT_FALSE(Leave(in, 2, u"5"_s));
    EXPECT_TRUE(Leave(in, 2, u"4"_s));
    EXPECT_EQ(in->GetFieldDescription(2), u"Van elders"_s);
    EXPECT_EQ(in->RowText(3).trimmed(), u"4"_s);
    m_interaction->AddAnswers({ kChoiceFirst });
    in->Save();
    FlushEvents();
    {
        auto own = OpenIn(m_data, u"SELDEF.DBF"_s);
        ASSERT_TRUE(FindSelectionHeader(*own, u"4"_s));
        EXPECT_EQ(own->GetFieldText(4).trimmed(), u"Van elders"_s);
    }
    EXPECT_EQ(m_interaction->UnansweredQuestions(), 0);
}

// Tab in the key rows of the copies opens the record search on the table
// the record is taken from; the chosen record fills the row.
TEST_F(OperationsDialogTest, TheKeyRowsOfTheCopiesSearchTheTableTheRecordComesFrom)
{
    const QString other = m_dir.path() + u"/elders/"_s;
    ASSERT_TRUE(QDir().mkpath(other));
    CopyTableFiles(m_data, other, u"FORMLR"_s);
    CopyTableFiles(m_data, other, u"SELDEF"_s);
    plonix::testing::AddDataRecord(u"FORMLR"_s, { { 1, u"EIGEN"_s }, { 2, u"ALG"_s }, { 3, u"Eigen lijst"_s } });
    {
        auto layouts = OpenIn(other, u"FORMLR.DBF"_s);
        layouts->Append();
        layouts->SetFieldText(1, u"ELDERS"_s);
        layouts->SetFieldText(2, u"ALG"_s);
        layouts->SetFieldText(3, u"Lijst van elders"_s);
        layouts->Post();
        auto source = OpenIn(other, u"SELDEF.DBF"_s);
        for (const char *kind : { "D", "M" }) {
            source->Append();
            source->SetFieldText(1, QString::fromLatin1(kind));
            source->SetFieldText(2, SelectionCode(*source, u"4"_s));
            source->SetFieldText(4, u"Van elders"_s);
            source->Post();
        }
    }
    {
        auto own = OpenIn(m_data, u"SELDEF.DBF"_s);
        own->Append();
        own->SetFieldText(1, u"D"_s);
        own->SetFieldText(2, SelectionCode(*own, u"7"_s));
        own->SetFieldText(4, u"Eigen"_s);
        own->Post();
    }
    const struct {
        int code;
        QString file;
        int row;
        QString directory;
        QString chosen;
        QString description;
    } cases[] = {
        { 9, other + u"FORMLR.DBF"_s, 2, m_data, u"EIGEN     ALG"_s, u"Eigen lijst"_s },
        { 10, other + u"FORMLR.DBF"_s, 2, other, u"ELDERS    ALG"_s, u"Lijst van elders"_s },
        { 11, other + u"SELDEF.DBF"_s, 2, other, u"4"_s, u"Van elders"_s },
        { 11, other + u"SELDEF.DBF"_s, 3, m_data, u"7"_s, u"Eigen"_s },
    };
    for (const auto &c : cases) {
        TDoener *worker = Open(c.code);
        ASSERT_NE(worker, nullptr) << c.code;
        EXPECT_TRUE(Leave(worker, 1, c.file)) << c.code;
        ASSERT_TRUE(worker->FieldSearch(c.row, 1)) << c.code << " row " << c.row;
        QPointer<TAlgChldVen> window = worker->Helper;
        ASSERT_FALSE(window.isNull()) << c.code;
        auto *search = dynamic_cast<TRcdZkr *>(window->Werker);
        ASSERT_NE(search, nullptr) << c.code;
        ASSERT_NE(search->Table(), nullptr);
        EXPECT_TRUE(QDir::cleanPath(search->Table()->FilePath()).startsWith(QDir::cleanPath(c.directory)))
            << c.code << " " << search->Table()->FilePath().toStdString();
        // The tool's own tables are where they were before the search.
        EXPECT_EQ(DataDirectory, m_data);
        // The first record the search lists is the one to choose.
        search->Choose();
        FlushEvents();
        EXPECT_EQ(worker->RowText(c.row).trimmed(), c.chosen) << c.code << " row " << c.row;
        EXPECT_EQ(worker->GetFieldDescription(c.row), c.description) << c.code << " row " << c.row;
        EXPECT_TRUE(window.isNull() || window->IsClosing()) << c.code;
        worker->Venster->close();
        FlushEvents();
    }
}

} // namespace
