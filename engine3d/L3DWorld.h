// The world as the geometry, the materials and the textures use it: the render-API driver, the
// two default materials, the material and texture lists, the list of materials with camera
// textures, the ambient light, the palette, the texture format, the image loader, the texture-export callback,
// back-face culling, the camera drawing the current frame, and the object list with its
// insertion, removal and look-ups.
#pragma once

#include <cstddef>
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
class L3DPoint;
class LAPICLBK;
class LBase3DBlob;
class LBase3DCluster;
class LBaseCamera;
class LBaseMaterial;
class LBase3DZone;
class LBaseLight;
class LBaseSound;
class LBaseSprite;
class LBaseTexture;
class LMaterial;
class LPolygon;
class LSprite;
class LTexture;
class QsbChunkWriter;

// World flags.
enum : uint32_t { kWorldClusterMode = 0x4000, kWorldAxisShown = 0x800000 };

// Kinds of things FindObjectAt searches.
enum : uint8_t {
    kPickObjects = 0x2,
    kPickCameras = 0x4,
    kPickBlobs = 0x8,
    kPickZones = 0x10,
    kPickSounds = 0x20,
    kPickLights = 0x40,
};

class L3DWorld {
public:
    // Exports a texture's image file beside a scene being saved; 0 when done. The name buffer
    // (capacity bytes) holds the file's bare name, which the scene records once the hook
    // returns: a hook that writes another file puts that file's name there.
    using ExportCallback = int (*)(void* user, const LTexture* texture, const char* source, const char* destination,
                                   int failIfExists, char* nameBuffer, size_t nameCapacity);

    // The axis object's polygons are made by the driver.
    explicit L3DWorld(LAPICLBK* driver = nullptr);
    ~L3DWorld();
    L3DWorld(const L3DWorld&) = delete;
    L3DWorld& operator=(const L3DWorld&) = delete;

    // Every light, object, camera, sprite, texture, sound, blob and zone removed and destroyed,
    // the background gone, the material list holding only the two defaults; flags 0.
    void RemoveAll();

    LAPICLBK* GetDriver() const { return driver; }
    // Whether the driver draws material caches (its accelerated flag).
    int GetDriverCapability() const;
    // "$Qsp3D Mat$ Default Material", first in the list; the shadow material comes last.
    LMaterial* GetDefaultMaterial() const { return m_defaultMaterial; }
    LMaterial* GetDefaultShadowMaterial() const { return m_defaultShadowMaterial; }
    int32_t GetTextureFormat() const { return textureFormat; }
    // A new depth becomes both the requested and the effective format, and every material
    // re-selects its draw routines for it.
    void SetTextureFormat(int32_t format);
    // The effective format, learnt once from a texture made by the driver.
    int32_t QueryTextureFormat();
    LMaterial* GetBackgroundMaterial() const { return backgroundMaterial; }
    // The sprite's texture set again from the background material's first texture.
    void RefreshBackground();
    // A material with a texture becomes the background (listed when absent), its sprite made
    // when missing (3 when the driver makes none); a material without texture takes the
    // background away and answers 2.
    int SetBackground(LMaterial* material);
    // The sprite (made when missing, 3 when it cannot be) covers width x 640 by height x 480
    // and scales its texture by (a, b); negative values count as 1.
    int SetBackgroundRect(float width, float height, float a, float b);
    // Shows or hides every camera's marker.
    void ShowCameras(int show);
    // World flag 0x4000 := on; the cluster shows its octree's boxes while it is set.
    void SetClusterMode(int on);
    // Collision switched on or off for every object of the list and each of its children.
    void SetCollision(int on);
    // "WORL": culling (inverted), auto-delete, counter, flags, saved cameras, "BKGD", "OUSE".
    void SaveWorld(QsbChunkWriter& writer, uint32_t mask) const;
    // One "CAME" per camera.
    void SaveCameras(QsbChunkWriter& writer, uint32_t mask) const;
    // Takes the material's caches out of every object of the world.
    void DetachMaterial(const LMaterial* material);
    // The export callback when one is set, else a copy that keeps an existing file.
    int ExportTextureFile(const LTexture* texture, const char* source, const char* destination, int failIfExists,
                          char* nameBuffer, size_t nameCapacity) const;
    // Made on first use from the image filters; null without them.
    CImageLoader* GetImageLoader();

    // Appends the object (a clone goes first), counts it, makes it dynamic, gives its polygons
    // without material the default one and hides it while objects are not shown; with bounds
    // the object recomputes its bounding box.
    int AddObject(L3DObject* object, int bounds);
    // Appended whatever its type and made static geometry.
    int AddStaticObject(L3DObject* object, int bounds);
    // Takes the object's clones out first, then the object; destroys it while deleteOnRemove
    // is 1, whether or not it stood in the list. 0.
    int RemoveObject(L3DObject* object);
    // -1 removes every object; 1 when no object stands at the index.
    int RemoveObjectAt(int32_t index);
    // Scales the object at the index, or for -1 every object that is not static (each with its
    // children); 1 when no object stands at the index, else 0.
    int Scale(float sx, float sy, float sz, int32_t index);
    int32_t GetObjectIndex(const L3DObject* object) const { return objects.IndexOf(object); }
    L3DObject* GetObjectAt(int32_t index) const;
    int32_t GetObjectCount() const { return objects.count; }
    // The first object of that name, or of one of its children (case ignored).
    L3DObject* FindObject(const char* name) const;
    // The first object of that name (case ignored) after the given one, children included, in
    // the order FindObject searches; null when the given object is not met.
    L3DObject* FindNextObject(const L3DObject* object, const char* name) const;
    // The camera sees the new octree at its next frame; 0 when every static object is in the
    // octree, 1 when some stay outside it (made static after the octree was built).
    int OptimizeCluster(L3DCamera* camera);
    // One frame of the world for the camera, through the camera's renderer: the camera's own
    // pre-pass and collisions, background, scene (when the camera's render mode is 4), axis,
    // grid and sprites, in that order.
    void Render(L3DCamera* camera);
    // Depth list, blobs, the cluster's passes and the depth list drained.
    void RenderScene(L3DCamera* camera);
    // The background sprite stretched over the viewport, its texture turning with the camera
    // while the background follows it.
    void DrawBackground(L3DCamera* camera);
    // The axis object at the object's place, or at the origin for null.
    void DrawAxis(L3DCamera* camera, L3DObject* object);
    // The nearest polygon under the screen point; null without a current renderer.
    LPolygon* FindPolygonAt(L3DCamera* camera, int32_t x, int32_t y);
    // The kinds searched in the order objects, lights, zones, cameras, blobs, sounds; 0 without
    // a current renderer.
    L3DObject* FindObjectAt(L3DCamera* camera, int32_t x, int32_t y, uint8_t kinds);

    // Renames every object whose name begins with "Object" or "NoName" to "Object 1", 2, ...
    void RenumberObjects();
    // Every material of the world re-selects its textures' draw routines (after a scene load).
    void RefreshMaterials();
    // The polygons of every object, children included, and of the static octree.
    int32_t CountPolygons() const;
    // The static objects merged into the octree, when there is none yet.
    void ResetCluster();

    // Runs first in every world's destructor once a renderer has set it: it frees what the
    // renderers left with the world.
    static void (*releaseHook)(L3DWorld& world);

    LAPICLBK* driver = nullptr;  // not owned
    int32_t culling = 1;
    void* glContext = nullptr;   // the OpenGL context the world's renderers share
    int32_t glContextUsers = 0;  // changed only by the OpenGL renderer
    cPalette* palette = nullptr;  // not owned
    int32_t textureFormat = 16;
    int32_t effectiveTextureFormat = 0;
    const CImageFltManager* imageFilters = nullptr;  // not owned
    ExportCallback exportCallback = nullptr;
    void* exportUser = nullptr;  // handed to exportCallback
    L3DCamera* currentCamera = nullptr;
    LDataLink objects;  // owns its objects
    int32_t deleteOnRemove = 1;
    int32_t objectCounter = 0;
    int32_t objectsShown = 1;
    LDataLink cameraTextureMaterials;
    uint32_t worldFlags = 0;
    float objectBackOff = 5.0f;
    float polygonBackOff = 10.0f;
    int32_t brickCount = 0, sphereCount = 0, pyramidCount = 0, planeCount = 0;
    // The panorama behind the scene, drawn over widthFraction x heightFraction of the viewport.
    std::unique_ptr<LSprite> background;
    int32_t backgroundFollowsCamera = 1;
    float backgroundWidthFraction = 1.0f, backgroundHeightFraction = 1.0f;
    LMaterial* backgroundMaterial = nullptr;  // not owned: the material list has it
    uint32_t userValue = 0;                   // saved in "OUSE"
    std::unique_ptr<L3DObject> axis;  // "Axis_Obj", outside the object list
    std::unique_ptr<LBase3DCluster> cluster;
    std::unique_ptr<LBase3DBlob> blobs;
    std::unique_ptr<LBaseSprite> sprites;
    std::unique_ptr<LBaseSound> sounds;
    std::unique_ptr<LBase3DZone> zones;
    std::unique_ptr<LBaseLight> lights;
    std::unique_ptr<LBaseMaterial> materials;
    std::unique_ptr<LBaseTexture> textures;
    std::unique_ptr<LBaseCamera> cameras;  // owns its cameras
    // Vector (-50, -50, 50), intensity 0, night 0, white.
    std::unique_ptr<L3DLightAmbiant> ambient;

private:
    // The wireframe axes of 50 units with their arrowheads and letters.
    void BuildAxis();
    // The scratch shadow polygon's points, made by the first frame of this world.
    void FillShadowScratch();
    void ReleaseShadowScratch();
    // The camera swept against every dynamic object, then against the geometry around its move.
    void CollideCamera(L3DCamera* camera);

    LMaterial* m_defaultMaterial;
    std::vector<L3DPoint*> m_scratchPoints;
    LMaterial* m_defaultShadowMaterial;
    std::unique_ptr<CImageLoader> m_imageLoader;
};
