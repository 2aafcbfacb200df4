// Frames per second of the software rasteriser's fixed scene (640 x 480, depth buffer, 2,000
// Gouraud-lit triangles of about 180 pixels, 20 % overdraw, textured from a 256 x 256 texture
// or not) drawn under Wine by the software renderer into memory and by the OpenGL renderer into
// a window (glFinish after each frame), in one run. Google Benchmark has no Windows build
// here: this program times whole frames for about two seconds per case and prints the rates.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LTexture.h"
#include "render/LAPICLBK.h"
#include "render/LAPIRegistry.h"
#include "render/RenderPlatform.h"
#include "render/opengl/GLWindowPlatform.h"
#include "render/opengl/LPolygon_OpenGL.h"
#include "render/opengl/LRenderAPI_OpenGL.h"
#include "render/opengl/LTexture_OpenGL.h"
#include "render/opengl/OpenGLLoader.h"
#include "render/opengl/win32/GLPlatformWin32.h"
#include "render/win32/RenderPlatformWin32.h"
#include "tests/render/bench/FixedScene.h"

namespace {

// Frames per second of frame() over about two seconds, after a few frames to warm up.
template <class Frame>
double Rate(Frame frame)
{
    for (int i = 0; i < 3; ++i)
        frame();
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    double seconds = 0;
    do {
        frame();
        ++frames;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (seconds < 2.0);
    return frames / seconds;
}

// The share of the frame's pixels that are not black: that the frame was drawn.
double Covered(const uint8_t* pixels, int bytes)
{
    int covered = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        bool lit = false;
        for (int b = 0; b < bytes; ++b)
            lit |= pixels[size_t(i * bytes + b)] != 0;
        covered += lit;
    }
    return double(covered) / (kWidth * kHeight);
}

struct Figures {
    double fps = 0, covered = 0;
};

Figures SoftwareRate(int depth, bool textured)
{
    SoftwareScene scene(depth, textured);
    Figures rate;
    rate.fps = Rate([&] { scene.Frame(); });
    rate.covered = Covered(scene.target.data(), scene.bytes);
    return rate;
}

using ReadPixelsFn = void(GL_ENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);

Figures OpenGLRate(bool textured)
{
    WNDCLASSA wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "FrameRateWindow";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "FrameRateWindow", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    LAPICLBK* driver = LAPIRegistry::Instance().CreateAPI(2);
    if (!window || !driver) {
        std::printf("OpenGL is not available\n");
        return {};
    }
    Figures rate;
    {
        L3DWorld world;
        world.driver = driver;
        world.culling = 0;
        auto* renderer = static_cast<LRenderAPI_OpenGL*>(driver->CreateRenderer(&world));
        if (renderer->InitDisplay(kWidth, kHeight, kRenderWindowed | kRenderClear | kRenderZBuffer | kRenderFixedDepth,
                                  32, 0, window) == 0) {
            HDC dc = GetDC(window);
            gl.wglMakeCurrent(dc, world.glContext);
            LRenderAPI_OpenGL::current = renderer;
            L3DObject owner("o", &world);
            owner.flags |= kObjGouraud;
            std::mt19937 rng(7);
            std::vector<uint8_t> texels = Texels(4, rng);
            LTexture_OpenGL texture(&world, "t", nullptr);
            texture.SetPixels(texels.data(), 256 * 4, nullptr, 0, 256, 256, 0, 32, nullptr);
            Triangles<LPolygon_OpenGL> scene(&owner, textured ? &texture : nullptr, rng);
            for (auto& p : scene.polygons)
                p->SelectDrawRoutine();
            rate.fps = Rate([&] {
                renderer->BeginFrame();
                gl.glBegin(GL_TRIANGLES);
                scene.Draw();
                gl.glEnd();
                gl.glFinish();
            });
            const auto readPixels = reinterpret_cast<ReadPixelsFn>(
                reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), "glReadPixels")));
            std::vector<uint8_t> frame(size_t(kWidth * kHeight * 4));
            readPixels(0, 0, kWidth, kHeight, 0x80E1 /* GL_BGRA */, GL_UNSIGNED_BYTE, frame.data());
            for (size_t i = 3; i < frame.size(); i += 4)
                frame[i] = 0;
            rate.covered = Covered(frame.data(), 4);
            ReleaseDC(window, dc);
        }
        driver->DestroyAllRenderers();
    }
    LAPIRegistry::Instance().DestroyAPI(driver);
    DestroyWindow(window);
    return rate;
}

}  // namespace

int main()
{
    SetRenderPlatform(Win32RenderPlatform());
    SetGLLibraryPlatform(Win32GLLibraryPlatform());
    SetGLWindowPlatform(Win32GLWindowPlatform());
    const Figures glTextured = OpenGLRate(true), glUntextured = OpenGLRate(false);
    const Figures sw32 = SoftwareRate(32, true), sw16 = SoftwareRate(16, true);
    const Figures swUntextured = SoftwareRate(32, false);
    const auto print = [](const char* name, const Figures& f, const Figures& gl) {
        std::printf("%-26s %7.1f fps, %3.0f %% of the frame drawn, %.2f of GL11\n", name, f.fps, f.covered * 100,
                    f.fps / gl.fps);
    };
    print("GL11 textured 32 bits:", glTextured, glTextured);
    print("GL11 untextured 32 bits:", glUntextured, glUntextured);
    print("SW32 textured 32 bits:", sw32, glTextured);
    print("SW32 textured 16 bits:", sw16, glTextured);
    print("SW32 untextured 32 bits:", swUntextured, glUntextured);
    SetGLWindowPlatform(nullptr);
    SetGLLibraryPlatform(nullptr);
    SetRenderPlatform(nullptr);
    return 0;
}
