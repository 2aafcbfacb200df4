/*
 * Keeps a world's GL context, switches between window and full screen, and draws frames. Open
 * chooses a pixel format and creates the context if the world has none; SetMode gives up the old
 * resources, changes the display and initialises again. RenderFrame clears, opens a GL_TRIANGLES
 * primitive, lets the camera draw into it and presents. Between drawing operations a primitive
 * stays open, so a method that changes GL state ends it first and opens another. The Set...State
 * methods skip work when stateKind, boundTexture and currentColour match, so code that changes GL
 * state around them must call ResetStateCache.
 */
#include "render/opengl/LRenderAPI_OpenGL.h"

#include <cstring>
#include <mutex>

#include "engine3d/LBaseTexture.h"
#include "engine3d/RendererLock.h"
#include "engine3d/LAPICLBK.h"
#include "render/opengl/GLWindowPlatform.h"
#include "render/opengl/LTexture_OpenGL.h"
#include "render/opengl/OpenGLLoader.h"

namespace {

// Borrowed, not owned. While it is null, Open reports kRenderNoContext and RenderFrame draws
// nothing.
const GLWindowPlatform* g_window = nullptr;
// The context made current last on this process's drawing thread (null: none).
void* g_currentContext = nullptr;

constexpr uint32_t kPixelFormatFlags = 0x25;  // draw to window, OpenGL, double buffer
constexpr int32_t kFullScreenStyle = int32_t(0x86000000u);  // popup, clip siblings and children
constexpr uint32_t kShowNoZOrder = 0x44;
constexpr uint32_t kNoZOrder = 0x4;
// The font's 256 glyphs take lists 1000 to 1255, one per byte value; other display lists must stay
// out of that range.
constexpr GLuint kGlyphListBase = 1000;
constexpr float kByteToUnit = 1.0f / 255.0f;

// Context changes go through here so that g_currentContext stays in step; DeleteContext relies on
// it.
void MakeCurrent(void* dc, void* context)
{
    gl.wglMakeCurrent(dc, context);
    g_currentContext = context;
}

// The context goes with its glyph lists.
void DeleteContext(L3DWorld& world)
{
    gl.glDeleteLists(kGlyphListBase, 256);
    // Let go of the context before deleting it, so that g_currentContext does not go on naming a
    // deleted one.
    if (g_currentContext == world.glContext)
        MakeCurrent(nullptr, nullptr);
    gl.wglDeleteContext(world.glContext);
    world.glContext = nullptr;
}

}  // namespace

void SetGLWindowPlatform(const GLWindowPlatform* platform) { g_window = platform; }
const GLWindowPlatform* GetGLWindowPlatform() { return g_window; }

LRenderAPI_OpenGL* LRenderAPI_OpenGL::current = nullptr;

LRenderAPI_OpenGL::LRenderAPI_OpenGL(L3DWorld* w, LAPICLBK* d) : LRenderAPICLBK(w, d) { desktopDepthSwitch = 1; }

// The window handle is cleared after ReleaseContext, which needs it to give back the device
// context. Clearing current lets the polygon routines see that no renderer is left.
LRenderAPI_OpenGL::~LRenderAPI_OpenGL()
{
    ReleaseContext();
    if ((modeFlags & kRenderFullScreen) && g_window)
        g_window->changeDisplaySettings(nullptr);
    target = nullptr;
    if (current == this)
        current = nullptr;
}

void ReleaseWorldContext(L3DWorld& world)
{
    // GL functions are called only while someone still holds the loader; otherwise the handle is
    // simply forgotten.
    if (world.glContext && OpenGLUserCount() > 0)
        DeleteContext(world);
    world.glContext = nullptr;
}

void LRenderAPI_OpenGL::SetCulling()
{
    if (world && world->culling)
        gl.glEnable(GL_CULL_FACE);
    else
        gl.glDisable(GL_CULL_FACE);
}

void LRenderAPI_OpenGL::SetUpProjection(bool culling)
{
    gl.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    gl.glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    gl.glViewport(0, 0, GLsizei(width), GLsizei(height));
    gl.glClearDepth(1.0);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    // One unit is one pixel with y growing downwards: at width 640, x 320 falls in the centre.
    // Near 1 and far -1 leave the sign of z as it is, so smaller values are nearer.
    gl.glOrtho(0.0, double(width), double(height), 0.0, 1.0, -1.0);
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    if (culling)
        SetCulling();
    else
        gl.glDisable(GL_CULL_FACE);
    // No fragment gets a depth below 0.01, which the overlay relies on: a buffer cleared to 0
    // rejects everything under GL_LESS.
    gl.glDepthRange(double(0.01f), 1.0);
    if (modeFlags & kRenderZBuffer) {
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthFunc(GL_LESS);
    } else {
        // The drawing states switch the depth test on again by themselves, so it is GL_ALWAYS that
        // keeps depth from hiding anything without a z-buffer.
        gl.glDepthFunc(GL_ALWAYS);
        gl.glDisable(GL_DEPTH_TEST);
    }
}

void LRenderAPI_OpenGL::ReloadTextures()
{
    if (world && world->textures)
        world->textures->ReloadAll();
}

int LRenderAPI_OpenGL::Open()
{
    // Stays at failure until a context is ready. The pixel-format errors below are returned but
    // not stored, so RenderFrame refuses to draw in those cases too.
    openResult = kRenderNoContext;
    current = this;
    if (!g_window || OpenGLUserCount() <= 0)
        return openResult;
    if (!deviceContext)
        deviceContext = g_window->getDC(target);
    auto giveBackDC = [this] {
        g_window->releaseDC(target, deviceContext);
        deviceContext = nullptr;
    };
    uint8_t colourBits = depth;
    int format = g_window->choosePixelFormat(deviceContext, kPixelFormatFlags, colourBits, depth);
    // Second try with 32 colour bits when the display's own depth finds no format.
    if (format == 0) {
        colourBits = 32;
        format = g_window->choosePixelFormat(deviceContext, kPixelFormatFlags, colourBits, depth);
    }
    if (format == 0) {
        giveBackDC();
        return kRenderNoPixelFormat;
    }
    if (!g_window->setPixelFormat(deviceContext, format, kPixelFormatFlags, colourBits, depth)) {
        giveBackDC();
        return kRenderPixelFormatNotSet;
    }
    // Only the first renderer of a world creates the context; later ones find it there and share
    // it.
    if (world && !world->glContext) {
        world->glContext = gl.wglCreateContext(deviceContext);
        if (world->glContext) {
            // The glyph lists are created in the current context, so this comes before
            // wglUseFontBitmapsA.
            MakeCurrent(deviceContext, world->glContext);
            gl.wglUseFontBitmapsA(deviceContext, 0, 256, kGlyphListBase);
            gl.glListBase(kGlyphListBase);
        }
    }
    if (world && world->glContext) {
        SetUpProjection(false);
        openResult = kRenderOk;
    }
    // RenderFrame fetches a device context for each frame, so this one need not be kept.
    giveBackDC();
    SetTextureFormat(depth);
    if (!(modeFlags & kRenderMemory))
        ReloadTextures();
    return openResult;
}

void LRenderAPI_OpenGL::ReleaseContext()
{
    if (world) {
        // Texture data goes first, while the context that holds it still exists.
        if (world->textures)
            world->textures->ReleaseRendererData();
        // The context is deleted with its last user: a count of 2 drops to 1 and keeps it, 1 drops
        // to 0 and deletes it.
        world->glContextUsers -= 1;
        if (world->glContextUsers == 0 && world->glContext)
            DeleteContext(*world);
    }
    // The handle is forgotten only if the window really took it back.
    if (deviceContext && g_window && g_window->releaseDC(target, deviceContext))
        deviceContext = nullptr;
}

int LRenderAPI_OpenGL::SetMode(uint32_t flags, int32_t w, int32_t h, int32_t d)
{
    if (modeFlags & kRenderMemory)
        return kRenderMemoryOnly;
    // Offsets the decrement in ReleaseContext, so the world's context survives the mode change: 1
    // rises to 2 and falls back to 1.
    if (world)
        world->glContextUsers += 1;
    ReleaseContext();
    if (d == kKeepMode)
        d = depth;
    if (flags != uint32_t(kKeepMode) && g_window) {
        auto restoreWindow = [this] {
            // -1 means that no window style has been saved, so there is nothing to restore.
            if (savedStyle == -1)
                return;
            g_window->setWindowStyle(target, savedStyle);
            // The rectangle holds edges while setWindowPos takes a size: left 100 and right 740
            // make a width of 640.
            g_window->setWindowPos(target, savedRect[0], savedRect[1], savedRect[2] - savedRect[0],
                                   savedRect[3] - savedRect[1], kNoZOrder);
        };
        const bool wasFull = modeFlags & kRenderFullScreen, wasWindowed = modeFlags & kRenderWindowed;
        if (wasFull && (flags & kRenderWindowed)) {
            g_window->changeDisplaySettings(nullptr);
            restoreWindow();
        } else if ((wasWindowed || wasFull) && (flags & kRenderFullScreen)) {
            const uint32_t size[2] = {width, height};
            LDeviceInfo* device = displayDriver ? displayDriver->defaultDevice : nullptr;
            LDisplayModeInfo* mode =
                driver ? driver->FindClosestMode(size, displayDriver, device, 0, uint8_t(d)) : nullptr;
            // A device without modes has nothing to switch to.
            if (!mode)
                return kRenderNoFurtherMode;
            displayMode = mode;
            width = mode->width;
            height = mode->height;
            // From one full-screen mode to another the saved rectangle must stay that of the
            // window.
            if (wasWindowed) {
                GLWindowRect r{};
                g_window->getWindowRect(target, &r);
                savedRect[0] = r.left;
                savedRect[1] = r.top;
                savedRect[2] = r.right;
                savedRect[3] = r.bottom;
            }
            const uint32_t wanted[3] = {mode->width, mode->height, uint32_t(uint8_t(mode->depth))};
            // Any result but 0 counts as failure: the desktop mode is put back, and a window that
            // was full screen returns to its saved place.
            if (g_window->changeDisplaySettings(wanted) != 0) {
                g_window->changeDisplaySettings(nullptr);
                if (!wasWindowed)
                    restoreWindow();
                return kRenderNoFurtherMode;
            }
            // The style is saved only after the display change has worked, and only from windowed
            // mode, so savedStyle does not pick up the full-screen style.
            if (wasWindowed) {
                savedStyle = g_window->getWindowStyle(target);
                g_window->setWindowStyle(target, kFullScreenStyle);
                const int32_t m = g_window->menuHeight(target);
                // Moves the menu bar above the top edge: with a menu of 20 and height 480 the
                // window starts at -20 and is 500 high.
                g_window->setWindowPos(target, 0, -m, int32_t(width), int32_t(height) + m, kShowNoZOrder);
            }
        }
    }
    // A size given by the caller replaces the one taken from the display mode above; kKeepMode
    // leaves that one in place.
    if (w != kKeepMode)
        width = uint32_t(w);
    if (h != kKeepMode)
        height = uint32_t(h);
    if (flags != uint32_t(kKeepMode))
        modeFlags = flags;
    depth = uint8_t(d);
    const int status = InitDisplay(int32_t(width), int32_t(height), modeFlags, depth, background, target);
    SetTextureFormat(depth);
    // ReleaseContext dropped the textures' GL data, so they are loaded again.
    ReloadTextures();
    return status;
}

void LRenderAPI_OpenGL::RenderFrame()
{
    // Held for the whole frame, because the current context and the current renderer are shared by
    // all renderers.
    std::lock_guard<std::recursive_mutex> lock(RendererLock());
    if (!world || !world->glContext || openResult != kRenderOk || !g_window)
        return;
    void* dc = g_window->getDC(target);
    MakeCurrent(dc, world->glContext);
    // Set up for each frame, since another renderer sharing the context may have left its own size
    // and depth settings.
    SetUpProjection(true);
    current = this;
    // Matches the GL_TRIANGLES opened below, so that a first triangle could join it.
    currentPrimitive = 3;
    // Clearing is not allowed between glBegin and glEnd, so this comes before the primitive is
    // opened.
    BeginFrame();
    gl.glBegin(GL_TRIANGLES);
    if (camera)
        camera->RenderWorld(*this);
    // Ends whichever primitive the last drawing operation left open.
    gl.glEnd();
    Present(dc);
    g_window->releaseDC(target, dc);
}

void LRenderAPI_OpenGL::BeginFrame()
{
    ResetStateCache();
    // The lowest byte is red: 0x0080FF gives red 1.0, green about 0.5 and blue 0.
    if (modeFlags & kRenderClear)
        gl.glClearColor(float(background & 0xFF) * kByteToUnit, float((background >> 8) & 0xFF) * kByteToUnit,
                        float((background >> 16) & 0xFF) * kByteToUnit, 1.0f);
    if (camera) {
        switch (camera->fogMode) {
        case kFogOff: gl.glDisable(GL_FOG); break;
        case kFogLinear:
        case kFogExponential:
        case kFogExponentialSquared: {
            float start = 0, end = 0;
            camera->GetFogRange(&start, &end);
            const float colour[4] = {float(camera->fogColour[0]) * kByteToUnit,
                                     float(camera->fogColour[1]) * kByteToUnit,
                                     float(camera->fogColour[2]) * kByteToUnit, 1.0f};
            // All three fog modes are drawn as linear fog from start to end; GL does not use the
            // density in this mode.
            gl.glFogi(GL_FOG_MODE, GLint(GL_LINEAR));
            gl.glFogf(GL_FOG_START, start);
            gl.glFogf(GL_FOG_END, end);
            gl.glFogf(GL_FOG_DENSITY, camera->GetFogDensity());
            gl.glFogfv(GL_FOG_COLOR, colour);
            gl.glEnable(GL_FOG);
            // Replaces the background colour, so that empty parts of the picture match fully
            // fogged objects.
            gl.glClearColor(colour[0], colour[1], colour[2], 1.0f);
            break;
        }
        // An unknown mode leaves GL's fog setting as it was.
        default: break;
        }
    }
    // Depth is cleared whenever there is a z-buffer, colour only on request; with neither flag the
    // old picture stays.
    if (modeFlags & kRenderZBuffer)
        gl.glClear((modeFlags & kRenderClear) ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);
    else if (modeFlags & kRenderClear)
        gl.glClear(GL_COLOR_BUFFER_BIT);
}

void LRenderAPI_OpenGL::Present(void* dc)
{
    gl.glFinish();
    if (modeFlags & kRenderStatistics) {
        char text[256] = {};
        FrameStatistics(text, sizeof text, 1);
        // The statistics must show over the scene whatever its depth.
        gl.glDepthFunc(GL_ALWAYS);
        // The colour has to be set before glRasterPos2f, which takes it over for the bitmaps that
        // follow.
        gl.glColor4ub(255, 255, 255, 255);
        gl.glRasterPos2f(1.0f, 11.0f);
        // Each byte of the text calls the list at base plus its value: 'A', 65, draws list 1065.
        gl.glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
        gl.glFlush();
        gl.glDepthFunc(GL_LESS);
    }
    g_window->swapBuffers(dc);
}

void LRenderAPI_OpenGL::BeginOverlay()
{
    gl.glEnd();
    overlay = 1;
    ResetStateCache();
    // A depth of 0 is nearer than any drawn fragment. Drawing with GL_ALWAYS writes real depths
    // over it, and after SetOverlayDepthTest GL_LESS can pass only where that has happened, so the
    // first shapes act as a mask for the later ones.
    gl.glClearDepth(0.0);
    SetCulling();
    gl.glClear(GL_DEPTH_BUFFER_BIT);
    gl.glDepthFunc(GL_ALWAYS);
    gl.glBegin(GL_TRIANGLES);
}

void LRenderAPI_OpenGL::SetOverlayDepthTest()
{
    // The state cache stays valid here, because texture, colour and blending are not touched.
    gl.glEnd();
    gl.glDepthFunc(GL_LESS);
    SetCulling();
    gl.glBegin(GL_TRIANGLES);
}

void LRenderAPI_OpenGL::EndOverlay()
{
    gl.glEnd();
    gl.glDepthFunc(GL_LESS);
    SetCulling();
    // Back to the farthest depth, or GL_LESS would reject everything drawn after the overlay.
    gl.glClearDepth(1.0);
    gl.glClear(GL_DEPTH_BUFFER_BIT);
    ResetStateCache();
    overlay = 0;
    gl.glBegin(GL_TRIANGLES);
}

int LRenderAPI_OpenGL::IsFeatureSupported(uint32_t feature) const
{
    // Expects a single feature value; a combination such as 2 | 4 gives 0.
    switch (feature) {
    case 2:
    case 4:
    case 8:
    case 128:
    case 0x800:
    case 0x1000:
    case 0x2000:
    case 0x4000:
    case 0x8000: return 1;
    default: return 0;
    }
}

void LRenderAPI_OpenGL::SetFilters(int32_t magnification, int32_t minification)
{
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnification);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minification);
}

void LRenderAPI_OpenGL::EnableFeature(uint32_t feature)
{
    if (IsFeatureSupported(feature)) {
        features |= feature;
        // Features 8 and 16 exclude each other: switching on 8 clears 16.
        if (feature == 8 && (features & 16)) {
            features &= ~16u;
            return;
        }
    }
    switch (feature) {
    // The filter features exclude one another. DisableFeature sets GL_NEAREST each time, so the
    // wanted filters must be set last.
    case 0x2000:
        DisableFeature(0x400);
        DisableFeature(0x4000);
        DisableFeature(0x8000);
        SetFilters(GL_LINEAR, GL_LINEAR);
        break;
    case 0x4000:
    // 0x400 picks the same filters as 0x4000, but is not recorded in features because it is not
    // reported as supported.
    case 0x400:
        DisableFeature(0x400);
        DisableFeature(0x8000);
        DisableFeature(0x2000);
        SetFilters(GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
        break;
    case 0x8000:
        DisableFeature(0x2000);
        DisableFeature(0x4000);
        DisableFeature(0x400);
        SetFilters(GL_NEAREST, GL_NEAREST);
        break;
    case 0x1000: ReloadTextures(); break;
    default: break;
    }
}

void LRenderAPI_OpenGL::DisableFeature(uint32_t feature)
{
    // Clears every bit passed in, but the switch reacts only to a single feature value.
    features &= ~feature;
    switch (feature) {
    case 0x2000:
    case 0x400:
    case 0x4000:
    case 0x8000: SetFilters(GL_NEAREST, GL_NEAREST); break;
    case 0x1000: ReloadTextures(); break;
    default: break;
    }
}

void LRenderAPI_OpenGL::OpenPrimitive(int32_t n)
{
    gl.glBegin(n == 3 ? GL_TRIANGLES : GL_POLYGON);
    currentPrimitive = n;
}

void LRenderAPI_OpenGL::RenewPrimitive(int32_t n)
{
    // Triangles in a row share one GL_TRIANGLES batch. GL_POLYGON joins all its vertices into one
    // shape, so two quads in a row still need two primitives.
    if (n != currentPrimitive || n != 3) {
        gl.glEnd();
        OpenPrimitive(n);
    }
}

void LRenderAPI_OpenGL::SetShading(int32_t shading, uint32_t colour, bool untextured)
{
    // An unlit polygon has one colour, sent here once for the whole batch; any other shading value
    // leaves the shade model alone.
    if (shading == -1) {
        if (untextured)
            gl.glColor4ub(GLubyte(colour), GLubyte(colour >> 8), GLubyte(colour >> 16), 255);
        gl.glShadeModel(GL_FLAT);
    } else if (shading == 0x10) {
        gl.glShadeModel(GL_SMOOTH);
    } else if (shading == 0x20) {
        gl.glShadeModel(GL_FLAT);
    }
}

void LRenderAPI_OpenGL::SetBlending(uint32_t blendBits, bool translucent)
{
    if (blendBits) {
        gl.glEnable(GL_BLEND);
        // Without this bit the depth test goes off, which is why callers enable it before calling
        // here.
        if (!(blendBits & 0x20000000))
            gl.glDisable(GL_DEPTH_TEST);
        // Adds the source, weighted by alpha, to what is there: 200 at alpha 128 over 100 gives
        // about 200. The translucent mix below gives about 150.
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    } else if (translucent) {
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        gl.glDisable(GL_BLEND);
    }
}

void LRenderAPI_OpenGL::SetLineState(uint32_t colour, uint32_t)
{
    // Lines of the same colour go on in the GL_LINES batch already open.
    if (stateKind == kGLStateLines && currentColour == int32_t(colour))
        return;
    stateKind = kGLStateLines;
    // Texturing goes off below, so the next textured polygon must set up its state in full.
    boundTexture = nullptr;
    currentColour = int32_t(colour);
    gl.glEnd();
    gl.glDisable(GL_TEXTURE_2D);
    gl.glDisable(GL_BLEND);
    gl.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    gl.glBegin(GL_LINES);
    gl.glColor4ub(GLubyte(colour), GLubyte(colour >> 8), GLubyte(colour >> 16), 255);
}

void LRenderAPI_OpenGL::SetUntexturedState(int32_t n, uint32_t colour, int32_t shading, uint32_t blendBits,
                                           bool translucent)
{
    if (stateKind == kGLStateUntextured && currentColour == int32_t(colour)) {
        RenewPrimitive(n);
    } else {
        stateKind = kGLStateUntextured;
        boundTexture = nullptr;
        gl.glEnd();
        // Comes before SetBlending, which may turn the depth test off again.
        gl.glEnable(GL_DEPTH_TEST);
        SetBlending(blendBits, translucent);
        gl.glDisable(GL_TEXTURE_2D);
        gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        SetShading(shading, colour, true);
        OpenPrimitive(n);
    }
    currentColour = int32_t(colour);
}

void LRenderAPI_OpenGL::SetTexturedState(int32_t n, LTexture_OpenGL* texture, int32_t shading, uint32_t blendBits,
                                         uint8_t alpha)
{
    // The same texture needs no new state, at most a new primitive. The texture must not be null,
    // as it is read below.
    if (boundTexture == texture && stateKind == kGLStateTextured) {
        RenewPrimitive(n);
        return;
    }
    // Uploading, binding and enabling are not allowed inside an open primitive.
    gl.glEnd();
    gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // No untextured colour is in force any more.
    currentColour = -1;
    stateKind = kGLStateTextured;
    gl.glEnable(GL_TEXTURE_2D);
    // Done on first use, and before the bind that needs glName.
    if (!texture->uploadedCopy)
        texture->Upload();
    gl.glBindTexture(GL_TEXTURE_2D, texture->glName);
    gl.glColor4ub(255, 255, 255, alpha);
    gl.glEnable(GL_DEPTH_TEST);
    // A texture with an alpha plane needs blending even when the polygon itself is opaque.
    SetBlending(blendBits, alpha < 255 || texture->GetAlphaPlane());
    if (texture->flags & kTextureColourKey) {
        gl.glEnable(GL_ALPHA_TEST);
        // Texels with alpha 0 are dropped entirely, so they write no depth and do not hide what is
        // drawn behind them later.
        gl.glAlphaFunc(GL_NOTEQUAL, 0.0f);
    } else {
        gl.glDisable(GL_ALPHA_TEST);
    }
    SetShading(shading, 0, false);
    OpenPrimitive(n);
    boundTexture = texture;
}
