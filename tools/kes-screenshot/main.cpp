// kes-screenshot FILE.png: saves the whole X screen the program runs on (./dev run's screenshot under
// Xvfb), in the format the file's suffix names (.png, or .ppm for a script to read). Exit 0 when saved,
// 1 when the screen could not be read or the file written.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: kes-screenshot FILE.png|FILE.ppm\n", stderr);
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "kes-screenshot: couldn't save the screen to %s\n", argv[1]);
        return 1;
    }
    return 0;
}
