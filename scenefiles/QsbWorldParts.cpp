// Reading the world parts of binary scene files: sound objects, zones, the ambient light,
// point lights, unused textures and blobs, each made through the scene model's own lists.
#include "scenefiles/QsbWorldParts.h"

#include <cstring>

#include "core/PathNames.h"
#include "engine3d/L3DBlob.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DLightAmbiant.h"
#include "engine3d/L3DSound.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/L3DZone.h"
#include "engine3d/LBaseCamera.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LTexture.h"
#include "scenefiles/QsbChunkReader.h"
#include "engine3d/QsbChunkWriter.h"
#include "scenefiles/QsbScene.h"
#include "scenefiles/SceneLoadResult.h"

namespace {

// Turns the world sections of a binary scene file into items of the context's world. Each section
// reader loads a record's fields into locals, tests the reader's status, and then makes or updates
// the item through the world's own list, so a record cut short makes nothing. Placement follows in
// a nested "OLOC" chunk read by shared helpers, and made items go to the context's load result
// when there is one. Reader and world must be set in the context beforehand, and materials must be
// read before blobs, which name them by index.
constexpr uint32_t kVersionCameraName = 0x3FB33334;
constexpr uint32_t kVersionColourKey = 0x3FB33335;

// Names of placed items keep at most 255 characters, texture strings 259.
constexpr int32_t kNameRoom = 256;
constexpr int32_t kTextureRoom = 260;

// The readers call this once after a run of reads, before any value from that run is used.
bool Ok(const QsbChunkReader& r) { return r.GetStatus() == 0; }

// Reads the next header; with an "OLOC" chunk, reads it into the object and answers true.
bool ReadFollowingLocation(QsbChunkReader& r, L3DObject* object)
{
    uint32_t tag = 0, size = 0;
    // The header is consumed whatever its tag is. After another tag the position stays behind that
    // header, so callers stop there instead of reading on as if a record began.
    const uint32_t start = r.ReadChunkHeader(&tag, &size);
    if (tag != ChunkTag("OLOC"))
        return false;
    ReadLocationChunk(r, object);
    // Moves on by the chunk's own start and size, so the next header is found whatever amount of
    // the chunk was read.
    r.SkipChunk(start, size);
    return Ok(r);
}

}  // namespace

void ReadLocationChunk(QsbChunkReader& r, L3DObject* object)
{
    // The status is not tested in here, so the arrays start at zero and the object is not placed
    // from uninitialised memory.
    float p[3] = {}, a[3] = {}, h[3] = {};
    r.ReadVector(&p[0], &p[1], &p[2]);
    r.ReadVector(&a[0], &a[1], &a[2]);
    r.ReadVector(&h[0], &h[1], &h[2]);
    // The file stores the position before the angles, but Set takes the angles first.
    object->Set(a[0], a[1], a[2], p[0], p[1], p[2]);
    object->StoreHotSpot(h[0], h[1], h[2]);
    if (object->parent)
        object->ApplyAnimationFrame();
}

LTexture* FindOrLoadSceneTexture(L3DWorld& world, const char* file, const char* name)
{
    // Without a texture list the answer is null, just as for "Nothing", so callers have one case
    // to handle.
    if (std::strcmp(file, "Nothing") == 0 || !world.textures)
        return nullptr;
    // A texture already in the world is shared, not loaded again. An empty name skips this search,
    // and the title derived below is not searched for either.
    if (name[0] && std::strcmp(name, "Nothing") != 0)
        if (LTexture* t = world.textures->FindTextureByName(name))
            return t;
    // Declared outside the block because name may point into it until LoadTexture returns.
    char title[kTextureRoom];
    if (!name[0]) {
        GetFileTitleFromPath(file, title);
        name = title;
    }
    return world.textures->LoadTexture(name, file);
}

void ReadCamera(QsbContext& c)
{
    QsbChunkReader& r = *c.reader;
    uint8_t inWorld = 0;
    uint16_t kind = 0, fogMode = 0;
    uint32_t fogColour = 0;
    float focus = 0, fogStart = 0, fogEnd = 0, fogDensity = 0;
    char name[kNameRoom] = {};
    // This byte and the kind after it are read just to keep the position; neither reaches the
    // camera.
    r.ReadU8(&inWorld);
    r.ReadU16(&kind);
    r.ReadFloat(&focus);
    r.ReadU16(&fogMode);
    r.ReadU32(&fogColour);
    r.ReadFloat(&fogStart);
    r.ReadFloat(&fogEnd);
    r.ReadFloat(&fogDensity);
    // Older files have no name here. Reading one anyway would eat into the location chunk that
    // follows.
    if (c.version >= kVersionCameraName)
        r.ReadString(name, sizeof name);
    if (!Ok(r) || !c.world->cameras)
        return;
    L3DCamera* camera = L3DCamera::Create(c.world, nullptr);
    camera->SetFocus(focus);
    camera->SetFog(uint8_t(fogMode), fogColour, fogStart, fogEnd, fogDensity);
    if (c.version >= kVersionCameraName)
        camera->SetName(name);
    // Takes every location chunk in a row, so the last one decides the camera's place.
    while (ReadFollowingLocation(r, camera)) {
    }
    if (c.result)
        c.result->cameras.Add(*c.world->cameras, camera);
}

void ReadSounds(QsbContext& c)
{
    QsbChunkReader& r = *c.reader;
    LBaseSound* list = c.world->sounds.get();
    uint16_t count = 0;
    r.ReadU16(&count);
    // The stored count is an upper limit: a failed read or a world without a sound list ends the
    // loop earlier.
    for (uint32_t i = 0; i < count && Ok(r) && list; ++i) {
        char sound[kNameRoom] = {}, name[kNameRoom] = {};
        uint16_t pan = 0, volume = 0;
        r.ReadString(sound, sizeof sound);
        // Pan and volume are read to reach the name behind them and are not passed on.
        r.ReadU16(&pan);
        r.ReadU16(&volume);
        r.ReadString(name, sizeof name);
        if (!Ok(r))
            return;
        L3DSound* s = list->CreateSound(sound);
        if (!s)
            return;
        s->SetName(name);
        // A sound without its location chunk ends the section. The sound already made is then not
        // added to the result.
        if (!ReadFollowingLocation(r, s))
            return;
        if (c.result)
            c.result->sounds.Add(*list, s);
    }
}

void ReadZones(QsbContext& c)
{
    QsbChunkReader& r = *c.reader;
    LBase3DZone* list = c.world->zones.get();
    uint16_t count = 0;
    r.ReadU16(&count);
    for (uint32_t i = 0; i < count && Ok(r) && list; ++i) {
        uint16_t length[3] = {};
        char name[kNameRoom] = {};
        for (uint16_t& l : length)
            r.ReadU16(&l);
        r.ReadString(name, sizeof name);
        if (!Ok(r))
            return;
        L3DZone* z = list->CreateZone(nullptr, length[0], length[1], length[2], 1, nullptr);
        z->SetName(name);
        if (!ReadFollowingLocation(r, z))
            return;
        if (c.result)
            c.result->zones.Add(*list, z);
    }
}

void ReadAmbientLight(QsbContext& c)
{
    QsbChunkReader& r = *c.reader;
    uint16_t night = 0, intensity = 0;
    float v[3] = {};
    uint32_t colour = 0;
    r.ReadU16(&night);
    r.ReadU16(&intensity);
    r.ReadVector(&v[0], &v[1], &v[2]);
    r.ReadU32(&colour);
    if (!Ok(r) || !c.world->ambient)
        return;
    c.world->ambient->SetColor(colour);
    // Night comes first in the file but last in this call, after the intensity.
    c.world->ambient->Set(v, float(intensity), float(night));
}

void ReadLights(QsbContext& c)
{
    QsbChunkReader& r = *c.reader;
    LBaseLight* lights = c.world->lights.get();
    uint16_t dynamics = 0, statics = 0;
    r.ReadU16(&dynamics);
    r.ReadU16(&statics);
    // Held in 32 bits because two 16-bit counts can exceed 65535: 40000 and 40000 make 80000,
    // which 16 bits would cut to 14464.
    const uint32_t total = uint32_t(dynamics) + statics;
    for (uint32_t i = 0; i < total && Ok(r) && lights; ++i) {
        // The dynamic lights come first. With 2 dynamic and 3 static lights, indexes 0 and 1 are
        // dynamic and 2 to 4 are static.
        const bool dynamic = i < dynamics;
        uint16_t radius = 0, intensity = 0;
        float p[3] = {};
        uint32_t colour = 0;
        char name[kNameRoom] = {};
        r.ReadU16(&radius);
        r.ReadU16(&intensity);
        r.ReadVector(&p[0], &p[1], &p[2]);
        r.ReadU32(&colour);
        r.ReadString(name, sizeof name);
        if (!Ok(r))
            return;
        const L3DLocation at(p[0], p[1], p[2]);
        L3DLight* light = lights->CreateLight(dynamic ? L3DLight::kDynamic : L3DLight::kStatic, &at, radius,
                                              intensity, colour);
        light->SetName(name);
        if (!ReadFollowingLocation(r, light))
            return;
        // Runs after the location chunk, which may have moved the light from the position it was
        // created with.
        light->SetRadiusAndIntensity(radius, intensity, light->IsVisible());
        if (c.result)
            (dynamic ? c.result->dynamicLights : c.result->staticLights).Add(lights->all, light);
    }
}

void ReadTextures(QsbContext& c)
{
    QsbChunkReader& r = *c.reader;
    uint32_t count = 0;
    r.ReadU32(&count);
    // The count alone never drives the loop: a read past the end stops it.
    for (uint32_t i = 0; i < count && Ok(r); ++i) {
        char file[kTextureRoom] = {}, name[kTextureRoom] = {};
        uint8_t keyed = 0, environment = 0, owns = 0, bits = 0, opacity = 255;
        uint32_t key = 0;
        float offset[2] = {0, 0}, tiling[2] = {1, 1};
        r.ReadString(file, sizeof file);
        r.ReadString(name, sizeof name);
        r.ReadU8(&keyed);
        r.ReadU8(&environment);
        r.ReadU8(&owns);
        // The key sits between two byte fields, so older files must skip this read to stay
        // aligned; their key remains 0.
        if (c.version >= kVersionColourKey)
            r.ReadU32(&key);
        r.ReadU8(&bits);
        r.ReadFloat(&offset[0]);
        r.ReadFloat(&offset[1]);
        r.ReadFloat(&tiling[0]);
        r.ReadFloat(&tiling[1]);
        r.ReadU8(&opacity);
        if (!Ok(r))
            return;
        LTexture* t = FindOrLoadSceneTexture(*c.world, file, name);
        // The record has been read to its end by now, so the loop can go on with the next one.
        if (!t)
            continue;
        // The texture may be one that was found by name, so these settings replace those it had.
        t->ownsPixels = owns;
        t->SetOffset(offset[0], offset[1]);
        t->SetTiling(tiling[0], tiling[1]);
        t->SetTransparentColor(keyed, key);
        t->SetOpacity(opacity);
        t->SetEnvironmentMapping(environment);
    }
}

void ReadBlobs(QsbContext& c)
{
    QsbChunkReader& r = *c.reader;
    LBase3DBlob* blobs = c.world->blobs.get();
    uint16_t count = 0;
    r.ReadU16(&count);
    for (uint32_t i = 0; i < count && Ok(r) && blobs; ++i) {
        uint16_t across = 0, down = 0, material = 0;
        uint8_t opacity = 0;
        char name[kNameRoom] = {};
        r.ReadU16(&across);
        r.ReadU16(&down);
        r.ReadU8(&opacity);
        r.ReadString(name, sizeof name);
        r.ReadU16(&material);
        if (!Ok(r))
            return;
        // An index beyond the materials read gives a null material instead of reading outside the
        // vector. Index 0 is the world's default material.
        LMaterial* m = material < c.materials.size() ? c.materials[material] : nullptr;
        // Created at the origin; a location chunk in the loop below gives the real place.
        L3DBlob* blob = blobs->CreateBlob(L3DLocation(0, 0, 0), name, across, down, m, nullptr);
        int32_t facing = 4;
        for (;;) {
            uint32_t tag = 0, size = 0;
            const uint32_t start = r.ReadChunkHeader(&tag, &size);
            if (tag == ChunkTag("OLOC")) {
                ReadLocationChunk(r, blob);
            } else if (tag == ChunkTag("BLOB")) {
                uint8_t axes = 4;
                r.ReadU8(&axes);
                facing = axes;
                // The break leaves the loop before the shared skip at its end, so this chunk needs
                // its own.
                r.SkipChunk(start, size);
                break;
            } else {
                break;
            }
            r.SkipChunk(start, size);
        }
        blob->facingAxes = facing;
        if (c.result)
            c.result->blobs.Add(*blobs, blob);
    }
}
