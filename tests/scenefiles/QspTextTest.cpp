/*
 * Writes short scene texts as string literals, reads them back through QspTextFile and compares
 * the answers, so the parser's odd results are pinned as well as the plain ones. A read takes two
 * steps: FindSection makes a section current, then a getter looks a key up inside it and falls
 * back to the caller's default. kQspFirst searches from the start and kQspNext goes on after the
 * last hit, which matters where a section or key repeats. The later tests send QspTextWriter
 * output through the reader and give both classes a path that cannot be opened.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SceneBytes.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/LMatrix.h"
#include "engine3d/LTrackKey.h"
#include "scenefiles/QspTextFile.h"
#include "scenefiles/QspTextWriter.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// What one lookup answers on a text: the section, the key and the getter.
enum Getter { kString, kWord, kInt, kRed, kMissingSection };

// Turns each answer into text, so that one table can hold string, word and number cases. The
// section must be found first, since the getters search only the current one.
std::string Lookup(QspTextFile& f, const char* section, const char* key, Getter g)
{
    if (!f.FindSection(section, kQspFirst))
        return "<no section>";
    // Must be no smaller than kValueSize, or this buffer and not the reader would cut the
    // 400-character value in the last case.
    char out[300];
    switch (g) {
    case kString:
        f.GetString(key, out, sizeof out, "<default>", kQspFirst);
        return out;
    case kWord:
        f.GetWord(key, out, sizeof out, "<default>", kQspFirst);
        return out;
    case kInt:
        // No case stores -999, so that answer means the key was not found, while a value without
        // digits reads 0.
        return std::to_string(f.GetInt(key, -999, kQspFirst));
    case kRed:
        // Red is the low byte of the colour. 300 is 256 + 44, so RGB(300,0,0) answers 44.
        return std::to_string(f.GetRGB(key, 0xFFFFFFFF, kQspFirst) & 255);
    default:
        return "";
    }
}

}  // namespace

TEST(QspText, EdgeCases)
{
    struct Case {
        const char* name;
        std::string text;
        const char* section;
        const char* key;
        Getter getter;
        std::string expected;
    };
    // Lines count only when CR LF ends them: "KEY = 1" at the end of the text without it is not
    // found and gives -999, and in a text with bare LF even a later header goes unseen.
    const Case cases[] = {
        {"plain", "[SC]\r\nKEY = 12\r\n", "SC", "KEY", kInt, "12"},
        {"header of two letters", "[AB]\r\nKEY = 5\r\n", "AB", "KEY", kInt, "5"},
        {"header of one letter is no section", "[A]\r\nKEY = 5\r\n", "A", "KEY", kInt, "<no section>"},
        {"header after a one-letter one", "[A]\r\n[BC]\r\nK = 6\r\n", "BC", "K", kInt, "6"},
        {"header right after a header", "[S1]\r\n[S2]\r\nK = 7\r\n", "S2", "K", kInt, "7"},
        {"no keys in a header followed by a header", "[S1]\r\n[S2]\r\nK = 7\r\n", "S1", "K", kInt, "-999"},
        {"words after the header", "[SC] K = 3\r\n", "SC", "K", kInt, "3"},
        {"LF-only file has no keys", "[SC]\nKEY = 1\n", "SC", "KEY", kInt, "-999"},
        {"LF-only hides later sections", "[SC]\nKEY = 1\n[T]\nK = 2\n", "T", "K", kInt, "<no section>"},
        {"last line without CR LF", "[SC]\r\nKEY = 1", "SC", "KEY", kInt, "-999"},
        {"last line with CR LF", "[SC]\r\nKEY = 1\r\n", "SC", "KEY", kInt, "1"},
        {"hash matches OBJ_X for PBJ_X", "[SC]\r\nOBJ_X = 4\r\n", "SC", "PBJ_X", kInt, "4"},
        {"KEY=1 swallows the next key", "[SC]\r\nKEY=1\r\nNEXT = 2\r\n", "SC", "NEXT", kInt, "-999"},
        {"blank line between keys", "[SC]\r\nKA = 1\r\n\r\nKB = 2\r\n", "SC", "KB", kInt, "2"},
        {"a line of blanks hides the next key", "[SC]\r\nKA = 1\r\n   \r\nKB = 2\r\n", "SC", "KB", kInt, "-999"},
        {"empty quoted string", "[SC]\r\nNAME = ''\r\n", "SC", "NAME", kString, ""},
        {"quoted string keeps blanks", "[SC]\r\nNAME = 'Wood Floor'\r\n", "SC", "NAME", kString, "Wood Floor"},
        {"quote inside dropped", "[SC]\r\nNAME = it's\r\n", "SC", "NAME", kString, "its"},
        {"value on the next line", "[SC]\r\nNAME = \r\nnext line\r\n", "SC", "NAME", kString, "next line"},
        {"word stops at a blank", "[SC]\r\nNAME = two words\r\n", "SC", "NAME", kWord, "two"},
        {"int of 1.5", "[SC]\r\nN = 1.5\r\n", "SC", "N", kInt, "1"},
        {"int of -42x", "[SC]\r\nN = -42x\r\n", "SC", "N", kInt, "-42"},
        {"int without digits", "[SC]\r\nN = abc\r\n", "SC", "N", kInt, "0"},
        {"RGB keeps the low byte", "[SC]\r\nC = RGB(300,0,0)\r\n", "SC", "C", kRed, "44"},
        {"missing key gives the default", "[SC]\r\nKA = 1\r\n", "SC", "KB", kString, "<default>"},
        {"value longer than the buffer is cut", "[SC]\r\nV = '" + std::string(400, 'x') + "'\r\n", "SC", "V", kString,
         std::string(QspTextFile::kValueSize - 1, 'x')},
    };
    for (const Case& c : cases) {
        // Kept in a variable that outlives f, because the stream points into these bytes and does
        // not copy them.
        std::vector<uint8_t> bytes = Bytes(c.text);
        auto s = StreamOver(bytes);
        QspTextFile f(*s);
        EXPECT_EQ(Lookup(f, c.section, c.key, c.getter), c.expected) << c.name;
    }
}

TEST(QspText, CompositeValues)
{
    // CUT has no closing parenthesis and LONG starts with a number of 100 digits; both are meant
    // to be malformed or oversized.
    const std::string text =
        "[SC]\r\nPOS = POS3D(1.5,-2,3)\r\nRCT = RECT(1,2,3,4)\r\nDEF = P3DDEF(1,2,3,0.5,0.25)\r\n"
        "POLY = POLDEF(0,1,2,Wood Floor)\r\nPOLY = POLDEF(0,1,2,3,Stone)\r\nMAT = MATTR(1,0,0,0,1,0,0,0,1,10,20,30)\r\n"
        "CUT = VEC3D(1,2,3\r\nANI = ANIMDEF(Walking,1,2,3,4,5,6,7)\r\nLONG = POS3D(" + std::string(100, '1') + ",2,3)\r\n";
    std::vector<uint8_t> bytes = Bytes(text);
    auto s = StreamOver(bytes);
    QspTextFile f(*s);
    ASSERT_TRUE(f.FindSection("SC", kQspFirst));
    float x, y, z;
    f.GetPos3D("POS", &x, &y, &z, 0, 0, 0, kQspFirst);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.f);
    EXPECT_EQ(z, 3.f) << "the 3 of POS3D is not read";
    Rect r;
    // The numbers fill top, bottom, left, right in that order, not the usual left, top, right,
    // bottom.
    f.GetRect("RCT", &r, Rect(), kQspFirst);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.bottom, 2);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.right, 4);
    float d[7];
    const float none[7] = {};
    // The text gives five numbers for seven floats: the fourth and fifth land in d[5] and d[6].
    f.GetP3DDef("DEF", d, none, 0, kQspFirst);
    EXPECT_EQ(d[5], 0.5f);
    EXPECT_EQ(d[6], 0.25f);
    int32_t a, b, c, e;
    char material[64];
    const int32_t noIndices[4] = {-1, -1, -1, -1};
    // The answer is the number of corner indices before the material name, 3 here and 4 for the
    // next POLY.
    EXPECT_EQ(f.GetPolDef("POLY", &a, &b, &c, &e, material, sizeof material, noIndices, "", kQspFirst), 3);
    EXPECT_STREQ(material, "Wood Floor");
    // kQspNext goes on from the POLY just read; kQspFirst would return the triangle again.
    EXPECT_EQ(f.GetPolDef("POLY", &a, &b, &c, &e, material, sizeof material, noIndices, "", kQspNext), 4);
    EXPECT_EQ(e, 3);
    EXPECT_STREQ(material, "Stone");
    LMatrix m;
    // The first nine numbers fill the 3x3 part and the last three go to m[3], m[7] and m[11].
    f.GetMatrix("MAT", &m, kIdentityMatrix, kQspFirst);
    EXPECT_EQ(m.m[0], 1.f);
    EXPECT_EQ(m.m[5], 1.f);
    EXPECT_EQ(m.m[10], 1.f);
    EXPECT_EQ(m.m[3], 10.f);
    EXPECT_EQ(m.m[7], 20.f);
    EXPECT_EQ(m.m[11], 30.f);
    EXPECT_EQ(m.m[15], 0.f);
    float v[4];
    // Nines as defaults show that the 0 in v[2] comes from the scan and not from a fallback.
    const float dv[4] = {9, 9, 9, 9};
    f.GetVec3D("CUT", v, dv, kQspFirst);
    EXPECT_EQ(v[2], 0.f) << "a number that runs into the end of the word reads 0";
    char seq[16];
    int32_t iv[7];
    const int32_t di[7] = {};
    f.GetAnimDef("ANI", seq, iv, "", di, kQspFirst);
    EXPECT_STREQ(seq, "Walking");
    EXPECT_EQ(iv[6], 7);
    // y still holds -2 from POS, so reading 2 proves that the scan found the second number.
    f.GetPos3D("LONG", &x, &y, &z, 0, 0, 0, kQspFirst);
    EXPECT_EQ(y, 2.f) << "a number longer than the scan buffer is cut, the scan goes on";
}

TEST(QspText, WriterOutputReadsBack)
{
    MemoryOutputStream out;
    LTrackKey key{};
    key.time = 12;
    key.bias = 0.5f;
    key.pointMoveCount = 3;
    LMatrix m = kIdentityMatrix;
    m.m[3] = 10;
    m.m[11] = -2;
    const LPointMove move{4, 1, 2, 3, 0.5f, -0.5f};
    {
        // The writer is destroyed before out is read, so anything it puts out at its end is in the
        // bytes too.
        QspTextWriter w(out);
        w.WriteSection("SCRIPT_INFORMATION");
        // Odd and above 2^24, so a detour through float would change it.
        w.WriteULong("SCR_Version", 1068708663);
        w.WriteSection("OBJECT");
        w.WriteString("OBJ_Name", "Car body");
        // Three different bytes, so a swapped colour order would show.
        w.WriteRGB("OBJ_Color", 0x00302010);
        w.WriteFloat("OBJ_F", 0.125f);
        w.WriteKeyDef("KEY", key);
        w.WriteMatrix("MAT", m);
        w.WritePMove("PMV", move);
        w.WriteSection("OBJECT");
        w.WriteString("OBJ_Name", "Wheel");
    }
    std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetSize());
    auto s = StreamOver(bytes);
    QspTextFile f(*s);
    ASSERT_TRUE(f.FindSection("SCRIPT_INFORMATION", kQspFirst));
    EXPECT_EQ(f.GetUInt("SCR_Version", 0, kQspFirst), 1068708663u);
    ASSERT_TRUE(f.FindSection("OBJECT", kQspFirst));
    char name[64];
    f.GetString("OBJ_Name", name, sizeof name, "", kQspFirst);
    EXPECT_STREQ(name, "Car body");
    EXPECT_EQ(f.GetRGB("OBJ_Color", 0, kQspFirst), 0x00302010u);
    EXPECT_EQ(f.GetFloat("OBJ_F", 0, kQspFirst), 0.125f);
    LTrackKey back{};
    f.GetKeyDef("KEY", &back, LTrackKey{}, kQspFirst, 1);
    EXPECT_EQ(back.time, 12);
    EXPECT_EQ(back.bias, 0.5f);
    EXPECT_EQ(back.pointMoveCount, 3);
    LMatrix mb;
    f.GetMatrix("MAT", &mb, LMatrix{}, kQspFirst);
    // MATTR carries twelve numbers, so m[12] to m[15] are not compared.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(mb.m[i], m.m[i]) << i;
    LPointMove pm{};
    f.GetPMove("PMV", &pm, LPointMove{}, kQspFirst);
    EXPECT_EQ(pm.vertex, 4);
    EXPECT_EQ(pm.v, -0.5f);
    ASSERT_TRUE(f.FindSection("OBJECT", kQspNext));
    f.GetString("OBJ_Name", name, sizeof name, "", kQspFirst);
    EXPECT_STREQ(name, "Wheel");
    EXPECT_FALSE(f.FindSection("OBJECT", kQspNext));
    // Both OBJECT sections hold OBJ_Name, but the failed search left none current. Text without
    // digits would read 0, so -1 can only be the default.
    EXPECT_EQ(f.GetInt("OBJ_Name", -1, kQspFirst), -1) << "no section current: defaults";
}

TEST(QspText, UnopenableFileHasAnEmptyIndex)
{
    QspTextFile f("/nonexistent/dir/scene.qsp");
    EXPECT_EQ(f.GetStatus(), uint32_t(StreamCannotOpenRead));
    EXPECT_FALSE(f.FindSection("SCRIPT_INFORMATION", kQspFirst));
    QspTextWriter w("/nonexistent/dir/out.qsp");
    EXPECT_EQ(w.GetStatus(), QspTextWriter::kCannotCreate);
    // Nothing is checked afterwards: the write only has to return although no file was created.
    w.WriteInt("A", 1);
}
