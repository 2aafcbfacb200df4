// The scene object: construction with its bounding-box object, destruction, naming, hooks,
// light lists and flags.
#include "engine3d/L3DObject.h"

#include <cstring>

#include "engine3d/AsciiNames.h"
#include "engine3d/L3DObjectClone.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LTrack.h"
#include "engine3d/LAPICLBK.h"

namespace {

// Construction and destruction mirror each other here. The constructor builds a bounding-box
// object through the same class, so reserved names decide which objects go without a box or
// tracks. The destructor unhooks the object from its cluster, box, children, parent and clones
// before its own frames go. Names are stored with their placeholder prefix, while display goes
// through a version without it. Switches mostly change bits of one flag word, which some setters
// then copy to the clones.
constexpr char kPlaceholderPrefix[] = "$$$DUMMY";
constexpr size_t kPlaceholderLength = sizeof(kPlaceholderPrefix) - 1;
constexpr char kBoxName[] = "Global_Box";

bool IsPlaceholderName(const char* name) { return name && std::strncmp(name, kPlaceholderPrefix, kPlaceholderLength) == 0; }

// The name as scripts see it.
const char* DisplayName(const char* name)
{
    if (!name)
        return "NoName";
    // The result points into the given name and lives no longer than it: "$$$DUMMYDoor" gives the
    // address 8 characters in, "Door".
    return IsPlaceholderName(name) ? name + kPlaceholderLength : name;
}

// A light beyond the eighth is dropped without notice, and a light added twice takes two slots.
void AppendLight(L3DLight** lights, uint8_t& count, L3DLight* light)
{
    if (count < L3DObject::kMaxLights)
        lights[count++] = light;
}

void RemoveLight(L3DLight** lights, uint8_t& count, L3DLight* light)
{
    for (uint8_t i = 0; i < count; ++i) {
        if (lights[i] != light)
            continue;
        // Closes the gap and keeps the order: removing A from {A, B, C} leaves {B, C, C}, then the
        // last slot is nulled and the count becomes 2. Only the first match goes.
        for (uint8_t j = i; j + 1 < count; ++j)
            lights[j] = lights[j + 1];
        lights[--count] = nullptr;
        return;
    }
}

}  // namespace

// Construction and destruction.

L3DObject::L3DObject(const char* name, L3DWorld* w, LCLBKObject* callback) : LManageCLBKObject(callback)
{
    // The world has to be set before AddMeshFrame, which hands it on for the new frame's pool.
    SetWorld(w);
    owner = this;
    AddMeshFrame();
    type = kTypePlain;
    if (!name || (std::strcmp(name, kBoxName) != 0 && std::strcmp(name, "Base_Cluster") != 0 &&
                  std::strcmp(name, "Cluster") != 0))
        tracks = AllocTrackSet();
    Set(0, 0, 0, 0, 0, 0);
    SetName(name);
    // Excluding the box's own name ends the recursion, as BuildBoundingBox calls this constructor
    // again. "Cluster" is not excluded, so it gets a box though it has no tracks.
    if (w && (!name || (std::strcmp(name, kBoxName) != 0 && std::strcmp(name, "Base_Cluster") != 0))) {
        flags |= kObjHasBox;
        BuildBoundingBox();
    }
    if (IsPlaceholderName(name))
        type = kTypePlaceholder;
    angleSign = 1;
}

void L3DObject::BuildBoundingBox()
{
    boundingBox = new L3DObject(kBoxName, world, nullptr);
    LBasePoint* pool = boundingBox->GetPoints();
    // All eight corners start at (0, 0, 0), so merging is off while they are made; otherwise they
    // could collapse into one point.
    pool->DisableMerge();
    pool->world = world;
    L3DPoint* p[8];
    for (L3DPoint*& point : p)
        point = pool->FindOrAddPoint(0, 0, 0, 0, 0, 0, 0, -1);
    // Each row is one face as indices into p. Neighbouring faces walk their shared edge in
    // opposite directions, 2-1 in the first row and 1-2 in the second, so reordering a row can
    // turn its face round.
    static constexpr int kQuads[6][4] = {{0, 3, 2, 1}, {1, 2, 6, 5}, {4, 5, 6, 7},
                                         {0, 4, 7, 3}, {7, 6, 2, 3}, {0, 1, 5, 4}};
    LPolygon* quads[6];
    for (LPolygon*& q : quads) {
        q = world->driver ? world->driver->CreatePolygon(boundingBox, 2, nullptr) : new LPolygon(boundingBox);
        q->maxVertices = 4;
    }
    pool->EnableMerge();
    for (int i = 0; i < 6; ++i) {
        for (int v : kQuads[i])
            if (p[v])
                quads[i]->AddVertex(p[v]);
        if (boundingBox->AddPolygon(quads[i], 1) != 0)
            delete quads[i];
    }
    UpdateBoundingBox(1);
}

L3DObject::~L3DObject()
{
    // An object destroyed without leaving the world first leaves the cluster's lists.
    if (world && world->cluster && world->cluster.get() != this) {
        world->cluster->RemoveDynamic(this);
        world->cluster->RemoveStatic(this);
    }
    FreeTrackSet(tracks);
    tracks = nullptr;
    delete boundingBox;
    boundingBox = nullptr;
    // The head is read afresh each time because a dying child takes itself off this list through
    // its parent link.
    while (children && children->head)
        delete static_cast<L3DObject*>(children->head->data);
    children.reset();
    if (parent)
        parent->RemoveChild(this);
    // The clones die first, wherever they stand: listed, under a parent, in a tree that is being
    // destroyed or out of the world; each leaves this object's list as it dies. A listed clone
    // goes even while the world only moves objects: it cannot outlive its source.
    while (L3DObjectClone* clone = firstClone) {
        if (world && world->objects.FindNode(clone)) {
            // With the flag at 0 the clone would survive the removal, stay in firstClone and keep
            // this loop running.
            const int32_t saved = world->deleteOnRemove;
            world->deleteOnRemove = 1;
            world->RemoveObject(clone);
            world->deleteOnRemove = saved;
        } else {
            delete clone;
        }
    }
    m_name.reset();
    if (shadow) {
        LAPICLBK* driver = world ? world->driver : nullptr;
        for (L3DPoint* point : shadow->vertices)
            driver ? driver->DestroyPoint(point) : delete point;
        // The points are already destroyed, so the polygon must not keep pointers to them when it
        // goes.
        shadow->vertices.clear();
        shadow->vertexCount = 0;
        shadow->owner = nullptr;
        shadow->changed = 1;
        driver ? driver->DestroyPolygon(shadow) : delete shadow;
        shadow = nullptr;
    }
    // Done here while the L3DObject part still exists; the base destructor would run after it is
    // gone.
    DestroyFrames();
}

// Naming.

void L3DObject::GetName(char* buffer, int32_t size) const
{
    if (size <= 0)
        return;
    const char* text = DisplayName(m_name.get());
    // One byte is kept for the terminator: size 4 turns "Door" into "Doo".
    const size_t n = strnlen(text, size_t(size - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

// Null keeps the present name. The text must not point into m_name, whose old buffer is freed
// before the copy.
void L3DObject::SetName(const char* text)
{
    if (!text)
        return;
    const size_t n = std::strlen(text) + 1;
    m_name = std::make_unique<char[]>(n);
    std::memcpy(m_name.get(), text, n);
}

void L3DObject::StripPlaceholderName()
{
    // The local copy is needed because DisplayName may point into the buffer that SetName frees.
    char text[260];
    const char* shown = DisplayName(m_name.get());
    const size_t n = strnlen(shown, sizeof text - 1);
    std::memcpy(text, shown, n);
    text[n] = 0;
    SetName(text);
}

L3DObject* L3DObject::FindChild(const char* text)
{
    if (!text)
        return nullptr;
    // The object itself is matched by its stored name, prefix included, but children first by
    // display name. A child "$$$DUMMYDoor" is thus found as "Door" below, and under its full name
    // by the recursion.
    if (AsciiNamesEqual(m_name ? m_name.get() : "NoName", text))
        return this;
    if (!children)
        return nullptr;
    for (LDataLinkNode* n = children->head; n; n = n->next) {
        auto* child = static_cast<L3DObject*>(n->data);
        char display[256];
        child->GetName(display, sizeof display);
        if (AsciiNamesEqual(display, text))
            return child;
        if (L3DObject* found = child->FindChild(text))
            return found;
    }
    return nullptr;
}

// Hooks and lights.

void L3DObject::SetFrameHook(FrameHook hook, uint32_t user)
{
    frameHook = hook;
    frameHookUser = user;
}

void L3DObject::SetCollisionHook(CollisionHook hook, int recursive, uintptr_t user)
{
    collisionHook = hook;
    collisionHookUser = user;
    if (recursive)
        ForEachChild([&](L3DObject* c) { c->SetCollisionHook(hook, recursive, user); });
}

void L3DObject::SetCollisionDoneHook(CollisionDoneHook hook, int recursive, uintptr_t user)
{
    collisionDoneHook = hook;
    collisionDoneHookUser = user;
    if (recursive)
        ForEachChild([&](L3DObject* c) { c->SetCollisionDoneHook(hook, recursive, user); });
}

void L3DObject::AddStaticLight(L3DLight* light) { AppendLight(staticLights, staticLightCount, light); }
void L3DObject::AddDynamicLight(L3DLight* light) { AppendLight(dynamicLights, dynamicLightCount, light); }
void L3DObject::RemoveStaticLight(L3DLight* light) { RemoveLight(staticLights, staticLightCount, light); }
void L3DObject::RemoveDynamicLight(L3DLight* light) { RemoveLight(dynamicLights, dynamicLightCount, light); }

// Flags.

void L3DObject::ShowBoundingBox(int show, int recursive)
{
    if (show) {
        if (IsVisible() && boundingBox) {
            flags |= kObjBoxShown;
            SetOrientationChanged(1);
        }
    } else {
        flags &= ~kObjBoxShown;
        recursive = 0;
    }
    // Switching off reaches the whole subtree although recursive was zeroed, since show is 0 at
    // each level.
    if (!show || recursive)
        ForEachChild([&](L3DObject* c) { c->ShowBoundingBox(show, recursive); });
}

void L3DObject::Show()
{
    // This returns before the children are visited, so they stay as they are too.
    if (type == kTypePlain && world && world->objectsShown == 0)
        return;
    ForEachChild([](L3DObject* c) { c->Show(); });
    SetPositionChanged(1);
    flags &= ~kObjHidden;
}

void L3DObject::Hide(int recursive)
{
    // Passing 0 stops at the direct children; deeper descendants keep their own hidden bit.
    if (recursive)
        ForEachChild([](L3DObject* c) { c->Hide(0); });
    flags = (flags & ~kObjBoxShown) | kObjHidden;
}

void L3DObject::SetCollision(int on)
{
    flags = on ? flags | kObjCollision : flags & ~kObjCollision;
    // Levelling the positions leaves no pending move, so collision does not start with a sweep
    // from an old place.
    for (int i = 0; i < 3; ++i)
        previousPosition[i] = position[i];
    PropagateFlagsToClones();
}

void L3DObject::ShowAxis(int on)
{
    flags = on ? flags | kObjAxisShown : flags & ~kObjAxisShown;
    PropagateFlagsToClones();
}

void L3DObject::SetSaved(int value)
{
    // The bit can be set at any time but is cleared only on an object without a parent.
    if (value)
        flags |= kObjSaved;
    else if (!parent)
        flags &= ~kObjSaved;
}

void L3DObject::SetProjectedShadow(int on)
{
    flags = on ? flags | kObjProjectedShadow : flags & ~kObjProjectedShadow;
    ForEachChild([&](L3DObject* c) { c->SetProjectedShadow(on); });
}

void L3DObject::PropagateFlagsToClones()
{
    if (!world || cloneCount < 1)
        return;
    for (LDataLinkNode* n = world->objects.head; n; n = n->next) {
        auto* o = static_cast<L3DObject*>(n->data);
        // The clone's word is replaced except for its box bit: source 0x20000 and clone 0x600 give
        // 0x20400, so the clone's hidden bit 0x200 is lost.
        if ((o->type & kTypeCloneBit) && o->CloneSource() == this)
            o->flags = flags | (o->flags & kObjBoxShown);
    }
}
