/*
 * Sorts the command line into files or a single action to take, and supplies the help and version
 * texts. ParseEditorArguments goes from left to right and returns at the first help, version or
 * unknown option, dropping the files gathered so far.
 */
#include "app/editor_arguments.h"

SEditorArguments ParseEditorArguments(const QStringList& arguments) {
    SEditorArguments parsed;
    bool optionsOver = false;
    for (const QString& argument : arguments) {
        // A lone "-" counts as a file. After "--" everything does, so "-- -h" gives the file "-h".
        if (optionsOver || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            parsed.files << argument;
        } else if (argument == QLatin1String("--")) {
            optionsOver = true;
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            return {SEditorArguments::EAction::Help, {}, {}};
        } else if (argument == QLatin1String("--version")) {
            return {SEditorArguments::EAction::Version, {}, {}};
        } else {
            // The first deciding option wins: "--help --foo" gives help, "--foo --help" an error.
            return {SEditorArguments::EAction::Error, {}, QStringLiteral("kestrix: unknown option '%1'").arg(argument)};
        }
    }
    return parsed;
}

QString EditorUsage() {
    return QStringLiteral(
        "Usage: kestrix [OPTION]... [FILE]...\n"
        "The picture editor for decorating pictures. Opens each FILE in a window of its own.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "      --version  show the version and exit\n"
        "      --         what follows is a file, even when it starts with '-'\n"
        "\n"
        "The window system's own options (such as -platform or -display) are taken as usual.\n");
}

QString EditorVersionLine() { return QStringLiteral("kestrix " KESTRIX_VERSION); }
