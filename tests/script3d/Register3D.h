// Test aid: the Surface, Vector and 3D classes registered, and the render-API registry with
// its software driver installed, for the script runs of the tests and benchmarks.
#pragma once

#include "core/DisplayInterface.h"
#include "render/LAPIRegistry.h"
#include "script3d/CICamera.h"
#include "script3d/CILight.h"
#include "script3d/CIMaterial.h"
#include "script3d/CIObject.h"
#include "script3d/CIPosition.h"
#include "script3d/CITexture.h"
#include "script3d/CIWorld.h"
#include "surface/SurfaceLibrary.h"
#include "system/CIVector.h"
#include "ui/CISprite.h"
#include "ui/CISurface.h"

inline void Register3DScriptClasses()
{
    InitSurfaceLibrary();
    RegisterSurfaceClass();
    RegisterSpriteClass();
    RegisterVectorClass();
    RegisterWorldClass();
    RegisterCameraClass();
    RegisterObjectClass();
    RegisterPositionClass();
    RegisterLightClass();
    RegisterMaterialClass();
    RegisterTextureClass();
    SetRenderApiRegistry(RenderApiRegistryTable());
}
