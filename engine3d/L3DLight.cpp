// Point lights, their colour table and their manager.
#include "engine3d/L3DLight.h"

#include <cmath>

#include "engine3d/AsciiNames.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LPolygon.h"
#include "engine3d/PolygonSubmission.h"
#include "engine3d/WireMarker.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

L3DLight* LightOf(const LDataLinkNode* n) { return n ? static_cast<L3DLight*>(n->data) : nullptr; }

uint8_t RoundColour(float v) { return uint8_t(std::lround(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v)); }

}  // namespace

// Equal values share one entry, which stays in the table until DestroyTable, so a light may keep
// the bare pointer. The top byte takes part in the comparison.
LLightColor* LLightColor::FindOrAdd(LDataLink& table, uint32_t value)
{
    for (LDataLinkNode* n = table.head; n; n = n->next)
        if (static_cast<LLightColor*>(n->data)->value == value) {
            ++n->useCount;
            return static_cast<LLightColor*>(n->data);
        }
    // Red is the low byte: 0xFF8040 gives red 64, green 128, blue 255. The entry remembers its
    // table so that SetColor can find it from the light's colour alone.
    auto* entry = new LLightColor{value, value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, &table};  // owned by the table
    table.InsertAt(entry, 0)->useCount = 1;
    return entry;
}

void LLightColor::DestroyTable(LDataLink& table)
{
    for (LDataLinkNode* n = table.head; n; n = n->next)
        delete static_cast<LLightColor*>(n->data);
    table.RemoveAll();
}

// Order matters: the radius is set before the marker and the lit box, the location before the box,
// and the kind before Relight, which asks IsDynamic where to register the light.
L3DLight::L3DLight(LBaseLight* m, L3DWorld* w, int32_t kind, const L3DLocation* location, int32_t r, int32_t i,
                   LLightColor* c)
    : L3DObject("Light", w), colour(c), manager(m)
{
    type = kTypeLight;
    SetDynamic();
    intensity = uint8_t(i < 0 ? 0 : i > 255 ? 255 : i);
    lightRadius = r;
    if (location)
        SetFrom(*location);
    else
        Set(0, 0, 0, 0, 0, 0);
    BuildMarker();
    ComputeLitBox();
    // A static light has its own switch: the object's would refuse a light outside the world's
    // list and bake its position to the origin.
    if (kind == kStatic)
        flags = (flags & ~kObjDynamic) | kObjStatic;
    Relight();
}

L3DLight::~L3DLight()
{
    DetachFromObjects();
    // A manager that deletes the light itself has taken it off its lists and cleared this pointer
    // first.
    if (manager) {
        for (LDataLink* list : {&manager->all, &manager->staticLights, &manager->dynamicLights})
            if (LDataLinkNode* n = list->FindNode(this))
                list->RemoveNode(n, 1);
    }
}

void L3DLight::BuildMarker()
{
    const float r = float(lightRadius);
    // Five percent of the radius but at least 10: radius 400 gives s = 20 and h = 10, with the
    // arrow head's base at z = -390; radius 100 gives 5, raised to 10.
    const float s = std::fmax(0.05f * r, 10.0f), h = s / 2.0f;
    const float points[8][3] = {{-s, 0, 0}, {s, 0, 0},  {0, 0, s},  {0, 0, -r},
                                {0, s, 0},  {0, -s, 0}, {-h, 0, h - r}, {h, 0, h - r}};
    // C E D, C F D, A F B, D H G, A E B: an arrow along -z whose tip lies at the radius.
    static constexpr int kTriangles[5][3] = {{2, 4, 3}, {2, 5, 3}, {0, 5, 1}, {3, 7, 6}, {0, 4, 1}};
    BuildWireMarker(*this, "$Qsp3D Mat$ Light Material", 0x00FF00, points, kTriangles);
}

L3DObject* L3DLight::ClusterObject() const { return world ? world->cluster.get() : nullptr; }

void L3DLight::ComputeLitBox()
{
    // LightSet and Relight work from these copies, so a move affects the lighting only after this
    // has run.
    for (int i = 0; i < 3; ++i) {
        centre[i] = position[i];
        litMin[i] = position[i] - float(lightRadius);
        litMax[i] = position[i] + float(lightRadius);
    }
}

void L3DLight::MarkNodes() const
{
    for (L3DObject* node : litNodes)
        IsDynamic() ? node->InvalidateDynamicLighting() : node->InvalidateLighting();
}

void L3DLight::DetachFromObjects()
{
    // An empty litNodes means the light was handed to the cluster, if anywhere. The light must
    // still be of the kind it was registered as, because IsDynamic picks the list to leave.
    if (litNodes.empty()) {
        if (L3DObject* c = ClusterObject())
            IsDynamic() ? c->RemoveDynamicLight(this) : c->RemoveStaticLight(this);
    } else {
        for (L3DObject* node : litNodes)
            IsDynamic() ? node->RemoveDynamicLight(this) : node->RemoveStaticLight(this);
        MarkNodes();
    }
    litNodes.clear();
}

void L3DLight::Relight()
{
    // Detaching first keeps a repeated call from registering the light twice, and marks the nodes
    // it leaves as well as those it enters.
    DetachFromObjects();
    if (!world || !world->cluster)
        return;
    world->cluster->CollectStaticNodes(litNodes, litMin, litMax);
    // A light whose box meets no static node is registered with the cluster instead.
    if (litNodes.empty()) {
        L3DObject* c = world->cluster.get();
        IsDynamic() ? c->AddDynamicLight(this) : c->AddStaticLight(this);
    }
    for (L3DObject* node : litNodes)
        IsDynamic() ? node->AddDynamicLight(this) : node->AddStaticLight(this);
    MarkNodes();
}

void L3DLight::SetRadiusAndIntensity(int32_t r, int32_t i, int show)
{
    bool radiusChanged = false, intensityChanged = false;
    if (i != kKeep) {
        // Clamped before comparing, so asking for 300 on a light already at 255 is no change.
        const uint8_t v = uint8_t(i < 0 ? 0 : i > 255 ? 255 : i);
        intensityChanged = v != intensity;
        intensity = v;
    }
    if (r != kKeep && IsDynamic() && r != lightRadius) {
        lightRadius = r;
        radiusChanged = true;
        BuildMarker();
    }
    show ? Show() : Hide(0);
    // Show has already attached the light with the old box, so a new radius needs a second Relight
    // with the new one. Intensity alone reaches the same nodes, and marking them is enough.
    if (radiusChanged) {
        ComputeLitBox();
        Relight();
    } else if (intensityChanged) {
        MarkNodes();
    }
}

void L3DLight::SetColor(uint32_t value)
{
    if (value == uint32_t(kKeep) || value == GetColor() || !colour)
        return;
    colour = LLightColor::FindOrAdd(*colour->table, value);
    MarkNodes();
}

void L3DLight::SubmitDepthSorted(L3DCamera* camera)
{
    if (flags & kObjHidden)
        return;
    if (IsDynamic())
        MatrixMultiply(&camera->viewMatrix, &worldMatrix, &viewMatrix);
    else
        viewMatrix = camera->viewMatrix;
    const bool kept = projectionState == 4;
    if (const LDataLink* list = GetPolygonList())
        for (LDataLinkNode* n = list->head; n; n = n->next) {
            LPolygon& p = *static_cast<LPolygon*>(n->data);
            kept ? SubmitVisiblePolygonDepthSorted(p, *camera) : SubmitPolygonDepthSorted(p, *camera);
        }
    if (!(flags & kObjBoxShown) || !boundingBox)
        return;
    if (const LDataLink* box = boundingBox->GetPolygonList())
        for (LDataLinkNode* n = box->head; n; n = n->next) {
            LPolygon& p = *static_cast<LPolygon*>(n->data);
            p.visible = 1;
            if (p.ClassifyAgainstView(*camera) != kViewOutside)
                camera->AddToDepthList(&p);
        }
}

void L3DLight::ShowBoundingBox(int show, int)
{
    // Only showing is refused; hiding still works after the manager has stopped showing lights.
    if (show && (!world || !manager || manager->lightsShown != 1))
        return;
    L3DObject::ShowBoundingBox(show, 0);
}

void L3DLight::Show()
{
    L3DObject::Show();
    Relight();
}

void L3DLight::Hide(int recursive)
{
    L3DObject::Hide(recursive);
    DetachFromObjects();
}

void L3DLight::OnMoved()
{
    L3DObject::OnMoved();
    FollowPosition();
}

void L3DLight::FollowPosition()
{
    // Relight does not look at visibility, so this test keeps a hidden light from being attached
    // again by a move.
    if (!IsVisible())
        return;
    ComputeLitBox();
    Relight();
}

// A light's own moves end in OnMoved; one under a parent learns of the parent's moves and
// turns only through their position and orientation marks. The object's OnMoved would hand
// such a move back to the parent: only the light's own part runs.
void L3DLight::SetSubtreeBit(uint32_t bit, int on)
{
    L3DObject::SetSubtreeBit(bit, on);
    if (on && parent)
        FollowPosition();
}

L3DObject* L3DLight::Copy(const L3DLocation* location)
{
    if (!world || !world->lights)
        return nullptr;
    // The copy is made through the manager, which lists and owns it, and is dynamic even when the
    // source is static. Scale is not among the arguments and follows by hand.
    L3DLight* copy = world->lights->CreateLight(kDynamic, location ? location : this, lightRadius, intensity, GetColor());
    for (int i = 0; i < 3; ++i)
        copy->scale[i] = scale[i];
    return copy;
}

void L3DLight::LightSet(L3DPoint& point, uint8_t* set) const
{
    if (!IsVisible() || !colour || lightRadius <= 0)
        return;
    const float* p = point.worldPos;
    // The cheap box test comes before the square root; its negated form turns away NaN too.
    for (int i = 0; i < 3; ++i)
        if (!(p[i] >= litMin[i] && p[i] <= litMax[i]))
            return;
    const float d[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
    const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (distance > float(lightRadius))
        return;
    // The weight falls linearly to 0 at the radius. At distance 50 of 100 with intensity 255, f =
    // 0.5 * 255 / 256 = 0.498; light red 255 over a stored 100 gives 177. Each light blends over
    // the result of the one before, so their order matters.
    const float f = (1.0f - distance / float(lightRadius)) * float(intensity) * 0.00390625f;
    const float g = 1.0f - f;
    const uint32_t rgb[3] = {colour->red, colour->green, colour->blue};
    for (int i = 0; i < 3; ++i)
        set[i] = RoundColour(float(rgb[i]) * f + float(set[i]) * g);
    // The fourth byte adds up instead of blending: the same f adds 127.5, so 0 becomes 128, and
    // the sum is held at 255.
    const float shade = std::round(float(set[3]) + f * 256.0f);
    set[3] = uint8_t(shade >= 256.0f ? 255.0f : shade);
}

void L3DLight::LightPointStatic(L3DPoint& point) const { LightSet(point, point.staticColour); }

void L3DLight::LightPointDynamic(L3DPoint& point) const { LightSet(point, point.colour); }

uint32_t L3DLight::Save(QsbChunkWriter& writer, uint32_t) const
{
    if (!IsSaved())
        return 0;
    writer.WriteU16(uint16_t(lightRadius));
    writer.WriteU16(intensity);
    writer.WriteVector(position[0], position[1], position[2]);
    writer.WriteU32(GetColor());
    writer.WriteString(StoredName() ? StoredName() : "NoName");
    return L3DLocation::Save(writer), 1;
}

LBaseLight::~LBaseLight()
{
    // Lights go before the colour table, since their colour pointers lead into it.
    RemoveLightAt(-2, 1);
    LLightColor::DestroyTable(colours);
}

L3DLight* LBaseLight::CreateLight(int32_t type, const L3DLocation* location, int32_t radius, int32_t intensity,
                                  uint32_t value)
{
    LLightColor* entry = LLightColor::FindOrAdd(colours, value);
    auto* light = new L3DLight(this, world, type, location, radius, intensity, entry);  // owned by this manager
    if (light->IsVisible() && lightsShown == 0)
        light->Hide(0);
    (light->IsDynamic() ? dynamicLights : staticLights).InsertAt(light, 0);
    // Each light is in two lists, this one and the one of its kind; removal has to clear both.
    all.InsertAt(light, 0);
    return light;
}

int LBaseLight::RemoveLight(L3DLight* light, int destroy)
{
    const int32_t at = all.IndexOf(light);
    return at < 0 ? kStatusNoLight : (RemoveLightAt(at, destroy), 0);
}

int LBaseLight::RemoveLightAt(int32_t index, int destroy)
{
    // Index -2 stands for all lights. The kind lists are emptied at once, so the loop has only the
    // main list to unhook from.
    if (index == -2) {
        dynamicLights.RemoveAll();
        staticLights.RemoveAll();
        while (LDataLinkNode* n = all.head) {
            L3DLight* light = LightOf(n);
            all.RemoveNode(n, 1);
            if (destroy) {
                // Cleared so that the destructor does not search the lists again.
                light->manager = nullptr;
                delete light;
            }
        }
        return 0;
    }
    LDataLinkNode* n = all.NodeAt(index);
    return n ? RemoveLightNode(n, destroy) : kStatusNoLight;
}

int LBaseLight::RemoveLightNode(LDataLinkNode* node, int destroy)
{
    L3DLight* light = LightOf(node);
    if (!light)
        return kStatusNoLight;
    LDataLink& own = light->IsDynamic() ? dynamicLights : staticLights;
    if (own.RemoveNode(own.FindNode(light), 0) != 1)
        return 0;
    all.RemoveNode(node, 1);
    if (destroy) {
        light->manager = nullptr;
        delete light;
    }
    return 0;
}

L3DLight* LBaseLight::FindLightByName(const char* name) const { return FindLightByNameFrom(LightOf(all.head), name); }

L3DLight* LBaseLight::FindLightByNameFrom(const L3DLight* from, const char* name) const
{
    // The search starts with the given light itself, so a caller after a further match must pass
    // the one behind the last found. Unnamed lights are passed over.
    for (LDataLinkNode* n = all.FindNode(from); n && name; n = n->next)
        if (const char* own = LightOf(n)->StoredName())
            if (AsciiNamesEqual(own, name))
                return LightOf(n);
    return nullptr;
}

void LBaseLight::ProjectLights(L3DCamera* camera)
{
    if (!(camera->locationFlags & kLocOrientationChanged))
        return;
    for (LDataLinkNode* n = dynamicLights.head; n; n = n->next)
        LightOf(n)->ProjectPoints(camera);
}

void LBaseLight::PickLights(L3DCamera* camera, int32_t x, int32_t y, L3DObject** found, float* best)
{
    for (LDataLink* list : {&dynamicLights, &staticLights})
        for (LDataLinkNode* n = list->head; n; n = n->next)
            LightOf(n)->FindObjectAt(camera, x, y, found, best);
}

void LBaseLight::RelightAll()
{
    // Dynamic lights attach again with the box they have; static ones go through OnMoved, which
    // takes the box anew and leaves hidden lights alone.
    for (LDataLinkNode* n = dynamicLights.head; n; n = n->next)
        LightOf(n)->Relight();
    for (LDataLinkNode* n = staticLights.head; n; n = n->next)
        LightOf(n)->OnMoved();
}

void LBaseLight::SubmitMarkers(L3DCamera* camera)
{
    // Culling is off while the markers are submitted, so their flat triangles show from both
    // sides, and the old value comes back for what follows.
    const int32_t culling = world->culling;
    world->culling = 0;
    for (LDataLink* list : {&staticLights, &dynamicLights})
        for (LDataLinkNode* n = list->head; n; n = n->next)
            LightOf(n)->SubmitDepthSorted(camera);
    world->culling = culling;
}

void LBaseLight::DetachAll()
{
    for (LDataLinkNode* n = all.head; n; n = n->next)
        LightOf(n)->DetachFromObjects();
}

void LBaseLight::SaveQSB(QsbChunkWriter& writer, uint32_t mask) const
{
    auto saved = [](const LDataLink& list) {
        uint16_t k = 0;
        for (LDataLinkNode* n = list.head; n; n = n->next)
            k = uint16_t(k + (LightOf(n)->IsSaved() ? 1 : 0));
        return k;
    };
    const uint32_t start = writer.BeginChunk(ChunkTag("BLIG"), 0);
    writer.WriteU16(saved(dynamicLights));
    writer.WriteU16(saved(staticLights));
    // Same order as the counts above, which use the same IsSaved test as Save: a light's record
    // carries no kind, so its place tells dynamic from static.
    for (const LDataLink* list : {&dynamicLights, &staticLights})
        for (LDataLinkNode* n = list->head; n; n = n->next)
            LightOf(n)->Save(writer, mask);
    writer.EndChunk(start);
}
