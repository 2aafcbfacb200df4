// Test-side writers of scene file bytes: little-endian fields, 3DS chunks with their lengths
// patched when closed, 3DS files of materials and meshes, MD2 models from frames of packed vertices, and streams over them.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/MemoryInputStream.h"

class SceneBytes {
public:
    SceneBytes& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    SceneBytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    SceneBytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    SceneBytes& F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    SceneBytes& Raw(const void* p, size_t n)
    {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return *this;
    }
    // A u16 length and the characters.
    SceneBytes& Text(const char* s)
    {
        const size_t n = std::strlen(s);
        return U16(uint16_t(n)).Raw(s, n);
    }
    // Zero-terminated.
    SceneBytes& Name(const char* s) { return Raw(s, std::strlen(s) + 1); }
    // A 3DS chunk: tag and a length patched by Close.
    SceneBytes& Open(uint16_t tag)
    {
        m_open.push_back(bytes.size());
        return U16(tag).U32(0);
    }
    SceneBytes& Close()
    {
        const size_t start = m_open.back();
        m_open.pop_back();
        const uint32_t n = uint32_t(bytes.size() - start);
        for (int i = 0; i < 4; ++i)
            bytes[start + 2 + size_t(i)] = uint8_t(n >> (8 * i));
        return *this;
    }
    void PutU32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
    }

    std::vector<uint8_t> bytes;

private:
    std::vector<size_t> m_open;
};

// A file: the main chunk, its version, and the editor chunk opened for the caller's chunks.
struct ThreeDs {
    ThreeDs()
    {
        b.Open(0x4D4D).Open(0x0002).U32(3).Close();
        b.Open(0x3D3D).Open(0x3D3E).U32(3).Close();
    }
    // Closes the editor; the keyframer chunks follow.
    ThreeDs& EndEditor()
    {
        b.Close();
        return *this;
    }
    std::vector<uint8_t> Bytes()
    {
        b.Close();
        return b.bytes;
    }
    // Colour 0x00BBGGRR; a shading of s sets bit s of the shading chunk (1 flat, 3 Gouraud).
    ThreeDs& Material(const char* name, int colour, int transparency, int shading = -1)
    {
        b.Open(0xAFFF).Open(0xA000).Name(name).Close();
        if (shading >= 0)
            b.Open(0xA100).U16(uint16_t(shading)).Close();
        if (colour >= 0)
            b.Open(0xA020).Open(0x0011).U8(uint8_t(colour)).U8(uint8_t(colour >> 8)).U8(uint8_t(colour >> 16)).Close().Close();
        if (transparency >= 0)
            b.Open(0xA050).Open(0x0030).U16(uint16_t(transparency)).Close().Close();
        b.Close();
        return *this;
    }
    // Opens a named object and its mesh with the vertices; the caller adds chunks and calls
    // EndMesh.
    ThreeDs& Mesh(const char* name, const std::vector<float>& xyz)
    {
        b.Open(0x4000).Name(name).Open(0x4100).Open(0x4110).U16(uint16_t(xyz.size() / 3));
        for (float f : xyz)
            b.F32(f);
        b.Close();
        return *this;
    }
    ThreeDs& Mapping(const std::vector<float>& uv)
    {
        b.Open(0x4140).U16(uint16_t(uv.size() / 2));
        for (float f : uv)
            b.F32(f);
        b.Close();
        return *this;
    }
    // Faces, then a material group over every face when material is given.
    ThreeDs& Faces(const std::vector<uint16_t>& corners, const char* material = nullptr)
    {
        const uint16_t n = uint16_t(corners.size() / 3);
        b.Open(0x4120).U16(n);
        for (size_t i = 0; i + 2 < corners.size(); i += 3)
            b.U16(corners[i]).U16(corners[i + 1]).U16(corners[i + 2]).U16(0);
        if (material) {
            b.Open(0x4130).Name(material).U16(n);
            for (uint16_t i = 0; i < n; ++i)
                b.U16(i);
            b.Close();
        }
        b.Close();
        return *this;
    }
    ThreeDs& EndMesh()
    {
        b.Close().Close();
        return *this;
    }
    // A named object holding a light at file position (x, y, z) with an outer range; its
    // colour (0x00BBGGRR) as three bytes, as three floats of 0 to 1, or none (-1).
    enum class LightColour { Bytes, Floats };
    ThreeDs& Light(const char* name, float x, float y, float z, float range, int colour,
                   LightColour kind = LightColour::Bytes)
    {
        b.Open(0x4000).Name(name).Open(0x4600).F32(x).F32(y).F32(z);
        const uint8_t rgb[3] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
        if (colour >= 0 && kind == LightColour::Bytes)
            b.Open(0x0011).U8(rgb[0]).U8(rgb[1]).U8(rgb[2]).Close();
        else if (colour >= 0)
            b.Open(0x0010).F32(rgb[0] / 255.0f).F32(rgb[1] / 255.0f).F32(rgb[2] / 255.0f).Close();
        // A spotlight chunk the reader passes over.
        b.Open(0x4610).F32(0).F32(0).F32(0).F32(30).F32(40).Close();
        b.Open(0x465B).F32(range).Close();
        b.Close().Close();
        return *this;
    }
    SceneBytes b;
};

// A stream over bytes the caller keeps alive.
inline std::unique_ptr<MemoryInputStream> StreamOver(const std::vector<uint8_t>& bytes)
{
    auto s = std::make_unique<MemoryInputStream>();
    s->SetData(bytes.data(), uint32_t(bytes.size()));
    return s;
}

// An MD2 model: every frame has the same scale 1 and translate 0, packed bytes per vertex.
struct Md2Model {
    struct Triangle {
        int16_t vertex[3];
        int16_t texCoord[3];
    };
    int32_t skinWidth = 128, skinHeight = 64;
    std::vector<std::pair<int16_t, int16_t>> texCoords;
    std::vector<Triangle> triangles;
    std::vector<std::string> frameNames;
    std::vector<std::vector<uint8_t>> frames;  // x, y, z per vertex
    int32_t version = 8;

    std::vector<uint8_t> Bytes() const
    {
        const int32_t vertices = frames.empty() ? 0 : int32_t(frames[0].size() / 3);
        const uint32_t frameSize = 40 + 4 * uint32_t(vertices);
        const uint32_t tcOffset = 68;
        const uint32_t triOffset = tcOffset + 4 * uint32_t(texCoords.size());
        const uint32_t frameOffset = triOffset + 12 * uint32_t(triangles.size());
        const uint32_t end = frameOffset + frameSize * uint32_t(frames.size());
        SceneBytes b;
        b.Raw("IDP2", 4).U32(uint32_t(version)).U32(uint32_t(skinWidth)).U32(uint32_t(skinHeight)).U32(frameSize);
        b.U32(0).U32(uint32_t(vertices)).U32(uint32_t(texCoords.size())).U32(uint32_t(triangles.size())).U32(0);
        b.U32(uint32_t(frames.size())).U32(68).U32(tcOffset).U32(triOffset).U32(frameOffset).U32(end).U32(end);
        for (const auto& t : texCoords)
            b.U16(uint16_t(t.first)).U16(uint16_t(t.second));
        for (const Triangle& t : triangles)
            for (int16_t v : {t.vertex[0], t.vertex[1], t.vertex[2], t.texCoord[0], t.texCoord[1], t.texCoord[2]})
                b.U16(uint16_t(v));
        for (size_t f = 0; f < frames.size(); ++f) {
            b.F32(1).F32(1).F32(1).F32(0).F32(0).F32(0);
            char name[16] = {};
            std::memcpy(name, frameNames[f].data(), frameNames[f].size() < 16 ? frameNames[f].size() : 16);
            b.Raw(name, 16);
            for (size_t i = 0; i + 2 < frames[f].size(); i += 3)
                b.U8(frames[f][i]).U8(frames[f][i + 1]).U8(frames[f][i + 2]).U8(0);
        }
        return b.bytes;
    }
};
