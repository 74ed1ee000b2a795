#pragma once

// The folder tree of the main program and its two run-mode flags, in one
// object for the whole run (GetGlobalsQZT).
//
// Every folder is derived once, when the object is made, from the data
// directory (the installation's "<root>/<company>/Data/"):
//   BaseDir   the parent of the data directory: "Excel/", "Foto/" and the
//             per-user message logs lie here;
//   RootDir   the parent of BaseDir: "Edi/" with its message folders, the
//             mail programs' folders "PlonixEdi/" and "ZunoComm/", "Import/",
//             "Export/" and "Conversie/" lie here.
// The parent of "/" is "/" itself. Every folder text ends in "/". Names are
// found on disk without regard to case (platform/os/paths.h): an existing
// "EDI/DATA/IN" is used as it is spelled; a folder that does not exist yet
// keeps the spelling given here, and CreateMissingFolders makes it so.
//
// Later changes of the data directory do not reach the object; FreeGlobalsQZT
// drops it (end of the program, tests), the next GetGlobalsQZT makes a new one.
// Window thread only.

#include <QString>

#include <array>
#include <stdexcept>

// The data directory was not known, or was given in a form this system cannot
// use; Message() is the Dutch text.
class EGlobalsError : public std::runtime_error {
public:
    explicit EGlobalsError(const QString &message);
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

class TGlobalsQZT {
public:
    // Derives every folder from the data directory (with or without a
    // trailing separator). Throws EGlobalsError for a blank data directory
    // ("Fout: de datadirectory is onbekend tijdens de initialisatie.") and for
    // a drive-letter or UNC path copied from Windows.
    explicit TGlobalsQZT(const QString &dataDirectory);

    // The hand-held layout is on (switch "PDA"; set by start-up).
    bool HandHeldMode = false;
    // The program runs as message processor (switch "EDI"; set by start-up).
    bool MessageProcessingMode = false;

    QString DataDir;
    QString BaseDir;
    QString ExcelDir;
    QString PhotoDir;
    QString RootDir;
    QString PlonixEdiDir;
    QString ZunoCommDir;
    QString ZunoCommDataDir;
    QString EdiDir;
    QString EdiDataDir;
    QString EdiInDir;
    QString EdiInLogDir;
    QString EdiInInvalidDir;
    QString EdiInProcessedDir;
    QString EdiOutDir;
    QString EdiOutProcessedDir;
    QString ImportDir;
    QString ExportDir;
    QString ConversionDir;

    // Creates the message folders where they are missing: "Edi/Data/In/" with
    // "Verwerkt/", "Ongeldig/" and "Log/", and "Edi/Data/Uit/" with
    // "Verwerkt/". Folders that exist in another spelling are used as they
    // are. False, with the Dutch reason in `error`, when a folder cannot be
    // made; the folders made before it stay.
    bool CreateMissingFolders(QString *error = nullptr) const;
};

// The one object, made on the first call from the table layer's
// DataDirectory (core/tables/table_list.h), which start-up has settled by then.
// Throws EGlobalsError as TGlobalsQZT does; no object remains then, so the
// next call tries again.
TGlobalsQZT &GetGlobalsQZT();
// True once the object exists.
bool GlobalsQZTExists();
// Frees the object.
void FreeGlobalsQZT();

// The four alerts of the message processor, in their order.
extern const std::array<QString, 4> MessageProcessorAlertTexts;
// The three kinds of FlorEcom code-list update, in their order.
extern const std::array<QString, 3> FlorecomUpdateKinds;

// The auction locations with an EDI mailbox, in their order: FH Naaldwijk,
// FH Bleiswijk, FH Rijnsburg, FH Eelde, VBA, Veiling Rhein-Maas, VON.
extern const std::array<QString, 7> AuctionMailboxLocations;
// The mailbox address of location `index` (0 to 6) in the order above: a
// setting of the installation, the key of the location's name in the
// section "VeilingMailboxen" of the settings file; empty when it is not set
// or for any other index.
QString AuctionMailboxAddress(int index, const QString &settingsFile);

// One imported order line as ten texts, in the order the order-line import
// reads them.
class TOrdrImport {
public:
    static constexpr int kTextCount = 10;
    explicit TOrdrImport(const std::array<QString, kTextCount> &texts) : m_texts(texts) {}
    // Text 1 to 10; empty for any other number.
    QString Text(int number) const
    {
        return number >= 1 && number <= kTextCount ? m_texts[std::size_t(number - 1)] : QString();
    }

private:
    std::array<QString, kTextCount> m_texts;
};
