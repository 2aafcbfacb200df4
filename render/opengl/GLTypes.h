// The OpenGL 1.1 values the renderer uses: the scalar types of its interface, the calling
// convention of its entry points and the enumerants, by their published numbers.
#pragma once

#include <cstdint>

#ifdef _WIN32
// Gives the renderer fixed-width OpenGL types and constants without a system OpenGL header. The
// calling convention matters on 32-bit Windows, where the callee clears the stack: a function
// pointer declared without it would corrupt the stack.
#define GL_ENTRY __stdcall
#else
#define GL_ENTRY
#endif

using GLenum = uint32_t;
using GLbitfield = uint32_t;
using GLuint = uint32_t;
using GLint = int32_t;
using GLsizei = int32_t;
using GLubyte = uint8_t;
using GLfloat = float;
using GLclampf = float;
using GLdouble = double;
using GLclampd = double;

// The enum is unscoped with a 32-bit unsigned base, so its names pass directly as GLenum
// arguments. Equal numbers are no conflict: GL_LINES and GL_ONE are both 1, and the parameter
// decides the meaning.
enum : GLenum {
    GL_LINES = 0x0001,
    GL_TRIANGLES = 0x0004,
    GL_POLYGON = 0x0009,
    GL_NEVER = 0x0200,
    GL_LESS = 0x0201,
    GL_NOTEQUAL = 0x0205,
    GL_ALWAYS = 0x0207,
    GL_ONE = 1,
    GL_SRC_ALPHA = 0x0302,
    GL_ONE_MINUS_SRC_ALPHA = 0x0303,
    GL_FRONT_AND_BACK = 0x0408,
    GL_CULL_FACE = 0x0B44,
    GL_FOG = 0x0B60,
    GL_FOG_DENSITY = 0x0B62,
    GL_FOG_START = 0x0B63,
    GL_FOG_END = 0x0B64,
    GL_FOG_MODE = 0x0B65,
    GL_FOG_COLOR = 0x0B66,
    GL_DEPTH_TEST = 0x0B71,
    GL_ALPHA_TEST = 0x0BC0,
    GL_BLEND = 0x0BE2,
    GL_PERSPECTIVE_CORRECTION_HINT = 0x0C50,
    GL_POINT_SMOOTH_HINT = 0x0C51,
    GL_TEXTURE_2D = 0x0DE1,
    GL_NICEST = 0x1102,
    GL_UNSIGNED_BYTE = 0x1401,
    GL_MODELVIEW = 0x1700,
    GL_PROJECTION = 0x1701,
    GL_RGB = 0x1907,
    GL_RGBA = 0x1908,
    GL_LINE = 0x1B01,
    GL_FILL = 0x1B02,
    GL_FLAT = 0x1D00,
    GL_SMOOTH = 0x1D01,
    GL_MODULATE = 0x2100,
    GL_TEXTURE_ENV_MODE = 0x2200,
    GL_TEXTURE_ENV = 0x2300,
    GL_NEAREST = 0x2600,
    GL_LINEAR = 0x2601,
    GL_NEAREST_MIPMAP_LINEAR = 0x2702,
    GL_LINEAR_MIPMAP_LINEAR = 0x2703,
    GL_TEXTURE_MAG_FILTER = 0x2800,
    GL_TEXTURE_MIN_FILTER = 0x2801,
    GL_TEXTURE_WRAP_S = 0x2802,
    GL_TEXTURE_WRAP_T = 0x2803,
    GL_REPEAT = 0x2901,
    // The two buffer bits are masks to be combined: depth and colour together give 0x4100, which
    // converts to GLbitfield without a cast.
    GL_DEPTH_BUFFER_BIT = 0x0100,
    GL_COLOR_BUFFER_BIT = 0x4000,
};
