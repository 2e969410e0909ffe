#pragma once
// The editor's command line. Each argument is one file, as a shell hands it over (a name with blanks
// arrives whole); --help and --version answer on the terminal without opening a window, so they are
// read before the application starts.
#include <QString>
#include <QStringList>

struct SEditorArguments {
    enum class EAction { Run, Help, Version, Error };
    EAction action = EAction::Run;
    QStringList files;
    // For Error: what was wrong, in a line of its own.
    QString error;
};

// arguments: the command line without the program's name.
SEditorArguments ParseEditorArguments(const QStringList& arguments);
QString EditorUsage();
// "kestrix 1.2"
QString EditorVersionLine();
