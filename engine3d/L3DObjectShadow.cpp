// The texture shadow of an object and the object's material operations.
#include <cmath>
#include <cstdio>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LTexture.h"
#include "engine3d/LAPICLBK.h"

namespace {

// Gives an object a four-cornered polygon as its shadow and changes the materials and mapping of
// its mesh. Enabling, sizing and texturing each ask CreateShadowPlane for the plane first, so none
// of them depends on another having run. The plane starts on the world's default shadow material,
// and a texture moves it to one named after the object. UpdateShadowHeight writes the height into
// the local corners, which PlaceShadowPlane then shifts and projects, so a new height has to be
// set before placing.
template <class F>
void ForEachPolygonOf(const LDataLink* list, F&& f)
{
    if (list)
        for (LDataLinkNode* n = list->head; n;) {
            // Read before f runs, so the walk can go on even if f takes this node out of the list.
            LDataLinkNode* next = n->next;
            f(*static_cast<LPolygon*>(n->data));
            n = next;
        }
}

void ShadowMaterialName(const L3DObject& o, char* out, size_t size)
{
    char name[256];
    o.GetName(name, sizeof name);
    std::snprintf(out, size, "ShadowMat : %s", name);
}

}  // namespace

void L3DObject::CreateShadowPlane()
{
    // A second call keeps the existing plane. Without a world or driver none is made, which is why
    // the callers look at shadow again afterwards.
    if (shadow || !world || !world->driver)
        return;
    LAPICLBK* d = world->driver;
    static constexpr float kCorners[4][7] = {
        {-10, 0, -10, 0, 0, 0, 0}, {-10, 0, 10, 0, 1, 0, 1}, {10, 0, 10, 1, 1, 1, 1}, {10, 0, -10, 1, 0, 1, 0}};
    shadow = d->CreatePolygon(this, 4, nullptr);
    if (!shadow)
        return;
    shadow->maxVertices = 4;
    // A point that cannot be created is left out, so the plane can have fewer than four corners;
    // the size methods check the count for that reason.
    for (const auto& c : kCorners)
        if (L3DPoint* p = d->CreatePoint(c[0], c[1], c[2], c[3], c[4], c[5], c[6]))
            shadow->AddPointRef(p);
    shadow->owner = this;
    shadow->SetMaterialAndCopyPoints(world->GetDefaultShadowMaterial(), world->driver);
    shadow->changed = 1;
}

void L3DObject::EnableShadow(int on)
{
    if (on) {
        CreateShadowPlane();
        if (!shadow) {
            // No plane could be made, so the flag must not claim a shadow.
            flags &= ~kObjTextureShadow;
        } else {
            flags |= kObjTextureShadow;
            SetPositionChanged(1);
        }
    } else {
        // Only the flag goes; plane, size and texture stay for the next time the shadow is
        // enabled.
        flags &= ~kObjTextureShadow;
    }
    PropagateFlagsToClones();
}

void L3DObject::SetShadowTextureSize(int32_t width, int32_t height)
{
    CreateShadowPlane();
    if (!shadow || shadow->vertexCount < 4)
        return;
    // A size of 64 by 32 puts the corners at x = -32 and 32, z = -16 and 16; GetShadowTextureSize
    // doubles the first corner again to return 64 and 32.
    const float a = float(width) / 2.0f, b = float(height) / 2.0f;
    const float xz[4][2] = {{-a, -b}, {a, -b}, {a, b}, {-a, b}};
    for (int i = 0; i < 4; ++i) {
        shadow->vertices[size_t(i)]->localPos[0] = xz[i][0];
        shadow->vertices[size_t(i)]->localPos[2] = xz[i][1];
    }
    shadow->BuildPlanes(1);
}

void L3DObject::GetShadowTextureSize(int32_t* width, int32_t* height) const
{
    *width = *height = 0;
    if (!shadow || shadow->vertexCount < 1)
        return;
    const float* p = shadow->vertices[0]->localPos;
    auto truncated = [](float v) {
        const float a = std::fabs(2.0f * v);
        // Values from 2147483648 up do not fit an int32_t, and converting them would be undefined;
        // they give 0, as does a NaN, which fails the comparison.
        return a < 2147483648.0f ? int32_t(a) : 0;
    };
    *width = truncated(p[0]);
    *height = truncated(p[2]);
}

LMaterial* L3DObject::GetShadowMaterial() const { return shadow ? shadow->material : nullptr; }

LTexture* L3DObject::GetShadowTexture() const
{
    const LMaterial* m = GetShadowMaterial();
    return m ? m->GetTexture(0) : nullptr;
}

void L3DObject::SetShadowTexture(LTexture* texture)
{
    CreateShadowPlane();
    if (!shadow || !world)
        return;
    LMaterial* m = shadow->material;
    if (texture) {
        if (!world->textures->FindNode(texture))
            world->textures->AddTexture(texture);
        // Only a plane still on the default shadow material needs one of its own; otherwise the
        // present material just gets the new texture.
        if (m == world->GetDefaultShadowMaterial()) {
            // The prefix has 12 characters; with up to 255 of the name and the closing zero that
            // makes 268, so 300 holds the whole search name.
            char name[300];
            ShadowMaterialName(*this, name, sizeof name);
            // Looked up before it is created, so objects with the same name share one shadow
            // material.
            m = world->materials->FindMaterialByName(name);
            if (!m)
                m = world->materials->CreateMaterial(name, nullptr, 0, 0, nullptr);
        }
        if (!m)
            return;
        m->SetTexture(0, texture);
        shadow->SetMaterialAndCopyPoints(m, world->driver);
        m->SetMapped(1);
        m->SetWireFrame(0);
        texture->ReleaseRendererData();
    } else {
        if (m && m != world->GetDefaultShadowMaterial()) {
            // The plane moves to the default material before its own one is released, so it is not
            // left pointing at the released material.
            shadow->SetMaterialAndCopyPoints(world->GetDefaultShadowMaterial(), world->driver);
            world->materials->ReleaseMaterial(m);
        }
        if (shadow->material)
            shadow->material->SetFlat(1);
    }
    if (LMaterial* sm = shadow->material) {
        sm->SetSemiTransparency(192);
        sm->flags |= kMaterialTextureShadow;
    }
    shadow->BuildPlanes(1);
}

void L3DObject::UpdateShadowHeight()
{
    if (!boundingBox || !shadow)
        return;
    // Without an octree the start value stays, and the plane ends up almost ten million units
    // below the object.
    float d = 9999999.0f, d2 = 9999999.0f;
    if (world && world->cluster && world->cluster->HasOctree())
        world->cluster->QueryDistances(position, 0.0f, &d, &d2);
    // With the distance d = 5 the local height is -4.9, which is 0.1 above the surface found.
    for (L3DPoint* p : shadow->vertices)
        p->localPos[1] = 0.1f - d;
}

void L3DObject::PlaceShadowPlane(L3DCamera* camera)
{
    if (!shadow)
        return;
    for (L3DPoint* p : shadow->vertices) {
        // Only the position is added, so the plane stays level and unturned however the object is
        // rotated.
        for (int i = 0; i < 3; ++i)
            p->worldPos[i] = p->localPos[i] + position[i];
        p->Project(*camera);
    }
}

void L3DObject::ReplaceMaterial(LMaterial* from, LMaterial* to, int recursive)
{
    ForEachPolygonOf(GetPolygonList(), [&](LPolygon& p) {
        if (p.material == from)
            p.SetMaterial(to);
    });
    if (recursive == 1)
        ForEachChild([&](L3DObject* c) { c->ReplaceMaterial(from, to, recursive); });
}

void L3DObject::ApplySphericalMapping()
{
    constexpr float k = 0.4878049f;
    if (const LBasePoint* pool = GetPoints())
        for (int32_t i = 0; i < pool->count; ++i) {
            L3DPoint& p = *pool->GetPoint(i);
            // Normal components from -1 to 1 map to coordinates from 1 down to about 0.024, and 0
            // gives about 0.512. The vertex normals must be up to date before this runs.
            const float u = 1.0f - (p.normal[0] + 1.0f) * k;
            const float v = 1.0f - (p.normal[1] + 1.0f) * k;
            p.storedUV[0] = p.storedUV[2] = u;
            p.storedUV[1] = p.storedUV[3] = v;
        }
}

void L3DObject::RebuildMaterialCache()
{
    if (LCacheMaterialList* caches = GetCaches()) {
        caches->RemoveAt(-1);
        // A polygon without material would never leave its cache again.
        ForEachPolygonOf(GetPolygonList(), [&](LPolygon& p) {
            if (!p.material)
                return;
            p.DetachSharedVertices();
            caches->AddPolygon(p.material, &p);
        });
    }
    // Children are rebuilt even when this object has no cache list.
    ForEachChild([](L3DObject* c) { c->RebuildMaterialCache(); });
}

int L3DObject::GroupPolygonsByMaterial(uint8_t mask)
{
    // Only the bit of value 4 counts: a mask of 6 groups the polygons, a mask of 3 does nothing.
    if (mask & 4)
        LMultiBasePoly::GroupPolygonsByMaterial();
    return 0;
}

void L3DObject::SelectDrawRoutines()
{
    if (boundingBox)
        boundingBox->SelectDrawRoutines();
    // Goes through every frame's polygons, not just those of the current one, so that a later
    // change of frame finds its routines already chosen.
    for (int32_t f = 0; f < GetFrameCount(); ++f)
        ForEachPolygonOf(GetFramePolygons(f), [](LPolygon& p) { p.SelectDrawRoutine(); });
    ForEachChild([](L3DObject* c) { c->SelectDrawRoutines(); });
}
