/*
 * Turns the tables of an MD2 stream into engine objects in a fixed order: triangles, texture
 * coordinates, a check of the indices, then the frames. The first two tables stay in members and
 * are indexed without further tests once the check has passed. Frame 0 becomes the mesh, and the
 * frames together become the keys of its track. m_status carries a shortage of data from step to
 * step; the load forgives it at the end, while a failed read stops the load at once.
 */
#include "scenefiles/CMD2File.h"

#include <cstdio>
#include <cstring>

#include "core/InputStream.h"
#include "engine3d/L3DObjectAnimation.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LTrack.h"
#include "scenefiles/MeshBuilding.h"
#include "scenefiles/SceneFileText.h"
#include "scenefiles/SceneLoadResult.h"

namespace {

constexpr uint32_t kFrameHeaderSize = 40;  // scale, translate, name

// Little-endian whatever the host's order. Each byte is widened to unsigned before its shift, so a
// top byte of 128 or more does not overflow a signed int.
int32_t I32At(const uint8_t* b) { return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24); }

float F32At(const uint8_t* b)
{
    const int32_t bits = I32At(b);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The bytes FF FF give -1, which CheckIndices refuses as an index.
int16_t I16At(const uint8_t* b) { return int16_t(uint16_t(b[0] | b[1] << 8)); }

bool Same(float a, float b) { return a == b; }  // false for NaN

}  // namespace

CMD2File::CMD2File(LCLBKObject* callback) : LManageCLBKObject(callback) {}

CMD2File::~CMD2File() = default;

bool CMD2File::Probe(InputStream& stream)
{
    stream.Seek(0, 0);
    uint8_t h[kHeaderSize];
    uint32_t got = 0;
    if (stream.Read(h, kHeaderSize, &got) != StreamOk || got != kHeaderSize)
        return false;
    return std::memcmp(h, "IDP2", 4) == 0 && I32At(h + 4) == 8;
}

int CMD2File::LoadFile(L3DWorld* world, const char* path, const char* name, SceneLoadResult* result)
{
    // Lives until Load returns, because name may point into it after OpenSceneFile; Load copies
    // the name into m_name.
    char title[260];
    std::unique_ptr<InputStream> stream = OpenSceneFile(path, &name, title);
    return stream ? Load(world, std::move(stream), name, result) : 0;
}

// Example: a stream of 1000 bytes, offset 940 and records of 12 leave room for 5, so a count of 8
// returns 5 and sets StreamEndOfData. A count of 0 or less returns 0 without touching the status,
// and an offset at or past the end leaves no room at all.
int32_t CMD2File::Fitting(int32_t count, uint32_t offset, uint64_t recordSize)
{
    if (count <= 0)
        return 0;
    const uint32_t size = m_stream->GetSize();
    const uint64_t room = offset < size ? (uint64_t(size) - offset) / recordSize : 0;
    if (uint64_t(count) <= room)
        return count;
    m_status = StreamEndOfData;
    return int32_t(room);
}

int CMD2File::Load(L3DWorld* world, std::unique_ptr<InputStream> stream, const char* name, SceneLoadResult* result)
{
    m_result = result;
    if (result)
        result->Clear();
    std::snprintf(m_name, sizeof m_name, "%s", name ? name : "Object");
    m_stream = std::move(stream);
    m_world = world;
    m_mesh = nullptr;
    m_status = 0;
    if (!m_stream || !world)
        return 0;
    m_stream->Seek(0, 0);
    uint8_t h[kHeaderSize];
    uint32_t got = 0;
    if (m_stream->Read(h, kHeaderSize, &got) != StreamOk || got != kHeaderSize)
        return 0;
    // Picks the fields by byte offset; the words at 20, 36, 44, 60 and 64 are passed over. Magic
    // and version are not compared here, that is Probe's part.
    m_header = Header{I32At(h + 8),  I32At(h + 12), I32At(h + 16),           I32At(h + 24),
                      I32At(h + 28), I32At(h + 32), I32At(h + 40),           uint32_t(I32At(h + 48)),
                      uint32_t(I32At(h + 52)), uint32_t(I32At(h + 56))};
    // A skin side of 0 would make every texture coordinate infinite.
    if (m_header.skinWidth == 0 || m_header.skinHeight == 0)
        return 0;
    // Texture coordinates are stored in texels. Multiplying by these turns them into fractions of
    // the skin, v with its sign reversed: texel 64 of a skin 256 high becomes -0.25.
    const float uScale = 1.0f / float(m_header.skinWidth);
    const float vScale = -1.0f / float(m_header.skinHeight);
    // The order matters: the check needs both tables, and ReadFrames uses their indices unchecked.
    if (!ReadTriangles() || !ReadTexCoords(uScale, vScale) || !CheckIndices() || !ReadFrames())
        return 0;
    // Only a shortage noted by Fitting can still stand here, since a failed read makes its reader
    // return 0.
    if (m_status == StreamEndOfData)
        m_status = 0;
    m_stream.reset();
    return m_status == 0 ? 1 : 0;
}

int CMD2File::ReadTriangles()
{
    m_triangles.clear();
    // Twelve bytes are three vertex indices followed by three texture coordinate indices. The
    // count is cut to what the stream can hold before it sizes the vector.
    const int32_t n = Fitting(m_header.triangleCount, m_header.triangleOffset, 12);
    m_stream->Seek(int32_t(m_header.triangleOffset), 0);
    m_triangles.resize(size_t(n));
    for (Triangle& t : m_triangles) {
        uint8_t b[12];
        const uint32_t s = m_stream->ReadBlock(b, 12);
        if (s != StreamOk) {
            m_status = s;
            return 0;
        }
        for (int i = 0; i < 3; ++i) {
            t.vertex[i] = I16At(b + 2 * i);
            t.texCoord[i] = I16At(b + 6 + 2 * i);
        }
    }
    return 1;
}

int CMD2File::ReadTexCoords(float uScale, float vScale)
{
    m_texCoords.clear();
    const int32_t n = Fitting(m_header.texCoordCount, m_header.texCoordOffset, 4);
    m_stream->Seek(int32_t(m_header.texCoordOffset), 0);
    m_texCoords.resize(size_t(n) * 2);
    for (int32_t i = 0; i < n; ++i) {
        uint8_t b[4];
        const uint32_t s = m_stream->ReadBlock(b, 4);
        if (s != StreamOk) {
            m_status = s;
            return 0;
        }
        m_texCoords[size_t(i) * 2] = float(I16At(b)) * uScale;
        m_texCoords[size_t(i) * 2 + 1] = float(I16At(b + 2)) * vScale;
    }
    return 1;
}

// Vertices are measured against the header's count, texture coordinates against those really read,
// so a triangle that uses a coordinate lost to a cut fails the load.
int CMD2File::CheckIndices() const
{
    const int32_t vertices = m_header.vertexCount;
    const int32_t coords = int32_t(m_texCoords.size() / 2);
    for (const Triangle& t : m_triangles)
        for (int i = 0; i < 3; ++i)
            if (t.vertex[i] < 0 || t.vertex[i] >= vertices || t.texCoord[i] < 0 || t.texCoord[i] >= coords)
                return 0;
    return 1;
}

int CMD2File::ReadFrames()
{
    const int32_t vertices = m_header.vertexCount > 0 ? m_header.vertexCount : 0;
    // A frame of 100 vertices takes 40 + 400 = 440 bytes. The sum is 64-bit, so a huge vertex
    // count cannot wrap it to a small one.
    const uint64_t frameBytes = kFrameHeaderSize + uint64_t(vertices) * 4;
    // A frame table longer than the stream: as many frames as its bytes could hold.
    const int32_t frames = Fitting(m_header.frameCount, m_header.frameOffset, frameBytes);
    // Without a frame the vertex count is no measure of anything the stream holds.
    const int32_t framed = frames > 0 ? vertices : 0;

    m_mesh = new L3DObject(m_name, m_world, callback);
    L3DObject_Animation* animation = nullptr;
    if (frames > 1) {
        animation = new L3DObject_Animation(m_name, m_world);
        // The sequence runs over key times 0 to frames - 1, the times BuildKeys gives its keys.
        animation->keyframes.SetSequence("Main", 0, 0, frames - 1, 0, 0, 0, 0);
    }

    std::vector<FrameVertices> records;
    std::vector<uint8_t> packed(size_t(framed) * 4);
    bool complete = true;
    m_stream->Seek(int32_t(m_header.frameOffset), 0);
    for (int32_t f = 0; f < frames; ++f) {
        // Start of this frame; the next one is found from here by the header's frame size, not by
        // the number of bytes read, so extra bytes after the vertices are stepped over.
        const uint32_t p = m_stream->Tell();
        uint8_t head[kFrameHeaderSize];
        uint32_t s = m_stream->ReadBlock(head, kFrameHeaderSize);
        if (s == StreamOk && vertices)
            s = m_stream->ReadBlock(packed.data(), uint32_t(packed.size()));
        // A frame that cannot be read whole is dropped, the ones before it are kept, and the load
        // reports failure.
        if (s != StreamOk) {
            m_status = s;
            complete = false;
            break;
        }
        float scale[3], translate[3];
        for (int i = 0; i < 3; ++i) {
            scale[i] = F32At(head + 4 * i);
            translate[i] = F32At(head + 12 + 4 * i);
        }
        if (f == 0) {
            // One byte longer than the stored name, which may fill its 16 bytes without a
            // terminator.
            char frameName[17] = {};
            std::memcpy(frameName, head + 24, 16);
            m_mesh->SetName(frameName);
            if (animation)
                animation->SetName(frameName);
        }
        // The layout is x, y, z, u, v. A vertex that no triangle uses keeps 0 for u and v.
        FrameVertices frame(size_t(vertices) * 5, 0.0f);
        for (int32_t i = 0; i < vertices; ++i) {
            const uint8_t* b = &packed[size_t(i) * 4];
            float* r = &frame[size_t(i) * 5];
            // Unpacks a byte to a coordinate: scale 0.5, byte 200 and translate -40 give 60. The
            // file's second and third axes change places, each with its own scale and offset. The
            // fourth byte is not used.
            r[0] = scale[0] * b[0] + translate[0];
            r[1] = scale[2] * b[2] + translate[2];
            r[2] = scale[1] * b[1] + translate[1];
        }
        // Each file vertex is one point: the corner read last gives its texture coordinates.
        for (const Triangle& t : m_triangles)
            for (int i = 0; i < 3; ++i) {
                float* r = &frame[size_t(t.vertex[i]) * 5];
                r[3] = m_texCoords[size_t(t.texCoord[i]) * 2];
                r[4] = m_texCoords[size_t(t.texCoord[i]) * 2 + 1];
            }
        // Has to come before the frame is moved into records, which leaves it empty.
        if (f == 0)
            BuildMesh(frame);
        records.push_back(std::move(frame));
        m_stream->Seek(int32_t(p + uint32_t(m_header.frameSize)), 0);
    }
    // BuildMesh puts the mesh into the world itself, but it has not run when there is no frame.
    if (records.empty())
        m_world->AddObject(m_mesh, 1);
    BuildKeys(records, complete);
    SetEveryPolygonMaterial(m_mesh, m_world->GetDefaultMaterial());

    // A one-frame model is its mesh alone.
    L3DObject* top = m_mesh;
    if (animation) {
        m_mesh->SetParent(animation, 0);
        animation->keyframes.SetFrame(0);
        m_world->AddObject(animation, 1);
        top = animation;
    }
    // Only the topmost object is reported; a mesh under an animation is reached through it.
    if (m_result)
        m_result->dynamicObjects.Add(m_world->objects, top);
    if (animation)
        animation->keyframes.SetFrame(0);
    return complete ? 1 : 0;
}

void CMD2File::BuildMesh(const FrameVertices& frame)
{
    LBasePoint* pool = m_mesh->GetPoints();
    const int32_t vertices = int32_t(frame.size() / 5);
    std::vector<L3DPoint*> points(size_t(vertices), nullptr);
    // Vertices at equal positions must stay separate points, as each has its own texture
    // coordinates and may move differently in later frames.
    pool->DisableMerge();
    for (int32_t i = 0; i < vertices; ++i) {
        const float* r = &frame[size_t(i) * 5];
        points[size_t(i)] = pool->FindOrAddPoint(r[0], r[1], r[2], 0, 0, 0, 0, -1);
    }
    pool->EnableMerge();
    NormalSums normals;
    normals.Reset(vertices);
    for (const Triangle& t : m_triangles) {
        // Without its three points no polygon is made: a polygon given back would take the
        // first use of its points, and them, with it.
        if (!points[size_t(t.vertex[0])] || !points[size_t(t.vertex[1])] || !points[size_t(t.vertex[2])])
            continue;
        LPolygon* polygon = NewPolygon(m_world, m_mesh, 2);
        for (int i = 0; i < 3; ++i) {
            L3DPoint* point = points[size_t(t.vertex[i])];
            const float u = m_texCoords[size_t(t.texCoord[i]) * 2];
            const float v = m_texCoords[size_t(t.texCoord[i]) * 2 + 1];
            // Triangles are taken in the same order as in ReadFrames, so here too the last corner
            // decides the pair of a shared vertex.
            point->storedUV[0] = point->storedUV[2] = u;
            point->storedUV[1] = point->storedUV[3] = v;
            polygon->AddVertex(point);
        }
        // A polygon that was not taken is left alone from here on and adds nothing to the vertex
        // normals.
        if (!AddOrDiscardPolygon(m_world, m_mesh, polygon))
            continue;
        for (int i = 0; i < 3; ++i)
            normals.Add(t.vertex[i], polygon->FaceNormal());
    }
    // Applied after the loop, when every triangle has added its face to the sums.
    for (int32_t i = 0; i < vertices; ++i)
        if (points[size_t(i)])
            normals.Apply(i, points[size_t(i)]);
    // Waits for the whole triangle loop, since a later triangle may still replace the pair of a
    // shared point.
    CopyPointUVsToPolygons(m_mesh);
    // Added once its polygons stand, so that the bounds are computed once.
    m_world->AddObject(m_mesh, 1);
}

// Lists the vertices that differ from frame 0 in some later frame, then writes one key per frame
// with the values of those vertices. With three moving vertices and ten frames that makes ten keys
// of three moves each. If a frame failed to read, or there is only one, the list is empty and the
// keys carry no moves.
void CMD2File::BuildKeys(const std::vector<FrameVertices>& frames, bool complete)
{
    const int32_t count = int32_t(frames.size());
    if (count == 0)
        return;
    const int32_t vertices = m_header.vertexCount > 0 ? m_header.vertexCount : 0;
    std::vector<int32_t> moving;
    if (complete)
        for (int32_t i = 0; i < vertices; ++i) {
            const float* first = &frames[0][size_t(i) * 5];
            bool moves = false;
            for (int32_t f = 1; f < count && !moves; ++f) {
                const float* r = &frames[size_t(f)][size_t(i) * 5];
                // Compares all five floats, so a change of texture coordinates alone counts as
                // movement. NaN equals nothing and therefore counts as well.
                for (int k = 0; k < 5 && !moves; ++k)
                    moves = !Same(first[k], r[k]) || !Same(r[k], r[k]);
            }
            if (moves)
                moving.push_back(i);
        }
    if (!m_mesh->tracks)
        m_mesh->tracks = AllocTrackSet();
    if (!m_mesh->tracks)
        return;
    LTrack* track = AllocTrack();
    if (!track)
        return;
    // Attached before it is filled, so a key that cannot be allocated leaves the earlier keys in
    // place on the mesh.
    m_mesh->tracks->tracks[kTrackPointMove] = track;
    for (int32_t f = 0; f < count; ++f) {
        LTrackKey* key = AllocTrackKey();
        if (!key)
            return;
        for (int32_t i : moving) {
            LPointMove* move = AddKeyPointMove(key);
            // Without room for another move the key is still appended, holding the moves made so
            // far.
            if (!move)
                break;
            const float* r = &frames[size_t(f)][size_t(i) * 5];
            *move = LPointMove{i, r[0], r[1], r[2], r[3], r[4]};
            ++key->pointMoveCount;
        }
        // The key's time is the frame number, as the "Main" sequence expects.
        AppendTrackKey(track, key, f);
    }
}
