#include "printing/engine/ansi_text.h"

#include <algorithm>

#include <QStringDecoder>
#include <QStringEncoder>

namespace printing {

QByteArray ToAnsi(const QString &text)
{
    // Windows-1252 holds U+0000-U+007F and U+00A0-U+00FF at their own
    // numbers: a text of those alone (nearly every text a document writes)
    // is its Latin-1 bytes, without a round through the converter.
    const QChar *const begin = text.constData();
    const QChar *const end = begin + text.size();
    if (std::all_of(begin, end, [](QChar c) { return c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF); })) {
        return text.toLatin1();
    }
    thread_local QStringEncoder encoder("windows-1252", QStringConverter::Flag::Default);
    encoder.resetState();
    return encoder.encode(text);
}

QString FromAnsi(const QByteArray &bytes)
{
    thread_local QStringDecoder decoder("windows-1252", QStringConverter::Flag::Default);
    decoder.resetState();
    return decoder.decode(bytes);
}

}  // namespace printing
