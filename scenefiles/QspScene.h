// Structured-text scene files: loading a whole world section group by section group under a
// load mask, or one named object with its descendants. One QspContext serves one load.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class InputStream;
class L3DObject;
class L3DWorld;
class LMaterial;
class LPolygon;
class QspTextFile;
struct SceneLoadResult;

class QspContext {
public:
    QspContext() = default;
    QspContext(const QspContext&) = delete;
    QspContext& operator=(const QspContext&) = delete;

    struct MaterialRecord {
        LMaterial* material = nullptr;
        std::vector<LPolygon*> polygons;  // waiting for the material while an object is read
    };

    uint32_t version = 0;
    L3DWorld* world = nullptr;
    QspTextFile* parser = nullptr;  // the load's, for its duration
    uint32_t cameraCount = 0;
    uint32_t mask = 0;
    L3DObject* lastObject = nullptr;
    SceneLoadResult* result = nullptr;
    std::vector<LMaterial*> mirrors;
    // One per material read, then the world's default material.
    std::vector<MaterialRecord> records;
    uint32_t materialCount = 0;
    // (name in the file, name the world gave it).
    std::vector<std::pair<std::string, std::string>> renames;
    // Names a single-object load takes: the wanted one, then the descendants found.
    std::vector<std::string> wanted;
};

// 1 on success; 0 for a file that cannot be opened or indexed, or too new a version.
int LoadWorldFileQSP(QspContext& context, const char* path, L3DWorld* world, uint32_t mask, SceneLoadResult* result);
int LoadWorldQSP(QspContext& context, InputStream* stream, L3DWorld* world, uint32_t mask, SceneLoadResult* result);
// The object (case ignored; an empty name takes the first object loaded) with its descendants
// and the file's materials; null when none of that name was loaded.
L3DObject* LoadObjectFileQSP(QspContext& context, const char* path, L3DWorld* world, const char* name);
L3DObject* LoadObjectQSP(QspContext& context, InputStream* stream, L3DWorld* world, const char* name);
