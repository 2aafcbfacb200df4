// The software rasteriser's fixed scene drawn by Mesa's llvmpipe through OpenGL 1.1 (off
// screen: a surfaceless EGL context and a framebuffer object), for the ratio of frames per
// second. The few GL and EGL entry points are declared here and taken at run time.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using EGLDisplay = void*;
using EGLContext = void*;
using EGLConfig = void*;
using EGLint = int32_t;
using GLenum = uint32_t;
using GLuint = uint32_t;

// These values are the ones the EGL and OpenGL headers give the same constants, repeated because
// neither header is included.
constexpr EGLint kEglPlatformSurfacelessMesa = 0x31DD, kEglNone = 0x3038, kEglRenderableType = 0x3040,
                 kEglOpenGlBit = 0x0008, kEglSurfaceType = 0x3033, kEglDepthSize = 0x3025;
constexpr uint32_t kEglOpenGlApi = 0x30A2;
// kTriangles is the primitive type passed to glBegin here, not the triangle count that
// FixedScene.h gives the same name.
constexpr GLenum kColorBufferBit = 0x4000, kDepthBufferBit = 0x0100, kDepthTest = 0x0B71, kLequal = 0x0203,
                 kTriangles = 0x0004, kTexture2D = 0x0DE1, kRgba = 0x1908, kBgra = 0x80E1, kUnsignedByte = 0x1401,
                 kMinFilter = 0x2801, kMagFilter = 0x2800, kNearest = 0x2600, kFramebuffer = 0x8D40,
                 kRenderbuffer = 0x8D41, kColorAttachment0 = 0x8CE0, kDepthAttachment = 0x8D00,
                 kDepthComponent24 = 0x81A6, kRgba8 = 0x8058, kModulate = 0x2100, kTextureEnv = 0x2300,
                 kTextureEnvMode = 0x2200, kPerspectiveHint = 0x0C50, kNicest = 0x1102;

// Entry points that MakeContext fills in; they may be called only after it has returned true. They
// come by two routes: dlsym on the EGL and OpenGL libraries up to finish, and getProc for the
// framebuffer and renderbuffer calls.
struct Gl {
    EGLDisplay (*getPlatformDisplay)(uint32_t, void*, const intptr_t*);
    uint32_t (*initialize)(EGLDisplay, EGLint*, EGLint*);
    uint32_t (*chooseConfig)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*);
    uint32_t (*bindApi)(uint32_t);
    EGLContext (*createContext)(EGLDisplay, EGLConfig, EGLContext, const EGLint*);
    uint32_t (*makeCurrent)(EGLDisplay, void*, void*, EGLContext);
    void* (*getProc)(const char*);
    void (*viewport)(int, int, int, int);
    void (*clear)(GLenum);
    void (*enable)(GLenum);
    void (*depthFunc)(GLenum);
    void (*begin)(GLenum);
    void (*end)();
    void (*vertex4f)(float, float, float, float);
    void (*color4ub)(uint8_t, uint8_t, uint8_t, uint8_t);
    void (*texCoord2f)(float, float);
    void (*genTextures)(int, GLuint*);
    void (*bindTexture)(GLenum, GLuint);
    void (*texImage2D)(GLenum, int, int, int, int, int, GLenum, GLenum, const void*);
    void (*texParameteri)(GLenum, GLenum, int);
    void (*texEnvi)(GLenum, GLenum, int);
    void (*hint)(GLenum, GLenum);
    void (*finish)();
    void (*genFramebuffers)(int, GLuint*);
    void (*bindFramebuffer)(GLenum, GLuint);
    void (*genRenderbuffers)(int, GLuint*);
    void (*bindRenderbuffer)(GLenum, GLuint);
    void (*renderbufferStorage)(GLenum, GLenum, int, int);
    void (*framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
};

// Stores null in f and returns false when the library lacks the symbol, so a chain of calls joined
// by && stops at the first missing name and leaves the later pointers as they were.
template <class F>
bool Take(void* lib, const char* name, F& f)
{
    f = reinterpret_cast<F>(dlsym(lib, name));
    return f != nullptr;
}

// Works like Take but asks eglGetProcAddress, so gl.getProc must already have been filled by Take.
template <class F>
bool TakeProc(const Gl& gl, const char* name, F& f)
{
    f = reinterpret_cast<F>(gl.getProc(name));
    return f != nullptr;
}

// A current context drawing into a 640 x 480 framebuffer with a depth buffer; false when Mesa
// cannot give one.
bool MakeContext(Gl& gl)
{
    // The library handles are not closed on any path, because the pointers kept in gl need the
    // libraries to stay loaded.
    void* egl = dlopen("libEGL.so.1", RTLD_NOW);
    void* ogl = dlopen("libOpenGL.so.0", RTLD_NOW);
    if (!egl || !ogl)
        return false;
    bool ok = Take(egl, "eglGetPlatformDisplay", gl.getPlatformDisplay) && Take(egl, "eglInitialize", gl.initialize) &&
              Take(egl, "eglChooseConfig", gl.chooseConfig) && Take(egl, "eglBindAPI", gl.bindApi) &&
              Take(egl, "eglCreateContext", gl.createContext) && Take(egl, "eglMakeCurrent", gl.makeCurrent) &&
              Take(egl, "eglGetProcAddress", gl.getProc) && Take(ogl, "glViewport", gl.viewport) &&
              Take(ogl, "glClear", gl.clear) && Take(ogl, "glEnable", gl.enable) &&
              Take(ogl, "glDepthFunc", gl.depthFunc) && Take(ogl, "glBegin", gl.begin) && Take(ogl, "glEnd", gl.end) &&
              Take(ogl, "glVertex4f", gl.vertex4f) && Take(ogl, "glColor4ub", gl.color4ub) &&
              Take(ogl, "glTexCoord2f", gl.texCoord2f) && Take(ogl, "glGenTextures", gl.genTextures) &&
              Take(ogl, "glBindTexture", gl.bindTexture) && Take(ogl, "glTexImage2D", gl.texImage2D) &&
              Take(ogl, "glTexParameteri", gl.texParameteri) && Take(ogl, "glTexEnvi", gl.texEnvi) &&
              Take(ogl, "glHint", gl.hint) && Take(ogl, "glFinish", gl.finish);
    if (!ok)
        return false;
    // The surfaceless platform has no native display to connect to, hence the null second
    // argument.
    EGLDisplay display = gl.getPlatformDisplay(kEglPlatformSurfacelessMesa, nullptr, nullptr);
    EGLint major = 0, minor = 0, count = 0;
    if (!display || !gl.initialize(display, &major, &minor))
        return false;
    // The surface type defaults to windows, so the explicit mask of 0 is needed to accept
    // configurations without any surface. No depth bits are asked for because the depth buffer is
    // a renderbuffer made below.
    const EGLint attributes[] = {kEglRenderableType, kEglOpenGlBit, kEglSurfaceType, 0, kEglDepthSize, 0, kEglNone};
    EGLConfig config = nullptr;
    // eglChooseConfig can succeed with no match, so the count is checked too. The API must be
    // bound before the context is created, since EGL otherwise creates an OpenGL ES context, which
    // has no glBegin.
    if (!gl.chooseConfig(display, attributes, &config, 1, &count) || count < 1 || !gl.bindApi(kEglOpenGlApi))
        return false;
    EGLContext context = gl.createContext(display, config, nullptr, nullptr);
    // The context is made current without a draw or read surface, so there is nothing to draw into
    // until the framebuffer object below is bound.
    if (!context || !gl.makeCurrent(display, nullptr, nullptr, context))
        return false;
    if (!(TakeProc(gl, "glGenFramebuffers", gl.genFramebuffers) && TakeProc(gl, "glBindFramebuffer", gl.bindFramebuffer) &&
          TakeProc(gl, "glGenRenderbuffers", gl.genRenderbuffers) &&
          TakeProc(gl, "glBindRenderbuffer", gl.bindRenderbuffer) &&
          TakeProc(gl, "glRenderbufferStorage", gl.renderbufferStorage) &&
          TakeProc(gl, "glFramebufferRenderbuffer", gl.framebufferRenderbuffer)))
        return false;
    // The framebuffer and its two renderbuffers stay bound and are not deleted; they live as long
    // as the context.
    GLuint fb = 0, rb[2] = {0, 0};
    gl.genFramebuffers(1, &fb);
    gl.bindFramebuffer(kFramebuffer, fb);
    gl.genRenderbuffers(2, rb);
    gl.bindRenderbuffer(kRenderbuffer, rb[0]);
    // The colour and depth storage must have the same size as each other's viewport below, and the
    // constants 320 and 240 in Run are half of that size.
    gl.renderbufferStorage(kRenderbuffer, kRgba8, 640, 480);
    gl.framebufferRenderbuffer(kFramebuffer, kColorAttachment0, kRenderbuffer, rb[0]);
    gl.bindRenderbuffer(kRenderbuffer, rb[1]);
    gl.renderbufferStorage(kRenderbuffer, kDepthComponent24, 640, 480);
    gl.framebufferRenderbuffer(kFramebuffer, kDepthAttachment, kRenderbuffer, rb[1]);
    gl.viewport(0, 0, 640, 480);
    gl.enable(kDepthTest);
    // The clear leaves depth at its default of 1, the farthest value, so a pixel's first fragment
    // passes and later ones must be as near or nearer.
    gl.depthFunc(kLequal);
    gl.hint(kPerspectiveHint, kNicest);
    return true;
}

// One corner in screen pixels. Here w holds the reciprocal of the depth, not the clip coordinate,
// and u and v are fractions of the texture's size. The fourth colour byte is drawn from the
// generator but not sent to OpenGL.
struct Vertex {
    float x, y, w, u, v;
    uint8_t c[4];
};

// The same triangles as the software benchmark: right triangles with legs of 19 pixels.
std::vector<Vertex> SceneTriangles()
{
    // The seed and the order of the draws must match SoftwareScene at 32 bits, which takes 256 x
    // 256 x 4 = 262,144 texel bytes from the generator before the triangles. Drawing and dropping
    // as many here brings the generator to the same state.
    std::mt19937 rng(7);
    std::vector<uint8_t> skip(size_t(256 * 256 * 4));
    for (uint8_t& b : skip)
        b = uint8_t(rng());
    // The limits are 640 - 20 and 480 - 20, so a corner 19 pixels further on is still inside the
    // frame.
    std::uniform_real_distribution<float> x(0, 620), y(0, 460), w(0.002f, 0.05f), uv(0, 200);
    std::uniform_int_distribution<int> c(0, 255);
    std::vector<Vertex> out;
    const float corners[3][2] = {{0, 0}, {19, 0}, {0, 19}};
    for (int i = 0; i < 2000; ++i) {
        const float x0 = x(rng), y0 = y(rng), rhw = w(rng), u0 = uv(rng), v0 = uv(rng);
        for (const auto& k : corners) {
            // Texture coordinates advance 2.5 texels per pixel: a start of 200 reaches 200 + 19 *
            // 2.5 = 247.5 texels, or about 0.967 after the division by 256, so no triangle wraps
            // around the texture.
            Vertex v{x0 + k[0], y0 + k[1], rhw, (u0 + k[0] * 2.5f) / 256, (v0 + k[1] * 2.5f) / 256, {}};
            // All four bytes are drawn, though the last goes unused, to keep the generator in step
            // with the software scene.
            for (uint8_t& ch : v.c)
                ch = uint8_t(c(rng));
            out.push_back(v);
        }
    }
    return out;
}

// Google Benchmark may call this several times per benchmark while it settles the iteration count,
// so the context and texture are static and set up once. A failed setup is remembered and not
// tried again.
void Run(benchmark::State& state, bool textured)
{
    static Gl gl{};
    static const bool ready = MakeContext(gl);
    if (!ready) {
        state.SkipWithError("no off-screen OpenGL context from Mesa");
        return;
    }
    static GLuint texture = 0;
    if (!texture) {
        // Starting again from seed 7 gives the very bytes that SceneTriangles skips, which are the
        // software scene's 32-bit texels.
        std::mt19937 rng(7);
        std::vector<uint8_t> texels(size_t(256 * 256 * 4));
        for (uint8_t& b : texels)
            b = uint8_t(rng());
        gl.genTextures(1, &texture);
        gl.bindTexture(kTexture2D, texture);
        gl.texImage2D(kTexture2D, 0, int(kRgba), 256, 256, 0, kBgra, kUnsignedByte, texels.data());
        // The default minification filter reads mipmaps, and only level 0 is loaded; without this
        // line the texture would be incomplete and not applied.
        gl.texParameteri(kTexture2D, kMinFilter, int(kNearest));
        gl.texParameteri(kTexture2D, kMagFilter, int(kNearest));
        // Each texel is multiplied by the interpolated vertex colour, which combines texture and
        // Gouraud shading.
        gl.texEnvi(kTextureEnv, kTextureEnvMode, int(kModulate));
    }
    if (textured)
        gl.enable(kTexture2D);
    // Built before the loop so that generating the scene is not timed.
    const std::vector<Vertex> triangles = SceneTriangles();
    for (auto _ : state) {
        gl.clear(kColorBufferBit | kDepthBufferBit);
        gl.begin(kTriangles);
        for (const Vertex& v : triangles) {
            // Clip coordinates of the screen point at depth 1 / rhw.
            const float w = 1.0f / v.w;
            gl.color4ub(v.c[0], v.c[1], v.c[2], 255);
            gl.texCoord2f(v.u, v.v);
            // Multiplying by w is undone by the perspective divide but makes the interpolation
            // perspective-correct. For x = 320, y = 240 and a reciprocal of 0.01, w is 100 and the
            // clip point is (0, 0, 98, 100); it lands at the centre with z = 0.98, a window depth
            // of 0.99. Window depth is thus 1 minus the reciprocal, smaller when nearer, and y is
            // flipped because screen rows count downwards.
            gl.vertex4f((v.x / 320.0f - 1.0f) * w, (1.0f - v.y / 240.0f) * w, (1.0f - 2.0f * v.w) * w, w);
        }
        gl.end();
        // Waits until the frame is rasterised; otherwise the loop would time little more than
        // queuing the commands.
        gl.finish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LlvmpipeGouraudTextured32(benchmark::State& s) { Run(s, true); }
void BM_LlvmpipeGouraud32(benchmark::State& s) { Run(s, false); }
// Real time is used because llvmpipe rasterises on worker threads, whose work the main thread's
// CPU time leaves out.
BENCHMARK(BM_LlvmpipeGouraudTextured32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LlvmpipeGouraud32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
