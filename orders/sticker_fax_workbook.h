#pragma once

// The fax workbook of the sticker run: faxing by mail through the fax
// gateway ("EFX") makes each sticker one workbook "KARST<nnnn>.xlsx" in the
// company's EDI send folder with an outbox envelope "KARST<nnnn>.EDI" that
// the mail program sends to the gateway.
//
// The number comes from the counter "FAX" (4 positions, leading "0"). A
// number whose workbook or envelope is still in the send folder (a message
// not yet sent, after the counter went round) is passed over, so an unsent
// fax is never overwritten. The workbook is built in the temporary folder,
// then moved into the send folder, and the envelope is written last: the
// mail program never sees an envelope whose workbook is not complete.
//
// The cells are collected in memory (row and column from 1) and written at
// Send, on sheet "KARBON" of a new workbook, or on the template's first
// sheet (or its sheet "KARBON") when a template is set. A template "X.xls"
// is looked for as "X.xlsx"; one that exists only as .xls is reported in
// the log and the workbook is made without it.
//
// Window thread only.

#include "dataforms/excel_workbook.h"

#include <QString>

#include <functional>

namespace stickers {

inline constexpr const char *kFaxWorkbookFolderError = "Geen of Ongeldige map opgegeven voor te verzenden berichten";
inline constexpr const char *kFaxWorkbookExcelError = "Niet mogelijk om op deze computer Excel bestanden te maken";
inline constexpr const char *kFaxWorkbookSendError = "Er is een fout opgetreden bij het klaarzetten van de faxgegevens";
inline constexpr const char *kFaxWorkbookSubject = "FAX: R-A-K-T-sticker";
inline constexpr int kFaxWorkbookFirstRow = 14;

class TStickerFaxWorkbook {
public:
    // Gives the counter's next number as text (blank when the counter could
    // not be had).
    using TNumberSource = std::function<QString()>;

    enum class TPrepared { Ready, NoFolder, Failed };

    // Takes a free number and starts an empty workbook. NoFolder: the send
    // folder is blank or does not exist; Failed: no number could be had
    // (reason says why). Nothing is written to disk yet.
    TPrepared Prepare(const QString &sendFolder, const QString &templateFile, const TNumberSource &numbers,
                      QString *reason = nullptr);
    bool Pending() const { return m_pending; }

    void SetCell(int row, int column, const QString &text, double fontSize = 0);
    // The row the next worksheet line goes to; starts at 14.
    int NextRow() const { return m_nextRow; }
    // The next row, and the row after it becomes the next.
    int TakeRow() { return m_nextRow++; }

    // Writes the workbook in the temporary folder, moves it into the send
    // folder and then writes the envelope (recipient, copy, the workbook as
    // attachment, the fax subject). False, with nothing left in the send
    // folder, when any step fails. The workbook is no longer pending after
    // either outcome.
    bool Send(const QString &recipient, const QString &copyAddress, QString *reason = nullptr);
    // Forgets a pending workbook (nothing was written).
    void Discard();

    // The workbook's place in the send folder and its envelope's.
    const QString &FileName() const { return m_fileName; }
    QString EnvelopeName() const;
    const QString &Number() const { return m_number; }
    const TWorkbookContent &Content() const { return m_content; }

    // The 4-position form of a counter number: blanks turned into "0".
    static QString FaxNumberText(const QString &counterText);

private:
    TWorkbookContent m_content;
    QString m_sendFolder;
    QString m_template;
    QString m_fileName;
    QString m_number;
    int m_nextRow = kFaxWorkbookFirstRow;
    bool m_pending = false;
};

} // namespace stickers
