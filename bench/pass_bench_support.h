// What the benches of the unattended message pass share: writing and
// counting their files, the median of their repeats, and the run's folder.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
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

}  // namespace pass_bench
