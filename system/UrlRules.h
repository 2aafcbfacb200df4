// The text rules of URLs shared by the fetcher, the download and the URL opening.
#pragma once

#include "core/RefString.h"

#include <cstddef>
#include <string>

// Equal ignoring case once every backslash is a slash.
bool CompareUrls(const char* a, const char* b);
// Whether text starts with prefix, ignoring case.
bool StartsWithNoCase(const char* text, const char* prefix);

// The local file a URL names: 1 for a file URL or a local path (exists tells whether it
// names something), 0 for a URL to fetch from the network. exists() is the test of a path.
int ResolveLocalUrl(const char* url, RefString& path, int& exists, int (*existsTest)(const char*));

// The extension of a fetched URL's temporary file: from its last '.', when that is at most
// 5 characters with the dot; else ".tmp".
std::string FetchExtension(const char* url);

// What DownloadFile fetches for its argument: a text without ':' is a name in the current
// folder (currentDir), given as a file URL; anything else is the URL itself.
std::string DownloadUrl(const char* text, const char* currentDir);

// The URL that BrowseURL checks: "mailto:" URLs whole; other URLs with their scheme (or
// "http://" when they have none) and without a "user:pass@" part.
std::string WorkingUrl(const char* url);

// The registry key whose handler opens a URL of a WinInet scheme number when the shell
// cannot (1 ftp, 6 news, 7 mailto), null for the others.
const char* FallbackKey(int scheme);

// The command line that runs a registered handler on a URL: the registered command cut
// before its "%1" (with its opening quote when quoted), a space and the URL in quotes, each
// quote of the URL written as %22 so that it stays one argument. False when it would not fit
// in size bytes with its terminating zero.
bool BuildFallbackCommand(const char* registered, const char* url, char* out, size_t size);
