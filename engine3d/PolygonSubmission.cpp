// Polygon visibility and the choice of drawing list.
#include "engine3d/PolygonSubmission.h"

#include <algorithm>
#include <cstring>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LDataLink.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"

namespace {

// Opaque polygons and those of one-plane materials are drawn at once.
bool MaterialDrawnAtOnce(const LMaterial& m) { return !m.IsTranslucent() || (m.flags & kMaterialOnePlane); }

// So are those of objects with clones; the others go to the depth list.
void ChooseList(LPolygon& p, L3DCamera& camera, bool atOnce)
{
    if (atOnce)
        p.SubmitToRenderList(camera);
    else
        camera.AddToDepthList(&p);
}

bool HasClones(const LPolygon& p) { return p.owner && p.owner->cloneCount > 0; }

typedef double D2 __attribute__((vector_size(16)));

// MatrixRotateVector's turned normal against the camera position; the x and y rows go together,
// each lane summing in MatrixRotateVector's order.
void TurnNormal(const LFacingTurn& t, const float normal[3], float n[3])
{
    const double x = normal[0], y = normal[1], z = normal[2];
    D2 c0, c1, c2;
    std::memcpy(&c0, t.xy[0], sizeof c0);
    std::memcpy(&c1, t.xy[1], sizeof c1);
    std::memcpy(&c2, t.xy[2], sizeof c2);
    const D2 xy = c0 * x + c1 * y + c2 * z;
    n[0] = float(xy[0]);
    n[1] = float(xy[1]);
    n[2] = float(t.z[0] * x + t.z[1] * y + t.z[2] * z);
}

int FacesCamera(const float n[3], const float c[3]) { return n[0] * c[0] + n[1] * c[1] + n[2] * c[2] >= 0.0f ? 1 : 0; }

int FacesCamera(const LFacingTurn& t, const float normal[3], const float c[3])
{
    float n[3];
    TurnNormal(t, normal, n);
    return FacesCamera(n, c);
}

bool SameTurn(const LFacingTurn& a, const LFacingTurn& b)
{
    return std::memcmp(a.xy, b.xy, sizeof a.xy) == 0 && std::memcmp(a.z, b.z, sizeof a.z) == 0;
}

}  // namespace

LFacingTurn::LFacingTurn(const L3DObject& owner)
{
    const float* M = owner.viewMatrix.m;
    for (int c = 0; c < 3; ++c) {
        xy[c][0] = M[c];
        xy[c][1] = M[4 + c];
        z[c] = M[8 + c];
    }
}

int IsPolygonFrontFacing(const float normal[3], const L3DPoint& vertex, const L3DObject& owner)
{
    return FacesCamera(LFacingTurn(owner), normal, vertex.cameraPos);
}

int IsPolygonFrontFacing(const LFacingTurn& turn, const float normal[3], const L3DPoint& vertex)
{
    return FacesCamera(turn, normal, vertex.cameraPos);
}

void LPolygonSubmitter::TakeOwner(const L3DObject* owner)
{
    m_owner = owner;
    m_haveOwner = true;
    const L3DWorld* w = owner ? owner->world : nullptr;
    m_culling = w && w->culling;
    m_clones = owner && owner->cloneCount > 0;
    if (owner)
        m_turn = LFacingTurn(*owner);
}

inline int LPolygonSubmitter::Step(LPolygon& p)
{
    p.NoteViewWrite();
    if (!p.material) {
        p.visible = 0;
        return 0;
    }
    if (!m_haveOwner || p.owner != m_owner)
        TakeOwner(p.owner);
    // Culling first: a back face is not classified. Culling is on only for an owner in a world.
    if (m_culling) {
        p.visible = p.vertexCount > 0 ? FacesCamera(m_turn, p.FaceNormal(), p.vertices[0]->cameraPos) : 1;
        if (!p.visible)
            return 0;
    }
    const uint16_t cls = p.ClassifyAgainstView(m_camera);
    if (cls == kViewOutside) {
        p.visible = 0;
        return kViewOutside;
    }
    if (!m_culling)
        p.visible = 1;
    return cls;
}

inline bool LPolygonSubmitter::DrawnAtOnce(const LMaterial* material)
{
    if (material != m_material) {
        m_material = material;
        m_atOnce = MaterialDrawnAtOnce(*material);
    }
    return m_atOnce;
}

int LPolygonSubmitter::Visibility(LPolygon& p) { return Step(p); }

int LPolygonSubmitter::Submit(LPolygon& p)
{
    const int cls = Step(p);
    if (p.visible && p.material)
        ChooseList(p, m_camera, m_clones || DrawnAtOnce(p.material));
    return cls;
}

bool LPolygonDrawList::Serves(const LDataLink* list, const LMultiBasePoly& owner)
{
    if (!list)
        return false;
    if (m_identity != list->Identity() || m_changes != list->Changes() || m_owner != &owner ||
        m_edits != owner.polygonEdits)
        Build(list, owner);
    return m_usable;
}

std::vector<LPolygonDrawList::Entry>& LPolygonDrawList::TurnedBy(const LFacingTurn& turn)
{
    if (!m_turned || !SameTurn(turn, m_turn)) {
        const float* normal = m_normals.data();
        for (Entry& e : m_entries) {
            TurnNormal(turn, normal, e.turned);
            normal += 3;
        }
        m_turn = turn;
        m_turned = true;
    }
    return Entries();
}

std::vector<LPolygonDrawList::Entry>& LPolygonDrawList::Entries()
{
    if (!m_mirrored || m_viewWrites != m_owner->polygonViewWrites) {
        for (Entry& e : m_entries) {
            const int32_t visible = e.polygon->visible;
            e.visible = visible == 0 || visible == 1 ? uint8_t(visible) : kOtherVisible;
            e.viewClass = e.polygon->viewClass;
        }
        m_viewWrites = m_owner->polygonViewWrites;
        m_mirrored = true;
    }
    return m_entries;
}

void LPolygonDrawList::Build(const LDataLink* list, const LMultiBasePoly& owner)
{
    m_identity = list->Identity();
    m_changes = list->Changes();
    m_owner = &owner;
    m_object = nullptr;
    m_edits = owner.polygonEdits;
    m_entries.clear();
    m_normals.clear();
    m_usable = false;
    m_turned = false;
    m_mirrored = false;
    for (LDataLinkNode* n = list->head; n; n = n->next) {
        LPolygon& p = *static_cast<LPolygon*>(n->data);
        const int32_t count = p.GetVertexCount();
        if (p.owner != &owner || count > 4 || p.vertices.size() != size_t(count) || p.planes.size() < 3)
            return;
        Entry e = {};
        const float* normal = p.FaceNormal();
        m_normals.insert(m_normals.end(), normal, normal + 3);
        e.count = uint8_t(count);
        std::copy(p.vertices.begin(), p.vertices.end(), e.vertices);
        e.polygon = &p;
        e.material = p.material;
        m_entries.push_back(e);
        m_object = p.owner;
    }
    m_usable = true;
}

inline void LPolygonSubmitter::ChooseEntryList(const LPolygonDrawList::Entry& e, bool atOnce)
{
    if (atOnce)
        LPolygon::DrawByClass(*e.polygon, *e.material, e.viewClass, m_camera);
    else
        m_camera.AddToDepthList(e.polygon, LPolygon::GreatestDepth(e.vertices, e.count));
}

namespace {

// The polygon's flag and class written only where they change.
void SetVisible(LPolygonDrawList::Entry& e, uint8_t visible)
{
    if (e.visible != visible) {
        e.visible = visible;
        e.polygon->visible = visible;
    }
}

void SetViewClass(LPolygonDrawList::Entry& e, uint16_t viewClass)
{
    if (e.viewClass != viewClass) {
        e.viewClass = viewClass;
        e.polygon->viewClass = viewClass;
    }
}

}  // namespace

template <bool kKept, bool kCacheDrawsTriangles, bool kCulling>
bool LPolygonSubmitter::WalkEntries(std::vector<LPolygonDrawList::Entry>& entries)
{
    const bool clones = m_clones;
    bool onlyTriangles = true;
    for (LPolygonDrawList::Entry& e : entries) {
        if (kCacheDrawsTriangles && e.count == 3)
            continue;
        onlyTriangles = false;
        if (kKept && !(e.material && e.visible))
            continue;
        // Step's work from the entry.
        if (!e.material) {
            SetVisible(e, 0);
            continue;
        }
        if (!kKept) {
            if (kCulling && e.count > 0 && !FacesCamera(e.turned, e.vertices[0]->cameraPos)) {
                SetVisible(e, 0);
                continue;
            }
            const uint16_t cls = e.polygon->ViewClassOf(m_camera, e.vertices, e.count);
            SetViewClass(e, cls);
            SetVisible(e, cls != kViewOutside);
            if (cls == kViewOutside)
                continue;
        }
        ChooseEntryList(e, clones || DrawnAtOnce(e.material));
    }
    return onlyTriangles;
}

bool LPolygonSubmitter::SubmitEntries(LPolygonDrawList& drawList, bool kept, bool cacheDrawsTriangles)
{
    if (!drawList.Object())
        return true;
    // One owner for the whole list; the loop is made for each combination of the switches.
    TakeOwner(drawList.Object());
    if (kept) {
        std::vector<LPolygonDrawList::Entry>& all = drawList.Entries();
        return cacheDrawsTriangles ? WalkEntries<true, true, false>(all)
                                   : WalkEntries<true, false, false>(all);
    }
    if (!m_culling) {
        std::vector<LPolygonDrawList::Entry>& all = drawList.Entries();
        return cacheDrawsTriangles ? WalkEntries<false, true, false>(all)
                                   : WalkEntries<false, false, false>(all);
    }
    std::vector<LPolygonDrawList::Entry>& turned = drawList.TurnedBy(m_turn);
    return cacheDrawsTriangles ? WalkEntries<false, true, true>(turned)
                               : WalkEntries<false, false, true>(turned);
}

bool LPolygonSubmitter::SubmitList(const LDataLink* list, bool kept, bool cacheDrawsTriangles,
                                   const LMultiBasePoly* owner, LPolygonDrawList* drawList)
{
    if (drawList && owner && drawList->Serves(list, *owner))
        return SubmitEntries(*drawList, kept, cacheDrawsTriangles);
    bool onlyTriangles = true;
    for (LDataLinkNode* n = list ? list->head : nullptr; n; n = n->next) {
        LPolygon& p = *static_cast<LPolygon*>(n->data);
        if (cacheDrawsTriangles && p.GetVertexCount() == 3)
            continue;
        onlyTriangles = false;
        if (!kept) {
            Submit(p);
        } else if (p.material && p.visible) {
            if (!m_haveOwner || p.owner != m_owner)
                TakeOwner(p.owner);
            ChooseList(p, m_camera, m_clones || DrawnAtOnce(p.material));
        }
    }
    return onlyTriangles;
}

int UpdatePolygonVisibility(LPolygon& polygon, L3DCamera& camera)
{
    return LPolygonSubmitter(camera).Visibility(polygon);
}

int SubmitPolygonForDrawing(LPolygon& polygon, L3DCamera& camera) { return LPolygonSubmitter(camera).Submit(polygon); }

void SubmitVisiblePolygon(LPolygon& polygon, L3DCamera& camera)
{
    if (polygon.material && polygon.visible)
        ChooseList(polygon, camera, HasClones(polygon) || MaterialDrawnAtOnce(*polygon.material));
}

void SubmitPolygonDepthSorted(LPolygon& polygon, L3DCamera& camera)
{
    LPolygonSubmitter(camera).Visibility(polygon);
    if (polygon.material && polygon.visible)
        camera.AddToDepthList(&polygon);
}

void SubmitVisiblePolygonDepthSorted(LPolygon& polygon, L3DCamera& camera)
{
    if (polygon.visible)
        camera.AddToDepthList(&polygon);
}
