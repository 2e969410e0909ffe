// A small X client for the capture tests: one window of one colour with a given title and place.
// capture_client TITLE #RRGGBB X Y WIDTH HEIGHT
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 7) return 2;
    QWidget window;
    window.setWindowTitle(QString::fromLocal8Bit(argv[1]));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(QString::fromLatin1(argv[2])));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setGeometry(atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]));
    window.show();
    return application.exec();
}
