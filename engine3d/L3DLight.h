// Point lights: a position, an integer radius, an intensity and a colour shared through the
// world's colour table. A light adds to the vertices inside its lit box with a contribution
// that falls off linearly with distance, and files itself in the light lists of the octree
// nodes its box touches. Static lights add to the first colour set, dynamic ones to the final
// set. The world's light manager creates, lists, finds, removes and saves them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine3d/L3DObject.h"
#include "engine3d/LDataLink.h"

class LBaseLight;
class QsbChunkWriter;

enum : uint32_t { kTypeLight = 0x44 };

// One entry of the world's light-colour table; the node's use count counts its lights.
struct LLightColor {
    uint32_t value;  // red in bits 0-7, green 8-15, blue 16-23
    uint32_t red, green, blue;
    LDataLink* table;  // not owned

    // The first entry of that value with one use more, else a new one behind the first.
    static LLightColor* FindOrAdd(LDataLink& table, uint32_t value);
    // Deletes every entry and empties the table.
    static void DestroyTable(LDataLink& table);
};

class L3DLight : public L3DObject {
public:
    enum : int32_t { kDynamic = 2, kStatic = 4 };
    static constexpr int32_t kKeep = -99999;

    L3DLight(LBaseLight* manager, L3DWorld* world, int32_t type, const L3DLocation* location, int32_t radius,
             int32_t intensity, LLightColor* colour);
    ~L3DLight() override;

    // kKeep leaves a value; only a dynamic light takes the radius.
    void SetRadiusAndIntensity(int32_t radius, int32_t intensity, int show);
    int32_t GetIntensity() const { return intensity; }
    // The object's GetRadius is its bounding radius: the light's has its own name.
    int32_t GetLightRadius() const { return lightRadius; }
    uint32_t GetColor() const { return colour ? colour->value : 0; }
    // A new colour takes its own table entry; the old entry stays.
    void SetColor(uint32_t value);

    // Refused while the manager hides lights.
    void ShowBoundingBox(int show, int recursive) override;
    void Show() override;
    void Hide(int recursive) override;
    int CanMove() override { return IsDynamic(); }
    void OnMoved() override;
    // Lights are not cloned; a copy is a new dynamic light of the same radius, intensity,
    // colour and scale, at the given place or at this light's.
    L3DObject* Clone(const L3DLocation*) override { return nullptr; }
    L3DObject* Copy(const L3DLocation* location) override;

    void ComputeLitBox();
    // Leaves the nodes it lit, collects those its box touches and files itself there.
    void Relight();
    void DetachFromObjects();
    // Unless hidden: the light's polygons, then its marker (the shown bounding box, each
    // polygon marked visible and not outside the view), go to the camera's depth list.
    void SubmitDepthSorted(L3DCamera* camera);
    // Towards the light colour by f = (1 - d / radius) x intensity / 256, inside the lit box
    // and the radius: the static set, or the final set.
    void LightPointStatic(L3DPoint& point) const;
    void LightPointDynamic(L3DPoint& point) const;
    // The light record: radius, intensity, position, colour, name and location.
    uint32_t Save(QsbChunkWriter& writer, uint32_t mask) const override;

    float litMin[3] = {0, 0, 0};
    float litMax[3] = {0, 0, 0};
    float centre[3] = {0, 0, 0};
    std::vector<L3DObject*> litNodes;
    uint8_t intensity = 0;
    int32_t lightRadius = 0;
    LLightColor* colour;   // not owned: the world's table
    LBaseLight* manager;  // not owned

private:
    void BuildMarker();
    // The lit box and the lit nodes brought to the light's position, unless it is hidden.
    void FollowPosition();
    void LightSet(L3DPoint& point, uint8_t* set) const;
    void MarkNodes() const;
    L3DObject* ClusterObject() const;

protected:
    // A light moved or turned with its parent follows at once: its lit box and the nodes it
    // lights.
    void SetSubtreeBit(uint32_t bit, int on) override;
};

class LBaseLight {
public:
    enum : int { kStatusNoLight = 10 };

    explicit LBaseLight(L3DWorld* w) : world(w) {}
    ~LBaseLight();
    LBaseLight(const LBaseLight&) = delete;
    LBaseLight& operator=(const LBaseLight&) = delete;

    // Type 2 dynamic, 4 static; each list takes it behind its first entry.
    L3DLight* CreateLight(int32_t type, const L3DLocation* location, int32_t radius, int32_t intensity,
                          uint32_t colour);
    int RemoveLight(L3DLight* light, int destroy);
    // -2 removes every light.
    int RemoveLightAt(int32_t index, int destroy);
    L3DLight* FindLightByName(const char* name) const;
    // From the given light on, itself included.
    L3DLight* FindLightByNameFrom(const L3DLight* from, const char* name) const;
    // Dynamic lights projected when the camera turned.
    void ProjectLights(L3DCamera* camera);
    void PickLights(L3DCamera* camera, int32_t x, int32_t y, L3DObject** found, float* best);
    void RelightAll();
    // Once per frame, with back-face culling off: the static lights, then the dynamic ones,
    // submit their markers depth-sorted.
    void SubmitMarkers(L3DCamera* camera);
    // Every light leaves the nodes it lit (before the octree goes).
    void DetachAll();
    // "BLIG": the counts of saved dynamic and static lights, then their records.
    void SaveQSB(QsbChunkWriter& writer, uint32_t mask) const;

    LDataLink all;
    L3DWorld* world;  // not owned
    LDataLink staticLights;
    LDataLink dynamicLights;
    uint32_t lightsShown = 1;
    LDataLink colours;  // the light-colour table; entries stay until the world goes

private:
    int RemoveLightNode(LDataLinkNode* node, int destroy);
};
