// The world's default materials, texture format, image loader and texture export.
#include "engine3d/L3DWorld.h"

#include "core/FilePaths.h"
#include "engine3d/L3DBlob.h"
#include "engine3d/L3DLightAmbiant.h"
#include "engine3d/L3DObject.h"
#include "engine3d/LBaseCamera.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DSound.h"
#include "engine3d/L3DZone.h"
#include "engine3d/LSprite.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LTexture.h"
#include "engine3d/LBaseTexture.h"
#include "render/LAPICLBK.h"
#include "surface/filters/ImageLoader.h"

L3DWorld::L3DWorld()
    : cluster(std::make_unique<LBase3DCluster>(this)),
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
}

void (*L3DWorld::releaseHook)(L3DWorld&) = nullptr;

L3DWorld::~L3DWorld()
{
    if (releaseHook)
        releaseHook(*this);
    ReleaseShadowScratch();
    lights.reset();
    // The octree goes while the materials its polygons use still exist.
    cluster->Reset();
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
    materials.reset();
    textures.reset();
    delete m_defaultShadowMaterial;
    delete m_defaultMaterial;
}

int L3DWorld::GetDriverCapability() const { return driver ? driver->IsAccelerated() : 0; }

int32_t L3DWorld::QueryTextureFormat()
{
    if (effectiveTextureFormat == 0 && driver) {
        // A texture that knows no depth of its own asks the world: the requested format.
        effectiveTextureFormat = textureFormat;
        LTexture* probe = driver->CreateTexture(this, "temp", nullptr);
        if (probe) {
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
        o->RemoveMaterialCaches(material);
        o->ForEachChild([&](L3DObject* c) { self(c, self); });
    };
    for (LDataLinkNode* n = objects.head; n; n = n->next)
        detach(static_cast<L3DObject*>(n->data), detach);
}

int L3DWorld::ExportTextureFile(const LTexture* texture, const char* source, const char* destination,
                                int failIfExists, char* nameBuffer, size_t nameCapacity) const
{
    if (exportCallback)
        return exportCallback(exportUser, texture, source, destination, failIfExists, nameBuffer, nameCapacity);
    return CopyFileTo(source, destination, 1);
}

void L3DWorld::RefreshMaterials()
{
    if (materials)
        materials->RefreshAll();
}

CImageLoader* L3DWorld::GetImageLoader()
{
    if (!m_imageLoader && imageFilters)
        m_imageLoader = std::make_unique<CImageLoader>(imageFilters);
    return m_imageLoader.get();
}
