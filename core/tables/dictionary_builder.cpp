/*
 * Turns the dictionary's text files into the DBFS table and keeps an existing DBFS table up to
 * date. ReadDictionaryText checks every line and gives records in file order; WriteDictionaryTable
 * puts them in a new table in a work folder, and SwapInDictionary moves that over the old one when
 * it is complete and closed. WidenDictionaryTable takes the same route with the records of the old
 * table. AddMissingDictionaryTables instead appends to a dictionary that is already open. Mistakes
 * in the text are reported as EDictionaryText, with a Dutch message for the user.
 */
#include "core/tables/dictionary_builder.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_swap.h"
#include "platform/dbase/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>

using plonix::dbase::DbfTable;

namespace {

// The order is that of the columns in a text line, of TDictionaryRecord's values and of
// kDbfsWidths; one index from 0 to 8 serves them all.
const char *const kDbfsNames[9] = {"BESTNAAM", "SRTREC",     "DIVNAAM", "VELDLENGTE", "OMSCHRYVIN",
                                   "SRTVELDOFI", "WVLDMUTBLK", "DELBLK",  "KOLOMSCHR"};

[[noreturn]] void DictionaryBuilderFail(const QString &file, int line, const QString &reason) {
    throw EDictionaryText(QStringLiteral("Fout in het woordenboek %1, regel %2: %3")
                              .arg(QFileInfo(file).fileName())
                              .arg(line)
                              .arg(reason));
}

// Accepts the letter with exactly three digits, such as "F001". The kind must be padded to four
// characters beforehand, so "F1", which becomes "F1  ", is refused.
bool IsRecordKind(const QString &kind, QChar letter) {
    if (kind.size() != 4 || kind[0] != letter) {
        return false;
    }
    for (int i = 1; i < 4; ++i) {
        if (!kind[i].isDigit()) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The message is kept twice: as a standard string for what(), and as a QString for showing it
// without converting back.
EDictionaryText::EDictionaryText(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message) { }

// Sorted by name, because the order of the files matters: a table's "A   " record must be read
// before its fields and indexes, even when they are in different files.
QStringList DictionaryTextFiles(const QString &folder) {
    QDir dir(folder);
    QStringList files;
    const QStringList names = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        files.append(dir.filePath(name));
    }
    return files;
}

// The bookkeeping runs over all files together, so a table may be spread over several of them and
// a duplicate is found across files. The first mistake throws, and no records are returned then.
std::vector<TDictionaryRecord> ReadDictionaryText(const QStringList &files) {
    std::vector<TDictionaryRecord> records;
    std::map<QString, QString> seen;          // key -> where it was defined
    QSet<QString> tables;                     // tables with an "A   " record
    std::map<QString, int> lastField;         // last field number per table
    for (const QString &file : files) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            throw EDictionaryText(QStringLiteral("Het woordenboek %1 kan niet worden gelezen").arg(file));
        }
        const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const int lineNumber = i + 1;
            QString line = lines[i];
            if (line.endsWith(QLatin1Char('\r'))) {
                line.chop(1);
            }
            if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#'))) {
                continue;
            }
            // Columns at the end may be left out and stay empty. Nothing escapes a "|", so a value
            // cannot contain one.
            const QStringList parts = line.split(QLatin1Char('|'));
            if (parts.size() < 2 || parts.size() > 9) {
                DictionaryBuilderFail(file, lineNumber, QStringLiteral("een regel heeft 2 tot 9 kolommen, gescheiden door |"));
            }
            TDictionaryRecord record;
            record.file = file;
            record.line = lineNumber;
            for (int c = 0; c < parts.size(); ++c) {
                record.values[c] = parts[c].trimmed();
                // Too long a value is refused, not cut off; a shortened name or expression would
                // point to something else.
                if (record.values[c].size() > kDbfsWidths[c]) {
                    DictionaryBuilderFail(file, lineNumber, QStringLiteral("%1 is langer dan %2 tekens")
                                                                .arg(QString::fromLatin1(kDbfsNames[c]))
                                                                .arg(kDbfsWidths[c]));
                }
            }
            // A reference, like kind below: the upper-case and padded forms go into the record
            // itself, and the later comparisons by name depend on that.
            QString &name = record.values[0];
            name = name.toUpper();
            QString &kind = record.values[1];
            kind = PadRight(kind.toUpper(), 4, QLatin1Char(' '));
            if (name.isEmpty()) {
                DictionaryBuilderFail(file, lineNumber, QStringLiteral("BESTNAAM is leeg"));
            }
            if (kind == QLatin1String("A   ")) {
                tables.insert(name);
            } else if (IsRecordKind(kind, QLatin1Char('F'))) {
                if (!tables.contains(name)) {
                    DictionaryBuilderFail(file, lineNumber, QStringLiteral("veld van een bestand zonder A-record"));
                }
                const int number = kind.mid(1).toInt();
                // A table not seen before has 0 here, so its first field must be F001. F003 right
                // after F001 fails with "3 na 1". Readers count field records to number the
                // fields, and a gap would shift every field after it.
                if (number != lastField[name] + 1) {
                    DictionaryBuilderFail(file, lineNumber, QStringLiteral("veldnummers lopen niet door (%1 na %2)")
                                                                .arg(number)
                                                                .arg(lastField[name]));
                }
                lastField[name] = number;
                if (record.values[2].isEmpty()) {
                    DictionaryBuilderFail(file, lineNumber, QStringLiteral("veld zonder naam"));
                }
                // Numeric fields may do without a width, since the tables made from the dictionary
                // give them a fixed length.
                if (TextToFloat(record.values[3]) <= 0 && !record.values[5].startsWith(QLatin1Char('N'))) {
                    DictionaryBuilderFail(file, lineNumber, QStringLiteral("veld zonder lengte"));
                }
            } else if (IsRecordKind(kind, QLatin1Char('I'))) {
                if (!tables.contains(name)) {
                    DictionaryBuilderFail(file, lineNumber, QStringLiteral("index van een bestand zonder A-record"));
                }
                if (record.values[4].isEmpty()) {
                    DictionaryBuilderFail(file, lineNumber, QStringLiteral("index zonder uitdrukking"));
                }
            } else {
                DictionaryBuilderFail(file, lineNumber, QStringLiteral("onbekende SRTREC \"%1\"").arg(kind.trimmed()));
            }
            // The same name and kind that the dictionary's index is built on. For fields the
            // numbering check above already stops a repeat; this one catches a second "A   " or
            // index record.
            const QString key = PadRight(name, 8, QLatin1Char(' ')) + kind;
            const QString where = QStringLiteral("%1:%2").arg(QFileInfo(file).fileName()).arg(lineNumber);
            if (const auto it = seen.find(key); it != seen.end()) {
                DictionaryBuilderFail(file, lineNumber, QStringLiteral("%1 %2 staat ook in %3").arg(name, kind.trimmed(), it->second));
            }
            seen.emplace(key, where);
            if (!record.values[3].isEmpty()) {
                // Right-aligned in three positions, so "30" is stored as " 30".
                record.values[3] = PadLeft(record.values[3], 3, QLatin1Char(' '));
            }
            records.push_back(std::move(record));
        }
    }
    return records;
}

// An override replaces a table as a whole and is not merged per record. If the files give KLANT
// five fields and the override gives it two, two remain. The override files are checked on their
// own, so they must bring the "A   " record of each table they describe.
std::vector<TDictionaryRecord> ReadDictionaryText(const QStringList &files, const QStringList &overrideFiles) {
    std::vector<TDictionaryRecord> overrides = ReadDictionaryText(overrideFiles);
    QSet<QString> replaced;
    for (const TDictionaryRecord &record : overrides) {
        replaced.insert(record.values[0]);
    }
    std::vector<TDictionaryRecord> records;
    for (TDictionaryRecord &record : ReadDictionaryText(files)) {
        // With every overridden table left out here, the two sets have no table in common, and
        // joining them cannot create duplicates.
        if (!replaced.contains(record.values[0])) {
            records.push_back(std::move(record));
        }
    }
    for (TDictionaryRecord &record : overrides) {
        records.push_back(std::move(record));
    }
    return records;
}

namespace {

// The finished table in the place of the dictionary: the old one whole under
// its name until the new one, whole, takes it, and a program killed between
// the two leaves what the next open puts back (core/tables/table_swap.h).
void SwapInDictionary(const QString &path, const QString &workDbf) {
    // Both tables must be closed by now. Engine errors become the exception type that callers of
    // the builder expect for a message.
    try {
        SwapInTable(path, workDbf);
    } catch (const plonix::dbase::DbaseError &) {
        throw EDictionaryText(QStringLiteral("Het woordenboek %1 kan niet worden geschreven").arg(path));
    }
}

// The dictionary at dbfPath is not touched until the last step; an exception before that leaves it
// as it was, and the work folder is removed when scratch goes out of scope.
void WriteDictionaryTable(const std::vector<TDictionaryRecord> &records, const QString &dbfPath) {
    const QFileInfo target(dbfPath);
    QDir().mkpath(target.absolutePath());
    // Made beside the target, not in the system's temporary folder, which may be on another file
    // system where a plain rename cannot reach the target.
    QTemporaryDir scratch(target.absolutePath() + QStringLiteral("/.dbfs-XXXXXX"));
    if (!scratch.isValid()) {
        throw EDictionaryText(
            QStringLiteral("Geen werkmap voor het woordenboek in %1").arg(target.absolutePath()));
    }
    const QString scratchDbf = scratch.filePath(target.fileName());

    plonix::dbase::TableDefinition definition;
    for (int c = 0; c < 9; ++c) {
        definition.fields.push_back({QString::fromLatin1(kDbfsNames[c]), 'C', kDbfsWidths[c], 0});
    }
    // The readers seek on name plus record kind through the first index, so this one has to exist
    // and come first.
    definition.indexes.push_back({QStringLiteral("DBFS1"), QStringLiteral("BESTNAAM+SRTREC"), QString(), false, false});
    DbfTable::Create(scratchDbf, definition);
    {
        std::unique_ptr<DbfTable> table = DbfTable::Open(scratchDbf, plonix::dbase::OpenMode::Exclusive);
        for (const TDictionaryRecord &record : records) {
            table->Append();
            for (int c = 0; c < 9; ++c) {
                table->SetString(c, record.values[c]);
            }
            table->Post();
        }
        table->Flush();
    }
    SwapInDictionary(target.absoluteFilePath(), scratchDbf);
}

}  // namespace

// Gives true when the table was rewritten and false when its columns were wide enough already; in
// that case only the recovery of an earlier swap can have changed anything on disk.
bool WidenDictionaryTable(const QString &dbfPath) {
    const QFileInfo target(dbfPath);
    const QString path = target.absoluteFilePath();
    // What a widening that was stopped during its swap left.
    if (!RecoverInterruptedTableSwap(target.absolutePath(), target.completeBaseName())) {
        throw EDictionaryText(QStringLiteral("Het woordenboek %1 kan niet worden hersteld").arg(path));
    }
    plonix::dbase::TableDefinition definition;
    std::vector<int> widths;
    {
        std::unique_ptr<DbfTable> old = DbfTable::Open(path, plonix::dbase::OpenMode::Exclusive);
        bool narrower = false;
        for (int f = 0; f < old->FieldCount(); ++f) {
            const plonix::dbase::FieldInfo &info = old->Field(f);
            // A memo field holds only a reference into a separate memo file. The raw copy below
            // would take over the reference without the text, so such a table is refused before
            // anything is written.
            if (info.type == 'M' || info.type == 'B') {
                throw EDictionaryText(QStringLiteral("Het woordenboek %1 heeft een memoveld (%2) en wordt niet "
                                                     "omgezet")
                                          .arg(path, info.name));
            }
            plonix::dbase::FieldDefinition field{info.name, info.type, info.length, info.decimals};
            // Columns are matched by position. Only character columns that are too narrow grow;
            // wider ones, other types and extra columns after the ninth keep their size.
            if (f < 9 && info.type == 'C' && info.length < kDbfsWidths[f]) {
                field.length = kDbfsWidths[f];
                narrower = true;
            }
            definition.fields.push_back(field);
            widths.push_back(field.length);
        }
        if (!narrower) {
            return false;
        }
        // The indexes and the language driver are taken over from the old table, so the copied
        // bytes keep their meaning and the readers find the same index order.
        for (int tag = 0; tag < old->IndexCount(); ++tag) {
            definition.indexes.push_back(old->Index(tag));
        }
        definition.languageDriver = old->LanguageDriver();
    }

    QTemporaryDir scratch(target.absolutePath() + QStringLiteral("/.dbfs-XXXXXX"));
    if (!scratch.isValid()) {
        throw EDictionaryText(QStringLiteral("Geen werkmap voor het woordenboek in %1").arg(target.absolutePath()));
    }
    const QString scratchDbf = scratch.filePath(target.fileName());
    DbfTable::Create(scratchDbf, definition);
    {
        std::unique_ptr<DbfTable> old = DbfTable::Open(path, plonix::dbase::OpenMode::Exclusive);
        std::unique_ptr<DbfTable> table = DbfTable::Open(scratchDbf, plonix::dbase::OpenMode::Exclusive);
        // No index and deleted records shown: the copy then visits every record in the order of
        // the file, and the deleted ones are not lost.
        old->SelectIndex(-1);
        old->SetShowDeleted(true);
        for (old->First(); !old->Eof(); old->Next()) {
            table->Append();
            for (int f = 0; f < old->FieldCount(); ++f) {
                // Raw bytes avoid a conversion of the text to and from Unicode. A column going
                // from 8 to 10 positions gets two blanks behind it; columns that did not grow pass
                // unchanged.
                QByteArray bytes = old->RawField(f);
                // A wider character column: the same text, blanks behind it.
                if (bytes.size() < widths[std::size_t(f)]) {
                    bytes.append(QByteArray(widths[std::size_t(f)] - bytes.size(), ' '));
                }
                table->SetRawField(f, bytes);
            }
            // The mark is set on the new record only after Post has stored it.
            const bool deleted = old->IsDeleted();
            table->Post();
            if (deleted) {
                table->Delete();
            }
        }
        // The last check before the old table is replaced; throwing here leaves the old one in
        // use.
        if (table->RecordCount() != old->RecordCount()) {
            throw EDictionaryText(QStringLiteral("Het woordenboek %1 kon niet volledig worden omgezet").arg(path));
        }
        table->Flush();
    }

    SwapInDictionary(path, scratchDbf);
    return true;
}

// All text is read and checked before the first file is made, so a mistake in it leaves the
// existing dictionary alone.
void BuildDictionaryTable(const QStringList &files, const QString &dbfPath) {
    WriteDictionaryTable(ReadDictionaryText(files), dbfPath);
}

void BuildDictionaryTable(const QStringList &files, const QStringList &overrideFiles, const QString &dbfPath) {
    WriteDictionaryTable(ReadDictionaryText(files, overrideFiles), dbfPath);
}

// Adds whole tables only: a table that has an "A   " record already is left as it is, even if the
// text gives it more fields. The records must have upper-case names, as ReadDictionaryText makes
// them. Returns the added names, each once.
QStringList AddMissingDictionaryTables(TDbfTb &dictionary, const std::vector<TDictionaryRecord> &records) {
    QSet<QString> defined;
    // Without an index the walk follows the file itself. The earlier index number is kept and
    // restored at the end, but the cursor does not return to its old record.
    const int previousIndex = dictionary.SetIndexNr(0);
    for (dictionary.First(); !dictionary.Eof(); dictionary.Next()) {
        if (dictionary.GetFieldPadded(2) == QLatin1String("A   ")) {
            defined.insert(dictionary.GetFieldText(1).trimmed().toUpper());
        }
    }
    QStringList added;
    for (const TDictionaryRecord &record : records) {
        const QString &name = record.values[0];
        if (defined.contains(name)) {
            continue;
        }
        // The name goes into added and not into defined; otherwise the table's field and index
        // records, which follow its first one, would be skipped above.
        if (!added.contains(name)) {
            added.append(name);
        }
        dictionary.Append();
        for (int c = 0; c < 9; ++c) {
            // This table class numbers fields from 1, while the values count from 0.
            dictionary.SetFieldText(c + 1, record.values[c]);
        }
        dictionary.Post();
    }
    dictionary.SetIndexNr(previousIndex);
    return added;
}
