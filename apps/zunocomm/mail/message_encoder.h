#pragma once

// The MIME encoder: writes a TmsMessage (headers and content) to a stream in
// one of five shapes chosen from the message's computed content type:
// multipart, text only, one attachment as the whole content, one of four
// special single-part types (EDIFACT, HTML, RTF, x-gm-impdata) and uuencode.
//
// Lines are written as they are, each ended by CR LF; the SMTP client adds
// the full stops of SMTP's transparency rule while it sends. No Date,
// Message-ID or X-Mailer header is written. Boundaries are 8 digits, each
// from 0 to 8. The message is read, never changed.

#include <QByteArray>
#include <QStringList>

#include <functional>

class QIODevice;
class TmsAttItem;
class TmsCustomMessage;
class TmsMessage;
class TmsArticle;

class TmsCustomEncoder {
public:
    explicit TmsCustomEncoder(TmsCustomMessage &message);
    virtual ~TmsCustomEncoder() = default;
    TmsCustomEncoder(const TmsCustomEncoder &) = delete;
    TmsCustomEncoder &operator=(const TmsCustomEncoder &) = delete;

    void SetStream(QIODevice *stream) { m_stream = stream; }
    void Encode();

protected:
    virtual void WriteHeaders() = 0;
    void WriteLine(const QByteArray &line);
    void WriteLine(const QString &line);
    TmsCustomMessage &Message() { return m_message; }
    bool LongLines() const { return m_longLines; }
    QString FromLine(bool quoteNames);
    QString DisplayName(const QString &name, bool quote) const;
    void WriteOwnHeaders();

private:
    QStringList EncodeBody();
    void WriteTextPartHeaders();
    void WriteAttachmentData(const TmsAttItem &item);
    void EncodeTextOnly();
    void EncodeSingleAttachment();
    void EncodeSpecialBody(const QString &contentType);
    void EncodeMultipart(bool alternative);
    void EncodeUU();

    TmsCustomMessage &m_message;
    QIODevice *m_stream = nullptr;
    bool m_longLines = false;
};

class TmsMessageEncoder : public TmsCustomEncoder {
public:
    explicit TmsMessageEncoder(TmsMessage &message);

protected:
    void WriteHeaders() override;

private:
    void WriteAddressHeader(const QString &label, const class TmsAddressList &list);
    TmsMessage &m_mail;
};

class TmsArticleEncoder : public TmsCustomEncoder {
public:
    explicit TmsArticleEncoder(TmsArticle &article);

protected:
    void WriteHeaders() override;

private:
    TmsArticle &m_article;
};

// 8 digits from 0 to 8, from a generator seeded by the clock.
QByteArray NewBoundary();

// Tests fix the boundaries the encoder draws; an empty function goes back to
// the random ones.
class TmsEncoderInternal {
public:
    static void SetBoundarySource(std::function<QByteArray()> source);
};
