/*
 * Reads a 3DS file as a tree of nested chunks. Each reader is entered with its tag already
 * consumed, takes start and length with Begin, reads its own fields, lets Walk hand it the tags of
 * the chunks inside, and returns the chunk's length, or 0 when the chunk's header cannot be read.
 * Chunks influence each other through members: the current mesh, its vertices and normals, the
 * known materials and their renames. So the order in the file counts: materials come before the
 * faces that name them, and vertices and mapping before the mesh matrix.
 */
#include "scenefiles/L3dsFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/InputStream.h"
#include "core/Memory.h"
#include "core/PathNames.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DLocation.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LMatrix.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LTexture.h"
#include "scenefiles/SceneFileText.h"
#include "scenefiles/SceneLoadResult.h"

namespace {

// Material display flags of the scene model.
constexpr uint32_t kDisplayFlags = 0x2 | 0x4 | 0x8;
constexpr uint32_t kWireframe = 0x2, kFlat = 0x4, kMapped = 0x8;

bool SameName(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// A colour component of 0 to 1 as a byte, truncated; values outside (NaN included) at the
// nearer end.
uint32_t ColourComponent(float v)
{
    // Written as !(f > 0) so that NaN, which fails every comparison, gives 0. A component of 0.5
    // becomes 127.5 and then 127.
    const float f = v * 255.0f;
    return !(f > 0.0f) ? 0 : f > 255.0f ? 255 : uint32_t(f);
}

// A light's radius: its outer range x 100, truncated, within 0 and the largest int32_t.
int32_t Radius(float range)
{
    // A range of 12.5 gives 1250. The limit is the largest float below 2^31; from there on the
    // constant is returned, because converting a float beyond the int32_t range is undefined.
    const float f = range * 100.0f;
    return !(f > 0.0f) ? 0 : f >= 2147483520.0f ? INT32_MAX : int32_t(f);
}

}  // namespace

L3dsFile::L3dsFile(LCLBKObject* callback) : LManageCLBKObject(callback) {}

L3dsFile::~L3dsFile() = default;

bool L3dsFile::Probe(InputStream& stream)
{
    uint16_t tag = 0;
    uint8_t b = 0;
    stream.Seek(0, 0);
    if (stream.ReadU16LE(&tag) != StreamOk || tag != 0x4D4D)
        return false;
    stream.Seek(28, 0);
    // The byte has to be readable, so a stream of fewer than 29 bytes is refused.
    return stream.ReadByte(&b) == StreamOk && b >= 3;
}

int L3dsFile::LoadFile(L3DWorld* world, const char* path, const char* name, SceneLoadResult* result)
{
    char title[260];
    std::unique_ptr<InputStream> stream = OpenSceneFile(path, &name, title);
    return stream ? Load(world, std::move(stream), name, result) : 0;
}

int L3dsFile::Load(L3DWorld* world, std::unique_ptr<InputStream> stream, const char* name, SceneLoadResult* result)
{
    m_result = result;
    if (result)
        result->Clear();
    std::snprintf(m_name, sizeof m_name, "%s", name ? name : "Object");
    m_stream = std::move(stream);
    m_world = world;
    m_keyframers = 0;
    m_status = 0;
    // Objects and materials of an earlier load may be gone from the world by now.
    m_current = nullptr;
    m_animation = nullptr;
    m_objects.clear();
    m_materials.clear();
    m_nodes.assign(kNodeCount, nullptr);
    if (!m_stream || !world)
        return 0;
    m_stream->Seek(0, 0);
    if (U16() == 0x4D4D && m_status == StreamOk) {
        m_stream->Seek(28, 0);
        U8();
        if (m_status == StreamOk) {
            // Just past the main tag, where ReadMainChunk expects to find the length.
            m_stream->Seek(2, 0);
            ReadMainChunk();
            m_world->RenumberObjects();
        }
    }
    // Running out of data counts as an ordinary end; what was loaded up to there stays in the
    // world.
    if (m_status == StreamEndOfData)
        m_status = 0;
    m_stream.reset();
    return m_status == 0 ? 1 : 0;
}

// Each of these four readers overwrites m_status, so it tells about the latest read only. Callers
// test it straight after the values they depend on, before another read can replace it. A failed
// read yields 0.
uint16_t L3dsFile::U16()
{
    uint16_t v = 0;
    m_status = m_stream->ReadU16LE(&v);
    return m_status == StreamOk ? v : 0;
}

uint32_t L3dsFile::U32()
{
    uint32_t v = 0;
    m_status = m_stream->ReadU32LE(&v);
    return m_status == StreamOk ? v : 0;
}

float L3dsFile::F32()
{
    float v = 0;
    m_status = m_stream->ReadFloatLE(&v);
    return m_status == StreamOk ? v : 0.0f;
}

uint8_t L3dsFile::U8()
{
    uint8_t v = 0;
    m_status = m_stream->ReadByte(&v);
    return m_status == StreamOk ? v : 0;
}

// Consumes at most maximum bytes, terminator included, and keeps one fewer. With a maximum of 256
// and a name of 300 characters, 255 are kept and the stream stops inside the name, so callers move
// on by the chunk's length. maximum must be at least 1.
void L3dsFile::ReadName(char* out, uint32_t maximum)
{
    uint32_t n = 0;
    out[0] = 0;
    for (uint32_t i = 0; i < maximum; ++i) {
        const uint8_t c = U8();
        if (m_status != StreamOk || c == 0)
            break;
        if (n < maximum - 1)
            out[n++] = char(c);
    }
    out[n] = 0;
}

// Takes 64 bits so that start + length cannot wrap. With start 100 and length 0xFFFFFFF0 a 32-bit
// sum would be 84, and the walk would go backwards; here the position is held at the largest value
// Seek accepts.
void L3dsFile::SeekTo(uint64_t position)
{
    m_stream->Seek(position > 0x7FFFFFFF ? int32_t(0x7FFFFFFF) : int32_t(position), 0);
}

// The tag's two bytes are already read, hence the step back by 2. The length counts from the tag,
// its own six header bytes included, so start + length is where the next chunk begins.
bool L3dsFile::Begin(uint32_t* start, uint32_t* length)
{
    *start = m_stream->Tell() - 2;
    *length = U32();
    return m_status == StreamOk;
}

// Steps over the chunk with everything nested in it and returns its length, as the readers do, so
// it can stand in for any of them in a Walk.
uint32_t L3dsFile::Skip()
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    SeekTo(uint64_t(start) + length);
    return length;
}

uint32_t L3dsFile::ReadMainChunk()
{
    const uint32_t start = 0;
    const uint32_t length = U32();
    if (m_status != StreamOk)
        return 0;
    return Walk(start, length, [this](uint16_t tag) {
        switch (tag) {
        case 0x3D3D:
            return ReadEditor();
        case 0xB000:
            return ReadKeyframer();
        default:
            return Skip();
        }
    });
}

uint32_t L3dsFile::ReadEditor()
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    return Walk(start, length, [this](uint16_t tag) {
        switch (tag) {
        case 0xAFFF:
            return ReadMaterial();
        case 0x4000:
            return ReadNamedObject();
        default:
            return Skip();
        }
    });
}

uint32_t L3dsFile::ReadNamedObject()
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    char name[256];
    ReadName(name, 256);
    return Walk(start, length, [this, &name](uint16_t tag) {
        switch (tag) {
        case 0x4100:
            return ReadTriMesh(name);
        case 0x4600:
            return ReadLight();
        case 0x4010: {
            const uint32_t n = Skip();
            // Acts on the mesh made last, so it does nothing as long as no mesh has been read.
            if (m_current)
                m_current->Hide(0);
            return n;
        }
        default:
            return Skip();
        }
    });
}

// Starts a mesh with empty tables, fills them from the chunks inside, then completes the points.
// The points themselves are made in ApplyMeshMatrix and not when the vertices are read, because
// their positions depend on the matrix.
uint32_t L3dsFile::ReadTriMesh(const char* name)
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    m_matrixSeen = false;
    m_vertices.clear();
    m_mapped.clear();
    m_normals.Reset(0);
    auto* object = new L3DObject(name, m_world, callback);
    m_current = object;
    LBasePoint* pool = object->GetPoints();
    // Without merging, point i of the pool is vertex i of the file. The faces and the loop below
    // rely on that when they fetch points by vertex number.
    pool->DisableMerge();
    m_objects.push_back(object);
    Walk(start, length, [this](uint16_t tag) {
        switch (tag) {
        case 0x4110:
            return ReadVertices();
        case 0x4140:
            return ReadMapping();
        case 0x4160:
            return ReadMeshMatrix();
        case 0x4120:
            return ReadFaces();
        default:
            return Skip();
        }
    });
    pool->EnableMerge();
    // Vertex normals from the faces; vertices the file did not map get the spherical mapping.
    for (int32_t i = 0; i < int32_t(m_vertices.size()); ++i) {
        L3DPoint* point = pool->GetPoint(i);
        if (!point)
            continue;
        // Must precede the spherical mapping, which is computed from the finished normal.
        m_normals.Apply(i, point);
        if (!m_mapped[size_t(i)]) {
            // Maps a normal component from the range -1 to 1 onto 1 down to about 0.024; a
            // component of 0 gives about 0.512.
            const float u = 1.0f - (point->normal[0] + 1.0f) * 0.4878049f;
            const float v = 1.0f - (point->normal[1] + 1.0f) * 0.4878049f;
            point->storedUV[0] = point->storedUV[2] = u;
            point->storedUV[1] = point->storedUV[3] = v;
        }
    }
    // Done once every point has its final pair, from the file or from the mapping above.
    CopyPointUVsToPolygons(object);
    m_world->AddObject(object, 1);
    m_vertices.clear();
    m_mapped.clear();
    m_normals.Reset(0);
    return length;
}

uint32_t L3dsFile::ReadVertices()
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    // No more vertices than the chunk's bytes hold: a count alone sizes nothing.
    const uint32_t room = length > 8 ? (length - 8) / 12 : 0;
    // Six bytes of header and two of count precede the vertices, twelve bytes each. A chunk of 32
    // bytes holds (32 - 8) / 12 = 2, so a count of 5 is cut to 2. room is narrowed to 16 bits only
    // when it does not exceed count, so nothing is lost.
    const uint16_t count = U16();
    const uint16_t n = count < room ? count : uint16_t(room);
    m_vertices.assign(n, Vertex{0, 0, 0, 0, 0});
    m_mapped.assign(n, 0);
    m_normals.Reset(n);
    for (Vertex& v : m_vertices) {
        // The file's second coordinate goes to z and its third to y; the matrix, its translation
        // and the lights are swapped likewise.
        v.x = F32();
        v.z = F32();
        v.y = F32();
        // The remaining vertices keep their zeros, so the table still has n entries for the faces
        // to index.
        if (m_status != StreamOk)
            break;
    }
    return Walk(start, length, [this](uint16_t) { return Skip(); });
}

uint32_t L3dsFile::ReadMapping()
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    const uint16_t n = U16();
    // A mapping whose count differs from the vertices cannot be matched to them. It is ignored
    // whole, and the vertices get the spherical mapping.
    if (m_status == StreamOk && n == m_vertices.size())
        for (size_t i = 0; i < n; ++i) {
            float u = F32();
            float v = F32();
            if (m_status != StreamOk)
                break;
            // Values within 0.001 of zero become exactly 0. The mark is set per vertex, so after a
            // cut only the vertices without coordinates fall back to the spherical mapping.
            m_vertices[i].u = u > -0.001f && u < 0.001f ? 0.0f : u;
            m_vertices[i].v = v > -0.001f && v < 0.001f ? 0.0f : v;
            m_mapped[i] = 1;
        }
    return Walk(start, length, [this](uint16_t) { return Skip(); });
}

uint32_t L3dsFile::ReadMeshMatrix()
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    // Nine values of a 3 x 3 matrix, row by row, then three of translation.
    float f[12];
    for (float& v : f)
        v = F32();
    LMatrix m;
    MatrixIdentity(&m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r * 4 + c] = f[r * 3 + c];
    // Swapping columns 1 and 2 and then rows 1 and 2 expresses the matrix in the axes used for the
    // vertices: the element at row 0, column 1 moves to column 2, and the one at row 1, column 2
    // moves to row 2, column 1.
    for (int r = 0; r < 3; ++r)
        std::swap(m.m[r * 4 + 1], m.m[r * 4 + 2]);
    for (int c = 0; c < 4; ++c)
        std::swap(m.m[4 + c], m.m[8 + c]);
    LMatrix inverse;
    MatrixInvertRowScale(&m, &inverse);
    // The translation in the same swapped order, so index 10 comes last.
    const float t[3] = {f[9], f[11], f[10]};
    ApplyMeshMatrix(t, inverse);
    m_matrixSeen = true;
    return Walk(start, length, [this](uint16_t) { return Skip(); });
}

// Places the current mesh and makes its points. It needs the vertices, and the mapping if there is
// one, because both are copied into the points here.
void L3dsFile::ApplyMeshMatrix(const float t[3], const LMatrix& m)
{
    if (!m_current)
        return;
    float angles[3];
    MatrixToEuler(&m, angles);
    m_current->Set(angles[0], angles[1], angles[2], -t[0], t[1], t[2]);
    LBasePoint* pool = m_current->GetPoints();
    for (Vertex& v : m_vertices) {
        if (v.u > -0.001f && v.u < 0.001f)
            v.u = 0.0f;
        if (v.v > -0.001f && v.v < 0.001f)
            v.v = 0.0f;
        // The vertices come in world coordinates. Subtracting the translation and multiplying by
        // the inverse matrix makes them relative to the object: with the identity and a
        // translation of 10 along x, a vertex at x = 12 ends at 2.
        const float d[3] = {v.x - t[0], v.y - t[1], v.z - t[2]};
        float local[3];
        for (int r = 0; r < 3; ++r)
            local[r] = m.m[r * 4] * d[0] + m.m[r * 4 + 1] * d[1] + m.m[r * 4 + 2] * d[2];
        v.x = local[0];
        v.y = local[1];
        v.z = local[2];
        // Called in vertex order with merging off, which gives the points the numbers of their
        // vertices.
        pool->FindOrAddPoint(v.x, v.y, v.z, v.u, v.v, v.u, v.v, -1);
    }
}

uint32_t L3dsFile::ReadFaces()
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    const uint16_t faces = U16();
    // A mesh with no matrix before its faces has no points yet. The identity makes them at the
    // positions in the file, so that the faces find something to refer to.
    if (!m_matrixSeen) {
        const float origin[3] = {0, 0, 0};
        ApplyMeshMatrix(origin, kIdentityMatrix);
        m_matrixSeen = true;
    }
    L3DObject* object = m_current;
    LBasePoint* pool = object ? object->GetPoints() : nullptr;
    const int32_t vertices = int32_t(m_vertices.size());
    for (uint32_t f = 0; f < faces && pool && m_status == StreamOk; ++f) {
        int32_t index[3];
        for (int32_t& i : index)
            i = U16();
        // Read only to reach the next face.
        U16();  // face flags
        if (m_status != StreamOk)
            break;  // a face cut short by the end of the data is left out
        LPolygon* polygon = NewPolygon(m_world, object, 4);
        // Merging is on just for AddVertex and then returns to the state found here, which
        // ReadTriMesh has set to off.
        const int merging = pool->IsMergeEnabled();
        for (int k = 0; k < 3; ++k) {
            // An index outside the vertices is replaced by 0 for the first corner and by the
            // preceding corner otherwise: with three vertices, 5, 1, 7 becomes 0, 1, 1. The
            // preceding one has already been corrected, so a bad value is not passed along.
            if (index[k] >= vertices)
                index[k] = k == 0 ? 0 : index[k - 1];
            pool->EnableMerge();
            polygon->AddVertex(pool->GetPoint(index[k]));
            if (!merging)
                pool->DisableMerge();
        }
        if (!AddOrDiscardPolygon(m_world, object, polygon))
            continue;
        // The range test is still needed after the replacement, because in a mesh without vertices
        // even index 0 lies outside.
        for (int32_t i : index)
            if (i < vertices)
                m_normals.Add(i, polygon->FaceNormal());
    }
    Walk(start, length, [this](uint16_t tag) { return tag == 0x4130 ? ReadMaterialGroup() : Skip(); });
    // A failure inside the faces is not passed on, so a face list cut short does not fail the load
    // by itself.
    m_status = 0;
    return length;
}

uint32_t L3dsFile::ReadMaterialGroup()
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    char name[256];
    ReadName(name, 256);
    // ReadMaterial may have created the material under another name because this one was taken;
    // m_renames leads from the name in the file to the name in the world.
    const char* wanted = name;
    for (const auto& r : m_renames)
        if (SameName(r.first.c_str(), name)) {
            wanted = r.second.c_str();
            break;
        }
    LMaterial* material = m_world->materials->FindMaterialByName(wanted);
    if (material && m_current) {
        // Bits 4 and 8 stand for shading values 2 and 3. The flag goes to the whole object even
        // when the group lists only some of its faces.
        for (const KnownMaterial& k : m_materials)
            if (k.material == material && (k.shading & (4 | 8)))
                m_current->flags |= kObjGouraud;
        const uint16_t n = U16();
        for (uint32_t i = 0; i < n && m_status == StreamOk; ++i) {
            const uint16_t face = U16();
            if (m_status != StreamOk)
                break;
            // A face number is used as a polygon number; one that yields no polygon is passed
            // over.
            if (LPolygon* p = m_current->GetPolygon(face))
                p->SetMaterial(material);
        }
    }
    return Walk(start, length, [this](uint16_t) { return Skip(); });
}

uint32_t L3dsFile::ReadColorChunk(uint32_t* colour)
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    return Walk(start, length, [this, colour](uint16_t tag) {
        if (tag != 0x0011)
            return Skip();
        uint32_t s, l;
        if (!Begin(&s, &l))
            return 0u;
        // Separate initialisers are evaluated from left to right, so the bytes are read in this
        // order. The colour is packed with red lowest: 255, 128, 0 gives 0x0080FF.
        const uint8_t r = U8(), g = U8(), b = U8();
        // Unless the bytes could be read, the caller's default stays.
        if (m_status == StreamOk)
            *colour = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
        SeekTo(uint64_t(s) + l);
        return l;
    });
}

// Collects all properties first and decides afterwards, since the chunks inside may come in any
// order. Then it reuses an equal material of the world or creates one under a free name.
uint32_t L3dsFile::ReadMaterial()
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    char name[256] = {};
    uint16_t shading = 0;
    // Opaque and white unless the file says otherwise.
    int32_t percent = 0;
    uint32_t colour = 0xFFFFFF;
    LTexture* texture = nullptr;
    Walk(start, length, [&](uint16_t tag) -> uint32_t {
        switch (tag) {
        case 0xA000: {
            uint32_t s, l;
            if (!Begin(&s, &l))
                return 0;
            ReadName(name, 256);
            if (!name[0])
                std::strcpy(name, "Untitled");
            SeekTo(uint64_t(s) + l);
            return l;
        }
        case 0xA020:
            return ReadColorChunk(&colour);
        case 0xA050: {
            uint32_t s, l;
            if (!Begin(&s, &l))
                return 0;
            return Walk(s, l, [&](uint16_t sub) -> uint32_t {
                if (sub != 0x0030 && sub != 0x0031)
                    return Skip();
                uint32_t ss, sl;
                if (!Begin(&ss, &sl))
                    return 0;
                int32_t p = 0;
                // The percentage comes as a 16-bit integer or as a fraction: 0.25 in the second
                // form means 25.
                if (sub == 0x0030) {
                    p = U16();
                } else {
                    // Within 0 to 100 before the conversion (NaN reads 0).
                    const float f = F32() * 100.0f;
                    p = !(f > 0.0f) ? 0 : f > 100.0f ? 100 : int32_t(f);
                }
                if (m_status == StreamOk)
                    percent = p;
                SeekTo(uint64_t(ss) + sl);
                return sl;
            });
        }
        case 0xA085: {
            // The same bit that a shading value of 0 sets below.
            shading |= 1;
            return Skip();
        }
        case 0xA100: {
            uint32_t s, l;
            if (!Begin(&s, &l))
                return 0;
            const uint16_t v = U16();
            // Each value sets its own bit, value 3 giving 8. The bound keeps the bit within the 16
            // of shading.
            if (m_status == StreamOk && v < 16)
                shading |= uint16_t(1u << v);
            SeekTo(uint64_t(s) + l);
            return l;
        }
        case 0xA200:
            return ReadTextureMap(&texture);
        default:
            return Skip();
        }
    });
    if (percent < 0)
        percent = 0;
    // The integer form can hold up to 65535, which would make the opacity below negative and wrap
    // it in its byte.
    if (percent > 100)
        percent = 100;
    uint32_t display;
    // The highest shading found wins. Mapped is chosen only with a texture, and without any
    // shading bit the texture alone decides between mapped and wireframe.
    if (shading & (4 | 8))
        display = texture ? kMapped : kFlat;
    else if (shading & 2)
        display = kFlat;
    else if (shading & 1)
        display = kWireframe;
    else
        display = texture ? kMapped : kWireframe;
    const int32_t reflection = (shading & 16) ? 2 : 0;
    // Transparency turned into opacity: 25 percent gives 75 * 255 / 100 = 191, 0 gives 255 and 100
    // gives 0.
    const uint8_t opacity = uint8_t((100 - percent) * 255 / 100);

    LBaseMaterial& list = *m_world->materials;
    LMaterial* taken = nullptr;
    // Goes through the materials of this name until one fits. With a texture, an equal texture
    // name is enough and the other properties are not compared; without one, colour, display,
    // reflection and opacity must all agree.
    for (LMaterial* c = list.FindMaterialByName(name); c && !taken; c = list.FindMaterialByNameFrom(c, name)) {
        if (texture) {
            char a[256], b[256];
            if (c->textures[0]) {
                c->textures[0]->GetName(a, sizeof a);
                texture->GetName(b, sizeof b);
                if (SameName(a, b))
                    taken = c;
            }
        } else if (!c->textures[0] && c->colour == colour && (c->flags & kDisplayFlags) == display &&
                   c->reflectionType == reflection && c->opacity == opacity) {
            taken = c;
        }
    }
    // The reused material has a texture of its own, so the one just loaded is dropped. When both
    // are the same object it must stay, as the material uses it.
    if (taken && texture && taken->textures[0] != texture)
        m_world->textures->RemoveTexture(texture);
    if (!taken) {
        char unique[256];
        list.MakeUniqueName(unique, name, sizeof unique);
        // Recorded under the name in the file, so that the face groups read later find the new
        // material.
        if (!SameName(unique, name))
            m_renames.emplace_back(name, unique);
        // A textured material is created with 0xFFFFFFFF in place of the colour in the file.
        taken = list.CreateMaterial(unique, texture, texture ? 0xFFFFFFFF : colour, 0, nullptr);
        if (taken) {
            if (display == kWireframe)
                taken->SetWireFrame(1);
            else if (display == kFlat)
                taken->SetFlat(1);
            else
                taken->SetMapped(1);
            taken->SetReflectionType(reflection);
            taken->SetSemiTransparency(opacity);
        }
    }
    if (taken) {
        // Reused materials are listed too, because ReadMaterialGroup looks up the shading this
        // file gave them.
        m_materials.push_back(KnownMaterial{taken, shading});
        if (m_result)
            m_result->materials.Add(list, taken);
    }
    return length;
}

uint32_t L3dsFile::ReadTextureMap(LTexture** texture)
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    float tiling[2] = {1, 1}, offset[2] = {0, 0};
    LTexture* loaded = nullptr;
    Walk(start, length, [&](uint16_t tag) -> uint32_t {
        if (tag != 0xA300 && tag != 0xA354 && tag != 0xA356 && tag != 0xA358 && tag != 0xA35A)
            return Skip();
        uint32_t s, l;
        if (!Begin(&s, &l))
            return 0;
        if (tag == 0xA300) {
            char file[260];
            ReadName(file, 260);
            if (file[0] && m_world->textures) {
                char title[260];
                // The texture is named by the title taken from the path, while the path itself
                // goes along for loading.
                GetFileTitleFromPath(file, title);
                loaded = m_world->textures->LoadTexture(title, file);
            }
        } else {
            const float v = F32();
            if (m_status == StreamOk) {
                // Tiling along u and v, then offset along u and v; the last of them is stored with
                // its sign reversed.
                if (tag == 0xA354)
                    tiling[0] = v;
                else if (tag == 0xA356)
                    tiling[1] = v;
                else if (tag == 0xA358)
                    offset[0] = v;
                else
                    offset[1] = -v;
            }
        }
        SeekTo(uint64_t(s) + l);
        return l;
    });
    // Applied after the walk, because these values may stand before or after the file name. If
    // nothing was loaded they are discarded and the caller's pointer stays as it was.
    if (loaded) {
        loaded->SetOffset(offset[0], offset[1]);
        loaded->SetTiling(tiling[0], tiling[1]);
        *texture = loaded;
    }
    return length;
}

uint32_t L3dsFile::ReadLight()
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    // Read in the file's order and swapped to x, z, y below, as for the vertices.
    const float x = F32(), y = F32(), z = F32();
    // White when the file gives no colour.
    uint32_t colour = 0xFFFFFF;
    float range = 0.0f;
    Walk(start, length, [&](uint16_t tag) -> uint32_t {
        if (tag != 0x0010 && tag != 0x0011 && tag != 0x465B)
            return Skip();
        uint32_t s, l;
        if (!Begin(&s, &l))
            return 0;
        // The colour comes as three floats of 0 to 1 or as three bytes, and both end in the same
        // packing with red lowest. If both are present, the later one stands.
        if (tag == 0x0010) {
            const float r = F32(), g = F32(), b = F32();
            if (m_status == StreamOk)
                colour = ColourComponent(r) | ColourComponent(g) << 8 | ColourComponent(b) << 16;
        } else if (tag == 0x0011) {
            const uint8_t r = U8(), g = U8(), b = U8();
            if (m_status == StreamOk)
                colour = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
        } else {
            const float v = F32();
            if (m_status == StreamOk)
                range = v;
        }
        SeekTo(uint64_t(s) + l);
        return l;
    });
    // Tested only after the chunk has been read, so the length goes back to the caller either way.
    if (!m_world->lights)
        return length;
    const L3DLocation at(x, z, y);
    // Without a range chunk the range is still 0, and so is the radius.
    L3DLight* light = m_world->lights->CreateLight(L3DLight::kDynamic, &at, Radius(range), 255, colour);
    if (light && m_result)
        m_result->dynamicLights.Add(m_world->lights->all, light);
    return length;
}
