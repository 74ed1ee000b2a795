#pragma once

// The MIME decoder: turns one raw Internet message (as the POP3 client
// stored it) into a TmsMessage's headers, text body and attachments.
//
// It understands single-part and multipart messages (mixed and alternative,
// one alternative nested in a mixed one), Base64, quoted-printable and
// "x-uue" content, plain messages with embedded uuencoded files and
// ISO-2022-JP text. Attachment names decide the file names on disk: the
// Content-Type "name", else the Content-Disposition "filename", else "att."
// (or "_alt." inside an alternative) and the number of attachments so far.
//
// Malformed content never escapes Decode: the message keeps what was decoded,
// gets three explanation lines in its body and the whole original message as
// the attachment "original.eml" (message/rfc822), so nothing received is
// lost. A failure of the message's own header reading, and file errors, pass
// on to the caller.

#include "apps/zunocomm/mail/line_stream.h"
#include "apps/zunocomm/mail/mail_headers.h"

#include <QByteArray>

class TmsCustomMessage;
class TmsAttItem;

class TmsCustomDecoder {
public:
    explicit TmsCustomDecoder(QByteArray source);
    virtual ~TmsCustomDecoder() = default;
    TmsCustomDecoder(const TmsCustomDecoder &) = delete;
    TmsCustomDecoder &operator=(const TmsCustomDecoder &) = delete;

    void SetMessage(TmsCustomMessage *message) { m_message = message; }
    void Decode();

protected:
    virtual void ApplyHeaders() = 0;
    TmsCustomMessage &Message() { return *m_message; }
    const TmsHeaders &MessageHeaders() const { return m_messageHeaders; }

private:
    bool NextLine();
    void ReadHeaderBlock(TmsHeaders &headers);
    bool SkipToBoundary(bool exact);
    bool EndsPart() const;
    void DecodeMime();
    void DecodeMultipart();
    void DecodeFirstPart();
    void DecodeParts();
    void DecodeSinglePart();
    void DecodeTextBody();
    void DecodePlain();
    void ReadContent(TmsAttItem &item, bool uue, bool toBoundary);
    static QString UsableName(const QString &name);
    QString GeneratedName();
    void StoreOriginal(const QString &text);

    TLineStream m_source;
    TmsHeaders m_messageHeaders;
    TmsHeaders m_partHeaders;
    QByteArray m_boundary;
    QByteArray m_outerBoundary;
    bool m_nestedAlternative = false;
    bool m_alternative = false;
    QByteArray m_line;
    QByteArray m_scratch;
    TmsCustomMessage *m_message = nullptr;
};

class TmsMessageDecoder : public TmsCustomDecoder {
public:
    using TmsCustomDecoder::TmsCustomDecoder;

protected:
    void ApplyHeaders() override;
};

class TmsArticleDecoder : public TmsCustomDecoder {
public:
    using TmsCustomDecoder::TmsCustomDecoder;

protected:
    void ApplyHeaders() override;
};

// Splits text the way a line list takes it: CR LF, CR or LF end a line, a
// final break adds no empty line.
QStringList TextToLines(const QByteArray &text);
