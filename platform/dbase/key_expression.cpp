/*
 * Compiles a tag's key expression into a tree of nodes and builds index keys from raw record bytes
 * by walking that tree. Parse runs a recursive-descent parser that settles types, widths and
 * record offsets up front, so evaluation looks up no names. EvaluateInto hands a bare numeric or
 * date field to the key encoders and other trees to EvalChar, which lays fixed-width pieces side
 * by side. KeyFromText makes key bytes from search text instead, guided by the upper-case mask
 * filled in while parsing. Errors in the expression leave as MdxError through Fail.
 */
#include "platform/dbase/key_expression.h"

#include "platform/dbase/dbf_text.h"
#include "platform/dbase/mdx_error.h"
#include "platform/dbase/mdx_format.h"
#include "platform/dbase/mdx_key.h"

#include <cmath>
#include <cstring>

namespace plonix::dbase {

// One step of the parsed expression. For numeric and date fields `length` is the width of the
// encoded key while `fieldLength` is the width in the record; for character fields the two are
// equal.
struct KeyExpression::Node {
    enum class Kind { kField, kUpper, kDtos, kStr, kSubstr, kConcat };
    Kind kind = Kind::kField;
    char type = 'C';       // result type: 'C', 'N', 'D'
    int length = 0;        // result length in bytes (character results)
    int offset = 0;        // kField: offset in the record
    int fieldLength = 0;   // kField
    int a = 0, b = 0;      // kStr: length, decimals; kSubstr: start (0-based), count
    std::vector<std::shared_ptr<const Node>> kids;
};

namespace {

using Node = KeyExpression::Node;
using NodePtr = std::shared_ptr<const Node>;

// Being noreturn, it lets FieldNode and the branches of ParseTerm end in a call to it without
// returning a value.
[[noreturn]] void Fail(MdxError::Code code, const QString &expression, const QString &why)
{
    throw MdxError(code, QString(),
                   QStringLiteral("key expression \"%1\": %2").arg(expression, why));
}

class Parser {
public:
    Parser(const QString &text, const std::vector<KeyField> &fields)
        : m_text(text), m_fields(fields)
    {
    }

    // Parses the whole text and fills in what KeyExpression keeps beside the tree. The mask has
    // one entry per key byte for character keys and stays empty for numeric and date keys.
    NodePtr ParseAll(std::vector<bool> &mask, bool &singleField, int &required)
    {
        NodePtr root = ParseSum();
        SkipBlanks();
        // Text left over after a complete sum is an error: "NAME)" stops with m_pos 4 and reports
        // ")" at position 5, as positions in messages count from 1.
        if (m_pos < m_text.size())
            Fail(MdxError::Code::kBadExpression, m_text,
                 QStringLiteral("unexpected \"%1\" at position %2").arg(m_text.mid(m_pos, 1)).arg(m_pos + 1));
        singleField = root->kind == Node::Kind::kField;
        required = m_required;
        mask.assign(size_t(root->type == 'C' ? root->length : 0), false);
        if (root->type == 'C')
            FillMask(*root, false, mask, 0);
        return root;
    }

private:
    // Walks the tree with the key position `at`. For UPPER(A)+B with A 3 bytes and B 2 bytes wide,
    // the mask becomes true three times, then false twice. Inside UPPER the flag stays set for the
    // terms of a sum below it.
    static void FillMask(const Node &n, bool upper, std::vector<bool> &mask, int at)
    {
        switch (n.kind) {
        case Node::Kind::kUpper:
            FillMask(*n.kids[0], true, mask, at);
            return;
        case Node::Kind::kConcat:
            for (const NodePtr &k : n.kids) {
                FillMask(*k, upper, mask, at);
                at += k->length;
            }
            return;
        default:
            for (int i = 0; i < n.length && size_t(at + i) < mask.size(); ++i)
                mask[size_t(at + i)] = upper;
            return;
        }
    }

    void SkipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    // Skips blanks even when it then returns false, so a following error message points at the
    // offending character and not at the blank before it.
    bool Accept(QChar c)
    {
        SkipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    void Expect(QChar c)
    {
        if (!Accept(c))
            Fail(MdxError::Code::kBadExpression, m_text,
                 QStringLiteral("\"%1\" expected at position %2").arg(c).arg(m_pos + 1));
    }

    NodePtr ParseSum()
    {
        std::vector<NodePtr> terms;
        terms.push_back(ParseTerm());
        while (Accept(QLatin1Char('+')))
            terms.push_back(ParseTerm());
        // A lone term is returned as it is, without a concat node around it. ParseAll's
        // single-field test and the numeric and date keys depend on the bare field node staying
        // the root.
        if (terms.size() == 1)
            return terms.front();
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::kConcat;
        for (const NodePtr &t : terms) {
            if (t->type != 'C')
                Fail(MdxError::Code::kBadExpression, m_text,
                     QStringLiteral("\"+\" joins character values only"));
            // The joined width is the sum of the parts: terms of 6 and 8 bytes give a key of 14.
            n->length += t->length;
        }
        n->kids = std::move(terms);
        return n;
    }

    int ParseInteger()
    {
        SkipBlanks();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos].isDigit())
            ++m_pos;
        bool ok = false;
        const int value = m_text.mid(start, m_pos - start).toInt(&ok);
        // toInt fails on an empty run of digits and on a value too large for int. A minus sign is
        // no digit, so negative numbers end here too.
        if (!ok)
            Fail(MdxError::Code::kBadExpression, m_text,
                 QStringLiteral("number expected at position %1").arg(start + 1));
        return value;
    }

    QString ParseName()
    {
        SkipBlanks();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size()
               && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')))
            ++m_pos;
        if (m_pos == start)
            Fail(MdxError::Code::kBadExpression, m_text,
                 m_pos < m_text.size()
                     ? QStringLiteral("unexpected \"%1\" at position %2").arg(m_text.mid(m_pos, 1)).arg(m_pos + 1)
                     : QStringLiteral("the expression ends too early"));
        // Upper case lets ParseTerm compare function names directly.
        return m_text.mid(start, m_pos - start).toUpper();
    }

    // A name followed by "(" is a function, any other name a field, so a field called LEFT still
    // works when no parenthesis follows. The argument is a full sum, which allows nesting such as
    // UPPER(A+B); the sum stops at a comma and leaves it to the function's own parsing.
    NodePtr ParseTerm()
    {
        const QString name = ParseName();
        if (!Accept(QLatin1Char('(')))
            return FieldNode(name);
        auto n = std::make_shared<Node>();
        NodePtr arg = ParseSum();
        if (name == QLatin1String("UPPER")) {
            RequireType(*arg, 'C', name);
            n->kind = Node::Kind::kUpper;
            n->length = arg->length;
        } else if (name == QLatin1String("DTOS")) {
            // A character value must be a plain field here, because EvalChar copies the bytes
            // straight from the record at the argument's offset.
            if (arg->type != 'D' && !(arg->type == 'C' && arg->kind == Node::Kind::kField))
                Fail(MdxError::Code::kBadExpression, m_text, QStringLiteral("DTOS( ) needs a date field"));
            n->kind = Node::Kind::kDtos;
            n->length = arg->type == 'D' ? 8 : arg->length;
        } else if (name == QLatin1String("STR")) {
            RequireType(*arg, 'N', name);
            n->kind = Node::Kind::kStr;
            n->a = 10;
            n->b = 0;
            if (Accept(QLatin1Char(','))) {
                n->a = ParseInteger();
                if (Accept(QLatin1Char(',')))
                    n->b = ParseInteger();
            }
            // Decimals must be fewer than the width: STR(N,8,2) passes and is 8 bytes wide,
            // STR(N,3,3) is refused.
            if (n->a < 1 || n->a > mdx::kMaxCharKeyLength || n->b < 0 || n->b >= n->a)
                Fail(MdxError::Code::kBadExpression, m_text, QStringLiteral("STR( ) length out of range"));
            n->length = n->a;
        } else if (name == QLatin1String("SUBSTR") || name == QLatin1String("LEFT")) {
            RequireType(*arg, 'C', name);
            n->kind = Node::Kind::kSubstr;
            int start = 1;
            int count = 0;
            Expect(QLatin1Char(','));
            if (name == QLatin1String("LEFT")) {
                count = ParseInteger();
            } else {
                start = ParseInteger();
                // Without a count the rest of the value is taken: SUBSTR(C,3) on 10 bytes gives 10
                // - 3 + 1 = 8, stored as start 2 and count 8.
                count = arg->length - start + 1;
                if (Accept(QLatin1Char(',')))
                    count = ParseInteger();
            }
            if (start < 1 || count < 1 || start - 1 + count > arg->length)
                Fail(MdxError::Code::kBadExpression, m_text,
                     QStringLiteral("%1( ) reaches past its value").arg(name));
            n->a = start - 1;
            n->b = count;
            n->length = count;
        } else {
            Fail(MdxError::Code::kBadExpression, m_text, QStringLiteral("unknown function %1( )").arg(name));
        }
        Expect(QLatin1Char(')'));
        // Functions yield character values, so a node of type 'N' or 'D' is a plain field.
        // EvalChar and EvaluateInto rely on that when they read the offset of such a node.
        n->type = 'C';
        n->kids.push_back(std::move(arg));
        return n;
    }

    void RequireType(const Node &arg, char type, const QString &function) const
    {
        if (arg.type != type)
            Fail(MdxError::Code::kBadExpression, m_text,
                 QStringLiteral("%1( ) gets a value of the wrong type").arg(function));
    }

    // The first field whose name matches wins. Types without a case of their own, such as 'L', are
    // taken as character data.
    NodePtr FieldNode(const QString &name)
    {
        for (const KeyField &f : m_fields) {
            if (f.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            auto n = std::make_shared<Node>();
            n->kind = Node::Kind::kField;
            n->offset = f.offset;
            n->fieldLength = f.length;
            if (f.length <= 0 || f.offset < 0)
                Fail(MdxError::Code::kBadExpression, m_text, QStringLiteral("field %1 has no width").arg(name));
            switch (f.type) {
            case 'N':
            case 'F':
                n->type = 'N';
                n->length = mdx::kNumericKeyLength;
                break;
            case 'D':
                n->type = 'D';
                n->length = mdx::kDateKeyLength;
                break;
            case 'M':
            case 'B':
            case 'G':
                Fail(MdxError::Code::kBadExpression, m_text,
                     QStringLiteral("memo field %1 cannot be part of a key").arg(name));
            default:
                n->type = 'C';
                n->length = f.length;
                break;
            }
            // Remembers the furthest record byte of the fields named: offset 11 and length 8 ask
            // for a record of at least 19 bytes. EvaluateInto checks against this once instead of
            // at each field.
            m_required = std::max(m_required, f.offset + f.length);
            return n;
        }
        Fail(MdxError::Code::kUnknownField, m_text, QStringLiteral("no field named %1").arg(name));
    }

    QString m_text;
    const std::vector<KeyField> &m_fields;
    qsizetype m_pos = 0;
    int m_required = 0;
};

// Reads a number from record text, which has no terminator, by copying at most 63 non-blank
// characters into a buffer for strtod. A decimal comma becomes a point, so "  12,50" is parsed as
// "12.50". A blank field, or one that doesn't start with a number, counts as 0.
double FieldNumber(const char *p, int length)
{
    char buffer[64];
    int n = 0;
    for (int i = 0; i < length && n < 63; ++i) {
        const char c = p[i];
        if (c == ' ')
            continue;
        buffer[n++] = c == ',' ? '.' : c;
    }
    buffer[n] = '\0';
    char *end = nullptr;
    const double value = std::strtod(buffer, &end);
    return end == buffer ? 0.0 : value;
}

void FormatStr(double value, int width, int decimals, char *out)
{
    const double scale = std::pow(10.0, decimals);
    // Rounding the absolute value and putting the sign back treats both signs alike: with no
    // decimals 2.5 becomes 3 and -2.5 becomes -3.
    double rounded = std::round(std::fabs(value) * scale) / scale;  // half away from zero
    if (value < 0)
        rounded = -rounded;
    const QByteArray text = QByteArray::number(rounded, 'f', decimals);
    // A cut number would sort as a different value, so the field is starred instead: 12345 in
    // width 3 gives "***".
    if (text.size() > width) {
        std::memset(out, '*', size_t(width));
        return;
    }
    const int pad = width - int(text.size());
    std::memset(out, ' ', size_t(pad));
    std::memcpy(out + pad, text.constData(), size_t(text.size()));
}

// Writes exactly n.length bytes to `out`, without a terminator, and recurses into the arguments.
// The caller provides the room and has checked the record length.
void EvalChar(const Node &n, const char *record, char *out)
{
    switch (n.kind) {
    case Node::Kind::kField:
        std::memcpy(out, record + n.offset, size_t(n.length));
        return;
    case Node::Kind::kUpper:
        EvalChar(*n.kids[0], record, out);
        for (int i = 0; i < n.length; ++i)
            out[i] = char(mdx::UpperWindows1252(std::uint8_t(out[i])));
        return;
    case Node::Kind::kDtos: {
        const Node &arg = *n.kids[0];
        std::memcpy(out, record + arg.offset, size_t(n.length));
        return;
    }
    case Node::Kind::kStr: {
        const Node &arg = *n.kids[0];
        FormatStr(FieldNumber(record + arg.offset, arg.fieldLength), n.a, n.b, out);
        return;
    }
    case Node::Kind::kSubstr: {
        const Node &arg = *n.kids[0];
        // The argument is evaluated whole before the part is cut out, and `out` only has room for
        // the part. Arguments of up to 512 bytes use the stack, longer ones the heap.
        char buffer[512];
        std::unique_ptr<char[]> big;
        char *tmp = buffer;
        if (arg.length > int(sizeof buffer)) {
            big.reset(new char[size_t(arg.length)]);
            tmp = big.get();
        }
        EvalChar(arg, record, tmp);
        std::memcpy(out, tmp + n.a, size_t(n.b));
        return;
    }
    case Node::Kind::kConcat:
        for (const NodePtr &k : n.kids) {
            EvalChar(*k, record, out);
            out += k->length;
        }
        return;
    }
}

}  // namespace

// The result is filled in completely here and only read by the other methods. The parser refers to
// `fields` just for this call; the finished tree holds offsets and widths of its own, so it fits
// only records of that same layout.
KeyExpression KeyExpression::Parse(const QString &expression, const std::vector<KeyField> &fields)
{
    KeyExpression result;
    result.m_text = expression.trimmed();
    if (result.m_text.isEmpty())
        Fail(MdxError::Code::kBadExpression, expression, QStringLiteral("the expression is empty"));
    Parser parser(result.m_text, fields);
    result.m_root = parser.ParseAll(result.m_upperMask, result.m_singleField, result.m_requiredLength);
    result.m_keyType = result.m_root->type;
    result.m_keyLength = result.m_root->length;
    if (result.m_keyLength <= 0)
        Fail(MdxError::Code::kBadExpression, expression, QStringLiteral("the key has no width"));
    return result;
}

// Writes KeyLength() bytes without a terminator. A default-constructed expression has no tree and
// throws.
void KeyExpression::EvaluateInto(const char *record, int recordLength, char *key) const
{
    if (!m_root)
        throw MdxError(MdxError::Code::kInvalidArgument, QString(), QStringLiteral("no key expression"));
    if (recordLength < m_requiredLength)
        throw MdxError(MdxError::Code::kInvalidArgument, QString(),
                       QStringLiteral("record of %1 bytes is shorter than key expression \"%2\" needs")
                           .arg(recordLength)
                           .arg(m_text));
    const Node &n = *m_root;
    if (m_keyType == 'N') {
        const QByteArray k = mdx::EncodeNumericKey(QByteArrayView(record + n.offset, n.fieldLength));
        std::memcpy(key, k.constData(), size_t(mdx::kNumericKeyLength));
    } else if (m_keyType == 'D') {
        const QByteArray k = mdx::EncodeDateKey(QByteArrayView(record + n.offset, n.fieldLength));
        std::memcpy(key, k.constData(), size_t(mdx::kDateKeyLength));
    } else {
        EvalChar(n, record, key);
    }
}

QByteArray KeyExpression::Evaluate(const char *record, int recordLength) const
{
    QByteArray key(m_keyLength, '\0');
    EvaluateInto(record, recordLength, key.data());
    return key;
}

// Needs no record. A short character text stays short, so "SMI" gives 3 bytes that can serve as a
// prefix.
QByteArray KeyExpression::KeyFromText(const QString &text) const
{
    if (m_keyType == 'N')
        return mdx::EncodeNumericKey(text.toLatin1());
    if (m_keyType == 'D')
        return mdx::EncodeDateKey(text.toLatin1());
    // The engine's own code page table, as the records' text is written (a
    // QStringEncoder per seek would build a converter each time).
    QByteArray bytes = EncodeWindows1252(text);
    // Cutting to the key length also keeps the loop below within the mask, which has one entry per
    // key byte.
    if (bytes.size() > m_keyLength)
        bytes.truncate(m_keyLength);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (m_upperMask[size_t(i)])
            bytes[i] = char(mdx::UpperWindows1252(std::uint8_t(bytes[i])));
    }
    return bytes;
}

}  // namespace plonix::dbase
