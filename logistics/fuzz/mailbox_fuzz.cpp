// libFuzzer entry for the central mailbox's packet reader: the input is read
// as a received order packet; a packet that reads is written again and must
// read back with the same orders, lines, sorting rows and carts, each field
// of the packet with the same value (less the trailing white space that the
// writer leaves off). Any input must end in a clean refusal or a sound read:
// no crash, no hang.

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

QString Trimmed(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}

bool SameRow(const TMailboxRow &a, const TMailboxRow &b, const std::vector<TMailboxField> &fields)
{
    for (const TMailboxField &f : fields) {
        const QString name = QString::fromLatin1(f.name);
        if (Trimmed(a.Value(name)) != b.Value(name)) {
            std::fprintf(stderr, "field %s: [%s] became [%s]\n", f.name, qPrintable(a.Value(name)),
                         qPrintable(b.Value(name)));
            return false;
        }
    }
    return true;
}

bool SameOrders(const std::vector<TMailboxOrder> &a, const std::vector<TMailboxOrder> &b)
{
    for (size_t i = 0; i < a.size(); ++i) {
        if (!SameRow(a[i].row, b[i].row, MailboxOrderFields()))
            return false;
        for (size_t j = 0; j < a[i].lines.size(); ++j) {
            if (!SameRow(a[i].lines[j].row, b[i].lines[j].row, MailboxLineFields()))
                return false;
            for (size_t k = 0; k < a[i].lines[j].sortings.size(); ++k) {
                if (!SameRow(a[i].lines[j].sortings[k], b[i].lines[j].sortings[k], MailboxSortingFields()))
                    return false;
            }
        }
        for (size_t j = 0; j < a[i].carts.size(); ++j) {
            if (!SameRow(a[i].carts[j], b[i].carts[j], MailboxCartFields()))
                return false;
        }
    }
    return true;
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
    if (!SameOrders(orders, reread)) {
        std::fprintf(stderr, "a packet written from a read one reads back with other values\n");
        std::abort();
    }
    return 0;
}
