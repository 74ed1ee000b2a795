#pragma once

// Building DBFS.DBF from the default data dictionary's text files
// (dictionary/*.txt in the source tree, installed beside the programs).
// The text format is described in dictionary/README.md.
//
// The new table is written in a scratch folder beside the target and moved
// into place when complete, so a failed build never leaves half a
// dictionary, and an existing DBFS.DBF is only replaced by a whole new one.

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

// A line of the dictionary text that cannot be used; the message is Dutch
// and names the file and the line.
class EDictionaryText : public std::runtime_error {
public:
    explicit EDictionaryText(const QString &message);
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

// One DBFS record: the nine column values, not padded.
struct TDictionaryRecord {
    QString values[9];
    QString file;
    int line = 0;
};

// The column widths of DBFS. SRTVELDOFI holds a field's type letter and up
// to ten kind codes (characters 2 to 11).
inline constexpr int kDbfsWidths[9] = {8, 4, 10, 3, 40, 11, 42, 42, 20};

// The *.txt files of a dictionary folder, in name order.
QStringList DictionaryTextFiles(const QString &folder);
// Reads and checks the records of the files; EDictionaryText on a bad line.
std::vector<TDictionaryRecord> ReadDictionaryText(const QStringList &files);
// The records of `files` with every table that `overrideFiles` define taken
// from there instead: all records of such a table in `files` are dropped.
// Tests give a table a layout of their own on top of the default dictionary
// this way; both sets are checked as ReadDictionaryText checks them.
std::vector<TDictionaryRecord> ReadDictionaryText(const QStringList &files, const QStringList &overrideFiles);
// Builds the dictionary table at the path (".../DBFS.DBF") from the files;
// replaces an existing one. EDictionaryText for bad text, the engine's
// DbaseError when the table cannot be written.
void BuildDictionaryTable(const QStringList &files, const QString &dbfPath);
// The same from the files with the tables of `overrideFiles` in their place.
void BuildDictionaryTable(const QStringList &files, const QStringList &overrideFiles, const QString &dbfPath);

// Brings the dictionary table at the path (".../DBFS.DBF", nobody may have
// it open) to the widths of kDbfsWidths where one of its nine columns is
// narrower (SRTVELDOFI was 3 wide): the table is made anew beside it with
// every record, deleted ones too, and every other column, index and byte
// as they were, and then moved into its place; the old files come back when
// that fails. False when nothing was narrower (the file is not touched). The
// engine's DbaseError or EDictionaryText when it cannot be done; the table is
// then as it was.
bool WidenDictionaryTable(const QString &dbfPath);

class TDbfTb;

// Appends to an open dictionary table the records of every table that the
// records define and the dictionary does not (it holds no "A   " record of
// it), so that a table maker run afterwards creates those tables. A table the
// dictionary defines keeps its records: its layout is the installation's
// own, whatever the records say. Answers the names of the tables added, in
// the order of the records. The engine's DbaseError when a record cannot be
// written; the records appended before it stay.
QStringList AddMissingDictionaryTables(TDbfTb &dictionary, const std::vector<TDictionaryRecord> &records);
