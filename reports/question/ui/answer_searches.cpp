// The searches, selections and calendars of the question window's fields and
// how a choice made in them comes back into the answers.

#include "reports/question/ui/answer_checks.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/tables/temp_tables.h"
#include "masters/system_settings.h"
#include "reports/question/question_host.h"
#include "reports/question/ui/answer_checks_p.h"
#include "reports/question/ui/date_range_selector.h"
#include "windows/ui/choice_callback.h"
#include "windows/ui/date_chooser.h"
#include "windows/ui/record_edit.h"

#include <array>

using namespace Qt::StringLiterals;

using namespace answer_checks_internal;

namespace {

// The selection windows may mark with the selection keys; nothing else.
constexpr std::array<quint16, 3> kSelectionSwitches = {0, 0, 1};

// Gives exactly the asked width: short text is filled with spaces and long text is cut. Filter
// values are joined from such parts, and one part of the wrong length would shift all that follow.
QString Padded(const QString &text, int width)
{
    return PadRight(text, std::uint16_t(width), QLatin1Char(' ')).left(width);
}

// Three characters wide, as the filter values below expect; company "1" becomes "1" and two
// spaces.
QString Company(TQuestionHost &host)
{
    return Padded(TrimRightSpaces(CompanyNumber(host)), 3);
}

// Relation numbers are aligned to the right in six positions, so "123" becomes three spaces and
// "123". Filter values need this form because they are compared as text.
QString RelationNumber(const QString &text)
{
    return PadLeft(table_use::TrimBoth(text), 6, QLatin1Char(' '));
}

// The company's orders by supply date when the system setting asks for the
// date order of orders, else by order number.
int OrderIndexBySetting()
{
    // Both indexes start with the company, field 1, so callers can filter on that field whichever
    // order the setting gives.
    if (table_use::TrimBoth(GetOrderNumberOrDateMode(nullptr)) == QLatin1String("D")) {
        return IndexByFields(TableIdORDER, {1, 21}, 2);
    }
    return IndexByFields(TableIdORDER, {1, 2}, 1);
}

bool OpenCalendarOf(TQuestionHost &host, int field, QPoint point)
{
    TAlgMut &editor = host.Editor();
    QString date = host.FieldText(field);
    if (IsBlank(date)) {
        // An empty field opens the calendar on today. The text length follows the field but is
        // held between 8 and 10: a width of 6 gives 8, a width of 12 gives 10.
        date = DateToText(std::max(8, std::min(10, host.FieldWidth(field))), QDateToDateTime(ProgramToday()));
    }
    return OpenCalendar(&editor, point, field, date, ChoiceCallbackOf(&editor));
}

// Function 62: the orders by supply date (field 21) from field 12 to field
// 13, on the order supply date, company, order number.
bool OpenOrdersOfSupplyDates(TQuestionHost &host, QPoint point, TRcSlTb *selection)
{
    // The upper bound comes before the lower one in this call, hence field 13 before field 12.
    // Both are turned into yyyymmdd because the range is compared as text: "20240131" sorts before
    // "20240201", which day-first dates would not do.
    return OpenDateRangeSelectorPreset(host.Editor(), TableIdORDER, point, 21, DateTextToYmd(host.FieldText(13)),
                                       DateTextToYmd(host.FieldText(12)), selection, 4,
                                       IndexByFields(TableIdORDER, {21, 1, 2}, 1), kSelectionSwitches,
                                       TableIdRELATIE, 4);
}

// Each branch marks in the same record selection and reports as field 4; they differ in the
// filter, the index and the start text. A filter value must have the layout of the field whose
// number follows it, and the index must start with that field.
bool OpenOrderSelection(TQuestionHost &host, QPoint point)
{
    TAlgMut &editor = host.Editor();
    TRcSlTb *selection = EnsureRecordSelection(host, TableIdORDER);
    const QString company = Company(host);
    const int function = host.FunctionNumber();
    const std::span<const quint16> switches(kSelectionSwitches);
    // Field 76 is filtered on the company and the sales method joined, here "FAC". Today's date
    // goes along as yyyymmdd, with an index that has field 20 after field 76.
    if (function == 2) {
        return editor.OpenFilteredRecordSelectorPreset(
            TableIdORDER, point, selection, 4, DateToYmd(QDateToDateTime(ProgramToday())), 0,
            IndexByFields(TableIdORDER, {76, 20}, 1), switches, company + u"FAC"_s, 76, TableIdRELATIE, 4);
    }
    if (function == 32) {
        // Field 41 holds company and buyer only, so the orders of the buyer
        // are offered; the window refuses a choice of different invoices.
        return editor.OpenFilteredRecordSelector(TableIdORDER, point, selection, 4, QString(), 0,
                                                 IndexByFields(TableIdORDER, {41}, 1), switches,
                                                 company + RelationNumber(host.FieldText(25)), 41);
    }
    // The same joined field 76 as for function 2, now with the sales method answered in field 59.
    // When that answer is blank, function 44 falls through to the company's full list.
    if (function == 44 && !IsBlank(host.FieldText(59))) {
        return editor.OpenFilteredRecordSelectorPreset(
            TableIdORDER, point, selection, 4, QString(), 0, IndexByFields(TableIdORDER, {76}, 1), switches,
            company + Padded(host.FieldText(59), 3), 76, TableIdRELATIE, 4);
    }
    // Both dates are needed for a range; with one of them blank the full list at the end is
    // offered instead.
    if (function == 62 && !IsBlank(host.FieldText(12)) && !IsBlank(host.FieldText(13))) {
        return OpenOrdersOfSupplyDates(host, point, selection);
    }
    return editor.OpenFilteredRecordSelectorPreset(TableIdORDER, point, selection, 4, QString(), 0,
                                                   OrderIndexBySetting(), switches, company, 1, TableIdRELATIE, 4);
}

// Narrows the invoice history by whichever of relation (field 25) and year (field 55) is filled
// in. Each combination has its own joined field in ARCFAK, and the choice comes back as field 54
// in all four cases.
bool OpenInvoiceHistorySearch(TQuestionHost &host, QPoint point, const QString &text)
{
    TAlgMut &editor = host.Editor();
    const QString company = Company(host);
    const QString relation = host.FieldText(25);
    const QString year = host.FieldText(55);
    const std::span<const quint16> none;
    // With neither answer filled in only the company limits the list, so the first index will do.
    if (IsBlank(relation) && IsBlank(year)) {
        return editor.OpenFilteredRecordSearch(TableIdARCFAK, point, 54, text, 8, 1, none, company, 1);
    }
    if (IsBlank(relation)) {
        return editor.OpenFilteredRecordSearch(TableIdARCFAK, point, 54, text, 8,
                                               IndexByFields(TableIdARCFAK, {12}, 1), none,
                                               company + Padded(year, 4), 12);
    }
    if (IsBlank(year)) {
        return editor.OpenFilteredRecordSearch(TableIdARCFAK, point, 54, text, 8,
                                               IndexByFields(TableIdARCFAK, {14}, 1), none,
                                               company + RelationNumber(relation), 14);
    }
    // The parts must follow the order company, relation, year. Company "1", relation "123" and
    // year "2024" give "1", five spaces and "1232024".
    return editor.OpenFilteredRecordSearch(TableIdARCFAK, point, 54, text, 8, IndexByFields(TableIdARCFAK, {13}, 1),
                                           none, company + RelationNumber(relation) + Padded(year, 4), 13);
}

// The selection table that came back is the window's own: every search
// above passes the window's selection (making it first when there was none),
// so the marks are in the record selection already.
void SelectionChosen(TQuestionHost &host)
{
    host.SetModified(true);
}

// Function 32: the orders of one collective invoice share its number; the
// first number found goes into field 85.
void CompareInvoiceNumbers(TQuestionHost &host)
{
    TRcSlTb *selection = host.RecordSelection();
    if (selection == nullptr) {
        return;
    }
    QString invoiceNumber;
    bool differs = false;
    for (const std::vector<QString> &key : SelectedKeys(*selection)) {
        QString number;
        // A key may have a single part, so the order number falls back to an empty text. An order
        // that cannot be found is passed over and does not count as a difference.
        if (!LookupRecord(TableIdORDER, {{key.at(0)}, {key.size() > 1 ? key.at(1) : QString()}},
                          [&](const TDbfTb &order) { number = table_use::PaddedField(order, 27); })) {
            continue;
        }
        // Orders without an invoice number do not take part: a blank, "1001" and "1001" agree.
        // When no order has a number, field 85 is made empty.
        if (IsBlankOrZero(number)) {
            continue;
        }
        // The first number is kept as read, with its padding, for field 85; the comparison trims
        // both sides so that padding cannot make a difference.
        if (invoiceNumber.isEmpty()) {
            invoiceNumber = number;
        } else if (table_use::TrimBoth(number) != table_use::TrimBoth(invoiceNumber)) {
            differs = true;
            break;
        }
    }
    // On a difference the whole selection is dropped, not just the order that differs, and field
    // 85 is emptied so that no number of an earlier choice stays behind.
    if (differs) {
        ShowGlyphMessage(3, u"De factuurnummers van de gekozen orders moeten overeen komen."_s, QStringList(), 0);
        ClearSelection(selection);
        host.SetFieldText(85, QString());
        return;
    }
    host.SetFieldText(85, invoiceNumber);
}

// Function 2: an order whose invoice number another order of the company
// shares was printed on a collective invoice; printing it alone again would
// give a second invoice with that number.
void RemoveCollectiveInvoiceOrders(TQuestionHost &host)
{
    TRcSlTb *selection = host.RecordSelection();
    if (selection == nullptr) {
        return;
    }
    try {
        table_use::TTableUse orders(nullptr, nullptr, TableIdORDER);
        if (!orders) {
            return;
        }
        TDbfTb &order = *orders.Table();
        // Index 0 means there is none on company and invoice number. Sharing cannot be tested
        // then, and all orders stay selected.
        const int byInvoice = IndexByFields(TableIdORDER, {1, 27}, 0);
        for (const std::vector<QString> &key : SelectedKeys(*selection)) {
            // The previous round may have left the table on the invoice index, while the order key
            // can only be found on the first index.
            order.SetIndexNr(1);
            const QString orderKey[2] = {key.at(0), key.size() > 1 ? key.at(1) : QString()};
            if (!order.FindKeyValues(orderKey)) {
                continue;
            }
            // These values are copied now because the seek on the invoice number below moves the
            // table to another record.
            const QString company = order.GetFieldPadded(1);
            const QString number = order.GetFieldPadded(27);
            const QString orderNumber = order.GetFieldPadded(2);
            // Orders without an invoice number would otherwise all seem to share one, namely the
            // blank or zero number.
            if (IsBlankOrZero(number) || byInvoice == 0) {
                continue;
            }
            order.SetIndexNr(byInvoice);
            const QString invoiceKey[2] = {company, number};
            if (!order.FindKeyValues(invoiceKey)) {
                continue;
            }
            // The seek may land on the selected order itself, so one hit proves nothing; a second
            // record with the same company and number does. If orders 10 and 11 both carry 5001,
            // either one is found to be shared. If order 12 alone carries 5002, the next record
            // differs and it stays.
            order.Next();
            const bool shared = !order.Eof() && order.GetFieldPadded(1) == company &&
                                order.GetFieldPadded(27) == number;
            if (!shared) {
                continue;
            }
            selection->ToggleSelection(key);
            ShowGlyphMessage(2,
                             u"Ordernummer "_s + table_use::TrimBoth(orderNumber) +
                                 u" is reeds afgedrukt in een verzamelfactuur."_s,
                             QStringList(), 0);
        }
    } catch (const std::exception &) {
        // The table layer has reported it; the selection stays as chosen.
    }
}

} // namespace

// Opens the window that belongs to the field. The field number goes along as the tag under which
// ReceiveAnswerChoice gets the choice back, so a field added here may need a case there too. The
// result is false for a field without a search.
bool OpenAnswerSearch(TQuestionHost &host, int field, QPoint point)
{
    TAlgMut &editor = host.Editor();
    const int function = host.FunctionNumber();
    const QString text = host.FieldText(field);
    const QString company = Company(host);
    const std::span<const quint16> none;
    const std::span<const quint16> selecting(kSelectionSwitches);
    switch (field) {
    case 1:
        return editor.OpenRecordSearch(TableIdBEDRF, point, field, text, 2, 1);
    case 4:
        return OpenOrderSelection(host, point);
    case 5:
        // These four functions mark in the separate relation selection and offer all relations;
        // the others mark in the record selection and see only relations with "J" in field 31.
        // ReceiveAnswerChoice makes the same split, and the two lists of functions must stay
        // equal.
        if (function == 6 || function == 7 || function == 8 || function == 29) {
            return editor.OpenRecordSelector(TableIdRELATIE, point, EnsureRelationSelection(host), field, QString(), 0,
                                             1, selecting);
        }
        return editor.OpenFilteredRecordSelector(TableIdRELATIE, point, EnsureRecordSelection(host, TableIdRELATIE),
                                                 field, QString(), 0, IndexByFields(TableIdRELATIE, {31}, 1),
                                                 selecting, u"J"_s, 31);
    case 11:
        return editor.OpenRecordSelector(TableIdLOCATIE, point, EnsureRecordSelection(host, TableIdLOCATIE), field,
                                         QString(), 0, 1, selecting);
    // The date fields share one calendar, which starts on the date already filled in.
    case 12:
    case 13:
    case 30:
    case 31:
    case 36:
    case 41:
    case 57:
    case 97:
    case 98:
        return OpenCalendarOf(host, field, point);
    case 21:
        return editor.OpenRecordSelector(TableIdRELATIE, point, EnsureRecordSelection(host, TableIdRELATIE), field,
                                         QString(), 0, 1, selecting);
    case 23:
    case 26:
    case 27:
        return editor.OpenRecordSearch(TableIdRELTYP, point, field, text, 2, 1);
    case 24:
        return editor.OpenRecordSearch(TableIdMAILCD, point, field, text, 2, 1);
    // The same filter on field 31 as the selection of field 5, but for a single relation, so no
    // selection keys are switched on.
    case 25:
        return editor.OpenFilteredRecordSearch(TableIdRELATIE, point, field, text, 3,
                                               IndexByFields(TableIdRELATIE, {31}, 1), none, u"J"_s, 31);
    case 32:
        return editor.OpenFilteredRecordSelector(TableIdAANB, point, EnsureRecordSelection(host, TableIdAANB), field,
                                                 QString(), 0, 1, selecting, company, 1);
    case 33:
        return editor.OpenFilteredRecordSearch(TableIdAANB, point, field, text, 0, 1, none, company, 1);
    case 34:
    case 35:
        return editor.OpenRecordSearch(TableIdRELATIE, point, field, text, 3, 1);
    case 38:
        return editor.OpenFilteredRecordSelector(TableIdRELATIE, point, EnsureRecordSelection(host, TableIdRELATIE),
                                                 field, QString(), 0, IndexByFields(TableIdRELATIE, {33}, 1),
                                                 selecting, u"J"_s, 33);
    // KEUZE holds several lists in one table, told apart by a name of eight characters in field 1.
    // Padding the name keeps the filter at that full width; fields 59 and 92 read other lists in
    // the same way.
    case 39:
        return editor.OpenFilteredRecordSelector(TableIdKEUZE, point, EnsureRecordSelection(host, TableIdKEUZE), field,
                                                 QString(), 0, 1, selecting, Padded(u"PRDSOORT"_s, 8), 1);
    case 44:
    case 122:
    case 123:
        return editor.OpenRecordSearch(TableIdPROD, point, field, text, 3, 1);
    // The filter is on the company alone, which fits because both indexes that OrderIndexBySetting
    // can choose start with it.
    case 49:
        return editor.OpenFilteredRecordSearchPreset(TableIdORDER, point, field, text, 0, OrderIndexBySetting(), none,
                                                     company, 1, TableIdRELATIE, 4);
    case 54:
        return OpenInvoiceHistorySearch(host, point, text);
    case 59:
        return editor.OpenFilteredRecordSearch(TableIdKEUZE, point, field, text, 3, 1, none,
                                               Padded(u"VERKWZ_S"_s, 8), 1);
    case 72:
        return editor.OpenRecordSelector(TableIdPROD, point, EnsureRecordSelection(host, TableIdPROD), field,
                                         QString(), 0, 1, selecting);
    case 74:
        return editor.OpenRecordSelector(TableIdVBNPROD, point, EnsureRecordSelection(host, TableIdVBNPROD), field,
                                         QString(), 0, 1, selecting);
    case 75:
        return editor.OpenRecordSearch(TableIdREGCD, point, field, text, 3, 1);
    case 92:
        return editor.OpenFilteredRecordSearch(TableIdKEUZE, point, field, text, 3, 1, none,
                                               Padded(u"STAFDRUK"_s, 8), 1);
    // Field 9 starts with the name and has the company after it, so the name is padded to eight
    // first: "AFBON", three spaces, then the company.
    case 96:
        return editor.OpenFilteredRecordSearchPreset(TableIdARCBON, point, field, text, 0,
                                                     IndexByFields(TableIdARCBON, {9}, 1), none,
                                                     Padded(u"AFBON"_s, 8) + company, 9, TableIdRELATIE, 4);
    // Filters on the company answered in field 1, not on the one from Company(host), so the list
    // changes with that answer.
    case 101:
        return editor.OpenFilteredRecordSearch(TableIdBEDRFLOC, point, field, text, 3, 1, none,
                                               Padded(host.FieldText(1), 3), 1);
    case 106:
        return editor.OpenFilteredRecordSearch(TableIdRELATIE, point, field, text, 3,
                                               IndexByFields(TableIdRELATIE, {29}, 1), none, u"J"_s, 29);
    case 124:
        return editor.OpenFilteredRecordSearch(TableIdVEILING, point, field, text, 2,
                                               IndexByFields(TableIdVEILING, {8}, 1), none, u"J"_s, 8);
    case 126:
        return editor.OpenRecordSearch(TableIdTEELT, point, field, text, 20, 1);
    default:
        return false;
    }
}

// Brings a choice back into the answers. Selections have their marks in place already and need
// only the modified flag, a count or a check; single searches copy fields of the chosen record.
// Where a case reads that record, a null one leaves the answer text as it was.
void ReceiveAnswerChoice(TQuestionHost &host, TDbfTb *chosen, const QString &description, const QString &code,
                         int field)
{
    const int function = host.FunctionNumber();
    const bool relationFunction = function == 6 || function == 7 || function == 8 || function == 29;
    switch (field) {
    case 4:
        SelectionChosen(host);
        // The checks run after the marks are in, because they work on the finished selection and
        // may take orders out again. Functions 40 and 43 drop invoice orders here, as
        // SelectOrdersForLetterPrinting does when it collects them.
        if (function == 32) {
            CompareInvoiceNumbers(host);
        } else if (function == 2) {
            RemoveCollectiveInvoiceOrders(host);
        } else if (function == 40 || function == 43) {
            RemoveInvoiceOrdersFromSelection(host);
        }
        break;
    case 5:
        if (relationFunction) {
            // The count must come from the relation selection, since OpenAnswerSearch let these
            // functions mark there. No selection counts as 0.
            TRcSlTb *relations = host.RelationSelection();
            host.SetFieldText(5, CountText(host, 5, relations != nullptr ? relations->SelectionCount() : 0, true));
        } else {
            SelectionChosen(host);
        }
        break;
    case 11:
    case 21:
    case 32:
    case 38:
    case 39:
        SelectionChosen(host);
        break;
    case 72:
    case 74: {
        SelectionChosen(host);
        TRcSlTb *selection = host.RecordSelection();
        // Counted after the choice, so the field shows the number now selected.
        host.SetFieldText(field, CountText(host, field, selection != nullptr ? selection->SelectionCount() : 0, true));
        break;
    }
    case 33:
    case 92:
        // The answer is taken from field 2 of the record, not from the code that was passed in.
        if (chosen != nullptr) {
            host.SetFieldText(field, table_use::PaddedField(*chosen, 2));
        }
        break;
    case 49:
        if (chosen != nullptr) {
            host.SetFieldText(49, table_use::PaddedField(*chosen, 2));
        }
        break;
    case 54:
        if (chosen != nullptr) {
            // One invoice fills three answers: relation, year and number. The next search on field
            // 54 is then narrowed to this relation and year, because OpenInvoiceHistorySearch
            // reads fields 25 and 55.
            host.SetFieldText(25, table_use::PaddedField(*chosen, 4));
            host.SetFieldText(55, table_use::PaddedField(*chosen, 2));
            host.SetFieldText(54, table_use::PaddedField(*chosen, 3));
        }
        break;
    case 59:
        if (chosen != nullptr) {
            host.SetFieldText(59, table_use::PaddedField(*chosen, 2));
        }
        // The description is replaced even when no record came back, unlike the answer itself.
        host.SetFieldDescription(59, TrimRightSpaces(description));
        break;
    case 96:
        if (chosen != nullptr) {
            host.SetFieldText(96, table_use::PaddedField(*chosen, 3));
        }
        break;
    case 101:
        if (chosen != nullptr) {
            host.SetFieldText(101, table_use::PaddedField(*chosen, 2));
        }
        break;
    case 85:
        // Display only: a choice is never written into it.
        break;
    // The plain searches and the calendars end here: the code becomes the answer and the
    // description is shown beside it.
    default:
        host.SetFieldText(field, code);
        host.SetFieldDescription(field, TrimRightSpaces(description));
        break;
    }
    // This has to follow the switch: for function 2 it also takes back the modified flag that
    // SelectionChosen set a moment ago.
    if (function == 2) {
        host.SetModified(false);
    }
}
