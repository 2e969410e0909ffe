// kestrix [OPTION]... [FILE]...: the editor, opening each picture named.
#include <QApplication>
#include <QIcon>
#include <cstdio>

#include "app/editor_arguments.h"
#include "app/image_app.h"
#include "catalogue/settings.h"

namespace {

QStringList ArgumentsAfterTheProgram(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Help and the version need no display; they are answered before the window system starts.
    const SEditorArguments early = ParseEditorArguments(ArgumentsAfterTheProgram(argc, argv));
    if (early.action == SEditorArguments::EAction::Help) {
        std::fputs(qPrintable(EditorUsage()), stdout);
        return 0;
    }
    if (early.action == SEditorArguments::EAction::Version) {
        std::puts(qPrintable(EditorVersionLine()));
        return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrix"));
    // Outside a desktop session no icon theme is set; the command icons come from Adwaita then.
    if (!QIcon::hasThemeIcon(QStringLiteral("document-open"))) QIcon::setThemeName(QStringLiteral("Adwaita"));

    // The window system has taken its own options out of the arguments by now.
    const SEditorArguments arguments = ParseEditorArguments(QApplication::arguments().mid(1));
    if (arguments.action == SEditorArguments::EAction::Error) {
        std::fprintf(stderr, "%s\nTry 'kestrix --help'.\n", qPrintable(arguments.error));
        return 2;
    }
    CImageApp app(ProfilePath(), QApplication::applicationDirPath().toStdString());
    app.InitInstance(arguments.files);
    app.StartRecovery();
    const int result = QApplication::exec();
    app.ExitInstance();
    return result;
}
