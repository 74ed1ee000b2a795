#pragma once

// The send step of a communication session: every outbox file of the
// company's send folder ("*.EDI", then "*.TXT") is read up to the end of its
// bracketed header, its payload is mailed by SMTP as an attachment named
// after the file, and the outbox file is copied to the processed folder and
// removed from the send folder.
//
// The payload is written in a work folder of its own inside the send folder,
// never beside the outbox files: its name may be the name of the outbox file
// itself or of another outbox file still waiting, which must not be deleted.
// A file named by "[ATTACHMENT]" is attached and deleted afterwards only when
// it lies inside one of the company's EDI folders; any other path is refused,
// logged, and the outbox file stays unsent. A "7bit" part that would break
// the 7-bit rules (a line over 998 characters, bytes above 127) goes as
// Base64 so that no server mangles it.
//
// A file the server accepted is moved at once into the subfolder
// "zunocomm-verzonden" and finished from there (processed copy, removal),
// also by the next session when this one broke off: it never goes out
// twice. When its copy to the processed folder fails, the copy's message is
// shown and the file stays there until a later session makes the copy.
// A file that cannot be made into a mail (an "[ATTACHMENT]" that
// cannot be read, a part the coders refuse) goes to "Niet verzonden" with
// its reason in the log, and the files after it are sent.
//
// SMTP and socket errors pass through as the mail stack's exceptions; the
// outbox file being sent and the files after it stay. Window thread only.

#include "apps/zunocomm/session_progress.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>

class TmsMessage;
class TmsSMTP;

namespace zunocomm {

// The six header values of one outbox file.
struct TOutboxHeader {
    QString recipient, cc, subject, attExtension, contType, attachment;
};

// Reads the header from the start of the device and leaves the device at
// the first payload byte. A last header line without a line feed is not
// evaluated; no header at all (a first byte other than "[") reads as empty.
TOutboxHeader ReadOutboxHeader(QIODevice &file);

// "[ATTEXTENSION]" without leading dots, ".TXT" when blank; the payload name
// is the outbox name up to its first "." followed by it.
QString PayloadFileName(const QString &outboxName, const QString &attExtension);

// True when the attachment's part may not be sent as 7bit.
bool NeedsBase64(const QByteArray &data);

// True when a line of the data is too long for the quoted-printable coder.
bool TooLongForQuotedPrintable(const QByteArray &data);

// An ";"-separated address list: items trimmed, empty ones dropped.
QStringList SplitAddressList(const QString &text);

// Configuration errors of the send step (the texts are the user's).
class ESendConfigError : public std::runtime_error {
public:
    explicit ESendConfigError(const QString &message);
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

struct TSendSettings {
    QString senderAddress;
    QString sendDir;       // ends with "/"
    QString processedDir;  // blank: no copy
    QStringList ediDirs;   // the folders an "[ATTACHMENT]" may come from
    bool smtpPerFile = false;
    bool pauseAfterFile = false;
    bool logSession = false, logDetail = false, logCounts = false;
    TSessionProgress progress;
};

struct TSendCounts {
    int sent = 0;
    int skipped = 0;
    int refused = 0;  // an "[ATTACHMENT]" outside the EDI folders, or set aside
};

using TLogLine = std::function<void(const QString &line)>;

// The step. `smtp` has its server set and `message` is the message it sends.
TSendCounts SendOutboxFiles(const TSendSettings &settings, TmsSMTP &smtp, TmsMessage &message, const TLogLine &log);

}  // namespace zunocomm
