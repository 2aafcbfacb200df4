// The script class Point3D: one vertex of a mesh frame's vertex pool (or a free point of a
// World), with the Objects through which it was reached; collected when no value holds it.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "engine3d/LManageCLBKObject.h"

#include <vector>

class CIObject;
class CIWorld;
class L3DPoint;

class CIPoint3D : public CIBaseClassImpl, public LCLBKObject {
public:
    explicit CIPoint3D(CInterpretor* interpretor);

    void Execute(int memberId) override;
    // Unlinks the point; a point that no pool and no polygon took is released with it.
    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    // An owner (World, Object or Polygon), then x, y, z, u, v, u2, v2. Raises 14, 15.
    void Construct() override;
    void OnEngineDelete() override;

    // The Point3D of an engine point (the linked one, with the Object entered as an owner),
    // made on first use; null for none.
    static CIPoint3D* FromEnginePoint(CInterpretor* interpretor, CIWorld* world, L3DPoint* point, CIObject* object);
    L3DPoint* Engine() const { return m_point; }
    CIWorld* World() const { return m_world; }

private:
    void AddOwner(CIObject* object);
    // Unlinks the point, releasing a free one that no polygon took.
    void ReleasePoint(bool teardown);
    void Move(int axis);
    void RefreshViews();

    CIWorld* m_world = nullptr;
    L3DPoint* m_point = nullptr;  // owned by a vertex pool, or by this object while in none
    bool m_free = false;          // made with a World alone
    std::vector<CIObject*> m_owners;
};

void RegisterPoint3DClass();
