#pragma once

// Our dial-up layer: the phone book and the dialling of one entry, in the
// place of the Remote Access Service the programs drove on Windows.
//
// The phone book is an INI file, one section per entry:
//   [Inbellen KPN]
//   Connect=/usr/local/bin/ppp-up kpn     brings the line up; exit 0 = up
//   HangUp=/usr/local/bin/ppp-down kpn    brings it down
//   Status=/usr/local/bin/ppp-status kpn  exit 0 while the line is up
//   Password=...                          handed to the commands
// An entry without Connect is a LAN entry: it is up as soon as it is dialled.
// The commands run without a shell, split at blanks ("..." keeps blanks);
// the password reaches them as the first line of their standard input (a
// script reads it with `read -r password`), never on the command line nor
// in the environment, which every program they start would inherit. The
// file, which holds the passwords, is kept readable by its owner only
// (mode 0600 is set when it is read). The file lies at
// $PLONIX_DIALUP_PHONEBOOK, else ~/.config/plonix/dialup.ini.
//
// A dial reports the states and error numbers the programs know from the
// Remote Access Service: 0 port opened, 2 connecting the device, 14
// authenticated, 8192 connected; error 623 for an unknown entry, 651 when
// the connect command fails. Window thread only; states arrive through the
// event loop.

#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace plonix::dialup {

inline constexpr int kStateOpenPort = 0;
inline constexpr int kStateConnectDevice = 2;
inline constexpr int kStateAuthenticated = 14;
inline constexpr int kStateConnected = 8192;
inline constexpr int kStateDisconnected = 8193;

inline constexpr int kErrorEntryNotFound = 623;
inline constexpr int kErrorDeviceFailed = 651;

struct PhoneBookEntry {
    QString name;
    QString connectCommand;
    QString hangUpCommand;
    QString statusCommand;
    QString password;
    bool IsLan() const { return connectCommand.trimmed().isEmpty(); }
};

QString DefaultPhoneBookPath();
// The entries in file order, each password as the commands get it; nullopt
// when the file exists but cannot be read. A missing file is an empty phone
// book.
std::optional<QList<PhoneBookEntry>> ReadPhoneBook(const QString &path);

// How the phone book keeps its passwords, handed down by the programs (the
// protection of their settings, core/security): `reveal` gives the password
// a stored text stands for (a text in clear as it is), `protect` the stored
// form of a password (the clear text itself when it cannot be protected).
// With both set, a password found in clear is read and stored protected in
// its place, the rest of the file kept. Unset, passwords stand as written.
struct PhoneBookSecrets {
    std::function<QString(const QString &stored)> reveal;
    std::function<QString(const QString &plain)> protect;
};
void SetPhoneBookSecrets(PhoneBookSecrets secrets);
// The English description of an error number; empty when unknown.
QString ErrorText(int error);
// True when the entry's Status command says the line is up (an entry
// without one is never found up).
bool IsLineUp(const PhoneBookEntry &entry, const QString &password);

// One dial of one entry.
class DialupConnection : public QObject {
public:
    DialupConnection();
    ~DialupConnection() override;
    DialupConnection(const DialupConnection &) = delete;
    DialupConnection &operator=(const DialupConnection &) = delete;

    // Starts bringing the line up; the states follow through OnState. False
    // (with `error`) when the connect command cannot be started.
    bool Dial(const PhoneBookEntry &entry, const QString &password, int &error);
    // Stops a dial in progress and runs the entry's HangUp command.
    void HangUp();

    std::function<void(int state, int error)> OnState;

private:
    void Report(int state, int error);

    PhoneBookEntry m_entry;
    QString m_password;
    std::unique_ptr<QProcess> m_process;
};

}  // namespace plonix::dialup
