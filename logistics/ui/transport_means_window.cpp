#include "logistics/ui/transport_means_window.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "logistics/transport_means.h"
#include "masters/relation.h"
#include "windows/ui/child_window.h"

using namespace Qt::StringLiterals;

namespace {

namespace tmf = transport_means_fields;

} // namespace

TTrnspmMut::TTrnspmMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                       const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

bool TTrnspmMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                       const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    if (kindWord >= 4) {
        kindWord = quint16(kindWord - 3);
    }
    if (!OpenTables({ TTableSpec(TableIdTRNSPM), TTableSpec(TableIdKEUZE), TTableSpec(TableIdRELATIE) })
        || Tables().GetTable(TableIdTRNSPM) == nullptr) {
        return false;
    }
    SetMainFields({ tmf::kCode, tmf::kKind, tmf::kCarrier, tmf::kCapacity });
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    SetDescriptionWidth(tmf::kKind, 30);
    SetDescriptionWidth(tmf::kCarrier, 30);
    SetDescriptionWidth(tmf::kCode, 25);
    if (!LayoutFields(top, left)) {
        return false;
    }
    if (openMode != 0 && !keyValues.isEmpty()) {
        Venster->setWindowTitle(kindWord == 2 ? u"Verwijderen Transportmiddel"_s : u"Muteren Transportmiddel"_s);
        TSltlArr key;
        key[0] = keyValues.first().leftJustified(Table()->FieldSize(tmf::kCode), QLatin1Char(' '), true);
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    } else {
        AddSearchButtons({ tmf::kCode, tmf::kKind, tmf::kCarrier });
    }
    EnterField(CurrentField());
    return true;
}

void TTrnspmMut::ShowDescriptions()
{
    QString kind;
    FindChoiceCode(u"TRANSPRT"_s, GetFieldText(tmf::kKind), kind);
    SetFieldDescription(tmf::kKind, kind);
    SetFieldDescription(tmf::kCarrier, GetRelationName(Tables().GetTable(TableIdRELATIE), GetFieldText(tmf::kCarrier)));
}

void TTrnspmMut::LoadRecord(TDbfTb &table)
{
    TAlgMut::LoadRecord(table);
    SetFieldDescription(tmf::kCode, QString());
    ShowDescriptions();
}

int TTrnspmMut::FieldExit(int field, int mode)
{
    const QString text = GetFieldText(field);
    bool valid = true;
    switch (field) {
    case tmf::kCode: {
        valid = !text.trimmed().isEmpty();
        if (!valid) {
            break;
        }
        TSltlArr key;
        Model().BuildKey(key);
        if (Model().LocateRecord(key)) {
            if (key[0] != Model().CurrentKey()[0]) {
                LoadRecord(*Table());
            }
            SetFieldDescription(tmf::kCode, QString());
        } else {
            if (!Model().CurrentKey()[0].trimmed().isEmpty()) {
                // A new code takes over nothing of the means shown before.
                ClearFields(tmf::kKind, Model().RowCount() - 1);
                SetFieldDescription(tmf::kKind, QString());
                SetFieldDescription(tmf::kCarrier, QString());
            } else {
                Model().ClearCurrentKey();
            }
            SetFieldDescription(tmf::kCode, u"(nieuw Transportmiddel)"_s);
        }
        break;
    }
    case tmf::kKind: {
        QString description;
        valid = FindChoiceCode(u"TRANSPRT"_s, text, description);
        SetFieldDescription(tmf::kKind, description);
        if (!valid) {
            SetFieldText(tmf::kKind, QString());
        }
        break;
    }
    case tmf::kCarrier: {
        valid = IsCarrierRelation(Tables().GetTable(TableIdRELATIE), text);
        SetFieldDescription(tmf::kCarrier,
            valid ? GetRelationName(Tables().GetTable(TableIdRELATIE), text) : QString());
        if (!valid) {
            SetFieldText(tmf::kCarrier, QString());
        }
        break;
    }
    default:
        break;
    }
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, { tmf::kCode, tmf::kKind, tmf::kCarrier }, valid ? position + 1 : position);
}

bool TTrnspmMut::FieldSearch(int field, int mode)
{
    const QPoint point = ValueLabel(field) != nullptr
        ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
        : QPoint();
    const QString text = GetFieldText(field).trimmed();
    const quint16 none[5] = { 0, 0, 0, 0, 0 };
    switch (field) {
    case tmf::kCode:
        return OpenMode() == 0 && OpenRecordSearch(TableIdTRNSPM, point, tmf::kCode, text, 1, 1);
    case tmf::kKind:
        return OpenFilteredRecordSearch(TableIdKEUZE, point, tmf::kKind, text, 3, 1, none, u"TRANSPRT"_s, 1);
    case tmf::kCarrier:
        return OpenFilteredRecordSearch(TableIdRELATIE, point, tmf::kCarrier, text, 3,
            StartsLikeNumber(text) ? 1 : 14, none, u"J"_s, 33);
    default:
        return TAlgMut::FieldSearch(field, mode);
    }
}

void TTrnspmMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                               const QString &fieldText)
{
    const int field = tag;
    if (!Model().IsField(field)) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    if (field == tmf::kCode && table != nullptr) {
        SetFieldText(tmf::kCode, table->GetFieldPadded(tmf::kCode));
        SetFieldText(tmf::kKind, table->GetFieldPadded(tmf::kKind));
    } else if (field == tmf::kKind && table != nullptr) {
        SetFieldText(field, table->GetFieldPadded(2));
    } else {
        SetFieldText(field, keyText);
    }
    Model().SetModified(true);
    const int next = FieldExit(field, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}
