/*
 * Looks up letter types in BRFTYPE and issues delivery-note numbers from them. A letter type holds
 * its next number, mask and remaining count; for A4 layouts these come from a series with an end
 * date, and when that is used up or past its date the next one is taken from BRFREEKS and copied
 * in. Issuing hands out the stored number and then stores its successor, worked out character by
 * character under the mask. The stock check follows the same validity rules but changes nothing,
 * so it can run before printing starts.
 */
#include "masters/letter_type_numbers.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "masters/table_use_p.h"

using namespace Qt::StringLiterals;

using masters_internal::KeyValueFor;
using masters_internal::PaddedField;
using masters_internal::TrimBoth;
using masters_internal::TTableUse;

namespace {

enum : int {
    kMaxLotsField = 5, kNextNumberField = 6, kDateKindField = 7, kAddressField = 8, kDescriptionField = 10,
    kLayoutField = 12, kLetterTypeNumbersMaskField = 17, kMediationDateKindField = 18, kSeriesDateField = 19,
    kSeriesYmdField = 20, kLetterTypeNumbersCountField = 21
};
// Field numbers of BRFREEKS, not to be mixed with those above: 6 is the mask here but the next
// number in a letter type.
enum : int { kSeriesAuctionField = 1, kSeriesFirstField = 2, kSeriesCountField = 3, kSeriesYmdFieldOfSeries = 5,
    kSeriesMaskField = 6 };

const TKeyFields kLetterTypeNumbersLetterTypeKey { 2, 1, 2 };
const TKeyFields kSeriesAuctionKey { 1, 1 };

// Positions the table on the letter type; false when there is none.
bool FindLetterType(TDbfTb &t, const QString &auctionCode, const QString &location)
{
    const QString key[2] = { KeyValueFor(t, 1, auctionCode), KeyValueFor(t, 2, location) };
    // An auction or location that gives no key value ends the search here, before the table is
    // moved.
    if (key[0].isEmpty() || key[1].isEmpty()) {
        return false;
    }
    return t.FindKeyFields(key, kLetterTypeNumbersLetterTypeKey);
}

// A missing letter type and a blank field both come back as text without content; callers cannot
// tell them apart by the value.
QString LetterTypeField(TDbfTb *table, const QString &auctionCode, const QString &location, int field)
{
    TTableUse use(nullptr, table, TableIdBRFTYPE);
    if (!use || !FindLetterType(*use.Table(), auctionCode, location)) {
        return QString();
    }
    return PaddedField(*use.Table(), field);
}

// Blank or non-numeric text counts as 0, so a blank count field means that no numbers are left.
int LetterTypeNumbersWholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString TodayYmd() { return ProgramToday().toString(QStringLiteral("yyyyMMdd")); }

// "dd-mm-yy" of a "yyyymmdd" date.
QString ShortDateOfYmd(const QString &ymd)
{
    // "20250314" gives "14-03-25".
    return ymd.mid(6, 2) + QLatin1Char('-') + ymd.mid(4, 2) + QLatin1Char('-') + ymd.mid(2, 2);
}

// A series is usable on a day up to and including its date; one without a
// date is treated as past it.
bool SeriesValidOn(const QString &ymd, const QString &dayYmd)
{
    const QString date = ymd.trimmed();
    // Dates of eight digits sort as text in calendar order. "20250314" is still valid on that day
    // and no longer on "20250315"; the length test turns away a blank date.
    return date.size() == 8 && date >= dayYmd;
}

// Carries a series from its BRFREEKS record, which is blanked on taking, to the letter type that
// will issue from it.
struct StoredSeries {
    QString first;
    QString mask;
    QString ymd;
    int count = 0;
};

// Takes the auction's first stored series that is still valid today out of
// BRFREEKS; series found before it whose date has passed are removed and
// logged, so that no letter type issues from them.
bool TakeStoredSeries(QObject *owner, const QString &auctionCode, StoredSeries &series)
{
    TTableUse use(owner, nullptr, TableIdBRFREEKS);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString auction = KeyValueFor(t, kSeriesAuctionField, auctionCode);
    if (auction.isEmpty()) {
        return false;
    }
    // Fixed before the loop, so all series in one call are judged by the same day.
    const QString today = TodayYmd();
    const QString key[1] = { auction };
    for (;;) {
        // Starts from the front in each pass: the series handled before has been blanked and no
        // longer matches, so the search arrives at the next one. The loop ends when the auction
        // has none left.
        t.FindKeyFields(key, kSeriesAuctionKey);
        if (t.Eof() || PaddedField(t, kSeriesAuctionField) != auction) {
            return false;
        }
        // Read once the series is held: one another workstation took while
        // this one waited is gone then, and is never issued twice.
        t.EditWithRetry(3000);
        // The record changed hands during the wait: let go of it and search again.
        if (PaddedField(t, kSeriesAuctionField) != auction) {
            t.Cancel();
            continue;
        }
        series.first = PaddedField(t, kSeriesFirstField);
        series.count = LetterTypeNumbersWholeNumber(PaddedField(t, kSeriesCountField));
        series.ymd = PaddedField(t, kSeriesYmdFieldOfSeries).trimmed();
        const QString mask = PaddedField(t, kSeriesMaskField);
        series.mask = mask.trimmed().isEmpty() ? u"AAACCC"_s : mask;
        // Must follow the reads above, as the values are gone afterwards. It comes before the date
        // test because valid and expired series both have to leave the table.
        t.BlankRecord();
        if (SeriesValidOn(series.ymd, today)) {
            return true;
        }
        WriteMessageToLogFile(u"Verlopen briefnummerreeks van veiling "_s + auction.trimmed() + u" vanaf "_s
            + series.first.trimmed() + u" (geldig tot "_s + ShortDateOfYmd(series.ymd) + u") overgeslagen."_s);
    }
}

} // namespace

QString GetLetterTypeDescription(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return LetterTypeField(table, auctionCode, location, kDescriptionField);
}

QString GetLetterTypeLayoutCode(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return LetterTypeField(table, auctionCode, location, kLayoutField);
}

int GetLetterTypeMaxLots(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return LetterTypeNumbersWholeNumber(LetterTypeField(table, auctionCode, location, kMaxLotsField));
}

QString GetLetterTypeField8(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return LetterTypeField(table, auctionCode, location, kAddressField);
}

QString GetLetterTypeNumberMask(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return LetterTypeField(table, auctionCode, location, kLetterTypeNumbersMaskField);
}

QString GetLetterTypeDate(TDbfTb *table, const QString &auctionCode, const QString &salesMethod,
    const QString &location)
{
    // Mediation and box sales have their own date kind in field 18; the other sales methods use
    // field 7.
    const bool mediationOrBox = IsMediationSalesMethod(salesMethod) || IsBoxSalesMethod(salesMethod);
    return LetterTypeField(table, auctionCode, location, mediationOrBox ? kMediationDateKindField : kDateKindField);
}

QString GetNextDeliveryNoteNumber(TDbfTb *table, const QString &auctionCode, const QString &location)
{
    return LetterTypeField(table, auctionCode, location, kNextNumberField);
}

// Moves one character to its successor. `carry` enters as true and stays so when the position on
// the left must move too. "X" leaves the character alone and passes the carry on. Digits run on to
// 9 under every other mask letter; the mask decides what follows 9 and Z.
void IncrementMaskChar(QChar &character, QChar maskLetter, bool &carry)
{
    if (maskLetter == QLatin1Char('X')) {
        return;
    }
    carry = false;
    // A lower-case letter continues as its capital.
    const char16_t c = character.toUpper().unicode();
    const bool digitMask = maskLetter == QLatin1Char('C');
    const bool alnumMask = maskLetter == QLatin1Char('A');
    char16_t next = c;
    // A blank or other sign below "0" starts at "0" and needs no carry.
    if (c < u'0') {
        next = u'0';
    } else if (c <= u'8') {
        next = char16_t(c + 1);
    } else if (c == u'9') {
        // Under "C" 9 wraps to 0 with a carry; under other letters the row goes on with A.
        if (digitMask) {
            next = u'0';
            carry = true;
        } else {
            next = u'A';
        }
    } else if (c < u'A') {
        next = u'A';
    } else if (c == u'H' || c == u'N' || c == u'T') {
        // I, O and U are never used: they are read as 1, 0 and V.
        next = char16_t(c + 2);
    } else if (c < u'Z') {
        next = char16_t(c + 1);
    } else {
        // After Z an "A" position starts again at 0 and the rest at A, both with a carry.
        next = alnumMask ? u'0' : u'A';
        carry = true;
    }
    character = QChar(next);
}

// Adds one from the right until a position needs no carry. Under mask "AAACCC", "ABC199" gives 9
// to 0, 9 to 0, 1 to 2, so "ABC200". Mask positions count from the first character of the trimmed
// number, not from the start of the field. A mask of only "X" has nothing to move and reports
// overflow at once.
QString IncrementNumberUnderMask(const QString &number, const QString &mask, bool *overflow)
{
    const int width = int(number.size());
    QString text = TrimBoth(number);
    if (text.isEmpty()) {
        text = u"0"_s;
    }
    bool carry = true;
    for (int p = int(text.size()) - 1; p >= 0 && carry; --p) {
        QChar c = text.at(p);
        // Past the end of the mask a null character is passed, which behaves like "L": 9 goes to
        // A, and Z back to A with a carry.
        IncrementMaskChar(c, p < mask.size() ? mask.at(p) : QChar(), carry);
        text[p] = c;
    }
    if (overflow) {
        *overflow = carry;
    }
    // The result keeps its width, so its last character drops off: "ZZZ999" under "AAACCC" becomes
    // "000000", then "1000000", cut to "100000". Callers must look at `overflow` before using it.
    if (carry) {
        text.prepend(QLatin1Char('1'));
    }
    return text.left(width).rightJustified(width, QLatin1Char(' '));
}

QString IncrementDeliveryNoteNumber(const QString &number, const QString &auctionCode, const QString &location,
    bool *overflow)
{
    // Calculates only; the letter type's stored next number stays as it is.
    return IncrementNumberUnderMask(number, GetLetterTypeNumberMask(nullptr, auctionCode, location), overflow);
}

// Issues one number and moves the letter type on. The order matters: renew an expired or empty
// series, check the number's length, check the count, then store the successor. On false `number`
// is left as the caller gave it, though the letter type may already have been given a new series
// or marked as out of numbers.
bool TakeNextDeliveryNoteNumber(QObject *owner, TDbfTb *table, const QString &auctionCode, const QString &location,
    QString &number)
{
    TTableUse use(owner, table, TableIdBRFTYPE);
    if (!use || !FindLetterType(*use.Table(), auctionCode, location)) {
        return false;
    }
    TDbfTb &t = *use.Table();
    int count = LetterTypeNumbersWholeNumber(PaddedField(t, kLetterTypeNumbersCountField));
    const bool seriesBased = IsA4DeliveryNoteLayout(PaddedField(t, kLayoutField));
    // Numbers still left in a series past its date are dropped by treating the count as 0, which
    // leads to a new series below. Other layouts have no end date to observe.
    if (seriesBased && !SeriesValidOn(PaddedField(t, kSeriesYmdField), TodayYmd())) {
        count = 0;
    }
    if (seriesBased && count <= 0) {
        StoredSeries series;
        const bool found = TakeStoredSeries(owner, auctionCode, series);
        // The search in BRFREEKS may have moved the caller's BRFTYPE table
        // when both are one: find the letter type again.
        if (!FindLetterType(t, auctionCode, location)) {
            return false;
        }
        if (found) {
            t.SetFieldAndPost(kNextNumberField, series.first);
            t.SetFieldAndPost(kLetterTypeNumbersMaskField, series.mask);
            t.SetFieldAndPost(kSeriesDateField, ShortDateOfYmd(series.ymd));
            t.SetFieldAndPost(kSeriesYmdField, series.ymd);
            t.SetFieldAndPost(kLetterTypeNumbersCountField,
                QString::number(series.count).rightJustified(t.FieldSize(kLetterTypeNumbersCountField), QLatin1Char(' ')));
            count = series.count;
        } else {
            // Marks the letter type as out of numbers in the table itself, so the state remains
            // visible after this call. The series dates are left as they were.
            t.SetFieldAndPost(kNextNumberField, QString::fromUtf8(kNoNumbersLeft));
            t.SetFieldAndPost(kLetterTypeNumbersMaskField, QString::fromUtf8(kNoNumbersMask));
            t.SetFieldAndPost(kLetterTypeNumbersCountField, QString());
            count = 0;
        }
    }
    const QString stored = PaddedField(t, kNextNumberField);
    const QString trimmed = TrimBoth(stored);
    const QString auction = KeyValueFor(t, 1, auctionCode);
    // Tested before the count, so a badly set number is reported even when none are left. For "FH
    // " five characters are refused and six pass; for "VBA   " the limit lies between four and
    // five.
    if ((auction == u"VBA   "_s && trimmed.size() <= 4) || (auction == u"FH    "_s && trimmed.size() <= 5)) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(
                u"Waarschuwing: het volgende briefnummer is niet goed ingesteld. U mag geen brieven afdrukken."_s, {},
                true, 5);
        }
        return false;
    }
    if (count <= 0) {
        return false;
    }
    bool overflow = false;
    // The mask is read from the table here and not earlier, as a new series may just have replaced
    // it.
    const QString next = IncrementNumberUnderMask(stored, PaddedField(t, kLetterTypeNumbersMaskField), &overflow);
    number = stored;
    --count;
    if (overflow) {
        // The mask has no number after this one: what the increment gives
        // is an earlier number of the auction, which must never be issued
        // again. The letter type is out of numbers instead.
        t.SetFieldAndPost(kNextNumberField, QString::fromUtf8(kNoNumbersLeft));
        count = 0;
    } else {
        t.SetFieldAndPost(kNextNumberField, next);
    }
    // A count of 0 is stored as blank. After the last number of an A4 series the next call
    // therefore looks for a new series; with another layout it returns false.
    t.SetFieldAndPost(kLetterTypeNumbersCountField,
        count > 0 ? QString::number(count).rightJustified(t.FieldSize(kLetterTypeNumbersCountField), QLatin1Char(' ')) : QString());
    return true;
}

// Counts what issuing could use on the given day, without reserving it: another workstation may
// still take a series between this check and the printing.
bool CheckDeliveryNoteNumberStock(QObject *owner, TDbfTb *table, const QString &auctionCode,
    const QString &location, const QString &dateText, int needed, int &available)
{
    available = 0;
    QString dayYmd = TodayYmd();
    // A blank or unreadable date leaves today as the day to check.
    if (!dateText.trimmed().isEmpty()) {
        const TDateTime day = TextToDate(dateText);
        if (!IsNoDate(day)) {
            dayYmd = DateToYmd(day);
        }
    }
    bool seriesBased = false;
    {
        // The inner block ends this use of the letter type table before the series table is
        // opened.
        TTableUse use(owner, table, TableIdBRFTYPE);
        if (!use || !FindLetterType(*use.Table(), auctionCode, location)) {
            return false;
        }
        TDbfTb &t = *use.Table();
        seriesBased = IsA4DeliveryNoteLayout(PaddedField(t, kLayoutField));
        // The issuing drops a current series past its date; so does the
        // check, or printing would stop half-way for want of numbers.
        if (!seriesBased || SeriesValidOn(PaddedField(t, kSeriesYmdField), dayYmd)) {
            available = LetterTypeNumbersWholeNumber(PaddedField(t, kLetterTypeNumbersCountField));
        }
    }
    if (available >= needed) {
        return true;
    }
    // Only A4 layouts can draw on stored series; for the others the letter type's own count is
    // final.
    if (!seriesBased) {
        return false;
    }
    TTableUse use(owner, nullptr, TableIdBRFREEKS);
    if (!use) {
        return false;
    }
    TDbfTb &s = *use.Table();
    const QString auction = KeyValueFor(s, kSeriesAuctionField, auctionCode);
    const QString key[1] = { auction };
    s.FindKeyFields(key, kSeriesAuctionKey);
    // Stops once there is enough, so on true `available` may be less than the full stock; on false
    // it is the total. With 120 needed and 30 left, an expired series of 50 is skipped and a valid
    // one of 100 makes 130.
    for (; !auction.isEmpty() && !s.Eof() && PaddedField(s, kSeriesAuctionField) == auction && available < needed;
         s.Next()) {
        if (SeriesValidOn(PaddedField(s, kSeriesYmdFieldOfSeries), dayYmd)) {
            available += LetterTypeNumbersWholeNumber(PaddedField(s, kSeriesCountField));
        }
    }
    return available >= needed;
}
