#pragma once

// TMtmlDrkr: the mail printer, a form printer whose document goes out as an
// HTML page by mail.
//
// For output kind 4 (e-mail) the output stage writes the print-script file
// instead of printing; SendDocument then takes the script pages since the
// mark, writes them as "AFDmail.htm" in the temporary folder, hands that
// file to the mail system (SendMapiMail, platform/mail/simple_mapi.h) with
// the subject and removes it again. No pages, or an abort, sends nothing and
// counts as done.

#include "printing/engine/layout_printer.h"

class TMtmlDrkr : public TFrmlDrkr {
public:
    static constexpr int kMailOutputKind = 4;

    explicit TMtmlDrkr(QObject *ownerWindow = nullptr);

    bool SetupOutput(int outputKind, int printerColumn) override;
    bool SendDocument(const QString &recipientName, const QString &address, const bool *abort, bool moveMark,
                      const QString &reserved, const QString &subject) override;

    // The HTML file SendDocument writes.
    static QString MailFileName();
};
