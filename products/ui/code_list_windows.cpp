/*
 * Provides the edit windows for VBN product groups, crops and species, and binds these and three
 * other product windows to the class names by which they are opened. Each of the three hands a
 * recipe, a description of its tables, fields and lookups, to Build of the shared base class,
 * which does the general work. The group window needs nothing more. The crop and species windows
 * also show descriptions from other tables when a record is loaded and take over choices from a
 * search. The crop window adds one rule: a species must belong to the genus entered, so its genus
 * field steers the check, the clearing and the search of the species field.
 */
#include "products/ui/code_list_windows.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "products/ui/cultivation_window.h"
#include "products/ui/sort_characteristic_window.h"
#include "products/ui/vbn_product_window.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

using namespace Qt::StringLiterals;

namespace {

TSimpleMasterRecipe GroupRecipe()
{
    TSimpleMasterRecipe r;
    r.tableId = TableIdVBNPGRP;
    r.tables = {TTableSpec(TableIdVBNPGRP), TTableSpec(TableIdVBNEENH), TTableSpec(TableIdKEUZE)};
    r.positions = {1, 2, 3, 4, 5};
    r.fixedHeaderPositions = 5;
    r.descriptionWidths = {{1, 20}, {4, 20}, {5, 20}};
    r.widthFactors = {{4, 1.5}, {5, 1.5}};
    r.searchButtons = {4, 5};
    r.newRecordText = u"(nieuwe VBN Groep)"_s;
    r.requiredText = {2};
    // Each entry links a field to its lookup table, with an extra key part and the field that
    // holds the description. KEUZE needs the key part PRDSOORT; VBNEENH has none, so it passes an
    // empty string.
    r.codeFields = {{4, {TableIdVBNEENH, QString(), 2}}, {5, {TableIdKEUZE, u"PRDSOORT"_s, 3}}};
    return r;
}

TSimpleMasterRecipe CropRecipe()
{
    TSimpleMasterRecipe r;
    r.tableId = TableIdGEWAS;
    // The lookup tables must be listed along with the window's own table: the species check and
    // the species search fetch SOORT from this set.
    r.tables = {TTableSpec(TableIdGEWAS), TTableSpec(TableIdCULTIVAR), TTableSpec(TableIdGESLACHT),
                TTableSpec(TableIdSOORT)};
    r.positions = {1, 2, 3, 4, 5};
    r.fixedHeaderPositions = 2;
    r.descriptionWidths = {{1, 35}, {2, 35}, {3, 35}, {4, 35}, {5, 35}};
    r.widthFactors = {{1, 1.2}};
    r.searchButtons = {3, 4, 5};
    r.newRecordText = u"(nieuwe gewas)"_s;
    // The description of a species is field 3, not 2 as for the other two tables, because field 2
    // of SOORT holds its genus.
    r.codeFields = {{3, {TableIdCULTIVAR, QString(), 2}}, {4, {TableIdGESLACHT, QString(), 2}},
                    {5, {TableIdSOORT, QString(), 3}}};
    return r;
}

TSimpleMasterRecipe SpeciesRecipe()
{
    TSimpleMasterRecipe r;
    r.tableId = TableIdSOORT;
    r.tables = {TTableSpec(TableIdSOORT), TTableSpec(TableIdGESLACHT)};
    r.positions = {1, 2, 3};
    r.fixedHeaderPositions = 2;
    r.descriptionWidths = {{1, 35}, {2, 35}};
    r.widthFactors = {{1, 1.2}};
    r.searchButtons = {2};
    r.newRecordText = u"(nieuwe soort)"_s;
    r.codeFields = {{2, {TableIdGESLACHT, QString(), 2}}};
    return r;
}

} // namespace

// The unnamed int is the table id of the request. It is ignored, since the recipe names the table.
// When Build fails, the window is closed at once instead of staying open without a record.
TPrgrpMut::TPrgrpMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int, int openMode,
                     const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TSimpleMasterMut(owner)
{
    if (!Build(GroupRecipe(), maker, top, left, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

// ---- crops ----

TGwsMut::TGwsMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int, int openMode, const QString &caption,
                 const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TSimpleMasterMut(owner)
{
    if (!Build(CropRecipe(), maker, top, left, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

// The record holds only the codes of cultivar, genus and species, so their descriptions are looked
// up after the base class has filled the fields.
void TGwsMut::LoadRecord(TDbfTb &table)
{
    TSimpleMasterMut::LoadRecord(table);
    for (int field : {3, 4, 5}) {
        QString description;
        LookupDescription(field, GetFieldText(field), description);
        SetFieldDescription(field, description);
    }
    // Remembers the genus as loaded. Without this the first exit from field 4 would see a change
    // and wipe the species of an unchanged crop.
    m_genus = GetFieldText(4);
}

int TGwsMut::FieldExit(int field, int mode)
{
    switch (field) {
    case 2:
        return Next(field, mode, true);
    case 4: {
        const bool valid = ExitCodeField(4);
        const QString genus = GetFieldText(4);
        // A species belongs to one genus, so a new genus makes the old species meaningless.
        // Changing "101" to "102" empties field 5 and its description, also when the new code is
        // not valid. Leaving the field unchanged keeps the species.
        if (genus != m_genus) {
            SetFieldText(5, QString());
            SetFieldDescription(5, QString());
            m_genus = genus;
        }
        return Next(field, mode, valid);
    }
    case 5: {
        // Cleared first, so that a rejected species does not keep the description of the previous
        // one.
        SetFieldDescription(5, QString());
        bool valid = false;
        QString description;
        // The lookup has to come before the genus check, because that check reads field 2 of the
        // SOORT record on which the lookup leaves the table.
        if (LookupDescription(5, GetFieldText(5), description)) {
            // The species must belong to the crop's genus.
            TDbfTb *species = Tables().GetTable(TableIdSOORT);
            // The typed genus is right-aligned to the stored width before comparing: in a field of
            // six characters "101" must become "   101" to match. An existing species of another
            // genus is thus refused.
            valid = species != nullptr && species->GetFieldPadded(2) ==
                                              PadLeft(GetFieldText(4).trimmed(),
                                                      std::uint16_t(species->FieldSize(2)), QLatin1Char(' '));
        }
        if (valid) {
            SetFieldDescription(5, description);
        }
        return Next(field, mode, valid);
    }
    default:
        return TSimpleMasterMut::FieldExit(field, mode);
    }
}

// Only the species field has a search of its own, limited to the entered genus; the other fields
// use the base class.
bool TGwsMut::FieldSearch(int field, int mode)
{
    if (field != 5) {
        return TSimpleMasterMut::FieldSearch(field, mode);
    }
    // The text is read before mode 1 empties the field, so the search still starts from what was
    // typed.
    const QString text = GetFieldText(5).trimmed();
    if (mode == 1) {
        SetFieldText(5, QString());
    }
    TDbfTb *species = Tables().GetTable(TableIdSOORT);
    // The filter compares with field 2 of SOORT, so the genus needs the same right-aligned form as
    // in FieldExit.
    const QString genus = species != nullptr ? PadLeft(GetFieldText(4).trimmed(), std::uint16_t(species->FieldSize(2)),
                                                       QLatin1Char(' '))
                                             : GetFieldText(4);
    const quint16 none[5] = {0, 0, 0, 0, 0};
    return OpenFilteredRecordSearch(TableIdSOORT, SearchPoint(5), 5, text, 3, 1, none, genus, 2);
}

void TGwsMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                            const QString &fieldText)
{
    // The tag carries the number of the field that the choice is meant for. A tag that is no field
    // goes to the base class.
    const int field = tag;
    if (!Model().IsField(field)) {
        TSimpleMasterMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    if (field == 1) {
        // With no field active, field 1 is entered first, so that the exit below leaves a field
        // that was really entered.
        if (CurrentField() == 0) {
            EnterField(Model().FieldAt(1));
        }
        // With a table the code and the name come from its current record. Without one only the
        // key text is known, and field 2 stays as it is.
        SetFieldText(1, table != nullptr ? table->GetFieldPadded(1) : keyText);
        if (table != nullptr) {
            SetFieldText(2, table->GetFieldPadded(2));
        }
        Model().SetModified(true);
        // Runs the normal exit of field 1, as if the code had been typed, and moves on only if the
        // answer is a valid position.
        const int next = FieldExit(1, 1);
        if (Model().IsPosition(next)) {
            EnterField(Model().FieldAt(next));
        }
        return;
    }
    TakeChoice(field, keyText, TrimRightSpaces(fieldText), false);
}

// ---- species ----

TSrtMut::TSrtMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int, int openMode, const QString &caption,
                 const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TSimpleMasterMut(owner)
{
    if (!Build(SpeciesRecipe(), maker, top, left, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

// The record holds just the genus code, so its description is fetched separately.
void TSrtMut::LoadRecord(TDbfTb &table)
{
    TSimpleMasterMut::LoadRecord(table);
    QString description;
    LookupDescription(2, GetFieldText(2), description);
    SetFieldDescription(2, description);
}

void TSrtMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                            const QString &fieldText)
{
    if (!Model().IsField(tag)) {
        TSimpleMasterMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    // For the species code itself the stored, padded key of the chosen record is preferred. A
    // genus choice, or a choice without a table, uses the key text.
    TakeChoice(tag, tag == 1 && table != nullptr ? table->GetFieldPadded(1) : keyText, TrimRightSpaces(fieldText),
               false);
}

// Links each class name to a function that creates the window, so a name can be opened only after
// this has run. The constructors share one parameter order. The request is const, so its key
// values and callback are copied into the new window's arguments and the request stays usable.
void BindProductCodeListWindowClasses()
{
    BindEditClass(u"TPrgrpMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &r) -> TAlgWrkr * {
        return new TPrgrpMut(owner, r.maker, r.top, r.left, r.tableId, r.openMode, r.caption, r.keyValues, r.kind,
                             r.onChosen);
    });
    BindEditClass(u"TGwsMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &r) -> TAlgWrkr * {
        return new TGwsMut(owner, r.maker, r.top, r.left, r.tableId, r.openMode, r.caption, r.keyValues, r.kind,
                           r.onChosen);
    });
    BindEditClass(u"TSrtMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &r) -> TAlgWrkr * {
        return new TSrtMut(owner, r.maker, r.top, r.left, r.tableId, r.openMode, r.caption, r.keyValues, r.kind,
                           r.onChosen);
    });
    BindEditClass(u"TPrvbnMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &r) -> TAlgWrkr * {
        return new TPrvbnMut(owner, r.maker, r.top, r.left, r.tableId, r.openMode, r.caption, r.keyValues, r.kind,
                             r.onChosen);
    });
    BindEditClass(u"TTeeltMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &r) -> TAlgWrkr * {
        return new TTeeltMut(owner, r.maker, r.top, r.left, r.tableId, r.openMode, r.caption, r.keyValues, r.kind,
                             r.onChosen);
    });
    BindEditClass(u"TSKnmrkMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &r) -> TAlgWrkr * {
        return new TSKnmrkMut(owner, r.maker, r.top, r.left, r.tableId, r.openMode, r.caption, r.keyValues, r.kind,
                              r.onChosen);
    });
}
