#pragma once

// The transfer encodings of ZunoComm's MIME coders: Base64 per line,
// quoted-printable for whole texts, uuencode per line and the encoded words
// of header values.
//
// Texts here are bytes: a QByteArray, or a QString that holds one character
// per byte (Latin-1), as the message model keeps every header and body line.
// Short texts are at most kShortTextLength characters; the encoders' inputs
// never exceed it. The decoders take longer lines whole instead of cutting
// them: a long Base64 or quoted-printable line then decodes completely
// rather than losing its tail.
//
// Failures: EMessageParserError "Invalid Character" from the Base64 and UU
// decoders, EMailCoderError "Paragraph is too large" from the
// quoted-printable encoder. The quoted-printable decoder takes a paragraph
// of any length: a long one is ordinary in received mail.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

inline constexpr int kShortTextLength = 255;
// The paragraph buffer of the quoted-printable encoder; one byte is kept free.
inline constexpr int kQpParagraphSize = 24576;
// The widest piece of a paragraph before its characters are encoded.
inline constexpr int kQpPieceLength = 65;

// One character per byte, both ways.
inline QString BytesToText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}
inline QByteArray TextToBytes(const QString &text)
{
    return text.toLatin1();
}

QByteArray Base64DecodeLine(const QByteArray &text);
// The same, appended to `out` (a long attachment is not copied line by line).
void Base64DecodeAppend(const QByteArray &text, QByteArray &out);
// The same for `size` characters at `text`, written to `out`, which has room
// for Base64DecodedRoom(size) bytes; returns how many it wrote. Unlike the
// line coders it leaves the user interface alone, so it is safe where no
// event may run (while an attachment is handed out).
qsizetype Base64DecodeInto(const char *text, qsizetype size, char *out);
inline constexpr qsizetype Base64DecodedRoom(qsizetype size)
{
    return (size + 3) / 4 * 3;
}
QByteArray Base64EncodeLine(const QByteArray &bytes);

QString DecodeHeaderWords(const QString &text);
QString EncodeHeaderWord(const QString &text);
QByteArray QPDecodeLine(const QByteArray &text);

// Quoted-printable between a stream and a list of lines. Encode reads the
// stream from its current position to its end and appends the encoded lines;
// Decode writes the decoded bytes of the lines at the stream's position.
class TQuotedPrintable {
public:
    TQuotedPrintable(QIODevice &stream, QStringList &lines) : m_stream(stream), m_lines(lines) {}
    void Encode();
    void Decode();

private:
    QIODevice &m_stream;
    QStringList &m_lines;
};

bool IsUUBeginLine(const QByteArray &line);
QString UUFileName(const QByteArray &line);
QByteArray UUDecodeLine(const QByteArray &line);
// `count` bytes of `bytes` (at most 45).
QByteArray UUEncodeLine(const QByteArray &bytes, int count);

// Lets the user interface handle what is pending, at most every few
// milliseconds, so a long decode stays responsive without paying for a full
// event pass on every line.
void KeepInterfaceAlive();
