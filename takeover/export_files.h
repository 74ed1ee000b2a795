#pragma once

// The text files that the other package's exporter writes, and their read
// sets in memory.
//
// Every file is plain Windows-1252 text, one record a line (CR LF), a title
// line first that is skipped, values separated by commas and optionally
// enclosed in double quotes (a doubled quote inside stands for one). Columns
// are known by position only; TExportFileLayout gives each file's columns by
// name, with the width a text keeps (a longer text is cut) or 0 for a whole
// number.
//
// Most files are stored "append or update" on their key columns: a later
// line with the same key replaces the earlier record (two naw.txt lines with
// one naw_nr leave the second). Four files (kopr.txt, tpty.txt, trns.txt and
// 11005.PSM) are read by readers of our own that append every line; those
// are in order_assist_module.h, as they need the run's abort flag and busy
// display.
//
// A read set is searched by key through hash indexes built on first use and
// walked in its listed order; nothing here walks a set to find a record, so
// a run over a large export stays linear.
//
// Errors: LoadExportLines throws ETakeOverError for a file that cannot be
// read. A number item that is no number is stored as 0. Window thread only.

#include <QHash>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

// An error that ends a take-over run; Message() is the Dutch text.
class ETakeOverError : public std::runtime_error {
public:
    explicit ETakeOverError(const QString &message);
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

struct TExportColumn {
    QString name;
    int width = 0; // characters kept; 0: a whole number
    bool taken = true; // tpty.txt: only the marked columns are kept
    bool IsNumber() const { return width == 0; }
};

struct TExportFileLayout {
    QString fileName; // as the exporter writes it ("kopr.txt")
    QString statusText; // the status title or busy text while reading
    bool ownReader = false;
    QStringList keyColumns; // append-or-update key (own readers: none)
    QStringList orderColumns; // the read-set order; empty: file order
    std::vector<TExportColumn> columns;
};

// All 32 layouts in the order the runs read them.
const std::vector<TExportFileLayout> &ExportFileLayouts();
// The layout of a file name (compared without regard to case); throws
// ETakeOverError for a name that has none.
const TExportFileLayout &ExportFileLayout(const QString &fileName);

// One line split into its items. Items are separated by commas; an item that
// begins with a double quote (spaces before it passed over) runs to its
// closing quote, a doubled quote standing for one, and what follows the
// closing quote up to the next comma is dropped. An unquoted item is taken as
// it stands, spaces included: the earlier reader ended an unquoted item at a
// space, which shifted every later column of the line. Two commas in a row
// give an empty item, a comma at the end a last empty item.
QStringList SplitCommaText(const QString &line);

// The lines of an export file from Windows-1252, line 1 (the titles) left
// out, as is an empty last line. Throws ETakeOverError when the file cannot
// be read.
QStringList LoadExportLines(const QString &path);

// A Priva decimal text (point as separator) as a number, whatever the
// locale; an empty text gives 0. Throws ETakeOverError for a text that is no
// number. Nothing global is changed.
double DecimalFromField(const QString &text);
// As DecimalFromField, but 0 for a text that is no number.
double DecimalOrZero(const QString &text);
// A whole-number item: its value, 0 when it is no number or lies outside
// the 32-bit range.
qint64 WholeNumberItem(const QString &text);

class TReadSet {
public:
    explicit TReadSet(const TExportFileLayout &layout);

    const TExportFileLayout &Layout() const { return *m_layout; }
    int Count() const { return int(m_rows.size()); }
    void Clear();

    // The column's position (0-based), -1 when the file has none.
    int Column(const QString &name) const;
    // Values by row (0-based, file order) and column name. A name the file
    // does not have throws ETakeOverError: that is a fault of the caller.
    QString Text(int row, const QString &name) const;
    qint64 Number(int row, const QString &name) const;
    // DecimalFromField of the text (the "_calc" fields).
    double Decimal(int row, const QString &name) const;

    // Items of one line in column order (missing items empty, surplus ones
    // dropped), converted by kind and cut to width. Store: append-or-update on
    // the key columns; Append: always a new record.
    void Store(const QStringList &items);
    void Append(const QStringList &items);

    // The rows in read-set order (file order where the layout lists none);
    // whole-number columns compare as numbers.
    const std::vector<int> &Ordered() const;
    // The rows whose column holds the value, in read-set order within file
    // order; through a hash index on that column.
    const std::vector<int> &RowsWhere(const QString &column, const QString &value) const;
    const std::vector<int> &RowsWhere(const QString &column, qint64 value) const;
    // The first such row, -1 when there is none.
    int FindFirst(const QString &column, const QString &value) const;

private:
    QStringList Converted(const QStringList &items) const;
    QString KeyOf(const QStringList &row) const;
    int ColumnOrThrow(const QString &name) const;

    const TExportFileLayout *m_layout;
    std::vector<QStringList> m_rows;
    std::vector<int> m_keyColumns;
    QHash<QString, int> m_keyIndex;
    mutable std::vector<int> m_ordered;
    mutable bool m_orderedValid = false;
    mutable QHash<int, QHash<QString, std::vector<int>>> m_columnIndexes;
};
