/*
 * Gives the message classes their behaviour: setting and copying addresses and attachments,
 * working out content types, checking required fields, and moving a message to and from a stream.
 * Loading hands the whole stream to a decoder, which calls back into ReadHeaders and fills body
 * and attachments; saving hands the message to an encoder. An attachment either owns its bytes or
 * points at Base64 lines in the received message, and the methods that read it deal with both
 * states. Decoding adds to what a message holds, so one that is used again has to be cleared
 * before LoadFromStream; LoadFromFile does that itself.
 */
#include "apps/zunocomm/mail/mail_message.h"

#include "apps/zunocomm/mail/line_stream.h"
#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/message_decoder.h"
#include "apps/zunocomm/mail/message_encoder.h"
#include "apps/zunocomm/mail/transfer_encodings.h"
#include "platform/os/paths.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

namespace {

// What an attachment is decoded into at a time when it is saved from its
// source: small enough to stay in the processor's cache.
constexpr qsizetype kAttachmentPiece = 64 * 1024;

// The whole stream; a message already in memory is shared, not copied
// (received mail can be large).
QByteArray WholeStream(QIODevice &stream)
{
    // Only a buffer still at its start can be shared, because data() gives all its bytes whatever
    // the position; from position 10, readAll gives just the rest. The buffer is moved to its end
    // so that it counts as read, as it would after readAll.
    if (auto *buffer = qobject_cast<QBuffer *>(&stream); buffer && buffer->pos() == 0) {
        buffer->seek(buffer->size());
        return buffer->data();
    }
    return stream.readAll();
}

// Made on first use, so it exists whenever SetMailAddressEditor runs, even during static
// initialisation. It starts empty, which Edit takes as "no dialog".
TMailAddressEditor &AddressEditor()
{
    static TMailAddressEditor editor;
    return editor;
}

}  // namespace

// Replaces the editor for every address; an empty function takes the dialog away again.
void SetMailAddressEditor(TMailAddressEditor editor)
{
    AddressEditor() = std::move(editor);
}

void TmsMailAddress::SetName(const QString &name)
{
    m_name = name.left(kShortTextLength);
}

void TmsMailAddress::SetAddress(const QString &address)
{
    m_address = address.left(kShortTextLength);
}

void TmsMailAddress::Assign(const TmsMailAddress &other)
{
    m_name = other.m_name;
    m_address = other.m_address;
}

void TmsMailAddress::Clear()
{
    m_name.clear();
    m_address.clear();
}

bool TmsMailAddress::Edit()
{
    if (!AddressEditor())
        return false;
    // The editor works on a copy: what it changed before a cancel is dropped with the copy, and
    // this address changes only when it returns true.
    TmsMailAddress copy;
    copy.Assign(*this);
    if (!AddressEditor()(copy))
        return false;
    Assign(copy);
    return true;
}

// The returned reference stays good while the list grows, because the vector moves only pointers
// and the address itself stays in place. Clear and Assign destroy the items and end it.
TmsMailAddress &TmsAddressList::Add(const QString &address, const QString &name)
{
    auto item = std::make_unique<TmsMailAddress>();
    item->SetAddress(address);
    item->SetName(name);
    m_items.push_back(std::move(item));
    return *m_items.back();
}

void TmsAddressList::AddItem(std::unique_ptr<TmsMailAddress> item)
{
    // A null item is dropped, so Item never meets a null pointer.
    if (item)
        m_items.push_back(std::move(item));
}

void TmsAddressList::Assign(const TmsAddressList &other)
{
    // Without this check a list assigned to itself would be emptied by the clear below before its
    // items were copied.
    if (&other == this)
        return;
    m_items.clear();
    // Each copy is a new plain TmsMailAddress with the two texts, so an item of a derived class
    // loses whatever it added.
    for (const auto &item : other.m_items)
        Add(item->Address(), item->Name());
}

// lastIndexOf gives -1 for a separator that is not there, so a bare name is kept from position 0.
// In "a/b\c.txt" the separators stand at 1 and 3, and the text from 4 on, "c.txt", is returned;
// "a/" gives an empty string.
QString FileNameWithoutDirectory(const QString &path)
{
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString ContentTypeForFileName(const QString &fileName)
{
    // The types Windows installations gave the extensions the growers' mail
    // carries; fixed here so a result never depends on the machine.
    static const QHash<QString, QString> types{
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("htm"), QStringLiteral("text/html")},
        {QStringLiteral("html"), QStringLiteral("text/html")},
        {QStringLiteral("rtf"), QStringLiteral("text/rtf")},
        {QStringLiteral("xml"), QStringLiteral("text/xml")},
        {QStringLiteral("csv"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral("eml"), QStringLiteral("message/rfc822")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("zip"), QStringLiteral("application/x-zip-compressed")},
        {QStringLiteral("doc"), QStringLiteral("application/msword")},
        {QStringLiteral("xls"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("tif"), QStringLiteral("image/tiff")},
        {QStringLiteral("tiff"), QStringLiteral("image/tiff")},
    };
    // The folder part goes first, so that the dot in "v1.2/readme" is not taken for the start of
    // an extension.
    const QString name = FileNameWithoutDirectory(fileName);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("application/octet-stream");
    // The table's keys are lower case, so "SCAN.PDF" is looked up as "pdf". A name ending in a dot
    // looks up an empty string, which is not in the table.
    return types.value(name.mid(dot + 1).toLower(), QStringLiteral("application/octet-stream"));
}

// Replaces both content type and transfer encoding, so a caller with its own values must set them
// after this call. "notes.txt" becomes text/plain in quoted-printable, "mail.eml" message/rfc822
// in 7bit, "scan.pdf" application/pdf in Base64. The type comes from the name as cut, not from the
// full one.
void TmsAttItem::SetFileName(const QString &name)
{
    m_fileName = name.left(kShortTextLength);
    if (m_fileName.isEmpty())
        return;
    m_contentType = ContentTypeForFileName(m_fileName);
    const QString type = m_contentType.toLower();
    if (type == u"text/plain" || type == u"text/rtf" || type == u"text/html")
        m_transferEncoding = kEncQuotedPrintable;
    else if (type == u"message/rfc822")
        m_transferEncoding = kEnc7bit;
    else
        m_transferEncoding = kEncBase64;
}

void TmsAttItem::SetContentType(const QString &type)
{
    m_contentType = type.left(kShortTextLength);
}

// Gathers decoded lines in one buffer and hands it over when the next line might not fit. With
// room for 65536 bytes and 65500 used, a line needing 57 would reach 65557, so the 65500 are
// written first and the line goes to the start of the buffer.
template <typename Write>
bool TmsAttItem::DecodeSource(const TBase64Source &pending, qsizetype room, Write &&write)
{
    std::vector<char> piece(static_cast<size_t>(room));
    qsizetype used = 0;
    bool ok = true;
    const char *base = pending.source.constData();
    ForEachLine(base + pending.begin, base + pending.end, [&](const char *line, qsizetype length) {
        // The callback cannot stop ForEachLine, so after a failed write the remaining lines are
        // passed over here and ok stays false.
        if (!ok || length == 0)
            return;
        const qsizetype need = Base64DecodedRoom(length);
        if (used > 0 && used + need > static_cast<qsizetype>(piece.size())) {
            ok = write(piece.data(), used);
            used = 0;
        }
        // A single line larger than the whole buffer makes it grow. The step above has emptied the
        // buffer by then, so the line is decoded at position 0.
        if (need > static_cast<qsizetype>(piece.size()))
            piece.resize(static_cast<size_t>(need));
        if (ok)
            used += Base64DecodeInto(line, length, piece.data() + used);
    });
    // Hands over the last, partly filled buffer. When no bytes were decoded, `write` is not called
    // and the result is true.
    return ok && (used == 0 || write(piece.data(), used));
}

// Goes through the const version so that the decoding exists once; the cast is allowed because
// this object is not const. Changes made through the reference reach WriteTo, since a pending
// source is given up before the reference is returned.
QByteArray &TmsAttItem::Data()
{
    return const_cast<QByteArray &>(std::as_const(*this).Data());
}

const QByteArray &TmsAttItem::Data() const
{
    if (m_pending) {
        QByteArray bytes;
        bytes.reserve(m_pending->size);
        DecodeSource(*m_pending, kAttachmentPiece, [&](const char *piece, qsizetype length) {
            bytes.append(piece, length);
            return true;
        });
        // Dropping the source also gives up this item's share of the received message, which it
        // would otherwise keep in memory.
        m_data = std::move(bytes);
        m_pending.reset();
    }
    return m_data;
}

void TmsAttItem::SetBase64Source(const QByteArray &source, qsizetype begin, qsizetype end, qsizetype size)
{
    // The item holds either bytes or a source, so old bytes go. The stored QByteArray shares the
    // message's bytes and keeps them alive after the decoder is gone; one pending attachment
    // therefore holds the whole message in memory.
    m_data.clear();
    m_pending = std::make_unique<TBase64Source>(TBase64Source{source, begin, end, size});
}

// A pending item stays pending, so saving an attachment does not load it. A short write counts as
// a failure.
bool TmsAttItem::WriteTo(QIODevice &device) const
{
    if (!m_pending)
        return device.write(m_data) == m_data.size();
    return DecodeSource(*m_pending, kAttachmentPiece,
                        [&](const char *piece, qsizetype length) { return device.write(piece, length) == length; });
}

void TmsAttItem::Assign(const TmsAttItem &other)
{
    m_data = other.m_data;
    // A pending source is copied as such, its message bytes shared, so copying a message decodes
    // nothing. When `other` has none, a source left here must go too, because Data and WriteTo
    // would prefer it to the copied bytes.
    m_pending = other.m_pending ? std::make_unique<TBase64Source>(*other.m_pending) : nullptr;
    m_contentType = other.m_contentType;
    m_transferEncoding = other.m_transferEncoding;
    m_fileName = other.m_fileName;
}

// The file is opened before the item exists, so a failure leaves the list as it was. The item
// keeps the path it was given as its file name; ContentType and SaveAttachment cut the folder off
// themselves.
TmsAttItem &TmsAttList::AddFile(const QString &path)
{
    QFile file(plonix::os::ResolvePath(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EMessageError(QStringLiteral("Cannot open file ") + path);
    auto item = std::make_unique<TmsAttItem>();
    item->SetFileName(path);
    item->Data() = file.readAll();
    return AddItem(std::move(item));
}

TmsAttItem &TmsAttList::AddItem(std::unique_ptr<TmsAttItem> item)
{
    m_items.push_back(std::move(item));
    return *m_items.back();
}

void TmsAttList::Assign(const TmsAttList &other)
{
    if (&other == this)
        return;
    m_items.clear();
    for (const auto &item : other.m_items) {
        auto copy = std::make_unique<TmsAttItem>();
        copy->Assign(*item);
        m_items.push_back(std::move(copy));
    }
}

void TmsCustomMessage::SetAttachments(const TmsAttList &list)
{
    m_attachments.Assign(list);
    m_contentType = m_attachments.Count() == 0 ? QStringLiteral("text/plain") : QStringLiteral("multipart/mixed");
}

// The type follows from reserved attachment names and from whether there is a body. "_alt.0" and
// "_alt.1" together give multipart/alternative, the names GeneratedName in the decoder hands out;
// without a body, a lone "_rtfbody.rtf" gives text/rtf and a lone "scan.pdf" passes its own type
// on. A uuencoded message has no MIME type and gives an empty string.
QString TmsCustomMessage::ContentType()
{
    if (m_encoding == meUU) {
        m_contentType.clear();
        return m_contentType;
    }
    const int count = m_attachments.Count();
    // Starting from count > 0 keeps a message without attachments from counting as alternative;
    // the loop ends at the first name without the prefix.
    bool allAlternative = count > 0;
    for (int i = 0; i < count && allAlternative; ++i)
        allAlternative = FileNameWithoutDirectory(m_attachments.Item(i).FileName()).toLower().startsWith(u"_alt.");
    const bool emptyBody = m_body.isEmpty();
    QString result;
    if (allAlternative) {
        result = QStringLiteral("multipart/alternative");
    } else if (count == 1 && emptyBody &&
               FileNameWithoutDirectory(m_attachments.Item(0).FileName()).toLower() == u"_rtfbody.rtf") {
        result = QStringLiteral("text/rtf");
    } else if (count == 1 && emptyBody &&
               FileNameWithoutDirectory(m_attachments.Item(0).FileName()).toLower() == u"_htmbody.htm") {
        result = QStringLiteral("text/html");
    } else if (emptyBody) {
        if (count == 1)
            result = m_attachments.Item(0).ContentType();
        else if (count == 0)
            result = QStringLiteral("text/plain");
        else
            result = QStringLiteral("multipart/mixed");
    } else if (count > 0) {
        result = QStringLiteral("multipart/mixed");
    } else {
        // A body without attachments is the one case where the stored type decides, for instance
        // the text/html the decoder has set.
        result = m_contentType.isEmpty() ? QStringLiteral("text/plain") : m_contentType;
    }
    m_contentType = result;
    return result;
}

void TmsCustomMessage::Validate() const
{
    if (m_sender.Address().isEmpty())
        throw EMessageError(QStringLiteral("The address of sender is required"));
}

void TmsCustomMessage::Clear()
{
    m_body.clear();
    m_attachments.Clear();
    m_sender.Clear();
    m_headers.clear();
    m_subject.clear();
    m_encoding = meMIME;
    m_charSet = csUSASCII;
    m_contentType.clear();
}

void TmsCustomMessage::LoadFromFile(const QString &path)
{
    // Clear is virtual, so the recipients of a mail go as well; decoding would otherwise add to
    // those of the message before. It runs ahead of the open, so a file that cannot be opened
    // leaves the message empty.
    Clear();
    QFile file(plonix::os::ResolvePath(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EMessageError(QStringLiteral("Cannot open file ") + path);
    LoadFromStream(file);
}

// The data goes into a temporary file in the target folder, which gets its real name only when
// complete. Every throw after its creation lets `temp` delete it, so no partial file is left under
// the attachment's name.
QString TmsCustomMessage::SaveAttachment(int index, const QString &folder) const
{
    const TmsAttItem &item = m_attachments.Item(index);
    // The name comes from the sender: only its last part is used, and the
    // names that would leave the folder or name it are refused.
    const QString name = FileNameWithoutDirectory(item.FileName()).trimmed();
    if (name.isEmpty() || name == u"." || name == u"..")
        throw EMessageError(QStringLiteral("Invalid attachment file name: \"") + item.FileName() +
                            QLatin1Char('"'));
    QString base = folder;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    base = plonix::os::ResolvePath(base);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString target = plonix::os::ResolvePath(base, name);
    // Answers early, before anything is decoded or written; the rename below has the last word.
    if (QFileInfo::exists(target))
        throw EMessageError(QStringLiteral("File already exists: ") + target);
    QTemporaryFile temp(base + QStringLiteral("msXXXXXX.tmp"));
    if (!temp.open())
        throw EMessageError(QStringLiteral("Cannot create file ") + target);
    // flush pushes buffered bytes out now, so a full disk shows as an error here and not after the
    // file has its final name.
    if (!item.WriteTo(temp) || !temp.flush())
        throw EMessageError(QStringLiteral("Cannot write file ") + target);
    // rename never replaces an existing file, so a name taken meanwhile is
    // refused too.
    if (!temp.rename(target))
        throw EMessageError(QStringLiteral("Cannot create file ") + target);
    // After the rename the object stands for the file under its new name and would delete it at
    // the end of this method.
    temp.setAutoRemove(false);
    return target;
}

// Copies what mails and articles share; the Assign methods add their own fields and guard against
// self-assignment.
void TmsCustomMessage::AssignCustom(const TmsCustomMessage &other)
{
    m_sender.Assign(other.m_sender);
    m_subject = other.m_subject;
    m_encoding = other.m_encoding;
    m_charSet = other.m_charSet;
    m_headers = other.m_headers;
    m_body = other.m_body;
    m_attachments.Assign(other.m_attachments);
    m_contentType = other.m_contentType;
}

// One non-empty address in any of the three lists is enough, so a mail with only a BCC passes. The
// sender is checked first, so that error is the one reported when both are missing.
void TmsMessage::Validate() const
{
    TmsCustomMessage::Validate();
    for (const TmsAddressList *list : {&m_recipients, &m_cc, &m_bcc}) {
        for (int i = 0; i < list->Count(); ++i) {
            if (!list->Item(i).Address().isEmpty())
                return;
        }
    }
    throw EMessageError(QStringLiteral("At least one Recipient, CC or BCC must be entered"));
}

void TmsMessage::SaveToStream(QIODevice &stream)
{
    TmsMessageEncoder encoder(*this);
    encoder.SetStream(&stream);
    encoder.Encode();
}

// The decoder needs all bytes at once: it may go back to the start, and on a parser error it
// attaches the original. Such an error does not reach the caller but is described in the body.
void TmsMessage::LoadFromStream(QIODevice &stream)
{
    TmsMessageDecoder decoder(WholeStream(stream));
    decoder.SetMessage(this);
    decoder.Decode();
}

void TmsMessage::Clear()
{
    TmsCustomMessage::Clear();
    m_recipients.Clear();
    m_cc.Clear();
    m_bcc.Clear();
    m_returnReceipt = false;
    m_priority = ptNormal;
}

// Called by the decoder after the header block is read. Addresses are appended to the lists, and a
// missing subject leaves the present one.
void TmsMessage::ReadHeaders(const TmsHeaders &headers)
{
    ParseAddress(FieldValue(headers, QStringLiteral("FROM")), Sender());
    const std::pair<const char *, TmsAddressList *> lists[] = {{"TO", &m_recipients}, {"CC", &m_cc}, {"BCC", &m_bcc}};
    for (const auto &[name, list] : lists) {
        QStringList items;
        FieldValues(headers, QString::fromLatin1(name), items);
        for (const QString &item : std::as_const(items)) {
            auto address = std::make_unique<TmsMailAddress>();
            ParseAddress(item, *address);
            list->AddItem(std::move(address));
        }
    }
    const QString subject = FieldValue(headers, QStringLiteral("Subject"));
    if (!subject.isEmpty())
        SetSubject(subject);
    const QString priority = FieldValue(headers, QStringLiteral("X-Priority"));
    // Only the exact texts count: "1" is high and "5" is low, while "3" or a missing line gives
    // normal.
    m_priority = priority == u"1" ? ptHigh : priority == u"5" ? ptLow : ptNormal;
    // Only the presence of a value is noted; the address in it can still be found through Headers.
    m_returnReceipt = !FieldValue(headers, QStringLiteral("Return-receipt-to")).isEmpty();
    Headers() = headers;
}

void TmsMessage::Assign(const TmsMessage &other)
{
    if (&other == this)
        return;
    m_recipients.Assign(other.m_recipients);
    m_cc.Assign(other.m_cc);
    m_bcc.Assign(other.m_bcc);
    m_priority = other.m_priority;
    m_returnReceipt = other.m_returnReceipt;
    AssignCustom(other);
}

// An article has no recipients, priority or receipt flag, so this message keeps its own.
void TmsMessage::Assign(const TmsArticle &other)
{
    Headers() = other.Headers();
    AssignCustom(other);
}

// An article needs a newsgroup where a mail needs a recipient, and a subject as well.
void TmsArticle::Validate() const
{
    TmsCustomMessage::Validate();
    if (m_newsGroups.isEmpty())
        throw EMessageError(QStringLiteral("Newsgroup header is required"));
    if (Subject().isEmpty())
        throw EMessageError(QStringLiteral("Subject header is required"));
}

void TmsArticle::SaveToStream(QIODevice &stream)
{
    TmsArticleEncoder encoder(*this);
    encoder.SetStream(&stream);
    encoder.Encode();
}

void TmsArticle::LoadFromStream(QIODevice &stream)
{
    TmsArticleDecoder decoder(WholeStream(stream));
    decoder.SetMessage(this);
    decoder.Decode();
}

void TmsArticle::Clear()
{
    TmsCustomMessage::Clear();
    m_newsGroups.clear();
}

// NEWSGROUPS is kept as one text, however many groups it names; it is not split as the address
// lines of a mail are.
void TmsArticle::ReadHeaders(const TmsHeaders &headers)
{
    ParseAddress(FieldValue(headers, QStringLiteral("FROM")), Sender());
    m_path = FieldValue(headers, QStringLiteral("PATH"));
    m_newsGroups = FieldValue(headers, QStringLiteral("NEWSGROUPS"));
    m_messageId = FieldValue(headers, QStringLiteral("MESSAGE-ID"));
    const QString subject = FieldValue(headers, QStringLiteral("Subject"));
    if (!subject.isEmpty())
        SetSubject(subject);
    Headers() = headers;
}

void TmsArticle::Assign(const TmsArticle &other)
{
    if (&other == this)
        return;
    m_newsGroups = other.m_newsGroups;
    AssignCustom(other);
}
