/*
 * Turns the pending alerts of the message traffic into a started notifier program and an SMS,
 * which goes out as one web request. RaiseAlerts asks CreateSmsSender for the sender of the
 * configured provider, hands it the message text and calls Send. Send lets GetUrl put the address
 * together from the sender's virtual address and key functions, checks whether the password may
 * travel that way, and only then starts libcurl. A sender keeps the address, answer and error text
 * of its last request, so SetMessage has to come before Send and ErrorText is read after it.
 */
#include "edi/cycle/sms_alerts.h"

#include "core/app_services.h"
#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/settings_file.h"
#include "edi/code_page.h"
#include "edi/cycle/cycle_support.h"
#include "edi/message_processor.h"
#include "masters/company.h"
#include "masters/system_settings.h"
#include "platform/ini/ini_file.h"
#include "platform/tls/tls_policy.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include <exception>

namespace {

constexpr qsizetype kMaxReply = 1024;
constexpr int kDefaultTimeoutSeconds = 20;
const char *const kSmsSection = "SMS";

int SmsTimeoutSeconds()
{
    const plonix::ini::IniFile ini(SettingsFilePath());
    const int seconds = ini.ReadInteger(QString::fromLatin1(kSmsSection), QStringLiteral("SMSTimeOut"), kDefaultTimeoutSeconds);
    // Zero or a negative setting also gives 20 seconds: libcurl reads a timeout of 0 as no limit,
    // and the pass would wait for as long as the gateway stays silent.
    return seconds > 0 ? seconds : kDefaultTimeoutSeconds;
}

// libcurl calls this for each block of the answer, possibly several times per request. It keeps
// what still fits: with 1,000 bytes stored, a block of 100 adds 24 and later blocks add nothing.
size_t CollectReply(char *data, size_t size, size_t count, void *target)
{
    auto *reply = static_cast<QByteArray *>(target);
    const size_t bytes = size * count;
    const qsizetype room = kMaxReply - reply->size();
    if (room > 0) {
        reply->append(data, qMin<qsizetype>(room, qsizetype(bytes)));
    }
    // The full block size is returned even when part of it was dropped; a smaller count makes
    // libcurl break off the transfer with a write error.
    return bytes;
}

// Standard exceptions stop here, so that a log that cannot be written does not end the alert step
// before the pending alert is cleared.
void WriteProgramLog(const QString &text)
{
    try {
        WriteLogLine(text);
    } catch (const std::exception &) {
        // The message log has the line too.
    }
}

void AddToMessageLog(const QString &text)
{
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(text);
    } else {
        WriteProgramLog(text);
    }
}

}  // namespace

// Works on the Windows-1252 bytes, not on the characters of the QString: é is the byte E9 and
// becomes "%E9", where UTF-8 would give two escapes. A plus sign in the text becomes "%2B", so it
// cannot be read back as a blank.
QString SmsFormEncode(const QString &text)
{
    static const QByteArray kKept = QByteArrayLiteral("!$'()*-.@_");
    QString encoded;
    for (const char c : TextToAnsi(text)) {
        // char can be signed; without the cast the byte of é would be a negative number, and its
        // hexadecimal form would not be two digits.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            kKept.contains(c)) {
            encoded += QLatin1Char(c);
        } else if (byte == ' ') {
            encoded += QLatin1Char('+');
        } else {
            encoded += QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return encoded;
}

void TSendSMS::SetMessage(const QString &text)
{
    m_message = SmsFormEncode(text);
}

QString TSendSMS::EncodedUserName() const { return SmsFormEncode(UserName); }
QString TSendSMS::EncodedPassword() const { return SmsFormEncode(Password); }
QString TSendSMS::EncodedOriginator() const { return SmsFormEncode(Originator); }
QString TSendSMS::EncodedRecipients() const { return SmsFormEncode(Recipients); }

// The keys bring their own "=", and the value must already be encoded. A skipped parameter leaves
// m_firstParameter as it is, so the next real one still goes without "&".
void TSendSMS::AddParam(const QString &key, const QString &value)
{
    if (key.isEmpty() || value.isEmpty()) {
        return;
    }
    if (!m_firstParameter) {
        m_url += QLatin1Char('&');
    }
    m_firstParameter = false;
    m_url += key + value;
}

// Starts the address and m_firstParameter afresh, so a repeated call does not add the parameters
// twice. A sender with empty keys, such as the template one, gets nothing from the AddParam calls:
// its address is what BaseUrl returned.
void TSendSMS::BuildUrl()
{
    m_url = Secure ? SecureBaseUrl() : BaseUrl();
    m_firstParameter = true;
    AddParam(UserNameKey(), EncodedUserName());
    AddParam(PasswordKey(), EncodedPassword());
    AddParam(OriginatorKey(), EncodedOriginator());
    AddParam(RecipientsKey(), EncodedRecipients());
    AddParam(MessageKey(), m_message);
    // Added outside AddParam, so an override brings its own "&" and encodes its own values.
    m_url += ExtraParameters();
}

QString TSendSMS::GetUrl()
{
    BuildUrl();
    return m_url;
}

// Blocks until the gateway has answered or the timeout has passed. Each return of false leaves a
// text in m_error, and the answer stays in m_reply even when its status counts as a failure.
bool TSendSMS::Send()
{
    m_reply.clear();
    m_error.clear();
    const QString address = GetUrl();
    const QByteArray url = address.toUtf8();
    // The password goes over http:// only where the settings allow it.
    const bool passwordSent = !Password.isEmpty() && address.contains(EncodedPassword());
    // passwordSent is judged on the finished address, so a template that leaves the password out
    // may go over http. The test for an empty password is needed because every text contains the
    // empty text.
    if (passwordSent && !address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        const plonix::ini::IniFile ini(SettingsFilePath());
        const auto requirement = plonix::tls::TlsRequirementFromSetting(
            ini.ReadString(QString::fromLatin1(kSmsSection), QString::fromLatin1(plonix::tls::kTlsSettingKey), QString()));
        if (plonix::tls::TlsRequired(requirement, true)) {
            m_error = QStringLiteral("de SMS-dienst wordt niet via https aangesproken; het wachtwoord zou dan "
                                     "onversleuteld over het netwerk gaan. Er is niets verstuurd. Alleen met %1 "
                                     "wordt het toch verstuurd.")
                          .arg(plonix::tls::TlsSettingPlace(QString::fromLatin1(kSmsSection),
                                                            QFileInfo(SettingsFilePath()).fileName()));
            return false;
        }
    }
    CURL *curl = curl_easy_init();
    if (curl == nullptr) {
        m_error = QStringLiteral("geen verbinding mogelijk");
        return false;
    }
    // libcurl holds plain pointers to reply and errorBuffer, so both must live until
    // curl_easy_cleanup.
    QByteArray reply;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "PlonixKweker");
    // The request comes from settings: only the web, never a local file.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed, so the password is not carried on to another address; its 3xx
    // status counts as a failure below.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    const QByteArray trusted = QFile::encodeName(plonix::tls::TrustedCertificatesFile());
    curl_easy_setopt(curl, CURLOPT_CAINFO, trusted.constData());
    // Keeps libcurl from using signals for its timeouts, which could disturb other threads of the
    // program.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The option is read as a long from variable arguments, so the int has to be converted here.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(SmsTimeoutSeconds()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    m_reply = QString::fromUtf8(reply);
    if (code != CURLE_OK) {
        const QString detail = QString::fromUtf8(errorBuffer).trimmed();
        m_error = detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail;
        // libcurl's message may quote the address, which holds the password.
        if (m_error.contains(QLatin1Char('?'))) {
            m_error = QString::fromUtf8(curl_easy_strerror(code));
        }
        return false;
    }
    // libcurl reports success for a completed answer whatever its status, 404 and 500 included, so
    // the status is judged separately.
    if (status < 200 || status > 299) {
        m_error = QStringLiteral("de SMS-dienst antwoordde met status %1").arg(status);
        return false;
    }
    return true;
}

// `secure` can only raise the request to https; with false the setting decides. For the code "CAT"
// the keys read are "CATServer" and "CATHttps". A server setting of only blanks gives the default
// host, just as a missing one does.
QString TSendSMS::GatewayAddress(const QString &code, const QString &defaultHost, const QString &path, bool secure)
{
    const plonix::ini::IniFile ini(SettingsFilePath());
    const QString section = QString::fromLatin1(kSmsSection);
    QString host = ini.ReadString(section, code + QStringLiteral("Server"), defaultHost).trimmed();
    if (host.isEmpty()) {
        host = defaultHost;
    }
    const bool https = secure || ini.ReadBool(section, code + QStringLiteral("Https"), true);
    return (https ? QStringLiteral("https://") : QStringLiteral("http://")) + host + path;
}

QString TSendClickaTellSMS::BaseUrl()
{
    return GatewayAddress(QStringLiteral("CAT"), QStringLiteral("api.clickatell.com"), QStringLiteral("/http/sendmsg?"), false);
}
QString TSendClickaTellSMS::SecureBaseUrl()
{
    return GatewayAddress(QStringLiteral("CAT"), QStringLiteral("api.clickatell.com"), QStringLiteral("/http/sendmsg?"), true);
}

QString TSendMollieSMS::BaseUrl()
{
    return GatewayAddress(QStringLiteral("MOL"), QStringLiteral("www.mollie.nl"), QStringLiteral("/xml/sms/?"), false);
}
QString TSendMollieSMS::SecureBaseUrl()
{
    return GatewayAddress(QStringLiteral("MOL"), QStringLiteral("www.mollie.nl"), QStringLiteral("/xml/sms/?"), true);
}
QString TSendMollieSMS::PasswordKey() const
{
    return Md5Password ? QStringLiteral("md5_password=") : QStringLiteral("password=");
}
QString TSendMollieSMS::ExtraParameters() const
{
    // Indexed by GatewayOption: option 0 sends gateway=2, option 1 sends gateway=4. A value
    // outside 0 to 3 counts as 0 instead of reading past the table.
    static const char *const kGateways[] = {"2", "4", "1", "8"};
    const int option = GatewayOption >= 0 && GatewayOption <= 3 ? GatewayOption : 0;
    return QStringLiteral("&gateway=") + QString::fromLatin1(kGateways[option]);
}

QString TSendURL1601SMS::BaseUrl()
{
    return GatewayAddress(QStringLiteral("SMS"), QStringLiteral("www.sms-gateway.nl"), QStringLiteral("/module/gateway.php?"), false);
}
QString TSendURL1601SMS::SecureBaseUrl()
{
    return GatewayAddress(QStringLiteral("SMS"), QStringLiteral("www.sms-gateway.nl"), QStringLiteral("/module/gateway.php?"), true);
}
QString TSendURL1601SMS::ExtraParameters() const
{
    return TestOption ? QStringLiteral("&test=ja") : QString();
}

QString TSendSMSCitySMS::BaseUrl()
{
    return GatewayAddress(QStringLiteral("CTY"), QStringLiteral("www.smscity.com"), QStringLiteral("/gateway/sms.php?"), false);
}
QString TSendSMSCitySMS::SecureBaseUrl()
{
    return GatewayAddress(QStringLiteral("CTY"), QStringLiteral("www.smscity.com"), QStringLiteral("/gateway/sms.php?"), true);
}

// Replaces in Template itself, so the five values must be set before the address is first built.
QString TSendParameterisedSMS::BaseUrl()
{
    Template.replace(QStringLiteral("@USERNAME@"), EncodedUserName());
    Template.replace(QStringLiteral("@PASSWORD@"), EncodedPassword());
    Template.replace(QStringLiteral("@ORIGINATOR"), EncodedOriginator());
    Template.replace(QStringLiteral("@RECEIPENTS@"), EncodedRecipients());
    Template.replace(QStringLiteral("@MESSAGE@"), m_message);
    return Template;
}

std::unique_ptr<TSendSMS> CreateSmsSender(const QString &providerCode, const QString &userName,
                                          const QString &password, const QString &originator,
                                          const QString &recipients, const QString &requestTemplate)
{
    std::unique_ptr<TSendSMS> sender;
    if (providerCode == QLatin1String("CAT")) {
        sender = std::make_unique<TSendClickaTellSMS>();
    } else if (providerCode == QLatin1String("MOL")) {
        sender = std::make_unique<TSendMollieSMS>();
    } else if (providerCode == QLatin1String("SMS")) {
        sender = std::make_unique<TSendURL1601SMS>();
    } else if (providerCode == QLatin1String("CTY")) {
        sender = std::make_unique<TSendSMSCitySMS>();
    } else if (providerCode == QLatin1String("GPA") || providerCode == QLatin1String("GPS")) {
        auto parameterised = providerCode == QLatin1String("GPA") ? std::make_unique<TSendParameterisedSMS>()
                                                                   : std::make_unique<TSendSecureParameterisedSMS>();
        // The base class has no Template, so it is filled in before the pointer moves into the
        // general one.
        parameterised->Template = requestTemplate;
        sender = std::move(parameterised);
    } else {
        return nullptr;
    }
    sender->UserName = userName;
    sender->Password = password;
    sender->Originator = originator;
    sender->Recipients = recipients;
    // Asks the class just created: "CAT" and "GPS" give true. For "GPS" the address still follows
    // the template, because its SecureBaseUrl simply returns BaseUrl.
    sender->Secure = sender->IsSecure();
    return sender;
}

// Each kind is handled on its own, so two pending alerts in one pass give two notifier starts and
// two messages.
void RaiseAlerts(TEdiPassContext &context)
{
    TDbfTb *company = PassTable(context, QStringLiteral("BEDRF"));
    TDbfTb *settings = PassTable(context, QStringLiteral("INSTEL"));
    for (int kind = 0; kind <= 3; ++kind) {
        if (!GetCommunicationStatusFlag(company, CurrentCompanyNumber, kind, false, true)) {
            continue;
        }
        const bool switchedOn = kind == 3 ? IsNotifierSwitch123(settings) : IsNotifierSwitch124(settings);
        if (switchedOn) {
            // The notifier and the SMS do not depend on each other: without a notifier file the
            // SMS still goes out.
            const QString notifier = GetNotifierFile(settings);
            if (!notifier.isEmpty() && QFileInfo(notifier).isFile()) {
                ShellOpenWithParameters(context.mainWindow, notifier, QString());
            }
            const TSmsSettings sms = GetSmsSettings(settings);
            const QString provider = TrimRightSpaces(sms.provider);
            if (!provider.isEmpty()) {
                // An unknown provider code gives no sender; the alert is then cleared without an
                // SMS.
                if (auto sender = CreateSmsSender(provider, sms.user, sms.password, sms.accountId, sms.recipient,
                                                  sms.field116)) {
                    sender->SetMessage(CommunicationStatusFlagMessage(kind));
                    AddToMessageLog(QStringLiteral("SMS bericht wordt verzonden."));
                    if (sender->Send()) {
                        AddToMessageLog(QStringLiteral("SMS bericht is verzonden."));
                    } else {
                        AddToMessageLog(QStringLiteral("SMS bericht is niet verzonden: ") + sender->ErrorText());
                    }
                }
            }
        }
        // Also reached when the kind is switched off or the SMS failed: a pending alert gets one
        // attempt and is not repeated on the next pass.
        SetCommunicationStatusFlag(company, CurrentCompanyNumber, kind, true, false, false);
    }
}
