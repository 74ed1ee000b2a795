/*
 * Asks for a folder or file in a fixed order: the answerer goes first when one is set, a run
 * without a screen then gives up with an empty string, and what remains opens a Qt dialog.
 */
#include "masters/ui/file_choice.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

TFileChoiceAnswerer &Answerer()
{
    // Made at the first call, so an answerer can be set even while other static objects are still
    // being constructed.
    static TFileChoiceAnswerer answerer;
    return answerer;
}

bool NoScreen()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace

void SetFileChoiceAnswerer(TFileChoiceAnswerer answerer) { Answerer() = std::move(answerer); }

QString ChooseFolder(QWidget *parent, const QString &title, const QString &start, const QString &proposedName)
{
    if (Answerer()) {
        return Answerer()(QStringLiteral("folder"), title, QString(), start);
    }
    if (NoScreen()) {
        return QString();
    }
    const QString caption = proposedName.isEmpty() ? title : title + QStringLiteral(" - ") + proposedName;
    return QFileDialog::getExistingDirectory(parent, caption, start.trimmed());
}

QString ChooseExistingFile(QWidget *parent, const QString &title, const QString &filter, const QString &start)
{
    if (Answerer()) {
        return Answerer()(QStringLiteral("file"), title, filter, start);
    }
    if (NoScreen()) {
        return QString();
    }
    const QFileInfo current(start.trimmed());
    const QString folder = start.trimmed().isEmpty() ? QString() : current.absolutePath();
    // An existing file is passed whole so that it comes up selected; if "C:/data/old.xls" is gone,
    // the dialog still opens in "C:/data".
    return QFileDialog::getOpenFileName(parent, title, current.exists() ? current.absoluteFilePath() : folder, filter);
}
