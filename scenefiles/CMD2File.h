// Reads an MD2 model into a world: one mesh object with the first frame's geometry and, for a
// model of several frames, an animated object above it whose "Main" sequence spans the frames,
// the frames being keys of the mesh's point-move track (only the vertices that move).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/LManageCLBKObject.h"

class InputStream;
class L3DObject;
class L3DWorld;
struct SceneLoadResult;

class CMD2File : public LManageCLBKObject {
public:
    static constexpr uint32_t kHeaderSize = 68;

    explicit CMD2File(LCLBKObject* callback);
    ~CMD2File() override;

    // The object name is name, else the file's title; 1 on success.
    int LoadFile(L3DWorld* world, const char* path, const char* name, SceneLoadResult* result);
    // Takes the stream over; a null name names the objects "Object" until the first frame
    // names them. A stream cut short loads what precedes the cut and succeeds.
    int Load(L3DWorld* world, std::unique_ptr<InputStream> stream, const char* name, SceneLoadResult* result);
    // The magic "IDP2" and version 8 in a whole 68-byte header; the stream left after it.
    static bool Probe(InputStream& stream);

private:
    struct Header {
        int32_t skinWidth, skinHeight, frameSize, vertexCount, texCoordCount, triangleCount, frameCount;
        uint32_t texCoordOffset, triangleOffset, frameOffset;
    };
    struct Triangle {
        int16_t vertex[3];
        int16_t texCoord[3];
    };
    // Positions and texture coordinates of one frame, five floats per vertex.
    using FrameVertices = std::vector<float>;

    int ReadTriangles();
    int ReadTexCoords(float uScale, float vScale);
    // 0 when an index of a triangle lies outside its table.
    int CheckIndices() const;
    int ReadFrames();
    // Frame 0's points and polygons into the mesh.
    void BuildMesh(const FrameVertices& frame);
    void BuildKeys(const std::vector<FrameVertices>& frames, bool complete);
    // How many records of that size the stream holds from offset on, at most count; a shorter
    // table marks the end of the data.
    int32_t Fitting(int32_t count, uint32_t offset, uint64_t recordSize);

    L3DWorld* m_world = nullptr;
    L3DObject* m_mesh = nullptr;
    std::unique_ptr<InputStream> m_stream;
    SceneLoadResult* m_result = nullptr;
    uint32_t m_status = 0;
    char m_name[256] = {};
    Header m_header = {};
    std::vector<Triangle> m_triangles;
    std::vector<float> m_texCoords;  // u, v per entry
};
