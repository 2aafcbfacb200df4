// Blobs and the world's blob list.
#include "engine3d/L3DBlob.h"

#include <cmath>

#include "engine3d/AsciiNames.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LAPICLBK.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// Builds camera-facing quads of two triangles and keeps them in a list that creates, removes,
// finds, turns, collides, draws and saves them. Creation builds the quad, inserts the blob and
// sets its ownerList; that back pointer lets a blob unlink itself when deleted and read the list's
// shown state. Turning is a pass of its own, apart from the one that collides, updates and draws.
// Saving writes a count followed by the records of the blobs that are to be saved.
constexpr int kTriangles[2][3] = {{3, 1, 0}, {2, 1, 3}};

// Null when the polygon list or the entry is missing, which is how BuildGrid and Save notice a
// blob without a quad.
LPolygon* Triangle(const L3DObject& o, int32_t index)
{
    const LDataLink* list = o.GetPolygonList();
    const LDataLinkNode* n = list ? list->NodeAt(index) : nullptr;
    return n ? static_cast<LPolygon*>(n->data) : nullptr;
}

}  // namespace

L3DBlob::L3DBlob(const char* name, L3DWorld* w, LCLBKObject* callback) : L3DObject(name, w, callback)
{
    type = kTypeBlob;
}

// A blob deleted directly unlinks itself here; one deleted through RemoveBlob arrives with
// ownerList already null and skips this.
L3DBlob::~L3DBlob()
{
    if (ownerList)
        if (LDataLinkNode* n = ownerList->FindNode(this))
            ownerList->RemoveNode(n, 1);
}

void L3DBlob::BuildGrid(int32_t w, int32_t h, LMaterial* material)
{
    if (w == kBlobKeepSize)
        w = width;
    if (h == kBlobKeepSize)
        h = height;
    LPolygon* first = Triangle(*this, 0);
    if (w != width || h != height || !first) {
        width = w;
        height = h;
        const float hw = float(w) * 0.5f, hh = float(h) * 0.5f;
        // Centred on the blob's own origin, with halves kept as floats: 5 by 20 spans -2.5 to 2.5
        // and -10 to 10. The 0 and 1 values are one pair given twice.
        const float corners[4][6] = {
            {-hw, -hh, 0, 0, 0, 0}, {-hw, hh, 0, 1, 0, 1}, {hw, hh, 1, 1, 1, 1}, {hw, -hh, 1, 0, 1, 0}};
        LBasePoint* pool = GetPoints();
        // An existing quad is resized in place, keeping its polygons and materials. Pool point i
        // takes corner i, so this relies on the points staying in the order in which they were
        // added below.
        if (first && pool && pool->count >= 4) {
            for (int i = 0; i < 4; ++i) {
                pool->GetPoint(i)->localPos[0] = corners[i][0];
                pool->GetPoint(i)->localPos[1] = corners[i][1];
            }
            for (int t = 0; t < 2; ++t)
                if (LPolygon* p = Triangle(*this, t))
                    p->BuildPlanes(1);
            SetPositionChanged(1);
        } else if (pool && world) {
            pool->world = world;
            pool->DisableMerge();
            L3DPoint* v[4];
            for (int i = 0; i < 4; ++i) {
                const float* c = corners[i];
                v[i] = pool->FindOrAddPoint(c[0], c[1], 0, c[2], c[3], c[4], c[5], -1);
                if (v[i])
                    v[i]->colour[0] = v[i]->colour[1] = v[i]->colour[2] = v[i]->colour[3] = 0xFF;
            }
            pool->EnableMerge();
            // Both triangles share the diagonal between corners 1 and 3 and run the same way
            // round, so they face the same side.
            for (const auto& t : kTriangles) {
                if (!v[t[0]] || !v[t[1]] || !v[t[2]])
                    break;
                LPolygon* p = world->driver ? world->driver->CreatePolygon(this, 2, nullptr) : new LPolygon(this);
                if (!p)
                    break;
                for (int k : t)
                    p->AddVertex(v[k]);
                // A nonzero result leaves the polygon with this function, which must release it
                // the way it was made: through the driver if there is one, otherwise with delete.
                if (AddPolygon(p, 1) != 0) {
                    world->driver ? world->driver->DestroyPolygon(p) : delete p;
                    break;
                }
                p->SetMaterial(world->GetDefaultMaterial());
            }
        }
        SetOrientationChanged(1);
        UpdateBoundingBox(1);
        SetOrientationChanged(1);
    }
    first = Triangle(*this, 0);
    // The first triangle stands for both in this comparison. A null material leaves the present
    // ones alone.
    if (material && first && material != first->material)
        for (int t = 0; t < 2; ++t)
            if (LPolygon* p = Triangle(*this, t))
                p->SetMaterial(material);
}

void L3DBlob::Show()
{
    // A blob taken off its list has no ownerList, so it is refused too.
    if (world && ownerList && ownerList->shown == 1)
        L3DObject::Show();
}

uint32_t L3DBlob::Save(QsbChunkWriter& writer, uint32_t /*mask*/) const
{
    // An unsaved blob writes nothing at all, which keeps the records in step with the count the
    // list writes first.
    if (!IsSaved())
        return 0;
    writer.WriteU16(uint16_t(width));
    writer.WriteU16(uint16_t(height));
    // The first triangle supplies opacity and material for the whole quad; without one both are
    // written as 0.
    const LPolygon* first = Triangle(*this, 0);
    const LMaterial* m = first ? first->material : nullptr;
    writer.WriteU8(m ? m->opacity : 0);
    char name[256];
    GetName(name, sizeof name);
    writer.WriteString(name);
    writer.WriteU16(uint16_t(m && world ? world->materials->IndexOfMaterial(m) : 0));
    L3DLocation::Save(writer);
    const uint32_t start = writer.BeginChunk(ChunkTag("BLOB"), 0);
    writer.WriteU8(uint8_t(facingAxes));
    return writer.EndChunk(start);
}

LBase3DBlob::~LBase3DBlob() { RemoveBlob(-1, 1); }

L3DBlob* LBase3DBlob::CreateBlob(const L3DLocation& position, const char* name, int32_t width, int32_t height,
                                 LMaterial* material, LCLBKObject* callback)
{
    auto* blob = new L3DBlob(name, world, callback);  // owned by this list
    blob->SetDynamic();
    blob->facingAxes = 4;
    // Gives kBlobKeepSize something to keep: a width of -99999 and a height of 32 end as 10 by 32.
    // The second call then resizes this quad and applies the material.
    blob->BuildGrid(10, 10, nullptr);
    blob->BuildGrid(width, height, material);
    blob->SetPositionFrom(position);
    InsertAfter(blob, nullptr);
    blob->ownerList = this;
    if (blob->IsVisible() && shown == 0)
        blob->Hide(0);
    return blob;
}

int LBase3DBlob::RemoveBlob(int32_t index, int destroy)
{
    if (index == -1) {
        // Removing the head until none is left avoids stepping through nodes that are being freed.
        while (head)
            RemoveBlob(0, destroy);
        return 0;
    }
    LDataLinkNode* n = NodeAt(index);
    if (index < 0 || index >= count || !n)
        return 11;
    auto* blob = static_cast<L3DBlob*>(n->data);
    RemoveNode(n, 1);
    // Must be cleared before the delete, or the destructor would search the list again. With
    // destroy 0 the blob lives on, detached, and is the caller's to delete.
    blob->ownerList = nullptr;
    if (destroy)
        delete blob;
    return 0;
}

int LBase3DBlob::RemoveBlobByPointer(L3DBlob* blob, int destroy)
{
    const int32_t index = IndexOf(blob);
    return index < 0 ? 11 : RemoveBlob(index, destroy);
}

L3DBlob* LBase3DBlob::FindByName(const char* name) const
{
    // A null name finds nothing; among equal names the first in list order wins.
    for (LDataLinkNode* n = head; n && name; n = n->next) {
        char own[256];
        static_cast<L3DBlob*>(n->data)->GetName(own, sizeof own);
        if (AsciiNamesEqual(own, name))
            return static_cast<L3DBlob*>(n->data);
    }
    return nullptr;
}

L3DBlob* LBase3DBlob::GetAt(int32_t index) const
{
    LDataLinkNode* n = index >= 0 && index < count ? NodeAt(index) : nullptr;
    return n ? static_cast<L3DBlob*>(n->data) : nullptr;
}

void LBase3DBlob::TurnBlobsToCamera(L3DCamera* camera)
{
    for (LDataLinkNode* n = head; n; n = n->next) {
        auto* b = static_cast<L3DBlob*>(n->data);
        b->LookAt(camera, 0.0f, uint8_t(b->facingAxes));
        if (b->locationFlags & (kLocPositionChanged | kLocOrientationChanged))
            b->ProjectPoints(camera);
        b->StoreSphereCentres();
    }
}

void LBase3DBlob::CollideTree(L3DCamera* camera, L3DObject* b, LDataLinkNode* objects)
{
    if (b->IsCollisionEnabled()) {
        // Tests c and then its descendants against b, taking itself as a parameter in order to
        // recurse. A child is visited even when its parent has collisions off. The list also holds
        // b itself, which the hierarchy check is there to skip.
        auto test = [&](L3DObject* c, auto& self) -> void {
            if (c->IsCollisionEnabled() && !L3DObject::IsSameHierarchy(b, c))
                b->CollideWith(camera, c);
            c->ForEachChild([&](L3DObject* g) { self(g, self); });
        };
        for (LDataLinkNode* n = head; n; n = n->next)
            test(static_cast<L3DObject*>(n->data), test);
        // Only the listed object itself has to be dynamic; its children are tested whatever they
        // are.
        for (LDataLinkNode* n = objects; n; n = n->next)
            if (static_cast<L3DObject*>(n->data)->IsDynamic())
                test(static_cast<L3DObject*>(n->data), test);
        // Runs once, after all of b's tests; b's children then go through the same process on
        // their own.
        b->ResolveCollisions(camera);
    }
    b->ForEachChild([&](L3DObject* c) { CollideTree(camera, c, objects); });
}

void LBase3DBlob::RunBlobPass(L3DCamera* camera, LDataLinkNode* objects)
{
    // One blob is finished before the next begins, so later blobs collide against earlier ones
    // already updated.
    for (LDataLinkNode* n = head; n; n = n->next) {
        auto* b = static_cast<L3DBlob*>(n->data);
        CollideTree(camera, b, objects);
        b->Update(camera);
        b->DrawLit(camera);
    }
}

void LBase3DBlob::Save(QsbChunkWriter& writer) const
{
    const uint32_t start = writer.BeginChunk(ChunkTag("BBLO"), 0);
    uint16_t saved = 0;
    // Uses the same IsSaved test as the blob's own Save: three blobs with one unsaved give a count
    // of 2 and two records.
    for (LDataLinkNode* n = head; n; n = n->next)
        saved = uint16_t(saved + (static_cast<L3DBlob*>(n->data)->IsSaved() ? 1 : 0));
    writer.WriteU16(saved);
    for (LDataLinkNode* n = head; n; n = n->next)
        static_cast<L3DBlob*>(n->data)->Save(writer, 0x1EFE);
    writer.EndChunk(start);
}
