#pragma once

// The file targets of the output stage and the archive command recorder.
//
// TFilePrinter lays a document out in character columns and lines and writes
// it as text: each page's lines end in CR LF, a new page adds a form feed.
// Positions come from the stage (column = x * cpi, line = y * lpi). A line
// holds at most kLineLength characters; what would stand further right is
// dropped, since a text file has no use for it and a line must not grow
// without bound on a faulty layout.
//
// TDbPrinter writes the same layout into a DBF table, one record per page:
// line n of a page goes into field n, so a page's lines stay side by side
// in one record. The table is created afresh (exclusive) and is complete
// when Close returns.
//
// TArchiefOpdrList records archive commands (the command form of the
// print-script file); no program switches the recording on, the list is kept
// so that a stored archive can be replayed.
//
// Texts are written in Windows-1252, as the layouts and the script file
// hold them. Window thread only.

#include "core/lists.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QObject;
class TDbfTb;

class TFilePrinter {
public:
    static constexpr int kLineLength = 1024;

    TFilePrinter() = default;
    virtual ~TFilePrinter();
    TFilePrinter(const TFilePrinter &) = delete;
    TFilePrinter &operator=(const TFilePrinter &) = delete;

    void SetFileName(const QString &name) { m_fileName = name; }
    const QString &FileName() const { return m_fileName; }

    // Creates the file, replacing one that exists; false when it cannot.
    virtual bool Open();
    // Line counted from 0 on each page; a negative column drops that many
    // characters from the front of the text.
    void PutText(int column, int line, const QString &text);
    // Writes the current line unless nothing at all stands on the page yet
    // and force is off.
    virtual void NewLine(bool force);
    virtual void NewPage();
    virtual void Close();

    // The current line as it stands (tests, DBF fields).
    const QString &CurrentLine() const { return m_line; }
    int LinesOnPage() const { return m_linesOnPage; }
    bool IsOpen() const { return m_file != nullptr; }

protected:
    // Writes text and line end to the file.
    void WriteRaw(const QByteArray &bytes);

    QString m_fileName;
    std::unique_ptr<QFile> m_file;
    QString m_line;
    int m_linesOnPage = 0;
};

// Makes room for a new output table at the path (a .DBF with its memo and
// index files): an earlier one is removed. False, with "... in gebruik" shown
// under `shownName`, when another program has it open or it cannot be
// removed.
bool RemoveEarlierOutputTable(const QString &path, const QString &shownName);

class TDbPrinter : public TFilePrinter {
public:
    TDbPrinter();
    ~TDbPrinter() override;

    void SetOwner(QObject *owner) { m_owner = owner; }
    // One character field per entry (name, width); names as the table gets
    // them (up to 10 characters). Without fields the table gets LINE01 ..
    // LINE66 of 254 characters.
    void SetFields(const QStringList &names, const std::vector<int> &widths);
    const QStringList &FieldNames() const { return m_fieldNames; }

    // File name + ".DBF": deleted first; a file that stays (in use) is
    // reported and refused; then created with a first record.
    bool Open() override;
    void NewLine(bool force) override;
    void NewPage() override;
    void Close() override;

private:
    void StoreLine();

    QObject *m_owner = nullptr;
    QStringList m_fieldNames;
    std::vector<int> m_fieldWidths;
    std::unique_ptr<TDbfTb> m_table;
    int m_nextField = 1;
};

class TArchiefOpdrList : public TStrList {
public:
    bool Recording = false;
    // "NTEKST" for kind letter "N", else "ATEKST"; nothing for a blank text.
    void AddText(QChar kind, const QString &text, double x, double y);
    // "FONTGG" + description for an index below 0, else "FONTST" + index in 7.
    void AddFont(int index, const QString &description);
    void AddLine(double x1, double y1, double x2, double y2, double penWidth, double offset);
};
