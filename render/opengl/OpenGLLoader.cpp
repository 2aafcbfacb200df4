/*
 * Loads the OpenGL and GLU libraries at run time through a platform object and fills gl, the set
 * of typed pointers that the renderer calls through. SetGLLibraryPlatform must come first.
 * LoadOpenGL looks up each name of the two tables, then copies the entries that have a typed field
 * into gl. Loads are counted: each successful LoadOpenGL needs one UnloadOpenGL, and the last of
 * these releases both libraries. A load that fails leaves the count as it was.
 */
#include "render/opengl/OpenGLLoader.h"

#include <cstring>
#include <iterator>

namespace {

// Not owned. Handles are released through the object set at that moment, so it must stay valid and
// must not be exchanged while the libraries are loaded.
const GLLibraryPlatform* g_platform = nullptr;
// Set to null again when a load fails, so LoadOpenGL and IsOpenGLAvailable can take any other
// value as the sign of a finished load.
void* g_openGL = nullptr;
void* g_glu = nullptr;
int32_t g_users = 0;

// One variable per name of the tables, in their order.
void* g_openGLEntries[kOpenGLEntryCount] = {};
void* g_gluEntries[kGLUEntryCount] = {};

// Where the typed entry points are taken from.
struct TypedEntry {
    const char* name;
    size_t offset;  // in OpenGLEntries
};
// One word serves as both the name to look up and the field to fill, so the two cannot drift
// apart.
#define ENTRY(name) {#name, offsetof(OpenGLEntries, name)}
const TypedEntry kTypedEntries[] = {
    ENTRY(glAlphaFunc),     ENTRY(glBegin),        ENTRY(glBindTexture),     ENTRY(glBlendFunc),
    ENTRY(glCallLists),     ENTRY(glClear),        ENTRY(glClearColor),      ENTRY(glClearDepth),
    ENTRY(glColor4ub),      ENTRY(glDeleteLists),  ENTRY(glDeleteTextures),  ENTRY(glDepthFunc),
    ENTRY(glDepthRange),    ENTRY(glDisable),      ENTRY(glEnable),          ENTRY(glEnd),
    ENTRY(glFinish),        ENTRY(glFlush),        ENTRY(glFogf),            ENTRY(glFogfv),
    ENTRY(glFogi),          ENTRY(glGenTextures),  ENTRY(glHint),            ENTRY(glListBase),
    ENTRY(glLoadIdentity),  ENTRY(glMatrixMode),   ENTRY(glOrtho),           ENTRY(glPolygonMode),
    ENTRY(glRasterPos2f),   ENTRY(glShadeModel),   ENTRY(glTexCoord4f),      ENTRY(glTexEnvi),
    ENTRY(glTexParameteri), ENTRY(glVertex4f),     ENTRY(glViewport),        ENTRY(wglCreateContext),
    ENTRY(wglDeleteContext), ENTRY(wglMakeCurrent), ENTRY(wglUseFontBitmapsA),
};
#undef ENTRY
// The table's 39 pointers plus one must fill OpenGLEntries exactly, which makes 40. A field added
// to the struct without a line in the table stops the build here instead of staying null at run
// time.
static_assert(std::size(kTypedEntries) * sizeof(void*) + sizeof(void*) == sizeof(OpenGLEntries),
              "every typed entry but gluBuild2DMipmaps comes from the OpenGL table");

// A name's position in OpenGLEntryTable is also its position in g_openGLEntries. A name missing
// from the table gives null, which FillTyped would store without notice, so a new typed entry
// needs its name in that table as well.
void* EntryOf(const char* name)
{
    for (size_t i = 0; i < kOpenGLEntryCount; ++i)
        if (std::strcmp(OpenGLEntryTable[i], name) == 0)
            return g_openGLEntries[i];
    return nullptr;
}

// Looks every name up; false at the first that the library lacks.
bool Bind(void* library, const char* const* names, void** entries)
{
    // The closing null ends the loop; a table without it would be read past its end.
    for (size_t i = 0; names[i]; ++i) {
        entries[i] = g_platform->lookup(library, names[i]);
        // The entries found so far stay in the array, but the callers then release the library, so
        // they must not be used.
        if (!entries[i])
            return false;
    }
    return true;
}

template <class F>
void Store(F*& destination, void* entry)
{
    static_assert(sizeof(F*) == sizeof(void*), "entry points are plain pointers");
    // Copying the bytes avoids a cast from an object pointer to a function pointer, which C++
    // supports only conditionally.
    std::memcpy(&destination, &entry, sizeof entry);
}

// Runs only after both Bind calls have succeeded, since it copies the entries without testing them
// for null.
void FillTyped()
{
    auto* base = reinterpret_cast<unsigned char*>(&gl);
    for (const TypedEntry& e : kTypedEntries) {
        void* entry = EntryOf(e.name);
        std::memcpy(base + e.offset, &entry, sizeof entry);
    }
    // gluBuild2DMipmaps is the only name in GLUEntryTable, hence index 0.
    Store(gl.gluBuild2DMipmaps, g_gluEntries[0]);
}

}  // namespace

// Each name must be found in the OpenGL library or LoadOpenGL fails, even a name for which gl has
// no field. The wgl functions are looked up in that same library.
const char* const OpenGLEntryTable[kOpenGLEntryCount + 1] = {
    "glAccum", "glAlphaFunc", "glAreTexturesResident", "glArrayElement", "glBegin", "glBindTexture", "glBitmap",
    "glBlendFunc", "glCallList", "glCallLists", "glClear", "glClearAccum", "glClearColor", "glClearDepth",
    "glClearIndex", "glClearStencil", "glClipPlane", "glColor3b", "glColor3bv", "glColor3d", "glColor3dv",
    "glColor3f", "glColor3fv", "glColor3i", "glColor3iv", "glColor3s", "glColor3sv", "glColor3ub", "glColor3ubv",
    "glColor3ui", "glColor3uiv", "glColor3us", "glColor3usv", "glColor4b", "glColor4bv", "glColor4d",
    "glColor4dv", "glColor4f", "glColor4fv", "glColor4i", "glColor4iv", "glColor4s", "glColor4sv", "glColor4ub",
    "glColor4ubv", "glColor4ui", "glColor4uiv", "glColor4us", "glColor4usv", "glColorMask", "glColorMaterial",
    "glColorPointer", "glCopyPixels", "glCopyTexImage1D", "glCopyTexImage2D", "glCopyTexSubImage1D",
    "glCopyTexSubImage2D", "glCullFace", "glDeleteLists", "glDeleteTextures", "glDepthFunc", "glDepthMask",
    "glDepthRange", "glDisable", "glDisableClientState", "glDrawArrays", "glDrawBuffer", "glDrawElements",
    "glDrawPixels", "glEdgeFlag", "glEdgeFlagPointer", "glEdgeFlagv", "glEnable", "glEnableClientState", "glEnd",
    "glEndList", "glEvalCoord1d", "glEvalCoord1dv", "glEvalCoord1f", "glEvalCoord1fv", "glEvalCoord2d",
    "glEvalCoord2dv", "glEvalCoord2f", "glEvalCoord2fv", "glEvalMesh1", "glEvalMesh2", "glEvalPoint1",
    "glEvalPoint2", "glFeedbackBuffer", "glFinish", "glFlush", "glFogf", "glFogfv", "glFogi", "glFogiv",
    "glFrontFace", "glFrustum", "glGenLists", "glGenTextures", "glGetBooleanv", "glGetClipPlane", "glGetDoublev",
    "glGetError", "glGetFloatv", "glGetIntegerv", "glGetLightfv", "glGetLightiv", "glGetMapdv", "glGetMapfv",
    "glGetMapiv", "glGetMaterialfv", "glGetMaterialiv", "glGetPixelMapfv", "glGetPixelMapuiv",
    "glGetPixelMapusv", "glGetPointerv", "glGetPolygonStipple", "glGetString", "glGetTexEnvfv", "glGetTexEnviv",
    "glGetTexGendv", "glGetTexGenfv", "glGetTexGeniv", "glGetTexImage", "glGetTexLevelParameterfv",
    "glGetTexLevelParameteriv", "glGetTexParameterfv", "glGetTexParameteriv", "glHint", "glIndexMask",
    "glIndexPointer", "glIndexd", "glIndexdv", "glIndexf", "glIndexfv", "glIndexi", "glIndexiv", "glIndexs",
    "glIndexsv", "glIndexub", "glIndexubv", "glInitNames", "glInterleavedArrays", "glIsEnabled", "glIsList",
    "glIsTexture", "glLightModelf", "glLightModelfv", "glLightModeli", "glLightModeliv", "glLightf", "glLightfv",
    "glLighti", "glLightiv", "glLineStipple", "glLineWidth", "glListBase", "glLoadIdentity", "glLoadMatrixd",
    "glLoadMatrixf", "glLoadName", "glLogicOp", "glMap1d", "glMap1f", "glMap2d", "glMap2f", "glMapGrid1d",
    "glMapGrid1f", "glMapGrid2d", "glMapGrid2f", "glMaterialf", "glMaterialfv", "glMateriali", "glMaterialiv",
    "glMatrixMode", "glMultMatrixd", "glMultMatrixf", "glNewList", "glNormal3b", "glNormal3bv", "glNormal3d",
    "glNormal3dv", "glNormal3f", "glNormal3fv", "glNormal3i", "glNormal3iv", "glNormal3s", "glNormal3sv",
    "glNormalPointer", "glOrtho", "glPassThrough", "glPixelMapfv", "glPixelMapuiv", "glPixelMapusv",
    "glPixelStoref", "glPixelStorei", "glPixelTransferf", "glPixelTransferi", "glPixelZoom", "glPointSize",
    "glPolygonMode", "glPolygonOffset", "glPolygonStipple", "glPopAttrib", "glPopClientAttrib", "glPopMatrix",
    "glPopName", "glPrioritizeTextures", "glPushAttrib", "glPushClientAttrib", "glPushMatrix", "glPushName",
    "glRasterPos2d", "glRasterPos2dv", "glRasterPos2f", "glRasterPos2fv", "glRasterPos2i", "glRasterPos2iv",
    "glRasterPos2s", "glRasterPos2sv", "glRasterPos3d", "glRasterPos3dv", "glRasterPos3f", "glRasterPos3fv",
    "glRasterPos3i", "glRasterPos3iv", "glRasterPos3s", "glRasterPos3sv", "glRasterPos4d", "glRasterPos4dv",
    "glRasterPos4f", "glRasterPos4fv", "glRasterPos4i", "glRasterPos4iv", "glRasterPos4s", "glRasterPos4sv",
    "glReadBuffer", "glReadPixels", "glRectd", "glRectdv", "glRectf", "glRectfv", "glRecti", "glRectiv",
    "glRects", "glRectsv", "glRenderMode", "glRotated", "glRotatef", "glScaled", "glScalef", "glScissor",
    "glSelectBuffer", "glShadeModel", "glStencilFunc", "glStencilMask", "glStencilOp", "glTexCoord1d",
    "glTexCoord1dv", "glTexCoord1f", "glTexCoord1fv", "glTexCoord1i", "glTexCoord1iv", "glTexCoord1s",
    "glTexCoord1sv", "glTexCoord2d", "glTexCoord2dv", "glTexCoord2f", "glTexCoord2fv", "glTexCoord2i",
    "glTexCoord2iv", "glTexCoord2s", "glTexCoord2sv", "glTexCoord3d", "glTexCoord3dv", "glTexCoord3f",
    "glTexCoord3fv", "glTexCoord3i", "glTexCoord3iv", "glTexCoord3s", "glTexCoord3sv", "glTexCoord4d",
    "glTexCoord4dv", "glTexCoord4f", "glTexCoord4fv", "glTexCoord4i", "glTexCoord4iv", "glTexCoord4s",
    "glTexCoord4sv", "glTexCoordPointer", "glTexEnvf", "glTexEnvfv", "glTexEnvi", "glTexEnviv", "glTexGend",
    "glTexGendv", "glTexGenf", "glTexGenfv", "glTexGeni", "glTexGeniv", "glTexImage1D", "glTexImage2D",
    "glTexParameterf", "glTexParameterfv", "glTexParameteri", "glTexParameteriv", "glTexSubImage1D",
    "glTexSubImage2D", "glTranslated", "glTranslatef", "glVertex2d", "glVertex2dv", "glVertex2f", "glVertex2fv",
    "glVertex2i", "glVertex2iv", "glVertex2s", "glVertex2sv", "glVertex3d", "glVertex3dv", "glVertex3f",
    "glVertex3fv", "glVertex3i", "glVertex3iv", "glVertex3s", "glVertex3sv", "glVertex4d", "glVertex4dv",
    "glVertex4f", "glVertex4fv", "glVertex4i", "glVertex4iv", "glVertex4s", "glVertex4sv", "glVertexPointer",
    "glViewport", "wglCreateContext", "wglDeleteContext", "wglMakeCurrent", "wglUseFontBitmapsA",
    "wglShareLists",
    nullptr,
};

const char* const GLUEntryTable[kGLUEntryCount + 1] = {"gluBuild2DMipmaps", nullptr};

// All null until the first successful LoadOpenGL. UnloadOpenGL does not clear it, so
// OpenGLUserCount, and not a test for null, tells whether the pointers may be called.
OpenGLEntries gl = {};

void SetGLLibraryPlatform(const GLLibraryPlatform* platform) { g_platform = platform; }

// Unless OpenGL is already loaded, each library is loaded and released again at once, leaving the
// user count alone. No names are looked up, so LoadOpenGL can still fail after a 1.
int IsOpenGLAvailable()
{
    if (g_openGL)
        return 1;
    if (!g_platform)
        return 0;
    for (const char* name : {"OpenGL32.dll", "GLU32.dll"}) {
        void* library = g_platform->load(name);
        if (!library)
            return 0;
        g_platform->release(library);
    }
    return 1;
}

int LoadOpenGL()
{
    if (g_openGL) {
        ++g_users;
        return 1;
    }
    if (!g_platform)
        return 0;
    g_openGL = g_platform->load("OpenGL32.dll");
    if (!g_openGL)
        return 0;
    // LoadGLU cleans up after its own failure, so in either case only the OpenGL handle is left to
    // release here.
    if (!Bind(g_openGL, OpenGLEntryTable, g_openGLEntries) || !LoadGLU()) {
        g_platform->release(g_openGL);
        g_openGL = nullptr;
        return 0;
    }
    FillTyped();
    ++g_users;
    return 1;
}

int LoadGLU()
{
    // g_platform is used without a test; LoadOpenGL has already checked it before calling.
    g_glu = g_platform->load("GLU32.dll");
    if (!g_glu)
        return 0;
    if (!Bind(g_glu, GLUEntryTable, g_gluEntries)) {
        g_platform->release(g_glu);
        g_glu = nullptr;
        return 0;
    }
    return 1;
}

void UnloadOpenGL()
{
    if (g_users <= 0)
        return;
    // After two loads the first unload takes the count from 2 to 1 and keeps the libraries; the
    // second reaches 0 and releases them. A call without a matching load returns above.
    if (--g_users == 0) {
        g_platform->release(g_openGL);
        UnloadGLU();
        g_openGL = nullptr;
    }
}

void UnloadGLU()
{
    // The test allows a call when GLU is not loaded, and clearing the handle afterwards keeps a
    // second call from releasing it twice.
    if (g_glu)
        g_platform->release(g_glu);
    g_glu = nullptr;
}

// A count of 0 means that no OpenGL function may be called. LTexture_OpenGL checks it before it
// creates or deletes texture objects.
int32_t OpenGLUserCount() { return g_users; }
