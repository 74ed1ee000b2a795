/*
 * Dials and hangs up phone book entries by running the commands each entry names, and reports the
 * outcome through callbacks. A synchronous dial runs the connect command in the caller's thread.
 * An asynchronous one hands it to a service thread, which passes its states one at a time to the
 * object's own thread, where the handler gets them. That thread has to run its event loop for the
 * states to arrive. Stopping works through a flag under the mutex and a condition variable: it
 * must be set before waiting for the service thread, and cleared only once the old thread has
 * gone.
 */
#include "platform/dialup/dial_up.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace plonix::dialup {

namespace {

// What is kept per entry, under its name in upper case, so that spellings differing only in case
// share one record.
struct TCredentials {
    QString userName;
    QString password;
};

// The saved dial parameters of the entries, for this process only.
QMutex &CredentialsMutex()
{
    // Created at first use. Hold this lock around each use of Credentials(), since the table is
    // shared by all the objects in the process.
    static QMutex mutex;
    return mutex;
}

QHash<QString, TCredentials> &Credentials()
{
    static QHash<QString, TCredentials> credentials;
    return credentials;
}

// Shared by all the objects, so two dials don't get the same number. It starts well above 0, which
// stands for "no connection".
std::atomic<int> g_nextHandle{1000};

// The user name goes in the environment; the password never does (every
// program the command starts inherits it, and crash reports and process
// listings show it): the command reads it as the first line of its input.
QProcessEnvironment CommandEnvironment(const QString &userName)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PLONIX_DIALUP_USERNAME"), userName);
    // A variable of this name in our own environment would otherwise be inherited by the command.
    environment.remove(QStringLiteral("PLONIX_DIALUP_PASSWORD"));
    return environment;
}

// Tells whether the first word of a command names a program that can be run. With a slash it is
// taken as a path to an executable file; without one it is searched for in PATH, as the start
// itself would do.
bool CanStart(const QStringList &parts)
{
    if (parts.isEmpty())
        return false;
    const QString program = parts.first();
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

enum class TRunOutcome { Succeeded, Failed, NotStarted, TimedOut, Stopped };

// Runs a command of an entry without a shell, for at most `timeoutMs`;
// `stop` ends the wait early (and the command with it).
TRunOutcome RunCommand(const QString &command, const QString &userName, const QString &password, int timeoutMs,
                       const std::function<bool()> &stop = {})
{
    // Splits on spaces and honours double quotes, but pipes, variables and wildcards reach the
    // program as plain text.
    const QStringList parts = QProcess::splitCommand(command);
    if (!CanStart(parts))
        return TRunOutcome::NotStarted;
    QProcess process;
    process.setProcessEnvironment(CommandEnvironment(userName));
    // Nobody reads the output, so it is discarded.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(parts.first(), parts.mid(1));
    if (!process.waitForStarted(5000))
        return TRunOutcome::NotStarted;
    // An empty password still sends a newline, so the command's read of its first line ends.
    // Closing the channel then gives it end of file instead of a wait for more input.
    process.write(password.toUtf8() + '\n');
    process.closeWriteChannel();
    // The time starts counting only here; the wait of up to 5 seconds for the start comes on top.
    const QDeadlineTimer deadline(timeoutMs);
    // Waits in slices of 50 ms so that a stop is noticed quickly. The limit is tested after a
    // slice: with a timeoutMs of 0 the command still gets about 50 ms. If a stop and the timeout
    // coincide, the stop is reported.
    while (!process.waitForFinished(50)) {
        const bool stopped = stop && stop();
        if (stopped || deadline.hasExpired()) {
            process.kill();
            process.waitForFinished(2000);
            return stopped ? TRunOutcome::Stopped : TRunOutcome::TimedOut;
        }
    }
    // A command that crashed counts as failed, whatever its exit code.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? TRunOutcome::Succeeded
                                                                                   : TRunOutcome::Failed;
}

struct TStateTexts {
    int state;
    const char16_t *english;
    const char16_t *czech;
    const char16_t *portuguese;
};

// The English column holds Dutch texts: both programs show these.
constexpr TStateTexts kStateTexts[] = {
    {0, u"Openen poort", u"Otevírá se port", u"Abrindo a porta"},
    {1, u"Poort geopend", u"Port otevřen", u"Porta aberta"},
    {2, u"Bezig met maken verbinding", u"Probíhá spojování", u"Conectando componente"},
    {3, u"Apparaat verbonden", u"Navázáno spojení", u"Componente conenctado"},
    {4, u"Alle apparaten verbonden", u"Všechna zařízení spojena", u"Todos componentes conectados"},
    {5, u"Bezig met autoriseren", u"Začínají se ověřovat uživatelské informace", u"Iniciando autenticaçao"},
    {6, u"Autorisatie: notify", u"Ověření: oznámení", u"Autenticaçao: enviando"},
    {7, u"Autorisatie: Opnieuw", u"Ověření: opakování", u"Autenticaçao: Reenviando"},
    {8, u"Autorisatie: Terugbellen", u"Ověření: zpětné volání", u"Autenticaçao: Esperando"},
    {9, u"Autorisatie: verander wachtwoord", u"Ověření: změna hesla", u"Autenticaçao: Senha incorreta"},
    {10, u"Autorisatie: projecting", u"Ověření: návrh", u"Autenticaçao: enviando"},
    {11, u"Autorisatie: link speed", u"Ověření: spojovací rychlost", u"Autenticaçao: Velocidade da linha"},
    {12, u"Autorisatie: bevestig", u"Ověření: potvrzení", u"Autenticaçao: enviando"},
    {13, u"Autorisatie: herautoriseer", u"Ověření: znovuověření", u"Autenticaçao: Re-Autenticando"},
    {14, u"Geautoriseerd", u"Ověřeno", u"Autenticado"},
    {15, u"Callback voorbereiden", u"Příprava na zpetné volání", u"Preparando para callback"},
    {16, u"Wachten op resetten modem", u"Čeká se na reset modemu", u"Esperando Reset do modem"},
    {17, u"Wachten op terugbellen", u"Čeká se na zpětné volání", u"Esperando callback"},
    {18, u"Projected", u"Navrhnuto", u"Enviando"},
    {19, u"Starten autorisatie", u"Ověřování uživatelských informací", u"Autenticaçao iniciada"},
    {20, u"Terugbellen gereed", u"Zpetné volání hotovo", u"Callback completo"},
    {21, u"Aanmelden op netwerk", u"Připojuje se na síť", u"Logando na rede"},
    {4096, u"Interactief", u"Interakce", u"Modo Interativo"},
    {4097, u"Herhaal autorisatie", u"Opakování oveření", u"Re-autenticar"},
    {4098, u"Terugbellen geïnitieerd door beller", u"Zpeětné volání zvoleno uživatelem", u"Callback foi conf. pelo destino"},
    {4099, u"Wachtwoord verlopen", u"Platnost hesla vypršela", u"Senha inválida"},
    {8192, u"Verbonden", u"Spojeno", u"Conectado"},
    {8193, u"Niet verbonden", u"Rozpojeno", u"Desconectado"},
};

}  // namespace

TDialUp::TDialUp(QObject *owner) : QObject(owner) {}

TDialUp::~TDialUp()
{
    // The service thread uses this object's members, so it must end before they are destroyed. A
    // connect command still running is killed, but the entry's hang-up command is not run here.
    StopServiceThread();
}

QString TDialUp::StateTextIn(TLanguage language, int state)
{
    for (const TStateTexts &texts : kStateTexts) {
        if (texts.state != state)
            continue;
        switch (language) {
        case Czech: return QString::fromUtf16(texts.czech);
        case Portuguese: return QString::fromUtf16(texts.portuguese);
        default: return QString::fromUtf16(texts.english);
        }
    }
    // A state without a row, such as 22, gives an empty text.
    return {};
}

QString TDialUp::ErrorText(int error)
{
    switch (error) {
    case kErrorInvalidHandle: return QStringLiteral("Er is geen verbinding met dit kenmerk.");
    case kErrorPortAlreadyOpen: return QStringLiteral("De poort is al geopend.");
    case kErrorEntryNotFound:
        return QStringLiteral("Het systeem kan de telefoonboekvermelding voor deze verbinding niet vinden.");
    case 629: return QStringLiteral("De verbinding is door de andere computer verbroken.");
    case 630: return QStringLiteral("De verbinding is verbroken door een fout van het apparaat.");
    case kErrorPortNotAvailable:
        return QStringLiteral("Het modem (of een ander apparaat voor de verbinding) is al in gebruik of niet goed "
                              "ingesteld.");
    case kErrorDeviceFailed: return QStringLiteral("Het modem (of een ander apparaat voor de verbinding) heeft een fout gemeld.");
    case 676: return QStringLiteral("De lijn is bezet.");
    case 678: return QStringLiteral("Er wordt niet opgenomen.");
    case 679:
    case 680: return QStringLiteral("Er is geen kiestoon.");
    case kErrorHangUpTimedOut: return QStringLiteral("De verbinding is niet binnen de wachttijd verbroken.");
    default: return QStringLiteral("Fout %1 bij het inbellen.").arg(error);
    }
}

QString TDialUp::StateText(int state, int error) const
{
    // An error takes precedence: the text then says what went wrong and not which state it
    // happened in.
    if (error != 0)
        return ErrorText(error);
    return StateTextIn(Language, state);
}

// Returns false only when the phone book can't be read. For a name that isn't listed it returns
// true with a blank entry that carries just the name, so callers can't use the result to test
// whether an entry exists.
bool TDialUp::FindEntry(PhoneBookEntry *entry) const
{
    const auto book = ReadPhoneBook(PhoneBook.isEmpty() ? DefaultPhoneBookPath() : PhoneBook);
    if (!book)
        return false;
    *entry = PhoneBookEntry{};
    entry->name = EntryName();
    for (const PhoneBookEntry &listed : *book) {
        if (listed.name.compare(EntryName(), Qt::CaseInsensitive) == 0) {
            *entry = listed;
            break;
        }
    }
    return true;
}

// Keeps the name in memory for later dials; the phone book itself is not changed. Text beyond 256
// characters is cut off.
int TDialUp::SetEntryUserName(const QString &text)
{
    PhoneBookEntry entry;
    if (!FindEntry(&entry))
        return kErrorEntryNotFound;
    QMutexLocker lock(&CredentialsMutex());
    Credentials()[EntryName().toUpper()].userName = text.left(256);
    return 0;
}

int TDialUp::SetEntryPassword(const QString &text)
{
    PhoneBookEntry entry;
    if (!FindEntry(&entry))
        return kErrorEntryNotFound;
    QMutexLocker lock(&CredentialsMutex());
    Credentials()[EntryName().toUpper()].password = text.left(256);
    return 0;
}

// Sets the flag first and wakes the thread, which may be waiting in Notify() for a delivery that
// this blocked thread can't make; without that the wait() below would not end. There is no time
// limit here, unlike in HangUpHandle().
void TDialUp::StopServiceThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_service) {
        m_service->wait();
        m_service.reset();
    }
}

int TDialUp::Dial()
{
    // Ends this object's previous connection, if any. Without one it returns an error that doesn't
    // matter here.
    HangUp();
    PhoneBookEntry entry;
    if (!FindEntry(&entry)) {
        if (OnError)
            OnError(this, kErrorEntryNotFound, QStringLiteral("GetEntryDialParams failed"));
        return kErrorEntryNotFound;
    }
    TCredentials credentials;
    {
        QMutexLocker lock(&CredentialsMutex());
        credentials = Credentials().value(EntryName().toUpper());
    }
    // A password in the phone book goes before one set with SetEntryPassword(). The user name
    // comes only from the saved parameters.
    if (!entry.password.isEmpty())
        credentials.password = entry.password;
    ConnHandle = 0;
    const bool lan = entry.IsLan();
    if (OnDialing)
        OnDialing(this);
    // The dial's start: what fails here fails before any state.
    int result = 0;
    // A LAN entry needs no command and skips these checks. For the others the status command, if
    // there is one, runs only after the connect command proves startable.
    if (!lan) {
        if (!CanStart(QProcess::splitCommand(entry.connectCommand)))
            result = kErrorPortNotAvailable;
        else if (!entry.statusCommand.trimmed().isEmpty() && IsLineUp(entry, credentials.password))
            result = kErrorPortAlreadyOpen;
    }
    // HangUpHandle() works from this copy, so a later edit of the phone book doesn't change which
    // command ends this connection.
    m_dialled = entry;
    if (DialMode == dmSync) {
        if (result == 0 && !lan) {
            switch (RunCommand(entry.connectCommand, credentials.userName, credentials.password, m_dialTimeoutMs)) {
            case TRunOutcome::Succeeded: break;
            case TRunOutcome::TimedOut: result = kErrorHangUpTimedOut; break;
            case TRunOutcome::NotStarted: result = kErrorPortNotAvailable; break;
            default: result = kErrorDeviceFailed; break;
            }
        }
        if (result != 0) {
            if (OnNotConnected)
                OnNotConnected(this, result, ErrorText(result));
            return result;
        }
        // The synchronous dial hands out its handle only after success. The asynchronous one below
        // does so before the thread starts, so a handler can already hang up during the first
        // states.
        ConnHandle = m_activeHandle = g_nextHandle++;
        if (OnConnect)
            OnConnect(this);
        return 0;
    }
    if (result != 0) {
        if (OnError)
            OnError(this, result, ErrorText(result));
        return result;
    }
    // A service thread left from a hang-up that gave up waiting ends first.
    StopServiceThread();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only safe to clear once the old thread has ended, or it would carry on with its dial.
        // Clearing m_busy drops a state of the old dial that was not delivered yet.
        m_stop = false;
        m_busy = false;
    }
    ConnHandle = m_activeHandle = g_nextHandle++;
    // The lambda captures the entry and the credentials by value, so the thread doesn't touch the
    // shared table or its mutex.
    m_service.reset(QThread::create(
        [this, entry, lan, credentials] { RunDial(entry, lan, credentials.userName, credentials.password); }));
    m_service->start();
    return 0;
}

// Runs in the service thread. A failed command is reported as the connect state with an error
// code; a stopped one reports nothing, as the caller who hung up already knows.
void TDialUp::RunDial(PhoneBookEntry entry, bool lan, QString userName, QString password)
{
    Notify(kStateOpenPort, 0);
    Notify(kStatePortOpened, 0);
    if (lan) {
        Notify(kStateConnected, 0);
        return;
    }
    Notify(kStateConnectDevice, 0);
    const auto stopped = [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stop;
    };
    switch (RunCommand(entry.connectCommand, userName, password, m_dialTimeoutMs, stopped)) {
    case TRunOutcome::Succeeded:
        Notify(kStateDeviceConnected, 0);
        Notify(kStateConnected, 0);
        break;
    case TRunOutcome::Stopped: break;
    case TRunOutcome::TimedOut: Notify(kStateConnectDevice, kErrorHangUpTimedOut); break;
    case TRunOutcome::NotStarted: Notify(kStateConnectDevice, kErrorPortNotAvailable); break;
    case TRunOutcome::Failed: Notify(kStateConnectDevice, kErrorDeviceFailed); break;
    }
}

void TDialUp::Notify(int state, int error)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Waits until the previous state has been handled, as LastState and LastError hold just one. A
    // stop also ends the wait, and the new state is then dropped.
    m_wake.wait(lock, [this] { return !m_busy || m_stop; });
    if (m_stop)
        return;
    m_busy = true;
    LastState = state;
    LastError = error;
    lock.unlock();
    // Queued, so the handler runs in this object's thread and not in the service thread.
    QMetaObject::invokeMethod(this, [this] { DeliverAsyncEvent(); }, Qt::QueuedConnection);
}

void TDialUp::DeliverAsyncEvent()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A call left in the queue from an earlier dial finds nothing to deliver. If a new state
        // is already waiting, whichever call comes first delivers it and the other returns here.
        if (!m_busy)
            return;
    }
    const int state = LastState;
    const int error = LastError;
    // Called without the lock, because the handler may hang up and HangUpHandle() takes the same
    // mutex. m_busy stays set meanwhile, which keeps the service thread from overwriting the
    // state.
    if (OnAsyncEvent)
        OnAsyncEvent(this, state, error, StateText(state, error));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_busy = false;
    }
    m_wake.notify_all();
}

int TDialUp::HangUp()
{
    return HangUpHandle(ConnHandle);
}

int TDialUp::HangUpHandle(int handle)
{
    // The test for 0 is needed: without a connection m_activeHandle is 0 too and would match.
    if (handle == 0 || handle != m_activeHandle)
        return kErrorInvalidHandle;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    int result = 0;
    // One limit for the hang-up command and the wait for the thread together: of 5000 ms, a
    // command that takes 3000 leaves 2000 for the thread.
    const QDeadlineTimer deadline(m_hangUpTimeoutMs);
    if (!m_dialled.IsLan() && !m_dialled.hangUpCommand.trimmed().isEmpty()) {
        TCredentials credentials;
        {
            QMutexLocker lock(&CredentialsMutex());
            credentials = Credentials().value(EntryName().toUpper());
        }
        if (!m_dialled.password.isEmpty())
            credentials.password = m_dialled.password;
        // Only a timeout changes the result; a hang-up command that fails or can't start still
        // leaves it at 0.
        if (RunCommand(m_dialled.hangUpCommand, credentials.userName, credentials.password,
                       int(qMax<qint64>(0, deadline.remainingTime()))) == TRunOutcome::TimedOut)
            result = kErrorHangUpTimedOut;
    }
    // Until the service thread has gone; states still pending are delivered
    // meanwhile.
    while (m_service && !m_service->isFinished()) {
        if (deadline.hasExpired()) {
            result = kErrorHangUpTimedOut;
            // The thread object is kept, since a running QThread must not be deleted. The next
            // asynchronous dial or the destructor waits for it.
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    if (m_service && m_service->isFinished()) {
        m_service->wait();
        m_service.reset();
    }
    // The handle is given up even after a timeout, so a second hang-up with it returns
    // kErrorInvalidHandle.
    m_activeHandle = 0;
    if (ConnHandle == handle)
        ConnHandle = 0;
    return result;
}

}  // namespace plonix::dialup
