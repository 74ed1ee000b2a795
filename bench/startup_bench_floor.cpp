// The floor of startup_bench: a Qt widgets program that shows an empty main
// window, maximised, as the main program shows its own; nothing else is
// linked in, so what it costs is what starting any such program costs.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.showMaximized();
    return app.exec();
}
