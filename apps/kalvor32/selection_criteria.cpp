/*
 * Builds and evaluates the tests that decide whether a record belongs to a selection.
 * CreateCriterion picks a class from the operator text and from the "*" and "?" in the value,
 * TSelKritList chains the results, and Matches follows the chain from the first criterion. Each
 * OwnResult reads the field from the table's current record at the moment of the call, so the run
 * must position the table first. The comparison yields an order number, negative, zero or
 * positive, and Holds turns that into yes or no for the operator.
 */
#include "apps/kalvor32/selection_criteria.h"

#include "core/tables/dbf_table.h"

#include <algorithm>

using plonix::dbase::FieldKind;

namespace {

// The code a character has in Windows-1252, the code page of the tables: the
// order of the texts is the order of those bytes. Characters the code page
// lacks never come out of a table; they sort after every byte.
int AnsiCode(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // The entry at index i belongs to byte 0x80 + i, and 0 marks a byte without a character. The
    // euro sign thus gets 0x80 and sorts after "z" and before "é", although its Unicode value is
    // higher than both.
    static const char16_t k80[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
        0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
        0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };
    for (int i = 0; i < 32; ++i) {
        if (k80[i] == u && u != 0)
            return 0x80 + i;
    }
    // Controls 0x80 to 0x9F that were read as such.
    if (u >= 0x80 && u < 0xA0)
        return u;
    return 0x100 + u;
}

// "?" at position i of the value goes into position i of the work text, for
// i up to count and as far as the work text reaches.
void CopyPlaceholders(QString &work, const QString &value, int count)
{
    // Once copied, a "?" stands on both sides and no longer affects the comparison: field text
    // "AC12" against value "A?11" becomes "A?12", which is still greater because of the last
    // character.
    const int n = std::min({ count, int(value.size()), int(work.size()) });
    for (int i = 0; i < n; ++i) {
        if (value[i] == QLatin1Char('?'))
            work[i] = QLatin1Char('?');
    }
}

bool ContainsWithPlaceholders(const QString &text, const QString &value)
{
    // Negative when the value is longer than the text; the loop is then skipped and the answer is
    // false. An empty value matches at position 0.
    const qsizetype last = text.size() - value.size();
    for (qsizetype p = 0; p <= last; ++p) {
        bool same = true;
        for (qsizetype i = 0; i < value.size() && same; ++i)
            same = value[i] == QLatin1Char('?') || text[p + i] == value[i];
        if (same)
            return true;
    }
    return false;
}

// Only the sign of order counts. The contains forms pass 0 for found and 1 for not found, so that
// "=" means contains and "<>" means does not contain.
template <KritOp Op>
bool Holds(int order)
{
    switch (Op) {
    case KritOp::Isgl:
        return order == 0;
    case KritOp::Isgr:
        return order > 0;
    case KritOp::Grgl:
        return order >= 0;
    case KritOp::Iskl:
        return order < 0;
    case KritOp::Klgl:
        return order <= 0;
    case KritOp::Ongl:
        return order != 0;
    }
    return false;
}

} // namespace

int CompareKritText(const QString &a, const QString &b)
{
    // Where one text is the beginning of the other, the shorter one is lower, so trailing blanks
    // count: "AB" comes before "AB ".
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = AnsiCode(a[i]) - AnsiCode(b[i]);
        if (d != 0)
            return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

TSelKrit::TSelKrit(TDbfTb *table, int fieldNo, int width, const QString &value)
    : Table(table)
    , Value(value)
    , FieldNo(fieldNo)
    , Width(width)
{
}

TSelKrit::~TSelKrit() = default;

// For A and B, or C and D, the links are A to B by AndNext, A to C by OrNext and C to D by
// AndNext. If B fails, A's result turns false and A itself goes on to C. The later members of a
// group carry no OrNext, so the step to the next group is made by the group's first criterion
// alone.
bool TSelKrit::Matches() const
{
    bool result = OwnResult();
    if (result && AndNext != nullptr)
        result = AndNext->Matches();
    if (!result && OrNext != nullptr)
        result = OrNext->Matches();
    return result;
}

QString TSelKrit::FieldText() const
{
    // Comes before the kind test, so a missing record gives Width blanks for a date field too, and
    // an "=" criterion with a blank value holds for it.
    if (RecordMissing != nullptr && *RecordMissing)
        return QString(Width, QLatin1Char(' '));
    // An empty text equals only an empty value and is lower than any other.
    const FieldKind kind = Table->FieldKind(FieldNo);
    // The database reports no size for dates and logicals: their text is empty.
    if (kind == FieldKind::Date || kind == FieldKind::Boolean)
        return QString();
    QString text = Table->GetFieldPadded(FieldNo);
    // Accented letters stay as they are, which a general upper-casing would change.
    for (QChar &c : text) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 0x20);
    }
    return text;
}

template <KritOp Op, KritForm Form>
bool TKrit<Op, Form>::OwnResult() const
{
    const QString text = FieldText();
    if constexpr (Form == KritForm::Whole) {
        return Holds<Op>(CompareKritText(text, Value));
    } else if constexpr (Form == KritForm::Wc01 || Form == KritForm::Wc02) {
        // StartPos counts from 1 and mid from 0. For an ends-with value "AB" in a width of 10,
        // CompareLen is 2 and StartPos 9, so the last two characters of the padded field are
        // compared.
        return Holds<Op>(CompareKritText(text.mid(std::max(StartPos - 1, 0), CompareLen), Value));
    } else if constexpr (Form == KritForm::Wc03) {
        return Holds<Op>(text.contains(Value) ? 0 : 1);
    } else if constexpr (Form == KritForm::Wc10) {
        // The placeholders go into a copy, which is mutable because this method is const.
        WorkText = text;
        CopyPlaceholders(WorkText, Value, Width);
        return Holds<Op>(CompareKritText(WorkText, Value));
    } else if constexpr (Form == KritForm::Wc11 || Form == KritForm::Wc12) {
        WorkText = text.mid(std::max(StartPos - 1, 0), CompareLen);
        CopyPlaceholders(WorkText, Value, CompareLen);
        return Holds<Op>(CompareKritText(WorkText, Value));
    } else {
        // A "?" of a contains value stands for any one character, as in the
        // other placeholder forms.
        return Holds<Op>(ContainsWithPlaceholders(text, Value) ? 0 : 1);
    }
}

// OwnResult is defined in this source file, so each operator and form that others use must be
// instantiated here. The contains forms are listed separately below, since the static_assert in
// TKrit allows them two operators only. A new operator or form needs its line here as well.
#define PLONIX_KRIT_FORMS(Op)                                                                                     \
    template class TKrit<Op, KritForm::Whole>;                                                                  \
    template class TKrit<Op, KritForm::Wc01>;                                                                   \
    template class TKrit<Op, KritForm::Wc02>;                                                                   \
    template class TKrit<Op, KritForm::Wc10>;                                                                   \
    template class TKrit<Op, KritForm::Wc11>;                                                                   \
    template class TKrit<Op, KritForm::Wc12>;
PLONIX_KRIT_FORMS(KritOp::Isgl)
PLONIX_KRIT_FORMS(KritOp::Isgr)
PLONIX_KRIT_FORMS(KritOp::Grgl)
PLONIX_KRIT_FORMS(KritOp::Iskl)
PLONIX_KRIT_FORMS(KritOp::Klgl)
PLONIX_KRIT_FORMS(KritOp::Ongl)
#undef PLONIX_KRIT_FORMS
template class TKrit<KritOp::Isgl, KritForm::Wc03>;
template class TKrit<KritOp::Ongl, KritForm::Wc03>;
template class TKrit<KritOp::Isgl, KritForm::Wc13>;
template class TKrit<KritOp::Ongl, KritForm::Wc13>;

namespace {

// The operator is known only at run time but is a template argument of the class, so the switch
// makes the bridge between them.
template <KritForm Form>
std::unique_ptr<TSelKrit> MakeForm(KritOp op, TDbfTb *table, int fieldNo, int width, const QString &value)
{
    switch (op) {
    case KritOp::Isgl:
        return std::make_unique<TKrit<KritOp::Isgl, Form>>(table, fieldNo, width, value);
    case KritOp::Isgr:
        return std::make_unique<TKrit<KritOp::Isgr, Form>>(table, fieldNo, width, value);
    case KritOp::Grgl:
        return std::make_unique<TKrit<KritOp::Grgl, Form>>(table, fieldNo, width, value);
    case KritOp::Iskl:
        return std::make_unique<TKrit<KritOp::Iskl, Form>>(table, fieldNo, width, value);
    case KritOp::Klgl:
        return std::make_unique<TKrit<KritOp::Klgl, Form>>(table, fieldNo, width, value);
    case KritOp::Ongl:
        return std::make_unique<TKrit<KritOp::Ongl, Form>>(table, fieldNo, width, value);
    }
    return nullptr;
}

template <KritForm Form>
std::unique_ptr<TSelKrit> MakeContains(KritOp op, TDbfTb *table, int fieldNo, int width, const QString &value)
{
    // Every operator other than "=" ends up as "<>" here, so the caller has to keep the ordering
    // operators away.
    if (op == KritOp::Isgl)
        return std::make_unique<TKrit<KritOp::Isgl, Form>>(table, fieldNo, width, value);
    return std::make_unique<TKrit<KritOp::Ongl, Form>>(table, fieldNo, width, value);
}

// A value of only "*" and blanks: everything passes "=", ">", ">=" and "<=",
// nothing passes "<" and "<>".
std::unique_ptr<TSelKrit> MakeOnlyStars(KritOp op, TDbfTb *table, int fieldNo, int width, const QString &value)
{
    if (op == KritOp::Iskl || op == KritOp::Ongl)
        return std::make_unique<TFalseKrit>(table, fieldNo, width, value);
    return std::make_unique<TSelKrit>(table, fieldNo, width, value);
}

bool OperatorOf(const QString &text, KritOp &op)
{
    static const struct {
        const char *text;
        KritOp op;
    } kOperators[] = { { "=", KritOp::Isgl }, { ">", KritOp::Isgr }, { ">=", KritOp::Grgl }, { "<", KritOp::Iskl },
        { "<=", KritOp::Klgl }, { "<>", KritOp::Ongl } };
    // The match is exact, blanks included, and op is left untouched when nothing fits.
    for (const auto &o : kOperators) {
        if (text == QLatin1String(o.text)) {
            op = o.op;
            return true;
        }
    }
    return false;
}

} // namespace

// With a width of 6, "AB" becomes a whole-field test on "AB" plus four blanks, "*AB" ends with,
// "AB*" begins with and "*AB*" contains "AB". The value is cut to the width first, so a "*" beyond
// it has no effect.
std::unique_ptr<TSelKrit> CreateCriterion(TDbfTb *table, int fieldNo, int width, const QString &operatorText,
    const QString &valueText)
{
    const int w = std::max(width, 0);
    QString v = valueText.left(w);
    v += QString(w - v.size(), QLatin1Char(' '));
    // Whether the value holds a placeholder is decided here, once, on the
    // whole padded text.
    const bool placeholders = v.contains(QLatin1Char('?'));
    const qsizetype star = v.indexOf(QLatin1Char('*'));
    KritOp op {};
    if (!OperatorOf(operatorText, op))
        return nullptr;

    if (star < 0) {
        return placeholders ? MakeForm<KritForm::Wc10>(op, table, fieldNo, width, v)
                            : MakeForm<KritForm::Whole>(op, table, fieldNo, width, v);
    }
    if (star == 0) {
        // Leading asterisks go; what follows them is kept to 80 characters.
        while (v.startsWith(QLatin1Char('*')))
            v = v.mid(1, 80);
        const qsizetype next = v.indexOf(QLatin1Char('*'));
        if (next < 0) {
            // Takes off the padding added above; otherwise "*AB" would look for "AB" followed by
            // blanks. Blanks typed at the end of the value go with it.
            while (v.endsWith(QLatin1Char(' ')))
                v.chop(1);
            if (placeholders)
                return MakeForm<KritForm::Wc11>(op, table, fieldNo, width, v);
            if (v.isEmpty())
                return MakeOnlyStars(op, table, fieldNo, width, v);
            return MakeForm<KritForm::Wc01>(op, table, fieldNo, width, v);
        }
        // Whatever follows the second asterisk is dropped, so "*AB*CD" tests for "AB" only.
        v = v.left(next);
        // Contains has no order, so the four ordering operators get a criterion that never holds.
        // A null pointer would not do the same: Add skips it and the condition would vanish from
        // the run.
        if (op != KritOp::Isgl && op != KritOp::Ongl)
            return std::make_unique<TFalseKrit>(table, fieldNo, width, v);
        return placeholders ? MakeContains<KritForm::Wc13>(op, table, fieldNo, width, v)
                            : MakeContains<KritForm::Wc03>(op, table, fieldNo, width, v);
    }
    // Text behind the asterisk is ignored, but blanks before it count: "AB *" asks for "AB" and a
    // blank.
    v = v.left(star);
    if (placeholders)
        return MakeForm<KritForm::Wc12>(op, table, fieldNo, width, v);
    // Only blanks before the asterisk: these three operators then accept every record, while the
    // others go on to the ordinary begins-with test.
    if ((op == KritOp::Isgl || op == KritOp::Isgr || op == KritOp::Grgl) && v.trimmed().isEmpty())
        return std::make_unique<TSelKrit>(table, fieldNo, width, v);
    return MakeForm<KritForm::Wc02>(op, table, fieldNo, width, v);
}

void TSelKritList::Add(std::unique_ptr<TSelKrit> criterion, const QString &connector)
{
    if (!criterion)
        return;
    // The raw pointer is taken before ownership moves into the vector. The links stay valid when
    // the vector grows, because only the owning pointers move and not the criteria.
    TSelKrit *added = criterion.get();
    if (m_criteria.empty()) {
        m_groupFirst = added;
    } else if (connector.trimmed() == QLatin1String("EN")) {
        // Joins the criterion added last, so criteria must be added in record order. The connector
        // of the very first one is not looked at.
        m_criteria.back()->AndNext = added;
    } else {
        m_groupFirst->OrNext = added;
        m_groupFirst = added;
    }
    m_criteria.push_back(std::move(criterion));
}

void TSelKritList::EnsureOne(TDbfTb *table)
{
    // Belongs after the last Add: a criterion joined by "or" to this always-true one could no
    // longer exclude a record.
    if (m_criteria.empty())
        Add(std::make_unique<TSelKrit>(table, 1, 1, QString()), QString());
}

void TSelKritList::Clear()
{
    // Destroys the criteria, so a pointer obtained from First must not be used after this.
    m_criteria.clear();
    m_groupFirst = nullptr;
}
