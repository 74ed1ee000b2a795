#include "apps/plonixedi/program_settings.h"

#include "platform/ini/ini_file.h"

namespace plonix::edimail {

TProgramSettings ReadProgramSettings(const QString &iniFile)
{
    const plonix::ini::IniFile ini(iniFile);
    TProgramSettings settings;
    const QString plonix = QStringLiteral("PLONIX");
    settings.smtpPort = ini.ReadInteger(plonix, QStringLiteral("SMTPPort"), 25);
    if (settings.smtpPort <= 0 || settings.smtpPort > 65535)
        settings.smtpPort = 25;
    settings.supportServer = ini.ReadString(plonix, QStringLiteral("SMTPServer"), QString()).trimmed();
    settings.supportAddress = ini.ReadString(plonix, QStringLiteral("SupportMailAdres"), QString()).trimmed();
    settings.supportMailDate =
        QDate::fromString(ini.ReadString(plonix, QStringLiteral("SupportMailDatum"), QString()).trimmed(), Qt::ISODate);
    settings.intercept = ini.ReadBool(QStringLiteral("LOG"), QStringLiteral("Intercept"), false);
    return settings;
}

bool WriteSupportMailDate(const QString &iniFile, const QDate &day)
{
    plonix::ini::IniFile ini(iniFile);
    ini.WriteString(QStringLiteral("PLONIX"), QStringLiteral("SupportMailDatum"), day.toString(Qt::ISODate));
    return ini.UpdateFile().IsOk();
}

}  // namespace plonix::edimail
