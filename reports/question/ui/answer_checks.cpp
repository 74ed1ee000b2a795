/*
 * Checks what the user entered when a field of the question window is left, and says whether the
 * field may be left and how far the cursor moves. CheckAnswer reads the field through
 * TQuestionHost, branches on its number and often also on the function, and may rewrite that
 * field, fill others, set descriptions or rebuild an order selection. The code checks share
 * LookupRecord, which opens a table for a single search. Dates, period letters and selections
 * depend on each other, so one answer can change or clear another. AnswerState carries dates and a
 * time from one exit to the next, so that a later exit can tell whether they changed.
 */
#include "reports/question/ui/answer_checks.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/tables/temp_tables.h"
#include "masters/auction_centres.h"
#include "masters/company.h"
#include "reports/analysis/archived_invoices.h"
#include "reports/question/order_archiving.h"
#include "reports/question/question_host.h"
#include "reports/question/ui/answer_checks_p.h"

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

using namespace answer_checks_internal;

// ---- shared helpers ----------------------------------------------------------------------

namespace answer_checks_internal {

// The callback runs while the table is still open and standing on the found record, so it has to
// copy what it needs and must not keep the reference. It also runs inside the try: a
// std::exception thrown there turns the result into false, even though captured variables may
// already have been filled.
bool LookupRecord(int tableId, std::initializer_list<TKeyPart> key, const std::function<void(const TDbfTb &)> &onFound)
{
    // One filled part is enough to go on. A key of a filled company number and a blank order
    // number is therefore searched; callers that want a blank code refused or accepted without a
    // search test it themselves.
    bool anyFilled = false;
    for (const TKeyPart &part : key) {
        anyFilled = anyFilled || !IsBlank(part.text);
    }
    if (!anyFilled) {
        return false;
    }
    try {
        table_use::TTableUse use(nullptr, nullptr, tableId);
        if (!use) {
            return false;
        }
        TDbfTb &table = *use.Table();
        const TKeyFields &keyMap = table.KeyMap();
        std::vector<QString> values;
        int part = 1;
        for (const TKeyPart &keyPart : key) {
            // The key map counts its parts from 1. A part beyond the table's own key gets field 0,
            // which skips the alignment below and leaves the text as it was given.
            const int keyField = part <= KeyPartCount(keyMap) ? keyMap[std::size_t(part)] : 0;
            QString text = keyPart.text;
            // A typed "42" for a key field six wide is searched as four spaces and "42". Text that
            // does not start like a number keeps its form, even when the caller marked the part as
            // a number.
            if (keyPart.number && keyField > 0 && StartsLikeNumber(text)) {
                text = PadLeft(table_use::TrimBoth(text), std::uint16_t(table.FieldWidth(keyField)), QLatin1Char(' '));
            }
            values.push_back(text);
            ++part;
        }
        if (!table.FindKeyValues(values)) {
            return false;
        }
        if (onFound) {
            onFound(table);
        }
        return true;
    } catch (const std::exception &) {
        // The table layer has reported why; the code counts as not found.
        return false;
    }
}

bool LookupDescription(int tableId, std::initializer_list<TKeyPart> key, int descriptionField, QString &description)
{
    // Cleared before the search, so a failed lookup cannot leave an earlier description in the
    // caller's variable.
    description.clear();
    return LookupRecord(tableId, key, [&](const TDbfTb &table) {
        description = TrimRightSpaces(table_use::PaddedField(table, descriptionField));
    });
}

QString CompanyNumber(TQuestionHost &host)
{
    const QString field1 = host.FieldText(1);
    return IsBlank(field1) ? CurrentCompanyNumber : field1;
}

QString RightAligned(TQuestionHost &host, int field, const QString &text)
{
    // The width asked for is at least the length of the text: "12345" in a field of width 4 is
    // padded to 5, not to 4.
    return PadLeft(text, std::uint16_t(std::max<int>(host.FieldWidth(field), int(text.size()))), QLatin1Char(' '));
}

QString CountText(TQuestionHost &host, int field, int count, bool starForNone)
{
    // With starForNone a count of 0 or less gives "*"; without it, a negative count is shown as 0.
    if (count <= 0 && starForNone) {
        return RightAligned(host, field, u"*"_s);
    }
    return RightAligned(host, field, QString::number(std::max(count, 0)));
}

bool IsBlankOrZero(const QString &text)
{
    return IsBlank(text) || IsZeroValue(TextToFloat(text));
}

// An existing selection is returned as it is, whatever table it was made for; tableId counts only
// when a new one is made. The host owns the selection, so callers get a borrowed pointer, and null
// when the selection could not be set up.
TRcSlTb *EnsureRecordSelection(TQuestionHost &host, int tableId)
{
    if (host.RecordSelection() == nullptr) {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(host.Window(), ok, tableId);
        if (!ok) {
            return nullptr; // the table layer has said why
        }
        host.SetRecordSelection(std::move(selection));
    }
    return host.RecordSelection();
}

// Works as EnsureRecordSelection does, but for the host's separate relation selection, which is
// made over RELATIE. The host keeps ownership here too, and null again means that it could not be
// made.
TRcSlTb *EnsureRelationSelection(TQuestionHost &host)
{
    if (host.RelationSelection() == nullptr) {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(host.Window(), ok, TableIdRELATIE);
        if (!ok) {
            return nullptr;
        }
        host.SetRelationSelection(std::move(selection));
    }
    return host.RelationSelection();
}

std::vector<std::vector<QString>> SelectedKeys(TRcSlTb &selection)
{
    std::vector<std::vector<QString>> keys;
    const int parts = KeyPartCount(selection.OwnKey());
    // Index 2 is the order of selection: sequence number, then the key.
    TIndexScope order(selection, 2);
    for (selection.First(); !selection.Eof(); selection.Next()) {
        // ReadKeyValues fills a vector that is sized beforehand, with at least one slot even if
        // the key reports no parts.
        std::vector<QString> key(std::size_t(std::max(parts, 1)));
        selection.ReadKeyValues(selection.OwnKey(), key);
        // A key is dropped only when all its parts are blank; a partly filled key is kept.
        bool blank = true;
        for (const QString &value : key) {
            blank = blank && IsBlank(value);
        }
        if (!blank) {
            keys.push_back(std::move(key));
        }
    }
    return keys;
}

int IndexByFields(int tableId, std::initializer_list<int> fields, int fallback)
{
    try {
        table_use::TTableUse use(nullptr, nullptr, tableId);
        if (use) {
            // A number of 0 or less means that no index begins with these fields, so the fallback
            // is answered, as it is when the table does not open.
            if (const int number = IndexNumberWithLeadingFields(*use.Table(), fields); number > 0) {
                return number;
            }
        }
    } catch (const std::exception &) {
        // The search that follows opens the table again and reports.
    }
    return fallback;
}

} // namespace answer_checks_internal

// ---- the checks ---------------------------------------------------------------------------

namespace {

// The first letter of an answer, upper case; blank for none.
QChar Letter(const QString &text)
{
    const QString trimmed = table_use::TrimBoth(text);
    return trimmed.isEmpty() ? QLatin1Char(' ') : trimmed.at(0).toUpper();
}

bool OneOf(const QString &text, const char *letters)
{
    // Exactly one character must remain after trimming: with "SO" as the letters, " s " passes
    // while "SO" itself does not. The answer is upper-cased but the list is not, so the list has
    // to be given in capitals.
    const QString trimmed = table_use::TrimBoth(text);
    return trimmed.size() == 1 && QString::fromLatin1(letters).contains(trimmed.at(0).toUpper());
}

QString PeriodName(QChar letter)
{
    switch (letter.unicode()) {
    case 'D':
        return u"Dag"_s;
    case 'G':
        return u"Geen"_s;
    case 'M':
        return u"Maand"_s;
    case 'W':
        return u"Week"_s;
    default:
        return QString();
    }
}

// Today in the form the window writes its date defaults in: "dd-mm-yy",
// but by the field's own width in functions 1, 14 and 56.
QString TodayText(TQuestionHost &host, int field)
{
    const int function = host.FunctionNumber();
    const int width = function == 1 || function == 14 || function == 56 ? host.FieldWidth(field) : 8;
    return DateToText(width, QDateToDateTime(ProgramToday()));
}

// A date answer: empty becomes today when todayForEmpty; a valid date is
// rewritten as "dd-mm-yy" or "dd-mm-yyyy" by its length and gets its day
// name. False for a blank (without today) or an invalid text.
bool CheckDate(TQuestionHost &host, int field, QString text, bool todayForEmpty)
{
    // The old day name goes first, so a refused or blank date does not keep the name of an earlier
    // one.
    host.SetFieldDescription(field, QString());
    if (IsBlank(text)) {
        if (!todayForEmpty) {
            return false;
        }
        text = TodayText(host, field);
    }
    // Normalizing works on a copy. The field is rewritten only after it succeeds, so an invalid
    // entry stays in the window as typed. Today's date, filled in for a blank, takes the same path
    // and gets its day name as well.
    QString normal = table_use::TrimBoth(text);
    if (!NormalizeDateText(normal)) {
        return false;
    }
    host.SetFieldText(field, normal);
    host.SetFieldDescription(field, DayNameText(normal));
    return true;
}

QString LastDayOfMonthText(const QString &dateText)
{
    if (IsBlank(dateText)) {
        return QString();
    }
    const QDate day = DateTimeToQDate(TextToDate(dateText));
    if (!day.isValid()) {
        return QString();
    }
    // Going through the first of the month avoids any table of month lengths: 15-02-24 gives 1
    // February, a month later 1 March, a day back 29 February, so "29-02-24". Blank or invalid
    // dates have already returned an empty text, which MoveDate takes as nothing to do.
    const QDate first = QDate(day.year(), day.month(), 1);
    return DateToText(8, QDateToDateTime(first.addMonths(1).addDays(-1)));
}

QString MondayText(const QString &dateText, int plusDays)
{
    if (IsBlank(dateText)) {
        return QString();
    }
    const QDate day = DateTimeToQDate(TextToDate(dateText));
    if (!day.isValid()) {
        return QString();
    }
    // Qt numbers the days from Monday 1 to Sunday 7. For Wednesday 15-05-24 the shift is 1 - 3 =
    // -2, giving Monday 13-05-24; with plusDays 6 it is +4, giving Sunday 19-05-24.
    return DateToText(8, QDateToDateTime(day.addDays(1 - day.dayOfWeek() + plusDays)));
}

void MoveDate(TQuestionHost &host, int field, const QString &moved, const QString &message)
{
    // An empty text means that no date could be worked out. In that case, and when the field
    // already holds this very text, the field stays untouched and the user sees no message.
    if (moved.isEmpty() || moved == host.FieldText(field)) {
        return;
    }
    host.SetFieldText(field, moved);
    host.SetFieldDescription(field, DayNameText(moved));
    ShowGlyphMessage(1, message, QStringList(), 0);
}

// Clears the record selection and the count in field 4 (functions 32 and
// 62, whose selection belongs to the answers that changed).
void EmptyRecordSelection(TQuestionHost &host, const QString &fieldFourText)
{
    ClearSelection(host.RecordSelection());
    host.SetFieldText(4, fieldFourText);
}

// The relation, product or other code of a lookup check: blank accepted when
// blankAccepted; the description from descriptionField.
bool CheckCode(TQuestionHost &host, int field, const QString &text, int tableId, int descriptionField,
               bool blankAccepted, bool number = false)
{
    // The description is cleared before the blank test, so an accepted blank code does not keep
    // the name of the previous one. A code that is not found also ends without a description.
    host.SetFieldDescription(field, QString());
    if (IsBlank(text)) {
        return blankAccepted;
    }
    QString description;
    const bool found = LookupDescription(tableId, {{text, number}}, descriptionField, description);
    if (found && descriptionField > 0) {
        host.SetFieldDescription(field, description);
    }
    return found;
}

bool CheckChoiceList(TQuestionHost &host, int field, const QString &text, const char *list, bool blankAccepted)
{
    host.SetFieldDescription(field, QString());
    // The blank test has to be made here: the list name always fills the first key part, so
    // LookupRecord would not turn a blank choice away by itself.
    if (IsBlank(text)) {
        return blankAccepted;
    }
    QString description;
    const bool found = LookupDescription(TableIdKEUZE, {{QString::fromUtf8(list)}, {text}}, 3, description);
    if (found) {
        host.SetFieldDescription(field, description);
    }
    return found;
}

bool CheckSubtotal(TQuestionHost &host, const QString &text)
{
    // Only the first letter counts, in either case, so "week" is taken as W.
    const QChar letter = Letter(text);
    if (IsBlank(text) || !QStringLiteral("DGMW").contains(letter)) {
        host.SetFieldDescription(18, QString());
        return false;
    }
    host.SetFieldDescription(18, PeriodName(letter));
    const QChar split = Letter(host.FieldText(71));
    // The subtotal may not be finer than the split in field 71: with a split of W or M, a subtotal
    // per day (D) is refused. A split of G allows no subtotal but G. A blank or D split sets no
    // limit here.
    const bool tooFine = (split == QLatin1Char('W') || split == QLatin1Char('M')) && letter == QLatin1Char('D');
    const bool notNone = split == QLatin1Char('G') && letter != QLatin1Char('G');
    if (tooFine || notNone) {
        ShowGlyphMessage(3, u"Ongeldige keuze, omdat 'Splitsen per Periode' = "_s + host.FieldText(71), QStringList(),
                         0);
        return false;
    }
    return true;
}

bool CheckSplit(TQuestionHost &host, const QString &text)
{
    const QChar letter = Letter(text);
    if (IsBlank(text) || !QStringLiteral("DGMW").contains(letter)) {
        host.SetFieldDescription(71, QString());
        return false;
    }
    host.SetFieldDescription(71, PeriodName(letter));
    const QString subtotalText = host.FieldText(18);
    const QChar subtotal = Letter(subtotalText);
    // These are the same conflicts as in CheckSubtotal, seen from the other field. Here the newly
    // entered split wins: the subtotal in field 18 is emptied with a warning and the split is
    // still accepted. A blank subtotal is no conflict.
    const bool tooFine = subtotal == QLatin1Char('D') && (letter == QLatin1Char('W') || letter == QLatin1Char('M'));
    const bool notNone = !IsBlank(subtotalText) && subtotal != QLatin1Char('G') && letter == QLatin1Char('G');
    if (tooFine || notNone) {
        host.SetFieldText(18, QString());
        host.SetFieldDescription(18, QString());
        ShowGlyphMessage(2, u"In veld 'Subtotaal per' is de opgegeven keuze leeggemaakt. Ongeldige combinatie."_s,
                         QStringList(), 0);
    }
    // A new split can make dates that were entered earlier start or end partway through a week or
    // month, so they are moved at once.
    AlignDatesToPeriod(host);
    return true;
}

// Fields 89 and 90, the old and the new delivery-note number.
bool CheckRenumbering(TQuestionHost &host, int field, const QString &text)
{
    if (IsBlank(text)) {
        return false;
    }
    // Both numbers are compared in their zero-filled form, each by its own field's width. At width
    // 6, "123" becomes "000123", so "123" and "0123" count as the same number.
    auto padded = [&](int f, const QString &value) {
        return PadLeft(TrimLeftSpaces(TrimRightSpaces(value)), std::uint16_t(host.FieldWidth(f)), QLatin1Char('0'));
    };
    host.SetFieldText(field, padded(field, text));
    const int other = field == 89 ? 90 : 89;
    const QString otherText = host.FieldText(other);
    if (IsBlank(otherText) || padded(other, otherText) != host.FieldText(field)) {
        return true;
    }
    // The old and new number may not be equal. Whichever field was left, it is the new number in
    // field 90 that is emptied; leaving field 89 is then still accepted, while leaving field 90 is
    // refused so that another number can be entered.
    host.SetFieldText(90, QString());
    return field == 89;
}

bool CheckMergedProduct(TQuestionHost &host, int field, const QString &text)
{
    host.SetFieldDescription(field, QString());
    if (IsBlank(text)) {
        return true;
    }
    QString description;
    QString vbnCode;
    // One search fetches both the name and the VBN code, which is compared below with that of the
    // other product.
    const bool found = LookupRecord(TableIdPROD, {{text, true}}, [&](const TDbfTb &table) {
        description = TrimRightSpaces(table_use::PaddedField(table, 3));
        vbnCode = table_use::PaddedField(table, 2);
    });
    if (!found) {
        return false;
    }
    host.SetFieldDescription(field, description);
    const QString otherText = host.FieldText(field == 122 ? 123 : 122);
    // The first product entered is judged on its own. The two are compared once both fields are
    // filled, in whichever order they were entered.
    if (IsBlank(otherText)) {
        return true;
    }
    if (table_use::TrimBoth(otherText) == table_use::TrimBoth(text)) {
        ShowGlyphMessage(3, u"De gekozen producten mogen niet dezelfde zijn."_s, QStringList(), 0);
        return false;
    }
    // Stays empty when the other product cannot be found, and is then compared as an empty code.
    QString otherVbnCode;
    LookupRecord(TableIdPROD, {{otherText, true}},
                 [&](const TDbfTb &table) { otherVbnCode = table_use::PaddedField(table, 2); });
    if (otherVbnCode != vbnCode) {
        ShowGlyphMessage(3, u"De VBN code van gekozen producten is niet gelijk aan elkaar"_s, QStringList(), 0);
        return false;
    }
    return true;
}

// Fields 93 and 125: archiving without one of its checks is asked once more.
void ConfirmWithoutCheck(TQuestionHost &host, int field, const QString &text, const char *question)
{
    if (table_use::TrimBoth(text) != QLatin1String("N")) {
        return;
    }
    const int answer = ShowChoiceWindow(host.Window(), 2, u"Archiveren zonder controle?"_s, QString::fromUtf8(question), u"Nee"_s,
                                        u"Ja"_s, 1);
    // Any outcome other than the second button, "Ja", puts the field back to "J", so the check is
    // skipped only after an explicit yes.
    if (answer != kChoiceSecond) {
        host.SetFieldText(field, u"J"_s);
    }
}

int DeliveryNoteNumberWidth()
{
    std::vector<plonix::dbase::FieldDefinition> fields;
    // The number's width is taken from the dictionary's definition of field 29 of ORDREG, at index
    // 28. The size test guards that index; a shorter or unreadable definition gives 0.
    if (FieldDefsFromDictionary(u"ORDREG"_s, fields) && fields.size() >= 29) {
        return fields[28].length;
    }
    return 0;
}

bool CheckInvoiceNumber(TQuestionHost &host, const QString &text)
{
    host.SetFieldDescription(54, QString());
    if (IsBlank(text)) {
        return false;
    }
    const QString company = CompanyNumber(host);
    // The year is part of the ARCFAK key, so it must be found from company and number before the
    // record can be looked up. It goes into field 55 whether or not the record is then found.
    const QString year = LookupArchivedInvoice(host.Window(), nullptr, company, text);
    host.SetFieldText(55, year);
    QString description;
    const bool found = LookupDescription(TableIdARCFAK, {{company}, {year}, {text, true}}, 8, description);
    if (found) {
        host.SetFieldDescription(54, description);
    }
    return found;
}

bool CheckRelation(TQuestionHost &host, const QString &text)
{
    host.SetFieldDescription(25, QString());
    const int function = host.FunctionNumber();
    // Functions 10, 26 and 32 need a buyer, a relation with "J" in field 30. A blank code finds no
    // record and is therefore refused there, while the other functions accept a blank relation.
    if (function != 10 && function != 26 && function != 32) {
        return CheckCode(host, 25, text, TableIdRELATIE, 3, true, true);
    }
    QString description;
    bool buyer = false;
    LookupRecord(TableIdRELATIE, {{text, true}}, [&](const TDbfTb &table) {
        buyer = table_use::PaddedField(table, 30) == QLatin1String("J");
        description = TrimRightSpaces(table_use::PaddedField(table, 3));
    });
    if (buyer) {
        host.SetFieldDescription(25, description);
    }
    if (function == 32) {
        if (!buyer && !IsBlank(text) && TheMessageLogger != nullptr) {
            TheMessageLogger->AddMessage(u"De gekozen relatie is geen koper"_s);
        }
        // The collective invoice's orders belong to the buyer: another buyer
        // starts the choice of orders again.
        EmptyRecordSelection(host, RightAligned(host, 4, u"0"_s));
        host.SetFieldText(85, QString());
    }
    return buyer;
}

} // namespace

TAnswerCheck CheckAnswer(TQuestionHost &host, int field, int mode)
{
    Q_UNUSED(mode);
    const int function = host.FunctionNumber();
    // Field 1 is filled before anything else because several lookups below use the company as a
    // key part. A company field left blank is thereby checked as the current company.
    if (IsBlank(host.FieldText(1))) {
        host.SetFieldText(1, CurrentCompanyNumber);
    }
    const QString text = host.FieldText(field);
    // Runs on the exit of whichever field is left, as long as field 60 is blank. The answer in
    // text was read before this, so when field 60 itself is left blank, its own case below still
    // sets it to "N".
    if (function == 43 && IsBlank(host.FieldText(60))) {
        QString flag68, flag69, flag103;
        if (GetCompanyOrderFlags(nullptr, CurrentCompanyNumber, flag68, flag69, flag103)) {
            host.SetFieldText(60, flag69);
            host.SetFieldText(99, flag103);
        }
    }

    TAnswerCheck check;
    // The cases write their verdict straight into the result. It starts as true, so a case that
    // does not touch it accepts the answer.
    bool &accepted = check.accepted;
    switch (field) {
    case 1: {
        host.SetFieldDescription(1, QString());
        QString name;
        accepted = !IsBlank(text) &&
                   LookupRecord(TableIdBEDRF, {{text}}, [&](const TDbfTb &table) { name = table_use::PaddedField(table, 2); });
        if (accepted) {
            host.SetFieldText(3, name);
            host.SetFieldDescription(1, TrimRightSpaces(name));
        }
        break;
    }
    case 2:
        accepted = CheckDate(host, field, text, true);
        break;
    case 4: {
        // What was typed in field 4 does not count; the number of selected records does. Without a
        // selection, or with an empty one, the field is refused.
        TRcSlTb *selection = host.RecordSelection();
        const int count = selection != nullptr ? selection->SelectionCount() : 0;
        if (count > 0) {
            host.SetFieldText(4, CountText(host, 4, count, false));
        } else if (selection != nullptr) {
            host.SetFieldText(4, QString());
        }
        accepted = count > 0;
        if (accepted && function == 32) {
            check.advance = 2; // past the display-only invoice number of field 85
        }
        break;
    }
    case 5: {
        // Functions 6, 7, 8 and 29 count selected relations here, the others selected records.
        // Having none is accepted and shown as "*".
        const bool relations = function == 6 || function == 7 || function == 8 || function == 29;
        TRcSlTb *selection = relations ? host.RelationSelection() : host.RecordSelection();
        host.SetFieldText(5, CountText(host, 5, selection != nullptr ? selection->SelectionCount() : 0, true));
        break;
    }
    case 7:
    case 58:
        if (!IsBlank(text)) {
            host.SetFieldText(field, NormalizeTimeText(text));
        }
        if (field == 58 && (function == 40 || function == 43)) {
            // Read again because the time may just have been normalized. Comparing it with the
            // time of the last build keeps a mere pass through the field from selecting the orders
            // again.
            const QString time = host.FieldText(58);
            if (time != host.AnswerState().selectionTime) {
                host.AnswerState().selectionTime = time;
                const int count = SelectOrdersForLetterPrinting(host, host.FieldText(57), time);
                host.SetFieldText(4, CountText(host, 4, count, false));
            }
        }
        break;
    case 12:
    case 13:
    case 31:
    case 41:
    case 56:
    case 97:
    case 98:
        // Function 62 accepts blank dates; elsewhere a blank becomes today's date.
        if (function == 62 && IsBlank(text)) {
            host.SetFieldDescription(field, QString());
        } else {
            accepted = CheckDate(host, field, text, true);
        }
        if (accepted && (function == 6 || function == 7) && (field == 12 || field == 13)) {
            AlignDatesToPeriod(host);
        }
        // The dates are compared as they stand after this check with those kept at the previous
        // exit. If either differs, the records chosen so far belong to another period and are
        // dropped.
        if (function == 62 && (host.FieldText(12) != host.AnswerState().lastDateFrom ||
                               host.FieldText(13) != host.AnswerState().lastDateTo)) {
            EmptyRecordSelection(host, QString());
        }
        break;
    case 14:
        if (IsBlank(text)) {
            host.SetFieldText(14, u"*"_s);
        } else {
            // Looks at the first character exactly as typed: "A" passes, while "a" or an "A" after
            // a space is refused. The blank test above ensures that there is a character to read.
            accepted = QStringLiteral("*ABK").contains(text.at(0));
        }
        break;
    case 15:
    case 60:
        if (IsBlank(text)) {
            host.SetFieldText(field, u"N"_s);
        }
        break;
    case 18:
        accepted = CheckSubtotal(host, text);
        break;
    case 23:
    case 26:
    case 27:
        accepted = CheckCode(host, field, text, TableIdRELTYP, 2, false);
        break;
    case 25:
        accepted = CheckRelation(host, text);
        break;
    case 30:
        // A text that is no date must not reach the archiving or the
        // compaction: it would stand for a date beyond every record.
        accepted = CheckDate(host, field, text, true);
        // Runs only after the date has passed, and reads field 30 again to use the normalized
        // text. Field 4 then shows how many orders were selected for archiving.
        if (accepted && function == 44) {
            host.SetFieldText(4, CountText(host, 4, SelectOrdersForArchiving(host, host.FieldText(30)), false));
        }
        break;
    case 33:
        accepted = LookupRecord(TableIdAANB, {{CompanyNumber(host)}, {text}});
        break;
    case 35:
        // Field 35 may stay blank; a filled one must be an existing relation other than the one in
        // field 34.
        if (!IsBlank(text)) {
            accepted = CheckCode(host, 35, text, TableIdRELATIE, 3, false, true) &&
                       table_use::TrimBoth(text) != table_use::TrimBoth(host.FieldText(34));
        }
        break;
    case 36:
        // The date up to which confirmations are deleted: never blank or
        // invalid, which would delete them all.
        accepted = CheckDate(host, field, text, false);
        break;
    case 42:
        // Blank is refused for every function, because OneOf requires exactly one letter.
        accepted = function == 37 ? OneOf(text, "DOA") : OneOf(text, "SO");
        break;
    case 44:
        accepted = CheckCode(host, 44, text, TableIdPROD, 3, true, true);
        break;
    case 49:
        // Function 61 may leave the order number blank, but field 124 must then be filled; its
        // case below enforces this.
        if (!(function == 61 && IsBlank(text))) {
            accepted = LookupRecord(TableIdORDER, {{CompanyNumber(host)}, {text, true}});
        }
        break;
    case 50:
        if (IsBlank(text)) {
            host.SetFieldText(50, u"P"_s);
        }
        break;
    case 53:
        if (!IsBlank(text)) {
            host.SetFieldText(53, PadLeft(table_use::TrimBoth(text), std::uint16_t(DeliveryNoteNumberWidth()),
                                          QLatin1Char('0')));
        }
        break;
    case 54:
        accepted = CheckInvoiceNumber(host, text);
        break;
    case 57: {
        host.SetFieldDescription(57, QString());
        QString date = text;
        if (IsBlank(date)) {
            // A blank date is replaced by the auction date that NextAuctionDate finds from today.
            date = NextAuctionDate(DateToText(8, QDateToDateTime(ProgramToday())), nullptr, QString(), QString(),
                                   QString());
        }
        QString normal = table_use::TrimBoth(date);
        if (NormalizeDateText(normal)) {
            host.SetFieldText(57, normal);
            host.SetFieldDescription(57, DayNameText(normal));
        }
        if (function == 40 || function == 43) {
            // The selection depends on the date, so it is built again and field 4 gets the new
            // count. Fields 57 and 58 are read from the host to pick up the normalized date.
            const int count = SelectOrdersForLetterPrinting(host, host.FieldText(57), host.FieldText(58));
            host.SetFieldText(4, CountText(host, 4, count, false));
        }
        break;
    }
    case 59:
        accepted = CheckChoiceList(host, 59, text, "VERKWZ_S", function == 44);
        break;
    case 66:
        accepted = IsBlank(text) || OneOf(text, "AV");
        break;
    case 71:
        accepted = CheckSplit(host, text);
        break;
    case 75:
        accepted = CheckCode(host, 75, text, TableIdREGCD, 1, true);
        break;
    case 86:
        accepted = IsBlank(text) || OneOf(text, "AN");
        break;
    case 89:
    case 90:
        accepted = CheckRenumbering(host, field, text);
        break;
    case 92:
        accepted = CheckChoiceList(host, 92, text, "STAFDRUK", false);
        break;
    case 93:
        ConfirmWithoutCheck(host, 93, text,
                            "Weet u zeker dat u wilt archiveren zonder de dagafschriften te controleren?");
        break;
    case 101: {
        host.SetFieldDescription(101, QString());
        if (!IsBlank(text)) {
            QString description;
            // The location is looked up under the company in field 1, which was filled at the top
            // if it was blank. A blank location is accepted without a search.
            accepted = LookupDescription(TableIdBEDRFLOC, {{host.FieldText(1)}, {text, true}}, 3, description);
            if (accepted) {
                host.SetFieldDescription(101, description);
            }
        }
        break;
    }
    case 122:
    case 123:
        accepted = CheckMergedProduct(host, field, text);
        break;
    case 124:
        if (IsBlank(text)) {
            host.SetFieldDescription(124, QString());
            // A blank is accepted only in function 61, and only when an order number is given in
            // field 49.
            accepted = function == 61 && !IsBlank(host.FieldText(49));
        } else {
            accepted = CheckCode(host, 124, text, TableIdVEILING, 2, false);
        }
        break;
    case 125:
        ConfirmWithoutCheck(host, 125, text,
                            "Weet u zeker dat u wilt archiveren zonder de betaalstatus van de orderregels te "
                            "controleren?");
        break;
    case 126:
        accepted = CheckCode(host, 126, text, TableIdTEELT, 20, true);
        break;
    default:
        // Fields 129 to 136 hold numbers filled up with zeros: "7" in a field three wide becomes
        // "007". Text that does not start like a number is left alone, and every field without a
        // case of its own is accepted.
        if (field >= 129 && field <= 136 && !IsBlank(text) && StartsLikeNumber(text)) {
            host.SetFieldText(field, PadLeft(table_use::TrimBoth(text), std::uint16_t(host.FieldWidth(field)),
                                             QLatin1Char('0')));
        }
        break;
    }
    // Stored after the switch, so the next exit compares with the dates as the checks left them,
    // including any alignment. Each case ends in break for this reason; an early return would
    // leave the old dates standing.
    host.AnswerState().lastDateFrom = host.FieldText(12);
    host.AnswerState().lastDateTo = host.FieldText(13);
    return check;
}

std::vector<int> MandatoryAnswers(int function)
{
    // An empty list means that the function has no mandatory fields. Field 24, asked for by
    // function 24, has no case in CheckAnswer, so the requirement to fill it exists only here.
    switch (function) {
    case 1:
        return {1, 2};
    case 5:
        return {124};
    case 6:
    case 7:
    case 8:
    case 29:
        return {18};
    case 16:
        return {89, 90, 124};
    case 24:
        return {24};
    case 25:
        return {33};
    case 26:
        return {25, 54};
    case 48:
    case 57:
        return {12, 13};
    case 56:
        return {12, 13, 44, 126};
    default:
        return {};
    }
}

void AlignDatesToPeriod(TQuestionHost &host)
{
    // The start date moves back and the end date forward, so the period can grow but not shrink.
    // Each is worked out from its own text, and a blank or invalid date is left as it is.
    const QChar split = Letter(host.FieldText(71));
    const QString from = host.FieldText(12);
    const QString to = host.FieldText(13);
    if (split == QLatin1Char('W')) {
        MoveDate(host, 12, MondayText(from, 0),
                 u"De datum in het veld 'Beginnen met Datum' is aangepast naar de eerste dag van de week"_s);
        MoveDate(host, 13, MondayText(to, 6),
                 u"De datum in het veld 'Tot en met Datum' is aangepast naar de laatste dag van de week"_s);
    } else if (split == QLatin1Char('M')) {
        // Replaces just the day: "15-05-24" loses its first three characters and becomes
        // "01-05-24". The year keeps the length it was typed in. This relies on a two-digit day
        // followed by a separator.
        const QString first = IsBlank(from) || IsNoDate(TextToDate(from)) ? QString() : u"01-"_s + table_use::TrimBoth(from).mid(3);
        MoveDate(host, 12, first,
                 u"De datum in het veld 'Beginnen met Datum' is aangepast naar de eerste dag van de maand"_s);
        MoveDate(host, 13, LastDayOfMonthText(to),
                 u"De datum in het veld 'Tot en met Datum' is aangepast naar de laatste dag van de maand"_s);
    }
}
