/*
 * Ties a surface to an engine renderer and keeps the two in step. AttachWorld picks the driver,
 * creates the renderer, sets its display mode and hands a WorldView to the surface; later calls
 * find the view again through the surface. The view passes modes, sprites, frames and new back
 * surfaces on to the world and the renderer. The camera is set separately once the view exists,
 * and RenderFrame needs one.
 */
#include "script3d/WorldView.h"

#include "core/Interpretor.h"
#include "engine3d/LAPICLBK.h"
#include "render/software/LRenderAPI_Surface_Win32.h"
#include "script3d/CICamera.h"
#include "script3d/CIWorld.h"
#include "script3d/Sprite3D.h"
#include "surface/SurfaceRef.h"
#include "ui/CISurface.h"

#include <memory>
#include <new>

namespace {

constexpr uint32_t kSoftwareId = 0x32335753;  // "SW32"
constexpr uint32_t kViewFlags = 0x90;
constexpr uint32_t kAntiAliasFeature = 2;
constexpr int32_t kKeepValue = -99999;  // a mode value the renderer keeps

// The display device the script chose for the driver (null when none is known) and its
// display driver: the chosen one, else the device's default.
struct KnownDisplay {
    LDisplayDriverInfo* device = nullptr;
    LDeviceInfo* driver = nullptr;
};

KnownDisplay KnownDisplayOf(CInterpretor* in, LAPICLBK* driver)
{
    KnownDisplay known;
    // The interpreter's records belong to its current driver; another driver's are not known.
    if (driver != in->GetRenderAPIDriver())
        return known;
    known.device = static_cast<LDisplayDriverInfo*>(in->GetDisplayDeviceInfo());
    if (!known.device)
        return known;
    known.driver = static_cast<LDeviceInfo*>(in->GetDisplayDriverInfo());
    if (!known.driver)
        known.driver = known.device->defaultDevice;
    // The driver can still be null here, when none is chosen and the device has no default, so
    // callers test the two fields separately.
    return known;
}

// The display driver's mode closest to the size at the depth becomes its chosen mode, the
// driver the device's, and the renderer takes the device without switching.
void ChooseClosestMode(LAPICLBK* driver, LRenderAPICLBK* renderer, const KnownDisplay& known, int32_t width,
                       int32_t height, int32_t depth, int windowed)
{
    const uint32_t size[2] = {uint32_t(width), uint32_t(height)};
    LDisplayModeInfo* mode =
        known.driver ? driver->FindClosestMode(size, known.device, known.driver, 0, uint8_t(depth)) : nullptr;
    // Without a matching mode the records and the renderer stay as they were.
    if (!mode)
        return;
    // SetDevice is given only the device, so the driver and mode must be written into the records
    // first. The choice outlasts this call: it is also the default that KnownDisplayOf falls back
    // on.
    known.device->defaultDevice = known.driver;
    known.driver->selectedMode = mode;
    renderer->SetDevice(known.device, windowed, 0);
}

// The view destroys the renderer it was given, but only borrows the driver, the world and the
// camera.
class WorldView final : public SurfaceView3D {
public:
    WorldView(LAPICLBK* driver, LRenderAPICLBK* renderer, CIWorld* world, bool hasWindow)
        : m_driver(driver), m_renderer(renderer), m_world(world), m_hasWindow(hasWindow)
    {
    }
    ~WorldView() override
    {
        // The camera must be let go while the renderer still exists.
        m_renderer->DetachCamera();
        m_driver->DestroyRenderer(m_renderer);
    }

    bool HasCamera() const override { return m_camera != nullptr; }
    // HasCamera must be true before this is called, as the camera is not tested here.
    void RenderFrame() override { m_camera->RenderFrame(); }
    void BackSurfaceReplaced(cSurfaceRef* back) override
    {
        // Only the software renderer is handed the back surface, and the cast below is valid only
        // for that driver's renderer.
        if (m_driver->GetId() != kSoftwareId || !back)
            return;
        auto* software = static_cast<LRenderAPI_Surface_Win32*>(m_renderer);
        software->width = uint32_t(back->Width());
        software->height = uint32_t(back->Height());
        software->SetSurface(back);
        // The camera is attached again last, when the renderer already has its new size and
        // surface.
        if (m_camera && m_camera->Engine())
            m_renderer->AttachCamera(m_camera->Engine());
    }
    std::unique_ptr<SpriteView3D> MakeSprite(const SpriteState3D& sprite, const SpriteView3D* next) override
    {
        // A world whose engine part is gone yields no sprite.
        return m_world->Engine() ? Sprite3D::Make(m_world->GetInterpretor(), m_world->Engine(), sprite, next) : nullptr;
    }
    bool IsFullScreen() const override { return (m_renderer->modeFlags & kRenderFullScreen) != 0; }
    void RendererSize(int32_t* width, int32_t* height) const override
    {
        *width = int32_t(m_renderer->width);
        *height = int32_t(m_renderer->height);
    }
    int32_t RendererDepth() const override { return m_renderer->depth; }
    int SetMode(uint32_t flags, int32_t width, int32_t height, int32_t depth) override
    {
        // Full screen takes the known display's closest mode first.
        if ((flags & kRenderFullScreen) && m_hasWindow) {
            // The search needs a real depth, so the keep marker is replaced by the renderer's
            // present depth. SetMode below still gets the marker as it came.
            const KnownDisplay known = KnownDisplayOf(m_world->GetInterpretor(), m_driver);
            if (known.device)
                ChooseClosestMode(m_driver, m_renderer, known, width, height,
                                  depth == kKeepValue ? m_renderer->depth : depth, 0);
        }
        return m_renderer->SetMode(flags, width, height, depth);
    }
    void SetAntiAlias(bool on) override
    {
        // A renderer without the feature ignores the request silently.
        if (!m_renderer->IsFeatureSupported(kAntiAliasFeature))
            return;
        if (on)
            m_renderer->EnableFeature(kAntiAliasFeature);
        else
            m_renderer->DisableFeature(kAntiAliasFeature);
    }
    bool ObjectDying(CIBaseClassImpl* dying) override
    {
        // A dying camera is only detached and the view lives on without one. The answer is true
        // for the world alone, which the view cannot do without.
        if (dying == m_camera)
            SetCamera(nullptr);
        return dying == m_world;
    }

    void SetCamera(CICamera* camera)
    {
        if (!camera) {
            m_renderer->DetachCamera();
            m_camera = nullptr;
            return;
        }
        // The renderer takes the camera's engine part, while the view keeps the script object so
        // that ObjectDying can recognise it.
        m_renderer->AttachCamera(camera->Engine());
        m_camera = camera;
    }
    LAPICLBK* Driver() const { return m_driver; }
    LRenderAPICLBK* Renderer() const { return m_renderer; }

private:
    LAPICLBK* m_driver;
    LRenderAPICLBK* m_renderer;  // made by the driver, destroyed through it
    CIWorld* m_world;
    // Fixed at creation: without a window, SetMode skips the search for a display mode.
    bool m_hasWindow;
    CICamera* m_camera = nullptr;
};

// The cast relies on WorldView being the only kind of view given to a surface; null stays null.
WorldView* ViewOf(CISurface* surface) { return static_cast<WorldView*>(surface->View3D()); }

bool HasWindow(CISurface* surface) { return surface->Owner() && surface->Owner()->OwnerWindowHandle(); }

}  // namespace

LAPICLBK* GetDisplayInterface(CISurface* surface)
{
    // An existing view keeps the driver that made its renderer, even if the interpreter has since
    // changed to another.
    if (WorldView* view = ViewOf(surface))
        return view->Driver();
    CInterpretor* in = surface->CIBaseClassImpl::GetInterpretor();
    if (surface->Owner())
        if (LAPICLBK* driver = in->GetRenderAPIDriver())
            return driver;
    return in->GetSoftwareRenderAPIDriver();
}

LRenderAPICLBK* ViewRenderer(CISurface* surface)
{
    WorldView* view = ViewOf(surface);
    return view ? view->Renderer() : nullptr;
}

LRenderAPICLBK* AttachWorld(CISurface* surface, CIWorld* world)
{
    if (WorldView* view = ViewOf(surface))
        return view->Renderer();
    CInterpretor* in = surface->CIBaseClassImpl::GetInterpretor();
    LAPICLBK* driver = GetDisplayInterface(surface);
    // RaiseError is relied on not to return: each check uses what the one before it established.
    if (!world)
        in->RaiseError(44);
    if (!world->Engine())
        in->RaiseError(55);
    if (!driver || world->Engine()->GetDriver() != driver)
        in->RaiseError(97);
    LRenderAPICLBK* renderer = driver->CreateRenderer(world->Engine());
    if (!renderer)
        return nullptr;
    // Null for a surface without a window, which then skips the display search and leaves the
    // interpreter's depths alone.
    void* window = HasWindow(surface) ? surface->Owner()->OwnerWindowHandle() : nullptr;
    uint32_t mode = kRenderWindowed;
    // A surface in 2D full screen gives the display back, and its view opens full screen.
    if (surface->IsFullScreen()) {
        surface->LeaveFullScreen(false);
        mode = kRenderFullScreen;
    }
    if (const KnownDisplay known = window ? KnownDisplayOf(in, driver) : KnownDisplay{}; known.device) {
        // A display driver that cannot draw into a window opens the view full screen.
        if (known.driver && !known.driver->windowed)
            mode = kRenderFullScreen;
        ChooseClosestMode(driver, renderer, known, surface->Width(), surface->Height(), surface->Depth(),
                          mode == kRenderWindowed);
    }
    // Comes after the device and mode are chosen. The renderer may settle on another depth than
    // the surface's, so the code below reads its depth back.
    renderer->InitDisplay(surface->Width(), surface->Height(), mode | kViewFlags, surface->Depth(), 0, window);
    renderer->DisableFeature(kAntiAliasFeature);
    // The interpreter's display and image depths follow a renderer that shows in a window; an
    // off-screen one must not change these shared values.
    if (window) {
        in->SetDisplayDepth(renderer->depth);
        in->SetImageDepth(renderer->GetTextureDepth(renderer->depth), true);
    }
    auto view = std::unique_ptr<WorldView>(new (std::nothrow) WorldView(driver, renderer, world, window != nullptr));
    // No view owns the renderer yet, so it has to be destroyed by hand.
    if (!view) {
        driver->DestroyRenderer(renderer);
        return nullptr;
    }
    // The view must be in place before the resize, which reaches the renderer through it.
    surface->SetView3D(std::move(view));
    // A 32-bit surface with a 16-bit renderer is remade at 16 bits. If the depths agree or the
    // resize fails, the present back surface is handed over below instead.
    if (renderer->depth != surface->Depth() && surface->Resize(surface->Width(), surface->Height(), renderer->depth))
        return renderer;  // the resize gave the renderer the new back surface
    ViewOf(surface)->BackSurfaceReplaced(surface->BackSurface());
    return renderer;
}

void SetCamera(CISurface* surface, CICamera* camera)
{
    // Without a view the call does nothing, so AttachWorld has to come first.
    WorldView* view = ViewOf(surface);
    if (!view)
        return;
    view->SetCamera(camera);
    // With no camera nothing is rendered in 3D, so the whole 2D picture and its sprites have to be
    // drawn again.
    if (!camera) {
        surface->InvalidateAll();
        surface->RedrawSprites2D();
        surface->Invalidate();
    } else {
        surface->Give3DSprites();
    }
}
