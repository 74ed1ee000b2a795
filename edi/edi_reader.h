#pragma once

// The reader framework of the EDIFACT messages: TEdiKlerk (options, reports,
// file moves) and TEdiInlezer (walking a receive folder and its files), with
// the interchange header TAlgIchHdr.
//
// A reader derives from TEdiInlezer and implements ProcessMessage; where it
// needs tables it opens them in its constructor and answers IsReady. The
// message processor creates one reader per message type with its own busy
// worker and calls ProcessDirectory on the receive folder once.
//
// Options (plain substring search): "*" = "+B+M+L+H+"; "+B+" level-0
// reports as the busy worker's status text; "+M+" reports of levels 1, 3
// and 4 that the worker did not take in the message window (10 s); "+L+"
// every report as a log line of the worker; "+H+" (with "+B+") a closing
// summary; "+T+" an unknown message type is an error instead of
// information. Report levels: 0 status, 1 error, 2 information, 3 summary
// of a cancelled run, 4 summary.
//
// Files move only by MoveFile (MoveResolvedFile for a path already
// resolved), each move reported: from the receive folder to the work
// location (the workstation's hidden work folder inside the folder read,
// edi/file_moves.h: the moves are renames, and a killed pass leaves its file
// where the next one puts it back), then on to the processed, invalid or
// unknown folder, or back, never over a file of its name there. A file
// that holds only
// other readers' messages is seen to be so before it is moved, and stays or
// goes straight to the unknown folder (ProcessDirectory). An envelope file
// "<name>.msg" travels with its data file; its REPLY_TO line is the file's
// ReplyTo.
//
// Each interchange of a file is read under its own UNB: the search for the
// next message stops at the UNZ that closes the interchange.
//
// Window thread only.

#include "edi/edi_file.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QObject;
class TBusyWorkerLog;
class TDbList;
class TStrList;
class TIntList;

class TAlgIchHdr {
public:
    virtual ~TAlgIchHdr() = default;

    bool TestIndicator = true;
    QString SenderId;
    QString RecipientId;
    // "dd-mm-yy" and "hh:mm"; empty when UNB does not carry them that way.
    QString PreparationDate;
    QString PreparationTime;
    QString ControlReference;
    // A reader's reason for rejecting a message; ProcessFile reports it.
    QString ErrorText;
};

class TEdiKlerk {
public:
    // window: the caller's busy worker, or null for one of the klerk's own
    // (edi/edi_busy.h) when "+B+" or "+L+" asks for one; cancelFlag: the
    // caller's flag that goes with that worker. ok: the klerk can work.
    TEdiKlerk(QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption,
              const QString &options, bool *cancelFlag, bool &ok);
    virtual ~TEdiKlerk();
    TEdiKlerk(const TEdiKlerk &) = delete;
    TEdiKlerk &operator=(const TEdiKlerk &) = delete;

    virtual bool IsReady();
    // True when the busy worker took the report.
    virtual bool Report(int level, const QString &text, QObject *form = nullptr);
    // Moves source to target, or beside a file of that name there under a
    // free one (a file is never replaced, so none is lost); each prefix that
    // is not blank is printed before its path with two blanks. Reported at
    // level 2 (done, with the name taken) or 1.
    bool MoveFile(const QString &sourcePrefix, const QString &source, const QString &targetPrefix,
                  const QString &target, QObject *form = nullptr);

    bool ShowBusy() const { return m_showBusy; }
    bool ShowMessages() const { return m_showMessages; }
    bool ShowLog() const { return m_showLog; }
    bool ShowSummary() const { return m_showSummary; }
    bool OwnWindow() const { return m_ownWindow; }
    bool TestInterchange() const { return m_testInterchange; }
    bool Cancelled() const { return m_cancelFlag && *m_cancelFlag; }
    bool *CancelFlag() const { return m_cancelFlag; }
    TBusyWorkerLog *BusyWorker() const { return m_worker; }
    TDbList *Tables() const { return m_tables.get(); }
    TStrList &Strings() { return *m_strings; }
    TIntList &Integers() { return *m_integers; }
    QObject *Owner() const { return m_owner; }
    // During ProcessFile only.
    TAlgEdiFile *File() const { return m_file; }

protected:
    // MoveFile for a source given as the path ResolvePath makes of it (a
    // name just listed from its folder, or one the reader put in its work
    // folder) and a target in a folder spelled as it is on disk; the report
    // names `shownSource`.
    bool MoveResolvedFile(const QString &shownSource, const QString &sourcePath, const QString &target,
                          QObject *form = nullptr);

    QObject *m_owner;
    TAlgEdiFile *m_file = nullptr;
    bool m_testInterchange = true;

private:
    void ReportMove(bool moved, const QString &from, const QString &to, QObject *form);

    std::unique_ptr<TBusyWorkerLog> m_ownWorker;
    TBusyWorkerLog *m_worker = nullptr;
    std::unique_ptr<TDbList> m_tables;
    std::unique_ptr<TStrList> m_strings;
    std::unique_ptr<TIntList> m_integers;
    bool m_ownCancel = false;
    bool *m_cancelFlag = &m_ownCancel;
    bool m_showBusy = false;
    bool m_showMessages = false;
    bool m_showLog = false;
    bool m_showSummary = false;
    bool m_ownWindow = false;
};

class TEdiInlezer : public TEdiKlerk {
public:
    using TEdiKlerk::TEdiKlerk;

    // One file: every interchange, every message to ProcessMessage.
    // messageCount: messages processed; notMine: the file is another
    // reader's. True when every message was processed and the run was not
    // cancelled.
    virtual bool ProcessFile(const QString &fileName, const QString &options, int &messageCount, bool &notMine,
                             bool *cancelFlag);
    // Fills the header from the current UNB segment; always true.
    virtual bool ParseInterchangeHeader(TAlgEdiFile &file, TAlgIchHdr &header);
    virtual bool MessageHook(void *a, void *b, void *c);
    // Called on a UNH segment; reads up to the message's UNT (or UNZ) and
    // never beyond. On entry typeKnown and versionOk are false and notMine
    // true. The base processes nothing and answers false.
    virtual bool ProcessMessage(TAlgEdiFile &file, const QString &options, TAlgIchHdr &header, bool &typeKnown,
                                bool &versionOk, bool &notMine, bool *cancelFlag, QString &messageType,
                                QString &messageVersion);
    // Every file of the folder (mask: comma-separated extensions, "*" all)
    // through ProcessFile, then on to its folder (made when missing; a file
    // that cannot go there goes back to the receive folder). A blank
    // destination leaves the file in the work location. True when the
    // folder could be listed and the run was not cancelled (cancelled tells
    // that); how each file fared is reported.
    //
    // Before a file is moved it is looked at where it lies, without hooks
    // and without changing it: when that shows what ProcessFile would make
    // of it - interchanges whose every message CheckMessageType calls
    // another type, without the option "+T+" - the file counts as read and
    // takes the way of the other message types from where it is (it stays,
    // or goes straight to the folder for other messages), with the same
    // reports of its messages as ProcessFile gives, naming the file where
    // it lies. Every other file (one of this reader's messages, no UNB, no
    // message, a file the reader cannot open, one over
    // TAlgEdiFile::kWholeFileLimit) takes the way through the work location.
    virtual bool ProcessDirectory(const QString &directory, const QString &mask, const QString &processedDir,
                                  const QString &unknownDir, const QString &invalidDir, const QString &options,
                                  int &fileCount, int &messageCount, bool &cancelled);

    // The value of the first REPLY_TO line with a value in the envelope
    // file; empty when there is none.
    static QString ReadReplyTo(const QString &envelopeFile);

    QString ReplyTo;
    // Set for a folder that belongs to another reader first: a file is only
    // moved on when this reader processed at least one message of it and
    // nothing failed; every other file goes back where it was.
    bool OnlyOwnFiles = false;
    // Steps the busy display after each file (the windows layer's mill);
    // none by default.
    void SetBusyStep(std::function<void()> step) { m_stepBusy = std::move(step); }

    // What ProcessMessage makes of a message by its type alone.
    enum class TTypeCheck { Undecided, OtherType, OwnType };
    // ProcessMessage's own check of the message type on the UNH segment
    // (read as ProcessMessage reads it: reading an element makes it):
    // OtherType when ProcessMessage passes the message by as another type
    // (typeKnown false) without reading on, `type` then being the type it
    // reports; OwnType when it takes the message up. ProcessDirectory looks
    // at each file with it before moving the file (below). Undecided, the
    // default, moves and reads every file. A reader that answers makes
    // ProcessMessage decide by this same check; a class that overrides
    // ProcessMessage with another check overrides this one with it.
    virtual TTypeCheck CheckMessageType(TEdiSegment &unh, QString &type) const;

protected:
    std::function<void()> m_stepBusy;
    // Where a file is worked on while it is out of the receive folder; only
    // the reader's own runs put files there.
    virtual QString WorkLocation(const QString &directory) const;
    // True for a file of the folder that belongs to no reader but another
    // step of the pass: it is neither moved nor read. `head` holds the
    // file's first bytes as it lies in the folder (up to 4096, all of a
    // shorter file; fewer or none when it could not be read). None by
    // default.
    virtual bool LeavesFileAlone(const QString &path, const QByteArray &head) const;

private:
    struct TFirstBlock;
    // The look at a file before it is moved (ProcessDirectory), on the file
    // as it was opened for its first block: true when ProcessFile would find
    // every message of the file another type, with their types in the order
    // ProcessFile meets them; the test indicator of the last interchange
    // goes where ProcessFile puts it.
    bool PassesFileBy(TFirstBlock &file, QStringList &types);
};

// While one lives, the readers' looks at the files of their folders
// (TEdiInlezer::ProcessDirectory) on this thread are kept: a reader that
// comes to a file another reader looked at before in the same pass (the file
// that one reader moved on to the folder the next one reads) takes the walk
// over its segments from there instead of reading the file again, as long as
// the file is the same (its device, inode, size and time of change). Only
// small files whose look saw them whole are kept. Scopes nest; not
// copyable; one thread only.
class TReceivedFileLookScope {
public:
    TReceivedFileLookScope();
    ~TReceivedFileLookScope();
    TReceivedFileLookScope(const TReceivedFileLookScope &) = delete;
    TReceivedFileLookScope &operator=(const TReceivedFileLookScope &) = delete;

private:
    bool m_owner = false;
};

// Date and time texts of DTM values for the readers. Qualifier "102" or
// "203": "dd-mm-yy" below width 9, else "dd-mm-yyyy"; other qualifiers: the
// last `width` characters.
QString EdiDateText(const QString &value, const QString &formatQualifier, int width);
// "203" (ccyymmddhhmm) and "402" (hhmmss): "hh:mm" below width 6, else
// "hh:mm:00" / "hh:mm:ss"; other qualifiers: empty.
QString EdiTimeText(const QString &value, const QString &formatQualifier, int width);
