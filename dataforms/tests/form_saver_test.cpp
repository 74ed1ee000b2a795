/*
 * Tests the store that keeps window settings per user in a Firebird table. A test builds a small
 * window, saves or loads it through its saver, and then compares the rows in the table or the
 * properties of a second, fresh window. Since a fresh window starts in its designed state, a value
 * that differs from it must have come from the rows. The fixture registers a storage class for the
 * grid, so that layouts go along as bytes. The last tests share one connection among savers,
 * create the tables and repeat the main path on a server.
 */
#include "dataforms/form_saver.h"

#include "dataforms/storage_classes.h"
#include "dataforms/tests/support/firebird_fixture.h"
#include "platform/firebird/firebird_error.h"
#include "platform/firebird/statement.h"
#include "testing/required_tool.h"

#include <gtest/gtest.h>

#include <QIODevice>
#include <QObject>
#include <QVariant>

#include <memory>
#include <stdexcept>

namespace fb = plonix::firebird;

namespace {

// A window as the store sees it: a form with properties and named children.
class TTestForm : public QObject {
    Q_OBJECT
    Q_CLASSINFO("TCustomForm", "true")
    Q_PROPERTY(int Left MEMBER Left)
    Q_PROPERTY(TWindowState WindowState MEMBER WindowState)

public:
    // Q_ENUM makes the names known to the meta-object, and the rows keep the name and not the
    // number: wsNormal is stored as that text.
    enum TWindowState { wsNormal, wsMinimized, wsMaximized };
    Q_ENUM(TWindowState)

    explicit TTestForm(const char *name = "frmTest") { setObjectName(QString::fromLatin1(name)); }
    int Left = 10;
    TWindowState WindowState = wsNormal;
};

// The same window under another class name. Rows are kept per form class, so this one gets a set
// of its own beside that of TTestForm.
class TOtherTestForm : public TTestForm {
    Q_OBJECT
};

class TTestControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER Tag)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(bool Visible MEMBER Visible)
    Q_PROPERTY(QChar Letter MEMBER Letter)
    Q_PROPERTY(QVariant Value MEMBER Value)
    Q_PROPERTY(double Ratio MEMBER Ratio)

public:
    TTestControl(QObject *parent, const char *name) : QObject(parent) { setObjectName(QString::fromLatin1(name)); }
    int Tag = 0;
    // The designed text. Tests look for it to see that nothing was loaded.
    QString Caption = QStringLiteral("ontwerp");
    bool Visible = true;
    QChar Letter = QLatin1Char('A');
    // Invalid until it is set; the store writes that as the text null.
    QVariant Value;
    // A property of a kind the store writes no text for: its row exists but holds a single space.
    double Ratio = 1.5;
};

// A control with a layout that its storage class streams.
class TTestGridView : public TTestControl {
    Q_OBJECT
public:
    using TTestControl::TTestControl;
    QByteArray Layout = "kolommen:1,2,3";
    // Gets an entry for each layout that was applied, so a test can see that it happened, and how
    // often.
    QStringList LoadOrder;
};

class TTestGridStorage : public TWqkStorageClass {
public:
    // Makes FindStorage pick this class for TTestGridView and its descendants, but not for a plain
    // TTestControl.
    const QMetaObject *HandledClass() const override { return &TTestGridView::staticMetaObject; }
    void SaveToStream(QObject *control, QIODevice &stream) override
    {
        // The cast relies on FindStorage, which hands over this storage only for controls that
        // inherit the handled class.
        stream.write(static_cast<TTestGridView *>(control)->Layout);
    }
    void LoadFromStream(QObject *control, QIODevice &stream) override
    {
        auto *view = static_cast<TTestGridView *>(control);
        const QByteArray bytes = stream.readAll();
        // Checked before anything is assigned, so a stream that is refused leaves the view as it
        // was.
        if (!bytes.startsWith("kolommen:")) {
            throw std::runtime_error("damaged layout");
        }
        view->Layout = bytes;
        view->LoadOrder.append(QStringLiteral("layout"));
    }
};

class FormSaverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // When the database is not there the test body is skipped, but TearDown still runs;
        // unregistering a name that was never registered does nothing.
        ASSERT_TRUE(m_db.Ok());
        // The manager is shared by the whole program and accepts a name twice, so without the
        // matching UnregisterClass entries would pile up from test to test.
        StorageManager()->RegisterClass<TTestGridStorage>(QStringLiteral("TTestGridStorage"));
    }
    void TearDown() override { StorageManager()->UnregisterClass(QStringLiteral("TTestGridStorage")); }

    // A window with a grid view, two plain controls and its saver.
    struct Window {
        // Owns the other three, which are its children: the plain pointers below are valid as long
        // as the form is.
        std::unique_ptr<TTestForm> form;
        TTestGridView *grid = nullptr;
        TTestControl *edit = nullptr;
        TPlonixFormSaver *saver = nullptr;
    };
    Window MakeWindow(const QString &user, bool other = false)
    {
        Window w;
        // Both kinds get the same object name, frmTest, and differ in their class alone.
        w.form = other ? std::make_unique<TOtherTestForm>() : std::make_unique<TTestForm>();
        w.grid = new TTestGridView(w.form.get(), "grdMainView");
        w.edit = new TTestControl(w.form.get(), "edtNaam");
        w.saver = new TPlonixFormSaver(w.form.get());
        w.saver->SetIB_Connection(&m_db.Database());
        w.saver->SetIB_Transaction(&m_db.Transaction());
        w.saver->UserName = user;
        // Each line names a component and a property, and its position in the list is stored with
        // the row. Of these eleven lines the first eight, 0 to 7, give a row. The last three are
        // an empty line, a component that does not exist and a property that does not exist. The
        // spaces in the second line must be trimmed off.
        w.saver->Items = {QStringLiteral("grdMainView;Tag;1"), QStringLiteral(" edtNaam ; Caption "),
                          QStringLiteral("edtNaam;Visible"),   QStringLiteral("edtNaam;Letter"),
                          QStringLiteral("edtNaam;Value"),     QStringLiteral("edtNaam;Ratio"),
                          QStringLiteral("frmTest;Left;1"),    QStringLiteral("frmTest;WindowState;1"),
                          QStringLiteral(";"),                 QStringLiteral("edtWeg;Caption"),
                          QStringLiteral("edtNaam;Bestaatniet")};
        return w;
    }

    TestSettingsDatabase m_db;
};

}  // namespace

TEST_F(FormSaverTest, OwnerMustBeAForm)
{
    QObject plain;
    try {
        TPlonixFormSaver saver(&plain);
        FAIL() << "a saver was made for a plain object";
    } catch (const std::invalid_argument &error) {
        EXPECT_STREQ(error.what(), "Owner moet van het type TCustomform zijn.");
    }
    // The throw comes from the saver's constructor; the half-made saver must not remain as a child
    // of its owner.
    EXPECT_TRUE(plain.children().isEmpty());
    EXPECT_THROW(TPlonixFormSaver(nullptr), std::invalid_argument);
}

TEST_F(FormSaverTest, FirstOpenWithoutRowsStoresThePresentStateAsDefault)
{
    Window w = MakeWindow(QStringLiteral("JANSEN"));
    w.grid->Tag = 4;
    // An empty text is stored as a single space, as the row for Caption shows below.
    w.edit->Caption = QString();
    // There are no rows for JANSEN and none for DEFAULT, so loading turns into saving: the present
    // state is written under DEFAULT and not under the user.
    w.saver->LoadUserSettings();

    // One row per counting item whose component and property exist, at the
    // item's position; the missing component and property are skipped.
    EXPECT_EQ(m_db.Rows(), (QStringList{
                               QStringLiteral("DEFAULT|TTestForm|edtNaam|Caption| |1"),
                               QStringLiteral("DEFAULT|TTestForm|edtNaam|Letter|A|3"),
                               QStringLiteral("DEFAULT|TTestForm|edtNaam|Ratio| |5"),
                               QStringLiteral("DEFAULT|TTestForm|edtNaam|Value|null|4"),
                               QStringLiteral("DEFAULT|TTestForm|edtNaam|Visible|True|2"),
                               QStringLiteral("DEFAULT|TTestForm|frmTest|Left|10|6"),
                               QStringLiteral("DEFAULT|TTestForm|frmTest|WindowState|wsNormal|7"),
                               QStringLiteral("DEFAULT|TTestForm|grdMainView|Tag|4|0"),
                           }));
    // The layout is kept in the row of the grid's Tag property, beside its text.
    EXPECT_EQ(fb::QueryValue(m_db.Transaction(), QStringLiteral("select BINARYSETTING from GEBRUIKERS_INSTELLINGEN "
                                                                "where COMPONENT = 'grdMainView'"))
                  .toByteArray(),
              QByteArray("kolommen:1,2,3"));
    // Only the grid has a layout.
    EXPECT_EQ(fb::QueryValue(m_db.Transaction(), QStringLiteral("select count(*) from GEBRUIKERS_INSTELLINGEN "
                                                                "where BINARYSETTING is not null"))
                  .toInt(),
              1);
}

TEST_F(FormSaverTest, SettingsStoredForAUserAreReadBack)
{
    {
        Window w = MakeWindow(QStringLiteral("JANSEN"));
        w.grid->Tag = 7;
        w.grid->Layout = "kolommen:3,1";
        w.edit->Caption = QStringLiteral("Naam van de kweker");
        w.edit->Visible = false;
        w.edit->Letter = QLatin1Char('Z');
        w.edit->Value = QStringLiteral("vrij");
        // A negative position is saved first and then overwritten by 35, so the second save has
        // something to change.
        w.form->Left = -20;
        w.form->WindowState = TTestForm::wsMaximized;
        w.saver->SaveUserSettings();
        // Saving again changes the rows, it adds none.
        w.form->Left = 35;
        w.saver->SaveUserSettings();
    }
    // Two saves of eight items leave eight rows.
    EXPECT_EQ(m_db.Rows().size(), 8);

    // A second window in its designed state: what it shows after loading was read from the table.
    Window w = MakeWindow(QStringLiteral("JANSEN"));
    ASSERT_TRUE(w.saver->LoadSettings(QStringLiteral("JANSEN")));
    EXPECT_EQ(w.grid->Tag, 7);
    EXPECT_EQ(w.grid->Layout, QByteArray("kolommen:3,1"));
    EXPECT_EQ(w.edit->Caption, QStringLiteral("Naam van de kweker"));
    EXPECT_FALSE(w.edit->Visible);
    EXPECT_EQ(w.edit->Letter, QLatin1Char('Z'));
    // A variant that held a text comes back as a text.
    EXPECT_EQ(w.edit->Value, QVariant(QStringLiteral("vrij")));
    EXPECT_EQ(w.form->Left, 35);
    EXPECT_EQ(w.form->WindowState, TTestForm::wsMaximized);
    // The layout is restored before the property of the same row.
    EXPECT_EQ(w.grid->LoadOrder, QStringList{QStringLiteral("layout")});

    // Another user sees none of it: no rows of their own, and the first
    // open made no DEFAULT either, so the defaults are written from the
    // designed state.
    Window other = MakeWindow(QStringLiteral("PIETERS"));
    // False tells the caller that this user has no rows. LoadSettings does not fall back to others
    // by itself.
    EXPECT_FALSE(other.saver->LoadSettings(QStringLiteral("PIETERS")));
    EXPECT_EQ(other.edit->Caption, QStringLiteral("ontwerp"));
}

TEST_F(FormSaverTest, StoredTextsThatDoNotFitLeaveThePropertyAlone)
{
    Window w = MakeWindow(QStringLiteral("JANSEN"));
    // Gives all eight rows, which the updates below then spoil one by one.
    w.saver->SaveUserSettings();
    // Texts that do not suit their property. Most must be ignored, but two do have a meaning: the
    // single space makes Caption empty, and the word null makes Value invalid.
    const struct {
        const char *component;
        const char *property;
        const char *setting;
    } rows[] = {
        {"grdMainView", "Tag", " "},          // integers only from a text
        {"edtNaam", "Caption", " "},          // a single space is empty text
        {"edtNaam", "Visible", "Misschien"},  // no such identifier
        {"frmTest", "Left", "tien"},          // no number
        {"frmTest", "WindowState", "wsBestaatNiet"},
        {"edtNaam", "Value", "null"},
    };
    for (const auto &row : rows) {
        fb::Execute(m_db.Transaction(),
                    QStringLiteral("update GEBRUIKERS_INSTELLINGEN set SETTING = ? where COMPONENT = ? and PROPERTY = ?"),
                    {QString::fromLatin1(row.setting), QString::fromLatin1(row.component),
                     QString::fromLatin1(row.property)});
    }
    // A damaged layout stream is swallowed; the row's property still loads.
    fb::Execute(m_db.Transaction(), QStringLiteral("update GEBRUIKERS_INSTELLINGEN set BINARYSETTING = ?"),
                {QByteArray("\x01\x02kapot", 7)});

    Window fresh = MakeWindow(QStringLiteral("JANSEN"));
    // Tag and Value get a value that differs from both the designed state and the stored one, so
    // that it shows whether loading touched them.
    fresh.grid->Tag = 3;
    fresh.edit->Value = 12;
    // Settings that cannot be used are skipped one at a time; the load as a whole still succeeds.
    ASSERT_TRUE(fresh.saver->LoadSettings(QStringLiteral("JANSEN")));
    EXPECT_EQ(fresh.grid->Tag, 3);
    // The storage class threw on the damaged bytes. The error was swallowed and the designed
    // layout is still there.
    EXPECT_EQ(fresh.grid->Layout, QByteArray("kolommen:1,2,3"));
    // The designed text was "ontwerp", so this property was written, with an empty text.
    EXPECT_EQ(fresh.edit->Caption, QString());
    EXPECT_TRUE(fresh.edit->Visible);
    EXPECT_EQ(fresh.form->Left, 10);
    EXPECT_EQ(fresh.form->WindowState, TTestForm::wsNormal);
    // Value was 12 before the load; the stored null has cleared it.
    EXPECT_FALSE(fresh.edit->Value.isValid());
}

TEST_F(FormSaverTest, DefaultFallbackOnlyForAUserWithoutRows)
{
    {
        Window designer = MakeWindow(QStringLiteral("JANSEN"));
        designer.edit->Caption = QStringLiteral("Standaard");
        // Writes the rows under DEFAULT, whatever the saver's own UserName is.
        designer.saver->SaveDefaultSettings();
    }
    // No rows of PIETERS: the DEFAULT rows apply.
    Window w = MakeWindow(QStringLiteral("PIETERS"));
    w.saver->LoadUserSettings();
    EXPECT_EQ(w.edit->Caption, QStringLiteral("Standaard"));

    // One row of PIETERS, even for an item no longer listed: no fallback.
    fb::Execute(m_db.Transaction(),
                QStringLiteral("insert into GEBRUIKERS_INSTELLINGEN (GBR_CODE, FORMCLASS, COMPONENT, PROPERTY, "
                               "SETTING, VOLGORDE) values ('PIETERS', 'TTestForm', 'edtOud', 'Caption', 'x', 0)"));
    Window again = MakeWindow(QStringLiteral("PIETERS"));
    again.saver->LoadUserSettings();
    // The DEFAULT rows still say "Standaard", but one row of the user's own is enough to keep them
    // out. What has no row keeps its designed value.
    EXPECT_EQ(again.edit->Caption, QStringLiteral("ontwerp"));

    // Loading one component only touches that component.
    Window one = MakeWindow(QStringLiteral("JANSEN"));
    // The DEFAULT row for Tag holds 0, so a 9 that survives shows that the grid was passed over.
    one.grid->Tag = 9;
    // The component is given in capitals and must still match edtNaam.
    one.saver->LoadDefaultSettings(QStringLiteral("EDTNAAM"));
    EXPECT_EQ(one.edit->Caption, QStringLiteral("Standaard"));
    EXPECT_EQ(one.grid->Tag, 9);
}

TEST_F(FormSaverTest, RepeatedItemLinesGiveOneRowAndRowsAreFoundWithoutRegardToCase)
{
    Window w = MakeWindow(QStringLiteral("JANSEN"));
    // The same item three times, once in another case. Position 0 in the row below is that of the
    // first line.
    w.saver->Items = {QStringLiteral("frmTest;Left;1"), QStringLiteral("frmTest;Left;1"),
                      QStringLiteral("FRMTEST;left;1")};
    w.form->Left = 5;
    w.saver->SaveUserSettings();
    // "FRMTEST" is not the window's name exactly when saving.
    EXPECT_EQ(m_db.Rows(), QStringList{QStringLiteral("JANSEN|TTestForm|frmTest|Left|5|0")});

    fb::Execute(m_db.Transaction(), QStringLiteral("update GEBRUIKERS_INSTELLINGEN set COMPONENT = 'FRMTEST', "
                                                   "PROPERTY = 'LEFT', SETTING = '77'"));
    Window fresh = MakeWindow(QStringLiteral("JANSEN"));
    fresh.saver->Items = {QStringLiteral("frmTest;Left;1")};
    ASSERT_TRUE(fresh.saver->LoadSettings(QStringLiteral("JANSEN")));
    // Loading matches the component and the property without regard to case: FRMTEST and LEFT in
    // the table reach frmTest and Left.
    EXPECT_EQ(fresh.form->Left, 77);
    fresh.form->Left = 78;
    fresh.saver->SaveUserSettings();
    // Saving finds the same row and changes its setting alone. The spelling in the table stays,
    // and no second row appears beside it.
    EXPECT_EQ(m_db.Rows(), QStringList{QStringLiteral("JANSEN|TTestForm|FRMTEST|LEFT|78|0")});
}

TEST_F(FormSaverTest, DeleteAndCopyBetweenUsers)
{
    // The apostrophe would end a quoted SQL text early, so this name works only when it goes in as
    // a parameter.
    const QString odd = QStringLiteral("O'BRIEN");
    {
        Window a = MakeWindow(QStringLiteral("JANSEN"));
        a.edit->Caption = QStringLiteral("van jansen");
        a.saver->SaveUserSettings();
        // The second window class for JANSEN, with eight more rows.
        Window b = MakeWindow(QStringLiteral("JANSEN"), true);
        b.saver->SaveUserSettings();
        Window c = MakeWindow(odd);
        c.saver->SaveUserSettings();
        Window d = MakeWindow(QStringLiteral("PIETERS"));
        // PIETERS starts with one row of his own, for an item that JANSEN has too.
        d.saver->Items = {QStringLiteral("frmTest;Left")};
        d.saver->SaveUserSettings();
    }
    // Counts over all window classes, unlike deleting, which looks at one.
    auto count = [this](const QString &user) {
        return fb::QueryValue(m_db.Transaction(),
                              QStringLiteral("select count(*) from GEBRUIKERS_INSTELLINGEN where GBR_CODE = ?"), {user})
            .toInt();
    };
    // Two window classes of eight rows each.
    ASSERT_EQ(count(QStringLiteral("JANSEN")), 16);

    // PIETERS takes over everything of JANSEN, of both window classes.
    Window w = MakeWindow(QStringLiteral("PIETERS"));
    w.saver->CopyUserSettingsFrom(QStringLiteral("JANSEN"));
    // Copying switches SaveOnClose off on the saver that did it.
    EXPECT_FALSE(w.saver->SaveOnClose);
    // Not 17: the row that PIETERS already had does not come on top of the copied ones.
    EXPECT_EQ(count(QStringLiteral("PIETERS")), 16);
    EXPECT_EQ(count(QStringLiteral("JANSEN")), 16);
    Window check = MakeWindow(QStringLiteral("PIETERS"));
    ASSERT_TRUE(check.saver->LoadSettings(QStringLiteral("PIETERS")));
    EXPECT_EQ(check.edit->Caption, QStringLiteral("van jansen"));

    // A name with an apostrophe, both ways.
    Window x = MakeWindow(odd);
    // Here the odd name is the receiver, and it already had eight rows; below it is the source.
    x.saver->CopyUserSettingsFrom(QStringLiteral("JANSEN"));
    EXPECT_EQ(count(odd), 16);
    Window y = MakeWindow(QStringLiteral("DE VRIES"));
    y.saver->CopyUserSettingsFrom(odd);
    EXPECT_EQ(count(QStringLiteral("DE VRIES")), 16);

    // Copying a user onto itself keeps the rows.
    Window self = MakeWindow(QStringLiteral("JANSEN"));
    // Clearing the receiver before reading the source would leave nothing here, since both are the
    // same user.
    self.saver->CopyUserSettingsFrom(QStringLiteral("JANSEN"));
    EXPECT_EQ(count(QStringLiteral("JANSEN")), 16);

    // Deleting takes this window class only.
    w.saver->SaveOnClose = true;
    w.saver->DeleteUserSettings();
    EXPECT_FALSE(w.saver->SaveOnClose);
    // The eight rows of TOtherTestForm remain; w is a TTestForm.
    EXPECT_EQ(count(QStringLiteral("PIETERS")), 8);
}

TEST_F(FormSaverTest, UsersHasItemAndHasStorage)
{
    m_db.AddUser(QStringLiteral("JANSEN"));
    m_db.AddUser(QStringLiteral("PLONIX"));
    Window w = MakeWindow(QStringLiteral("JANSEN"));
    // Holds an old entry to show that GetUsers replaces the list and does not add to it.
    QStringList users{QStringLiteral("oud")};
    w.saver->GetUsers(users);
    // Sorted here, so that the test does not depend on the order in which the users come.
    users.sort();
    EXPECT_EQ(users, (QStringList{QStringLiteral("JANSEN"), QStringLiteral("PLONIX")}));

    // HasItem looks at the component name of the lines without regard to case. Tag occurs in them
    // only as a property and is therefore not found.
    EXPECT_TRUE(w.saver->HasItem(QStringLiteral("GRDMAINVIEW")));
    EXPECT_TRUE(w.saver->HasItem(QStringLiteral("edtNaam")));
    EXPECT_FALSE(w.saver->HasItem(QStringLiteral("Tag")));
    EXPECT_TRUE(TPlonixFormSaver::HasStorage(&TTestGridView::staticMetaObject));
    EXPECT_FALSE(TPlonixFormSaver::HasStorage(&TTestControl::staticMetaObject));
}

TEST_F(FormSaverTest, WithoutAConnectionNothingHappens)
{
    Window w = MakeWindow(QStringLiteral("JANSEN"));
    // The transaction stays set; a missing connection alone is enough to stop the work.
    w.saver->SetIB_Connection(nullptr);
    EXPECT_FALSE(w.saver->LoadSettings(QStringLiteral("JANSEN")));
    w.saver->LoadUserSettings();
    w.saver->SaveUserSettings();
    w.saver->CopyUserSettingsFrom(QStringLiteral("X"));
    QStringList users{QStringLiteral("oud")};
    w.saver->GetUsers(users);
    // The list is emptied even though no users can be read.
    EXPECT_TRUE(users.isEmpty());
    EXPECT_TRUE(m_db.Rows().isEmpty());
}

TEST_F(FormSaverTest, TableAndColumnNamesMustBePlainIdentifiers)
{
    Window w = MakeWindow(QStringLiteral("JANSEN"));
    // Names of tables and columns cannot be passed as parameters and become part of the SQL text,
    // so anything but a plain identifier must be refused.
    w.saver->Tablename = QStringLiteral("GEBRUIKERS_INSTELLINGEN; DROP TABLE GEBRUIKERS");
    EXPECT_THROW(w.saver->SaveUserSettings(), fb::FirebirdError);
    // A good table name again, so that the next error can only come from the column name.
    w.saver->Tablename = QStringLiteral("GEBRUIKERS_INSTELLINGEN");
    w.saver->UserNameColumn = QStringLiteral("GBR_CODE = GBR_CODE OR 1");
    EXPECT_THROW(w.saver->LoadSettings(QStringLiteral("JANSEN")), fb::FirebirdError);
    // A table that does not exist is the database's error, and reaches the caller.
    w.saver->UserNameColumn = QStringLiteral("GBR_CODE");
    w.saver->Tablename = QStringLiteral("BESTAAT_NIET");
    EXPECT_THROW(w.saver->LoadSettings(QStringLiteral("JANSEN")), fb::FirebirdError);
}

TEST_F(FormSaverTest, SaversShareTheSystemDatabaseThroughTheManager)
{
    auto setter = std::make_unique<TWqkSystemDBSetter>();
    Window w = MakeWindow(QStringLiteral("JANSEN"));
    // Both are taken away first, so whatever the saver has later came through the manager.
    w.saver->SetIB_Connection(nullptr);
    w.saver->SetIB_Transaction(nullptr);
    w.saver->SetUseSystemDBManager(true);
    const int registered = SystemDBManager()->SaverCount();
    w.saver->SetUseSystemDBManager(true);
    // Switching it on a second time must not put the saver in the list twice.
    EXPECT_EQ(SystemDBManager()->SaverCount(), registered);
    // Registered, but the setter has not been given a database yet.
    EXPECT_EQ(w.saver->IB_Connection(), nullptr);

    setter->SetSystemDatabase(&m_db.Database(), &m_db.Transaction());
    // Savers that were registered already are handed the connection when it arrives.
    EXPECT_EQ(w.saver->IB_Connection(), &m_db.Database());
    EXPECT_EQ(w.saver->IB_Transaction(), &m_db.Transaction());
    // A saver registered later gets the connection at once.
    Window later = MakeWindow(QStringLiteral("JANSEN"));
    later.saver->SetIB_Connection(nullptr);
    later.saver->SetUseSystemDBManager(true);
    EXPECT_EQ(later.saver->IB_Transaction(), &m_db.Transaction());
    // The connection that was handed over is usable: all eight rows are written through it.
    w.saver->SaveUserSettings();
    EXPECT_EQ(m_db.Rows().size(), 8);

    // A saver that leaves the manager loses the connection; one destroyed
    // leaves the list.
    later.saver->SetUseSystemDBManager(false);
    EXPECT_EQ(later.saver->IB_Connection(), nullptr);
    {
        Window brief = MakeWindow(QStringLiteral("JANSEN"));
        brief.saver->SetUseSystemDBManager(true);
        // Counted inside the block, while the window lives. Its end destroys the form and with it
        // the saver, which must take itself off the list.
        EXPECT_EQ(SystemDBManager()->SaverCount(), registered + 1);
    }
    EXPECT_EQ(SystemDBManager()->SaverCount(), registered);

    // The setter going takes the connection away from every saver.
    setter.reset();
    // The saver may not keep a pointer to a database that the manager no longer vouches for;
    // loading then does nothing, as for a saver without a connection.
    EXPECT_EQ(w.saver->IB_Connection(), nullptr);
    EXPECT_EQ(w.saver->IB_Transaction(), nullptr);
    EXPECT_FALSE(w.saver->LoadSettings(QStringLiteral("JANSEN")));
    w.saver->SetUseSystemDBManager(false);
}

TEST(WindowSettingsTablesTest, ANewDatabaseGetsTheTablesAnExistingOneIsNotAltered)
{
    QTemporaryDir dir;
    fb::ConnectionSettings settings;
    settings.database = dir.filePath(QStringLiteral("nieuw.fdb"));
    auto database = fb::Database::Create(settings);
    fb::TransactionOptions options;
    options.autoCommit = true;
    auto transaction = std::make_unique<fb::Transaction>(*database, options);

    TWqkSystemDBSetter setter;
    // With true as third argument the tables are made when they are missing. The two counts below
    // would raise an error if a table did not exist.
    setter.SetSystemDatabase(database.get(), transaction.get(), true);
    EXPECT_EQ(fb::QueryValue(*transaction, QStringLiteral("select count(*) from GEBRUIKERS_INSTELLINGEN")).toInt(), 0);
    EXPECT_EQ(fb::QueryValue(*transaction, QStringLiteral("select count(*) from GEBRUIKERS")).toInt(), 0);
    // False means that nothing was created: the tables are there by now.
    EXPECT_FALSE(CreateWindowSettingsTables(*database));
    setter.SetSystemDatabase(nullptr, nullptr);

    // An existing database with a users table of its own keeps it as it is
    // and gets no settings table.
    settings.database = dir.filePath(QStringLiteral("bestaand.fdb"));
    auto existing = fb::Database::Create(settings);
    {
        // A block of its own, so that the table is committed and the transaction gone before the
        // next call looks at the database.
        fb::Transaction t(*existing);
        fb::Execute(t, QStringLiteral("create table GEBRUIKERS (GBR_CODE varchar(10), NAAM varchar(40))"));
        t.Commit();
    }
    // One table with a known name is enough to leave the whole database alone, even though the
    // settings table is missing.
    EXPECT_FALSE(CreateWindowSettingsTables(*existing));
    fb::Transaction t(*existing);
    EXPECT_EQ(fb::QueryValue(t, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = "
                                               "'GEBRUIKERS_INSTELLINGEN'"))
                  .toInt(),
              0);
    // Still the two columns given above, GBR_CODE and NAAM: none was added.
    EXPECT_EQ(fb::QueryValue(t, QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = "
                                               "'GEBRUIKERS'"))
                  .toInt(),
              2);
    t.Commit();
    transaction.reset();
}

TEST(FormSaverServerTest, SettingsOnAFirebirdServer)
{
    TestFirebirdServer server;
    // Needs an installed Firebird server; the problem text tells why it could not be used.
    PLONIX_REQUIRE_TOOL(server.Problem().isEmpty(), "Firebird server (firebird3.0-server): " + server.Problem());
    TestSettingsDatabase db(server.Connection(QStringLiteral("instellingen.fdb")));
    ASSERT_TRUE(db.Ok());
    {
        TTestForm form;
        // The form is on the stack and owns the control and the saver, so both go at the end of
        // the block.
        auto *edit = new TTestControl(&form, "edtNaam");
        auto *saver = new TPlonixFormSaver(&form);
        saver->SetIB_Connection(&db.Database());
        saver->SetIB_Transaction(&db.Transaction());
        saver->UserName = QStringLiteral("JANSEN");
        saver->Items = {QStringLiteral("edtNaam;Caption"), QStringLiteral("frmTest;Left")};
        edit->Caption = QStringLiteral("op de server");
        form.Left = 120;
        saver->LoadUserSettings();  // no rows: the present state becomes DEFAULT
        // After the two DEFAULT rows this adds two for JANSEN.
        saver->SaveUserSettings();
    }
    TTestForm form;
    auto *edit = new TTestControl(&form, "edtNaam");
    auto *saver = new TPlonixFormSaver(&form);
    saver->SetIB_Connection(&db.Database());
    saver->SetIB_Transaction(&db.Transaction());
    // A user without rows, so the load below takes the DEFAULT rows that the first window left.
    saver->UserName = QStringLiteral("PIETERS");
    saver->Items = {QStringLiteral("edtNaam;Caption"), QStringLiteral("frmTest;Left")};
    saver->LoadUserSettings();
    EXPECT_EQ(edit->Caption, QStringLiteral("op de server"));
    EXPECT_EQ(form.Left, 120);
    // Two rows for DEFAULT and two for JANSEN. Loading for PIETERS wrote none, because DEFAULT
    // existed already.
    EXPECT_EQ(db.Rows().size(), 4);
}

#include "form_saver_test.moc"
