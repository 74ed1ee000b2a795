// libFuzzer entry for the FlorEcom order reader (ORDERS and ORDRSP): the
// input is written to a file and read as a received file twice, once with a
// handler that refuses every line and once with one that accepts and
// "stores" each line, touching every part of it. Any input must end in a
// clean refusal or a sound read: no crash, no hang.

#include "edi/florecom_order_reader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <unistd.h>

namespace {

const QString &ScratchFile()
{
    static const QString path = []() -> QString {
        char name[] = "/dev/shm/orders_fuzz_XXXXXX";
        if (access("/dev/shm", W_OK) != 0)
            std::snprintf(name, sizeof name, "%s", "/tmp/orders_fuzz_XXXXXX");
        const char *made = mkdtemp(name);
        return QString::fromLocal8Bit(made ? made : "/tmp") + QStringLiteral("/ORDERS.EDI");
    }();
    return path;
}

bool WriteAll(const QString &path, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    return ok;
}

class AcceptingOrders : public TFlrcmOrd {
public:
    explicit AcceptingOrders(bool &ok) : TFlrcmOrd(nullptr, nullptr, -1, QString(), QString(), nullptr, ok) { }
    bool CheckLine(TAlgIchHdr &, TFlcmMsgHdr &header, bool &, const QString &, TFlcmMsgLin &line) override
    {
        size_t seen = static_cast<size_t>(header.OrderNumber.size() + header.OrderDate.size());
        for (int i = 0; i < line.Parties.Count(); ++i)
            seen += static_cast<size_t>(line.Parties.At(i).PartyId.size());
        for (int i = 0; i < line.Characteristics.Count(); ++i)
            seen += static_cast<size_t>(line.Characteristics.At(i).Value.size());
        for (int i = 0; i < line.OtherReferences.Count(); ++i)
            seen += static_cast<size_t>(line.OtherReferences.Get(i).size());
        m_seen += seen + static_cast<size_t>(line.Quantity);
        return true;
    }
    bool StoreMessage(TFlcmMsgHdr &, TFlcmMsgLin &line, const QString &) override
    {
        m_seen += static_cast<size_t>(line.Prices.Count() + line.Requirements.Count());
        return true;
    }

private:
    size_t m_seen = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString &path = ScratchFile();
    if (!WriteAll(path, data, size))
        return 0;
    int messages = 0;
    bool notMine = false;
    bool ok = false;
    {
        TFlrcmOrd refusing(nullptr, nullptr, -1, QString(), QString(), nullptr, ok);
        if (ok)
            refusing.ProcessFile(path, QString(), messages, notMine, nullptr);
    }
    AcceptingOrders accepting(ok);
    if (ok)
        accepting.ProcessFile(path, QString(), messages, notMine, nullptr);
    return 0;
}
