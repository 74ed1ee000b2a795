#include "apps/drevon/drevon_client.h"

#include <utility>

namespace drevon {

TRunFlags ReadRunFlags(const QStringList &arguments)
{
    TRunFlags flags;
    for (const QString &argument : arguments) {
        const QString upper = argument.toUpper();
        flags.runMode = flags.runMode || upper.contains(QLatin1String("RUN"));
        flags.showMode = flags.showMode || upper.contains(QLatin1String("SHOW"));
    }
    return flags;
}

QString MissingSettingsText() { return QStringLiteral("Geen of niet alle gegevens zijn in de ini-file aangetroffen."); }

QString MissingSettingsText(const QString &file, const QStringList &keys)
{
    return MissingSettingsText() + QStringLiteral("\nBestand: %1, sectie [Drevon_FH]").arg(file)
        + QStringLiteral("\nOntbrekende sleutels: %1").arg(keys.join(QStringLiteral(", ")))
        + QStringLiteral("\nDe ontbrekende sleutels zijn met een standaardwaarde in het bestand gezet; vul ze in en "
                         "start Drevon opnieuw.");
}

TDrevonClient::TDrevonClient(QString settingsFile) : m_settingsFile(std::move(settingsFile)) { }

bool TDrevonClient::Initialise(QString &error)
{
    if (!LoadSettings(m_settingsFile, m_settings)) {
        error = IniAccessError();
        return false;
    }
    if (!m_settings.Complete()) {
        error = MissingSettingsText(m_settingsFile, m_settings.MissingKeys());
        m_settings.FillDefaults();
        if (!Save()) {
            error += QLatin1Char('\n') + IniAccessError();
        }
        return false;
    }
    Log(QStringLiteral("Opstarten briefnummer programma."));
    return true;
}

bool TDrevonClient::Save() { return SaveSettings(m_settingsFile, m_settings); }

void TDrevonClient::Log(const QString &text) { WriteLogLine(m_settings.logfile, text); }

TFetchResult TDrevonClient::Fetch(int timeoutSeconds)
{
    TFetchResult result;
    if (m_settings.inbellen) {
        // No modem connections on this system: the call goes over the
        // network connection there is.
        result.dialUpLines.append(QStringLiteral("Inbellen met modem is op dit systeem niet beschikbaar."));
    }
    TNumberRequest request;
    request.location = m_settings.urlWebservice;
    request.port = m_settings.port;
    request.service = m_settings.service;
    request.certificateFile = m_settings.certificaat;
    request.test = m_settings.test;
    request.kweker = m_settings.kweker;
    request.softwarecode = m_settings.softwareleverancier;
    request.toegangscode = m_settings.wachtwoord;
    request.timeoutSeconds = timeoutSeconds;
    const TNumberResponse response = CallNumberService(request);
    result.error = response.error;
    if (!response.body.isEmpty()) {
        const TParsedResponse parsed = ParseNumberResponse(ResponseLines(response.body));
        result.responseLines = parsed.lines;
        for (const QString &line : parsed.logLines) {
            Log(line);
        }
        if (parsed.append && parsed.lines.isEmpty()) {
            // An answer without any number block (a web page where the
            // service should be) gives nothing to import: a failure, with
            // its reason in the log for the main program's message.
            result.error = NoSeriesText(response.body);
            Log(QStringLiteral("FOUT: ") + result.error);
        } else if (parsed.append) {
            result.appended = AppendToDoelfile(m_settings.doelfile, parsed.lines);
            if (!result.appended) {
                result.error = QStringLiteral("Het bestand %1 kon niet worden bijgewerkt.").arg(m_settings.doelfile);
                Log(QStringLiteral("FOUT: ") + result.error);
            }
        }
    } else if (!result.error.isEmpty()) {
        // A call that got no answer at all leaves a trace in the log, also in
        // a run without a window, with the transport's error number.
        Log(QStringLiteral("FOUT: ") + result.error
            + (response.cause.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(response.cause)));
    }
    return result;
}

} // namespace drevon
