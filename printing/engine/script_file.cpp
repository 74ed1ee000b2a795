/*
 * Keeps a print job as lines of text in a temporary file, to be read back by page, replayed on an
 * output or turned into HTML. A line holds the page, a two-letter kind and then seven-character
 * numbers, a text or a font description. Writers write at the file position, which the readers
 * move as well, so code that mixes the two has to put it back. Open needs a file name, such as
 * NewTempName makes, and reading by page needs an Open in a mode other than "W", which measures
 * the file and finds its last page.
 */
#include "printing/engine/script_file.h"

#include "core/general/text_functions.h"
#include "printing/engine/ansi_text.h"
#include "printing/engine/font_text.h"
#include "printing/engine/output_stage.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr qint64 kBlockSize = 1024;
// Larger than the 1024-byte step of FindPageStart, so neighbouring blocks share 276 bytes and a
// record that begins at the edge of one can be read in the other.
constexpr qint64 kSearchBlockSize = 1300;
// Readers take a text up to this many characters.
constexpr int kReplayTextLength = 255;
// In ExtractPages this limit covers the record behind its page field: with a page field of three,
// 16 characters go to kind and position and 234 remain for the text.
constexpr int kExtractTextLength = 250;

using printing::FromAnsi;
using printing::ToAnsi;

// Columns count from 1, so column 6 reads indexes 5 to 11. The width of 7 has to stay equal to
// that of NumberField.
double FieldAt(const QString &line, int column)
{
    return TextToFloat(line.mid(column - 1, 7));
}

// The line without its CR LF (or lone LF).
QByteArray WithoutLineEnd(QByteArray line)
{
    while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r'))) {
        line.chop(1);
    }
    return line;
}

// Works one character at a time, so the ampersands it adds are not escaped again. The double quote
// is included because ExportHtml also puts the font name inside a quoted attribute.
QString HtmlEscaped(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '&': result += QLatin1String("&amp;"); break;
        case '<': result += QLatin1String("&lt;"); break;
        case '>': result += QLatin1String("&gt;"); break;
        case '"': result += QLatin1String("&quot;"); break;
        default: result += ch;
        }
    }
    return result;
}

int Round100(double value)
{
    return int(RoundToInteger(value * 100.0));
}

}  // namespace

TAfdrukScriptFile::TAfdrukScriptFile() = default;

// The object owns the file on disk: it is removed here even after a Close(false). The handle is
// released first because Windows normally refuses to remove an open file.
TAfdrukScriptFile::~TAfdrukScriptFile()
{
    m_file.reset();
    if (!IsBlank(m_fileName) && QFile::exists(m_fileName)) {
        QFile::remove(m_fileName);
    }
}

void TAfdrukScriptFile::NewTempName()
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/AFDXXXXXX.tmp"));
    // Without this the file would be deleted with the local object and its unique name would be
    // free again. If no file can be made the name stays empty, which makes Open return false.
    file.setAutoRemove(false);
    if (file.open()) {
        m_fileName = file.fileName();
        file.close();
    } else {
        m_fileName.clear();
    }
}

// Each call starts afresh at page 1 with mark 0 and no known page starts, even when opening fails.
// "W" empties the file but still allows reading back; another mode keeps the content, and creates
// an empty file if there is none.
bool TAfdrukScriptFile::Open(const QString &mode)
{
    m_file.reset();
    m_pageCounter = 1;
    m_mark = 0;
    m_fileSize = 0;
    m_lastPage = 0;
    m_pageStarts.clear();
    if (IsBlank(m_fileName)) {
        return false;
    }
    auto file = std::make_unique<QFile>(m_fileName);
    if (mode == QLatin1String("W")) {
        if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate)) {
            return false;
        }
        m_file = std::move(file);
        return true;
    }
    if (!file->open(QIODevice::ReadWrite)) {
        return false;
    }
    m_file = std::move(file);
    // Size and last page are measured once, here. In mode "W" they stay 0, and with a last page of
    // 0 ReadPage refuses every page number.
    m_fileSize = m_file->size();
    m_lastPage = LastPageNumber();
    m_file->seek(0);
    return true;
}

// Close(false) keeps the name and the file, so it can be opened again. Close(true) also forgets
// the name, and a new one is needed before the next Open.
void TAfdrukScriptFile::Close(bool deleteFile)
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    m_fileSize = 0;
    if (deleteFile && !IsBlank(m_fileName)) {
        QFile::remove(m_fileName);
        m_fileName.clear();
    }
}

// ---- record form ------------------------------------------------------------

QString TAfdrukScriptFile::PageField(int page)
{
    // The numbering begins again after 999: page 1000 gives 0 + 1 = 1 and page 1001 gives 1 + 1 =
    // 2.
    const int field = page % 1000 + page / 1000;
    return QString::number(field).rightJustified(3, QLatin1Char(' '));
}

QString TAfdrukScriptFile::NumberField(double value)
{
    return FormatFixed(value, 7, 3);
}

int TAfdrukScriptFile::RecordPage(const QString &record)
{
    // Four characters suit both record forms. In the old form they are the page field; in the
    // present one the fourth is the first letter of the kind, which TextToFloat has to leave out
    // of the number.
    return int(RoundToInteger(TextToFloat(record.left(4))));
}

int TAfdrukScriptFile::RecordPage(const QByteArray &record)
{
    return RecordPage(QString::fromLatin1(record.left(4)));
}

// ---- writers ------------------------------------------------------------------

void TAfdrukScriptFile::WriteRecord(const QString &record)
{
    if (!m_file) {
        return;
    }
    // The file buffers its writes: the line end follows the record without
    // a copy of it.
    m_file->write(ToAnsi(record));
    m_file->write("\r\n", 2);
}

const QString &TAfdrukScriptFile::CurrentPageField()
{
    // The text is kept with its page number, so a change of m_pageCounter, including the reset in
    // Open, renews it without a separate step.
    if (m_pageFieldPage != m_pageCounter) {
        m_pageField = PageField(m_pageCounter);
        m_pageFieldPage = m_pageCounter;
    }
    return m_pageField;
}

const QString &TAfdrukScriptFile::WrittenNumberField(double value)
{
    // Kept small: a document's positions are few, a long one's measures
    // and totals need not stay.
    constexpr std::size_t kKept = 4096;
    if (m_numberFields.size() >= kKept) {
        m_numberFields.clear();
    }
    // An entry is added only for a value not met since the last clearing, so a coordinate used on
    // many lines is formatted once.
    auto [at, added] = m_numberFields.try_emplace(value);
    if (added) {
        at->second = NumberField(value);
    }
    return at->second;
}

// PageSize looks at no more than the first four records of its list, so the header has to be among
// the first four of a page to count.
void TAfdrukScriptFile::WritePageHeader(double width, double height)
{
    WriteRecord(CurrentPageField() + QStringLiteral("PG") + WrittenNumberField(width) + WrittenNumberField(height));
}

void TAfdrukScriptFile::WriteText(const QString &text, int anchor, double x, double y)
{
    if (IsBlank(text)) {
        return;
    }
    QString oneLine = text;
    // A line break inside the text would end the record early and turn the rest into a line of its
    // own. Each CR or LF becomes one full stop, so the length stays the same.
    oneLine.replace(QLatin1Char('\r'), QLatin1Char('.')).replace(QLatin1Char('\n'), QLatin1Char('.'));
    const QString kind = anchor == 1 ? QStringLiteral("RT") : anchor == 2 ? QStringLiteral("CT") : QStringLiteral("LT");
    WriteRecord(CurrentPageField() + kind + WrittenNumberField(x) + WrittenNumberField(y) + oneLine);
}

// The description must be a single line, since line breaks are not replaced here as they are in
// WriteText.
void TAfdrukScriptFile::WriteFont(const QString &description)
{
    WriteRecord(CurrentPageField() + QStringLiteral("FG") + description);
}

void TAfdrukScriptFile::WriteLineRecord(double x1, double y1, double x2, double y2, double penWidth, double offset)
{
    // The six numbers start at columns 6, 13, 20, 27, 34 and 41, where ReplayLine reads them back,
    // so order and width can only change in both places. WriteBox uses the same layout.
    WriteRecord(CurrentPageField() + QStringLiteral("LN") + WrittenNumberField(x1) + WrittenNumberField(y1) +
                WrittenNumberField(x2) + WrittenNumberField(y2) + WrittenNumberField(penWidth) +
                WrittenNumberField(offset));
}

void TAfdrukScriptFile::WriteBox(double x1, double y1, double x2, double y2, double penWidth, double offset)
{
    WriteRecord(CurrentPageField() + QStringLiteral("RH") + WrittenNumberField(x1) + WrittenNumberField(y1) +
                WrittenNumberField(x2) + WrittenNumberField(y2) + WrittenNumberField(penWidth) +
                WrittenNumberField(offset));
}

// ---- readers ------------------------------------------------------------------

bool TAfdrukScriptFile::ReadAt(qint64 offset, qint64 maxBytes, QByteArray &bytes)
{
    // Cleared first, so that after a failed read the callers can still add the block's size to
    // their offset without moving it.
    bytes.clear();
    if (!m_file) {
        return false;
    }
    // Records still in the write buffer have to reach the file before it is read. The seek moves
    // the writing position too, so a caller that goes on writing must restore it, as ExtractPages
    // does.
    m_file->flush();
    if (offset < 0 || !m_file->seek(offset)) {
        return false;
    }
    bytes = m_file->read(maxBytes);
    return !bytes.isEmpty();
}

// Goes backwards through the last 1000 bytes until a record has a page above 0, so blank lines at
// the end do no harm. In a file of 5000 bytes it starts reading at 4000.
int TAfdrukScriptFile::LastPageNumber()
{
    if (!m_file) {
        return 0;
    }
    m_file->flush();
    const qint64 size = m_file->size();
    const qint64 start = size > 1000 ? size - 1000 : 0;
    QByteArray block;
    if (!ReadAt(start, kBlockSize, block)) {
        return 0;
    }
    QList<QByteArray> records = block.split('\n');
    // A block that starts inside a record holds only its tail first.
    const int first = start > 0 ? 1 : 0;
    for (int i = int(records.size()) - 1; i >= first; --i) {
        const QByteArray record = WithoutLineEnd(records[i]);
        if (record.isEmpty()) {
            continue;
        }
        const int page = RecordPage(record);
        if (page > 0) {
            return page;
        }
    }
    return 0;
}

// Estimates where page n begins, then moves block by block until one holds the change to page n or
// later. This needs page fields that rise through the file. A result of 0 or the file size means
// that no start was found, which ReadPage checks.
qint64 TAfdrukScriptFile::FindPageStart(int n)
{
    if (!m_file || m_lastPage <= 0 || n < 2) {
        return 0;
    }
    const qint64 size = m_fileSize;
    // Assumes pages of equal length and begins 512 bytes early: page 5 of 10 in 20000 bytes is
    // sought from 10000 - 512 = 9488.
    qint64 pos = std::max<qint64>(0, qint64(double(n) * double(size) / double(m_lastPage)) - 512);
    // Every step moves by a kilobyte; more steps than the file has kilobytes
    // means the guesses go back and forth, and a walk from the start decides.
    const qint64 maxSteps = size / kBlockSize + 8;
    for (qint64 step = 0; step < maxSteps; ++step) {
        QByteArray block;
        if (!ReadAt(pos, kSearchBlockSize, block)) {
            return size;
        }
        // Offsets of the records in the block that begin after an LF (or the
        // block's first byte at offset 0) with a page field to read.
        std::vector<qsizetype> starts;
        if (pos == 0) {
            starts.push_back(0);
        }
        for (qsizetype i = block.indexOf('\n'); i >= 0; i = block.indexOf('\n', i + 1)) {
            if (i + 1 < block.size()) {
                starts.push_back(i + 1);
            }
        }
        // No record begins in this block, as happens inside a very long one, so there is no page
        // to compare.
        if (starts.empty()) {
            pos += kBlockSize;
            if (pos >= size) {
                return size;
            }
            continue;
        }
        auto pageAt = [&block](qsizetype offset) {
            // Fewer than four bytes cannot hold the page field; 9999 marks such a start, and the
            // search for page n below passes over it.
            return block.size() - offset < 4 ? 9999 : RecordPage(block.mid(offset, 4));
        };
        const int firstPage = pageAt(starts.front());
        int lastPage = firstPage;
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
            if (block.size() - *it >= 4) {
                lastPage = pageAt(*it);
                break;
            }
        }
        // The first page must be below n: a block whose first record already has page n may lie in
        // the middle of that page, and then the search steps back.
        if (firstPage < n && n <= lastPage) {
            for (const qsizetype start : starts) {
                if (pageAt(start) >= n && pageAt(start) != 9999) {
                    return pos + start;
                }
            }
            return size;
        }
        if (firstPage >= n) {
            if (pos == 0) {
                return 0;
            }
            pos = std::max<qint64>(0, pos - kBlockSize);
        } else {
            pos += kBlockSize;
            if (pos >= size) {
                return size;
            }
        }
    }
    // Walk from the start.
    qint64 offset = 0;
    // carry holds the unfinished line at the end of a block and carryStart its place in the file,
    // so a record split over two blocks is tested whole and its own offset is returned.
    QByteArray carry;
    qint64 carryStart = 0;
    for (;;) {
        QByteArray block;
        if (!ReadAt(offset, kBlockSize, block)) {
            return size;
        }
        offset += block.size();
        carry += block;
        qsizetype lineStart = 0;
        for (qsizetype lf = carry.indexOf('\n'); lf >= 0; lf = carry.indexOf('\n', lineStart)) {
            if (RecordPage(carry.mid(lineStart, 4)) >= n) {
                return carryStart + lineStart;
            }
            lineStart = lf + 1;
        }
        carry = carry.mid(lineStart);
        carryStart += lineStart;
    }
}

// Collects the records from the start of page n up to the first one with a higher page number, or
// to the end of the file.
bool TAfdrukScriptFile::ReadPage(int n, QStringList &list)
{
    list.clear();
    if (!m_file || n < 1 || n > m_lastPage) {
        return false;
    }
    qint64 start = 0;
    if (n > 1) {
        // The index is the page number and 0 means not known yet. That is no valid start here,
        // because page 1 is handled without the table.
        if (qsizetype(m_pageStarts.size()) > n && m_pageStarts[std::size_t(n)] > 0) {
            start = m_pageStarts[std::size_t(n)];
        } else {
            start = FindPageStart(n);
            if (start <= 0 || start >= m_fileSize) {
                return false;
            }
            if (qsizetype(m_pageStarts.size()) <= n) {
                m_pageStarts.resize(std::size_t(n) + 1, 0);
            }
            m_pageStarts[std::size_t(n)] = start;
        }
    }
    int page = -1;
    qint64 offset = start;
    qint64 lineOffset = start;
    QByteArray carry;
    for (;;) {
        QByteArray block;
        const bool more = ReadAt(offset, kBlockSize, block);
        offset += block.size();
        carry += block;
        qsizetype lineStart = 0;
        for (;;) {
            qsizetype lf = carry.indexOf('\n', lineStart);
            if (lf < 0) {
                // While more blocks may come, a line without its LF stays in carry and is
                // completed by the next read.
                if (more) {
                    break;
                }
                lf = carry.size() - 1;  // the last record without a line end
                if (lf < lineStart) {
                    break;
                }
            }
            const QByteArray record = WithoutLineEnd(carry.mid(lineStart, lf + 1 - lineStart));
            const int recordPage = RecordPage(record);
            // The page comes from the first record rather than from n, since FindPageStart gives
            // the first record of page n or higher. A later record with a lower number stays in
            // the list.
            if (page < 0) {
                page = recordPage;
            }
            if (recordPage > page) {
                if (qsizetype(m_pageStarts.size()) <= n + 1) {
                    m_pageStarts.resize(std::size_t(n) + 2, 0);
                }
                // The start of the next page is known at this point; keeping it spares
                // FindPageStart when pages are read in order.
                m_pageStarts[std::size_t(n) + 1] = lineOffset;
                return true;
            }
            list.append(FromAnsi(record));
            lineOffset += lf + 1 - lineStart;
            lineStart = lf + 1;
        }
        carry = carry.mid(lineStart);
        if (!more) {
            break;
        }
    }
    return !list.isEmpty();
}

// The last PG among the first four records counts. A size under 0.1, also when there is no PG,
// becomes 8.0 wide or 12.0 high.
void TAfdrukScriptFile::PageSize(const QStringList &list, double &width, double &height)
{
    width = 0;
    height = 0;
    for (int i = 0; i < std::min<int>(4, int(list.size())); ++i) {
        if (list[i].mid(3, 2) == QLatin1String("PG")) {
            width = FieldAt(list[i], 6);
            height = FieldAt(list[i], 13);
        }
    }
    if (std::fabs(width) < 0.1) {
        width = 8.0;
    }
    if (std::fabs(height) < 0.1) {
        height = 12.0;
    }
}

// Finds the smallest downward step between successive texts: heights 1.000, 1.167 and 1.500 give
// steps of 0.167 and 0.333, so 0.167. Steps of 0.01 or less and upward steps are not counted, and
// without a usable step the result is 1/6.
double TAfdrukScriptFile::RowHeight(const QStringList &list)
{
    bool havePrevious = false;
    double previous = 0;
    double smallest = -1;
    for (const QString &record : list) {
        const QString kind = record.mid(3, 2);
        if (kind != QLatin1String("LT") && kind != QLatin1String("RT") && kind != QLatin1String("CT")) {
            continue;
        }
        const double y = FieldAt(record, 13);
        if (havePrevious && y - previous > 0.01) {
            const double step = y - previous;
            if (smallest < 0 || step < smallest) {
                smallest = step;
            }
        }
        previous = y;
        havePrevious = true;
    }
    return smallest > 0.01 ? smallest : 1.0 / 6.0;
}

// Sets where the next ExtractPages on the open file begins. With the file closed the mark becomes
// 0, as Open leaves the position at the start and Close does not touch the mark.
void TAfdrukScriptFile::MarkPosition()
{
    if (!m_file) {
        Open(QStringLiteral("R"));
        m_mark = m_file ? m_file->pos() : 0;
        Close(false);
        return;
    }
    m_file->flush();
    m_mark = m_file->pos();
}

// Returns the records from the mark to the end of the file, renumbered to begin at page 1. On a
// closed file Open first sets the mark to 0, so the whole file is taken. The list is a member that
// the next call refills, so a caller that needs it longer must copy it.
const QStringList &TAfdrukScriptFile::ExtractPages(bool moveMark)
{
    m_extracted.clear();
    const bool wasClosed = !m_file;
    if (wasClosed && !Open(QStringLiteral("R"))) {
        return m_extracted;
    }
    m_file->flush();
    const qint64 remembered = m_file->pos();
    qint64 offset = m_mark;
    QByteArray carry;
    for (;;) {
        QByteArray block;
        const bool more = ReadAt(offset, kBlockSize, block);
        offset += block.size();
        carry += block;
        qsizetype lineStart = 0;
        for (qsizetype lf = carry.indexOf('\n'); lf >= 0; lf = carry.indexOf('\n', lineStart)) {
            m_extracted.append(FromAnsi(WithoutLineEnd(carry.mid(lineStart, lf + 1 - lineStart))));
            lineStart = lf + 1;
        }
        carry = carry.mid(lineStart);
        if (!more) {
            break;
        }
    }
    if (!WithoutLineEnd(carry).isEmpty()) {
        m_extracted.append(FromAnsi(WithoutLineEnd(carry)));
    }
    if (!m_extracted.isEmpty()) {
        const int firstPage = RecordPage(m_extracted.front());
        if (firstPage > 1) {
            // A digit in the fourth place means the old form, with a page field of four
            // characters.
            const int width = StartsLikeNumber(m_extracted.front().mid(3, 1)) ? 4 : 3;
            for (QString &record : m_extracted) {
                // With a first page of 5, 4 is subtracted, so pages 5 and 6 become 1 and 2. A list
                // that starts at page 1 skips this loop and keeps its records uncut.
                const int page = RecordPage(record) - (firstPage - 1);
                record = QString::number(page).rightJustified(width, QLatin1Char(' ')) +
                         record.mid(width).left(kExtractTextLength);
            }
        }
    }
    // The position from before the reading becomes the mark, so the next call on the open file
    // begins with what is written after this one.
    if (moveMark) {
        m_mark = remembered;
    }
    m_file->seek(remembered);
    if (wasClosed) {
        const qint64 mark = m_mark;
        Close(false);
        m_mark = mark;
    }
    return m_extracted;
}

// ---- replay -------------------------------------------------------------------

void TAfdrukScriptFile::ReplayLine(const QString &line, TDrkrOutput &output)
{
    // Kinds not named below, PG among them, draw nothing.
    const QString kind = line.mid(3, 2);
    const double x = FieldAt(line, 6);
    const double y = FieldAt(line, 13);
    if (kind == QLatin1String("LT")) {
        output.TextOut(TrimRightSpaces(line.mid(19, kReplayTextLength)), 0, x, y);
    } else if (kind == QLatin1String("RT")) {
        output.TextOut(TrimLeftSpaces(line.mid(19, kReplayTextLength)), 1, x, y);
    } else if (kind == QLatin1String("CT")) {
        output.TextOut(line.mid(19, kReplayTextLength), 2, x, y);
    } else if (kind == QLatin1String("FG")) {
        output.SelectFont(-1, line.mid(5));
    } else if (kind == QLatin1String("LN") || kind == QLatin1String("SL")) {
        output.DrawLine(x, y, FieldAt(line, 20), FieldAt(line, 27), FieldAt(line, 34),
                        kind == QLatin1String("SL") ? 1 : 0, FieldAt(line, 41));
    } else if (kind == QLatin1String("RH")) {
        output.DrawBox(x, y, FieldAt(line, 20), FieldAt(line, 27), FieldAt(line, 34), FieldAt(line, 41));
    }
}

// The old form has four characters for the page and six for the kind, against three and two, so
// the later fields lie five columns further on: x at 11 instead of 6, the text at index 24 instead
// of 19.
void TAfdrukScriptFile::ReplayOldLine(const QString &line, TDrkrOutput &output)
{
    const QString kind = line.mid(4, 6);
    const double x = FieldAt(line, 11);
    const double y = FieldAt(line, 18);
    if (kind == QLatin1String("LTEKST")) {
        output.TextOut(TrimRightSpaces(line.mid(24, kReplayTextLength)), 0, x, y);
    } else if (kind == QLatin1String("RTEKST")) {
        output.TextOut(TrimLeftSpaces(line.mid(24, kReplayTextLength)), 1, x, y);
    } else if (kind == QLatin1String("FONTGG")) {
        output.SelectFont(-1, line.mid(10));
    } else if (kind == QLatin1String("LYN   ") || kind == QLatin1String("STPLYN")) {
        output.DrawLine(x, y, FieldAt(line, 25), FieldAt(line, 32), FieldAt(line, 39),
                        kind == QLatin1String("STPLYN") ? 1 : 0, FieldAt(line, 46));
    } else if (kind == QLatin1String("RECHTH")) {
        output.DrawBox(x, y, FieldAt(line, 25), FieldAt(line, 32), FieldAt(line, 39), FieldAt(line, 46));
    }
}

// ---- HTML -----------------------------------------------------------------------

bool TAfdrukScriptFile::ExportHtml(const QStringList &records, const QString &folder, const QString &fileName,
                                   const QString &title, const bool *abort)
{
    // QSaveFile replaces the target only on commit, so a failed export leaves an existing file as
    // it was.
    QSaveFile file(QDir(folder).filePath(fileName));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    bool failed = false;
    auto put = [&file, &failed](const QString &piece) {
        QByteArray bytes = ToAnsi(piece);
        bytes += "\r\n";
        if (file.write(bytes) != bytes.size()) {
            failed = true;
        }
    };

    double pageWidth = 0;
    double pageHeight = 0;
    PageSize(records, pageWidth, pageHeight);
    const int W = Round100(pageWidth);
    const int H = int(RoundToInteger(RowHeight(records) * 100.0));
    // A gap of about 80 percent of a row already counts as a row: a height of 0.167 gives H = 17
    // and H80 = 14.
    int H80 = int(RoundToInteger(H * 0.8));
    if (H80 == H) {
        --H80;
    }
    // With a limit of 0 an empty row would be added even when Y has reached y.
    H80 = std::max(H80, 1);
    // The assumed width of one character, used to estimate the room a text takes. The FG branch
    // sets it together with the font size.
    int C = 8;

    QString size = QStringLiteral("2");
    QString face = QStringLiteral("\"Arial\"");
    QString colour = QStringLiteral("#000000");
    auto buildOpen = [&]() -> QString { return QStringLiteral("<FONT SIZE=") + size + QStringLiteral(" FACE=") + face +
                                  QStringLiteral(" COLOR=") + colour + QStringLiteral(">"); };
    QString openTag = buildOpen();
    QString closeTag = QStringLiteral("</FONT>");
    // A left text waits in pending until the next positioned record shows how wide its cell may
    // be. These tags keep the font it was read under, since an FG record may come in between.
    QString pendingOpen = openTag;
    QString pendingClose = closeTag;
    QString pending;
    printing::TFontParts font;
    font.name = QStringLiteral("Arial");
    font.size = 10;

    // Each row becomes a table of its own, so that the cell widths of one row do not affect
    // another.
    const QString tableStart = QStringLiteral("<TABLE WIDTH=") + QString::number(W) +
                               QStringLiteral(" BORDER=0 CELLSPACING=0 CELLPADDING=0 >");
    const QString tableEnd = QStringLiteral("</TABLE>");
    const QString rowStart = QStringLiteral("<TR HEIGHT=") + QString::number(H) + QStringLiteral(" >");
    const QString rowEnd = QStringLiteral("</TR>");
    const QString emptyRow = rowStart + QStringLiteral("<TD WIDTH=16 >&nbsp;</TD>") + rowEnd;
    auto cell = [](int width, const QString &content) -> QString {
        return QStringLiteral("<TD WIDTH=") + QString::number(width) + QStringLiteral(">") + content +
               QStringLiteral("</TD>");
    };

    put(QStringLiteral("<HTML>"));
    put(QStringLiteral("<HEAD>"));
    // The charset named here has to agree with the bytes that ToAnsi produces in put.
    put(QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=windows-1252\">"));
    put(QStringLiteral("<TITLE>") + HtmlEscaped(title) + QStringLiteral("</TITLE>"));
    put(QStringLiteral("</HEAD>"));
    put(QStringLiteral("<BODY>"));
    put(tableStart);
    put(rowStart);

    // X is the right edge of the cells already put in the row and Y the height of that row, both
    // in hundredths.
    int X = 0;
    int Y = 0;
    int previousPage = records.isEmpty() ? 0 : int(RoundToInteger(TextToFloat(records.front().left(3))));

    // Fills the row up to the page width, either with the waiting text or with an empty cell.
    auto closeRow = [&] {
        if (!IsBlank(pending)) {
            put(cell(std::max(W - X, 1), pendingOpen + HtmlEscaped(pending) + pendingClose));
            pending.clear();
            pendingOpen = openTag;
            pendingClose = closeTag;
        } else if (X < W) {
            put(cell(W - X, QStringLiteral("&nbsp;")));
        }
    };

    for (const QString &record : records) {
        // Stopping only leaves the loop: the row and the document are still closed, and the file
        // is committed with the records so far.
        if (abort != nullptr && *abort) {
            break;
        }
        const int page = int(RoundToInteger(TextToFloat(record.left(3))));
        const QString kind = record.mid(3, 2);
        const bool isLine = kind == QLatin1String("LN") || kind == QLatin1String("SL");
        if (isLine && std::abs(Round100(FieldAt(record, 27)) - Round100(FieldAt(record, 13))) >
                          std::abs(Round100(FieldAt(record, 20)) - Round100(FieldAt(record, 6)))) {
            continue;  // vertical lines have no place in a row of cells
        }
        const bool positioned = kind == QLatin1String("LT") || kind == QLatin1String("RT") ||
                                kind == QLatin1String("CT") || isLine;
        if (positioned) {
            const int x = Round100(FieldAt(record, 6));
            const int y = Round100(FieldAt(record, 13));
            const QString text = record.mid(19, kExtractTextLength);
            // Heights that differ by at most one hundredth share a row, so small rounding
            // differences do not split it.
            if (std::abs(y - Y) > 1 || page > previousPage) {
                closeRow();
                put(rowEnd + tableEnd);
                Y = (2 < y - Y && y - Y < H) ? y : Y + H;
                if (y < Y - 1 || page > previousPage) {
                    put(tableStart);
                    put(emptyRow);
                    put(rowStart + QStringLiteral("<TD WIDTH=") + QString::number(W - 4) +
                        QStringLiteral(" ><hr SIZE=3 ></TD>") + rowEnd);
                    put(emptyRow);
                    put(tableEnd);
                } else if (y - Y >= H80) {
                    put(tableStart);
                    // With H = 17, a text at 151 after a row at 100 first moves Y to 117. The gaps
                    // of 34 and 17 each add an empty row, and Y ends at 151.
                    while (y - Y >= H80) {
                        put(emptyRow);
                        Y += H;
                    }
                    put(tableEnd);
                }
                Y = y;
                X = 0;
                put(tableStart);
                put(rowStart);
            }
            int d = x - X;
            if (!IsBlank(pending)) {
                // x is the right edge of an RT and the centre of a CT, so their estimated width
                // comes off the waiting text's cell. With X = 50, x = 400 and ten characters of 8,
                // the waiting text gets 350 - 80 = 270 and the RT cell the last 80.
                if (kind == QLatin1String("RT")) {
                    d -= int(RoundToInteger(text.size() * C));
                } else if (kind == QLatin1String("CT")) {
                    d -= int(RoundToInteger(text.size() * 0.5 * C));
                }
                d = std::max(d, 1);
                put(cell(d, pendingOpen + HtmlEscaped(pending) + pendingClose));
                pending.clear();
                pendingOpen = openTag;
                pendingClose = closeTag;
                X += d;
            } else if (d > 0 && kind != QLatin1String("RT") && kind != QLatin1String("CT")) {
                put(cell(d, QStringLiteral("&nbsp;")));
                X = x;
            }
            if (kind == QLatin1String("LT")) {
                pending = text;
            } else if (kind == QLatin1String("RT")) {
                put(QStringLiteral("<TD WIDTH=") + QString::number(std::max(x - X, 1)) + QStringLiteral(" ALIGN=RIGHT >") +
                    openTag + HtmlEscaped(text) + closeTag + QStringLiteral("</TD>"));
                X = x;
            } else if (kind == QLatin1String("CT")) {
                // Twice the distance puts the middle of the cell at x: from X = 100 to x = 300 the
                // cell is 400 wide and runs to 500.
                const int w = std::max(2 * (x - X), 1);
                put(QStringLiteral("<TD WIDTH=") + QString::number(w) + QStringLiteral(" ALIGN=CENTER >") + openTag +
                    HtmlEscaped(text) + closeTag + QStringLiteral("</TD>"));
                X += w;
            } else {
                const int w = Round100(FieldAt(record, 20)) - X;
                put(QStringLiteral("<TD WIDTH=") + QString::number(w) + QStringLiteral(" ><hr noshade></TD>"));
                X += w;
            }
            previousPage = page;
        } else if (kind == QLatin1String("FG")) {
            printing::TextToFont(record.mid(5), font);
            const double s = font.size;
            if (s < 10) {
                size = QStringLiteral("1"), C = 7;
            } else if (s < 12) {
                size = QStringLiteral("2"), C = 8;
            } else if (s < 14) {
                size = QStringLiteral("3"), C = 10;
            } else if (s < 18) {
                size = QStringLiteral("4"), C = 12;
            } else if (s < 24) {
                size = QStringLiteral("5"), C = 14;
            } else if (s < 36) {
                size = QStringLiteral("6"), C = 20;
            } else {
                size = QStringLiteral("7"), C = 30;
            }
            face = QLatin1Char('"') + HtmlEscaped(font.name) + QLatin1Char('"');
            colour = QStringLiteral("#000000");
            openTag = buildOpen();
            closeTag = QStringLiteral("</FONT>");
            if (font.bold) {
                openTag += QStringLiteral("<b>");
                // Closing tags are put in front of the earlier ones, so bold and italic close in
                // the reverse order of opening.
                closeTag = QStringLiteral("</b>") + closeTag;
            }
            if (font.italic) {
                openTag += QStringLiteral("<i>");
                closeTag = QStringLiteral("</i>") + closeTag;
            }
            // A text that still waits keeps its own font; the new one takes effect once it has
            // been put.
            if (pending.isEmpty()) {
                pendingOpen = openTag;
                pendingClose = closeTag;
            }
        }
    }
    // The last left text has no record after it to bring it out, so it is put here.
    closeRow();
    put(rowEnd + tableEnd);
    put(QStringLiteral("</BODY>"));
    put(QStringLiteral("</HTML>"));
    if (failed) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
