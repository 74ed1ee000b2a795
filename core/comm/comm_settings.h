#pragma once

// ZunoComm's communication settings: the table INSTEL, one record per
// company keyed by field 25, read through named accessors.
//
// Every accessor takes the caller's open INSTEL table or none (then it opens
// the table itself and closes it again; an open table gets its index back)
// and the company number. A company without a record, or a table that cannot
// be opened, reads as all fields blank: texts empty, switches false, ports 0.
//
// The passwords (fields 8, 34 and 48) are kept protected at rest under the
// key file of SettingsSecretKeyFile(); a password an older table holds in
// plain text is still read, and SaveSettingsRecord stores it protected. The
// accessors give the password in clear to their callers, which hand it to
// the mail, dial-up and FTP components only: never to a log or a message.
//
// Window thread only, as the table layer.

#include "core/lists.h"

#include <QString>
#include <QTime>

#include <array>

class TDbfTb;

namespace zunocomm {

// The field numbers of INSTEL that the program uses by name.
enum InstelField {
    kInstelDialUpEntryNr = 1,
    kInstelPop3Server = 2,
    kInstelSmtpServer = 3,
    kInstelSenderAddress = 4,
    kInstelServiceAddress = 5,
    kInstelSoundFile = 6,
    kInstelPop3User = 7,
    kInstelPop3Password = 8,
    kInstelReceiveDir = 9,
    kInstelSendDir = 10,
    kInstelKeepOnServer = 11,
    kInstelLogDir = 12,
    kInstelLogStartUp = 13,
    kInstelLogShutDown = 14,
    kInstelLogSettings = 15,
    kInstelLogSessionStart = 16,
    kInstelLogReceivedDetail = 17,
    kInstelLogSentDetail = 18,
    kInstelLogCounts = 19,
    kInstelInvalidDir = 20,
    kInstelReceiveFrom = 21,
    kInstelReceiveUntil = 22,
    kInstelReceiveInterval = 23,
    kInstelCompany = 25,
    kInstelDialUpName = 28,
    kInstelPop3Port = 29,
    kInstelSmtpPort = 30,
    kInstelProcessingProgram = 31,
    kInstelProcessedDir = 32,
    kInstelProcessingParameters = 33,
    kInstelDialUpPassword = 34,
    kInstelDialMonday = 35,
    kInstelDialSunday = 41,
    kInstelSendFrom = 42,
    kInstelSendUntil = 43,
    kInstelSendInterval = 44,
    kInstelAcceptUnfiltered = 45,
    kInstelIbsServer = 46,
    kInstelIbsPassword = 48,
    kInstelIbsPhotoDir = 54,
    kInstelIbsRefresh = 55,
    kInstelLogIbs = 57,
    kInstelImageProgram = 58,
    kInstelSmtpPerFile = 59,
    kInstelPauseAfterFile = 60,
    kInstelFieldCount = 60,
};

// True for the fields kept protected at rest (8, 34, 48).
bool IsPasswordField(int field);

// The key file of the protected passwords: "zunocomm.key" in the user's
// configuration folder, unless SetSettingsSecretKeyFile chose another (tests).
QString SettingsSecretKeyFile();
void SetSettingsSecretKeyFile(const QString &path);

// One field of the company's record as text; passwords in clear.
QString ReadSettingsField(TDbfTb *table, const QString &company, int field);

QString GetPop3Server(TDbfTb *table, const QString &company);
QString GetSmtpServer(TDbfTb *table, const QString &company);
QString GetSenderAddress(TDbfTb *table, const QString &company);
QString GetServiceAddress(TDbfTb *table, const QString &company);
QString GetSoundFile(TDbfTb *table, const QString &company);
QString GetPop3User(TDbfTb *table, const QString &company);
QString GetPop3Password(TDbfTb *table, const QString &company);
QString GetReceiveDir(TDbfTb *table, const QString &company);
QString GetSendDir(TDbfTb *table, const QString &company);
QString GetKeepOnServer(TDbfTb *table, const QString &company);
QString GetAcceptUnfiltered(TDbfTb *table, const QString &company);
QString GetLogDir(TDbfTb *table, const QString &company);
bool IsAnyLogSwitchOn(TDbfTb *table, const QString &company);
QString GetLogStartUp(TDbfTb *table, const QString &company);
QString GetLogShutDown(TDbfTb *table, const QString &company);
QString GetLogSessionStart(TDbfTb *table, const QString &company);
QString GetLogReceivedDetail(TDbfTb *table, const QString &company);
QString GetLogSentDetail(TDbfTb *table, const QString &company);
QString GetLogCounts(TDbfTb *table, const QString &company);
QString GetInvalidDir(TDbfTb *table, const QString &company);
QString GetDialUpEntry(TDbfTb *table, const QString &company);
int GetPop3Port(TDbfTb *table, const QString &company);
int GetSmtpPort(TDbfTb *table, const QString &company);
QString GetProcessingProgram(TDbfTb *table, const QString &company);
QString GetProcessedDir(TDbfTb *table, const QString &company);
QString GetProcessingParameters(TDbfTb *table, const QString &company);
QString GetDialUpPassword(TDbfTb *table, const QString &company);
bool IsIbsRefreshOn(TDbfTb *table, const QString &company);
QString GetLogIbs(TDbfTb *table, const QString &company);
QString GetImageProgram(TDbfTb *table, const QString &company);
bool IsSmtpPerFile(TDbfTb *table, const QString &company);
bool IsPauseAfterFile(TDbfTb *table, const QString &company);
// Write the text into field 59 / 60 of the company's record; false when the
// record is missing or the write failed.
bool SetSmtpPerFile(TDbfTb *table, const QString &company, const QString &text);
bool SetPauseAfterFile(TDbfTb *table, const QString &company, const QString &text);

// The web-shop settings, fields 46 to 54.
struct TIbsSettings {
    QString ftpServer, ftpUser, ftpPassword, ftpPort, remoteName, remotePhotoDir, refreshAddress, exportFile,
        photoDir;
};
// The web-shop settings of the company's record (each company its own
// exchange: another company's FTP account must never be used). True when
// the table could be opened.
bool GetIbsSettings(TDbfTb *table, const QString &company, TIbsSettings &settings);

// Stores the 60 values (item N-1 = field N) as the company's record, adding
// it when missing; the passwords go in protected, without trailing blanks.
// False when the table cannot be opened or written, or when a protected
// password would not fit its field (then nothing is written).
bool SaveSettingsRecord(TDbfTb *table, const QString &company, const QStringList &values);

// The program-wide schedule of the automatic connections.
struct TScheduleBand {
    double from = 0;      // hours + minutes / 100
    double until = 0;
    double interval = 0;  // minutes * 0.01
    int resetSeconds = 0;
    int countdown = 0;
};

struct TConnectionSchedule {
    std::array<bool, 7> dialDays{};  // Sunday first
    std::array<TScheduleBand, 2> bands{};  // 0 receiving, 1 sending
    double lastCheck = 999.99;
};

// The one schedule of the program.
TConnectionSchedule &ProgramSchedule();

// Fills `schedule` from the company's record; `now` is the moment of loading
// (the clock is the caller's). False when the record or the table is
// missing; the time of the last check is stored in every case.
bool LoadConnectionSchedule(TDbfTb *table, const QString &company, TConnectionSchedule &schedule,
                            const QTime &now);

}  // namespace zunocomm
