/*
 * Answers each dial with false without calling the work; the reason is optional for the caller.
 */
#include "apps/plonixedi/connection_dialer.h"

namespace plonix::edimail {

bool TNoDialer::DialAndWork(const TAccount &, const std::function<void()> &, const TDialEvents &, QString *error)
{
    if (error)
        *error = QStringLiteral("Inbellen is in deze versie niet beschikbaar.");
    return false;
}

}  // namespace plonix::edimail
