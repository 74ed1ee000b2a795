/*
 * Writes and reads the key-and-value text that accompanies a message file. Both writers build a
 * complete list of lines with the layout helpers and hand it to WriteLines, which encodes it and
 * replaces the target in one step. The reader undoes the layout by splitting at the first "=" and
 * trimming, so the padding carries no meaning. Folder values end in a backslash when written, and
 * EnvelopePayloadPath relies on that when it joins folder and file name.
 */
#include "apps/plonixedi/envelope_file.h"

#include "platform/os/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace plonix::edimail {

namespace {

// The file under its final name is replaced at commit(), so a failed open or write leaves an
// earlier envelope as it was. `error` may be null.
bool WriteLines(const QString &path, const QStringList &lines, QString *error)
{
    QStringEncoder encoder("windows-1252");
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += encoder.encode(line);
        bytes += "\r\n";
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

QString EnvelopeLine(const QString &key, const QString &value)
{
    // SUBJECT has 7 characters and gets 7 blanks before the "=". A key longer than 14 characters
    // is not cut, it merely pushes the "=" to the right.
    return key.leftJustified(14, QLatin1Char(' ')) + QStringLiteral("=    ") + value;
}

QString EnvelopeTime(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("dd-MM-yy hh:mm"));
}

QString EnvelopeFolderValue(const QString &folder)
{
    QString value = folder;
    // "/data/out/" becomes "/data/out" and then "/data/out\". The size test keeps the root: "/"
    // gives "/\" instead of a lone backslash.
    while (value.size() > 1 && value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value + QLatin1Char('\\');
}

bool WriteSendEnvelope(const QString &envelopePath, const QString &payloadPath, const QString &subject,
                       const QString &sender, const QString &firstRecipient, const QDateTime &moment,
                       const QString &cc, const QString &contType, QString *error)
{
    // Used for its absolute folder, so that a relative payload path still gives a CNT_DIR that
    // does not depend on the reader's working directory.
    const QFileInfo payload(payloadPath);
    QStringList lines{
        EnvelopeLine(QStringLiteral("REFERENCE"), QStringLiteral("EDI-bericht")),
        EnvelopeLine(QStringLiteral("TIME"), EnvelopeTime(moment)),
        EnvelopeLine(QStringLiteral("PRIORITY"), QStringLiteral("N")),
        EnvelopeLine(QStringLiteral("SENSITIVITY"), QStringLiteral("N")),
        EnvelopeLine(QStringLiteral("SUBJECT"), subject),
        EnvelopeLine(QStringLiteral("FROM"), sender),
        EnvelopeLine(QStringLiteral("TO"), firstRecipient),
        EnvelopeLine(QStringLiteral("SIZE"), QString()),
        EnvelopeLine(QStringLiteral("CNT_DIR"), EnvelopeFolderValue(payload.absolutePath())),
        EnvelopeLine(QStringLiteral("TYPE"), QStringLiteral("A")),
        EnvelopeLine(QStringLiteral("CNT_FILE"), payload.fileName()),
    };
    if (!cc.isEmpty())
        lines << EnvelopeLine(QStringLiteral("CC"), cc);
    // EDIFACT "N" is written together with CONTTYPE or not at all; without the line
    // TSendEnvelope::EdifactMode() gives true on reading.
    if (!contType.isEmpty())
        lines << EnvelopeLine(QStringLiteral("EDIFACT"), QStringLiteral("N"))
              << EnvelopeLine(QStringLiteral("CONTTYPE"), contType);
    return WriteLines(envelopePath, lines, error);
}

bool ReadSendEnvelope(const QString &envelopePath, TSendEnvelope &envelope)
{
    // Cleared first, so a file that cannot be opened leaves empty fields and not those of an
    // earlier envelope.
    envelope = TSendEnvelope();
    QFile file(envelopePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringDecoder decoder("windows-1252");
    const QString text = decoder.decode(file.readAll());
    QStringList seen;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        // The first "=" divides the line, so a subject such as "a=b" keeps its own. Lines without
        // one are skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed().toUpper();
        // The first line of a key wins even when its value is empty: "CC=" followed by "CC=x"
        // leaves cc empty.
        if (seen.contains(key))
            continue;
        seen << key;
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("SUBJECT"))
            envelope.subject = value;
        else if (key == QLatin1String("FROM"))
            envelope.from = value;
        else if (key == QLatin1String("TO"))
            envelope.to = value;
        else if (key == QLatin1String("CNT_DIR"))
            envelope.cntDir = value;
        else if (key == QLatin1String("CNT_FILE"))
            envelope.cntFile = value;
        else if (key == QLatin1String("CC"))
            envelope.cc = value;
        else if (key == QLatin1String("EDIFACT"))
            envelope.edifact = value;
        else if (key == QLatin1String("CONTTYPE"))
            envelope.contType = value;
    }
    return true;
}

QString EnvelopePayloadPath(const TSendEnvelope &envelope)
{
    // Joined without a separator, because the written CNT_DIR already ends in one: "/data/out\"
    // and "a.edi" give "/data/out\a.edi". The path rule is then applied to the whole.
    return plonix::os::ResolvePath(plonix::os::LinuxPathFromSetting(envelope.cntDir + envelope.cntFile));
}

QString ReceiveEnvelopeName(const QString &storedFileName, const QString &extension)
{
    const QString ext = extension.trimmed().isEmpty() ? QStringLiteral("MSG") : extension.trimmed();
    QString name = storedFileName.toUpper();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "order.1.edi" gives "ORDER.1.MSG", as only the last extension goes. A dot in first place is
    // kept, so ".edi" gives ".EDI.MSG" and not a bare ".MSG". The extension keeps the case of the
    // setting.
    if (dot > 0)
        name.truncate(dot);
    return name + QLatin1Char('.') + ext;
}

bool WriteReceiveEnvelope(const QString &folder, const QString &storedFileName, const QString &extension,
                          const QString &subject, const QStringList &replyTo, const QString &from,
                          const QDateTime &moment, QString *envelopeName)
{
    const QString name = ReceiveEnvelopeName(storedFileName, extension);
    // Set before anything is written, so the caller can name the envelope in its report of a
    // failure too.
    if (envelopeName)
        *envelopeName = name;
    QString dir = folder;
    // The slash is needed for dir + name at the end; EnvelopeFolderValue takes it off again for
    // CNT_DIR.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QStringList lines{
        EnvelopeLine(QStringLiteral("REFERENCE"), QStringLiteral("Envelop bij attachment")),
        EnvelopeLine(QStringLiteral("TIME"), EnvelopeTime(moment)),
        EnvelopeLine(QStringLiteral("PRIORITY"), QStringLiteral("N")),
        EnvelopeLine(QStringLiteral("SENSITIVITY"), QStringLiteral("N")),
        EnvelopeLine(QStringLiteral("SUBJECT"), subject),
        EnvelopeLine(QStringLiteral("TO"), QString()),
        EnvelopeLine(QStringLiteral("SIZE"), QString()),
        EnvelopeLine(QStringLiteral("CNT_DIR"), EnvelopeFolderValue(dir)),
        EnvelopeLine(QStringLiteral("TYPE"), QStringLiteral("A")),
        EnvelopeLine(QStringLiteral("CNT_FILE"), storedFileName),
        EnvelopeLine(QStringLiteral("REPLY_TO"), replyTo.join(QLatin1Char(';'))),
        EnvelopeLine(QStringLiteral("FROM"), from),
    };
    // The reason of a failure is not passed on, the caller gets just false.
    return WriteLines(dir + name, lines, nullptr);
}

}  // namespace plonix::edimail
