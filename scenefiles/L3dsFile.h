// Reads a 3D Studio mesh file into a world: its materials become world materials (equal ones
// shared), its triangle meshes objects, and its keyframer data animated objects whose
// children follow the file's node tree with their position, rotation and scale tracks.
// File axes (x, y, z) become (x, z, y), nothing scaled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/InputStream.h"
#include "engine3d/LManageCLBKObject.h"
#include "scenefiles/MeshBuilding.h"

class L3DObject;
class L3DObject_Animation;
class L3DWorld;
class LMaterial;
class LTexture;
struct LMatrix;
struct LTrack;
struct LTrackKey;
struct SceneLoadResult;

class L3dsFile : public LManageCLBKObject {
public:
    static constexpr int32_t kNodeCount = 1024;

    explicit L3dsFile(LCLBKObject* callback);
    ~L3dsFile() override;

    // The base name is name, else the file's title; 1 on success.
    int LoadFile(L3DWorld* world, const char* path, const char* name, SceneLoadResult* result);
    // Takes the stream over. A file cut short loads what precedes the cut and succeeds.
    int Load(L3DWorld* world, std::unique_ptr<InputStream> stream, const char* name, SceneLoadResult* result);
    // The tag 0x4D4D at offset 0 and a byte of 3 or more at offset 28.
    static bool Probe(InputStream& stream);

private:
    struct Vertex {
        float x, y, z, u, v;
    };
    // A material this reader made or took, with its 3DS shading bits.
    struct KnownMaterial {
        LMaterial* material;
        uint16_t shading;
    };

    // Each chunk reader starts after the chunk's tag, reads its length, its own data and its
    // sub-chunks, ends at the chunk's end and answers its length (0 when unreadable).
    uint32_t ReadMainChunk();
    uint32_t ReadEditor();
    uint32_t ReadMaterial();
    uint32_t ReadTextureMap(LTexture** texture);
    uint32_t ReadNamedObject();
    uint32_t ReadTriMesh(const char* name);
    uint32_t ReadVertices();
    uint32_t ReadMapping();
    uint32_t ReadMeshMatrix();
    void ApplyMeshMatrix(const float t[3], const LMatrix& m);
    uint32_t ReadFaces();
    uint32_t ReadMaterialGroup();
    uint32_t ReadLight();
    uint32_t ReadColorChunk(uint32_t* colour);
    // Keyframer.
    uint32_t ReadKeyframer();
    uint32_t ReadObjectNode();
    uint32_t ReadNodeHeader();
    uint32_t ReadInstanceName();
    // Kind is a track of the object's track set.
    uint32_t ReadTrack(int kind);
    int32_t ReadTrackHeader(LTrack* track);
    void ReadKeyHeader(int32_t* frame, LTrackKey* key);
    L3DObject* MakeDummy();
    L3DObject* FindReaderObject(const char* name) const;

    // The walk over the sub-chunks of the chunk whose tag stood at start: sub(tag) reads the
    // chunks it knows (the stream after their tag) and answers false for the others, which
    // are skipped. The stream ends at the chunk's end.
    template <class Sub>
    uint32_t Walk(uint32_t start, uint32_t length, Sub&& sub);
    // The length after a tag; false when it cannot be read.
    bool Begin(uint32_t* start, uint32_t* length);
    void SeekTo(uint64_t position);
    uint32_t Skip();
    // A zero-ended name of at most 256 bytes read, 255 kept without its zero.
    void ReadName(char* out, uint32_t maximum);
    uint16_t U16();
    uint32_t U32();
    float F32();
    uint8_t U8();

    L3DWorld* m_world = nullptr;
    std::unique_ptr<InputStream> m_stream;
    SceneLoadResult* m_result = nullptr;
    uint32_t m_status = 0;
    char m_name[256] = {};
    std::vector<L3DObject*> m_nodes = std::vector<L3DObject*>(kNodeCount, nullptr);
    uint16_t m_nodeId = 0;
    L3DObject_Animation* m_animation = nullptr;
    L3DObject* m_current = nullptr;
    std::vector<L3DObject*> m_objects;  // made by this reader, owned by the world
    std::vector<Vertex> m_vertices;
    std::vector<uint8_t> m_mapped;
    NormalSums m_normals;
    int32_t m_keyframers = 0;
    bool m_matrixSeen = false;
    // Wanted material names and the unique names they were made under.
    std::vector<std::pair<std::string, std::string>> m_renames;
    std::vector<KnownMaterial> m_materials;
};

template <class Sub>
inline uint32_t L3dsFile::Walk(uint32_t start, uint32_t length, Sub&& sub)
{
    const uint64_t end = uint64_t(start) + length;
    while (m_stream->Tell() < end) {
        const uint16_t tag = U16();
        if (m_status != StreamOk)
            break;
        // A sub-chunk shorter than its own header would never move the walk on.
        if (sub(tag) < 6)
            break;
    }
    SeekTo(end);
    return length;
}
