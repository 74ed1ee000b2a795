/*
 * Moves one TAuctionCentreInstallation between memory and the settings file, and checks its
 * mailbox addresses. Reading lays the file's non-empty values over the defaults, and writing puts
 * the full set back in a single file update. Both directions run over the same key table and the
 * same order of centres, so a key changed there changes for both. The password takes its own path
 * through the secret functions. The address check is separate: writing does not call it.
 */
#include "masters/installation_addresses.h"

#include "core/app_functions.h"
#include "core/globals_qzt.h"
#include "core/security/ini_secret.h"
#include "platform/ini/ini_file.h"

using namespace Qt::StringLiterals;

namespace {

const char *const kMailboxSection = "VeilingMailboxen";
const char *const kSection = "Installatie";

// The values of the section [Installatie], by key.
struct TKey {
    // Pairs a key with the member that holds its value, so a further plain text setting needs only
    // a line in kKeys to be both read and written.
    const char *key;
    QString TAuctionCentreInstallation::*value;
};
const TKey kKeys[] = {
    { "RheinMaasMailbox", &TAuctionCentreInstallation::rheinMaasEdiAddress },
    { "PlantconnectBeeldveilenEAN", &TAuctionCentreInstallation::plantconnectImageServiceEan },
    { "PlantconnectBeeldveilenURL", &TAuctionCentreInstallation::plantconnectImageServiceUrl },
    { "FloraHollandBeeldveilenURL", &TAuctionCentreInstallation::floraHollandImageServiceUrl },
    { "PlantionBeeldveilenURL", &TAuctionCentreInstallation::plantionImageServiceUrl },
    { "PlantionBeeldveilenGebruiker", &TAuctionCentreInstallation::plantionImageServiceUser },
};
// Kept protected (core/security/ini_secret.h); one in clear is protected in
// its place when read.
const char *const kPasswordKey = "PlantionBeeldveilenWachtwoord";

// A value of blanks only counts as empty and gives the fallback.
QString ReadValue(const plonix::ini::IniFile &ini, const char *section, const QString &key, const QString &fallback)
{
    const QString value = ini.ReadString(QString::fromLatin1(section), key, QString()).trimmed();
    return value.isEmpty() ? fallback : value;
}

} // namespace

TAuctionCentreInstallation ReadAuctionCentreInstallation(const QString &settingsFile)
{
    TAuctionCentreInstallation installation = DefaultAuctionCentreInstallation();
    const plonix::ini::IniFile ini(settingsFile);
    // An unreadable file is not reported here: the caller gets the plain defaults.
    if (!ini.LoadStatus().IsOk()) {
        return installation;
    }
    // Position i means the same centre in ediAddresses and in AuctionMailboxLocations; reordering
    // one without the other would assign addresses to the wrong centres.
    for (int i = 0; i < 7; ++i) {
        installation.ediAddresses[i] = ReadValue(
            ini, kMailboxSection, AuctionMailboxLocations[std::size_t(i)], installation.ediAddresses[i]);
    }
    for (const TKey &key : kKeys) {
        installation.*key.value = ReadValue(ini, kSection, QString::fromLatin1(key.key), installation.*key.value);
    }
    // Reads by file name and not through `ini`, since a password found in clear is also rewritten
    // in the file.
    const QString password =
        plonix::security::ReadIniSecret(settingsFile, QString::fromLatin1(kSection), QString::fromLatin1(kPasswordKey));
    if (!password.trimmed().isEmpty()) {
        installation.plantionImageServicePassword = password.trimmed();
    }
    return installation;
}

bool WriteAuctionCentreInstallation(
    const QString &settingsFile, const TAuctionCentreInstallation &installation, QString &error)
{
    error.clear();
    plonix::ini::IniFile ini(settingsFile);
    // Stops before the update, which replaces the whole file and needs the loaded content to keep
    // the other sections.
    if (!ini.LoadStatus().IsOk()) {
        error = u"Lezen van %1 Niet Mogelijk: %2"_s.arg(settingsFile, ini.LoadStatus().Message());
        return false;
    }
    // A cleared address is stored as an empty value, so the next read brings its default back.
    for (int i = 0; i < 7; ++i) {
        ini.WriteString(QString::fromLatin1(kMailboxSection), AuctionMailboxLocations[std::size_t(i)],
            installation.ediAddresses[i].trimmed());
    }
    for (const TKey &key : kKeys) {
        ini.WriteString(QString::fromLatin1(kSection), QString::fromLatin1(key.key), (installation.*key.value).trimmed());
    }
    ini.WriteString(QString::fromLatin1(kSection), QString::fromLatin1(kPasswordKey),
        plonix::security::ProtectIniSecret(installation.plantionImageServicePassword.trimmed()));
    // The strings set above reach the file here; a failure before this point leaves it as it was.
    const plonix::ini::IniStatus status = ini.UpdateFile();
    if (!status.IsOk()) {
        error = u"Schrijven naar %1 Niet Mogelijk"_s.arg(settingsFile);
        return false;
    }
    return true;
}

QStringList InstallationMailboxCaptions()
{
    QStringList captions;
    for (const QString &location : AuctionMailboxLocations) {
        captions << location;
    }
    captions << u"Rhein Maas (nieuw veilcentrum)"_s;
    return captions;
}

QStringList InvalidInstallationMailboxes(const TAuctionCentreInstallation &installation)
{
    const QStringList captions = InstallationMailboxCaptions();
    QStringList invalid;
    // Positions 0 to 6 are the centres and 7 is Rhein Maas, the order in which the captions are
    // built. An empty address passes, because it stands for the default.
    for (int i = 0; i < 8; ++i) {
        const QString address = (i < 7 ? installation.ediAddresses[i] : installation.rheinMaasEdiAddress).trimmed();
        if (!address.isEmpty() && !ValidEmailAddress(address)) {
            invalid << captions.at(i);
        }
    }
    return invalid;
}
