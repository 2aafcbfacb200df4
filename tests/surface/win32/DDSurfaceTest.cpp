// DirectDraw surfaces under Wine: creation, access states, colour fills, clippers and flipping.
#include "../SurfaceTestUtil.h"

#include "surface/win32/DDSurface.h"

namespace {

class DDSurfaceTest : public SurfaceTest {
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        m_proto.Init(32);
        m_surface.reset(cDDSurface::MakeInstance(new cDDSurface, &m_proto, 16, 8, false));
        if (!m_surface) GTEST_SKIP() << "no DirectDraw";
    }
    void TearDown() override
    {
        m_surface.reset();
        SurfaceTest::TearDown();
    }
    cDDSurface* Surface() { return static_cast<cDDSurface*>(m_surface.get()); }

    cDDSurface m_proto;
    std::unique_ptr<cSurface> m_surface;
};

TEST_F(DDSurfaceTest, MadeWithTheThreadsObjectAndPrimary)
{
    EXPECT_EQ(m_surface->Width(), 16);
    EXPECT_EQ(m_surface->Height(), 8);
    EXPECT_NE(Surface()->DirectDrawSurface(), nullptr);
    EXPECT_NE(GetThreadDirectDraw(), nullptr);
    EXPECT_NE(GetThreadPrimarySurface(), nullptr);
    EXPECT_GT(m_surface->Depth(), 8);
    EXPECT_EQ(m_surface->GetPalette(), nullptr);
    EXPECT_EQ(m_surface->GetKind(), kKindDirectDraw);
}

TEST_F(DDSurfaceTest, LocksNestAndExcludeTheDeviceContext)
{
    ASSERT_TRUE(m_surface->Lock());
    ASSERT_TRUE(m_surface->Lock());
    EXPECT_EQ(m_surface->GetDC(), nullptr);
    m_surface->Unlock();
    EXPECT_NE(m_surface->Info().row0, nullptr);  // one lock still held
    m_surface->Unlock();
    EXPECT_EQ(m_surface->Info().row0, nullptr);

    DCHandle dc = m_surface->GetDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(m_surface->GetDC(), dc);
    EXPECT_FALSE(m_surface->Lock());
    m_surface->ReleaseDC(dc);
    EXPECT_FALSE(m_surface->Lock());  // the second GetDC still holds it
    m_surface->ReleaseDC(dc);
    EXPECT_TRUE(m_surface->Lock());
    m_surface->Unlock();
}

TEST_F(DDSurfaceTest, ColourFillAndPixels)
{
    ASSERT_TRUE(m_surface->FillRect(0, 0, 16, 8, 0x336699));
    uint32_t c = 0;
    ASSERT_TRUE(m_surface->GetPixel(15, 7, &c));
    EXPECT_EQ(c, 0x336699u);
    ASSERT_TRUE(m_surface->FillRect(2, 2, 3, 3, 0));
    ASSERT_TRUE(m_surface->GetPixel(2, 2, &c));
    EXPECT_EQ(c, 0u);
    ASSERT_TRUE(m_surface->GetPixel(5, 2, &c));
    EXPECT_EQ(c, 0x336699u);
    EXPECT_FALSE(m_surface->FillRect(20, 20, 3, 3, 0));
    // Raw values are the pixel layout 0x00RRGGBB.
    ASSERT_TRUE(m_surface->FillRectRaw(0, 0, 1, 1, 0x123456));
    ASSERT_TRUE(m_surface->GetPixel(0, 0, &c));
    EXPECT_EQ(c, 0x563412u);
}

TEST_F(DDSurfaceTest, FlipNeedsABackBufferView)
{
    EXPECT_FALSE(m_surface->IsPrimary());
    EXPECT_EQ(m_surface->Flip(), 0);
}

TEST_F(DDSurfaceTest, AttachWindowWithoutWindowFails)
{
    EXPECT_FALSE(m_surface->AttachWindow(nullptr));
}

TEST_F(DDSurfaceTest, AttachWindowSetsAClipper)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DDSurfaceTestWindow";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 32, 32, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!window) GTEST_SKIP() << "no window station for windows here";
    EXPECT_TRUE(m_surface->AttachWindow(window));
    m_surface.reset();
    DestroyWindow(window);
}

TEST_F(DDSurfaceTest, OriginAppliesToTheDeviceContext)
{
    m_surface->SetOrigin(3, 4);
    EXPECT_EQ(m_surface->GetOrigin(), (4u << 16) | 3u);
    HDC dc = static_cast<HDC>(m_surface->GetDC());
    ASSERT_NE(dc, nullptr);
    POINT org{};
    GetWindowOrgEx(dc, &org);
    EXPECT_EQ(org.x, 3);
    EXPECT_EQ(org.y, 4);
    m_surface->ReleaseDC(dc);
}

} // namespace

namespace {

TEST_F(DDSurfaceTest, FastBlitBetweenSurfacesIsClipped)
{
    std::unique_ptr<cSurface> other(cDDSurface::MakeInstance(new cDDSurface, &m_proto, 8, 8, false));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->FillRect(0, 0, 8, 8, 0x0000FF));
    ASSERT_TRUE(m_surface->FillRect(0, 0, 16, 8, 0));
    m_surface->SetClipRect(0, 0, 10, 8);
    ASSERT_TRUE(other->Blit(m_surface.get(), 6, -2, 0, 0, 8, 8, 0, 0, 0, 0));
    m_surface->SetClipRect(0, 0, 16, 8);
    uint32_t c = 1;
    ASSERT_TRUE(m_surface->GetPixel(6, 0, &c));
    EXPECT_EQ(c, 0x0000FFu);
    ASSERT_TRUE(m_surface->GetPixel(9, 5, &c));
    EXPECT_EQ(c, 0x0000FFu);
    ASSERT_TRUE(m_surface->GetPixel(10, 0, &c));
    EXPECT_EQ(c, 0u);
    ASSERT_TRUE(m_surface->GetPixel(6, 6, &c));
    EXPECT_EQ(c, 0u);
    EXPECT_FALSE(other->Blit(m_surface.get(), 20, 0, 0, 0, 8, 8, 0, 0, 0, 0));
}

TEST_F(DDSurfaceTest, ScrollMovesPixelsWithinTheSurface)
{
    ASSERT_TRUE(m_surface->FillRect(0, 0, 16, 8, 0));
    ASSERT_TRUE(m_surface->FillRect(0, 0, 2, 2, 0x00FF00));
    ASSERT_TRUE(m_surface->ScrollRect(5, 3, 0, 0, 2, 2));
    uint32_t c = 1;
    ASSERT_TRUE(m_surface->GetPixel(6, 4, &c));
    EXPECT_EQ(c, 0x00FF00u);
    EXPECT_FALSE(m_surface->ScrollRect(0, 0, 16, 0, 2, 2));
}

} // namespace
