/*
 * Turns definition lines of the layout language into marker objects and runs them while a page is
 * made. BuildMarker makes one marker from one line; EvaluateAll then fills the Value texts in list
 * order, and Print writes a text, draws, or changes the state of the output. Markers over other
 * markers look these up by 0-based index in the shared TDrkMrkrList and read their Value, so the
 * order in the list matters. Printing a text adds its number to RunningTotal, which totals read
 * back; drawings use that same field as a flag. Output, offsets, pictures and program values are
 * shared through TMarkerContext.
 */
#include "printing/engine/markers.h"

#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "printing/engine/output_stage.h"

#include <QDate>
#include <QTime>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

// An ALS marker can choose another ALS marker, or itself. The limit ends such a circle:
// TAlsMrkr::Print passes on while its depth is at most 9, and at 10 prints its own Value.
constexpr int kMaxAlsDepth = 9;
// Layout lines give sizes in millimetres, the output takes inches: 50.8 becomes 2.
constexpr double kMarkersMillimetresPerInch = 25.4;

// Whole part of a number of the layout language.
int WholeNumber(const QString &text)
{
    // Cuts towards zero and does not round: 2.9 gives 2 and -2.9 gives -2.
    return int(std::trunc(TextToFloat(text)));
}

// A marker number as written, as a 0-based index (-1 for 0 or none).
int MarkerIndex(const QString &text)
{
    // Callers need no test for the -1, because TDrkMrkrList::Get answers null for it.
    return WholeNumber(text) - 1;
}

// FormatFixedBlankZero for display: a number too wide for its field is cut
// to the field, never refused. Decided here without letting it throw: a
// total without a length is too wide on every line, and an exception per
// marker and line was a good part of a page's cost.
QString FitFixedBlankZero(double value, int width, int decimals)
{
    constexpr int kMaxFieldWidth = 65535;
    const QString fixed = FormatFixed(value, width, decimals);
    // Must come before the digit test below, which would take a text without digits, as infinity
    // may have, for a zero and blank it.
    if (!std::isfinite(value)) {
        return fixed.left(std::max(width, 0));
    }
    const int field = std::clamp(width, 0, kMaxFieldWidth);
    // Zero is judged on the formatted text, not on the value: 0.004 with 2 decimals has no digit
    // from 1 to 9 left and prints as blanks over the full field.
    if (std::none_of(fixed.begin(), fixed.end(),
                     [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); })) {
        return QString(field, QLatin1Char(' '));
    }
    // The cut keeps the left end, so a number that is too wide loses its last characters. A width
    // of -1, an L option left out, gives an empty text.
    return fixed.size() > field ? fixed.left(std::max(width, 0)) : fixed;
}

// The anchor number for TextOutFitted; a letter other than N or C falls back to 0.
int AnchorOf(QChar alignment)
{
    if (alignment == QLatin1Char('N')) {
        return 1;
    }
    if (alignment == QLatin1Char('C')) {
        return 2;
    }
    return 0;
}

// Keeps an option left out apart from one written as 0: with fallback -1, D 0 asks for a number
// without decimals, while no D at all leaves the value a text (see Formatted).
int Option(const QString &text, int fallback)
{
    return text.isEmpty() ? fallback : int(TextToFloat(text));
}

}  // namespace

// ---- program values ---------------------------------------------------------------

QString TPrgWrds::Get(int n) const
{
    // Value numbers come straight from the layout line, so a negative one is stopped before it
    // reaches the store: Get answers an empty text, Put does nothing.
    return n < 0 ? QString() : m_values.Get(n);
}

void TPrgWrds::Put(int n, const QString &text)
{
    if (n >= 0) {
        m_values.Put(n, text);
    }
}

// ---- base ---------------------------------------------------------------------------

TDrMrkr::TDrMrkr(TMarkerContext &context) : m_context(context) { }

TDrMrkr::~TDrMrkr() = default;

// The depth is of use to TAlsMrkr, which raises it by one as it hands over to the chosen marker;
// this base version has no need of it.
void TDrMrkr::Print(int depth, double x, double y)
{
    (void)depth;
    BasePrint(x, y);
}

// Answers a width in characters. Overrides also leave a sample text in Value, and markers over
// markers build their own sample from it, so sources have to be sampled first.
int TDrMrkr::SampleWidth(int depth)
{
    (void)depth;
    return 0;
}

// The common way to print: writes Value at the position, then counts it.
void TDrMrkr::BasePrint(double x, double y)
{
    if (m_context.Output != nullptr) {
        m_context.Output->TextOutFitted(Value, AnchorOf(Alignment), x, y, MaximumWidth);
    }
    // Counts without an output too. It adds the text as formatted, not the number behind it, so
    // that a total agrees with the column above it: 1.004 shown as 1.00 adds 1.00.
    RunningTotal += TextToFloat(Value);
}

// L alone treats the value as text and cuts it: ABCDE with L 3 gives ABC. L with D treats it as a
// number of that width. Without L the value stays as it is, even when D is given.
QString TDrMrkr::Formatted(const QString &value) const
{
    if (Length > 0 && Decimals < 0) {
        return value.left(Length);
    }
    if (Length > 0) {
        return FitFixedBlankZero(TextToFloat(value), Length, Decimals);
    }
    return value;
}

// For values that are known to be numbers. ZeroAsDigits, set by BuildMarker for the Kalvor32
// dialect, writes a zero in digits where the other way leaves blanks; both cut to the field.
QString TDrMrkr::FixedNumber(double value) const
{
    if (ZeroAsDigits) {
        return FormatFixed(value, Length, Decimals).left(std::max(Length, 0));
    }
    return FitFixedBlankZero(value, Length, Decimals);
}

// Looks at the first character of the S option alone and tells capitals from small letters, so
// Alignment ends up as N, C or a space.
void TDrMrkr::TakeAlignment(const MarkerDefinition &definition)
{
    const QChar first = definition.S.isEmpty() ? QLatin1Char(' ') : definition.S[0];
    Alignment = (first == QLatin1Char('N') || first == QLatin1Char('C')) ? first : QLatin1Char(' ');
}

void TDrMrkr::TakeMaximumWidth(const MarkerDefinition &definition)
{
    // The -1 marks that no B option was given, which is not the same as a written width of 0.
    MaximumWidth = definition.B.isEmpty() ? -1 : TextToFloat(definition.B) / kMarkersMillimetresPerInch;
}

// Overwrites both fields with -1 when the options are missing, so a marker with defaults of its
// own must not come through here (see SOM and TOTAAL in BuildMarkerOf).
void TDrMrkr::TakeLengthAndDecimals(const MarkerDefinition &definition)
{
    Length = Option(definition.L, -1);
    Decimals = Option(definition.D, -1);
}

// ---- texts --------------------------------------------------------------------------

TTxtMrkr::TTxtMrkr(TMarkerContext &context, const QString &text) : TDrMrkr(context), Text(text)
{
    Value = text;
}

int TTxtMrkr::SampleWidth(int)
{
    Value = Text;
    return int(Value.size());
}

TWrnMrkr::TWrnMrkr(TMarkerContext &context, const QString &warning) : TTxtMrkr(context, warning) { }

int TWrnMrkr::SampleWidth(int)
{
    // A warning claims no room in the sample, though Value keeps its text.
    return 0;
}

// ---- database field ---------------------------------------------------------------------

TDbvMrkr::TDbvMrkr(TMarkerContext &context, TDbfTb *table, int field)
    : TDrMrkr(context), m_table(table), m_field(field)
{
}

// Field numbers count from 1. The number comes from the layout and the table can be closed after
// the marker was built, so both are tested on each call; 0 means no such field.
int TDbvMrkr::FieldWidthOf() const
{
    if (m_table == nullptr || !m_table->Active() || m_field < 1 || m_field > m_table->FieldCount()) {
        return 0;
    }
    return m_table->FieldWidth(m_field);
}

void TDbvMrkr::Evaluate()
{
    QString value;
    if (m_table != nullptr && m_table->Active() && m_field >= 1 && m_field <= m_table->FieldCount()) {
        try {
            // Skipped only when the table is at its end and empty as well; past the last record of
            // a table with records the field is still read.
            if (!m_table->Eof() || !m_table->IsEmpty()) {
                value = m_table->GetFieldPadded(m_field);
            }
        } catch (const std::exception &) {
            // A record that cannot be read prints as blanks; the job's own
            // reading of the table reports the damage.
            value.clear();
        }
    }
    // Runs for a missing value too, so that a numeric field still fills its column with blanks
    // instead of shifting to an empty text.
    Value = Formatted(value);
}

// With L and D the width is L. Otherwise L can narrow the field but not widen it: a field of 30
// takes 12 with L 12, and stays 30 with L 40.
int TDbvMrkr::SampleWidth(int)
{
    if (Length > 0 && Decimals >= 0) {
        Value = FitFixedBlankZero(1, Length, Decimals);
        return Length;
    }
    int width = FieldWidthOf();
    if (Length > 0 && Length < width) {
        width = Length;
    }
    // A field of 5 shows 00001. An unknown field has width 0 but still gets one character as its
    // sample, while the answer remains 0.
    Value = PadLeft(QStringLiteral("1"), std::uint16_t(std::max(width, 1)), QLatin1Char('0'));
    return width;
}

// ---- program value ---------------------------------------------------------------------

TPrwMrkr::TPrwMrkr(TMarkerContext &context, int valueNumber) : TDrMrkr(context), m_valueNumber(valueNumber) { }

void TPrwMrkr::Evaluate()
{
    const QString value = m_context.ProgramValues != nullptr ? m_context.ProgramValues->Get(m_valueNumber) : QString();
    // With L and D the number goes through FixedNumber, so that ZeroAsDigits works here;
    // Formatted, which database fields use, would blank a zero.
    Value = Length > 0 && Decimals >= 0 ? FixedNumber(TextToFloat(value)) : Formatted(value);
}

int TPrwMrkr::SampleWidth(int)
{
    // The length of a program value is not known beforehand, so without L one character stands in
    // for it.
    if (Length <= 0) {
        Value = QStringLiteral("1");
        return 1;
    }
    if (Decimals < 0) {
        Value = PadLeft(QStringLiteral("1"), std::uint16_t(Length), QLatin1Char('0'));
    } else {
        Value = FitFixedBlankZero(1, Length, Decimals);
    }
    return Length;
}

// ---- markers over markers ------------------------------------------------------------------

TListMrkr::TListMrkr(TMarkerContext &context, TDrkMrkrList &list) : TDrMrkr(context), m_list(list) { }

// Null for an index outside the list or an empty slot, so callers test the answer. Look the marker
// up for each use and do not keep the pointer: TDrkMrkrList::Put can replace the marker behind it.
TDrMrkr *TListMrkr::At(int index) const
{
    return m_list.Get(index);
}

TTrmMrkr::TTrmMrkr(TMarkerContext &context, TDrkMrkrList &list, const QString &letters, int index)
    : TListMrkr(context, list), m_index(index)
{
    // One string carries four independent letters: L and R say which side loses its spaces, N and
    // C set the alignment. N wins when both are there.
    m_trimLeft = letters.contains(QLatin1Char('L'));
    m_trimRight = letters.contains(QLatin1Char('R'));
    if (letters.contains(QLatin1Char('N'))) {
        Alignment = QLatin1Char('N');
    } else if (letters.contains(QLatin1Char('C'))) {
        Alignment = QLatin1Char('C');
    }
}

// Cuts first, then fills on the left up to L, or up to the length before trimming when L is
// missing. With N, a source of six characters that trims to AB becomes four spaces and AB. Without
// N or C nothing is filled.
QString TTrmMrkr::Padded(QString value, int rememberedLength) const
{
    if (Length > 0) {
        value = value.left(Length);
    }
    if (Alignment == QLatin1Char('N') || Alignment == QLatin1Char('C')) {
        const int width = Length > 0 ? Length : rememberedLength;
        if (value.size() < width) {
            value = QString(width - value.size(), QLatin1Char(' ')) + value;
        }
    }
    return value;
}

void TTrmMrkr::Evaluate()
{
    TDrMrkr *source = At(m_index);
    if (source == nullptr) {
        Value = QStringLiteral("TRIM ") + QString::number(m_index) + QStringLiteral(" ???");
        return;
    }
    QString value = source->Value;
    // Taken before trimming, because Padded has to restore this width afterwards.
    const int remembered = int(value.size());
    // N trims both sides whatever the letters say, since spaces left at the end would keep the
    // text from its right edge. Alignment is read here and not at construction, because the S
    // option can set it later.
    const bool right = Alignment == QLatin1Char('N');
    if (m_trimLeft || right) {
        value = TrimLeftSpaces(value);
    }
    if (m_trimRight || right) {
        value = TrimRightSpaces(value);
    }
    Value = Padded(value, remembered);
}

int TTrmMrkr::SampleWidth(int)
{
    TDrMrkr *source = At(m_index);
    if (source == nullptr) {
        Value = QStringLiteral("?");
        return 1;
    }
    // Not trimmed, so the sample shows the longest text the source's sample can lead to.
    Value = Padded(source->Value, int(source->Value.size()));
    return int(Value.size());
}

TPlkMrkr::TPlkMrkr(TMarkerContext &context, TDrkMrkrList &list, const std::array<int, 4> &indexes)
    : TListMrkr(context, list), m_indexes(indexes)
{
}

// Joins up to four texts in the order given. A missing marker is passed over, so a line may name
// fewer than four. L cuts the joined text; D has no effect.
void TPlkMrkr::Evaluate()
{
    QString joined;
    for (const int index : m_indexes) {
        if (TDrMrkr *source = At(index)) {
            joined += source->Value;
        }
    }
    Value = Length > 0 ? joined.left(Length) : joined;
}

int TPlkMrkr::SampleWidth(int)
{
    // Joins whatever the sources hold at this moment, their sample texts if they were sampled
    // before this one.
    Evaluate();
    return int(Value.size());
}

// Positions count from 1, as written in the layout; a start left out or below 1 means the first
// character.
TKnpMrkr::TKnpMrkr(TMarkerContext &context, TDrkMrkrList &list, int index, int start, int count)
    : TListMrkr(context, list), m_index(index), m_start(start <= 0 ? 1 : start), m_count(count)
{
}

void TKnpMrkr::Evaluate()
{
    TDrMrkr *source = At(m_index);
    if (source == nullptr) {
        Value = QStringLiteral("KNIP ") + QString::number(m_index) + QStringLiteral(" ???");
        return;
    }
    // Start 3 and count 2 take CD from ABCDEF. A count of 0 or less, or a start past the end,
    // gives an empty text.
    const QString part = m_count > 0 ? source->Value.mid(m_start - 1, m_count) : QString();
    Value = Formatted(part);
}

int TKnpMrkr::SampleWidth(int)
{
    if (At(m_index) == nullptr) {
        Value = QStringLiteral("?");
        return 1;
    }
    Evaluate();
    return int(Value.size());
}

TAlsMrkr::TAlsMrkr(TMarkerContext &context, TDrkMrkrList &list, const QString &condition,
                   const std::array<int, 4> &numbers)
    : TListMrkr(context, list), m_numbers(numbers)
{
    // The condition is taken over only when the markers it tests are numbered: one for LEEG, two
    // for GELIJK and MINDER. The numbers stay 1-based here, since 0 has a meaning of its own in
    // Evaluate.
    if (m_numbers[0] >= 1) {
        if (condition == QLatin1String("LEEG")) {
            m_condition = Condition::Leeg;
        } else if (m_numbers[1] >= 1 && condition == QLatin1String("GELIJK")) {
            m_condition = Condition::Gelijk;
        } else if (m_numbers[1] >= 1 && condition == QLatin1String("MINDER")) {
            m_condition = Condition::Minder;
        }
    }
}

void TAlsMrkr::Evaluate()
{
    // Cleared first, so that Print does not hand over to the choice of an earlier line when this
    // round fails or chooses nothing.
    m_chosen = -1;
    const QString failure = QStringLiteral("ALS  ???");
    TDrMrkr *first = At(m_numbers[0] - 1);
    TDrMrkr *second = At(m_numbers[1] - 1);
    int chosenNumber = 0;
    switch (m_condition) {
    case Condition::None:
        Value = failure;
        return;
    case Condition::Leeg:
        if (first == nullptr) {
            Value = failure;
            return;
        }
        // LEEG tests one marker, so its outcomes sit one place earlier than those of the other
        // conditions: with 3, 4, 5 a blank marker 3 chooses marker 4, a filled one marker 5.
        chosenNumber = IsBlank(first->Value) ? m_numbers[1] : m_numbers[2];
        break;
    case Condition::Gelijk:
    case Condition::Minder:
        if (first == nullptr || second == nullptr) {
            Value = failure;
            return;
        }
        // GELIJK compares texts character by character, so 1 and 1.0 differ, as do texts with
        // other padding. MINDER compares the numbers in them.
        if (m_condition == Condition::Gelijk) {
            chosenNumber = first->Value == second->Value ? m_numbers[2] : m_numbers[3];
        } else {
            chosenNumber = TextToFloat(first->Value) < TextToFloat(second->Value) ? m_numbers[2] : m_numbers[3];
        }
        break;
    }
    // An outcome of 0 means print nothing, which is not an error; a number without a marker behind
    // it gives the failure text below.
    if (chosenNumber == 0) {
        Value.clear();
        return;
    }
    TDrMrkr *chosen = At(chosenNumber - 1);
    if (chosen == nullptr) {
        Value = failure;
        return;
    }
    // Print goes through the chosen marker, while the copies of its text, alignment and width
    // serve markers that read this one and the case where Print falls back on BasePrint.
    m_chosen = chosenNumber - 1;
    Value = chosen->Value;
    Alignment = chosen->Alignment;
    MaximumWidth = chosen->MaximumWidth;
}

void TAlsMrkr::Print(int depth, double x, double y)
{
    TDrMrkr *chosen = m_chosen >= 0 ? At(m_chosen) : nullptr;
    if (chosen != nullptr && depth <= kMaxAlsDepth) {
        // Calls the marker's own Print, so that an ALS can also choose a drawing, a font or a
        // subtotal with all its effects.
        chosen->Print(depth + 1, x, y);
        // The chosen marker counts for itself; this adds the value to the ALS as well, so that a
        // TOTAAL can run over either of them.
        RunningTotal += TextToFloat(chosen->Value);
        return;
    }
    // Reached with an empty text, with a failure text, or when the depth limit is passed.
    BasePrint(x, y);
}

int TAlsMrkr::SampleWidth(int depth)
{
    if (depth > kMaxAlsDepth) {
        return int(Value.size());
    }
    if (m_condition == Condition::None || At(m_numbers[0] - 1) == nullptr ||
        (m_condition != Condition::Leeg && At(m_numbers[1] - 1) == nullptr)) {
        return 0;
    }
    const int a = m_condition == Condition::Leeg ? m_numbers[1] : m_numbers[2];
    const int b = m_condition == Condition::Leeg ? m_numbers[2] : m_numbers[3];
    const QString va = At(a - 1) != nullptr ? At(a - 1)->Value : QString();
    const QString vb = At(b - 1) != nullptr ? At(b - 1)->Value : QString();
    // The sample has to leave room for either outcome, so the longer of the two texts is taken.
    Value = va.size() >= vb.size() ? va : vb;
    return int(Value.size());
}

TRknMrkr::TRknMrkr(TMarkerContext &context, TDrkMrkrList &list, Operation operation,
                   const std::array<int, 5> &indexes)
    : TListMrkr(context, list), m_operation(operation), m_indexes(indexes)
{
    Alignment = QLatin1Char('N');
}

void TRknMrkr::Evaluate()
{
    TDrMrkr *first = At(m_indexes[0]);
    // A missing first marker counts as 0, which makes a product 0 as well.
    double result = first != nullptr ? TextToFloat(first->Value) : 0;
    if (m_operation == Operation::Deling) {
        if (TDrMrkr *divisor = At(m_indexes[1])) {
            m_lastDivisor = TextToFloat(divisor->Value);
            // A divisor of about zero leaves the first number undivided: 10 over 0 gives 10.
            if (std::fabs(m_lastDivisor) > 0.0001) {
                result /= m_lastDivisor;
            }
        }
    } else {
        // Missing markers are passed over and not counted as 0, so a PRODUKT of 3 and 4 with the
        // other places left open gives 12.
        for (std::size_t i = 1; i < m_indexes.size(); ++i) {
            if (TDrMrkr *other = At(m_indexes[i])) {
                const double number = TextToFloat(other->Value);
                result = m_operation == Operation::Som ? result + number : result * number;
            }
        }
    }
    Value = FixedNumber(result);
}

int TRknMrkr::SampleWidth(int)
{
    Value = FitFixedBlankZero(1, Length, Decimals);
    return Length;
}

TTotMrkr::TTotMrkr(TMarkerContext &context, TDrkMrkrList &list, int index) : TListMrkr(context, list), m_index(index)
{
    Alignment = QLatin1Char('N');
}

// The source's RunningTotal grows when the source prints, not when it is evaluated. A total
// therefore holds what was printed up to this evaluation, without a source value that is evaluated
// in the same round but still has to print.
void TTotMrkr::Evaluate()
{
    TDrMrkr *source = At(m_index);
    Value = source == nullptr ? QStringLiteral("TOTAAL  ???") : FixedNumber(source->RunningTotal);
}

int TTotMrkr::SampleWidth(int)
{
    Value = FitFixedBlankZero(1, Length, Decimals);
    return Length;
}

// Prints the sum first and then sets the source back to 0 for the next group. BasePrint adds the
// printed sum to this marker's own RunningTotal, so groups of 12 and 8 give 20 in a TOTAAL over
// this marker. A TOTAAL over the source itself starts again from 0 too.
void TSttMrkr::Print(int depth, double x, double y)
{
    (void)depth;
    BasePrint(x, y);
    if (TDrMrkr *source = At(m_index)) {
        source->RunningTotal = 0;
    }
}

// ---- page number ------------------------------------------------------------------------------

TBldMrkr::TBldMrkr(TMarkerContext &context) : TDrMrkr(context)
{
    Alignment = QLatin1Char('N');
}

void TBldMrkr::Evaluate()
{
    // Read through the pointer at each evaluation, so one marker follows the page count; without a
    // counter the page is 0.
    Value = FormatFixed(m_context.PageNumber != nullptr ? *m_context.PageNumber : 0, 3, 0);
}

int TBldMrkr::SampleWidth(int)
{
    Value = QStringLiteral("  1");
    return 3;
}

// ---- font and bin -------------------------------------------------------------------------------

TFntMrkr::TFntMrkr(TMarkerContext &context, const MarkerDefinition &definition) : TDrMrkr(context)
{
    // The size words are accepted in small letters as well, unlike the words of the other markers
    // built here.
    const QString word = definition.Arg(1).toUpper();
    if (word == QLatin1String("STANDAARD")) {
        m_fontIndex = 0;
    } else if (word == QLatin1String("KLEINER")) {
        m_fontIndex = 1;
    } else if (word == QLatin1String("KLEIN")) {
        m_fontIndex = 2;
    } else if (word == QLatin1String("GROTER")) {
        m_fontIndex = 3;
    } else if (word == QLatin1String("GROOT")) {
        m_fontIndex = 4;
    } else {
        // Any other word is taken as the start of a font description: three arguments joined by
        // commas, at most 50 characters, handed to SelectFont unread.
        const QString description =
            definition.Arg(1) + QLatin1Char(',') + definition.Arg(2) + QLatin1Char(',') + definition.Arg(3);
        m_description = description.left(50);
    }
}

void TFntMrkr::Print(int, double, double)
{
    if (m_context.Output != nullptr) {
        m_context.Output->SelectFont(m_fontIndex, m_description);
    }
    RunningTotal = 0;
}

TBakMrkr::TBakMrkr(TMarkerContext &context, int bin) : TDrMrkr(context), m_bin(bin) { }

void TBakMrkr::Print(int, double, double)
{
    if (m_context.Output != nullptr) {
        m_context.Output->SelectBin(m_bin);
    }
    RunningTotal = 0;
}

// ---- drawing ------------------------------------------------------------------------------------

TTknMrkr::TTknMrkr(TMarkerContext &context, const MarkerDefinition &definition) : TDrMrkr(context)
{
    const QString shape = definition.Arg(1);
    // Arguments in millimetres, kept in inches like the positions Print gets.
    auto mm = [&definition](int n) { return TextToFloat(definition.Arg(n)) / kMarkersMillimetresPerInch; };
    if (shape == QLatin1String("LIJN") || shape == QLatin1String("STIPPELLIJN")) {
        m_shape = shape == QLatin1String("LIJN") ? Shape::Line : Shape::DottedLine;
        m_penWidth = mm(2);
        m_secondLine = mm(3);
        m_xOffset = mm(4);
        m_yOffset = mm(5);
    } else if (shape == QLatin1String("HOKJE")) {
        // Same places as for a line, followed by a width and height. With both left at 0 the box
        // is drawn between two printed points instead (see Print).
        m_shape = Shape::Box;
        m_penWidth = mm(2);
        m_secondLine = mm(3);
        m_xOffset = mm(4);
        m_yOffset = mm(5);
        m_width = mm(6);
        m_height = mm(7);
    } else if (shape == QLatin1String("PLAATJE")) {
        m_shape = Shape::Picture;
        // The picture number is rounded, where other whole numbers in a layout are cut.
        m_picture = int(RoundToInteger(TextToFloat(definition.Arg(2))));
        m_xOffset = mm(3);
        m_yOffset = mm(4);
        m_width = mm(5);
        m_height = mm(6);
        m_ratioWord = definition.Arg(7);
    }
}

// Any ratio word other than these two, or none, counts as stretched. This also answers true for a
// picture without a size, which Print draws at its own size.
bool TTknMrkr::IsStretchedPicture() const
{
    return m_shape == Shape::Picture && m_ratioWord != QLatin1String("BEHOUDRATIO") &&
           m_ratioWord != QLatin1String("JPGBEHOUDRATIO");
}

// Takes inches, not the millimetres of the layout line. Negative sizes become 0, and a width and
// height that are both 0 change how Print draws a box or picture.
void TTknMrkr::SetFrame(double xOffset, double yOffset, double width, double height)
{
    m_xOffset = xOffset;
    m_yOffset = yOffset;
    m_width = std::max(width, 0.0);
    m_height = std::max(height, 0.0);
}

void TTknMrkr::Print(int, double x, double y)
{
    TDrkrOutput *output = m_context.Output;
    if (output == nullptr) {
        return;
    }
    // The running total says whether a first point is stored.
    const bool armed = RunningTotal != 0;
    switch (m_shape) {
    case Shape::None:
        break;
    case Shape::Line:
    case Shape::DottedLine:
        // A line takes two calls: the first stores the start and sets the flag, the second draws
        // and clears it. The points without offset are kept too, so that the offsets do not
        // influence the direction chosen below.
        if (!armed) {
            m_firstX = x + m_xOffset;
            m_firstY = y + m_yOffset;
            m_firstRefX = x;
            m_firstRefY = y;
            RunningTotal = 1;
            return;
        }
        // The line is made exactly vertical or horizontal, along the larger distance. From (1, 1)
        // to (1.2, 5) it runs down at the first x; equal distances also count as vertical. The
        // offset is added at the start and taken off at the end: with 0.1 it runs from 1.1 to 4.9.
        if (std::fabs(y - m_firstRefY) >= std::fabs(x - m_firstRefX)) {
            output->DrawLine(m_firstX, m_firstY, m_firstX, y - m_yOffset, m_penWidth,
                             m_shape == Shape::DottedLine ? 1 : 0, m_secondLine);
        } else {
            output->DrawLine(m_firstX, m_firstY, x - m_xOffset, m_firstY, m_penWidth,
                             m_shape == Shape::DottedLine ? 1 : 0, m_secondLine);
        }
        RunningTotal = 0;
        return;
    case Shape::Box:
        // A box with a size is complete in one call; one side of 0.001 inch or more is enough.
        if (m_width >= 0.001 || m_height >= 0.001) {
            output->DrawBox(x + m_xOffset, y + m_yOffset, x + m_xOffset + m_width, y + m_yOffset + m_height,
                            m_penWidth, m_secondLine);
            RunningTotal = 0;
            return;
        }
        if (!armed) {
            m_firstX = x + m_xOffset;
            m_firstY = y + m_yOffset;
            RunningTotal = 1;
            return;
        }
        // The offsets pull this second corner inwards, as they did the first, so the box lies
        // evenly within both points.
        output->DrawBox(m_firstX, m_firstY, x - m_xOffset, y - m_yOffset, m_penWidth, m_secondLine);
        RunningTotal = 0;
        return;
    case Shape::Picture: {
        RunningTotal = 0;
        // The number comes from the layout, so it is held to the range of the list before use.
        if (m_context.Pictures == nullptr || m_picture < 0 || m_picture >= TPictList::kMaxPictures) {
            return;
        }
        const QVariant picture = m_context.Pictures->GetGraphic(m_picture);
        const QImage image = PictureImage(picture);
        // A slot the job left empty draws nothing and gives no message.
        if (image.isNull()) {
            return;
        }
        const double left = x + m_xOffset;
        const double top = y + m_yOffset;
        // Without a width and height the picture keeps its own size.
        if (m_width < 0.001 && m_height < 0.001) {
            output->DrawPicture(picture, left, top);
            return;
        }
        if (m_ratioWord == QLatin1String("BEHOUDRATIO") || m_ratioWord == QLatin1String("JPGBEHOUDRATIO")) {
            const double boxRatio = m_height > 0 ? m_width / m_height : 1;
            const double pictureRatio = image.height() > 0 ? double(image.width()) / image.height() : 1;
            double width = m_width;
            double height = m_height;
            double px = left;
            double py = top;
            // Fits the picture within the frame and centres it. In a frame of 4 by 2, a picture
            // four times as wide as high becomes 4 by 1 and moves down 0.5; a square one becomes 2
            // by 2 and moves right 1.
            if (boxRatio < pictureRatio) {
                height = width / pictureRatio;
                py = top + (m_height - height) / 2;
            } else {
                width = height * pictureRatio;
                px = left + (m_width - width) / 2;
            }
            // Both words get the same fitted frame; they differ in the output call that draws it.
            if (m_ratioWord == QLatin1String("BEHOUDRATIO")) {
                output->StretchPicture(picture, px, py, width, height);
            } else {
                output->DrawPictureKeepRatio(picture, px, py, width, height);
            }
            return;
        }
        output->StretchPicture(picture, left, top, m_width, m_height);
        return;
    }
    }
}

// ---- printer codes ---------------------------------------------------------------------------------

void SendPassThrough(TDrkrOutput &output, int escape, const QByteArray &bytes)
{
    if (output.Device() == nullptr) {
        return;
    }
    QByteArray buffer;
    // The data starts with its own length in two bytes, low byte first: 300 bytes begin with 2C
    // 01. Two bytes count to 65535 at most, so longer data has to come in pieces, as TF2PMrkr
    // does.
    const auto count = quint16(bytes.size());
    buffer.append(char(count & 0xFF));
    buffer.append(char((count >> 8) & 0xFF));
    buffer.append(bytes);
    output.Device()->Escape(escape, buffer);
}

TCodMrkr::TCodMrkr(TMarkerContext &context) : TDrMrkr(context) { }

void TCodMrkr::Print(int, double, double)
{
    TDrkrOutput *output = m_context.Output;
    // Codes mean something to a printer alone, so nothing is sent while the output has none
    // active.
    if (output == nullptr || !output->PrinterActive || m_context.ControlCodes == nullptr ||
        m_context.ControlCodes->isEmpty()) {
        return;
    }
    // Sends the first 77 characters at most, one byte each, through escape 19 without asking the
    // driver as RawEscape does.
    SendPassThrough(*output, 19, m_context.ControlCodes->left(77).toLatin1());
}

namespace {

// The escape raw data goes through: 1919 when the driver answers to it.
int RawEscape(TOutputDevice &device)
{
    // The question carries the escape number itself, low byte first (7F 07). Any answer other than
    // 1919 falls back on 19.
    QByteArray query;
    query.append(char(1919 & 0xFF));
    query.append(char((1919 >> 8) & 0xFF));
    return device.Escape(888, query) == 1919 ? 1919 : 19;
}

}  // namespace

TKlvCodMrkr::TKlvCodMrkr(TMarkerContext &context, TDrkMrkrList &list, bool fromMarker, int number)
    : TListMrkr(context, list), m_fromMarker(fromMarker), m_number(number)
{
}

void TKlvCodMrkr::Print(int, double, double)
{
    TDrkrOutput *output = m_context.Output;
    if (output == nullptr || !output->PrinterActive || output->Device() == nullptr) {
        return;
    }
    QString text;
    // The same number has two meanings: a marker counted from 1, whose text of the last evaluation
    // is sent, or a program value used as it is.
    if (m_fromMarker) {
        if (TDrMrkr *source = At(m_number - 1)) {
            text = source->Value;
        }
    } else if (m_context.ProgramValues != nullptr) {
        text = m_context.ProgramValues->Get(m_number);
    }
    if (text.isEmpty()) {
        return;
    }
    SendPassThrough(*output, RawEscape(*output->Device()), text.toLatin1());
}

TF2PMrkr::TF2PMrkr(TMarkerContext &context, const QString &fileName) : TDrMrkr(context), m_fileName(fileName) { }

void TF2PMrkr::Print(int, double, double)
{
    TDrkrOutput *output = m_context.Output;
    if (output == nullptr || !output->PrinterActive || output->Device() == nullptr) {
        return;
    }
    QFile file(m_fileName);
    if (!file.exists()) {
        // Shown only when a printer is active, because the test above returns first otherwise; a
        // file that exists but cannot be opened is passed over without a message.
        ShowMessageWindow(QStringLiteral("Bestand ") + m_fileName + QStringLiteral(" Niet Gevonden"), 5);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const int escape = RawEscape(*output->Device());
    for (;;) {
        QByteArray chunk = file.read(250);
        // Decided before the end mark is chopped off, or a full piece of 250 would look like the
        // last one. A file of exactly 500 bytes takes three rounds, the last with no data.
        const bool last = chunk.size() < 250;
        // Character 26 is the old DOS end-of-file mark, which is not meant for the printer.
        if (!chunk.isEmpty() && chunk.endsWith(char(26))) {
            chunk.chop(1);
        }
        SendPassThrough(*output, escape, chunk);
        if (last) {
            break;
        }
    }
}

TOffstMrkr::TOffstMrkr(TMarkerContext &context, bool relative, double x, double y)
    : TDrMrkr(context), m_relative(relative), m_x(x), m_y(y)
{
}

void TOffstMrkr::Print(int, double, double)
{
    if (m_context.XOffset == nullptr || m_context.YOffset == nullptr) {
        return;
    }
    // Kept because an absolute offset overwrites the value, while the step below needs the
    // difference.
    const double before = *m_context.XOffset;
    if (m_relative) {
        *m_context.XOffset += m_x;
        *m_context.YOffset += m_y;
    } else {
        *m_context.XOffset = m_x;
        *m_context.YOffset = m_y;
    }
    // In this dialect the shift also moves the running position of the current line: from 0.5 to
    // an absolute 2 adds 1.5 to RunningX. The y offset has no such effect.
    if (m_context.Dialect == TLayoutDialect::Kalvor32 && m_context.Output != nullptr) {
        m_context.Output->RunningX += *m_context.XOffset - before;
    }
}

THideMrkr::THideMrkr(TMarkerContext &context, int mode) : TDrMrkr(context), m_mode(mode) { }

void THideMrkr::Print(int, double, double)
{
    if (m_context.Output != nullptr) {
        // The level is set on the output, not on this marker, so it outlasts this call until it is
        // set again.
        m_context.Output->HideLevel = m_mode;
    }
    RunningTotal = 0;
}

// ---- list -----------------------------------------------------------------------------------------

int TDrkMrkrList::Add(std::unique_ptr<TDrMrkr> marker)
{
    // The list takes ownership; the answer is the index other markers can use.
    m_markers.push_back(std::move(marker));
    return Count() - 1;
}

TDrMrkr *TDrkMrkrList::Get(int index) const
{
    return index >= 0 && index < Count() ? m_markers[std::size_t(index)].get() : nullptr;
}

void TDrkMrkrList::Put(int index, std::unique_ptr<TDrMrkr> marker)
{
    if (index < 0) {
        return;
    }
    // Growing leaves empty slots in between, so an index within Count can still give null. A
    // marker already in the slot is destroyed, and pointers to it with it.
    if (index >= Count()) {
        m_markers.resize(std::size_t(index) + 1);
    }
    m_markers[std::size_t(index)] = std::move(marker);
}

// Runs in index order: marker 5 reading marker 3 sees the text of this round, but reading marker 8
// it sees the text of the round before.
void TDrkMrkrList::EvaluateAll()
{
    for (const auto &marker : m_markers) {
        if (marker) {
            marker->Evaluate();
        }
    }
}

// Destroys the markers from index n on; a count outside the list changes nothing.
void TDrkMrkrList::TruncateTo(int n)
{
    if (n >= 0 && n < Count()) {
        m_markers.resize(std::size_t(n));
    }
}

// ---- building -----------------------------------------------------------------------------------

// ---- colour ------------------------------------------------------------------------------------

TKlrMrkr::TKlrMrkr(TMarkerContext &context, const MarkerDefinition &definition) : TDrMrkr(context)
{
    if (definition.Arg(1) != QLatin1String("ACHTERGROND")) {
        return;
    }
    // Set for any second word. Only AAN fills in a colour; otherwise Print passes on m_colour as
    // it was initialised.
    m_acts = true;
    if (definition.Arg(2) == QLatin1String("AAN")) {
        auto part = [&definition](int n) {
            // Holds each colour part within 0 to 255, the range QColor accepts: 300 becomes 255.
            return int(std::clamp<std::int64_t>(RoundToInteger(TextToFloat(definition.Arg(n))), 0, 255));
        };
        m_colour = QColor(part(3), part(4), part(5));
    }
}

void TKlrMrkr::Print(int, double, double)
{
    if (m_acts && m_context.Output != nullptr && m_context.Output->PrinterActive) {
        m_context.Output->SetTextBackground(m_colour);
    }
}

namespace {

// Answers a marker in every case: a line that cannot be used becomes a TWrnMrkr, so the numbering
// of the other markers does not shift. The marker keeps references to the context and the list,
// which must outlive it.
std::unique_ptr<TDrMrkr> BuildMarkerOf(const QString &line, int n, TMarkerContext &context, TDrkMrkrList &list)
{
    MarkerDefinition definition;
    QString warning;
    auto warn = [&context](const QString &text) {
        ShowMessageWindow(text, 4);
        return std::make_unique<TWrnMrkr>(context, text);
    };
    if (!ReadDefinitionLine(line, n, definition, warning, context.Dialect)) {
        return warn(warning);
    }
    const bool kalvor = context.Dialect == TLayoutDialect::Kalvor32;
    const QString &keyword = definition.Keyword;
    auto indexes4 = [&definition](int first) {
        std::array<int, 4> result{};
        for (int i = 0; i < 4; ++i) {
            result[std::size_t(i)] = MarkerIndex(definition.Arg(first + i));
        }
        return result;
    };
    std::unique_ptr<TDrMrkr> marker;
    // These say which options the common end of this function applies. Markers with defaults of
    // their own return earlier, as that end would overwrite them.
    bool lengthDecimals = false;
    bool alignment = false;
    bool maximumWidth = false;
    if (keyword == QLatin1String("TEKST")) {
        marker = std::make_unique<TTxtMrkr>(context, definition.Arg(1));
        alignment = maximumWidth = true;
    } else if (keyword == QLatin1String("TIJD")) {
        // Fixed when the layout is opened.
        marker = std::make_unique<TTxtMrkr>(context, QTime::currentTime().toString(QStringLiteral("h:mm"))
                                                         .rightJustified(5, QLatin1Char(' ')));
        alignment = maximumWidth = true;
    } else if (keyword == QLatin1String("KLEUR")) {
        return std::make_unique<TKlrMrkr>(context, definition);
    } else if (keyword == QLatin1String("DATUM")) {
        marker = std::make_unique<TTxtMrkr>(context, QDate::currentDate().toString(QStringLiteral("dd-MM-yy")));
        alignment = maximumWidth = true;
    } else if (keyword == QLatin1String("LAYOUTVERWIJZING")) {
        marker = std::make_unique<TTxtMrkr>(context, keyword);
        alignment = maximumWidth = true;
    } else if (keyword == QLatin1String("DBVELD")) {
        const int tableId = TableIdOf(definition.Arg(1));
        TDbfTb *table = tableId >= 0 && context.JobTables != nullptr ? context.JobTables->GetTable(tableId) : nullptr;
        // The table has to be open when the layout is built; otherwise the field stays a warning,
        // even if the table is opened later.
        if (table == nullptr || !table->Active()) {
            return warn(QStringLiteral("BESTAND ") + definition.Arg(1) + QStringLiteral(" ???"));
        }
        marker = std::make_unique<TDbvMrkr>(context, table, WholeNumber(definition.Arg(2)));
        lengthDecimals = alignment = maximumWidth = true;
    } else if (keyword == QLatin1String("PROGWAARDE")) {
        const int number = WholeNumber(definition.Arg(1));
        if (context.ProgramValues != nullptr) {
            // Empties the value, so the program has to fill its values after the layout is built,
            // not before.
            context.ProgramValues->Put(number, QString());
        }
        marker = std::make_unique<TPrwMrkr>(context, number);
        lengthDecimals = alignment = maximumWidth = true;
    } else if (keyword == QLatin1String("TRIM")) {
        // The letters decide the alignment over the S option.
        auto trim = std::make_unique<TTrmMrkr>(context, list, definition.Arg(1), MarkerIndex(definition.Arg(2)));
        trim->TakeLengthAndDecimals(definition);
        // TRIM works on texts, so a D option is dropped and L merely cuts.
        trim->Decimals = -1;
        trim->TakeMaximumWidth(definition);
        if (trim->Alignment == QLatin1Char(' ')) {
            trim->TakeAlignment(definition);
        }
        return trim;
    } else if (keyword == QLatin1String("PLAK")) {
        marker = std::make_unique<TPlkMrkr>(context, list, indexes4(1));
        lengthDecimals = alignment = maximumWidth = true;
    } else if (keyword == QLatin1String("KNIP")) {
        marker = std::make_unique<TKnpMrkr>(context, list, MarkerIndex(definition.Arg(1)),
                                            WholeNumber(definition.Arg(2)), WholeNumber(definition.Arg(3)));
        lengthDecimals = alignment = maximumWidth = true;
    } else if (keyword == QLatin1String("ALS")) {
        // Kept as written, not turned into indexes, because TAlsMrkr reads 0 as choosing nothing.
        // The S and B options are not read: alignment and width come from the chosen marker.
        std::array<int, 4> numbers{};
        for (int i = 0; i < 4; ++i) {
            numbers[std::size_t(i)] = WholeNumber(definition.Arg(2 + i));
        }
        return std::make_unique<TAlsMrkr>(context, list, definition.Arg(1), numbers);
    } else if (keyword == QLatin1String("SOM") || keyword == QLatin1String("PRODUKT") ||
               keyword == QLatin1String("DELING")) {
        std::array<int, 5> indexes{};
        for (int i = 0; i < 5; ++i) {
            indexes[std::size_t(i)] = MarkerIndex(definition.Arg(1 + i));
        }
        if (kalvor) {
            // Kalvor32 adds up or multiplies markers 1 to 4 only.
            indexes[4] = -1;
        }
        const auto operation = keyword == QLatin1String("SOM")       ? TRknMrkr::Operation::Som
                               : keyword == QLatin1String("PRODUKT") ? TRknMrkr::Operation::Produkt
                                                                     : TRknMrkr::Operation::Deling;
        marker = std::make_unique<TRknMrkr>(context, list, operation, indexes);
        // Without L a calculated number would be cut to an empty text, hence 10 wide and no
        // decimals as defaults. Returning here also keeps the right alignment of the constructor
        // from being replaced by the S option.
        marker->Length = Option(definition.L, 10);
        marker->Decimals = Option(definition.D, 0);
        return marker;
    } else if (keyword == QLatin1String("TOTAAL") || keyword == QLatin1String("SUBTOTAAL")) {
        const int index = MarkerIndex(definition.Arg(1));
        if (keyword == QLatin1String("TOTAAL")) {
            marker = std::make_unique<TTotMrkr>(context, list, index);
        } else {
            marker = std::make_unique<TSttMrkr>(context, list, index);
        }
        // Same defaults as the calculations, and the same reason to return before the common end.
        marker->Length = Option(definition.L, 10);
        marker->Decimals = Option(definition.D, 0);
        return marker;
    } else if (keyword == QLatin1String("PAGINA")) {
        return std::make_unique<TBldMrkr>(context);
    } else if (keyword == QLatin1String("FONT")) {
        return std::make_unique<TFntMrkr>(context, definition);
    } else if (keyword == QLatin1String("BAK")) {
        return std::make_unique<TBakMrkr>(context, WholeNumber(definition.Arg(1)));
    } else if (keyword == QLatin1String("TEKEN")) {
        auto drawing = std::make_unique<TTknMrkr>(context, definition);
        // The job sets its pictures after opening: the slot starts empty.
        if (drawing->ShapeKind() == TTknMrkr::Shape::Picture && context.Pictures != nullptr &&
            drawing->PictureNumber() >= 0 && drawing->PictureNumber() < TPictList::kMaxPictures) {
            context.Pictures->Put(drawing->PictureNumber(), QVariant());
        }
        return drawing;
    } else if (keyword == QLatin1String("CODE")) {
        if (kalvor) {
            return std::make_unique<TKlvCodMrkr>(context, list, definition.Arg(1) == QLatin1String("M"),
                                                 WholeNumber(definition.Arg(2)));
        }
        return std::make_unique<TCodMrkr>(context);
    } else if (keyword == QLatin1String("BEST2PRINTER")) {
        return std::make_unique<TF2PMrkr>(context, definition.Arg(1));
    } else if (keyword == QLatin1String("POSOFFSET")) {
        // An R anywhere in the first argument, large or small, makes the shift relative to the
        // current offset; without it the offset is replaced.
        return std::make_unique<TOffstMrkr>(context, definition.Arg(1).contains(QLatin1Char('R'), Qt::CaseInsensitive),
                                            TextToFloat(definition.Arg(2)) / kMarkersMillimetresPerInch,
                                            TextToFloat(definition.Arg(3)) / kMarkersMillimetresPerInch);
    } else if (keyword == QLatin1String("VERBERG")) {
        // UIT gives 0 and REGEL 2; anything else, an empty argument included, gives 1.
        const QString mode = definition.Arg(1);
        return std::make_unique<THideMrkr>(context, mode == QLatin1String("UIT")     ? 0
                                                    : mode == QLatin1String("REGEL") ? 2
                                                                                     : 1);
    }
    // Still empty only when no keyword matched.
    if (!marker) {
        return warn(QStringLiteral("MARKER ") + QString::number(n) + QStringLiteral(" ???"));
    }
    if (lengthDecimals) {
        marker->TakeLengthAndDecimals(definition);
    }
    if (alignment) {
        marker->TakeAlignment(definition);
    }
    if (maximumWidth) {
        marker->TakeMaximumWidth(definition);
    }
    return marker;
}

}  // namespace

std::unique_ptr<TDrMrkr> BuildMarker(const QString &line, int n, TMarkerContext &context, TDrkMrkrList &list)
{
    std::unique_ptr<TDrMrkr> marker = BuildMarkerOf(line, n, context, list);
    // Reads the line a second time for the options of this dialect alone. Warnings are left out
    // because their line may not have been readable; for the others this same reading succeeded
    // before, so its answer needs no test.
    if (context.Dialect == TLayoutDialect::Kalvor32 && dynamic_cast<TWrnMrkr *>(marker.get()) == nullptr) {
        MarkerDefinition definition;
        QString warning;
        ReadDefinitionLine(line, n, definition, warning, context.Dialect);
        marker->ZeroAsDigits = definition.ZeroAsDigits();
        marker->NumberForFile = definition.NumberForFile();
    }
    return marker;
}
