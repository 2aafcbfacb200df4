// Reading binary scene files: the outer chunk and its sections, the material records and the
// object cluster with meshes, locations, sequences and keyframe tracks.
#include <cstring>
#include <memory>
#include <strings.h>

#include "core/FileInputStream.h"
#include "core/Memory.h"
#include "engine3d/KeyframeEvaluation.h"
#include "engine3d/L3DObjectAnimation.h"
#include "engine3d/L3DObjectClone.h"
#include "engine3d/L3DOctreeNode.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LQuaternion.h"
#include "engine3d/LTexture.h"
#include "engine3d/LTrack.h"
#include "scenefiles/File3DKind.h"
#include "scenefiles/MeshBuilding.h"
#include "scenefiles/QsbChunkReader.h"
#include "engine3d/QsbChunkWriter.h"
#include "scenefiles/QsbScene.h"
#include "scenefiles/QsbWorldParts.h"
#include "scenefiles/QsbWorldSettings.h"
#include "scenefiles/SceneLoadResult.h"

namespace {

// These versions are compared as plain unsigned numbers and each is one above the last, so a file
// that passes a later test passes the earlier ones too. A file at 0x3FB33335 has the shadow kind
// and the colour keys, but neither the point-move count nor the second texture pair.
constexpr uint32_t kVersionShadowKind = 0x3FB33334;
constexpr uint32_t kVersionColourKey = 0x3FB33335;
constexpr uint32_t kVersionPointMoveCount = 0x3FB33336;
constexpr uint32_t kVersionSecondPair = 0x3FB33337;

// Objects nested deeper than this are not read (a hostile file would exhaust the stack).
constexpr int kMaxDepth = 128;

// Rejected means that nothing was made or placed, so the caller still owns an object it handed in.
// Taken is weaker than it sounds: it is also returned for an unknown object type that was passed
// over and for an octree chunk that broke off.
enum class Read { Taken, Rejected };

// A chunk header: tag, size and where it starts.
struct Chunk {
    // The size leaves out the header's own 8 bytes, so the end is start + size + 8: a chunk at 100
    // with size 20 ends at 128. The zero defaults stay when a header can't be read, and tag 0
    // matches no chunk name.
    uint32_t start = 0, tag = 0, size = 0;
};

// Turns the material and cluster sections into world objects. The two share state through the
// context: ReadMaterials fills the table that polygon indexes refer to and sizes the waiting lists
// beside it, so it has to run before ReadCluster. Otherwise an index above 0 falls back to the
// default material. Objects are read by recursion, with ReadObject, ReadAnimated, ReadOctree and
// ReadClones calling one another.
class Loader {
public:
    // Both pointers are dereferenced here, so the context's reader and world must be set before a
    // Loader is built.
    explicit Loader(QsbContext& c) : m_c(c), m_r(*c.reader), m_world(*c.world) {}

    Chunk Header()
    {
        Chunk h;
        h.start = m_r.ReadChunkHeader(&h.tag, &h.size);
        return h;
    }
    // Seeks from the chunk's start and not from the current position, so a record that was read
    // only in part, or not at all, still leaves the stream at the next chunk.
    void End(const Chunk& h) { m_r.SkipChunk(h.start, h.size); }
    bool Ok() const { return m_r.GetStatus() == StreamOk; }

    void ReadMaterials();
    void ReadCluster();

private:
    // One nesting level for the span of a read.
    class Nested {
    public:
        // Counts before the limit is tested, so the outermost object is level 1, level 128 is
        // still read and level 129 is refused. The destructor gives the level back on whichever
        // return is taken.
        explicit Nested(int& depth) : m_depth(++depth) {}
        ~Nested() { --m_depth; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        int& m_depth;
    };

    // With existing set, the chunk fills that object and the type in the file is not used;
    // otherwise the type picks the class to create. For a clone, enclosing is the source it
    // copies, for other objects the parent.
    Read ReadObject(const Chunk& chunk, L3DObject* enclosing, L3DObject* existing);
    Read ReadAnimated(const Chunk& chunk, L3DObject* enclosing);
    // "OCTR": the corners, then the node's "OB3D". Without a node a root is made, which
    // becomes the world's octree.
    Read ReadOctree(const Chunk& chunk, L3DOctreeNode* node);
    // "OCLO": each clone's "OB3D" read with the object as its source, then the source name.
    void ReadClones(const Chunk& chunk, L3DObject* source);
    void ReadMesh(L3DObject* object);
    void ReadSequences(LAnimationList& list, bool selectFirst);
    void ReadTracks(L3DObject* object, const Chunk& okey);
    void ReadShadow(const Chunk& chunk, L3DObject* object);
    bool Wanted(const char* name, const char* parent);

    QsbContext& m_c;
    QsbChunkReader& m_r;
    L3DWorld& m_world;
    // Shared by ReadObject and ReadAnimated, so mixed nesting of the two counts against one limit.
    int m_depth = 0;
};

void Loader::ReadMaterials()
{
    uint16_t count = 0;
    m_r.ReadU16(&count);
    // Entry 0 is the default material and has no record in the file, though the count includes it:
    // a count of 3 means two records, for indexes 1 and 2.
    m_c.materials.assign(1, m_world.GetDefaultMaterial());
    LBaseMaterial* list = m_world.materials.get();
    for (uint32_t i = 1; i < count && Ok() && list; ++i) {
        char name[260] = {}, file[260] = {}, texName[260] = {};
        uint16_t users = 0, reflection = 0xFFFF;
        uint32_t flags = 0, colour = 0, key = 0;
        uint8_t palette = 0, slots = 1, keyed = 0, environment = 0, owns = 0, bits = 0, onePlane = 0, opacity = 255;
        // These starting values stand for fields that older files lack, such as the intensity of
        // 0.5.
        float intensity = 0.5f, offset[2] = {0, 0}, tiling[2] = {1, 1};
        m_r.ReadString(name, sizeof name);
        m_r.ReadU16(&users);
        m_r.ReadU32(&flags);
        m_r.ReadU16(&reflection);
        m_r.ReadU32(&colour);
        m_r.ReadU8(&palette);
        // A field tied to a version may only be read when the file has it. Reading it from an
        // older file would shift the fields after it.
        if (m_c.version >= kVersionSecondPair)
            m_r.ReadFloat(&intensity);
        m_r.ReadU8(&slots);
        m_r.ReadString(file, sizeof file);
        m_r.ReadString(texName, sizeof texName);
        m_r.ReadU8(&keyed);
        m_r.ReadU8(&environment);
        m_r.ReadU8(&owns);
        if (m_c.version >= kVersionColourKey)
            m_r.ReadU32(&key);
        m_r.ReadU8(&bits);
        m_r.ReadU8(&onePlane);
        m_r.ReadFloat(&offset[0]);
        m_r.ReadFloat(&offset[1]);
        m_r.ReadFloat(&tiling[0]);
        m_r.ReadFloat(&tiling[1]);
        m_r.ReadU8(&opacity);
        char file2[260] = {}, name2[260] = {};
        uint8_t keyed2 = 0, environment2 = 0, owns2 = 0;
        uint32_t key2 = 0;
        if (slots == 2) {
            m_r.ReadString(file2, sizeof file2);
            m_r.ReadString(name2, sizeof name2);
            m_r.ReadU8(&keyed2);
            m_r.ReadU8(&environment2);
            m_r.ReadU8(&owns2);
            if (m_c.version >= kVersionColourKey)
                m_r.ReadU32(&key2);
        }
        // A record that breaks off is dropped here, before it can load a texture or create a
        // material.
        if (!Ok())
            break;
        LTexture* first = FindOrLoadSceneTexture(m_world, file, texName);
        // The record holds one offset and one tiling, which go to both textures. They are kept on
        // the texture and not on the material, so when two records yield the same texture the
        // later values stand.
        if (first) {
            first->ownsPixels = owns;
            first->SetOffset(offset[0], offset[1]);
            first->SetTiling(tiling[0], tiling[1]);
        }
        LTexture* second = slots == 2 ? FindOrLoadSceneTexture(m_world, file2, name2) : nullptr;
        if (second) {
            second->ownsPixels = owns2;
            second->SetOffset(offset[0], offset[1]);
            second->SetTiling(tiling[0], tiling[1]);
        }
        // A type outside the five tables stays unset.
        const int32_t type = reflection <= 4 ? int32_t(reflection) : -1;
        // Looks for a material of this name to reuse. A name starting with the 11-character prefix
        // takes the first one found. Otherwise a textured record needs the same first texture, and
        // an untextured one needs an untextured material with equal colour, flag bits 0xE,
        // reflection type and opacity. The second texture is not compared.
        LMaterial* taken = nullptr;
        for (LMaterial* c = list->FindMaterialByName(name); c && !taken; c = list->FindMaterialByNameFrom(c, name)) {
            if (std::strncmp(name, "$Qsp3D Mat$", 11) == 0)
                taken = c;
            else if (first ? c->textures[0] == first
                           : !c->textures[0] && c->colour == colour &&
                                 (c->flags & 0xE) == (flags & 0xE) && c->reflectionType == type &&
                                 c->opacity == opacity)
                taken = c;
        }
        // Only a new material gets the record's settings; a reused one keeps its own. The name is
        // made unique because a material with this name may exist and have failed the comparison
        // above.
        if (!taken) {
            char unique[256];
            list->MakeUniqueName(unique, name, sizeof unique);
            taken = list->CreateMaterial(unique, first, colour, type, nullptr);
            if (taken) {
                taken->SetTextureIntensity(0, intensity);
                if (first && keyed == 1)
                    taken->EnableTransparentColor(0, key);
                if (first && environment)
                    taken->SetEnvironmentMapping(0, environment);
                if (slots == 2 && second) {
                    taken->SetTexture(1, second);
                    if (keyed2 == 1)
                        taken->EnableTransparentColor(1, key2);
                    if (environment2 == 1)
                        taken->SetEnvironmentMapping(1, 1);
                }
                // Only noted here: Walk sets the flag on these materials after it has refreshed
                // the world's materials.
                if (onePlane == 1)
                    m_c.onePlane.push_back(taken);
                taken->SetSemiTransparency(opacity);
                ApplyMaterialFlags(taken, flags);
            }
        }
        // Pushed even when creation failed and the pointer is null, since a skipped entry would
        // shift the later indexes. ReadMesh puts the default material in place of a null.
        m_c.materials.push_back(taken);
        if (m_c.result)
            m_c.result->materials.Add(*list, taken);
    }
    // One waiting list for each table entry. ReadMesh uses the same index for both vectors, so
    // their sizes must stay equal.
    m_c.waiting.assign(m_c.materials.size(), {});
}

// Decides whether a single-object load takes an object. The list starts with the requested name
// and grows by each descendant taken: asking for "Car" admits "Wheel" with parent "Car", and then
// "Nut" with parent "Wheel". This works only because parents are read before their children.
bool Loader::Wanted(const char* name, const char* parent)
{
    std::vector<std::string>& w = m_c.wanted;
    // An empty list means a whole world is being loaded, which takes every object.
    if (w.empty())
        return true;
    // A request with an empty name settles on the first object that comes by.
    if (w[0].empty())
        w[0] = name;
    if (strcasecmp(name, w[0].c_str()) == 0)
        return true;
    for (const std::string& n : w)
        if (n == parent) {
            // Appending may move the strings the loop is walking over, so the return has to follow
            // at once.
            w.emplace_back(name);
            return true;
        }
    return false;
}

void Loader::ReadSequences(LAnimationList& list, bool selectFirst)
{
    uint16_t first = 0, last = 0, current = 0, count = 0;
    m_r.ReadU16(&first);
    m_r.ReadU16(&last);
    m_r.ReadU16(&current);
    m_r.ReadU16(&count);
    // Set for an object's own "OANM" chunk. ReadAnimated passes false because it has already
    // created and selected "Main" itself.
    if (selectFirst) {
        list.SelectSequence("Main");
        list.SetFrame(first);
    }
    for (uint32_t i = 0; i < count && Ok(); ++i) {
        LAnimationSequence s{};
        m_r.ReadAnimDef(s);
        if (!Ok())
            break;
        // A record for "Main" keeps the frame range the list already has; only its other values
        // come from the file.
        if (strcasecmp(s.name, "Main") == 0)
            if (const LAnimationSequence* main = list.FindSequence("Main")) {
                s.first = main->first;
                s.last = main->last;
            }
        list.SetSequence(s.name, s.flags, s.first, s.last, s.current, s.valueA, s.valueB, s.valueC);
    }
    // Starts from the present flags, so a failed read writes them back unchanged.
    uint32_t word = list.listFlags;
    m_r.ReadU32(&word);
    list.listFlags = word;
}

// Reads the mesh frame by frame: first the vertices, giving a table from file index to point, then
// the polygons that refer to it. Materials are set at the end of each frame from the waiting
// lists.
void Loader::ReadMesh(L3DObject* object)
{
    uint16_t frames = 0;
    m_r.ReadU16(&frames);
    std::vector<L3DPoint*> points;
    for (int32_t f = 0; f < frames && Ok(); ++f) {
        // Frames are added only as far as needed, since an object handed in by the caller may
        // already have some.
        while (object->GetFrameCount() <= f)
            object->AddMeshFrame();
        object->SetFrame(f);
        LBasePoint* pool = object->GetPoints();
        if (!pool)
            break;
        uint16_t vertices = 0;
        m_r.ReadU16(&vertices);
        // Vertex indexes count from 0 again in each frame, so the table is rebuilt. An entry stays
        // null until its vertex has been read and has a point.
        points.assign(vertices, nullptr);
        // Merging is off while the vertices go in. A failed read leaves only the inner loop, so
        // EnableMerge below still runs.
        pool->DisableMerge();
        for (uint32_t i = 0; i < vertices && Ok(); ++i) {
            float v[10] = {};
            m_r.ReadVertex(v, m_c.version >= kVersionSecondPair);
            if (!Ok())
                break;
            // The call takes the position and both texture pairs, v[0] to v[6]. The normal in v[7]
            // to v[9] is copied in afterwards.
            if (L3DPoint* p = pool->FindOrAddPoint(v[0], v[1], v[2], v[3], v[4], v[5], v[6], -1)) {
                std::memcpy(p->normal, &v[7], sizeof p->normal);
                points[i] = p;
            }
        }
        pool->EnableMerge();
        uint16_t polygons = 0;
        m_r.ReadU16(&polygons);
        for (uint32_t i = 0; i < polygons && Ok(); ++i) {
            uint8_t n = 0;
            m_r.ReadU8(&n);
            // The corner count decides how long the record is. With a count other than 3 or 4 the
            // start of the next record can't be told, so the list ends here.
            if (n != 3 && n != 4)
                break;
            uint16_t idx[4] = {}, material = 0;
            if (n == 3)
                m_r.ReadTriangle(&idx[0], &idx[1], &idx[2], &material);
            else
                m_r.ReadQuad(&idx[0], &idx[1], &idx[2], &idx[3], &material);
            if (!Ok())
                break;
            // Vertices without a point are left out, and a polygon left with fewer than three
            // is dropped before it takes any point (a point's first use would go with it).
            L3DPoint* corners[4];
            // Valid corners move up over missing ones: a quad with indexes 0, 1, 9, 2 in a table
            // of five points becomes the triangle 0, 1, 2.
            int used = 0;
            for (int k = 0; k < n; ++k)
                if (idx[k] < points.size() && points[idx[k]])
                    corners[used++] = points[idx[k]];
            if (used < 3)
                continue;
            LPolygon* polygon = NewPolygon(&m_world, object, 4);
            for (int k = 0; k < used; ++k)
                polygon->AddVertex(corners[k]);
            if (!AddOrDiscardPolygon(&m_world, object, polygon))
                continue;
            // The polygon waits under its material index until the frame's texture coordinates
            // have been copied. With three materials, index 2 waits and index 3 gets the default
            // at once.
            if (material < m_c.waiting.size())
                m_c.waiting[material].push_back(polygon);
            else
                polygon->SetMaterial(m_world.GetDefaultMaterial());
        }
        CopyPointUVsToPolygons(object);
        for (size_t k = 0; k < m_c.waiting.size(); ++k) {
            LMaterial* m = m_c.materials[k] ? m_c.materials[k] : m_world.GetDefaultMaterial();
            for (LPolygon* p : m_c.waiting[k])
                p->SetMaterial(m);
            // Must be emptied here, because the lists live in the context and the next frame or
            // object fills them again.
            m_c.waiting[k].clear();
        }
    }
    // The loop leaves the last frame selected, so the object is put back on its first.
    if (object->GetFrameCount() > 0)
        object->SetFrame(0);
}

void Loader::ReadTracks(L3DObject* object, const Chunk& okey)
{
    // Objects without a track set have nowhere to put keys: their tracks are skipped.
    if (!object->tracks)
        return;
    // Summed in 64 bits, because a start and size from the file could wrap around in 32.
    const uint64_t end = uint64_t(okey.start) + okey.size + 8;
    while (Ok() && m_r.Stream().Tell() < end) {
        const Chunk h = Header();
        // Stays -1 for "KMOR" and "KHID", which are stepped over. Another tag, or the 0 of a
        // failed header, ends the reading.
        int kind = -1;
        if (h.tag == ChunkTag("KTRA"))
            kind = kTrackTranslate;
        else if (h.tag == ChunkTag("KSCA"))
            kind = kTrackScale;
        else if (h.tag == ChunkTag("KROT"))
            kind = kTrackRotate;
        else if (h.tag == ChunkTag("KMAT"))
            kind = kTrackMatrix;
        else if (h.tag == ChunkTag("KPMO"))
            kind = kTrackPointMove;
        else if (h.tag != ChunkTag("KMOR") && h.tag != ChunkTag("KHID"))
            return;
        if (kind >= 0) {
            uint32_t flags = 0;
            uint16_t keys = 0;
            m_r.ReadTrackHeader(&flags, &keys);
            if (keys && Ok()) {
                LTrack* track = AllocTrack();
                if (!track)
                    return;
                track->flags = flags;
                LTrack*& slot = object->tracks->tracks[kind];
                // A second chunk of the same kind replaces the earlier track. Its keys are removed
                // first, since freeing the track alone would leave them behind.
                if (slot) {
                    while (slot->first)
                        RemoveTrackKey(slot, slot->first);
                    FreeMem(&slot);
                }
                // The object holds the track before any key is read, so a read that fails halfway
                // keeps the keys that came in whole.
                slot = track;
                LQuaternion running;
                QuatIdentity(&running);
                for (uint32_t k = 0; k < keys && Ok(); ++k) {
                    LTrackKey* key = AllocTrackKey();
                    if (!key)
                        break;
                    m_r.ReadKeyHeader(*key, m_c.version >= kVersionPointMoveCount);
                    float* v = key->value.m;
                    if (kind == kTrackTranslate || kind == kTrackScale) {
                        m_r.ReadVector(&v[0], &v[1], &v[2]);
                        v[3] = 0.0f;
                    } else if (kind == kTrackRotate) {
                        m_r.ReadQuaternion(v);
                        LQuaternion q;
                        QuatFromAxisAngle(v[0], v[1], v[2], v[3], &q);
                        // The file gives each rotation as a step from the key before, while
                        // key->rotation holds the total so far. Two quarter turns about one axis
                        // are stored as a quarter turn and then a half turn. The key's value keeps
                        // the step itself.
                        QuatMultiply(&q, &running, &running);
                        QuatCopy(&running, &key->rotation);
                    } else if (kind == kTrackMatrix) {
                        m_r.ReadMaterialValue(v);
                    } else {
                        const uint32_t moves = uint32_t(key->pointMoveCount);
                        m_r.ReadPointMoves(*key, moves);
                    }
                    // ReadPointMoves drops records that find no room, so the count from the file
                    // is replaced by the number the key really holds.
                    key->pointMoveCount = key->pointMoveArrayCount;
                    // The key is not in the track yet, so nothing else would free it or its point
                    // moves.
                    if (!Ok()) {
                        ReleaseKeyPointMoves(key);
                        FreeMem(&key);
                        break;
                    }
                    const float t = key->time;
                    // Converting a float outside the range of int32_t is undefined, so such a
                    // time, or a NaN, becomes 0. Others lose their fraction: 12.7 becomes 12.
                    AppendTrackKey(track, key, t > -2e9f && t < 2e9f ? int32_t(t) : 0);
                }
                // Runs after the loop because tangents depend on neighbouring keys and matrices
                // build on earlier ones. It also runs on a track cut short.
                if (kind == kTrackRotate)
                    ComputeRotationTangents(track);
                else if (kind == kTrackMatrix)
                    AccumulateMatrixKeys(track);
                else
                    ComputeVectorTangents(track);
            }
        }
        End(h);
    }
}

void Loader::ReadShadow(const Chunk& chunk, L3DObject* object)
{
    uint32_t kind = 0;
    uint16_t width = 0, depth = 0;
    char file[256] = {}, name[256] = {};
    // Newer files store the kind, and only kind 2 brings a size and a file name. Older files have
    // these in any case, and the file name "Nothing" means no shadow.
    if (m_c.version >= kVersionShadowKind) {
        m_r.ReadU32(&kind);
        if (kind == 2) {
            m_r.ReadU16(&width);
            m_r.ReadU16(&depth);
            m_r.ReadString(file, sizeof file);
        }
    } else {
        m_r.ReadU16(&width);
        m_r.ReadU16(&depth);
        m_r.ReadString(file, sizeof file);
        kind = std::strcmp(file, "Nothing") == 0 ? 0 : 2;
    }
    // Kind 1 clears the textured shadow and turns on the projected one; other kinds but 2 only
    // clear it.
    if (kind != 2) {
        object->SetShadow(0, 0, nullptr);
        if (kind == 1)
            object->SetProjectedShadow(1);
        return;
    }
    uint8_t on = 0;
    m_r.ReadString(name, sizeof name);
    m_r.ReadU8(&on);
    // A record that breaks off leaves the object's shadow as it was.
    if (!Ok())
        return;
    LTexture* texture = m_world.textures ? m_world.textures->LoadTexture(name, file) : nullptr;
    object->SetShadow(width, depth, texture);
    if (on)
        object->EnableShadow(1);
    // The texture's colour key and opacity follow in "TSHA" records, whose size field the
    // saver leaves at 0: the last one counts. Without one the texture keeps its own.
    const uint64_t end = uint64_t(chunk.start) + chunk.size + 8;
    bool seen = false;
    uint32_t key = 0;
    uint16_t keyOn = 0;
    uint8_t opacity = 0;
    // A whole 8-byte header must still fit in the chunk. The records are read back to back without
    // End, which would go by their size of 0 and seek back to just after the header.
    while (Ok() && uint64_t(m_r.Stream().Tell()) + 8 <= end) {
        const Chunk t = Header();
        if (!Ok() || t.tag != ChunkTag("TSHA"))
            break;
        // Read into separate variables first, so a broken record can't spoil the values of the
        // last complete one.
        uint32_t k = 0;
        uint16_t o = 0;
        uint8_t a = 0;
        m_r.ReadU32(&k);
        m_r.ReadU16(&o);
        m_r.ReadU8(&a);
        if (!Ok())
            break;
        seen = true, key = k, keyOn = o, opacity = a;
    }
    if (seen && texture) {
        texture->SetTransparentColor(keyOn ? 1 : 0, key);
        texture->SetOpacity(opacity);
    }
}

// Reads in the order of the file: the fixed fields, the mesh, the object's own sections, then its
// children. Both Rejected returns come before anything is created or placed, and ReadAnimated and
// ReadOctree rely on that to destroy their object safely.
Read Loader::ReadObject(const Chunk& chunk, L3DObject* enclosing, L3DObject* existing)
{
    uint32_t type = 0, flags = 0;
    char name[256] = {}, parentName[256] = {};
    uint16_t children = 0;
    const Nested level(m_depth);
    if (m_depth > kMaxDepth)
        return Read::Rejected;
    m_r.ReadU32(&type);
    m_r.ReadU32(&flags);
    m_r.ReadString(name, sizeof name);
    m_r.ReadString(parentName, sizeof parentName);
    m_r.ReadU16(&children);
    if (!Ok() || !Wanted(name, parentName))
        return Read::Rejected;
    float scale[3] = {1, 1, 1};
    m_r.ReadVector(&scale[0], &scale[1], &scale[2]);
    L3DObject* object = existing;
    if (object)
        object->SetName(name);
    else if (type == kTypePlain || type == kTypePlaceholder)
        object = new L3DObject(name, &m_world);
    else if (type == kTypeAnimated)
        object = new L3DObject_Animation(name, &m_world);
    else if (type == kTypeClone)
        object = new L3DObjectClone(name, &m_world);
    else if (type == kTypeAnimatedClone)
        object = new LAnimationClone(name, &m_world);
    // Unknown types: the whole chunk is passed over.
    if (!object)
        return Read::Taken;
    ReadMesh(object);
    // Asks the object and not the file's type field, which is ignored for an object passed in.
    const bool animated = object->type == kTypeAnimated;
    auto* node = object->type == kTypeOctreeNode ? static_cast<L3DOctreeNode*>(object) : nullptr;
    bool attach = false;
    if (node) {
        // The tree owns its nodes: they are not placed in the world.
    } else if ((flags & kObjStatic) && !animated) {
        // An animated object is placed after its children whatever its flags: placed here too
        // it would stand in the world's list twice.
        m_world.AddObject(object, 1);
        object->SetPositionChanged(1);
        std::memcpy(object->scale, scale, sizeof scale);
        object->SetStatic(0);
        if (m_c.result)
            m_c.result->staticObjects.Add(m_world.objects, object);
    } else {
        object->SetDynamic();
        if (!animated)
            m_world.AddObject(object, 1);
        // ReadClones passes the source as enclosing, so a clone gets it as its source and is not
        // attached to it as a child.
        if (object->type == kTypeClone || object->type == kTypeAnimatedClone)
            static_cast<L3DObjectClone*>(object)->SetSource(enclosing);
        else
            attach = !animated && enclosing;
        object->SetPositionChanged(1);
        std::memcpy(object->scale, scale, sizeof scale);
        if (m_c.result && !animated)
            m_c.result->dynamicObjects.Add(m_world.objects, object);
    }
    const uint64_t end = uint64_t(chunk.start) + chunk.size + 8;
    // One header is read ahead. The first that is no section of the object ends the loop and is
    // then the first child's, so it must not be read again.
    Chunk h = Header();
    for (;;) {
        if (h.tag == ChunkTag("OUSE")) {
            m_r.ReadU32(&object->useFlags);
        } else if (h.tag == ChunkTag("OLOC")) {
            ReadLocationChunk(m_r, object);
        } else if (h.tag == ChunkTag("OSHA")) {
            ReadShadow(h, object);
        } else if (h.tag == ChunkTag("OANM")) {
            ReadSequences(*object, true);
        } else if (h.tag == ChunkTag("OKEY")) {
            ReadTracks(object, h);
        } else if (h.tag == ChunkTag("OCLO")) {
            // Static geometry has no clones: a node's are passed over.
            if (!node)
                ReadClones(h, object);
        } else {
            break;
        }
        End(h);
        h = Header();
    }
    // Comes after the sections, so the location is read before the object has a parent, and before
    // the children, which attach to this object in turn.
    if (attach)
        object->SetParent(enclosing, 0);
    // Subdividing creates the child nodes that the loop below fills, so it has to come first. A
    // node without children only needs its bounds.
    if (node && children)
        node->Subdivide();
    else if (node)
        node->ComputeBounds();
    // The sub-node chunks fill the children in order; any beyond them are passed over.
    int subNode = 0;
    // The start is tested against the end because the count may promise more children than the
    // chunk holds; a header beyond the end belongs to what follows this object.
    for (uint32_t i = 0; i < children && Ok() && h.start < end; ++i) {
        if (node && h.tag == ChunkTag("OCTR")) {
            if (L3DOctreeNode* child = node->Child(subNode++))
                ReadOctree(h, child);
        } else if (node && h.tag != ChunkTag("OANM")) {
            break;
        } else if (h.tag == ChunkTag("OB3D"))
            ReadObject(h, object, nullptr);
        else if (h.tag == ChunkTag("OANI"))
            ReadAnimated(h, object);
        else if (h.tag == ChunkTag("OANM"))
            ReadSequences(*object, true);
        else
            break;
        End(h);
        if (i + 1 < children)
            h = Header();
    }
    if (animated) {
        m_world.AddObject(object, 1);
        // Kept whole under its new parent: an animated object attached without keep would
        // hand its children over and be deleted.
        if (enclosing)
            object->SetParent(enclosing, 1);
        // An object passed in is left out, since ReadAnimated adds it to the result itself and it
        // would be listed twice.
        if (m_c.result && !existing)
            m_c.result->dynamicObjects.Add(m_world.objects, object);
    }
    if (object->type == kTypeAnimatedClone)
        static_cast<LAnimationClone*>(object)->keyframes.SelectSequence("Main");
    // The file's flags can only switch these on; a clear bit leaves the object's setting alone.
    if (flags & kObjGouraud)
        object->flags |= kObjGouraud;
    if (flags & kObjLambert)
        object->flags |= kObjLambert;
    if (flags & kObjBoxShown)
        object->ShowBoundingBox(1, 0);
    if (flags & kObjProjectedShadow)
        object->SetProjectedShadow(1);
    return Read::Taken;
}

void Loader::ReadClones(const Chunk& chunk, L3DObject* source)
{
    const uint64_t end = uint64_t(chunk.start) + chunk.size + 8;
    uint16_t count = 0;
    m_r.ReadU16(&count);
    for (uint32_t i = 0; i < count && Ok(); ++i) {
        const Chunk h = Header();
        if (!Ok() || h.tag != ChunkTag("OB3D") || h.start >= end)
            return;
        ReadObject(h, source, nullptr);
        // The source name stands after the clone's chunk, so the stream has to be at the chunk's
        // end before it is read, even if the clone was refused.
        End(h);
        // The source is the enclosing object: its name is passed over.
        char name[260];
        m_r.ReadString(name, sizeof name);
    }
}

Read Loader::ReadOctree(const Chunk& chunk, L3DOctreeNode* node)
{
    float a[3] = {}, b[3] = {};
    m_r.ReadVector(&a[0], &a[1], &a[2]);
    m_r.ReadVector(&b[0], &b[1], &b[2]);
    if (!Ok())
        return Read::Taken;
    // A sub-node keeps the box its subdivision gave it: the file's corners are not used.
    std::unique_ptr<L3DOctreeNode> root;
    // The new root belongs to this function until SetRoot, so the early returns destroy it. A
    // sub-node belongs to its tree and is only borrowed.
    if (!node) {
        root = std::make_unique<L3DOctreeNode>(a, b, &m_world, nullptr);
        node = root.get();
    }
    const uint64_t end = uint64_t(chunk.start) + chunk.size + 8;
    const Chunk h = Header();
    if (!Ok() || h.start >= end || h.tag != ChunkTag("OB3D"))
        return Read::Taken;
    if (ReadObject(h, nullptr, node) == Read::Rejected)
        return Read::Rejected;
    if (root)
        m_world.cluster->SetRoot(std::move(root));
    return Read::Taken;
}

Read Loader::ReadAnimated(const Chunk& chunk, L3DObject* enclosing)
{
    const Nested level(m_depth);
    if (m_depth > kMaxDepth)
        return Read::Rejected;
    auto* animation = new L3DObject_Animation("Animation", &m_world);
    std::unique_ptr<L3DObject_Animation> owned(animation);
    uint16_t first = 0, last = 0;
    // The first two words are read twice: here to give "Main" its range, then again by
    // ReadSequences after the seek back. "Main" must exist by then, because ReadSequences takes
    // the range for its "Main" record from the list.
    const uint32_t at = m_r.Stream().Tell();
    m_r.ReadU16(&first);
    m_r.ReadU16(&last);
    animation->keyframes.SetSequence("Main", 0, first, last, 0, first, 0, 0);
    animation->keyframes.SelectSequence("Main");
    animation->keyframes.SetFrame(first);
    m_r.Stream().Seek(int32_t(at), 0);
    ReadSequences(animation->keyframes, false);
    const uint64_t end = uint64_t(chunk.start) + chunk.size + 8;
    const Chunk h = Header();
    if (!Ok() || h.start >= end || (h.tag != ChunkTag("OB3D") && h.tag != ChunkTag("OANI")))
        return Read::Taken;  // the object stays out of the world: destroyed
    // An animation directly inside another replaces it: the outer one is destroyed on return and
    // the inner one gets the same enclosing object.
    if (h.tag == ChunkTag("OANI"))
        return ReadAnimated(h, enclosing);
    // On Rejected the object has not reached the world, so its owner here destroys it. On Taken
    // the world's list holds it, and keeping ownership would delete it a second time.
    if (ReadObject(h, enclosing, animation) == Read::Rejected)
        return Read::Rejected;
    owned.release();  // the world has it
    animation->keyframes.SetFrame(first);
    if (m_c.result)
        m_c.result->dynamicObjects.Add(m_world.objects, animation);
    return Read::Taken;
}

void Loader::ReadCluster()
{
    uint16_t statics = 0, dynamics = 0;
    uint32_t flags = 0;
    m_r.ReadU16(&statics);
    m_r.ReadU16(&dynamics);
    m_r.ReadU32(&flags);
    for (int part = 0; part < 2 && Ok(); ++part) {
        const uint32_t count = part == 0 ? statics : dynamics;
        // A part that is not asked for is still walked chunk by chunk, since the dynamic objects
        // start only where the static ones end. With 3 static and 2 dynamic objects and only
        // dynamic wanted, three chunks are skipped and two read.
        const bool read = (m_c.mask & (part == 0 ? kQsbLoadStatic : kQsbLoadDynamic)) != 0;
        for (uint32_t i = 0; i < count && Ok(); ++i) {
            const Chunk h = Header();
            const bool known = h.tag == ChunkTag("OB3D") || h.tag == ChunkTag("OANI") ||
                               (part == 0 && h.tag == ChunkTag("OCTR"));
            // An unexpected tag, or the 0 of a failed header, means the count no longer fits the
            // data, so the cluster ends here.
            if (!known)
                return;
            if (read && h.tag == ChunkTag("OB3D"))
                ReadObject(h, nullptr, nullptr);
            else if (read && h.tag == ChunkTag("OANI"))
                ReadAnimated(h, nullptr);
            else if (read && h.tag == ChunkTag("OCTR") && m_c.wanted.empty())
                ReadOctree(h, nullptr);  // the octree is no object a single-object load takes
            End(h);
        }
    }
}

// The outer chunk and its sections; false before any section was read.
bool Walk(QsbContext& c, InputStream& stream, bool single)
{
    QsbChunkReader reader(stream);
    c.reader = &reader;
    Loader loader(c);
    const Chunk outer = loader.Header();
    if (outer.tag != ChunkTag("HQSB"))
        return false;
    // Starts at the largest value, so a version that can't be read is refused like one that is too
    // new.
    uint32_t version = 0xFFFFFFFF;
    reader.ReadU32(&version);
    if (version > kSceneVersion)
        return false;
    c.version = version;
    // Resets the table for this load. In a file without materials, or with that section masked
    // out, index 0 still works and higher ones get the default.
    c.materials.assign(1, c.world->GetDefaultMaterial());
    c.waiting.assign(1, {});
    // The outer header's 8 bytes and the version's 4. Each section adds its size and 8 more,
    // whether it was read or masked out: sections of 40 and 32 bring 12 to 60 and then 100, which
    // ends the loop if the outer size is 100.
    uint64_t counter = 12;
    while (reader.GetStatus() == StreamOk) {
        const Chunk h = loader.Header();
        if (h.tag == ChunkTag("WORL") && (c.mask & kQsbLoadWorld))
            ReadWorldSettings(reader, *c.world);
        else if (h.tag == ChunkTag("CAME") && (c.mask & kQsbLoadCameras))
            ReadCamera(c);
        else if (h.tag == ChunkTag("BSOU") && (c.mask & kQsbLoadSounds))
            ReadSounds(c);
        else if (h.tag == ChunkTag("BZON") && (c.mask & kQsbLoadZones))
            ReadZones(c);
        else if (h.tag == ChunkTag("AMLI") && (c.mask & kQsbLoadLights))
            ReadAmbientLight(c);
        else if (h.tag == ChunkTag("BLIG") && (c.mask & kQsbLoadLights))
            ReadLights(c);
        else if (h.tag == ChunkTag("BMAT") && (c.mask & kQsbLoadMaterials))
            loader.ReadMaterials();
        else if (h.tag == ChunkTag("TEXT") && (c.mask & kQsbLoadTextures))
            ReadTextures(c);
        else if (h.tag == ChunkTag("BBLO") && (c.mask & kQsbLoadBlobs))
            ReadBlobs(c);
        else if (h.tag == ChunkTag("BCLU") && (c.mask & (kQsbLoadStatic | kQsbLoadDynamic)))
            loader.ReadCluster();
        counter += uint64_t(h.size) + 8;
        if (h.tag == 0 || counter >= outer.size)
            break;
        loader.End(h);
    }
    if (!single)
        c.world->RenumberObjects();
    // The refresh comes first and the shared-plane flags are set after it, on the materials
    // ReadMaterials collected.
    c.world->RefreshMaterials();
    for (LMaterial* m : c.onePlane)
        m->SetSharedPlaneFlag(1);
    c.reader = nullptr;
    return true;
}

}  // namespace

// Returns 1 once the outer tag and version are accepted, even if a later section breaks off; what
// was read up to then stays in the world.
int LoadWorldQSB(QsbContext& context, InputStream* stream, L3DWorld* world, uint32_t mask, SceneLoadResult* result)
{
    // Cleared before the arguments are checked, so a refused call doesn't leave an earlier load's
    // entries in it.
    if (result)
        result->Clear();
    if (!stream || !world)
        return 0;
    context.world = world;
    context.mask = mask;
    context.result = result;
    // The context can be used again after a single-object load, and names left over from that
    // would filter this world.
    context.wanted.clear();
    return Walk(context, *stream, false) ? 1 : 0;
}

int LoadWorldFileQSB(QsbContext& context, const char* path, L3DWorld* world, uint32_t mask, SceneLoadResult* result)
{
    FileInputStream stream;
    // If the file can't be opened, the result keeps its old contents, since clearing it is left to
    // LoadWorldQSB.
    if (stream.Open(path) != StreamOk)
        return 0;
    return LoadWorldQSB(context, &stream, world, mask, result);
}

L3DObject* LoadObjectQSB(QsbContext& context, InputStream* stream, L3DWorld* world, const char* name)
{
    if (!stream || !world || !name)
        return nullptr;
    // Only objects added from here on are searched, so one of the same name that was already in
    // the world is not returned by mistake.
    const int32_t before = world->GetObjectCount();
    context.world = world;
    // Materials are needed too, or the object's polygons would all end up with the default one.
    context.mask = kQsbLoadStatic | kQsbLoadDynamic | kQsbLoadMaterials;
    context.result = nullptr;
    context.wanted.assign(1, name);
    if (!Walk(context, *stream, true))
        return nullptr;
    for (int32_t i = before; i < world->GetObjectCount(); ++i) {
        L3DObject* o = world->GetObjectAt(i);
        char own[260];
        o->GetName(own, sizeof own);
        // With an empty name the first object added is the answer, matching the choice Wanted
        // makes.
        if (!name[0] || strcasecmp(own, name) == 0)
            return o;
    }
    // Nothing matched, but materials and textures read along the way stay in the world.
    return nullptr;
}

L3DObject* LoadObjectFileQSB(QsbContext& context, const char* path, L3DWorld* world, const char* name)
{
    FileInputStream stream;
    if (stream.Open(path) != StreamOk)
        return nullptr;
    return LoadObjectQSB(context, &stream, world, name);
}
