/*
 * Carries the client's settings between an ini file and a TDrevonSettings, and judges whether the
 * required ones are filled. Loading accepts empty values, so a caller asks Complete afterwards
 * and, when that fails, takes MissingKeys before FillDefaults, which leaves nothing to report.
 * Saving insists that the two numbers are integers and sets the file's permissions to its owner
 * alone.
 */
#include "apps/drevon/drevon_settings.h"

#include "platform/ini/ini_file.h"
#include "platform/os/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace drevon {

namespace {

const QString kSection = QStringLiteral("Drevon_FH");
const QString kEmpty = QStringLiteral("<leeg>");

// The whole trimmed text must be a number: " 12 " gives 12, while "12a" and an empty text give
// false and leave 0 in value.
bool ToInteger(const QString &text, int &value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

bool TDrevonSettings::Complete() const { return MissingKeys().isEmpty(); }

QStringList TDrevonSettings::MissingKeys() const
{
    const std::pair<const QString *, const char *> required[] = { { &kweker, "Kweker" }, { &aantal, "Aantal" },
        { &softwareleverancier, "Softwareleverancier" }, { &wachtwoord, "Wachtwoord" }, { &doelfile, "Doelfile" },
        { &logfile, "Logfile" } };
    QStringList keys;
    for (const auto &[value, key] : required) {
        // Only an empty text is missing. The defaults of FillDefaults count as filled, so a start
        // after they were saved passes this check.
        if (value->isEmpty()) {
            keys.append(QString::fromLatin1(key));
        }
    }
    return keys;
}

void TDrevonSettings::FillDefaults()
{
    // The default is an integer as text, because SaveSettings refuses anything else here.
    if (kweker.isEmpty()) {
        kweker = QStringLiteral("0");
    }
    if (aantal.isEmpty()) {
        aantal = QStringLiteral("100");
    }
    for (QString *value : { &softwareleverancier, &wachtwoord, &doelfile, &logfile }) {
        if (value->isEmpty()) {
            *value = kEmpty;
        }
    }
    // Set whatever the file said, so that a start on placeholder values asks for the test
    // operation.
    test = true;
}

QString IniAccessError() { return QStringLiteral("Fout opgetreden bij het benaderen van het ini bestand."); }

QString SettingsFileIn(const QString &folder)
{
    return plonix::os::ResolvePath(QDir(folder).filePath(QStringLiteral("Drevon.ini")));
}

bool LoadSettings(const QString &file, TDrevonSettings &settings)
{
    plonix::ini::IniFile ini(file);
    if (!ini.LoadStatus().IsOk()) {
        return false;
    }
    // The empty default makes an absent key look the same as a blank one, which is what
    // MissingKeys tests.
    const auto read = [&](const char *key) { return ini.ReadString(kSection, QString::fromLatin1(key), QString()); };
    settings.kweker = read("Kweker");
    settings.aantal = read("Aantal");
    settings.softwareleverancier = read("Softwareleverancier");
    settings.wachtwoord = read("Wachtwoord");
    settings.doelfile = read("Doelfile");
    settings.logfile = read("Logfile");
    // Any other value, also an absent key, leaves test off.
    settings.test = read("Gebruik").compare(QLatin1String("TEST"), Qt::CaseInsensitive) == 0;
    settings.inbellen = read("Inbellen").compare(QLatin1String("JA"), Qt::CaseInsensitive) == 0;
    settings.rasEntry = read("Rasentry");
    settings.rasUsername = read("Rasusername");
    settings.rasPassword = read("Raspassword");
    // Trimmed, so that a value of blanks alone is empty and CallNumberService falls back to its
    // default location.
    settings.urlWebservice = read("URLWebservice").trimmed();
    settings.port = read("Port").trimmed();
    settings.service = read("Service").trimmed();
    settings.certificaat = read("Certificaat").trimmed();
    return true;
}

bool SaveSettings(const QString &file, const TDrevonSettings &settings)
{
    int kweker = 0;
    int aantal = 0;
    // Checked before the file is touched, so a wrong number leaves the old file whole.
    if (!ToInteger(settings.kweker, kweker) || !ToInteger(settings.aantal, aantal)) {
        return false;
    }
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // A new file is made empty first, so that its permissions are narrowed before the passwords go
    // into it.
    if (!QFileInfo::exists(file)) {
        QFile create(file);
        if (!create.open(QIODevice::WriteOnly)) {
            return false;
        }
    }
    QFile::setPermissions(file, ownerOnly);
    plonix::ini::IniFile ini(file);
    if (!ini.LoadStatus().IsOk()) {
        return false;
    }
    ini.WriteInteger(kSection, QStringLiteral("Kweker"), kweker);
    ini.WriteInteger(kSection, QStringLiteral("Aantal"), aantal);
    ini.WriteString(kSection, QStringLiteral("Softwareleverancier"), settings.softwareleverancier);
    ini.WriteString(kSection, QStringLiteral("Wachtwoord"), settings.wachtwoord);
    ini.WriteString(kSection, QStringLiteral("Doelfile"), settings.doelfile);
    ini.WriteString(kSection, QStringLiteral("Logfile"), settings.logfile);
    ini.WriteString(kSection, QStringLiteral("Gebruik"), settings.test ? QStringLiteral("TEST") : QStringLiteral("LIVE"));
    ini.WriteString(kSection, QStringLiteral("Inbellen"), settings.inbellen ? QStringLiteral("JA") : QStringLiteral("NEE"));
    ini.WriteString(kSection, QStringLiteral("Rasentry"), settings.rasEntry);
    ini.WriteString(kSection, QStringLiteral("Rasusername"), settings.rasUsername);
    ini.WriteString(kSection, QStringLiteral("Raspassword"), settings.rasPassword);
    ini.WriteString(kSection, QStringLiteral("Port"), settings.port);
    ini.WriteString(kSection, QStringLiteral("Service"), settings.service);
    const bool ok = ini.UpdateFile().IsOk();
    // Repeated in case the update put a new file in place of the old one.
    QFile::setPermissions(file, ownerOnly);
    return ok;
}

} // namespace drevon
