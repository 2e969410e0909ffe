// kestrix [FILE]: the editor, opening the picture named, if any.
#include <QApplication>
#include <QIcon>

#include "app/image_app.h"
#include "catalogue/settings.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrix"));
    // Outside a desktop session no icon theme is set; the command icons come from Adwaita then.
    if (!QIcon::hasThemeIcon(QStringLiteral("document-open"))) QIcon::setThemeName(QStringLiteral("Adwaita"));

    const QStringList arguments = QApplication::arguments();
    CImageApp app(ProfilePath(), QApplication::applicationDirPath().toStdString());
    // The rest of the command line is one file name, blanks included: an unquoted "my photo.jpg" opens.
    app.InitInstance(arguments.mid(1).join(QLatin1Char(' ')));
    app.StartRecovery();
    const int result = QApplication::exec();
    app.ExitInstance();
    return result;
}
