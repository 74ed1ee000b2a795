#pragma once

// Handing a mail to the mail system, as the programs always did through the
// desktop's simple mail interface: a sender, one recipient, an optional copy
// address, a subject, a note text and files as attachments.
//
// SendMapiMail builds the message (BuildMapiMessage) and hands it to the
// installed mail transport. The default transport sends it by SMTP with the
// server settings of the program (core/mail/smtp_transport.h). When the
// first hand-over fails, it is tried once more with the flags of a new,
// interactive session (kMapiLogonUi | kMapiNewSession | kMapiDialog): the
// SMTP transport takes that as a fresh connection. A message that still
// fails is reported as "Mapi-Mail Niet goed verstuurd, foutcode <code>" in
// the message window and the function returns false; the caller keeps its
// files (nothing is deleted here), so the mail can be sent again.
//
// Addresses: the recipient and the copy address get "SMTP:" in front of
// them unless they already begin with it (in any case); the transport takes
// the prefix off again for the SMTP envelope.
//
// Tests replace the transport with SetMailTransport. Window thread only.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// Hands the mail over; true when the mail system took it. `addressWidth` is
// the caller's address size in bits (16 or 32): it only sets the "position
// in the text" of the attachments (all bits set).
bool SendMapiMail(const QString& sender, const QString& recipient, const QString& cc,
                  const QString& subject, const QString& body,
                  const QStringList& attachments, int addressWidth);

// ---- The message as the mail system receives it ----------------------------------

enum class TMapiRecipientClass : int { Originator = 0, To = 1, Cc = 2 };

struct TMapiRecipient {
    TMapiRecipientClass recipientClass = TMapiRecipientClass::To;
    QString name;
    QString address;
};

struct TMapiAttachment {
    // Where the attachment stands in the note text: all bits set, that is
    // nowhere (0xFFFF for a 16-bit caller, else 0xFFFFFFFF).
    std::uint32_t position = 0xFFFFFFFFu;
    QString path;
    // The name the recipient sees; empty means the file's own name.
    QString fileName;
};

struct TMapiMessage {
    QString subject;
    QString noteText;
    QString messageType;
    QString dateReceived;
    std::uint32_t flags = 0;
    TMapiRecipient originator;
    std::vector<TMapiRecipient> recipients;
    std::vector<TMapiAttachment> attachments;
};

// "SMTP:" + address, unless the address already begins with "SMTP:" in any
// case.
QString WithSmtpPrefix(const QString& address);
// The address without a leading "SMTP:" (in any case) and without blanks
// around it.
QString WithoutSmtpPrefix(const QString& address);

// The message SendMapiMail hands over: the originator carries the sender
// text as name and address; one "to" record, and a "cc" record when the copy
// address is not blank; one attachment per non-blank path.
TMapiMessage BuildMapiMessage(const QString& sender, const QString& recipient, const QString& cc,
                              const QString& subject, const QString& body,
                              const QStringList& attachments, int addressWidth);

// ---- Result codes and flags of the mail interface --------------------------------

inline constexpr int kMapiSuccess = 0;
inline constexpr int kMapiUserAbort = 1;
inline constexpr int kMapiFailure = 2;
inline constexpr int kMapiLoginFailure = 3;
inline constexpr int kMapiInsufficientMemory = 5;
inline constexpr int kMapiTooManyRecipients = 10;
inline constexpr int kMapiAttachmentNotFound = 11;
inline constexpr int kMapiAttachmentOpenFailure = 12;
inline constexpr int kMapiUnknownRecipient = 14;
inline constexpr int kMapiBadRecipientType = 15;
inline constexpr int kMapiInvalidRecipients = 25;

inline constexpr std::uint32_t kMapiLogonUi = 0x00000001u;
inline constexpr std::uint32_t kMapiNewSession = 0x00000002u;
inline constexpr std::uint32_t kMapiDialog = 0x00000008u;

// ---- The transport ---------------------------------------------------------------

// What carries a message away. SendMail returns kMapiSuccess or one of the
// error codes above; it must not throw for an ordinary failure (a server
// that is down, a refused login).
class TMailTransport {
public:
    virtual ~TMailTransport();
    virtual int SendMail(const TMapiMessage& message, std::uint32_t flags) = 0;
};

// Installs the transport SendMapiMail uses and returns the one installed
// before (null for the built-in SMTP transport). Null goes back to SMTP.
std::unique_ptr<TMailTransport> SetMailTransport(std::unique_ptr<TMailTransport> transport);
