/*
 * Finds, formats, imports and edits the records of SRTKM and SRTKMGW. Routines that are given a
 * table wrap it in a TTableUse and stop quietly when that yields none. Key parts are brought to
 * the width of their field before a search, because stored keys include their blanks. A walk over
 * the values of one characteristic starts at SeekFirstValue and goes on with Next while field 1
 * still equals the padded code. The import instead opens its own table and the delivered one, and
 * carries the describing fields over record by record.
 */
#include "products/sort_characteristics.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "platform/os/paths.h"
#include "products/table_use_p.h"

#include <QFileInfo>

#include <stdexcept>

using namespace products_internal;

namespace {

// Keys are compared over the whole field, so a short code has to be filled out first: in a field
// of three, "P1" is searched for as "P1 ".
QString SortCharacteristicsPaddedTo(const TDbfTb &t, int field, const QString &text)
{
    return PadRight(text, std::uint16_t(t.FieldSize(field)), QLatin1Char(' '));
}

// Stands on the first value of the characteristic (a search with a blank
// value); true when that record belongs to it.
bool SeekFirstValue(TDbfTb &t, const QString &code)
{
    const QString key[2] = {SortCharacteristicsPaddedTo(t, 1, code), SortCharacteristicsPaddedTo(t, 2, QString())};
    // The result is left unused, since a blank value need not exist. What counts is where the
    // search leaves the table: on the first key that is not lower.
    t.FindKeyValues(key);
    // That next key may belong to another characteristic: without values for "INF" the table can
    // stand on "P03", so field 1 is compared as well.
    return !t.Eof() && PaddedField(t, 1) == key[0];
}

} // namespace

bool SortCharacteristicExists(TDbfTb *table, const QString &code)
{
    TTableUse use(nullptr, table, TableIdSRTKM);
    if (!use) {
        return false;
    }
    // An empty key means that the code cannot serve as a key for this field, and the search is
    // skipped.
    const QString key = KeyValueFor(*use.Table(), 1, code);
    return !key.isEmpty() && use->FindKeyValues(std::array{key});
}

bool SortValueExists(TDbfTb *table, const QString &code, const QString &value)
{
    TTableUse use(nullptr, table, TableIdSRTKMGW);
    if (!use) {
        return false;
    }
    const QString key = KeyValueFor(*use.Table(), 1, code);
    if (key.isEmpty()) {
        return false;
    }
    // Unlike the code, a blank value does not end the lookup; it is padded and searched for as a
    // record of its own.
    const QString v = PadRight(value, std::uint16_t(use->FieldSize(2)), QLatin1Char(' '));
    return use->FindKeyValues(std::array{key, v});
}

bool AddSortValue(TDbfTb *table, const QString &code, const QString &value)
{
    TTableUse use(nullptr, table, TableIdSRTKMGW);
    if (!use || IsBlank(code)) {
        return false;
    }
    TStrList list;
    list.Put(1, code);
    list.Put(2, value);
    // No search for the same code and value comes before this write, so a caller that wants no
    // second record asks SortValueExists first.
    use->WriteListToFreeRecord(list, 2, use->KeyMap());
    return true;
}

QString GetSortCharacteristicDescription(TDbfTb *table, const QString &code)
{
    if (IsBlank(code)) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdSRTKM);
    if (!use) {
        return QString();
    }
    const QString key = KeyValueFor(*use.Table(), 1, code);
    if (key.isEmpty() || !use->FindKeyValues(std::array{key})) {
        return QString();
    }
    return PaddedField(*use.Table(), 2);
}

QString GetSortValueDescription(TDbfTb *table, const QString &code, const QString &value)
{
    // Only two blank parts end the lookup here; a blank value under a real code is still searched
    // for.
    if (IsBlank(code) && IsBlank(value)) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdSRTKMGW);
    if (!use) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    // A part longer than its field can never have been stored in it, so there is nothing to find.
    if (code.size() > t.FieldSize(1) || value.size() > t.FieldSize(2)) {
        return QString();
    }
    const QString key[2] = {SortCharacteristicsPaddedTo(t, 1, code), SortCharacteristicsPaddedTo(t, 2, value)};
    if (!t.FindKeyValues(key)) {
        return QString();
    }
    return PaddedField(t, 3);
}

QString FormatSortValueCode(const QString &text, int width)
{
    if (width <= 0) {
        return QString();
    }
    if (StartsLikeNumber(text)) {
        // In width 4 the number 12 is first formatted as "  12" and then becomes "0012".
        QString number = FormatFixed(TextToFloat(text), width, 0);
        return SpacesToLeadingZeros(number);
    }
    // Trailing blanks go first, otherwise they would take up positions: "AB  " in width 3 becomes
    // " AB". The cut applies to this branch only.
    return PadLeft(TrimRightSpaces(text), std::uint16_t(width), QLatin1Char(' ')).left(width);
}

QString NormalizeSortValueCode(TDbfTb *table, const QString &code, const QString &entered)
{
    const bool callersTable = table != nullptr;
    QString sample;
    bool found = false;
    {
        // The inner block ends the use of the table once the sample is read; the rest is work on
        // text alone.
        TTableUse use(nullptr, table, TableIdSRTKMGW);
        if (!use) {
            return QString();
        }
        if (code.size() <= use->FieldSize(1) && SeekFirstValue(*use.Table(), code)) {
            sample = PaddedField(*use.Table(), 2);
            found = true;
        }
    }
    if (found && callersTable && IsBlank(sample)) {
        // A filled sample makes both positions below count as used, so an entered "  5" becomes
        // "005".
        sample = QStringLiteral("000");
    }
    if (!found || IsBlank(sample) || entered.isEmpty()) {
        return QString();
    }
    // This test has to come before the loop, which reads positions 0 to 2 without checking the
    // length.
    if (entered.size() < 3) {
        return entered;
    }
    for (int i = 0; i < 3; ++i) {
        const QChar c = entered[i];
        if (c != QLatin1Char(' ') && !c.isDigit()) {
            return entered;
        }
    }
    QString result = entered;
    // With the sample " 12" an entered "  5" becomes " 05": position 0 is blank in the sample and
    // stays blank, position 1 is filled. The third position is never changed.
    auto sampleHas = [&sample](int i) { return i < sample.size() && sample[i] != QLatin1Char(' '); };
    if (result[0] == QLatin1Char(' ') && sampleHas(0)) {
        result[0] = QLatin1Char('0');
    }
    if (result[1] == QLatin1Char(' ') && sampleHas(1)) {
        result[1] = QLatin1Char('0');
    }
    return result;
}

void EnsureInfoCodeCharacteristic()
{
    TTableUse use(nullptr, nullptr, TableIdSRTKM);
    if (!use) {
        return;
    }
    TDbfTb &t = *use.Table();
    const QString key = KeyValueFor(t, 1, QStringLiteral("INF"));
    // An existing record is left as it is, also when its description differs.
    if (t.FindKeyValues(std::array{key})) {
        return;
    }
    TStrList list;
    list.Put(1, key);
    list.Put(2, QStringLiteral("Informatiecode"));
    t.SaveListByKey(list, t.FieldCount(), t.KeyMap());
}

bool ImportSortValuesFromDirectory(const QString &fileName)
{
    // Only the folder is taken from the name; the table in it is opened by its id through the
    // dictionary.
    const QString folder = QFileInfo(TrimBoth(fileName)).absolutePath() + QLatin1Char('/');
    TDbList list;
    if (!OpenDbfTbls(nullptr, {TTableSpec(TableIdSRTKMGW)}, true, list)) {
        // True does not prove that values were updated; it is also the result when a table could
        // not be opened.
        return true;
    }
    TDbfTb *own = list.GetTable(TableIdSRTKMGW);
    bool ok = false;
    std::unique_ptr<TDbfTb> delivered = OpenDictionaryTable(nullptr, folder, TableIdSRTKMGW, ok);
    if (own == nullptr || !ok || delivered == nullptr) {
        return true;
    }
    // Fields are copied by position, so the table with fewer fields sets the limit: with 5 here
    // and 4 delivered, fields 3 and 4 are copied.
    const int copyCount = std::min(own->FieldCount(), delivered->FieldCount());
    for (const QString &code : {QStringLiteral("INF"), QStringLiteral("P03")}) {
        const QString padded = SortCharacteristicsPaddedTo(*delivered, 1, code);
        for (bool on = SeekFirstValue(*delivered, code); on && PaddedField(*delivered, 1) == padded;
             delivered->Next()) {
            // The walk compares in the width of the delivered table, the key is built in the width
            // of our own, so the two may differ in field size.
            const QString value = SortCharacteristicsPaddedTo(*own, 2, PaddedField(*delivered, 2));
            const QString key[2] = {SortCharacteristicsPaddedTo(*own, 1, code), value};
            own->SetIndexNr(1);
            // A missing value is first saved with its key alone. The second search then stands on
            // the record, old or new, and one edit fills the describing fields for both cases.
            if (!own->FindKeyValues(key)) {
                TStrList record;
                record.Put(1, key[0]);
                record.Put(2, key[1]);
                own->SaveListByKey(record, 2, own->KeyMap());
            }
            if (own->FindKeyValues(key)) {
                own->EditWithRetry(3000);
                for (int f = 3; f <= copyCount; ++f) {
                    own->SetFieldText(f, delivered->GetFieldPadded(f));
                }
                own->Post();
            }
        }
    }
    return true;
}

bool RunSortValuesUpdate()
{
    const QString path =
        plonix::os::ResolvePath(DataDirectory, QStringLiteral("UpdateBestanden/SRTKMGW.DBF"));
    // The import passes over a table it cannot open without a word, so a missing file has to be
    // reported here.
    if (!QFileInfo(path).isFile()) {
        throw std::runtime_error(
            QStringLiteral("Het sorteerkenmerken-geldige waarden-updatebestand is niet aangetroffen.").toStdString());
    }
    return ImportSortValuesFromDirectory(path);
}

QString SortCharacteristicReferenceList()
{
    // Table names and field numbers alternate, so "PROD,16" is field 16 of PROD. The pieces join
    // into one text, which is why each piece but the last ends in a comma.
    return QStringLiteral("OVERZK,9,OVERZK,10,OVERZK,11,OVERZK,12,OVERZT,9,OVERZT,10,OVERZT,11,OVERZT,12,"
                          "ARCHIEF,23,ARCHIEF,24,ARCHIEF,25,ARCHIEF,26,DAGPTY,28,DAGPTY,29,DAGPTY,30,DAGPTY,31,"
                          "PROD,16,PROD,17,PROD,18,PROD,19,PRDSRT,2,FEORDL,3,AANBRS,3,FEORDS,3,ORDSORT,4,SBLNS,4,"
                          "VBNSCD,2");
}

bool DeleteSortCharacteristic(TDbfTb *table, TDbfTb *valueTable, const QString &code)
{
    TTableUse use(nullptr, table, TableIdSRTKM);
    if (!use || IsBlank(code)) {
        return false;
    }
    const QString key = KeyValueFor(*use.Table(), 1, code);
    if (key.isEmpty() || !use->FindKeyValues(std::array{key})) {
        return false;
    }
    {
        // The values go before the characteristic, so a deletion that breaks off between the two
        // leaves a characteristic that can be deleted again.
        TTableUse values(nullptr, valueTable, TableIdSRTKMGW);
        if (values) {
            // A key of only the first part covers every value of the characteristic.
            const QString valueKey[1] = {SortCharacteristicsPaddedTo(*values.Table(), 1, code)};
            values->BlankRecordsWithKey(valueKey, values->KeyMap());
        }
    }
    // Searched for again, so that the blanking does not rest on a position taken before the values
    // were deleted.
    if (use->FindKeyValues(std::array{key})) {
        use->BlankRecord();
    }
    return true;
}

std::vector<TSortValueRow> LoadSortValueRows(TDbfTb *table, const QString &code)
{
    std::vector<TSortValueRow> rows;
    TTableUse use(nullptr, table, TableIdSRTKMGW);
    if (!use || IsBlank(code) || code.size() > use->FieldSize(1)) {
        return rows;
    }
    TDbfTb &t = *use.Table();
    const QString padded = SortCharacteristicsPaddedTo(t, 1, code);
    for (bool on = SeekFirstValue(t, code); on && !t.Eof() && PaddedField(t, 1) == padded; t.Next()) {
        // Records without a value are no rows for the window; the step to the next record still
        // happens in the loop header.
        if (IsBlank(PaddedField(t, 2))) {
            continue;
        }
        rows.push_back({PaddedField(t, 2), PaddedField(t, 3)});
    }
    return rows;
}

void SaveSortValueRows(TDbfTb *table, const QString &code, const std::vector<TSortValueRow> &rows,
                       QStringList &loaded)
{
    TTableUse use(nullptr, table, TableIdSRTKMGW);
    if (!use || IsBlank(code)) {
        return;
    }
    TDbfTb &t = *use.Table();
    const QString padded = SortCharacteristicsPaddedTo(t, 1, code);
    // Starts as all loaded values and loses each one that a row writes; what remains is deleted.
    // With 001, 002 and 003 loaded and rows 001 and 004, the records 002 and 003 go and `loaded`
    // becomes 001 and 004. Padding makes "1" and "1  " the same value here.
    QStringList remembered;
    for (const QString &value : loaded) {
        remembered.append(SortCharacteristicsPaddedTo(t, 2, value));
    }
    QStringList written;
    for (const TSortValueRow &row : rows) {
        // A row whose value was emptied does not take its old value off the remembered list, so
        // that record is deleted below.
        if (IsBlank(row.value)) {
            continue;
        }
        const QString value = SortCharacteristicsPaddedTo(t, 2, row.value.left(t.FieldSize(2)));
        TStrList list;
        list.Put(1, padded);
        list.Put(2, value);
        list.Put(3, row.description);
        const QString key[2] = {padded, value};
        // A second row with the same value finds the record the first one wrote, so the last
        // description stays and the value is listed once.
        if (t.FindKeyValues(key)) {
            t.SetFieldsFromList(list, t.FieldCount());
        } else {
            t.WriteListToFreeRecord(list, t.FieldCount(), t.KeyMap());
        }
        remembered.removeAll(value);
        if (!written.contains(value)) {
            written.append(value);
        }
    }
    for (const QString &value : remembered) {
        const QString key[2] = {padded, value};
        if (t.FindKeyValues(key)) {
            t.BlankRecord();
        }
    }
    // The next save of the same window compares with what is stored now.
    loaded = written;
}
