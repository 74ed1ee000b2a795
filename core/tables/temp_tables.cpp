/*
 * Builds scratch tables under a reserved temporary name and removes their files when the object
 * goes. The constructors take a name through TemporaryTableFiles, describe fields and indexes in a
 * TableDefinition and create the .DBF; selection and sort tables are then opened as well, while a
 * plain TTempTb is left closed. Failures come back through ok rather than as exceptions, and the
 * makers at the end turn a false ok into an empty pointer. The selection table takes its key from
 * the data dictionary, which must be open, and treats a record with a blank key as free.
 */
#include "core/tables/temp_tables.h"

#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "platform/dbase/table.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <vector>

using plonix::dbase::DbfTable;
using plonix::dbase::FieldDefinition;
using plonix::dbase::IndexDefinition;
using plonix::dbase::TableDefinition;

namespace {

// Numbers are stored as text, so the fixed width makes them sort by value up to 99999999.
constexpr int kSequenceWidth = 8;
// Key arrays hold nine elements: the count and at most eight parts.
constexpr int kMaxSelectionKeyParts = 8;
const QString kSelectionFieldPrefix = QStringLiteral("SLTLVLD");
const QString kSequenceField = QStringLiteral("SLVLGNR");

void RemoveIfExists(const QString &path) {
    if (!path.isEmpty() && QFile::exists(path)) {
        QFile::remove(path);
    }
}

// 7 gives "0007"; a number of more than four digits keeps them all.
QString FourDigits(int number) { return QString::number(number).rightJustified(4, QLatin1Char('0')); }

}  // namespace

// ---- files ----

void DeleteTableFiles(const QString &tempFile, const QString &tablePath) {
    // Without this test a blank path would name bare .DBF, .MDX and .DBT files in the working
    // directory.
    if (IsBlank(tablePath)) {
        return;
    }
    for (const char *extension : {".DBF", ".MDX", ".DBT"}) {
        RemoveIfExists(tablePath + QLatin1String(extension));
    }
    // The placeholder goes last, so the name stays taken until the table's own files are gone.
    RemoveIfExists(tempFile);
}

// As a member of the table classes this runs after their destructor bodies, so the table has been
// closed before its files are removed.
TemporaryTableFiles::~TemporaryTableFiles() { DeleteTableFiles(m_tempFile, m_tablePath); }

bool TemporaryTableFiles::Make(const QString &prefix) {
    if (!MakeTempFileName(prefix, m_folder, m_baseName, m_tempFile)) {
        return false;
    }
    // Set only after success; after a failed Make the path is still blank and the destructor
    // removes nothing.
    m_tablePath = m_folder + m_baseName;
    return true;
}

// ---- selection tables ----

TRcSlTb::TRcSlTb(QObject *owner, bool &ok, int sourceTableId) : TDbfTb(owner) {
    ok = false;
    // An exception from Build ends here as ok false, so the caller still gets an object to free,
    // and freeing it removes what was made so far.
    try {
        ok = Build(sourceTableId);
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        try {
            Close();
        } catch (...) {
        }
        table_messages::ShowMessageWindow(QStringLiteral("Selektie-HulpBestand Niet Geopend !"), 10);
    }
}

TRcSlTb::~TRcSlTb() {
    // An exception that left a destructor would end the program.
    try {
        Close();
    } catch (...) {
        // The files go with m_files all the same.
    }
}

// Works in a fixed order: reserve the name, read the source's fields and first index from the
// dictionary, translate the index expression to field numbers, create the table, open it. Each
// false return leaves the clearing up to the constructor and m_files.
bool TRcSlTb::Build(int sourceTableId) {
    m_workList.Clear();
    // Item 0 is a filler, so that item k belongs to field k; names and widths below start with one
    // for the same reason.
    m_workList.Add(QString());
    if (!m_files.Make(QStringLiteral("RSL"))) {
        return false;
    }
    SetDatabaseName(m_files.Folder());
    SetTableName(m_files.TableFile());
    if (!TheDictionaryTable || !TheDictionaryTable->Active()) {
        return false;
    }

    // The source's field names and widths, item N for field N.
    const QString sourceName = TrimRightSpaces(TableNameOf(sourceTableId));
    const QString padded = PaddedDictionaryName(sourceName);
    TStrList names;
    names.Add(QString());
    std::vector<int> widths{0};
    // The result of this seek is not needed: the loop tests the table name and the record kind
    // itself, and a source without F records leaves only the fillers.
    SeekDictionary(sourceName, QStringLiteral("F   "));
    while (!TheDictionaryTable->Eof() &&
           TheDictionaryTable->GetFieldPadded(kDbfsBestNaam).compare(padded, Qt::CaseInsensitive) == 0 &&
           TheDictionaryTable->GetFieldText(kDbfsSrtRec).startsWith(QLatin1Char('F'))) {
        names.Add(TrimRightSpaces(TheDictionaryTable->GetFieldText(kDbfsDivNaam)).trimmed());
        widths.push_back(int(RoundToInteger(TextToFloat(TheDictionaryTable->GetFieldText(kDbfsVeldLengte)))));
        TheDictionaryTable->Next();
    }
    if (!SeekDictionary(sourceName, QStringLiteral("I001"))) {
        return false;
    }
    const QString expression = TheDictionaryTable->GetFieldText(kDbfsOmschryvin).trimmed();
    // The filler at 0 does not count.
    const int sourceFieldCount = int(widths.size()) - 1;

    ExpressionToKeyFields(names, sourceFieldCount, expression, m_sourceKey);
    const int n = KeyPartCount(m_sourceKey);
    // A key that names no field, or more than the key arrays hold, cannot
    // tell selected records apart.
    if (n == 0 || n > kMaxSelectionKeyParts) {
        return false;
    }

    // Example: a source key on field 3 (width 6) and then field 1 (width 4) gives the fields
    // SLTLVLD3 of 6, SLTLVLD1 of 4 and SLVLGNR of 8. SLTL1 is then on SLTLVLD3+SLTLVLD1 and SLTL2
    // on SLVLGNR+SLTLVLD3+SLTLVLD1.
    TableDefinition definition;
    QStringList keyNames;
    for (int k = 1; k <= n; ++k) {
        const int sourceField = m_sourceKey[std::size_t(k)];
        // Keeps the lookup in widths below within its range.
        if (sourceField < 1 || sourceField > sourceFieldCount) {
            return false;
        }
        FieldDefinition field;
        field.name = kSelectionFieldPrefix + QString::number(sourceField);
        field.type = 'C';
        field.length = widths[std::size_t(sourceField)];
        definition.fields.push_back(field);
        keyNames.append(field.name);
    }
    definition.fields.push_back(FieldDefinition{kSequenceField, 'C', kSequenceWidth, 0});
    const QString keyExpression = keyNames.join(QLatin1Char('+'));
    IndexDefinition first;
    first.name = QStringLiteral("SLTL1");
    first.expression = keyExpression;
    IndexDefinition second;
    second.name = QStringLiteral("SLTL2");
    second.expression = kSequenceField + QLatin1Char('+') + keyExpression;
    definition.indexes = {first, second};

    SetExclusive(true);
    DbfTable::Create(m_files.TablePath() + QStringLiteral(".DBF"), definition, true);

    // Element 0 of a key array is its count. With two key fields m_ownKey becomes (2; 1, 2) and
    // m_orderKey (3; 3, 1, 2), as the sequence number is the last field of the record but the
    // first part of SLTL2.
    m_ownKey.assign(1, std::uint16_t(n));
    m_orderKey.assign(1, std::uint16_t(n + 1));
    m_orderKey.push_back(std::uint16_t(n + 1));
    for (int k = 1; k <= n; ++k) {
        m_ownKey.push_back(std::uint16_t(k));
        m_orderKey.push_back(std::uint16_t(k));
    }
    m_fieldCount = n + 1;

    SetIndexName(first.name);
    if (!TryOpen()) {
        return false;
    }
    RebuildKeyMap();
    return true;
}

bool TRcSlTb::CurrentIsSelected() const {
    if (!Active() || Eof()) {
        return false;
    }
    TSltlArr values;
    // The values are dropped; only whether the key holds something counts.
    return ReadKeyValues(m_ownKey, values);
}

bool TRcSlTb::FindSelection(std::span<const QString> keyValues) {
    TIndexScope scope(*this, 1);
    return FindKeyFields(keyValues, m_ownKey);
}

bool TRcSlTb::ToggleSelection(std::span<const QString> keyValues) {
    const int n = KeyPartCount(m_ownKey);
    // The whole key always: a shorter search would find, and deselect,
    // another key that begins the same way.
    TSltlArr values;
    for (int k = 0; k < n; ++k) {
        // The values count from 0 and the key arrays from 1. Values beyond the n key parts are
        // ignored.
        values[std::size_t(k)] = std::size_t(k) < keyValues.size() ? keyValues[std::size_t(k)] : QString();
    }
    TIndexScope scope(*this, 1);
    if (FindKeyFields(std::span<const QString>(values).first(std::size_t(n)), m_ownKey)) {
        BlankRecord();
        return false;
    }
    for (int k = 1; k <= n; ++k) {
        m_workList.Put(k, values[std::size_t(k - 1)]);
    }
    // Deselecting does not lower the counter. Select A and B, deselect A and select it again: A
    // now has number 3 and comes after B.
    ++m_sequenceCounter;
    // Padded on the left because the index compares text: "       9" sorts before "      10",
    // while a bare "9" would come after "10".
    m_workList.Put(n + 1, PadLeft(QString::number(m_sequenceCounter), kSequenceWidth, QLatin1Char(' ')));
    WriteListToFreeRecord(m_workList, n + 1, m_ownKey);
    return true;
}

bool TRcSlTb::ToggleCurrentRecord(const TDbfTb &sourceTable) {
    const int n = KeyPartCount(m_sourceKey);
    TSltlArr values;
    for (int k = 1; k <= n; ++k) {
        // The source's own field numbers are used here. With m_sourceKey (2; 3, 1), values[0]
        // comes from source field 3 and values[1] from field 1, which is the order of this table's
        // fields 1 and 2. Upper case makes keys that differ only in case one selection.
        values[std::size_t(k - 1)] = sourceTable.GetFieldPadded(m_sourceKey[std::size_t(k)]).toUpper();
    }
    return ToggleSelection(std::span<const QString>(values).first(std::size_t(n)));
}

bool TRcSlTb::FirstSelection(std::span<QString> keyValues) {
    if (!Active()) {
        return false;
    }
    // m_ownKey describes the parts of SLTL1 only. SLTL2 begins with the sequence number, so there
    // the first used record is looked for by the index itself, which gives the earliest selection
    // still standing.
    if (IndexName().compare(QStringLiteral("SLTL1"), Qt::CaseInsensitive) != 0) {
        GoToFirstUsedOfIndex();
    } else {
        GoToFirstUsed(m_ownKey);
    }
    if (Eof()) {
        // Leaves no values of an earlier call with the caller. A table that is not active returns
        // above without touching them.
        ClearKeyValues(keyValues, m_ownKey);
        return false;
    }
    return ReadKeyValues(m_ownKey, keyValues);
}

int TRcSlTb::SelectionCount() {
    if (!Active()) {
        return 0;
    }
    TIndexScope scope(*this, 1);
    GoToFirstUsed(m_ownKey);
    // Blank keys sort first, so the selected records are the rest of the
    // index from here.
    int count = 0;
    while (CurrentIsSelected()) {
        ++count;
        Next();
    }
    return count;
}

void ClearSelection(TRcSlTb *selection) {
    if (selection == nullptr || !selection->Active()) {
        return;
    }
    selection->SetIndexNr(1);
    // Blanking changes the key and so the record's place in the index, which is why each round
    // looks for the first used record afresh instead of stepping on. With three records selected
    // the fourth round finds none and ends the loop.
    for (;;) {
        selection->GoToFirstUsed(selection->OwnKey());
        if (!selection->CurrentIsSelected()) {
            break;
        }
        selection->BlankRecord();
    }
    // The next selection gets number 1 again.
    selection->m_sequenceCounter = 0;
}

// ---- general temporary tables ----

TTempTb::TTempTb(QObject *owner, bool &ok, bool makeIndexes, bool makeTable, std::span<const int> fieldWidths,
                 const QStringList &indexExpressions, const QStringList &indexNames, const QStringList &fieldNames,
                 const QString &prefix)
    : TDbfTb(owner) {
    // Stays false on the early return below and on an exception; it becomes true only after the
    // last step.
    ok = false;
    try {
        if (!m_files.Make(prefix)) {
            return;
        }
        SetDatabaseName(m_files.Folder());
        SetTableName(m_files.TableFile());
        // Without makeTable only the name is reserved and the location set; no .DBF is created
        // here.
        if (makeTable) {
            TableDefinition definition;
            // The shorter list decides: three names with two widths make two fields.
            const qsizetype fields = std::min<qsizetype>(fieldNames.size(), qsizetype(fieldWidths.size()));
            for (qsizetype i = 0; i < fields; ++i) {
                definition.fields.push_back(FieldDefinition{fieldNames[i], 'C', fieldWidths[std::size_t(i)], 0});
            }
            if (makeIndexes) {
                const qsizetype indexes = std::min(indexNames.size(), indexExpressions.size());
                for (qsizetype i = 0; i < indexes; ++i) {
                    IndexDefinition index;
                    index.name = indexNames[i];
                    index.expression = indexExpressions[i];
                    definition.indexes.push_back(index);
                }
            }
            SetExclusive(true);
            DbfTable::Create(m_files.TablePath() + QStringLiteral(".DBF"), definition, true);
            // Without an index there is no name to select.
            if (!definition.indexes.empty()) {
                SetIndexName(definition.indexes.front().name.toUpper());
            }
        }
        // Says that the files were made, not that the table is open; TSortTb opens it afterwards.
        ok = true;
    } catch (...) {
        ok = false;
    }
}

TTempTb::~TTempTb() {
    try {
        Close();
    } catch (...) {
        // The files go with m_files all the same.
    }
}

// ---- sort tables ----

TSortTb::Layout TSortTb::SortLayout(std::span<const int> indexGroups, int fieldCount) {
    // Example with three fields and the groups 2, 1, 3, 4, 2: the first count takes fields 1 and 3
    // and makes SLTL0001 on UPPER(VELD0001+VELD0003). The next count is 4, but one element
    // remains, so it is cut to 1 and makes SLTL0002 on UPPER(VELD0002).
    Layout layout;
    for (int i = 1; i <= fieldCount; ++i) {
        layout.fieldNames.append(QStringLiteral("VELD") + FourDigits(i));
    }
    std::size_t at = 0;
    while (at < indexGroups.size()) {
        const std::size_t remaining = indexGroups.size() - at - 1;
        // A negative count is taken as 0. The count itself is then still stepped over, so the loop
        // moves on.
        const std::size_t count = std::min<std::size_t>(std::size_t(std::max(indexGroups[at], 0)), remaining);
        ++at;
        QStringList parts;
        for (std::size_t j = 0; j < count; ++j, ++at) {
            const int field = indexGroups[at];
            if (field >= 1 && field <= fieldCount) {
                parts.append(layout.fieldNames[field - 1]);
            }
        }
        if (!parts.isEmpty()) {
            // Numbered by the indexes made so far, so a group without a valid field leaves no gap:
            // with three fields, the groups 1, 9, 1, 2 give only SLTL0001, on VELD0002.
            layout.indexNames.append(QStringLiteral("SLTL") + FourDigits(int(layout.indexNames.size()) + 1));
            layout.indexExpressions.append(QStringLiteral("UPPER(") + parts.join(QLatin1Char('+')) +
                                           QLatin1Char(')'));
        }
    }
    return layout;
}

// The layout is worked out before the base class is constructed, because TTempTb needs its names
// and expressions as arguments. The temporary lives until the delegated constructor has ended.
TSortTb::TSortTb(QObject *owner, bool &ok, std::span<const int> indexGroups, std::span<const int> fieldWidths)
    : TSortTb(owner, ok, SortLayout(indexGroups, int(fieldWidths.size())), fieldWidths) { }

TSortTb::TSortTb(QObject *owner, bool &ok, const Layout &layout, std::span<const int> fieldWidths)
    : TTempTb(owner, ok, !layout.indexNames.isEmpty(), true, fieldWidths, layout.indexExpressions,
              layout.indexNames, layout.fieldNames, QStringLiteral("SRT")) {
    // Here ok is still the answer of TTempTb, so a table that could not be created is not opened.
    if (ok) {
        ok = TryOpen();
        if (ok && !layout.indexNames.isEmpty()) {
            try {
                SetIndexNr(1);
            } catch (...) {
                ok = false;
            }
        }
        // Closes a table that opened but could not select its first index.
        if (!ok) {
            try {
                Close();
            } catch (...) {
            }
        }
    }
    // Reached with ok false from creating, opening or selecting the index, so one message covers
    // them all.
    if (!ok) {
        table_messages::ShowMessageWindow(QStringLiteral("Het Sorteerbestand kon Niet worden Gemaakt / Geopend"));
    }
}

// ---- makers ----

std::unique_ptr<TTempTb> NewTempTable(QObject *owner, const QString &prefix, bool makeIndexes, bool makeTable,
                                      std::span<const int> fieldWidths, const QStringList &indexExpressions,
                                      const QStringList &indexNames, const QStringList &fieldNames) {
    bool ok = false;
    auto table = std::make_unique<TTempTb>(owner, ok, makeIndexes, makeTable, fieldWidths, indexExpressions,
                                           indexNames, fieldNames, prefix);
    if (!ok) {
        // Frees the half-made table, and with it the files it had made.
        table.reset();
    }
    return table;
}

std::unique_ptr<TTempTb> CreateTempTable(QString &tempFile, QString &prefixAndTablePath, bool makeIndexes,
                                         bool makeTable, std::span<const int> fieldWidths,
                                         const QStringList &indexExpressions, const QStringList &indexNames,
                                         const QStringList &fieldNames) {
    // The text is read as the prefix here and overwritten only after success, so after a failure
    // the caller still has the prefix.
    auto table = NewTempTable(QCoreApplication::instance(), prefixAndTablePath, makeIndexes, makeTable, fieldWidths,
                              indexExpressions, indexNames, fieldNames);
    if (table) {
        tempFile = table->TempFileName();
        prefixAndTablePath = table->TablePath();
    }
    return table;
}

std::unique_ptr<TSortTb> NewSortTable(QObject *owner, std::span<const int> fieldWidths,
                                      std::span<const int> indexGroups) {
    bool ok = false;
    auto table = std::make_unique<TSortTb>(owner, ok, indexGroups, fieldWidths);
    if (!ok) {
        table.reset();
    }
    return table;
}

bool CreateSortTable(QString &tablePath, QString &tempFile, std::span<const int> fieldWidths,
                     std::unique_ptr<TSortTb> &table, std::span<const int> indexGroups) {
    // The new table is made before the one that `table` held is freed. After a failure `table` is
    // empty and both texts are unchanged.
    table = NewSortTable(QCoreApplication::instance(), fieldWidths, indexGroups);
    if (!table) {
        return false;
    }
    tablePath = table->TablePath();
    tempFile = table->TempFileName();
    return true;
}
