#pragma once

// TColumnFile: Kalvor32's file outputs, a DBF table or a delimited text file
// ("CSV") with one column per value that the detail lines of a layout print.
//
// The columns come from a collection pass before the document: the layout
// printer prints every detail line once while the file collects, and each
// marker value and each literal text defines the next column, named after
// the marker's definition ("LEEG" and its number when it has no name) or
// "TXT" and its number for a literal text. Then
//   - DBF: one field per column (a string of the column's width, a floating
//     number for decimals code 1, a fixed-decimal number of code - 2
//     decimals for code 2 and up); each text fills the next field, and a new
//     record starts when all fields are used and at every new page;
//   - delimited: the texts of one line are joined, each followed by the
//     separator, and the line ends in CR LF instead of its last separator.
//     A text is trimmed and quoted, the quote character inside it replaced
//     by the other kind of quote (127 when the quote is neither); a number
//     (a marker flagged as one) is written trimmed and unquoted. The file
//     appears whole when the document ends, never half written.
//
// Texts are written in Windows-1252, as the layouts hold them. Window
// thread only.

#include <QChar>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QObject;
class TDbfTb;

struct TFileColumn {
    QString Name;
    int Width = 1;
    // 0 text, 1 a floating number, 2 and up a number of code - 2 decimals.
    int DecimalsCode = 0;
};

class TColumnFile {
public:
    enum class Kind { Dbf, Delimited };

    TColumnFile();
    ~TColumnFile();
    TColumnFile(const TColumnFile &) = delete;
    TColumnFile &operator=(const TColumnFile &) = delete;

    QChar Separator = QLatin1Char(';');
    QChar Quote = QLatin1Char('"');

    // ---- the collection pass ----
    // The layout check listing (marker i on line i - 1), the sample widths
    // and decimals codes of the markers, by marker index.
    void BeginCollecting(const QStringList &listing, const std::vector<int> &widths, const std::vector<int> &codes);
    // A text printed during the pass: the marker's index, -1 for a literal.
    void Collect(int markerIndex, const QString &text);
    void EndCollecting();
    bool Collecting() const { return m_collecting; }
    const std::vector<TFileColumn> &Columns() const { return m_columns; }

    // ---- the file ----
    void SetFileName(const QString &name) { m_fileName = name; }
    const QString &FileName() const { return m_fileName; }
    // Replaces the file. False, with its message, when it is in use or
    // cannot be made.
    bool Open(Kind kind, QObject *owner);
    bool IsOpen() const { return m_open; }
    // A text on a line (counted on the page), of a marker (-1 a literal).
    void PutText(int markerIndex, int line, const QString &text);
    void NewPage();
    // Ends the last line or record; the delimited file is in place after.
    void Close();

private:
    bool IsNumber(int markerIndex) const;
    void EndLine();
    void NextRecord();
    QString QuotedText(const QString &text) const;

    QStringList m_listing;
    std::vector<int> m_widths;
    std::vector<int> m_codes;
    std::vector<TFileColumn> m_columns;
    bool m_collecting = false;

    QString m_fileName;
    Kind m_kind = Kind::Delimited;
    bool m_open = false;
    std::unique_ptr<QSaveFile> m_text;
    QString m_pendingLine;
    int m_line = -1;
    std::unique_ptr<TDbfTb> m_table;
    int m_nextField = 1;
};

// A column name made unique among the taken ones by raising its last
// character in the order 0-9, A-Z, a-z.
QString UniqueColumnName(const QString &name, const QStringList &taken);
