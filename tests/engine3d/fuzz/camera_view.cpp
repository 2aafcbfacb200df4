// Fuzz target: camera settings (any field of view, viewport including 0, near, far, fog) and
// points (huge, tiny, NaN) from the input, projected, entered in the depth list and walked.
#include <cstdlib>

#include "FuzzBytes.h"
#include "engine3d/L3DCamera.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    static L3DCamera* camera = new L3DCamera;  // one camera across runs, as a world keeps it
    L3DCamera& cam = *camera;
    cam.SetFocus(in.F32());
    cam.SetViewSize(int32_t(in.U16()) - 8, int32_t(in.U16()) - 8);
    cam.SetMinVisibleDistance(in.I32());
    cam.SetMaxVisibleDistance(in.I32());
    cam.SetFog(in.U8() & 0xE, in.U32(), in.F32(), in.F32(), in.F32());
    cam.SetAngles(in.Value(), in.Value(), in.Value(), in.U8() & 1);
    cam.SetPosition(in.Value(), in.Value(), in.Value());

    L3DLocation object(in.F32(), in.Value(), in.Value());
    object.scale[0] = in.Value();
    object.StoreHotSpot(in.Value(), in.Value(), in.Value());
    MatrixFromEuler(in.Value(), in.Value(), in.Value(), &object.worldMatrix, nullptr);

    LRendererVertex record;
    L3DPoint points[8];
    const L3DPoint* list[8];
    for (int round = 0; round < 64 && !in.Empty(); ++round) {
        cam.BeginDepthList();
        for (int i = 0; i < 8; ++i) {
            L3DPoint& p = points[i];
            p.SetValues(in.F32(), in.Value(), in.Value(), 0, 0, 0, 0);
            p.rendererVertex = (i & 1) ? &record : nullptr;
            p.ProjectFromLocal(object, cam);
            list[i] = &p;
            cam.AddToDepthList(&p, p.cameraPos[2]);
        }
        cam.GetClipCodes(list, 8);
        const float sphere[4] = {in.F32(), in.Value(), in.Value(), in.Value()};
        const int c = cam.ClassifySphere(sphere);
        if (c != kSphereInside && c != kSphereCrossing && c != kSphereOutside)
            std::abort();
        cam.WalkDepthList([&](void* polygon) {
            if (polygon < static_cast<void*>(points) || polygon >= static_cast<void*>(points + 8))
                std::abort();
        });
        // The walk empties every bucket.
        cam.WalkDepthList([](void*) { std::abort(); });
    }
    return 0;
}
