// The OpenGL renderer against a recording OpenGL: the loader's counting and binding, opening
// and mode changes over a fake window, the context's lifetime, features, texture conversion,
// the state cache of polygons, material caches and sprites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LCacheMaterial.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LSprite.h"
#include "render/opengl/LAPI_OpenGL.h"
#include "render/opengl/LPolygon_OpenGL.h"
#include "render/opengl/LRenderAPI_OpenGL.h"
#include "render/opengl/LTexture_OpenGL.h"
#include "tests/render/GLRecorder.h"

namespace {

using Strings = std::vector<std::string>;

// Every test leaves the loader unloaded.
class LoaderTest : public ::testing::Test {
protected:
    // The recorder is a member, so every test starts with empty logs and counts.
    void SetUp() override { recorder.Install(); }
    void TearDown() override
    {
        // The use count belongs to the loader, not to the fixture, so a test that stops halfway
        // would leave uses behind for the next one. They are given back while the fake libraries
        // are still installed, because unloading calls the platform's release.
        while (OpenGLUserCount() > 0)
            UnloadOpenGL();
        SetGLLibraryPlatform(nullptr);
        SetGLWindowPlatform(nullptr);
    }
    GLRecorder recorder;
};

// The first load opens two libraries and looks up 342 names; the second must leave both numbers
// alone and just raise the use count to 2.
TEST_F(LoaderTest, SecondLoadOnlyCountsAndTheLastUnloadReleases)
{
    ASSERT_EQ(LoadOpenGL(), 1);
    EXPECT_EQ(recorder.loads, 2);
    EXPECT_EQ(recorder.lookups, 342);
    EXPECT_EQ(LoadOpenGL(), 1);
    EXPECT_EQ(recorder.loads, 2);
    EXPECT_EQ(recorder.lookups, 342);
    EXPECT_EQ(OpenGLUserCount(), 2);
    UnloadOpenGL();
    // The first unload lowers the count from 2 to 1, so both libraries are still held.
    EXPECT_EQ(recorder.loaded.size(), 2u);
    UnloadOpenGL();
    EXPECT_TRUE(recorder.loaded.empty());
    EXPECT_EQ(OpenGLUserCount(), 0);
    // Nothing more to give back.
    UnloadOpenGL();
    EXPECT_EQ(recorder.releases, 2);
    EXPECT_EQ(OpenGLUserCount(), 0);
}

TEST_F(LoaderTest, AvailabilityWhileLoadedDoesNotTestGLU)
{
    ASSERT_EQ(LoadOpenGL(), 1);
    recorder.unloadable.insert("GLU32.dll");
    const int loads = recorder.loads;
    EXPECT_EQ(IsOpenGLAvailable(), 1);
    EXPECT_EQ(recorder.loads, loads);
}

// The table ends with a null pointer, and the count up to it must agree with kOpenGLEntryCount.
TEST_F(LoaderTest, TablesAreCompleteAndOrdered)
{
    size_t n = 0;
    while (OpenGLEntryTable[n])
        ++n;
    EXPECT_EQ(n, kOpenGLEntryCount);
    EXPECT_STREQ(OpenGLEntryTable[0], "glAccum");
    EXPECT_STREQ(OpenGLEntryTable[335], "glViewport");
    EXPECT_STREQ(OpenGLEntryTable[340], "wglShareLists");
    // The first 336 names are the gl ones. Strictly rising order also rules out duplicates; the
    // names behind them are not part of this ordering.
    for (size_t i = 1; i < 336; ++i)
        EXPECT_LT(std::string(OpenGLEntryTable[i - 1]), std::string(OpenGLEntryTable[i])) << i;
}

// Availability and loading differ on purpose in the table: a missing library fails both, while a
// missing name still gives availability 1 and fails in LoadOpenGL. After either failure no library
// may stay held and the use count must be 0.
TEST_F(LoaderTest, AMissingLibraryOrNameFailsTheLoadAndFreesEverything)
{
    struct Case {
        const char* library;  // unloadable, or null
        const char* name;     // not exported, or null
        int available;
    } cases[] = {
        {"OpenGL32.dll", nullptr, 0}, {"GLU32.dll", nullptr, 0},          {nullptr, "glAccum", 1},
        {nullptr, "glViewport", 1},   {nullptr, "wglShareLists", 1},      {nullptr, "gluBuild2DMipmaps", 1},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case, so refusals and held libraries do not carry over.
        // Install moves the active pointer to it.
        GLRecorder r;
        r.Install();
        if (c.library)
            r.unloadable.insert(c.library);
        if (c.name)
            r.missingNames.insert(c.name);
        const std::string what = c.library ? c.library : c.name;
        EXPECT_EQ(IsOpenGLAvailable(), c.available) << what;
        EXPECT_TRUE(r.loaded.empty()) << what;
        EXPECT_EQ(LoadOpenGL(), 0) << what;
        EXPECT_TRUE(r.loaded.empty()) << what;
        EXPECT_EQ(OpenGLUserCount(), 0) << what;
    }
    // The last case's recorder is gone by now, so the fixture's own is made active again before
    // TearDown can call the platform.
    recorder.Install();
}

// A world with an OpenGL driver and one renderer of it, opened windowed at 320 x 240 x 16.
class GLTest : public LoaderTest {
protected:
    void SetUp() override
    {
        // The fake libraries must be installed first, since the driver cannot be created without
        // them.
        LoaderTest::SetUp();
        driver = LAPI_OpenGL::Create();
        ASSERT_NE(driver, nullptr);
        world = std::make_unique<L3DWorld>();
        world->driver = driver;
        renderer = NewRenderer();
    }
    void TearDown() override
    {
        // The order matters: renderers go before their world, and the world goes before the driver
        // because it deletes the OpenGL context and needs the libraries for that. The driver gives
        // back its use of the loader last.
        driver->DestroyAllRenderers();
        world.reset();
        delete driver;
        LoaderTest::TearDown();
    }
    // Without a world argument the fixture's own is used. The fields are filled in directly and
    // the renderer is returned unopened, so a test can still change them before Open.
    LRenderAPI_OpenGL* NewRenderer(L3DWorld* w = nullptr)
    {
        auto* r = static_cast<LRenderAPI_OpenGL*>(driver->CreateRenderer(w ? w : world.get()));
        r->target = &window;
        r->modeFlags = kRenderWindowed | kRenderZBuffer;
        r->width = 320;
        r->height = 240;
        r->depth = 16;
        return r;
    }
    // Opens the renderer and starts a frame's primitive with a clean log.
    void StartDrawing()
    {
        ASSERT_EQ(renderer->Open(), 0);
        // Forgets the remembered state, so the first thing drawn has to send its full state to the
        // log.
        renderer->ResetStateCache();
        renderer->currentPrimitive = 3;
        recorder.log.clear();
    }
    // Keeps the calls that make up a drawing, in the order made, and leaves out the rest of the
    // log. The entries are prefixes: "glBlend" stands for glBlendFunc and "glBind" for
    // glBindTexture.
    Strings Drawn() const
    {
        return recorder.Calls({"glBegin", "glEnd", "glVertex", "glTexCoord", "glColor", "glEnable", "glDisable",
                               "glBlend", "glAlpha", "glBind", "glPolygonMode", "glShadeModel", "glTexParameteri"});
    }

    LAPICLBK* driver = nullptr;
    std::unique_ptr<L3DWorld> world;
    LRenderAPI_OpenGL* renderer = nullptr;
    // Serves as the window handle through its address; the fake window platform does not read it.
    int window = 0;
};

// The first request asks for 16 colour bits, the renderer's depth. If it gives 0, a second one
// asks for 32. Two failures end in kRenderNoPixelFormat without a third try, and a format that is
// found but cannot be set is not retried either.
TEST_F(GLTest, PixelFormatIsRetriedWith32ColourBits)
{
    struct Case {
        int failures, setResult, status;
        Strings formats;
    } cases[] = {
        {0, 1, 0, {Call("ChoosePixelFormat", 0x25, 16, 16)}},
        {1, 1, 0, {Call("ChoosePixelFormat", 0x25, 16, 16), Call("ChoosePixelFormat", 0x25, 32, 16)}},
        {2, 1, kRenderNoPixelFormat,
         {Call("ChoosePixelFormat", 0x25, 16, 16), Call("ChoosePixelFormat", 0x25, 32, 16)}},
        {0, 0, kRenderPixelFormatNotSet, {Call("ChoosePixelFormat", 0x25, 16, 16)}},
    };
    // The same renderer is opened once per case. The failure count is used up by the calls, so it
    // is set anew each time.
    for (const Case& c : cases) {
        recorder.log.clear();
        recorder.pixelFormatFailures = c.failures;
        recorder.setPixelFormatResult = c.setResult;
        EXPECT_EQ(renderer->Open(), c.status) << c.failures << c.setResult;
        EXPECT_EQ(recorder.Calls({"ChoosePixelFormat"}), c.formats) << c.failures;
        // The window's device context is given back before Open returns, on success as well as on
        // failure, so the renderer holds none between uses.
        EXPECT_EQ(recorder.liveDCs, 0) << c.failures;
        EXPECT_EQ(renderer->deviceContext, nullptr);
    }
}

TEST_F(GLTest, OpenSetsTheProjectionAndASecondRendererReusesTheContext)
{
    ASSERT_EQ(renderer->Open(), 0);
    // Left 0, right 320, bottom 240, top 0: one unit is one pixel and y grows downwards from the
    // upper left corner.
    EXPECT_NE(recorder.Find(Call("glOrtho", 0.0, 320.0, 240.0, 0.0, 1.0, -1.0)), -1);
    // The cast matters. The near value is a float widened to double and logs as 0.00999999978, so
    // the double 0.01 would not be found.
    EXPECT_NE(recorder.Find(Call("glDepthRange", double(0.01f), 1.0)), -1);
    EXPECT_NE(recorder.Find(Call("glDisable", GL_CULL_FACE)), -1);
    // The font is 256 display lists starting at 1000. glListBase is set to the same 1000, so a
    // character code selects its own list.
    EXPECT_EQ(recorder.Count(Call("wglUseFontBitmapsA", 0, 256, 1000)), 1);
    EXPECT_EQ(recorder.Count(Call("glListBase", 1000)), 1);
    driver->DestroyRenderer(renderer);
    EXPECT_EQ(recorder.liveContexts, 1);  // stays with the world
    // With its last renderer gone the world's user count stands at -1 while the context itself
    // lives on.
    EXPECT_EQ(world->glContextUsers, -1);

    recorder.log.clear();
    renderer = NewRenderer();
    ASSERT_EQ(renderer->Open(), 0);
    EXPECT_EQ(recorder.Count("wglCreateContext"), 0);
    // Font lists belong to the context, so a renderer that finds one ready does not build them
    // again.
    EXPECT_EQ(recorder.Calls({"wglUseFontBitmapsA", "glListBase"}), Strings{});
    EXPECT_EQ(recorder.liveContexts, 1);
}

// First a hundred renderers share one world and so one context; then a hundred worlds each bring a
// context of their own, which has to go with the world. Both counts must end where they began.
TEST_F(GLTest, ContextsAndDeviceContextsDoNotLeak)
{
    for (int i = 0; i < 100; ++i) {
        LRenderAPI_OpenGL* r = NewRenderer();
        ASSERT_EQ(r->Open(), 0);
        driver->DestroyRenderer(r);
    }
    EXPECT_EQ(recorder.liveContexts, 1);
    for (int i = 0; i < 100; ++i) {
        auto w = std::make_unique<L3DWorld>();
        w->driver = driver;
        LRenderAPI_OpenGL* r = NewRenderer(w.get());
        ASSERT_EQ(r->Open(), 0);
        // Draws a frame as well, so that the device context taken for it is covered by the liveDCs
        // check.
        r->RenderFrame();
        driver->DestroyRenderer(r);
        recorder.log.clear();
        w.reset();
        // The font lists are deleted first, while the context is still current, because
        // glDeleteLists works on the current context. Then the context is released, and deleted
        // last.
        EXPECT_EQ(recorder.Calls({"glDeleteLists", "wglMakeCurrent", "wglDeleteContext"}),
                  (Strings{Call("glDeleteLists", 1000, 256), Call("wglMakeCurrent", 0, 0), "wglDeleteContext"}));
    }
    EXPECT_EQ(recorder.liveContexts, 1);
    EXPECT_EQ(recorder.liveDCs, 0);
    // Closes the last world by hand, so that the count of 0 can be checked here; the world.reset()
    // in TearDown then has nothing left to do.
    driver->DestroyRenderer(renderer);
    world.reset();
    EXPECT_EQ(recorder.liveContexts, 0);
}

// The refusal comes before the first OpenGL or window call. The log is empty beforehand too, since
// the loader's lookups are counted and not logged.
TEST_F(GLTest, SetModeOfAMemoryRendererChangesNothing)
{
    renderer->modeFlags |= kRenderMemory;
    EXPECT_EQ(renderer->SetMode(kRenderFullScreen, 640, 480, 16), kRenderMemoryOnly);
    EXPECT_TRUE(recorder.log.empty());
}

// kKeepMode leaves the flags and the depth as they are, so just the size changes. The old context
// is deleted before the new one is created, which keeps the live count at 1.
TEST_F(GLTest, SetModeRecreatesTheContext)
{
    ASSERT_EQ(renderer->Open(), 0);
    recorder.log.clear();
    EXPECT_EQ(renderer->SetMode(kKeepMode, 200, 100, kKeepMode), 0);
    EXPECT_EQ(recorder.Calls({"wglDeleteContext", "wglCreateContext"}), (Strings{"wglDeleteContext", "wglCreateContext"}));
    EXPECT_NE(recorder.Find(Call("glViewport", 0, 0, 200, 100)), -1);
    EXPECT_EQ(recorder.liveContexts, 1);
}

TEST_F(GLTest, FullScreenAndBackRestoreTheWindow)
{
    auto* api = static_cast<LAPICLBK*>(driver);
    const uint32_t size[2] = {640, 480};
    // The kept size of 320 x 240 matches no mode of the device, so this one is taken and the
    // renderer's width becomes 640.
    api->AddDisplayMode(api->firstDisplayDriver->firstDevice, size, 16, 0);
    renderer->displayDriver = api->firstDisplayDriver;
    ASSERT_EQ(renderer->Open(), 0);
    // A menu 19 pixels high is pushed off the screen: the window goes to y = -19 and is made 480 +
    // 19 = 499 high, so its client area fills the display.
    recorder.menu = 19;
    recorder.log.clear();
    EXPECT_EQ(renderer->SetMode(kRenderFullScreen | kRenderZBuffer, kKeepMode, kKeepMode, kKeepMode), 0);
    // "SetWindow" covers both the style and the position call. The display is switched before the
    // window is changed to fit it.
    EXPECT_EQ(recorder.Calls({"ChangeDisplaySettings", "SetWindow"}),
              (Strings{Call("ChangeDisplaySettings", 640, 480, 16), Call("SetWindowStyle", int32_t(0x86000000u)),
                       Call("SetWindowPos", 0, -19, 640, 499, 0x44)}));
    EXPECT_EQ(renderer->width, 640u);
    recorder.log.clear();
    // On the way back the desktop mode is restored first, then the old style, then the position
    // 10, 20 taken from the window's rectangle before the switch.
    EXPECT_EQ(renderer->SetMode(kRenderWindowed | kRenderZBuffer, 320, 240, kKeepMode), 0);
    EXPECT_EQ(recorder.Calls({"ChangeDisplaySettings", "SetWindow"}),
              (Strings{"ChangeDisplaySettings", Call("SetWindowStyle", 0x10CF0000), Call("SetWindowPos", 10, 20, 320, 240, 4)}));
    EXPECT_EQ(recorder.style, 0x10CF0000);
}

// Two ways to fail with the same status. Without a mode nothing is tried and the log stays empty;
// with a mode that the display refuses, the attempt is followed by a return to the desktop
// settings, and the window style is not touched.
TEST_F(GLTest, FailedOrImpossibleDisplayChangeGives33)
{
    ASSERT_EQ(renderer->Open(), 0);
    // The device has no modes.
    renderer->displayDriver = driver->firstDisplayDriver;
    recorder.log.clear();
    EXPECT_EQ(renderer->SetMode(kRenderFullScreen, kKeepMode, kKeepMode, kKeepMode), kRenderNoFurtherMode);
    EXPECT_EQ(recorder.Calls({"ChangeDisplaySettings", "SetWindow"}), Strings{});

    const uint32_t size[2] = {640, 480};
    driver->AddDisplayMode(driver->firstDisplayDriver->firstDevice, size, 16, 0);
    recorder.displayChangeResult = -1;
    recorder.log.clear();
    EXPECT_EQ(renderer->SetMode(kRenderFullScreen, kKeepMode, kKeepMode, kKeepMode), kRenderNoFurtherMode);
    EXPECT_EQ(recorder.Calls({"ChangeDisplaySettings", "SetWindow"}),
              (Strings{Call("ChangeDisplaySettings", 640, 480, 16), "ChangeDisplaySettings"}));
    EXPECT_EQ(recorder.style, 0x10CF0000);
    // Not open any more: frames draw nothing.
    recorder.log.clear();
    renderer->RenderFrame();
    EXPECT_TRUE(recorder.log.empty());
}

// Four filter features exclude each other. Every case starts with all four bits set and ends with
// one. The log shows three pairs of nearest filters before a last pair, and that last pair is the
// one in effect.
TEST_F(GLTest, FeaturesSetTheFiltersOfTheBoundTexture)
{
    const auto param = [](uint32_t p, uint32_t v) { return Call("glTexParameteri", GL_TEXTURE_2D, p, v); };
    const std::string magNearest = param(GL_TEXTURE_MAG_FILTER, GL_NEAREST),
                      minNearest = param(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    struct Case {
        uint32_t feature;
        uint32_t setAfter;
        Strings filters;
    } cases[] = {
        {0x2000, 0x2000,
         {magNearest, minNearest, magNearest, minNearest, magNearest, minNearest, param(GL_TEXTURE_MAG_FILTER, GL_LINEAR),
          param(GL_TEXTURE_MIN_FILTER, GL_LINEAR)}},
        {0x4000, 0x4000,
         {magNearest, minNearest, magNearest, minNearest, magNearest, minNearest, param(GL_TEXTURE_MAG_FILTER, GL_LINEAR),
          param(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR)}},
        {0x8000, 0x8000, {magNearest, minNearest, magNearest, minNearest, magNearest, minNearest, magNearest, minNearest}},
        // Not supported, yet the trilinear filters are set and the bit cleared.
        {0x400, 0x4000,
         {magNearest, minNearest, magNearest, minNearest, magNearest, minNearest, param(GL_TEXTURE_MAG_FILTER, GL_LINEAR),
          param(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR)}},
    };
    for (const Case& c : cases) {
        // Set again for each case, because EnableFeature clears the bits that lose.
        renderer->features = 0x2000 | 0x4000 | 0x8000 | 0x400;
        recorder.log.clear();
        renderer->EnableFeature(c.feature);
        EXPECT_EQ(recorder.Calls({"glTexParameteri"}), c.filters) << c.feature;
        EXPECT_EQ(renderer->features, c.setAfter) << c.feature;
    }
}

// The background is set as clear colour first and then replaced by the fog's, so the value in
// force at glClear is red. Distant geometry that fades into the fog then meets a background of the
// same colour. Both colours hold red in the low byte: 0x0000FF is red, 0xFF0000 blue.
TEST_F(GLTest, FogReplacesTheClearColourAndStatisticsSitOnTheBaseline)
{
    ASSERT_EQ(renderer->Open(), 0);
    L3DCamera camera;
    camera.fogMode = kFogLinear;
    camera.SetFogColor(0x0000FF);  // red
    renderer->modeFlags |= kRenderClear | kRenderStatistics;
    renderer->background = 0xFF0000;  // blue
    renderer->camera = &camera;
    recorder.log.clear();
    renderer->RenderFrame();
    // The camera is a local, so the renderer must not keep its address past this test.
    renderer->camera = nullptr;
    // The blank after "glClear" keeps glClearColor and glClearDepth from matching that prefix.
    EXPECT_EQ(recorder.Calls({"glClearColor", "glClear "}),
              (Strings{Call("glClearColor", 0.0f, 0.0f, 1.0f, 1.0f), Call("glClearColor", 1.0f, 0.0f, 0.0f, 1.0f),
                       Call("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)}));
    EXPECT_NE(recorder.Find(Call("glFogi", GL_FOG_MODE, GL_LINEAR)), -1);
    // The raster position has to be set before the text, as glCallLists draws the characters from
    // there. The next log entry must therefore be the text itself, and both must come before the
    // buffers are swapped.
    const int at = recorder.Find(Call("glRasterPos2f", 1.0f, 11.0f));
    ASSERT_NE(at, -1);
    EXPECT_EQ(recorder.log[size_t(at) + 1].rfind("glCallLists", 0), 0u);
    EXPECT_LT(at, recorder.Find("SwapBuffers"));
    EXPECT_EQ(recorder.liveDCs, 0);
}

// ---------------------------------------------------------------------------------------------
// Textures.

// A texture of w x h pixels of the depth (2, 3 or 4 bytes each) given by the caller.
struct PixelImage {
    // Each value gives its low bytes to one pixel, which relies on a little-endian host. Rows are
    // packed without padding, the values fill them from the first row on, and pixels without a
    // value stay 0. The buffer belongs to this object.
    PixelImage(LTexture& t, int depth, int w, int h, const std::vector<uint32_t>& values)
    {
        // Depths up to 16, 8 included, take 2 bytes a pixel; 24 takes 3 and 32 takes 4.
        const int bytes = depth <= 16 ? 2 : depth / 8;
        data.assign(size_t(w * h * bytes), 0);
        for (size_t i = 0; i < values.size(); ++i)
            std::memcpy(&data[i * size_t(bytes)], &values[i], size_t(bytes));
        t.SetPixels(data.data(), w * bytes, nullptr, 0, w, h, 0, depth, nullptr);
    }
    std::vector<uint8_t> data;
};

// Texels are uploaded as GL_RGB unless a key or an opacity below 255 calls for alpha. A keyed
// pixel gets alpha 0 and the others get the opacity. The full red key 0x0000FF matches the pixel
// 0xF800, although its texel is 0xF8. In 0x0821 each channel is 1, which shifts up to 8, 4 and 8.
// The top byte of a 32 bit pixel is ignored.
TEST_F(GLTest, TextureConversionKeysAndAlpha)
{
    StartDrawing();
    struct Case {
        int depth;
        uint32_t key;  // red in the low byte
        bool keyed;
        uint8_t opacity;
        std::vector<uint32_t> pixels;
        uint32_t format;
        std::vector<uint8_t> texels;
    } cases[] = {
        {16, 0x0000FF, true, 255, {0xF800, 0x07E0}, GL_RGBA, {0xF8, 0, 0, 0, 0, 0xFC, 0, 255}},
        {15, 0x0000FF, true, 255, {0x7C00, 0x001F}, GL_RGBA, {0xF8, 0, 0, 0, 0, 0, 0xF8, 255}},
        // No low-bit replication.
        {16, 0, false, 255, {0xFFFF, 0x0821}, GL_RGB, {0xF8, 0xFC, 0xF8, 8, 4, 8}},
        {24, 0, false, 255, {0x112233, 0xAABBCC}, GL_RGB, {0x11, 0x22, 0x33, 0xAA, 0xBB, 0xCC}},
        {24, 0, false, 128, {0x112233, 0xAABBCC}, GL_RGBA, {0x11, 0x22, 0x33, 128, 0xAA, 0xBB, 0xCC, 128}},
        {32, 0xCCBBAA, true, 100, {0xFF112233, 0x00AABBCC}, GL_RGBA, {0x11, 0x22, 0x33, 100, 0xAA, 0xBB, 0xCC, 0}},
    };
    for (const Case& c : cases) {
        LTexture_OpenGL t(world.get(), "t", nullptr);
        t.opacity = c.opacity;
        if (c.keyed)
            t.SetTransparentColor(1, c.key);
        recorder.uploadTexels.clear();
        // The first row holds the pixels.
        PixelImage image(t, c.depth, 2, 2, c.pixels);
        EXPECT_EQ(recorder.uploadFormat, c.format) << c.depth;
        // The upload has 2 x 2 texels, but the expectation covers the first row. The min keeps a
        // shorter upload from being padded to the expected length.
        recorder.uploadTexels.resize(std::min(recorder.uploadTexels.size(), c.texels.size()));
        EXPECT_EQ(recorder.uploadTexels, c.texels) << c.depth << " " << int(c.opacity);
        EXPECT_NE(t.uploadedCopy, nullptr);
    }
}

// Wrapping, filters and environment are set up before the image is sent. The component count is 4
// even though the source format is GL_RGB.
TEST_F(GLTest, TextureUploadParametersAndKeyChanges)
{
    StartDrawing();
    LTexture_OpenGL t(world.get(), "t", nullptr);
    PixelImage image(t, 16, 2, 2, {1, 2, 3, 4});
    EXPECT_EQ(recorder.Calls({"glTexParameteri", "glTexEnvi", "gluBuild2DMipmaps"}),
              (Strings{Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT),
                       Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT),
                       Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR),
                       Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR),
                       Call("glTexEnvi", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE),
                       Call("gluBuild2DMipmaps", GL_TEXTURE_2D, 4, 2, 2, GL_RGB, GL_UNSIGNED_BYTE)}));
    // A new key makes the uploaded texels stale, so both the copy and the texture name are dropped
    // until the next Upload.
    t.SetTransparentColor(1, 0x0000FF);
    EXPECT_EQ(t.uploadedCopy, nullptr);
    EXPECT_EQ(t.glName, LTexture_OpenGL::kNoName);
    ASSERT_EQ(t.Upload(), 1);
    recorder.log.clear();
    // The same key again changes nothing: no call is logged and the copy is kept.
    t.SetTransparentColor(1, 0x0000FF);
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_NE(t.uploadedCopy, nullptr);
}

// Three ways to get 0: a depth of 8 bits, a texture without pixels, and no current renderer.
TEST_F(GLTest, UploadAnswersZeroWhenNoCopyIsMade)
{
    StartDrawing();
    LTexture_OpenGL palette(world.get(), "p", nullptr);
    PixelImage image(palette, 8, 2, 2, {});
    EXPECT_EQ(palette.Upload(), 0);
    EXPECT_EQ(palette.uploadedCopy, nullptr);
    EXPECT_NE(palette.glName, LTexture_OpenGL::kNoName);  // an object without image
    EXPECT_EQ(recorder.Count(Call("gluBuild2DMipmaps", GL_TEXTURE_2D, 4, 2, 2, GL_RGB, GL_UNSIGNED_BYTE)), 0);

    LTexture_OpenGL empty(world.get(), "e", nullptr);
    EXPECT_EQ(empty.Upload(), 0);
    LTexture_OpenGL image16(world.get(), "i", nullptr);
    PixelImage pixels(image16, 16, 2, 2, {1, 2, 3, 4});
    // The copy made by SetPixels just before does not survive this failed Upload.
    LRenderAPI_OpenGL::current = nullptr;
    EXPECT_EQ(image16.Upload(), 0);
    EXPECT_EQ(image16.uploadedCopy, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Polygons.

struct Vertex {
    float x, y, u, v;
    uint8_t alpha;
};

// A polygon of its own points drawn by its own material; rhw 0.5, depth fraction 0.25.
class GLPolygon {
public:
    // The material's colour 0x336699 has red in the low byte and is drawn as 0x99, 0x66, 0x33. The
    // point colour 200, 100, 50 is different on purpose, so the log shows which of the two a
    // routine used.
    GLPolygon(L3DWorld* world, std::initializer_list<Vertex> list, uint32_t flags, L3DObject* owner = nullptr)
        : material(world, "m", nullptr, 0x336699, 0, nullptr), polygon(owner, 0, nullptr)
    {
        material.flags = flags;
        for (const Vertex& s : list) {
            // Each point has its own allocation because the polygon is given its address, which
            // must stay the same while the vector grows.
            points.push_back(std::make_unique<L3DPoint>());
            L3DPoint& p = *points.back();
            p.screenPos[0] = s.x;
            p.screenPos[1] = s.y;
            p.screenPos[3] = 0.5f;
            p.screenPos[4] = 0.25f;
            p.colour[0] = 200;
            p.colour[1] = 100;
            p.colour[2] = 50;
            p.colour[3] = s.alpha;
            p.storedUV[0] = s.u;
            p.storedUV[1] = s.v;
            polygon.AddPointRef(&p);
        }
        polygon.material = &material;
        int i = 0;
        for (const Vertex& s : list)
            polygon.SetUV(i++, s.u, s.v);
    }
    // Stores the chosen routines in the material, depending on its flags and textures and on the
    // owner, so it has to be called after those are set.
    void Select() { polygon.SelectDrawRoutine(); }
    void Draw()
    {
        // Without a routine nothing is drawn.
        if (material.drawRoutine1)
            material.drawRoutine1(polygon, camera);
    }

    // Declared before the polygon, so that the points are destroyed after it.
    std::vector<std::unique_ptr<L3DPoint>> points;
    LMaterial material;
    LPolygon_OpenGL polygon;
    L3DCamera camera;
};

// At namespace scope the lists keep their element arrays for the whole run, so the copies held in
// the Case tables stay valid.
const std::initializer_list<Vertex> kTriangle = {{0, 0, 0, 0, 255}, {10, 0, 1, 0, 255}, {0, 10, 0, 1, 255}};
const std::initializer_list<Vertex> kQuad = {
    {0, 0, 0, 0, 255}, {10, 0, 1, 0, 255}, {10, 10, 1, 1, 255}, {0, 10, 0, 1, 255}};

// GL_TRIANGLES takes one triangle after another between glBegin and glEnd, so two more triangles
// open nothing. GL_POLYGON describes a single polygon, so two quads open two. The two materials
// are separate objects that look the same, and switching between them must send no state.
TEST_F(GLTest, PolygonsShareTrianglePrimitivesOnly)
{
    StartDrawing();
    struct Case {
        const char* name;
        std::initializer_list<Vertex> shape;
        int begins;  // primitives opened for the two polygons
        uint32_t kind;
    } cases[] = {{"triangles", kTriangle, 0, GL_TRIANGLES}, {"quads", kQuad, 2, GL_POLYGON}};
    for (const Case& c : cases) {
        GLPolygon a(world.get(), c.shape, kMaterialFlat), b(world.get(), c.shape, kMaterialFlat);
        b.material.colour = a.material.colour;
        a.Select();
        b.Select();
        // This first draw sets up state and primitive; the log is cleared after it so that just
        // the follow-up costs are counted.
        a.Draw();
        recorder.log.clear();
        b.Draw();
        a.Draw();
        EXPECT_EQ(recorder.Count(Call("glBegin", c.kind)), c.begins) << c.name;
        EXPECT_EQ(recorder.Calls({"glVertex4f"}).size(), c.shape.size() * 2) << c.name;
        EXPECT_EQ(recorder.Calls({"glEnable", "glDisable", "glBlend"}), Strings{}) << c.name;
        // The quads must not start from the state left by the triangles.
        renderer->ResetStateCache();
    }
}

TEST_F(GLTest, PolygonRoutinesDrawWhatTheMaterialAsks)
{
    StartDrawing();
    LTexture_OpenGL texture(world.get(), "t", nullptr);
    PixelImage image(texture, 16, 2, 2, {1, 2, 3, 4});
    LTexture_OpenGL keyed(world.get(), "k", nullptr);
    keyed.SetTransparentColor(1, 0);
    PixelImage keyedImage(keyed, 16, 2, 2, {1, 2, 3, 4});
    // An owner with clones: its material is drawn opaque, with blending off and alpha 255,
    // although the opacity is 100.
    L3DObject clones("o", world.get());
    clones.cloneCount = 1;

    // Vertices carry depth 0.25 and w 0.5. The texture coordinates in the tables are scaled by the
    // same 0.5 and pass it as q, for perspective: the stored pair (0, 0) becomes (-1, 1) and is
    // logged as -0.5, 0.5.
    const auto vertex = [](float x, float y) { return Call("glVertex4f", x, y, 0.25f, 0.5f); };
    struct Case {
        const char* name;
        uint32_t flags;
        LTexture* texture;
        uint8_t opacity;
        L3DObject* owner;
        // The full sequence in order. State changes are not allowed between glBegin and glEnd, so
        // each starts with glEnd and opens its primitive after the last change. A keyed texture
        // switches on the alpha test, which drops texels of alpha 0. The wire case draws its face
        // first and then three edges of two vertices each.
        Strings expected;
    } cases[] = {
        {"hidden", kMaterialFlat | kMaterialHidden, nullptr, 255, nullptr, {}},
        {"flat", kMaterialFlat, nullptr, 255, nullptr,
         {"glEnd", Call("glEnable", GL_DEPTH_TEST), Call("glDisable", GL_BLEND), Call("glDisable", GL_TEXTURE_2D),
          Call("glPolygonMode", GL_FRONT_AND_BACK, GL_FILL), Call("glColor4ub", 0x99, 0x66, 0x33, 255),
          Call("glShadeModel", GL_FLAT), Call("glBegin", GL_TRIANGLES), Call("glColor4ub", 0x99, 0x66, 0x33, 255),
          vertex(0, 0), vertex(10, 0), vertex(0, 10)}},
        {"translucent", kMaterialFlat, nullptr, 100, nullptr,
         {"glEnd", Call("glEnable", GL_DEPTH_TEST), Call("glEnable", GL_BLEND),
          Call("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), Call("glDisable", GL_TEXTURE_2D),
          Call("glPolygonMode", GL_FRONT_AND_BACK, GL_FILL), Call("glColor4ub", 0x99, 0x66, 0x33, 255),
          Call("glShadeModel", GL_FLAT), Call("glBegin", GL_TRIANGLES), Call("glColor4ub", 0x99, 0x66, 0x33, 100),
          vertex(0, 0), vertex(10, 0), vertex(0, 10)}},
        {"clones opaque", kMaterialFlat, nullptr, 100, &clones,
         {"glEnd", Call("glEnable", GL_DEPTH_TEST), Call("glDisable", GL_BLEND), Call("glDisable", GL_TEXTURE_2D),
          Call("glPolygonMode", GL_FRONT_AND_BACK, GL_FILL), Call("glColor4ub", 0x99, 0x66, 0x33, 255),
          Call("glShadeModel", GL_FLAT), Call("glBegin", GL_TRIANGLES), Call("glColor4ub", 0x99, 0x66, 0x33, 255),
          vertex(0, 0), vertex(10, 0), vertex(0, 10)}},
        {"wire textured", kMaterialMapped | kMaterialWireFrame, &texture, 255, nullptr,
         {"glEnd", Call("glPolygonMode", GL_FRONT_AND_BACK, GL_FILL), Call("glEnable", GL_TEXTURE_2D),
          Call("glBindTexture", GL_TEXTURE_2D, texture.glName), Call("glColor4ub", 255, 255, 255, 255),
          Call("glEnable", GL_DEPTH_TEST), Call("glDisable", GL_BLEND), Call("glDisable", GL_ALPHA_TEST),
          Call("glShadeModel", GL_FLAT), Call("glBegin", GL_TRIANGLES), Call("glTexCoord4f", -0.5f, 0.5f, 0.0f, 0.5f),
          vertex(0, 0), Call("glTexCoord4f", 0.0f, 0.5f, 0.0f, 0.5f), vertex(10, 0),
          Call("glTexCoord4f", -0.5f, 0.0f, 0.0f, 0.5f), vertex(0, 10),
          // The outline in white.
          "glEnd", Call("glDisable", GL_TEXTURE_2D), Call("glDisable", GL_BLEND),
          Call("glPolygonMode", GL_FRONT_AND_BACK, GL_LINE), Call("glBegin", GL_LINES),
          Call("glColor4ub", 0x99, 0x66, 0x33, 255), Call("glColor4ub", 255, 255, 255, 255), vertex(0, 0),
          vertex(10, 0), vertex(10, 0), vertex(0, 10), vertex(0, 10), vertex(0, 0)}},
        {"keyed", kMaterialMapped, &keyed, 255, nullptr,
         {"glEnd", Call("glPolygonMode", GL_FRONT_AND_BACK, GL_FILL), Call("glEnable", GL_TEXTURE_2D),
          Call("glBindTexture", GL_TEXTURE_2D, keyed.glName), Call("glColor4ub", 255, 255, 255, 255),
          Call("glEnable", GL_DEPTH_TEST), Call("glDisable", GL_BLEND), Call("glEnable", GL_ALPHA_TEST),
          Call("glAlphaFunc", GL_NOTEQUAL, 0.0f), Call("glShadeModel", GL_FLAT), Call("glBegin", GL_TRIANGLES),
          Call("glTexCoord4f", -0.5f, 0.5f, 0.0f, 0.5f), vertex(0, 0), Call("glTexCoord4f", 0.0f, 0.5f, 0.0f, 0.5f),
          vertex(10, 0), Call("glTexCoord4f", -0.5f, 0.0f, 0.0f, 0.5f), vertex(0, 10)}},
    };
    for (const Case& c : cases) {
        GLPolygon p(world.get(), kTriangle, c.flags, c.owner);
        p.material.opacity = c.opacity;
        // The slot holds a plain pointer to a texture declared above; it is cleared again before
        // the material is destroyed.
        p.material.textures[0] = c.texture;
        p.Select();
        // Each case must log its complete state instead of the difference from the previous one.
        renderer->ResetStateCache();
        recorder.log.clear();
        p.Draw();
        p.material.drawRoutine2(p.polygon, p.camera);  // crossing the view: the clipper keeps nothing here
        EXPECT_EQ(Drawn(), c.expected) << c.name;
        p.material.textures[0] = nullptr;
    }
}

TEST_F(GLTest, TwoTexturePolygonsDrawTheSecondLayerInFront)
{
    StartDrawing();
    LTexture_OpenGL a(world.get(), "a", nullptr), b(world.get(), "b", nullptr);
    PixelImage ia(a, 16, 2, 2, {1, 2, 3, 4}), ib(b, 16, 2, 2, {1, 2, 3, 4});
    L3DObject gouraud("o", world.get());
    // Gouraud shading sends the colour of each point, so three colour calls per layer are
    // expected, with the material's colour left out of them.
    gouraud.flags |= kObjGouraud;
    GLPolygon p(world.get(), kTriangle, kMaterialMapped, &gouraud);
    p.material.textures[0] = &a;
    p.material.textures[1] = &b;
    // The first layer gets a quarter of the intensity and the second the rest: 0.25 x 255 = 63.75
    // is cut to 63, and 0.75 x 255 = 191.25 to 191.
    p.material.SetTextureIntensity(0, 0.25f);
    p.Select();
    EXPECT_EQ(p.material.drawRoutine1, &LPolygon_OpenGL::DrawGouraudTwoTextures);
    EXPECT_EQ(p.material.drawRoutine2, &LPolygon_OpenGL::DrawClippedWithColours);
    recorder.log.clear();
    p.Draw();
    // First layer at alpha 0.25 x 255, second at 0.75 x 255 and 4e-5 nearer, then blending off.
    EXPECT_EQ(recorder.Calls({"glColor4ub 200"}),
              (Strings{Call("glColor4ub", 200, 100, 50, 63), Call("glColor4ub", 200, 100, 50, 63),
                       Call("glColor4ub", 200, 100, 50, 63), Call("glColor4ub", 200, 100, 50, 191),
                       Call("glColor4ub", 200, 100, 50, 191), Call("glColor4ub", 200, 100, 50, 191)}));
    // The second layer repeats the same corners, so its vertex at (10, 0) is told apart by its
    // smaller depth.
    EXPECT_EQ(recorder.Count(Call("glVertex4f", 10.0f, 0.0f, 0.25f - 4e-5f, 0.5f)), 1);
    EXPECT_NE(recorder.Find(Call("glBindTexture", GL_TEXTURE_2D, b.glName)), -1);
    // The routine restores blending and then opens a new triangle primitive, so the next polygon
    // finds the state it expects and can add its vertices directly.
    const size_t n = recorder.log.size();
    ASSERT_GE(n, 3u);
    EXPECT_EQ(recorder.log[n - 2], Call("glDisable", GL_BLEND));
    EXPECT_EQ(recorder.log[n - 1], Call("glBegin", GL_TRIANGLES));
    p.material.textures[0] = p.material.textures[1] = nullptr;
}

// The four cases fit u = su x tiling - c and v = c - sv x tiling, where c is 1 for tilings 1 and 3
// and 1.5 for tiling 2, with the offset added. For tiling 3 at (1, 1) that is 3 - 1 = 2 and 1 - 3
// = -2; for offset 0.5 at 0.25 it is 0.25 - 1.5 = -1.25.
TEST_F(GLTest, TextureCoordinatesFollowTilingAndOffset)
{
    struct Case {
        float tiling, offset, su, sv, u, v;
    } cases[] = {
        {1, 0, 0.25f, 0.75f, -0.75f, 0.25f},
        {2, 0, 0.25f, 0.75f, -1.0f, 0.0f},   // half a tile: cx = 1.5
        {1, 0.5f, 0.25f, 0.75f, -1.25f, 0.75f},
        {3, 0, 1.0f, 1.0f, 2.0f, -2.0f},
    };
    for (const Case& c : cases) {
        LTexture_OpenGL t(world.get(), "t", nullptr);
        t.tiling[0] = t.tiling[1] = c.tiling;
        t.offset[0] = t.offset[1] = c.offset;
        GLPolygon p(world.get(), kTriangle, kMaterialMapped);
        p.material.textures[0] = &t;
        // Changed after the polygon was built, so the result depends on UpdateTextureCoords
        // reading the point's pair anew.
        p.points[0]->storedUV[0] = c.su;
        p.points[0]->storedUV[1] = c.sv;
        p.polygon.UpdateTextureCoords();
        EXPECT_FLOAT_EQ(p.polygon.uvs[0], c.u) << c.tiling << " " << c.offset;
        EXPECT_FLOAT_EQ(p.polygon.uvs[1], c.v) << c.tiling << " " << c.offset;
        // No second texture: the stored pair negated.
        EXPECT_FLOAT_EQ(p.polygon.uvs[2], -p.points[0]->storedUV[2]);
        p.material.textures[0] = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Material caches.

// A cache of one triangle per three records, each record at (i, i), depth 0.5, rhw 0.25.
struct GLCache {
    // The indices simply count up, so every three colours make one triangle. The material is
    // declared before the cache because the cache is built with its address.
    GLCache(L3DWorld* world, uint32_t flags, std::initializer_list<uint32_t> colours)
        : material(world, "m", nullptr, 0x808080, 0, nullptr), cache(&material)
    {
        material.flags = flags;
        cache.vertexCount = uint32_t(colours.size());
        cache.indexCount = cache.vertexCount;
        cache.vertexRecords = std::make_unique<LRendererVertex[]>(cache.vertexCount);
        cache.indices = std::make_unique<uint16_t[]>(cache.indexCount);
        uint16_t i = 0;
        for (uint32_t c : colours) {
            // The last four values are two texture coordinate pairs, (1, 2) and (3, 4). They
            // differ so that the log tells which pair a layer used.
            cache.vertexRecords[i] = {float(i), float(i), 0.5f, 0.25f, c, 0, 1, 2, 3, 4};
            cache.indices[i] = i;
            ++i;
        }
    }
    LMaterial material;
    LCacheMaterial cache;
};

TEST_F(GLTest, MaterialCachePasses)
{
    StartDrawing();
    LTexture_OpenGL a(world.get(), "a", nullptr), b(world.get(), "b", nullptr);
    PixelImage ia(a, 16, 2, 2, {1, 2, 3, 4}), ib(b, 16, 2, 2, {1, 2, 3, 4});
    L3DObject lambert("o", world.get());
    lambert.flags |= kObjLambert;
    L3DCamera camera;

    // The same texture in both slots: one layer, blending off at the end.
    {
        // Two slots with one texture would draw the same image twice, so a single glBegin is
        // expected. The pass ends with blending off and the depth test on, in that order.
        GLCache c(world.get(), kMaterialMapped, {0xFF000000, 0xFF000000, 0xFF000000});
        c.material.textures[0] = c.material.textures[1] = &a;
        recorder.log.clear();
        renderer->DrawMaterialCache(&c.cache, &camera, nullptr);
        EXPECT_EQ(recorder.Count(Call("glBegin", GL_TRIANGLES)), 1);
        EXPECT_EQ(recorder.log.back(), Call("glEnable", GL_DEPTH_TEST));
        EXPECT_EQ(recorder.log[recorder.log.size() - 2], Call("glDisable", GL_BLEND));
        // Three indices make one polygon for the camera's statistics.
        EXPECT_EQ(camera.drawnPolygons, 1);
        c.material.textures[0] = c.material.textures[1] = nullptr;
    }
    // Two textures: the second layer 4e-5 in front, alpha (1 - intensity) x a.
    {
        GLCache c(world.get(), kMaterialMapped, {0xFF000000, 0xFF000000, 0xFF000000});
        c.material.textures[0] = &a;
        c.material.textures[1] = &b;
        c.material.SetTextureIntensity(0, 0.25f);
        recorder.log.clear();
        renderer->DrawMaterialCache(&c.cache, &camera, nullptr);
        EXPECT_EQ(recorder.Count(Call("glBegin", GL_TRIANGLES)), 2);
        EXPECT_NE(recorder.Find(Call("glColor4ub", 255, 255, 255, 63)), -1);
        EXPECT_NE(recorder.Find(Call("glColor4ub", 255, 255, 255, 191)), -1);
        // The vertices are expected with w = 0.75, which is 1 - 0.25, while the texture
        // coordinates below are scaled by the stored 0.25 and pass that as q.
        EXPECT_NE(recorder.Find(Call("glVertex4f", 0.0f, 0.0f, 0.5f, 0.75f)), -1);
        EXPECT_NE(recorder.Find(Call("glVertex4f", 0.0f, 0.0f, 0.5f - 4e-5f, 0.75f)), -1);
        EXPECT_NE(recorder.Find(Call("glTexCoord4f", 3 * 0.25f, 4 * 0.25f, 0.0f, 0.25f)), -1);
        c.material.textures[0] = c.material.textures[1] = nullptr;
    }
    // Neither wireframe nor flat: nothing drawn, still counted.
    {
        // Six indices, hence the two polygons counted although no primitive is opened.
        GLCache c(world.get(), 0, {0, 0, 0, 0, 0, 0});
        camera.drawnPolygons = 0;
        recorder.log.clear();
        renderer->DrawMaterialCache(&c.cache, &camera, nullptr);
        EXPECT_EQ(recorder.Calls({"glVertex", "glBegin"}), Strings{});
        EXPECT_EQ(camera.drawnPolygons, 2);
    }
    // Lambert: the mean alpha of 255, 255, 254 is 254, then the pass alpha.
    {
        // One colour is sent for the whole triangle. Each channel is scaled by the material's
        // 0x80: 0x10 x 0x80 / 256 = 8, and likewise 16 and 24. The alpha is the opacity, 128.
        GLCache c(world.get(), kMaterialFlat, {0xFF102030, 0xFF102030, 0xFE102030});
        c.material.opacity = 128;
        recorder.log.clear();
        renderer->DrawMaterialCache(&c.cache, &camera, &lambert);
        EXPECT_EQ(recorder.Calls({"glColor4ub"}),
                  Strings{Call("glColor4ub", 0x10 * 0x80 / 256, 0x20 * 0x80 / 256, 0x30 * 0x80 / 256, 128)});
        // With a texture there are two colours: white at the opacity for the image, then the light
        // colour, not scaled by the material, at 254 x 128 / 255 = 127.
        GLCache t(world.get(), kMaterialMapped, {0xFF102030, 0xFF102030, 0xFE102030});
        t.material.textures[0] = &a;
        t.material.opacity = 128;
        recorder.log.clear();
        renderer->DrawMaterialCache(&t.cache, &camera, &lambert);
        EXPECT_EQ(recorder.Calls({"glColor4ub"}),
                  (Strings{Call("glColor4ub", 255, 255, 255, 128), Call("glColor4ub", 0x10, 0x20, 0x30, 254 * 128 / 255)}));
        t.material.textures[0] = nullptr;
    }
}

// Both kinds add to the picture through GL_SRC_ALPHA, GL_ONE. kMaterialBlending switches the depth
// test off while it draws and on again as its very last call; kMaterialBlendingDepthTest leaves
// the test alone and so ends by switching blending off.
TEST_F(GLTest, AdditiveCachesAndTheDepthTest)
{
    StartDrawing();
    struct Case {
        uint32_t bits;
        Strings depth;
    } cases[] = {
        {kMaterialBlending, {Call("glDisable", GL_DEPTH_TEST), Call("glEnable", GL_DEPTH_TEST)}},
        {kMaterialBlendingDepthTest, {}},
    };
    for (const Case& c : cases) {
        GLCache g(world.get(), kMaterialFlat | c.bits, {0, 0, 0});
        recorder.log.clear();
        // Camera and object may both be null: the cache is still drawn.
        renderer->DrawMaterialCache(&g.cache, nullptr, nullptr);
        // 2929 is GL_DEPTH_TEST in decimal, as the log writes it; including it in the prefix
        // leaves out the other capabilities.
        EXPECT_EQ(recorder.Calls({"glEnable 2929", "glDisable 2929"}), c.depth) << c.bits;
        EXPECT_NE(recorder.Find(Call("glBlendFunc", GL_SRC_ALPHA, GL_ONE)), -1) << c.bits;
        EXPECT_EQ(recorder.log.back(), c.bits == kMaterialBlending ? Call("glEnable", GL_DEPTH_TEST)
                                                                   : Call("glDisable", GL_BLEND));
    }
}

// ---------------------------------------------------------------------------------------------
// Sprites.

struct GLSprite {
    // The corners run around the rectangle from (x0, 5), each with its texture position in pixels
    // counted from that first corner. Corner positions name the last pixel covered, not the edge
    // behind it.
    GLSprite(uint32_t mode, LTexture* t, float x0, float x1)
    {
        sprite.texture = t;
        sprite.drawMode = mode;
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {5, 5, 9, 9};
        for (int i = 0; i < 4; ++i)
            sprite.corners[i] = {xs[i], ys[i], xs[i] - x0, ys[i] - 5};
    }
    // The texture belongs to the test, so the pointer is cleared before the sprite's own
    // destructor runs.
    ~GLSprite() { sprite.texture = nullptr; }
    LSprite sprite{nullptr, nullptr};
};

TEST_F(GLTest, SpritesAndBackground)
{
    StartDrawing();
    LTexture_OpenGL keyed(world.get(), "k", nullptr);
    keyed.SetTransparentColor(1, 0);
    PixelImage image(keyed, 16, 4, 4, std::vector<uint32_t>(16, 1));
    {
        // Columns 10 to 19 and rows 5 to 9 are covered inclusively, so the right and lower edges
        // are drawn one further, at 20 and 10.
        GLSprite s(4, nullptr, 10, 19);
        s.sprite.colour = 0x123456;
        recorder.log.clear();
        renderer->DrawSprite(nullptr, &s.sprite);
        EXPECT_EQ(recorder.Calls({"glVertex4f"}),
                  (Strings{Call("glVertex4f", 10.0f, 5.0f, 0.0f, 1.0f), Call("glVertex4f", 20.0f, 5.0f, 0.0f, 1.0f),
                           Call("glVertex4f", 20.0f, 10.0f, 0.0f, 1.0f), Call("glVertex4f", 10.0f, 10.0f, 0.0f, 1.0f)}));
        EXPECT_NE(recorder.Find(Call("glColor4ub", 0x56, 0x34, 0x12, 255)), -1);
    }
    {
        // The outline is drawn after the textured face. Its colour is searched from the switch to
        // lines onwards, so an earlier colour call cannot satisfy the check.
        GLSprite s(8 | 2, &keyed, 0, 3);
        s.sprite.opacity = 200;
        s.sprite.colour = 0x0000FF;
        recorder.log.clear();
        renderer->DrawSprite(nullptr, &s.sprite);
        const int fill = recorder.Find(Call("glPolygonMode", GL_FRONT_AND_BACK, GL_FILL));
        const int line = recorder.Find(Call("glPolygonMode", GL_FRONT_AND_BACK, GL_LINE));
        ASSERT_NE(fill, -1);
        EXPECT_GT(line, fill);
        EXPECT_NE(recorder.Find(Call("glEnable", GL_ALPHA_TEST)), -1);
        EXPECT_NE(recorder.Find(Call("glColor4ub", 255, 0, 0, 200), size_t(line)), -1);
        // Four texture coordinates mean that the outline sends none. The third corner is pixel (3,
        // 4) of a 4 x 4 texture, which gives 0.75 and 1.0.
        EXPECT_EQ(recorder.Calls({"glTexCoord4f"}).size(), 4u);
        EXPECT_EQ(recorder.Calls({"glTexCoord4f"})[2], Call("glTexCoord4f", 0.75f, 1.0f, 0.0f, 1.0f));
    }
    // A background is drawn only textured and never alpha-tested.
    {
        GLSprite filled(4, &keyed, 0, 3), textured(8, &keyed, 0, 3);
        // Forgets the state of the sprites above, so that a missing alpha test call cannot be
        // explained by remembered state.
        renderer->ResetStateCache();
        recorder.log.clear();
        renderer->DrawBackground(nullptr, &filled.sprite);
        EXPECT_EQ(recorder.Calls({"glVertex4f", "glColor"}), Strings{});
        renderer->DrawBackground(nullptr, &textured.sprite);
        EXPECT_EQ(recorder.Calls({"glVertex4f"}).size(), 4u);
        // 3008 is GL_ALPHA_TEST in decimal. The texture has a key, yet neither the switch nor its
        // function is touched.
        EXPECT_EQ(recorder.Calls({"glEnable 3008", "glDisable 3008", "glAlphaFunc"}), Strings{});
    }
}

TEST_F(GLTest, SpriteStateIsCachedByTextureAndUnfilteredSpritesPointSample)
{
    StartDrawing();
    LTexture_OpenGL t(world.get(), "t", nullptr);
    PixelImage image(t, 16, 4, 4, std::vector<uint32_t>(16, 1));
    // Both sprites share one texture and differ in opacity, which is not enough to make the second
    // one send its state again.
    GLSprite first(8, &t, 0, 3), second(8, &t, 0, 3);
    second.sprite.opacity = 100;
    recorder.log.clear();
    renderer->DrawSprite(nullptr, &first.sprite);
    renderer->DrawSprite(nullptr, &second.sprite);
    // The second sprite keeps the first one's colour and blending.
    EXPECT_EQ(recorder.Calls({"glColor4ub", "glBlendFunc", "glEnable 3042"}), Strings{Call("glColor4ub", 255, 255, 255, 255)});

    // Without filtering, the first pair of calls turns on point sampling and the second pair sets
    // filtered values again, so later users of the texture do not inherit the nearest filters. The
    // minifying filter set at the end is GL_NEAREST_MIPMAP_LINEAR, not the GL_LINEAR_MIPMAP_LINEAR
    // of the upload.
    second.sprite.filtered = 0;
    recorder.log.clear();
    renderer->DrawSprite(nullptr, &second.sprite);
    EXPECT_EQ(recorder.Calls({"glTexParameteri"}),
              (Strings{Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST),
                       Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST),
                       Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR),
                       Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR)}));
}

}  // namespace
