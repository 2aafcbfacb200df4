// Frames per second of the software rasteriser's fixed scene (640 x 480, depth buffer, 2,000
// Gouraud-lit triangles of about 180 pixels, 20 % overdraw, textured from a 256 x 256 texture
// or not) drawn under Wine by the software renderer into memory, by the OpenGL renderer into
// a window (glFinish after each frame) and by the Direct3D renderer into its windowed back
// buffer, in one run. The Direct3D frames are timed twice: with a lock of the target after
// each frame (which waits for the drawing but also reads the frame back from OpenGL) and
// without (Wine's command queue bounds the frames in flight). Google Benchmark has no Windows
// build here: this program times whole frames for about two seconds per case and prints the
// rates.
#include <windows.h>
#include <ddraw.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LTexture.h"
#include "engine3d/LAPICLBK.h"
#include "render/LAPIRegistry.h"
#include "render/RenderPlatform.h"
#include "render/direct3d/LAPI_Direct3D.h"
#include "render/direct3d/LPolygon_Direct3D.h"
#include "render/direct3d/LRenderAPI_Direct3D.h"
#include "render/direct3d/LTexture_Direct3D.h"
#include "render/direct3d/win32/D3DPlatformWin32.h"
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

// A shown pop-up window of the scene's size at the top left of the screen.
HWND FrameWindow()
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
    return window;
}

// The scene for a hardware renderer: its texture kind loaded with the 32-bit texels and its
// polygon kind with draw routines chosen.
template <class TextureKind, class PolygonKind>
struct HardwareScene {
    HardwareScene(L3DWorld& world, bool textured)
        : rng(7), texels(Texels(4, rng)), owner("o", &world), texture(&world, "t", nullptr),
          triangles(&owner, textured ? &texture : nullptr, rng)
    {
        owner.flags |= kObjGouraud;
        texture.SetPixels(texels.data(), 256 * 4, nullptr, 0, 256, 256, 0, 32, nullptr);
        for (auto& p : triangles.polygons)
            p->SelectDrawRoutine();
    }

    std::mt19937 rng;
    std::vector<uint8_t> texels;
    L3DObject owner;
    TextureKind texture;
    Triangles<PolygonKind> triangles;
};

// Runs frames(renderer, world, window) on a renderer of the registry's interface `index`
// opened windowed at the scene's size, 32 bits, with a depth buffer, then closes it all.
template <class Renderer, class Frames>
Figures WithRenderer(int index, const char* name, Frames frames)
{
    HWND window = FrameWindow();
    LAPICLBK* driver = LAPIRegistry::Instance().CreateAPI(index);
    if (!window || !driver) {
        std::printf("%s is not available\n", name);
        return {};
    }
    Figures rate;
    {
        L3DWorld world;
        world.driver = driver;
        world.culling = 0;
        auto* renderer = static_cast<Renderer*>(driver->CreateRenderer(&world));
        if (renderer->InitDisplay(kWidth, kHeight, kRenderWindowed | kRenderClear | kRenderZBuffer | kRenderFixedDepth,
                                  32, 0, window) == 0) {
            Renderer::current = renderer;
            rate = frames(*renderer, world, window);
        }
        driver->DestroyAllRenderers();
    }
    LAPIRegistry::Instance().DestroyAPI(driver);
    DestroyWindow(window);
    return rate;
}

Figures OpenGLRate(bool textured)
{
    return WithRenderer<LRenderAPI_OpenGL>(2, "OpenGL", [&](LRenderAPI_OpenGL& renderer, L3DWorld& world, HWND window) {
        Figures rate;
        HDC dc = GetDC(window);
        gl.wglMakeCurrent(dc, world.glContext);
        HardwareScene<LTexture_OpenGL, LPolygon_OpenGL> scene(world, textured);
        rate.fps = Rate([&] {
            renderer.BeginFrame();
            gl.glBegin(GL_TRIANGLES);
            scene.triangles.Draw();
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
        return rate;
    });
}

// The Direct3D target's pixels as 32-bit words with the top byte cleared, top row first.
std::vector<uint8_t> TargetPixels(LRenderAPI_Direct3D& renderer)
{
    std::vector<uint8_t> out(size_t(kWidth * kHeight * 4));
    IDirectDrawSurface4* s = D3DSurfaceOf(*renderer.renderTarget);
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof desc;
    if (FAILED(s->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)))
        return out;
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(&out[size_t(y * kWidth * 4)], static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch,
                    size_t(kWidth * 4));
    s->Unlock(nullptr);
    for (size_t i = 3; i < out.size(); i += 4)
        out[i] = 0;
    return out;
}

Figures Direct3DRate(bool textured, bool lockEachFrame)
{
    return WithRenderer<LRenderAPI_Direct3D>(0, "Direct3D", [&](LRenderAPI_Direct3D& renderer, L3DWorld& world, HWND) {
        Figures rate;
        if (!renderer.device)
            return rate;
        HardwareScene<LTexture_Direct3D, LPolygon_Direct3D> scene(world, textured);
        IDirectDrawSurface4* target = D3DSurfaceOf(*renderer.renderTarget);
        rate.fps = Rate([&] {
            renderer.BeginFrame();
            renderer.ApplyFrameFilters(renderer.features);
            if (renderer.device->BeginScene() < 0)
                return;
            renderer.ResetBlend();
            scene.triangles.Draw();
            renderer.device->EndScene();
            DDSURFACEDESC2 desc = {};
            desc.dwSize = sizeof desc;
            if (lockEachFrame && SUCCEEDED(target->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)))
                target->Unlock(nullptr);
        });
        rate.covered = Covered(TargetPixels(renderer).data(), 4);
        scene.texture.ReleaseRendererData();
        return rate;
    });
}

}  // namespace

int main()
{
    SetRenderPlatform(Win32RenderPlatform());
    SetGLLibraryPlatform(Win32GLLibraryPlatform());
    SetGLWindowPlatform(Win32GLWindowPlatform());
    SetD3DPlatform(Win32D3DPlatform());
    const Figures glTextured = OpenGLRate(true), glUntextured = OpenGLRate(false);
    const Figures d3dTextured = Direct3DRate(true, true), d3dUntextured = Direct3DRate(false, true);
    const Figures d3dQueued = Direct3DRate(true, false), d3dQueuedUntextured = Direct3DRate(false, false);
    const Figures sw32 = SoftwareRate(32, true), sw16 = SoftwareRate(16, true);
    const Figures swUntextured = SoftwareRate(32, false);
    const auto print = [](const char* name, const Figures& f, const Figures& gl, const Figures& d3d) {
        std::printf("%-26s %7.1f fps, %3.0f %% of the frame drawn, %.2f of GL11, %.2f of DX3D (no lock)\n", name, f.fps,
                    f.covered * 100, f.fps / gl.fps, f.fps / d3d.fps);
    };
    print("GL11 textured 32 bits:", glTextured, glTextured, d3dTextured);
    print("GL11 untextured 32 bits:", glUntextured, glUntextured, d3dUntextured);
    print("DX3D textured 32 bits:", d3dTextured, glTextured, d3dTextured);
    print("DX3D untextured 32 bits:", d3dUntextured, glUntextured, d3dUntextured);
    print("DX3D textured, no lock:", d3dQueued, glTextured, d3dQueued);
    print("DX3D untextured, no lock:", d3dQueuedUntextured, glUntextured, d3dQueuedUntextured);
    print("SW32 textured 32 bits:", sw32, glTextured, d3dQueued);
    print("SW32 textured 16 bits:", sw16, glTextured, d3dQueued);
    print("SW32 untextured 32 bits:", swUntextured, glUntextured, d3dQueuedUntextured);
    SetD3DPlatform(nullptr);
    SetGLWindowPlatform(nullptr);
    SetGLLibraryPlatform(nullptr);
    SetRenderPlatform(nullptr);
    return 0;
}
