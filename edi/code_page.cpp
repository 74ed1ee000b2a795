/*
 * Converts between Windows-1252 bytes and QString through two lookup tables, which are built once
 * on first use and then only read. Each byte gives one character and each UTF-16 unit gives one
 * byte, so lengths and column positions are the same on both sides.
 */
#include "edi/code_page.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

namespace {

struct TCodePageTables {
    std::array<char16_t, 256> toText{};
    QHash<char16_t, char> toAnsi;
};

const TCodePageTables &Tables()
{
    static const TCodePageTables tables = [] {
        TCodePageTables t;
        QStringDecoder decoder("windows-1252");
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            QString decoded = decoder.isValid() ? decoder.decode(QByteArrayView(&byte, 1)) : QString();
            // When Qt has no decoder for the code page, each byte becomes the character of the
            // same number.
            char16_t c = decoded.size() == 1 ? decoded.at(0).unicode() : char16_t(b);
            // The five bytes Windows-1252 leaves undefined keep their value, so
            // they survive a read and a write unchanged.
            if (c == 0xFFFD)
                c = char16_t(b);
            t.toText[static_cast<size_t>(b)] = c;
            // Lower bytes need no entry, since TextToAnsi passes characters under 0x80 straight
            // through.
            if (b >= 0x80)
                t.toAnsi.insert(c, byte);
        }
        return t;
    }();
    return tables;
}

} // namespace

QString AnsiToText(const char *bytes, qsizetype size)
{
    QString text;
    AnsiToTextInto(bytes, size, text);
    return text;
}

void AnsiToTextInto(const char *bytes, qsizetype size, QString &text)
{
    const auto &tables = Tables();
    text.resize(size);
    QChar *out = text.data();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = QChar(tables.toText[static_cast<unsigned char>(bytes[i])]);
}

QString AnsiToText(const QByteArray &bytes)
{
    return AnsiToText(bytes.constData(), bytes.size());
}

// A character outside the basic plane is two units in a QString and so becomes two blanks.
QByteArray TextToAnsi(const QString &text)
{
    const auto &tables = Tables();
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            out[i] = static_cast<char>(c);
        } else {
            const auto found = tables.toAnsi.constFind(c);
            out[i] = found != tables.toAnsi.constEnd() ? found.value() : ' ';
        }
    }
    return bytes;
}

QString UpperCaseAsciiLetters(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // An accented letter is outside the range and stays; 'a' (97) less 32 is 'A' (65).
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    }
    return out;
}
