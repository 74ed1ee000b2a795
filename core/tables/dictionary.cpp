/*
 * Answers questions about a table by seeking in the one open DBFS table: its fields, index keys,
 * directory, rights and captions. SeekDictionary pads the name, restores the index and positions
 * the shared cursor; a routine then reads the record it hit, or walks on with Next until the name
 * or the record kind changes. Because the cursor is shared, text has to be copied out before the
 * next lookup. CheckReferences uses a parsed reference list to search other tables before a record
 * is deleted. The other routines reopen the dictionary in another mode, check the system and find
 * the user's name.
 */
#include "core/tables/dictionary.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/definition_lists.h"
#include "core/tables/table_list.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"

#include <QStringDecoder>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

std::unique_ptr<TDbfTb> TheDictionaryTable;

namespace {

// Used for padding as long as no open dictionary can tell the real width of BESTNAAM.
constexpr int kDefaultNameWidth = 8;
constexpr int kExpressionPositions = 100;
// Element 0 of a key is the number of parts and the field numbers follow: two parts here, the name
// and then the record kind, in the order of the first index.
const TKeyFields kDictionaryKey{2, kDbfsBestNaam, kDbfsSrtRec};

// Also false when the table object exists but is not active, so a dictionary that could not be
// reopened gives the readers' default answers instead of a read on a closed table.
bool DictionaryUsable() { return TheDictionaryTable && TheDictionaryTable->Active(); }

QString Text(int field) { return TheDictionaryTable->GetFieldText(field); }

// The end is tested first, since there is no record to compare there. The argument must come from
// PaddedDictionaryName: a bare "KLANT" does not equal the padded "KLANT   ".
bool OnTable(const QString &paddedName) {
    return !TheDictionaryTable->Eof() &&
           TheDictionaryTable->GetFieldPadded(kDbfsBestNaam).compare(paddedName, Qt::CaseInsensitive) == 0;
}

bool OnFieldRecord(const QString &paddedName) {
    return OnTable(paddedName) && TheDictionaryTable->GetFieldText(kDbfsSrtRec).startsWith(QLatin1Char('F'));
}

// Field 7 becomes "F007", the way SRTREC holds it; without the zeros the exact seek would miss.
QString FieldKindText(int fieldNumber) {
    return QLatin1Char('F') + QString::number(fieldNumber).rightJustified(3, QLatin1Char('0'));
}

// The dictionary sits on its first index between the readers; a reader
// that finds it elsewhere (after a maintenance reopen) puts it back.
void EnsureFirstIndex() {
    if (TheDictionaryTable->IndexCount() > 0 && TheDictionaryTable->IndexName().isEmpty()) {
        TheDictionaryTable->SetIndexNr(1);
    }
}

}  // namespace

// The width comes from the open table, so that the name fills the first key part completely and
// the record kind behind it starts in the right place.
QString PaddedDictionaryName(const QString &tableName) {
    int width = kDefaultNameWidth;
    if (DictionaryUsable() && TheDictionaryTable->FieldCount() >= kDbfsBestNaam) {
        width = TheDictionaryTable->FieldSize(kDbfsBestNaam);
    }
    return PadRight(tableName, std::uint16_t(width), QLatin1Char(' '));
}

// False means either no usable dictionary or no exact hit. In the second case the cursor stands on
// the next record in index order, and the routines that walk records rely on that.
bool SeekDictionary(const QString &tableName, const QString &recordKind) {
    if (!DictionaryUsable()) {
        return false;
    }
    EnsureFirstIndex();
    const QString values[2] = {PaddedDictionaryName(tableName), recordKind};
    return TheDictionaryTable->FindKeyFields(values, kDictionaryKey);
}

// The key is cleared first, so a miss never leaves the key of an earlier table behind. True with
// an empty key means that the record exists but names no directory.
bool DictionaryTableRecord(const QString &tableName, QString &directoryKey) {
    directoryKey.clear();
    if (!SeekDictionary(tableName, QStringLiteral("A   "))) {
        return false;
    }
    directoryKey = TrimRightSpaces(Text(kDbfsSrtVeldOfi));
    return true;
}

// Changing the mode takes a close and a new open, so the cursor position is lost and the index has
// to be selected again. The table object itself stays the same one, and references to it remain
// valid.
bool SetDictionaryExclusive(int mode) {
    if (!TheDictionaryTable) {
        return false;
    }
    TDbfTb &table = *TheDictionaryTable;
    // Turns every failure, exceptions included, into false, so that the caller can still try the
    // other mode or show a message.
    auto reopen = [&table](bool exclusive) {
        try {
            table.Close();
            table.SetExclusive(exclusive);
            if (!table.TryOpen()) {
                return false;
            }
            if (table.IndexCount() > 0) {
                table.SetIndexNr(1);
                table.First();
            }
            return true;
        } catch (...) {
            return false;
        }
    };
    if (mode == 1) {
        if (reopen(true)) {
            return true;
        }
        // Exclusive access was refused and the table was closed for the attempt, so it is opened
        // shared again to keep the readers working. The answer stays false, because the caller did
        // not get what it asked for.
        reopen(false);
        table_messages::ShowMessageWindow(
            QStringLiteral("Geen Exclusieve Toegang gekregen  ( controleer mogelijk gebruik )"));
        return false;
    }
    if (reopen(false)) {
        return true;
    }
    table_messages::ShowFileNotAccessible(QStringLiteral("DBFS.dbf"));
    return false;
}

// Translates the id to a name once and then works by name, so a slot that changes hands later has
// no influence on the lists.
bool LoadTableDefinitionLists(int tableId, TStrList &descriptions, TStrList &captions, TStrList &protections,
                              TStrList &referencePairs, bool &loadIndex, TKeyFields &keyFields, int &fieldCount,
                              TStrList &kindCodes) {
    return LoadTableDefinitionLists(TrimRightSpaces(TableNameOf(tableId)), descriptions, captions, protections,
                                    referencePairs, loadIndex, keyFields, fieldCount, kindCodes);
}

bool LoadTableDefinitionLists(const QString &givenName, TStrList &descriptions, TStrList &captions,
                              TStrList &protections, TStrList &referencePairs, bool &loadIndex,
                              TKeyFields &keyFields, int &fieldCount, TStrList &kindCodes) {
    TStrList names;
    // Item 0 of these lists is an empty filler, so that item N belongs to field N. The protections
    // take two items per field: field N has 2N-1 and 2N, so field 3 has items 5 and 6.
    for (TStrList *list : {&names, &descriptions, &captions, &protections, &kindCodes}) {
        list->Clear();
        list->Add(QString());
    }
    referencePairs.Clear();
    fieldCount = 0;
    // A key of zero parts; it stays so when no index is asked for or none is found.
    keyFields.assign(1, 0);
    const QString tableName = TrimRightSpaces(givenName);
    const QString padded = PaddedDictionaryName(tableName);
    // No record has the kind "F   ", so the result is ignored. A blank sorts before a digit, which
    // puts the cursor on the table's first field record, or on a later record that the loop below
    // refuses.
    SeekDictionary(tableName, QStringLiteral("F   "));
    while (DictionaryUsable() && OnFieldRecord(padded)) {
        ++fieldCount;
        names.Add(TrimRightSpaces(Text(kDbfsDivNaam)));
        descriptions.Add(Text(kDbfsOmschryvin));
        captions.Add(Text(kDbfsKolomSchr));
        // The first character is the field's type letter; the ten after it are the kind codes.
        kindCodes.Add(Text(kDbfsSrtVeldOfi).mid(1, 10));
        protections.Add(TrimRightSpaces(Text(kDbfsWVldMutBlk)));
        protections.Add(TrimRightSpaces(Text(kDbfsDelBlk)));
        // The reference list belongs to the table as a whole and is kept in the DELBLK column of
        // its first field record only.
        if (fieldCount == 1) {
            ParseReferenceList(Text(kDbfsDelBlk), referencePairs);
        }
        TheDictionaryTable->Next();
    }
    if (fieldCount == 0) {
        table_messages::ShowErrorBox(QStringLiteral(" Geen Veld Definitie gevonden voor Bestand ") + tableName);
        return false;
    }
    // loadIndex works both ways: the caller sets it to ask for the key, and it comes back false
    // when the dictionary has no "I001" record. The field lists are filled by then, although the
    // result is false.
    if (loadIndex) {
        if (!SeekDictionary(tableName, QStringLiteral("I001"))) {
            table_messages::ShowErrorBox(QStringLiteral(" Geen Index Definitie gevonden voor Bestand ") +
                                         tableName);
            loadIndex = false;
            return false;
        }
        // In an index record OMSCHRYVIN holds the expression, not a description. The names
        // collected above turn it into field numbers.
        ExpressionToKeyFields(names, fieldCount, Text(kDbfsOmschryvin).trimmed(), keyFields);
    }
    return true;
}

// For callers that have no use for captions and protections; these are loaded into local lists and
// dropped.
bool LoadTableDefinition(int tableId, TStrList &descriptions, TStrList &referencePairs, bool &loadIndex,
                         TKeyFields &keyFields, int &fieldCount, TStrList &kindCodes) {
    TStrList captions;
    TStrList protections;
    return LoadTableDefinitionLists(tableId, descriptions, captions, protections, referencePairs, loadIndex,
                                    keyFields, fieldCount, kindCodes);
}

// Unlike LoadTableDefinitionLists this shows no message when the table has no field records; the
// caller has only the false result to go by.
bool FieldDefsFromDictionary(const QString &tableName, std::vector<plonix::dbase::FieldDefinition> &fieldDefs) {
    fieldDefs.clear();
    const QString padded = PaddedDictionaryName(tableName);
    SeekDictionary(tableName, QStringLiteral("F   "));
    while (DictionaryUsable() && OnFieldRecord(padded)) {
        plonix::dbase::FieldDefinition def;
        def.name = TrimRightSpaces(Text(kDbfsDivNaam)).trimmed();
        // The width is stored as text, possibly with blanks in front, and is used for character
        // fields only; the other types get a fixed length below.
        const int width = int(RoundToInteger(TextToFloat(Text(kDbfsVeldLengte))));
        const QString type = Text(kDbfsSrtVeldOfi).left(1).toUpper();
        if (type == QLatin1String("M")) {
            def.type = 'M';
            def.length = 10;
        } else if (type == QLatin1String("B")) {
            def.type = 'B';
            def.length = 10;
        } else if (type == QLatin1String("N")) {
            // Floating point; the dictionary's width is the display width.
            def.type = 'F';
            def.length = 20;
            def.decimals = 9;
        } else {
            // Any type letter other than M, B and N, an empty one included, gives a character
            // field of the dictionary's width.
            def.type = 'C';
            def.length = width;
        }
        fieldDefs.push_back(def);
        TheDictionaryTable->Next();
    }
    return !fieldDefs.empty();
}

bool IndexDefsFromDictionary(const QString &tableName, std::vector<plonix::dbase::IndexDefinition> &indexDefs) {
    indexDefs.clear();
    const QString padded = PaddedDictionaryName(tableName);
    // The result is ignored here too: if "I001" is missing, the walk starts at the next index
    // record of the table, if there is one.
    SeekDictionary(tableName, QStringLiteral("I001"));
    while (DictionaryUsable() && OnTable(padded) &&
           TheDictionaryTable->GetFieldText(kDbfsSrtRec).startsWith(QLatin1Char('I'))) {
        plonix::dbase::IndexDefinition def;
        def.name = TrimRightSpaces(Text(kDbfsDivNaam)).trimmed();
        def.expression = Text(kDbfsOmschryvin).trimmed();
        indexDefs.push_back(def);
        TheDictionaryTable->Next();
    }
    return !indexDefs.empty();
}

// Writes at each character of the expression which field covers it, then reads the runs from left
// to right. With field 1 NAAM and field 2 NAAM2, the expression "NAAM2+NAAM" is first marked 1 at
// positions 0-3 and 6-9; NAAM2 then takes 0-4, and the key becomes {2, 2, 1}: two parts, fields 2
// and 1.
void ExpressionToKeyFields(const TStrList &fieldNames, int fieldCount, const QString &expression,
                           TKeyFields &keyFields) {
    const int length = std::min<int>(int(expression.size()), kExpressionPositions);
    const QString mapped = expression.left(length);
    std::vector<int> marks(std::size_t(length), 0);
    for (int i = 1; i <= fieldCount; ++i) {
        const QString name = TrimRightSpaces(fieldNames.Get(i));
        if (name.isEmpty()) {
            continue;
        }
        qsizetype from = 0;
        while (true) {
            const qsizetype s = mapped.indexOf(name, from, Qt::CaseSensitive);
            if (s < 0) {
                break;
            }
            const int holder = marks[std::size_t(s)];
            // Only a free position or one held by a shorter name may be taken, so the outcome does
            // not depend on which of the two fields has the lower number.
            if (holder == 0 || TrimRightSpaces(fieldNames.Get(holder)).size() < name.size()) {
                for (qsizetype p = s; p < s + name.size() && p < length; ++p) {
                    marks[std::size_t(p)] = i;
                }
                from = s + name.size();
            } else {
                // The longer name keeps its place; the search moves on by one character, because
                // the same name may stand on its own further along.
                from = s + 1;
            }
        }
    }
    keyFields.assign(1, 0);
    int previous = 0;
    for (int mark : marks) {
        // A run counts once. The unmarked "+" between two names resets previous, so a field named
        // twice in a row gives two parts.
        if (mark != 0 && mark != previous) {
            keyFields.push_back(std::uint16_t(mark));
        }
        previous = mark;
    }
    // The count can be filled in only now; until here element 0 was a placeholder.
    keyFields[0] = std::uint16_t(keyFields.size() - 1);
}

QString TableDescription(const QString &tableName) {
    if (!SeekDictionary(tableName, QStringLiteral("A   "))) {
        return tableName;
    }
    return TrimRightSpaces(Text(kDbfsOmschryvin));
}

// Without an "A   " record the table is taken to be in the general data directory.
QString TableDirectory(const QString &tableName) {
    QString key;
    if (!DictionaryTableRecord(tableName, key)) {
        return DataDirectory;
    }
    return DirectoryOfKey(key);
}

// A table without a record or without a rights key gets "W". With a key the user's own list
// decides, and without such a list the answer is empty, not "W".
QString TableRights(const QString &tableName) {
    if (!SeekDictionary(tableName, QStringLiteral("A   "))) {
        return QStringLiteral("W");
    }
    const QString key = TrimRightSpaces(Text(kDbfsKolomSchr)).trimmed();
    if (key.isEmpty()) {
        return QStringLiteral("W");
    }
    return UserRightsList ? UserRightsList->Values(key) : QString();
}

QString FieldCaption(const QString &tableName, int fieldNumber) {
    if (!SeekDictionary(tableName, FieldKindText(fieldNumber))) {
        return QString();
    }
    return TrimRightSpaces(Text(kDbfsKolomSchr));
}

// Makes two lookups on the one cursor; the description is already copied into the text when the
// second one moves it. "Klanten" and "Nummer" give "Klanten met Nummer".
QString FieldDescriptionText(const QString &tableName, int fieldNumber) {
    QString text = TableDescription(tableName) + QStringLiteral(" met");
    if (SeekDictionary(tableName, FieldKindText(fieldNumber))) {
        text += QLatin1Char(' ') + TrimRightSpaces(Text(kDbfsOmschryvin));
    }
    return text;
}

// Builds pairs from a list in which one table name may be followed by several field numbers.
// "KLANT,3,5,ORDER" gives KLANT 3, KLANT 5 and ORDER 1: the 5 repeats the current table, and
// ORDER, named without a number, is checked on field 1.
void ParseReferenceList(const QString &text, TStrList &pairs) {
    pairs.Clear();
    const QString list = text.trimmed() + QLatin1Char(',');
    // The comma just added is counted, so a text of one or two characters is taken as no list at
    // all.
    if (list.size() <= 3) {
        return;
    }
    QString current = QStringLiteral("?");
    bool pairComplete = true;
    for (const QString &rawPart : list.split(QLatin1Char(','))) {
        const QString part = rawPart.trimmed();
        if (part.isEmpty()) {
            continue;
        }
        if (TextToFloat(part) > 0) {
            if (pairComplete) {
                pairs.Add(current);
            }
            pairs.Add(part);
            pairComplete = true;
        } else {
            // A table named right after another table name: the earlier one
            // is checked on its field 1, as a table named alone always is.
            if (!pairComplete) {
                pairs.Add(QStringLiteral("1"));
            }
            pairs.Add(part);
            current = part;
            pairComplete = false;
        }
    }
    if (!pairComplete) {
        pairs.Add(QStringLiteral("1"));
    }
}

// The pairs are copied text, so the lookups here may move the dictionary's cursor freely. An empty
// pair list gives true.
bool CheckReferences(QObject *owner, const QString &value, const TStrList &pairs) {
    TDbList list;
    for (int i = 0; i + 1 < pairs.Count(); i += 2) {
        const QString tableName = pairs.Get(i).trimmed();
        const int field = int(RoundToInteger(TextToFloat(pairs.Get(i + 1))));
        const int tableId = TableIdOf(tableName);
        if (field <= 0 || tableId < 0) {
            continue;
        }
        // A table this dictionary does not define holds no records of this
        // data directory; opening it would only report it missing.
        QString directoryKey;
        if (!DictionaryTableRecord(tableName, directoryKey)) {
            continue;
        }
        if (!OpenDbfTbls(owner, {TTableSpec(tableId)}, true, list)) {
            continue;
        }
        TDbfTb *table = list.GetTable(tableId);
        // The field number comes from the dictionary's text, and the table on disk may have fewer
        // fields.
        if (table == nullptr || table->FieldCount() < field) {
            continue;
        }
        table->SetIndexNr(1);
        // The field need not be part of an index, so the records are read one by one up to the
        // first match. The comparison is exact, blanks and case included, which is why the value
        // must be padded.
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(field) == value) {
                table_messages::ShowCannotDeleteMessage(QStringLiteral("Er zijn nog ") +
                                                        FieldDescriptionText(tableName, field) +
                                                        QLatin1Char(' ') + TrimRightSpaces(value));
                return false;
            }
        }
    }
    return true;
}

bool BDEStartCheck() {
    // Our engine needs no driver to be loaded; what the tables need of the
    // system is the conversion of the Windows Western European code page.
    QStringDecoder decoder("windows-1252");
    if (!decoder.isValid()) {
        table_messages::ShowMessageWindow(
            QStringLiteral("BDEStartCheck: de tekenset Windows-1252 is op dit systeem niet beschikbaar"));
        return false;
    }
    return true;
}

bool CheckMaxFileHandles(int required) {
    int limit = 0;
    // The call also fills in the present limit, which the message needs.
    if (plonix::dbase::CheckFileHandleLimit(required, &limit)) {
        return true;
    }
    table_messages::ShowMessageWindow(QStringLiteral("Verhoog MaxFileHandles in BDE Configuratie van ") +
                                          QString::number(limit) + QStringLiteral(" naar ") +
                                          QString::number(required) + QStringLiteral(" !"),
                                      10);
    return false;
}

// Asks the system's user database first and takes the USER variable only if that has no entry. The
// name is copied at once, as getpwuid returns storage that a later call may overwrite.
QString NetWerkUserName() {
    if (const passwd *entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr) {
        return QString::fromLocal8Bit(entry->pw_name);
    }
    const QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) {
        table_messages::ShowMessageWindow(QStringLiteral("Onbekende fout in de functie \"NetWerkUserName\""));
    }
    return user;
}
