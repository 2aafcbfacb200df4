// The script class Material: an engine material of a World (colour, reflection, opacity,
// texture slots, drawing modes, blending, collision) and the animation of its texture
// coordinates on the interpreter's tick list.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/Refresh.h"
#include "engine3d/LManageCLBKObject.h"

#include <cstdint>

class CITexture;
class CIWorld;
class LMaterial;

class CIMaterial : public CIBaseClassImpl, public LCLBKObject, public CInterrupt {
public:
    explicit CIMaterial(CInterpretor* interpretor);

    void Execute(int memberId) override;
    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    void Construct() override;
    bool IsReferenced() override { return true; }
    void OnEngineDelete() override;
    // Shifts the texture coordinates by the speeds for the time since the last tick.
    void Tick(uint32_t now) override;

    // The script material of an engine material, made and linked on first use; null for none.
    static CIMaterial* WrapEngineMaterial(CInterpretor* interpretor, CIWorld* world, LMaterial* material);
    // A new material of the world with the texture (null: none) in slot 0 and the default colour;
    // raises 15 when it cannot be made.
    static CIMaterial* MakeInWorld(CInterpretor* interpretor, CIWorld* world, const char* name, CITexture* texture);
    LMaterial* Engine() const { return m_material; }
    CIWorld* World() const { return m_world; }

private:
    // Makes the engine material; 15 when it cannot be made.
    void Make(CIWorld* world, const char* name, CITexture* texture, uint32_t colour);
    void AnimUV(int set);
    void Changed();

    CIWorld* m_world = nullptr;
    LMaterial* m_material = nullptr;  // owned by the world's material list
    float m_speed[2][2] = {{0, 0}, {0, 0}};
    uint32_t m_tickHandle = 0;
    bool m_animating[2] = {false, false};
};

void RegisterMaterialClass();
