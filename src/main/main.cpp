// kestrix [FILE]: the editor, opening the picture named, if any.
#include <QApplication>
#include <QIcon>

#include "app/image_app.h"
#include "document/settings.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrix"));
    // Outside a desktop session no icon theme is set; the command icons come from Adwaita then.
    if (!QIcon::hasThemeIcon(QStringLiteral("document-open"))) QIcon::setThemeName(QStringLiteral("Adwaita"));

    const QStringList arguments = QApplication::arguments();
    CImageApp app(ProfilePath(), QApplication::applicationDirPath().toStdString());
    app.InitInstance(arguments.size() > 1 ? arguments.at(1) : QString());
    const int result = QApplication::exec();
    app.ExitInstance();
    return result;
}
