/*
 * Edits the header of a goods receipt: supplier, purchase order, order line, receipt number and
 * date. Leaving a field runs its check through FieldExit, which may fill other fields, and then
 * refreshes the descriptions. FieldSearch narrows its lists by what is already entered, and
 * ReceiveChoice puts the chosen record's keys in the fields and sends them through the same
 * FieldExit. The company must be filled before any check or search, since the keys begin with it.
 * WriteRecord saves the header and has to succeed before the lines window opens, because the lines
 * hang under the receipt's final number.
 */
#include "logistics/ui/goods_receipt_window.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "logistics/purchase_order_lines.h"
#include "logistics/purchase_orders.h"
#include "logistics/ui/purchase_lines_window.h"
#include "masters/goods_receipts.h"
#include "masters/relation.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace h = purchase_order_fields;
namespace l = purchase_line_fields;

namespace {

// ONTVNG fields.
constexpr int kCompany = 1;
constexpr int kOrder = 2;
constexpr int kNumber = 3;
constexpr int kSupplier = 4;
constexpr int kDate = 5;
constexpr int kCompanyOrder = 6;
constexpr int kNew = 7;
constexpr int kLine = 8;
constexpr int kOrderYear = 9;
// From this field up to the last one the contents are cleared when a number turns out to be a new
// receipt.
constexpr int kFirstLineField = 10;

constexpr quint16 kNone[5] = { 0, 0, 0, 0, 0 };

// Gives a number the form it has in the table's keys: trimmed and padded with spaces on the left.
// Width 6 turns "42" into "    42". Longer text is cut at the right, so "1234567" becomes
// "123456".
QString RightAligned(const QString &text, int width)
{
    return text.trimmed().rightJustified(width, QLatin1Char(' '), true);
}

} // namespace

// A constructor cannot return failure, so a Build that fails closes the window instead. Venster is
// tested first because Build can stop before there is a window.
TOntvMut::TOntvMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                   const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgKop(owner)
{
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen)) && Venster) {
        Venster->close();
    }
}

TOntvMut::~TOntvMut() = default;

// Returns false when the tables, the window or the layout cannot be set up. A key that is not
// found is no failure: the window then opens without a loaded receipt.
bool TOntvMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                     const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    if (!OpenTables({ TTableSpec(TableIdONTVNG), TTableSpec(TableIdBESTEL), TTableSpec(TableIdBSTRGL),
                      TTableSpec(TableIdRELATIE) }) ||
        Tables().GetTable(TableIdONTVNG) == nullptr) {
        return false;
    }
    // This is the order in which the fields are listed on the form, not their order in the table.
    SetMainFields({ kSupplier, kOrder, kLine, kNumber, kDate });
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    for (const auto &[field, width] :
         { std::pair { kOrder, 30 }, { kNumber, 20 }, { kSupplier, 30 }, { kDate, 18 }, { kLine, 34 } }) {
        SetDescriptionWidth(field, width);
    }
    if (!LayoutFields(top, left)) {
        return false;
    }
    // The ampersand gives the button an Alt shortcut on its first letter. The test prevents a
    // second one, since "&&" would show as a plain ampersand.
    if (QPushButton *lines = LinesButton(); lines != nullptr && !lines->text().startsWith(QLatin1Char('&'))) {
        lines->setText(u"&"_s + lines->text());
    }
    std::vector<int> searches { kSupplier, kOrder, kLine };
    // Matches FieldSearch, which refuses a search on the receipt number in the other open modes.
    if (openMode == 0) {
        searches.push_back(kNumber);
    }
    AddSearchButtons(searches);
    if (openMode == 0 && kindWord != 2) {
        SetFieldHint(kNumber, u"[Tab] = Zoeken"_s + u"   ..   [Enter] op Leeg = Volgend Vrij Nr."_s);
    }
    // The caller passes company, order and receipt number in that order. They are padded as the
    // table stores them, text on the right and numbers on the left, or the key would not match.
    if (openMode != 0 && keyValues.size() >= 3 && Venster) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        TSltlArr key;
        key[0] = keyValues.at(0).leftJustified(Table()->FieldSize(kCompany), QLatin1Char(' '), true);
        key[1] = RightAligned(keyValues.at(1), Table()->FieldSize(kOrder));
        key[2] = RightAligned(keyValues.at(2), Table()->FieldSize(kNumber));
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    }
    EnterField(CurrentField());
    return true;
}

void TOntvMut::CompanyIfBlank()
{
    if (IsBlank(GetFieldText(kCompany))) {
        SetFieldText(kCompany, CurrentCompanyNumber);
    }
}

QString TOntvMut::OrderKey() { return PurchaseOrderKey(GetFieldText(kCompany), GetFieldText(kOrder)); }

// Returns false for a blank order without touching header, as well as when the order is not found.
bool TOntvMut::ReadOrder(TStrList &header)
{
    if (IsBlank(GetFieldText(kOrder))) {
        return false;
    }
    return ReadPurchaseOrderHeader(
        Tables().GetTable(TableIdBESTEL), GetFieldText(kCompany), GetFieldText(kOrder).trimmed(), header);
}

// Changes descriptions and no field contents, so it can be run at any moment, also after a check
// that failed.
void TOntvMut::ShowDescriptions()
{
    TStrList order;
    if (ReadOrder(order)) {
        const QString text = order.Get(5).trimmed() + u" - "_s + order.Get(6).trimmed();
        SetFieldDescription(kOrder, text.trimmed());
    } else {
        SetFieldDescription(kOrder, QString());
    }
    SetFieldDescription(kSupplier,
        IsBlank(GetFieldText(kSupplier))
            ? QString()
            : GetRelationName(Tables().GetTable(TableIdRELATIE),
                  RightAligned(GetFieldText(kSupplier), Table()->FieldSize(kSupplier))));
    SetFieldDescription(kDate, DayNameText(GetFieldText(kDate)));
    SetFieldDescription(kLine, TrimRightSpaces(LookupPurchaseLine(OrderKey(), GetFieldText(kLine))));
}

void TOntvMut::LoadRecord(TDbfTb &table)
{
    TAlgMut::LoadRecord(table);
    // A loaded receipt exists, so a "(nieuwe ontvangst)" left by an earlier number has to go.
    SetFieldDescription(kNumber, QString());
    ShowDescriptions();
}

// A blank order is accepted. A known order overrules the supplier typed and also sets the order
// year; an unknown one is refused and leaves both unchanged.
bool TOntvMut::CheckOrder()
{
    if (IsBlank(GetFieldText(kOrder))) {
        return true;
    }
    SetFieldText(kOrder, RightAligned(GetFieldText(kOrder), Table()->FieldSize(kOrder)));
    TStrList order;
    if (!ReadOrder(order)) {
        return false;
    }
    SetFieldText(kSupplier, order.Get(h::kSupplier));
    SetFieldText(kOrderYear, order.Get(h::kYear));
    return true;
}

// Decides whether the number means an existing receipt or a new one. A blank number gets a
// proposal; when there is none, or the text is not a number, the field is emptied and refused. A
// known number loads its receipt, an unknown one prepares an empty receipt. The definite number is
// settled when WriteRecord saves.
bool TOntvMut::CheckReceiptNumber()
{
    QString text = GetFieldText(kNumber);
    if (IsBlank(text)) {
        text = ProposeGoodsReceiptNumber(GetFieldText(kCompany));
    }
    if (!IsBlank(text) && !StartsLikeNumber(text.trimmed())) {
        SetFieldText(kNumber, QString());
        return false;
    }
    if (IsBlank(text)) {
        SetFieldText(kNumber, QString());
        return false;
    }
    // The fraction is dropped by the conversion to a whole number, and the result is aligned so
    // that the key built below can match.
    const qlonglong whole = static_cast<qlonglong>(TextToFloat(text.trimmed()));
    SetFieldText(kNumber, RightAligned(QString::number(whole), Table()->FieldSize(kNumber)));
    TSltlArr key;
    Model().BuildKey(key);
    if (Model().LocateRecord(key)) {
        // Loads only when the key differs from that of the receipt already loaded. Without this
        // test, passing the number field again would overwrite changes not yet saved.
        if (key[0] != Model().CurrentKey()[0] || key[1] != Model().CurrentKey()[1] ||
            key[2] != Model().CurrentKey()[2]) {
            // The line typed stays with the receipt loaded.
            const QString line = GetFieldText(kLine);
            LoadRecord(*Table());
            SetFieldText(kLine, line);
        }
        SetFieldText(kNew, u"N"_s);
        SetFieldDescription(kNumber, QString());
        return true;
    }
    SetFieldDescription(kNumber, u"(nieuwe ontvangst)"_s);
    SetFieldText(kDate, DateToText(Table()->FieldSize(kDate), QDateToDateTime(ProgramToday())));
    SetFieldText(kCompanyOrder, QString());
    SetFieldText(kNew, u"J"_s);
    // Otherwise contents of the receipt shown before would be saved with the new one.
    for (int field = kFirstLineField; field < Model().RowCount(); ++field) {
        SetFieldText(field, QString());
    }
    // With the old key still in place, going back to the earlier receipt would look like "already
    // loaded" and its cleared fields would not be read again.
    Model().ClearCurrentKey();
    return true;
}

// A blank date becomes today. A valid date is written back in the table's own notation; an invalid
// one stays as typed so that it can be corrected.
bool TOntvMut::CheckDate()
{
    QString text = GetFieldText(kDate);
    if (IsBlank(text)) {
        text = DateToText(Table()->FieldSize(kDate), QDateToDateTime(ProgramToday()));
    }
    const TDateTime value = TextToDate(text);
    if (IsNoDate(value)) {
        return false;
    }
    SetFieldText(kDate, DateToText(Table()->FieldSize(kDate), value));
    return true;
}

// A line has meaning only within an order, so the order is checked first, which also fills
// supplier and year. A blank line or order counts as invalid here, and so does a line whose lookup
// gives an empty text.
bool TOntvMut::CheckLine()
{
    if (IsBlank(GetFieldText(kLine)) || IsBlank(GetFieldText(kOrder)) || !CheckOrder()) {
        return false;
    }
    SetFieldText(kLine, RightAligned(GetFieldText(kLine), Table()->FieldSize(kLine)));
    return !LookupPurchaseLine(OrderKey(), GetFieldText(kLine)).isEmpty();
}

// Runs the check of the field being left and passes NextPosition the place to go: the next
// position when valid, the same one when not. A field at position 2 thus proposes 3 or 2.
int TOntvMut::FieldExit(int field, int mode)
{
    CompanyIfBlank();
    bool valid = true;
    switch (field) {
    case kOrder:
        valid = CheckOrder();
        break;
    case kNumber:
        valid = CheckReceiptNumber();
        break;
    case kSupplier:
        // A blank supplier is allowed. Only a number that exists is rewritten in aligned form, so
        // a wrong one stays as typed.
        valid = IsBlank(GetFieldText(kSupplier)) ||
                RelationExists(Tables().GetTable(TableIdRELATIE),
                               RightAligned(GetFieldText(kSupplier), Table()->FieldSize(kSupplier)));
        if (valid && !IsBlank(GetFieldText(kSupplier))) {
            SetFieldText(kSupplier, RightAligned(GetFieldText(kSupplier), Table()->FieldSize(kSupplier)));
        }
        break;
    case kDate:
        valid = CheckDate();
        break;
    case kLine:
        valid = CheckLine();
        break;
    default:
        break;
    }
    ShowDescriptions();
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, { kLine, kNumber }, valid ? position + 1 : position);
}

bool TOntvMut::FieldSearch(int field, int mode)
{
    // The list opens at the lower left corner of the field, or at 0,0 when the field has no label.
    const QPoint point = ValueLabel(field) != nullptr
        ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
        : QPoint();
    const QString text = GetFieldText(field).trimmed();
    CompanyIfBlank();
    // The company is padded to its full width because the filters join it with the next key part;
    // without the spaces that part would start at the wrong position.
    const QString company = GetFieldText(kCompany).leftJustified(Table()->FieldSize(kCompany), QLatin1Char(' '), true);
    const bool withSupplier = !IsBlank(GetFieldText(kSupplier));
    const QString supplier = RightAligned(GetFieldText(kSupplier), Table()->FieldSize(kSupplier));
    switch (field) {
    case kOrder:
        if (withSupplier) {
            return OpenFilteredRecordSearch(TableIdBESTEL, point, field, text, 2, 1, kNone, company + supplier,
                                            h::kCompanySupplier);
        }
        return OpenFilteredRecordSearch(TableIdBESTEL, point, field, text, 2, StartsLikeNumber(text) ? 1 : 2, kNone,
                                        company, h::kCompany);
    case kNumber:
        if (OpenMode() != 0) {
            return false;
        }
        return OpenFilteredRecordSearch(TableIdONTVNG, point, field, text, kNumber, 1, kNone,
                                        company + RightAligned(GetFieldText(kOrder), Table()->FieldSize(kOrder)),
                                        kCompanyOrder);
    case kSupplier:
        return OpenFilteredRecordSearch(TableIdRELATIE, point, field, text, 1, 1, kNone, u"J"_s, 32);
    case kLine:
        // Takes the narrowest filter available: the lines of the order when one is entered, else
        // those of the supplier, else all lines.
        if (!IsBlank(GetFieldText(kOrder))) {
            return OpenFilteredRecordSearch(TableIdBSTRGL, point, field, text, l::kLineNumber, 5, kNone, OrderKey(),
                                            l::kOrderKey);
        }
        if (withSupplier) {
            return OpenFilteredRecordSearch(TableIdBSTRGL, point, field, text, l::kLineNumber, 3, kNone, supplier,
                                            l::kSupplier);
        }
        return OpenRecordSearch(TableIdBSTRGL, point, field, text, l::kLineNumber, 1);
    default:
        return TAlgMut::FieldSearch(field, mode);
    }
}

void TOntvMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                             const QString &fieldText)
{
    // A tag that is no field of this window, or a choice without a table, is left to the base
    // class.
    if (!Model().IsField(tag) || table == nullptr) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    switch (tag) {
    case kOrder:
        SetFieldText(kOrder, table->GetFieldPadded(h::kNumber));
        break;
    case kNumber:
        SetFieldText(kNumber, table->GetFieldPadded(kNumber));
        break;
    case kSupplier:
        SetFieldText(kSupplier, table->GetFieldPadded(1));
        break;
    case kLine: {
        // The line's order key is the company followed by the order number.
        const QString orderKey = table->GetFieldPadded(l::kOrderKey);
        // The order is filled along with the line because CheckLine refuses a line without one.
        // With a company width of 3, the key "A  " plus "    42" gives "42" here, which CheckOrder
        // aligns again.
        SetFieldText(kOrder, orderKey.mid(Table()->FieldSize(kCompany)).trimmed());
        SetFieldText(kLine, table->GetFieldPadded(l::kLineNumber));
        break;
    }
    default:
        SetFieldText(tag, keyText);
        break;
    }
    Model().SetModified(true);
    // A chosen value goes through the same check as a typed one, so choosing an order also fills
    // its supplier, and choosing a number loads its receipt.
    const int next = FieldExit(tag, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

// Returns false after showing a message when the receipt could not be written. The fields and the
// changed mark are then left alone, so the user can try again, and callers must not go on as if it
// were saved.
bool TOntvMut::WriteRecord()
{
    CompanyIfBlank();
    TStrList fields;
    Model().CollectFields(fields);
    bool written = false;
    try {
        written = WriteGoodsReceipt(Venster.data(), fields);
    } catch (const std::exception &error) {
        // The company's counter or the receipt held by another workstation.
        ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s, { QString::fromLocal8Bit(error.what()) }, 0);
        return false;
    }
    if (!written) {
        ShowGlyphMessage(3, u"Opslaan niet gelukt, er kon geen ontvangstnummer worden uitgegeven."_s, {}, 0);
        return false;
    }
    // The fields are read back because writing may have filled in values, the receipt number among
    // them.
    for (int field = 1; field < Model().RowCount(); ++field) {
        SetFieldText(field, fields.Get(field));
    }
    SetFieldDescription(kNumber, QString());
    // The key is built from what was written: a new receipt has its final
    // number now.
    Model().BuildKey(Model().BuiltKey());
    TSltlArr key = Model().BuiltKey();
    Model().LocateRecord(key);
    // Marks the saved receipt as the one loaded, so that CheckReceiptNumber does not read it again
    // over later changes.
    Model().CurrentKey() = key;
    Model().SetModified(false);
    return true;
}

bool TOntvMut::MayDelete()
{
    ShowGlyphMessage(3,
        u"Een ontvangst kan niet verwijderd worden; wijzig de ontvangen aantallen in de regels van de ontvangst."_s,
        {}, 0);
    return false;
}

// Deleting lines is refused for a receipt, in keeping with MayDelete. For the other modes a header
// that cannot be saved keeps the lines window closed.
bool TOntvMut::CreateLinesWindow(int mode)
{
    if (mode == header_lines::kLinesDelete) {
        return false;
    }
    // The lines book under the receipt's number: the header is written first.
    if (!WriteRecord()) {
        return false;
    }
    const int top = TopBelowNumberRow();
    // Only the number top is captured, not this window. The lines open below the number row, and
    // at the requested top when that row has no position.
    return OpenLinesWindow(mode, TableIdBSTRGL, [top](const TLinesRequest &r) {
        return OpenPurchaseLinesWindow(r.owner, r.maker, top >= 0 ? top : r.top, r.left, r.headerValues,
                                       kPurchaseLinesReceipt, r.caption, r.onClosed);
    });
}

// Adds the lower edge of the number field to the top of the window's frame: a frame at 100 with
// the edge at 60 gives 160. A negative sum becomes 0, which keeps -1 free to mean that there is no
// field or window.
int TOntvMut::TopBelowNumberRow()
{
    TMutLabel *label = ValueLabel(kNumber);
    if (label == nullptr || !Venster) {
        return -1;
    }
    const QPoint bottom = label->mapTo(Venster->Frame(), QPoint(0, label->height()));
    return std::max(Venster->FrameGeometry().top() + bottom.y(), 0);
}

// Prints nothing: it checks the current field and offers to save. A usable position returned by
// FieldExit means that field needs attention first, so the window beeps and goes there.
void TOntvMut::Print(const QString &, int)
{
    const int field = CurrentField() != 0 ? CurrentField() : Model().FieldAt(1);
    LeaveField(field);
    const int position = FieldExit(field, 2);
    if (Model().IsPosition(position)) {
        QApplication::beep();
        EnterField(Model().FieldAt(position));
        return;
    }
    if (Model().Modified() && ConfirmDataCorrect(Venster.data()) == kChoiceFirst) {
        Model().BuildKey(Model().BuiltKey());
        if (WriteRecord()) {
            EnterField(Model().FieldAt(1));
            return;
        }
    }
    // Reached when nothing was changed, the user declined or saving failed; the user returns to
    // the field they came from.
    EnterField(field);
}

void TOntvMut::FormActivate()
{
    TAlgKop::FormActivate();
    // Activation can arrive before the window is fully set up; there is nothing to describe then.
    if (!Ready()) {
        return;
    }
    // Descriptions only: the fields typed and the changed mark stay.
    ShowDescriptions();
}

// Registers how to make this window under its class name, so it must run before the window is
// asked for by that name. The request's values are passed on unchanged.
void BindGoodsReceiptWindowClasses()
{
    BindEditClass(u"TOntvMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TOntvMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                            request.caption, request.keyValues, request.kind, request.onChosen);
    });
}
