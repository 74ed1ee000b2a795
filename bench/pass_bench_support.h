// What the benches of the unattended message pass share: writing and
// counting their files, the median of their repeats, the run's folder and
// the pass installed as the main program installs it.
#pragma once

#include "core/globals.h"
#include "core/message_logger.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "edi/cycle/cycle_support.h"
#include "edi/cycle/pass_installation.h"
#include "masters/company_services.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace pass_bench {

inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline int FileCount(const QString &folder)
{
    return int(QDir(folder).entryList(QDir::Files | QDir::Hidden).size());
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The company record keeps its folders in 80 characters: a run whose deepest
// folder would not fit is refused before anything is made. The pass's busy
// log goes into the run's folder, not beside the bench.
inline bool PrepareRunFolder(const QString &root, const QString &deepest)
{
    constexpr int kCompanyFolderWidth = 80;
    if (deepest.size() > kCompanyFolderWidth) {
        std::fprintf(stderr,
                     "the folder %s is longer than the %d characters the company record holds for a folder; "
                     "give a shorter one with --dir\n",
                     qPrintable(deepest), kCompanyFolderWidth);
        return false;
    }
    if (qEnvironmentVariableIsEmpty("PLONIX_LOG_DIR")) {
        QDir().mkpath(root + QStringLiteral("/log"));
        qputenv("PLONIX_LOG_DIR", QFile::encodeName(root + QStringLiteral("/log")));
    }
    return true;
}

// The pass as the main program installs it (an interaction scope stands
// already), with its clock at a working day, over a data directory made from
// the default dictionary in <root>/<folder>; that directory's data folder in
// *templateData. False, with the reason on standard error, when it cannot be
// made.
inline bool InstallPass(const QString &root, const QString &folder, QString *templateData)
{
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
    QString failure;
    if (!plonix::testing::MakeTemplateDataDirectory(root + QLatin1Char('/') + folder, &failure)) {
        std::fprintf(stderr, "data directory: %s\n", qPrintable(failure));
        return false;
    }
    UnitGlobsInitialization();
    RegisterApplicationTables();
    InstallCompanyServices();
    InstallMessageProcessingSteps();
    SetEdiClock([] { return QDateTime(QDate(2026, 3, 10), QTime(12, 0)); });
    *templateData = root + QLatin1Char('/') + folder + QStringLiteral("/Bedrijf/Data/");
    return true;
}

}  // namespace pass_bench
