#pragma once

// TdmOrderAssist: the data module of one take-over run from the other
// vendor's order and cultivation programs.
//
// Created for one run and freed after it. At creation it derives the folder
// tree from the data directory (the parent and the root above it), creates
// the folders that are missing and opens the ten tables the conversions look
// things up in (RELATIE, ORDREG, PROD, PAKKET, VBNPROD, BEDRF, INSTEL,
// LOCATIE, LOCBLOC, VBNSCD). The export files are read into read sets
// (export_files.h) that live as long as the module; the conversions write
// their records by field name through TTakeOverTable.
//
// Progress: every conversion logs its opening and closing lines with date
// and time (WriteLogLine), shows "Bezig met" + its text with a level bar
// (TConversionProgress) and stops after the current record once the run's
// abort flag is set (the busy display's cancel sets it). Records that cannot
// be stored are counted and logged, never reported one by one; the count is
// what a conversion returns. Nothing here opens a window.
//
// Errors: ETakeOverError with the Dutch text ends the run (the run logs and
// counts it); table errors on lookups pass through as the table layer's.
// Window thread only.

#include "takeover/export_files.h"

#include <QHash>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QObject;
class TDbfTb;
class TDbList;
class TProgressScope;

struct TTakeOverFolders {
    QString data, parent, excel, photos, root, communications, communicationsData, edi, ediData, receive, receiveLog,
        invalid, processedIn, send, processedOut, import, exportFolder, conversie;
};

// The folders below a data directory (each ends in "/"); existing folders
// are found without regard to case, new ones get the names spelled here.
TTakeOverFolders TakeOverFoldersOf(const QString &dataDirectory);

class TdmOrderAssist {
public:
    // On the data directory of the program (DataDirectory). Throws
    // ETakeOverError "PlonixKweker tabellen konden niet geopend worden.
    // Import is mislukt." when a table cannot be opened.
    explicit TdmOrderAssist(QObject *ownerForm = nullptr);
    ~TdmOrderAssist();
    TdmOrderAssist(const TdmOrderAssist &) = delete;
    TdmOrderAssist &operator=(const TdmOrderAssist &) = delete;

    const TTakeOverFolders &Folders() const { return m_folders; }
    const QString &ConversieFolder() const { return m_folders.conversie; }
    QObject *OwnerForm() const { return m_ownerForm; }
    void SetOwnerForm(QObject *owner) { m_ownerForm = owner; }

    void SetTransactionsOnly(bool flag) { m_transactionsOnly = flag; }
    bool TransactionsOnly() const { return m_transactionsOnly; }

    // The letter-number password of the configuration file (never logged)
    // and the first grower number at auction "FH    " of the growers file.
    const QString &LetterNumberPassword() const { return m_letterNumberPassword; }
    void SetLetterNumberPassword(const QString &password) { m_letterNumberPassword = password; }
    int FirstFhGrowerNumber() const { return m_firstFhGrowerNumber; }
    void SetFirstFhGrowerNumber(int number) { m_firstFhGrowerNumber = number; }

    // The communications program's data folder when it holds INSTEL.DBF,
    // else empty (the Order-Assist run is refused then).
    const QString &CommunicationsInstelFolder() const { return m_communicationsInstelFolder; }

    // One of the ten open tables by name ("RELATIE"); throws for another.
    TDbfTb &Table(const QString &name);

    // ---- the run's abort flag ----
    bool Aborted() const { return m_aborted; }
    void SetAborted(bool aborted) { m_aborted = aborted; }

    // ---- checks ----
    // Every folder from data to take-over (Excel and photos are not needed);
    // "De map %1 is niet aangetroffen." for the first that is missing.
    void CheckRequiredFolders() const;
    // The thirty export files of the order program, then the two of the
    // cultivation program, in the take-over folder: "Vereist importbestand
    // <file> is niet aangetroffen in map: <folder>" for the first missing.
    void CheckOrderAssistFiles() const;
    void CheckTeeltAssistFiles() const;
    static QStringList OrderAssistFileNames();

    // ---- reading ----
    // The file of the take-over folder (found without regard to case).
    QString ExportFilePath(const QString &fileName) const;
    // Reads a file of the import component (append-or-update on its key)
    // into its read set, replacing what the set held, with the status text of
    // its layout shown while it reads.
    TReadSet &ImportExportFile(const QString &fileName);
    // The own readers: every line appended, checked against the abort flag
    // before each line, the busy display stepped after it.
    TReadSet &ReadBuyersFile(); // kopr.txt, one record per (auction, buyer)
    TReadSet &ReadTransactionPartiesFile(); // tpty.txt without letter types 3 and 4
    TReadSet &ReadTransactionsFile(); // trns.txt
    TReadSet &ReadDayStatementFile(); // 11005.PSM, lines of kind 11005 only
    // The read set of a file (empty until it is read).
    TReadSet &ReadSet(const QString &fileName);

    // ---- conversions shared by the conversions ----
    // The relation number the relations conversion gave a carrier (the
    // carriers' read set, column qzt_rlnr as set there); empty when none.
    QString CarrierRelationNumber(const QString &carrierNumber) const;
    void SetCarrierRelationNumber(const QString &carrierNumber, const QString &relationNumber);
    // The company's next order number, taken from the company counter "ORD"
    // under its lock, right-aligned in 6; empty when it could not be taken
    // (logged).
    QString TakeNextOrderNumber();

    // ---- the runs (takeover_runs.cpp) ----
    // Both clear `result` first and set it when the run ends: "De conversie
    // is succesvol afgerond", or "Er zijn %d fouten opgetreden tijdens de
    // conversie. Raadpleeg de conversielog." with the error count. An error
    // that ends the run is counted, logged and thrown on (ETakeOverError);
    // the refusal for missing communications data comes before the counted
    // part and is neither counted nor logged.
    void RunOrderAssistConversion(QObject *owner, QString &result);
    void RunTeeltAssistImport(QObject *owner, QString &result);
    // Nothing when package switch 17 is "J" (the export files are there
    // already); otherwise the error that tells the grower to put them in
    // place and set the switch, as the other vendor's Windows programs
    // cannot run here.
    void ExportOrderAssistData();
    // The eleven fonts of the layouts: present in the user's font folder, or
    // copied there from the program's folder (fontconfig's cache refreshed
    // afterwards), or offered by fontconfig under their family or, for the
    // text fonts, a metric-compatible family fontconfig gives in their place
    // (Liberation Mono for Courier New, Liberation Sans Narrow for Arial
    // Narrow). The barcode fonts have no stand-in. Fails naming every font
    // that is missing, one line each.
    void CheckFonts();
    // The report templates and folders in the settings record.
    void WriteSettingsTemplates();
    // The number client's settings file (owner-only, the access code in it).
    void WriteNumberClientIni();
    // Where CheckFonts looks: the program's own folder and the user's font
    // folder unless set (tests).
    void SetFontFolders(const QString &programFolder, const QString &fontFolder);

    // A log line with date and time in the program log.
    void LogLine(const QString &text) const;

private:
    TReadSet &ReadWithOwnReader(const QString &fileName, const std::function<bool(const QStringList &)> &accept);

    QObject *m_ownerForm = nullptr;
    TTakeOverFolders m_folders;
    QString m_communicationsInstelFolder;
    QString m_letterNumberPassword;
    int m_firstFhGrowerNumber = 0;
    bool m_transactionsOnly = false;
    bool m_aborted = false;
    std::unique_ptr<TDbList> m_tables;
    QHash<QString, int> m_tableIds;
    std::map<QString, std::unique_ptr<TReadSet>> m_readSets;
    QHash<QString, QString> m_carrierRelations;
    QString m_programFolder;
    QString m_fontFolder;
};

// The busy display of one conversion: "Bezig met " + text with a level bar
// of `total` steps. Step() moves it and sets the module's abort flag when the
// user cancelled; Aborted() is the flag.
class TConversionProgress {
public:
    TConversionProgress(TdmOrderAssist &module, const QString &text, qint64 total);
    ~TConversionProgress();
    void Step();
    bool Aborted() const { return m_module.Aborted(); }

private:
    TdmOrderAssist &m_module;
    std::unique_ptr<TProgressScope> m_scope;
    qint64 m_position = 0;
    qint64 m_total = 0;
};

// A target table of a conversion, written by field name. Open it on the
// data directory (or a folder of its own: the communications program's
// INSTEL); Append or position, Set fields, then Apply, which posts and
// counts a record the table refused (logged with the table's reason).
class TTakeOverTable {
public:
    TTakeOverTable(TdmOrderAssist &module, const QString &tableName, const QString &folder = QString());
    ~TTakeOverTable();
    TTakeOverTable(const TTakeOverTable &) = delete;
    TTakeOverTable &operator=(const TTakeOverTable &) = delete;

    TDbfTb &Table() { return *m_table; }
    // The field's number (1-based); throws ETakeOverError when the table has
    // no field of that name.
    int Field(const QString &name) const;
    int Width(const QString &name) const;

    void Append();
    // Puts the current record in edit, waiting for another workstation's
    // lock for up to 5 seconds; false (counted and logged) when it stays
    // locked.
    bool Edit();
    // Character fields keep at most their width.
    void Set(const QString &name, const QString &text);
    QString Get(const QString &name) const;
    // The number forms of the field's width: fixed (right-aligned, rounded
    // half away from zero), fixed but spaces for zero, text padded on the
    // left with spaces or with "0" (a longer text keeps its first
    // characters). A number too wide for its field is not stored cut: the
    // field stays blank and the record counts as an error (logged).
    void SetFixed(const QString &name, double value, int decimals);
    void SetBlankZero(const QString &name, double value, int decimals);
    void SetPadded(const QString &name, const QString &text);
    void SetZeroPadded(const QString &name, const QString &text);
    // For a code or number that a cut would turn into another value: a text
    // wider than the field is refused, the field is left as it is, the
    // record counts as an error and the value is logged. Fits only checks
    // (and counts and logs a refusal); the setters store a text that fits,
    // as it is, padded on the left with spaces, or with "0".
    bool Fits(const QString &name, const QString &text);
    bool SetWhole(const QString &name, const QString &text);
    bool SetWholePadded(const QString &name, const QString &text);
    bool SetWholeZeroPadded(const QString &name, const QString &text);
    // Posts the record: 0, or 1 when the table refused it (the record is
    // cancelled, the reason logged).
    int Apply();
    // The errors Apply and Edit counted so far.
    int Errors() const { return m_errors; }

private:
    TdmOrderAssist &m_module;
    std::unique_ptr<TDbfTb> m_table;
    QHash<QString, int> m_fields;
    int m_errors = 0;
};
