#pragma once

// The FlorEcom code-list updates: a ZIP archive fetched from the code-list
// server into the FlorEcom local folder is unpacked into its folder
// "EXTRACT/" and the extracted file is imported: the Linnaeus set (the VBN
// code lists, then the sorting characteristics of every product), the
// company codes (relations added or updated by GLN, in the older or the
// newer layout) or the buyers' e-mail addresses.
//
// Unpacking checks the whole archive before anything is written: an entry
// with an absolute name, a drive letter, a ".." part, control characters, a
// symbolic link, or sizes beyond what the folder can hold makes the archive
// refused as a whole. Each file is written under a temporary name and
// renamed when complete, so the extract folder never holds half a file.
//
// The company-code import finds each relation by its GLN before it adds one,
// takes new numbers from the counter "RELATIE" past the numbers already in
// use, and skips (with a log line) a record whose registration numbers do
// not fit their fields or whose GLN is blank.
//
// Window thread only. Messages go through the interaction service, the
// message log (TheMessageLogger) and the program log.

#include "core/security/zip_extractor.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

class QObject;
class TDbList;
class TDbfTb;

class EFlorecomUpdate : public std::runtime_error {
public:
    explicit EFlorecomUpdate(const QString &message);
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

// ---- the update windows' logic ----

enum class TFlorecomUpdateKind { Linnaeus = 0, Bedrijfscodes = 1, Emailadressen = 2 };

class TFlorecomUpdate {
public:
    virtual ~TFlorecomUpdate();
    TFlorecomUpdate(const TFlorecomUpdate &) = delete;
    TFlorecomUpdate &operator=(const TFlorecomUpdate &) = delete;

    // Ends in "/".
    const QString &LocalFolder() const { return m_localFolder; }
    const QString &ExtractFolder() const { return m_extractFolder; }
    const QString &UpdateFile() const { return m_updateFile; }

    bool Unattended() const { return m_unattended; }
    // "Updatemethode:" 0 "Actueel", 1 "Actueel met vervallen".
    int Method = 0;
    bool ImportWithoutDialog = false;

    // Empties the extract folder and unpacks the archive into it.
    bool Unpack();
    // The unattended run: unpack, then import with the method "Actueel".
    void UnpackAndImport();
    // Imports the extracted file of the folder with the current settings.
    virtual void Import(const QString &folder) = 0;

    static QStringList MethodNames();

protected:
    // Checks the folders and the archive; EFlorecomUpdate with the text
    // for the user when one is missing or the archive cannot be used.
    TFlorecomUpdate(QObject *owner, const QString &updateFileName);

    // Unattended to the program log, else a warning.
    void Report(const QString &text) const;
    // The first file of the folder that matches the pattern (capitals
    // ignored, in name order); empty after the message-log line when none.
    QString FindExtractedFile(const QString &folder, const QString &pattern) const;
    // The message log with a pop-up of 10 seconds.
    static void PostToMessageLog(const QString &text);

    QObject *m_owner = nullptr;

private:
    QString m_localFolder;
    QString m_extractFolder;
    QString m_updateFile;
    TZipExtractor m_zip;
    bool m_unattended = false;
};

class TFlorecomUpdateLinnaeus : public TFlorecomUpdate {
public:
    explicit TFlorecomUpdateLinnaeus(QObject *owner);
    void Import(const QString &folder) override;
};

// A record of the company-code file as the import keeps it.
struct TCompanyCodeRecord {
    QString gln;
    QString name;
    qint64 fhNumber = 0;
    qint64 fhaNumber = 0;
    qint64 plantionNumber = 0;
    QString role;
    QString entryDate;
    QString street;
    QString streetNumber;
    QString postalCode;
    QString city;
    QString countryCode;
};

// Reads a company-code file (older layout 11 columns, newer 20); records with
// the same GLN and entry date replace the earlier one. An unreadable
// number or a record with too few columns stops the reading: `error` says
// where, the records read before it are returned.
std::vector<TCompanyCodeRecord> ReadCompanyCodeFile(const QByteArray &bytes, bool newFormat, QString &error);

struct TEmailAddressRecord {
    QString gln;
    QString role;
    QString email;
};
std::vector<TEmailAddressRecord> ReadEmailAddressFile(const QByteArray &bytes, QString &error);

class TFlorecomUpdateBedrijfscodes : public TFlorecomUpdate {
public:
    explicit TFlorecomUpdateBedrijfscodes(QObject *owner);
    ~TFlorecomUpdateBedrijfscodes() override;
    // Set by the creator: the newer layout.
    bool NewFormat = false;
    void Import(const QString &folder) override;
    // True when the update file of the system settings is one of the newer layout.
    static bool IsNewFormatFile(const QString &updateFileName);
    // Stores the records in RELATIE; false when cancelled.
    bool Save(const std::vector<TCompanyCodeRecord> &records);

private:
    std::unique_ptr<TDbList> m_tables;
    TDbfTb *m_relations = nullptr;
    TDbfTb *m_countries = nullptr;
};

class TFlorecomUpdateEmailadressen : public TFlorecomUpdate {
public:
    explicit TFlorecomUpdateEmailadressen(QObject *owner);
    ~TFlorecomUpdateEmailadressen() override;
    void Import(const QString &folder) override;
    bool Save(const std::vector<TEmailAddressRecord> &records);

private:
    std::unique_ptr<TDbList> m_tables;
    TDbfTb *m_relations = nullptr;
};

// The update object of a kind.
std::unique_ptr<TFlorecomUpdate> MakeFlorecomUpdate(QObject *owner, TFlorecomUpdateKind kind);
