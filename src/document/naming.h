#pragma once
// Names the document suggests for files it writes.
#include <string>

// The text after the last "/" of a path (the whole path when it has none).
std::string FileNamePart(const std::string& path);
// A file name for an untitled picture: its title, or "UntitledImage" when the title holds a character
// that cannot stand in a file name, plus the format's first extension when the format is known.
std::string UntitledFileName(const std::string& title, int format);
// "tn_" before the file name part of a path; a name without a folder stays as it is.
std::string ThumbnailFileName(const std::string& path);
// "icon_" before the file name part and the extension changed to ".ico"; a name without a folder
// stays as it is.
std::string IconFileName(const std::string& path);
