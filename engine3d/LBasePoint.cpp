// Vertex pool.
#include "engine3d/LBasePoint.h"

#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "render/LAPICLBK.h"
#include "scenefiles/QsbChunkWriter.h"

LBasePoint::LBasePoint() { Resize(); }

// The destructor is not virtual: pools are destroyed by their mesh frames only.
LBasePoint::~LBasePoint() { RemoveAll(); }

void LBasePoint::Resize()
{
    points.resize(size_t(capacity), nullptr);
    useCounts.resize(size_t(capacity), 0);
}

void LBasePoint::Reserve()
{
    if (count < capacity)
        return;
    capacity += kCapacityStep;
    Resize();
}

int32_t LBasePoint::Append(L3DPoint* point, int32_t useCount)
{
    Reserve();
    points[size_t(count)] = point;
    useCounts[size_t(count)] = useCount;
    return count++;
}

void LBasePoint::DestroyPoint(L3DPoint* point) const
{
    if (world && world->driver)
        world->driver->DestroyPoint(point);
    else
        delete point;
}

L3DPoint* LBasePoint::FindOrAddPoint(float x, float y, float z, float u1, float v1, float u2, float v2, int32_t useCount)
{
    if (flags & kPoolMergeEqual) {
        for (int32_t i = 0; i < count; ++i) {
            L3DPoint* p = points[size_t(i)];
            if (p->localPos[0] == x && p->localPos[1] == y && p->localPos[2] == z && p->storedUV[0] == u1 &&
                p->storedUV[1] == v1 && p->storedUV[2] == u2 && p->storedUV[3] == v2) {
                int32_t& entry = useCounts[size_t(i)];
                if (useCount != -1)
                    entry = useCount;
                else
                    entry = p->useCount != 0 ? entry + 1 : 1;
                return p;
            }
        }
    }
    if (!world || !world->driver)
        return nullptr;
    L3DPoint* p = world->driver->CreatePoint(x, y, z, u1, v1, u2, v2);
    p->useCount = 0;
    Append(p, useCount == -1 ? 1 : useCount);
    return p;
}

int32_t LBasePoint::AddPoint(L3DPoint* point)
{
    if (flags & kPoolMergeEqual) {
        const int32_t i = IndexOf(point);
        if (i >= 0) {
            int32_t& entry = useCounts[size_t(i)];
            entry = point->useCount != 0 ? entry + 1 : 1;
            return i;
        }
    }
    return Append(point, 1);
}

int LBasePoint::RemovePoint(L3DPoint* point)
{
    const int32_t i = point ? IndexOf(point) : -1;
    if (i < 0)
        return kStatusVertexAbsent;
    if (point->useCount > 0)
        --point->useCount;
    if (--useCounts[size_t(i)] != 0)
        return 0;
    for (int32_t k = i + 1; k < count; ++k) {
        points[size_t(k) - 1] = points[size_t(k)];
        useCounts[size_t(k) - 1] = useCounts[size_t(k)];
    }
    // The smallest multiple of 8 above the new count; the slots past it zeroed.
    const int32_t left = count - 1;
    capacity = (left / kCapacityStep + 1) * kCapacityStep;
    Resize();
    for (int32_t k = left; k < capacity; ++k) {
        points[size_t(k)] = nullptr;
        useCounts[size_t(k)] = 0;
    }
    if ((flags & kPoolOwnsPoints) && point->useCount < 1)
        DestroyPoint(point);
    count = left;
    return 0;
}

void LBasePoint::RemoveAll()
{
    if (!(flags & kPoolOwnsPoints))
        return;
    for (int32_t i = 0; i < count; ++i) {
        L3DPoint* p = points[size_t(i)];
        if (p->useCount > useCounts[size_t(i)])
            p->useCount -= useCounts[size_t(i)];
        else
            DestroyPoint(p);
    }
    count = 0;
    capacity = kCapacityStep;
    points.assign(size_t(capacity), nullptr);
    useCounts.assign(size_t(capacity), 0);
}

L3DPoint* LBasePoint::GetPoint(int32_t index) const
{
    return index >= 0 && index < count ? points[size_t(index)] : nullptr;
}

int32_t LBasePoint::IndexOf(const L3DPoint* point) const
{
    for (int32_t i = 0; i < count; ++i)
        if (points[size_t(i)] == point)
            return i;
    return -1;
}

LBasePoint& LBasePoint::Assign(const LBasePoint& source)
{
    capacity = source.capacity;
    points.assign(size_t(capacity), nullptr);
    useCounts.assign(size_t(capacity), 0);
    count = world && world->driver ? source.count : 0;
    for (int32_t i = 0; i < count; ++i) {
        const L3DPoint& s = *source.points[size_t(i)];
        L3DPoint* p = world->driver->CreatePoint(0, 0, 0, 0, 0, 0, 0);
        for (int k = 0; k < 3; ++k) {
            p->localPos[k] = s.localPos[k];
            p->worldPos[k] = s.worldPos[k];
            p->normal[k] = s.normal[k];
        }
        for (int k = 0; k < 5; ++k)
            p->screenPos[k] = s.screenPos[k];
        for (int k = 0; k < 4; ++k) {
            p->storedUV[k] = s.storedUV[k];
            p->colour[k] = s.colour[k];
            p->staticColour[k] = s.staticColour[k];
        }
        p->light = s.light;
        p->shadingTable = s.shadingTable;
        p->useCount = s.useCount;
        points[size_t(i)] = p;
        useCounts[size_t(i)] = source.useCounts[size_t(i)];
    }
    return *this;
}

void LBasePoint::Save(QsbChunkWriter& writer, int32_t) const
{
    writer.WriteU16(uint16_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const L3DPoint& p = *points[size_t(i)];
        const float v[10] = {p.localPos[0], p.localPos[1], p.localPos[2], p.storedUV[0], p.storedUV[1],
                             p.storedUV[2],  p.storedUV[3],  p.normal[0],   p.normal[1],   p.normal[2]};
        writer.WriteVertex(v);
    }
}
