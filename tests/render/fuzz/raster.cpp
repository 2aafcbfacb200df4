// Polygons of any floats (NaN and infinities included), texture coordinates, material flags,
// opacity, textures of any size (0 included) and keys, drawn into small targets of every depth
// through the routine the material chooses (clipped when they cross the view, else as they
// stand), as sprites, outlines and backgrounds. Target and texture are allocated to their exact
// size, so that any access outside them is caught.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LSprite.h"
#include "engine3d/LTexture.h"
#include "render/software/LPolygon_Software.h"
#include "render/software/LRenderAPI_Software.h"
#include "render/software/SoftwareFillers.h"
#include "tests/engine3d/fuzz/FuzzBytes.h"

namespace {

// 15 and 16 bits both take two bytes per pixel but are separate depths to the renderer.
constexpr int kDepthChoices[] = {32, 24, 16, 15, 8};

}  // namespace

// Target, depth buffer, camera and owner are set up once per input, then each pass of the loop
// reads one texture, material and polygon and draws them, so later polygons meet the pixels and
// depths left by earlier ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    const int depth = kDepthChoices[in.U8() % 5];
    // Rounds 15 up to two bytes: (15 + 1) / 8 = 2, while 8, 16, 24 and 32 give 1, 2, 3 and 4.
    const int bytes = (depth + 1) / 8;
    const int W = 1 + in.U8() % 24, H = 1 + in.U8() % 24;
    const bool negative = in.U8() & 1;
    std::vector<uint8_t> target(size_t(W * H * bytes));
    L3DWorld world;
    world.textureFormat = depth;
    L3DObject owner("o", &world);
    L3DCamera camera;
    // The view has the target's size, so clipping to the view also keeps to the target.
    camera.SetViewSize(W, H);
    camera.SetMaxVisibleDistance(1000);

    LRenderAPI_Software renderer(nullptr, nullptr);
    renderer.depth = uint8_t(depth);
    renderer.width = uint32_t(W);
    renderer.height = uint32_t(H);
    // A negative pitch stores the rows bottom up, and drawing then starts at the last row in
    // memory. With W = 4, H = 3 and 32 bits the pitch is -16 and row 0 starts at byte 32, so row 2
    // ends up at byte 0.
    renderer.SetPitch(negative ? -W * bytes : W * bytes);
    renderer.modeFlags = 16;
    renderer.features = in.U8() & 8;
    renderer.PrepareZBuffer();
    LRenderAPI_Software* previous =
        renderer.BeginDrawing(negative ? target.data() + size_t((H - 1) * W * bytes) : target.data());

    while (!in.Empty()) {
        // A texture of up to 16 x 16 texels, any size from 0, in the target's format.
        const int tw = in.U8() % 17, th = in.U8() % 17;
        std::vector<uint8_t> texels(size_t(tw * th * bytes));
        for (uint8_t& b : texels)
            b = in.U8();
        LTexture texture(nullptr, "t", nullptr);
        texture.ownsPixels = 0;
        // If either side is 0 there are no texels, and the texture has null pixels.
        texture.pixels = texels.empty() ? nullptr : texels.data();
        texture.width = tw;
        texture.height = th;
        texture.imagePitch = tw * bytes;
        texture.bitsPerPixel = uint32_t(depth);
        texture.keyColour = in.U32();
        texture.keyPaletteIndex = in.U8();
        texture.flags = in.U8() & kTextureColourKey;
        texture.tiling[0] = in.U8() & 1 ? 1.0f : in.Value();
        texture.tiling[1] = in.U8() & 1 ? 1.0f : in.Value();

        LMaterial material(nullptr, "m", nullptr, in.U32(), 0, nullptr);
        material.flags = in.U32() & (kMaterialWireFrame | kMaterialFlat | kMaterialMapped | kMaterialHidden);
        material.opacity = in.U8();
        material.paletteIndex = in.U8();
        // One byte value in four leaves the material without a texture, even when its flags say it
        // is mapped.
        material.textures[0] = in.U8() & 3 ? &texture : nullptr;
        // The owner outlives the pass, so the old lighting bits are cleared before new ones are
        // set.
        owner.flags = (owner.flags & ~(kObjGouraud | kObjLambert)) | (in.U8() & (kObjGouraud | kObjLambert));
        owner.cloneCount = in.U8() & 1;

        const int n = 3 + (in.U8() & 1);
        // Declared outside the block below so that the points outlive the polygon that refers to
        // them.
        std::vector<std::unique_ptr<L3DPoint>> points;
        {
            LPolygon_Software polygon(&owner, 0, nullptr);
            // Corners are given either in camera space and projected, or directly on the screen,
            // which skips projection and can put any values before the fillers.
            const bool cameraSpace = in.U8() & 1;
            for (int i = 0; i < n; ++i) {
                points.push_back(std::make_unique<L3DPoint>());
                L3DPoint& p = *points.back();
                if (cameraSpace) {
                    for (int k = 0; k < 3; ++k)
                        p.cameraPos[k] = in.Value() * 8.0f;
                    p.cameraPos[2] += 40.0f;
                    p.inView = camera.IsPointVisible(p);
                    p.ProjectCameraSpace(camera);
                } else {
                    p.screenPos[0] = in.Value() * 2.0f;
                    p.screenPos[1] = in.Value() * 2.0f;
                    p.screenPos[3] = in.F32();
                }
                for (int k = 0; k < 4; ++k)
                    p.storedUV[k] = in.Value();
                for (int k = 0; k < 4; ++k)
                    p.colour[k] = in.U8();
                polygon.AddPointRef(&p);
            }
            for (int i = 0; i < n; ++i)
                polygon.SetUV(i, in.Value() * 4.0f, in.Value() * 4.0f);
            for (int k = 0; k < 4; ++k)
                polygon.meanColour[k] = in.U8();
            polygon.material = &material;
            if (in.U8() & 1)
                polygon.UpdateTextureCoords();
            // The material must be attached by now, as the routine chosen here is the one called
            // through material.drawRoutine1 below.
            polygon.ChooseDrawRoutine(DrawGroupOfDepth(depth));
            // Screen-space corners have no camera position to classify, so the polygon is declared
            // inside and takes the unclipped path.
            polygon.viewClass = cameraSpace ? polygon.ClassifyAgainstView(camera) : uint16_t(kViewInside);
            if (cameraSpace && polygon.viewClass == kViewCrossing)
                LPolygon_Software::DrawClipped(polygon, camera);
            else if (material.drawRoutine1)
                material.drawRoutine1(polygon, camera);
            // Each of the low four bits adds one more way of drawing the same polygon; a value of
            // 9 gives the outline and the filled sprite.
            const uint8_t extra = in.U8();
            if (extra & 1)
                DrawOutlineOfDepth(polygon, depth);
            if (extra & 2)
                FillBackground(polygon, depth);
            if (extra & 4)
                FillScreenSprite(polygon, kSpriteTextured | (extra & kSpriteColourKey), depth);
            if (extra & 8)
                FillScreenSprite(polygon, kSpriteFilled, depth);
            // Material and owner are borrowed locals, so they are detached before the polygon is
            // destroyed, as ~Triangles does in the benchmark scene.
            polygon.material = nullptr;
            polygon.owner = nullptr;
        }
        // The pixels belong to the texels vector, so the texture lets go of them before both are
        // destroyed.
        texture.pixels = nullptr;
    }
    renderer.EndDrawing(previous);
    return 0;
}
