// The mesh holder: mesh frames with their polygon lists and vertex pools, frame stepping within
// the named sequences, and the saved form of the sequences.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LCacheMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LAPICLBK.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// Keeps the mesh as a vector of frames, each with its own vertex pool and polygon list.
// currentFrame is shared state: polygons look up their vertices through their owner's current
// frame, so code that walks the frames sets it to the frame at hand and restores it afterwards.
// Inserting a frame or removing a single one also adjusts the "Main" sequence. A polygon counts
// the lists that hold it and is deleted when the last one releases it.
constexpr int32_t kAllFrames = 9999;

}  // namespace

LMultiBasePoly::~LMultiBasePoly() { DestroyFrames(); }

// Within each frame, materials keep the order of their first appearance while the polygons of one
// material come out reversed: A1 B1 A2 B2 becomes A2 A1 B2 B1. A second call therefore turns each
// group round again.
void LMultiBasePoly::GroupPolygonsByMaterial()
{
    std::vector<std::vector<LDataLinkNode*>> groups;
    std::unordered_map<const LMaterial*, size_t> groupOf;
    std::vector<LDataLinkNode*> order;
    for (auto& f : m_frames) {
        LDataLink& list = f->polygons;
        if (list.count < 2)
            continue;
        groups.clear();
        groupOf.clear();
        for (LDataLinkNode* n = list.head; n; n = n->next) {
            const LMaterial* m = static_cast<const LPolygon*>(n->data)->material;
            // A new material gets the index its group is about to have; the emplace_back below
            // must follow at once to make that index valid.
            const auto [at, added] = groupOf.try_emplace(m, groups.size());
            if (added)
                groups.emplace_back();
            groups[at->second].push_back(n);
        }
        order.clear();
        for (const std::vector<LDataLinkNode*>& g : groups)
            order.insert(order.end(), g.rbegin(), g.rend());
        // The existing nodes are reordered, not recreated, so no polygon's listUseCount changes.
        list.Relink(order.data(), int32_t(order.size()));
    }
}

void LMultiBasePoly::AddMeshFrame(L3DWorld* world)
{
    auto frame = std::make_unique<Frame>();
    frame->points.world = world;
    InsertMeshFrame(std::move(frame));
}

void LMultiBasePoly::InsertMeshFrame(std::unique_ptr<Frame> frame)
{
    // Must run before push_back, while the size still equals the new frame's index: with three
    // frames held, 3 is passed.
    ModifySequence("Main", 0, 0, int32_t(m_frames.size()), 0, 0, 0, 0);
    m_frames.push_back(std::move(frame));
    // The first frame inserted after DestroyFrames, which leaves -1, becomes the current one.
    if (currentFrame < 0)
        currentFrame = 0;
}

LPolygon* LMultiBasePoly::GetPolygon(int32_t index) const
{
    LDataLink* list = GetPolygonList();
    LDataLinkNode* node = list ? list->NodeAt(index) : nullptr;
    return node ? static_cast<LPolygon*>(node->data) : nullptr;
}

// Takes one use of the polygon, which ReleasePolygon gives back. The list comes from the caller,
// yet the call is refused unless a current frame exists.
int LMultiBasePoly::AddPolygonToList(LDataLink* list, LPolygon* polygon)
{
    if (!list || !HasFrame(currentFrame))
        return kStatusNoFrame;
    list->InsertAfter(polygon, nullptr);
    LCacheMaterialList::PolygonShapesChanged();
    ++polygon->listUseCount;
    return 0;
}

void LMultiBasePoly::ReleasePolygon(LDataLink& list, LDataLinkNode* node)
{
    // Read before RemoveNode, because the node must not be used after it.
    auto* polygon = static_cast<LPolygon*>(node->data);
    list.RemoveNode(node, 1);
    LCacheMaterialList::PolygonShapesChanged();
    if (--polygon->listUseCount <= 0)
        delete polygon;
}

int LMultiBasePoly::RemovePolygon(int32_t index)
{
    LDataLink* list = GetPolygonList();
    if (!list)
        return kStatusNoSuchPolygon;
    // -1 empties the current frame's list and succeeds even if it is already empty. Each release
    // changes the head, so the loop reads it afresh.
    if (index == -1) {
        while (list->head)
            ReleasePolygon(*list, list->head);
        return 0;
    }
    LDataLinkNode* node = list->NodeAt(index);
    if (!node)
        return kStatusNoSuchPolygon;
    ReleasePolygon(*list, node);
    return 0;
}

void LMultiBasePoly::DetachPolygon(LPolygon* polygon)
{
    LDataLink* list = GetPolygonList();
    if (LDataLinkNode* node = list ? list->FindNode(polygon) : nullptr)
        ReleasePolygon(*list, node);
}

// The index must be valid. The restored currentFrame may lie past the end after the erase, so
// callers correct it.
void LMultiBasePoly::DestroyFrame(int32_t index)
{
    const int32_t saved = currentFrame;
    currentFrame = index;
    LDataLink& list = m_frames[size_t(index)]->polygons;
    while (list.head)
        ReleasePolygon(list, list.head);
    currentFrame = saved;
    m_frames.erase(m_frames.begin() + index);
}

void LMultiBasePoly::DestroyFrames()
{
    // Going from the last frame to the first means that no erase has to shift others.
    while (!m_frames.empty())
        DestroyFrame(int32_t(m_frames.size()) - 1);
    currentFrame = -1;
}

int LMultiBasePoly::RemoveMeshFrame(int32_t index, int free)
{
    // Frames handed over are moved out before; what is still held is freed with free 0 too.
    (void)free;
    if (index == kAllFrames || (index == 0 && m_frames.size() == 1)) {
        DestroyFrames();
    } else {
        if (!HasFrame(index))
            return kStatusNoFrame;
        DestroyFrame(index);
        // Taken after the erase. At least one frame remains here, so it is never negative.
        // Removing frame 3 of four gives 2, and a "Main" of 0 to 3 shrinks to 0 to 2.
        const int32_t last = int32_t(m_frames.size()) - 1;
        if (currentFrame > last)
            currentFrame = last;
        if (LAnimationSequence* main = FindSequence("Main")) {
            main->first = main->first > last ? last : main->first;
            main->last = main->last > last ? last : main->last;
            main->current = main->current > last ? last : main->current;
        }
    }
    framesEdited = 1;
    return 0;
}

// Moves the frames over in order without copying polygons. The other holder must not be this one,
// as its frames are destroyed at the end; it is left with a single empty frame.
void LMultiBasePoly::AppendMeshFrames(LMultiBasePoly& other)
{
    std::vector<std::unique_ptr<Frame>> taken = std::move(other.m_frames);
    other.m_frames.clear();
    for (auto& frame : taken) {
        for (LDataLinkNode* n = frame->polygons.head; n; n = n->next) {
            auto* polygon = static_cast<LPolygon*>(n->data);
            // Without the new owner the polygon would look for its vertices in the holder it came
            // from.
            polygon->owner = owner;
            polygon->changed = 1;
            polygon->NoteEdit();
        }
        InsertMeshFrame(std::move(frame));
    }
    framesEdited = 1;
    other.RemoveMeshFrame(kAllFrames, 0);
    other.AddMeshFrame(other.owner ? other.owner->world : nullptr);
}

// Replaces all frames with copies. The source must be another holder, since the frames here are
// destroyed first.
void LMultiBasePoly::CopyMeshFrames(const LMultiBasePoly& source)
{
    DestroyFrames();
    L3DWorld* world = owner ? owner->world : nullptr;
    LAPICLBK* driver = world ? world->driver : nullptr;
    // Polygons find their vertices and caches through their owners' current frames.
    auto& from = const_cast<LMultiBasePoly&>(source);
    const int32_t current = source.currentFrame;
    for (size_t i = 0; i < source.m_frames.size(); ++i) {
        auto frame = std::make_unique<Frame>();
        frame->points.world = world;
        // The vertices come before the polygons, whose copies need counterparts in this pool.
        frame->points.Assign(source.m_frames[i]->points);
        InsertMeshFrame(std::move(frame));
        // Both holders step together, so a polygon and its copy each resolve their vertices in
        // frame i.
        currentFrame = from.currentFrame = int32_t(i);
        for (LDataLinkNode* n = source.m_frames[i]->polygons.head; n; n = n->next) {
            const auto& s = *static_cast<const LPolygon*>(n->data);
            LPolygon* p = driver ? driver->CreatePolygon(owner, 2, nullptr) : new LPolygon(owner);
            p->Assign(s);
            if (p->vertexCount < 3) {
                // Vertices of no pool have no counterpart: such a polygon is not kept.
                p->vertices.clear();
                p->vertexCount = 0;
                // It has joined no list, so it is freed directly, by the driver if that created
                // it.
                driver ? driver->DestroyPolygon(p) : delete p;
                continue;
            }
            // Edge planes too, so that collisions read a whole buffer.
            p->planes = s.planes;
            p->NoteEdit();
            AddPolygonToList(&m_frames[i]->polygons, p);
        }
    }
    // Both holders end on the frame the source showed at the start.
    currentFrame = from.currentFrame = current;
}

void LMultiBasePoly::MarkRootChanged() const
{
    if (owner)
        owner->GetRoot()->SetOrientationChanged(1);
}

void LMultiBasePoly::SetFrame(int32_t frame)
{
    LAnimationList::SetFrame(frame);
    MarkRootChanged();
}

void LMultiBasePoly::NextFrame()
{
    // The number goes on unchecked, even one past the last frame; LAnimationList::SetFrame decides
    // what becomes of it.
    SetFrame(currentFrame + 1);
    MarkRootChanged();
}

void LMultiBasePoly::PreviousFrame()
{
    SetFrame(currentFrame - 1);
    MarkRootChanged();
}

// True only for two consecutive frames, such as 4 and 5, with equally many vertices; a null record
// gives 0.
int LMultiBasePoly::IsTwoFrameSequence(const LAnimationSequence* record) const
{
    if (!record || record->last - record->first != 1)
        return 0;
    const LBasePoint* a = GetFramePoints(record->first);
    const LBasePoint* b = GetFramePoints(record->last);
    return a && b && a->count == b->count ? 1 : 0;
}

void LMultiBasePoly::SaveMeshAnimation(QsbChunkWriter& writer) const
{
    const uint32_t start = writer.BeginChunk(ChunkTag("OANM"), 0);
    SaveSequences(writer);
    writer.EndChunk(start);
}

// Writes the frame count, then per frame the pool, the polygon count and the polygons, and finally
// the sequences. Counts take 16 bits, so they must not exceed 65535.
void LMultiBasePoly::SaveMeshFrames(QsbChunkWriter& writer) const
{
    writer.WriteU16(uint16_t(m_frames.size()));
    // Polygons write their vertices' indices in the current frame's pool.
    auto* self = const_cast<LMultiBasePoly*>(this);
    const int32_t current = currentFrame;
    for (size_t i = 0; i < m_frames.size(); ++i) {
        self->currentFrame = int32_t(i);
        const Frame& f = *m_frames[i];
        f.points.Save(writer, 0);
        writer.WriteU16(uint16_t(f.polygons.count));
        for (LDataLinkNode* n = f.polygons.head; n; n = n->next)
            static_cast<const LPolygon*>(n->data)->Save(writer, 0);
    }
    self->currentFrame = current;
    SaveMeshAnimation(writer);
}
