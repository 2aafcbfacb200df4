// Reading structured-text scene files: the world settings, materials and textures, the
// cluster's static and dynamic objects with their meshes, sequences, shadows and tracks, the
// ambient and point lights, zones, sound objects and blobs.
#include "scenefiles/QspScene.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "core/FileInputStream.h"
#include "core/Memory.h"
#include "engine3d/KeyframeEvaluation.h"
#include "engine3d/L3DBlob.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DLightAmbiant.h"
#include "engine3d/L3DObjectAnimation.h"
#include "engine3d/L3DObjectClone.h"
#include "engine3d/L3DOctreeNode.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DSound.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/L3DZone.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LBaseCamera.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LQuaternion.h"
#include "engine3d/LTexture.h"
#include "engine3d/LTrack.h"
#include "scenefiles/File3DKind.h"
#include "scenefiles/MeshBuilding.h"
#include "scenefiles/QspTextFile.h"
#include "scenefiles/QsbWorldParts.h"
#include "scenefiles/QsbScene.h"
#include "scenefiles/SceneLoadResult.h"

namespace {

// Builds a world, or one object with its descendants, from a text file of named sections. An entry
// point wraps the stream in a parser, Begin checks the version, and a Loader runs the section
// readers one after another. They share the parser's current section and key position, so the
// order of reads matters. Materials come before clusters because polygons find them by name, and
// objects come before lights, zones and sounds, which find their parents by name. The context
// carries material records, renames and wanted names from reader to reader.
constexpr uint32_t kVersionCameraName = 0x3FB33334;
constexpr uint32_t kVersionTransparentColour = 0x3FB33335;
// From this version on, GetKeyDef is told to expect an integer in each track key definition.
constexpr uint32_t kVersionKeyInteger = 0x3FB33336;
// From this version on, point lines are read with seven values and materials carry a weight for
// their first texture. Older materials get 0.5.
constexpr uint32_t kVersionSecondPair = 0x3FB33337;

// Object flag words.
constexpr uint32_t kFlagStatic = 0x1000;

// Children nested deeper than this are not read (a hostile file would exhaust the stack).
constexpr int kMaxDepth = 128;

// Room for 255 characters and the terminator.
constexpr int32_t kNameRoom = 256;

// The flag words of a '|'-joined list (each cut to 63 characters) passed one by one.
template <class F>
void ForEachFlag(const char* list, F&& f)
{
    char word[QspTextFile::kItemSize];
    // An empty list makes no call. "A||B" passes "A", an empty word and "B", while a '|' at the
    // end adds nothing. Callers ignore words they do not know, so the empty one does no harm.
    for (const char* p = list; *p;) {
        int32_t n = 0;
        while (*p && *p != '|') {
            // An overlong word stops filling the buffer, but the pointer still moves on, so its
            // tail is not taken for another word.
            if (n < QspTextFile::kItemSize - 1)
                word[n++] = *p;
            ++p;
        }
        word[n] = 0;
        f(word);
        if (*p == '|')
            ++p;
    }
}

// Runs the section readers over one parser. Group readers find a base section, take its counts,
// then walk the [OBJECT] sections behind it; object readers use the current section and move on to
// further sections for clones and children. Whatever a reader needs from its own section must
// therefore be read before it calls NextObject.
class Loader {
public:
    // Dereferences the context's parser and world, so Begin must have succeeded and the world must
    // be set before a Loader is made.
    explicit Loader(QspContext& c) : m_c(c), m_p(*c.parser), m_world(*c.world) {}

    void ReadWorldSection();
    void ReadBackground();
    void ReadCameras();
    void ReadMaterials();
    void ReadTextures();
    void ReadClusters(const char* name);
    void ReadLights();
    void ReadZones();
    void ReadSounds();
    void ReadBlobs();

private:
    uint32_t ReadObjectFlags();
    void ReadLocation(L3DObject* object);
    void ReadStaticObject();
    void ReadDynamicObject(L3DObject* parent, int depth);
    // A clone section of the source: "Object Clone" or "Object Anim Clone", with its children.
    void ReadClone(L3DObject* source, int depth);
    // The count child sections of an object, after its own (and its clones').
    void ReadChildren(L3DObject* parent, int32_t count, int depth);
    // An "Octree" section into the node, its children into the sub-nodes; without a node it
    // is the root, which becomes the world's octree.
    void ReadOctreeNode(L3DOctreeNode* node, int depth);
    // The flag words read applied: GOURAUD, LAMBERT and GLOBALBOX to any object; a dynamic
    // object or clone also takes COLLISION and the shadows.
    static void ApplyShadingFlags(L3DObject* object, uint32_t flags);
    static void ApplyDynamicFlags(L3DObject* object, uint32_t flags);
    void ReadSequences(LAnimationList& list, const char* prefix);
    void ReadPoints(L3DObject* object);
    void ReadPolygons(L3DObject* object);
    void ReadShadow(L3DObject* object);
    void ReadTracks(L3DObject* object);
    void ReadPlaced(L3DObject* item);
    bool Wanted();
    QspContext::MaterialRecord* FindMaterialRecord(const char* name);
    bool TypeIs(const char* type)
    {
        char t[kNameRoom];
        // A section without a type counts as "Default", which the object readers treat as a plain
        // object.
        m_p.GetString("OBJ_Objecttype", t, sizeof t, "Default", kQspFirst);
        return std::strcmp(t, type) == 0;
    }
    // A group's base section; its member sections follow it.
    bool FindBase(const char* name)
    {
        // A base search starts again from the first section, so an earlier group's end must not
        // block this one.
        m_exhausted = false;
        return m_p.FindSection(name, kQspFirst) != 0;
    }
    // The next [OBJECT] section; once none is left, none is found again (a failed search
    // leaves no section current, and the next one would start over at the first).
    bool NextObject()
    {
        // Once the flag is set, the short circuit keeps the parser from being asked again.
        m_exhausted = m_exhausted || !m_p.FindSection("OBJECT", kQspNext);
        return !m_exhausted;
    }
    // The next [OBJECT] section of the given type; false when none is left.
    bool NextObjectOfType(const char* type)
    {
        // Sections of other types are passed over and not returned to within this walk.
        while (NextObject())
            if (TypeIs(type))
                return true;
        return false;
    }
    // Calls each() with each of the first `countKey` [OBJECT] sections of the given type that
    // follow the base section; nothing when the base section is absent.
    template <class Each>
    void ForEachMember(const char* base, const char* countKey, const char* type, Each each)
    {
        if (!FindBase(base))
            return;
        // Read while the base section is still current; the first NextObject call moves away from
        // it. A zero or negative count makes no call.
        const int32_t count = m_p.GetInt(countKey, 0, kQspFirst);
        // The count is tested first, so no further section is consumed once enough members were
        // read.
        for (int32_t i = 0; i < count && NextObjectOfType(type); ++i)
            each();
    }

    QspContext& m_c;
    QspTextFile& m_p;
    L3DWorld& m_world;
    // Kept as a member so its storage serves one mesh after another; ReadPolygons resets it each
    // time.
    NormalSums m_normals;
    bool m_exhausted = false;
};

void Loader::ReadWorldSection()
{
    // Searches onward from the version section that Begin made current.
    if (!m_p.FindSection("3DWORLD", kQspNext))
        return;
    m_world.SetCollision(0);
    char flags[QspTextFile::kValueSize];
    // The default of one space yields a word that matches no flag, so a missing key changes
    // nothing.
    m_p.GetWord("WOR_FlagWorld", flags, sizeof flags, " ", kQspNext);
    ForEachFlag(flags, [&](const char* w) {
        if (!std::strcmp(w, "SHOW_CLUSTER"))
            m_world.SetClusterMode(1);
    });
    m_world.culling = m_p.GetInt("WOR_BackFaceCulling", 0, kQspFirst);
    m_world.deleteOnRemove = m_p.GetInt("WOR_AutoDelete", 1, kQspFirst);
    m_world.userValue = m_p.GetUInt("WOR_UserData", 0, kQspFirst);
    // ReadCameras takes its count from here. If the mask leaves out the world section, it works
    // with whatever count the context already held.
    m_c.cameraCount = uint32_t(m_p.GetInt("WOR_NbCamera", 0, kQspFirst));
    ReadBackground();
}

void Loader::ReadBackground()
{
    char file[kNameRoom], name[kNameRoom], material[kNameRoom];
    m_p.GetString("WOR_BKGNDTexFileName", file, sizeof file, "NoBKGND", kQspFirst);
    m_p.GetString("WOR_BKGNDTexName", name, sizeof name, "NoBKGND", kQspFirst);
    // Without a background file the world's present background and rectangle are left alone.
    if (std::strcmp(file, "NoBKGND") == 0)
        return;
    const float scaleX = m_p.GetFloat("WOR_ScaleXTexture", 1.0f, kQspNext);
    const float scaleY = m_p.GetFloat("WOR_ScaleYTexture", 1.0f, kQspNext);
    const float width = m_p.GetFloat("WOR_ScaleWidthScreen", 1.0f, kQspNext);
    const float height = m_p.GetFloat("WOR_ScaleHeightScreen", 1.0f, kQspNext);
    m_p.GetString("WOR_BKGNDMatName", material, sizeof material, "NoMaterial", kQspFirst);
    // A named material is looked up among those the world has at this moment. Without a match the
    // background material stays as it is, but the rectangle below is still applied.
    if (std::strcmp(material, "NoMaterial") != 0) {
        if (LMaterial* m = m_world.materials->FindMaterialByName(material))
            m_world.SetBackground(m);
    } else {
        // Without a texture list the background material is made with no texture.
        LTexture* texture = m_world.textures ? m_world.textures->LoadTexture(name, file) : nullptr;
        auto* m = new LMaterial(&m_world, "MatBKGND", texture, 0xFFFFFFFF, 0, nullptr);
        m_world.materials->AddMaterial(m);
        m_world.SetBackground(m);
    }
    m_world.SetBackgroundRect(width, height, scaleX, scaleY);
}

void Loader::ReadCameras()
{
    // The camera sections follow the world section.
    if (!m_p.FindSection("3DWORLD", kQspFirst))
        return;
    m_exhausted = false;
    // The count covers cameras alone: sections of other types are passed without adding to it, and
    // running out of sections ends the loop.
    for (uint32_t read = 0; read < m_c.cameraCount && NextObject();) {
        if (!TypeIs("Camera"))
            continue;
        ++read;
        L3DCamera* camera = L3DCamera::Create(&m_world, nullptr);
        camera->SetFocus(m_p.GetFloat("CAM_Focus", 60.0f, kQspFirst));
        const uint8_t fog = uint8_t(m_p.GetInt("CAM_FogState", 0, kQspFirst));
        const uint32_t colour = m_p.GetRGB("CAM_FogColor", 0xFFFFFF, kQspFirst);
        const float start = m_p.GetFloat("CAM_FogStart", 0.0f, kQspFirst);
        const float end = m_p.GetFloat("CAM_FogEnd", 1.0f, kQspFirst);
        camera->SetFog(fog, colour, start, end, m_p.GetFloat("CAM_FogDensity", 0.1f, kQspFirst));
        // Cameras from older files are left with the name that Create gave them.
        if (m_c.version >= kVersionCameraName) {
            char name[kNameRoom];
            m_p.GetString("CAM_Name", name, sizeof name, "Camera", kQspFirst);
            camera->SetName(name);
        }
        ReadLocation(camera);
        if (m_c.result)
            m_c.result->cameras.Add(*m_world.cameras, camera);
    }
}

void Loader::ReadMaterials()
{
    LBaseMaterial* list = m_world.materials.get();
    if (!list || !m_p.FindSection("BASEMATERIAL", kQspFirst))
        return;
    const int32_t count = m_p.GetInt("BMA_NbMaterial", 0, kQspFirst);
    // Each search goes on from the last section, so the loop takes the materials in file order and
    // stops early when the file has fewer than it claims.
    for (int32_t i = 0; i < count && m_p.FindSection("MATERIAL", kQspNext); ++i) {
        ++m_c.materialCount;
        char name[kNameRoom], reflect[QspTextFile::kItemSize], flagList[QspTextFile::kValueSize];
        m_p.GetString("MAT_MatName", name, sizeof name, "Default Material", kQspFirst);
        m_p.GetWord("MAT_ReflectionType", reflect, sizeof reflect, "REFLECT_NORMAL", kQspFirst);
        static const char* const kReflections[] = {"REFLECT_NORMAL", "REFLECT_MAT", "REFLECT_METAL",
                                                   "REFLECT_PLASTIC", "REFLECT_ROND"};
        // The value is the word's place in the table: "REFLECT_METAL" gives 2. An unknown word
        // leaves 0, the same as "REFLECT_NORMAL".
        int32_t reflection = 0;
        for (int32_t k = 0; k < 5; ++k)
            if (std::strcmp(reflect, kReflections[k]) == 0)
                reflection = k;
        m_p.GetWord("MAT_Flag", flagList, sizeof flagList, "FLAT", kQspFirst);
        // The words add up as bits: "FLAT|MAPPING" gives 0x4 | 0x8 = 0xC.
        uint32_t flags = 0;
        ForEachFlag(flagList, [&](const char* w) {
            if (!std::strcmp(w, "HIDDEN"))
                flags |= 0x200;
            else if (!std::strcmp(w, "FLAT"))
                flags |= 0x4;
            else if (!std::strcmp(w, "WIREFRAME"))
                flags |= 0x2;
            else if (!std::strcmp(w, "MAPPING"))
                flags |= 0x8;
            else if (!std::strcmp(w, "OPAQUES"))
                flags |= 0x40;
        });
        const float weight =
            m_c.version >= kVersionSecondPair ? m_p.GetFloat("MAT_Tex1Weight", 0.0f, kQspNext) : 0.5f;
        const int32_t slots = m_p.GetInt("MAT_NbTexture", 1, kQspFirst);
        char file[QspTextFile::kValueSize], texName[QspTextFile::kValueSize];
        m_p.GetString("MAT_TextureFileName", file, sizeof file, "Nothing", kQspFirst);
        m_p.GetString("MAT_TextureName", texName, sizeof texName, "Nothing", kQspFirst);
        const float ox = m_p.GetFloat("MAT_TextureOffsetX", 0.0f, kQspFirst);
        const float oy = m_p.GetFloat("MAT_TextureOffsetY", 0.0f, kQspFirst);
        const float tx = m_p.GetFloat("MAT_TextureTilingX", 1.0f, kQspFirst);
        const float ty = m_p.GetFloat("MAT_TextureTilingY", 1.0f, kQspFirst);
        const int32_t mirror = m_p.GetInt("MAT_Mirror", 0, kQspFirst);
        const uint8_t opacity = uint8_t(m_p.GetInt("MAT_SemiTransparencyRatio", 255, kQspFirst));
        int32_t keyed = 0, environment = 0;
        uint32_t key = 0;
        LTexture* first = nullptr;
        if (std::strcmp(file, "Nothing") != 0) {
            keyed = m_p.GetInt("MAT_TextureTransparency", 0, kQspFirst);
            environment = m_p.GetInt("MAT_TextureEnvMapped", 0, kQspFirst);
            const int32_t owns = m_p.GetInt("MAT_TextureAutoDelete", 0, kQspFirst);
            // Older files have no such key, so the transparent colour stays 0.
            if (m_c.version >= kVersionTransparentColour)
                key = m_p.GetUInt("TEX_TranspColor", 0, kQspFirst);
            // The value is dropped. The read moves the parser's key position, from which the
            // second texture's search goes on.
            m_p.GetInt("MAT_TextureBpp", 0, kQspFirst);
            // A texture shared with an earlier material is found by name here, and its offset and
            // tiling are then replaced by this section's values.
            first = FindOrLoadSceneTexture(m_world, file, texName);
            if (first) {
                first->ownsPixels = uint32_t(owns);
                first->SetOffset(ox, oy);
                first->SetTiling(tx, ty);
            }
        }
        LTexture* second = nullptr;
        int32_t keyed2 = 0, environment2 = 0;
        uint32_t key2 = 0;
        if (slots == 2) {
            // Its names follow the last key read for the first texture.
            char file2[QspTextFile::kValueSize], name2[QspTextFile::kValueSize];
            // The second texture uses the same key names as the first, so searching from the top
            // would find the first one's file again.
            m_p.GetString("MAT_TextureFileName", file2, sizeof file2, "Nothing", kQspNext);
            m_p.GetString("MAT_TextureName", name2, sizeof name2, "Nothing", kQspNext);
            if (std::strcmp(file2, "Nothing") != 0) {
                int32_t owns2 = 0;
                if (m_c.version >= kVersionTransparentColour) {
                    keyed2 = m_p.GetInt("MAT_TextureTransparency", 0, kQspFirst);
                    key2 = m_p.GetUInt("TEX_TranspColor", 0, kQspFirst);
                    m_p.GetInt("MAT_TextureTransparency", 0, kQspFirst);
                }
                environment2 = m_p.GetInt("MAT_TextureEnvMapped", 0, kQspNext);
                owns2 = m_p.GetInt("MAT_TextureAutoDelete", 0, kQspNext);
                second = FindOrLoadSceneTexture(m_world, file2, name2);
                if (second) {
                    second->ownsPixels = uint32_t(owns2);
                    // One offset and tiling pair serves both textures of the material.
                    second->SetOffset(ox, oy);
                    second->SetTiling(tx, ty);
                }
            }
        }
        const uint32_t colour = m_p.GetRGB("MAT_ColorMat", 0xFFFFFF, kQspFirst);
        LMaterial* taken = nullptr;
        // Looks for an existing material to reuse, as several may share the name. With a texture,
        // the first slot must hold that same texture. Without one, the slot must be empty and the
        // colour, shading bits, reflection and opacity must agree. The colour test ignores the top
        // byte: 0xFF102030 matches 0x102030. The mask 0xE covers wireframe, flat and mapping, so
        // hidden and opaque do not count.
        for (LMaterial* c = list->FindMaterialByName(name); c && !taken; c = list->FindMaterialByNameFrom(c, name)) {
            // Names beginning with these 11 characters match by name alone, whatever their
            // settings are.
            if (std::strncmp(name, "$Qsp3D Mat$", 11) == 0)
                taken = c;
            else if (first ? c->textures[0] == first
                           : !c->textures[0] && (c->colour & 0xFFFFFF) == colour && (c->flags & 0xE) == (flags & 0xE) &&
                                 c->GetReflectionType() == reflection && c->opacity == opacity)
                taken = c;
        }
        // A material of that name with different settings is left untouched, and the file's one is
        // made under a free name. The settings below go to new materials; a reused one keeps its
        // own.
        if (!taken) {
            char unique[kNameRoom];
            list->MakeUniqueName(unique, name, sizeof unique);
            // Polygons still name the material as the file does, so FindMaterialRecord needs the
            // pair to reach the renamed one.
            if (strcasecmp(unique, name) != 0)
                m_c.renames.emplace_back(name, unique);
            taken = list->CreateMaterial(unique, first, colour, reflection, nullptr);
            if (taken) {
                taken->SetTextureIntensity(0, weight);
                // The colour key and environment mapping belong to a texture slot, so they are set
                // when that slot has a texture.
                if (first && keyed == 1)
                    taken->EnableTransparentColor(0, key);
                if (first && environment == 1)
                    taken->SetEnvironmentMapping(0, 1);
                if (second) {
                    taken->SetTexture(1, second);
                    if (keyed2 == 1)
                        taken->EnableTransparentColor(1, key2);
                    if (environment2 == 1)
                        taken->SetEnvironmentMapping(1, 1);
                }
                // Mirror materials are collected for the context's user; nothing else is done with
                // them during the load.
                if (mirror == 1)
                    m_c.mirrors.push_back(taken);
                taken->SetSemiTransparency(opacity);
                // The world's default material keeps its own flags, even when this section
                // describes it.
                if (taken != m_world.GetDefaultMaterial())
                    ApplyMaterialFlags(taken, flags);
            }
        }
        // Reused materials get a record too, since ReadPolygons reaches materials through the
        // records and not through the world's list.
        if (taken)
            m_c.records.push_back({taken, {}});
        if (m_c.result)
            m_c.result->materials.Add(*list, taken);
    }
}

void Loader::ReadTextures()
{
    if (!m_p.FindSection("BASETEXTURE", kQspFirst))
        return;
    const int32_t count = m_p.GetInt("BMA_NbTexture", 0, kQspFirst);
    for (int32_t i = 0; i < count && m_p.FindSection("TEXTURE", kQspNext); ++i) {
        char file[QspTextFile::kValueSize], name[QspTextFile::kValueSize];
        m_p.GetString("TEX_TextureFileName", file, sizeof file, "Nothing", kQspFirst);
        // A section without a file makes no texture but still uses up one of the count.
        if (std::strcmp(file, "Nothing") == 0)
            continue;
        m_p.GetString("TEX_TextureName", name, sizeof name, "Nothing", kQspFirst);
        // May return a texture that a material already uses; the settings below then replace those
        // the material section gave it.
        LTexture* t = FindOrLoadSceneTexture(m_world, file, name);
        if (!t)
            continue;
        t->ownsPixels = uint32_t(m_p.GetInt("TEX_TextureAutoDelete", 0, kQspFirst));
        t->SetOffset(m_p.GetFloat("TEX_TextureOffsetX", 0.0f, kQspFirst),
                     m_p.GetFloat("TEX_TextureOffsetY", 0.0f, kQspFirst));
        t->SetTiling(m_p.GetFloat("TEX_TextureTilingX", 1.0f, kQspFirst),
                     m_p.GetFloat("TEX_TextureTilingY", 1.0f, kQspFirst));
        const uint32_t key =
            m_c.version >= kVersionTransparentColour ? m_p.GetUInt("TEX_TranspColor", 0, kQspFirst) : 0;
        t->SetTransparentColor(m_p.GetInt("TEX_TextureTransparency", 0, kQspFirst), key);
        t->SetEnvironmentMapping(m_p.GetInt("TEX_TextureEnvMapped", 0, kQspFirst));
        t->SetOpacity(uint8_t(m_p.GetInt("TEX_SemiTransparencyRatio", 255, kQspFirst)));
    }
}

uint32_t Loader::ReadObjectFlags()
{
    char list[QspTextFile::kValueSize];
    // The default word is not in the table, so a section without the key gives 0. Callers test
    // just the static bit, so such an object counts as dynamic.
    m_p.GetWord("OBJ_FlagObject", list, sizeof list, "OBJ_DYNAMIC", kQspFirst);
    uint32_t flags = 0;
    ForEachFlag(list, [&](const char* w) {
        static const struct {
            const char* word;
            uint32_t bit;
        } kWords[] = {{"OBJ_DYNAMIQUE", 0x2000}, {"OBJ_STATIC", kFlagStatic},      {"GOURAUD", kObjGouraud},
                      {"LAMBERT", kObjLambert},  {"COLLISION", kObjCollision},     {"GLOBALBOX", kObjBoxShown},
                      {"SHADOW_TEX", kObjTextureShadow}, {"OBJ_TRUESHADOW", kObjProjectedShadow}};
        // Bits are combined and unknown words ignored: "OBJ_STATIC|GOURAUD" gives 0x1000 with the
        // Gouraud bit added.
        for (const auto& k : kWords)
            if (std::strcmp(w, k.word) == 0)
                flags |= k.bit;
    });
    return flags;
}

void Loader::ReadLocation(L3DObject* object)
{
    float p[3], r[3], h[3];
    m_p.GetPos3D("LOC_Position", &p[0], &p[1], &p[2], 0, 0, 0, kQspFirst);
    m_p.GetRot3D("LOC_Rotation", &r[0], &r[1], &r[2], 0, 0, 0, kQspFirst);
    m_p.GetPos3D("LOC_HotSpot", &h[0], &h[1], &h[2], 0, 0, 0, kQspFirst);
    // Set takes the rotation before the position. Missing keys leave the object at the origin
    // without rotation.
    object->Set(r[0], r[1], r[2], p[0], p[1], p[2]);
    object->StoreHotSpot(h[0], h[1], h[2]);
    // An object driven by an animation source has its current frame applied again on top of the
    // new placement.
    if (object->animationSource)
        object->ApplyAnimationFrame();
}

void Loader::ReadSequences(LAnimationList& list, const char* prefix)
{
    // Builds a key such as "LAM_StartFrame". The longest one, a four-letter prefix with
    // "FlagAnimKine", needs 17 characters with its terminator, which the 32 can hold.
    auto key = [prefix](char (&out)[32], const char* rest) {
        std::strcpy(out, prefix);
        std::strcat(out, rest);
        return out;
    };
    char k[32];
    const int32_t start = m_p.GetInt(key(k, "StartFrame"), 0, kQspFirst);
    const int32_t end = m_p.GetInt(key(k, "EndFrame"), 0, kQspFirst);
    // The stored current frame is not used: the list starts at the first frame. The read still
    // sets the place from which the next search goes on.
    m_p.GetInt(key(k, "CurFrame"), 0, kQspFirst);
    // Sequence 0 is set before any definition is read, so a list without definitions still has
    // "Main" to select, covering the whole range.
    list.SetSequence("Main", 0, start, end, 0, 0, 0, 0);
    list.SelectSequence("Main");
    list.SetFrame(start);
    // Each definition has a line of its own: the section's lines bound the count.
    const int32_t count = std::min(m_p.GetInt(key(k, "NbAnim"), 0, kQspNext), m_p.GetKeyCount());
    // The leading -1 marks a missing definition; the loop sees it and sets no sequence for that
    // line.
    static const int32_t kNone[7] = {-1, 0, 0, 0, 0, 0, 0};
    for (int32_t i = 0; i < count; ++i) {
        char name[16];
        int32_t v[7];
        m_p.GetAnimDef(key(k, "AnimDef"), name, v, "Nothing", kNone, kQspNext);
        if (v[0] != -1)
            list.SetSequence(name, uint8_t(v[0]), v[1], v[2], v[3], v[4], v[5], v[6]);
    }
    char flags[QspTextFile::kValueSize];
    // A section without this key loops, because the default is the loop word itself.
    m_p.GetWord(key(k, "FlagAnimKine"), flags, sizeof flags, "ANIM_LOOP", kQspFirst);
    ForEachFlag(flags, [&](const char* w) {
        if (std::strcmp(w, "ANIM_LOOP") == 0)
            list.listFlags |= kSequenceLoop;
    });
}

void Loader::ReadPoints(L3DObject* object)
{
    // The claimed number is cut to the section's key count, so a false count cannot keep the loop
    // adding points that have no line.
    const int32_t count = std::min(m_p.GetInt("BPO_NbPoint", 0, kQspNext), m_p.GetKeyCount());
    LBasePoint* pool = object->GetPoints();
    if (!pool)
        return;
    const bool seven = m_c.version >= kVersionSecondPair;
    static const float kZero[7] = {};
    // Polygons refer to points by number. With merging on, two equal points would become one and
    // every later number would shift, so points 0 to 3 must stay four entries even when 0 and 1
    // are equal.
    pool->DisableMerge();
    for (int32_t i = 0; i < count; ++i) {
        float v[7];
        // The flag tells the parser whether the line has the second texture pair; kZero supplies
        // the fallback values.
        m_p.GetP3DDef("P3D_Definition", v, kZero, seven ? 1 : 0, kQspNext);
        // The file holds texture values with the opposite sign.
        pool->FindOrAddPoint(v[0], v[1], v[2], -v[3], -v[4], -v[5], -v[6], -1);
    }
    pool->EnableMerge();
}

QspContext::MaterialRecord* Loader::FindMaterialRecord(const char* name)
{
    // Translates the file's name into the one the material received, if it was renamed. The first
    // matching pair is used and case is ignored.
    for (const auto& r : m_c.renames)
        if (strcasecmp(r.first.c_str(), name) == 0) {
            name = r.second.c_str();
            break;
        }
    // The pointer returned goes into the records vector, so it holds until a record is added.
    // ReadMaterials and Finish do that, and neither runs while polygons are read.
    for (QspContext::MaterialRecord& r : m_c.records)
        if (strcasecmp(r.material->name, name) == 0)
            return &r;
    return nullptr;
}

void Loader::ReadPolygons(L3DObject* object)
{
    const int32_t count = std::min(m_p.GetInt("OBJ_NbPolygon", 0, kQspNext), m_p.GetKeyCount());
    LBasePoint* pool = object->GetPoints();
    if (!pool)
        return;
    // Points of the frame now selected. Vertex numbers count within this frame, which is why
    // ReadPoints must fill it first.
    const int32_t points = pool->count;
    m_normals.Reset(points);
    static const int32_t kTriangle[4] = {0, 1, 2, 3};
    for (int32_t i = 0; i < count; ++i) {
        int32_t idx[4];
        char material[kNameRoom];
        const int32_t n =
            m_p.GetPolDef("POL_Definition", &idx[0], &idx[1], &idx[2], &idx[3], material, sizeof material, kTriangle,
                          "Default Material", kQspNext);
        // Any answer below 4 is read as a triangle and anything from 4 up as a quad; the fourth
        // number is then ignored or used accordingly.
        const int32_t corners = n >= 4 ? 4 : 3;
        // A vertex number beyond the frame's points drops the polygon.
        bool inside = true;
        // With 5 points the valid numbers are 0 to 4. One negative or too large corner is enough
        // to drop the polygon, before anything is made for it.
        for (int32_t k = 0; k < corners; ++k)
            inside = inside && idx[k] >= 0 && idx[k] < points;
        if (!inside)
            continue;
        LPolygon* polygon = NewPolygon(&m_world, object, 4);
        for (int32_t k = 0; k < corners; ++k)
            polygon->AddVertex(pool->GetPoint(idx[k]));
        // A polygon refused here adds nothing to the normals and gets no material.
        if (!AddOrDiscardPolygon(&m_world, object, polygon))
            continue;
        // Without a record the world's default material at once: the scene model's AddObject
        // does not hand it out.
        if (QspContext::MaterialRecord* r = FindMaterialRecord(material))
            r->polygons.push_back(polygon);
        else
            polygon->SetMaterial(m_world.GetDefaultMaterial());
        // Each corner's point collects the normals of the faces that use it; the loop below then
        // sets the point normals from the sums.
        for (int32_t k = 0; k < corners; ++k)
            m_normals.Add(idx[k], polygon->FaceNormal());
    }
    for (int32_t i = 0; i < points; ++i)
        m_normals.Apply(i, pool->GetPoint(i));
    // Needs both the points' texture values and the finished polygons, so it runs after the loop.
    CopyPointUVsToPolygons(object);
    // The records are emptied once their polygons have the material: an object destroyed
    // later leaves nothing behind in them.
    for (QspContext::MaterialRecord& r : m_c.records) {
        for (LPolygon* p : r.polygons)
            p->SetMaterial(r.material);
        r.polygons.clear();
    }
}

void Loader::ReadShadow(L3DObject* object)
{
    const int32_t w = m_p.GetInt("OBJ_SHADOW_SizeX", 20, kQspFirst);
    const int32_t h = m_p.GetInt("OBJ_SHADOW_SizeY", 20, kQspFirst);
    char name[kNameRoom];
    m_p.GetString("OBJ_SHADOW_TexName", name, sizeof name, "Nothing", kQspFirst);
    LTexture* texture = nullptr;
    if (std::strcmp(name, "Nothing") != 0) {
        char file[QspTextFile::kValueSize];
        m_p.GetWord("OBJ_SHADOW_TexFile", file, sizeof file, "Nothing", kQspFirst);
        // The size is set even before the texture is loaded; if no texture list exists, the shadow
        // ends up with the size and no texture.
        object->SetShadow(w, h, nullptr);
        if (m_world.textures)
            texture = m_world.textures->LoadTexture(name, file);
    }
    object->SetShadow(w, h, texture);
}

void Loader::ReadTracks(L3DObject* object)
{
    if (!object->tracks)
        return;
    // The second name is for the key lines and differs for one track: "OBJ_TRACK_PointMove" goes
    // with "OBJ_KEYSDEF_PMove_0".
    static const struct {
        const char* name;
        const char* keyName;
        int slot;
    } kTracks[] = {{"Translate", "Translate", kTrackTranslate}, {"Scale", "Scale", kTrackScale},
                   {"Rotate", "Rotate", kTrackRotate},          {"Morph", "Morph", kTrackMorph},
                   {"Hide", "Hide", kTrackHide},                {"Mat", "Mat", kTrackMatrix},
                   {"PointMove", "PMove", kTrackPointMove}};
    const int withInteger = m_c.version >= kVersionKeyInteger ? 1 : 0;
    const LTrackKey zero{};
    for (const auto& t : kTracks) {
        char k[64];
        std::snprintf(k, sizeof k, "OBJ_TRACK_%s", t.name);
        int32_t flags = 0, count = 0;
        m_p.GetTrackDef(k, &flags, &count, 0, 0, kQspFirst);
        // Each key needs a line of its own, so the section's key count limits the track. A track
        // that is missing or empty leaves the object's present one in place.
        count = std::min(count, m_p.GetKeyCount());
        if (count <= 0)
            continue;
        // Allocated before the old track is touched, so a failed allocation leaves the object with
        // what it had.
        LTrack* track = AllocTrack();
        if (!track)
            return;
        LTrack*& slot = object->tracks->tracks[t.slot];
        if (slot) {
            // The old track's keys are removed one at a time before its own block is freed, since
            // that block alone holds the way to them.
            while (slot->first)
                RemoveTrackKey(slot, slot->first);
            FreeMem(&slot);
        }
        slot = track;
        track->flags = uint32_t(flags);
        // Starts each track with no rotation, so one track's turns do not carry over into
        // another's.
        LQuaternion running;
        QuatIdentity(&running);
        for (int32_t i = 0; i < count; ++i) {
            LTrackKey* key = AllocTrackKey();
            // Keys appended before a failed allocation stay in the track, and the tangents are
            // computed for those.
            if (!key)
                break;
            std::snprintf(k, sizeof k, "OBJ_KEYSDEF_%s_%d", t.keyName, int(i));
            m_p.GetKeyDef(k, key, zero, kQspNext, withInteger);
            std::snprintf(k, sizeof k, "OBJ_KEYSDAT_%s_%d", t.keyName, int(i));
            float* v = key->value.m;
            static const float kNothing[4] = {0, 0, 0, 0};
            if (t.slot == kTrackTranslate || t.slot == kTrackScale) {
                m_p.GetVec3D(k, v, kNothing, kQspNext);
            } else if (t.slot == kTrackRotate) {
                m_p.GetQuat(k, v, kNothing, kQspNext);
                LQuaternion q;
                QuatFromAxisAngle(v[0], v[1], v[2], v[3], &q);
                // The file holds each rotation as a step from the key before, but a key stores the
                // total. Two steps of 30 degrees about the same axis give keys of 30 and 60
                // degrees.
                QuatMultiply(&q, &running, &running);
                QuatCopy(&running, &key->rotation);
            } else if (t.slot == kTrackMorph) {
                const int32_t frame = m_p.GetInt(k, 0, kQspNext);
                // The frame number goes into the value as raw integer bits, not converted to a
                // float: 3 is stored as the integer 3, not as 3.0f. Readers of a morph key must
                // copy it out in the same way.
                std::memcpy(v, &frame, sizeof frame);
            } else if (t.slot == kTrackMatrix) {
                m_p.GetMatrix(k, &key->value, LMatrix{}, kQspNext);
            } else if (t.slot == kTrackPointMove) {
                const int32_t moves = std::min(key->pointMoveCount, m_p.GetKeyCount());
                // The count from the key definition is a claim. It is cleared here and taken from
                // the key's array after the loop, so a failed allocation cannot leave it too high.
                key->pointMoveCount = 0;
                for (int32_t j = 0; j < moves; ++j) {
                    std::snprintf(k, sizeof k, "OBJ_KEYSDAT_PMove_%d_%d", int(i), int(j));
                    // A missing line falls back to point j with zeros in its other fields.
                    LPointMove fallback{j, 0, 0, 0, 0, 0};
                    LPointMove* record = AddKeyPointMove(key);
                    if (!record)
                        break;
                    m_p.GetPMove(k, record, fallback, kQspNext);
                }
                key->pointMoveCount = key->pointMoveArrayCount;
            }
            const float time = key->time;
            // Converting a float beyond the int32 range is undefined in C++. Such times become 0,
            // and so does NaN, because both comparisons fail for it.
            AppendTrackKey(track, key, time > -2e9f && time < 2e9f ? int32_t(time) : 0);
        }
        // Tangents and accumulated matrices depend on neighbouring keys, so they wait until the
        // whole track is filled. Morph and hide tracks need no such step.
        if (t.slot == kTrackTranslate || t.slot == kTrackScale || t.slot == kTrackPointMove)
            ComputeVectorTangents(track);
        else if (t.slot == kTrackRotate)
            ComputeRotationTangents(track);
        else if (t.slot == kTrackMatrix)
            AccumulateMatrixKeys(track);
    }
}

void Loader::ReadStaticObject()
{
    L3DObject* object = nullptr;
    char name[kNameRoom];
    m_p.GetString("OBJ_ObjName", name, sizeof name, "NoName", kQspFirst);
    if (TypeIs("AnimKinematix"))
        object = new L3DObject_Animation(name, &m_world);
    else if (TypeIs("Default") || TypeIs("Dummy"))
        object = new L3DObject(name, &m_world);
    // Types that the cluster search lets through but that have no class here, such as "LightWave",
    // make nothing; lastObject then stays null.
    if (!object)
        return;
    const float scale[3] = {m_p.GetFloat("OBJ_ScaleX", 1.0f, kQspFirst), m_p.GetFloat("OBJ_ScaleY", 1.0f, kQspFirst),
                            m_p.GetFloat("OBJ_ScaleZ", 1.0f, kQspFirst)};
    // The count includes the frame an object starts with, so 3 in the file adds two. The key count
    // limits it, as each further frame needs lines of its own.
    const int32_t frames = std::min(m_p.GetInt("OBJ_NbBase", 1, kQspFirst), m_p.GetKeyCount() + 1);
    for (int32_t f = 1; f < frames; ++f)
        object->AddMeshFrame();
    ReadPoints(object);
    ReadPolygons(object);
    m_world.AddObject(object, 0);
    const uint32_t flags = ReadObjectFlags();
    ApplyShadingFlags(object, flags);
    object->SetStatic(0);
    // Written straight into the field after the object has been added and made static, so those
    // steps do not see the file's scale.
    std::memcpy(object->scale, scale, sizeof scale);
    m_c.lastObject = object;
}

void Loader::ReadDynamicObject(L3DObject* parent, int depth)
{
    const bool animated = TypeIs("AnimKinematix");
    // A section of another type is passed over. It has still been consumed, so it uses up one of
    // the parent's children.
    if (!animated && !TypeIs("Default") && !TypeIs("Dummy"))
        return;
    char name[kNameRoom];
    m_p.GetString("OBJ_ObjName", name, sizeof name, "NoName", kQspFirst);
    // For an animated object both pointers refer to the same instance; the typed one is kept to
    // reach its keyframes.
    L3DObject_Animation* animation = animated ? new L3DObject_Animation(name, &m_world) : nullptr;
    L3DObject* object = animated ? animation : new L3DObject(name, &m_world);
    const float scale[3] = {m_p.GetFloat("OBJ_ScaleX", 1.0f, kQspFirst), m_p.GetFloat("OBJ_ScaleY", 1.0f, kQspFirst),
                            m_p.GetFloat("OBJ_ScaleZ", 1.0f, kQspFirst)};
    // Each frame needs lines of its own: the section's lines bound the count.
    const int32_t frames = std::min(m_p.GetInt("OBJ_NbBase", 1, kQspFirst), m_p.GetKeyCount() + 1);
    ReadSequences(*object, "LAM_");
    for (int32_t f = 1; f < frames; ++f)
        object->AddMeshFrame();
    // The frames' points and polygons follow one another under the same key names. Each read
    // searches onward from the last, so round f takes block f, and a read from the section's top
    // in between would start over at the first. At least one round runs, even for a count of 0.
    for (int32_t f = 0; f < std::max(frames, 1); ++f) {
        // Makes GetPoints answer this frame's pool, which both reads below fill and use.
        object->SetFrame(f);
        ReadPoints(object);
        ReadPolygons(object);
    }
    if (object->GetFrameCount() > 0)
        object->SetFrame(0);
    object->SetDynamic();
    // An animated object joins the world further down, after its children were read; a plain one
    // joins now, because its parent is set before the children.
    if (animated)
        ReadSequences(animation->keyframes, "LKA_");
    else
        m_world.AddObject(object, 0);
    ReadLocation(object);
    ReadShadow(object);
    const uint32_t flags = ReadObjectFlags();
    if (!animated)
        object->SetParent(parent, 0);
    ReadTracks(object);
    object->useFlags = m_p.GetUInt("OBJ_UserData", 0, kQspFirst);
    // Both counts, the flags and the user data are taken before the loops, since the first
    // NextObject call leaves this section for good.
    const int32_t clones = m_p.GetInt("OBJ_NbClone", 0, kQspFirst);
    const int32_t children = m_p.GetInt("OBJ_NbChildren", 0, kQspFirst);
    // Clone sections come before child sections in the file, so this order must match.
    for (int32_t i = 0; i < clones && depth < kMaxDepth; ++i) {
        if (!NextObject())
            break;
        ReadClone(object, depth + 1);
    }
    ReadChildren(object, children, depth);
    // The settings come before an animated object joins its parent: attached without keep
    // it hands its children to the parent and is deleted.
    object->SetPositionChanged(1);
    std::memcpy(object->scale, scale, sizeof scale);
    ApplyDynamicFlags(object, flags);
    if (animated) {
        m_world.AddObject(object, 1);
        if (parent) {
            object->SetParent(parent, 0);
            return;  // gone into the parent
        }
    }
    // Children set this too on their way. Writing it last leaves the outermost object for
    // ReadClusters to record.
    m_c.lastObject = object;
}

void Loader::ApplyShadingFlags(L3DObject* object, uint32_t flags)
{
    // A set bit switches a property on; a missing bit leaves the object as it is and switches
    // nothing off.
    if (flags & kObjGouraud)
        object->SetGouraud(1);
    if (flags & kObjLambert)
        object->SetLambert(1);
    if (flags & kObjBoxShown)
        object->ShowBoundingBox(1, 0);
}

void Loader::ApplyDynamicFlags(L3DObject* object, uint32_t flags)
{
    ApplyShadingFlags(object, flags);
    if (flags & kObjCollision)
        object->SetCollision(1);
    if (flags & kObjTextureShadow)
        object->EnableShadow(1);
    if (flags & kObjProjectedShadow)
        object->SetProjectedShadow(1);
}

void Loader::ReadChildren(L3DObject* parent, int32_t count, int depth)
{
    // A section of the wrong type still counts as one child. At depth 128 no more children are
    // taken, which bounds the recursion whatever the file claims.
    for (int32_t i = 0; i < count && depth < kMaxDepth; ++i) {
        if (!NextObject())
            break;
        ReadDynamicObject(parent, depth + 1);
    }
}

void Loader::ReadClone(L3DObject* source, int depth)
{
    const bool animated = TypeIs("Object Anim Clone");
    if (!animated && !TypeIs("Object Clone"))
        return;
    char name[kNameRoom];
    m_p.GetString("OBJ_ObjName", name, sizeof name, "NoName", kQspFirst);
    L3DObjectClone* clone =
        animated ? new LAnimationClone(name, &m_world) : new L3DObjectClone(name, &m_world);  // the world owns it
    const float scale[3] = {m_p.GetFloat("OBJ_ScaleX", 1.0f, kQspFirst), m_p.GetFloat("OBJ_ScaleY", 1.0f, kQspFirst),
                            m_p.GetFloat("OBJ_ScaleZ", 1.0f, kQspFirst)};
    clone->SetDynamic();
    m_world.AddObject(clone, 0);
    // No points or polygons are read for a clone: its shape comes from the source, which was read
    // completely before its clones.
    clone->SetSource(source);
    ReadLocation(clone);
    ReadShadow(clone);
    const uint32_t flags = ReadObjectFlags();
    // Moves the parser to other sections, so the clone's scale and flags had to be read before it.
    ReadChildren(clone, m_p.GetInt("OBJ_NbChildren", 0, kQspFirst), depth);
    clone->SetPositionChanged(1);
    std::memcpy(clone->scale, scale, sizeof scale);
    ApplyDynamicFlags(clone, flags);
    // The cast holds because the same flag decided which class was created above.
    if (animated)
        static_cast<LAnimationClone*>(clone)->keyframes.SelectSequence("Main");
}

void Loader::ReadOctreeNode(L3DOctreeNode* node, int depth)
{
    if (!TypeIs("Octree"))
        return;
    float lo[3], hi[3];
    m_p.GetPos3D("OCT_PosMin", &lo[0], &lo[1], &lo[2], 0, 0, 0, kQspFirst);
    m_p.GetPos3D("OCT_PosMax", &hi[0], &hi[1], &hi[2], 0, 0, 0, kQspFirst);
    // A sub-node keeps the box its subdivision gave it.
    std::unique_ptr<L3DOctreeNode> root;
    if (!node) {
        root = std::make_unique<L3DOctreeNode>(lo, hi, &m_world, nullptr);
        node = root.get();
    }
    const int32_t frames = std::min(m_p.GetInt("OBJ_NbBase", 1, kQspFirst), m_p.GetKeyCount() + 1);
    for (int32_t f = 1; f < frames; ++f)
        node->AddMeshFrame();
    ReadPoints(node);
    ReadPolygons(node);
    const uint32_t flags = ReadObjectFlags();
    node->useFlags = m_p.GetUInt("OBJ_UserData", 0, kQspFirst);
    const int32_t children = m_p.GetInt("OBJ_NbChildren", 0, kQspFirst);
    // A node without children computes its own bounds. One with children is divided first, so that
    // Child has nodes to hand out.
    if (children <= 0) {
        node->ComputeBounds();
    } else {
        node->Subdivide();
        // Sections for more children than the node has are not taken here: the cluster's
        // object search passes over their type.
        for (int32_t i = 0; i < children && i < L3DOctreeNode::kChildCount && depth < kMaxDepth; ++i) {
            L3DOctreeNode* child = node->Child(i);
            // The child is tested first, so no section is consumed when there is no node to
            // receive it.
            if (!child || !NextObject())
                break;
            ReadOctreeNode(child, depth + 1);
        }
    }
    ApplyShadingFlags(node, flags);
    // The world receives the octree once all levels have been read; inner calls leave root empty
    // and skip this.
    if (root)
        m_world.cluster->SetRoot(std::move(root));
}

bool Loader::Wanted()
{
    std::vector<std::string>& w = m_c.wanted;
    // An empty list means a whole world is loaded, so everything is wanted.
    if (w.empty())
        return true;
    char name[kNameRoom];
    m_p.GetString("OBJ_ObjName", name, sizeof name, "NoName", kQspFirst);
    // An empty wanted name takes the name of the first object tested, and from then on that object
    // and its descendants are looked for.
    if (w[0].empty())
        w[0] = name;
    if (w[0] == name)
        return true;
    char parent[QspTextFile::kItemSize];
    m_p.GetWord("OBJ_ObjParent", parent, sizeof parent, "", kQspFirst);
    // A descendant is recognised by its parent's name, and its own name joins the list for the
    // generation after it. With "body" wanted, "arm" under "body" is taken, then "hand" under
    // "arm". This needs parents to come before children in the file.
    for (const std::string& n : w)
        if (n == parent) {
            // Adding may move the vector's storage and break the loop's iterators, so the function
            // returns at once.
            w.emplace_back(name);
            return true;
        }
    return false;
}

void Loader::ReadClusters(const char* name)
{
    // Starts the wanted list afresh. A world load passes null, which leaves the context's list as
    // it was.
    if (name)
        m_c.wanted.assign(1, name);
    if (!FindBase("BASECLUSTER"))
        return;
    // Both counts and the flags come from the base section, so they are read before the octree
    // test moves on.
    const int32_t statics = m_p.GetInt("BCL_NbStaticObj", 0, kQspFirst);
    const int32_t dynamics = m_p.GetInt("BCL_NbDynamicObj", 0, kQspFirst);
    char list[QspTextFile::kValueSize];
    m_p.GetWord("BCL_FlagClusters", list, sizeof list, "HIDDEN", kQspFirst);
    uint32_t clusterFlags = 0;
    ForEachFlag(list, [&](const char* w) {
        if (!std::strcmp(w, "GOURAUD"))
            clusterFlags |= kObjGouraud;
        else if (!std::strcmp(w, "LAMBERT"))
            clusterFlags |= kObjLambert;
        else if (!std::strcmp(w, "COLLISION"))
            clusterFlags |= kObjCollision;
        else if (!std::strcmp(w, "HIDDEN"))
            clusterFlags |= 0x200;
    });
    // The octree root comes first when there is one; otherwise the object search starts
    // again at the base section.
    if (NextObject() && TypeIs("Octree"))
        ReadOctreeNode(nullptr, 0);
    else
        FindBase("BASECLUSTER");
    int32_t staticSeen = 0, dynamicSeen = 0;
    // Runs until both counts are met or no section is left. Children and clones taken by
    // ReadDynamicObject are already consumed and do not appear here.
    while ((staticSeen < statics || dynamicSeen < dynamics) && NextObject()) {
        if (!TypeIs("Dummy") && !TypeIs("AnimKinematix") && !TypeIs("Default") && !TypeIs("LightWave"))
            continue;
        const uint32_t flags = ReadObjectFlags();
        const bool wanted = Wanted();
        // Cleared for each section, so that one which makes no object does not record the previous
        // one again.
        m_c.lastObject = nullptr;
        if (flags & kFlagStatic) {
            if (wanted && (m_c.mask & kQsbLoadStatic)) {
                ReadStaticObject();
                if (m_c.result)
                    m_c.result->staticObjects.Add(m_world.objects, m_c.lastObject);
            }
            // Counted even when the mask or the wanted name leaves the object out, because the
            // base section's count covers all of them.
            ++staticSeen;
        } else {
            if (wanted && (m_c.mask & kQsbLoadDynamic)) {
                ReadDynamicObject(nullptr, 0);
                if (m_c.result)
                    m_c.result->dynamicObjects.Add(m_world.objects, m_c.lastObject);
            }
            ++dynamicSeen;
        }
    }
    LBase3DCluster& cluster = *m_world.cluster;
    if (clusterFlags & kObjGouraud) {
        cluster.SetGouraud(0, nullptr);
        cluster.SetGouraud(1, nullptr);
    }
    if (clusterFlags & kObjLambert) {
        cluster.SetLambert(0, nullptr);
        cluster.SetLambert(1, nullptr);
    }
    if (clusterFlags & 0x200)
        cluster.Hide(0);
}

void Loader::ReadPlaced(L3DObject* item)
{
    ReadLocation(item);
    char name[QspTextFile::kItemSize], parent[QspTextFile::kItemSize];
    // Without a name in the file the item keeps the one it was created with.
    m_p.GetWord("OBJ_ObjName", name, sizeof name, "", kQspFirst);
    if (name[0])
        item->SetName(name);
    m_p.GetWord("OBJ_ObjParent", parent, sizeof parent, "3DWORLD", kQspFirst);
    // "3DWORLD" stands for no parent. Any other name is looked up among the world's objects, so
    // the clusters must be read first; an unknown one leaves the item without a parent.
    if (std::strcmp(parent, "3DWORLD") != 0)
        if (L3DObject* o = m_world.FindObject(parent))
            item->SetParent(o, 0);
}

void Loader::ReadLights()
{
    // The ambient light has a section of its own and is read even when the world has no list of
    // point lights.
    if (m_world.ambient && m_p.FindSection("AMBIANTLIGHT", kQspFirst)) {
        m_world.ambient->SetColor(m_p.GetRGB("LIA_COLOR", 0xFFFFFF, kQspFirst));
        float v[4];
        static const float kUp[4] = {0, 0, 1, 0};
        m_p.GetVec3D("LIA_DIFFUSEVECTOR", v, kUp, kQspFirst);
        m_world.ambient->Set(v, float(m_p.GetInt("LIA_AMBIANTINT", 32, kQspFirst)),
                             float(m_p.GetInt("LIA_NightValue", 0, kQspFirst)));
    }
    LBaseLight* lights = m_world.lights.get();
    if (!lights || !FindBase("BASELIGHT"))
        return;
    // Added in 64 bits, as two int32 counts can exceed the range: 2000000000 and 2000000000 make
    // 4000000000.
    const int64_t count = int64_t(m_p.GetInt("BLI_NbDynamicLight", 0, kQspFirst)) +
                          m_p.GetInt("BLI_NbStaticLight", 0, kQspFirst);
    for (int64_t i = 0; i < count;) {
        if (!NextObject())
            break;
        // Other sections are passed over without being counted, so i counts lights and not
        // sections.
        if (!TypeIs("Light") && !TypeIs("Light Ambiant"))
            continue;
        ++i;
        const int32_t radius = m_p.GetInt("LIG_Rayon", 50, kQspFirst);
        const int32_t intensity = m_p.GetInt("LIG_Intesity", 0, kQspFirst);
        float c[3];
        m_p.GetPos3D("LIG_CenterPos", &c[0], &c[1], &c[2], 0, 0, 0, kQspFirst);
        const uint32_t colour = m_p.GetRGB("LIT_ColorUp", 0xFFFFFF, kQspFirst);
        // The static bit is the one flag used for lights; it selects the kind to create and the
        // result list below.
        const bool isStatic = (ReadObjectFlags() & kFlagStatic) != 0;
        const L3DLocation at(c[0], c[1], c[2]);
        L3DLight* light =
            lights->CreateLight(isStatic ? L3DLight::kStatic : L3DLight::kDynamic, &at, radius, intensity, colour);
        ReadPlaced(light);
        if (m_c.result)
            (isStatic ? m_c.result->staticLights : m_c.result->dynamicLights).Add(lights->all, light);
    }
}

void Loader::ReadZones()
{
    LBase3DZone* zones = m_world.zones.get();
    if (!zones)
        return;
    ForEachMember("BASE3DZONE", "B3Z_Nb3DZone", "3DZone", [&] {
        L3DZone* zone = zones->CreateZone(nullptr, m_p.GetInt("3DZ_LengthX", 50, kQspFirst),
                                          m_p.GetInt("3DZ_LengthY", 50, kQspFirst),
                                          m_p.GetInt("3DZ_LengthZ", 50, kQspFirst), 0, nullptr);
        ReadPlaced(zone);
        if (m_c.result)
            m_c.result->zones.Add(*zones, zone);
    });
}

void Loader::ReadSounds()
{
    LBaseSound* sounds = m_world.sounds.get();
    if (!sounds)
        return;
    ForEachMember("BASESOUND", "BSO_NbSound", "Sound", [&] {
        char sound[kNameRoom];
        m_p.GetString("SND_SoundName", sound, sizeof sound, "NoNameSound", kQspFirst);
        L3DSound* s = sounds->CreateSound(sound);
        // CreateSound may answer null, so placement is skipped for it.
        if (s)
            ReadPlaced(s);
        if (m_c.result)
            m_c.result->sounds.Add(*sounds, s);
    });
}

void Loader::ReadBlobs()
{
    LBase3DBlob* blobs = m_world.blobs.get();
    if (!blobs)
        return;
    ForEachMember("BASEBLOB3D", "B3B_NbBlob3D", "Blob3D", [&] {
        char material[kNameRoom], name[kNameRoom];
        m_p.GetString("3DB_MatName", material, sizeof material, "Default Material", kQspFirst);
        m_p.GetString("OBJ_ObjName", name, sizeof name, "NoName", kQspFirst);
        LMaterial* m = m_world.materials ? m_world.materials->FindMaterialByName(material) : nullptr;
        // A blob whose material is not in the world gets the default one, so CreateBlob is not
        // given a null material here.
        if (!m)
            m = m_world.GetDefaultMaterial();
        L3DBlob* blob = blobs->CreateBlob(L3DLocation(0, 0, 0), name, m_p.GetInt("3DB_Width", 10, kQspFirst),
                                          m_p.GetInt("3DB_Height", 10, kQspFirst), m, nullptr);
        // Leaves this member alone; the walk goes on with the next blob.
        if (!blob)
            return;
        ReadLocation(blob);
        // Opacity is a property of the material, reached through the blob's first polygon. A blob
        // without a polygon or material skips the setting.
        if (LPolygon* first = blob->GetPolygon(0))
            if (first->material)
                first->material->SetSemiTransparency(uint8_t(m_p.GetInt("3DB_Opacity", 255, kQspFirst)));
        if (m_c.result)
            m_c.result->blobs.Add(*blobs, blob);
    });
}

// The parser and the version check; false when the load is refused.
bool Begin(QspContext& c, QspTextFile& parser)
{
    if (parser.GetStatus() != 0)
        return false;
    parser.FindSection("SCRIPT_INFORMATION", kQspFirst);
    // A file without this key counts as version 0 and takes the oldest path at each version test.
    c.version = parser.GetUInt("SCR_Version", 0, kQspFirst);
    if (c.version > kSceneVersion)
        return false;
    // Set once the file is accepted. The parser is a local of the entry point, so the context may
    // hold this pointer only until Finish clears it.
    c.parser = &parser;
    return true;
}

void Finish(QspContext& c)
{
    // After the load the records end with the world's default material, behind those that
    // ReadMaterials added.
    c.records.push_back({c.world->GetDefaultMaterial(), {}});
    c.parser = nullptr;
}

}  // namespace

int LoadWorldQSP(QspContext& context, InputStream* stream, L3DWorld* world, uint32_t mask, SceneLoadResult* result)
{
    // Cleared before the arguments are checked, so a refused load does not leave an earlier load's
    // items in it.
    if (result)
        result->Clear();
    if (!stream || !world)
        return 0;
    QspTextFile parser(*stream);
    context.world = world;
    if (!Begin(context, parser))
        return 0;
    context.mask = mask;
    context.result = result;
    Loader loader(context);
    if (mask & kQsbLoadWorld)
        loader.ReadWorldSection();
    if (mask & kQsbLoadCameras)
        loader.ReadCameras();
    if (mask & kQsbLoadMaterials)
        loader.ReadMaterials();
    if (mask & kQsbLoadTextures)
        loader.ReadTextures();
    // Runs whatever the mask says: the static and dynamic bits are tested object by object inside,
    // while the octree and the cluster flags are read in any case.
    loader.ReadClusters(nullptr);
    if (mask & kQsbLoadLights)
        loader.ReadLights();
    if (mask & kQsbLoadZones)
        loader.ReadZones();
    if (mask & kQsbLoadSounds)
        loader.ReadSounds();
    if (mask & kQsbLoadBlobs)
        loader.ReadBlobs();
    // The result belongs to the caller and may not outlive this call, so the context lets go of
    // it.
    context.result = nullptr;
    // Runs after all the readers, once the objects they add are in the world.
    world->RenumberObjects();
    world->RefreshMaterials();
    Finish(context);
    return 1;
}

int LoadWorldFileQSP(QspContext& context, const char* path, L3DWorld* world, uint32_t mask, SceneLoadResult* result)
{
    FileInputStream stream;
    if (!path || stream.Open(path) != StreamOk)
        return 0;
    return LoadWorldQSP(context, &stream, world, mask, result);
}

L3DObject* LoadObjectQSP(QspContext& context, InputStream* stream, L3DWorld* world, const char* name)
{
    if (!stream || !world || !name)
        return nullptr;
    // Remembers where the world's list ended, so the search below can tell loaded objects from
    // those already there.
    const int32_t before = world->GetObjectCount();
    QspTextFile parser(*stream);
    context.world = world;
    if (!Begin(context, parser))
        return nullptr;
    context.mask = kQsbLoadStatic | kQsbLoadDynamic;
    context.result = nullptr;
    Loader loader(context);
    // Needed although a single object is wanted: its polygons find their materials through the
    // records made here.
    loader.ReadMaterials();
    loader.ReadClusters(name);
    world->RefreshMaterials();
    Finish(context);
    // Looks only at what this load added. With 10 objects before and 13 after, it tests 10, 11 and
    // 12, so an older object of the same name is not returned.
    for (int32_t i = before; i < world->GetObjectCount(); ++i) {
        L3DObject* o = world->GetObjectAt(i);
        char own[kNameRoom];
        o->GetName(own, sizeof own);
        // An empty name accepts the first new object; otherwise case is ignored.
        if (!name[0] || strcasecmp(own, name) == 0)
            return o;
    }
    return nullptr;
}

L3DObject* LoadObjectFileQSP(QspContext& context, const char* path, L3DWorld* world, const char* name)
{
    FileInputStream stream;
    if (!path || stream.Open(path) != StreamOk)
        return nullptr;
    // The stream is a local, so the load must finish with it before this returns; Finish drops the
    // parser that refers to it.
    return LoadObjectQSP(context, &stream, world, name);
}
