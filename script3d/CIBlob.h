// The script class Blob: a flat textured rectangle of a World that turns toward the camera on
// every frame about the axes the script chooses, covered by a Material.
#pragma once

#include "script3d/CILocation.h"

class CIMaterial;
class L3DBlob;

class CIBlob : public CILocation {
public:
    explicit CIBlob(CInterpretor* interpretor);

    void Execute(int memberId) override;
    // Removes and deletes the engine blob (outside the teardown); the Material stays.
    void Destroy(int flag) override;
    // The blob dies with its World and with its Material.
    int OnObjectDying(CIBaseClassImpl* dying) override;
    // A World, a position, a picture (Material, Texture, Surface or image name), then a name and
    // a width and height in any order. Raises 14, 54, 117, 118 and the Texture's errors.
    void Construct() override;
    void NotifyChanged() override;
    void OnEngineDelete() override;

    // The Blob of an engine blob, made and linked on first use; null for none. Raises 86, 15.
    static CIBlob* WrapEngineBlob(CInterpretor* interpretor, CIWorld* world, L3DBlob* blob);
    L3DBlob* Engine() const { return m_blob; }

private:
    // The Material of the picture argument i, made when it is no Material.
    CIMaterial* PictureMaterial(CIWorld* world, int i);
    void SetImage();
    void SetSize(int axis);

    CIMaterial* m_material = nullptr;  // not owned
    L3DBlob* m_blob = nullptr;         // owned by the World's blob list
};

void RegisterBlobClass();
