#include "apps/zunocomm/receive_mail.h"

#include "apps/zunocomm/company_table.h"
#include "apps/zunocomm/helper_routines.h"
#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/mail_headers.h"
#include "apps/zunocomm/mail/mail_message.h"
#include "apps/zunocomm/mail/remote_pop.h"
#include "apps/zunocomm/zunocomm_tables.h"
#include "core/general/file_functions.h"
#include "core/message_windows.h"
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
#include <QSet>
#include <QHash>

#include <optional>

#include <unistd.h>

namespace zunocomm {

namespace {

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
        if (!QFileInfo::exists(path)) {
            if (settings.creating)
                settings.creating(path);
            return path;
        }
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
    // A server written with its port ("127.0.0.1:2525") keeps it; the port
    // field then adds nothing (a different one is ServerAddressProblem's).
    if (name.contains(QLatin1Char(':')))
        return name;
    return port > 0 ? name + QLatin1Char(':') + QString::number(port) : name;
}

QString ServerAddressProblem(const QString &host, int port, const QString &serverField, const QString &portField)
{
    const QString name = host.trimmed();
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return QString();
    bool ok = false;
    const int own = name.mid(colon + 1).trimmed().toInt(&ok);
    if (!ok || own <= 0 || own > 65535)
        return QStringLiteral("Ongeldige poort in '") + serverField + QStringLiteral("': ") + name;
    if (port > 0 && port != own)
        return QStringLiteral("De poort in '") + serverField + QStringLiteral("' (") + name +
               QStringLiteral(") verschilt van '") + portField + QStringLiteral("' (") + QString::number(port) +
               QStringLiteral(").");
    return QString();
}

int StoreAttachment(const TReceiveSettings &settings, const QString &messageType, const QString &attachmentType,
                    const QString &targetFolder, const QString &filterExtension, const QString &savedPath,
                    const TLogLine &log, int &stored, bool &copyFailed)
{
    const auto Log = [&](const QString &line) {
        if (log)
            log(line);
    };
    int unpacked = 0;
    const bool zip = messageType.contains(QLatin1String("APPLICATION/X-ZIP-COMPRESSED")) ||
                     attachmentType.contains(QLatin1String("APPLICATION/X-ZIP-COMPRESSED")) ||
                     QFileInfo(savedPath).suffix().toUpper().contains(QLatin1String("ZIP"));
    // Why the archive is stored as it is instead of its members.
    QString unzipFailure;
    if (zip) {
        TZipExtractor zipFile;
        QString error;
        if (!zipFile.Open(savedPath, error)) {
            Log(QStringLiteral("Corrupt zip bestand header aangetroffen."));
            Log(error);
        } else {
            // Every member is unpacked before one of them gets its place:
            // a delivery arrives whole or not at all.
            QTemporaryDir work(QDir(settings.receiveDir).filePath(QStringLiteral("zunocomm-zip-XXXXXX")));
            if (!work.isValid()) {
                unzipFailure = QStringLiteral("In de directory ") + settings.receiveDir +
                               QStringLiteral(" kan geen werkmap worden gemaakt.");
            } else if (!zipFile.ExtractAll(work.path(), error)) {
                unzipFailure = error.isEmpty() ? QStringLiteral("Uitpakken in ") + settings.receiveDir +
                                                     QStringLiteral(" is mislukt.")
                                               : error;
            }
            QStringList placed;
            if (unzipFailure.isEmpty()) {
                QDirIterator it(work.path(), QDir::Files, QDirIterator::Subdirectories);
                while (it.hasNext()) {
                    const QString member = it.next();
                    const QString target = FreeName(settings.receiveDir, QFileInfo(member).fileName());
                    if (settings.creating)
                        settings.creating(target);
                    if (!QFile::rename(member, target)) {
                        unzipFailure = QStringLiteral("Kan  ") + member + QStringLiteral("  Niet Kopiëren naar  ") + target;
                        break;
                    }
                    placed.append(target);
                }
            }
            if (unzipFailure.isEmpty()) {
                unpacked = int(placed.size());
            } else {
                // The members placed so far go again: none or all.
                for (const QString &target : std::as_const(placed))
                    QFile::remove(target);
                Log(QStringLiteral("Unzip fout bij file: ") + QFileInfo(savedPath).fileName());
                Log(QStringLiteral("Melding:    ") + unzipFailure);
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
        // The failure is shown; the caller keeps the mail for the next session.
        if (CopyFileWithMessage(savedPath, target)) {
            ++stored;
            if (!unzipFailure.isEmpty())
                ShowGlyphMessage(2,
                                 QStringLiteral("Het zip-bestand ") + QFileInfo(savedPath).fileName() +
                                     QStringLiteral(" kon niet worden uitgepakt; er is geen enkel bestand uit "
                                                    "uitgepakt. Het zip-bestand is opgeslagen als ") +
                                     target + QLatin1Char('.'),
                                 QStringList{unzipFailure}, 0);
        } else {
            copyFailed = true;
            Log(QStringLiteral("Kan  ") + savedPath + QStringLiteral("  Niet Kopiëren naar  ") + target);
        }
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

// True when `path` names a plain file (or nothing yet) directly inside one of
// the folders, both resolved; never a link, a folder or a name with "..".
bool IsStoredFileIn(const QString &path, const QStringList &folders)
{
    if (path.isEmpty() || path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return false;
    const QFileInfo info(path);
    if (info.fileName().isEmpty() || info.fileName() == u"." || info.isSymLink() || (info.exists() && !info.isFile()))
        return false;
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return false;
    for (const QString &folder : folders) {
        const QString root = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
        if (!root.isEmpty() && root == parent)
            return true;
    }
    return false;
}

// The receive folder's record of what a session has done, so that a session
// broken off at any moment (also killed) stores every mail once when the
// next one starts. One line per step, appended and flushed at once:
//   "F <uidl> <eml>"  the message with that identifier is (about to be)
//                     stored as that .EML: it is not fetched again;
//   "O <eml> <path>"  a file is about to be made from that .EML;
//   "D <eml>"         the .EML is stored completely.
// A leftover .EML without "D" had its stored files made only partly: they
// are removed and the .EML is stored anew. An "F" line counts when its
// .EML was there to be stored (or is marked "D"). The file is hidden from
// the listings of the receive folder and disappears at a clean end.
//
// The record lies in a folder others may write to, so its "O" lines are
// trusted no further than the folders this step stores in: a path whose
// folder is not (after resolving links and "..") the receive folder, the
// invalid folder or a filter's folder, or that names a link or anything but
// a plain file, is never removed; it is dropped with a log line.
class TReceiveJournal {
public:
    TReceiveJournal(const QString &receiveDir, const QStringList &storeFolders, const TLogLine &log)
        : m_path(QDir(receiveDir).filePath(QStringLiteral(".zunocomm-ontvangst")))
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray &raw : file.readAll().split('\n')) {
            const QStringList parts = QString::fromUtf8(raw).split(QLatin1Char('\t'));
            if (parts.size() == 3 && parts[0] == u"F") {
                m_fetched.append({parts[1], parts[2]});
            } else if (parts.size() == 3 && parts[0] == u"O") {
                if (IsStoredFileIn(parts[2], storeFolders))
                    m_outputs[parts[1]].append(parts[2]);
                else if (log)
                    log(QStringLiteral("Ongeldige regel in ") + m_path + QStringLiteral(" genegeerd: ") + parts[2] +
                        QStringLiteral(" ligt niet in een ontvangstdirectory."));
            } else if (parts.size() == 2 && parts[0] == u"D") {
                m_done.insert(parts[1]);
            }
        }
    }

    bool Done(const QString &eml) const { return m_done.contains(eml); }
    QStringList Outputs(const QString &eml) const { return m_outputs.value(eml); }

    // After the leftovers are handled: only the identifiers whose mail was
    // there to be stored remain, and the names of the .EML files are free
    // for this session.
    void Settle(const QSet<QString> &leftovers)
    {
        m_skip.clear();
        QByteArray text;
        for (const auto &[uidl, eml] : m_fetched) {
            if (eml.isEmpty() || leftovers.contains(eml) || m_done.contains(eml)) {
                m_skip.insert(uidl);
                text += "F\t" + uidl.toUtf8() + "\t\n";
            }
        }
        m_fetched.clear();
        m_outputs.clear();
        m_done.clear();
        for (const QString &uidl : std::as_const(m_skip))
            m_fetched.append({uidl, QString()});
        if (text.isEmpty()) {
            QFile::remove(m_path);
            return;
        }
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
            throw EMessageError(QStringLiteral("Het bestand ") + m_path + QStringLiteral(" kan niet worden geschreven."));
    }
    // The identifiers of mail already stored: not to be fetched again.
    const QSet<QString> &Stored() const { return m_skip; }

    void Fetched(const QString &uidl, const QString &eml) { Append(QStringList{QStringLiteral("F"), uidl, eml}); }
    void Output(const QString &eml, const QString &path)
    {
        Append(QStringList{QStringLiteral("O"), eml, path});
        m_outputs[eml].append(path);
    }
    void ForgetOutputs(const QString &eml) { m_outputs.remove(eml); }
    void Completed(const QString &eml)
    {
        Append(QStringList{QStringLiteral("D"), eml});
        m_done.insert(eml);
    }
    void Remove() { QFile::remove(m_path); }

private:
    void Append(const QStringList &parts)
    {
        QFile file(m_path);
        const QByteArray line = parts.join(QLatin1Char('\t')).toUtf8() + '\n';
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size() || !file.flush())
            throw EMessageError(QStringLiteral("Het bestand ") + m_path + QStringLiteral(" kan niet worden geschreven."));
        // The step after this line must not reach the disk before it.
        ::fsync(file.handle());
    }

    QString m_path;
    QList<std::pair<QString, QString>> m_fetched;
    QHash<QString, QStringList> m_outputs;
    QSet<QString> m_done;
    QSet<QString> m_skip;
};

// The folder where mail goes that cannot be stored when it is met again as
// a leftover: it then no longer blocks the mail behind it.
QString DamagedFolder(const TReceiveSettings &settings)
{
    return QDir(settings.receiveDir).filePath(QStringLiteral("Beschadigd"));
}

// A mail of which an attachment could not be copied to its folder (the
// copy's own message has been shown). It is not the mail's fault: the .EML
// stays in the receive folder and is stored whole by a later session.
class EKeptForNextSession : public TMailError {
public:
    using TMailError::TMailError;
};

// Stores one .EML; the files it makes are noted in the journal first.
void StoreReceivedFile(const TReceiveSettings &settings, const std::vector<TFilterRow> &rows, TmsMessage &message,
                       const QString &path, const TLogLine &log, TReceiveCounts &counts)
{
    bool copyFailed = false;
    const auto Log = [&](const QString &line) {
        if (log)
            log(line);
    };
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
        // A folder that cannot take the file is no fault of the mail: it
        // waits like an attachment that cannot be copied.
        try {
            SaveMessageBody(settings, message.Body(), target, extension);
            ++counts.stored;
        } catch (const EMessageError &error) {
            ShowGlyphMessage(3, error.Message(), QStringList(), 0);
            throw EKeptForNextSession(error.Message());
        }
    }
    // The sender's file names are used only inside a work folder of our own.
    QTemporaryDir work(QDir(settings.receiveDir).filePath(QStringLiteral("zunocomm-att-XXXXXX")));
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
                                           extension, saved, log, counts.stored, copyFailed);
    }
    if (copyFailed)
        throw EKeptForNextSession(QStringLiteral("niet elke bijlage kon worden opgeslagen"));
}

// Stores every "*.EML" of the receive folder; each is deleted once stored.
// Leftovers of an earlier session that still cannot be stored are moved to
// the damaged folder; a new one that cannot be stored stays for the next
// session, and its failure is raised once the others are stored.
void StoreReceivedFiles(const TReceiveSettings &settings, const std::vector<TFilterRow> &rows, TmsMessage &message,
                        const TLogLine &log, TReceiveCounts &counts, TReceiveJournal &journal, bool leftovers,
                        QSet<QString> &kept)
{
    const auto Log = [&](const QString &line) {
        if (log)
            log(line);
    };
    const QDir receive(settings.receiveDir);
    QStringList names = receive.entryList({QStringLiteral("*.EML"), QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    names.removeDuplicates();
    std::exception_ptr failure;
    for (const QString &name : names) {
        const QString path = receive.filePath(name);
        // Kept in this session already: its copy message was shown once.
        if (kept.contains(name))
            continue;
        if (journal.Done(name)) {
            QFile::remove(path);
            continue;
        }
        // Files made from it before the break are made again.
        for (const QString &made : journal.Outputs(name))
            QFile::remove(made);
        TReceiveSettings noting = settings;
        noting.creating = [&journal, name](const QString &made) { journal.Output(name, made); };
        TReceiveCounts these;
        try {
            StoreReceivedFile(noting, rows, message, path, log, these);
        } catch (const EKeptForNextSession &error) {
            // What it made goes again, so that the next try stores it whole.
            for (const QString &made : journal.Outputs(name))
                QFile::remove(made);
            journal.ForgetOutputs(name);
            kept.insert(name);
            Log(QStringLiteral("Bericht ") + name + QStringLiteral(" blijft staan in ") + settings.receiveDir +
                QStringLiteral(" tot het opgeslagen kan worden: ") + error.Message());
            continue;
        } catch (const TMailError &error) {
            for (const QString &made : journal.Outputs(name))
                QFile::remove(made);
            if (!leftovers) {
                Log(QStringLiteral("Bericht ") + name + QStringLiteral(" kan niet worden opgeslagen: ") + error.Message());
                if (!failure)
                    failure = std::current_exception();
                continue;
            }
            const QString aside = DamagedFolder(settings);
            QDir().mkpath(aside);
            const QString target = FreeName(aside, name);
            journal.Completed(name);
            if (QFile::rename(path, target))
                Log(QStringLiteral("Bericht ") + name + QStringLiteral(" kan niet worden opgeslagen (") +
                    error.Message() + QStringLiteral(") en is verplaatst naar ") + target);
            else
                Log(QStringLiteral("Bericht ") + name + QStringLiteral(" kan niet worden opgeslagen (") +
                    error.Message() + QStringLiteral(") en niet worden verplaatst naar ") + aside);
            continue;
        }
        counts.stored += these.stored;
        counts.unpacked += these.unpacked;
        journal.Completed(name);
        QFile::remove(path);
    }
    if (failure)
        std::rethrow_exception(failure);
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
    QStringList storeFolders{settings.receiveDir, settings.invalidDir};
    for (const TFilterRow &row : rows) {
        if (!TrimRight(row.folder).isEmpty())
            storeFolders.append(TrimRight(row.folder));
    }
    TReceiveJournal journal(settings.receiveDir, storeFolders, log);
    QSet<QString> leftovers;
    for (const QString &name :
         QDir(settings.receiveDir).entryList({QStringLiteral("*.EML"), QStringLiteral("*.eml")}, QDir::Files))
        leftovers.insert(name);
    // The mail kept because an attachment could not be copied.
    QSet<QString> kept;
    StoreReceivedFiles(settings, rows, message, log, counts, journal, true, kept);
    journal.Settle(leftovers);

    if (pop.Connected())
        pop.Cancel();
    pop.SetMessageDirectory(settings.receiveDir);
    pop.OnMessageStoring = [&pop, &journal](int index, const QString &path) {
        if (index < pop.Info().Count() && !pop.Info().Item(index).UIDL.isEmpty())
            journal.Fetched(pop.Info().Item(index).UIDL, QFileInfo(path).fileName());
    };
    struct TUnhook {
        TmsRemotePOP &pop;
        ~TUnhook() { pop.OnMessageStoring = nullptr; }
    } unhook{pop};
    progress.Info(QStringLiteral("Bezig met openen POP socket"));
    pop.RefreshInfo();
    progress.Info(QStringLiteral("Bezig met controleren bericht(en)"));
    QCoreApplication::processEvents();
    counts.onServer = pop.Info().Count();
    if (settings.logCounts)
        Log(QStringLiteral("Aantal berichten op de server: ") + QString::number(counts.onServer));
    // Mail that an interrupted session already stored is not fetched again.
    const QSet<QString> &alreadyStored = journal.Stored();
    if (!alreadyStored.isEmpty())
        pop.FetchIdentifiers();
    bool soundWanted = false;
    bool marked = false;
    for (int i = 0; i < pop.Info().Count(); ++i) {
        if (alreadyStored.contains(pop.Info().Item(i).UIDL)) {
            if (!settings.keepOnServer) {
                pop.MarkForDeletion(i);
                marked = true;
            }
            continue;
        }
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
            marked = true;
            pop.MarkForRetrieval(i);
            if (!settings.keepOnServer)
                pop.MarkForDeletion(i);
        }
    }
    // A message too large stays on the server; the others fetched in the
    // session are stored first, then it is told.
    std::optional<EMessageTooLarge> tooLarge;
    if (marked) {
        try {
            pop.ProcessMarked();
        } catch (const EMessageTooLarge &error) {
            tooLarge = error;
        }
    }
    StoreReceivedFiles(settings, rows, message, log, counts, journal, false, kept);
    counts.kept = int(kept.size());
    // The record of kept mail stays, so that mail is not fetched again.
    if (kept.isEmpty())
        journal.Remove();
    else
        journal.Settle(kept);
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
    if (tooLarge)
        throw *tooLarge;
    return counts;
}

}  // namespace zunocomm
