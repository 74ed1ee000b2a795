#pragma once

// TFileVVLen: the text file of the import and export jobs, with records of
// fixed field widths.
//
// While a job runs, no other program sees its file half read or half
// written, and a job killed at any moment leaves the file under one name
// where it is found again (edi/file_moves.h). An import moves its file into
// the workstation's work folder beside it (ReaderWorkFolder), under its own
// name, and reads it there; a file a stopped job left there is read first by
// the next Open of that name (the pass also puts such files back). Close puts
// it into "Verwerkt/" of its folder, beside a file of that name there, never
// over it; CloseAndRestore back where it came from, or, when a newer file of
// its name came in meanwhile, it stays in the work folder, to be read first
// by the next import of the name. An export writes
// to a work copy of the file (a missing export file starts empty) while the
// file keeps its old text under its own name; Close gives the copy the name
// in one rename, CloseAndRestore drops it (the file stays as it was when it
// was opened). When that last move fails the work copy stays where it is and
// the message log says where, so nothing is lost.
//
// Written text may sit in buffers until Flush or Close; both say whether it
// reached the disk, so an export can tell a complete file from one a full
// disk cut short.
//
// Records: a line ends at a CR after text that is not blank; LF is skipped,
// so empty lines are skipped and the blanks of a blank line stay in front of
// the next line's text. The fields are the line cut by the widths in their
// order (widths of 0 or less give no field; a short line gives short or
// empty fields). Files are Windows-1252 with CR LF.
//
// Messages of Open go to the message log with 30 seconds display time.
// Window thread only.

#include "core/lists.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

inline constexpr int kFileVVLenImport = 1;
inline constexpr int kFileVVLenExport = 2;

// Whether an import of `fileName` from `directory` has a file to read: the
// file in the folder, or the one a stopped import of this workstation left
// in its work folder beside it (read first by the next Open of the name).
// Callers ask this, not whether the file is in the folder, or a file a
// killed import left would wait until a new file of its name came in.
bool FixedWidthImportWaiting(const QString &directory, const QString &fileName);

class TFileVVLen {
public:
    // `widths` is not owned and may be null (exports). Mode 1 imports, any
    // other value exports.
    TFileVVLen(const TIntList *widths, int mode);
    TFileVVLen(std::vector<int> widths, int mode);
    ~TFileVVLen();
    TFileVVLen(const TFileVVLen &) = delete;
    TFileVVLen &operator=(const TFileVVLen &) = delete;

    bool Open(const QString &directory, const QString &fileName);
    // The next record: `fields` cut by the widths, `line` the whole line.
    // False at the end of the file.
    bool ReadRecord(QStringList &fields, QString &line);
    bool ReadRecord(TStrList &fields, QString &line);
    // The text and CR LF; throws EFileAccessError on a write error.
    void WriteLine(const QString &text);
    // Everything written so far on the disk; false when it could not be
    // written (a full disk), or when no file is open.
    bool Flush();
    // True when the file was written whole and is in its final place (also
    // when nothing was open).
    bool Close();
    bool CloseAndRestore();

    const QString &Directory() const { return m_directory; }
    const QString &FileName() const { return m_fileName; }
    const QString &TempPath() const { return m_tempPath; }

private:
    bool CloseTo(const QString &folder, bool discardWrites);
    // An export's work copy under its name in `folder` (or dropped, with
    // `discardWrites`).
    bool PlaceExport(const QString &folder, bool discardWrites);
    std::vector<int> Widths() const;

    const TIntList *m_widthList = nullptr;
    std::vector<int> m_widths;
    std::unique_ptr<QFile> m_stream;
    QString m_directory;
    QString m_fileName;
    QString m_tempPath;
    // The size of an export's work copy when it was opened, and whether the
    // file was there at all.
    qint64 m_openSize = 0;
    bool m_existed = false;
    int m_mode;
};
