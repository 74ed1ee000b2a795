/*
 * Connect turns a callback-driven dial into a call that returns once the line is up and throws
 * otherwise. It first looks for a line to adopt, then dials and sits in a local event loop, which
 * StateChanged, the counter's tick and HangUp end through Wake. These leave their result in
 * m_connected, m_lastError, m_cancel or the counter, and Connect reads them after the loop.
 * m_dialled records who owns the line, and HangUp goes by it.
 */
#include "apps/zunocomm/mail/ag_ras.h"

#include "apps/zunocomm/mail/mail_errors.h"
#include "core/interaction.h"

#include <QEventLoop>

TagRas::TagRas(QObject *parent) : QObject(parent)
{
    m_counter.SetTimeOut(120);
    m_counter.OnTick = [this] { Wake(); };
    m_phoneBookPath = plonix::dialup::DefaultPhoneBookPath();
}

TagRas::~TagRas()
{
    // The tick closure holds this, so it is dropped before the members it would reach are
    // destroyed; OnState below is cleared for the same reason.
    m_counter.OnTick = nullptr;
    if (m_connection)
        m_connection->OnState = nullptr;
}

// Ends the innermost wait only. It does not say why, so the waiting loop must test its own
// conditions again.
void TagRas::Wake()
{
    if (m_loop)
        m_loop->quit();
}

const QStringList &TagRas::Entries()
{
    m_entries.clear();
    m_book.clear();
    const auto book = plonix::dialup::ReadPhoneBook(m_phoneBookPath);
    if (!book)
        return m_entries;
    // With 51 entries both lists stay empty, so RasAvailable answers false and no service can be
    // chosen.
    if (book->size() > kMaxRasEntries) {
        Interaction().ShowOkBox(TOkBoxKind::Error, QStringLiteral("Error: %1 Ras Entries detected. Maximum of 50 Ras "
                                                                  "Entries allowed.")
                                                       .arg(book->size()));
        return m_entries;
    }
    m_book = *book;
    for (const auto &entry : std::as_const(m_book))
        m_entries.append(entry.name);
    return m_entries;
}

bool TagRas::RasAvailable()
{
    return !Entries().isEmpty();
}

void TagRas::SetService(const QString &value)
{
    // Tested first, so that dial-up can be switched off even without a phone book or while
    // connected.
    if (value.isEmpty()) {
        m_service.clear();
        return;
    }
    if (!RasAvailable()) {
        Interaction().ShowOkBox(TOkBoxKind::Error,
                                QStringLiteral("TagRas component was unable to detect\nRAS on your system."));
        return;
    }
    if (m_connected) {
        Interaction().ShowOkBox(TOkBoxKind::Error,
                                QStringLiteral("This property can be set only before\nestablishing the connection"));
        return;
    }
    if (!Entries().contains(value)) {
        Interaction().ShowOkBox(TOkBoxKind::Error, QStringLiteral("Invalid service name"));
        // An unknown name also drops the previous service, whereas the two refusals above keep it.
        m_service.clear();
        return;
    }
    m_service = value;
}

const plonix::dialup::PhoneBookEntry *TagRas::FindEntry(const QString &name) const
{
    // The pointer leads into m_book and is good only until Entries fills the book again.
    for (const auto &entry : m_book) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

bool TagRas::FindConnection()
{
    // Reads the book afresh; the entry Connect later dials comes from this same copy.
    Entries();
    // A line of the entry itself that is up already (and not ours) is taken
    // over; without ForceService any line that is up will do.
    if (const auto *entry = FindEntry(m_service)) {
        if (plonix::dialup::IsLineUp(*entry, entry->password.isEmpty() ? m_password : entry->password)) {
            m_handle = m_nextHandle++;
            return true;
        }
    }
    if (!m_forceService) {
        for (const auto &entry : std::as_const(m_book)) {
            if (entry.name != m_service &&
                plonix::dialup::IsLineUp(entry, entry.password.isEmpty() ? m_password : entry.password)) {
                m_handle = m_nextHandle++;
                return true;
            }
        }
    }
    return false;
}

void TagRas::RasError(int code)
{
    m_lastError = code;
    QString text = plonix::dialup::ErrorText(code);
    if (text.isEmpty())
        text = QStringLiteral("RAS error no ") + QString::number(code);
    throw ERASError(code, text);
}

void TagRas::Connect()
{
    // An empty service skips the search. With m_dialled false, HangUp will forget an adopted line
    // but not drop it.
    if (m_service.isEmpty() || FindConnection()) {
        m_connected = true;
        m_dialled = false;
        return;
    }
    m_dialled = true;
    m_handle = -1;
    m_connected = false;
    m_cancel = false;
    m_lastError = 0;
    m_counter.ClearTimedOut();

    const auto *entry = FindEntry(m_service);
    if (!entry)
        RasError(plonix::dialup::kErrorEntryNotFound);
    const QString password = entry->password.isEmpty() ? m_password : entry->password;
    if (m_winPlatFormId == 2)
        m_handle = 0;
    m_connection = std::make_unique<plonix::dialup::DialupConnection>();
    // Set before Dial, so that a state reported while Dial is still running is not lost.
    m_connection->OnState = [this](int state, int error) { StateChanged(state, error); };
    int error = 0;
    if (!m_connection->Dial(*entry, password, error)) {
        // m_dialled is already true, so this releases the connection and calls OnDisconnected
        // before the error is thrown.
        HangUp();
        RasError(error);
    }
    m_handle = m_nextHandle++;

    m_counter.Start();
    // A plain counter tick also ends the loop, hence the repeated test and a fresh loop each time
    // round.
    while (!m_connected && m_lastError == 0 && !m_cancel && !m_counter.TimedOut()) {
        QEventLoop loop;
        QEventLoop *outer = m_loop;
        m_loop = &loop;
        loop.exec();
        m_loop = outer;
    }
    m_counter.Stop();
    if (m_lastError != 0) {
        const int code = m_lastError;
        HangUp();
        RasError(code);
    }
    if (m_cancel)
        throw ECanceledError();
    if (m_counter.TimedOut())
        throw ETimedOutError();
}

void TagRas::StateChanged(int state, int error)
{
    if (OnStatusChange)
        OnStatusChange(StatusText(state));
    const bool wasConnected = m_connected;
    // Once up, the line stays marked connected through later states; only an error below clears
    // it.
    if (!m_connected)
        m_connected = state == plonix::dialup::kStateConnected;
    if (error != 0) {
        m_lastError = error;
        // A line that fails after it was up: the state is recorded (an
        // exception cannot leave the event loop) and the owner sees the line
        // down.
        if (wasConnected)
            m_connected = false;
    }
    Wake();
}

QString TagRas::StatusText(int state)
{
    switch (state) {
    case 0: return QStringLiteral("Initializing...");
    case 2:
    case 3:
    case 4: return QStringLiteral("Dialing...");
    case 5:
    case 19: return QStringLiteral("Verifying user name and password");
    case 14: return QStringLiteral("User name and password verified");
    case 21: return QStringLiteral("Logging on to Network");
    case 8192: return QStringLiteral("Successfully connected");
    default: return {};
    }
}

void TagRas::HangUp()
{
    if (m_dialled && m_connection) {
        // Silenced first, so that hanging up cannot report a state back into this object.
        m_connection->OnState = nullptr;
        m_connection->HangUp();
        m_connection.reset();
        if (OnDisconnected)
            OnDisconnected();
    }
    m_dialled = false;
    m_connected = false;
    m_handle = -1;
    Wake();
}

void TagRas::Cancel()
{
    HangUp();
    // Set after HangUp, yet in time: the wait in Connect tests it only once control is back there.
    m_cancel = true;
    Wake();
}
