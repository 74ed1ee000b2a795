// The main program's start-up: PlonixKweker on the demo data directory,
// from the moment it is started until its main window has been painted,
// against a Qt main window with menus, a maximised work area and a status
// text shown the same way (the floor: what any window like the main
// program's costs on this machine before doing any work of its own). Both
// are run as the processes they are, in turn, with the hook of
// startup_bench_hook.cpp loaded into them, which reports the painted window
// and ends the program; prints the median of each and the median of the
// ratios pair by pair.
//
// The bar: the program reaches its window within 1.4 times the window with
// menus, the median of the pairs' ratios. A figure that misses it is marked
// FAIL and the program exits with 2; with --smoke (the test run on a busy
// machine) it only reports.
//
// Also not judged, the processor time of each up to its painted window (all
// its threads), as a median and the median of the pairs' ratios, and the
// load average of the machine before and after: on a machine whose
// processors are all busy a start takes about its processor time, and the
// ratio of the windows' times moves towards that of their processor times.
//
// Beside them, and not judged, an empty Qt main window (the floor without
// --menus): what starting a Qt widgets program at all costs; both ratios to
// it are printed.
//
//   startup_bench [--runs N] [--root FOLDER] [--smoke]
//       N pairs (15 unless given)
//       FOLDER keeps the demo directory and the program copy between calls
//       (made when missing); without it a temporary folder is used.
//   startup_bench --child program FOLDER | --child empty | --child menus
//       one start only, as the driver makes it (for timing from outside:
//       the process becomes the program or the floor itself).
// The floors are startup_bench_floor beside it (startup_bench_floor.cpp): an
// empty main window, or one with menus, shown maximised, in a program that
// links nothing but Qt.

#include "testing/demo_directory.h"
#include "testing/program_copy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kBar = 1.4;
constexpr int kTimeoutMs = 60000;

long long MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The system's load averages over 1, 5 and 15 minutes (zeros when unknown).
std::array<double, 3> LoadAverage()
{
    std::array<double, 3> load{};
    if (getloadavg(load.data(), 3) != 3) {
        load = {};
    }
    return load;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// This program's own file; also before there is an application object.
QString SelfPath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString HookPath()
{
    return QFileInfo(SelfPath()).absolutePath() + QStringLiteral("/libstartup_bench_hook.so");
}

QString FloorPath()
{
    return QFileInfo(SelfPath()).absolutePath() + QStringLiteral("/startup_bench_floor");
}

QString ProgramPath(const QString &root)
{
    return root + QStringLiteral("/programs/PlonixKweker");
}

QString DataPath(const QString &root)
{
    return root + QStringLiteral("/Bedrijf/Data");
}

// The demo directory and a program copy with its settings beside it, as
// "make run" sets the demo up: company 001, location 1.
bool Prepare(const QString &root, QString *error)
{
    if (!QFile::exists(DataPath(root) + QStringLiteral("/DBFS.DBF"))) {
        if (plonix::testing::MakeDemoDataDirectory(root, error).isEmpty()) {
            return false;
        }
    }
    // The demo's FlorEcom order waits in the receive folder, and the program
    // asks at start whether to process it: the start measured is the one
    // without messages waiting.
    QFile::remove(root + QStringLiteral("/Edi/Data/In/FLORECOM-ORDER.EDI"));
    // A fresh copy every call: a kept folder would otherwise run the
    // program as it was built before.
    QDir(root + QStringLiteral("/programs")).removeRecursively();
    const QString program = plonix::testing::ProgramCopy(QStringLiteral("PlonixKweker"), root + QStringLiteral("/programs"));
    if (program.isEmpty()) {
        *error = QStringLiteral("PlonixKweker is not built");
        return false;
    }
    QFile settings(QFileInfo(program).absolutePath() + QStringLiteral("/PlonixKweker.INI"));
    if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot write ") + settings.fileName();
        return false;
    }
    settings.write("[BestDefs]\r\nDirectory=" + DataPath(root).toUtf8() +
                   "/\r\n[Diversen]\r\nBedryfsnr=001\r\nBedryfsloc=1\r\n");
    QDir().mkpath(root + QStringLiteral("/locks"));
    QDir().mkpath(root + QStringLiteral("/config"));
    return true;
}

// How a start is made: the program or the floor, its environment (the
// hook loaded, offscreen unless a platform is set, the program's locks and
// per-user folder of the run's own) and its working folder (the program
// starts in the data directory, as the demo script starts it).
struct TLaunch {
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
    QString folder;
};

TLaunch LaunchOf(const QString &kind, const QString &root)
{
    TLaunch launch;
    launch.environment = QProcessEnvironment::systemEnvironment();
    launch.environment.insert(QStringLiteral("LD_PRELOAD"), HookPath());
    if (launch.environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty()) {
        launch.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    if (kind == QLatin1String("program")) {
        launch.program = ProgramPath(root);
        launch.environment.insert(QStringLiteral("PLONIX_LOCK_DIR"), root + QStringLiteral("/locks"));
        launch.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        launch.folder = DataPath(root);
    } else {
        launch.program = FloorPath();
        if (kind == QLatin1String("menus")) {
            launch.arguments << QStringLiteral("--menus");
        }
        launch.folder = QDir::currentPath();
    }
    return launch;
}

// Becomes the program (or the floor) as the driver starts it: for timing
// from outside.
int ExecChild(const QString &kind, const QString &root)
{
    const TLaunch launch = LaunchOf(kind, root);
    for (const QString &name : launch.environment.keys()) {
        qputenv(name.toLocal8Bit().constData(), launch.environment.value(name).toLocal8Bit());
    }
    if (!QDir::setCurrent(launch.folder)) {
        std::fprintf(stderr, "cannot go to %s\n", qPrintable(launch.folder));
        return 1;
    }
    std::vector<QByteArray> texts{launch.program.toLocal8Bit()};
    for (const QString &argument : launch.arguments) {
        texts.push_back(argument.toLocal8Bit());
    }
    std::vector<char *> arguments;
    for (QByteArray &text : texts) {
        arguments.push_back(text.data());
    }
    arguments.push_back(nullptr);
    execv(texts.front().constData(), arguments.data());
    std::perror("execv");
    return 1;
}

struct TStart {
    double window = 0;       // seconds from the start to the painted window
    double processor = 0;    // processor seconds of all its threads until then
    double application = 0;  // of which before the application object
    double exit = 0;         // to the end of the process, its close included
};

// One start, or none (with the reason).
std::optional<TStart> TimeStart(const QString &kind, const QString &root, QString *reason)
{
    const TLaunch launch = LaunchOf(kind, root);
    QProcess child;
    child.setProgram(launch.program);
    child.setArguments(launch.arguments);
    child.setProcessEnvironment(launch.environment);
    child.setWorkingDirectory(launch.folder);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const long long start = MonotonicNanoseconds();
    child.start();
    if (!child.waitForFinished(kTimeoutMs)) {
        child.kill();
        child.waitForFinished();
        *reason = kind + QStringLiteral(": no window within 60 s");
        return std::nullopt;
    }
    const QList<QByteArray> lines = child.readAll().split('\n');
    TStart times;
    times.exit = (MonotonicNanoseconds() - start) / 1e9;
    for (const QByteArray &line : lines) {
        if (line.startsWith("startup_bench: application ")) {
            times.application = (line.mid(27).trimmed().toLongLong() - start) / 1e9;
        }
        if (line.startsWith("startup_bench: shown ")) {
            times.window = (line.mid(21).trimmed().toLongLong() - start) / 1e9;
        }
        if (line.startsWith("startup_bench: processor ") && times.window > 0) {
            times.processor = line.mid(25).trimmed().toLongLong() / 1e9;
            return times;
        }
        if (line.startsWith("startup_bench: dialog ")) {
            *reason = kind + QStringLiteral(": a dialog came up first: ") + QString::fromLocal8Bit(line.mid(22));
            return std::nullopt;
        }
    }
    *reason = kind + QStringLiteral(": ended (status %1) without showing its window").arg(child.exitCode());
    return std::nullopt;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) {
        return ExecChild(QString::fromLocal8Bit(argv[2]), argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
    }
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const bool smoke = arguments.removeAll(QStringLiteral("--smoke")) > 0;
    int runs = 15;
    QString root;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--runs")) {
            runs = std::max(1, arguments[i + 1].toInt());
        } else if (arguments[i] == QLatin1String("--root")) {
            root = QDir(arguments[i + 1]).absolutePath();
        }
    }
    // A short name: the demo's company record keeps its folders in 80
    // characters, the deepest being <root>/Bedrijf/Uitwisseling/.
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/XXXXXX"));
    if (root.isEmpty()) {
        root = temporary.path();
    }
    QString error;
    if (!Prepare(root, &error)) {
        std::fprintf(stderr, "startup_bench: %s\n", qPrintable(error));
        return 1;
    }
    const std::array<double, 3> loadBefore = LoadAverage();
    // One start of each first, not counted: the files come into the cache.
    for (const QString &kind : {QStringLiteral("program"), QStringLiteral("empty"), QStringLiteral("menus")}) {
        if (!TimeStart(kind, root, &error)) {
            std::fprintf(stderr, "startup_bench: %s\n", qPrintable(error));
            return 1;
        }
    }
    std::vector<double> program;
    std::vector<double> programLoad;
    std::vector<double> programExit;
    std::vector<double> empty;
    std::vector<double> emptyLoad;
    std::vector<double> emptyExit;
    std::vector<double> menus;
    std::vector<double> programProcessor;
    std::vector<double> menusProcessor;
    std::vector<double> processorRatios;  // not judged
    std::vector<double> ratios;      // program / window with menus: judged
    std::vector<double> emptyRatios; // program / empty window
    std::vector<double> menuRatios;  // window with menus / empty window
    for (int r = 0; r < runs; ++r) {
        // The judged pair side by side: the program, then its floor.
        const std::optional<TStart> p = TimeStart(QStringLiteral("program"), root, &error);
        const std::optional<TStart> m = p ? TimeStart(QStringLiteral("menus"), root, &error) : std::nullopt;
        const std::optional<TStart> e = m ? TimeStart(QStringLiteral("empty"), root, &error) : std::nullopt;
        if (!p || !e || !m) {
            std::fprintf(stderr, "startup_bench: %s\n", qPrintable(error));
            return 1;
        }
        program.push_back(p->window);
        programLoad.push_back(p->application);
        programExit.push_back(p->exit);
        empty.push_back(e->window);
        emptyLoad.push_back(e->application);
        emptyExit.push_back(e->exit);
        menus.push_back(m->window);
        programProcessor.push_back(p->processor);
        menusProcessor.push_back(m->processor);
        processorRatios.push_back(p->processor / std::max(m->processor, 1e-6));
        ratios.push_back(p->window / std::max(m->window, 1e-6));
        emptyRatios.push_back(p->window / std::max(e->window, 1e-6));
        menuRatios.push_back(m->window / std::max(e->window, 1e-6));
    }
    const double ratio = Median(ratios);
    const bool holds = ratio <= kBar;
    std::printf("startup_bench: %d runs each, in turn, medians\n", runs);
    std::printf("  PlonixKweker on the demo directory : %7.3f s to its painted main window"
                " (%.3f s to its application object, %.3f s to its end)\n",
                Median(program), Median(programLoad), Median(programExit));
    std::printf("  Qt main window with menus          : %7.3f s\n", Median(menus));
    const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("  ratio to it (median of the pairs)  : %7.2f, pairs %.2f-%.2f  (bar: %.1f)%s\n", ratio, *least, *most,
                kBar, holds ? "" : "  FAIL");
    std::printf("  not judged: an empty Qt main window %.3f s (%.3f s, %.3f s); the program %.2f times it,"
                " the window with menus %.2f times it\n",
                Median(empty), Median(emptyLoad), Median(emptyExit), Median(emptyRatios), Median(menuRatios));
    const std::array<double, 3> loadAfter = LoadAverage();
    std::printf("  not judged: processor time to the window %.3f s, the window with menus %.3f s; ratio %.2f"
                " (median of the pairs)\n",
                Median(programProcessor), Median(menusProcessor), Median(processorRatios));
    std::printf("  load average before %.2f %.2f %.2f, after %.2f %.2f %.2f\n", loadBefore[0], loadBefore[1],
                loadBefore[2], loadAfter[0], loadAfter[1], loadAfter[2]);
    return holds || smoke ? 0 : 2;
}
