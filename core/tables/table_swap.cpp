/*
 * Puts a finished work table under a table's name by renaming files, with backups under the .OUD
 * suffix until the new .DBF stands. The backup of the .DBF serves as the marker of a running swap:
 * SwapInTable makes it first and removes it last, and RecoverInterruptedTableSwap does nothing
 * without it. When a step fails, SwapInTable calls that same recovery itself before it passes the
 * error on. The test hook is called between the steps and may throw to imitate a failure.
 */
#include "core/tables/table_swap.h"

#include "platform/dbase/table.h"
#include "platform/os/paths.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

using plonix::dbase::DbaseError;
using plonix::dbase::DbfTable;
using plonix::dbase::ErrorCode;

namespace {

const QString kBackupSuffix = QStringLiteral(".OUD");

std::function<void(TTableSwapStep)> &SwapHook()
{
    static std::function<void(TTableSwapStep)> hook;
    return hook;
}

// Does nothing while no hook is set. The calls lie inside SwapInTable's try block, so an exception
// from the hook takes the same way back as a failed rename.
void Reached(TTableSwapStep step)
{
    if (SwapHook())
        SwapHook()(step);
}

bool IsFile(const QString &path) { return QFileInfo(path).isFile(); }

// rename(2): one step, and it replaces an existing target.
bool RenameFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void RenameOrThrow(const QString &from, const QString &to)
{
    if (!RenameFile(from, to))
        throw DbaseError(ErrorCode::AccessDenied, from, QStringLiteral("cannot rename to ") + to);
}

} // namespace

void SetTableSwapHookForTesting(std::function<void(TTableSwapStep)> hook) { SwapHook() = std::move(hook); }

void SwapInTable(const QString &path, const QString &workPath)
{
    const QString memo = plonix::os::ResolvePath(DbfTable::MemoPathFor(path));
    const QString index = plonix::os::ResolvePath(DbfTable::IndexPathFor(path));
    const QString workMemo = DbfTable::MemoPathFor(workPath);
    const QString workIndex = DbfTable::IndexPathFor(workPath);
    // Noted before the first rename: in the catch block the file may already carry its backup
    // name, and a test there would no longer tell whether there was an original.
    const bool original = IsFile(path);
    const QFileInfo info(path);
    try {
        if (original) {
            // The .DBF goes first. If the memo went first and the program stopped there, recovery
            // would find no .DBF backup, return at once and leave the memo under its backup name.
            RenameOrThrow(path, path + kBackupSuffix);
            if (IsFile(memo))
                RenameOrThrow(memo, memo + kBackupSuffix);
            if (IsFile(index))
                RenameOrThrow(index, index + kBackupSuffix);
        } else if (IsFile(index)) {
            // An index left without its table describes nothing.
            QFile::remove(index);
        }
        Reached(TTableSwapStep::OriginalSetAside);
        if (IsFile(workMemo))
            RenameOrThrow(workMemo, memo);
        if (IsFile(workIndex))
            RenameOrThrow(workIndex, index);
        Reached(TTableSwapStep::NewCompanionsInPlace);
        // Last of the new files: from this rename on, recovery sees a .DBF beside its backup and
        // keeps the new table instead of bringing back the original.
        RenameOrThrow(workPath, path);
        Reached(TTableSwapStep::NewTableInPlace);
    } catch (...) {
        // Without an original there is no backup to bring back.
        if (original)
            RecoverInterruptedTableSwap(info.absolutePath(), info.completeBaseName());
        throw;
    }
    // The .DBF backup goes last, so that a stop between two removals still leaves the marker by
    // which recovery finds and removes the rest.
    for (const QString &backup : {index + kBackupSuffix, memo + kBackupSuffix, path + kBackupSuffix})
        QFile::remove(backup);
}

bool RecoverInterruptedTableSwap(const QString &directory, const QString &tableName, QString *logLine)
{
    const QString folder = plonix::os::ToSlashes(directory);
    const QString dbf = plonix::os::ResolvePath(folder, tableName + QStringLiteral(".DBF"));
    const QString backupDbf = plonix::os::ResolvePath(folder, tableName + QStringLiteral(".DBF") + kBackupSuffix);
    if (!IsFile(backupDbf))
        return true;
    const QString backupDbt = plonix::os::ResolvePath(folder, tableName + QStringLiteral(".DBT") + kBackupSuffix);
    const QString backupMdx = plonix::os::ResolvePath(folder, tableName + QStringLiteral(".MDX") + kBackupSuffix);
    // Both .DBF files present means that the last rename was done.
    if (IsFile(dbf)) {
        // The new table took its place: the swap only had its backups to remove.
        for (const QString &backup : {backupMdx, backupDbt, backupDbf})
            QFile::remove(backup);
        return true;
    }
    // The new table never took its place: the original comes back whole. A
    // memo or index without a backup is the original's own (the swap stopped
    // before it was set aside), so it stays.
    const QString original = backupDbf.chopped(kBackupSuffix.size());
    // Each rename stands to the left of "&& ok", so it is tried even when an earlier one failed.
    bool ok = true;
    if (IsFile(backupDbt))
        ok = RenameFile(backupDbt, backupDbt.chopped(kBackupSuffix.size())) && ok;
    if (IsFile(backupMdx))
        ok = RenameFile(backupMdx, backupMdx.chopped(kBackupSuffix.size())) && ok;
    // After the memo and index: while the .DBF backup exists, a recovery that was itself cut short
    // can be run again.
    ok = RenameFile(backupDbf, original) && ok;
    if (logLine)
        *logLine = QStringLiteral("Bestand ") + original +
                   (ok ? QStringLiteral(": onderbroken herbouw, het oorspronkelijke bestand is teruggezet")
                       : QStringLiteral(": onderbroken herbouw, terugzetten van het oorspronkelijke bestand mislukt"));
    return ok;
}
