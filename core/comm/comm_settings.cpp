/*
 * Reads and writes a company's INSTEL record. The work on the table passes through WithRecord,
 * which borrows the caller's table or opens one, looks up the record and hands it to a callback
 * with a found flag. The callback puts its result in captured variables, so these must hold the
 * answer for a missing record beforehand. Field adds decryption of the password fields, IsOn and
 * Port interpret its text, and the named getters only choose a field number. The key file path is
 * shared by reading and saving, so it must be chosen before the first password is handled.
 */
#include "core/comm/comm_settings.h"

#include "core/comm/comm_table_ids.h"
#include "core/security/stored_secret.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"
#include "platform/dbase/dbase_error.h"

#include <QStandardPaths>

#include <cmath>
#include <exception>
#include <functional>

namespace zunocomm {

namespace {

// Empty stands for the default path. The path is asked for at each use, so a change counts from
// the next password on.
QString g_keyFile;

// The company's record under the caller's table or one opened here; `use`
// runs on it only when it was found. Answers whether the table was open.
bool WithRecord(TDbfTb *table, const QString &company, const std::function<void(TDbfTb &, bool)> &use)
{
    int previousIndex = 0;
    bool created = false;
    std::unique_ptr<TDbList> list;
    if (!UseOrOpenTable(nullptr, table, kTableINSTEL, previousIndex, created, list))
        return false;
    // Exceptions thrown inside `use` end here as well and reach no caller. A callback that reports
    // a write must therefore set its flag after the write, as SetField and SaveSettingsRecord do.
    try {
        const QString key = company.trimmed();
        // A blank company number skips the search and counts as not found.
        const QString keys[] = {key};
        // A nearest hit is somebody else's record: only the same number counts.
        const bool found = !key.isEmpty() && table->FindKeyFields(keys, TKeyFields{1, kInstelCompany}) &&
                           table->GetFieldText(kInstelCompany).trimmed() == key;
        // Called for a missing record too, with false, so that SaveSettingsRecord can append one.
        // The reference is good for this call only, because a table opened here is closed again
        // afterwards.
        use(*table, found);
    } catch (const std::exception &) {
        // A damaged or locked record reads as a missing one; the table
        // layer has said why.
        if (!created)
            table->SetIndexNr(previousIndex);
        return false;
    }
    if (!created)
        table->SetIndexNr(previousIndex);
    // True says that the table was open and `use` ended normally, not that the record was found.
    return true;
}

QString Field(TDbfTb *table, const QString &company, int field)
{
    QString text;
    // A table with fewer fields than the number asked for gives a blank text: field 60 of a table
    // of 58 fields is never read.
    WithRecord(table, company, [&](TDbfTb &t, bool found) {
        if (found && field <= t.FieldCount())
            text = t.GetFieldText(field);
    });
    if (IsPasswordField(field) && !text.isEmpty()) {
        try {
            return plonix::security::DecryptStoredSecret(text.trimmed(), SettingsSecretKeyFile());
        } catch (const plonix::security::EStoredSecretError &) {
            // A password that cannot be decrypted reads as blank, so the caller never gets the
            // protected text as if it were the password.
            return QString();
        }
    }
    return text;
}

bool IsOn(TDbfTb *table, const QString &company, int field)
{
    // Only a capital "J" is on; "j", "N" and blank are all off.
    return Field(table, company, field).trimmed() == QLatin1String("J");
}

int Port(TDbfTb *table, const QString &company, int field)
{
    const QString text = Field(table, company, field).trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    // Read as a decimal number and rounded, so "110.00" gives 110, where a plain integer
    // conversion would fail. Text that is no number gives 0, the same as a blank field.
    const double value = text.toDouble(&ok);
    return ok ? int(std::lround(value)) : 0;
}

bool SetField(TDbfTb *table, const QString &company, int field, const QString &text)
{
    bool written = false;
    WithRecord(table, company, [&](TDbfTb &t, bool found) {
        if (!found)
            return;
        t.SetFieldAndPost(field, text);
        // Reached only when the post did not throw; a missing record is not added here and leaves
        // the answer false.
        written = true;
    });
    return written;
}

// "8:30" and " 8:30" give 8.30; nothing else changes the value.
void ReadTime(const QString &text, double &value)
{
    // The colon decides: "17:45" gives 17 + 45 / 100 = 17.45, and a part that is no number counts
    // as 0, so "8:" gives 8.00. Without a colon the caller's value stays.
    const int colon = text.indexOf(QLatin1Char(':'));
    if (text.trimmed().isEmpty() || colon < 0)
        return;
    const int hours = text.left(colon).trimmed().toInt();
    const int minutes = text.mid(colon + 1).trimmed().toInt();
    value = hours + minutes / 100.0;
}

}  // namespace

bool IsPasswordField(int field)
{
    // SaveSettingsRecord names the same three fields in both of its loops, so a further password
    // field has to be added there too, or it would be stored readable.
    return field == kInstelPop3Password || field == kInstelDialUpPassword || field == kInstelIbsPassword;
}

QString SettingsSecretKeyFile()
{
    if (!g_keyFile.isEmpty())
        return g_keyFile;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/plonix/zunocomm.key");
}

void SetSettingsSecretKeyFile(const QString &path)
{
    g_keyFile = path;
}

QString ReadSettingsField(TDbfTb *table, const QString &company, int field)
{
    return Field(table, company, field);
}

// Each of these getters searches the record anew, and without a caller's table also opens INSTEL
// anew; pass an open table when reading several settings. Texts come back untrimmed, except for
// the trimming before a password is decrypted.
QString GetPop3Server(TDbfTb *t, const QString &c) { return Field(t, c, kInstelPop3Server); }
QString GetSmtpServer(TDbfTb *t, const QString &c) { return Field(t, c, kInstelSmtpServer); }
QString GetSenderAddress(TDbfTb *t, const QString &c) { return Field(t, c, kInstelSenderAddress); }
QString GetServiceAddress(TDbfTb *t, const QString &c) { return Field(t, c, kInstelServiceAddress); }
QString GetSoundFile(TDbfTb *t, const QString &c) { return Field(t, c, kInstelSoundFile); }
QString GetPop3User(TDbfTb *t, const QString &c) { return Field(t, c, kInstelPop3User); }
QString GetPop3Password(TDbfTb *t, const QString &c) { return Field(t, c, kInstelPop3Password); }
QString GetReceiveDir(TDbfTb *t, const QString &c) { return Field(t, c, kInstelReceiveDir); }
QString GetSendDir(TDbfTb *t, const QString &c) { return Field(t, c, kInstelSendDir); }
QString GetKeepOnServer(TDbfTb *t, const QString &c) { return Field(t, c, kInstelKeepOnServer); }
QString GetAcceptUnfiltered(TDbfTb *t, const QString &c) { return Field(t, c, kInstelAcceptUnfiltered); }
QString GetLogDir(TDbfTb *t, const QString &c) { return Field(t, c, kInstelLogDir); }
QString GetLogStartUp(TDbfTb *t, const QString &c) { return Field(t, c, kInstelLogStartUp); }
QString GetLogShutDown(TDbfTb *t, const QString &c) { return Field(t, c, kInstelLogShutDown); }
QString GetLogSessionStart(TDbfTb *t, const QString &c) { return Field(t, c, kInstelLogSessionStart); }
QString GetLogReceivedDetail(TDbfTb *t, const QString &c) { return Field(t, c, kInstelLogReceivedDetail); }
QString GetLogSentDetail(TDbfTb *t, const QString &c) { return Field(t, c, kInstelLogSentDetail); }
QString GetLogCounts(TDbfTb *t, const QString &c) { return Field(t, c, kInstelLogCounts); }
QString GetInvalidDir(TDbfTb *t, const QString &c) { return Field(t, c, kInstelInvalidDir); }
QString GetDialUpEntry(TDbfTb *t, const QString &c) { return Field(t, c, kInstelDialUpName); }
int GetPop3Port(TDbfTb *t, const QString &c) { return Port(t, c, kInstelPop3Port); }
int GetSmtpPort(TDbfTb *t, const QString &c) { return Port(t, c, kInstelSmtpPort); }
QString GetProcessingProgram(TDbfTb *t, const QString &c) { return Field(t, c, kInstelProcessingProgram); }
QString GetProcessedDir(TDbfTb *t, const QString &c) { return Field(t, c, kInstelProcessedDir); }
QString GetProcessingParameters(TDbfTb *t, const QString &c) { return Field(t, c, kInstelProcessingParameters); }
QString GetDialUpPassword(TDbfTb *t, const QString &c) { return Field(t, c, kInstelDialUpPassword); }
bool IsIbsRefreshOn(TDbfTb *t, const QString &c) { return IsOn(t, c, kInstelIbsRefresh); }
QString GetLogIbs(TDbfTb *t, const QString &c) { return Field(t, c, kInstelLogIbs); }
QString GetImageProgram(TDbfTb *t, const QString &c) { return Field(t, c, kInstelImageProgram); }
bool IsSmtpPerFile(TDbfTb *t, const QString &c) { return IsOn(t, c, kInstelSmtpPerFile); }
bool IsPauseAfterFile(TDbfTb *t, const QString &c) { return IsOn(t, c, kInstelPauseAfterFile); }

bool SetSmtpPerFile(TDbfTb *t, const QString &c, const QString &text)
{
    return SetField(t, c, kInstelSmtpPerFile, text);
}

bool SetPauseAfterFile(TDbfTb *t, const QString &c, const QString &text)
{
    return SetField(t, c, kInstelPauseAfterFile, text);
}

bool IsAnyLogSwitchOn(TDbfTb *table, const QString &company)
{
    bool on = false;
    WithRecord(table, company, [&](TDbfTb &t, bool found) {
        if (!found)
            return;
        // Relies on fields 13 to 19 being consecutive log switches. This takes in
        // kInstelLogSettings (15), which has no getter of its own, and leaves out kInstelLogIbs
        // (57).
        for (int field = kInstelLogStartUp; field <= kInstelLogCounts; ++field)
            on = on || t.GetFieldText(field).trimmed() == QLatin1String("J");
    });
    return on;
}

bool GetIbsSettings(TDbfTb *table, const QString &company, TIbsSettings &settings)
{
    // Fields 46 to 54 in order: item 0 is the server (46), item 2 the password (48), item 8 the
    // photo folder (54). They stay empty when there is no record.
    QString values[9];
    const bool open = WithRecord(table, company, [&](TDbfTb &t, bool found) {
        if (!found)
            return;
        for (int i = 0; i < 9; ++i)
            values[i] = t.GetFieldText(kInstelIbsServer + i);
    });
    // The loop above reads the record directly and not through Field, so the password is still
    // protected here and is decrypted separately.
    QString password = values[2].trimmed();
    if (!password.isEmpty()) {
        try {
            password = plonix::security::DecryptStoredSecret(password, SettingsSecretKeyFile());
        } catch (const plonix::security::EStoredSecretError &) {
            password.clear();
        }
    }
    // Only leading blanks go: "   21" becomes "21".
    QString port = values[3];
    while (port.startsWith(QLatin1Char(' ')))
        port.remove(0, 1);
    // Filled by position: the order must match the members of TIbsSettings. All are texts, so a
    // swapped pair would still compile. Earlier contents are replaced even when no record was
    // found.
    settings = {values[0], values[1], password, port, values[4], values[5], values[6], values[7], values[8]};
    return open;
}

bool SaveSettingsRecord(TDbfTb *table, const QString &company, const QStringList &values)
{
    // A blank number would come back from WithRecord as not found, and the code below would then
    // append a record without a company.
    if (company.trimmed().isEmpty())
        return false;
    // Protect first: nothing is written when the key cannot be used, so a
    // password never lands in the table readable.
    QStringList stored = values;
    // Makes every index up to 59 valid. Items the caller left out are written as blanks, not kept:
    // with 40 values, fields 41 to 60 are emptied.
    while (stored.size() < kInstelFieldCount)
        stored.append(QString());
    // The company argument wins over whatever the list holds for field 25, so the record stays
    // under the key it is searched by.
    stored[kInstelCompany - 1] = company;
    try {
        for (int field : {int(kInstelPop3Password), int(kInstelDialUpPassword), int(kInstelIbsPassword)}) {
            // A record window hands its fields padded to their width; the
            // blanks are no part of the password, and protected they would
            // no longer fit the field.
            QString plain = stored[field - 1];
            while (plain.endsWith(QLatin1Char(' ')))
                plain.chop(1);
            stored[field - 1] = plain;
            // An already protected value is kept as it is; encrypting it again would make the next
            // read return the protected text instead of the password.
            if (!plain.isEmpty() && !plonix::security::IsProtectedSecret(plain))
                stored[field - 1] = plonix::security::EncryptStoredSecret(plain, SettingsSecretKeyFile());
        }
    } catch (const plonix::security::EStoredSecretError &) {
        return false;
    }
    bool written = false;
    WithRecord(table, company, [&](TDbfTb &t, bool found) {
        // A protected password cut to the field could never be read back:
        // such a record is not written at all.
        for (int field : {int(kInstelPop3Password), int(kInstelDialUpPassword), int(kInstelIbsPassword)}) {
            if (field <= t.FieldCount() && stored[field - 1].size() > t.FieldWidth(field))
                return;
        }
        if (found)
            t.EditWithRetry(5000);
        else
            t.Append();
        // A table with fewer fields takes only the values it has room for; fields beyond 60 are
        // not touched.
        const int count = std::min<int>(t.FieldCount(), kInstelFieldCount);
        for (int field = 1; field <= count; ++field)
            t.SetFieldText(field, stored[field - 1]);
        t.Post();
        written = true;
    });
    return written;
}

TConnectionSchedule &ProgramSchedule()
{
    // Made at the first call and kept until the program ends, so all callers share and change the
    // same object.
    static TConnectionSchedule schedule;
    return schedule;
}

bool LoadConnectionSchedule(TDbfTb *table, const QString &company, TConnectionSchedule &schedule,
                            const QTime &now)
{
    bool found = false;
    WithRecord(table, company, [&](TDbfTb &t, bool present) {
        if (!present)
            return;
        found = true;
        // Sunday is the last day field (41) but index 0 of the array. Monday (35) goes to index 1,
        // and Saturday, 35 + 6 - 1 = 40, to index 6.
        schedule.dialDays[0] = t.GetFieldText(kInstelDialSunday).trimmed() == QLatin1String("J");
        for (int day = 1; day <= 6; ++day)
            schedule.dialDays[std::size_t(day)] =
                t.GetFieldText(kInstelDialMonday + day - 1).trimmed() == QLatin1String("J");
        // The row number is the index into schedule.bands: receiving first, then sending.
        const int fields[2][3] = {{kInstelReceiveFrom, kInstelReceiveUntil, kInstelReceiveInterval},
                                  {kInstelSendFrom, kInstelSendUntil, kInstelSendInterval}};
        for (int b = 0; b < 2; ++b) {
            TScheduleBand &band = schedule.bands[std::size_t(b)];
            ReadTime(t.GetFieldText(fields[b][0]), band.from);
            ReadTime(t.GetFieldText(fields[b][1]), band.until);
            const QString interval = t.GetFieldText(fields[b][2]).trimmed();
            const double minutes = interval.isEmpty() ? 0 : interval.toDouble();
            // An interval of "15" gives 15 * 0.01 = 0.15 here and 15 * 60 = 900 seconds below. A
            // blank one leaves band.interval as it was and sets the seconds to 0.
            if (!interval.isEmpty())
                band.interval = minutes * 0.01;
            band.resetSeconds = int(std::lround(minutes * 60));
            band.countdown = band.resetSeconds;
        }
    });
    // 14:05 becomes 14.05. Times before 0:10 are raised to 0.10, so 0:03 is stored as 0.10 and not
    // 0.03.
    const double check = now.hour() + now.minute() / 100.0;
    schedule.lastCheck = check < 0.10 ? 0.10 : check;
    return found;
}

}  // namespace zunocomm
