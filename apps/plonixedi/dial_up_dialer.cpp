/*
 * Brings up an account's dial-up line and runs the account's work over it, holding the calling
 * thread in a local event loop until the work has run or the attempt is given up. The component's
 * handlers and a timer end that loop; they share the flags done and worked, so the first outcome
 * counts and the work starts at most once. The component is kept after DialAndWork returns, so
 * that HangUp and Connected still act on the last line dialled.
 */
#include "apps/plonixedi/dial_up_dialer.h"

#include "apps/plonixedi/settings_database.h"
#include "platform/dialup/dial_up.h"

#include <QEventLoop>
#include <QTimer>

namespace plonix::edimail {

using plonix::dialup::TDialUp;

TDialUpDialer::TDialUpDialer() = default;

TDialUpDialer::~TDialUpDialer() = default;

QString TDialUpDialer::AbortLine() const
{
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    return QStringLiteral("Inbelpoging afgebroken op %1 om %2.")
        .arg(now.toString(QStringLiteral("dd/MM/yy")), now.toString(QStringLiteral("hh:mm:ss")));
}

bool TDialUpDialer::DialAndWork(const TAccount &account, const std::function<void()> &work, const TDialEvents &events,
                                QString *error)
{
    // A component of this thread: its states arrive in the loop below.
    m_dialUp = std::make_unique<TDialUp>();
    TDialUp &dialUp = *m_dialUp;
    dialUp.PhoneBook = m_phoneBook;
    // The component gets one second more than the timer below (121000 ms against the default
    // 120000), so that this code's own limit is due first.
    dialUp.SetTimeouts(m_dialTimeoutMs + 1000, m_hangUpTimeoutMs);
    dialUp.Entry = account.INST_RAS_NAME.trimmed();
    const auto line = [&events](const QString &text) {
        if (events.line)
            events.line(text);
    };
    QEventLoop loop;
    bool done = false;
    bool worked = false;
    const auto finish = [&] {
        // The flag is needed beside quit(): quitting a loop that is not yet running has no effect,
        // and a handler may run before exec().
        done = true;
        loop.quit();
    };
    const auto runWork = [&] {
        if (worked)
            return;
        // Set before the work starts, so that a second connected event during the work cannot
        // start it again.
        worked = true;
        work();
    };
    const auto abort = [&] {
        line(AbortLine());
        HangUp();
        finish();
    };
    dialUp.OnDialing = [&](TDialUp *) { line(QStringLiteral("Bezig met verbinden...")); };
    dialUp.OnError = [&](TDialUp *, int code, const QString &text) {
        if (done)
            return;
        switch (code) {
        case plonix::dialup::kErrorPortAlreadyOpen:
            if (m_ask && m_ask(QStringLiteral("Er is al een verbinding actief.\nDoorgaan met deze verbinding?"))) {
                // Set by hand, because Connected() reads LastState and this line was already open
                // before the dial.
                dialUp.LastState = plonix::dialup::kStateConnected;
                runWork();
                finish();
                return;
            }
            // With no question set, or the answer no, the attempt ends with just the closing line
            // of abort.
            break;
        case 630: line(QStringLiteral("Modem reageert niet.")); break;
        case 676: line(QStringLiteral("Het gekozen nummer is bezet.")); break;
        case 679:
        case 680: line(QStringLiteral("Geen kiestoon.")); break;
        default: line(text); break;
        }
        abort();
    };
    dialUp.OnAsyncEvent = [&](TDialUp *, int state, int stateError, const QString &text) {
        if (done)
            return;
        if (events.state)
            events.state(text);
        if (stateError != 0) {
            line(QStringLiteral("%1: %2").arg(stateError).arg(text));
            abort();
            return;
        }
        if (state == plonix::dialup::kStateConnected) {
            line(QStringLiteral("Verbonden..."));
            runWork();
            finish();
        }
    };
    // The one failure returned as false with a text in `error`; failures from Dial() on are told
    // through events.line and still return true.
    if (dialUp.SetEntryUserName(account.INST_RAS_USERNAME.trimmed()) != 0 ||
        dialUp.SetEntryPassword(account.INST_RAS_PASSWORD.trimmed()) != 0) {
        if (error)
            *error = QStringLiteral("Het telefoonboek voor het inbellen kan niet gelezen worden.");
        return false;
    }
    dialUp.DialMode = TDialUp::dmAsync;
    if (dialUp.Dial() != 0)
        return true;  // reported through OnError
    if (!done) {
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
            // The limit covers the wait for the line: when it fires while the work runs its own
            // event loop, worked is set and nothing is cut off.
            if (!worked && !done)
                abort();
        });
        limit.start(m_dialTimeoutMs);
        loop.exec();
    }
    return true;
}

void TDialUpDialer::HangUp()
{
    if (!m_dialUp)
        return;
    m_dialUp->HangUp();
    // Makes Connected() false at once, without waiting for an event.
    m_dialUp->LastState = plonix::dialup::kStateDisconnected;
}

bool TDialUpDialer::Connected() const
{
    return m_dialUp && m_dialUp->LastState == plonix::dialup::kStateConnected;
}

}  // namespace plonix::edimail
