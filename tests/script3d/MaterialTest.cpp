// The Material class: colours across the red/blue exchange, opacity in percent, texture
// intensity, flags, collision, the world's finder, and the texture-coordinate animation on the
// fake clock.
#include <gtest/gtest.h>

#include "core/ClassRegistry.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "script3d/CIMaterial.h"
#include "tests/script3d/Script3DRun.h"

#include <memory>

#define WORLD "s = New Surface(64, 48, 32); w = New World(s); "

TEST(Material, MembersAndFinder)
{
    const ScriptCase cases[] = {
        {WORLD "m = New Material(w); x = m.GetColor();", "16776960"},
        {WORLD "m = New Material(w, 0x0000FF); x = m.GetColor();", "255"},
        {WORLD "m = New Material(w); m.SetColor(0x112233); x = m.GetColor();", "1122867"},
        {"m = New Material(3); x = 1;", "error 54"},
        {WORLD "m = New Material(w); m.SetSemiTransparency(50); x = m.GetSemiTransparency();", "50"},
        {WORLD "m = New Material(w); m.SetSemiTransparency(0); x = m.GetSemiTransparency();", "1"},
        {WORLD "m = New Material(w); m.SetSemiTransparency(100); x = m.GetSemiTransparency();", "100"},
        {WORLD "m = New Material(w); m.SetSemiTransparency(150); x = m.GetSemiTransparency();", "100"},
        {WORLD "m = New Material(w); m.SetSemiTransparency(); x = m.GetSemiTransparency();", "50"},
        {WORLD "m = New Material(w); m.SetTextureIntensity(1, 30); x = m.GetTextureIntensity(1) > 29.99 && m.GetTextureIntensity(1) < 30.01;", "1"},
        {WORLD "m = New Material(w); x = m.GetTexture(2);", "0"},
        {WORLD "m = New Material(w); m.EnableCollision(0); m.EnableCollision(); x = m.IsCollisionEnabled();", "1"},
        {WORLD "m = New Material(w); m.EnableCollision(2); x = 1;", "error 14"},
        {WORLD "m = New Material(w); m.SetMetal(); x = m.IsMetal() * 10 + m.IsNormal();", "10"},
        {WORLD "m = New Material(w); m.Hide(); a = m.IsVisible(); m.Show(); x = a * 10 + m.IsVisible();", "1"},
        {WORLD "m = New Material(w); m.SetWireFrame(); m.SetFlat(0); x = m.IsWireFrame() * 10 + m.IsFlat();", "10"},
        {WORLD "m = New Material(w, \"Stone (wet)\"); x = w.GetMaterial(\"Stone (wet)\") == m;", "1"},
        {WORLD "m = New Material(w); x = w.GetMaterial(w.GetNMaterials() - 2) == m;", "1"},
        {WORLD "d = w.GetMaterial(0); x = d == w.GetMaterial(0);", "1"},
        {WORLD "m = New Material(w); m.SetName(\"Glass\"); x = m.GetName();", "Glass"},
        // The brick's polygons use the default material: shown blue, then red once it changes.
        {WORLD "c = New Camera(w, s); b = w.CreateBrick(100, 100, 100); b.SetPosition(0, 0, 400);"
               "w.GetMaterial(0).SetColor(0xFF0000); c.Render(); x = s.GetPixel(32, 24);", "16711680"},
    };
    CheckScripts(cases);
}

// AnimUV(1, 0) for 1000 ms shifts u by 50 (one unit every 20 ms, the tick list running every
// 50 ms); without arguments the shifting stops.
TEST(Material, AnimUVShiftsOnTheTickList)
{
    ScriptRun run = Run3D(WORLD "p = w.CreatePlane(); m = w.GetMaterial(0); m.AnimUV(1, 0); Program.Wait(1000);"
                                "m.AnimUV(); Program.Wait(500);");
    ASSERT_EQ(run.code, 0) << run.message;
    auto* material = static_cast<CIMaterial*>(run.interpretor->FirstObjectOfClass(CLASS_Material));
    ASSERT_NE(material, nullptr);
    L3DWorld* world = material->Engine()->world;
    std::unique_ptr<L3DObject> fresh(L3DObject::CreatePlane(world, 100, 50, 1, 1));
    auto* shifted = static_cast<LPolygon*>(world->GetObjectAt(0)->GetPolygonList()->head->data);
    auto* original = static_cast<LPolygon*>(fresh->GetPolygonList()->head->data);
    EXPECT_NEAR(shifted->uvs[0] - original->uvs[0], 50.0f, 2.5f);
    EXPECT_FLOAT_EQ(shifted->uvs[1], original->uvs[1]);
}
