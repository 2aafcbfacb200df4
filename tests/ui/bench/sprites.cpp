// A game's frame of sprites: 200 transparent 32 x 32 sprites, each moved every frame over a
// 640 x 480 Surface at 16 and 32 bits per pixel, then one sprite update (erase, commit, save,
// draw), against the same pixel work done by the surface library alone: per sprite the old
// rectangle copied back from the saved background, the new one saved, the image blitted
// transparently. A crowd of 1000 sprites at 32 bits shows the marking's search at scale.
#include "core/BuiltinClassNames.h"
#include "core/ClassRegistry.h"
#include "core/CTokenInfos.h"
#include "core/Interpretor.h"
#include "core/Program.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "tests/ui/bench/BenchWindow.h"
#include "ui/CISprite.h"
#include "ui/CISurface.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 32, kWidth = 640, kHeight = 480;

// A disc of colour on a transparent (zero) ground.
void DrawDisc(cSurfaceRef* image)
{
    image->Clear(0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int dx = 2 * x - kSize + 1, dy = 2 * y - kSize + 1;
            if (dx * dx + dy * dy < kSize * kSize)
                image->SetPixel(x, y, 0x30C0F0);
        }
}

// The background: horizontal bands, so that restoring the wrong pixels would show.
void DrawBands(cSurfaceRef* back)
{
    for (int y = 0; y < kHeight; y += 16)
        back->FillRect(0, y, kWidth, 16, (y & 16) ? 0x204060 : 0x604020);
}

// The moves of every sprite, bouncing off the edges; the same for both ways of drawing.
struct Movers {
    std::vector<int> x, y, dx, dy;
    explicit Movers(int count)
    {
        std::mt19937 random(5);
        for (int i = 0; i < count; ++i) {
            x.push_back(static_cast<int>(random() % (kWidth - kSize)));
            y.push_back(static_cast<int>(random() % (kHeight - kSize)));
            dx.push_back(static_cast<int>(random() % 7) - 3);
            dy.push_back(static_cast<int>(random() % 5) + 1);
        }
    }
    // Advances sprite i; answers the step taken.
    void Step(int i, int* sx, int* sy)
    {
        if (x[i] + dx[i] < 0 || x[i] + dx[i] > kWidth - kSize)
            dx[i] = -dx[i];
        if (y[i] + dy[i] < 0 || y[i] + dy[i] > kHeight - kSize)
            dy[i] = -dy[i];
        x[i] += dx[i];
        y[i] += dy[i];
        *sx = dx[i];
        *sy = dy[i];
    }
};

// The surface library for the lifetime of its holder.
struct SurfaceLibraryUse {
    SurfaceLibraryUse() { InitSurfaceLibrary(); }
    ~SurfaceLibraryUse() { ExitSurfaceLibrary(); }
};

// A script made the Surface, the image Surface and the sprites; the benchmark moves them.
struct SpriteScene {
    // A 1 x 1 window: the flush that empties the recorded rectangles after each frame copies
    // next to nothing.
    BenchWindow window{1, 1};
    CInterpretor interpretor{nullptr};
    CTokenInfos program;
    CISurface* surface = nullptr;
    std::vector<CISprite*> sprites;
    Movers movers;
    int count;

    SpriteScene(int depth, int count) : movers(count), count(count)
    {
        RegisterProgramClass();
        RegisterSurfaceClass();
        RegisterSpriteClass();
        interpretor.InitCore("", BuiltinClassNames, kBuiltinClassNameCount);
        std::string script = "s = New Surface(640, 480, " + std::to_string(depth) + "); i = New Surface(32, 32, " +
                             std::to_string(depth) + "); for (k = 0; k < " + std::to_string(count) + "; k++) { p[k] = New Sprite(s, 0, 0, i); }";
        program.Compile(script.data(), script.size(), SOURCE_Copied | SOURCE_MainCode, "Sprites", 1);
        if (!interpretor.LoadSources(&program)) {
            char message[256];
            program.FormatLastError(message, sizeof message);
            std::fprintf(stderr, "sprites: %s\n", message);
            return;
        }
        CISurface* image = nullptr;
        for (CIBaseClassImpl* o = interpretor.FirstObjectOfClass(CLASS_Surface); o; o = o->m_liveNext) {
            auto* s = static_cast<CISurface*>(o);
            (s->Width() == kWidth ? surface : image) = s;
        }
        for (CIBaseClassImpl* o = interpretor.FirstObjectOfClass(CLASS_Sprite); o; o = o->m_liveNext)
            sprites.push_back(static_cast<CISprite*>(o));
        if (!surface || !image || sprites.size() != size_t(count))
            return;
        DrawBands(surface->BackSurface());
        DrawDisc(image->BackSurface());
        surface->SetWindow(&window);
        for (int i = 0; i < count; ++i)
            sprites[i]->MoveBy(movers.x[i], movers.y[i]);
        Frame();
    }
    bool Ready() const { return surface && sprites.size() == size_t(count); }

    void Frame()
    {
        surface->EraseSprites();
        surface->CommitSprites();
        surface->SaveSpriteBackgrounds();
        surface->DrawSpriteImages();
        surface->FlushDirtyRects(true);
    }
};

void BM_SpriteUpdate(benchmark::State& state)
{
    SpriteScene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!scene.Ready()) {
        state.SkipWithError("the scene could not be made");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < scene.count; ++i) {
            int dx, dy;
            scene.movers.Step(i, &dx, &dy);
            scene.sprites[i]->MoveBy(dx, dy);
        }
        scene.Frame();
    }
}
// Depth, sprites: the game's frame at both depths, and a crowd of sprites at 32 bits.
BENCHMARK(BM_SpriteUpdate)->Args({16, 200})->Args({32, 200})->Args({32, 1000})->Unit(benchmark::kMicrosecond);

// The same pixels by the surface library alone.
void BM_LibraryBlits(benchmark::State& state)
{
    SurfaceLibraryUse library;
    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, static_cast<int>(state.range(0)), 0, 0);
    cSurfaceRef back, saved, image;
    back.Create(kWidth, kHeight, prototype);
    saved.Create(kWidth, kHeight, prototype);
    image.Create(kSize, kSize, prototype);
    DrawBands(&back);
    DrawDisc(&image);
    const int count = static_cast<int>(state.range(1));
    Movers movers(count);
    std::vector<int> oldX(movers.x), oldY(movers.y);
    for (int i = 0; i < count; ++i) {
        back.Blit(&saved, movers.x[i], movers.y[i], movers.x[i], movers.y[i], kSize, kSize, 0, 0, 0, 0);
        image.Blit(&back, movers.x[i], movers.y[i], 0, 0, kSize, kSize, 1, 0, 0, 0);
    }
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            int dx, dy;
            oldX[i] = movers.x[i];
            oldY[i] = movers.y[i];
            movers.Step(i, &dx, &dy);
        }
        for (int i = 0; i < count; ++i)
            saved.Blit(&back, oldX[i], oldY[i], oldX[i], oldY[i], kSize, kSize, 0, 0, 0, 0);
        for (int i = 0; i < count; ++i)
            back.Blit(&saved, movers.x[i], movers.y[i], movers.x[i], movers.y[i], kSize, kSize, 0, 0, 0, 0);
        for (int i = 0; i < count; ++i)
            image.Blit(&back, movers.x[i], movers.y[i], 0, 0, kSize, kSize, 1, 0, 0, 0);
    }
}
BENCHMARK(BM_LibraryBlits)->Args({16, 200})->Args({32, 200})->Args({32, 1000})->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
