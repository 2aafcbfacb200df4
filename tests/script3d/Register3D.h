// Test aid: the Surface, Vector and 3D classes registered, and the render-API registry with
// its software driver installed, for the script runs of the tests and benchmarks.
#pragma once

#include "core/DisplayInterface.h"
#include "render/LAPIRegistry.h"
#include "script3d/CIBlob.h"
#include "script3d/CICamera.h"
#include "script3d/CILight.h"
#include "script3d/CIMaterial.h"
#include "script3d/CIObject.h"
#include "script3d/CIPoint3D.h"
#include "script3d/CIPolygon.h"
#include "script3d/CIPosition.h"
#include "script3d/CISpeaker.h"
#include "script3d/CITexture.h"
#include "script3d/CIWorld.h"
#include "script3d/CIZone.h"
#include "surface/SurfaceLibrary.h"
#include "system/CIDisplay.h"
#include "system/CIVector.h"
#include "ui/CIPointArray.h"
#include "ui/CISprite.h"
#include "ui/CISurface.h"

inline void Register3DScriptClasses()
{
    InitSurfaceLibrary();
    RegisterSurfaceClass();
    RegisterPointArrayClass();
    RegisterSpriteClass();
    RegisterVectorClass();
    RegisterWorldClass();
    RegisterCameraClass();
    RegisterObjectClass();
    RegisterPositionClass();
    RegisterLightClass();
    RegisterMaterialClass();
    RegisterTextureClass();
    RegisterPoint3DClass();
    RegisterPolygonClass();
    RegisterZoneClass();
    RegisterBlobClass();
    RegisterSpeakerClass();
    RegisterDisplayClass();
    SetRenderApiRegistry(RenderApiRegistryTable());
}
