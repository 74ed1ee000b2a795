/*
 * Lists folder entries by mask and removes lists of paths. ListFiles tidies the masks and the
 * folder and hands them to CollectFiles, which appends the matches and calls itself for
 * subfolders. DeleteFilesToRecycleBin asks the user once, passes the paths to RemovePath one by
 * one and goes on past failures, which it shows together at the end.
 */
#include "apps/plonixkweker/file_list.h"

#include "core/interaction.h"
#include "core/message_windows.h"
#include "platform/os/trash.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString WithSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) {
        return folder;
    }
    return folder + QLatin1Char('/');
}

bool RemovePath(const QString &path, bool undo)
{
    const QFileInfo info(path);
    // The existence test follows links, so a link whose target is gone needs the second test to be
    // removable. A path that is really absent counts as a failure.
    if (!info.exists() && !info.isSymLink()) {
        return false;
    }
    if (undo) {
        return plonix::os::MoveToTrash(path).IsOk();
    }
    // A link to a folder also answers true to isDir; it goes to remove, which takes the link and
    // leaves the target.
    if (info.isDir() && !info.isSymLink()) {
        return QDir(path).removeRecursively();
    }
    return QFile::remove(path);
}

} // namespace

void CollectFiles(
    QStringList &list, const QString &folder, const QStringList &masks, bool recursive)
{
    const QDir dir(folder);
    const QDir::Filters every
        = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QString &mask : masks) {
        // The pattern covers the whole name: "*.DBF" takes "a.dbf" but not "a.dbf.bak". An entry
        // that fits two masks is appended twice.
        const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(mask),
            QRegularExpression::CaseInsensitiveOption);
        const QFileInfoList entries = dir.entryInfoList(every, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &entry : entries) {
            if (pattern.match(entry.fileName()).hasMatch()) {
                list.append(
                    folder + entry.fileName() + (entry.isDir() ? QStringLiteral("/") : QString()));
            }
        }
    }
    if (!recursive) {
        return;
    }
    const QFileInfoList folders
        = dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &sub : folders) {
        // Links are listed but not entered, so a link to a parent folder cannot cause endless
        // recursion.
        if (!sub.isSymLink()) {
            CollectFiles(list, folder + sub.fileName() + QLatin1Char('/'), masks, true);
        }
    }
}

void ListFiles(
    QStringList &list, const QString &folder, const QString &masks, bool append, bool recursive)
{
    if (!append) {
        list.clear();
    }
    QStringList maskList = masks.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString &mask : maskList) {
        mask = mask.trimmed();
    }
    // Masks of blanks are empty after trimming, so " ; " also falls back to "*".
    maskList.removeAll(QString());
    if (maskList.isEmpty()) {
        maskList.append(QStringLiteral("*"));
    }
    CollectFiles(list, WithSlash(folder), maskList, recursive);
}

bool DeleteFilesToRecycleBin(QObject *window, const QStringList &list, bool undo)
{
    if (list.isEmpty()) {
        return true;
    }
    const QString question = undo
        ? QStringLiteral("Wilt u %1 bestand(en) naar de prullenbak verplaatsen?").arg(list.size())
        : QStringLiteral("Wilt u %1 bestand(en) definitief verwijderen?").arg(list.size());
    if (AskYesNo(window, 1, QStringLiteral("Bestanden verwijderen"), question, 1) != kChoiceFirst) {
        return false;
    }
    QStringList failed;
    for (const QString &entry : list) {
        QString path = entry;
        // With its slash a link to a folder would mean the target; a lone "/" is kept.
        while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
            path.chop(1);
        }
        if (!RemovePath(path, undo)) {
            failed.append(path);
        }
    }
    if (failed.isEmpty()) {
        return true;
    }
    QStringList details = failed.mid(0, kMaxDetailLines);
    ShowGlyphMessage(
        3, QStringLiteral("Niet alle bestanden konden verwijderd worden."), details, 10);
    return false;
}
