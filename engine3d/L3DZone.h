// Zones: invisible turned boxes scripts ask whether a point or an object is inside, with the
// wireframe box shown while the world shows zones; and the world's list of them.
#pragma once

#include <cstdint>

#include "engine3d/L3DObject.h"
#include "engine3d/LDataLink.h"

class LBase3DZone;
class QsbChunkWriter;

enum : uint32_t { kTypeZone = 0x2004 };

class L3DZone : public L3DObject {
public:
    static constexpr int32_t kKeep = -99999;

    L3DZone(LBase3DZone* list, L3DWorld* world, const L3DLocation* source, int32_t lx, int32_t ly, int32_t lz,
            int show, LCLBKObject* callback);
    ~L3DZone() override;

    // The source's position with no rotation; lengths of kKeep stay; the box is rebuilt only
    // when a length changed.
    void BuildMesh(const L3DLocation* source, int32_t lx, int32_t ly, int32_t lz, int show);
    // Within the half lengths (integers: a length of 5 gives 2) along the zone's own axes;
    // the scale plays no part.
    int ContainsPoint(const float p[3]);
    int ContainsObject(const L3DLocation& location) { return ContainsPoint(location.position); }
    // Shown only while the world shows zones.
    void SetBoxShown(int show);

    void SetGouraud(int) override {}
    void SetLambert(int) override {}
    void Show() override { SetBoxShown(1); }
    void Hide(int) override { SetBoxShown(0); }
    // Zones are neither cloned nor copied.
    L3DObject* Clone(const L3DLocation*) override { return nullptr; }
    L3DObject* Copy(const L3DLocation*) override { return nullptr; }

    LMatrix inverseOrientation = kIdentityMatrix;
    float cachedAngles[3] = {0, 0, 0};
    uint32_t lengths[3] = {0, 0, 0};
    LBase3DZone* zoneList;  // not owned
};

class LBase3DZone : public LDataLink {
public:
    enum : int { kStatusNoZone = 8 };

    explicit LBase3DZone(L3DWorld* w) : world(w) {}
    ~LBase3DZone();
    LBase3DZone(const LBase3DZone&) = delete;
    LBase3DZone& operator=(const LBase3DZone&) = delete;

    // Appended; hidden while zones are not shown.
    int AddZone(L3DZone* zone);
    L3DZone* CreateZone(const L3DLocation* source, int32_t lx, int32_t ly, int32_t lz, int show,
                        LCLBKObject* callback);
    // -1 removes every zone.
    int RemoveZoneAt(int32_t index, int destroy);
    int RemoveZone(L3DZone* zone, int destroy);
    // From the start zone on, itself included; names compared without regard to case.
    L3DZone* FindZoneByNameFrom(const L3DZone* start, const char* name) const;
    // Zones without a parent are updated and drawn.
    void UpdateAll(L3DCamera* camera);
    void PickAll(L3DCamera* camera, int32_t x, int32_t y, L3DObject** found, float* best);
    // "BZON": the saved zones' lengths (16 bits), names and locations.
    void SaveQSB(QsbChunkWriter& writer) const;

    L3DWorld* world;  // not owned
    int32_t zonesShown = 1;
};
