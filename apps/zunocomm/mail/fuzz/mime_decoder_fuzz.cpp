// libFuzzer entry for the MIME decoder that every received mail goes
// through, and the encoder after it: any input must decode to a message (or
// a refusal of the mail components' own family), and whenever the decoder
// falls back to "original.eml" that attachment must hold the input
// unchanged. The decoded message is encoded again, as a reply or forward
// would do. No crash, no hang, no other exception.

#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/mail_message.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TmsMessage message;
    try {
        QByteArray copy = input;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        message.LoadFromStream(buffer);
    } catch (const TMailError &) {
        return 0;
    }
    const TmsAttList &attachments = message.Attachments();
    for (int i = 0; i < attachments.Count(); ++i) {
        const TmsAttItem &item = attachments.Item(i);
        if (item.FileName() == u"original.eml" && item.ContentType() == u"message/rfc822" && item.Data() != input &&
            message.Body().contains(QStringLiteral("The original message will be stored as an attachment")))
            std::abort();
    }
    try {
        message.Sender().SetAddress(QStringLiteral("a@b.nl"));
        QByteArray encoded;
        QBuffer out(&encoded);
        out.open(QIODevice::WriteOnly);
        message.SaveToStream(out);
    } catch (const TMailError &) {
    }
    return 0;
}
