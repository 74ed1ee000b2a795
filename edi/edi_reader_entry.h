#pragma once

// The directory entry the processing pass calls for a message reader: it
// makes the grower-side handler (a class derived from the reader) through
// the caller's factory, runs ProcessDirectory over the folder and frees the
// handler. Window thread only.

#include "core/message_logger.h"
#include "edi/edi_reader.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>

template <typename Reader>
using TEdiReaderFactory = std::function<std::unique_ptr<Reader>(
    QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption, const QString &options,
    bool *cancelFlag, bool &ok)>;

// With onlyOwnFiles the folder belongs to another reader first (see
// TEdiInlezer::OnlyOwnFiles). False when the handler could not be made, the run failed or was
// cancelled, or an exception ended it.
template <typename Reader>
bool ReadEdiDirectory(QObject *owner, TBusyWorkerLog *window, int busyKind, bool *cancelFlag, int &messageCount,
                      int &fileCount, const TEdiReaderFactory<Reader> &handler, const QString &caption,
                      const QString &invalidDir, const QString &otherKindDir, const QString &processedDir,
                      const QString &mask, const QString &directory, const QString &options,
                      bool onlyOwnFiles = false)
{
    messageCount = 0;
    fileCount = 0;
    if (!handler) {
        return false;
    }
    try {
        bool ok = false;
        std::unique_ptr<Reader> reader = handler(owner, window, busyKind, caption, options, cancelFlag, ok);
        if (!reader || !ok) {
            return false;
        }
        reader->OnlyOwnFiles = onlyOwnFiles;
        bool cancelled = false;
        return reader->ProcessDirectory(directory, mask, processedDir, otherKindDir, invalidDir, options, fileCount,
                                        messageCount, cancelled);
    } catch (const std::exception &error) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(caption + QStringLiteral(": ") + QString::fromLocal8Bit(error.what()));
        }
        return false;
    }
}
