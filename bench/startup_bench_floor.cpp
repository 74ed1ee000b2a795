// The floors of startup_bench: Qt widgets programs that link nothing but Qt
// and show a main window, maximised, as the main program shows its own.
//
//   startup_bench_floor            an empty main window: what starting any
//                                  such program costs
//   startup_bench_floor --menus    a main window with eight menus of ten
//                                  items, an MDI work area and a status text:
//                                  what any window like the main program's
//                                  costs (fontconfig's configuration, the
//                                  first font engine, the layout of the
//                                  text) before any work of its own; the
//                                  bar's floor

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <cstring>

namespace {

void AddMenusAndText(QMainWindow &window)
{
    for (int menu = 1; menu <= 8; ++menu) {
        QMenu *items = window.menuBar()->addMenu(QStringLiteral("&Menu %1").arg(menu));
        for (int item = 1; item <= 10; ++item) {
            items->addAction(QStringLiteral("Onderdeel %1.%2").arg(menu).arg(item));
        }
    }
    window.setCentralWidget(new QMdiArea(&window));
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Bedrijf 001 - locatie 1"), &window));
    window.setWindowTitle(QStringLiteral("startup_bench_floor"));
}

}  // namespace

int main(int argc, char **argv)
{
    const bool menus = argc > 1 && std::strcmp(argv[1], "--menus") == 0;
    QApplication app(argc, argv);
    QMainWindow window;
    if (menus) {
        AddMenusAndText(window);
    }
    window.showMaximized();
    return app.exec();
}
