// The world as the geometry, the materials and the textures use it: the render-API driver, the
// two default materials, the material and texture lists, the list of materials with camera
// textures, the ambient light, the palette, the texture format, the image loader, the texture-export callback,
// back-face culling and the camera drawing the current frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/LDataLink.h"

class CImageFltManager;
class CImageLoader;
class cPalette;
class L3DCamera;
class L3DLightAmbiant;
class L3DObject;
class LAPICLBK;
class LBaseMaterial;
class LBaseTexture;
class LMaterial;
class LTexture;

class L3DWorld {
public:
    // Exports a texture's image file beside a scene being saved; 0 when done.
    using ExportCallback = int (*)(const LTexture* texture, const char* source, const char* destination,
                                   int failIfExists, const char* fileNamePart);

    L3DWorld();
    ~L3DWorld();
    L3DWorld(const L3DWorld&) = delete;
    L3DWorld& operator=(const L3DWorld&) = delete;

    LAPICLBK* GetDriver() const { return driver; }
    // "$Qsp3D Mat$ Default Material", first in the list; the shadow material comes last.
    LMaterial* GetDefaultMaterial() const { return m_defaultMaterial; }
    LMaterial* GetDefaultShadowMaterial() const { return m_defaultShadowMaterial; }
    int32_t GetTextureFormat() const { return textureFormat; }
    // The effective format, learnt once from a texture made by the driver.
    int32_t QueryTextureFormat();
    // No background exists yet.
    LMaterial* GetBackgroundMaterial() const { return nullptr; }
    void RefreshBackground() {}
    // Takes the material's caches out of every object of the world.
    void DetachMaterial(const LMaterial* material);
    // The export callback when one is set, else a copy that keeps an existing file.
    int ExportTextureFile(const LTexture* texture, const char* source, const char* destination, int failIfExists,
                          const char* fileNamePart) const;
    // Made on first use from the image filters; null without them.
    CImageLoader* GetImageLoader();

    LAPICLBK* driver = nullptr;  // not owned
    int32_t culling = 1;
    cPalette* palette = nullptr;  // not owned
    int32_t textureFormat = 16;
    int32_t effectiveTextureFormat = 0;
    const CImageFltManager* imageFilters = nullptr;  // not owned
    ExportCallback exportCallback = nullptr;
    L3DCamera* currentCamera = nullptr;
    std::vector<L3DObject*> objects;  // not owned
    LDataLink cameraTextureMaterials;
    std::unique_ptr<LBaseMaterial> materials;
    std::unique_ptr<LBaseTexture> textures;
    // Vector (-50, -50, 50), intensity 0, night 0, white.
    std::unique_ptr<L3DLightAmbiant> ambient;

private:
    LMaterial* m_defaultMaterial;
    LMaterial* m_defaultShadowMaterial;
    std::unique_ptr<CImageLoader> m_imageLoader;
};
