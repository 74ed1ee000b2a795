#include "printing/engine/ansi_text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace printing {

QByteArray ToAnsi(const QString &text)
{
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
