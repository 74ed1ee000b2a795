#include "printing/engine/mail_printer.h"

#include "core/interaction.h"
#include "core/mail/simple_mapi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace {

const QString kMailFile = QStringLiteral("AFDmail.htm");

// A new folder only the owner can enter (mkdtemp makes it 0700), so no other
// user of the machine reads or replaces the document on its way out.
QString MakePrivateFolder()
{
    QByteArray pattern = QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("plonix-mail-XXXXXX")));
    if (::mkdtemp(pattern.data()) == nullptr) {
        return QString();
    }
    return QFile::decodeName(pattern);
}

}  // namespace

TMtmlDrkr::TMtmlDrkr(QObject *ownerWindow) : TFrmlDrkr(ownerWindow) { }

TMtmlDrkr::~TMtmlDrkr()
{
    RemoveMailFolder();
}

QString TMtmlDrkr::MailFileName() const
{
    return m_mailFolder.isEmpty() ? QString() : QDir(m_mailFolder).filePath(kMailFile);
}

void TMtmlDrkr::RemoveMailFolder()
{
    if (!m_mailFolder.isEmpty()) {
        QFile::remove(MailFileName());
        QDir().rmdir(m_mailFolder);
        m_mailFolder.clear();
    }
}

bool TMtmlDrkr::SetupOutput(int outputKind, int printerColumn)
{
    TFrmlDrkr::SetupOutput(outputKind, printerColumn);
    if (outputKind == kMailOutputKind) {
        m_output->PrinterWanted = false;
        m_output->ScriptWanted = true;
    }
    return true;
}

bool TMtmlDrkr::SendDocument(const QString &recipientName, const QString &address, const bool *abort, bool moveMark,
                             const QString &reserved, const QString &subject)
{
    (void)recipientName;
    (void)reserved;
    // The mark moves only once the mail is on its way: a refused mail keeps
    // its pages for the next try.
    // The answer is whether a mail went out: the callers count the document
    // as sent (an order answered, a recipient mailed) on true, so a document
    // without pages, or an aborted job, answers false.
    if (abort != nullptr && *abort) {
        return false;
    }
    const QStringList pages = GetScriptPages(false);
    if (pages.isEmpty()) {
        Interaction().ShowOkBox(TOkBoxKind::Warning, QStringLiteral("Er is niets verstuurd naar ") + address +
                                                         QStringLiteral(": het document heeft geen pagina's."));
        return false;
    }
    if (m_mailFolder.isEmpty() || !QFileInfo(m_mailFolder).isDir()) {
        m_mailFolder = MakePrivateFolder();
    }
    const QString fileName = MailFileName();
    const bool written = !m_mailFolder.isEmpty() &&
                         TAfdrukScriptFile::ExportHtml(pages, m_mailFolder, kMailFile, subject, abort) &&
                         QFile::exists(fileName);
    if (!written || (abort != nullptr && *abort)) {
        Interaction().ShowOkBox(TOkBoxKind::Error, QStringLiteral("HTML-Bestand Niet goed aangemaakt !!!"));
        return false;
    }
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The mail layer shows why a hand-over failed; the caller must not count
    // the document as sent then, and the file stays for the retry.
    if (!SendMapiMail(m_sender, QStringLiteral("SMTP:") + address, QString(), subject, QString(), {fileName}, 32)) {
        return false;
    }
    RemoveMailFolder();
    if (moveMark) {
        GetScriptPages(true);
    }
    return true;
}
