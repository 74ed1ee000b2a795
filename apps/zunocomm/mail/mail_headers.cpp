/*
 * Finds, reads and removes fields in a list of raw header lines, and takes apart the values found.
 * A field is its first line plus the continuation lines after it, so reading joins them and
 * deleting removes them together. Encoded words are decoded last, after joining and splitting, so
 * that a comma hidden in one cannot split an address list. HeaderParam, MediaType and ParseAddress
 * work on a single value and need no header list.
 */
#include "apps/zunocomm/mail/mail_headers.h"

#include "apps/zunocomm/mail/mail_message.h"
#include "apps/zunocomm/mail/transfer_encodings.h"

namespace {

bool IsContinuation(const QString &line)
{
    return !line.isEmpty() && (line[0] == QLatin1Char(' ') || line[0] == QLatin1Char('\t'));
}

QString WithColon(const QString &name)
{
    return name.endsWith(QLatin1Char(':')) ? name : name + QLatin1Char(':');
}

qsizetype FindField(const TmsHeaders &headers, const QString &name)
{
    // The colon belongs to the match, so that "To" does not find a longer name that starts with
    // it. Only the first match counts.
    const QString start = WithColon(name);
    for (qsizetype i = 0; i < headers.size(); ++i) {
        if (headers[i].startsWith(start, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

QString StripQuotes(QString text)
{
    text = text.trimmed();
    // Repeated quotes go too, but blanks inside them stay, because trimming was done before.
    while (text.startsWith(QLatin1Char('"')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('"')))
        text.chop(1);
    return text;
}

}  // namespace

QString FieldValue(const TmsHeaders &headers, const QString &name)
{
    const qsizetype at = FindField(headers, name);
    if (at < 0)
        return {};
    const QString &line = headers[at];
    // The value begins after the colon and any blanks that follow it: a
    // header written without the blank ("Subject:Order") keeps its first
    // character.
    QString value = line.mid(line.indexOf(QLatin1Char(':')) + 1).trimmed();
    for (qsizetype i = at + 1; i < headers.size() && IsContinuation(headers[i]); ++i)
        value += QLatin1Char(' ') + headers[i].trimmed();
    return DecodeHeaderWords(value).left(kShortTextLength);
}

void FieldValues(const TmsHeaders &headers, const QString &name, QStringList &list)
{
    for (qsizetype i = 0; i < headers.size(); ++i) {
        // The name is compared as given, without adding a colon as FindField does, so the caller
        // passes it with one.
        if (!headers[i].startsWith(name, Qt::CaseInsensitive))
            continue;
        QString text = headers[i].mid(headers[i].indexOf(QLatin1Char(':')) + 1);
        qsizetype j = i + 1;
        for (; j < headers.size() && !headers[j].contains(QLatin1Char(':')) && !headers[j].isEmpty(); ++j)
            text += QLatin1Char(' ') + headers[j];
        // Lines up to j - 1 are used up; the loop's own step then goes on at j, so a repeated
        // field adds its items to the same list.
        i = j - 1;
        bool quoted = false;
        QString item;
        auto flush = [&]() {
            const QString trimmed = item.trimmed();
            if (!trimmed.isEmpty())
                list.append(DecodeHeaderWords(trimmed).left(kShortTextLength));
            item.clear();
        };
        for (const QChar c : std::as_const(text)) {
            if (c == QLatin1Char('"'))
                quoted = !quoted;
            if (c == QLatin1Char(',') && !quoted)
                flush();
            else
                item += c;
        }
        flush();
    }
}

void DeleteField(TmsHeaders &headers, const QString &name)
{
    const qsizetype at = FindField(headers, name);
    if (at < 0)
        return;
    headers.removeAt(at);
    // Each removal moves the next line to the same index, so it does not advance. A continuation
    // left behind would join the field before it.
    while (at < headers.size() && IsContinuation(headers[at]))
        headers.removeAt(at);
}

void TruncateAtBlankLine(TmsHeaders &headers)
{
    // In Qt a null QString equals an empty one, so this finds the first blank line.
    const qsizetype at = headers.indexOf(QString());
    if (at >= 0)
        headers.resize(at);
}

QString HeaderParam(const QString &name, const QString &value)
{
    const qsizetype at = value.indexOf(name, 0, Qt::CaseInsensitive);
    if (at < 0 || name.isEmpty())
        return {};
    // One character after the name is skipped, the equals sign. From boundary=abc; charset=x the
    // cut at the blank leaves "abc;", and the semicolon is dropped below.
    QString rest = value.mid(at + name.size() + 1).trimmed();
    if (rest.startsWith(QLatin1Char('"'))) {
        const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
        rest = close < 0 ? rest.mid(1) : rest.mid(1, close - 1);
    } else {
        const qsizetype space = rest.indexOf(QLatin1Char(' '));
        if (space >= 0)
            rest.truncate(space);
    }
    if (rest.endsWith(QLatin1Char(';')))
        rest.chop(1);
    return rest.trimmed();
}

QString MediaType(const QString &value)
{
    qsizetype end = value.size();
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char(' ') || value[i] == QLatin1Char(';')) {
            end = i;
            break;
        }
    }
    return value.left(end).trimmed();
}

void ParseAddress(const QString &text, TmsMailAddress &address)
{
    const qsizetype lt = text.indexOf(QLatin1Char('<'));
    if (lt >= 0) {
        const qsizetype gt = text.indexOf(QLatin1Char('>'), lt);
        // Without a closing bracket no address can be told apart, so the whole text becomes the
        // name.
        if (gt < 0) {
            address.SetAddress(QString());
            address.SetName(StripQuotes(text));
            return;
        }
        address.SetAddress(StripQuotes(text.mid(lt + 1, gt - lt - 1)));
        address.SetName(StripQuotes(text.left(lt) + text.mid(gt + 1)));
        return;
    }
    const qsizetype paren = text.indexOf(QLatin1Char('('));
    if (paren >= 0) {
        address.SetAddress(StripQuotes(text.left(paren)));
        QString name = text.mid(paren + 1);
        name.chop(1);
        address.SetName(StripQuotes(name));
        return;
    }
    address.SetAddress(text);
    address.SetName(QString());
}
