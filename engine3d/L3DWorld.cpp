// The world's default materials, texture format, image loader and texture export.
#include "engine3d/L3DWorld.h"

#include <algorithm>

#include "core/FilePaths.h"
#include "engine3d/L3DBlob.h"
#include "engine3d/L3DLightAmbiant.h"
#include "engine3d/L3DObject.h"
#include "engine3d/LBaseCamera.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/L3DOctreeNode.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DSound.h"
#include "engine3d/L3DZone.h"
#include "engine3d/LSprite.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LTexture.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/WireMarker.h"
#include "engine3d/LAPICLBK.h"
#include "surface/filters/ImageLoader.h"

// Sets up the world's lists, default materials, ambient light and axis, empties them again on
// request and tears them down in a fixed order. The lists are built first, since the default
// materials come from the material list and the axis mesh needs the default material. The
// remaining methods serve the world's users: they settle the texture depth with the driver, pass
// material changes on to objects and the material list, export texture files, count polygons and
// make the image loader on demand.
L3DWorld::L3DWorld(LAPICLBK* d)
    : driver(d),
      cluster(std::make_unique<LBase3DCluster>(this)),
      blobs(std::make_unique<LBase3DBlob>(this)),
      sprites(std::make_unique<LBaseSprite>()),
      sounds(std::make_unique<LBaseSound>(this)),
      zones(std::make_unique<LBase3DZone>(this)),
      lights(std::make_unique<LBaseLight>(this)),
      materials(std::make_unique<LBaseMaterial>(this)),
      textures(std::make_unique<LBaseTexture>(this)),
      cameras(std::make_unique<LBaseCamera>(this))
{
    m_defaultMaterial = materials->CreateMaterial("$Qsp3D Mat$ Default Material", nullptr, 0xFF0000, 0, nullptr);
    m_defaultShadowMaterial = materials->CreateMaterial("$Qsp3D Mat$ Default Shadow Material", nullptr, 0, 0, nullptr);
    const float vector[3] = {-50, -50, 50};
    ambient = std::make_unique<L3DLightAmbiant>(this, vector, 0.0f, 0.0f, 0xFFFFFF);
    BuildAxis();
}

void L3DWorld::BuildAxis()
{
    // Points 10 to 13 are the corners of the letter X, and the triangles {10, 13, 10} and {11, 12,
    // 11} draw its diagonals. Indices in the table below follow this order, so a new point belongs
    // at the end.
    static constexpr float kPoints[22][3] = {
        {0, 0, 0},   {50, 0, 0},  {0, 50, 0},  {0, 0, 50},  {40, 7, 0},  {40, -7, 0}, {-7, 40, 0}, {7, 40, 0},
        {-7, 0, 40}, {7, 0, 40},  {60, -7, 0}, {70, -7, 0}, {60, 7, 0},  {70, 7, 0},  {0, 60, 0},  {0, 65, 0},
        {7, 70, 0},  {-7, 70, 0}, {-7, 0, 70}, {7, 0, 70},  {-7, 0, 60}, {7, 0, 60},
    };
    // A triangle that repeats its first vertex draws a line: each axis, its arrowhead and its
    // letter.
    static constexpr int kTriangles[14][3] = {
        {0, 1, 0},    {1, 4, 5},    {10, 13, 10}, {11, 12, 11}, {0, 2, 0},    {2, 6, 7},    {14, 15, 14},
        {17, 15, 17}, {16, 15, 16}, {0, 3, 0},    {3, 8, 9},    {18, 19, 18}, {19, 20, 19}, {20, 21, 20},
    };
    axis = std::make_unique<L3DObject>("Axis_Obj", this);
    AddTriangleMesh(*axis, kPoints, kTriangles, m_defaultMaterial);
    axis->SetWireframe(1);
}

void L3DWorld::RemoveAll()
{
    lights->RemoveLightAt(-2, 1);
    background.reset();
    // Cleared before the material list is emptied below, because the list owns this material and
    // the pointer would dangle.
    backgroundMaterial = nullptr;
    RemoveObjectAt(-1);
    cameras->RemoveCameraAt(-1);
    sprites->RemoveSpriteAt(-1);
    textures->RemoveTextureAt(-1);
    sounds->RemoveSoundAt(-1, 1);
    blobs->RemoveBlob(-1, 1);
    zones->RemoveZoneAt(-1, 1);
    materials->RemoveMaterialAt(-1);
    // Emptying the list leaves the two defaults alive, since the world itself deletes them in its
    // destructor; they are listed again under the same pointers.
    materials->AddMaterial(m_defaultMaterial);
    materials->AddMaterial(m_defaultShadowMaterial);
    worldFlags = 0;
}

void (*L3DWorld::releaseHook)(L3DWorld&) = nullptr;

L3DWorld::~L3DWorld()
{
    // Runs while the lists and objects still exist, so the hook can reach them.
    if (releaseHook)
        releaseHook(*this);
    ReleaseShadowScratch();
    lights.reset();
    // Forced on so that the removal below frees the objects even if a caller had switched
    // destruction off.
    deleteOnRemove = 1;
    RemoveObjectAt(-1);
    // Their markers use a material of the list.
    cameras.reset();
    sounds.reset();
    zones.reset();
    blobs.reset();
    axis.reset();
    background.reset();
    sprites.reset();
    // Goes after the objects, markers, axis and sprites above, which may still refer to materials.
    materials.reset();
    textures.reset();
    // The defaults go last, after the list that names them and the axis drawn with one of them.
    delete m_defaultShadowMaterial;
    delete m_defaultMaterial;
}

int L3DWorld::GetDriverCapability() const { return driver ? driver->IsAccelerated() : 0; }

int32_t L3DWorld::QueryTextureFormat()
{
    // 0 means not learnt yet. Without a driver it stays 0, and a later call tries again.
    if (effectiveTextureFormat == 0 && driver) {
        // A texture that knows no depth of its own asks the world: the requested format.
        effectiveTextureFormat = textureFormat;
        LTexture* probe = driver->CreateTexture(this, "temp", nullptr);
        if (probe) {
            // If the probe reports 32 while 16 was requested, 32 is kept and later calls return it
            // without a new probe. When no probe can be made, the requested format stands.
            effectiveTextureFormat = probe->GetBitsPerPixel();
            driver->DestroyTexture(probe);
        }
    }
    return effectiveTextureFormat;
}

void L3DWorld::DetachMaterial(const LMaterial* material)
{
    // Children hold caches of their own.
    auto detach = [material](L3DObject* o, auto& self) -> void {
        // The lambda receives itself as a parameter because it cannot name itself in its own body;
        // that is how it descends to children at any depth.
        o->RemoveMaterialCaches(material);
        o->ForEachChild([&](L3DObject* c) { self(c, self); });
    };
    for (LDataLinkNode* n = objects.head; n; n = n->next)
        detach(static_cast<L3DObject*>(n->data), detach);
}

int L3DWorld::ExportTextureFile(const LTexture* texture, const char* source, const char* destination,
                                int failIfExists, char* nameBuffer, size_t nameCapacity) const
{
    // The callback replaces the copy entirely and its result is returned as it is. The plain copy
    // below passes 1 whatever failIfExists says and leaves the name buffer alone.
    if (exportCallback)
        return exportCallback(exportUser, texture, source, destination, failIfExists, nameBuffer, nameCapacity);
    return CopyFileTo(source, destination, 1);
}

void L3DWorld::RefreshMaterials()
{
    // The destructor's reset leaves this pointer null, so a call arriving later in the teardown
    // does nothing.
    if (materials)
        materials->RefreshAll();
}

void L3DWorld::SetTextureFormat(int32_t format)
{
    // Compared with the requested format, not the effective one: asking for 16 again changes
    // nothing even if the driver settled on 32.
    if (format == textureFormat)
        return;
    // Both are set before the refresh, so materials that ask for the format get the new one. A
    // nonzero format also means QueryTextureFormat makes no probe.
    textureFormat = effectiveTextureFormat = format;
    RefreshMaterials();
}

int32_t L3DWorld::CountPolygons() const
{
    // An object without mesh frame counts -1.
    int32_t count = 0;
    // Clamping keeps an object without a mesh from lowering the sum: counts of 12, -1 and 8 add up
    // to 20, not 19.
    for (LDataLinkNode* n = objects.head; n; n = n->next)
        count += std::max(0, static_cast<const L3DObject*>(n->data)->GetPolygonCount(1));
    if (const L3DObject* root = cluster ? cluster->GetRoot() : nullptr)
        count += std::max(0, root->GetPolygonCount(1));
    return count;
}

void L3DWorld::ResetCluster()
{
    if (cluster)
        cluster->Optimize();
}

CImageLoader* L3DWorld::GetImageLoader()
{
    // Without filters nothing is made and the next call tries again. Once made, the loader stays
    // with the filters it was given, even if imageFilters changes; the world owns it, so callers
    // must not delete it.
    if (!m_imageLoader && imageFilters)
        m_imageLoader = std::make_unique<CImageLoader>(imageFilters);
    return m_imageLoader.get();
}
