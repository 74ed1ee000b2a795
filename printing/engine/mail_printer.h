#pragma once

// TMtmlDrkr: the mail printer, a form printer whose document goes out as an
// HTML page by mail.
//
// For output kind 4 (e-mail) the output stage writes the print-script file
// instead of printing; SendDocument then takes the script pages since the
// mark, writes them as "AFDmail.htm" in a folder of this printer's own in the
// temporary folder (unique name, readable by the owner only: the documents
// hold prices and addresses) and hands that file to the mail system
// (SendMapiMail, core/mail/simple_mapi.h) with the subject. Only when the
// mail system took the message are the file removed and the mark moved; after
// a refusal both stay, so that the next SendDocument sends the same pages
// again. SendDocument answers true only when the mail system took the
// message: no pages (said in a warning), an abort, a file that cannot be
// written or a refusal answer false, so that no caller counts a document as
// sent that never went. The folder goes with the printer.

#include "printing/engine/layout_printer.h"

class TMtmlDrkr : public TFrmlDrkr {
public:
    static constexpr int kMailOutputKind = 4;

    explicit TMtmlDrkr(QObject *ownerWindow = nullptr);
    ~TMtmlDrkr() override;

    bool SetupOutput(int outputKind, int printerColumn) override;
    bool SendDocument(const QString &recipientName, const QString &address, const bool *abort, bool moveMark,
                      const QString &reserved, const QString &subject) override;

    // The sender's address of the mails; empty leaves it to the mail layer.
    void SetSender(const QString &address) { m_sender = address; }

    // The HTML file SendDocument writes (and keeps while a send failed);
    // empty before the first one.
    QString MailFileName() const;

private:
    void RemoveMailFolder();

    QString m_mailFolder;
    QString m_sender;
};
