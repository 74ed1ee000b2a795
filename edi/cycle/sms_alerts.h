#pragma once

// The alerts of the message traffic and the SMS gateways that carry them.
//
// Four situations set a pending alert in the company record (field 105):
// 0 an error acknowledgement, 1 messages that stay in the send folder, 2 no
// usable send folder, 3 a received FlorEcom order. RaiseAlerts, on every
// locked pass, turns each pending alert into its reactions when alerts of
// that kind are switched on (system settings 123 for kind 3, 124 for the
// others): the notifier program (setting 105) is started without arguments,
// and an SMS goes out through the configured gateway (settings 112 to 117).
// The pending alert is cleared either way.
//
// The gateways are plain HTTP(S) GET requests. Every value in the request
// (user, password, originator, recipients, message, and the values filled
// into a request template) is form-encoded, so no value can add or change a
// parameter. The request holds the password: it is never logged. The host
// of each gateway and whether it is reached over https are settings of the
// program (PlonixKweker.INI, section "SMS": "<code>Server" with host and
// optional port, "<code>Https" = 1/0 (1 when missing: every gateway is
// reached over https unless the file says otherwise), "SMSTimeOut" in
// seconds, 20 by default); certificates and host names are checked against
// the trusted certificates (platform/tls/tls_policy.h). A request that
// would carry the password over http:// is not sent, with the reason as
// ErrorText, unless "TLSVereist=Nee" stands in section "SMS". Send is true
// only when the gateway answered with a 2xx status. Window thread only.

#include <QString>

#include <memory>

struct TEdiPassContext;

class TSendSMS {
public:
    virtual ~TSendSMS() = default;

    QString UserName;
    QString Password;
    QString Originator;
    QString Recipients;
    bool Secure = false;

    // Stores the text form-encoded.
    void SetMessage(const QString &text);
    const QString &Message() const { return m_message; }
    void BuildUrl();
    QString GetUrl();
    // Appends nothing when the key or the value is empty; otherwise "&"
    // (not before the first parameter), the key and the value as given.
    void AddParam(const QString &key, const QString &value);
    bool Send();
    // Why the last Send failed (never holds the request).
    const QString &ErrorText() const { return m_error; }
    // The gateway's answer (at most 1,024 bytes).
    virtual QString GetReply() const { return m_reply; }

    virtual QString BaseUrl() = 0;
    virtual QString SecureBaseUrl() = 0;
    virtual QString UserNameKey() const = 0;
    virtual QString PasswordKey() const = 0;
    virtual QString OriginatorKey() const = 0;
    virtual QString RecipientsKey() const = 0;
    virtual QString MessageKey() const = 0;
    virtual bool IsSecure() const { return false; }
    virtual QString ExtraParameters() const { return QString(); }

protected:
    // The configured address of a gateway: "http(s)://<host><path>", https
    // when asked for by `secure` or by the settings.
    static QString GatewayAddress(const QString &code, const QString &defaultHost, const QString &path, bool secure);
    // User name, password, originator and recipients, encoded for a request.
    QString EncodedUserName() const;
    QString EncodedPassword() const;
    QString EncodedOriginator() const;
    QString EncodedRecipients() const;

    QString m_url;
    QString m_message;
    QString m_reply;
    QString m_error;
    bool m_firstParameter = true;
};

// The HTML-form encoding of a value: letters, digits and ! $ ' ( ) * - . @ _
// stay, a blank becomes "+", every other byte (Windows-1252) "%XX".
QString SmsFormEncode(const QString &text);

class TSendClickaTellSMS : public TSendSMS {
public:
    QString BaseUrl() override;
    QString SecureBaseUrl() override;
    QString UserNameKey() const override { return QStringLiteral("user="); }
    QString PasswordKey() const override { return QStringLiteral("password="); }
    QString OriginatorKey() const override { return QStringLiteral("api_id="); }
    QString RecipientsKey() const override { return QStringLiteral("to="); }
    QString MessageKey() const override { return QStringLiteral("text="); }
    bool IsSecure() const override { return true; }
};

class TSendMollieSMS : public TSendSMS {
public:
    int GatewayOption = 0;  // 0 to 3
    bool Md5Password = false;
    QString BaseUrl() override;
    QString SecureBaseUrl() override;
    QString UserNameKey() const override { return QStringLiteral("username="); }
    QString PasswordKey() const override;
    QString OriginatorKey() const override { return QStringLiteral("originator="); }
    QString RecipientsKey() const override { return QStringLiteral("recipients="); }
    QString MessageKey() const override { return QStringLiteral("message="); }
    QString ExtraParameters() const override;
};

class TSendURL1601SMS : public TSendSMS {
public:
    bool TestOption = false;
    QString BaseUrl() override;
    QString SecureBaseUrl() override;
    QString UserNameKey() const override { return QStringLiteral("klantuser="); }
    QString PasswordKey() const override { return QStringLiteral("klantpwd="); }
    QString OriginatorKey() const override { return QStringLiteral("afzender="); }
    QString RecipientsKey() const override { return QStringLiteral("naar="); }
    QString MessageKey() const override { return QStringLiteral("bericht="); }
    QString ExtraParameters() const override;
};

class TSendSMSCitySMS : public TSendSMS {
public:
    QString BaseUrl() override;
    QString SecureBaseUrl() override;
    QString UserNameKey() const override { return QStringLiteral("username="); }
    QString PasswordKey() const override { return QStringLiteral("password="); }
    QString OriginatorKey() const override { return QStringLiteral("sender="); }
    QString RecipientsKey() const override { return QStringLiteral("destination="); }
    QString MessageKey() const override { return QStringLiteral("body="); }
};

// The request is the template with "@USERNAME@", "@PASSWORD@",
// "@ORIGINATOR", "@RECEIPENTS@" and "@MESSAGE@" replaced by the encoded
// values; the template gives the scheme (http or https).
class TSendParameterisedSMS : public TSendSMS {
public:
    QString Template;
    QString BaseUrl() override;
    QString SecureBaseUrl() override { return BaseUrl(); }
    QString UserNameKey() const override { return QString(); }
    QString PasswordKey() const override { return QString(); }
    QString OriginatorKey() const override { return QString(); }
    QString RecipientsKey() const override { return QString(); }
    QString MessageKey() const override { return QString(); }
};

class TSendSecureParameterisedSMS : public TSendParameterisedSMS {
public:
    bool IsSecure() const override { return true; }
};

// The sender of a provider code ("CAT", "MOL", "SMS", "CTY", "GPA", "GPS",
// exact); none for any other code. The template is used by "GPA" and "GPS".
std::unique_ptr<TSendSMS> CreateSmsSender(const QString &providerCode, const QString &userName,
                                          const QString &password, const QString &originator,
                                          const QString &recipients, const QString &requestTemplate);

// The alert step of the pass.
void RaiseAlerts(TEdiPassContext &context);
