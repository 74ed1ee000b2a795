// The conversions of takeover_conversions.h that are built apart from the
// runs. Until they are here, each refuses the run with a clear text, so an
// Order-Assist run never reports success without having converted anything.
// This file goes when the conversions themselves come in.

#include "masters/takeover/export_files.h"
#include "masters/takeover/takeover_conversions.h"

namespace {

[[noreturn]] void NotAvailable(const char *what)
{
    throw ETakeOverError(
        QStringLiteral("De conversie van %1 is nog niet beschikbaar in dit programma.").arg(QString::fromLatin1(what)));
}

} // namespace

int ImportRelations(TdmOrderAssist &) { NotAvailable("relaties"); }
