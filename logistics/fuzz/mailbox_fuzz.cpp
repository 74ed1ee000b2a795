// libFuzzer entry for the central mailbox's packet reader: the input is read
// as a received order packet; a packet that reads is written again and must
// read back with the same orders, lines, sorting rows and carts. Any input
// must end in a clean refusal or a sound read: no crash, no hang, no DTD or
// entity taken.

#include "logistics/central_mailbox.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

size_t Count(const std::vector<TMailboxOrder> &orders)
{
    size_t n = orders.size();
    for (const TMailboxOrder &order : orders) {
        n += order.carts.size() * 1000;
        for (const TMailboxLine &line : order.lines)
            n += 1000000 + line.sortings.size();
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray xml = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    std::vector<TMailboxOrder> orders;
    QString error;
    if (!ReadMailboxPacket(xml, orders, &error)) {
        if (error.isEmpty()) {
            std::fprintf(stderr, "refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    const QByteArray again = WriteMailboxPacket(orders);
    std::vector<TMailboxOrder> reread;
    if (!ReadMailboxPacket(again, reread, &error) || Count(reread) != Count(orders)) {
        std::fprintf(stderr, "a packet written from a read one does not read back: %s\n", qPrintable(error));
        std::abort();
    }
    return 0;
}
