// The script class Polygon: one polygon of an Object's mesh frame, its vertices and material;
// collected when no value holds it.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "engine3d/LManageCLBKObject.h"

class CIObject;
class CIWorld;
class LPolygon;

class CIPolygon : public CIBaseClassImpl, public LCLBKObject {
public:
    explicit CIPolygon(CInterpretor* interpretor);

    void Execute(int memberId) override;
    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    // An Object, then vertices. Raises 14, 15 and the vertex errors.
    void Construct() override;
    void OnEngineDelete() override;

    // The Polygon of an engine polygon, made on first use; null for none or a polygon without
    // owner object.
    static CIPolygon* FromEnginePolygon(CInterpretor* interpretor, CIWorld* world, LPolygon* polygon);
    // The same for a polygon met in a collision, where a polygon of the static geometry, which
    // no Object holds, gets a Polygon without owner.
    static CIPolygon* FromContactPolygon(CInterpretor* interpretor, CIWorld* world, LPolygon* polygon);
    LPolygon* Engine() const { return m_polygon; }
    CIObject* Owner() const { return m_owner; }

private:
    static CIPolygon* Make(CInterpretor* interpretor, LPolygon* polygon, CIObject* owner);
    // Appends (insert false) or inserts the vertices from argument first on.
    void AddPoints(int first, bool insert);
    void Changed();

    LPolygon* m_polygon = nullptr;  // owned by the mesh
    CIObject* m_owner = nullptr;
};

void RegisterPolygonClass();
