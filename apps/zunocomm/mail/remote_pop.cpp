#include "apps/zunocomm/mail/remote_pop.h"

#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/message_decoder.h"
#include "platform/os/paths.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <limits>

QByteArray UndoDotStuffing(const QByteArray &received)
{
    QByteArray data = received;
    if (data.endsWith("\r\n.\r\n"))
        data.chop(3);
    else if (data == ".\r\n")
        data.clear();
    QByteArray out;
    out.reserve(data.size());
    bool lineStart = true;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (lineStart && c == '.' && i + 1 < data.size() && data[i + 1] == '.') {
            lineStart = false;
            continue;
        }
        out.append(c);
        lineStart = c == '\n';
    }
    return out;
}

TmsCustomPOP::TmsCustomPOP(QObject *parent) : TmsMailBase(parent)
{
    SetServiceName(QStringLiteral("pop3"));
    SetDefaultPort(110);
}

int TmsCustomPOP::ReplyCode(const QString &line) const
{
    if (line.startsWith(QLatin1Char('+')))
        return 1;
    if (line.startsWith(QLatin1Char('-')))
        return -1;
    return 0;
}

void TmsCustomPOP::CheckAccount()
{
    if (m_userName.isEmpty())
        SocketError(kErrUserNameRequired);
    if (m_password.isEmpty())
        SocketError(kErrPasswordRequired);
}

void TmsCustomPOP::Open()
{
    CheckAccount();
    Reset();
    TmsMailBase::Open();
}

void TmsCustomPOP::Command(const QString &command)
{
    SendLine(command);
    QString line;
    if (ReadLine(line) != 1)
        throw EServerError(LastReply());
}

void TmsCustomPOP::Login()
{
    try {
        Reset();
        ConnectSocket();
        QString line;
        if (ReadLine(line) != 1)
            throw EServerError(LastReply());
        StartTlsWhenOffered();
        Command(QStringLiteral("USER ") + m_userName);
        Command(QStringLiteral("PASS ") + m_password);
        ReadStat();
    } catch (const ESocketError &) {
        Close();
        throw;
    }
}

void TmsCustomPOP::StartTlsWhenOffered()
{
    // STLS before the login: a server without it answers -ERR.
    SendLine(QStringLiteral("STLS"));
    QString line;
    if (ReadLine(line) == 1) {
        StartTls(QStringLiteral("POP3-server"));
        return;
    }
    if (!plonix::tls::TlsRequired(TlsRequirement(), !m_password.isEmpty()))
        return;
    const qsizetype colon = Server().indexOf(QLatin1Char(':'));
    const QString host = (colon >= 0 ? Server().left(colon) : Server()).trimmed();
    const QString text = plonix::tls::NoTlsRefusal(
        QStringLiteral("POP3-server"), host, !m_password.isEmpty(),
        plonix::tls::TlsSettingPlace(QStringLiteral("Diversen"), QStringLiteral("het INI-bestand van ZunoComm")));
    Close();
    throw EServerError(text);
}

void TmsCustomPOP::ReadStat()
{
    Command(QStringLiteral("STAT"));
    const QString rest = LastReply().mid(4);
    const qsizetype space = rest.indexOf(QLatin1Char(' '));
    if (space < 0)
        return;
    bool countOk = false;
    const int count = rest.left(space).toInt(&countOk);
    QString sizeText = rest.mid(space + 1);
    const qsizetype next = sizeText.indexOf(QLatin1Char(' '));
    if (next >= 0)
        sizeText.truncate(next);
    bool sizeOk = false;
    // A mailbox past 2 GB is kept as the largest size an int holds.
    const qlonglong size = sizeText.toLongLong(&sizeOk);
    if (!countOk || !sizeOk || size < 0)
        throw EServerError(LastReply());
    m_messageCount = count;
    m_mailboxSize = int(qMin<qlonglong>(size, std::numeric_limits<int>::max()));
}

void TmsCustomPOP::Quit()
{
    if (!Connected())
        return;
    Command(QStringLiteral("QUIT"));
}

TmsRemotePOP::TmsRemotePOP(QObject *parent) : TmsCustomPOP(parent) {}

qint64 TmsRemotePOP::RetrieveLimit(qint64 announced)
{
    const qint64 size = qMax<qint64>(0, announced);
    // Line ends and stuffing dots a server counts differently, the end line;
    // never more than the largest message taken at all.
    return qMin(size + size / 4 + 64 * 1024, kMaximumMessageSize);
}

void TmsRemotePOP::SetMessageDirectory(const QString &folder)
{
    m_messageDirectory = folder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        m_messageDirectory += QLatin1Char('\\');
}

int TmsRemotePOP::ListSize(int index)
{
    Command(QStringLiteral("LIST ") + QString::number(index + 1));
    QString rest = LastReply().mid(4);
    const qsizetype space = rest.indexOf(QLatin1Char(' '));
    rest = space >= 0 ? rest.mid(space + 1) : QString();
    const qsizetype end = rest.indexOf(QLatin1Char(' '));
    if (end >= 0)
        rest.truncate(end);
    // A size past what an int holds is kept as the largest one, so that it
    // is refused as too large rather than read as 0.
    const qlonglong size = rest.trimmed().toLongLong();
    return int(qBound<qlonglong>(0, size, qlonglong(std::numeric_limits<int>::max())));
}

void TmsRemotePOP::GetMessageInfo(int index, TmsRemoteInfoItem &entry, bool withHeaders, bool withIdentifier)
{
    const QString n = QString::number(index + 1);
    if (withIdentifier) {
        entry.UIDL.clear();
        SendLine(QStringLiteral("UIDL ") + n);
        QString line;
        if (ReadLine(line) == 1)
            entry.UIDL = line.section(QLatin1Char(' '), 2, 2).trimmed();
    }
    if (withHeaders) {
        entry.Size = ListSize(index);
        Command(QStringLiteral("TOP ") + n + QStringLiteral(" 1"));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ReceiveToStream(buffer, -1);
        entry.Headers = TextToLines(UndoDotStuffing(bytes));
        TruncateAtBlankLine(entry.Headers);
    }
}

void TmsRemotePOP::RefreshInfo()
{
    Connect();
    if (OnUpdatingInfo)
        OnUpdatingInfo();
    m_info.Clear();
    // Without a kept connection the marks are applied after a new login,
    // where another client may have changed the numbering: the identifiers
    // taken now are how the messages are found again then.
    for (int index = 0; index < MessageCount(); ++index) {
        auto entry = std::make_unique<TmsRemoteInfoItem>();
        GetMessageInfo(index, *entry, true, !m_keepConnection);
        m_info.Add(std::move(entry));
        if (OnNextInfoUpdated)
            OnNextInfoUpdated(index);
    }
    if (!m_keepConnection)
        Disconnect();
    if (OnInfoUpdated)
        OnInfoUpdated();
}

void TmsRemotePOP::FetchIdentifiers()
{
    for (int index = 0; index < m_info.Count(); ++index) {
        TmsRemoteInfoItem &entry = m_info.Item(index);
        GetMessageInfo(index, entry, false, true);
    }
}

void TmsRemotePOP::VerifyMessage(int index, TmsRemoteInfoItem &entry)
{
    TmsRemoteInfoItem scratch;
    GetMessageInfo(index, scratch, true, true);
    if (entry.UIDL.isEmpty())
        entry.UIDL = scratch.UIDL;
}

std::vector<int> TmsRemotePOP::NumbersByIdentifier()
{
    // After a new login: every listed entry at its place in this login, found
    // by its identifier; -1 for one that is gone or never had one.
    QHash<QString, int> current;
    for (int index = 0; index < MessageCount(); ++index) {
        TmsRemoteInfoItem scratch;
        GetMessageInfo(index, scratch, false, true);
        if (!scratch.UIDL.isEmpty())
            current.insert(scratch.UIDL, index);
    }
    std::vector<int> numbers;
    for (int index = 0; index < m_info.Count(); ++index) {
        const QString &uidl = m_info.Item(index).UIDL;
        numbers.push_back(uidl.isEmpty() ? -1 : current.value(uidl, -1));
    }
    return numbers;
}

void TmsRemotePOP::RetrieveMessage(int index)
{
    const int size = ListSize(index);
    if (size > kMaximumMessageSize)
        throw EMessageTooLarge(QStringLiteral("Bericht %1 is volgens de server %2 bytes groot, meer dan de toegestane %3 MB; "
                                          "het wordt niet opgehaald en blijft op de server staan.")
                               .arg(index + 1)
                               .arg(size)
                               .arg(kMaximumMessageSize / (1024 * 1024)));
    if (OnRetrieving)
        OnRetrieving(index);
    Command(QStringLiteral("RETR ") + QString::number(index + 1));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // No more than LIST announced and a margin: a server that keeps
        // sending is cut off.
        ReceiveToStream(buffer, size, RetrieveLimit(size));
    }
    StoreMessage(index, bytes);
    if (OnRetrieved)
        OnRetrieved(index);
}

void TmsRemotePOP::StoreMessage(int index, QByteArray &contents)
{
    contents = UndoDotStuffing(contents);
    m_lastStoredPath.clear();
    if (OnUserMessageSave) {
        OnUserMessageSave(index, contents);
        return;
    }
    QString folder = m_messageDirectory;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    folder = plonix::os::ResolvePath(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QTemporaryFile temp(folder + QStringLiteral("msXXXXXX.tmp"));
    if (!temp.open())
        throw EMessageError(QStringLiteral("Cannot create file in ") + folder);
    if (temp.write(contents) != contents.size() || !temp.flush())
        throw EMessageError(QStringLiteral("Cannot write file in ") + folder);
    // Mail left from an earlier run keeps its file: a taken name moves the
    // message on to the next free number. rename never replaces a file.
    for (int number = index;; ++number) {
        const QString target = plonix::os::ResolvePath(folder, QStringLiteral("msg_%1.eml").arg(number));
        if (QFileInfo::exists(target))
            continue;
        if (OnMessageStoring)
            OnMessageStoring(index, target);
        if (temp.rename(target)) {
            temp.setAutoRemove(false);
            m_lastStoredPath = target;
            return;
        }
        if (!QFileInfo::exists(target))
            throw EMessageError(QStringLiteral("Cannot create file ") + target);
    }
}

void TmsRemotePOP::DeleteMessage(int index)
{
    if (OnDeleting)
        OnDeleting(index);
    SendLine(QStringLiteral("DELE ") + QString::number(index + 1));
    QString line;
    ReadLine(line);
}

void TmsRemotePOP::ProcessMarked()
{
    if (m_info.Count() == 0)
        return;
    // The numbers of the listing hold only within its login: after a new
    // one the messages are found by their identifiers, never by number.
    const bool newLogin = !Connected();
    Connect();
    std::vector<int> numbers;
    if (newLogin)
        numbers = NumbersByIdentifier();
    if (OnTransferringData)
        OnTransferringData();
    QString tooLarge;
    for (int index = 0; index < m_info.Count(); ++index) {
        TmsRemoteInfoItem &entry = m_info.Item(index);
        const int number = newLogin ? numbers[index] : index;
        if (number < 0)
            continue;
        if (entry.Marks & kMarkRetrieve) {
            VerifyMessage(number, entry);
            try {
                RetrieveMessage(number);
            } catch (const EMessageTooLarge &error) {
                // Not taken and not deleted: the session goes on, and QUIT
                // deletes the messages stored before and after it.
                if (tooLarge.isEmpty())
                    tooLarge = error.Message();
                continue;
            }
        }
        if (entry.Marks & kMarkDelete) {
            VerifyMessage(number, entry);
            DeleteMessage(number);
        }
    }
    if (OnDataTransfered)
        OnDataTransfered();
    Disconnect();
    if (!tooLarge.isEmpty())
        throw EMessageTooLarge(tooLarge);
}
