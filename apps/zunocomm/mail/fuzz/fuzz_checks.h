#pragma once

// What the fuzz targets of ZunoComm's MIME decoder and line reader demand of
// every input, as functions: the libFuzzer entries abort on a finding, and
// the mail test program replays the seed corpora (corpus_mime/,
// corpus_lines/) and every finding kept (crashes_mime/, crashes_lines/)
// through the same functions, so a fixed finding stays fixed.
//
// Each returns an empty text when the input passes, otherwise what broke.

#include "apps/zunocomm/mail/line_stream.h"
#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/mail_message.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>

namespace zunocomm_fuzz {

// Any input decodes to a message: the decoder keeps what it read and
// attaches the original on malformed content, so no exception at all may
// leave it (headers are taken as they come). Whenever it falls back to
// "original.eml", that attachment holds the input unchanged. The decoded
// message is encoded again, as a reply or forward would do; the encoder may
// refuse it with its own family's error.
inline QString MimeDecoderFinding(const QByteArray &input)
{
    TmsMessage message;
    try {
        QByteArray copy = input;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        message.LoadFromStream(buffer);
    } catch (const TMailError &error) {
        return QStringLiteral("the decoder let out: ") + error.Message();
    } catch (const std::exception &error) {
        return QStringLiteral("the decoder let out: ") + QString::fromUtf8(error.what());
    }
    const TmsAttList &attachments = message.Attachments();
    for (int i = 0; i < attachments.Count(); ++i) {
        const TmsAttItem &item = attachments.Item(i);
        if (item.FileName() == u"original.eml" && item.ContentType() == u"message/rfc822" && item.Data() != input &&
            message.Body().contains(QStringLiteral("The original message will be stored as an attachment")))
            return QStringLiteral("original.eml differs from the input");
    }
    try {
        message.Sender().SetAddress(QStringLiteral("a@b.nl"));
        QByteArray encoded;
        QBuffer out(&encoded);
        out.open(QIODevice::WriteOnly);
        message.SaveToStream(out);
    } catch (const TMailError &) {
    }
    return QString();
}

// The lines TLineStream serves hold no line break, never add bytes, come in
// input order, and a rewind serves them again the same; it ends with the
// end marker.
inline QString LineStreamFinding(const QByteArray &input)
{
    TLineStream stream(input);
    QList<QByteArray> first;
    QByteArray line;
    qsizetype bytes = 0;
    qsizetype searchFrom = 0;
    while (stream.ReadLine(line)) {
        if (line.contains('\r') || line.contains('\n'))
            return QStringLiteral("a line holds a line break");
        bytes += line.size();
        if (bytes > input.size())
            return QStringLiteral("the lines hold more bytes than the input");
        const qsizetype at = input.indexOf(line, searchFrom);
        if (at < 0)
            return QStringLiteral("a line is not in the input in its order");
        searchFrom = at + line.size();
        first.append(line);
    }
    if (line != TLineStream::kEndMarker || !stream.AtEnd())
        return QStringLiteral("the end marker is missing");
    stream.Rewind();
    for (const QByteArray &expected : first) {
        if (!stream.ReadLine(line) || line != expected)
            return QStringLiteral("a rewind serves other lines");
    }
    if (stream.ReadLine(line))
        return QStringLiteral("a rewind serves more lines");
    return QString();
}

}  // namespace zunocomm_fuzz
