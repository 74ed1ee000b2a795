/*
 * Turns the raw text of an edit field into a normalised value and a verdict, and leaves the
 * showing of both to the caller.
 */
#include "apps/zunocomm/settings_checks.h"

#include "platform/os/paths.h"

#include <QFileInfo>

namespace zunocomm {

QString CheckSwitchField(const QString &text, bool &valid)
{
    const QString trimmed = text.trimmed();
    valid = true;
    if (trimmed.isEmpty())
        return QStringLiteral("N");
    const QString first = trimmed.left(1).toUpper();
    if (first == QLatin1String("J") || first == QLatin1String("N"))
        return first;
    valid = false;
    return QString();
}

TFolderCheck CheckSettingsFolder(const QString &text)
{
    TFolderCheck check;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return check;
    // Tested before the slashes are turned: afterwards a UNC path could pass for an ordinary
    // absolute one.
    if (plonix::os::IsWindowsPath(trimmed)) {
        check.valid = false;
        check.text = trimmed;
        check.message = plonix::os::WindowsPathError(trimmed).Message();
        return check;
    }
    QString folder = plonix::os::ToSlashes(trimmed);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The normalised text is filled in before the folder is looked up, so a missing folder still
    // gives it, with valid false.
    check.text = folder;
    check.valid = QFileInfo(plonix::os::ResolvePath(folder)).isDir();
    return check;
}

QString MaskedPassword(const QString &text)
{
    qsizetype length = text.size();
    // Leading and inner blanks count as characters: " ab " shows three stars.
    while (length > 0 && text.at(length - 1) == QLatin1Char(' '))
        --length;
    return QString(length, QLatin1Char('*'));
}

TWorkDateCheck CheckWorkDate(const QString &text, int fieldWidth, TDateTime today)
{
    TWorkDateCheck check;
    const TDateTime date = text.trimmed().isEmpty() ? today : TextToDate(text);
    // Returning here leaves the defaults, valid false and both texts empty, which is what blanks
    // the field.
    if (IsNoDate(date))
        return check;
    const QDate day = DateTimeToQDate(date);
    if (!day.isValid())
        return check;
    check.valid = true;
    check.text = DateToText(fieldWidth, date);
    check.weekday = LongDayName(day.dayOfWeek());
    return check;
}

}  // namespace zunocomm
