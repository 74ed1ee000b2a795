#pragma once

// Delimited text files of the imports: TCsvParser splits one line into
// fields with a five-state machine, TCSV reads a file line by line through
// it and, when asked, moves the file into "Verwerkt/" of its folder when it
// is closed.
//
// Quoting: a field that begins with the quote character runs to the next
// single quote; a doubled quote inside it stands for one; a delimiter inside
// it is data. A quote inside an unquoted field is data. A field that is
// empty at the end of a line is not added ("a;b;" gives two fields, an empty
// line none). Malformed quoting throws ECsvError with "Missing closing
// quote" or "Error in line at position <n>" (n 1-based). A line ends at CR;
// LF is skipped, so a line break inside quotes is not supported.
//
// Files are Windows-1252. Window thread only.

#include "core/lists.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

class ECsvError : public std::runtime_error {
public:
    explicit ECsvError(const QString &message);
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

enum class TCsvStateClass { FieldStart, ScanField, ScanQuoted, EndQuoted, GotError };

class TCsvParser;

class TCsvParserState {
public:
    explicit TCsvParserState(TCsvParser &parser) : m_parser(parser) {}
    virtual ~TCsvParserState() = default;
    virtual void ProcessChar(QChar ch, int position) = 0;

protected:
    void ChangeState(TCsvStateClass next);
    void AddCharToCurrField(QChar ch);
    void AddCurrFieldToList();
    TCsvParser &m_parser;
};

class TCsvParserFieldStartState : public TCsvParserState {
public:
    using TCsvParserState::TCsvParserState;
    void ProcessChar(QChar ch, int position) override;
};
class TCsvParserScanFieldState : public TCsvParserState {
public:
    using TCsvParserState::TCsvParserState;
    void ProcessChar(QChar ch, int position) override;
};
class TCsvParserScanQuotedState : public TCsvParserState {
public:
    using TCsvParserState::TCsvParserState;
    void ProcessChar(QChar ch, int position) override;
};
class TCsvParserEndQuotedState : public TCsvParserState {
public:
    using TCsvParserState::TCsvParserState;
    void ProcessChar(QChar ch, int position) override;
};
class TCsvParserGotErrorState : public TCsvParserState {
public:
    using TCsvParserState::TCsvParserState;
    void ProcessChar(QChar ch, int position) override;
};

class TCsvParser {
public:
    TCsvParser(QChar quoteChar, QChar delimiter);
    TCsvParser(const TCsvParser &) = delete;
    TCsvParser &operator=(const TCsvParser &) = delete;

    // Clears the list and fills it with the fields of the text. A null list
    // is a programming error (std::logic_error "FieldList not assigned").
    void ParseLine(const QString &text, QStringList *fieldList);

    TCsvStateClass StateClass() const { return m_stateClass; }
    void SetState(TCsvStateClass stateClass);
    void AddChar(QChar ch) { m_currentField += ch; }
    void EndField();

    QChar QuoteChar() const { return m_quoteChar; }
    QChar Delimiter() const { return m_delimiter; }

private:
    TCsvParserState &StateObject(TCsvStateClass stateClass);

    TCsvParserFieldStartState m_fieldStart{*this};
    TCsvParserScanFieldState m_scanField{*this};
    TCsvParserScanQuotedState m_scanQuoted{*this};
    TCsvParserEndQuotedState m_endQuoted{*this};
    TCsvParserGotErrorState m_gotError{*this};
    TCsvParserState *m_state = &m_fieldStart;
    TCsvStateClass m_stateClass = TCsvStateClass::FieldStart;
    QString m_currentField;
    QStringList *m_fieldList = nullptr;
    QChar m_quoteChar;
    QChar m_delimiter;
};

class TCSV {
public:
    // The quote character is "'"; moveWhenDone 1 moves the file to
    // "Verwerkt/" of its folder on Close.
    TCSV(QChar delimiter, int moveWhenDone);
    ~TCSV();
    TCSV(const TCSV &) = delete;
    TCSV &operator=(const TCSV &) = delete;

    // Opens directory + fileName for reading where it is. A failure is
    // logged ("CSV-Bestand <directory><fileName> is niet geopend", 10 s).
    bool Open(const QString &directory, const QString &fileName);
    // The next line's fields; false at the end of the file. Throws
    // ECsvError for malformed quoting.
    bool ReadLine(QStringList &fields);
    bool ReadLine(TStrList &fields);
    // Closes and, with moveWhenDone 1, moves the file. A failed move leaves
    // the file where it is and is logged.
    void Close();

    TStrList &Fields() { return m_fields; }
    const QString &FileName() const { return m_fileName; }
    const QString &Directory() const { return m_directory; }

private:
    TCsvParser m_parser;
    TStrList m_fields;
    std::unique_ptr<QFile> m_stream;
    QChar m_delimiter;
    QString m_fileName;
    QString m_directory;
    int m_moveWhenDone;
};
