#pragma once

// TLogFile: the program log of PlonixEDI ("PlonixEDI.log" beside the
// program), a file that holds only its newest lines.
//
// A line: "[" + the time stamp in DateTimeFormat (a QDateTime format) + "]"
// + the category's nine-character tag + " " + the text. Setting FileName
// opens the file (loading the lines it holds, or creating it) and adds
// "Logging started."; every Add drops the oldest lines beyond MaxLines and
// rewrites the file whole, each line ended by CR LF. The object holds a
// write lock on the file while it is open: a second copy of the program
// cannot open it and stays silent (Ready false). The destructor adds
// "Logging ended." and an empty line.
//
// Text is written as UTF-8 and read tolerantly. Any thread; Add is guarded.

#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

namespace plonix::edimail {

enum TMsgCategory { ltInfo = 0, ltWarning = 1, ltError = 2, ltExcept = 3 };

class TLogFile {
public:
    TLogFile() = default;
    ~TLogFile();
    TLogFile(const TLogFile &) = delete;
    TLogFile &operator=(const TLogFile &) = delete;

    void SetFileName(const QString &fileName);
    const QString &FileName() const { return m_fileName; }
    void SetMaxLines(quint32 maxLines);
    quint32 MaxLines() const { return m_maxLines; }
    void SetDateTimeFormat(const QString &format) { m_format = format; }
    const QString &DateTimeFormat() const { return m_format; }
    bool LogExceptions = true;

    bool Ready() const { return m_fd >= 0; }
    // The lines held, or -1 when not ready.
    int Lines() const;
    // The file's size, or -1 when it cannot be found.
    qint64 FileSize() const;

    void Add(const QString &text, int category);
    // The tag of a category ("[Info   ]", ..., "[Except ]" for 3 and higher).
    static QString Tag(int category);
    // The moment of a line (tests put the clock where they need it).
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    void Close();
    void Write();

    QString m_fileName;
    quint32 m_maxLines = 100;
    QString m_format = QStringLiteral("dd. MMM, yyyy hh:mm:ss");
    QStringList m_lines;
    int m_fd = -1;
    mutable QMutex m_mutex;
    std::function<QDateTime()> m_clock;
};

}  // namespace plonix::edimail
