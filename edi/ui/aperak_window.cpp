/*
 * Shows one APERAKR record in an edit window, with explanatory texts beside its coded fields.
 * ShowAperakForReference finds the record and passes its five key values to a new TAprakMut, whose
 * constructor runs Build to open the tables, lay out the fields and locate that record. LoadRecord
 * puts a record on screen, both for this first load and when ReceiveChoice gets the record picked
 * in the search that FieldSearch opens on field 1. BindAperakWindowClass lets the edit-class
 * registry make the same worker from a request.
 */
#include "edi/ui/aperak_window.h"

#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "edi/cycle/aperak_export.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>

#include <exception>

namespace {

// The view mode of a window of one record.
constexpr quint16 kViewKind = 4;

QString WithoutLeadingBlanks(const QString &text)
{
    return TrimLeftSpaces(text);
}

}  // namespace

TAprakMut::TAprakMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                     const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    // A constructor has no result to return, so a failed Build shows itself by closing the window.
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

QString TAprakMut::OfferReferenceText(const QString &kind, const QString &reference)
{
    if (kind.trimmed() != QLatin1String("002"))
        return QString();
    // The reference is cut by fixed columns: 3 characters company, 6 offer, 4 line. "  1   123
    // 4" gives 1, 123 and 4. Leading blanks are part of the layout and must still be there on
    // entry; a short reference leaves the later parts empty.
    return QStringLiteral("Bedrijf: ") + WithoutLeadingBlanks(reference.mid(0, 3)) + QStringLiteral(" - Aanbieding: ") +
           WithoutLeadingBlanks(reference.mid(3, 6)) + QStringLiteral(" - Regel: ") +
           WithoutLeadingBlanks(reference.mid(9, 4));
}

bool TAprakMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                      const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    if (!OpenTables({TTableSpec(TableIdAPERAKR), TTableSpec(TableIdKEUZE)}) ||
        Tables().GetTable(TableIdAPERAKR) == nullptr)
        return false;
    SetMainFields({1, 2, 5, 6, 9, 10, 11});
    SetRightColumnFields({4, 3});
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true))
        return false;
    SetDescriptionWidth(2, 50);
    SetDescriptionWidth(5, 50);
    SetDescriptionWidth(6, 20);
    if (!LayoutFields(top, left))
        return false;
    // Only view mode with key values looks up a record here. If none matches, Build still succeeds
    // and the window stays open without a loaded record.
    if (kindWord == kViewKind && !keyValues.isEmpty()) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        TSltlArr key;
        TDbfTb *table = Table();
        // The key parts in the order in which callers must list keyValues. Each is padded to its
        // field's width before the lookup; a shorter list leaves the remaining parts as they were
        // initialised.
        const int fields[] = {1, 2, 3, 5, 6};
        for (int i = 0; i < 5 && i < keyValues.size(); ++i)
            key[std::size_t(i)] = PadRight(keyValues[i], std::uint16_t(table->FieldSize(fields[i])), QLatin1Char(' '));
        if (LocateRecord(key))
            LoadRecord(*table);
    }
    AddSearchButtons({1});
    EnterField(1);
    return true;
}

void TAprakMut::LoadRecord(TDbfTb &table)
{
    TAlgMut::LoadRecord(table);
    // Field 2 is read padded because OfferReferenceText counts columns.
    SetFieldDescription(2, OfferReferenceText(table.GetFieldText(5), table.GetFieldPadded(2)));
    SetFieldDescription(
        5, TrimRightSpaces(GetChoiceText(Tables().GetTable(TableIdKEUZE), QStringLiteral("BEVTYPE "), table.GetFieldText(5).trimmed())));
    // Field 6 is described by the record's own field 7, which has no place of its own in the
    // layout.
    SetFieldDescription(6, TrimRightSpaces(table.GetFieldText(7)));
}

bool TAprakMut::FieldSearch(int field, int mode)
{
    if (field == 1) {
        // The lower left corner of the field's label in screen coordinates, so the search opens
        // right below it.
        const QPoint point = ValueLabel(1) != nullptr ? ValueLabel(1)->mapToGlobal(QPoint(0, ValueLabel(1)->height()))
                                                      : QPoint();
        return OpenRecordSearch(TableIdAPERAKR, point, 1, GetFieldText(1).trimmed(), 1, 1);
    }
    return TAlgMut::FieldSearch(field, mode);
}

void TAprakMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                              const QString &fieldText)
{
    if (tag == 1 && table != nullptr && !table->Eof()) {
        // The chosen record as a whole, then on to the next field.
        LoadRecord(*table);
        // The next field is found by position, since the layout does not follow the field numbers.
        EnterField(Model().FieldAt(Model().PositionOf(1) + 1));
        return;
    }
    TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
}

bool ShowAperakForReference(QWidget *maker, QWidget *owner, const QString &reference, const QString &sequence)
{
    // Looked up before any window is made, so a missing record returns false without a log
    // message.
    TAperak found;
    if (!FindAperakRecord(reference, sequence, found))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TAlgChldVen *window = nullptr;
    QString error;
    try {
        // The values follow the order of fields[] in Build, and kViewKind is what makes Build use
        // them.
        window = OpenWorkerWindow<TAprakMut>(owner, maker, 0, 0, TableIdAPERAKR, 1, QString(),
                                             QStringList{found.dateTime, found.reference, found.count, found.kind,
                                                         found.textFunction},
                                             kViewKind, TOnChosen());
    } catch (const std::exception &exception) {
        error = QString::fromLocal8Bit(exception.what());
    }
    // Reached after success and after a caught exception alike, so the wait cursor does not stay
    // behind.
    QApplication::restoreOverrideCursor();
    if (window == nullptr) {
        if (TheMessageLogger)
            TheMessageLogger->AddMessage(
                (error.isEmpty() ? QString() : error + QLatin1Char(' ')) + QStringLiteral("Nieuw venster kon niet gemaakt worden"),
                {}, true, 5);
        return false;
    }
    return true;
}

void BindAperakWindowClass()
{
    BindEditClass(QStringLiteral("TAprakMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TAprakMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                             request.caption, request.keyValues, request.kind, request.onChosen);
    });
}
