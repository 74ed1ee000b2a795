#pragma once

// TAppExec: starts another program (the post-processing program of the
// receive step) and TProjInfo: the version values of a program file.
//
// TAppExec starts the program directly (never through a shell) with the
// command line ExeName + " " + each of ExeParams, split as a shell would
// split it. ExePath becomes the started program's own folder; the folder of
// this program never changes. With Wait on it waits until the program ends
// or the cancel check (asked every 200 ms) says stop; a cancelled wait
// leaves the program running and returns.
//
// TProjInfo reads the version the suite's programs are built with (other
// files carry no version information here).

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace plonix::edimail {

class EAppExec : public std::runtime_error {
public:
    explicit EAppExec(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};
class EAppExecChDir : public EAppExec {
public:
    using EAppExec::EAppExec;
};
class EAppExecWinExec : public EAppExec {
public:
    using EAppExec::EAppExec;
};

class TAppExec {
public:
    enum TWindowState { wsNormal, wsMinimized, wsMaximized };

    QString ExeName;
    QStringList ExeParams;
    bool ChangeDir = true;
    bool Wait = false;
    TWindowState WindowState = wsNormal;

    const QString &ExePath() const { return m_exePath; }
    // Stored without a trailing "\" or "/", except for a root ("\", "/",
    // "C:\").
    void SetExePath(const QString &path);
    int ErrNo() const { return m_errNo; }

    // The command line as it is started.
    QString CommandLine() const;
    // Raises EAppExecChDir for a folder that does not exist, EAppExecWinExec
    // (with ErrorText) when the program cannot be started.
    void Execute(const std::function<bool()> &cancelled = {});
    void Clear();
    // The text for ErrNo; `previous` for a number without text.
    QString ErrorText(const QString &previous = QString()) const;

private:
    QString m_exePath;
    int m_errNo = -1;
};

// Marks every open file of this process (the settings database, the
// program log) close-on-exec, so a started program does not inherit them:
// a child holding the database file's lock would keep the next run of
// PlonixEDI from opening it for as long as the child lives.
void KeepFilesFromChildren();

class TProjInfo {
public:
    // A name of a file that does not exist is stored as empty.
    void SetEXEName(const QString &name);
    const QString &EXEName() const { return m_exeName; }

    // The ten version items that exist, then the language's name; empty for
    // a file without version information.
    void ListVersionItems(QStringList &list) const;
    void ReadVersionInfo();

    QString FileVersion, FileDescription, LegalCopyright, Comments, CompanyName, InternalName, LegalTrademarks,
        OriginalFilename, ProductName, ProductVersion, Language;
    QStringList AllItems;

private:
    QString m_exeName;
};

}  // namespace plonix::edimail
