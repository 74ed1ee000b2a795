#pragma once

// TAfdrukScriptFile: the print-script file, the engine's device-independent
// record of a composed document.
//
// Format (one record a line, CR LF, Windows-1252):
//   columns 1-3   page field: (page mod 1000) + (page div 1000), right-aligned
//   columns 4-5   record kind: PG page size, FG font, LT/RT/CT text anchored
//                 left/right/centre, LN line, SL dotted line, RH rectangle
//   columns 6 on  the kind's fields: numbers in inches, 7 characters with 3
//                 decimals ("%7.3f", rounded half away from zero), texts from
//                 column 20 (CR and LF inside a text written as ".")
// Readers also take the older form with a four-digit page field and
// six-letter kinds (LTEKST, RTEKST, FONTGG, LYN, STPLYN, RECHTH), and the
// archive commands without page field (ATEKST, NTEKST, FONTST, FONTGG, LYN)
// that the layout printer performs again.
//
// The output stage owns one object per layout printer, takes a temporary
// "AFD" name once and writes every document into that file, truncating it at
// the start of each document. Readers find pages without reading the whole
// file (a page-start cache, a size-proportional first guess, the last
// kilobyte for the page count). The file is deleted when the object goes.
//
// Window thread only.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;
class TDrkrOutput;

class TAfdrukScriptFile {
public:
    TAfdrukScriptFile();
    virtual ~TAfdrukScriptFile();
    TAfdrukScriptFile(const TAfdrukScriptFile &) = delete;
    TAfdrukScriptFile &operator=(const TAfdrukScriptFile &) = delete;

    // A new unique file "AFD....tmp" in the temporary folder, created empty.
    void NewTempName();
    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &name) { m_fileName = name; }

    // Mode "W": created afresh for writing. Any other mode: created empty
    // when missing, opened for reading, size and last page measured. False
    // when there is no name or the file cannot be opened.
    virtual bool Open(const QString &mode);
    // With deleteFile the file is removed and the name cleared.
    virtual void Close(bool deleteFile);
    bool IsOpen() const { return m_file != nullptr; }

    int PageCounter() const { return m_pageCounter; }
    void SetPageCounter(int page) { m_pageCounter = page; }

    // ---- writers (one record each, with the current page counter) ----
    void WritePageHeader(double width, double height);
    // Anchor 1 right ("RT"), 2 centre ("CT"), any other left ("LT"). A text
    // that is empty or holds only spaces is not written.
    void WriteText(const QString &text, int anchor, double x, double y);
    void WriteFont(const QString &description);
    void WriteLineRecord(double x1, double y1, double x2, double y2, double penWidth, double offset);
    void WriteBox(double x1, double y1, double x2, double y2, double penWidth, double offset);

    // ---- readers ----
    // The records of page n; false with an empty list when it is not there.
    bool ReadPage(int n, QStringList &list);
    // The start offset of page n (2 .. last page), found from a guess.
    qint64 FindPageStart(int n);
    int LastPageNumber();
    int LastPage() const { return m_lastPage; }
    qint64 FileSize() const { return m_fileSize; }

    // The page size from the last "PG" among the first four records (8.0 x
    // 12.0 inches when missing or below 0.1).
    static void PageSize(const QStringList &list, double &width, double &height);
    // The smallest step between the tops of successive texts; 1/6 inch when
    // there is none.
    static double RowHeight(const QStringList &list);

    // The extraction start becomes the current position (the end while a
    // document is written; 0 for a closed file).
    void MarkPosition();
    qint64 Mark() const { return m_mark; }
    // The records written since the mark, renumbered from page 1. The list
    // stays owned here and is refilled by the next call.
    const QStringList &ExtractPages(bool moveMark);

    // Performs one stored record of the current or of the old form again.
    static void ReplayLine(const QString &line, TDrkrOutput &output);
    static void ReplayOldLine(const QString &line, TDrkrOutput &output);

    // Draws the records of one page onto the painter's device: positions
    // X = round(sh * x) + 4, Y = round(sv * y) + 4 pixels (a 4-pixel margin
    // inside the page); fonts scaled by sh over the device's resolution;
    // lines and rectangles as whole pixels. Unknown records are skipped.
    static void RenderPage(const QStringList &records, QPainter &canvas, double sv, double sh);

    // Writes the records as an HTML page to folder + fileName, through a
    // temporary file that replaces the target only when complete. False when
    // the file cannot be written.
    static bool ExportHtml(const QStringList &records, const QString &folder, const QString &fileName,
                           const QString &title, const bool *abort);

    // ---- the record form, shared by writer, readers and tests ----
    // The page field of a page: pages 1 to 999 carry their own number.
    static QString PageField(int page);
    // A number field: 7 characters, 3 decimals.
    static QString NumberField(double value);
    // The page number a record starts with (its first four characters).
    static int RecordPage(const QByteArray &record);
    static int RecordPage(const QString &record);

private:
    void WriteRecord(const QString &record);
    bool ReadAt(qint64 offset, qint64 maxBytes, QByteArray &bytes);
    // PageField of the current page and NumberField of a value as the
    // writers use them: a document writes the same few columns, rows and
    // page again and again, each made once.
    const QString &CurrentPageField();
    const QString &WrittenNumberField(double value);

    std::unique_ptr<QFile> m_file;
    QString m_fileName;
    int m_pageCounter = 0;
    qint64 m_fileSize = 0;
    int m_lastPage = 0;
    qint64 m_mark = 0;
    std::vector<qint64> m_pageStarts;
    QStringList m_extracted;
    int m_pageFieldPage = -1;
    QString m_pageField;
    std::unordered_map<double, QString> m_numberFields;
};
