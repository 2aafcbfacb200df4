// Binary scene files: loading a whole world, or one named object with its descendants, and
// saving a world or one object. One QsbContext serves one load or save.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class InputStream;
class L3DObject;
class L3DWorld;
class LMaterial;
class LPolygon;
class OutputStream;
class QsbChunkReader;
struct SceneLoadResult;

// Load mask bits (the sections read).
enum : uint32_t {
    kQsbLoadWorld = 0x2,
    kQsbLoadCameras = 0x4,
    kQsbLoadStatic = 0x8,
    kQsbLoadDynamic = 0x10,
    kQsbLoadSounds = 0x20,
    kQsbLoadLights = 0x40,
    kQsbLoadMaterials = 0x80,
    kQsbLoadZones = 0x200,
    kQsbLoadBlobs = 0x400,
    kQsbLoadTextures = 0x800,
};

// Save mask bits (the sections written).
enum : uint32_t {
    kQsbSaveWorld = 0x2,
    kQsbSaveCameras = 0x4,
    kQsbSaveStatic = 0x8,
    kQsbSaveDynamic = 0x10,
    kQsbSaveSounds = 0x20,
    kQsbSaveLights = 0x40,
    kQsbSaveMaterials = 0x80,
    kQsbSaveSprites = 0x100,
    kQsbSaveExportTextures = 0x200,
    kQsbSaveZones = 0x400,
    kQsbSaveBlobs = 0x800,
    kQsbSaveTextures = 0x1000,
};

class QsbContext {
public:
    QsbContext() = default;
    QsbContext(const QsbContext&) = delete;
    QsbContext& operator=(const QsbContext&) = delete;

    uint32_t version = 0;
    L3DWorld* world = nullptr;
    QsbChunkReader* reader = nullptr;
    uint32_t mask = 0;
    SceneLoadResult* result = nullptr;
    // Materials made by the load that asked for the one-plane test.
    std::vector<LMaterial*> onePlane;
    // Entry 0 the world's default material, then the "BMAT" records in file order; each with
    // the polygons of the object being read that wait for it.
    std::vector<LMaterial*> materials;
    std::vector<std::vector<LPolygon*>> waiting;
    // Names a single-object load takes: the wanted one, then the descendants found.
    std::vector<std::string> wanted;
};

// 1 on success; 0 for a wrong outer tag, too new a version or a file that cannot be opened.
int LoadWorldFileQSB(QsbContext& context, const char* path, L3DWorld* world, uint32_t mask, SceneLoadResult* result);
int LoadWorldQSB(QsbContext& context, InputStream* stream, L3DWorld* world, uint32_t mask, SceneLoadResult* result);
// The object (case ignored; an empty name takes the first object) with its descendants.
L3DObject* LoadObjectFileQSB(QsbContext& context, const char* path, L3DWorld* world, const char* name);
L3DObject* LoadObjectQSB(QsbContext& context, InputStream* stream, L3DWorld* world, const char* name);

// The world's sections under the mask; a save reports no failure, but a file
// whose writing failed is removed. With kQsbSaveExportTextures and a target folder, the
// texture images are copied into that folder.
void SaveWorldQSB(QsbContext& context, const char* path, L3DWorld* world, uint32_t mask, const char* targetDir);
// Into a caller's stream; 0 when the world is null or a write failed.
int SaveWorldQSB(OutputStream& stream, L3DWorld* world, uint32_t mask);
void SaveObjectQSB(QsbContext& context, const char* path, L3DWorld* world, L3DObject* object, const char* targetDir);
