/*
 * Runs one POP3 session at a time over a mailbox and keeps a list of its message headers. Connect
 * stores the login and fills the list; DeleteMarked works from the rows ticked in it, then goes
 * through Connect again with the stored login. Disconnect ends the session without deleting.
 */
#include "apps/plonixedi/mailbox_inspection.h"

namespace plonix::edimail {

void TMailboxInspection::Connect(const QString &server, const QString &user, const QString &password)
{
    m_stop = false;
    if (Connected())
        m_mailbox->Close(false);
    m_mailbox.reset();
    m_messages.clear();
    m_server = server.trimmed();
    m_user = user;
    m_password = password;
    // Held locally until login succeeds: if Connect throws, m_mailbox stays null and Connected()
    // returns false.
    auto mailbox = std::make_unique<TPop3Mailbox>();
    mailbox->Connect(m_server, m_user, m_password, kReadTimeoutSeconds, tls);
    m_mailbox = std::move(mailbox);
    List();
}

void TMailboxInspection::List()
{
    m_messages.clear();
    m_count = m_mailbox->Count();
    qint64 total = 0;
    std::vector<TInspectedMessage> rows;
    for (int n = 1; n <= m_count && !m_stop; ++n) {
        if (listing)
            listing(n, m_count);
        const TPop3Header header = m_mailbox->Header(n);
        TInspectedMessage row;
        row.mdSubject = header.subject.left(50);
        row.mdFrom = header.from.left(50);
        row.mdDate = header.date;
        row.mdSize = m_mailbox->Size(n);
        row.mdMsgNr = n;
        row.mdPriority = header.priority;
        // An unknown size (-1) counts as 0, so it cannot lower the total.
        total += qMax<qint64>(0, row.mdSize);
        // The rows read so far stay when a later one fails.
        m_messages.push_back(row);
    }
    // Rounds down: 2047 bytes gives 1.
    m_sizeKb = total / 1024;
}

QString TMailboxInspection::SizeText() const
{
    return QStringLiteral("De e-mail(s) nemen %1 Kb ruimte in beslag op de server").arg(m_sizeKb);
}

bool TMailboxInspection::Disconnect()
{
    m_messages.clear();
    if (!m_mailbox)
        return true;
    bool reset = true;
    try {
        m_mailbox->Close(true);
    } catch (const EPop3Error &) {
        reset = false;
    }
    m_mailbox.reset();
    return reset;
}

void TMailboxInspection::DeleteMarked()
{
    if (!Connected())
        return;
    std::vector<TInspectedMessage> kept;
    for (const TInspectedMessage &row : m_messages) {
        if (row.mdChecked)
            m_mailbox->MarkDeleted(row.mdMsgNr);
        else
            kept.push_back(row);
    }
    // Replaced only after the loop, so a throwing MarkDeleted leaves rows and ticks intact.
    m_messages = kept;
    m_mailbox->Close(false);
    m_mailbox.reset();
    Connect(m_server, m_user, m_password);
}

}  // namespace plonix::edimail
