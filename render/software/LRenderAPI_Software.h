// The renderer that draws a world with the CPU into pixel memory of 8, 15, 16, 24 or 32 bits
// with a 32-bit depth buffer. Its presenters supply the target (lock, unlock, pitch) and the
// frame's beginning and end; the polygon kind's set-ups and fillers draw into it through the
// process-wide current renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/LRenderAPICLBK.h"
#include "render/software/ScanEdge.h"

class LMaterial;
class LPolygon;

class LRenderAPI_Software : public LRenderAPICLBK {
public:
    LRenderAPI_Software(L3DWorld* world, LAPICLBK* driver);
    ~LRenderAPI_Software() override;

    void RenderFrame() override;
    int AttachCamera(L3DCamera* c) override;
    void DetachCamera() override;
    void DrawSprite(L3DCamera* c, LSprite* sprite) override;
    void DrawBackground(L3DCamera* c, LSprite* sprite) override;
    int IsFeatureSupported(uint32_t feature) const override;
    void EnableFeature(uint32_t feature) override;
    void DisableFeature(uint32_t feature) override;

    // Sizes the depth buffer to the target (again only when the pitch or height changed) and
    // clears it.
    void PrepareZBuffer();
    // -99999 keeps the pitch; the viewport returns to its defaults in every case.
    void SetPitchAndViewport(int32_t p);
    // Makes the scan-line buffers hold one entry per line of the target.
    void SizeScanBuffers();
    // The drawing part of a frame: this renderer current (the previous one is returned) over
    // the locked pixels; EndDrawing restores the previous renderer.
    LRenderAPI_Software* BeginDrawing(uint8_t* pixels);
    void EndDrawing(LRenderAPI_Software* previous);

    int BytesPerPixel() const { return (depth + 1) / 8; }
    // The renderer whose frame is running, null outside frames.
    static LRenderAPI_Software* current;

    std::unique_ptr<int32_t[]> zBuffer;
    uint32_t zBufferSize = 0;
    uint32_t zBufferRowLength = 0;
    uint32_t zBufferHeight = 0;
    uint8_t* targetPixels = nullptr;
    std::vector<int32_t> spanStartX, spanEndX;
    std::vector<ScanEdge> edgesA, edgesB;
    LPolygon* spritePolygon = nullptr;  // made and destroyed through the driver
    std::unique_ptr<LMaterial> spriteMaterial;
    // The clipped vertices a polygon is drawn through; room for the camera's clip list.
    std::vector<L3DPoint*> clipList;
    std::vector<float> clipUVs;
};
