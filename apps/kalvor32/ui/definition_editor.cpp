/*
 * Shows one dictionary record as rows of text, finds it by table name and record kind, and keeps
 * the explanation beside each row in step with that kind. The constructor opens the table, lays
 * out the rows and, outside mode 0, loads the record named by the given key. From then on
 * FieldExit does the work: typed keys and choices from the search window both pass through it, and
 * it looks up descriptions, loads a record when the key changes and picks the next row. Lookups
 * and loading use the same table object, so their order matters.
 */
#include "apps/kalvor32/ui/definition_editor.h"

#include "apps/kalvor32/ui/recalculation_dialog.h"
#include "apps/kalvor32/ui/record_browser.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/key_fields.h"
#include "printing/ui/printer_definitions_window.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

using namespace Qt::StringLiterals;

namespace {

struct TKindLabels {
    int field;
    const char *tableRecord; // "A"
    const char *fieldRecord; // "F"
    const char *indexRecord; // "I"
};

// The explanation of each row per record kind; "F001" and "I001" have texts
// of their own in two rows (KindLabel).
const TKindLabels kKindLabels[] = {
    { kDbfsDivNaam, "(Array naam)", "(Veldnaam)", "(Indexnaam)" },
    { kDbfsVeldLengte, "(Default Index nr)", "(Veldlengte)", "(nvt)" },
    { kDbfsOmschryvin, "(Gebr.Naam Bestand)", "(Gebr.Naam Veld)", "(Index Key)" },
    { kDbfsSrtVeldOfi, "(Soort Dir.)", "(CA / CN)", "(A / N)" },
    { kDbfsWVldMutBlk, "(MuteerOpdr)", "(SUB-Database)", "(1,2,3,...)" },
    { kDbfsDelBlk, "(DeleteOpdr)", "(nvt)", "(nvt)" },
    { kDbfsKolomSchr, "(MenuItem)", "(Gebr.Naam Tabelkolom)", "(nvt)" },
};

// Label widths in characters, per row.
const std::pair<int, int> kLabelWidths[] = {
    { kDbfsBestNaam, 24 },
    { kDbfsSrtRec, 20 },
    { kDbfsDivNaam, 20 },
    { kDbfsVeldLengte, 20 },
    { kDbfsOmschryvin, 20 },
    { kDbfsSrtVeldOfi, 16 },
    { kDbfsWVldMutBlk, 16 },
    { kDbfsDelBlk, 20 },
    { kDbfsKolomSchr, 22 },
};

// Written at four characters because the key lookup is given padded parts, like the table name it
// is paired with.
const QString kTableKind = u"A   "_s;

} // namespace

const std::vector<int> &TDbfsMut::RowOrder()
{
    static const std::vector<int> order { kDbfsBestNaam, kDbfsSrtRec, kDbfsDivNaam, kDbfsVeldLengte, kDbfsOmschryvin,
        kDbfsKolomSchr, kDbfsSrtVeldOfi, kDbfsWVldMutBlk, kDbfsDelBlk };
    return order;
}

QString TDbfsMut::KindLabel(int field, const QString &recordKind)
{
    // Padding to four makes at(0) valid for an empty kind and lets short or lower-case input
    // compare with the full codes: "f001" becomes "F001" and "a" becomes "A   ".
    const QString kind = recordKind.leftJustified(4, u' ').left(4).toUpper();
    const QChar letter = kind.at(0);
    // The exceptions must come before the loop, which looks at the first letter only: for
    // VELDLENGTE it would give "I001" the same "(nvt)" as "I002".
    if (field == kDbfsVeldLengte && kind == u"I001"_s)
        return u"(Aant.Regels Zoekvenster)"_s;
    if (field == kDbfsDelBlk && kind == u"F001"_s)
        return u"(Kontr: Best,Vldnr,..)"_s;
    if (field == kDbfsDelBlk && kind == u"I001"_s)
        return u"(Vldnr.Pictr.)"_s;
    for (const TKindLabels &labels : kKindLabels) {
        if (labels.field != field)
            continue;
        if (letter == u'A')
            return QString::fromUtf8(labels.tableRecord);
        if (letter == u'F')
            return QString::fromUtf8(labels.fieldRecord);
        if (letter == u'I')
            return QString::fromUtf8(labels.indexRecord);
    }
    return QString();
}

// Each step of the setup runs only when the one before it succeeded; otherwise the window is
// closed and no row is entered. A negative tableId selects DBFS.
TDbfsMut::TDbfsMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
    const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    const int id = tableId >= 0 ? tableId : TableIdDBFS;
    bool ok = OpenTables({ TTableSpec(id) });
    if (ok) {
        SetMainFields(RowOrder());
        ok = Initialise(maker, id, openMode, caption, kindWord, std::move(onChosen), true);
    }
    if (ok) {
        for (const auto &[field, width] : kLabelWidths)
            SetDescriptionWidth(field, width);
        ok = LayoutFields(top, left);
    }
    if (!ok) {
        Venster->close();
        return;
    }
    SetFieldHint(kDbfsSrtRec, u"( A   of   F...   of   I... )"_s);
    if (openMode == 0) {
        AddSearchButtons({ kDbfsBestNaam });
        SetFieldHint(kDbfsBestNaam, u"Dubbel-klik of [Tab] = Zoeken"_s);
    } else {
        Venster->setWindowTitle(kindWord == 2 ? u"Verwijderen"_s : u"Muteren"_s);
        TSltlArr key;
        // Bounded by both sizes, so a caller may pass fewer key values than the key has parts; the
        // parts left over keep their initial value.
        for (int i = 0; i < std::min<int>(int(key.size()), int(keyValues.size())); ++i)
            key[std::size_t(i)] = keyValues.at(i);
        if (!IsBlank(key[0]) && LocateRecord(key)) {
            // Loads first and describes second: TableRecordDescription searches in this same table
            // and does not go back to the located record.
            LoadRecord(*Table());
            bool found = false;
            SetFieldDescription(kDbfsBestNaam, TableRecordDescription(GetFieldText(kDbfsBestNaam), found));
            ShowKindLabels();
        }
    }
    EnterField(CurrentField() != 0 ? CurrentField() : kDbfsBestNaam);
}

// Looks up the table's own "A" record by name and returns its OMSCHRYVIN without trailing spaces.
// The found flag separates a table with an empty description from one that does not exist, which
// the returned text alone cannot do.
QString TDbfsMut::TableRecordDescription(const QString &tableName, bool &found)
{
    found = false;
    TDbfTb *table = Table();
    if (table == nullptr || IsBlank(tableName))
        return QString();
    const int previous = table->SetIndexNr(1);
    // The name is brought to the form and width of the stored field: with a field of 8 characters,
    // "drkgeg" is searched as "DRKGEG  ".
    const QString key[2]
        = { tableName.trimmed().toUpper().leftJustified(table->FieldSize(kDbfsBestNaam), u' '), kTableKind };
    QString description;
    if (table->FindKeyFields(key, TKeyFields { 2, kDbfsBestNaam, kDbfsSrtRec })) {
        found = true;
        description = TrimRightSpaces(table->GetFieldText(kDbfsOmschryvin));
    }
    // Only the index is put back, not the record, so a caller that needs a particular record must
    // locate it after this call.
    table->SetIndexNr(previous);
    return description;
}

void TDbfsMut::ShowKindLabels()
{
    const QString kind = GetFieldText(kDbfsSrtRec);
    for (int field : RowOrder()) {
        // The key rows use the same description place for texts such as "(nieuw record)", and
        // KindLabel's empty result would wipe them.
        if (field == kDbfsBestNaam || field == kDbfsSrtRec)
            continue;
        SetFieldDescription(field, KindLabel(field, kind));
    }
}

// Leaving either key row clears both key descriptions and works them out again from the present
// name and kind. The other rows have no check here and count as valid.
int TDbfsMut::FieldExit(int field, int mode)
{
    bool valid = true;
    if (field == kDbfsBestNaam || field == kDbfsSrtRec) {
        SetFieldDescription(kDbfsBestNaam, QString());
        SetFieldDescription(kDbfsSrtRec, QString());
        const QString name = GetFieldText(kDbfsBestNaam);
        if (!IsBlank(name)) {
            bool found = false;
            const QString description = TableRecordDescription(name, found);
            SetFieldDescription(kDbfsBestNaam, found ? description : u"(nieuw bestand)"_s);
            TSltlArr key;
            if (!IsBlank(GetFieldText(kDbfsSrtRec)) && Model().BuildKey(key)) {
                if (!Model().LocateRecord(key)) {
                    SetFieldDescription(kDbfsSrtRec, u"(nieuw record)"_s);
                    // The key of a record loaded earlier must not stay current once the rows name
                    // one that does not exist.
                    Model().ClearCurrentKey();
                } else if (!CompareKeyValues(key, Model().CurrentKey(), Model().KeyFields())) {
                    // Reached only when the key differs from the current one, so passing through
                    // the key rows with an unchanged key does not load the record again over text
                    // typed in the other rows.
                    Model().CurrentKey() = key;
                    LoadRecord(*Table());
                    // The labels of the key rows stay as just set.
                    SetFieldDescription(kDbfsBestNaam, found ? description : u"(nieuw bestand)"_s);
                }
            }
        }
        ShowKindLabels();
        valid = !IsBlank(GetFieldText(field));
    }
    // Mode 3 asks for no next row; the descriptions above have been brought up to date all the
    // same.
    if (mode == 3)
        return 0;
    const int position = Model().PositionOf(field);
    // A blank key row proposes its own position instead of the next one, which keeps the user on
    // it.
    return NextPosition(field, mode, valid, { kDbfsBestNaam, kDbfsSrtRec }, valid ? position + 1 : position);
}

bool TDbfsMut::FieldSearch(int field, int mode)
{
    if (field != kDbfsBestNaam || OpenMode() != 0)
        return false;
    TMutLabel *value = ValueLabel(field);
    const QPoint point = value != nullptr ? value->mapToGlobal(QPoint(0, 0)) : QPoint();
    // The start text is the name at exactly 8 characters followed by the kind, so "DRKGEG" and
    // "F001" give "DRKGEG  F001". It has to be taken before mode 1 empties the row below.
    const QString start = GetFieldText(kDbfsBestNaam).leftJustified(8, u' ').left(8) + GetFieldText(kDbfsSrtRec);
    if (mode == 1)
        SetFieldText(field, QString());
    return OpenRecordSearch(Model().TableId(), point, field, start, kDbfsSrtRec, 1);
}

void TDbfsMut::ReceiveChoice(QObject *, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    if (tag != kDbfsBestNaam && tag != kDbfsSrtRec)
        return;
    // The chosen record's two key parts.
    const QString name = table != nullptr ? table->GetFieldText(kDbfsBestNaam) : keyText;
    const QString kind = table != nullptr ? table->GetFieldText(kDbfsSrtRec) : fieldText;
    SetFieldText(kDbfsBestNaam, TrimRightSpaces(name));
    SetFieldText(kDbfsSrtRec, TrimRightSpaces(kind));
    // A choice is handled as if the key had been typed, so descriptions and record loading follow
    // the same path. When the result is no valid position, the row that asked is entered again.
    const int p = FieldExit(tag, 1);
    if (Model().IsPosition(p))
        EnterField(Model().FieldAt(p));
    else
        EnterField(tag);
}

void BindKalvorWindowClasses()
{
    // The browser of any table (the operations dialog opens it by name) and
    // the question it asks before recalculating a column.
    RegisterRecordBrowserClass();
    BindRecalculationDialog();
    BindEditClass(u"TDbfsMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TDbfsMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
            request.caption, request.keyValues, request.kind, request.onChosen);
    });
    BindEditClass(u"TDrggMutKlv"_s, [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TDrggMutKlv(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
            request.caption, request.keyValues, request.kind, request.onChosen);
    });
}
