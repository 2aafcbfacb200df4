// The run-time loader of OpenGL and GLU: both libraries are loaded by name when the OpenGL
// driver is made, every entry point of their name tables is bound, users are counted and the
// libraries go when the last user does. The renderer calls OpenGL, WGL and GLU only through
// the entry points bound here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/opengl/GLTypes.h"

// How libraries are opened: LoadLibraryA, FreeLibrary and GetProcAddress on Windows; tests
// install fakes.
struct GLLibraryPlatform {
    void* (*load)(const char* name);  // null when the library cannot be loaded
    void (*release)(void* library);
    void* (*lookup)(void* library, const char* name);  // null when the name is not exported
};

// Installs the platform (null: none, so nothing can be loaded). The table must outlive its use.
void SetGLLibraryPlatform(const GLLibraryPlatform* platform);

inline constexpr size_t kOpenGLEntryCount = 341;
inline constexpr size_t kGLUEntryCount = 1;
// The OpenGL 1.1 functions in ascending byte order, then five WGL functions; null-closed.
extern const char* const OpenGLEntryTable[kOpenGLEntryCount + 1];
extern const char* const GLUEntryTable[kGLUEntryCount + 1];

// The entry points the player calls, typed; bound from the name tables by LoadOpenGL.
struct OpenGLEntries {
    void(GL_ENTRY* glAlphaFunc)(GLenum, GLclampf);
    void(GL_ENTRY* glBegin)(GLenum);
    void(GL_ENTRY* glBindTexture)(GLenum, GLuint);
    void(GL_ENTRY* glBlendFunc)(GLenum, GLenum);
    void(GL_ENTRY* glCallLists)(GLsizei, GLenum, const void*);
    void(GL_ENTRY* glClear)(GLbitfield);
    void(GL_ENTRY* glClearColor)(GLclampf, GLclampf, GLclampf, GLclampf);
    void(GL_ENTRY* glClearDepth)(GLclampd);
    void(GL_ENTRY* glColor4ub)(GLubyte, GLubyte, GLubyte, GLubyte);
    void(GL_ENTRY* glDeleteLists)(GLuint, GLsizei);
    void(GL_ENTRY* glDeleteTextures)(GLsizei, const GLuint*);
    void(GL_ENTRY* glDepthFunc)(GLenum);
    void(GL_ENTRY* glDepthRange)(GLclampd, GLclampd);
    void(GL_ENTRY* glDisable)(GLenum);
    void(GL_ENTRY* glEnable)(GLenum);
    void(GL_ENTRY* glEnd)();
    void(GL_ENTRY* glFinish)();
    void(GL_ENTRY* glFlush)();
    void(GL_ENTRY* glFogf)(GLenum, GLfloat);
    void(GL_ENTRY* glFogfv)(GLenum, const GLfloat*);
    void(GL_ENTRY* glFogi)(GLenum, GLint);
    void(GL_ENTRY* glGenTextures)(GLsizei, GLuint*);
    void(GL_ENTRY* glHint)(GLenum, GLenum);
    void(GL_ENTRY* glListBase)(GLuint);
    void(GL_ENTRY* glLoadIdentity)();
    void(GL_ENTRY* glMatrixMode)(GLenum);
    void(GL_ENTRY* glOrtho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
    void(GL_ENTRY* glPolygonMode)(GLenum, GLenum);
    void(GL_ENTRY* glRasterPos2f)(GLfloat, GLfloat);
    void(GL_ENTRY* glShadeModel)(GLenum);
    void(GL_ENTRY* glTexCoord4f)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(GL_ENTRY* glTexEnvi)(GLenum, GLenum, GLint);
    void(GL_ENTRY* glTexParameteri)(GLenum, GLenum, GLint);
    void(GL_ENTRY* glVertex4f)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(GL_ENTRY* glViewport)(GLint, GLint, GLsizei, GLsizei);
    void*(GL_ENTRY* wglCreateContext)(void* dc);
    int(GL_ENTRY* wglDeleteContext)(void* context);
    int(GL_ENTRY* wglMakeCurrent)(void* dc, void* context);
    int(GL_ENTRY* wglUseFontBitmapsA)(void* dc, uint32_t first, uint32_t count, uint32_t listBase);
    int(GL_ENTRY* gluBuild2DMipmaps)(GLenum, GLint, GLint, GLint, GLenum, GLenum, const void*);
};

// Valid only while OpenGL is loaded.
extern OpenGLEntries gl;

// 1 when both libraries can be loaded (or OpenGL is loaded already); no entry point is looked up.
int IsOpenGLAvailable();
// 1 when loaded and bound (the caller holds one use), 0 when a library or a name is missing.
int LoadOpenGL();
// Gives back one use; the last frees both libraries. More calls than uses do nothing.
void UnloadOpenGL();
int LoadGLU();
void UnloadGLU();
// The loader's users (0 when unloaded).
int32_t OpenGLUserCount();
