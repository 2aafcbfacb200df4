// Fuzz target: the URL and path rules over arbitrary texts. The input is split at its first
// zero byte into a URL and a second text (a registered command, a folder); every rule must
// end, and the fallback command must fit the size it is given with the URL as one argument.
#include "system/UrlRules.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int NothingExists(const char*)
{
    return 0;
}

int EverythingExists(const char*)
{
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\0');
    std::string url = input.substr(0, split);
    std::string other = split == std::string::npos ? "" : input.substr(split + 1);
    other = other.substr(0, other.find('\0'));

    CompareUrls(url.c_str(), other.c_str());
    StartsWithNoCase(url.c_str(), other.c_str());
    for (auto test : {NothingExists, EverythingExists}) {
        RefString path;
        int exists = -1;
        ResolveLocalUrl(url.c_str(), path, exists, test);
    }
    if (FetchExtension(url.c_str()).size() > 5)
        std::abort();
    DownloadUrl(url.c_str(), other.c_str());
    WorkingUrl(url.c_str());
    for (int scheme = 0; scheme < 8; ++scheme)
        FallbackKey(scheme);
    char command[520];
    std::memset(command, 0x55, sizeof command);
    if (BuildFallbackCommand(other.c_str(), url.c_str(), command, sizeof command)) {
        size_t length = strnlen(command, sizeof command);
        if (length == sizeof command)
            std::abort();
        // The URL stays one argument: it ends the line in quotes, with none of its own.
        std::string quoted = " \"";
        for (char c : url)
            quoted += c == '"' ? std::string("%22") : std::string(1, c);
        quoted += '"';
        std::string line = command;
        if (line.size() < quoted.size() || line.compare(line.size() - quoted.size(), quoted.size(), quoted) != 0)
            std::abort();
    }
    return 0;
}
