// Loaded into a program by startup_bench (LD_PRELOAD), so the program it
// times is the one growers start, unchanged. When the program's
// application object is made, it writes
//     startup_bench: application <CLOCK_MONOTONIC nanoseconds>
// and watches the windows from then on: the first time a
// main window has been painted it writes
//     startup_bench: shown <CLOCK_MONOTONIC nanoseconds>
// to standard output, followed by
//     startup_bench: processor <nanoseconds>
// (the processor time all threads of the process have used so far), and ends
// the event loop, so the program closes as it would after its main loop. A dialog that comes up before the main window
// (a question, an error) would wait for an answer nobody gives: it is
// written as
//     startup_bench: dialog <title>: <text>
// and the process ends at once with status 3.

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// What every thread of the process has run so far.
long long ProcessorNanoseconds()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<long long>(used.tv_sec) * 1000000000LL + used.tv_nsec;
}

QString DialogText(QWidget *dialog)
{
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        return box->text();
    }
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->text().isEmpty()) {
            texts << label->text();
        }
    }
    return texts.join(QLatin1Char(' '));
}

class ShowWatch : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_done || !watched->isWidgetType()) {
            return false;
        }
        auto *widget = static_cast<QWidget *>(watched);
        if (!widget->isWindow()) {
            return false;
        }
        if (event->type() == QEvent::Show && qobject_cast<QDialog *>(widget) != nullptr) {
            std::printf("startup_bench: dialog %s: %s\n", qPrintable(widget->windowTitle()),
                        qPrintable(DialogText(widget)));
            std::fflush(stdout);
            std::_Exit(3);
        }
        if (event->type() == QEvent::Paint && qobject_cast<QMainWindow *>(widget) != nullptr) {
            m_done = true;
            std::printf("startup_bench: shown %lld\n", MonotonicNanoseconds());
            std::printf("startup_bench: processor %lld\n", ProcessorNanoseconds());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    bool m_done = false;
};

void InstallShowWatch()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    // What came before: loading the libraries and their static set-up.
    std::printf("startup_bench: application %lld\n", MonotonicNanoseconds());
    qApp->installEventFilter(new ShowWatch(qApp));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallShowWatch)
