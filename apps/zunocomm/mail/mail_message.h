#pragma once

// The in-memory mail message of ZunoComm and the small classes it is built
// from: addresses, address lists, attachments, header lines.
//
// Texts hold one character per byte (Latin-1), exactly as the lines come
// from or go to the wire; short texts (names, addresses, subject, file
// names, content types) are cut to kShortTextLength characters when set.
// Each object owns its parts; lists own their items. Not thread-safe: the
// window thread only, as the rest of the program.
//
// Reading a message from a stored file runs the MIME decoder
// (message_decoder.h), writing one runs the encoder (message_encoder.h).

#include "apps/zunocomm/mail/mail_headers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;

enum TMsgEncoding { meMIME = 0, meUU = 1 };
enum TCharSet { csUSASCII = 0, csISO8859 = 1, csISO2022jp = 2 };
enum TPriority { ptLow = 0, ptNormal = 1, ptHigh = 2 };

class TmsMailAddress {
public:
    QString Name() const { return m_name; }
    void SetName(const QString &name);
    QString Address() const { return m_address; }
    void SetAddress(const QString &address);
    void Assign(const TmsMailAddress &other);
    void Clear();
    // Lets the user change name and address in the address dialog (through
    // the editor the windows layer installs); false when cancelled or when
    // no editor is installed (an unattended run).
    virtual bool Edit();
    virtual ~TmsMailAddress() = default;

private:
    QString m_name;
    QString m_address;
};

// The address dialog, installed by the program's windows layer: edits a
// copy, returns true on OK.
using TMailAddressEditor = std::function<bool(TmsMailAddress &)>;
void SetMailAddressEditor(TMailAddressEditor editor);

class TmsAddressList {
public:
    TmsAddressList() = default;
    TmsAddressList(const TmsAddressList &other) { Assign(other); }
    TmsAddressList &operator=(const TmsAddressList &other)
    {
        Assign(other);
        return *this;
    }

    int Count() const { return static_cast<int>(m_items.size()); }
    TmsMailAddress &Item(int index) const { return *m_items.at(index); }
    TmsMailAddress &Add(const QString &address, const QString &name);
    void AddItem(std::unique_ptr<TmsMailAddress> item);
    void Clear() { m_items.clear(); }
    void Assign(const TmsAddressList &other);

private:
    std::vector<std::unique_ptr<TmsMailAddress>> m_items;
};

// Transfer encodings of an attachment.
inline constexpr int kEnc7bit = 0;
inline constexpr int kEncBase64 = 1;
inline constexpr int kEncQuotedPrintable = 2;

class TmsAttItem {
public:
    QString FileName() const { return m_fileName; }
    // Also sets the content type from the name's extension and the transfer
    // encoding from that type; an empty name changes nothing else.
    void SetFileName(const QString &name);
    QString ContentType() const { return m_contentType; }
    void SetContentType(const QString &type);
    int TransferEncoding() const { return m_transferEncoding; }
    void SetTransferEncoding(int encoding) { m_transferEncoding = encoding; }
    // The decoded bytes. An item still in its Base64 source is decoded here
    // first, once.
    QByteArray &Data();
    const QByteArray &Data() const;
    // The data as Base64 lines still in the received message: the lines of
    // source[begin, end) (broken as the line reader breaks them), each
    // non-empty one decoded on its own, giving `size` bytes; the decoder has
    // checked every line already. Saving decodes it piece by piece straight
    // into the file, so a large attachment is never held a second time.
    void SetBase64Source(const QByteArray &source, qsizetype begin, qsizetype end, qsizetype size);
    // Writes the data to `device`; false when a write fails.
    bool WriteTo(QIODevice &device) const;
    void Assign(const TmsAttItem &other);

private:
    struct TBase64Source {
        QByteArray source;
        qsizetype begin = 0;
        qsizetype end = 0;
        qsizetype size = 0;
    };
    // Decodes the source lines, handing each piece of at most `room` bytes
    // to `write`; false as soon as `write` is.
    template <typename Write>
    static bool DecodeSource(const TBase64Source &pending, qsizetype room, Write &&write);

    QString m_fileName;
    QString m_contentType;
    int m_transferEncoding = kEnc7bit;
    mutable QByteArray m_data;
    mutable std::unique_ptr<TBase64Source> m_pending;
};

class TmsAttList {
public:
    TmsAttList() = default;
    TmsAttList(const TmsAttList &other) { Assign(other); }
    TmsAttList &operator=(const TmsAttList &other)
    {
        Assign(other);
        return *this;
    }

    int Count() const { return static_cast<int>(m_items.size()); }
    TmsAttItem &Item(int index) const { return *m_items.at(index); }
    // A new item for the file at `path`, its data read from it; a file that
    // cannot be read raises EMessageError and adds nothing.
    TmsAttItem &AddFile(const QString &path);
    TmsAttItem &AddItem(std::unique_ptr<TmsAttItem> item);
    void Clear() { m_items.clear(); }
    void Assign(const TmsAttList &other);

private:
    std::vector<std::unique_ptr<TmsAttItem>> m_items;
};

// The content type the system gives a file name's extension; a fixed table,
// "application/octet-stream" for every extension it does not list.
QString ContentTypeForFileName(const QString &fileName);
// The last part of a path; "\" counts as a folder separator too.
QString FileNameWithoutDirectory(const QString &path);

class TmsCustomMessage {
public:
    TmsCustomMessage() = default;
    TmsCustomMessage(const TmsCustomMessage &) = delete;
    TmsCustomMessage &operator=(const TmsCustomMessage &) = delete;
    virtual ~TmsCustomMessage() = default;

    TmsAttList &Attachments() { return m_attachments; }
    const TmsAttList &Attachments() const { return m_attachments; }
    void SetAttachments(const TmsAttList &list);
    // Computed from body and attachments; stores what it computed.
    QString ContentType();
    void SetContentType(const QString &type) { m_contentType = type.left(255).toLower(); }
    TMsgEncoding Encoding() const { return m_encoding; }
    void SetEncoding(TMsgEncoding encoding) { m_encoding = encoding; }
    TmsMailAddress &Sender() { return m_sender; }
    const TmsMailAddress &Sender() const { return m_sender; }
    QString Subject() const { return m_subject; }
    void SetSubject(const QString &subject) { m_subject = subject.left(255); }
    TCharSet CharSet() const { return m_charSet; }
    void SetCharSet(TCharSet charSet) { m_charSet = charSet; }
    TmsHeaders &Headers() { return m_headers; }
    const TmsHeaders &Headers() const { return m_headers; }
    QStringList &Body() { return m_body; }
    const QStringList &Body() const { return m_body; }

    virtual void Validate() const;
    virtual void SaveToStream(QIODevice &stream) = 0;
    virtual void LoadFromStream(QIODevice &stream) = 0;
    virtual void Clear();
    virtual void ReadHeaders(const TmsHeaders &headers) = 0;

    // Clear, then decode the file.
    void LoadFromFile(const QString &path);
    // Writes attachment `index` into `folder` under the last part of its
    // file name and returns the path written. Refuses (EMessageError) a name
    // that is empty, "." or "..", and a name already taken in the folder:
    // a stored file is never overwritten. The file appears whole or not at
    // all.
    QString SaveAttachment(int index, const QString &folder) const;

protected:
    void AssignCustom(const TmsCustomMessage &other);

private:
    TmsAttList m_attachments;
    QString m_contentType;
    TMsgEncoding m_encoding = meMIME;
    TmsMailAddress m_sender;
    QString m_subject;
    TCharSet m_charSet = csUSASCII;
    TmsHeaders m_headers;
    QStringList m_body;
};

class TmsArticle;

class TmsMessage : public TmsCustomMessage {
public:
    TmsAddressList &Recipients() { return m_recipients; }
    const TmsAddressList &Recipients() const { return m_recipients; }
    TmsAddressList &CC() { return m_cc; }
    const TmsAddressList &CC() const { return m_cc; }
    TmsAddressList &BCC() { return m_bcc; }
    const TmsAddressList &BCC() const { return m_bcc; }
    bool ReturnReceipt() const { return m_returnReceipt; }
    void SetReturnReceipt(bool on) { m_returnReceipt = on; }
    TPriority Priority() const { return m_priority; }
    void SetPriority(TPriority priority) { m_priority = priority; }

    void Validate() const override;
    void SaveToStream(QIODevice &stream) override;
    void LoadFromStream(QIODevice &stream) override;
    // Empties everything, also ReturnReceipt and Priority: one received mail
    // that asked for a receipt must not make every later mail ask for one.
    void Clear() override;
    void ReadHeaders(const TmsHeaders &headers) override;
    void Assign(const TmsMessage &other);
    void Assign(const TmsArticle &other);

private:
    TmsAddressList m_recipients;
    TmsAddressList m_cc;
    TmsAddressList m_bcc;
    bool m_returnReceipt = false;
    TPriority m_priority = ptNormal;
};

class TmsArticle : public TmsCustomMessage {
public:
    QString NewsGroups() const { return m_newsGroups; }
    void SetNewsGroups(const QString &groups) { m_newsGroups = groups; }
    QString Path() const { return m_path; }
    QString MessageId() const { return m_messageId; }

    void Validate() const override;
    void SaveToStream(QIODevice &stream) override;
    void LoadFromStream(QIODevice &stream) override;
    void Clear() override;
    void ReadHeaders(const TmsHeaders &headers) override;
    void Assign(const TmsArticle &other);

private:
    QString m_newsGroups;
    QString m_path;
    QString m_messageId;
};
