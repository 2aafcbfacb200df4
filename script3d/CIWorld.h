// The script class World: one engine world shown on a surface, the script objects of its
// items, its rendering switches and ambient light, primitive shapes, the cameras that show it
// and the collision pairs of each frame.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "scenefiles/SceneLoadResult.h"

#include <cstdint>
#include <memory>
#include <vector>

class CElement;
class CInterpretor;
class CICamera;
class CISurface;
class L3DObject;
class L3DWorld;
class LTexture;
class cSurfaceRef;

class CIWorld : public CIBaseClassImpl {
public:
    explicit CIWorld(CInterpretor* interpretor);
    ~CIWorld() override;

    void Execute(int memberId) override;
    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    void Construct() override;

    L3DWorld* Engine() const { return m_world.get(); }
    // Lists the camera once and makes it the only active one; nothing for a camera without a
    // renderer; 59 when its renderer's depth is not the world's texture format.
    void AttachCamera(CICamera* camera);
    void SetActiveCamera(CICamera* camera);
    // Unlists the camera; when no listed camera is active, the first one left becomes so.
    void DetachCamera(CICamera* camera);
    const std::vector<CICamera*>& Cameras() const { return m_cameras; }
    // Every listed camera marks its target for redrawing. Inline: every step of a playing
    // Object asks it.
    void RefreshViews()
    {
        if (!m_cameras.empty())
            RefreshCameraViews();
    }
    // Queues an unordered pair once for OnCollisions (b may be null).
    void AddCollisionPair(CIBaseClassImpl* a, CIBaseClassImpl* b);
    // Posts the queued pairs to OnCollisions and empties the queue; nothing without handler.
    void FlushCollisions();
    uint32_t OnCollideHandler() const { return m_onCollide; }
    uint32_t OnCollisionsHandler() const { return m_onCollisions; }
    size_t PendingPairCount() const { return m_pairs.size(); }

    // A scene file into the world: the application's 3D bank first, then the disk; with a
    // place for it, only the named object, stored there. 0 or a script error code.
    int LoadFile(const char* name, const char* folder, uint32_t mask, SceneLoadResult* record, const char* objectName,
                 L3DObject** out);
    int LoadStream(CElement* element, uint32_t mask, SceneLoadResult* record, const char* objectName,
                   L3DObject** out);
    // The object with the world's materials, its texture images beside the file; nothing is
    // reported.
    void SaveObject(const char* file, L3DObject* object);
    // The object is made static by the next Optimize (once, however often it is marked).
    void MarkStatic(L3DObject* object);
    // The engine's export of a texture image during a save (user: the World): an existing
    // destination is kept when asked; the image of the texture's Texture surface or of the
    // Pictures bank element is written, else the source file copied.
    static int ExportTextureFile(void* user, const LTexture* texture, const char* source, const char* destination,
                                 int keepExisting, char* nameBuffer, size_t nameCapacity);

private:
    struct Pair {
        CIBaseClassImpl* first;
        CIBaseClassImpl* second;
    };
    template <class Find>
    void FindItem(int classId, int32_t count, Find&& find);
    void FindObject();
    void FindLight();
    // GetZone or GetBlob.
    void FindZoneOrBlob(bool zone);
    void GroupSwitch(int memberId);
    void CreateShape(int memberId);
    void SetLightVector();
    void SetStatic();
    void Optimize();
    void LoadMember();
    void LoadObjectMember();
    void SaveMember();
    // The background picture (a file or a Surface) and its rectangle; 1 when the engine took both.
    void SetBackgroundMember();
    // Every engine texture without a Texture object gets one.
    void BindNewTextures();

    void RefreshCameraViews();

    std::vector<Pair> m_pairs;
    uint32_t m_onCollide = 0;
    uint32_t m_onCollisions = 0;
    std::unique_ptr<L3DWorld> m_world;
    std::vector<CICamera*> m_cameras;
    // Objects that SetStatic marked for the next Optimize.
    std::vector<L3DObject*> m_staticMarks;
    SceneLoadResult m_loadResult;
};

// The image written at the destination in the format its extension names (".jpg" or ".jpeg"
// JPEG, ".bmp" BMP, anything else PNG with ".png" appended to the destination and to the name
// buffer of nameCapacity bytes), at 24 bits when the format cannot take the image's depth. 1
// when written.
int WriteTextureImage(CInterpretor* interpretor, cSurfaceRef* image, const char* destination, char* nameBuffer,
                      size_t nameCapacity);

// The World of argument i, null when it is none.
CIWorld* WorldArg(CInterpretor* interpretor, int i);

void RegisterWorldClass();
