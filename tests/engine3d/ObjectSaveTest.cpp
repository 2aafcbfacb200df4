// The object's chunk "OB3D": names, the child count, the shadow with the texture file rule and
// its export, and the clones.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ChunkBytes.h"
#include "RecordingDriver.h"
#include "core/FilePaths.h"
#include "engine3d/L3DObject.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LTexture.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// Saves the object into memory and returns the bytes, which the helpers below take apart. The
// inner block ends the writer before the stream is read. What Save returns is handed on only if
// the caller asks for it.
std::vector<uint8_t> Saved(const L3DObject& o, uint32_t mask, uint32_t* result = nullptr)
{
    MemoryOutputStream stream;
    {
        QsbChunkWriter writer(stream);
        const uint32_t r = o.Save(writer, mask);
        if (result)
            *result = r;
    }
    return StreamBytes(stream);
}

// Reads a number stored low byte first. It gives 0 when four bytes do not fit, so a chunk cut
// short fails a comparison instead of being read past its end. The top byte is widened first,
// since shifting it as an int could reach the sign bit.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    return at + 4 <= b.size() ? uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24) : 0;
}

// Every place the tag stands.
std::vector<size_t> Find(const std::vector<uint8_t>& b, const char* tag)
{
    std::vector<size_t> at;
    // The scan goes byte by byte and knows nothing of chunks, so it finds tags at any depth, and
    // would also find the same four bytes inside data. Adding 4 on the left avoids an unsigned
    // wrap when b is shorter than a tag.
    for (size_t i = 0; i + 4 <= b.size(); ++i)
        if (std::memcmp(&b[i], tag, 4) == 0)
            at.push_back(i);
    return at;
}

// The body of the first chunk of the tag.
std::vector<uint8_t> Body(const std::vector<uint8_t>& b, const char* tag)
{
    const std::vector<size_t> at = Find(b, tag);
    if (at.empty())
        return {};
    // A chunk is a tag of four bytes, a size of four bytes and then the body; the size does not
    // count those eight. A missing tag or a size beyond the end gives an empty body.
    const size_t start = at[0] + 8, size = U32At(b, at[0] + 4);
    return start + size <= b.size() ? std::vector<uint8_t>(b.begin() + long(start), b.begin() + long(start + size))
                                    : std::vector<uint8_t>{};
}

// Name and parent name of the chunk "OB3D" at the start, and its child count.
struct Header {
    std::string name, parent;
    uint16_t children;
};
Header HeaderOf(const std::vector<uint8_t>& b)
{
    Header h;
    // The name starts after the tag, the size and eight more bytes of the body.
    size_t at = 16;
    // Reads a 16-bit length and that many characters without a terminator, then moves on. The
    // calls must therefore follow the order in the chunk, and b must hold the whole header, as
    // nothing is checked here.
    auto text = [&] {
        const size_t n = size_t(b[at] | b[at + 1] << 8);
        std::string s(b.begin() + long(at + 2), b.begin() + long(at + 2 + n));
        at += 2 + n;
        return s;
    };
    h.name = text();
    h.parent = text();
    h.children = uint16_t(b[at] | b[at + 1] << 8);
    return h;
}

// A minimal clone: the type and the overridden CloneSource are what link it to its source. The
// source is not owned.
struct Clone : L3DObject {
    Clone(L3DWorld* w, L3DObject* s) : L3DObject("copy", w), source(s) { type = kTypeClone; }
    L3DObject* CloneSource() const override { return source; }
    L3DObject* source;
};

// The export callback captures nothing, so it records the destinations here. The list outlives a
// case and has to be cleared for each.
std::vector<std::string> g_exports;

}  // namespace

TEST(ObjectSave, UnsavedObjectWritesNothing)
{
    RecordingWorld w;
    L3DObject o("o", &w.world);
    auto* child = new L3DObject("child", &w.world);
    child->SetParent(&o, 0);
    // Only the parent loses the flag. The child still has it, and yet nothing is written: an
    // unsaved object takes its subtree with it.
    o.flags &= ~kObjSaved;
    // Starts at 1, so that the 0 can only come from Save.
    uint32_t result = 1;
    EXPECT_TRUE(Saved(o, 0, &result).empty());
    EXPECT_EQ(result, 0u);
}

TEST(ObjectSave, NamesAndTheCountOfChildrenThatWrite)
{
    RecordingWorld w;
    L3DObject root("root", &w.world);
    auto* kept = new L3DObject("kept", &w.world);
    auto* dropped = new L3DObject("dropped", &w.world);
    kept->SetParent(&root, 0);
    dropped->SetParent(&root, 0);
    dropped->flags &= ~kObjSaved;
    uint32_t end = 0;
    const std::vector<uint8_t> b = Saved(root, 0, &end);
    // Save returns the position after its chunk, which equals the length because the stream began
    // empty.
    EXPECT_EQ(end, b.size());
    // The size of the root's chunk covers the chunks of its children too, all but its own eight
    // bytes.
    EXPECT_EQ(U32At(b, 4), b.size() - 8);
    const Header h = HeaderOf(b);
    EXPECT_EQ(h.name, "root");
    // An object without a parent writes this fixed name in its place.
    EXPECT_EQ(h.parent, "3DWORLD");
    // The count leaves out the dropped child, so it agrees with the child chunks that follow.
    EXPECT_EQ(h.children, 1);
    const std::vector<size_t> chunks = Find(b, "OB3D");
    ASSERT_EQ(chunks.size(), 2u);
    // Cut at the child's tag, because HeaderOf expects the chunk at the start.
    const Header c = HeaderOf(std::vector<uint8_t>(b.begin() + long(chunks[1]), b.end()));
    EXPECT_EQ(c.name, "kept");
    EXPECT_EQ(c.parent, "root");
    EXPECT_EQ(c.children, 0);
    // Order of the sub-chunks.
    EXPECT_LT(Find(b, "OANM")[0], Find(b, "OLOC")[0]);
    // Index 0 is the root's own sub-chunk each time, since the child's chunk comes after all of
    // them, as the last check shows.
    EXPECT_LT(Find(b, "OLOC")[0], Find(b, "OKEY")[0]);
    EXPECT_LT(Find(b, "OKEY")[0], Find(b, "OSHA")[0]);
    EXPECT_LT(Find(b, "OSHA")[0], Find(b, "OCLO")[0]);
    EXPECT_LT(Find(b, "OCLO")[0], Find(b, "OUSE")[0]);
    EXPECT_LT(Find(b, "OUSE")[0], chunks[1]);
}

TEST(ObjectSave, ShadowWithoutTexture)
{
    for (int projected : {0, 1}) {
        RecordingWorld w;
        L3DObject o("o", &w.world);
        o.SetProjectedShadow(projected);
        o.EnableShadow(1);
        ChunkBytes e;
        // Without a texture the body is nothing but this number, 0 or 1.
        e.U32(uint32_t(projected));
        EXPECT_EQ(Body(Saved(o, 0), "OSHA"), e.bytes) << projected;
    }
}

TEST(ObjectSave, TextureShadowFileRuleAndExport)
{
    char here[260];
    ASSERT_GT(GetCurrentDir(sizeof here, here), 0u);
    struct Case {
        const char* file;
        const char* name;
        uint32_t mask;
        const char* written;
        const char* exportedTo;  // null: no export
    };
    // The directory is cut from the file name before it is written. An export needs the bit 0x200
    // and a file that is not already a bare name. With no file the texture's name steps in, cut to
    // its last part: "..\..\blot" is written and exported as "blot".
    const Case cases[] = {
        {"C:\\maps\\shade.bmp", "blot", 0x200, "shade.bmp", "shade.bmp"},
        {"C:\\maps\\shade.bmp", "blot", 0, "shade.bmp", nullptr},
        {"shade.bmp", "blot", 0x200, "shade.bmp", nullptr},
        {"", "..\\..\\blot", 0x200, "blot", "blot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.name);
        RecordingWorld w;
        w.world.exportCallback = [](void*, const LTexture*, const char*, const char* destination, int, char*, size_t) {
            g_exports.push_back(destination);
            return 0;
        };
        g_exports.clear();
        L3DObject o("o", &w.world);
        LTexture* t = w.world.driver->CreateTexture(&w.world, c.name, nullptr);
        std::strcpy(t->fileName, c.file);
        t->keyColour = 0x123456;
        o.EnableShadow(1);
        o.SetShadowTextureSize(64, 32);
        o.SetShadowTexture(t);
        ChunkBytes e;
        // With a texture the number is 2, followed by the size, the file, the texture's name and a
        // byte. The name is written uncut, even where the file was derived from it. The "TSHA"
        // chunk lies inside the same body and carries the key colour set above.
        e.U32(2).U16(64).U16(32).Text(c.written).Text(c.name).U8(1);
        e.Tag("TSHA").U32(0).U32(0x123456).U16(0).U8(192);
        EXPECT_EQ(Body(Saved(o, c.mask), "OSHA"), e.bytes);
        if (c.exportedTo) {
            // Exactly one export, into the current directory.
            EXPECT_EQ(g_exports, std::vector<std::string>{std::string(here) + "\\" + c.exportedTo});
        } else {
            EXPECT_TRUE(g_exports.empty());
        }
    }
}

TEST(ObjectSave, ClonesAndTheSourceNameAfterTheirChunk)
{
    for (int saved : {1, 0}) {
        SCOPED_TRACE(saved);
        RecordingWorld w;
        auto* source = new L3DObject("source", &w.world);
        w.world.AddObject(source, 0);
        auto* clone = new Clone(&w.world, source);
        w.world.AddObject(clone, 0);
        // Counted by hand, because the constructor of Clone does not do it.
        source->cloneCount = 1;
        if (!saved)
            clone->flags &= ~kObjSaved;
        const std::vector<uint8_t> b = Body(Saved(*source, 0), "OCLO");
        ASSERT_GE(b.size(), 2u);
        // Unlike the count of children, this one includes a clone that is not saved. In that case
        // nothing follows the two bytes.
        EXPECT_EQ(b[0] | b[1] << 8, 1);
        if (!saved) {
            EXPECT_EQ(b.size(), 2u);
        } else {
            ASSERT_EQ(U32At(b, 2), U32At(std::vector<uint8_t>{'O', 'B', '3', 'D'}, 0));
            // Skips the count (2), the clone's tag and size (8) and its body. The size stands at
            // 6, which is 2 + 4.
            const size_t after = 2 + 8 + U32At(b, 6);
            ChunkBytes name;
            name.Text("source");
            EXPECT_EQ(std::vector<uint8_t>(b.begin() + long(after), b.end()), name.bytes);
        }
        // The link made by hand is undone before the world goes at the end of the round.
        source->cloneCount = 0;
        clone->source = nullptr;
    }
}
