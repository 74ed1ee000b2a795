#pragma once

// What the main window's tests share: the program's globals as a fresh start
// in a temporary installation, an interaction that records what is shown
// and answers every question with its second button, and the event flush
// that lets closed windows go.

#include "core/command_line.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_routing.h"
#include "core/settings_file.h"
#include "core/tables/table_list.h"
#include "testing/data_directory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QString>
#include <QStringList>

namespace plonix::testing {

// Records every text shown; a question gets the answer set for its text in
// `answers`, every other one its second button.
class TRecordingInteraction : public TInteraction {
public:
    bool IsUnattended() const override { return false; }
    void ShowMessageWindow(const QString &text, const QStringList &, std::optional<TColor>, double) override
    {
        texts.append(text);
    }
    void ShowGlyphWindow(int, const QString &text, const QStringList &, double) override { texts.append(text); }
    void ShowOkBox(TOkBoxKind, const QString &text) override { texts.append(text); }
    int AskChoice(const TChoiceRequest &request) override
    {
        texts.append(request.question);
        return answers.value(request.question, kChoiceSecond);
    }
    QStringList texts;
    QHash<QString, int> answers;

protected:
    void OnProgressStart(const QString &, qint64) override { }
    void OnProgressStep(qint64, qint64, const QString &) override { }
    void OnProgressFinish() override { }
};

inline void FlushWindowEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Where the program's data directory and settings file of a test lie.
struct TProgramPaths {
    QString data;
    QString settingsFile;
};

// The globals of a program start in the temporary installation: its lock
// folder, log file, name and arguments, the message routing, workstation 0
// and no company or data directory yet.
inline TProgramPaths PrepareProgramStart(const TempDataDirectory &dir)
{
    qputenv("PLONIX_LOCK_DIR", (dir.Root() + QStringLiteral("/locks")).toLocal8Bit());
    SetProgramLogFilePath(dir.Root() + QStringLiteral("/Log/PlonixKweker.log"));
    SetProgramBaseName(QStringLiteral("PlonixKweker"));
    ClearProgramArguments();
    SetProgramArguments({});
    InstallMessageRouting();
    WorkstationNumber = 0;
    CurrentCompanyNumber = QStringLiteral("   ");
    DataDirectory.clear();
    return {dir.Root() + QStringLiteral("/Bedrijf/Data/"), dir.Root() + QStringLiteral("/PlonixKweker.INI")};
}

} // namespace plonix::testing
