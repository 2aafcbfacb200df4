// The script class World.
#include "script3d/CIWorld.h"

#include "core/AppContainer.h"
#include "core/Bank.h"
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/NameFolding.h"
#include "core/Interpretor.h"
#include "core/Value.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DBlob.h"
#include "engine3d/L3DLightAmbiant.h"
#include "engine3d/AsciiNames.h"
#include "engine3d/L3DSound.h"
#include "engine3d/L3DObject.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LBaseCamera.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DOctreeNode.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LTexture.h"
#include "engine3d/L3DZone.h"
#include "engine3d/LRenderAPICLBK.h"
#include "script3d/CICamera.h"
#include "script3d/CILight.h"
#include "script3d/CIMaterial.h"
#include "script3d/CITexture.h"
#include "script3d/CIObject.h"
#include "script3d/CISpeaker.h"
#include "script3d/TextureDisk.h"
#include "script3d/WorldView.h"
#include "system/CIVector.h"
#include "ui/CISurface.h"
#include "ui/SurfacePlatform.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cstring>
#include <new>

namespace {

// Gives scripts their World object: it builds an engine world for a Surface or Window, fills it
// from a bank element or a file, and answers the member calls made on it. RegisterWorldClass hands
// over the member table, the constants and the maker; Construct then creates m_world, and Execute
// sends a member id to a helper or straight to the engine. The finders share FindItem, which turns
// one argument into a search, and give back script objects wrapped around engine items. Two kinds
// of work are gathered first and used later: SetStatic's marks wait for Optimize, and collision
// pairs wait for FlushCollisions.
constexpr int32_t kOmitted = static_cast<int32_t>(0x80000000);
// The container's bank that a number given to the World constructor indexes.
constexpr uint32_t kBank3D = 6;

// Member ids, shared by the table below and the switch in Execute. The methods run without a gap
// from 0x01 to 0x3F; the constants start at 0x41 and must stay consecutive, because their values
// are looked up by position.
enum WorldMember : uint32_t {
    W_GetObject = 0x01, W_GetNObjects, W_ShowObjects, W_HideObjects, W_GetLight, W_GetNLights,
    W_ShowLights, W_HideLights, W_GetCamera, W_GetNCameras, W_ShowCameras, W_HideCameras,
    W_GetSpeaker, W_GetNSpeakers, W_HideSpeakers, W_ShowSpeakers, W_GetBlob, W_GetNBlobs,
    W_HideBlobs, W_ShowBlobs, W_GetZone, W_GetNZones, W_HideZones, W_ShowZones, W_GetTexture,
    W_GetNTextures, W_GetMaterial, W_GetNMaterials, W_Load, W_Save, W_Scale, W_SetWireframe,
    W_SetGouraud, W_SetFlat, W_SetMapped, W_SetLightColor, W_GetLightColor, W_SetNight,
    W_GetNight, W_SetLightVector, W_GetLightVector, W_SetLambert, W_IsBackFacesCulling,
    W_SetBackFacesCulling, W_SetBackground, W_ShowObjectBox, W_HideObjectBox,
    W_SetLightIntensity, W_GetLightIntensity, W_ShowAxis, W_HideAxis, W_ShowObjectAxis,
    W_HideObjectAxis, W_SetCollision, W_SetStatic, W_Optimize, W_CreateSphere, W_CreateBrick,
    W_CreatePyramid, W_LoadObject, W_OnCollide, W_CreatePlane, W_OnCollisions,
    W_ONLYWORLD = 0x41, W_ONLYCAMERA, W_ONLYSTATIC, W_ONLYDYNAMIC, W_ONLYSPEAKER, W_ONLYLIGHT,
    W_ONLYMATERIAL, W_COLLISION_FLAG_BOTTOM, W_COLLISION_FLAG_TOP, W_COLLISION_FLAG_RIGHT,
    W_COLLISION_FLAG_LEFT, W_COLLISION_FLAG_FORWARD, W_COLLISION_FLAG_BACKWARD,
    W_ONLYSINGLETEXTURE,
};

// The script name is the enumerator without its W_ prefix, so renaming an enumerator also renames
// what scripts call.
#define WORLD_MEMBER(name) {W_##name, #name, 0, 0}
#define WORLD_CONSTANT(name) {W_##name, #name, 0, MemberIsConstant}
// Starts with the record of the class itself and ends with a null record. The order of the rows
// differs from that of the ids, since each row carries its own id.
const MemberRecord WorldMembers[] = {
    {CLASS_World, "World", 0, 0},
    WORLD_MEMBER(GetObject), WORLD_MEMBER(GetNObjects), WORLD_MEMBER(ShowObjects),
    WORLD_MEMBER(HideObjects), WORLD_MEMBER(GetLight), WORLD_MEMBER(GetNLights),
    WORLD_MEMBER(ShowLights), WORLD_MEMBER(HideLights), WORLD_MEMBER(GetCamera),
    WORLD_MEMBER(GetNCameras), WORLD_MEMBER(ShowCameras), WORLD_MEMBER(HideCameras),
    WORLD_MEMBER(GetSpeaker), WORLD_MEMBER(GetNSpeakers), WORLD_MEMBER(HideSpeakers),
    WORLD_MEMBER(ShowSpeakers), WORLD_MEMBER(GetBlob), WORLD_MEMBER(GetNBlobs),
    WORLD_MEMBER(HideBlobs), WORLD_MEMBER(ShowBlobs), WORLD_MEMBER(GetZone),
    WORLD_MEMBER(GetNZones), WORLD_MEMBER(HideZones), WORLD_MEMBER(ShowZones),
    WORLD_MEMBER(GetTexture), WORLD_MEMBER(GetNTextures), WORLD_MEMBER(GetMaterial),
    WORLD_MEMBER(GetNMaterials), WORLD_MEMBER(Load), WORLD_MEMBER(Save), WORLD_MEMBER(Scale),
    WORLD_MEMBER(SetWireframe), WORLD_MEMBER(SetFlat), WORLD_MEMBER(SetGouraud),
    WORLD_MEMBER(SetLambert), WORLD_MEMBER(SetMapped), WORLD_MEMBER(SetLightColor),
    WORLD_MEMBER(GetLightColor), WORLD_MEMBER(SetNight), WORLD_MEMBER(GetNight),
    WORLD_MEMBER(SetLightVector), WORLD_MEMBER(GetLightVector), WORLD_MEMBER(IsBackFacesCulling),
    WORLD_MEMBER(SetBackFacesCulling), WORLD_MEMBER(SetBackground), WORLD_MEMBER(ShowObjectBox),
    WORLD_MEMBER(HideObjectBox), WORLD_MEMBER(SetLightIntensity), WORLD_MEMBER(GetLightIntensity),
    WORLD_MEMBER(ShowAxis), WORLD_MEMBER(HideAxis), WORLD_MEMBER(ShowObjectAxis),
    WORLD_MEMBER(HideObjectAxis), WORLD_MEMBER(SetCollision), WORLD_MEMBER(SetStatic),
    WORLD_MEMBER(Optimize), WORLD_CONSTANT(ONLYWORLD), WORLD_CONSTANT(ONLYCAMERA),
    WORLD_CONSTANT(ONLYSTATIC), WORLD_CONSTANT(ONLYDYNAMIC), WORLD_CONSTANT(ONLYSPEAKER),
    WORLD_CONSTANT(ONLYLIGHT), WORLD_CONSTANT(ONLYMATERIAL), WORLD_MEMBER(CreateSphere),
    WORLD_MEMBER(CreateBrick), WORLD_MEMBER(CreatePyramid), WORLD_MEMBER(LoadObject),
    WORLD_MEMBER(OnCollide), WORLD_CONSTANT(COLLISION_FLAG_BOTTOM),
    WORLD_CONSTANT(COLLISION_FLAG_TOP), WORLD_CONSTANT(COLLISION_FLAG_RIGHT),
    WORLD_CONSTANT(COLLISION_FLAG_LEFT), WORLD_CONSTANT(COLLISION_FLAG_FORWARD),
    WORLD_CONSTANT(COLLISION_FLAG_BACKWARD), WORLD_MEMBER(CreatePlane),
    WORLD_CONSTANT(ONLYSINGLETEXTURE), WORLD_MEMBER(OnCollisions),
    {0, nullptr, 0, 0},
};
#undef WORLD_MEMBER
#undef WORLD_CONSTANT
// 63 methods and 14 constants make 77, plus the class record and the terminator. A member added to
// the enumeration and the table needs this count raised as well.
static_assert(sizeof(WorldMembers) / sizeof(WorldMembers[0]) == 77 + 2);

// By id from 0x41.
const uint32_t WorldConstantValues[] = {
    0x89AF0004, 0x89AF0008, 0x89AF0010, 0x89AF0020, 0x89AF0040, 0x89AF0080, 0x89AF0100,
    2, 4, 8, 16, 32, 64, 0x89AF0200,
};
// Builds one getter function for each entry of WorldConstantValues. The index is a template
// parameter, so the lambdas capture nothing and can convert to plain function pointers.
template <size_t... I>
constexpr std::array<ConstantGetter, sizeof...(I)> MakeGetters(std::index_sequence<I...>)
{
    return {[](CInterpretor* in) { in->GetResult()->SetInt(static_cast<int32_t>(WorldConstantValues[I])); }...};
}
// Kept at namespace scope so that the pointer passed at registration stays valid for the whole
// run.
const auto WorldConstants = MakeGetters(std::make_index_sequence<std::size(WorldConstantValues)>());

// The mask a World loads with (before the section constants).
constexpr uint32_t kWorldLoadMask = 0xEFE;

// A finder's index argument: omitted 0; negative -1 (nothing).
int32_t FinderIndex(CInterpretor* in, int i)
{
    const int32_t index = in->GetArgInt(i);
    // Must come before the sign test: kOmitted is the smallest 32-bit integer, so it would
    // otherwise count as negative and find nothing instead of the first item.
    if (index == kOmitted)
        return 0;
    return index < 0 ? -1 : index;
}

}  // namespace

// The World of argument i, or null when the argument is not a World. The class test comes before
// the cast, which checks nothing by itself.
CIWorld* WorldArg(CInterpretor* interpretor, int i)
{
    CValue* value = interpretor->GetArg(i);
    return value->IsObjectOfClass(CLASS_World) ? static_cast<CIWorld*>(value->GetObject()) : nullptr;
}

// The table, the constant getters and the maker are all tied to CLASS_World; the getters are
// matched to the constants by position.
void RegisterWorldClass()
{
    RegisterClassTable(WorldMembers);
    RegisterConstantGetters(CLASS_World, WorldConstants.data());
    RegisterClassMakerOf<CIWorld>(CLASS_World);
}

CIWorld::CIWorld(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_World), true)
{
}

// Defined here, where L3DWorld is a complete type, because the unique_ptr needs that to delete the
// world.
CIWorld::~CIWorld() = default;

// Arguments are told apart by type and not by position: a number is a 3D bank element, a text is a
// file name, and a Surface or Window is the target. When a kind is given twice the last one
// counts. The target is settled first, since the driver and the pixel depth come from it, and
// loading comes after both.
void CIWorld::Construct()
{
    CInterpretor* in = m_interpretor;
    CElement* element = nullptr;
    const char* fileName = nullptr;
    CIBaseClassImpl* target = nullptr;
    for (int i = 0; i < in->GetArgCount(); ++i) {
        CValue* value = in->GetArg(i);
        // An omitted argument is skipped before its type is looked at, so it can stand anywhere in
        // the list.
        if (value->IsDefault())
            continue;
        switch (value->GetType()) {
        case CValue::Int:
        case CValue::Double: {
            AppContainerReader* container = in->GetContainer();
            CBank* bank = container ? container->FindBank(kBank3D) : nullptr;
            // Without a container or without this bank the number is ignored; error 33 is kept for
            // a bank that exists but has no such element.
            if (bank) {
                const int32_t index = value->GetInt();
                // A negative index is turned away before the cast to unsigned, which would make it
                // a huge element number.
                element = index >= 0 ? bank->GetElement(uint32_t(index)) : nullptr;
                if (!element)
                    in->RaiseError(33);
            }
            break;
        }
        case CValue::Text: fileName = value->GetString(); break;
        case CValue::Object: {
            CIBaseClassImpl* object = value->GetObject();
            // Objects of other classes are passed over without an error.
            if (object && (object->GetClassId() == CLASS_Surface || object->GetClassId() == CLASS_Window))
                target = object;
            break;
        }
        default: break;
        }
    }
    // With no Surface or Window among the arguments, the world goes to the current window.
    if (!target)
        target = in->m_currentWindow;
    // The lines below use target at once, so this relies on RaiseError not returning; the same
    // holds for the other checks in this method.
    if (!target)
        in->RaiseError(98);
    // A Surface is used as it is; for a Window the surface behind it is taken, and having none is
    // the same error 98 as having no target.
    CISurface* surface = target->GetClassId() == CLASS_Surface ? static_cast<CISurface*>(target)
                                                                : SurfacePlatform::SurfaceOfWindow(target);
    if (!surface)
        in->RaiseError(98);
    LAPICLBK* driver = GetDisplayInterface(surface);
    // The nothrow form gives null when memory runs out, so the script gets error 15 instead of a
    // C++ exception.
    m_world.reset(new (std::nothrow) L3DWorld(driver));
    if (!m_world)
        in->RaiseError(15);
    // Filters, texture disk and export callback are set before the scene is loaded below, so they
    // are in place while it is read.
    m_world->imageFilters = in->GetImageFilters();
    m_world->textures->disk = GetTextureDisk();
    m_world->exportCallback = CIWorld::ExportTextureFile;
    // The callback gets this object back as its user pointer, so the world must not outlive it;
    // m_world being owned here ensures that.
    m_world->exportUser = this;
    // The interpreter's image depth is the starting value; a renderer obtained by attaching the
    // world to the surface overrides it with its own depth.
    int32_t depth = in->GetImageDepth();
    if (LRenderAPICLBK* renderer = AttachWorld(surface, this))
        depth = renderer->depth;
    m_world->textureFormat = depth;
    in->SetDisplayDepth(depth);
    // The image depth is taken back from the world after the format is set, so it follows what
    // QueryTextureFormat answers and not the depth asked for.
    in->SetImageDepth(m_world->QueryTextureFormat(), true);
    // Only an 8-bit texture format takes the container's palette, and only when there is one.
    if (m_world->GetTextureFormat() == 8 && in->GetContainer() && in->GetContainer()->GetPalette())
        m_world->palette = in->GetContainer()->GetPalette().Get();
    // The bank element is loaded before the file, and giving both loads both into the same world.
    // A failed element is reported as 44, while a failed file raises the code LoadFile returned.
    if (element && LoadStream(element, kWorldLoadMask, nullptr, nullptr, nullptr) != 0)
        in->RaiseError(44);
    if (fileName)
        if (const int code = LoadFile(fileName, nullptr, kWorldLoadMask, nullptr, nullptr, nullptr))
            in->RaiseError(code);
    // A scene's first camera shows it on the target.
    if (LDataLinkNode* first = m_world->cameras->head)
        CICamera::WrapEngineCamera(in, this, static_cast<L3DCamera*>(first->data))->SetRenderTarget(surface);
    // Reached last, when the target, the world and its scene are in place.
    OnConstructed();
}

// m_world is emptied by the move before the engine world is torn down, so code that comes back to
// this object meanwhile finds no world; Execute and AttachCamera both test for that. A second call
// finds m_world null and goes straight to the base class.
void CIWorld::Destroy(int flag)
{
    if (std::unique_ptr<L3DWorld> world = std::move(m_world)) {
        if (flag) {
            // The guard covers both the removal and the deletion. The explicit reset is needed
            // because wholesale is declared after world and would otherwise end first, leaving the
            // deletion outside its scope.
            WholesaleRemoval wholesale;
            world->RemoveAll();
            world.reset();
        } else {
            world.reset();
        }
    }
    CIBaseClassImpl::Destroy(flag);
}

// The camera list holds plain pointers, so a dying camera must leave it now. Detaching also passes
// the active role on when the dying camera had it.
int CIWorld::OnObjectDying(CIBaseClassImpl* dying)
{
    if (dying->GetClassId() == CLASS_Camera)
        DetachCamera(static_cast<CICamera*>(dying));
    return 0;
}

// Adds a camera that has a renderer and makes it the active one; a camera without a renderer is
// left out. The renderer's depth must equal the world's texture format, otherwise error 59 is
// raised before the list is touched.
void CIWorld::AttachCamera(CICamera* camera)
{
    LRenderAPICLBK* renderer = camera->GetRenderer();
    if (!renderer)
        return;
    if (m_world && renderer->depth != m_world->GetTextureFormat())
        m_interpretor->RaiseError(59);
    // Removing the camera first keeps it from being listed twice when it is attached again. This
    // may briefly activate another camera, which SetActiveCamera below switches off.
    DetachCamera(camera);
    // An empty slot is reused before the list grows; this is also why the loops over m_cameras
    // test for null.
    auto slot = std::find(m_cameras.begin(), m_cameras.end(), nullptr);
    if (slot != m_cameras.end())
        *slot = camera;
    else
        m_cameras.push_back(camera);
    SetActiveCamera(camera);
}

// Switches the other listed cameras off before switching this one on, so two are never active
// together. Null leaves every listed camera inactive.
void CIWorld::SetActiveCamera(CICamera* camera)
{
    for (CICamera* c : m_cameras)
        if (c && c != camera)
            c->SetActive(false);
    if (camera)
        camera->SetActive(true);
}

// Takes the camera out and makes sure that one of those left is active. With A active in the list
// A, B, C, detaching A activates B, while detaching C changes nothing else. The camera itself is
// only compared by address, never called.
void CIWorld::DetachCamera(CICamera* camera)
{
    m_cameras.erase(std::remove(m_cameras.begin(), m_cameras.end(), camera), m_cameras.end());
    for (CICamera* c : m_cameras)
        if (c && c->IsActive())
            return;
    // No active camera is left, so the first one in list order takes over.
    for (CICamera* c : m_cameras)
        if (c) {
            c->SetActive(true);
            return;
        }
}

// Inactive cameras are notified too.
void CIWorld::RefreshCameraViews()
{
    for (CICamera* camera : m_cameras)
        if (camera)
            camera->NotifyChanged();
}

// Records a collision once, whichever of the two objects reported it. The one with the smaller
// instance number goes first, so numbers 7 and 3 give the same pair as 3 and 7. b may be null, and
// then a stays first; a must not be null when b is given.
void CIWorld::AddCollisionPair(CIBaseClassImpl* a, CIBaseClassImpl* b)
{
    Pair pair{a, b};
    if (b && a->GetInstanceNumber() >= b->GetInstanceNumber())
        pair = {b, a};
    for (const Pair& p : m_pairs)
        if (p.first == pair.first && p.second == pair.second)
            return;
    m_pairs.push_back(pair);
}

// Sends the gathered pairs to the OnCollisions handler as one event: this World, the number of
// pairs and a flat array. Nothing is posted when there is no handler or no pair.
void CIWorld::FlushCollisions()
{
    if (!m_onCollisions || m_pairs.empty())
        return;
    CInterpretor* in = m_interpretor;
    CValue list(in);
    list.MakeArray();
    for (size_t k = 0; k < m_pairs.size(); ++k) {
        // second starts as the integer 0, which is what the script receives when the pair has no
        // second object.
        CValue first(in), second(in, 0);
        first.SetObject(m_pairs[k].first);
        if (m_pairs[k].second)
            second.SetObject(m_pairs[k].second);
        // Pair k fills places 2k and 2k + 1, so two pairs fill places 0 to 3 while the count
        // passed is 2, not 4.
        list.SetArrayValue(int32_t(2 * k), first);
        list.SetArrayValue(int32_t(2 * k + 1), second);
    }
    CValue self(in), count(in, int32_t(m_pairs.size()));
    self.SetObject(this);
    // The count and the list are already built, so the pairs can go. Clearing before the event is
    // posted lets later collisions start a new batch and not be wiped with this one.
    m_pairs.clear();
    in->PostEvent(m_onCollisions, &self, &count, &list);
}

template <class Find>
void CIWorld::FindItem(int classId, int32_t count, Find&& find)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    result->SetInt(0);
    CValue* arg = in->GetArg(0);
    if (arg->GetType() == CValue::Text) {
        find(-1, arg->GetString(), nullptr);
        return;
    }
    if (arg->IsObjectOfClass(classId)) {
        find(-1, nullptr, arg->GetObject());
        return;
    }
    const int32_t index = FinderIndex(in, 0);
    // The callback may use the index without a test of its own. With three items, an omitted index
    // gives the first and 2 the last, while 3 or -1 leaves the result at 0.
    if (index >= 0 && index < count)
        find(index, nullptr, nullptr);
}

// The switches over one object (by index) or all of them (index omitted): 1 when done, 0 for
// an index with no object.
void CIWorld::GroupSwitch(int memberId)
{
    CInterpretor* in = m_interpretor;
    L3DWorld& world = *m_world;
    // The Show members mean on and the Hide members off; the others read argument 0. The omission
    // test is needed because an omitted integer reads as kOmitted, which is not 0 and would mean
    // on.
    const bool on = memberId == W_ShowObjects || memberId == W_ShowObjectBox || memberId == W_ShowObjectAxis ||
                    ((memberId == W_SetGouraud || memberId == W_SetLambert || memberId == W_SetCollision ||
                      memberId == W_SetWireframe || memberId == W_SetFlat || memberId == W_SetMapped) &&
                     in->GetArgInt(0) != 0 && !in->IsArgDefault(0));
    // SetCollision has its switch in argument 0, so its object index moves to argument 1.
    const int indexArg = memberId == W_SetCollision ? 1 : 0;
    // Only the box, axis and collision members accept an index. ShowObjects, HideObjects and the
    // render modes go to the whole world whatever is passed.
    const bool indexed = memberId != W_ShowObjects && memberId != W_HideObjects && memberId != W_SetGouraud &&
                         memberId != W_SetLambert && memberId != W_SetWireframe && memberId != W_SetFlat &&
                         memberId != W_SetMapped && !in->IsArgDefault(indexArg);
    auto apply = [&](L3DObject* o, bool all) {
        switch (memberId) {
        case W_ShowObjects: o->Show(); break;
        case W_HideObjects: o->Hide(0); break;
        case W_ShowObjectBox: case W_HideObjectBox: o->ShowBoundingBox(on, 0); break;
        case W_ShowObjectAxis: case W_HideObjectAxis: o->ShowAxis(on); break;
        case W_SetGouraud: o->SetGouraud(on); break;
        case W_SetLambert: o->SetLambert(on); break;
        case W_SetWireframe: o->SetWireframe(on); break;
        case W_SetFlat: o->SetFlat(on); break;
        case W_SetMapped: o->SetMapped(on); break;
        // Execute sends twelve ids here and the other eleven have a case above, so this is
        // SetCollision. A new id routed here without its own case would change collisions.
        default: {
            // All objects: their children too; one object: that object alone.
            o->SetCollision(on);
            if (all) {
                // A list of pending objects replaces recursion: each child is switched and queued,
                // so descendants at any depth are reached.
                std::vector<L3DObject*> work{o};
                while (!work.empty()) {
                    L3DObject* w = work.back();
                    work.pop_back();
                    w->ForEachChild([&](L3DObject* c) {
                        c->SetCollision(on);
                        work.push_back(c);
                    });
                }
            }
            break;
        }
        }
    };
    int32_t done = 1;
    if (indexed) {
        L3DObject* o = world.GetObjectAt(in->GetArgInt(indexArg));
        if (o)
            apply(o, false);
        done = o ? 1 : 0;
    } else {
        // An empty world still answers 1, since only an index without an object gives 0.
        for (int32_t i = 0; i < world.GetObjectCount(); ++i)
            if (L3DObject* o = world.GetObjectAt(i))
                apply(o, true);
        // Gouraud and Lambert have calls of their own on the cluster, so they do not go through
        // its root as the three modes below do.
        if ((memberId == W_SetGouraud || memberId == W_SetLambert) && world.cluster)
            memberId == W_SetGouraud ? world.cluster->SetGouraud(on, nullptr) : world.cluster->SetLambert(on, nullptr);
        // The render modes reach the static geometry of the octree too.
        L3DObject* root = world.cluster ? world.cluster->GetRoot() : nullptr;
        if (root && (memberId == W_SetWireframe || memberId == W_SetFlat || memberId == W_SetMapped))
            apply(root, false);
    }
    in->GetResult()->SetInt(done);
    RefreshViews();
}

// Finds a light by name, by index or as the next one named like a given light. When nothing is
// found the 0 set by FindItem stays.
void CIWorld::FindLight()
{
    LBaseLight& lights = *m_world->lights;
    FindItem(CLASS_Light, lights.all.count, [&](int32_t index, const char* name, CIBaseClassImpl* after) {
        L3DLight* found = nullptr;
        if (name) {
            found = lights.FindLightByName(name);
        } else if (after) {
            // The next light of the same name.
            L3DLight* from = static_cast<CILight*>(after)->Engine();
            const LDataLinkNode* node = from ? lights.all.FindNode(from) : nullptr;
            // The search starts at the node after the given light, because starting on the light
            // itself would find it again. An unnamed light or the last in the list has no
            // successor.
            if (node && node->next && from->StoredName())
                found = lights.FindLightByNameFrom(static_cast<L3DLight*>(node->next->data), from->StoredName());
        } else {
            found = static_cast<L3DLight*>(lights.all.NodeAt(index)->data);
        }
        if (CILight* script = CILight::WrapEngineLight(m_interpretor, this, found))
            m_interpretor->GetResult()->SetObject(script);
    });
}

// Tests for a world by itself, since it reads the object count before FindItem has set the result.
void CIWorld::FindObject()
{
    CInterpretor* in = m_interpretor;
    L3DWorld* world = m_world.get();
    if (!world) {
        in->GetResult()->SetInt(0);
        return;
    }
    FindItem(CLASS_Object, world->GetObjectCount(), [&](int32_t index, const char* name, CIBaseClassImpl* after) {
        L3DObject* found = nullptr;
        if (name) {
            found = world->FindObject(name);
        } else if (after) {
            if (L3DObject* from = static_cast<CILocation*>(after)->EngineObject()) {
                // The name has to be copied out first, as FindNextObject looks for the next object
                // under the same name as the given one.
                char name[256];
                from->GetName(name, sizeof name);
                found = world->FindNextObject(from, name);
            }
        } else {
            found = world->GetObjectAt(index);
        }
        StoreEngineObjectResult(in, this, found);
    });
}

// Makes one of four basic shapes from a row of the table. An argument that is omitted or not a
// number takes the row's default, so CreateBrick(20) gives 20, 50, 150. More arguments than the
// shape has raise 13.
void CIWorld::CreateShape(int memberId)
{
    CInterpretor* in = m_interpretor;
    // count is both the number of arguments read and the most allowed; tested marks the arguments
    // that must not be negative.
    struct Shape {
        int memberId;
        int count;
        float defaults[5];
        bool tested[5];
    };
    static const Shape shapes[] = {
        {W_CreateSphere, 5, {193.0f, 193.0f, 193.0f, 16, 16}, {false, false, false, true, true}},
        {W_CreateBrick, 3, {100.0f, 50.0f, 150.0f}, {true, true, true}},
        {W_CreatePlane, 4, {100.0f, 50.0f, 1.0f, 1.0f}, {true, true, false, false}},
        {W_CreatePyramid, 3, {100.0f, 150.0f, 200.0f}, {true, true, true}},
    };
    // The result is used without an end test, so memberId has to be one of the four ids in the
    // table.
    const Shape& shape = *std::find_if(std::begin(shapes), std::end(shapes),
                                       [&](const Shape& s) { return s.memberId == memberId; });
    if (in->GetArgCount() > shape.count)
        in->RaiseError(13);
    double values[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < shape.count; ++i) {
        CValue* value = in->GetArg(i);
        const bool number = !value->IsDefault() && (value->GetType() == CValue::Int || value->GetType() == CValue::Double);
        values[i] = number ? value->GetDouble() : shape.defaults[i];
        // Error 14 is raised before any engine object exists, so there is nothing to undo.
        if (shape.tested[i] && values[i] < 0)
            in->RaiseError(14);
    }
    L3DObject* object = nullptr;
    if (m_world)
        switch (memberId) {
        case W_CreateSphere:
            // The last two values are cut to whole numbers, so 16.9 becomes 16.
            object = L3DObject::CreateSphere(m_world.get(), float(values[0]), float(values[1]), float(values[2]),
                                             int32_t(values[3]), int32_t(values[4]));
            break;
        case W_CreateBrick:
            object = L3DObject::CreateBrick(m_world.get(), float(values[0]), float(values[1]), float(values[2]));
            break;
        case W_CreatePlane:
            object = L3DObject::CreatePlane(m_world.get(), float(values[0]), float(values[1]), float(values[2]),
                                            float(values[3]));
            break;
        default:
            object = L3DObject::CreatePyramid(m_world.get(), float(values[0]), float(values[1]), float(values[2]));
            break;
        }
    CIWorldObject* script = object ? CIObject::FromEngineObject(in, this, object) : nullptr;
    if (!script) {
        // No script object took the shape, so it is deleted here; when the engine made none,
        // deleting null does nothing.
        delete object;
        in->GetResult()->SetInt(0);
        return;
    }
    script->SetInWorld(false);
    script->NotifyChanged();
    in->GetResult()->SetObject(script);
}

// Zones and blobs are both lists of L3DObject, so one search serves both. A world without the list
// answers 0.
void CIWorld::FindZoneOrBlob(bool zone)
{
    CInterpretor* in = m_interpretor;
    const int classId = zone ? CLASS_Zone : CLASS_Blob;
    LDataLink* list = zone ? static_cast<LDataLink*>(m_world->zones.get()) : m_world->blobs.get();
    if (!list) {
        in->GetResult()->SetInt(0);
        return;
    }
    FindItem(classId, list->count, [&](int32_t index, const char* name, CIBaseClassImpl* after) {
        // By index, by name, or the next of the same name after a given one.
        L3DObject* found = nullptr;
        const char* wanted = name;
        // False only when continuing after a given object: names are not compared until that
        // object has gone by. A plain name search starts at the head.
        bool passed = !after;
        L3DObject* from = after ? static_cast<CILocation*>(after)->EngineObject() : nullptr;
        // Without an engine object or a stored name there is nothing to match, and the result
        // stays 0.
        if (after && (!from || !from->StoredName()))
            return;
        if (after)
            wanted = from->StoredName();
        int32_t k = 0;
        for (LDataLinkNode* n = list->head; n && !found; n = n->next, ++k) {
            auto* o = static_cast<L3DObject*>(n->data);
            if (index >= 0) {
                if (k == index)
                    found = o;
            } else if (!passed) {
                // This branch takes up the given object's own turn, so it cannot match itself. In
                // a list named A, B, A, continuing after the first A passes B and finds the third.
                passed = o == from;
            } else if (o->StoredName() && NamesEqual(o->StoredName(), wanted)) {
                found = o;
            }
        }
        StoreEngineObjectResult(in, this, found);
    });
}

// Takes the direction from a Vector object or else from position arguments.
void CIWorld::SetLightVector()
{
    CInterpretor* in = m_interpretor;
    float v[3];
    if (in->GetArg(0)->IsObjectOfClass(CLASS_Vector)) {
        const float* c = static_cast<CIVector*>(in->GetArg(0)->GetObject())->GetComponents();
        v[0] = c[0], v[1] = c[1], v[2] = c[2];
    } else {
        L3DLocation place;
        // ReadPositionArgs works on a location, so a temporary one carries the three numbers,
        // starting from 1000 on each axis.
        place.SetPosition(1000.0f, 1000.0f, 1000.0f);
        ReadPositionArgs(in, place, 0);
        v[0] = place.position[0], v[1] = place.position[1], v[2] = place.position[2];
    }
    m_world->ambient->SetVector(v);
    RefreshViews();
}

// Takes a picture, as an image name or a Surface, and up to four numbers, told apart by type. The
// picture goes into the present background texture if there is one, otherwise into a new one. The
// result is 1 only when the engine accepts both the material and the rectangle.
void CIWorld::SetBackgroundMember()
{
    CInterpretor* in = m_interpretor;
    // With exactly six arguments the sixth says whether the background turns with the camera.
    const int count = in->GetArgCount();
    const int scanned = count == 6 ? 5 : count;
    const bool followsCamera = count != 6 || in->GetArg(5)->GetInt() != 0;
    int text = -1, surface = -1, numbers = 0;
    float rect[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < scanned; ++i) {
        CValue* v = in->GetArg(i);
        if (v->IsDefault())
            continue;
        if (v->GetType() == CValue::Object) {
            if (!v->IsObjectOfClass(CLASS_Surface))
                in->RaiseError(14);
            surface = i;
        } else if (v->GetType() == CValue::Text) {
            text = i;
        } else if (numbers < 4) {
            // Numbers fill the rectangle in the order met, and an omitted one does not hold a
            // place: 0, 0, omitted, 2 gives 0, 0, 2, 1. Numbers after the fourth are ignored.
            rect[numbers++] = float(v->GetDouble());
        }
    }
    // A name wins over a Surface, whichever comes first; with neither there is nothing to show,
    // which is error 14.
    const int source = text >= 0 ? text : surface;
    if (source < 0)
        in->RaiseError(14);
    LMaterial* material = m_world->GetBackgroundMaterial();
    LTexture* shown = material ? material->GetTexture(0) : nullptr;
    if (shown) {
        // Called for its effect and not its result: the material gets its script object before the
        // picture is loaded.
        CIMaterial::WrapEngineMaterial(in, this, material);
        GetTextureObject(in, this, shown)->LoadPicture(source);
    } else {
        // A background material without a texture keeps it: the new Texture joins no material.
        CITexture* texture = CITexture::MakeFromPicture(in, this, source);
        if (!material)
            material = CIMaterial::MakeInWorld(in, this, "Background Material", texture)->Engine();
        shown = texture->Engine();
    }
    if (!shown || !material)
        in->RaiseError(14);
    // The engine calls return 0 for success. The rectangle and the camera flag are touched only
    // once the material is accepted, so a refusal leaves both as they were.
    int taken = m_world->SetBackground(material);
    if (taken == 0) {
        taken = m_world->SetBackgroundRect(rect[0], rect[1], rect[2], rect[3]);
        m_world->backgroundFollowsCamera = followsCamera ? 1 : 0;
    }
    RefreshViews();
    in->GetResult()->SetInt(taken == 0 ? 1 : 0);
}

// Only records which objects are to be static; nothing changes in the engine until Optimize uses
// the marks. The argument may be an Object or an index, and omitting it marks every object.
void CIWorld::SetStatic()
{
    CInterpretor* in = m_interpretor;
    L3DObject* one = nullptr;
    CValue* arg = in->GetArg(0);
    if (arg->IsObjectOfClass(CLASS_Object))
        one = static_cast<CILocation*>(arg->GetObject())->EngineObject();
    else if (!arg->IsDefault() && (arg->GetType() == CValue::Int || arg->GetType() == CValue::Double))
        one = m_world->GetObjectAt(arg->GetInt());
    if (one) {
        MarkStatic(one);
        return;
    }
    for (int32_t i = 0; i < m_world->GetObjectCount(); ++i)
        if (L3DObject* o = m_world->GetObjectAt(i))
            MarkStatic(o);
}

// Keeps an object from being marked twice. The pointer is not owned, which is why Optimize checks
// it again before use.
void CIWorld::MarkStatic(L3DObject* object)
{
    if (std::find(m_staticMarks.begin(), m_staticMarks.end(), object) == m_staticMarks.end())
        m_staticMarks.push_back(object);
}

// Applies the marks, clears the old cluster and then builds it for the given camera. The order
// matters: the objects must be static before the cluster is built. Anything but a Camera as
// argument 0 raises 47 and leaves the marks in place.
void CIWorld::Optimize()
{
    CInterpretor* in = m_interpretor;
    if (!in->GetArg(0)->IsObjectOfClass(CLASS_Camera))
        in->RaiseError(47);
    // Marks of objects that left the world since are dropped.
    std::vector<L3DObject*> marked;
    // The swap empties the member, so each mark is used by one Optimize and a later call starts
    // from new marks.
    marked.swap(m_staticMarks);
    // The world is asked about the pointer before it is followed, as the object may have been
    // deleted since it was marked.
    for (L3DObject* o : marked)
        if (m_world->GetObjectIndex(o) >= 0)
            o->SetStatic(0);
    m_world->ResetCluster();
    auto* camera = static_cast<CICamera*>(in->GetArg(0)->GetObject());
    in->GetResult()->SetInt(m_world->OptimizeCluster(camera->Engine()));
    RefreshViews();
}

namespace {

// Every item of a world list shown, or hidden (only itself).
template <class Item>
void ShowOrHideAll(const LDataLink& list, bool show)
{
    for (LDataLinkNode* n = list.head; n; n = n->next) {
        auto* item = static_cast<Item*>(n->data);
        show ? item->Show() : item->Hide(0);
    }
}

}  // namespace

// Runs one member call. The result is left alone by members that have nothing to return, and by
// all but the two event members when there is no world.
void CIWorld::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    switch (memberId) {
    // The two handlers belong to the script object and not to the engine world, so they can be
    // assigned even when there is none.
    case W_OnCollide: m_onCollide = in->ParseHandlerAssignment(); return;
    case W_OnCollisions: m_onCollisions = in->ParseHandlerAssignment(); return;
    default: break;
    }
    if (!m_world)
        return;
    L3DLightAmbiant& ambient = *m_world->ambient;
    switch (memberId) {
    case W_GetObject: FindObject(); break;
    case W_GetNObjects: result->SetInt(m_world->GetObjectCount()); break;
    case W_GetCamera: {
        LBaseCamera& cameras = *m_world->cameras;
        FindItem(CLASS_Camera, cameras.count, [&](int32_t index, const char* name, CIBaseClassImpl* after) {
            L3DCamera* found = nullptr;
            if (name) {
                found = cameras.FindByName(name);
            } else if (after) {
                // The next camera whatever its name.
                const L3DCamera* from = static_cast<CICamera*>(after)->Engine();
                // A null name lifts the name condition, so repeated calls can walk through all the
                // cameras.
                found = from ? cameras.FindNext(from, nullptr) : nullptr;
            } else {
                found = cameras.GetCameraAt(index);
            }
            if (CICamera* script = CICamera::WrapEngineCamera(in, this, found))
                result->SetObject(script);
        });
        break;
    }
    case W_GetNCameras: result->SetInt(m_world->cameras->count); break;
    case W_GetMaterial: {
        LBaseMaterial& materials = *m_world->materials;
        FindItem(CLASS_Material, materials.count, [&](int32_t index, const char* name, CIBaseClassImpl* after) {
            LMaterial* found = nullptr;
            if (name) {
                found = materials.FindMaterialByName(name);
            } else if (after) {
                LMaterial* from = static_cast<CIMaterial*>(after)->Engine();
                found = from ? materials.FindMaterialByNameFrom(from, from->name) : nullptr;
            } else {
                found = materials.GetMaterialAt(index);
            }
            if (CIMaterial* script = CIMaterial::WrapEngineMaterial(in, this, found))
                result->SetObject(script);
        });
        break;
    }
    case W_GetNMaterials: result->SetInt(m_world->materials->count); break;
    case W_GetTexture: {
        LBaseTexture& textures = *m_world->textures;
        FindItem(CLASS_Texture, textures.count, [&](int32_t index, const char* name, CIBaseClassImpl* after) {
            LTexture* found = nullptr;
            if (name) {
                found = textures.FindTextureByName(name);
            } else if (after) {
                LTexture* from = static_cast<CITexture*>(after)->Engine();
                found = from ? textures.FindTextureByNameFrom(from, from->name) : nullptr;
            } else {
                found = textures.GetTextureAt(index);
            }
            if (CITexture* script = GetTextureObject(in, this, found))
                result->SetObject(script);
        });
        break;
    }
    case W_GetNTextures: result->SetInt(m_world->textures->count); break;
    case W_ShowObjects: case W_HideObjects: case W_ShowObjectBox: case W_HideObjectBox: case W_ShowObjectAxis:
    case W_HideObjectAxis: case W_SetGouraud: case W_SetLambert: case W_SetCollision: case W_SetWireframe:
    case W_SetFlat: case W_SetMapped:
        GroupSwitch(memberId);
        break;
    case W_ShowAxis: case W_HideAxis:
        // The axis is a bit in worldFlags, so the other flags must be kept when it is set or
        // cleared.
        if (memberId == W_ShowAxis)
            m_world->worldFlags |= kWorldAxisShown;
        else
            m_world->worldFlags &= ~kWorldAxisShown;
        RefreshViews();
        break;
    case W_ShowLights: case W_HideLights:
        ShowOrHideAll<L3DLight>(m_world->lights->all, memberId == W_ShowLights);
        RefreshViews();
        break;
    case W_ShowBlobs: case W_HideBlobs:
        ShowOrHideAll<L3DBlob>(*m_world->blobs, memberId == W_ShowBlobs);
        RefreshViews();
        break;
    case W_ShowZones: case W_HideZones:
        ShowOrHideAll<L3DZone>(*m_world->zones, memberId == W_ShowZones);
        RefreshViews();
        break;
    case W_ShowCameras: case W_HideCameras:
        m_world->ShowCameras(memberId == W_ShowCameras ? 1 : 0);
        RefreshViews();
        break;
    case W_GetLight: FindLight(); break;
    case W_GetNLights: result->SetInt(m_world->lights->all.count); break;
    case W_GetZone: case W_GetBlob: FindZoneOrBlob(memberId == W_GetZone); break;
    // The zone list may be absent, which counts as 0.
    case W_GetNZones: result->SetInt(int32_t(m_world->zones ? m_world->zones->count : 0)); break;
    case W_GetNBlobs: result->SetInt(m_world->blobs ? m_world->blobs->GetCount() : 0); break;
    case W_GetSpeaker: {
        // Found by the name of the sound played; an object gives the next of its sound name.
        LBaseSound& sounds = *m_world->sounds;
        FindItem(CLASS_Speaker, sounds.count, [&](int32_t index, const char* name, CIBaseClassImpl* after) {
            L3DSound* found = nullptr;
            if (name) {
                found = sounds.FindSoundBySoundName(name);
            } else if (after) {
                L3DSound* from = static_cast<CISpeaker*>(after)->Engine();
                const LDataLinkNode* node = from ? sounds.FindNode(from) : nullptr;
                // Starts behind the given speaker and compares the names of the sounds, ending at
                // the first match or at the end of the list.
                for (node = node ? node->next : nullptr; node && !found; node = node->next)
                    if (AsciiNamesEqual(static_cast<L3DSound*>(node->data)->SoundName(), from->SoundName()))
                        found = static_cast<L3DSound*>(node->data);
            } else {
                found = sounds.GetSoundAt(index);
            }
            if (CISpeaker* script = CISpeaker::WrapEngineSound(in, this, found))
                result->SetObject(script);
        });
        break;
    }
    case W_GetNSpeakers: result->SetInt(m_world->sounds->count); break;
    case W_ShowSpeakers: case W_HideSpeakers:
        ShowOrHideAll<L3DSound>(*m_world->sounds, memberId == W_ShowSpeakers);
        RefreshViews();
        break;
    case W_SetLightColor:
        // An omitted argument leaves the colour unchanged and repaints nothing; SetNight and
        // SetLightIntensity do the same.
        if (!in->IsArgDefault(0)) {
            // The colour goes through SwapRedBlue here and again in GetLightColor, so the two
            // members must change together. The mask keeps the low 24 bits.
            ambient.SetColor(SwapRedBlue(uint32_t(in->GetArgInt(0))) & 0xFFFFFF);
            RefreshViews();
        }
        break;
    case W_GetLightColor: result->SetInt(int32_t(SwapRedBlue(ambient.GetColor()))); break;
    case W_SetNight:
        if (!in->IsArgDefault(0)) {
            ambient.SetNight(float(in->GetArgDouble(0)));
            RefreshViews();
        }
        break;
    case W_GetNight: result->SetInt(ambient.GetNight()); break;
    case W_SetLightIntensity:
        if (!in->IsArgDefault(0)) {
            ambient.SetIntensity(float(in->GetArgDouble(0)));
            RefreshViews();
        }
        break;
    case W_GetLightIntensity: result->SetInt(ambient.GetIntensity()); break;
    case W_SetLightVector: SetLightVector(); break;
    case W_GetLightVector: {
        // Zeroed first, so no component is undefined when it is handed on.
        float v[4] = {0, 0, 0, 0};
        ambient.GetVector(v);
        if (CIVector* vector = CIVector::CreateFromEngineVector(in, v))
            result->SetObject(vector);
        else
            result->SetInt(0);
        break;
    }
    case W_IsBackFacesCulling: result->SetInt(m_world->culling); break;
    case W_SetBackFacesCulling:
        // An omitted argument reads as kOmitted, which is not 0, so it turns culling on.
        m_world->culling = in->GetArgInt(0) != 0;
        RefreshViews();
        break;
    case W_CreateSphere: case W_CreateBrick: case W_CreatePlane: case W_CreatePyramid:
        CreateShape(memberId);
        break;
    case W_SetBackground: SetBackgroundMember(); break;
    case W_Scale: {
        const int scaled = m_world->Scale(ScaleFactorArg(in, 0), ScaleFactorArg(in, 1), ScaleFactorArg(in, 2), -1);
        // The engine's 0 for success becomes 1 for the script, as in SetBackground.
        result->SetInt(scaled == 0 ? 1 : 0);
        RefreshViews();
        break;
    }
    case W_SetStatic: SetStatic(); break;
    case W_Optimize: Optimize(); break;
    case W_Load: LoadMember(); break;
    case W_LoadObject: LoadObjectMember(); break;
    case W_Save: SaveMember(); break;
    default: break;
    }
}
