// The text rules of URLs.
#include "system/UrlRules.h"

#include <cctype>
#include <cstring>

namespace {

// Pure text functions that decide whether a URL is local, compare URLs and build the strings used
// to fetch or open them. Both local forms, file URLs and plain paths, are rewritten with
// backslashes before the caller's existence test sees them. Nothing is kept between calls.
char FoldUrlChar(char c)
{
    return c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

bool CompareUrls(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (FoldUrlChar(*a) != FoldUrlChar(*b))
            return false;
    // Equal only when both texts ended together, so a mere prefix does not match.
    return *a == *b;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    // A text shorter than the prefix fails at its terminating zero.
    for (; *prefix; ++text, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*text)) !=
            std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

int ResolveLocalUrl(const char* url, RefString& path, int& exists, int (*existsTest)(const char*))
{
    exists = 0;
    if (StartsWithNoCase(url, "file://")) {
        std::string local = url;
        size_t triple = local.find(":///");
        if (triple != std::string::npos)
            local.erase(triple + 3, 1);
        local.erase(0, 7);
        for (char& c : local)
            if (c == '/')
                c = '\\';
        size_t drive = local.find(":\\");
        if (drive == std::string::npos) {
            path = local.c_str();
            return 1;
        }
        // Drops a host before the drive: in "localhost\C:\a" the colon is at 11, so 10 characters
        // go and "C:\a" remains.
        if (drive > 1)
            local.erase(0, drive - 1);
        path = local.c_str();
        exists = existsTest(path.c_str()) ? 1 : 0;
        return 1;
    }
    std::string local = url;
    // Keeps the index 2 used below inside the text.
    if (local.size() < 3)
        return 0;
    for (char& c : local)
        if (c == '/')
            c = '\\';
    bool isLocal = (local[0] == '\\' && local[1] == '\\') || (local[1] == ':' && local[2] == '\\');
    if (!isLocal || !existsTest(local.c_str()))
        return 0;
    path = local.c_str();
    exists = 1;
    return 1;
}

std::string FetchExtension(const char* url)
{
    // ".html" has 5 characters and is kept; ".php?id=7" is too long and gives ".tmp".
    const char* dot = std::strrchr(url, '.');
    if (dot && std::strlen(dot) <= 5)
        return dot;
    return ".tmp";
}

std::string DownloadUrl(const char* text, const char* currentDir)
{
    if (std::strchr(text, ':'))
        return text;
    return std::string("file://") + currentDir + "\\" + text;
}

std::string WorkingUrl(const char* url)
{
    if (std::strncmp(url, "mailto:", 7) == 0)
        return url;
    std::string text = url;
    std::string scheme = "http://";
    size_t mark = text.find("://");
    if (mark != std::string::npos) {
        scheme = text.substr(0, mark + 3);
        text.erase(0, mark + 3);
    }
    size_t at = text.find('@');
    if (at != std::string::npos)
        text.erase(0, at + 1);
    return scheme + text;
}

const char* FallbackKey(int scheme)
{
    switch (scheme) {
    case 1: return ".htm";
    case 6: return "news";
    case 7: return "mailto";
    default: return nullptr;
    }
}

bool BuildFallbackCommand(const char* registered, const char* url, char* out, size_t size)
{
    std::string command = registered;
    // The quoted form is searched first, or its opening quote would stay behind. Whatever follows
    // the placeholder is dropped too.
    size_t cut = command.find("\"%1\"");
    if (cut == std::string::npos)
        cut = command.find("%1");
    if (cut != std::string::npos)
        command.erase(cut);
    command += " \"";
    for (const char* c = url; *c; ++c) {
        if (*c == '"')
            command += "%22";
        else
            command += *c;
    }
    command += '"';
    // The extra byte is the terminating zero; on failure out is untouched.
    if (command.size() + 1 > size)
        return false;
    std::memcpy(out, command.c_str(), command.size() + 1);
    return true;
}
