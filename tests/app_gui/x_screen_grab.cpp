// Saves the whole X screen as a PNG: the end-to-end scenario's screenshots, with nothing
// beyond the toolkit the program is built with.
//   q804-x-screen-grab OUT.png
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: q804-x-screen-grab OUT.png\n");
        return 2;
    }
    // Only an X server has a whole screen to grab; offscreen would save an empty picture.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        std::fprintf(stderr, "q804-x-screen-grab: no screen\n");
        return 1;
    }
    const QPixmap shot = screen->grabWindow(0);
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "q804-x-screen-grab: could not save %s\n", argv[1]);
        return 1;
    }
    return 0;
}
