#pragma once

// The log of a busy window (TBzgBzg): time-stamped lines shown in the
// window's log memo, and the overflow list that takes the oldest lines when
// the memo is full, so that no line of a long job is ever lost.
//
// The memo holds at most Capacity() lines; a line added to a full log first
// moves the 20 oldest lines, in their order, to the end of the overflow
// list. WriteTo appends the overflow lines and then the memo lines to a log
// file, as the window writes its log when the job asks for it or when it
// closes.
//
// Plain data; window thread only, like the window that owns it.

#include <QDateTime>
#include <QString>
#include <QStringList>

class TBusyLog {
public:
    // How many of the oldest lines move to the overflow list at a time.
    static constexpr int kOverflowChunk = 20;
    // The number of lines the log memo holds by default.
    static constexpr int kDefaultCapacity = 32000;

    explicit TBusyLog(int capacity = kDefaultCapacity);

    // At least kOverflowChunk + 1 lines.
    void SetCapacity(int lines);
    int Capacity() const { return m_capacity; }

    // The line as the log shows it: the date in the short date format of
    // the date settings, a blank, the time ("hh:mm:ss"), four blanks, the text.
    static QString StampedLine(const QDateTime &when, const QString &text);

    // Adds a line as it stands. True when the oldest lines had to move to the
    // overflow list first (the window then rebuilds its memo).
    bool Add(const QString &line);
    void Clear();

    const QStringList &Lines() const { return m_lines; }
    const QStringList &Overflow() const { return m_overflow; }
    bool IsEmpty() const { return m_lines.isEmpty() && m_overflow.isEmpty(); }

    // The text WriteTo adds to a file: an empty line first when the file
    // existed and the memo holds lines, then the overflow and the memo lines,
    // each ending in CR LF; an empty line right after another empty line is
    // left out.
    QString FileText(bool fileExisted) const;
    // Appends FileText to the file (created when missing). The whole file is
    // written under a temporary name and then renamed, so a failure leaves
    // the old file as it was. False when it could not be written.
    bool WriteTo(const QString &path) const;

private:
    QStringList m_lines;
    QStringList m_overflow;
    int m_capacity;
};
