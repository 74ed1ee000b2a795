/*
 * Reads and writes the program-wide values in the INI file, and writes plain text files.
 * ReadMainIniSettings fills a TMainIniSettings, falling back to a default per key, and the write
 * functions put back the whole set or just the keys they own. Each INI writer takes the same
 * process-wide lock before it opens the file and holds it through UpdateFile, so two threads
 * cannot interleave their changes. SaveLinesToFile stands apart: it takes no lock and replaces its
 * target in one step.
 */
#include "apps/plonixedi/main_settings.h"

#include "apps/plonixedi/program_settings.h"
#include "platform/ini/ini_file.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

namespace plonix::edimail {

namespace {

const QString kMsg = QStringLiteral("MSG");
const QString kLog = QStringLiteral("LOG");
const QString kBeeldbank = QStringLiteral("BEELDBANK");
const QString kPlonix = QStringLiteral("PLONIX");

QMutex &IniWriteLock()
{
    // Made at the first call, which C++ guarantees to be thread-safe, so the order in which static
    // objects are set up does not matter.
    static QMutex lock;
    return lock;
}

}  // namespace

TMainIniSettings ReadMainIniSettings(const QString &iniFile)
{
    TMainIniSettings settings;
    if (iniFile.isEmpty() || !QFileInfo::exists(iniFile))
        return settings;
    const plonix::ini::IniFile ini(iniFile);
    settings.totalIn = ini.ReadInteger(kMsg, QStringLiteral("TotalIn"), 0);
    settings.totalOut = ini.ReadInteger(kMsg, QStringLiteral("TotalOut"), 0);
    settings.intercept = ini.ReadBool(kLog, QStringLiteral("Intercept"), false);
    settings.beeldbankClient = ini.ReadString(kBeeldbank, QStringLiteral("BeeldbankClient"), QString());
    // A value of 5000 becomes 30000, a missing key gives 120000, and 45000 stays as it is.
    settings.beeldbankTimeOut = qMax(30000, ini.ReadInteger(kBeeldbank, QStringLiteral("BeeldbankTimeOut"), 120000));
    settings.smtpServer = ini.ReadString(kPlonix, QStringLiteral("SMTPServer"), QString());
    settings.supportMailAdres = ini.ReadString(kPlonix, QStringLiteral("SupportMailAdres"), QString());
    settings.smtpPort = ini.ReadInteger(kPlonix, QStringLiteral("SMTPPort"), 25);
    return settings;
}

bool WriteMainIniSettings(const QString &iniFile, const TMainIniSettings &settings)
{
    // No file means nothing to keep, which counts as success; false is left for a write that
    // failed.
    if (iniFile.isEmpty() || !QFileInfo::exists(iniFile))
        return true;
    QMutexLocker lock(&IniWriteLock());
    plonix::ini::IniFile ini(iniFile);
    ini.WriteInteger(kMsg, QStringLiteral("TotalIn"), settings.totalIn);
    ini.WriteInteger(kMsg, QStringLiteral("TotalOut"), settings.totalOut);
    ini.WriteBool(kLog, QStringLiteral("Intercept"), settings.intercept);
    ini.WriteString(kBeeldbank, QStringLiteral("BeeldbankClient"), settings.beeldbankClient);
    ini.WriteInteger(kBeeldbank, QStringLiteral("BeeldbankTimeOut"), settings.beeldbankTimeOut);
    ini.WriteString(kPlonix, QStringLiteral("SMTPServer"), settings.smtpServer);
    ini.WriteString(kPlonix, QStringLiteral("SupportMailAdres"), settings.supportMailAdres);
    return ini.UpdateFile().IsOk();
}

bool WriteTotals(const QString &iniFile, int totalIn, int totalOut)
{
    if (iniFile.isEmpty() || !QFileInfo::exists(iniFile))
        return true;
    // Writes just the two totals, so a cycle does not put back older values of the other settings.
    QMutexLocker lock(&IniWriteLock());
    plonix::ini::IniFile ini(iniFile);
    ini.WriteInteger(kMsg, QStringLiteral("TotalIn"), totalIn);
    ini.WriteInteger(kMsg, QStringLiteral("TotalOut"), totalOut);
    return ini.UpdateFile().IsOk();
}

// The send step's one writer of SupportMailDatum (program_settings.h).
bool WriteSupportMailDate(const QString &iniFile, const QDate &day)
{
    QMutexLocker lock(&IniWriteLock());
    plonix::ini::IniFile ini(iniFile);
    ini.WriteString(kPlonix, QStringLiteral("SupportMailDatum"), day.toString(QStringLiteral("dd-MM-yyyy")));
    return ini.UpdateFile().IsOk();
}

bool SaveLinesToFile(const QStringList &lines, const QString &fileName, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target at commit. Any failure before
    // that leaves an existing file as it was.
    QSaveFile file(fileName);
    QByteArray bytes;
    // The last line gets its CR LF too, and an empty list gives an empty file.
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // The caller may pass null when it does not need the reason.
        if (error)
            *error = QStringLiteral("%1 kan niet geschreven worden: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

}  // namespace plonix::edimail
