#include "printing/engine/mail_printer.h"

#include "core/interaction.h"
#include "platform/mail/simple_mapi.h"

#include <QDir>
#include <QFile>

TMtmlDrkr::TMtmlDrkr(QObject *ownerWindow) : TFrmlDrkr(ownerWindow) { }

QString TMtmlDrkr::MailFileName()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("AFDmail.htm"));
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
    const QStringList pages = GetScriptPages(moveMark);
    if (pages.isEmpty() || (abort != nullptr && *abort)) {
        return true;
    }
    const QString fileName = MailFileName();
    TAfdrukScriptFile::ExportHtml(pages, QDir::tempPath(), QStringLiteral("AFDmail.htm"), subject, abort);
    if (!QFile::exists(fileName)) {
        Interaction().ShowOkBox(TOkBoxKind::Error, QStringLiteral("HTML-Bestand Niet goed aangemaakt !!!"));
        return false;
    }
    // The mail layer shows why a hand-over failed; the caller must not count
    // the document as sent then.
    const bool sent =
        SendMapiMail(QString(), QStringLiteral("SMTP:") + address, QString(), subject, QString(), {fileName}, 32);
    QFile::remove(fileName);
    return sent;
}
