// The script class Texture: an engine texture of a World filled from a picture (the Pictures
// bank first, then the disk), from a Surface it then shows, or blank with a drawing Surface of
// its own; and the copy of 2D surfaces into textures that every 3D texture uses.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "engine3d/LManageCLBKObject.h"
#include "ui/SurfaceView3D.h"

#include <string>

class CISurface;
class CIWorld;
class LTexture;
class cSurfaceRef;

class CITexture : public CIBaseClassImpl, public LCLBKObject, public SurfaceTextureLink {
public:
    explicit CITexture(CInterpretor* interpretor);

    void Execute(int memberId) override;
    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    void Construct() override;
    bool IsReferenced() override { return true; }
    void OnEngineDelete() override;

    LTexture* Engine() const { return m_texture; }
    CIWorld* World() const { return m_world; }
    // The World's views and the shown surface repaint.
    void NotifyChanged();
    // The surface's link: its pixels are copied in after each of its refreshes.
    CIBaseClassImpl* LinkObject() override { return this; }
    void SurfacePixelsChanged(cSurfaceRef* back) override;
    // A new Texture of the World from the Surface or the image name of argument i (a blob's
    // picture). Raises 15 and the loading errors.
    static CITexture* MakeFromPicture(CInterpretor* interpretor, CIWorld* world, int i);
    // Shows the Surface, or loads the image, of argument i.
    void LoadPicture(int i) { LoadFromArgument(i); }

private:
    friend CITexture* GetTextureObject(CInterpretor* interpretor, CIWorld* world, LTexture* texture);
    void CreateFromFile(const char* name);
    void CreateFromSurface(CISurface* surface);
    void CreateBlank(int32_t width, int32_t height, const char* name);
    // Makes the engine texture through the world's driver and adds it to the world; 15.
    void MakeEngineTexture(const char* name);
    void LoadFromArgument(int i);
    // The picture of a name (bank element, else a disk file) into the texture; false when none.
    bool LoadImage(const std::string& name);
    // The texture's own loader: the pixels again from the reload name or the surface.
    static int ReloadPixels(LTexture* texture);
    void Link();
    // Follows the surface (null: none) and no longer the previous one.
    void FollowSurface(CISurface* surface);

    CIWorld* m_world = nullptr;
    LTexture* m_texture = nullptr;  // the world's texture list owns it
    CISurface* m_surface = nullptr;
    bool m_ownSurface = false;
    std::string m_reloadName;
};

// Copies a 2D surface into the texture (converted to the texture's depth, rows top first);
// false when memory runs out.
bool CopySurfaceToTexture(LTexture* texture, cSurfaceRef* source, CInterpretor* interpretor);
// The picture of a name into the texture: the Pictures bank element of the name without its
// extension first, else the file; false when neither fills it.
bool LoadPictureIntoTexture(CInterpretor* interpretor, LTexture* texture, const std::string& name);
// The Texture object of an engine texture, made and bound on first use; null for none.
CITexture* GetTextureObject(CInterpretor* interpretor, CIWorld* world, LTexture* texture);
// The Texture of argument i, null when it is none.
CITexture* TextureArg(CInterpretor* interpretor, int i);

void RegisterTextureClass();
