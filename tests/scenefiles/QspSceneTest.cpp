/*
 * Checks the loader that turns a text scene into a filled 3D world. A test usually builds its
 * scene in memory with Text, adds the shared head with Cluster, appends [OBJECT] and group
 * sections, then loads the bytes into a fresh SceneWorld and inspects the result. The text is
 * order dependent: a line belongs to the section opened last, and children and clones are separate
 * sections that must follow the object that counts them. Counts are written independently of the
 * sections that follow, so tests can make them disagree on purpose. One test also saves the loaded
 * world in the binary format and reads it back to compare the two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SceneBytes.h"
#include "SceneWorld.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/L3DBlob.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/LBaseCamera.h"
#include "engine3d/LSprite.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DLightAmbiant.h"
#include "engine3d/L3DObjectAnimation.h"
#include "engine3d/L3DObjectClone.h"
#include "engine3d/L3DOctreeNode.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DSound.h"
#include "engine3d/L3DZone.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/LBaseCamera.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LSprite.h"
#include "engine3d/LTexture.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LTrack.h"
#include "scenefiles/QspScene.h"
#include "scenefiles/QspTextWriter.h"
#include "scenefiles/QsbScene.h"
#include "scenefiles/SceneLoadResult.h"

namespace {

// Bits 1 to 15 set, bit 0 clear. Tests drop single bits from it, such as 0x2 for the world
// section, or pass 0 to load without making objects.
constexpr uint32_t kAll = 0xFFFE;

// A scene text written through the text writer.
class Text {
public:
    Text() : m_writer(m_out) {}
    // Gives the raw writer for keys the helpers don't cover. Its lines go into whichever section
    // was opened last, so extra keys for an object must be written before the next Object() or
    // WriteSection().
    QspTextWriter& W() { return m_writer; }
    Text& Version(uint32_t v)
    {
        m_writer.WriteSection("SCRIPT_INFORMATION");
        m_writer.WriteULong("SCR_Version", v);
        return *this;
    }
    Text& Material(const char* name, uint32_t colour)
    {
        // The colour is packed with red in the low byte: 0x204080 is red 128, green 64, blue 32.
        m_writer.WriteSection("MATERIAL");
        m_writer.WriteString("MAT_MatName", name);
        m_writer.WriteRGB("MAT_ColorMat", colour);
        return *this;
    }
    // An [OBJECT] with a square of four points (texture values 0.25, 0.5 on the first) and
    // the polygons given; children and the parent name as given.
    Text& Object(const char* type, const char* name, const char* flags, const char* parent, int children,
                 const std::vector<std::string>& polygons)
    {
        m_writer.WriteSection("OBJECT");
        m_writer.WriteString("OBJ_Objecttype", type);
        m_writer.WriteString("OBJ_ObjName", name);
        // "3DWORLD" stands for a top-level object; otherwise this is the name of the object it
        // hangs from.
        m_writer.WriteValue("OBJ_ObjParent", parent);
        m_writer.WriteValue("OBJ_FlagObject", flags);
        m_writer.WriteInt("OBJ_NbBase", 1);
        m_writer.WriteInt("BPO_NbPoint", 4);
        // The unit square in the plane z = 0, corners in ring order, so 0,1,2,3 is a proper
        // quadrangle. Rows with only three numbers are filled up with zeros, which leaves the
        // texture values of points 1 to 3 at 0.
        const float points[4][7] = {{0, 0, 0, 0.25f, 0.5f, 0.25f, 0.5f}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        for (const auto& p : points)
            m_writer.WriteP3DDef("P3D_Definition", p);
        m_writer.WriteInt("OBJ_NbPolygon", int32_t(polygons.size()));
        for (const std::string& p : polygons)
            m_writer.WriteValue("POL_Definition", p.c_str());
        // Only a promise to the reader: the caller has to append the child sections itself, right
        // after this object's own lines.
        m_writer.WriteInt("OBJ_NbChildren", children);
        return *this;
    }
    std::vector<uint8_t> Bytes() { return std::vector<uint8_t>(m_out.GetData(), m_out.GetData() + m_out.GetSize()); }

private:
    // Must stay declared before m_writer: members are constructed in declaration order, and the
    // writer is built on this stream.
    MemoryOutputStream m_out;
    QspTextWriter m_writer;
};

// Writes the head shared by nearly every scene here: an accepted version, the single material Wood
// and the cluster section with its object counts. It ends inside BASECLUSTER, so the object
// sections have to come next for those counts to be met.
void Cluster(Text& t, int statics, int dynamics)
{
    t.Version(1068708663);
    t.W().WriteSection("BASEMATERIAL");
    t.W().WriteInt("BMA_NbMaterial", 1);
    t.Material("Wood", 0x204080);
    t.W().WriteSection("BASECLUSTER");
    t.W().WriteInt("BCL_NbStaticObj", statics);
    t.W().WriteInt("BCL_NbDynamicObj", dynamics);
    t.W().WriteValue("BCL_FlagClusters", "GOURAUD");
}

// Uses a new context for each call, so two loads in one test share nothing but the world. The
// renamed material case depends on that: the second load meets the first Wood in the world itself.
// A null result is allowed.
int LoadWorld(L3DWorld& world, const std::vector<uint8_t>& bytes, uint32_t mask, SceneLoadResult* result)
{
    QspContext context;
    auto s = StreamOver(bytes);
    return LoadWorldQSP(context, s.get(), &world, mask, result);
}

// Null when the world has no such object, which the tests use to prove that a section made
// nothing.
L3DObject* Named(L3DWorld& w, const char* name) { return w.FindObject(name); }

// Null both when the object has no child list and when the list is empty.
L3DObject* FirstChildOf(const L3DObject* o)
{
    return o->children && o->children->head ? static_cast<L3DObject*>(o->children->head->data) : nullptr;
}

}  // namespace

// Pins the highest accepted version: 1068708663 loads and 1068708664, one more, is refused. A
// version with a decimal point loads, -1 is refused, and a script section without a version line
// still loads.
TEST(QspScene, VersionGates)
{
    const struct {
        const char* text;
        int loads;
    } cases[] = {
        {"[SCRIPT_INFORMATION]\r\nSCR_Version = 1068708663\r\n", 1},
        {"[SCRIPT_INFORMATION]\r\nSCR_Version = 1068708664\r\n", 0},
        {"[SCRIPT_INFORMATION]\r\nSCR_Version = 1.4\r\n", 1},
        {"[SCRIPT_INFORMATION]\r\nSCR_Version = -1\r\n", 0},
        {"[SCRIPT_INFORMATION]\r\n", 1},
        {"", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SceneWorld w;
        SceneLoadResult result;
        // Filled with a wrong count beforehand, so the 0 expected below proves that the load
        // clears the result even when it refuses the version.
        result.materials.count = 7;
        const std::string s = c.text;
        EXPECT_EQ(LoadWorld(w.world, std::vector<uint8_t>(s.begin(), s.end()), kAll, &result), c.loads);
        EXPECT_EQ(result.materials.count, 0u);
    }
    SceneWorld w;
    QspContext context;
    // A null stream is reported as a plain failure, 0 or nullptr, and the result pointer may be
    // null as well.
    EXPECT_EQ(LoadWorldQSP(context, nullptr, &w.world, kAll, nullptr), 0);
    EXPECT_EQ(LoadObjectQSP(context, nullptr, &w.world, "x"), nullptr);
}

TEST(QspScene, ObjectsMaterialsAndMeshes)
{
    Text t;
    Cluster(t, 1, 1);
    // The dynamic object: a quad of Wood, a triangle naming an unknown material, and one whose
    // vertex number lies beyond the points (dropped); a second polygon line is missing.
    t.Object("Default", "Car", "GOURAUD", "3DWORLD", 0,
             {"POLDEF(0,1,2,3,Wood)", "POLDEF(0,1,2,Steel)", "POLDEF(0,1,9,Wood)"});
    // Still part of Car's section, since Hill's is opened only on the next line.
    t.W().WriteValue("LOC_Position", "POS3D(1.0,2.0,3.0)");
    t.Object("Default", "Hill", "OBJ_STATIC", "3DWORLD", 0, {"POLDEF(0,1,2,Wood)"});
    SceneWorld w;
    SceneLoadResult result;
    ASSERT_EQ(LoadWorld(w.world, t.Bytes(), kAll, &result), 1);
    L3DObject* car = Named(w.world, "Car");
    ASSERT_NE(car, nullptr);
    // Three polygon lines, two polygons: the one naming vertex 9 is left out, as the valid numbers
    // are 0 to 3.
    ASSERT_EQ(car->GetPolygonCount(0), 2);
    EXPECT_STREQ(car->GetPolygon(0)->material->name, "Wood");
    // The top byte is masked off; only the three colour bytes come from the scene text.
    EXPECT_EQ(car->GetPolygon(0)->material->colour & 0xFFFFFF, 0x204080u);
    // An unknown material name doesn't drop the polygon or leave its material null; the world's
    // default material takes its place.
    EXPECT_EQ(car->GetPolygon(1)->material, w.world.GetDefaultMaterial());
    EXPECT_TRUE(car->IsGouraud());
    EXPECT_EQ(car->position[1], 2.f);
    // Texture values negated; a point of faces gets a unit normal.
    const L3DPoint* p = car->GetPoints()->GetPoint(0);
    EXPECT_EQ(p->storedUV[0], -0.25f);
    EXPECT_EQ(p->storedUV[1], -0.5f);
    // The square lies in z = 0, so its normal is (0, 0, 1) or (0, 0, -1). The absolute value keeps
    // the test independent of which side counts as the front.
    EXPECT_NEAR(std::abs(p->normal[2]), 1.0f, 1e-5f);
    L3DObject* hill = Named(w.world, "Hill");
    ASSERT_NE(hill, nullptr);
    EXPECT_TRUE(hill->flags & kObjStatic);
    // A point in no polygon gets the normal (0, 0, 0).
    const L3DPoint* lone = hill->GetPoints()->GetPoint(3);
    EXPECT_EQ(lone->normal[0], 0.f);
    EXPECT_EQ(lone->normal[2], 0.f);
    EXPECT_EQ(result.dynamicObjects.count, 1u);
    // The result holds the node in the world's object list, not the object, so it is compared with
    // FindNode.
    EXPECT_EQ(result.dynamicObjects.first, w.world.objects.FindNode(car));
    EXPECT_EQ(result.staticObjects.count, 1u);
    EXPECT_EQ(result.materials.count, 1u);

    // Loaded again with another Wood: a renamed material, which the polygons naming Wood get.
    Text again;
    Cluster(again, 0, 1);
    again.Object("Default", "Van", "OBJ_DYNAMIC", "3DWORLD", 0, {"POLDEF(0,1,2,Wood)"});
    std::vector<uint8_t> bytes = again.Bytes();
    const std::string text(bytes.begin(), bytes.end());
    // Swaps the first RGB(...) for another colour. The material's line is the only one in this
    // text, so the name Wood stays and just the colour differs: everything before "RGB(", the new
    // value, then the rest from behind the closing bracket.
    const std::string changed = text.substr(0, text.find("RGB(")) + "RGB(1,2,3)" +
                                text.substr(text.find(')', text.find("RGB(")) + 1);
    ASSERT_EQ(LoadWorld(w.world, std::vector<uint8_t>(changed.begin(), changed.end()), kAll, nullptr), 1);
    L3DObject* van = Named(w.world, "Van");
    ASSERT_NE(van, nullptr);
    LMaterial* second = van->GetPolygon(0)->material;
    EXPECT_STRNE(second->name, "Wood");
    // rfind with start 0 can only match at the very beginning, so this tests for a prefix: the new
    // name begins with Wood but, by the check above, isn't Wood.
    EXPECT_EQ(std::string(second->name).rfind("Wood", 0), 0u);
    // RGB(1,2,3) becomes 0x030201: red 1 in the low byte, blue 3 in the third.
    EXPECT_EQ(second->colour & 0xFFFFFF, 0x030201u);
}

TEST(QspScene, MaskZeroMakesNoObjects)
{
    Text t;
    Cluster(t, 1, 1);
    t.Object("Default", "Car", "OBJ_DYNAMIC", "3DWORLD", 0, {"POLDEF(0,1,2,Wood)"});
    t.Object("Default", "Hill", "OBJ_STATIC", "3DWORLD", 0, {"POLDEF(0,1,2,Wood)"});
    SceneWorld w;
    // With mask 0 the load still succeeds, and both object sections are present in the text but
    // make nothing.
    ASSERT_EQ(LoadWorld(w.world, t.Bytes(), 0, nullptr), 1);
    EXPECT_EQ(w.Count(), 0);
    // The cluster's own flags are applied even though the mask keeps out its objects.
    EXPECT_TRUE(w.world.cluster->IsGouraud());
}

TEST(QspScene, OneObjectWithItsDescendants)
{
    // Car, Wheel (parent Car), Bolt (parent Wheel), Tree: as separate cluster sections.
    Text t;
    // Four objects at cluster level, each with a child count of 0. Their family ties exist only in
    // the parent names, so the loader has to follow those to find Wheel and then Bolt.
    Cluster(t, 0, 4);
    t.Object("Default", "Car", "OBJ_DYNAMIC", "3DWORLD", 0, {"POLDEF(0,1,2,Wood)"});
    t.Object("Default", "Wheel", "OBJ_DYNAMIC", "Car", 0, {"POLDEF(0,1,2,Wood)"});
    t.Object("Default", "Bolt", "OBJ_DYNAMIC", "Wheel", 0, {"POLDEF(0,1,2,Wood)"});
    t.Object("Default", "Tree", "OBJ_DYNAMIC", "3DWORLD", 0, {"POLDEF(0,1,2,Wood)"});
    const std::vector<uint8_t> bytes = t.Bytes();
    const struct {
        const char* name;
        // Name of the object the call returns, or null where nothing matches and the call must
        // return nullptr.
        const char* answer;
        std::vector<const char*> made, notMade;
    } cases[] = {
        {"Car", "Car", {"Car", "Wheel", "Bolt"}, {"Tree"}},
        {"", "Car", {"Car", "Wheel", "Bolt"}, {"Tree"}},
        {"Tree", "Tree", {"Tree"}, {"Car", "Wheel"}},
        {"Nobody", nullptr, {}, {"Car", "Tree"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, or objects made by an earlier one would spoil the notMade
        // checks.
        SceneWorld w;
        QspContext context;
        auto s = StreamOver(bytes);
        L3DObject* o = LoadObjectQSP(context, s.get(), &w.world, c.name);
        if (c.answer) {
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(NameOf(o), c.answer);
        } else {
            EXPECT_EQ(o, nullptr);
        }
        for (const char* n : c.made)
            EXPECT_NE(Named(w.world, n), nullptr) << n;
        for (const char* n : c.notMade)
            EXPECT_EQ(Named(w.world, n), nullptr) << n;
        // The materials are loaded in every case, even for "Nobody", where no object is made.
        ASSERT_NE(w.world.materials->FindMaterialByName("Wood"), nullptr);
    }
}

TEST(QspScene, NestedAnimatedObjectAndChildren)
{
    // Base has an animated child Arm, which has a child Hand; Arm dissolves into Base when it
    // joins it, after its settings were applied.
    Text t;
    Cluster(t, 0, 1);
    // The sections run depth first: Base counts one child and Arm follows, Arm counts one child
    // and Hand follows.
    t.Object("Default", "Base", "OBJ_DYNAMIC", "3DWORLD", 1, {"POLDEF(0,1,2,Wood)"});
    t.Object("AnimKinematix", "Arm", "GOURAUD", "Base", 1, {"POLDEF(0,1,2,Wood)"});
    // Gives Arm its frame range and has to come before Hand's section is opened.
    t.W().WriteInt("LKA_EndFrame", 20);
    t.Object("Default", "Hand", "OBJ_DYNAMIC", "Arm", 0, {"POLDEF(0,1,2,3,Wood)"});
    SceneWorld w;
    SceneLoadResult result;
    ASSERT_EQ(LoadWorld(w.world, t.Bytes(), kAll, &result), 1);
    L3DObject* base = Named(w.world, "Base");
    ASSERT_NE(base, nullptr);
    // Hand outlives the object it was attached to: Arm is gone after joining Base, but its child
    // is still found by name with its one quadrangle.
    L3DObject* hand = Named(w.world, "Hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->GetPolygonCount(0), 1);
    // Only top-level objects are counted, so the nested Arm and Hand leave the count at 1.
    EXPECT_EQ(result.dynamicObjects.count, 1u);
    EXPECT_EQ(result.dynamicObjects.first, w.world.objects.FindNode(base));

    // A top-level animated object stays, with its sequences.
    Text top;
    Cluster(top, 0, 1);
    top.Object("AnimKinematix", "Walker", "OBJ_DYNAMIC", "3DWORLD", 1, {"POLDEF(0,1,2,Wood)"});
    top.W().WriteInt("LKA_EndFrame", 20);
    top.Object("Default", "Legs", "OBJ_DYNAMIC", "Walker", 0, {"POLDEF(0,1,2,Wood)"});
    SceneWorld v;
    ASSERT_EQ(LoadWorld(v.world, top.Bytes(), kAll, nullptr), 1);
    // The cast checks that the section type produced an animated object, not just an object with
    // the right name.
    auto* walker = dynamic_cast<L3DObject_Animation*>(Named(v.world, "Walker"));
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(walker->keyframes.FindSequence("Main"), nullptr);
    // The end frame written as 20 becomes the last frame of the sequence "Main", which the scene
    // text itself doesn't name.
    EXPECT_EQ(walker->keyframes.FindSequence("Main")->last, 20);
    EXPECT_NE(Named(v.world, "Legs"), nullptr);
}

// A quadrangle keeps its four corners through the text reader, and through a binary scene
// saved from the world and loaded again; a triangle keeps three.
TEST(QspScene, QuadranglesKeepTheirFourthCorner)
{
    Text t;
    Cluster(t, 0, 1);
    t.Object("Default", "Panel", "OBJ_DYNAMIC", "3DWORLD", 0, {"POLDEF(0,1,2,3,Wood)", "POLDEF(0,1,2,Wood)"});
    SceneWorld text;
    ASSERT_EQ(LoadWorld(text.world, t.Bytes(), kAll, nullptr), 1);
    MemoryOutputStream out;
    // The binary scene is made from the world just loaded, so a corner lost by the text reader
    // would be missing in both worlds, and one lost in saving or loading only in the second.
    ASSERT_EQ(SaveWorldQSB(out, &text.world, kAll), 1);
    const std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetSize());
    SceneWorld binary;
    QsbContext context;
    auto stream = StreamOver(bytes);
    ASSERT_EQ(LoadWorldQSB(context, stream.get(), &binary.world, kAll, nullptr), 1);
    // The same checks run on both worlds, so the two formats are held to one result.
    for (SceneWorld* w : {&text, &binary}) {
        L3DObject* panel = Named(w->world, "Panel");
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->GetPolygonCount(0), 2);
        EXPECT_EQ(panel->GetPolygon(0)->GetVertexCount(), 4);
        EXPECT_EQ(panel->GetPolygon(1)->GetVertexCount(), 3);
        // Compares addresses: the fourth corner has to be the object's own point 3, not a point
        // with equal values.
        EXPECT_EQ(panel->GetPolygon(0)->GetVertex(3), panel->GetPoints()->GetPoint(3));
    }
}

TEST(QspScene, CountsBeyondTheLinesAndTracks)
{
    Text t;
    Cluster(t, 0, 1);
    t.Object("Default", "Car", "OBJ_DYNAMIC", "3DWORLD", 0, {"POLDEF(0,1,2,Wood)"});
    // Counts far beyond the lines present stay bounded by the section's lines.
    t.W().WriteInt("BPO_NbPoint", 1000000000);
    // The second number is the key count, 2 here; the track's count below reads it back.
    t.W().WriteValue("OBJ_TRACK_Rotate", "TRACKDEF(0,2)");
    t.W().WriteValue("OBJ_KEYSDEF_Rotate_0", "KEYDEF(0.0,0,0,0,0,0,0)");
    // An angle in radians, then an axis: 1.5708 is about pi / 2, a quarter turn about y.
    t.W().WriteValue("OBJ_KEYSDAT_Rotate_0", "QUAT(1.5708,0.0,1.0,0.0)");
    // The first number of a key definition is its time, 10 for this one.
    t.W().WriteValue("OBJ_KEYSDEF_Rotate_1", "KEYDEF(10.0,0,0,0,0,0,0)");
    t.W().WriteValue("OBJ_KEYSDAT_Rotate_1", "QUAT(1.5708,0.0,1.0,0.0)");
    t.W().WriteValue("OBJ_TRACK_PointMove", "TRACKDEF(0,1)");
    // The last number is how many point moves the key has. It says 3, but only one move line
    // follows, so moves 1 and 2 must be filled in by the reader.
    t.W().WriteValue("OBJ_KEYSDEF_PMove_0", "KEYDEF(0.0,0,0,0,0,0,3)");
    // Key 0, move 0: vertex 2 with x = 1.
    t.W().WriteValue("OBJ_KEYSDAT_PMove_0_0", "PMOVE(2,1.0,0,0,0,0)");
    // Announces 900 million keys without a single key line; the load has to end normally all the
    // same.
    t.W().WriteValue("OBJ_TRACK_Translate", "TRACKDEF(0,900000000)");
    SceneWorld w;
    ASSERT_EQ(LoadWorld(w.world, t.Bytes(), kAll, nullptr), 1);
    L3DObject* car = Named(w.world, "Car");
    ASSERT_NE(car, nullptr);
    // The second BPO_NbPoint line asks for a billion points, but only the four that have lines are
    // made.
    EXPECT_EQ(car->GetPoints()->count, 4);
    LTrack* rotate = car->tracks->tracks[kTrackRotate];
    ASSERT_NE(rotate, nullptr);
    ASSERT_EQ(rotate->count, 2);
    // Two quarter turns about y: a half turn.
    EXPECT_NEAR(std::abs(rotate->first->next->rotation.y), 1.0f, 1e-4f);
    EXPECT_EQ(rotate->first->next->time, 10.f);
    LTrack* moves = car->tracks->tracks[kTrackPointMove];
    ASSERT_NE(moves, nullptr);
    ASSERT_EQ(moves->count, 1);
    ASSERT_EQ(moves->first->pointMoveCount, 3);
    EXPECT_EQ(moves->first->pointMoves[0]->vertex, 2);
    EXPECT_EQ(moves->first->pointMoves[0]->x, 1.f);
    // Missing move lines take the default (move number, 0, ...).
    EXPECT_EQ(moves->first->pointMoves[1]->vertex, 1);
    EXPECT_EQ(moves->first->pointMoves[2]->vertex, 2);
}

TEST(QspScene, WorldBackgroundAndCameras)
{
    // Runs once with a background material name that exists in the scene and once with one that
    // doesn't, since only the second takes the texture named in the section.
    for (const bool ownMaterial : {true, false}) {
        SCOPED_TRACE(ownMaterial);
        Text t;
        Cluster(t, 0, 0);
        QspTextWriter& x = t.W();
        x.WriteSection("3DWORLD");
        x.WriteInt("WOR_NbCamera", 2);
        x.WriteULong("WOR_UserData", 77);
        x.WriteString("WOR_BKGNDTexFileName", "sky.bmp");
        x.WriteString("WOR_BKGNDTexName", "Sky");
        x.WriteFloat("WOR_ScaleXTexture", 2.0f);
        x.WriteFloat("WOR_ScaleYTexture", 3.0f);
        x.WriteFloat("WOR_ScaleWidthScreen", 0.5f);
        x.WriteFloat("WOR_ScaleHeightScreen", 0.25f);
        x.WriteString("WOR_BKGNDMatName", ownMaterial ? "Wood" : "NoMaterial");
        x.WriteSection("OBJECT");
        x.WriteString("OBJ_Objecttype", "Camera");
        x.WriteFloat("CAM_Focus", 45.0f);
        // Carries a bit above the low byte on purpose: 0x102 must come out as fog mode 2.
        x.WriteInt("CAM_FogState", 0x102);
        x.WriteFloat("CAM_FogEnd", 0.5f);
        // The camera's name is taken from this key; the section has no OBJ_ObjName.
        x.WriteString("CAM_Name", "Eye");
        x.WritePos3D("LOC_Position", 1, 2, 3);
        x.WriteSection("OBJECT");
        x.WriteString("OBJ_Objecttype", "Light");
        x.WriteSection("OBJECT");
        x.WriteString("OBJ_Objecttype", "Camera");
        x.WriteSection("OBJECT");
        x.WriteString("OBJ_Objecttype", "Camera");
        SceneWorld w;
        // Supplies the pixels in place of reading sky.bmp, so the test needs no picture on disk.
        // Eight bytes fit a 2 by 2 picture of 16 bits a pixel: 2 * 2 * 2 = 8. Returning 1 reports
        // success.
        w.world.textures->loaderCallback = [](LTexture* tx, const char*, void*) {
            tx->SetPixels(new uint8_t[8](), 4, nullptr, 0, 2, 2, 1, 16, nullptr);
            return 1;
        };
        SceneLoadResult result;
        ASSERT_EQ(LoadWorld(w.world, t.Bytes(), kAll, &result), 1);
        // Two cameras counted; the light between them is passed over, the third never read.
        ASSERT_EQ(w.world.cameras->count, 2);
        EXPECT_EQ(result.cameras.count, 2u);
        L3DCamera* eye = w.world.cameras->GetCameraAt(0);
        EXPECT_EQ(NameOf(eye), "Eye");
        EXPECT_FLOAT_EQ(eye->GetFocus(), 45.f);
        EXPECT_EQ(eye->fogMode, 2);
        EXPECT_FLOAT_EQ(eye->fogEnd, 0.5f);
        EXPECT_EQ(eye->position[2], 3.f);
        // The second camera section holds nothing but its type, so this is the focus a camera has
        // when the text gives none.
        EXPECT_FLOAT_EQ(w.world.cameras->GetCameraAt(1)->GetFocus(), 60.f);
        EXPECT_EQ(w.world.userValue, 77u);
        LMaterial* m = w.world.GetBackgroundMaterial();
        if (ownMaterial) {
            // "Wood" has no texture: no background.
            EXPECT_EQ(m, nullptr);
        } else {
            ASSERT_NE(m, nullptr);
            // No material called "NoMaterial" exists, so one with this fixed name is made to carry
            // the Sky texture.
            EXPECT_STREQ(m->name, "MatBKGND");
            ASSERT_NE(m->GetTexture(0), nullptr);
            EXPECT_STREQ(m->GetTexture(0)->name, "Sky");
        }
        // The background sprite and its sizes are set in both runs, even where the material check
        // above found none.
        ASSERT_NE(w.world.background, nullptr);
        EXPECT_FLOAT_EQ(w.world.backgroundWidthFraction, 0.5f);
        EXPECT_FLOAT_EQ(w.world.backgroundHeightFraction, 0.25f);
        EXPECT_FLOAT_EQ(w.world.background->GetScaleX(), 2.f);
        // Without the world bit the camera count stays 0: no camera.
        SceneWorld none;
        // 0xFFFE without bit 0x2 is 0xFFFC. The camera count stands in the world section, so
        // leaving that section out also leaves out the cameras, although their own sections are
        // still in the text.
        ASSERT_EQ(LoadWorld(none.world, t.Bytes(), kAll & ~0x2u, nullptr), 1);
        EXPECT_EQ(none.world.cameras->count, 0);
    }
}

// The world section switches collision off on every object the world holds, children too;
// SHOW_CLUSTER sets the cluster mode, which hides the cluster object.
TEST(QspScene, WorldFlagsResetCollisionsAndShowTheCluster)
{
    struct Case {
        const char* flags;
        bool clusterMode;
    };
    // Null means that no flag line is written at all; the last case has the flag behind another
    // one, joined by a bar.
    const Case cases[] = {{"SHOW_CLUSTER", true}, {nullptr, false}, {"OTHER|SHOW_CLUSTER", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags ? c.flags : "none");
        Text t;
        Cluster(t, 0, 0);
        t.W().WriteSection("3DWORLD");
        if (c.flags)
            t.W().WriteValue("WOR_FlagWorld", c.flags);
        t.W().WriteInt("WOR_NbCamera", 0);
        SceneWorld w;
        // These objects are put into the world before the load, because the reset concerns what
        // the world already holds, not what the scene text brings.
        L3DObject* brick = L3DObject::CreateBrick(&w.world, 1, 1, 1);
        w.world.AddObject(brick, 1);
        L3DObject* wheel = L3DObject::CreateBrick(&w.world, 1, 1, 1);
        w.world.AddObject(wheel, 1);
        wheel->SetParent(brick, 0);
        // Switched on first, so that the 0 expected after the load can only come from the load
        // itself.
        brick->SetCollision(1);
        wheel->SetCollision(1);
        ASSERT_EQ(LoadWorld(w.world, t.Bytes(), kAll, nullptr), 1);
        EXPECT_EQ(brick->IsCollisionEnabled(), 0);
        EXPECT_EQ(wheel->IsCollisionEnabled(), 0);
        // 0x4000 is the cluster mode bit. While it is set the cluster object is invisible, so the
        // next check expects the opposite value.
        EXPECT_EQ((w.world.worldFlags & 0x4000) != 0, c.clusterMode);
        EXPECT_EQ(w.world.cluster->IsVisible(), c.clusterMode ? 0 : 1);
    }
}

TEST(QspScene, LightsZonesSoundsAndBlobs)
{
    Text t;
    // The one cluster object must have its section here, ahead of the light group, since groups
    // are read from the sections that follow them.
    Cluster(t, 0, 1);
    t.Object("Default", "Car", "OBJ_DYNAMIC", "3DWORLD", 0, {"POLDEF(0,1,2,Wood)"});
    QspTextWriter& x = t.W();
    x.WriteSection("AMBIANTLIGHT");
    x.WriteRGB("LIA_COLOR", 0x0000FF);
    x.WriteInt("LIA_AMBIANTINT", 99);
    x.WriteSection("BASELIGHT");
    x.WriteInt("BLI_NbDynamicLight", 1);
    x.WriteInt("BLI_NbStaticLight", 1);
    x.WriteSection("OBJECT");
    x.WriteString("OBJ_Objecttype", "Light");
    x.WriteValue("OBJ_ObjName", "Lamp");
    x.WriteInt("LIG_Rayon", 120);
    x.WriteSection("OBJECT");
    // A section of the wrong type inside the light group. It is passed over without using up one
    // of the two counted lights, so Torch is still read; it doesn't count as a sound either, as
    // the sound total below is 1.
    x.WriteString("OBJ_Objecttype", "Sound");
    x.WriteSection("OBJECT");
    x.WriteString("OBJ_Objecttype", "Light Ambiant");
    x.WriteValue("OBJ_ObjName", "Torch");
    x.WriteValue("OBJ_FlagObject", "OBJ_STATIC");
    x.WriteSection("BASE3DZONE");
    x.WriteInt("B3Z_Nb3DZone", 1);
    x.WriteSection("OBJECT");
    x.WriteString("OBJ_Objecttype", "3DZone");
    x.WriteValue("OBJ_ObjName", "Gate");
    x.WriteInt("3DZ_LengthX", 8);
    x.WriteSection("BASESOUND");
    x.WriteInt("BSO_NbSound", 1);
    x.WriteSection("OBJECT");
    x.WriteString("OBJ_Objecttype", "Sound");
    // A sound carries two names: this one, which the lookup by sound name uses, and its object
    // name "Bell".
    x.WriteString("SND_SoundName", "bell.wav");
    x.WriteValue("OBJ_ObjName", "Bell");
    x.WriteValue("LOC_Position", "POS3D(0.0,5.0,0.0)");
    x.WriteSection("BASEBLOB3D");
    x.WriteInt("B3B_NbBlob3D", 1);
    x.WriteSection("OBJECT");
    x.WriteString("OBJ_Objecttype", "Blob3D");
    x.WriteString("OBJ_ObjName", "Smoke");
    x.WriteString("3DB_MatName", "Wood");
    SceneWorld w;
    SceneLoadResult result;
    ASSERT_EQ(LoadWorld(w.world, t.Bytes(), kAll, &result), 1);
    EXPECT_EQ(w.world.ambient->GetIntensity(), 99);
    EXPECT_EQ(w.world.ambient->GetColor(), 0x0000FFu);
    L3DLight* lamp = w.world.lights->FindLightByName("Lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->GetLightRadius(), 120);
    L3DLight* torch = w.world.lights->FindLightByName("Torch");
    ASSERT_NE(torch, nullptr);
    EXPECT_FALSE(torch->IsDynamic());
    EXPECT_EQ(result.dynamicLights.count, 1u);
    EXPECT_EQ(result.staticLights.count, 1u);
    ASSERT_EQ(w.world.zones->count, 1);
    // The X length goes to the first entry of lengths.
    EXPECT_EQ(static_cast<L3DZone*>(w.world.zones->head->data)->lengths[0], 8u);
    L3DSound* bell = w.world.sounds->FindSoundBySoundName("bell.wav");
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(NameOf(bell), "Bell");
    EXPECT_EQ(bell->position[1], 5.f);
    L3DBlob* smoke = w.world.blobs->FindByName("Smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(result.blobs.count, 1u);
    EXPECT_EQ(result.zones.count, 1u);
    EXPECT_EQ(result.sounds.count, 1u);
}

TEST(QspScene, CountsBeyondTheSectionsLeftEndTheGroup)
{
    // More children and more cluster objects than [OBJECT] sections follow (a fuzz find: the
    // search started over at the first section and never ended).
    Text t;
    // Promises five cluster objects where only Car and Wheel have sections. Car itself claims five
    // children and two clones, so each of these searches runs out of sections and has to stop
    // there.
    Cluster(t, 2, 3);
    t.Object("Default", "Car", "OBJ_DYNAMIC", "3DWORLD", 5, {"POLDEF(0,1,2,Wood)"});
    t.W().WriteInt("OBJ_NbClone", 2);
    t.Object("Default", "Wheel", "OBJ_DYNAMIC", "Car", 0, {"POLDEF(0,1,2,Wood)"});
    t.W().WriteSection("BASELIGHT");
    // Four lights announced with no section behind them: the group ends empty and the load still
    // succeeds.
    t.W().WriteInt("BLI_NbDynamicLight", 4);
    SceneWorld w;
    ASSERT_EQ(LoadWorld(w.world, t.Bytes(), kAll, nullptr), 1);
    EXPECT_EQ(w.Count(), 1);
    EXPECT_EQ(w.world.lights->all.count, 0);
}

namespace {

// An "Octree" [OBJECT] of the square's polygons and the given child count.
void Node(Text& t, int children, const std::vector<std::string>& polygons)
{
    t.Object("Octree", "Octree", "GOURAUD", "3DWORLD", children, polygons);
    // The node's box; a cube of side 4 that holds the whole unit square.
    t.W().WritePos3D("OCT_PosMin", 0, 0, 0);
    t.W().WritePos3D("OCT_PosMax", 4, 4, 4);
}

}  // namespace

TEST(QspScene, OctreeNodes)
{
    const std::vector<std::string> one = {"POLDEF(0,1,2,Wood)"};
    const std::vector<std::string> two = {"POLDEF(0,1,2,Wood)", "POLDEF(0,2,3,Wood)"};
    const struct {
        const char* name;
        // {2, 1, 0, 0} reads as: a root with two sub-nodes, the first of which has one of its own,
        // then that inner node, then the root's second sub-node.
        std::vector<int> children;  // root first, then the sub-node sections in order
        uint32_t mask;
        int rootChildren;           // -1: no root
        // Two polygons for each section read: four sections give 8. With twelve sub-nodes
        // announced, only the root and nine of them are read, so 10 * 2 = 20.
        int polygons;               // in the whole tree
        int objects;
    } cases[] = {
        {"leaf root", {0}, kAll, 0, 2, 1},
        {"two sub-nodes, depth first", {2, 1, 0, 0}, kAll, 9, 8, 1},
        {"mask 0 still builds the tree", {2, 0, 0}, 0, 9, 6, 0},
        // Sections beyond the nine sub-nodes are passed over by the object search.
        {"twelve sub-nodes", {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kAll, 9, 20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Text t;
        Cluster(t, 0, 1);
        for (int n : c.children)
            Node(t, n, two);
        // Written after the tree, so finding Car also proves that the tree reader and the object
        // search left off at the right section.
        t.Object("Default", "Car", "OBJ_DYNAMIC", "3DWORLD", 0, one);
        SceneWorld w;
        ASSERT_EQ(LoadWorld(w.world, t.Bytes(), c.mask, nullptr), 1);
        L3DOctreeNode* root = w.world.cluster->GetRoot();
        ASSERT_NE(root, nullptr);
        // A root that announces any sub-node gets the full nine, even if the text describes only
        // two of them.
        EXPECT_EQ(root->children ? root->children->count : 0, c.rootChildren);
        // The argument 1 counts through the whole tree; the checks further down pass 0 for the
        // node alone.
        EXPECT_EQ(root->GetPolygonCount(1), c.polygons);
        EXPECT_TRUE(root->IsGouraud());
        EXPECT_EQ(w.Count(), c.objects);
        EXPECT_EQ(Named(w.world, "Car") != nullptr, c.objects > 0);
    }
    // The nested sub-node went into the first child's first child.
    Text t;
    Cluster(t, 0, 0);
    Node(t, 1, one);
    Node(t, 1, one);
    Node(t, 0, two);
    SceneWorld w;
    ASSERT_EQ(LoadWorld(w.world, t.Bytes(), kAll, nullptr), 1);
    ASSERT_NE(w.world.cluster->GetRoot(), nullptr);
    L3DOctreeNode* inner = w.world.cluster->GetRoot()->Child(0);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->Child(0), nullptr);
    EXPECT_EQ(inner->Child(0)->GetPolygonCount(0), 2);
    // The text describes just one sub-node of inner; its neighbour exists all the same, without
    // polygons.
    EXPECT_EQ(inner->Child(1)->GetPolygonCount(0), 0);

    // Without an "Octree" first, the first section is a cluster object.
    Text plain;
    Cluster(plain, 0, 1);
    plain.Object("Default", "Car", "OBJ_DYNAMIC", "3DWORLD", 0, one);
    SceneWorld v;
    ASSERT_EQ(LoadWorld(v.world, plain.Bytes(), kAll, nullptr), 1);
    // No tree section means no root, and Car isn't mistaken for one.
    EXPECT_EQ(v.world.cluster->GetRoot(), nullptr);
    EXPECT_NE(Named(v.world, "Car"), nullptr);
}

TEST(QspScene, ClonesFollowTheirSource)
{
    // Car has two clone sections (a plain clone with a child, then one of an unknown type)
    // and a child after them; Walker, animated, has an animated clone.
    const std::vector<std::string> one = {"POLDEF(0,1,2,Wood)"};
    Text t;
    // Two cluster objects, Car and Walker. The clones and children between them belong to these
    // two and aren't part of the count.
    Cluster(t, 0, 2);
    t.Object("Default", "Car", "OBJ_DYNAMIC", "3DWORLD", 1, one);
    // Clone sections come directly after their source and before its children, so Wheel has to
    // stand behind both of them.
    t.W().WriteInt("OBJ_NbClone", 2);
    t.Object("Object Clone", "Car2", "OBJ_DYNAMIC|GOURAUD", "Car", 1, {});
    t.W().WritePos3D("LOC_Position", 5, 0, 0);
    t.W().WriteFloat("OBJ_ScaleX", 2.0f);
    // Belongs to the clone, which counts one child, so it comes before Car's second clone section.
    t.Object("Default", "Trailer", "OBJ_DYNAMIC", "Car2", 0, one);
    // Uses up Car's second clone place but makes no object. If it were left unread, it would be
    // taken for Car's child in place of Wheel.
    t.Object("Banana", "Peel", "OBJ_DYNAMIC", "Car", 0, {});
    t.Object("Default", "Wheel", "OBJ_DYNAMIC", "Car", 0, one);
    t.Object("AnimKinematix", "Walker", "OBJ_DYNAMIC", "3DWORLD", 0, one);
    t.W().WriteInt("LKA_EndFrame", 20);
    t.W().WriteInt("OBJ_NbClone", 1);
    t.Object("Object Anim Clone", "Walker2", "OBJ_DYNAMIC", "Walker", 0, {});
    SceneWorld w;
    SceneLoadResult result;
    ASSERT_EQ(LoadWorld(w.world, t.Bytes(), kAll, &result), 1);
    EXPECT_EQ(result.dynamicObjects.count, 2u);  // clones are not counted
    const struct {
        const char* clone;
        const char* source;
        uint32_t type;
    } bound[] = {{"Car2", "Car", kTypeClone}, {"Walker2", "Walker", kTypeAnimatedClone}};
    for (const auto& b : bound) {
        SCOPED_TRACE(b.clone);
        L3DObject* clone = Named(w.world, b.clone);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->type, b.type);
        ASSERT_NE(Named(w.world, b.source), nullptr);
        EXPECT_EQ(clone->CloneSource(), Named(w.world, b.source));
        // Only the real clone is registered with Car; the section of unknown type doesn't raise
        // the number.
        EXPECT_EQ(clone->CloneSource()->cloneCount, 1);
    }
    L3DObject* car = Named(w.world, "Car");
    L3DObject* clone = Named(w.world, "Car2");
    EXPECT_EQ(clone->scale[0], 2.0f);
    EXPECT_TRUE(clone->IsGouraud());
    EXPECT_EQ(clone->position[0], 5.0f);
    ASSERT_NE(FirstChildOf(clone), nullptr);
    EXPECT_EQ(NameOf(FirstChildOf(clone)), "Trailer");
    ASSERT_NE(FirstChildOf(car), nullptr);
    // Car2 names Car as its parent in the text, yet a clone isn't put in front of the source's
    // real children.
    EXPECT_EQ(NameOf(FirstChildOf(car)), "Wheel");
    EXPECT_EQ(Named(w.world, "Peel"), nullptr);

    // A clone of a nested animated object goes with it when it dissolves into its parent.
    Text nested;
    Cluster(nested, 0, 1);
    nested.Object("Default", "Base", "OBJ_DYNAMIC", "3DWORLD", 1, one);
    nested.Object("AnimKinematix", "Arm", "OBJ_DYNAMIC", "Base", 0, one);
    nested.W().WriteInt("OBJ_NbClone", 1);
    nested.Object("Object Anim Clone", "ArmCopy", "OBJ_DYNAMIC", "Arm", 0, {});
    SceneWorld v;
    ASSERT_EQ(LoadWorld(v.world, nested.Bytes(), kAll, nullptr), 1);
    EXPECT_NE(Named(v.world, "Base"), nullptr);
    // Arm dissolves when it joins Base, so a copy left behind would refer to a source that no
    // longer exists.
    EXPECT_EQ(Named(v.world, "ArmCopy"), nullptr);
}
