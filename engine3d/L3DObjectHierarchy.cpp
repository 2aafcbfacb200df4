// The scene object's tree: re-parenting, the attachment frame captured against the parent, the
// transform pass, the propagation of movements and change flags, scaling, and the conversion
// of a dynamic object into static geometry.
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine3d/KeyframeEvaluation.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DObjectAnimation.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LPolygon.h"

namespace {

void Copy3(float* out, const float* in)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

// Exact comparison without a tolerance: the smallest change in one component counts as a
// difference, and a NaN never equals anything, itself included.
bool Equal3(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Matrices are stored by rows of four, so the translation sits at 3, 7 and 11. The 3x3 part is
// left as it is.
void SetTranslation(LMatrix& m, const float* t)
{
    m.m[3] = t[0];
    m.m[7] = t[1];
    m.m[11] = t[2];
}

// The location flag set or cleared on the object and every ancestor.
void SetBitOnAncestors(L3DObject* from, uint32_t bit, int on)
{
    // Starts at `from` itself, so a caller that wants just the ancestors passes its parent. A null
    // start does nothing, which covers roots.
    for (L3DObject* o = from; o; o = o->parent)
        o->locationFlags = on ? o->locationFlags | bit : o->locationFlags & ~bit;
}

// An object counts as its own ancestor here, and a null `of` gives false.
bool IsAncestorOrSelf(const L3DObject* candidate, const L3DObject* of)
{
    for (const L3DObject* o = of; o; o = o->parent)
        if (o == candidate)
            return true;
    return false;
}

}  // namespace

// Detaching is allowed in any case. Otherwise the attachment is refused when newParent can be
// reached from the object over clone links, tried once from clones to their sources and once from
// sources to their clones. The two directions are not mixed within one walk.
int L3DObject::CanAttach(const L3DObject* object, const L3DObject* newParent)
{
    if (!newParent)
        return 1;
    // A path of children alone (a descendant) is refused by SetParent itself.
    return ReachesThroughClones(object, newParent, false) || ReachesThroughClones(object, newParent, true) ? 0 : 1;
}

// Answers whether `to` can be reached from `from` over at least one clone link, in the direction
// toClones selects. Example with toClones false: A has a child B that is a clone of S, and S has a
// child P. B lies in A's tree, its link leads to S, and S's children lead to P, so attaching A
// under P is refused.
bool L3DObject::ReachesThroughClones(const L3DObject* from, const L3DObject* to, bool toClones)
{
    // Each source's bound clones, gathered when the walk first meets an object with clones.
    std::unordered_multimap<const L3DObject*, const L3DObject*> clonesOf;
    // The index is built at most once per call, and not at all if the walk meets no object with a
    // clone count.
    bool indexed = false;
    auto links = [&](const L3DObject* o, auto&& f) {
        if (!toClones) {
            if (const L3DObject* source = o->CloneSource())
                f(source);
            return;
        }
        // The clone count is only raised by binding: an object without it has no clone.
        if (o->cloneCount < 1)
            return;
        if (!indexed) {
            // Every bound clone of the trees of both objects' worlds and roots.
            std::vector<const L3DObject*> roots;
            // Both ends contribute the root of their own tree as well as their world's objects, so
            // a tree that is not in a world's list is still scanned.
            for (const L3DObject* end : {from, to}) {
                const L3DObject* root = end;
                while (root->parent)
                    root = root->parent;
                roots.push_back(root);
                if (end->world)
                    for (LDataLinkNode* n = end->world->objects.head; n; n = n->next)
                        roots.push_back(static_cast<const L3DObject*>(n->data));
            }
            // A root is often gathered twice, by climbing and from the world's list. The set keeps
            // each object to one visit, so a clone enters the index once.
            std::unordered_set<const L3DObject*> scanned;
            std::vector<const L3DObject*> work;
            for (const L3DObject* root : roots)
                if (scanned.insert(root).second)
                    work.push_back(root);
            while (!work.empty()) {
                const L3DObject* c = work.back();
                work.pop_back();
                if (const L3DObject* source = c->CloneSource())
                    clonesOf.emplace(source, c);
                c->ForEachChild([&](const L3DObject* child) {
                    if (scanned.insert(child).second)
                        work.push_back(child);
                });
            }
            indexed = true;
        }
        const auto range = clonesOf.equal_range(o);
        for (auto it = range.first; it != range.second; ++it)
            f(it->second);
    };
    // First the object's own tree, then from every clone link out of it, children and links.
    std::unordered_set<const L3DObject*> tree{from};
    // Kept apart from `tree` on purpose: a link may lead back to an object of the starting tree,
    // and that object must then be expanded again as a linked one. Both sets also make the walks
    // end when links form a loop.
    std::unordered_set<const L3DObject*> seen;
    std::vector<const L3DObject*> work{from};
    std::vector<const L3DObject*> linked;
    auto link = [&](const L3DObject* o) {
        if (seen.insert(o).second)
            linked.push_back(o);
    };
    while (!work.empty()) {
        const L3DObject* o = work.back();
        work.pop_back();
        o->ForEachChild([&](const L3DObject* child) {
            if (tree.insert(child).second)
                work.push_back(child);
        });
        links(o, link);
    }
    while (!linked.empty()) {
        const L3DObject* o = linked.back();
        linked.pop_back();
        // The target is tested in this second walk alone, so a plain descendant reached without a
        // clone link does not count.
        if (o == to)
            return true;
        o->ForEachChild(link);
        links(o, link);
    }
    return false;
}

// Children are held twice, in the `children` list and in the sibling chain from m_firstChild to
// m_lastChild, and both must change together. The child's m_nextSibling is not written here, so it
// must already be null, as RemoveChild leaves it; a stale link would lead sibling walks into
// another family.
void L3DObject::AppendChild(L3DObject* child)
{
    if (!children)
        children = std::make_unique<LDataLink>();
    children->InsertAfter(child, nullptr);
    child->parent = this;
    (m_lastChild ? m_lastChild->m_nextSibling : m_firstChild) = child;
    m_lastChild = child;
}

// Takes the child out of both the list and the sibling chain, but leaves child->parent as it was:
// the caller clears it or lets AppendChild overwrite it. A child not found in the list changes
// nothing in the chain.
void L3DObject::RemoveChild(L3DObject* child)
{
    if (!children)
        return;
    if (LDataLinkNode* node = children->FindNode(child)) {
        children->RemoveNode(node, 1);
        L3DObject* before = nullptr;
        // The chain has single links, so the predecessor has to be searched for. It stays null for
        // the first child; removing a sole child therefore sets both m_firstChild and m_lastChild
        // to null.
        for (L3DObject* c = m_firstChild; c != child; c = c->m_nextSibling)
            before = c;
        (before ? before->m_nextSibling : m_firstChild) = child->m_nextSibling;
        if (m_lastChild == child)
            m_lastChild = before;
        child->m_nextSibling = nullptr;
    }
    // An empty list is dropped, so loops over `children` must test the pointer again after each
    // removal.
    if (children->count == 0)
        children.reset();
}

L3DObject* L3DObject::GetRoot()
{
    L3DObject* o = this;
    while (o->parent)
        o = o->parent;
    return o;
}

// An animated parent is itself the source for what hangs under it; any other parent passes on the
// source it follows. A null parent gives no source.
L3DObject_Animation* L3DObject::SourceFrom(const L3DObject* p)
{
    if (!p)
        return nullptr;
    if (p->type == kTypeAnimated)
        if (auto* animated = dynamic_cast<const L3DObject_Animation*>(p))
            return const_cast<L3DObject_Animation*>(animated);
    return p->animationSource;
}

// Without a source the object's own appliedFrame is returned, so the frame test in
// CaptureUnchanged holds and cannot force a new transform.
int32_t L3DObject::SourceFrame() const
{
    return animationSource ? animationSource->keyframes.currentFrame : appliedFrame;
}

// Clearing frameApplied makes the next ApplyAnimationFrame evaluate the new source's keyframes
// instead of capturing the present placement. The whole subtree gets the same source.
void L3DObject::SetAnimationSource(L3DObject_Animation* source)
{
    animationSource = source;
    frameApplied = 0;
    appliedFrame = -1;
    ForEachChild([&](L3DObject* c) { c->SetAnimationSource(source); });
}

// An unchanged source is left alone, since setting it again would discard the applied frame
// throughout the subtree.
void L3DObject::UpdateAnimationSource(const L3DObject* newParent)
{
    L3DObject_Animation* source = SourceFrom(newParent);
    if (source != animationSource)
        SetAnimationSource(source);
}

// Detaches for a null newParent, otherwise moves the object under it; returns 0 or
// kStatusAttachRefused. A nonzero `keep` suppresses both the wrapping on detach and the dissolving
// on attach. With `keep` zero, a parentless animated object is deleted by a successful attach, so
// the caller must not touch it afterwards.
int L3DObject::SetParent(L3DObject* newParent, int keep)
{
    // Under itself or its own descendant the tree would become a cycle.
    if (!CanAttach(this, newParent) || (newParent && IsAncestorOrSelf(this, newParent)))
        return kStatusAttachRefused;
    if (!newParent) {
        if (!parent)
            return 0;
        // The root has to be found before the removal; once `parent` is cleared, GetRoot would
        // stop at this object.
        L3DObject* root = GetRoot();
        parent->RemoveChild(this);
        parent = nullptr;
        if (root->type == kTypeAnimated && !keep) {
            // Wrapped in an animated object of its own that plays the root's "Main".
            auto* wrapper = new L3DObject_Animation(StoredName(), world);
            const auto* animatedRoot = dynamic_cast<const L3DObject_Animation*>(root);
            if (const LAnimationSequence* main = animatedRoot ? animatedRoot->keyframes.FindSequence("Main") : nullptr)
                wrapper->keyframes.ModifySequence("Main", main->flags, main->first, main->last, main->valueA,
                                                  main->current, main->valueB, main->valueC);
            // The wrapper takes the place in the world's list, and this object hangs below it
            // without being listed itself.
            if (world)
                world->AddObject(wrapper, 0);
            wrapper->AppendChild(this);
            UpdateAnimationSource(wrapper);
            return 0;
        }
        // A camera stays in the world's camera list, never in its object list.
        if (world && type != kTypeCamera)
            world->AddObject(this, 0);
        // The old source belonged to the tree being left, so the whole subtree lets go of it.
        if (animationSource)
            SetAnimationSource(nullptr);
        return 0;
    }
    if (newParent != parent) {
        if (!parent) {
            if (world) {
                // The object leaves the world's list but lives on under its new parent, so
                // deletion on removal is switched off for this one call and the earlier setting is
                // put back.
                const int32_t saved = world->deleteOnRemove;
                world->deleteOnRemove = 0;
                world->RemoveObject(this);
                world->deleteOnRemove = saved;
            }
            UpdateAnimationSource(newParent);
            if (type == kTypeAnimated && !keep) {
                // Dissolved: the children go to the new parent and follow its animation source
                // before this object is deleted.
                while (children && children->head) {
                    // The head is taken anew each round because RemoveChild shortens the list and
                    // finally resets it. Removal must come before AppendChild, which relies on the
                    // cleared sibling link.
                    auto* c = static_cast<L3DObject*>(children->head->data);
                    RemoveChild(c);
                    newParent->AppendChild(c);
                    c->UpdateAnimationSource(newParent);
                }
                // Members are gone after this, so the function has to return without reaching the
                // common ApplyAnimationFrame below.
                delete this;
                return 0;
            }
            newParent->AppendChild(this);
        } else {
            parent->RemoveChild(this);
            newParent->AppendChild(this);
            UpdateAnimationSource(newParent);
        }
    }
    // Also reached when newParent is already the parent: nothing is relinked, but the attachment
    // frame is captured or evaluated afresh.
    ApplyAnimationFrame();
    return 0;
}

// Records where the object stands relative to its parent: the inverse of the parent's rotation,
// the offset along world axes and the object's own rotation. FollowParent multiplies the parent's
// current rotation by that inverse and so gets the turn since the capture. The parent must not be
// null.
void L3DObject::CaptureParentFrame()
{
    const L3DObject* p = parent;
    LMatrix t = p->orientationMatrix;
    const float zero[3] = {0, 0, 0};
    SetTranslation(t, zero);
    MatrixInverse(&t, &m_attachMatrix);
    // A plain difference, not turned into the parent's axes: an object at (5,0,0) under a parent
    // at (2,0,0) stores (3,0,0).
    const float offset[3] = {position[0] - p->position[0], position[1] - p->position[1], position[2] - p->position[2]};
    SetTranslation(m_attachMatrix, offset);
    m_attachOrientation = orientationMatrix;
    SetTranslation(m_attachOrientation, zero);
    // These copies are what CaptureUnchanged compares to tell whether the parent or the object has
    // changed since.
    Copy3(attachParentAngles, p->angles);
    Copy3(attachParentPosition, p->position);
    Copy3(attachAngles, angles);
    Copy3(attachScale, scale);
    AttachmentWritten();
}

// Chooses between capturing the present placement and taking it from the keyframes. Without a
// source, or when the source's frame has already been applied and transformed, the present
// placement is captured, so a manual move made within a frame is kept. A source still at frame -1
// is started at frame 0.
void L3DObject::ApplyAnimationFrame()
{
    if (!parent)
        return;
    if (!animationSource) {
        CaptureParentFrame();
        return;
    }
    const int32_t f = animationSource->keyframes.currentFrame;
    if (f == -1)
        animationSource->keyframes.SetFrame(0);
    else if (frameApplied && f == appliedFrame)
        CaptureParentFrame();
    else
        EvaluateKeyframes(f);
}

// The -1 differs from the source's real frame, so CaptureUnchanged fails and the next
// ComputeTransform goes through FollowParent, which then stores the true frame number.
void L3DObject::MarkFrameApplied()
{
    frameApplied = 1;
    transformValid = 0;
    appliedFrame = -1;
}

// Turns the tracks into an attachment frame. A matrix track with a key at time 0 comes first, then
// a point-move track with such a key, then translate, scale and rotate if all three exist; failing
// these, the present placement is captured. Without a source, parent or tracks nothing changes.
void L3DObject::EvaluateKeyframes(int32_t frame)
{
    if (!animationSource || !parent || !tracks)
        return;
    const float t = float(frame);
    const float* ps = parent->scale;
    LTrack* const* k = tracks->tracks;
    LMatrix m = kIdentityMatrix;
    bool scaled = false;
    if (k[kTrackMatrix] && HasKeyAtTime(k[kTrackMatrix], 0.0f)) {
        EvaluateMatrixTrack(k[kTrackMatrix], t, &m);
        // Key translations are in the parent's unscaled space: 2 under a parent scale of 3 becomes
        // 6.
        m.m[3] *= ps[0];
        m.m[7] *= ps[1];
        m.m[11] *= ps[2];
    } else if (k[kTrackPointMove] && HasKeyAtTime(k[kTrackPointMove], 0.0f)) {
        LBasePoint* pool = GetPoints();
        const int32_t n = GetPointMoveCount(k[kTrackPointMove]);
        // Moves that cannot be evaluated, or whose vertex is not in the pool, are skipped, and
        // those points keep their last values.
        for (int32_t i = 0; i < n; ++i) {
            LPointMove move;
            if (!EvaluatePointMoveTrack(k[kTrackPointMove], t, i, &move))
                continue;
            L3DPoint* p = pool ? pool->GetPoint(move.vertex) : nullptr;
            if (!p)
                continue;
            p->localPos[0] = move.x;
            p->localPos[1] = move.y;
            p->localPos[2] = move.z;
            p->storedUV[0] = p->storedUV[2] = move.u;
            p->storedUV[1] = p->storedUV[3] = move.v;
        }
        // This track moves vertices inside the object, so the attachment itself is taken from the
        // present placement.
        CaptureParentFrame();
        MarkFrameApplied();
        SetPositionChanged(1);
        return;
    } else if (k[kTrackTranslate] && k[kTrackScale] && k[kTrackRotate]) {
        float tr[4] = {0, 0, 0, 0}, sc[4] = {1, 1, 1, 0};
        LQuaternion q = {1, 0, 0, 0};
        if (!EvaluateVectorTrack(k[kTrackTranslate], t, tr))
            tr[0] = tr[1] = tr[2] = 0.0f;
        if (!EvaluateVectorTrack(k[kTrackScale], t, sc))
            sc[0] = sc[1] = sc[2] = 1.0f;
        if (!EvaluateRotationTrack(k[kTrackRotate], t, &q))
            q = {1, 0, 0, 0};
        // The key's scale is multiplied by the parent's and replaces the object's own: a key of 2
        // under 1.5 gives 3. Being absolute, it does not build up when the same frame is evaluated
        // again.
        for (int i = 0; i < 3; ++i) {
            const float s = sc[i] * ps[i];
            if (s != scale[i]) {
                scale[i] = s;
                scaled = true;
            }
        }
        // The axes are tested in the order x, y, z and the first negative one picks the builder,
        // so (-1,-1,1) uses the X mirror.
        if (scale[0] < 0.0f)
            QuatToMatrixMirrorX(&q, &m);
        else if (scale[1] < 0.0f)
            QuatToMatrixMirrorY(&q, &m);
        else if (scale[2] < 0.0f)
            QuatToMatrixMirrorZ(&q, &m);
        else
            QuatToMatrix(&q, &m);
        const float moved[3] = {tr[0] * ps[0], tr[1] * ps[1], tr[2] * ps[2]};
        SetTranslation(m, moved);
    } else {
        CaptureParentFrame();
        MarkFrameApplied();
        return;
    }
    // The rotation part is identity here, unlike in CaptureParentFrame. FollowParent then applies
    // the parent's full rotation, which is right because key values are relative to the parent and
    // not to a captured pose.
    m_attachMatrix = kIdentityMatrix;
    const float translation[3] = {m.m[3], m.m[7], m.m[11]};
    SetTranslation(m_attachMatrix, translation);
    m_attachOrientation = m;
    const float zero[3] = {0, 0, 0};
    SetTranslation(m_attachOrientation, zero);
    AttachmentWritten();
    SetOrientationChanged(1);
    if (scaled)
        SetPositionChanged(1);
    MarkFrameApplied();
}

// The parent goes before its children because each child multiplies its keys by the parent's
// scale, which this call may just have changed.
void L3DObject::EvaluateKeyframesTree(int32_t frame)
{
    EvaluateKeyframes(frame);
    ForEachChild([&](L3DObject* c) { c->EvaluateKeyframesTree(frame); });
}

// True if nothing the attachment depends on has changed since it was last recorded. Needs a
// parent; ComputeTransform tests for one first.
bool L3DObject::CaptureUnchanged(int32_t frame) const
{
    // The parent's place first: it is what moves most often.
    return Equal3(attachParentPosition, parent->position) && Equal3(attachParentAngles, parent->angles) &&
           frame == appliedFrame && Equal3(attachAngles, angles) && Equal3(attachScale, scale);
}

// A root, or a child whose capture still holds, already has its full rotation in
// orientationMatrix, so it needs just its position written in.
void L3DObject::ComputeTransform()
{
    if (parent && !CaptureUnchanged(SourceFrame())) {
        FollowParent();
    } else {
        SetTranslation(orientationMatrix, position);
        worldMatrix = orientationMatrix;
    }
}

// Places the object from its parent's worldMatrix, so the parent must have been computed first.
// The turned offset, rotation and angles are cached for one parent rotation; while the parent
// merely translates, only the additions at the end are done anew.
void L3DObject::FollowParent()
{
    const float* w = parent->worldMatrix.m;
    const float parentRotation[9] = {w[0], w[1], w[2], w[4], w[5], w[6], w[8], w[9], w[10]};
    Attachment& a = m_attachment;
    if (!m_attachmentValid || std::memcmp(a.parentRotation, parentRotation, sizeof parentRotation) != 0) {
        std::memcpy(a.parentRotation, parentRotation, sizeof parentRotation);
        // The offset from the parent, turned by the parent's rotation since the capture. Neither
        // the turn, the rotation of the product nor its angles read a translation, so only the
        // 3x3 parts of the products are formed.
        LMatrix d, m;
        MatrixMultiplyRotation(&parent->worldMatrix, &m_attachMatrix, &d);
        const float offset[3] = {m_attachMatrix.m[3], m_attachMatrix.m[7], m_attachMatrix.m[11]};
        MatrixRotateVector(&d, offset, a.turned);
        MatrixMultiplyRotation(&d, &m_attachOrientation, &m);
        for (int row = 0; row < 3; ++row)
            Copy3(&a.rotation[3 * row], &m.m[4 * row]);
        MatrixToEuler(&m, a.angles);
        // What an absolute Rotate to the angles builds from a reset orientation (the angles
        // are normalised already).
        LMatrix turn = kIdentityMatrix;
        MatrixFromEuler(a.angles[0], a.angles[1], a.angles[2], &turn, nullptr);
        MatrixTimesIdentity(&turn, &a.orientation);
        m_attachmentValid = true;
    }
    for (int row = 0; row < 3; ++row)
        Copy3(&worldMatrix.m[4 * row], &a.rotation[3 * row]);
    // With a captured offset of (3,0,0), a parent turned 180 degrees about z since then and now at
    // (10,0,0), the turned offset is (-3,0,0) and the object lands at (7,0,0).
    const float moved[3] = {a.turned[0] + w[3], a.turned[1] + w[7], a.turned[2] + w[11]};
    Copy3(position, moved);
    SetTranslation(worldMatrix, position);
    TakeOrientation(a.orientation, a.angles);
    // Recorded last, after the position and orientation are taken over, so that CaptureUnchanged
    // holds until something changes again.
    Copy3(attachParentAngles, parent->angles);
    Copy3(attachParentPosition, parent->position);
    Copy3(attachAngles, angles);
    Copy3(attachScale, scale);
    appliedFrame = SourceFrame();
}

template <class F>
void L3DObject::ForEachChildAhead(F&& f) const
{
    for (L3DObject* c = m_firstChild; c;) {
        // Read before f runs, so the walk does not depend on the child's link afterwards.
        L3DObject* next = c->m_nextSibling;
        if (next)
            PrefetchTransformState(next);
        f(c);
        c = next;
    }
}

void L3DObject::PrefetchTransformState(const L3DObject* o)
{
    // From the location's matrices to the end of the attachment frame.
    const char* first = reinterpret_cast<const char*>(static_cast<const L3DLocation*>(o));
    // The range relies on the member layout: what the transform pass touches must lie between the
    // L3DLocation part and m_attachOrientation. Prefetching is a hint, so a poor range costs speed
    // and not correctness.
    const char* last = reinterpret_cast<const char*>(&o->m_attachOrientation + 1);
    for (const char* p = first; p < last; p += 64)
        __builtin_prefetch(p, 1);
}

void L3DObject::RefreshTransform()
{
    ComputeTransform();
    transformValid = 1;
    // Below a hidden object nothing is recomputed or marked, so its children keep their old
    // transforms.
    if (flags & kObjHidden)
        return;
    if (!m_firstChild)
        return;
    // Every child marked moved: the bit on each child's subtree, then once on this object and
    // its ancestors.
    ForEachChildAhead([](L3DObject* c) {
        c->UpdateSubtree(0);
        c->SetSubtreeBit(kLocPositionChanged, 1);
    });
    SetBitOnAncestors(this, kLocPositionChanged, 1);
}

// Computes parents before children, as FollowParent needs. `notify` is not passed down, because
// SetPositionChanged on a direct child already covers that child's whole subtree.
void L3DObject::UpdateSubtree(int notify)
{
    ComputeTransform();
    transformValid = 1;
    if (flags & kObjHidden)
        return;
    ForEachChildAhead([&](L3DObject* c) {
        c->UpdateSubtree(0);
        if (notify)
            c->SetPositionChanged(1);
    });
}

// Sets or clears the bit on the ancestors, the object and its subtree; the branches of siblings
// are not touched.
void L3DObject::SetChangeBit(uint32_t bit, int on)
{
    SetBitOnAncestors(parent, bit, on);
    SetSubtreeBit(bit, on);
}

void L3DObject::SetSubtreeBit(uint32_t bit, int on)
{
    locationFlags = on ? locationFlags | bit : locationFlags & ~bit;
    ForEachChildAhead([&](L3DObject* c) { c->SetSubtreeBit(bit, on); });
}

void L3DObject::SetPositionChanged(int on) { SetChangeBit(kLocPositionChanged, on); }

void L3DObject::SetOrientationChanged(int on) { SetChangeBit(kLocOrientationChanged, on); }

// Expects `position` to be new and previousPosition to still hold the old place. The move is then
// handed to an ancestor, passed to the children as a plain shift, or answered with a full refresh.
void L3DObject::OnMoved()
{
    const float delta[3] = {position[0] - previousPosition[0], position[1] - previousPosition[1],
                            position[2] - previousPosition[2]};
    SetTranslation(orientationMatrix, position);
    SetTranslation(worldMatrix, position);
    const int moved = delta[0] != 0.0f || delta[1] != 0.0f || delta[2] != 0.0f;
    if (parent && movesParent) {
        parent->HandMoveToAncestor(this, delta, moved);
        return;
    }
    // A shift is enough only if no turn is pending and the last transform is valid; otherwise the
    // children's offsets must be turned again.
    if (!(locationFlags & kLocOrientationChanged) && transformValid) {
        TranslateChildren(1, delta);
        return;
    }
    RefreshTransform();
}

void L3DObject::HandMoveToAncestor(L3DObject* child, const float delta[3], int moved)
{
    // Climbs to the first ancestor that does not hand its moves on, or to the root. That object's
    // OnMoved therefore cannot come back here, which ends the recursion.
    L3DObject* target = this;
    while (target->movesParent && target->parent)
        target = target->parent;
    if (moved) {
        // The delta is added to the previous position, so with 10 before and a delta of 2 the
        // result is 12, whatever `position` held.
        for (int i = 0; i < 3; ++i)
            target->position[i] = target->previousPosition[i] + delta[i];
        target->SetPositionChanged(1);
        target->OnMoved();
    } else if (child->locationFlags & (kLocPositionChanged | kLocOrientationChanged)) {
        target->SetOrientationChanged(1);
    }
}

void L3DObject::TranslateChildren(int notify, const float delta[3])
{
    transformValid = 1;
    if (flags & kObjHidden)
        return;
    // Children that are up to date are shifted by the same delta; one with a pending turn or an
    // invalid transform gets a full refresh. Marking is left to the outermost call, which reaches
    // the deeper levels through SetPositionChanged.
    ForEachChildAhead([&](L3DObject* c) {
        if (!(c->locationFlags & kLocOrientationChanged) && c->transformValid) {
            c->TranslateWithParent(delta);
            c->TranslateChildren(0, delta);
        } else {
            c->RefreshTransform();
        }
        if (notify)
            c->SetPositionChanged(1);
    });
}

void L3DObject::TranslateWithParent(const float delta[3])
{
    for (int i = 0; i < 3; ++i)
        position[i] = previousPosition[i] + delta[i];
    if (CaptureUnchanged(SourceFrame())) {
        SetTranslation(orientationMatrix, position);
        SetTranslation(worldMatrix, position);
    } else {
        // Just the parent's position is brought up to date in the record. A difference in angles,
        // frame or scale still shows at the next ComputeTransform and leads to FollowParent.
        SetTranslation(worldMatrix, position);
        Copy3(attachParentPosition, parent->position);
    }
}

// The attachment is renewed before the refresh, since FollowParent would otherwise rebuild the
// orientation from the one recorded before the turn.
void L3DObject::AfterRotate()
{
    if (parent)
        ApplyAnimationFrame();
    RefreshTransform();
}

void L3DObject::BeforeRotate()
{
    // The turn that follows is computed while the first child's state comes in.
    if (m_firstChild)
        PrefetchTransformState(m_firstChild);
    const uint32_t changed = kLocPositionChanged | kLocOrientationChanged;
    // Climbs while the parent has a pending change, so the update starts at the top of the stale
    // stretch and runs down to this object before it is turned.
    if (parent && (parent->locationFlags & changed) && !parent->transformValid) {
        parent->BeforeRotate();
        return;
    }
    if ((locationFlags & changed) && !transformValid)
        UpdateSubtree(0);
}

void L3DObject::InvalidateLighting()
{
    L3DLocation::InvalidateLighting();
    ForEachChild([](L3DObject* c) { c->InvalidateLighting(); });
}

void L3DObject::InvalidateDynamicLighting()
{
    L3DLocation::InvalidateDynamicLighting();
    ForEachChild([](L3DObject* c) { c->InvalidateDynamicLighting(); });
}

void L3DObject::ScaleUniform(float factor)
{
    // Static geometry has no transform of its own: the world's cluster scales its meshes.
    if (flags & kObjStatic) {
        if (world && world->cluster)
            world->cluster->ScaleStatic(factor);
        return;
    }
    Scale(factor, factor, factor);
}

void L3DObject::Scale(float sx, float sy, float sz)
{
    if (!IsDynamic() && !(flags & kObjMovable))
        return;
    // The whole subtree is scaled first and then transformed once; ApplyScale itself computes no
    // placement.
    ApplyScale(sx, sy, sz);
    RefreshTransform();
}

// Factors multiply the present scale, so 1.5 scaled by 2 becomes 3. It repeats Scale's test
// because the recursion enters here directly.
void L3DObject::ApplyScale(float sx, float sy, float sz)
{
    if (!IsDynamic() && !(flags & kObjMovable))
        return;
    scale[0] *= sx;
    scale[1] *= sy;
    scale[2] *= sz;
    SetOrientationChanged(1);
    ForEachChild([&](L3DObject* c) {
        // The child's offset grows with the parent: (3,0,0) scaled by 2 becomes (6,0,0). This
        // happens even for a child that refuses to be scaled itself. AttachmentWritten must
        // follow, as the parent's rotation alone would not reveal the new offset to FollowParent.
        c->m_attachMatrix.m[3] *= sx;
        c->m_attachMatrix.m[7] *= sy;
        c->m_attachMatrix.m[11] *= sz;
        c->AttachmentWritten();
        c->SetPositionChanged(1);
        c->ApplyScale(sx, sy, sz);
    });
}

// Converts the subtree from the leaves up, each object ending as a parentless static one. Returns
// 0 when done or when the object is not dynamic, and -1 when it is not in a world's object list;
// by then its children have been processed.
int L3DObject::SetStatic(int rebuild)
{
    if (!IsDynamic())
        return 0;
    // Run once from the root while the tree is still whole, because BakeTransform later copies
    // worldPos as it stands and computes no points itself.
    if (!parent) {
        SetPositionChanged(1);
        L3DCamera camera;
        Update(&camera);
        SetPositionChanged(0);
    }
    // A dynamic child detaches itself during this call, so ForEachChild must hold the next sibling
    // before calling.
    ForEachChild([&](L3DObject* c) { c->SetStatic(rebuild); });
    // The nonzero `keep` prevents an animated wrapper, and the detach puts the object into the
    // world's list, where the check below looks for it.
    if (parent)
        SetParent(nullptr, 1);
    if (!world || !world->objects.FindNode(this))
        return -1;
    world->deleteOnRemove = 0;
    world->RemoveObject(this);
    flags = (flags & ~kObjDynamic) | kObjStatic;
    world->AddStaticObject(this, 0);
    world->deleteOnRemove = 1;
    // Refused by CanMove now that the object is static; the baking zeroes the location.
    Set(0, 0, 0, 0, 0, 0);
    BakeTransform();
    // The flag was also passed to the children, so the cluster is reset once for each object
    // converted in a world.
    if (rebuild)
        world->ResetCluster();
    return 0;
}

// Makes the world placement the local one: points take their world positions, plane normals are
// turned by the world rotation, and the location is neutralised so that it is not applied a second
// time.
void L3DObject::BakeTransform()
{
    if (const LBasePoint* pool = GetPoints())
        for (int32_t k = 0; k < pool->count; ++k) {
            L3DPoint* p = pool->GetPoint(k);
            Copy3(p->localPos, p->worldPos);
        }
    if (const LDataLink* list = GetPolygonList())
        for (LDataLinkNode* n = list->head; n; n = n->next) {
            auto* polygon = static_cast<LPolygon*>(n->data);
            // The result goes through a temporary so that the normal is not overwritten while it
            // is being read.
            float turned[3];
            MatrixRotateVector(&worldMatrix, polygon->planes.data(), turned);
            Copy3(polygon->planes.data(), turned);
            polygon->NoteEdit();
        }
    for (int i = 0; i < 3; ++i) {
        scale[i] = 1.0f;
        position[i] = angles[i] = hotSpot[i] = 0.0f;
    }
    // Comes last, once the points and the location have their final values.
    UpdateBoundingBox(1);
}
