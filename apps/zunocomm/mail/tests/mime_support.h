#pragma once

// Helpers of the MIME tests: texts written with "\n" become CR LF lines,
// and a message decoded from bytes.

#include "apps/zunocomm/mail/mail_message.h"

#include <QBuffer>
#include <QByteArray>

namespace zunocomm_test {

inline QByteArray Crlf(QByteArray text)
{
    text.replace("\n", "\r\n");
    return text;
}

inline void DecodeInto(TmsMessage &message, const QByteArray &raw)
{
    QByteArray copy = raw;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    message.Clear();
    message.LoadFromStream(buffer);
}

inline QByteArray Encoded(TmsMessage &message)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    message.SaveToStream(buffer);
    return bytes;
}

}  // namespace zunocomm_test
