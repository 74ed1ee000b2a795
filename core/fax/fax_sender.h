#pragma once

// Faxing a document of the layout engine through a configured fax command.
//
// The print jobs prepare a send order (recipient, subject, billing keywords,
// schedule, resolution) with StartWinFaxSend, then render the document as a
// PDF file to DocumentPath() of the sender they get, and free the sender:
// that hands the PDF and the send order to the fax command and removes the
// PDF once the command has taken it. A command that fails is reported as
// "WinFax Send Error: <exit code>" and the PDF stays where it is (its path is
// written to the program log), so the fax can be sent again by hand.
//
// Settings: section "Fax" of the program's settings file
// (core/settings_file.h):
//
//   FaxCommando  the command line of the fax program, split into arguments
//                as a shell would split it but never run through one; in
//                each argument the fields {bestand} (the PDF), {nummer},
//                {aan}, {bedrijf}, {onderwerp}, {kenmerk}, {datum}
//                ("mm/dd/yy", empty when not scheduled), {tijd} and
//                {resolutie} are filled in. A field never splits into more
//                arguments, whatever it holds. Example:
//                  sendfax -n -d {nummer} {bestand}
//                Blank: faxing is not available here, and StartWinFaxSend
//                shows "WinFax Send Object Niet aangemaakt".
//   FaxTimeOut   seconds the command may take; 60.
//
// The fax number must be a telephone number (digits with "+", blanks,
// "-", ".", "(", ")"), so that no text can reach the fax program as one of
// its options. Window thread only.

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

inline constexpr const char *kFaxSettingsSection = "Fax";

struct TFaxSettings {
    QString command;
    int timeoutSeconds = 60;
};
TFaxSettings ReadFaxSettings(const QString &iniFileName);
// The settings the senders use; by default read from the program's settings
// file at every StartWinFaxSend. Tests and the set-up window may replace it
// (empty: back to the file).
using TFaxSettingsProvider = std::function<TFaxSettings()>;
TFaxSettingsProvider SetFaxSettingsProvider(TFaxSettingsProvider provider);

// The send order as the fax command gets it.
struct TFaxSendOrder {
    QString number;
    QString to;
    QString company;
    QString subject;
    QString keyWords;
    bool scheduled = false;
    QString date;
    QString time;
    QString resolution;
};

class TWinFaxSender {
public:
    // Not available (IsAvailable false) when no fax command is set.
    TWinFaxSender();
    explicit TWinFaxSender(TFaxSettings settings);
    // Hands the document over when it was sent and not yet handed over.
    ~TWinFaxSender();
    TWinFaxSender(const TWinFaxSender &) = delete;
    TWinFaxSender &operator=(const TWinFaxSender &) = delete;

    bool IsAvailable() const { return !m_settings.command.trimmed().isEmpty(); }
    bool IsError() const { return m_lastError != 0; }
    int GetLastError() const { return m_lastError; }

    // To: the contact, or the company without one; Company: the company
    // when there is a contact, else "-". False for a number that is not a
    // telephone number.
    bool SetRecipient(const QString &faxNumber, const QString &company, const QString &contact,
                      const QString &subject, const QString &keyWords);
    // Unscheduled: nothing. Else the date (today when blank) as "mm/dd/yy"
    // and the time: now as "hh:mm:ss" when blank, a text of more than 5
    // characters as it is, a shorter one + ":59".
    bool SetSchedule(const QString &date, const QString &time, bool scheduled);
    bool SetResolution(const QString &resolution);
    // Readies the document file; Sent afterwards.
    bool Send();
    bool WaitReadyToPrint();
    bool WaitForEntryReady();

    // Where the caller renders the document (PDF).
    const QString &DocumentPath() const { return m_documentPath; }
    const TFaxSendOrder &Order() const { return m_order; }
    bool Sent() const { return m_sent; }
    // Runs the fax command with the document now; true when it took it.
    // Reports "WinFax Send Error: <code>" otherwise. Done once.
    bool Transmit();

private:
    TFaxSettings m_settings;
    TFaxSendOrder m_order;
    QString m_documentPath;
    bool m_sent = false;
    bool m_transmitted = false;
    int m_lastError = 0;
};

// The entry of the print jobs. On true `sender` holds the prepared sender:
// render the document to its DocumentPath and free it. On false `sender` is
// null (and the reason has been shown).
bool StartWinFaxSend(const QString &faxNumber, const QString &company, const QString &contact,
                     const QString &subject, const QString &date, const QString &time, const QString &keyWords,
                     bool scheduled, const QString &resolution, std::unique_ptr<TWinFaxSender> &sender);

// The date text of a schedule: "mm/dd/yy".
QString FaxDateText(const QDate &date);
// A telephone number as the fax command may get it.
bool IsFaxNumber(const QString &number);
