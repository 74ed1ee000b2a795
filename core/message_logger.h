#pragma once

// The program-wide log of messages for the user (TheMessageLogger).
//
// Every message the program wants the user to notice is added with a time
// stamp; the main window shows the lines in its message pane and reads
// TakeChanged to know when to refresh. At most kMessageLogMaxLines lines are
// kept, oldest first; the oldest go first.
//
// The log survives restarts: it is kept per user in BaseDir (the parent of
// the data directory, globals_qzt.h) as "<user>.log", loaded when the logger
// is made. Every line is appended to the file as it is added, so a crash
// loses nothing; when the logger is freed the file is rewritten with the
// newest lines only (under a temporary name and then renamed, so a failed
// save leaves the previous file whole). Without a user name the log lives in
// memory only.
//
// Pop-ups go through the coloured message window of message_windows.h:
// green for a message with a display time, red for one without. In a
// background run (BackgroundFlag) and with package switch 10 "J" nothing pops
// up: the text goes to the program log file instead.
//
// Window thread only.

#include "core/lists.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

inline constexpr int kMessageLogMaxLines = 1000;

class TMeldingLogger {
public:
    // The per-user log in BaseDir of GetGlobalsQZT() (which this makes when
    // it does not exist yet; EGlobalsError when the data directory is not
    // known).
    TMeldingLogger();
    // A log kept in the given file; an empty name keeps it in memory only.
    explicit TMeldingLogger(const QString &logFileName);
    ~TMeldingLogger();
    TMeldingLogger(const TMeldingLogger &) = delete;
    TMeldingLogger &operator=(const TMeldingLogger &) = delete;

    // Adds "<date and time> <text>"; the detail lines are only shown, never
    // logged. With `show`, pops the text and the detail lines up for
    // `seconds` (see above).
    void AddMessage(const QString &text, const QStringList &details = QStringList(), bool show = false,
                    double seconds = 0);
    // Whether lines were added or loaded since the last call; resets.
    bool TakeChanged();

    const TStrList &Lines() const { return m_lines; }
    // Empty for a log in memory only.
    const QString &LogFileName() const { return m_logFileName; }
    // Writes the lines to the log file now; false when that failed (or there
    // is no file).
    bool Save() const;

private:
    void Load();

    TStrList m_lines;
    QString m_logFileName;
    bool m_changed = false;
};

// The per-user log file: BaseDir + the user name + ".log"; empty without a
// user name.
QString MessageLogFileName(const QString &baseDir, const QString &userName);
// The time stamp of the log lines: "dd-mm-yyyy hh:mm:ss", the date alone at
// exactly midnight.
QString GeneralDateTimeText(const QDateTime &when);

// The one message logger of the main program; made by start-up and freed
// (which saves it) when the main window goes.
extern std::unique_ptr<TMeldingLogger> TheMessageLogger;
