#pragma once

// Tag key expressions as the data dictionary writes them, parsed once and
// evaluated against raw record buffers.
//
// Supported: field names, "+" between character terms, and the functions
//   UPPER(c)            upper case (Windows-1252 letters, accented ones too)
//   DTOS(d)             a date as "yyyymmdd" (a character field holding
//                       "yyyymmdd", as this system stores dates, passes as is)
//   STR(n[, len[, dec]])  a number right-aligned in len (10) with dec (0)
//                       decimals, rounded half away from zero; "*" when too wide
//   SUBSTR(c, start[, count]), LEFT(c, count)
// Names and functions are matched without regard to case. A bare numeric
// field ('N', 'F') gives a numeric key ('N', 12-byte BCD), a bare date field a
// date key ('D'); everything else is a character key as long as its parts.
//
// A KeyExpression is an immutable value: copies share the parsed tree, and
// Evaluate may be called from any thread.

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace plonix::dbase {

// What the key expression needs to know of a field (filled from the .DBF descriptors).
struct KeyField {
    QString name;      // upper case, as in the .DBF descriptor
    char type = 'C';   // 'C', 'N', 'F', 'D', 'L', ...
    int offset = 0;    // byte offset inside the record buffer (the deletion flag is byte 0)
    int length = 0;
    int decimals = 0;
};

class KeyExpression {
public:
    struct Node;

    KeyExpression() = default;

    // Throws MdxError (kBadExpression, kUnknownField) on an expression that
    // cannot be parsed or typed, or that names a field not in `fields`.
    static KeyExpression Parse(const QString &expression, const std::vector<KeyField> &fields);

    bool IsValid() const { return m_root != nullptr; }
    const QString &Text() const { return m_text; }
    char KeyType() const { return m_keyType; }   // 'C', 'N' or 'D' as stored in the tag header
    int KeyLength() const { return m_keyLength; }
    // True when the key is one plain field (dBASE marks such tags in the header).
    bool IsSingleField() const { return m_singleField; }
    // The smallest record length the expression reads from.
    int RequiredRecordLength() const { return m_requiredLength; }

    // The key of one record, as the bytes stored in the index. Throws
    // MdxError (kInvalidArgument) when the record is shorter than the
    // expression needs.
    QByteArray Evaluate(const char *record, int recordLength) const;
    // The same into a buffer of KeyLength() bytes (no allocation).
    void EvaluateInto(const char *record, int recordLength, char *key) const;

    // The key bytes of a search value given as text. Character keys: the
    // Windows-1252 bytes, upper-cased where the expression upper-cases, not
    // padded (a leading part of a composite key gives a prefix) and cut to the
    // key length. Numeric keys: the number in the text; date keys: "yyyymmdd".
    QByteArray KeyFromText(const QString &text) const;

private:
    std::shared_ptr<const Node> m_root;
    QString m_text;
    char m_keyType = 'C';
    int m_keyLength = 0;
    bool m_singleField = false;
    int m_requiredLength = 0;
    std::vector<bool> m_upperMask;  // per key byte: under UPPER( )
};

}  // namespace plonix::dbase
