// The world as the geometry, the materials and the textures use it: the render-API driver, the
// two default materials, the material and texture lists, the list of materials with camera
// textures, the ambient light, the palette, the texture format, the image loader, the texture-export callback,
// back-face culling, the camera drawing the current frame, and the object list with its
// insertion, removal and look-ups.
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

    // Appends the object (a clone goes first), counts it, makes it dynamic and hides it while
    // objects are not shown; with bounds the object recomputes its bounding box.
    int AddObject(L3DObject* object, int bounds);
    // Appended whatever its type and made static geometry.
    int AddStaticObject(L3DObject* object, int bounds);
    // Takes the object's clones out first, then the object; destroys it while deleteOnRemove
    // is 1, whether or not it stood in the list. 0.
    int RemoveObject(L3DObject* object);
    // -1 removes every object; 1 when no object stands at the index.
    int RemoveObjectAt(int32_t index);
    int32_t GetObjectIndex(const L3DObject* object) const { return objects.IndexOf(object); }
    L3DObject* GetObjectAt(int32_t index) const;
    int32_t GetObjectCount() const { return objects.count; }
    // The first object of that name, or of one of its children (case ignored).
    L3DObject* FindObject(const char* name) const;
    // Renames every object whose name begins with "Object" or "NoName" to "Object 1", 2, ...
    void RenumberObjects();

    LAPICLBK* driver = nullptr;  // not owned
    int32_t culling = 1;
    cPalette* palette = nullptr;  // not owned
    int32_t textureFormat = 16;
    int32_t effectiveTextureFormat = 0;
    const CImageFltManager* imageFilters = nullptr;  // not owned
    ExportCallback exportCallback = nullptr;
    L3DCamera* currentCamera = nullptr;
    LDataLink objects;  // owns its objects
    int32_t deleteOnRemove = 1;
    int32_t objectCounter = 0;
    int32_t objectsShown = 1;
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
