#include "render/opengl/LAPI_OpenGL.h"

#include "render/opengl/LPolygon_OpenGL.h"
#include "render/opengl/LRenderAPI_OpenGL.h"
#include "render/opengl/LTexture_OpenGL.h"
#include "render/opengl/OpenGLLoader.h"

LAPICLBK* LAPI_OpenGL::Create()
{
    if (!IsOpenGLAvailable() || !LoadOpenGL())
        return nullptr;
    // From now on a destroyed world deletes the context its renderers left it.
    L3DWorld::releaseHook = ReleaseWorldContext;
    auto* d = new LAPI_OpenGL;  // owned by the registry's live list
    d->EnumerateModes();
    d->enumerated = 1;
    return d;
}

int LAPI_OpenGL::IsAvailable() { return IsOpenGLAvailable(); }

LAPI_OpenGL::~LAPI_OpenGL()
{
    RemoveAllDisplayDrivers();
    DestroyAllRenderers();
    UnloadOpenGL();
}

LRenderAPICLBK* LAPI_OpenGL::CreateRenderer(L3DWorld* world)
{
    auto* r = new LRenderAPI_OpenGL(world, this);  // owned by the renderer list
    AddRenderer(r);
    return r;
}

LPolygon* LAPI_OpenGL::CreatePolygon(L3DObject* owner, int32_t kind, void* companion)
{
    return new LPolygon_OpenGL(owner, kind, companion);
}

LTexture* LAPI_OpenGL::CreateTexture(L3DWorld* world, const char* name, LCLBKObject* callback)
{
    return new LTexture_OpenGL(world, name, callback);
}

void LAPI_OpenGL::EnumerateModes() { AddPlatformModes(false); }
