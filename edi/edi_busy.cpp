/*
 * Chooses how a job's busy worker is made: by the installed factory, or as a hidden worker when
 * none is set.
 */
#include "edi/edi_busy.h"

namespace {

TEdiBusyFactory &Factory()
{
    static TEdiBusyFactory factory;
    return factory;
}

} // namespace

TEdiBusyFactory SetEdiBusyFactory(TEdiBusyFactory factory)
{
    // The old factory is moved out first, so a caller can restore it later.
    TEdiBusyFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}

std::unique_ptr<TBusyWorkerLog> MakeEdiBusyWorker(QObject *owner, int kind, const QString &caption,
                                                  bool *cancelFlag)
{
    if (Factory())
        return Factory()(owner, kind, caption, cancelFlag);
    return std::make_unique<TInvisibleBzg>(caption, kind, cancelFlag);
}
