// Clone objects: binding to a source, the operations passed on to it, and the lending of the
// clone's location, flags and frame around the source's projection, drawing and picking.
#include "engine3d/L3DObjectClone.h"

#include "engine3d/L3DCamera.h"

namespace {

// Every value of a location but its world, word for word, so that what is given back is
// exactly what was set aside.
void CopyLocationState(L3DLocation& to, const L3DLocation& from)
{
    to.angleSign = from.angleSign;
    to.orientationMatrix = from.orientationMatrix;
    to.worldMatrix = from.worldMatrix;
    for (int i = 0; i < 3; ++i) {
        to.hotSpot[i] = from.hotSpot[i];
        to.scale[i] = from.scale[i];
        to.previousPosition[i] = from.previousPosition[i];
        to.position[i] = from.position[i];
        to.angles[i] = from.angles[i];
        to.cachedAngles[i] = from.cachedAngles[i];
    }
    to.orientationValid = from.orientationValid;
    to.locationFlags = from.locationFlags;
}

// The walk starts at o itself, so an object counts as being in its own tree; a null o gives false.
bool InTreeOf(const L3DObject* root, const L3DObject* o)
{
    for (; o; o = o->parent)
        if (o == root)
            return true;
    return false;
}

// Bound to source, the clone would lead back to itself: saving and destruction go from the
// source to its clones, drawing from the clone to its source, each on through children.
bool BindingMakesCycle(const L3DObject* clone, const L3DObject* source)
{
    // The two tree tests refuse the clone itself, its ancestors and its descendants as a source. A
    // loop can also run through the bindings of other clones, which no parent chain shows, so the
    // last two tests look for that from both ends.
    return InTreeOf(clone, source) || InTreeOf(source, clone) ||
           L3DObject::ReachesThroughClones(clone, source, true) ||
           L3DObject::ReachesThroughClones(source, clone, false);
}

void MarkCamera(L3DCamera* camera)
{
    if (camera)
        camera->SetOrientationChanged(1);
}

}  // namespace

L3DObjectClone::L3DObjectClone(const char* name, L3DWorld* w, LCLBKObject* callback) : L3DObject(name, w, callback)
{
    // Update lends this value to the source along with the flags, so the source draws for the
    // clone with the clone's setting and gets its own back afterwards.
    cacheDrawing = 0;
    type = kTypeClone;
}

// The source is counted, not owned: it is not deleted here, but it must still be alive when a
// bound clone goes.
L3DObjectClone::~L3DObjectClone()
{
    if (m_source)
        --m_source->cloneCount;
}

// Returns 1 when bound and 0 when refused. The tests come before any change, so a refused source
// leaves the earlier binding and its count as they were. Binding to the same source again takes
// one off its count and adds it back.
int L3DObjectClone::SetSource(L3DObject* source)
{
    if (!source || !source->IsDynamic() || BindingMakesCycle(this, source))
        return 0;
    // Each source counts the clones bound to it: a clone bound anew leaves its old source.
    if (m_source)
        --m_source->cloneCount;
    m_source = source;
    L3DLocation::CopyFrom(*source);
    source->StripPlaceholderName();
    source->SetDynamic();
    ++source->cloneCount;
    return 1;
}

// This setter and those that follow change the source itself, so the effect shows on the source
// and on every clone bound to it. An unbound clone ignores them.
void L3DObjectClone::SetWireframe(int on)
{
    if (m_source)
        m_source->SetWireframe(on);
}

void L3DObjectClone::SetFlat(int on)
{
    if (m_source)
        m_source->SetFlat(on);
}

void L3DObjectClone::SetMapped(int on)
{
    if (m_source)
        m_source->SetMapped(on);
}

void L3DObjectClone::SetGouraud(int on)
{
    if (m_source)
        m_source->SetGouraud(on);
}

void L3DObjectClone::SetLambert(int on)
{
    if (m_source)
        m_source->SetLambert(on);
}

void L3DObjectClone::Show()
{
    if (m_source)
        m_source->Show();
}

// The argument is dropped: the source is always hidden with 0.
void L3DObjectClone::Hide(int)
{
    if (m_source)
        m_source->Hide(0);
}

void L3DObjectClone::SetCollision(int on)
{
    if (m_source)
        m_source->SetCollision(on);
}

void L3DObjectClone::ShowAxis(int on)
{
    if (m_source)
        m_source->ShowAxis(on);
}

// There is one slot for the source's location, so each lending must be given back by
// RestoreLocation before the next. A second one in between would save the clone's location as the
// source's. The caller has checked that m_source is set.
void L3DObjectClone::LendLocation(L3DCamera* camera)
{
    CopyLocationState(m_sourceLocation, *m_source);
    CopyLocationState(*m_source, *this);
    // The source's vertices stand where it was drawn last: they are transformed again.
    m_source->transformValid = 0;
    m_source->SetOrientationChanged(1);
    MarkCamera(camera);
}

void L3DObjectClone::RestoreLocation()
{
    CopyLocationState(*m_source, m_sourceLocation);
    m_source->transformValid = 0;
    m_source->SetOrientationChanged(1);
}

// First half of a pair: the source takes on the clone's state here and keeps it until DrawLit
// gives it back. In between, the source's own location, flags and frame are not to be relied on.
void L3DObjectClone::Update(L3DCamera* camera)
{
    if (!m_source)
        return;
    // An update not followed by its drawing gives the source back first.
    if (m_lent)
        L3DObjectClone::DrawLit(nullptr);
    m_savedCacheDrawing = m_source->cacheDrawing;
    LendLocation(camera);
    m_savedFrame = m_source->currentFrame;
    m_savedFlags = m_source->flags;
    m_source->flags = flags;
    // A frame the source no longer has leaves it on its own.
    if (currentFrame >= 0 && currentFrame < m_source->GetFrameCount())
        m_source->currentFrame = currentFrame;
    m_source->cacheDrawing = cacheDrawing;
    // While this is set, ProjectPoints and FindObjectAt return at once, since they would lend
    // through the same slot.
    m_lent = true;
    m_source->Update(camera);
    inView = m_source->inView;
}

// With a null camera nothing is drawn and the source is only given back. Without an Update before
// it the call does nothing.
void L3DObjectClone::DrawLit(L3DCamera* camera)
{
    if (!m_source || !m_lent)
        return;
    if (camera) {
        MarkCamera(camera);
        m_source->DrawLit(camera);
    }
    // What the source's pass did to the lent location (its change and light bits) is the
    // clone's.
    locationFlags = m_source->locationFlags;
    // Only after the flags are read above, because this overwrites them with the source's own.
    RestoreLocation();
    m_source->flags = m_savedFlags;
    m_source->currentFrame = m_savedFrame;
    m_source->cacheDrawing = m_savedCacheDrawing;
    m_lent = false;
}

// Lends and gives back within one call, so no DrawLit has to follow.
void L3DObjectClone::ProjectPoints(L3DCamera* camera)
{
    if (!m_source || m_lent)
        return;
    L3DObject* box = m_source->boundingBox;
    LendLocation(camera);
    const int32_t frame = m_source->currentFrame;
    const int32_t drawing = m_source->cacheDrawing;
    m_source->boundingBox = boundingBox;
    m_source->Update(camera);
    m_source->ProjectPoints(camera);
    // The results are held in locals because the second Update below works on the source in its
    // own place and may replace them.
    float centre[4];
    for (int i = 0; i < 4; ++i)
        centre[i] = m_source->sphereCentre[i];
    const float r = m_source->radius;
    const int32_t valid = m_source->boundsValid;
    const uint8_t seen = m_source->inView;
    RestoreLocation();
    m_source->currentFrame = frame;
    m_source->cacheDrawing = drawing;
    m_source->boundingBox = box;
    m_source->Update(camera);
    for (int i = 0; i < 4; ++i)
        sphereCentre[i] = centre[i];
    radius = r;
    boundsValid = valid;
    inView = seen;
}

void L3DObjectClone::FindObjectAt(L3DCamera* camera, int32_t x, int32_t y, L3DObject** found, float* best)
{
    if (!m_source || m_lent)
        return;
    LendLocation(camera);
    const int32_t frame = m_source->currentFrame;
    // With 10 frames in the source, a clone at frame 9 lends 9; at 10 or -1 the source keeps its
    // current frame.
    if (currentFrame >= 0 && currentFrame < m_source->GetFrameCount())
        m_source->currentFrame = currentFrame;
    m_source->Update(camera);
    m_source->FindObjectAt(camera, x, y, found, best);
    // A hit on the source is reported as the clone; any other object found stays as it is.
    if (*found == m_source)
        *found = this;
    RestoreLocation();
    m_source->currentFrame = frame;
    m_source->Update(camera);
}

// The animated clone.

LAnimationClone::LAnimationClone(const char* name, L3DWorld* w, LCLBKObject* callback) : L3DObjectClone(name, w, callback)
{
    type = kTypeAnimatedClone;
}

// Null when the clone is unbound or its source is not an animated object. The calls below then
// answer 0 or null.
LAnimationList* LAnimationClone::KeyframeList::Shared() const
{
    auto* animated = dynamic_cast<L3DObject_Animation*>(object.GetSource());
    return animated ? &animated->keyframes : nullptr;
}

int32_t LAnimationClone::KeyframeList::GetSequenceCount() const
{
    const LAnimationList* shared = Shared();
    return shared ? shared->GetSequenceCount() : 0;
}

// The sequence goes into the source's list, so the source and all its clones share it.
int LAnimationClone::KeyframeList::AddSequence(const char* name, uint8_t flags, int32_t first, int32_t last, int32_t a,
                                               int32_t current, int32_t b, int32_t c, int32_t d, int32_t e)
{
    LAnimationList* shared = Shared();
    return shared ? shared->AddSequence(name, flags, first, last, a, current, b, c, d, e) : 0;
}

int LAnimationClone::KeyframeList::ModifySequence(const char* name, uint8_t flags, int32_t first, int32_t last,
                                                  int32_t a, int32_t current, int32_t b, int32_t c, int32_t d, int32_t e)
{
    LAnimationList* shared = Shared();
    return shared ? shared->ModifySequence(name, flags, first, last, a, current, b, c, d, e) : 0;
}

int LAnimationClone::KeyframeList::SetSequence(const char* name, uint8_t flags, int32_t first, int32_t last, int32_t a,
                                               int32_t current, int32_t b, int32_t c, int32_t d, int32_t e)
{
    LAnimationList* shared = Shared();
    return shared ? shared->SetSequence(name, flags, first, last, a, current, b, c, d, e) : 0;
}

LAnimationSequence* LAnimationClone::KeyframeList::FindSequence(const char* name) const
{
    const LAnimationList* shared = Shared();
    return shared ? shared->FindSequence(name) : nullptr;
}

// Runs on the clone's own list, so each clone selects for itself without changing what the source
// plays.
int LAnimationClone::KeyframeList::SelectSequence(const char* name)
{
    return Shared() ? LAnimationList::SelectSequence(name) : 0;
}

// The list is swapped before the base Update so that the source already updates with the clone's
// sequence and frame. With the source at keyframe 5 and the clone at 12, the list holds 12 until
// DrawLit puts 5 back.
void LAnimationClone::Update(L3DCamera* camera)
{
    auto* animated = dynamic_cast<L3DObject_Animation*>(m_source);
    if (animated && !m_swapped) {
        LAnimationList& list = animated->keyframes;
        // Saved only when not yet swapped; a second Update before drawing would otherwise save the
        // clone's values as the source's.
        m_savedListFlags = list.listFlags;
        m_savedKeyFrame = list.currentFrame;
        m_savedSequence = list.currentSequence;
        list.listFlags = keyframes.listFlags;
        // Set directly and not through SetFrame, which would also evaluate the children's tracks.
        list.currentFrame = keyframes.currentFrame;
        list.currentSequence = keyframes.currentSequence;
        m_swapped = true;
    }
    L3DObjectClone::Update(camera);
}

void LAnimationClone::DrawLit(L3DCamera* camera)
{
    // Drawn first, while the source's list still holds the clone's values.
    L3DObjectClone::DrawLit(camera);
    auto* animated = dynamic_cast<L3DObject_Animation*>(m_source);
    if (animated && m_swapped) {
        LAnimationList& list = animated->keyframes;
        list.listFlags = m_savedListFlags;
        list.currentFrame = m_savedKeyFrame;
        list.currentSequence = m_savedSequence;
    }
    m_swapped = false;
}
