#pragma once

// Reading the data dictionary DBFS.
//
// DBFS describes every dBASE table: per table one "A   " record (description,
// directory key, rights key), one "F" + three digits record per field (name,
// width, description, type letter and kind codes, protections, caption, and
// in "F001" the reference list) and one "I" + three digits record per index
// (name and expression). The dictionary is opened once by start-up into
// TheDictionaryTable on its first index (BESTNAAM, SRTREC) and stays open;
// every routine here moves that one cursor, and none relies on where another
// left it.
//
// Messages go through table_messages.h; window thread only.

#include "core/lists.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "platform/dbase/table.h"

#include <QString>

#include <memory>
#include <vector>

class QObject;

// Field numbers of DBFS.
enum DbfsField {
    kDbfsBestNaam = 1,
    kDbfsSrtRec = 2,
    kDbfsDivNaam = 3,
    kDbfsVeldLengte = 4,
    kDbfsOmschryvin = 5,
    kDbfsSrtVeldOfi = 6,
    kDbfsWVldMutBlk = 7,
    kDbfsDelBlk = 8,
    kDbfsKolomSchr = 9,
};

// The open dictionary; none before start-up opened it.
extern std::unique_ptr<TDbfTb> TheDictionaryTable;

// The table name padded with blanks to the width of BESTNAAM.
QString PaddedDictionaryName(const QString &tableName);
// Positions the dictionary on (table name, record kind) or the nearest
// record after it; true for an exact hit.
bool SeekDictionary(const QString &tableName, const QString &recordKind);
// The "A   " record: true when it exists, with its directory key (trailing
// blanks removed).
bool DictionaryTableRecord(const QString &tableName, QString &directoryKey);

// Mode 1 reopens the dictionary exclusively, any other mode shared.
bool SetDictionaryExclusive(int mode);

bool LoadTableDefinitionLists(int tableId, TStrList &descriptions, TStrList &captions, TStrList &protections,
                              TStrList &referencePairs, bool &loadIndex, TKeyFields &keyFields, int &fieldCount,
                              TStrList &kindCodes);
bool LoadTableDefinition(int tableId, TStrList &descriptions, TStrList &referencePairs, bool &loadIndex,
                         TKeyFields &keyFields, int &fieldCount, TStrList &kindCodes);
// The field definitions of the table's "F" records, for creating the table.
bool FieldDefsFromDictionary(const QString &tableName, std::vector<plonix::dbase::FieldDefinition> &fieldDefs);
// The index definitions of the table's "I" records.
bool IndexDefsFromDictionary(const QString &tableName, std::vector<plonix::dbase::IndexDefinition> &indexDefs);

// Maps an index expression or field list over the field names (item N the
// name of field N) to key parts. A name inside a longer name yields to the
// longer one where they overlap; the expression counts up to 100 characters.
void ExpressionToKeyFields(const TStrList &fieldNames, int fieldCount, const QString &expression,
                           TKeyFields &keyFields);

QString TableDescription(const QString &tableName);
QString TableDirectory(const QString &tableName);
QString TableRights(const QString &tableName);
QString FieldCaption(const QString &tableName, int fieldNumber);
QString FieldDescriptionText(const QString &tableName, int fieldNumber);

// Items 2k and 2k+1 of the pair list: a table name and a field number.
void ParseReferenceList(const QString &text, TStrList &pairs);
// True when no referencing table holds the value (padded to its width);
// otherwise shows why the record cannot be deleted and gives false.
bool CheckReferences(QObject *owner, const QString &value, const TStrList &pairs);

// The engine's start-up checks: Windows-1252 conversion available.
bool BDEStartCheck();
// At least `required` files may be open at once (start-up asks 151).
bool CheckMaxFileHandles(int required);
// The logged-on user's name; empty when unknown.
QString NetWerkUserName();
