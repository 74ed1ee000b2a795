/*
 * Moves files between folders by rename, or by a copy that is put on disk first and then renamed
 * when the two places are on different file systems. MoveToFreeName carries most moves: it numbers
 * the name until RenameNoReplace finds one that is not taken. Readers work in a hidden folder per
 * workstation below the incoming folder. ReaderWorkFolder holds the workstation's presence mutex
 * before it makes that folder, and LeftWorkFile relies on this order to tell a running workstation
 * from one that is gone. TakeOverLeftWorkFile fetches one file left behind, and
 * ReturnStrandedWorkFiles puts the files of all work folders back.
 */
#include "edi/file_moves.h"

#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "platform/os/locks.h"
#include "platform/os/paths.h"

#include <QDateTime>
#include <QDir>
#include <QList>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Compares the device numbers of the two paths. A path that cannot be looked at counts as another
// file system, so WorkFolderFor then tries a work folder inside the directory itself.
bool SameFileSystem(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0)
        return false;
    if (::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev;
}

} // namespace

// Renames in one step where it can, so the target is either the old file or the new one. Only
// EXDEV leads to the copy; any other error ends the move with the source untouched.
bool MoveFileReplacing(const QString &source, const QString &target, QString *errorText)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    const int error = errno;
    if (error != EXDEV) {
        if (errorText)
            *errorText = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    // Another file system: a whole copy first, then the name.
    const QFileInfo targetInfo(target);
    // The copy is made in the target's own folder, because the rename that ends the move has to
    // stay within one file system. The leading dot keeps the unfinished file hidden. Until the
    // rename has succeeded, each early return destroys this object and the partial copy with it.
    QTemporaryFile copy(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() +
                        QStringLiteral(".XXXXXX"));
    QFile input(source);
    if (!copy.open() || !input.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = copy.isOpen() ? input.errorString() : copy.errorString();
        return false;
    }
    char buffer[65536];
    for (;;) {
        const qint64 got = input.read(buffer, sizeof buffer);
        // A write that takes fewer bytes than were read counts as a failure, as on a full disk.
        if (got < 0 || (got > 0 && copy.write(buffer, got) != got)) {
            if (errorText)
                *errorText = got < 0 ? input.errorString() : copy.errorString();
            return false;
        }
        if (got == 0)
            break;
    }
    // flush hands Qt's buffer to the system and fsync waits for the disk. Both come before the
    // rename; otherwise a power failure could leave the target's name on a file with missing
    // contents.
    if (!copy.flush() || ::fsync(copy.handle()) != 0) {
        if (errorText)
            *errorText = copy.errorString();
        return false;
    }
    // A temporary file is created for its owner alone, so the source's permissions are copied over
    // before it gets its final name.
    copy.setPermissions(input.permissions());
    if (::rename(QFile::encodeName(copy.fileName()).constData(), to.constData()) != 0) {
        if (errorText)
            *errorText = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The copy is the target now; the temporary file object must no longer remove anything when it
    // goes out of scope.
    copy.setAutoRemove(false);
    input.close();
    // False here does not mean that nothing happened: the target is complete, and the source is
    // still there as well.
    if (!QFile::remove(source)) {
        if (errorText)
            *errorText = QStringLiteral("bron blijft staan: %1").arg(source);
        return false;
    }
    return true;
}

// One attempt at exactly this name, without numbering and without copying. False may mean that the
// name is taken, that the target is on another file system or that the call is not supported, so a
// caller needs a second way, as TakeOverLeftWorkFile has with MoveToFreeName.
bool RenameToFreeName(const QString &source, const QString &target)
{
    // A file system that cannot rename this way says so once; the rename
    // that may replace is then the only one tried.
    static std::atomic<bool> unsupported{false};
    // The flag counts for the whole process, not per file system. Relaxed order is enough because
    // it guards no other data; a thread that sees it late just makes one more failing call.
    if (unsupported.load(std::memory_order_relaxed))
        return false;
    if (::renameat2(AT_FDCWD, QFile::encodeName(source).constData(), AT_FDCWD,
                    QFile::encodeName(target).constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS)
        unsupported.store(true, std::memory_order_relaxed);
    return false;
}

// Chooses a folder from which a finished file can be renamed into the directory: the temp folder
// when both are on one file system, else a hidden folder inside the directory. If that cannot be
// made it is the temp folder after all, and the later move has to copy.
QString WorkFolderFor(const QString &directory)
{
    const QString temp = GetTempDirectory();
    if (directory.isEmpty() || SameFileSystem(temp, directory))
        return temp;
    const QString work = IncludeTrailingPathDelimiter(directory) + QStringLiteral(".werk/");
    if (QDir().mkpath(work))
        return work;
    return temp;
}

// Lets QTemporaryFile find an unused name by creating the file, then removes it again. The caller
// gets a name and not a file, or an empty text when nothing can be created in the folder.
QString UniqueWorkPath(const QString &folder, const QString &prefix)
{
    QTemporaryFile file(IncludeTrailingPathDelimiter(folder) + prefix + QStringLiteral("XXXXXX.tmp"));
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    const QString path = file.fileName();
    file.close();
    QFile::remove(path);
    return path;
}

namespace {

// "<base>_<n>.<extension>" of `name` in `folder` (with a trailing "/").
QString NumberedName(const QString &folder, const QString &name, int n)
{
    // Only the last extension is split off: "a.b.txt" with 2 gives "a.b_2.txt", and "order"
    // without an extension gives "order_2".
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return folder + info.completeBaseName() + QLatin1Char('_') + QString::number(n) + suffix;
}

// Gives the file `from` the name `to` while no entry has that name: 0, or
// the reason (EEXIST when the name is taken, EXDEV across file systems).
int RenameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    // These two errors mean that the kernel or the file system does not know the flag; all others
    // are real answers about the files.
    if (error != EINVAL && error != ENOSYS)
        return error;
    // A file system without that rename: a second name that replaces
    // nothing, then the first one goes.
    if (::link(from.constData(), to.constData()) == 0) {
        // For a moment the file has both names. When the old one cannot be removed the new one is
        // taken away again, so a failure leaves the file as it was; the reason is saved first
        // because the second unlink may change errno.
        if (::unlink(from.constData()) == 0)
            return 0;
        error = errno;
        ::unlink(to.constData());
        return error;
    }
    error = errno;
    // A taken name, another file system or a missing source would not change with another method.
    // Other errors, such as EPERM where hard links do not exist, go on to the last way.
    if (error == EEXIST || error == EXDEV || error == ENOENT)
        return error;
    // Nor links: a look first, then the rename.
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link that points nowhere also counts as a
    // taken name.
    if (::lstat(to.constData(), &info) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// A whole copy of `source` beside `target` under a hidden work name, on the
// disk before it is named; empty, with the reason, when it could not be made.
QString CopyBeside(const QString &source, const QString &target, QString *errorText)
{
    const QFileInfo targetInfo(target);
    QTemporaryFile copy(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() +
                        QStringLiteral(".XXXXXX"));
    QFile input(source);
    if (!copy.open() || !input.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = copy.isOpen() ? input.errorString() : copy.errorString();
        return QString();
    }
    char buffer[65536];
    for (;;) {
        const qint64 got = input.read(buffer, sizeof buffer);
        if (got < 0 || (got > 0 && copy.write(buffer, got) != got)) {
            if (errorText)
                *errorText = got < 0 ? input.errorString() : copy.errorString();
            return QString();
        }
        if (got == 0)
            break;
    }
    if (!copy.flush() || ::fsync(copy.handle()) != 0) {
        if (errorText)
            *errorText = copy.errorString();
        return QString();
    }
    copy.setPermissions(input.permissions());
    // Up to here a return deletes the partial copy. From here the file belongs to the caller,
    // which has to rename or remove it; MoveToFreeName does one or the other.
    copy.setAutoRemove(false);
    return copy.fileName();
}

} // namespace

// Tries the target's own name first and then numbered ones. With "x.edi" and "x_1.edi" taken, the
// first two rounds end in EEXIST and the third gives the file the name "x_2.edi". Each try is
// itself the test, so there is no separate look at whether a name is free.
bool MoveToFreeName(const QString &source, const QString &target, QString *movedTo, QString *errorText)
{
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath() + QLatin1Char('/');
    const QString name = targetInfo.fileName();
    QString from = source;
    QString copy;
    QString candidate = target;
    for (int n = 1;; ++n) {
        const int error = RenameNoReplace(QFile::encodeName(from), QFile::encodeName(candidate));
        if (error == 0)
            break;
        // Done once at most: the copy lies in the target's folder, and a second EXDEV falls
        // through to the error below.
        if (error == EXDEV && copy.isEmpty()) {
            // Another file system: a whole copy takes the name, then the
            // source goes. A stop between the two leaves the file twice,
            // never nowhere.
            copy = CopyBeside(source, target, errorText);
            if (copy.isEmpty())
                return false;
            from = copy;
            // Undoes the loop's step, so the same candidate is tried again with the copy and no
            // number is skipped.
            --n;
            continue;
        }
        // The limit ends the search when name after name is taken. The source has not been touched
        // if a copy was in use, so removing that copy restores the situation from before the call.
        if (error != EEXIST || n > 100000) {
            if (!copy.isEmpty())
                QFile::remove(copy);
            if (errorText)
                *errorText = QString::fromLocal8Bit(std::strerror(error));
            return false;
        }
        candidate = NumberedName(folder, name, n);
    }
    // Filled before the source is removed, so the caller knows the new name even when the result
    // is false because the source stayed.
    if (movedTo)
        *movedTo = candidate;
    if (!copy.isEmpty() && !QFile::remove(source)) {
        if (errorText)
            *errorText = QStringLiteral("bron blijft staan: %1").arg(source);
        return false;
    }
    return true;
}

// Makes the folder when needed and leaves the choice of name to MoveToFreeName. The last two
// parameters are in the opposite order there; both are QString pointers, so the compiler does not
// notice a mix-up.
bool MoveFileIntoFolder(const QString &source, const QString &folder, const QString &name, QString *errorText,
                        QString *movedTo)
{
    if (!QDir().mkpath(folder)) {
        if (errorText)
            *errorText = QStringLiteral("map kan niet aangemaakt worden");
        return false;
    }
    return MoveToFreeName(source, IncludeTrailingPathDelimiter(folder) + name, movedTo, errorText);
}

QString ProcessedFolderOf(const QString &directory)
{
    return plonix::os::ResolvePath(IncludeTrailingPathDelimiter(directory) + QStringLiteral("Verwerkt"));
}

// Without a logger the text goes to a message window, so a report is not lost when the global
// pointer is null.
void ReportFileMessage(const QString &text, double seconds)
{
    if (TheMessageLogger)
        TheMessageLogger->AddMessage(text, QStringList(), true, seconds);
    else
        ShowMessageWindow(text, seconds);
}

// The folder must end in a delimiter, since the name is glued to it. This only looks and creates
// nothing: with "a.txt" present it gives "a_1.txt".
QString FreeNameIn(const QString &folder, const QString &name)
{
    const QString first = folder + name;
    if (!QFileInfo::exists(first))
        return first;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate = folder + base + QLatin1Char('_') + QString::number(n) + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

namespace {

// The dash matters: the ".werk/" folder of WorkFolderFor does not start with this prefix and is
// therefore not taken for a reader's work folder.
const QString kReaderWorkPrefix = QStringLiteral(".werk-");

// The names of the entries of a folder as they are on disk; directories
// with `folders`, plain files without (links are neither). The kind comes
// with the listing; an entry is looked at only where the file system does
// not tell it there.
QList<QByteArray> RawEntries(const QString &folder, bool folders)
{
    QList<QByteArray> names;
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = ::opendir(encoded.constData());
    // A folder that cannot be opened gives the same empty list as an empty one; callers cannot
    // tell the two apart.
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        bool isFile = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            if (::lstat(QByteArray(encoded + '/' + name).constData(), &info) != 0)
                continue;
            isFolder = S_ISDIR(info.st_mode);
            isFile = S_ISREG(info.st_mode);
        }
        if (folders ? isFolder : isFile)
            names.append(name);
    }
    ::closedir(dir);
    // readdir gives no fixed order; sorting makes each run handle the names in the same byte
    // order. The list is complete before a caller moves anything, so its renames do not disturb
    // the listing.
    std::sort(names.begin(), names.end());
    return names;
}

QString ShownName(const QByteArray &raw)
{
    // Stateless makes a sequence cut off at the end of the name an error at once, instead of being
    // kept for a next call. A lone byte E9 is no valid UTF-8 and is then shown as é through
    // Windows-1252, or through Latin-1 where Qt has no decoder of that name.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(raw);
    if (!utf8.hasError())
        return text;
    QStringDecoder latin("windows-1252");
    return latin.isValid() ? QString(latin.decode(raw)) : QString::fromLatin1(raw);
}

// Makes a name that can be stored and read again: "a\b" becomes "a_b". A leading dot is replaced
// too, otherwise the moved file would be hidden in its new folder.
QString SafeName(const QByteArray &raw)
{
    QString name = ShownName(raw);
    for (QChar &c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7f ||
            c == QChar::ReplacementCharacter)
            c = QLatin1Char('_');
    }
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("_") : name;
}

} // namespace

// A name is usable when decoding and encoding gives back the same bytes. If it does not, a path
// held as QString would point to a different name than the one on disk.
bool IsUsableFileName(const QByteArray &rawName)
{
    if (rawName.isEmpty() || rawName.contains('\\'))
        return false;
    return QFile::encodeName(QFile::decodeName(rawName)) == rawName;
}

namespace {

const qint64 kLeftWorkFolderQuietSeconds = 3600;

// Every program that works in the work folders of a workstation number holds
// this name for as long as it runs (the programs of one workstation share
// the number, so the mutex is a shared one), whatever it is killed by.
QString WorkFolderPresenceName(int station)
{
    // Three digits with leading zeros, as in the folder name. LeftWorkFile reads "007" from a
    // folder as 7 and comes back here to the same mutex name the workstation itself holds.
    return QStringLiteral("Global\\PlonixWerkmap%1").arg(station, 3, 10, QLatin1Char('0'));
}

// Whether a process of this machine that can be looked at has the file open.
bool OpenOnThisMachine(const QString &path)
{
    struct stat file {};
    // A file that is gone or cannot be reached is reported as not open.
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return false;
    DIR *processes = ::opendir("/proc");
    // When the process list cannot be read the answer is unknown, and it counts as open so that
    // the file is left alone.
    if (!processes)
        return true;
    bool open = false;
    while (!open) {
        const dirent *process = ::readdir(processes);
        if (!process)
            break;
        // In /proc the folders named by a number are the processes.
        if (process->d_name[0] < '0' || process->d_name[0] > '9')
            continue;
        const QByteArray fdFolder = QByteArray("/proc/") + process->d_name + "/fd";
        DIR *fds = ::opendir(fdFolder.constData());
        if (!fds)
            continue;
        while (const dirent *fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            struct stat target {};
            // stat follows the descriptor's link to the opened file. Device and inode are compared
            // instead of the path, so the file is also found when it was opened under another
            // name.
            if (::stat(QByteArray(fdFolder + '/' + fd->d_name).constData(), &target) == 0 &&
                target.st_dev == file.st_dev && target.st_ino == file.st_ino) {
                open = true;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(processes);
    return open;
}

} // namespace

// Looks in the workstation's own work folder first, then in those of the others, in name order. A
// file of another workstation is given only when its folder carries a number, nobody holds that
// number's presence mutex, no visible process has the file open and the folder has been quiet long
// enough. Empty when there is no such file; nothing is moved here.
QString LeftWorkFile(const QString &directory, const QString &fileName)
{
    if (directory.trimmed().isEmpty() || fileName.isEmpty())
        return QString();
    const QString folder = IncludeTrailingPathDelimiter(plonix::os::ResolvePath(directory));
    const QString own = ReaderWorkFolderPath(folder);
    // The trailing slash goes first, because QFileInfo gives an empty file name for a path that
    // ends in one.
    const QString ownName = QFileInfo(own.chopped(1)).fileName();
    if (QFileInfo(own + fileName).isFile())
        return own + fileName;
    // Without a usable lock folder no live workstation can be told from a
    // gone one: the files of the others then stay where they are.
    if (plonix::os::LockDirectory(WorkFolderPresenceName(WorkstationNumber)).isEmpty())
        return QString();
    for (const QByteArray &rawFolder : RawEntries(folder, true)) {
        const QString workName = QFile::decodeName(rawFolder);
        if (!workName.startsWith(kReaderWorkPrefix) || workName == ownName)
            continue;
        const QString path = folder + workName + QLatin1Char('/') + fileName;
        if (!QFileInfo(path).isFile())
            continue;
        bool isNumber = false;
        const int station = workName.mid(kReaderWorkPrefix.size()).toInt(&isNumber);
        // The cheap tests come first; walking through the open files of all processes is left for
        // the folders that pass them.
        if (!isNumber || plonix::os::PresenceMutexExists(WorkFolderPresenceName(station)) || OpenOnThisMachine(path))
            continue;
        // A workstation on another computer that reads the file right now
        // cannot be seen from here: its folder is taken over only when no
        // file came into it or left it for an hour, longer than any import.
        const QDateTime changed = QFileInfo(folder + workName).lastModified();
        // A folder changed at 10:00 is passed over at 10:59 (3540 seconds) and qualifies from
        // 11:00 (3600). A change time in the future, from a clock that differs, gives a negative
        // number and is passed over too.
        if (!changed.isValid() || changed.secsTo(QDateTime::currentDateTime()) < kLeftWorkFolderQuietSeconds)
            continue;
        return path;
    }
    return QString();
}

// True means that the file is at ownPath, whether it was there already or was fetched now. The
// caller can go on with that path in both cases.
bool TakeOverLeftWorkFile(const QString &directory, const QString &fileName, const QString &ownPath)
{
    if (QFileInfo(ownPath).isFile())
        return true;
    const QString left = LeftWorkFile(directory, fileName);
    if (left.isEmpty() || left == ownPath)
        return false;
    QString moved;
    // The second way may end on a numbered name when ownPath was taken meanwhile. That does not
    // count as taken over, since the caller works with ownPath, and the file is sent back to where
    // it came from.
    if (!RenameToFreeName(left, ownPath) && !(MoveToFreeName(left, ownPath, &moved) && moved == ownPath)) {
        // Another workstation took it first, or it stays where it was.
        if (!moved.isEmpty())
            MoveToFreeName(moved, left);
        // Another program with the same workstation number may have put the file there in the
        // meantime, which serves the caller just as well.
        return QFileInfo(ownPath).isFile();
    }
    ReportFileMessage(QStringLiteral("Bestand %1 van een afgebroken verwerking van een andere werkplek overgenomen als %2")
                          .arg(QDir::toNativeSeparators(left), QDir::toNativeSeparators(ownPath)),
                      30);
    // rmdir removes only an empty folder, so the other workstation's folder stays while it still
    // holds files.
    QDir().rmdir(QFileInfo(left).absolutePath());
    return true;
}

QString ReaderWorkFolder(const QString &directory)
{
    if (directory.isEmpty())
        return QString();
    // Before any file goes in: from now on a workstation that looks for
    // files left by others sees that this one runs (LeftWorkFile).
    plonix::os::HoldPresenceMutex(WorkFolderPresenceName(WorkstationNumber));
    // Unlike ReaderWorkFolderPath, which only puts the path together, this makes the folder. An
    // empty result means that it could not be made and the reader has no place to work.
    const QString work = ReaderWorkFolderPath(directory);
    return QDir().mkpath(work) ? work : QString();
}

QString ReaderWorkFolderPath(const QString &directory)
{
    // For workstation 7 this is ".werk-007/" below the directory. ReturnStrandedWorkFiles and
    // LeftWorkFile recognise the folder by the same prefix, so the form must stay the same in all
    // of them.
    return IncludeTrailingPathDelimiter(directory) + kReaderWorkPrefix +
           QStringLiteral("%1").arg(WorkstationNumber, 3, 10, QLatin1Char('0')) + QLatin1Char('/');
}

// Handles each folder with the prefix, the own one and those of others, and does not ask whether
// its workstation is running, as LeftWorkFile does. Returns how many files were put back; one that
// fails is reported and the rest still get their turn.
int ReturnStrandedWorkFiles(const QString &directory, const std::function<void(const QString &)> &report)
{
    const QString folder = IncludeTrailingPathDelimiter(plonix::os::ResolvePath(directory));
    int moved = 0;
    for (const QByteArray &rawFolder : RawEntries(folder, true)) {
        const QString workName = QFile::decodeName(rawFolder);
        if (!workName.startsWith(kReaderWorkPrefix))
            continue;
        const QString work = folder + workName + QLatin1Char('/');
        // The files, and those in the per-run folders older versions made
        // inside the work folder.
        QStringList sources;
        for (const QByteArray &raw : RawEntries(work, false))
            sources << work + QFile::decodeName(raw);
        for (const QByteArray &sub : RawEntries(work, true)) {
            const QString inner = work + QFile::decodeName(sub) + QLatin1Char('/');
            for (const QByteArray &raw : RawEntries(inner, false))
                sources << inner + QFile::decodeName(raw);
        }
        for (const QString &source : sources) {
            QString target = folder + QFileInfo(source).fileName();
            QString error;
            // The same string goes in as the wished name and comes out as the real one. That works
            // because MoveToFreeName writes movedTo only after its last use of the target; the
            // report then shows a numbered name if there was one.
            if (MoveToFreeName(source, target, &target, &error)) {
                ++moved;
                if (report)
                    report(QStringLiteral("Bestand %1 van een afgebroken verwerking teruggezet als %2")
                               .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target)));
            } else if (report) {
                report(QStringLiteral("Kan bestand %1 van een afgebroken verwerking niet terugzetten naar %2: %3")
                           .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(folder), error));
            }
        }
        // Inner folders first, since the work folder can only go when it is empty. A folder that
        // still holds a file refuses rmdir, so files that could not be moved stay where they are.
        for (const QByteArray &sub : RawEntries(work, true))
            QDir().rmdir(work + QFile::decodeName(sub));
        QDir().rmdir(work);
    }
    return moved;
}

// Looks at the same two levels as ReturnStrandedWorkFiles, without moving anything, and stops at
// the first file. Empty work folders do not count. A change to where work files can lie has to be
// made in both.
bool HasStrandedWorkFiles(const QString &directory)
{
    if (directory.trimmed().isEmpty())
        return false;
    const QString folder = IncludeTrailingPathDelimiter(plonix::os::ResolvePath(directory));
    for (const QByteArray &rawFolder : RawEntries(folder, true)) {
        const QString workName = QFile::decodeName(rawFolder);
        if (!workName.startsWith(kReaderWorkPrefix))
            continue;
        const QString work = folder + workName + QLatin1Char('/');
        if (!RawEntries(work, false).isEmpty())
            return true;
        for (const QByteArray &sub : RawEntries(work, true)) {
            if (!RawEntries(work + QFile::decodeName(sub) + QLatin1Char('/'), false).isEmpty())
                return true;
        }
    }
    return false;
}

bool HasReceivedFiles(const QString &directory)
{
    if (directory.trimmed().isEmpty())
        return false;
    const QString folder = IncludeTrailingPathDelimiter(plonix::os::ResolvePath(directory));
    for (const QByteArray &raw : RawEntries(folder, false)) {
        // Compared in small letters, so "A.MSG" is passed over as well; a folder with nothing but
        // such files counts as having none received.
        if (!raw.toLower().endsWith(".msg"))
            return true;
    }
    return false;
}

// Works on the raw bytes of the directory listing, because these files cannot be reached through a
// QString path. Returns the number moved; a file that cannot be moved is reported and stays.
int MoveUnusableNames(const QString &directory, const QString &invalidFolder,
                      const std::function<void(const QString &)> &report)
{
    const QString folder = IncludeTrailingPathDelimiter(plonix::os::ResolvePath(directory));
    int moved = 0;
    bool madeTarget = false;
    QString target;
    for (const QByteArray &raw : RawEntries(folder, false)) {
        if (IsUsableFileName(raw))
            continue;
        // The folder is made at the first unusable name and tried once, so a run without such
        // names creates nothing. When it fails, target stays empty and each further file gets its
        // own report.
        if (!madeTarget) {
            madeTarget = true;
            target = IncludeTrailingPathDelimiter(plonix::os::ResolvePath(invalidFolder));
            if (!QDir().mkpath(target))
                target.clear();
        }
        const QString shown = ShownName(raw);
        if (target.isEmpty()) {
            if (report)
                report(QStringLiteral("Kan bestand \"%1\" (een naam die niet gelezen kan worden) niet verplaatsen: "
                                      "map %2 kan niet aangemaakt worden")
                           .arg(shown, QDir::toNativeSeparators(invalidFolder)));
            continue;
        }
        const QString safe = FreeNameIn(target, SafeName(raw));
        // By the name's own bytes: its text form is not the file's name.
        const QByteArray from = QByteArray(QFile::encodeName(folder) + raw);
        // Only the folder part is encoded from text; the name is passed on byte for byte as
        // readdir gave it.
        if (::rename(from.constData(), QFile::encodeName(safe).constData()) == 0) {
            ++moved;
            if (report)
                report(QStringLiteral("Bestand \"%1\" heeft een naam die niet gelezen kan worden; verplaatst naar %2")
                           .arg(shown, QDir::toNativeSeparators(safe)));
        } else if (report) {
            report(QStringLiteral("Kan bestand \"%1\" (een naam die niet gelezen kan worden) niet verplaatsen naar "
                                  "%2: %3")
                       .arg(shown, QDir::toNativeSeparators(safe), QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    return moved;
}
