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

// Decides for each polygon whether it faces the camera and lies in view, then sends it to its
// material's list at once or to the camera's depth list. Single polygons and whole lists go
// through one submitter, which remembers the last owner and material so that a run of equal ones
// is looked up once. A list is walked over compact entries when its draw list serves it, else node
// by node. The entries mirror the polygons' visible flags and view classes: the walk changes both
// copies together, and other writes are noticed by the owner's count.
static_assert(sizeof(LPolygonDrawList::Entry) == 24, "three entries to a cache line");
static_assert(LPolygonDrawList::kMaxMaterials == 1 + UINT8_MAX, "an entry's material index is a byte");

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

// Two doubles added and multiplied lane by lane: lane 0 carries the x row, lane 1 the y row.
typedef double D2 __attribute__((vector_size(16)));

// MatrixRotateVector's turned normal against the camera position; the x and y rows go together,
// each lane summing in MatrixRotateVector's order.
void TurnNormal(const LFacingTurn& t, const float normal[3], float n[3])
{
    // The sums are made in double and rounded to float once, at the end.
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

// A product of exactly 0, a polygon seen edge on, counts as facing. For n = (0, 0, 1), c = (0, 0,
// 5) gives 5 and 1, c = (0, 0, -5) gives -5 and 0.
int FacesCamera(const float n[3], const float c[3]) { return n[0] * c[0] + n[1] * c[1] + n[2] * c[2] >= 0.0f ? 1 : 0; }

int FacesCamera(const LFacingTurn& t, const float normal[3], const float c[3])
{
    float n[3];
    TurnNormal(t, normal, n);
    return FacesCamera(n, c);
}

// Compares bits, so 0.0 and -0.0 differ, which costs no more than turning the normals again. The
// arrays are compared one by one because alignment pads the struct after z.
bool SameTurn(const LFacingTurn& a, const LFacingTurn& b)
{
    return std::memcmp(a.xy, b.xy, sizeof a.xy) == 0 && std::memcmp(a.z, b.z, sizeof a.z) == 0;
}

}  // namespace

LFacingTurn::LFacingTurn(const L3DObject& owner)
{
    const float* M = owner.viewMatrix.m;
    // The matrix rows lie four floats apart: column 1 takes elements 1, 5 and 9. The fourth
    // element of each row is left out, since a normal has a direction but no place.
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
    // Tells an owner that is null from no owner taken yet; m_owner is null in both cases.
    m_haveOwner = true;
    const L3DWorld* w = owner ? owner->world : nullptr;
    m_culling = w && w->culling;
    m_clones = owner && owner->cloneCount > 0;
    // Without an owner the old matrix stays, but culling is then off and the facing test does not
    // read it.
    if (owner)
        m_turn = LFacingTurn(*owner);
}

inline int LPolygonSubmitter::Step(LPolygon& p)
{
    // Noted before the first return, because every path below writes the visible flag and a draw
    // list's copy of it would go stale.
    p.NoteViewWrite();
    if (!p.material) {
        p.visible = 0;
        return 0;
    }
    if (!m_haveOwner || p.owner != m_owner)
        TakeOwner(p.owner);
    // Culling first: a back face is not classified. Culling is on only for an owner in a world.
    if (m_culling) {
        // A polygon without vertices has no point to test against and passes as facing.
        p.visible = p.vertexCount > 0 ? FacesCamera(m_turn, p.FaceNormal(), p.vertices[0]->cameraPos) : 1;
        if (!p.visible)
            return 0;
    }
    const uint16_t cls = p.ClassifyAgainstView(m_camera);
    if (cls == kViewOutside) {
        p.visible = 0;
        return kViewOutside;
    }
    // With culling on, the facing test has already set the flag to 1.
    if (!m_culling)
        p.visible = 1;
    return cls;
}

inline bool LPolygonSubmitter::DrawnAtOnce(const LMaterial* material)
{
    // m_material starts null and callers pass only materials that exist, so the first call always
    // works out the answer.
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
    // Clones are asked first: with them the material's choice is neither needed nor remembered.
    if (p.visible && p.material)
        ChooseList(p, m_camera, m_clones || DrawnAtOnce(p.material));
    return cls;
}

bool LPolygonDrawList::Serves(const LDataLink* list, const LMultiBasePoly& owner)
{
    if (!list)
        return false;
    // Any of the four marks that differs makes the entries stale. Build stores the marks even when
    // it gives up, so an unsuitable list is not tried again until it changes.
    if (m_identity != list->Identity() || m_changes != list->Changes() || m_owner != &owner ||
        m_edits != owner.polygonEdits)
        Build(list, owner);
    return m_usable;
}

std::vector<LPolygonDrawList::Entry>& LPolygonDrawList::TurnedBy(const LFacingTurn& turn)
{
    // Build clears m_turned, since new entries hold no turned normals even if the matrix is the
    // same as before.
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
    // Needs an earlier Serves that returned true, as m_owner is set only by Build.
    if (!m_mirrored || m_viewWrites != m_owner->polygonViewWrites) {
        LPolygon* const* polygon = m_polygons.data();
        for (Entry& e : m_entries) {
            const LPolygon& p = **(polygon++);
            // A flag such as 5 is stored as kOtherVisible: it still counts as visible in a kept
            // walk, yet equals neither 0 nor 1, so SetVisible will overwrite it.
            const uint8_t visible = p.visible == 0 || p.visible == 1 ? uint8_t(p.visible) : kOtherVisible;
            // The vertex count and kNoMaterial stay: a triangle with a material has state 24, and
            // 25 once visible.
            e.state = uint8_t((e.state & ~kVisibleMask) | visible);
            e.viewClass = p.viewClass;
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
    // Stays null for an empty list, by which SubmitEntries knows there is nothing to walk.
    m_object = nullptr;
    m_edits = owner.polygonEdits;
    m_entries.clear();
    m_polygons.clear();
    m_materials.clear();
    m_normals.clear();
    m_points.clear();
    // Set only at the very end, so each early return below leaves the list to be walked by its
    // nodes.
    m_usable = false;
    m_turned = false;
    m_mirrored = false;
    // The first pass refuses unsuitable polygons and gathers all vertices, since the indices can
    // be given only when the points are sorted and final.
    for (LDataLinkNode* n = list->head; n; n = n->next) {
        const LPolygon& p = *static_cast<LPolygon*>(n->data);
        const int32_t count = p.GetVertexCount();
        if (p.owner != &owner || count > 4 || p.vertices.size() != size_t(count) || p.planes.size() < 3)
            return;
        m_points.insert(m_points.end(), p.vertices.begin(), p.vertices.end());
    }
    std::sort(m_points.begin(), m_points.end());
    m_points.erase(std::unique(m_points.begin(), m_points.end()), m_points.end());
    // An entry names its points by 16-bit indices.
    if (m_points.size() > UINT16_MAX)
        return;
    for (LDataLinkNode* n = list->head; n; n = n->next) {
        LPolygon& p = *static_cast<LPolygon*>(n->data);
        Entry e = {};
        const uint8_t count = uint8_t(p.GetVertexCount());
        e.state = uint8_t(count << kCountShift | (p.material ? 0 : kNoMaterial));
        // The search always finds the vertex, as the first pass put every one into m_points.
        for (uint8_t i = 0; i < count; ++i)
            e.vertices[i] =
                uint16_t(std::lower_bound(m_points.begin(), m_points.end(), p.vertices[i]) - m_points.begin());
        if (p.material) {
            const auto known = std::find(m_materials.begin(), m_materials.end(), p.material);
            // The 257th different material would not fit the byte index.
            if (known == m_materials.end() && m_materials.size() == kMaxMaterials)
                return;
            // Taken before push_back, which may invalidate the iterator. For a new material the
            // distance is the old size, just the place it is about to get.
            e.material = uint8_t(known - m_materials.begin());
            if (known == m_materials.end())
                m_materials.push_back(p.material);
        }
        // Entries, polygons and normals grow together, so one index, or three floats a step for
        // the normals, serves them all.
        m_entries.push_back(e);
        m_polygons.push_back(&p);
        const float* normal = p.FaceNormal();
        m_normals.insert(m_normals.end(), normal, normal + 3);
        m_object = p.owner;
    }
    m_usable = true;
}

inline void LPolygonSubmitter::ChooseEntryList(const LPolygonDrawList::Entry& e, LPolygon& polygon,
                                               const LMaterial& material, L3DPoint* const* points, bool atOnce)
{
    if (atOnce) {
        LPolygon::DrawByClass(polygon, material, e.viewClass, m_camera);
    } else {
        const uint8_t count = e.Count();
        // Four are enough: Build refuses polygons with more vertices.
        const L3DPoint* v[4];
        for (uint8_t k = 0; k < count; ++k)
            v[k] = points[e.vertices[k]];
        m_camera.AddToDepthList(&polygon, LPolygon::GreatestDepth(v, count));
    }
}

namespace {

// The polygon's flag and class written only where they change.
void SetVisible(LPolygonDrawList::Entry& e, LPolygon* polygon, uint8_t visible)
{
    // Flag and copy change together, so the mirror stays true and no view write has to be noted.
    if ((e.state & LPolygonDrawList::kVisibleMask) != visible) {
        e.state = uint8_t((e.state & ~LPolygonDrawList::kVisibleMask) | visible);
        polygon->visible = visible;
    }
}

void SetViewClass(LPolygonDrawList::Entry& e, LPolygon* polygon, uint16_t viewClass)
{
    if (e.viewClass != viewClass) {
        e.viewClass = viewClass;
        polygon->viewClass = viewClass;
    }
}

// How many of the entry's vertices are in view; a triangle's without a loop.
int32_t CountInView(const LPolygonDrawList::Entry& e, uint8_t count, L3DPoint* const* points)
{
    const uint16_t* i = e.vertices;
    if (count == 3)
        return (points[i[0]]->inView != 0) + (points[i[1]]->inView != 0) + (points[i[2]]->inView != 0);
    int32_t inView = 0;
    for (uint8_t k = 0; k < count; ++k)
        inView += points[i[k]]->inView != 0;
    return inView;
}

}  // namespace

// The switches are template parameters so that their tests drop out of the loop. The result is
// true when every entry was a triangle left to the cache, also when there are no entries.
template <bool kKept, bool kCacheDrawsTriangles, bool kCulling>
bool LPolygonSubmitter::WalkEntries(std::vector<LPolygonDrawList::Entry>& entries, const LPolygonDrawList& drawList)
{
    const bool clones = m_clones;
    LPolygon* const* const polygons = drawList.Polygons();
    const LMaterial* const* const materials = drawList.Materials();
    L3DPoint* const* const points = drawList.Points();
    LPolygonDrawList::Entry* const all = entries.data();
    const size_t n = entries.size();
    bool onlyTriangles = true;
    for (size_t i = 0; i < n; ++i) {
        LPolygonDrawList::Entry& e = all[i];
        const uint8_t count = e.Count();
        // Such a triangle is passed over before Step's work, so its flag and class stay as they
        // were.
        if (kCacheDrawsTriangles && count == 3)
            continue;
        onlyTriangles = false;
        const bool material = !(e.state & LPolygonDrawList::kNoMaterial);
        if (kKept && !(material && (e.state & LPolygonDrawList::kVisibleMask)))
            continue;
        // Step's work from the entry.
        LPolygon* const polygon = polygons[i];
        if (!material) {
            SetVisible(e, polygon, 0);
            continue;
        }
        if (!kKept) {
            // The turned normals are current only when the entries came from TurnedBy, which is
            // the case for the culling versions.
            if (kCulling && count > 0 && !FacesCamera(e.turned, points[e.vertices[0]]->cameraPos)) {
                SetVisible(e, polygon, 0);
                continue;
            }
            const uint16_t cls = polygon->ViewClassOfCount(m_camera, CountInView(e, count, points), count);
            // Stored before the choice of list, which draws by the entry's class.
            SetViewClass(e, polygon, cls);
            SetVisible(e, polygon, cls != kViewOutside);
            if (cls == kViewOutside)
                continue;
        }
        const LMaterial* m = materials[e.material];
        ChooseEntryList(e, *polygon, *m, points, clones || DrawnAtOnce(m));
    }
    return onlyTriangles;
}

bool LPolygonSubmitter::SubmitEntries(LPolygonDrawList& drawList, bool kept, bool cacheDrawsTriangles)
{
    if (!drawList.Object())
        return true;
    // One owner for the whole list; the loop is made for each combination of the switches.
    TakeOwner(drawList.Object());
    // A kept walk trusts the old flags and makes no facing test, so the normals need no turning.
    if (kept) {
        std::vector<LPolygonDrawList::Entry>& all = drawList.Entries();
        return cacheDrawsTriangles ? WalkEntries<true, true, false>(all, drawList)
                                   : WalkEntries<true, false, false>(all, drawList);
    }
    if (!m_culling) {
        std::vector<LPolygonDrawList::Entry>& all = drawList.Entries();
        return cacheDrawsTriangles ? WalkEntries<false, true, false>(all, drawList)
                                   : WalkEntries<false, false, false>(all, drawList);
    }
    std::vector<LPolygonDrawList::Entry>& turned = drawList.TurnedBy(m_turn);
    return cacheDrawsTriangles ? WalkEntries<false, true, true>(turned, drawList)
                               : WalkEntries<false, false, true>(turned, drawList);
}

bool LPolygonSubmitter::SubmitList(const LDataLink* list, bool kept, bool cacheDrawsTriangles,
                                   const LMultiBasePoly* owner, LPolygonDrawList* drawList)
{
    if (drawList && owner && drawList->Serves(list, *owner))
        return SubmitEntries(*drawList, kept, cacheDrawsTriangles);
    bool onlyTriangles = true;
    // A null list is walked as an empty one and gives true.
    for (LDataLinkNode* n = list ? list->head : nullptr; n; n = n->next) {
        LPolygon& p = *static_cast<LPolygon*>(n->data);
        if (cacheDrawsTriangles && p.GetVertexCount() == 3)
            continue;
        onlyTriangles = false;
        if (!kept) {
            Submit(p);
        } else if (p.material && p.visible) {
            // Submit takes the owner itself; here it is needed for m_clones.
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
    // Needs no submitter, and so copies no matrix, because nothing is tested for facing.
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
    // Relies on an earlier visibility step, which clears the flag of a polygon without material.
    if (polygon.visible)
        camera.AddToDepthList(&polygon);
}
