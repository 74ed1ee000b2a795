// ZunoComm's communication settings window and its company choice, opened
// from the main window on a data directory made by "ZunoComm --create-data":
// what a save stores and what it reloads into the running program, the
// field checks, the shown passwords, the log switches, the dial-up choice,
// the filter rows held by another window, and "Kies Bedrijf" with its date.

#include "apps/zunocomm/message_filters.h"
#include "apps/zunocomm/settings_checks.h"
#include "apps/zunocomm/ui/company_choice_window.h"
#include "apps/zunocomm/ui/settings_window.h"
#include "apps/zunocomm/ui/tests/main_window_fixture.h"
#include "apps/zunocomm/zunocomm_log.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_messages.h"
#include "windows/ui/edit_controls.h"

#include <QLabel>
#include <QLineEdit>

using namespace zunocomm_ui_test;

namespace {

// Each test stores a company with PrepareCompany, makes and starts the main window, and works on
// the TCInstMut that OpenSettings hands back. Values go in through Accepted and are stored by
// SaveConfirmed; Settle must follow before a test looks at whether the window is gone. What was
// stored is read back through the Get functions or straight from INSTEL, not from the window.
class ZunoCommSettingsWindowTest : public ZunoCommMainWindowTest {
protected:
    // The required fields and a few others of company 1.
    void PrepareCompany(std::initializer_list<std::pair<int, QString>> more = {})
    {
        // Field numbers count from 1. The three stars in field 27 match the three characters of
        // the password "oud".
        std::vector<std::pair<int, QString>> fields{{kInstelPop3Server, u"pop.kwekerij.nl"_s},
                                                    {kInstelSmtpServer, u"smtp.kwekerij.nl"_s},
                                                    {kInstelSenderAddress, u"edi@kwekerij.nl"_s},
                                                    {kInstelPop3User, u"roos"_s},
                                                    {kInstelPop3Password, u"oud"_s},
                                                    {27, u"***"_s}};
        // The extra pairs come last and the loop below writes them in order, so a field named
        // twice takes the caller's value: a kInstelPop3Password in `more` replaces "oud".
        fields.insert(fields.end(), more.begin(), more.end());
        Prepare(u"1"_s, true, false);
        RegisterApplicationTables();
        DataDirectory = m_data;
        bool ok = false;
        // The dictionary table is opened by hand for the save below and released at the end, so
        // the program under test does not start with the one opened here.
        TheDictionaryTable = OpenDictionaryTable(nullptr, m_data, kTableDBFS, ok);
        ASSERT_TRUE(ok);
        // One blank text for each field of the record. The list counts from 0 and the fields from
        // 1, so field 27 lands in values[26].
        QStringList values;
        for (int i = 0; i < kInstelFieldCount; ++i)
            values.append(QString());
        for (const auto &[field, text] : fields)
            values[field - 1] = text;
        ASSERT_TRUE(SaveSettingsRecord(nullptr, u"1"_s, values));
        TheDictionaryTable.reset();
    }

    // Opens the window through the main window's own menu handler and remembers it in m_child. The
    // result is null when no window came or when its worker is of another type, so callers assert
    // on it before use.
    TCInstMut *OpenSettings(TfrmMainZunoComm &window)
    {
        TAlgChldVen *child = window.CommunicatieInstellingen1Click();
        EXPECT_NE(child, nullptr);
        m_child = child;
        return child != nullptr ? dynamic_cast<TCInstMut *>(child->Werker) : nullptr;
    }

    // Types the text into the field as the user would and leaves it; true
    // when the cursor could move on.
    static bool Accepted(TAlgMut *worker, int field, const QString &text)
    {
        // The order is that of a user: the field is entered, filled and left, and only then is
        // FieldExit asked where the cursor goes. An answer equal to the field's own position means
        // the value was refused and the cursor stays.
        worker->EnterField(field);
        worker->SetFieldText(field, text);
        worker->LeaveField(field);
        return worker->FieldExit(field, 1) != worker->Model().PositionOf(field);
    }

    // "Bent U Akkoord met deze Gegevens ?" answered yes when it is asked.
    static void SaveConfirmed(TAlgMut *worker, TScriptedInteraction &interaction)
    {
        // The answer has to be waiting before Save is called, because the question comes up inside
        // that call.
        interaction.AddAnswers({kChoiceFirst});
        worker->Save();
    }

    // The records of INSTEL that belong to the company.
    int SettingsRecordsOf(const QString &company)
    {
        // Walks the whole table and compares the trimmed company number, so a second record for
        // the same company shows up as 2. EXPECT_TRUE is used because the ASSERT macros return
        // without a value and cannot stand in a function that returns int.
        TDbList list;
        EXPECT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(int(kTableINSTEL))}, false, list));
        TDbfTb *table = list.GetTable(kTableINSTEL);
        int count = 0;
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next())
            count += table->GetFieldText(kInstelCompany).trimmed() == company ? 1 : 0;
        return count;
    }

    // The closes and deletions the event loop would do.
    static void Settle()
    {
        // Both calls are needed: processEvents runs the posted closes but leaves deferred
        // deletions alone when no event loop is running. Without the second call m_child would
        // still point to a closed window.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Becomes null by itself once the window is destroyed, which is how the tests tell a closed
    // window from one that stayed open.
    QPointer<TAlgChldVen> m_child;
};

// Takes the two ways a save can go: first with no record for the company, then with the record
// that first save made. Both must end with exactly one INSTEL record for company 1.
TEST_F(ZunoCommSettingsWindowTest, SavingANewCompanyInsertsItsRecordAndReloadsTheProgram)
{
    TfrmMainZunoComm &window = Started();
    // The company's record goes, as if it never had settings.
    {
        // The block ends the life of the list, and with it this use of INSTEL, before the settings
        // window opens.
        TDbList list;
        ASSERT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(int(kTableINSTEL))}, false, list));
        TDbfTb *table = list.GetTable(kTableINSTEL);
        table->SetIndexNr(0);
        // The records are blanked, not taken out of the table, so their company number is empty
        // and SettingsRecordsOf no longer counts them for company 1.
        for (table->First(); !table->Eof(); table->Next())
            table->BlankRecord();
    }
    TCInstMut *worker = OpenSettings(window);
    ASSERT_NE(worker, nullptr);
    // Opening it stopped the automatic communication.
    EXPECT_TRUE(window.Scheduler().Paused());
    EXPECT_FALSE(window.EDIContrTimer()->isActive());
    // A second request finds the same window.
    EXPECT_EQ(window.CommunicatieInstellingen1Click(), m_child.data());
    // A company without settings: its filter rows are the window's all the same.
    EXPECT_FALSE(LockWorkstationItem(NewLockWindowId(), FilterLockItem(u"1"_s), kLockAcquire, false));

    // A required field may not be passed while blank.
    ASSERT_FALSE(Accepted(worker, kInstelPop3Server, QString()));
    // The password is typed into field 27, the visible one, and not into kInstelPop3Password.
    // GetPop3Password further down proves that the typed text reached the real password.
    for (const auto &[field, text] : std::initializer_list<std::pair<int, QString>>{
             {kInstelPop3Server, u"pop.kwekerij.nl"_s},
             {kInstelSmtpServer, u"smtp.kwekerij.nl"_s},
             {kInstelSenderAddress, u"edi@kwekerij.nl"_s},
             {kInstelPop3User, u"roos"_s},
             {27, u"geheim"_s},
             {kInstelReceiveFrom, u"6:00"_s},
             {kInstelReceiveUntil, u"22:00"_s},
             {kInstelReceiveInterval, u"30"_s}})
        ASSERT_TRUE(Accepted(worker, field, text)) << field;
    SaveConfirmed(worker, m_interaction.Get());
    Settle();

    // The blanked record does not count here, so 1 means the save wrote one record for the
    // company.
    EXPECT_EQ(SettingsRecordsOf(u"1"_s), 1);
    EXPECT_EQ(GetPop3Server(nullptr, u"1"_s).trimmed(), u"pop.kwekerij.nl"_s);
    EXPECT_EQ(GetPop3Password(nullptr, u"1"_s).trimmed(), u"geheim"_s);
    // Switches left blank are stored as "N".
    EXPECT_EQ(GetKeepOnServer(nullptr, u"1"_s).trimmed(), u"N"_s);
    // The running program took the settings: schedule and mail components.
    EXPECT_DOUBLE_EQ(window.Scheduler().Schedule().bands[0].from, 6.0);
    // The band keeps its interval as hours and minutes in one number, so 30 minutes reads 0.30 and
    // not 0.5. The same 30 minutes gives 30 * 60 = 1800 for resetSeconds.
    EXPECT_DOUBLE_EQ(window.Scheduler().Schedule().bands[0].interval, 0.30);
    EXPECT_EQ(window.Scheduler().Schedule().bands[0].resetSeconds, 1800);
    ASSERT_NE(window.Ims(), nullptr);
    EXPECT_TRUE(window.Ims()->Pop().Server().startsWith(u"pop.kwekerij.nl"_s))
        << window.Ims()->Pop().Server().toStdString();
    EXPECT_TRUE(m_interaction->MessageTexts().contains(u"Let op, automatische communicatie staat uit...."_s));
    // The window closed; the communication stays off until it is resumed.
    EXPECT_TRUE(m_child.isNull());
    EXPECT_TRUE(window.Scheduler().Paused());

    // A later save updates the same record.
    EXPECT_TRUE(m_child.isNull());
    // The first window is gone, so this opens a new one, and the check after it shows that the
    // fields are loaded from the stored record.
    worker = OpenSettings(window);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetFieldText(kInstelPop3Server).trimmed(), u"pop.kwekerij.nl"_s);
    ASSERT_TRUE(Accepted(worker, kInstelSmtpServer, u"smtp2.kwekerij.nl"_s));
    SaveConfirmed(worker, m_interaction.Get());
    Settle();
    EXPECT_EQ(SettingsRecordsOf(u"1"_s), 1);
    EXPECT_EQ(GetSmtpServer(nullptr, u"1"_s).trimmed(), u"smtp2.kwekerij.nl"_s);
    // Only the SMTP server was changed. The password must come through a save in which its field
    // showed nothing but stars.
    EXPECT_EQ(GetPop3Password(nullptr, u"1"_s).trimmed(), u"geheim"_s);
}

// All cases run on one open window, one after the other, so a field keeps what an earlier case
// left in it: the service address holds "service@" until the next case blanks it.
TEST_F(ZunoCommSettingsWindowTest, TheFieldChecksKeepTheCursorOnABadValue)
{
    // This folder exists, so it is the valid case for the receive folder; "weg" below it is not
    // made and is the refused one.
    const QString existing = m_dir.filePath(u"In"_s);
    QDir().mkpath(existing);
    PrepareCompany();
    TfrmMainZunoComm &window = Make();
    ASSERT_TRUE(window.Startup());
    TCInstMut *worker = OpenSettings(window);
    ASSERT_NE(worker, nullptr);
    struct TCase {
        int field;
        QString typed;
        bool valid;
        QString stored;   // what the field holds afterwards
        QString message;  // shown, when not empty
    };
    // A refused value is not treated alike everywhere. The switch and the sound file end up blank,
    // while the folders and the mail address keep the typed text. Accepted values may be
    // rewritten: "ja" becomes "J", a blank switch becomes "N", "8.30" becomes "8:30" and a folder
    // gets its closing slash.
    const TCase cases[] = {
        {kInstelKeepOnServer, u"x"_s, false, QString(), QString()},
        {kInstelKeepOnServer, QString(), true, u"N"_s, QString()},
        {kInstelLogStartUp, u"ja"_s, true, u"J"_s, QString()},
        {kInstelReceiveDir, existing, true, existing + u'/', QString()},
        {kInstelReceiveDir, existing + u"/weg"_s, false, existing + u"/weg/"_s, QString()},
        {kInstelLogDir, u"C:\\Edi\\Log"_s, false, u"C:\\Edi\\Log"_s,
         u"Het pad 'C:\\Edi\\Log' is een Windows-pad; geef een Linux-pad op."_s},
        {kInstelServiceAddress, u"service@"_s, false, u"service@"_s, u"Ongeldig E-mail adres"_s},
        {kInstelServiceAddress, QString(), true, QString(), QString()},
        {kInstelSoundFile, m_dir.filePath(u"geen.wav"_s), false, QString(), QString()},
        {kInstelSendFrom, u"8.30"_s, true, u"8:30"_s, QString()},
    };
    for (const TCase &c : cases) {
        // Drops the messages of the earlier cases, so a text found below was shown for this case.
        m_interaction->Clear();
        EXPECT_EQ(Accepted(worker, c.field, c.typed), c.valid) << c.field << " " << c.typed.toStdString();
        EXPECT_EQ(worker->GetFieldText(c.field).trimmed(), c.stored) << c.field << " " << c.typed.toStdString();
        // An empty message in the table means that messages are not looked at for that case, not
        // that none may appear.
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(m_interaction->MessageTexts().contains(c.message))
                << m_interaction->MessageTexts().join(u'|').toStdString();
        }
    }
}

// Follows one password through its three forms: stars in the cell and its label, the real text in
// the masked editor, and a protected value in the table that only GetPop3Password turns back into
// "sesame".
TEST_F(ZunoCommSettingsWindowTest, APasswordShowsItsLengthAndIsStoredProtected)
{
    PrepareCompany();
    TfrmMainZunoComm &window = Make();
    ASSERT_TRUE(window.Startup());
    TCInstMut *worker = OpenSettings(window);
    ASSERT_NE(worker, nullptr);
    // The stored password, three characters.
    EXPECT_EQ(worker->GetFieldText(27).trimmed(), u"***"_s);
    // "sesame" has six characters, so six stars replace the three of "oud".
    ASSERT_TRUE(Accepted(worker, 27, u"sesame"_s));
    EXPECT_EQ(worker->GetFieldText(27).trimmed(), u"******"_s);
    EXPECT_EQ(worker->ValueLabel(27)->text().trimmed(), u"******"_s);
    // Entering it again edits the real value, masked.
    worker->EnterField(27);
    MutItem *editor = worker->ActiveEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
    EXPECT_EQ(editor->text(), u"sesame"_s);
    // The field is left without typing anything. The stored password is compared afterwards, so
    // this also shows that opening and leaving the editor does not change the value or replace it
    // with stars.
    worker->LeaveField(27);
    worker->FieldExit(27, 1);
    SaveConfirmed(worker, m_interaction.Get());
    Settle();

    EXPECT_EQ(GetPop3Password(nullptr, u"1"_s).trimmed(), u"sesame"_s);
    // Reads the record itself, past GetPop3Password: the password column must not contain the
    // typed text, and field 27 holds only the six stars.
    TDbList list;
    ASSERT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(int(kTableINSTEL))}, false, list));
    TDbfTb *table = list.GetTable(kTableINSTEL);
    table->SetIndexNr(0);
    table->First();
    EXPECT_FALSE(table->GetFieldText(kInstelPop3Password).contains(u"sesame"_s));
    EXPECT_EQ(table->GetFieldText(27).trimmed(), u"******"_s);
}

// The clear passwords used to sit in the window's hidden cells (fields 8,
// 34, 48), where anything that reads the cells (an accessibility client)
// found them.
TEST_F(ZunoCommSettingsWindowTest, NoCellOrWidgetOfTheWindowHoldsAClearPassword)
{
    // The three passwords differ from each other, so a failure message tells by its field or
    // widget which of them came through.
    PrepareCompany({{kInstelPop3Password, u"Tulp-2027!"_s}, {kInstelDialUpPassword, u"Bel-2027!"_s},
                    {kInstelIbsPassword, u"Ftp-2027!"_s}});
    TfrmMainZunoComm &window = Make();
    ASSERT_TRUE(window.Startup());
    TCInstMut *worker = OpenSettings(window);
    ASSERT_NE(worker, nullptr);
    // Looks in two places: the text of the worker's fields, from field 1 up to the last row of the
    // model, and the text of the widgets below the window at any depth. `when` only names the
    // moment in the failure message.
    const auto holdsNone = [&](const QStringList &secrets, const char *when) {
        for (int field = 1; field < worker->Model().RowCount(); ++field) {
            for (const QString &secret : secrets)
                EXPECT_FALSE(worker->GetFieldText(field).contains(secret)) << when << " field " << field;
        }
        for (QWidget *widget : m_child->findChildren<QWidget *>()) {
            QString text;
            // A line edit counts only when it shows its text normally. An editor in password mode
            // has to hold the real text to edit it, so it is left out.
            if (auto *label = qobject_cast<QLabel *>(widget))
                text = label->text();
            else if (auto *edit = qobject_cast<QLineEdit *>(widget); edit && edit->echoMode() == QLineEdit::Normal)
                text = edit->text();
            for (const QString &secret : secrets)
                EXPECT_FALSE(text.contains(secret)) << when << " " << widget->metaObject()->className();
        }
    };
    holdsNone({u"Tulp-2027!"_s, u"Bel-2027!"_s, u"Ftp-2027!"_s}, "loaded");
    // PrepareCompany hands over three stars for field 27, yet ten are shown, one for each
    // character of "Tulp-2027!". The stars follow the password and not the text given for that
    // field.
    EXPECT_EQ(worker->GetFieldText(27).trimmed(), u"**********"_s);
    ASSERT_TRUE(Accepted(worker, 27, u"Roos-2028?"_s));
    holdsNone({u"Roos-2028?"_s, u"Bel-2027!"_s}, "typed");
    SaveConfirmed(worker, m_interaction.Get());
    Settle();
    EXPECT_EQ(GetPop3Password(nullptr, u"1"_s).trimmed(), u"Roos-2028?"_s);
    // The dial-up password was not touched in the window, so saving another password must leave it
    // as it was.
    EXPECT_EQ(GetDialUpPassword(nullptr, u"1"_s).trimmed(), u"Bel-2027!"_s);
}

TEST_F(ZunoCommSettingsWindowTest, TheLogSwitchesDecideTheChangeLineAndTheLog)
{
    // The closing slash is part of the value, since the file name below is put directly behind it.
    const QString logDir = m_dir.filePath(u"Log"_s) + u'/';
    QDir().mkpath(logDir);
    PrepareCompany({{kInstelLogDir, logDir}, {kInstelLogSettings, u"J"_s}});
    TfrmMainZunoComm &window = Make();
    ASSERT_TRUE(window.Startup());
    // The same name TZunoCommLog::LogFileName makes: the date as yyyyMMdd and ".LOG" in capitals.
    const QString today = logDir + QDate::currentDate().toString(u"yyyyMMdd"_s) + u".LOG"_s;
    // Reads the file anew at each call. A log that cannot be opened counts as no lines, so a file
    // that was not made gives 0. The cast to int keeps both returns of one type, which a lambda
    // without a stated return type needs.
    const auto changeLines = [&today] {
        QFile file(today);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return int(file.readAll().count("Communicatie instellingen gewijzigd op: "));
    };
    struct TCase {
        const char *what;
        QString settingsSwitch;
        bool logOn;
        int lines;
    };
    // `lines` is the total in the file, not the number added by the case. The first save writes
    // one line; the second, with its switch off, adds none, so the total is still 1.
    const TCase cases[] = {{"change logging on", u"J"_s, true, 1}, {"every switch off", u"N"_s, false, 1}};
    for (const TCase &c : cases) {
        TCInstMut *worker = OpenSettings(window);
        ASSERT_NE(worker, nullptr) << c.what;
        // Relies on the log switches having consecutive field numbers. All are set to "N" except
        // kInstelLogSettings, so in the first case that one switch alone keeps the log enabled.
        for (int field = kInstelLogStartUp; field <= kInstelLogCounts; ++field)
            ASSERT_TRUE(Accepted(worker, field, field == kInstelLogSettings ? c.settingsSwitch : u"N"_s)) << c.what;
        SaveConfirmed(worker, m_interaction.Get());
        Settle();
        ASSERT_NE(window.Log(), nullptr);
        EXPECT_EQ(window.Log()->Enabled(), c.logOn) << c.what;
        EXPECT_EQ(changeLines(), c.lines) << c.what;
    }
}

// Covers both ways to a dial-up entry: a choice handed over by ReceiveChoice and a number typed
// into the field. In both, the name field has to follow the number.
TEST_F(ZunoCommSettingsWindowTest, TheDialUpChoiceFillsTheNumberAndTheName)
{
    PrepareCompany();
    TfrmMainZunoComm &window = Make();
    ASSERT_TRUE(window.Startup());
    {
        TDbList list;
        ASSERT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(int(kTableRASSERV))}, false, list));
        TDbfTb *table = list.GetTable(kTableRASSERV);
        // The numbers are stored right-aligned in three positions. The typed "1" at the end of the
        // test must still find the record "  1".
        for (const auto &[number, name] : {std::pair{u"  1"_s, u"Inbel KPN"_s}, std::pair{u"  2"_s, u"Inbel Ziggo"_s}}) {
            table->Append();
            table->SetFieldText(1, number);
            table->SetFieldText(2, name);
            table->Post();
        }
    }
    TCInstMut *worker = OpenSettings(window);
    ASSERT_NE(worker, nullptr);
    // Called directly, as if a choice list had returned this entry, so no list window has to be
    // opened.
    worker->ReceiveChoice(nullptr, nullptr, kInstelDialUpEntryNr, u"  2"_s, u"Inbel Ziggo"_s);
    EXPECT_EQ(worker->GetFieldText(kInstelDialUpEntryNr).trimmed(), u"2"_s);
    EXPECT_EQ(worker->GetFieldText(kInstelDialUpName).trimmed(), u"Inbel Ziggo"_s);
    EXPECT_EQ(worker->GetFieldDescription(kInstelDialUpEntryNr), u"Inbel Ziggo"_s);
    // A number the table does not hold keeps the cursor and clears the name.
    EXPECT_FALSE(Accepted(worker, kInstelDialUpEntryNr, u"9"_s));
    EXPECT_EQ(worker->GetFieldText(kInstelDialUpName).trimmed(), QString());
    EXPECT_TRUE(Accepted(worker, kInstelDialUpEntryNr, u"1"_s));
    EXPECT_EQ(worker->GetFieldText(kInstelDialUpName).trimmed(), u"Inbel KPN"_s);
}

// Two windows compete for the lock on the filter rows of company 1. While another holds it the
// settings window is read-only and a save changes nothing; after the release the settings window
// takes the lock itself and gives it back on closing.
TEST_F(ZunoCommSettingsWindowTest, FilterRowsHeldElsewhereOpenTheWindowReadOnlyAndNothingIsOverwritten)
{
    PrepareCompany({{kInstelReceiveInterval, u"15"_s}});
    TfrmMainZunoComm &window = Make();
    ASSERT_TRUE(window.Startup());
    // One filter row is stored before anything is locked. It has to survive both the save that
    // stores nothing and the later one that does.
    ASSERT_TRUE(SaveMessageFilterRows(u"1"_s, {TFilterRow{u"veiling"_s, QString(), QString(), u"J"_s, {}, {}, {}}}));
    // Another window holds the company's filter rows.
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockWorkstationItem(other, FilterLockItem(u"1"_s), kLockAcquire, false));
    std::vector<QString> tableMessages;
    // The handler writes into a local vector by reference, so it is taken off again as soon as the
    // window is open and before that vector goes out of scope.
    SetTableMessageHandler([&tableMessages](const TableMessage &message) { tableMessages.push_back(message.text); });
    TCInstMut *worker = OpenSettings(window);
    SetTableMessageHandler({});
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(worker->ReadOnly());
    // The lock table said why.
    EXPECT_NE(std::find(tableMessages.begin(), tableMessages.end(), u" BERFLTR:1 is op dit moment in Gebruik  !"_s),
              tableMessages.end());
    // The settings are shown as they are, not as blanks ...
    EXPECT_EQ(worker->GetFieldText(kInstelPop3Server).trimmed(), u"pop.kwekerij.nl"_s);
    // ... and a save, with every required field filled, stores nothing.
    for (const auto &[field, text] : std::initializer_list<std::pair<int, QString>>{
             {kInstelPop3Server, u"pop.ander.nl"_s},
             {kInstelSmtpServer, u"smtp.ander.nl"_s},
             {kInstelSenderAddress, u"edi@ander.nl"_s},
             {kInstelPop3User, u"ander"_s},
             {27, u"nieuw"_s}})
        Accepted(worker, field, text);
    SaveConfirmed(worker, m_interaction.Get());
    Settle();
    EXPECT_EQ(GetPop3Server(nullptr, u"1"_s).trimmed(), u"pop.kwekerij.nl"_s);
    EXPECT_EQ(GetPop3Password(nullptr, u"1"_s).trimmed(), u"oud"_s);
    // The interval was not typed over, so the 15 from PrepareCompany shows that the record was not
    // written with blanks either.
    int interval = 0;
    {
        TDbList list;
        ASSERT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(int(kTableINSTEL))}, false, list));
        TDbfTb *table = list.GetTable(kTableINSTEL);
        table->SetIndexNr(0);
        table->First();
        interval = table->GetFieldText(kInstelReceiveInterval).trimmed().toInt();
    }
    EXPECT_EQ(interval, 15);
    // The save did not close the read-only window, so the test closes it itself. Otherwise the
    // next request would find this window again instead of opening one that can edit.
    ASSERT_FALSE(m_child.isNull());
    EXPECT_EQ(LoadFilterRows(u"1"_s).size(), 1u);
    m_child->close();
    Settle();

    // Once the other window let go, the window edits again.
    LockWorkstationItem(other, QString(), kLockReleaseAll, false);
    worker = OpenSettings(window);
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(worker->ReadOnly());
    // Now this window holds the rows, until it closes.
    const int third = NewLockWindowId();
    EXPECT_FALSE(LockWorkstationItem(third, FilterLockItem(u"1"_s), kLockAcquire, false));
    ASSERT_TRUE(Accepted(worker, kInstelSmtpServer, u"smtp2.kwekerij.nl"_s));
    SaveConfirmed(worker, m_interaction.Get());
    Settle();
    EXPECT_TRUE(m_child.isNull());
    EXPECT_TRUE(LockWorkstationItem(third, FilterLockItem(u"1"_s), kLockAcquire, false));
    LockWorkstationItem(third, QString(), kLockReleaseAll, false);
    EXPECT_EQ(GetSmtpServer(nullptr, u"1"_s).trimmed(), u"smtp2.kwekerij.nl"_s);
    // One row after a real save: the filter rows were neither lost nor stored twice.
    ASSERT_EQ(LoadFilterRows(u"1"_s).size(), 1u);
    EXPECT_EQ(LoadFilterRows(u"1"_s).front().sender.trimmed(), u"veiling"_s);
}

// The filter grid took any text as a row's folder: a folder that does not
// exist received none of the mail the row routed there. It follows the
// folder rule of the settings now.
TEST_F(ZunoCommSettingsWindowTest, AFilterFolderThatDoesNotExistIsRefused)
{
    PrepareCompany();
    TfrmMainZunoComm &window = Make();
    ASSERT_TRUE(window.Startup());
    TCInstMut *worker = OpenSettings(window);
    ASSERT_NE(worker, nullptr);
    auto *grid = dynamic_cast<TBerfTbl *>(worker->EmbeddedTable(24));
    ASSERT_NE(grid, nullptr);
    const QString photos = m_dir.filePath(u"Fotos"_s);
    ASSERT_TRUE(QDir().mkpath(photos));
    // The grid is addressed by column, while 8 and 4 are field numbers, so FieldColumn translates
    // them first.
    const int folder = grid->FieldColumn.Get(8);
    const struct {
        QString typed;
        bool accepted;
        QString kept;
    } cases[] = {
        {m_dir.filePath(u"Bestaat/Niet"_s), false, {}},
        {photos, true, photos + u'/'},
        {u"  "_s + photos + u"/  "_s, true, photos + u'/'},
        {QString(), true, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        grid->SetCell(grid->FieldColumn.Get(4), 1, u"levering"_s);
        grid->SetCell(folder, 1, c.typed);
        // Both start at -1, which is no cell, so the comparisons for a refused folder hold only
        // when CellExit itself points back to the folder cell in row 1.
        int nextColumn = -1;
        int nextRow = -1;
        EXPECT_EQ(grid->CellExit(folder, 1, 1, nextColumn, nextRow), c.accepted);
        if (c.accepted) {
            // Only spaces on the right are trimmed here, so for the case typed with spaces in
            // front the grid must have removed those itself.
            EXPECT_EQ(TrimRightSpaces(grid->GetCell(folder, 1)), c.kept);
        } else {
            EXPECT_EQ(nextColumn, folder);
            EXPECT_EQ(nextRow, 1);
        }
    }
}

// ---- the company choice ----

TEST(ZunoCommWorkDateTest, TheWorkDateTakesTheFormOfItsField)
{
    // A fixed day, a Wednesday, keeps the expected texts the same whenever the test runs.
    const TDateTime today = QDateToDateTime(QDate(2026, 12, 16));
    struct TCase {
        const char *typed;
        int width;
        bool valid;
        const char *text;
        const char *weekday;
    };
    // The width of the field decides the form of the year: 10 gives "16-12-2026" and 8 gives
    // "16-12-26". Blank means today, "1-3-2027" is padded with zeros, and an impossible date such
    // as 31-02-2026 leaves both the text and the weekday empty.
    const TCase cases[] = {
        {"", 10, true, "16-12-2026", "Woensdag"},
        {"", 8, true, "16-12-26", "Woensdag"},
        {"1-3-2027", 10, true, "01-03-2027", "Maandag"},
        {"31-02-2026", 10, false, "", ""},
        {"gisteren", 8, false, "", ""},
    };
    for (const TCase &c : cases) {
        const TWorkDateCheck check = CheckWorkDate(QString::fromUtf8(c.typed), c.width, today);
        EXPECT_EQ(check.valid, c.valid) << c.typed;
        EXPECT_EQ(check.text, QString::fromUtf8(c.text)) << c.typed;
        EXPECT_EQ(check.weekday, QString::fromUtf8(c.weekday)) << c.typed;
    }
}

// Builds on the settings fixture for its company record and its Accepted and Settle helpers, and
// adds access to the choice window and to the VRAGEN table in which the answer is kept.
class ZunoCommCompanyChoiceTest : public ZunoCommSettingsWindowTest {
protected:
    // Gets the window from the main window each time, so it must be called again after a choice
    // was saved and its window closed. Null means there is no choice window or its worker is of
    // another type.
    TVrgnMut *Choice(TfrmMainZunoComm &window)
    {
        TAlgChldVen *child = window.CompanyChoiceWindow();
        return child != nullptr ? dynamic_cast<TVrgnMut *>(child->Werker) : nullptr;
    }
    // The records of VRAGEN: company and date of each.
    QStringList Answers()
    {
        TDbList list;
        EXPECT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(int(kTableVRAGEN))}, false, list));
        TDbfTb *table = list.GetTable(kTableVRAGEN);
        QStringList records;
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            // Records without a company are skipped, so the list holds real answers only, each as
            // "1|01-03-2027".
            if (!table->GetFieldText(1).trimmed().isEmpty())
                records.append(table->GetFieldText(1).trimmed() + u'|' + table->GetFieldText(2).trimmed());
        }
        return records;
    }
};

TEST_F(ZunoCommCompanyChoiceTest, ABlankCompanyOpensTheChoiceAndEscapeEndsTheProgram)
{
    PrepareCompany();
    // The settings file names no company.
    QFile ini(GetWindowsDirectory() + u"ZunoComm.INI"_s);
    // WriteOnly empties an existing file, so the data directory has to be written again beside the
    // blank company number. The file is closed before Startup so that its text is on disk when the
    // program reads it.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write((u"[BestDefs]\nDirectory="_s + m_data + u"\n[Diversen]\nBedryfsnr=\n"_s).toUtf8());
    ini.close();
    TfrmMainZunoComm &window = Make();
    ASSERT_TRUE(window.Startup());
    // Without a company there is nothing to communicate for, so the timer must not run yet.
    EXPECT_FALSE(window.EDIContrTimer()->isActive());
    TVrgnMut *choice = Choice(window);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->Venster->windowTitle(), u"Kies Bedrijf"_s);
    EXPECT_EQ(choice->SaveButton()->text(), u"Ok"_s);
    // Giving up the choice while no company is running ends the program, which Running shows after
    // the events are handled.
    choice->Cancel();
    Settle();
    EXPECT_FALSE(window.Running());
}

TEST_F(ZunoCommCompanyChoiceTest, TheChosenCompanyStartsAndLaterChoicesUpdateTheOneRecord)
{
    PrepareCompany();
    QFile ini(GetWindowsDirectory() + u"ZunoComm.INI"_s);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write((u"[BestDefs]\nDirectory="_s + m_data + u"\n[Diversen]\nBedryfsnr=\n"_s).toUtf8());
    ini.close();
    TfrmMainZunoComm &window = Make();
    ASSERT_TRUE(window.Startup());
    TVrgnMut *choice = Choice(window);
    ASSERT_NE(choice, nullptr);
    // Company 7 is refused, and the cursor stays until a known number is entered.
    EXPECT_FALSE(Accepted(choice, 1, u"7"_s));
    ASSERT_TRUE(Accepted(choice, 1, u"1"_s));
    EXPECT_EQ(choice->GetFieldDescription(1), u"Kwekerij De Roos"_s);
    // A blank date is filled in as today, in the ten-position form, with the day's name as its
    // description.
    ASSERT_TRUE(Accepted(choice, 2, QString()));
    const QString today = DateToText(10, QDateToDateTime(ProgramToday()));
    EXPECT_EQ(choice->GetFieldText(2), today);
    EXPECT_EQ(choice->GetFieldDescription(2), LongDayName(ProgramToday().dayOfWeek()));
    // The model does not count as changed here, yet the save below must store the answer. Storing
    // therefore may not depend on this flag.
    EXPECT_FALSE(choice->Model().Modified());
    choice->Save();
    Settle();
    // The save went through without a question the script had no answer for.
    EXPECT_EQ(m_interaction->UnansweredQuestions(), 0);
    EXPECT_EQ(Answers(), QStringList{u"1|"_s + today});
    EXPECT_EQ(window.CompanyNumber(), u"1"_s);
    EXPECT_TRUE(window.windowTitle().startsWith(u"Kwekerij De Roos  -  "_s)) << window.windowTitle().toStdString();
    // Choosing a company does what a start with a known company would: title, timer and mail
    // server now belong to company 1.
    EXPECT_TRUE(window.EDIContrTimer()->isActive());
    EXPECT_TRUE(window.Ims()->Pop().Server().startsWith(u"pop.kwekerij.nl"_s));

    // From the menu: the running company is filled in; a new date is the
    // program's work date and the same record holds it.
    window.ActionNamed(u"&Kies Bedrijf"_s)->trigger();
    choice = Choice(window);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetFieldText(1).trimmed(), u"1"_s);
    ASSERT_TRUE(Accepted(choice, 2, u"1-3-2027"_s));
    EXPECT_EQ(choice->GetFieldDescription(2), u"Maandag"_s);
    choice->Save();
    Settle();
    // The date in the existing record was replaced; a second record would make the list longer.
    EXPECT_EQ(Answers(), QStringList{u"1|01-03-2027"_s});
    EXPECT_EQ(DateTimeToQDate(WorkingDate), QDate(2027, 3, 1));
    // The computer's date is not the program's to change.
    EXPECT_EQ(ProgramToday(), QDate::currentDate());
}

}  // namespace
