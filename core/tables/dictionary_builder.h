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

// The column widths of DBFS.
inline constexpr int kDbfsWidths[9] = {8, 4, 10, 3, 40, 3, 42, 42, 20};

// The *.txt files of a dictionary folder, in name order.
QStringList DictionaryTextFiles(const QString &folder);
// Reads and checks the records of the files; EDictionaryText on a bad line.
std::vector<TDictionaryRecord> ReadDictionaryText(const QStringList &files);
// Builds the dictionary table at the path (".../DBFS.DBF") from the files;
// replaces an existing one. EDictionaryText for bad text, the engine's
// DbaseError when the table cannot be written.
void BuildDictionaryTable(const QStringList &files, const QString &dbfPath);
