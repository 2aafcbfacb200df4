// Geometry as scene files deliver it: vertices of any floats and 3- or 4-vertex polygons, their
// planes built, then classified and clipped against a fixed camera, the sweep, the containment and plane-point tests and the ambient step.
#include <cmath>
#include <cstdlib>

#include "FuzzBytes.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DLightAmbiant.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LAPICLBK.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    // Declared before the world that points to it, so it is destroyed after the world.
    LAPICLBK driver;
    L3DWorld world;
    world.driver = &driver;
    world.culling = in.U8() & 1;
    L3DObject object(nullptr, &world);
    const float vector[3] = {in.Value(), in.Value(), in.Value()};
    L3DLightAmbiant light(&world, vector, in.Value(), in.Value(), in.U32());
    L3DCamera camera;
    camera.SetViewSize(640, 480);
    camera.SetMaxVisibleDistance(1000);
    while (!in.Empty()) {
        LPolygon polygon(&object);
        // Set before the vertices are added: 3 or 4, as the low bit says.
        polygon.maxVertices = 3 + (in.U8() & 1);
        for (int i = 0; i < polygon.maxVertices; ++i)
            polygon.AddVertexCoords(in.Value(), in.Value(), in.Value(), in.Value(), in.Value(), 0, 0);
        polygon.BuildPlanes(in.U8() & 1);
        // The local positions taken as camera space: projected, classified and clipped.
        for (int i = 0; i < polygon.GetVertexCount(); ++i) {
            L3DPoint& v = *polygon.GetVertex(i);
            // World and camera space get the same scaled copy, which stands in for the transforms.
            // Visibility and projection are worked out from it before the polygon is classified
            // and clipped.
            for (int k = 0; k < 3; ++k)
                v.worldPos[k] = v.cameraPos[k] = v.localPos[k] * 8.0f;
            v.inView = camera.IsPointVisible(v);
            v.ProjectCameraSpace(camera);
        }
        polygon.ClassifyAgainstView(camera);
        L3DPoint* clipped[16];
        // Room runs from 4 to 16 and so never exceeds the array: byte 12 gives 16, byte 13 starts
        // again at 4.
        const int32_t room = 4 + (in.U8() % 13);
        // Starts at -1, so a clip that returns without storing a count is caught by the test
        // below.
        int32_t count = -1;
        polygon.ClipToView(camera, polygon.vertices.data(), clipped, room, &count, in.U8() & 1);
        // The count must lie within the room given, and the clip vertices the camera has handed
        // out must not exceed its fixed capacity.
        if (count < 0 || count > room || camera.clipVertexCount > L3DCamera::kClipVertexCount)
            std::abort();
        float A[4], B[4], D[4], out[4] = {}, q[4] = {};
        for (int c = 0; c < 3; ++c) {
            A[c] = in.Value();
            B[c] = in.Value();
            D[c] = in.Value();
        }
        A[3] = B[3] = D[3] = 0;
        polygon.SweepSphere(in.Value(), A, B, out, D, in.Value());
        const float p[4] = {in.Value(), in.Value(), in.Value(), 0};
        // The answer must be exactly 0 or 1, whatever the point and the second argument are.
        const int inside = polygon.ContainsPointXZ(p, in.Value());
        if (inside != 0 && inside != 1)
            std::abort();
        polygon.FindPlanePoint(p, in.Value(), q, in.Value());
        // Runs last, over the polygon's own vertices, with the static lights of the object that
        // owns the polygon.
        for (int i = 0; i < polygon.GetVertexCount(); ++i)
            light.LightPoint(object, *polygon.GetVertex(i), object.staticLights, object.staticLightCount);
    }
    return 0;
}
