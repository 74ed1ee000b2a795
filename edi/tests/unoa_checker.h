#pragma once

// A strict reader of UNOA interchanges for the writers' tests, written apart
// from the program's own segment code so that it cannot share its faults.
// It takes the outbox header lines ("[recipient]...") off the front and
// then holds the interchange to ISO 9735 syntax level A:
//
// - every byte in the repertoire of UNOA: A-Z, 0-9, space,
//   . , - ( ) / = ! " % & * ; < > and the service characters ' + : ?;
//   a line break only right after a segment terminator;
// - "?" only before one of ' + : ?, and never at the end;
// - segment tags of three capitals, the last segment ended;
// - UNB first with syntax identifier UNOA, UNZ last; each UNT counts the
//   segments of its message and repeats the reference of its UNH; UNZ
//   counts the messages and repeats the UNB's reference.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace unoa_check {

// A name from the records with the four service characters and letters
// UNOA does not hold; as UNOA writes it: upper case, the accented letters as
// their base letters, the sharp s spelled.
inline constexpr char kAwkwardName[] = "d'\u00C9t\u00E9 + Ros\u00E9: 1? \u00DF";
inline constexpr char kAwkwardNameInUnoa[] = "D'ETE + ROSE: 1? SS";
// The same where a writer turns the service characters (and "-") into
// blanks instead of releasing them.
inline constexpr char kAwkwardNameCleaned[] = "D ETE   ROSE  1  SS";

struct TInterchange {
    QStringList faults;
    // Per segment its elements (element 0 the tag), per element its
    // components, releases undone.
    std::vector<std::vector<QStringList>> segments;

    // Every component value of the segments with this tag, in order.
    QStringList Values(const QString &tag) const
    {
        QStringList values;
        for (const auto &segment : segments) {
            if (!segment.empty() && segment[0].value(0) == tag) {
                for (std::size_t e = 1; e < segment.size(); ++e)
                    values.append(segment[e]);
            }
        }
        return values;
    }
};

inline bool InRepertoire(char b)
{
    if ((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9'))
        return true;
    return QByteArray(" .,-()/=!\"%&*;<>'+:?").contains(b);
}

inline TInterchange Read(const QByteArray &file)
{
    TInterchange result;
    qsizetype at = 0;
    while (at < file.size() && file[at] == '[') {
        const qsizetype end = file.indexOf("\r\n", at);
        if (end < 0) {
            result.faults.append(QStringLiteral("header line without CR LF"));
            return result;
        }
        at = end + 2;
    }
    if (!file.mid(at).startsWith("UNB+UNOA:")) {
        result.faults.append(QStringLiteral("the interchange does not start with UNB+UNOA:"));
    }
    std::vector<QStringList> segment{QStringList{QString()}};
    bool released = false;
    bool afterTerminator = false;
    bool empty = true;
    for (; at < file.size(); ++at) {
        const char b = file[at];
        if (b == '\r' || b == '\n') {
            if (!afterTerminator)
                result.faults.append(QStringLiteral("line break inside a segment at byte %1").arg(at));
            continue;
        }
        afterTerminator = false;
        if (!InRepertoire(b)) {
            result.faults.append(QStringLiteral("byte 0x%1 outside UNOA at byte %2")
                                     .arg(uchar(b), 2, 16, QLatin1Char('0'))
                                     .arg(at));
            continue;
        }
        empty = false;
        if (released) {
            if (!QByteArray("'+:?").contains(b))
                result.faults.append(QStringLiteral("release before '%1' at byte %2").arg(QLatin1Char(b)).arg(at));
            segment.back().back().append(QLatin1Char(b));
            released = false;
        } else if (b == '?') {
            released = true;
        } else if (b == '+') {
            segment.push_back(QStringList{QString()});
        } else if (b == ':') {
            segment.back().append(QString());
        } else if (b == '\'') {
            result.segments.push_back(segment);
            segment = {QStringList{QString()}};
            afterTerminator = true;
            empty = true;
        } else {
            segment.back().back().append(QLatin1Char(b));
        }
    }
    if (released)
        result.faults.append(QStringLiteral("release at the end"));
    if (!empty)
        result.faults.append(QStringLiteral("the last segment is not ended"));

    // The envelope.
    const auto tag = [](const std::vector<QStringList> &s) { return s[0].value(0); };
    const auto value = [](const std::vector<QStringList> &s, std::size_t e, int c = 0) {
        return e < s.size() ? s[e].value(c) : QString();
    };
    for (const auto &s : result.segments) {
        const QString t = tag(s);
        if (t.size() != 3 || !(t[0].isUpper() && t[1].isUpper() && t[2].isUpper()))
            result.faults.append(QStringLiteral("segment tag '%1'").arg(t));
    }
    if (result.segments.empty()) {
        result.faults.append(QStringLiteral("no segments"));
        return result;
    }
    const auto &unb = result.segments.front();
    if (tag(unb) != QLatin1String("UNB") || value(unb, 1) != QLatin1String("UNOA"))
        result.faults.append(QStringLiteral("the first segment is not UNB with UNOA"));
    const auto &unz = result.segments.back();
    if (tag(unz) != QLatin1String("UNZ"))
        result.faults.append(QStringLiteral("the last segment is not UNZ"));
    int messages = 0;
    int inMessage = -1;
    QString reference;
    for (std::size_t i = 1; i + 1 < result.segments.size(); ++i) {
        const auto &s = result.segments[i];
        if (tag(s) == QLatin1String("UNH")) {
            if (inMessage >= 0)
                result.faults.append(QStringLiteral("UNH inside a message"));
            inMessage = 0;
            reference = value(s, 1);
            ++messages;
        }
        if (inMessage < 0) {
            result.faults.append(QStringLiteral("segment %1 outside a message").arg(tag(s)));
            continue;
        }
        ++inMessage;
        if (tag(s) == QLatin1String("UNT")) {
            if (value(s, 1) != QString::number(inMessage))
                result.faults.append(QStringLiteral("UNT counts %1, the message has %2").arg(value(s, 1)).arg(inMessage));
            if (value(s, 2) != reference)
                result.faults.append(QStringLiteral("UNT reference %1 for UNH %2").arg(value(s, 2), reference));
            inMessage = -1;
        }
    }
    if (inMessage >= 0)
        result.faults.append(QStringLiteral("a message without UNT"));
    if (value(unz, 1) != QString::number(messages) || value(unz, 2) != value(unb, 5))
        result.faults.append(QStringLiteral("UNZ %1/%2 for %3 messages of %4")
                                 .arg(value(unz, 1), value(unz, 2))
                                 .arg(messages)
                                 .arg(value(unb, 5)));
    return result;
}

} // namespace unoa_check
