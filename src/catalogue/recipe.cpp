/*
 * Turns recipe text into a title and a list of checked tool steps, and finds recipe files by name.
 * LoadRecipe reads the bytes with ReadRecipeFile and gives them to ParseRecipe, which takes them
 * line by line: SplitWords cuts a line into words and ParseStep makes a step of them. The helpers
 * return false with a bare problem text, and ParseRecipe puts the file name and line number before
 * it. LocateRecipe turns what the user typed into a path, looking plain names up in the list
 * FindRecipes makes.
 */
#include "catalogue/recipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTitlePrefix = "title:";
constexpr const char* kComment = "#";
constexpr const char* kChainSeparator = "+";

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The words of a line as a shell splits them: blanks separate, '...' is taken as it is, "..." and
// a backslash escape the next character. A lone '#' word ends the line.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    std::string word;
    // Kept apart from word being empty, so that '' counts as a word: a '' b gives three words, the
    // middle one empty.
    bool inWord = false;
    for (size_t n = 0; n < line.size(); ++n) {
        const char c = line[n];
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::move(word));
            // A moved-from string has no defined contents, so it is cleared before the next word
            // is gathered.
            word.clear();
            inWord = false;
            continue;
        }
        // Only a '#' that stands alone starts a comment: "--background #FFFFFF" keeps its colour
        // as a word, and so does a '#' inside a word.
        if (!inWord && c == '#' && (n + 1 == line.size() || line[n + 1] == ' ' || line[n + 1] == '\t')) break;
        inWord = true;
        if (c == '\'' || c == '"') {
            const size_t end = line.find(c, n + 1);
            if (end == std::string::npos) {
                error = std::string("a quote ") + c + " is not closed";
                return false;
            }
            for (size_t k = n + 1; k < end; ++k) {
                if (c == '"' && line[k] == '\\' && k + 1 < end) ++k;
                word += line[k];
            }
            n = end;
        } else if (c == '\\') {
            if (n + 1 < line.size()) word += line[++n];
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return true;
}

// Text a person writes: UTF-8 without control characters other than tabs and line ends.
bool IsText(const std::string& bytes) {
    for (size_t n = 0; n < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[n]);
        if (byte < 0x80) {
            if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F) return false;
            ++n;
            continue;
        }
        const size_t length = byte >= 0xF0 && byte < 0xF5 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 && byte < 0xE0 ? 2 : 0;
        // A length of 0 is a stray continuation byte or the lead bytes 0xC0 and 0xC1. The size
        // check must come before the loop below, which would otherwise read past a character cut
        // off by the end of the text. For the bytes C3 A9 the length is 2, and A9 & C0 gives the
        // 80 that is asked for.
        if (length == 0 || n + length > bytes.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[n + k]) & 0xC0) != 0x80) return false;
        n += length;
    }
    return true;
}

// Makes a step from the words of one line; words must hold at least the tool's name. On failure
// step may be partly filled, so it is of use only when the result is true.
bool ParseStep(const std::vector<std::string>& words, const SStepContext& context, SToolStep& step,
               std::string& error) {
    step.operation = FindTool(words[0]);
    if (!step.operation) {
        error = "unknown tool '" + words[0] + "' (see 'kestrix-batch list')";
        return false;
    }
    size_t next = 1;
    // Hands out the following word and moves next past it, so the loop does not take an option's
    // value for an option. With "--thickness 0.3%" the token is words[1], the value words[2], and
    // the loop goes on at words[3]. Null means that the line has ended.
    const NextWord value = [&]() { return next < words.size() ? &words[next++] : nullptr; };
    while (next < words.size()) {
        const std::string& token = words[next++];
        std::string problem;
        if (token == kChainSeparator || !TakeStepOption(step, token, value, context, problem)) {
            // A '+' gets here without TakeStepOption being called, so problem is still empty and
            // this text explains it.
            if (problem.empty()) problem = "one tool a line: put the tool after '+' on a line of its own";
            error = step.operation->name + ": " + problem;
            return false;
        }
    }
    std::string problem;
    // Done after the last option, when the step has all the values the line gives it.
    if (CheckStep(step, problem)) return true;
    error = step.operation->name + ": " + problem;
    return false;
}

// Reads at most kMaxRecipeBytes of a regular file; opened without waiting, so that a FIFO cannot hang.
bool ReadRecipeFile(const std::string& path, std::string& bytes, std::string& error) {
    std::error_code ec;
    // Asked first because open() succeeds on a folder when only reading, and the message would
    // then be less clear. If the question itself fails, open() below reports the reason.
    if (fs::is_directory(path, ec)) {
        error = path + ": a folder, not a recipe file";
        return false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot open the recipe: " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    // Asked of the open descriptor and not of the path, so the file measured is the file that is
    // read. A FIFO or a device that could be opened is turned away here.
    bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (!ok) error = path + ": not a regular file, so not a recipe";
    if (ok && status.st_size > static_cast<off_t>(kMaxRecipeBytes)) {
        error = path + ": not a recipe: larger than " + std::to_string(kMaxRecipeBytes / 1024) + " KB";
        ok = false;
    }
    char buffer[4096];
    while (ok) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // A signal came before any data was read; the read is simply tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = path + ": cannot read the recipe: " + std::strerror(errno);
            ok = false;
        } else if (got == 0) {
            break;
        } else if (bytes.size() + static_cast<size_t>(got) > kMaxRecipeBytes) {
            // Grown since it was measured.
            error = path + ": not a recipe: larger than " + std::to_string(kMaxRecipeBytes / 1024) + " KB";
            ok = false;
        } else {
            bytes.append(buffer, static_cast<size_t>(got));
        }
    }
    // Every failure after open() clears ok instead of returning, so the descriptor is closed on
    // each path.
    close(fd);
    return ok;
}

}  // namespace

bool ParseRecipe(const std::string& text, const std::string& fileName, const SStepContext& context, SRecipe& recipe,
                 std::string& error) {
    if (!IsText(text)) {
        error = fileName + ": not a recipe: it is not text";
        return false;
    }
    // Filled apart from the caller's recipe, which is replaced only at the end and so keeps its
    // contents on any error.
    SRecipe read;
    read.text = text;
    size_t number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line end runs to the end of the text; start then lies past the
        // size and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so the number in an error is the one
        // an editor shows.
        ++number;
        // Files with CR LF line ends leave a CR here, which would otherwise become part of the
        // last word.
        if (line.ends_with('\r')) line.pop_back();
        const std::string trimmed = Trimmed(line);
        // At the start of a line any '#' makes a comment, even with no blank after it; SplitWords
        // needs a lone '#' later in the line.
        if (trimmed.empty() || trimmed.starts_with(kComment)) continue;
        const std::string at = fileName + ":" + std::to_string(number) + ": ";
        if (read.title.empty()) {
            const std::string title =
                trimmed.starts_with(kTitlePrefix) ? Trimmed(trimmed.substr(kTitlePrefix.size())) : "";
            if (title.empty()) {
                error = at + "a recipe starts with its title line, 'title: WHAT IT DOES'";
                return false;
            }
            read.title = title;
            continue;
        }
        std::vector<std::string> words;
        std::string problem;
        if (!SplitWords(trimmed, words, problem)) {
            error = at + problem;
            return false;
        }
        // ParseStep reads words[0] and must not get an empty list.
        if (words.empty()) continue;
        SToolStep step;
        if (!ParseStep(words, context, step, problem)) {
            error = at + problem;
            return false;
        }
        // Looked at once the step is complete, so that one option that writes a file refuses the
        // whole recipe. The names in given must be parameters of the tool, as the result of
        // FindParam is used directly.
        for (const auto& [name, value] : step.given)
            if (step.operation->FindParam(name)->writes_file) {
                error = at + step.operation->name + ": --" + name +
                        " writes a file, which a recipe may not do: it decorates pictures and nothing else";
                return false;
            }
        read.steps.push_back(std::move(step));
    }
    if (read.steps.empty()) {
        // Without a title there was nothing but blanks and comments; with one, the steps are what
        // is lacking.
        error = fileName + ": " + (read.title.empty() ? "empty" : "no steps") +
                ": a recipe is a title line and at least one tool line";
        return false;
    }
    recipe = std::move(read);
    return true;
}

bool LoadRecipe(const std::string& path, const std::string& programFolder, SRecipe& recipe, std::string& error) {
    std::string text;
    if (!ReadRecipeFile(path, text, error)) return false;
    SStepContext context;
    // The order matters: the recipe's own folder comes before the program's.
    context.pictureFolders = {fs::path(path).parent_path().string(), programFolder};
    return ParseRecipe(text, path, context, recipe, error);
}

std::string UserRecipeFolder() {
    // Relative values are to be ignored, as if unset.
    const char* data = std::getenv("XDG_DATA_HOME");
    // An empty value is not an absolute path either, so it too leads on to HOME.
    if (data && fs::path(data).is_absolute()) return (fs::path(data) / "kestrix" / "recipes").string();
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    return (fs::path(home) / ".local" / "share" / "kestrix" / "recipes").string();
}

std::string BuiltInRecipeFolder(const std::string& programFolder) {
    return (fs::path(programFolder) / "recipes").string();
}

// Collects the recipes in a map keyed by file name without extension, which both removes
// duplicates and sorts the result by name.
std::vector<SRecipeEntry> FindRecipes(const std::string& programFolder) {
    std::map<std::string, SRecipeEntry> found;
    const std::string user = UserRecipeFolder();
    // Built-in first, so that the user's of the same name replace them.
    for (const auto& [folder, builtIn] :
         {std::pair{BuiltInRecipeFolder(programFolder), true}, std::pair{user, false}}) {
        std::error_code ec;
        if (folder.empty() || !fs::is_directory(folder, ec)) continue;
        // The error code forms are used so that a folder that cannot be listed does not throw: the
        // loop ends and the recipes found so far are kept.
        for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
            const fs::path& path = entry->path();
            if (path.extension() != kRecipeExtension || path.stem().empty()) continue;
            found[path.stem().string()] = {path.stem().string(), path.string(), builtIn};
        }
    }
    std::vector<SRecipeEntry> recipes;
    for (auto& [name, entry] : found) recipes.push_back(std::move(entry));
    return recipes;
}

std::optional<std::string> LocateRecipe(const std::string& nameOrFile, const std::string& programFolder,
                                        std::string& error) {
    // A path is returned as it was given, without a look at whether the file exists; opening it
    // will tell. "thin.recipe" is thus a file in the current folder, and "thin" a name to look up.
    if (nameOrFile.find('/') != std::string::npos || nameOrFile.ends_with(kRecipeExtension)) return nameOrFile;
    for (const SRecipeEntry& entry : FindRecipes(programFolder))
        if (entry.name == nameOrFile) return entry.path;
    error = "no recipe named '" + nameOrFile + "' (see 'kestrix-batch recipes'; a file is named with a '/' or " +
            kRecipeExtension + ")";
    return std::nullopt;
}
