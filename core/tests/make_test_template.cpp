// Makes the data directory that the test programs copy into each test's own
// folder, once for a whole CTest run (the tests find it through
// PLONIX_TEST_TEMPLATE; see template_data_directory.h). Without it every
// test process would build every table of the dictionary itself, which costs
// most of a short test's time.
//
//   plonix_test_template <folder>
//
// The folder is made anew beside itself and moved into place whole, with the
// file "complete" written last, so a run that stops halfway leaves nothing a
// test would take for a template.

#include "core/tests/template_data_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2) {
        err << "usage: plonix_test_template <folder>\n";
        return 2;
    }
    const QString target = QFileInfo(arguments.at(1)).absoluteFilePath();
    const QString work = target + QStringLiteral(".making");
    QDir(work).removeRecursively();
    if (!QDir().mkpath(work)) {
        err << "cannot make " << work << '\n';
        return 1;
    }
    QString error;
    if (!plonix::testing::MakeTemplateDataDirectory(work, &error)) {
        err << error << '\n';
        QDir(work).removeRecursively();
        return 1;
    }
    QFile complete(work + QStringLiteral("/complete"));
    if (!complete.open(QIODevice::WriteOnly) || !complete.flush()) {
        err << "cannot write " << complete.fileName() << '\n';
        return 1;
    }
    complete.close();
    QDir(target).removeRecursively();
    if (!QDir().rename(work, target)) {
        err << "cannot move " << work << " to " << target << '\n';
        return 1;
    }
    return 0;
}
