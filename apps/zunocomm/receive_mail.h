#pragma once

// The receive step of a communication session: the company's message
// filters (BERFLTR) decide which mail on the POP3 server is fetched and in
// which folder, under which extension, its attachments are stored as
// numbered files; ZIP attachments are unpacked into the receive folder.
//
// Nothing the sender names is trusted: attachments are saved in a work
// folder of their own before they get their numbered name, ZIP members are
// checked and unpacked there by the ZIP extractor, and a member whose name
// is taken in the receive folder gets a free numbered name instead of
// overwriting the file. Messages left in the receive folder by an earlier,
// broken run are stored before new mail is fetched; one that still cannot
// be stored goes to the subfolder "Beschadigd" with a log line, so that it
// blocks no other mail.
//
// Every mail is stored once, also when a session is broken off at any
// moment (the program killed, the line gone before QUIT): a hidden record
// in the receive folder notes the identifier (UIDL) of every message whose
// .EML was written and every file made from an .EML. The next session
// stores the leftovers (removing the files half made from them first) and
// does not fetch those messages again; it only deletes them on the server.
// Others may write in the receive folder, so a file the record names is
// removed only when it is a plain file directly in the receive, invalid or
// a filter's folder (links and ".." resolved); any other line is logged and
// ignored.
//
// An attachment that cannot be copied to its folder shows the copy's
// message; the files already made from its mail are removed and the .EML
// stays in the receive folder (also across sessions) until a session stores
// it whole. The other mail is stored and the session goes on.
//
// POP3, MIME and file errors pass through as the mail stack's exceptions;
// the ".EML" files not yet handled stay for the next session. Window thread
// only.

#include "apps/zunocomm/session_progress.h"
#include "apps/zunocomm/send_outbox.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TDbfTb;
class TmsMessage;
class TmsRemotePOP;

namespace zunocomm {

enum BerfltrField {
    kBerfltrCompany = 1,
    kBerfltrSequence = 2,
    kBerfltrSender = 3,
    kBerfltrSubject = 4,
    kBerfltrContentType = 5,
    kBerfltrSound = 6,
    kBerfltrType = 7,
    kBerfltrFolder = 8,
    kBerfltrExtension = 9,
};

struct TFilterRow {
    QString sender, subject, contentType, sound, type, folder, extension;
    // A row with a sender, subject or content-type filter.
    bool Active() const;
};

// The company's rows in key order.
std::vector<TFilterRow> LoadFilterRows(const QString &company);

// The first active row whose every non-blank filter occurs (capitals
// ignored) in the value; none when no row matches.
const TFilterRow *MatchFilter(const std::vector<TFilterRow> &rows, const QString &sender, const QString &subject,
                              const QString &contentType);

// host, or host + ":" + port for a port above 0: the mail stack takes the
// port from there (the system's services list would otherwise win).
// A server that carries its own port keeps it.
QString MailServerAddress(const QString &host, int port);
// What is wrong with a server written with a port: a port that is no number,
// or one that differs from the port field; empty when nothing is.
QString ServerAddressProblem(const QString &host, int port, const QString &serverField, const QString &portField);

struct TReceiveSettings {
    QString company;
    QString receiveDir;  // ends with "/"
    QString invalidDir;  // ends with "/"
    bool keepOnServer = false;
    bool fetchAll = false;
    bool logSession = false, logDetail = false, logCounts = false;
    QString soundFile;
    TSessionProgress progress;
    // Told every path a stored file is about to get, before it is made.
    std::function<void(const QString &path)> creating;
};

struct TReceiveCounts {
    int onServer = 0;
    int fetched = 0;
    int unpacked = 0;
    int stored = 0;
    // Mail left in the receive folder because an attachment could not be
    // copied to its folder; a later session stores it.
    int kept = 0;
    bool soundPlayed = false;
};

// Plays the sound file to its end; none installed: a log line says which
// file would have sounded.
using TSoundPlayer = std::function<void(const QString &file)>;

TReceiveCounts ReceiveMail(const TReceiveSettings &settings, TmsRemotePOP &pop, TmsMessage &message,
                           const TLogLine &log, const TSoundPlayer &sound = {});

// Stores one saved attachment (its path in a work folder) as a numbered
// file, or unpacks it into the receive folder; the number of files unpacked.
// An archive is unpacked whole or not at all: when a member fails, the
// members placed are removed, the failure is logged and shown, and the
// archive is stored as it is. A copy that fails shows its message and sets
// `copyFailed`; nothing is stored for the attachment then.
int StoreAttachment(const TReceiveSettings &settings, const QString &messageType, const QString &attachmentType,
                    const QString &targetFolder, const QString &filterExtension, const QString &savedPath,
                    const TLogLine &log, int &stored, bool &copyFailed);

// The body lines as a numbered file (CR LF after every line).
void SaveMessageBody(const TReceiveSettings &settings, const QStringList &body, const QString &folder,
                     const QString &extension);

}  // namespace zunocomm
