/*
 * Chooses the service that shows messages, questions and progress, and keeps the nesting count of
 * progress displays. Interaction() decides at each call, while a TProgressScope holds on to the
 * service it began with.
 */
#include "core/interaction.h"

#include "core/background_interaction.h"
#include "core/general/file_functions.h"

#include <QDebug>

bool BackgroundFlag = false;
bool PackageSwitch10 = false;

namespace {

std::unique_ptr<TInteraction> &InstalledService()
{
    static std::unique_ptr<TInteraction> service;
    return service;
}

TInteraction &LogFileService()
{
    static TBackgroundInteraction service;
    return service;
}

}  // namespace

TInteraction::~TInteraction() = default;

void TInteraction::ProgressStart(const QString &text, qint64 total)
{
    // Tests the depth before raising it, so only the outermost start clears the cancel flag; an
    // inner job cannot wipe out a cancel.
    if (m_depth++ == 0) {
        m_cancelled = false;
        OnProgressStart(text, total);
    } else {
        // A job inside a job: the display stays, its text follows the inner job.
        OnProgressStep(0, total, text);
    }
}

void TInteraction::ProgressStep(qint64 position, qint64 total, const QString &text)
{
    OnProgressStep(position, total, text);
}

bool TInteraction::ProgressCancelled()
{
    return m_cancelled;
}

void TInteraction::ProgressFinish()
{
    // A finish without a start is ignored; a negative depth would keep the next start from opening
    // the display.
    if (m_depth == 0)
        return;
    if (--m_depth == 0)
        OnProgressFinish();
}

TInteraction &Interaction()
{
    if (BackgroundFlag)
        return LogFileService();
    if (auto &service = InstalledService())
        return *service;
    return LogFileService();
}

std::unique_ptr<TInteraction> SetInteraction(std::unique_ptr<TInteraction> service)
{
    // Moved out first, as the assignment below would otherwise destroy the service the caller is
    // to get back.
    std::unique_ptr<TInteraction> previous = std::move(InstalledService());
    InstalledService() = std::move(service);
    return previous;
}

bool MessagesToLogFile()
{
    return PackageSwitch10 || BackgroundFlag || Interaction().IsUnattended();
}

void WriteMessageToLogFile(const QString &text)
{
    try {
        WriteLogLine(text, true);
    } catch (const EFileAccessError &error) {
        qWarning().noquote() << error.Message() << QStringLiteral("-") << text;
    }
}

// The service is fixed here so that start and finish reach the same depth count. It has to outlive
// the scope, even when another is installed meanwhile.
TProgressScope::TProgressScope(const QString &text, qint64 total)
    : m_service(Interaction())
{
    m_service.ProgressStart(text, total);
}

TProgressScope::~TProgressScope()
{
    m_service.ProgressFinish();
}

void TProgressScope::Step(qint64 position, qint64 total, const QString &text)
{
    m_service.ProgressStep(position, total, text);
}

bool TProgressScope::Cancelled()
{
    return m_service.ProgressCancelled();
}
