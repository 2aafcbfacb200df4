// The per-frame decision for one polygon: does it face the camera, is it in view, and does it
// go to its material's drawing list at once or to the camera's depth-sorted list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class L3DCamera;
class L3DObject;
class L3DPoint;
class LDataLink;
class LMaterial;
class LMultiBasePoly;
class LPolygon;

// The 3x3 part of an object-to-camera matrix widened to double, as MatrixRotateVector turns a
// normal with it: the x and y rows by columns, then the z row.
struct LFacingTurn {
    LFacingTurn() = default;
    explicit LFacingTurn(const L3DObject& owner);
    alignas(16) double xy[3][2] = {};
    double z[3] = {};
};

// A polygon list's hot data for the frame's walk, in list order: one array read in sequence in
// place of the list nodes, the polygons, their plane blocks and vertex blocks. It is made again
// when the list links or unlinks a node or when a polygon of the list's owner is edited
// (LPolygon::NoteEdit raises the owner's count of edits). The normals turned into camera space
// are kept for the facing matrix they were turned with: an object that only moves, seen from a
// camera that only moves, turns them once. Each entry also holds the polygon's visible flag and
// view class as the walk last left them, so that a frame which changes neither does not touch
// the polygon; they are taken again from the polygons after any other write of them
// (LPolygon::NoteViewWrite raises the owner's count of those).
class LPolygonDrawList {
public:
    // What the walk reads of every polygon, three to a cache line.
    struct Entry {
        float turned[3];  // the face normal turned with the kept facing matrix
        // The polygon's visible flag as the walk last left it, kNoMaterial and the vertex count.
        uint8_t state;
        uint8_t material;    // in Materials ()
        uint16_t viewClass;  // the polygon's, as the walk last left it
        uint16_t vertices[4];  // in Points ()
        uint8_t Count() const { return uint8_t(state >> kCountShift); }
    };
    // The visible flag's part of the state: 0, 1, or kOtherVisible for a value the walk never
    // writes.
    static constexpr uint8_t kVisibleMask = 3;
    static constexpr uint8_t kOtherVisible = 2;
    static constexpr uint8_t kNoMaterial = 4;
    static constexpr int kCountShift = 3;  // where the vertex count starts in the state
    // The materials a list's entries name, each once.
    static constexpr size_t kMaxMaterials = 256;

    // The entries of the owner's list, made again first when stale; false when a polygon of the
    // list has another owner or more than four vertices, or the list more than kMaxMaterials
    // materials (the list is then walked as it stands).
    bool Serves(const LDataLink* list, const LMultiBasePoly& owner);
    // The entries with their normals turned by the facing matrix.
    std::vector<Entry>& TurnedBy(const LFacingTurn& turn);
    // The entries, their copies of the polygons' flags and classes taken again when written
    // since.
    std::vector<Entry>& Entries();
    // The entries' polygons, in the entries' order: read only for polygons not culled.
    LPolygon* const* Polygons() const { return m_polygons.data(); }
    const LMaterial* const* Materials() const { return m_materials.data(); }
    // The polygons' vertices, each once.
    L3DPoint* const* Points() const { return m_points.data(); }
    // The owner of every polygon of the list.
    const L3DObject* Object() const { return m_object; }
    // Asks the memory early for the first lines of the arrays a walk reads.
    void Prefetch() const
    {
        __builtin_prefetch(m_entries.data(), 1);
        __builtin_prefetch(m_polygons.data());
        __builtin_prefetch(m_points.data());
    }

private:
    void Build(const LDataLink* list, const LMultiBasePoly& owner);

    uint64_t m_identity = 0;  // the list's identity; 0 is no list's
    uint64_t m_changes = 0;
    uint64_t m_edits = 0;
    uint64_t m_viewWrites = 0;
    const LMultiBasePoly* m_owner = nullptr;
    const L3DObject* m_object = nullptr;
    bool m_usable = false;
    bool m_turned = false;    // every entry's turned normal is m_turn's
    bool m_mirrored = false;  // the entries' flags and classes were taken at m_viewWrites
    LFacingTurn m_turn;
    std::vector<Entry> m_entries;
    std::vector<LPolygon*> m_polygons;
    std::vector<const LMaterial*> m_materials;
    std::vector<float> m_normals;  // the face normals, three floats an entry
    std::vector<L3DPoint*> m_points;
};

// The face normal turned into camera space by the owner's object-to-camera matrix, against the
// vertex's camera position: 1 when the product is not negative.
int IsPolygonFrontFacing(const float normal[3], const L3DPoint& vertex, const L3DObject& owner);
// The same with the owner's matrix taken once for many polygons.
int IsPolygonFrontFacing(const LFacingTurn& turn, const float normal[3], const L3DPoint& vertex);
// The view class, or 0 for a back face or a polygon without material; submits nothing.
int UpdatePolygonVisibility(LPolygon& polygon, L3DCamera& camera);
// The visibility step, then the material list or the depth list; 0 or 128 when nothing went.
int SubmitPolygonForDrawing(LPolygon& polygon, L3DCamera& camera);
// The visibility step and the submission for the polygons of a frame one after another: the
// culling switch, the clone count and the facing test's matrix are read once for each run of
// polygons of one owner, the material's choice of list once for each run of one material. The
// owner's matrix and the material's transparency must not change while a run lasts.
class LPolygonSubmitter {
public:
    explicit LPolygonSubmitter(L3DCamera& camera) : m_camera(camera) {}
    // UpdatePolygonVisibility and SubmitPolygonForDrawing.
    int Visibility(LPolygon& polygon);
    int Submit(LPolygon& polygon);
    // The list's polygons in order: submitted, or with kept (the projection of an earlier frame
    // stands) through SubmitVisiblePolygon; triangles are passed over when a cache draws them.
    // True when every polygon was a triangle passed over. With a draw list that serves the
    // list, its entries are walked in place of the list.
    bool SubmitList(const LDataLink* list, bool kept, bool cacheDrawsTriangles, const LMultiBasePoly* owner = nullptr,
                    LPolygonDrawList* drawList = nullptr);

private:
    bool SubmitEntries(LPolygonDrawList& drawList, bool kept, bool cacheDrawsTriangles);
    template <bool kKept, bool kCacheDrawsTriangles, bool kCulling>
    bool WalkEntries(std::vector<LPolygonDrawList::Entry>& entries, const LPolygonDrawList& drawList);
    // The material list or the depth list for an entry's polygon.
    void ChooseEntryList(const LPolygonDrawList::Entry& e, LPolygon& polygon, const LMaterial& material,
                         L3DPoint* const* points, bool atOnce);
    // Visibility, inline in the loops.
    int Step(LPolygon& polygon);
    // The material's choice of list, from the run's answer when the material is the run's.
    bool DrawnAtOnce(const LMaterial* material);
    void TakeOwner(const L3DObject* owner);

    L3DCamera& m_camera;
    const L3DObject* m_owner = nullptr;
    bool m_haveOwner = false;
    bool m_culling = false;
    bool m_clones = false;
    LFacingTurn m_turn;
    const LMaterial* m_material = nullptr;
    bool m_atOnce = false;
};
// The same choice of list, trusting the visible flag of an earlier step.
void SubmitVisiblePolygon(LPolygon& polygon, L3DCamera& camera);
// The visibility step, then always the depth list.
void SubmitPolygonDepthSorted(LPolygon& polygon, L3DCamera& camera);
void SubmitVisiblePolygonDepthSorted(LPolygon& polygon, L3DCamera& camera);
