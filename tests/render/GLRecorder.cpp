/*
 * Runs the OpenGL renderer without a graphics card by answering its library and window requests
 * from tables of plain functions. Install makes one recorder active and hands over both tables;
 * the loader then looks up names and gets pointers into kRecorded, and calls through those add a
 * line of text to the active recorder's log. Some entries also count objects or copy data. The
 * functions carry no state of their own, so Install must come before the first call. Failure
 * settings are read at call time and may be changed between calls.
 */
#include "tests/render/GLRecorder.h"

#include <cstring>

// Borrowed, not owned: Install sets it and nothing here clears it, so a recorder has to outlive
// the calls made through the platforms.
GLRecorder* GLRecorder::active = nullptr;

namespace {

GLRecorder& R() { return *GLRecorder::active; }

// The argument types choose the AppendArg overload, so expected text is best built with Call and
// the same types. A float 0.01f is logged as 0.00999999978, a double 0.01 as 0.01.
template <class... A>
void Log(const char* name, A... args)
{
    R().log.push_back(Call(name, args...));
}

// Gives names without a recording entry a non-null address, so that the load succeeds. It logs
// nothing; a call that a test must see needs its own row in kRecorded.
void GL_ENTRY Unused() {}

// The recording entry points, by name.
struct Recorded {
    const char* name;
    void* entry;
};
// Brings functions of different signatures into one table. The unary plus at the uses turns a
// lambda into a function pointer first, which template deduction would not do.
template <class F>
void* P(F f)
{
    return reinterpret_cast<void*>(f);
}

// For entry points without arguments; the lookup name and the logged name come from the same
// token.
#define E0(n) {#n, P(+[]() GL_ENTRY { Log(#n); })}
// Searched from the front by name, so the order of rows is free. Parameters and calling convention
// must match the real entry point, because callers cast the address back to that type.
const Recorded kRecorded[] = {
    {"glAlphaFunc", P(+[](GLenum f, GLclampf v) GL_ENTRY { Log("glAlphaFunc", f, v); })},
    {"glBegin", P(+[](GLenum m) GL_ENTRY { Log("glBegin", m); })},
    {"glBindTexture", P(+[](GLenum t, GLuint n) GL_ENTRY { Log("glBindTexture", t, n); })},
    {"glBlendFunc", P(+[](GLenum s, GLenum d) GL_ENTRY { Log("glBlendFunc", s, d); })},
    {"glCallLists", P(+[](GLsizei n, GLenum t, const void* l) GL_ENTRY {
         // Adds the list bytes as text, so drawn strings can be read in the log. A negative count
         // is taken as 0; as a size_t it would become huge.
         R().log.push_back(Call("glCallLists", n, t) + " " +
                           std::string(static_cast<const char*>(l), size_t(n > 0 ? n : 0)));
     })},
    {"glClear", P(+[](GLbitfield b) GL_ENTRY { Log("glClear", b); })},
    {"glClearColor", P(+[](GLclampf r, GLclampf g, GLclampf b, GLclampf a) GL_ENTRY { Log("glClearColor", r, g, b, a); })},
    {"glClearDepth", P(+[](GLclampd d) GL_ENTRY { Log("glClearDepth", d); })},
    {"glColor4ub", P(+[](GLubyte r, GLubyte g, GLubyte b, GLubyte a) GL_ENTRY { Log("glColor4ub", r, g, b, a); })},
    {"glDeleteLists", P(+[](GLuint l, GLsizei n) GL_ENTRY { Log("glDeleteLists", l, n); })},
    {"glDeleteTextures", P(+[](GLsizei n, const GLuint* t) GL_ENTRY {
         for (GLsizei i = 0; i < n; ++i)
             R().liveTextures.erase(t[i]);
         Log("glDeleteTextures", n, t[0]);
     })},
    {"glDepthFunc", P(+[](GLenum f) GL_ENTRY { Log("glDepthFunc", f); })},
    {"glDepthRange", P(+[](GLclampd n, GLclampd f) GL_ENTRY { Log("glDepthRange", n, f); })},
    {"glDisable", P(+[](GLenum c) GL_ENTRY { Log("glDisable", c); })},
    {"glEnable", P(+[](GLenum c) GL_ENTRY { Log("glEnable", c); })},
    E0(glEnd),
    E0(glFinish),
    E0(glFlush),
    {"glFogf", P(+[](GLenum p, GLfloat v) GL_ENTRY { Log("glFogf", p, v); })},
    {"glFogfv", P(+[](GLenum p, const GLfloat* v) GL_ENTRY { Log("glFogfv", p, v[0], v[1], v[2]); })},
    {"glFogi", P(+[](GLenum p, GLint v) GL_ENTRY { Log("glFogi", p, v); })},
    {"glGenTextures", P(+[](GLsizei n, GLuint* t) GL_ENTRY {
         for (GLsizei i = 0; i < n; ++i) {
             // Names start at 1, since 0 is OpenGL's default texture, and are not reused, so a
             // stale name cannot equal a newer one.
             t[i] = R().nextTexture++;
             R().liveTextures.insert(t[i]);
         }
         Log("glGenTextures", n);
     })},
    {"glHint", P(+[](GLenum t, GLenum m) GL_ENTRY { Log("glHint", t, m); })},
    {"glListBase", P(+[](GLuint b) GL_ENTRY { Log("glListBase", b); })},
    E0(glLoadIdentity),
    {"glMatrixMode", P(+[](GLenum m) GL_ENTRY { Log("glMatrixMode", m); })},
    {"glOrtho", P(+[](GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) GL_ENTRY {
         Log("glOrtho", l, r, b, t, n, f);
     })},
    {"glPolygonMode", P(+[](GLenum f, GLenum m) GL_ENTRY { Log("glPolygonMode", f, m); })},
    {"glRasterPos2f", P(+[](GLfloat x, GLfloat y) GL_ENTRY { Log("glRasterPos2f", x, y); })},
    {"glShadeModel", P(+[](GLenum m) GL_ENTRY { Log("glShadeModel", m); })},
    {"glTexCoord4f", P(+[](GLfloat s, GLfloat t, GLfloat r, GLfloat q) GL_ENTRY { Log("glTexCoord4f", s, t, r, q); })},
    {"glTexEnvi", P(+[](GLenum t, GLenum p, GLint v) GL_ENTRY { Log("glTexEnvi", t, p, v); })},
    {"glTexParameteri", P(+[](GLenum t, GLenum p, GLint v) GL_ENTRY { Log("glTexParameteri", t, p, v); })},
    {"glVertex4f", P(+[](GLfloat x, GLfloat y, GLfloat z, GLfloat w) GL_ENTRY { Log("glVertex4f", x, y, z, w); })},
    {"glViewport", P(+[](GLint x, GLint y, GLsizei w, GLsizei h) GL_ENTRY { Log("glViewport", x, y, w, h); })},
    {"wglCreateContext", P(+[](void*) GL_ENTRY -> void* {
         Log("wglCreateContext");
         // The attempt is already logged here, but a refused context is not counted as live.
         if (R().contextFails)
             return nullptr;
         ++R().liveContexts;
         // A non-null handle built from the live count, 0x1001 for the first. It repeats once
         // contexts are deleted, so it does not identify a context over time.
         return reinterpret_cast<void*>(uintptr_t(0x1000 + R().liveContexts));
     })},
    {"wglDeleteContext", P(+[](void*) GL_ENTRY -> int {
         Log("wglDeleteContext");
         --R().liveContexts;
         return 1;
     })},
    {"wglMakeCurrent", P(+[](void* dc, void* c) GL_ENTRY -> int {
         // Handles are reduced to 1 or 0 to keep the log the same from run to run; "wglMakeCurrent
         // 0 0" is a release.
         Log("wglMakeCurrent", dc ? 1 : 0, c ? 1 : 0);
         return 1;
     })},
    {"wglUseFontBitmapsA", P(+[](void*, uint32_t f, uint32_t n, uint32_t b) GL_ENTRY -> int {
         Log("wglUseFontBitmapsA", f, n, b);
         return 1;
     })},
    {"gluBuild2DMipmaps", P(+[](GLenum t, GLint c, GLint w, GLint h, GLenum f, GLenum ty, const void* d) GL_ENTRY -> int {
         Log("gluBuild2DMipmaps", t, c, w, h, f, ty);
         GLRecorder& r = R();
         r.uploadFormat = f;
         r.uploadWidth = w;
         r.uploadHeight = h;
         // Rows are taken as tightly packed: 2 x 2 texels are 16 bytes in GL_RGBA and 12 in
         // GL_RGB.
         const size_t size = size_t(w) * size_t(h) * (f == GL_RGBA ? 4 : 3);
         const auto* bytes = static_cast<const uint8_t*>(d);
         r.uploadTexels.assign(bytes, bytes + size);
         return 0;
     })},
};
#undef E0

const GLLibraryPlatform kLibraries = {
    [](const char* name) -> void* {
        GLRecorder& r = R();
        // Counted before the refusal test, so failed attempts show in loads but not in loaded.
        ++r.loads;
        if (r.unloadable.count(name))
            return nullptr;
        r.loaded.insert(name);
        // The handle is a short tag that the release callback compares to know which library to
        // drop.
        return const_cast<char*>(std::strcmp(name, "OpenGL32.dll") == 0 ? "gl" : "glu");
    },
    [](void* library) {
        ++R().releases;
        R().loaded.erase(std::strcmp(static_cast<const char*>(library), "gl") == 0 ? "OpenGL32.dll" : "GLU32.dll");
    },
    [](void*, const char* name) -> void* {
        GLRecorder& r = R();
        ++r.lookups;
        // Checked before the table, so a test can also hide a name that has a recording entry.
        if (r.missingNames.count(name))
            return nullptr;
        for (const Recorded& e : kRecorded)
            if (std::strcmp(e.name, name) == 0)
                return e.entry;
        return P(Unused);
    },
};

void* const kDC = reinterpret_cast<void*>(uintptr_t(0xDC));

const GLWindowPlatform kWindow = {
    [](void*) -> void* {
        ++R().liveDCs;
        Log("GetDC");
        return kDC;
    },
    [](void*, void*) {
        --R().liveDCs;
        Log("ReleaseDC");
        return 1;
    },
    [](void*, uint32_t flags, uint8_t colour, uint8_t depth) {
        Log("ChoosePixelFormat", flags, colour, depth);
        GLRecorder& r = R();
        // Counts down per call: with 1 failure set, the first request gives 0 and the next one
        // gives a format.
        if (r.pixelFormatFailures > 0) {
            --r.pixelFormatFailures;
            return 0;
        }
        return 7;
    },
    [](void*, int format, uint32_t, uint8_t, uint8_t) {
        Log("SetPixelFormat", format);
        return R().setPixelFormatResult;
    },
    [](void*) {
        Log("SwapBuffers");
        return 1;
    },
    [](const uint32_t* mode) -> int32_t {
        // A null mode asks for the desktop's own settings. It succeeds whatever
        // displayChangeResult says, so a restore works after a failed change.
        if (!mode) {
            Log("ChangeDisplaySettings");
            return 0;
        }
        Log("ChangeDisplaySettings", mode[0], mode[1], mode[2]);
        return R().displayChangeResult;
    },
    [](void*) { return R().style; },
    [](void*, int32_t s) {
        Log("SetWindowStyle", s);
        // Stored so that the next style query sees it, as with a real window.
        R().style = s;
    },
    [](void*, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags) {
        Log("SetWindowPos", x, y, w, h, flags);
    },
    [](void*, GLWindowRect* rect) { *rect = R().rect; },
    [](void*) { return R().menu; },
};

}  // namespace

void GLRecorder::Install()
{
    active = this;
    SetGLLibraryPlatform(&kLibraries);
    SetGLWindowPlatform(&kWindow);
}

std::vector<std::string> GLRecorder::Calls(std::initializer_list<const char*> prefixes) const
{
    std::vector<std::string> out;
    for (const std::string& s : log)
        for (const char* p : prefixes)
            if (s.compare(0, std::strlen(p), p) == 0) {
                // The break keeps a call that matches two prefixes from being listed twice. A
                // trailing blank narrows a prefix: "glClear " leaves out glClearColor.
                out.push_back(s);
                break;
            }
    return out;
}

// Compares the whole text, arguments included, so a bare name finds only calls logged without
// arguments. A start beyond the end gives -1.
int GLRecorder::Find(const std::string& call, size_t from) const
{
    for (size_t i = from; i < log.size(); ++i)
        if (log[i] == call)
            return int(i);
    return -1;
}

int GLRecorder::Count(const std::string& call) const
{
    int n = 0;
    for (const std::string& s : log)
        n += s == call;
    return n;
}
