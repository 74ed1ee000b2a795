/*
 * Looks up, creates, checks and maintains packaging codes and the loads stored for a code and its
 * pair of sort values. The lookups borrow the caller's table or open one through TTableUse, pad
 * the value to its stored width and then read fields from the record the search stopped on, so the
 * table's position carries a hit from search to read. The load tab calls LoadFustLoadRows and
 * later SaveFustLoadRows, with the loaded keys passed between them to tell which old records must
 * go. InstallPackagingServices hands the load lookups and the import to other modules.
 */
#include "products/packaging.h"

#include "core/general/text_functions.h"
#include "core/invisible_busy_task.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "edi/cycle/receive_step.h"
#include "edi/message_processor.h"
#include "platform/dbase/dbase_error.h"
#include "products/packaging_import.h"
#include "products/product_load.h"
#include "products/table_use_p.h"

using namespace products_internal;
namespace ff = fust_fields;
namespace bf = fust_load_fields;

namespace {

// Index keys are compared at full field width, so a search value needs its trailing blanks before
// it can match.
QString Padded(const TDbfTb &t, int field, const QString &value)
{
    return PadRight(value, std::uint16_t(t.FieldSize(field)), QLatin1Char(' '));
}

// The comparison is exact: "2" or "002 " is not recognised and takes the columns for the other
// cart types.
bool IsDcType(const QString &type)
{
    return type == QStringLiteral("002") || type == QStringLiteral("006");
}

// One search of the load look-up on the index over the values (each padded
// to its field): an exact hit, or, unless `exact`, the record at or after
// the values when its fields `compare` equal the values given for them.
bool SearchLoad(TDbfTb &t, int index, const std::vector<std::pair<int, QString>> &key, bool exact,
    const std::vector<int> &compare)
{
    // The order of `key` must follow the field order of the chosen index, because the values are
    // handed over by position. Index 2 therefore needs field 3 before field 2.
    t.SetIndexNr(index);
    std::vector<QString> values;
    for (const auto &[field, value] : key) {
        values.push_back(Padded(t, field, value));
    }
    if (t.FindKeyValues(values)) {
        return true;
    }
    // A failed search can still leave the table on the next record in index order, which is what
    // the inexact steps use. At the end of the table there is no such record to compare.
    if (exact || t.Eof()) {
        return false;
    }
    for (int field : compare) {
        for (const auto &[f, value] : key) {
            // Both sides are padded, so a blank sort value equals a field of blanks. Fields left
            // out of `compare` may differ: with fields 1 and 2 compared, a search for second sort
            // blank accepts the record whose second sort is "05".
            if (f == field && PaddedField(t, field) != Padded(t, field, value)) {
                return false;
            }
        }
    }
    return true;
}

// Positions the packaging table on the code; false for a blank or unknown
// code.
bool FindFust(TDbfTb &t, const QString &code)
{
    if (IsBlank(code)) {
        return false;
    }
    // A code longer than the field cannot be a stored code, so the length is tested before the
    // search. No index is chosen here; the caller must have the one on the code selected.
    const QString key = Padded(t, ff::kCode, code);
    return key.size() == t.FieldSize(ff::kCode) && t.FindKeyValues(std::array { key });
}

// A code as it is compared with a referring field: without blanks, so
// that fields of other widths or alignments still match.
QString Bare(const QString &text) { return TrimBoth(text); }

} // namespace

QString GetFustDescription(TDbfTb *fustTable, const QString &code)
{
    if (IsBlank(code)) {
        return QString();
    }
    TTableUse use(nullptr, fustTable, TableIdFUST);
    if (!use || !FindFust(*use.Table(), code)) {
        return QString();
    }
    return PaddedField(*use.Table(), ff::kDescription);
}

QString FindFustCode(TDbfTb *fustTable, const QString &typed)
{
    if (IsBlank(typed)) {
        return QString();
    }
    TTableUse use(nullptr, fustTable, TableIdFUST);
    if (!use) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    const auto width = std::uint16_t(t.FieldSize(ff::kCode));
    // The text as typed goes first, so a left-aligned stored code wins over a right-aligned one.
    // With a width of 5, "12" is tried as "12   " and then as "   12"; leading blanks that were
    // typed count only in the first attempt.
    for (const QString &candidate : { PadRight(typed, width, QLatin1Char(' ')),
             PadLeft(TrimBoth(typed), width, QLatin1Char(' ')) }) {
        // The field is read back and compared, so the returned text is exactly what the record
        // holds and can serve as a key elsewhere.
        if (candidate.size() == width && FindFust(t, candidate)
            && PaddedField(t, ff::kCode) == candidate) {
            return candidate;
        }
    }
    return QString();
}

bool FindFustLoad(TDbfTb *fustLoadTable, const QString &code, const QString &firstSort,
    const QString &secondSort, const QString &cartType, QString &piecesPerUnit,
    QString &unitsPerLayer, QString &layersPerCart)
{
    if (IsBlank(code)) {
        return false;
    }
    TTableUse use(nullptr, fustLoadTable, TableIdFUSTBEL);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    using KV = std::vector<std::pair<int, QString>>;
    // The order of these searches is the order of preference, and || stops at the first hit with
    // the table on that record. For sorts "01" and "05" it tries that pair, then any load under
    // "01", then any load with second sort "05", then any load of the code. Blanks sort before
    // digits, so each inexact search meets the record with the blank sort value first.
    const bool found
        = SearchLoad(t, 1, KV { { 1, code }, { 2, firstSort }, { 3, secondSort } }, true, {})
        || SearchLoad(t, 1, KV { { 1, code }, { 2, firstSort }, { 3, QString() } }, false, { 1, 2 })
        || SearchLoad(
            t, 2, KV { { 1, code }, { 3, secondSort }, { 2, QString() } }, false, { 1, 3 })
        || SearchLoad(t, 1, KV { { 1, code }, { 2, QString() } }, false, { 1 });
    if (!found) {
        return false;
    }
    // The outputs are written after the hit is certain, so a caller's earlier values survive a
    // miss.
    piecesPerUnit = PaddedField(t, bf::kPiecesPerUnit);
    const bool dc = IsDcType(cartType);
    unitsPerLayer = PaddedField(t, dc ? bf::kUnitsPerLayerDc : bf::kUnitsPerLayerOther);
    layersPerCart = PaddedField(t, dc ? bf::kLayersPerCartDc : bf::kLayersPerCartOther);
    return true;
}

QString GetFustPiecesPerUnit(TDbfTb *fustTable, TDbfTb *fustLoadTable, const QString &code,
    const QString &firstSort, const QString &secondSort, const QString &cartType)
{
    if (IsBlank(code)) {
        return QString();
    }
    QString pieces, units, layers;
    // The cart type selects only the units and layers, which are dropped here, so it has no
    // influence on the pieces returned.
    if (FindFustLoad(fustLoadTable, code, firstSort, secondSort, cartType, pieces, units, layers)) {
        return pieces;
    }
    TTableUse use(nullptr, fustTable, TableIdFUST);
    if (!use || !FindFust(*use.Table(), code)) {
        return QString();
    }
    return PaddedField(*use.Table(), ff::kPiecesPerUnit);
}

// Unlike the lookups, this routine does not open a table itself: without an active one it does
// nothing.
void EnsureFustExists(TDbfTb *fustTable, const QString &code)
{
    if (fustTable == nullptr || !fustTable->Active() || IsBlank(code)) {
        return;
    }
    TDbfTb &t = *fustTable;
    const int width = t.FieldSize(ff::kCode);
    // Cutting an overlong code could make it equal to a different packaging, so no record is made
    // for it.
    if (code.size() > width) {
        return;
    }
    t.SetIndexNr(1);
    // Only blanks are added, so with a width of 6 "0012" becomes "  0012" and stays a different
    // packaging from "    12".
    const QString padded = PadLeft(code, std::uint16_t(width), QLatin1Char(' '));
    if (t.FindKeyValues(std::array { padded })) {
        return;
    }
    TStrList record;
    record.Put(ff::kFieldCount, QString());
    record.Put(ff::kCode, padded);
    // The text is padded and then cut, so it has exactly the field's width even where the field is
    // shorter than the text.
    record.Put(ff::kDescription,
        PadRight(
            QStringLiteral("<<Onbekend Fust>>"), std::uint16_t(t.FieldSize(2)), QLatin1Char(' '))
            .left(t.FieldSize(2)));
    record.Put(ff::kSearchList, QStringLiteral("J"));
    t.WriteListToFreeRecord(record, ff::kFieldCount, t.KeyMap());
}

bool IsFustField10Yes(TDbfTb *fustTable, const QString &code)
{
    if (IsBlank(code)) {
        return false;
    }
    TTableUse use(nullptr, fustTable, TableIdFUST);
    return use && FindFust(*use.Table(), code)
        && PaddedField(*use.Table(), ff::kSearchList).startsWith(QLatin1Char('J'));
}

QString GetFustStockProduct(TDbfTb *fustTable, const QString &code)
{
    if (IsBlank(code)) {
        return QString();
    }
    TTableUse use(nullptr, fustTable, TableIdFUST);
    if (!use || !FindFust(*use.Table(), code)) {
        return QString();
    }
    return PaddedField(*use.Table(), ff::kStockProduct);
}

QString FustDeleteReferences()
{
    // A table appears once for each referring field, as FEORDR does with 17 and 50. The names and
    // field numbers must stay in strict alternation, because FustMayBeDeleted reads them two at a
    // time.
    return QStringLiteral(
        "OVERZK,21,OVERZT,16,RELPROD,4,PRODBEL,2,SBLNR,10,AANBR,9,AANBRPB,3,ARCHIEF,8,DAGPTY,17,"
        "EXPRTG,9,FEORDR,17,FEORDR,50,INSTEL,28,MINST,37,ORDREG,10");
}

bool FustMayBeDeleted(QObject *owner, const QString &code)
{
    const QString bare = Bare(code);
    // A blank code would match every record whose referring field is empty, so it is answered
    // before the scan.
    if (bare.isEmpty()) {
        return true;
    }
    TStrList pairs;
    ParseReferenceList(FustDeleteReferences(), pairs);
    for (int i = 0; i + 1 < pairs.Count(); i += 2) {
        const QString tableName = pairs.Get(i).trimmed();
        const int field = int(RoundToInteger(TextToFloat(pairs.Get(i + 1))));
        const int tableId = TableIdOf(tableName);
        QString directoryKey;
        // Tables of parts not installed here hold no records of this data
        // directory.
        if (field <= 0 || tableId < 0 || !DictionaryTableRecord(tableName, directoryKey)) {
            continue;
        }
        // The list lives inside the loop, so one referring table is released before the next is
        // opened.
        TDbList list;
        if (!OpenDbfTbls(owner, { TTableSpec(tableId) }, true, list)) {
            continue;
        }
        TDbfTb *table = list.GetTable(tableId);
        if (table == nullptr || table->FieldCount() < field) {
            continue;
        }
        // The referring fields need not be indexed, so the table is read from first to last record
        // rather than searched by key.
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            if (Bare(table->GetFieldPadded(field)) == bare) {
                table_messages::ShowCannotDeleteMessage(QStringLiteral("Er zijn nog ")
                    + FieldDescriptionText(tableName, field) + QLatin1Char(' ') + bare);
                return false;
            }
        }
    }
    return true;
}

void DeleteFustLoads(TDbfTb *fustLoadTable, const QString &code)
{
    if (IsBlank(code)) {
        return;
    }
    TTableUse use(nullptr, fustLoadTable, TableIdFUSTBEL);
    if (!use) {
        return;
    }
    // Only the first of the three key fields is given, so the match covers the code with whatever
    // sort values its loads have.
    use->BlankRecordsWithKey(std::array { Padded(*use.Table(), bf::kCode, code) }, use->KeyMap());
}

// The fixed width of the first part lets SaveFustLoadRows split the key again. With widths of 3,
// "01" and "05" give "01 05 ", of which the first three characters are the first sort value.
QString FustLoadKeyOf(TDbfTb &fustLoadTable, const QString &firstSort, const QString &secondSort)
{
    return Padded(fustLoadTable, bf::kFirstSort, firstSort)
        + Padded(fustLoadTable, bf::kSecondSort, secondSort);
}

std::vector<TFustLoadRow> LoadFustLoadRows(
    TDbfTb *fustLoadTable, const QString &code, QStringList &loadedKeys)
{
    std::vector<TFustLoadRow> rows;
    // Cleared before the checks, so an early return cannot leave keys of another packaging for a
    // later save to delete.
    loadedKeys.clear();
    if (IsBlank(code)) {
        return rows;
    }
    TTableUse use(nullptr, fustLoadTable, TableIdFUSTBEL);
    if (!use) {
        return rows;
    }
    TDbfTb &t = *use.Table();
    const QStringList leading { Padded(t, bf::kCode, code) };
    // The records of one code stand together in the index, so the loop can end at the first record
    // with another code.
    for (bool found = SeekLeading(t, leading); found && MatchesLeading(t, leading); t.Next()) {
        TFustLoadRow row;
        for (int f = 1; f <= bf::kFieldCount; ++f) {
            row.fields[std::size_t(f)] = PaddedField(t, f);
        }
        rows.push_back(row);
        loadedKeys.append(
            FustLoadKeyOf(t, row.fields[bf::kFirstSort], row.fields[bf::kSecondSort]));
    }
    return rows;
}

bool SaveFustLoadRows(QObject *owner, TDbfTb *fustLoadTable, const QString &code,
    const std::vector<TFustLoadRow> &rows, QStringList &loadedKeys)
{
    if (IsBlank(code)) {
        return false;
    }
    TTableUse use(owner, fustLoadTable, TableIdFUSTBEL);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString storedCode = Padded(t, bf::kCode, code);
    QStringList saved;
    try {
        for (const TFustLoadRow &row : rows) {
            bool empty = true;
            // The code field is left out of the test, since a row that holds nothing but its code
            // has no load to store. Such a row is not added to `saved`, so emptying a loaded row
            // deletes its record below.
            for (int f = bf::kFirstSort; f <= bf::kFieldCount && empty; ++f) {
                empty = IsBlank(row.fields[std::size_t(f)]);
            }
            if (empty) {
                continue;
            }
            const QString key
                = FustLoadKeyOf(t, row.fields[bf::kFirstSort], row.fields[bf::kSecondSort]);
            // Two rows with one key: the later one is the record.
            TStrList list;
            list.Put(bf::kCode, storedCode);
            for (int f = bf::kFirstSort; f <= bf::kFieldCount; ++f) {
                list.Put(f, row.fields[std::size_t(f)]);
            }
            t.SetIndexNr(1);
            t.SaveListByKey(list, bf::kFieldCount, t.KeyMap());
            if (!saved.contains(key)) {
                saved.append(key);
            }
        }
        const int w2 = t.FieldSize(bf::kFirstSort);
        // Deleting comes after writing. When a row loaded as "01" is changed to "02", "02" is
        // written first and "01", missing from `saved`, is then removed; a failed write therefore
        // leaves the old record in place.
        for (const QString &key : loadedKeys) {
            if (saved.contains(key)) {
                continue;
            }
            t.SetIndexNr(1);
            // The record may have disappeared since it was loaded, so it is looked up again and
            // blanked only when found.
            if (t.FindKeyValues(std::array { storedCode, key.left(w2), key.mid(w2) })) {
                t.BlankRecord();
            }
        }
    } catch (const plonix::dbase::DbaseError &) {
        // `loadedKeys` is left as it was, so a repeated save still knows which old records to
        // remove.
        return false;
    }
    loadedKeys = saved;
    return true;
}

bool NormalizeFustSortValue(const QString &text, int width, QString &result)
{
    const QString trimmed = TrimBoth(text);
    if (trimmed.isEmpty()) {
        result.clear();
        return true;
    }
    // The length is tested on the trimmed text, before padding: with a width of 3, "5" becomes
    // "005" and "1234" is refused. On refusal `result` keeps its old value.
    if (!StartsLikeNumber(trimmed) || trimmed.size() > width) {
        return false;
    }
    result = PadLeft(trimmed, std::uint16_t(width), QLatin1Char('0'));
    return true;
}

bool NormalizeFustLoadFigure(const QString &text, int width, QString &result)
{
    const QString trimmed = TrimBoth(text);
    if (trimmed.isEmpty()) {
        result.clear();
        return true;
    }
    if (!StartsLikeNumber(trimmed)) {
        return false;
    }
    const double value = RoundToInteger(TextToFloat(trimmed));
    const QString formatted = FormatFixed(value, width, 0);
    // The width is tested after rounding and formatting, because a number too large for the field
    // comes out longer than the width. With a width of 3, "1000" is refused although it is a valid
    // number.
    if (formatted.size() > width) {
        return false;
    }
    result = value == 0.0 ? QString() : formatted;
    return true;
}

void InstallPackagingServices()
{
    TPackagingLoadServices services;
    services.piecesPerPackage
        = [](TDbfTb *packagingTable, const QString &cartType, const QString &packaging,
              const QString &firstSort, const QString &secondSort) {
              // The service takes the cart type second and GetFustPiecesPerUnit takes it last. All
              // are strings, so the compiler would not notice a swap. No load table is available
              // here, so null makes the lookup open its own.
              return GetFustPiecesPerUnit(
                  packagingTable, nullptr, packaging, firstSort, secondSort, cartType);
          };
    services.findPackagingLoad
        = [](TDbfTb *loadTable, const QString &packaging, const QString &firstSort,
              const QString &secondSort, const QString &cartType, TProductLoadFigures &figures) {
              return FindFustLoad(loadTable, packaging, firstSort, secondSort, cartType,
                  figures.piecesPerPackage, figures.packagesPerLayer, figures.layersPerCart);
          };
    SetPackagingLoadServices(std::move(services));
    TReceiveImports &imports = ReceiveImports();
    // An import that is already installed is kept, so a repeated call does not replace it.
    if (!imports.packaging) {
        imports.packaging = [](TEdiPassContext &context) { ImportFustFile(context.worker); };
    }
}
