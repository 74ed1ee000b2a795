#include "apps/zunocomm/receive_mail.h"

#include "apps/zunocomm/company_table.h"
#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/mail_headers.h"
#include "apps/zunocomm/mail/mail_message.h"
#include "apps/zunocomm/mail/remote_pop.h"
#include "apps/zunocomm/zunocomm_tables.h"
#include "core/security/zip_extractor.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace zunocomm {

namespace {

QString TrimRight(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

QString Stamped(const QString &text)
{
    const QDateTime now = QDateTime::currentDateTime();
    return text.leftJustified(60, QLatin1Char(' ')) + now.toString(QStringLiteral("dd-MM-yyyy")) +
           QStringLiteral(" / ") + now.toString(QStringLiteral("HH:mm:ss"));
}

// The next stored-file number, eight digits; empty when the counter cannot
// be had (then nothing is stored under a number somebody else may take).
QString NextNumber(const QString &company)
{
    const QString number = NextFileNumber(nullptr, company, QString(), 2).trimmed();
    if (number.isEmpty())
        return QString();
    return number.rightJustified(8, QLatin1Char('0')).left(8);
}

// folder + name, or with "_1", "_2" ... before the extension while taken.
QString FreeName(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int i = 1;; ++i) {
        const QString candidate = dir.filePath(QStringLiteral("%1_%2%3").arg(base).arg(i).arg(suffix));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString NumberedTarget(const TReceiveSettings &settings, const QString &folder, const QString &extension)
{
    // A number already used by a file in the folder is skipped: a stored
    // file is never overwritten.
    for (int tries = 0; tries < 1000; ++tries) {
        const QString number = NextNumber(settings.company);
        if (number.isEmpty())
            throw EMessageError(QStringLiteral("Geen volgnummer voor ontvangen bestanden bij bedrijf ") + settings.company);
        const QString path =
            QDir(folder).filePath(extension.isEmpty() ? number : number + QLatin1Char('.') + extension);
        if (!QFileInfo::exists(path))
            return path;
    }
    throw EMessageError(QStringLiteral("Geen vrij volgnummer in ") + folder);
}

const char *const kExtensions[][2] = {
    {"IMAGE/GIF", "GIF"},  {"IMAGE/JPEG", "JPG"}, {"VIDEO/AVI", "AVI"}, {"AUDIO/AIFF", "AIF"},
    {"AUDIO/BASIC", "AU"}, {"TEXT/HTML", "HTM"},  {"TEXT/RTF", "RTF"},
};

}  // namespace

bool TFilterRow::Active() const
{
    return !sender.trimmed().isEmpty() || !subject.trimmed().isEmpty() || !contentType.trimmed().isEmpty();
}

std::vector<TFilterRow> LoadFilterRows(const QString &company)
{
    std::vector<TFilterRow> rows;
    const QString key = company.trimmed();
    TDbList list;
    if (key.isEmpty() || !OpenDbfTbls(nullptr, {TTableSpec(int(kTableBERFLTR))}, false, list))
        return rows;
    TDbfTb *table = list.GetTable(kTableBERFLTR);
    table->SetIndexNr(1);
    const QString keys[] = {key};
    table->FindKeyFields(keys, TKeyFields{1, kBerfltrCompany});
    for (; !table->Eof() && table->GetFieldText(kBerfltrCompany).trimmed() == key; table->Next()) {
        rows.push_back({table->GetFieldText(kBerfltrSender), table->GetFieldText(kBerfltrSubject),
                        table->GetFieldText(kBerfltrContentType), table->GetFieldText(kBerfltrSound),
                        table->GetFieldText(kBerfltrType), table->GetFieldText(kBerfltrFolder),
                        table->GetFieldText(kBerfltrExtension)});
    }
    return rows;
}

const TFilterRow *MatchFilter(const std::vector<TFilterRow> &rows, const QString &sender, const QString &subject,
                              const QString &contentType)
{
    const auto Holds = [](const QString &filter, const QString &value) {
        const QString text = TrimRight(filter).toUpper();
        return text.isEmpty() || value.toUpper().contains(text);
    };
    for (const TFilterRow &row : rows) {
        if (row.Active() && Holds(row.sender, sender) && Holds(row.subject, subject) &&
            Holds(row.contentType, contentType))
            return &row;
    }
    return nullptr;
}

QString MailServerAddress(const QString &host, int port)
{
    const QString name = host.trimmed();
    return port > 0 ? name + QLatin1Char(':') + QString::number(port) : name;
}

int StoreAttachment(const TReceiveSettings &settings, const QString &messageType, const QString &attachmentType,
                    const QString &targetFolder, const QString &filterExtension, const QString &savedPath,
                    const TLogLine &log, int &stored)
{
    const auto Log = [&](const QString &line) {
        if (log)
            log(line);
    };
    int unpacked = 0;
    const bool zip = messageType.contains(QLatin1String("APPLICATION/X-ZIP-COMPRESSED")) ||
                     attachmentType.contains(QLatin1String("APPLICATION/X-ZIP-COMPRESSED")) ||
                     QFileInfo(savedPath).suffix().toUpper().contains(QLatin1String("ZIP"));
    if (zip) {
        TZipExtractor zipFile;
        QString error;
        if (!zipFile.Open(savedPath, error)) {
            Log(QStringLiteral("Corrupt zip bestand header aangetroffen."));
            Log(error);
        } else {
            QTemporaryDir work(QDir(settings.receiveDir).filePath(QStringLiteral("zunocomm-zip-XXXXXX")));
            if (!work.isValid() || !zipFile.ExtractAll(work.path(), error)) {
                Log(error.isEmpty() ? QStringLiteral("Uitpakken in ") + settings.receiveDir + QStringLiteral(" is mislukt.")
                                    : error);
            }
            QDirIterator it(work.path(), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString member = it.next();
                const QString target = FreeName(settings.receiveDir, QFileInfo(member).fileName());
                if (QFile::rename(member, target))
                    ++unpacked;
                else
                    Log(QStringLiteral("Kan  ") + member + QStringLiteral("  Niet Kopiëren naar  ") + target);
            }
        }
    }
    if (unpacked == 0) {
        QString extension = TrimRight(filterExtension);
        if (extension.isEmpty()) {
            extension = QStringLiteral("TXT");
            for (const auto &pair : kExtensions) {
                if (attachmentType.contains(QLatin1String(pair[0]))) {
                    extension = QLatin1String(pair[1]);
                    break;
                }
            }
        }
        const QString folder = (extension.toUpper() != QLatin1String("TXT") &&
                                extension.compare(TrimRight(filterExtension), Qt::CaseInsensitive) != 0)
                                   ? settings.invalidDir
                                   : targetFolder;
        const QString target = NumberedTarget(settings, folder, extension);
        if (QFile::copy(savedPath, target))
            ++stored;
        else
            Log(QStringLiteral("Kan  ") + savedPath + QStringLiteral("  Niet Kopiëren naar  ") + target);
    }
    QFile::remove(savedPath);
    return unpacked;
}

void SaveMessageBody(const TReceiveSettings &settings, const QStringList &body, const QString &folder,
                     const QString &extension)
{
    const QString path = NumberedTarget(settings, folder, TrimRight(extension));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EMessageError(QStringLiteral("Het bestand ") + path + QStringLiteral(" kan niet worden geschreven."));
    for (const QString &line : body)
        file.write(line.toLatin1() + "\r\n");
    if (!file.commit())
        throw EMessageError(QStringLiteral("Het bestand ") + path + QStringLiteral(" kan niet worden geschreven."));
}

namespace {

// Stores every "*.EML" of the receive folder; each is deleted once stored.
void StoreReceivedFiles(const TReceiveSettings &settings, const std::vector<TFilterRow> &rows, TmsMessage &message,
                        const TLogLine &log, TReceiveCounts &counts)
{
    const auto Log = [&](const QString &line) {
        if (log)
            log(line);
    };
    const QDir receive(settings.receiveDir);
    QStringList names = receive.entryList({QStringLiteral("*.EML"), QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    names.removeDuplicates();
    for (const QString &name : names) {
        const QString path = receive.filePath(name);
        message.LoadFromFile(path);
        const QString subject = message.Subject();
        QString contentType = FieldValue(message.Headers(), QStringLiteral("Content-Type"));
        if (contentType.isEmpty())
            contentType = message.ContentType();
        const QString sender = message.Sender().Address();
        if (settings.logDetail) {
            QString from = message.Sender().Name() + QLatin1Char(' ') + sender;
            while (from.startsWith(QLatin1Char(' ')))
                from.remove(0, 1);
            Log(QStringLiteral("Van:          ") + from);
            Log(QStringLiteral("Onderwerp:") + subject);
            Log(QStringLiteral("Content-type:") + contentType);
        }
        QString target = settings.receiveDir;
        QString extension;
        if (!rows.empty()) {
            target = settings.invalidDir;
            if (const TFilterRow *row = MatchFilter(rows, sender, subject, contentType)) {
                target = TrimRight(row->folder).isEmpty() ? settings.receiveDir : TrimRight(row->folder);
                if (!TrimRight(row->extension).isEmpty())
                    extension = TrimRight(row->extension);
            }
        }
        if (message.Attachments().Count() == 0) {
            if (settings.logDetail) {
                Log(QStringLiteral("Bestand:???"));
                Log(QStringLiteral("Content-type:???"));
                Log(QStringLiteral("!!! Bericht zonder bijlage !!!"));
            }
            SaveMessageBody(settings, message.Body(), target, extension);
            ++counts.stored;
        }
        // The sender's file names are used only inside a work folder of our own.
        QTemporaryDir work(receive.filePath(QStringLiteral("zunocomm-att-XXXXXX")));
        if (!work.isValid())
            throw EMessageError(QStringLiteral("In de directory ") + settings.receiveDir +
                                QStringLiteral(" kan geen werkmap worden gemaakt."));
        for (int i = 0; i < message.Attachments().Count(); ++i) {
            const TmsAttItem &item = message.Attachments().Item(i);
            if (settings.logDetail) {
                Log(QStringLiteral("Bestand:") + item.FileName());
                Log(QStringLiteral("Content-type:") + item.ContentType());
            }
            const QString saved = message.SaveAttachment(i, work.path());
            counts.unpacked += StoreAttachment(settings, contentType.toUpper(), item.ContentType().toUpper(), target,
                                               extension, saved, log, counts.stored);
        }
        QFile::remove(path);
    }
}

}  // namespace

TReceiveCounts ReceiveMail(const TReceiveSettings &settings, TmsRemotePOP &pop, TmsMessage &message,
                           const TLogLine &log, const TSoundPlayer &sound)
{
    const auto Log = [&](const QString &line) {
        if (log)
            log(line);
    };
    if (settings.logSession || settings.logDetail || settings.logCounts)
        Log(QString());
    if (settings.logSession)
        Log(Stamped(QStringLiteral("Start ontvangen:")));
    if (TrimRight(settings.invalidDir).isEmpty())
        throw ESendConfigError(QStringLiteral("Ongeldige directory opgegeven bij 'Ongeldig-Directory EDI-bestanden'in "
                                              "het stambestand 'Communicatie Instellingen'."));
    if (TrimRight(settings.receiveDir).isEmpty())
        throw ESendConfigError(QStringLiteral("Ongeldige directory opgegeven bij 'Ontvang-Directory EDI-bestanden'in "
                                              "het stambestand 'Communicatie Instellingen'."));
    const TSessionProgress &progress = settings.progress;
    progress.Animate(TComAnimation::MailIn, true);
    TReceiveCounts counts;
    const std::vector<TFilterRow> rows = LoadFilterRows(settings.company);
    const bool noneActive =
        !rows.empty() && std::none_of(rows.begin(), rows.end(), [](const TFilterRow &row) { return row.Active(); });
    const QString senderAddress = message.Sender().Address();

    // Mail an earlier run fetched but did not store comes first.
    StoreReceivedFiles(settings, rows, message, log, counts);

    pop.SetMessageDirectory(settings.receiveDir);
    progress.Info(QStringLiteral("Bezig met openen POP socket"));
    pop.RefreshInfo();
    progress.Info(QStringLiteral("Bezig met controleren bericht(en)"));
    QCoreApplication::processEvents();
    counts.onServer = pop.Info().Count();
    if (settings.logCounts)
        Log(QStringLiteral("Aantal berichten op de server: ") + QString::number(counts.onServer));
    bool soundWanted = false;
    for (int i = 0; i < pop.Info().Count(); ++i) {
        const TmsHeaders &headers = pop.Info().Item(i).Headers;
        const QString from = FieldValue(headers, QStringLiteral("FROM"));
        const QString subject = FieldValue(headers, QStringLiteral("SUBJECT"));
        const QString type = FieldValue(headers, QStringLiteral("CONTENT-TYPE"));
        const TFilterRow *row = MatchFilter(rows, from, subject, type);
        if (row && row->sound.trimmed() == QLatin1String("J"))
            soundWanted = true;
        const bool matched = rows.empty() || row != nullptr;
        if (matched || settings.fetchAll || noneActive) {
            ++counts.fetched;
            pop.MarkForRetrieval(i);
            if (!settings.keepOnServer)
                pop.MarkForDeletion(i);
        }
    }
    if (counts.fetched > 0)
        pop.ProcessMarked();
    StoreReceivedFiles(settings, rows, message, log, counts);
    message.Clear();
    message.Sender().SetAddress(senderAddress);
    try {
        pop.Disconnect();
    } catch (const TMailError &) {
        // The mail is stored; a failing goodbye changes nothing.
    }
    if (settings.logCounts) {
        Log(QStringLiteral("Aantal opgehaalde berichten: ") + QString::number(counts.fetched));
        if (counts.unpacked > 0)
            Log(QStringLiteral("Aantal uitgepakte bestanden: ") + QString::number(counts.unpacked));
    }
    if (counts.fetched > 0 && !TrimRight(settings.soundFile).isEmpty() && (soundWanted || noneActive)) {
        counts.soundPlayed = true;
        if (sound)
            sound(TrimRight(settings.soundFile));
        else
            Log(QStringLiteral("Geluid: ") + TrimRight(settings.soundFile));
    }
    progress.Info(QString());
    progress.Animate(TComAnimation::MailIn, false);
    if (settings.logSession)
        Log(Stamped(QStringLiteral("Einde ontvangen:")));
    return counts;
}

}  // namespace zunocomm
