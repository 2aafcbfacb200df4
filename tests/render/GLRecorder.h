// A fake OpenGL for the host tests: libraries that a test can make fail or lack names, every
// used entry point recording its call and arguments in one log, textures and contexts
// counted, and a fake window platform whose calls land in the same log.
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "render/opengl/GLWindowPlatform.h"
#include "render/opengl/OpenGLLoader.h"

struct GLRecorder {
    // Library behaviour.
    std::set<std::string> unloadable;     // library names whose load fails
    std::set<std::string> missingNames;   // names no library exports
    int loads = 0, releases = 0, lookups = 0;
    std::set<std::string> loaded;         // libraries held now

    // Window behaviour.
    int pixelFormatFailures = 0;  // choosePixelFormat calls that return 0 before it succeeds
    int setPixelFormatResult = 1;
    int32_t displayChangeResult = 0;
    int32_t style = 0x10CF0000;
    GLWindowRect rect = {10, 20, 330, 260};
    int32_t menu = 0;
    bool contextFails = false;

    // Counted objects.
    int liveContexts = 0;
    int liveDCs = 0;
    uint32_t nextTexture = 1;
    std::set<uint32_t> liveTextures;
    // The last mipmap upload: format, size and texels.
    uint32_t uploadFormat = 0;
    int32_t uploadWidth = 0, uploadHeight = 0;
    std::vector<uint8_t> uploadTexels;

    std::vector<std::string> log;

    // Installs both platforms over this recorder (one at a time).
    void Install();
    static GLRecorder* active;

    // The calls whose names start with one of the prefixes, in order.
    std::vector<std::string> Calls(std::initializer_list<const char*> prefixes) const;
    // Index of the first entry equal to call at or after from; -1 when absent.
    int Find(const std::string& call, size_t from = 0) const;
    int Count(const std::string& call) const;
};

// The log form of a call: its name and each argument after a blank (integers in decimal,
// floats as %g, pointers as "p").
inline void AppendArg(std::string& s, int32_t v) { s += ' ' + std::to_string(v); }
inline void AppendArg(std::string& s, uint32_t v) { s += ' ' + std::to_string(v); }
inline void AppendArg(std::string& s, uint8_t v) { s += ' ' + std::to_string(unsigned(v)); }
inline void AppendArg(std::string& s, double v)
{
    char b[32];
    std::snprintf(b, sizeof b, " %.9g", v);
    s += b;
}
inline void AppendArg(std::string& s, float v) { AppendArg(s, double(v)); }
template <class... A>
std::string Call(const char* name, A... args)
{
    std::string s = name;
    (AppendArg(s, args), ...);
    return s;
}
