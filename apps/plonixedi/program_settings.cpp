/*
 * Turns the INI file into one TProgramSettings and puts a usable value where the port or the date
 * text holds none. SupportMailDateOf reads the date; the wording of the TLS setting is left to the
 * TLS policy's own parser.
 */
#include "apps/plonixedi/program_settings.h"

#include "platform/ini/ini_file.h"

namespace plonix::edimail {

TProgramSettings ReadProgramSettings(const QString &iniFile)
{
    const plonix::ini::IniFile ini(iniFile);
    TProgramSettings settings;
    const QString plonix = QStringLiteral("PLONIX");
    settings.smtpPort = ini.ReadInteger(plonix, QStringLiteral("SMTPPort"), 25);
    // A number that is no TCP port falls back to the default: 0 and 70000 both give 25.
    if (settings.smtpPort <= 0 || settings.smtpPort > 65535)
        settings.smtpPort = 25;
    settings.supportServer = ini.ReadString(plonix, QStringLiteral("SMTPServer"), QString()).trimmed();
    settings.supportAddress = ini.ReadString(plonix, QStringLiteral("SupportMailAdres"), QString()).trimmed();
    settings.supportMailDate = SupportMailDateOf(ini.ReadString(plonix, QStringLiteral("SupportMailDatum"), QString()));
    settings.intercept = ini.ReadBool(QStringLiteral("LOG"), QStringLiteral("Intercept"), false);
    settings.tls = plonix::tls::TlsRequirementFromSetting(
        ini.ReadString(plonix, QString::fromLatin1(plonix::tls::kTlsSettingKey), QString()));
    return settings;
}

QDate SupportMailDateOf(const QString &value)
{
    const QString day = value.trimmed();
    // "05-03-2024" is read here; "2024-03-05" comes out invalid and goes to the ISO attempt.
    QDate date = QDate::fromString(day, QStringLiteral("dd-MM-yyyy"));
    // Earlier builds wrote yyyy-MM-dd.
    if (!date.isValid())
        date = QDate::fromString(day, Qt::ISODate);
    return date.isValid() ? date : QDate(2000, 1, 1);
}

}  // namespace plonix::edimail
