#include "apps/plonixedi/connection_dialer.h"

namespace plonix::edimail {

bool TNoDialer::Dial(const TAccount &, QString *error)
{
    if (error)
        *error = QStringLiteral("Inbellen is in deze versie niet beschikbaar.");
    return false;
}

}  // namespace plonix::edimail
