#pragma once
// Names the document suggests for files it writes.
#include <string>

// The text after the last "/" of a path (the whole path when it has none).
std::string FileNamePart(const std::string& path);
// A file name for an untitled picture: its title, or "UntitledImage" when the title holds a character
// that cannot stand in a file name, plus the format's first extension when the format is known.
std::string UntitledFileName(const std::string& title, int format);
// "tn_" before the file name part of a path, in the same folder.
std::string ThumbnailFileName(const std::string& path);
// "icon_" before the file name part and the extension changed to ".ico", in the same folder.
std::string IconFileName(const std::string& path);
// The path as it stands when it ends in ".ico", else with ".ico" added: an icon never takes a name
// that promises another format.
std::string WithIconExtension(const std::string& path);
// The folder part of a path; empty for a bare name.
std::string FolderPart(const std::string& path);
// The path made absolute against the working folder, without "." and ".." steps.
std::string AbsolutePath(const std::string& path);
// Both paths name one existing file (through links too).
bool IsSameFile(const std::string& a, const std::string& b);
