// The Direct3D renderer's device-independent half against a recording device: texture formats
// and size limits, feature bits, the render-state cache, material caches, sprites and the
// background, texture conversions and uploads, and the colour arithmetic of vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LCacheMaterial.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LSprite.h"
#include "render/direct3d/D3DColour.h"
#include "engine3d/L3DPoint.h"
#include "render/direct3d/D3DTexturePixels.h"
#include "render/direct3d/LAPI_Direct3D.h"
#include "render/direct3d/LPolygon_Direct3D.h"
#include "render/direct3d/LRenderAPI_Direct3D.h"
#include "render/direct3d/LTexture_Direct3D.h"
#include "render/software/DirectDrawPacking.h"
#include "tests/render/D3DRecorder.h"

namespace {

using Strings = std::vector<std::string>;

// D3DFormat takes the bit count, then the red, green, blue and alpha masks and extra flags. k555
// and k1555 differ in the alpha mask alone, as do kX888 and kA888, so a builder that ignores that
// mask cannot tell an opaque format from one with alpha.
const LD3DPixelFormat k565 = D3DFormat(16, 0xF800, 0x07E0, 0x001F, 0);
const LD3DPixelFormat k555 = D3DFormat(16, 0x7C00, 0x03E0, 0x001F, 0);
const LD3DPixelFormat k1555 = D3DFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000);
const LD3DPixelFormat k4444 = D3DFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
const LD3DPixelFormat kX888 = D3DFormat(32, 0xFF0000, 0xFF00, 0xFF, 0);
const LD3DPixelFormat kA888 = D3DFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
const LD3DPixelFormat k888 = D3DFormat(24, 0xFF0000, 0xFF00, 0xFF, 0);
// kLum, kBump and kDxt have 16 bits like the usable formats and differ in flags and masks, so a
// choice by bit count alone would wrongly accept them. k332 is plain RGB but has just 8 bits.
const LD3DPixelFormat kLum = D3DFormat(16, 0xFF, 0, 0, 0xFF00, 0x20000);
const LD3DPixelFormat kBump = D3DFormat(16, 0xFF, 0xFF00, 0, 0, 0x80000);
const LD3DPixelFormat kDxt = D3DFormat(16, 0, 0, 0, 0, d3d::kPfFourCC);
const LD3DPixelFormat k332 = D3DFormat(8, 0xE0, 0x1C, 0x03, 0);

// The formats Wine's software device offers, as measured.
const std::vector<LD3DPixelFormat> kWineFormats = {k555, k1555, k4444, k565, kX888, kA888, kDxt, kBump};

// A world and a Direct3D renderer over a recording device, current, windowed 320 x 240 x 16.
class D3DTest : public ::testing::Test {
protected:
    // Builds a renderer by hand instead of opening one: the device, mode, size and feature word
    // are written straight into its fields, so the log is still empty when a test starts.
    void SetUp() override
    {
        world = std::make_unique<L3DWorld>();
        world->effectiveTextureFormat = 16;
        renderer = std::make_unique<LRenderAPI_Direct3D>(world.get(), nullptr);
        auto d = std::make_unique<D3DRecorder>();
        // The plain pointer is taken before ownership moves through the batching device into the
        // renderer. It stays good as long as renderer->device does, so a test that resets that
        // device must not use it afterwards.
        device = d.get();
        device->formats = kWineFormats;
        // The hardware description keeps flags 0, so the renderer reads its caps and limits from
        // the emulation one. These texture caps lack bit 0x20, which would force square surfaces;
        // UploadSizesFollowTheTextureCaps adds it.
        device->emulation.textureCaps = 0xD9F;
        device->emulation.maxSimultaneousTextures = 8;
        device->emulation.maxTextureWidth = device->emulation.maxTextureHeight = 16384;
        renderer->device = std::make_unique<LD3DBatchingDevice>(std::move(d));
        renderer->modeFlags = kRenderWindowed | kRenderZBuffer | kRenderClear;
        renderer->width = 320;
        renderer->height = 240;
        renderer->depth = 16;
        // Written directly rather than through EnableFeature, which would send states to the
        // device. Bit 8 is modulation and 0x200 the w-buffer, so code that restores the depth
        // state ends with kZbUseW in these tests.
        renderer->features = 2 | 4 | 8 | 0x200;
        // Textures find their renderer through this static pointer: Upload returns kErrFail while
        // it is null.
        LRenderAPI_Direct3D::current = renderer.get();
    }
    // Textures go first because their surfaces hold a reference to the recorder, which dies with
    // the renderer. The final check proves that the renderer's destructor clears the static
    // pointer, so that no later test sees a dead one.
    void TearDown() override
    {
        textures.clear();
        renderer.reset();
        EXPECT_EQ(LRenderAPI_Direct3D::current, nullptr);
    }
    // A texture of w x h 16-bit pixels.
    LTexture_Direct3D* Texture(int w = 4, int h = 4, int bits = 16, uint32_t fill = 0x1234)
    {
        auto t = std::make_unique<LTexture_Direct3D>(world.get(), "t", nullptr);
        // Depths of 15 and 16 both take two bytes a pixel, where a plain bits / 8 would give one
        // for 15. 24 gives 3 and 32 gives 4.
        const int bytes = bits <= 16 ? 2 : bits / 8;
        // Each texture gets a buffer of its own. When the outer vector grows it moves the inner
        // ones, whose heap storage stays put, so a pointer given to an earlier texture remains
        // valid.
        auto& data = pixels.emplace_back(size_t(w * h * bytes), 0);
        // Copies the low bytes of fill, which on a little-endian host are the pixel value: 0x4321
        // is stored as 0x21, 0x43.
        for (size_t i = 0; i < size_t(w * h); ++i)
            std::memcpy(&data[i * size_t(bytes)], &fill, size_t(bytes));
        t->SetPixels(data.data(), w * bytes, nullptr, 0, w, h, 0, bits, nullptr);
        textures.push_back(std::move(t));
        // The fixture keeps ownership; the pointer is good until TearDown clears the list.
        return textures.back().get();
    }
    // Returns a copy, so a test can clear the recorder's log and still examine what it took
    // before.
    Strings Log() const { return device->log; }

    std::unique_ptr<L3DWorld> world;
    std::unique_ptr<LRenderAPI_Direct3D> renderer;
    D3DRecorder* device = nullptr;
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<std::unique_ptr<LTexture_Direct3D>> textures;
};

// RS and TSS spell an entry the way the recorder writes it, with decimal numbers, so that tests
// can compare whole strings: RS(22, 1) is "RS 22 1".
std::string RS(uint32_t s, uint32_t v) { return "RS " + std::to_string(s) + " " + std::to_string(v); }
std::string TSS(uint32_t stage, uint32_t t, uint32_t v)
{
    return "TSS " + std::to_string(stage) + " " + std::to_string(t) + " " + std::to_string(v);
}

// Matches whole entries, not prefixes: "SetTexture 0 p" does not match "SetTexture 0 null". It
// tells nothing about order or count; tests that need those compare the log itself or use Count.
bool Has(const Strings& log, const std::string& entry)
{
    for (const std::string& e : log)
        if (e == entry)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Texture formats and size limits.

TEST_F(D3DTest, FormatChoiceByRequestedDepth)
{
    struct Record {
        uint8_t kind;
        uint32_t depth;
        LD3DPixelFormat format;
    };
    // One renderer runs through the cases in turn. The check of the record count therefore also
    // shows that a build replaces the records of the build before instead of adding to them.
    struct Case {
        const char* name;
        std::vector<LD3DPixelFormat> offered;
        int32_t requested;
        int built;
        std::vector<Record> records;
    };
    // Records come in the order opaque, full alpha, one-bit alpha, and a kind with no match leaves
    // none. The one-bit record has depth 15 even when 16 or 32 was asked for. In the case for 24
    // the opaque record keeps 24 while full alpha takes 32, though a 16-bit 4-4-4-4 format stands
    // earlier in the list.
    const Case cases[] = {
        {"16 bits: 5-5-5 masks only at 15", {k565, k1555, k4444}, 16, 1,
         {{kD3DFormatOpaque, 16, k565}, {kD3DFormatFullAlpha, 16, k4444}, {kD3DFormatOneBitAlpha, 15, k1555}}},
        {"8 tries 32 first", {k565, kX888, k4444, kA888}, 8, 1,
         {{kD3DFormatOpaque, 32, kX888}, {kD3DFormatFullAlpha, 32, kA888}}},
        {"24: alpha passes start at 32", {k888, k4444, kA888, k1555}, 24, 1,
         {{kD3DFormatOpaque, 24, k888}, {kD3DFormatFullAlpha, 32, kA888}, {kD3DFormatOneBitAlpha, 15, k1555}}},
        {"luminance, bump, FourCC and 8 bits never", {kLum, kBump, kDxt, k332}, 16, 0, {}},
        {"Wine's software device at 16", kWineFormats, 16, 1,
         {{kD3DFormatOpaque, 16, k565}, {kD3DFormatFullAlpha, 16, k4444}, {kD3DFormatOneBitAlpha, 15, k1555}}},
        {"Wine's software device at 32", kWineFormats, 32, 1,
         {{kD3DFormatOpaque, 32, kX888}, {kD3DFormatFullAlpha, 32, kA888}, {kD3DFormatOneBitAlpha, 15, k1555}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->formats = c.offered;
        EXPECT_EQ(renderer->BuildTextureFormats(c.requested), c.built);
        ASSERT_EQ(renderer->textureFormats.size(), c.records.size());
        for (size_t i = 0; i < c.records.size(); ++i) {
            const LD3DTextureFormat& got = renderer->textureFormats[i];
            EXPECT_EQ(got.kind, c.records[i].kind) << i;
            EXPECT_EQ(got.depth, c.records[i].depth) << i;
            // Compares the raw bytes of the whole format, so flags and bit count must match as
            // well as the masks.
            EXPECT_EQ(std::memcmp(&got.pixelFormat, &c.records[i].format, sizeof got.pixelFormat), 0) << i;
        }
        LD3DTextureFormat out;
        // With records the opaque one is found and the answer is 1; the case whose formats are all
        // unusable gives 0 from both calls.
        EXPECT_EQ(renderer->FindTextureFormat(kD3DFormatOpaque, out, c.requested), c.built);
    }
    // The world learns the opaque record's depth, or its own without one.
    device->formats = kWineFormats;
    // Asking for 8 bits picks the 32-bit opaque format, so GetTextureDepth answers 32 whatever its
    // argument. With kLum alone no record is built, and the argument 24 comes back unchanged.
    renderer->SetTextureFormat(8);
    EXPECT_EQ(renderer->GetTextureDepth(16), 32);
    device->formats = {kLum};
    renderer->SetTextureFormat(16);
    EXPECT_EQ(renderer->GetTextureDepth(24), 24);
}

TEST_F(D3DTest, SizeLimitsFromTheDescriptionThatHoldsCaps)
{
    EXPECT_EQ(renderer->GetMaxTextureWidth(), 16384);
    EXPECT_EQ(renderer->GetMinTextureHeight(), 0);
    // Non-zero flags mark the hardware description as the one in force. From here its limits are
    // read and the emulation's 16384 no longer counts.
    device->hardware.flags = 1;
    device->hardware.maxTextureHeight = 2048;
    device->hardware.minTextureWidth = 8;
    EXPECT_EQ(renderer->GetMaxTextureHeight(), 2048);
    EXPECT_EQ(renderer->GetMinTextureWidth(), 8);
    // When the caps cannot be read the limits fall back to "no limit": 0x7FFFFFFF as maximum and,
    // as the lines below show for a missing device, 0 as minimum.
    device->capsResult = d3d::kErrFail;
    EXPECT_EQ(renderer->GetMaxTextureWidth(), 0x7FFFFFFF);
    // This destroys the recorder too, so the fixture's device pointer must not be used in the rest
    // of the test.
    renderer->device.reset();
    EXPECT_EQ(renderer->GetMinTextureWidth(), 0);
    EXPECT_EQ(renderer->GetMaxTextureHeight(), 0x7FFFFFFF);
    EXPECT_EQ(renderer->BuildTextureFormats(16), 0);
    EXPECT_EQ(renderer->GetTextureDepth(15), 15);
}

// ---------------------------------------------------------------------------------------------
// Features and device capabilities.

TEST_F(D3DTest, RejectedAddSignedKeepsModulation)
{
    // The renderer has to ask the device whether it takes the operation. On this one answer it
    // must put the modulation set-up back, or the feature word and the stage arguments would
    // disagree with what the device does.
    device->validateResult = d3d::kErrUnsupportedColorOperation;
    renderer->EnableFeature(16);
    EXPECT_EQ(renderer->features & 16, 0u);
    EXPECT_EQ(renderer->features & 8, 8u);
    EXPECT_EQ(renderer->textureColourOp, d3d::kOpModulate);
    EXPECT_EQ(renderer->textureColourArg1, d3d::kArgTexture);
    // Any other answer counts as success: signed addition replaces modulation.
    device->validateResult = int32_t(0x88760818u);
    renderer->EnableFeature(16);
    // Bits 8 and 16 exclude each other. The arguments trade places as well: modulation has the
    // texture as first argument, signed addition has the diffuse colour first and the texture
    // second.
    EXPECT_EQ(renderer->features & (8 | 16), 16u);
    EXPECT_EQ(renderer->textureColourOp, d3d::kOpAddSigned);
    EXPECT_EQ(renderer->textureColourArg1, d3d::kArgDiffuse);
    EXPECT_EQ(renderer->textureColourArg2, d3d::kArgTexture);
}

TEST_F(D3DTest, DepthFeatures)
{
    // Feature 0x100 never stays set in the word here, yet enabling it still sends the plain
    // z-buffer state.
    renderer->EnableFeature(0x100);
    EXPECT_EQ(renderer->features & 0x100, 0u);
    EXPECT_EQ(Log(), Strings{RS(d3d::kZEnable, d3d::kZbTrue)});
    device->log.clear();
    // The fixture starts with 0x200 set. It is cleared by hand so that the next call has something
    // to turn on and its refusal shows in the word.
    renderer->features &= ~0x200u;
    renderer->EnableFeature(0x200);  // no w-buffer
    EXPECT_EQ(renderer->features & 0x200, 0u);
    EXPECT_TRUE(Log().empty());
    renderer->DisableFeature(0x200);  // with a depth buffer: back to plain z
    EXPECT_EQ(Log(), Strings{RS(d3d::kZEnable, d3d::kZbTrue)});
    device->log.clear();
    // With the capability the word changes and three states go out, the switch to w last, after
    // depth writes and the compare function are in place.
    renderer->wBufferCapable = 1;
    renderer->EnableFeature(0x200);
    EXPECT_EQ(renderer->features & 0x200, 0x200u);
    EXPECT_EQ(Log(), (Strings{RS(d3d::kZWriteEnable, 1), RS(d3d::kZFunc, d3d::kCmpGreaterEqual),
                              RS(d3d::kZEnable, d3d::kZbUseW)}));
}

TEST_F(D3DTest, FilterFeaturesExcludeEachOther)
{
    // The old filter is put in the word by hand, so nothing has been sent for it. Enabling 0x2000
    // must clear 0x400, since one filter holds at a time.
    renderer->features |= 0x400;
    renderer->EnableFeature(0x2000);
    EXPECT_EQ(renderer->features & (0x400 | 0x2000), 0x2000u);
    // Looks at the last six entries alone, three filter states for each of the two stages; what
    // came before them is left open.
    const Strings tail(device->log.end() - 6, device->log.end());
    EXPECT_EQ(tail, (Strings{TSS(0, 17, 2), TSS(0, 16, 2), TSS(0, 18, 1), TSS(1, 17, 2), TSS(1, 16, 2),
                             TSS(1, 18, 1)}));
    // Without a device only the word changes.
    renderer->device.reset();
    renderer->EnableFeature(0x8000);
    EXPECT_EQ(renderer->features & (0x2000 | 0x8000), 0x8000u);
    renderer->DisableFeature(0x8000);
    EXPECT_EQ(renderer->features & 0x8000, 0u);
}

TEST_F(D3DTest, FrameFiltersFollowTheWord)
{
    struct Case {
        uint32_t word;
        Strings stage0;
    };
    // When 0x400 and 0x2000 are both in the word, 0x400 wins. Bit 0x1000, which also makes uploads
    // ask for mip levels, changes the value of state 18: 0x2000 with it gives 3 where 0x4000
    // without it gives 1. On its own it sends nothing, as it needs a filter to go with.
    const Case cases[] = {
        {0x400 | 0x2000, {TSS(0, 17, 3), TSS(0, 16, 5), TSS(0, 21, 8), TSS(0, 18, 1)}},
        {0x4000, {TSS(0, 17, 2), TSS(0, 16, 2), TSS(0, 18, 1)}},
        {0x2000 | 0x1000, {TSS(0, 17, 2), TSS(0, 16, 2), TSS(0, 18, 3)}},
        {0x8000 | 0x1000, {TSS(0, 17, 1), TSS(0, 16, 1), TSS(0, 18, 2)}},
        {0x1000, {}},
    };
    // This value has to come back as the 8 in the first case's TSS(0, 21, 8), the one case that
    // sends state 21.
    renderer->maxAnisotropy = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        device->log.clear();
        renderer->ApplyFrameFilters(c.word);
        // Stage 1 has to receive as many entries as stage 0, so the log is twice the expected
        // length. The next line compares the first half, which belongs to stage 0.
        ASSERT_EQ(device->log.size(), c.stage0.size() * 2);
        EXPECT_EQ(Strings(device->log.begin(), device->log.begin() + long(c.stage0.size())), c.stage0);
    }
}

TEST_F(D3DTest, DeviceCaps)
{
    struct Case {
        const char* name;
        bool hardware;
        uint32_t textures, opCaps;
        int32_t capsResult;
        uint32_t two, factor, anisotropy;
    };
    const Case cases[] = {
        {"emulation never blends by factor", false, 8, 0x2000, 0, 1, 0, 8},
        {"hardware with factor blending", true, 2, 0x2000, 0, 1, 1, 8},
        {"hardware with one texture", true, 1, 0, 0, 0, 0, 8},
        {"caps fail", true, 8, 0x2000, d3d::kErrFail, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case leaves 1 here and the next two expect 0, so each case starts from a
        // known value.
        renderer->factorBlending = 0;
        LD3DDeviceDesc& d = c.hardware ? device->hardware : device->emulation;
        // Clearing comes before the case's values are written through d, which may refer to this
        // same object. In the emulation case it leaves flags at 0, which keeps the emulation
        // description in force.
        device->hardware = {};
        d.flags = c.hardware ? 1 : 0;
        d.maxSimultaneousTextures = c.textures;
        d.textureOpCaps = c.opCaps;
        device->capsResult = c.capsResult;
        renderer->ReadDeviceCaps();
        // Two textures need at least two simultaneous ones: 8 and 2 give 1, while 1 gives 0.
        // Failing caps switch the ability off and reduce anisotropy to 1. Feature 64 is answered
        // from the same field.
        EXPECT_EQ(renderer->twoTextures, c.two);
        EXPECT_EQ(renderer->factorBlending, c.factor);
        EXPECT_EQ(renderer->maxAnisotropy, c.anisotropy);
        EXPECT_EQ(renderer->IsFeatureSupported(64), int(c.two));
    }
}

// ---------------------------------------------------------------------------------------------
// Render-state cache.

TEST_F(D3DTest, TextureStateAfterFrameResetAndCachedTexture)
{
    LTexture_Direct3D* t = Texture();
    // The reset makes the cache forget what the device was told, so the next call has to send
    // states such as the fill mode even if they have not changed.
    renderer->ResetStateCache();
    renderer->SetTextureState(t, kD3DUnlit, 0);
    const Strings first = Log();
    EXPECT_TRUE(Has(first, "SetTexture 0 p"));
    EXPECT_TRUE(Has(first, RS(d3d::kFillMode, d3d::kFillSolid)));
    EXPECT_TRUE(Has(first, TSS(0, d3d::kColorOp, d3d::kOpSelectArg1)));
    // The state call also uploads on demand: the texture had no surface before it.
    EXPECT_NE(t->surface, nullptr);
    device->log.clear();
    // With the same texture already set, a different lighting mode and material word send nothing.
    // Code that needs those states changed within a frame cannot count on this call alone.
    renderer->SetTextureState(t, kD3DGouraud, 0x10000000);
    EXPECT_TRUE(Log().empty());
}

TEST_F(D3DTest, TextureAlphaStateBlendsOnce)
{
    LTexture_Direct3D* t = Texture();
    t->opacity = 128;
    renderer->ResetStateCache();
    // The first call turns blending on and stores the opacity as key; the second finds blending on
    // with key 128 and must not send the state again.
    renderer->SetTextureAlphaState(t, kD3DUnlit);
    renderer->SetTextureAlphaState(t, kD3DUnlit);
    EXPECT_EQ(device->Count(RS(d3d::kAlphaBlendEnable, 1)), 1);
    EXPECT_EQ(renderer->blendKey, 128);
}

TEST_F(D3DTest, UntexturedStateSendsOnlyTheLightingChange)
{
    renderer->ResetStateCache();
    renderer->SetUntexturedState(kD3DUnlit, 0);
    // The first call after a reset sends the whole set-up, so the log is cleared to leave the
    // difference between unlit and Gouraud: the colour operation of stage 0 and the shade mode.
    device->log.clear();
    renderer->SetUntexturedState(kD3DGouraud, 0);
    EXPECT_EQ(Log(), (Strings{TSS(0, d3d::kColorOp, d3d::kOpDisable), RS(d3d::kShadeMode, d3d::kShadeGouraud)}));
}

TEST_F(D3DTest, TextureBlendFactors)
{
    struct Case {
        uint8_t key;
        int inverted;
        uint32_t src, dst;
    };
    // The inverted flag swaps the source and destination factors; the key does not enter them and
    // is kept to recognise a repeated request.
    const Case cases[] = {{255, 1, d3d::kBlendInvSrcAlpha, d3d::kBlendSrcAlpha},
                          {128, 0, d3d::kBlendSrcAlpha, d3d::kBlendInvSrcAlpha}};
    for (const Case& c : cases) {
        device->log.clear();
        // Without this the call could take blending for already set and send nothing. The second
        // call below, with blending on and the key unchanged, shows exactly that.
        renderer->blendOn = 0;
        renderer->SetTextureBlend(c.key, c.inverted);
        EXPECT_EQ(Log(), (Strings{RS(d3d::kAlphaBlendEnable, 1), TSS(0, d3d::kAlphaOp, d3d::kOpSelectArg1),
                                  TSS(0, d3d::kAlphaArg1, d3d::kArgTexture), RS(d3d::kSrcBlend, c.src),
                                  RS(d3d::kDestBlend, c.dst)}));
        EXPECT_EQ(renderer->blendKey, c.key);
        device->log.clear();
        renderer->SetTextureBlend(c.key, c.inverted);
        EXPECT_TRUE(Log().empty());
    }
}

TEST_F(D3DTest, OverlayNeverBlendsMaterialsNorTouchesDepth)
{
    LTexture_Direct3D* t = Texture();
    renderer->overlayMode = 1;
    // Set by hand so that the reset has something to turn off; the expected "off" entry further
    // down comes from it.
    renderer->blendOn = 1;
    renderer->ResetStateCache();
    renderer->SetTextureState(t, kD3DUnlit, 0x10000000);
    const Strings log = Log();
    EXPECT_FALSE(Has(log, RS(d3d::kAlphaBlendEnable, 1)));
    EXPECT_FALSE(Has(log, RS(d3d::kZEnable, 0)));
    EXPECT_FALSE(Has(log, RS(d3d::kZFunc, d3d::kCmpLess)));
    EXPECT_TRUE(Has(log, RS(d3d::kAlphaBlendEnable, 0)));  // the blend reset still runs
    EXPECT_EQ(renderer->blendOn, 0);
}

// ---------------------------------------------------------------------------------------------
// Material caches.

class D3DCacheTest : public D3DTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first: the material and the object are built on its world,
        // and the cache on the material.
        D3DTest::SetUp();
        material = std::make_unique<LMaterial>(world.get(), "m", nullptr, 0, -1, nullptr);
        object = std::make_unique<L3DObject>("o", world.get());
        cache = std::make_unique<LCacheMaterial>(material.get());
        Triangles(1, 0x80C86432);  // intensity 128, (200, 100, 50)
    }
    // Replaces the cache's buffers by n separate triangles with no shared vertices. Index i names
    // vertex i, and x = i lets a test tell which vertex it sees. Both counts must match the new
    // buffers, since they say how much a draw reads.
    void Triangles(uint32_t n, uint32_t colour)
    {
        cache->vertexCount = n * 3;
        cache->indexCount = n * 3;
        cache->vertexRecords = std::make_unique<LRendererVertex[]>(n * 3);
        cache->indices = std::make_unique<uint16_t[]>(n * 3);
        for (uint32_t i = 0; i < n * 3; ++i) {
            cache->vertexRecords[i] = {float(i), 0, 0.5f, 1, colour, 0, 0, 0, 0, 0};
            cache->indices[i] = uint16_t(i);
        }
    }
    std::unique_ptr<LMaterial> material;
    std::unique_ptr<L3DObject> object;
    std::unique_ptr<LCacheMaterial> cache;
    L3DCamera camera;
};

TEST_F(D3DCacheTest, UntexturedColourMixing)
{
    struct Case {
        const char* name;
        uint32_t objectFlags, featureWord, vertex;
        uint32_t expected0, expected2;
    };
    // Modulation multiplies channels and divides by 256, rounding down: 200 * 128 / 256 = 100
    // (0x64), 100 * 255 / 256 = 99 (0x63), and 50 * 0 = 0. With feature 16 the top byte of the
    // vertex colour is an intensity instead: 128 yields the material's colour, 0 the vertex's own.
    const Case cases[] = {
        {"Gouraud, modulation", kObjGouraud, 8, 0x80C86432, 0xFF646300, 0xFF646300},
        {"Gouraud, intensity 128 takes the material", kObjGouraud, 16, 0x80C86432, 0xFF80FF00, 0xFF80FF00},
        {"Gouraud, intensity 0 keeps the vertex", kObjGouraud, 16, 0x00C86432, 0xFFC86432, 0xFFC86432},
        {"unlit: the material colour", 0, 8, 0x80C86432, 0xFF80FF00, 0xFF80FF00},
    };
    material->flags = kMaterialFlat;
    material->red = 128;
    material->green = 255;
    material->blue = 0;
    // The same colour as the three bytes above, in the packed form with red lowest, so either
    // source gives 0xFF80FF00 in the drawn vertex.
    material->colour = 0x00FF80;  // 0x00BBGGRR
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Triangles(1, c.vertex);
        // Clears both lighting bits before setting the case's own; otherwise the Gouraud bit of
        // earlier cases would still light the unlit one.
        object->flags = (object->flags & ~uint32_t(kObjGouraud | kObjLambert)) | c.objectFlags;
        renderer->features = c.featureWord;
        renderer->DrawMaterialCache(cache.get(), &camera, object.get());
        EXPECT_EQ(device->drawn.at(0).colour, c.expected0);
        EXPECT_EQ(device->drawn.at(2).colour, c.expected2);
    }
}

TEST_F(D3DCacheTest, LambertAveragesEachTriangle)
{
    material->flags = kMaterialMapped;
    object->flags |= kObjLambert;
    cache->vertexRecords[0].colour = 0x00030303;
    cache->vertexRecords[1].colour = 0x00000000;
    cache->vertexRecords[2].colour = 0x00FF0001;
    renderer->DrawMaterialCache(cache.get(), &camera, object.get());
    // Each channel is averaged over the triangle and rounded down: red (3 + 0 + 255) / 3 = 86
    // (0x56), green 3 / 3 = 1, blue (3 + 0 + 1) / 3 = 1. The three vertices share the result,
    // which gives one flat colour per triangle.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(device->drawn.at(size_t(i)).colour, 0xFF560101u) << i;
}

TEST_F(D3DCacheTest, TwoTexturesByFactorOrAddition)
{
    LTexture_Direct3D* a = Texture();
    LTexture_Direct3D* b = Texture();
    material->flags = kMaterialMapped;
    material->textures[0] = a;
    material->textures[1] = b;
    material->textureIntensity = 0.5f;
    renderer->factorBlending = 1;
    renderer->DrawMaterialCache(cache.get(), &camera, object.get());
    Strings log = Log();
    // The texture intensity travels as the alpha of the texture factor: 0.5 * 255 = 127.5, cut to
    // 127, which is 0x7F in the top byte.
    EXPECT_TRUE(Has(log, RS(d3d::kTextureFactor, 0x7F000000)));
    EXPECT_TRUE(Has(log, TSS(1, d3d::kColorOp, d3d::kOpBlendFactorAlpha)));
    // The second stage is emptied after the draw, so a later draw with one texture does not mix in
    // this one.
    EXPECT_EQ(log.back(), "SetTexture 1 null");
    device->log.clear();
    // Without factor blending the two textures are added and the intensity factor is not sent at
    // all.
    renderer->factorBlending = 0;
    renderer->DrawMaterialCache(cache.get(), &camera, object.get());
    log = Log();
    EXPECT_FALSE(Has(log, RS(d3d::kTextureFactor, 0x7F000000)));
    EXPECT_TRUE(Has(log, TSS(1, d3d::kColorOp, d3d::kOpAdd)));
}

TEST_F(D3DCacheTest, AdditiveTurnsDepthOffAroundTheDraw)
{
    material->flags = kMaterialMapped | kMaterialBlending;
    Triangles(4, 0xFF000000);
    camera.drawnPolygons = 1;
    renderer->DrawMaterialCache(cache.get(), &camera, object.get());
    const Strings log = Log();
    // The positions start at -1 for "not seen". The scan keeps the last "depth off" before the
    // draw and the last "depth on" after it, so it does not depend on what else is sent around
    // them.
    int draw = -1, zOff = -1, zOn = -1;
    for (int i = 0; i < int(log.size()); ++i) {
        if (log[size_t(i)].rfind("DrawIndexedPrimitive", 0) == 0)
            draw = i;
        else if (log[size_t(i)] == RS(d3d::kZEnable, 0) && draw < 0)
            zOff = i;
        else if (log[size_t(i)] == RS(d3d::kZEnable, 1) && draw >= 0)
            zOn = i;
    }
    // The numbers are primitive type, vertex format, vertices, indices and flags. Four separate
    // triangles give 12 vertices and 12 indices.
    EXPECT_EQ(log[size_t(draw)], "DrawIndexedPrimitive 4 708 12 12 20");
    EXPECT_GE(zOff, 0);
    EXPECT_GT(zOn, draw);
    // The draw adds its triangles to the camera's count: 1 + 12 / 3 = 5.
    EXPECT_EQ(camera.drawnPolygons, 5);
}

TEST_F(D3DCacheTest, TranslucentPolygonAfterTheCacheBlendsAgain)
{
    renderer->blendOn = 1;
    renderer->blendKey = 99;
    material->flags = kMaterialFlat;
    renderer->DrawMaterialCache(cache.get(), &camera, object.get());
    // The cache's reset raised the key to 100 and turned blending off.
    device->log.clear();
    // Asks for the very key the reset left behind. An equal key alone must not count as "already
    // set": blending is off, so the state has to be sent again, or the polygon would be drawn
    // opaque.
    renderer->SetUntexturedBlendState(100, kD3DUnlit);
    EXPECT_TRUE(Has(Log(), RS(d3d::kAlphaBlendEnable, 1)));
    EXPECT_EQ(renderer->blendOn, 1);
}

// ---------------------------------------------------------------------------------------------
// Sprites and background.

class D3DSpriteTest : public D3DTest {
protected:
    void SetUp() override
    {
        D3DTest::SetUp();
        sprite = std::make_unique<LSprite>(world.get(), nullptr);
        // Corners run round a 10 x 10 square. Their texture coordinates are in texels, 0 to 4 over
        // the 4 x 4 texture, so the renderer has to divide by the size: 4 / 4 = 1.
        const float xy[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        for (int i = 0; i < 4; ++i)
            sprite->corners[i] = {xy[i][0], xy[i][1], xy[i][0] / 10 * 4, xy[i][1] / 10 * 4};
    }
    std::unique_ptr<LSprite> sprite;
    L3DCamera camera;
};

TEST_F(D3DSpriteTest, TexturedSpriteAndBackgroundBlendFactors)
{
    sprite->texture = Texture();
    sprite->drawMode = 8;
    sprite->opacity = 128;
    renderer->DrawSprite(nullptr, sprite.get());
    Strings log = Log();
    EXPECT_TRUE(Has(log, RS(d3d::kSrcBlend, d3d::kBlendSrcAlpha)));
    EXPECT_TRUE(Has(log, RS(d3d::kDestBlend, d3d::kBlendInvSrcAlpha)));
    EXPECT_EQ(renderer->blendKey, 128);
    // Corners go in reverse order, texture coordinates over the buffer's size.
    ASSERT_EQ(device->drawn.size(), 4u);
    // The first vertex sent is the last corner, (0, 10), whose v of 4 texels became 1.0.
    EXPECT_EQ(device->drawn[0].y, 10.0f);
    EXPECT_EQ(device->drawn[0].x, 0.0f);
    EXPECT_EQ(device->drawn[0].v1, 1.0f);
    EXPECT_EQ(device->drawn[0].rhw, 1.0f);
    // The sprite left blending on with key 128, the same key the background asks for. Without
    // clearing the flag no factors would be sent and the inverted pair could not be seen.
    renderer->blendOn = 0;
    device->log.clear();
    renderer->DrawBackground(nullptr, sprite.get());
    log = Log();
    EXPECT_TRUE(Has(log, RS(d3d::kSrcBlend, d3d::kBlendInvSrcAlpha)));
    EXPECT_TRUE(Has(log, RS(d3d::kDestBlend, d3d::kBlendSrcAlpha)));
    EXPECT_EQ(device->drawn[0].x, 0.0f);  // the background in order
    EXPECT_EQ(device->drawn[0].y, 0.0f);
    // The background's draw is not the last thing in the log: render states follow it to put depth
    // and culling back.
    EXPECT_EQ(log.back().substr(0, 2), "RS");
}

// A memory-only renderer (a camera texture's) has no device: its material caches, sprites and
// background are drawn with the current renderer's; with no other current renderer, nothing.
TEST_F(D3DSpriteTest, MemoryOnlyRendererDrawsWithTheCurrentOnesDevice)
{
    auto memory = std::make_unique<LRenderAPI_Direct3D>(world.get(), nullptr);
    memory->modeFlags = kRenderMemory | kRenderZBuffer | kRenderClear;
    LMaterial material(world.get(), "m", nullptr, 0, -1, nullptr);
    material.flags = kMaterialFlat;
    LCacheMaterial cache(&material);
    cache.vertexCount = cache.indexCount = 3;
    cache.vertexRecords = std::make_unique<LRendererVertex[]>(3);
    cache.indices = std::make_unique<uint16_t[]>(3);
    for (uint16_t i = 0; i < 3; ++i)
        cache.indices[i] = i;
    sprite->texture = Texture();
    sprite->drawMode = 8;
    struct Case {
        const char* name;
        // The draws are stored as functions that capture the test's locals by reference, so one
        // loop can run each of them twice, with and without another renderer to borrow from.
        std::function<void()> draw;
        size_t vertices;
    };
    const Case cases[] = {
        {"material cache", [&] { memory->DrawMaterialCache(&cache, &camera, nullptr); }, 3},
        {"sprite", [&] { memory->DrawSprite(&camera, sprite.get()); }, 4},
        {"background", [&] { memory->DrawBackground(&camera, sprite.get()); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied before each draw, as the recorder keeps the vertices of the last call and old
        // ones would pass for new.
        device->drawn.clear();
        c.draw();
        EXPECT_EQ(device->drawn.size(), c.vertices);
        // Now the memory-only renderer is itself the current one, so there is no device to borrow
        // and the draw has to return without touching anything.
        LRenderAPI_Direct3D::current = memory.get();
        device->drawn.clear();
        c.draw();
        EXPECT_TRUE(device->drawn.empty());
        // Put back for the next case, whose first draw borrows this renderer's device.
        LRenderAPI_Direct3D::current = renderer.get();
    }
}

TEST_F(D3DSpriteTest, OpaqueTexturedSpriteDrawsWithoutBlendingOrKey)
{
    sprite->texture = Texture();
    sprite->drawMode = 8;
    // Both flags claim a state left over from an earlier draw, so the opaque sprite has to switch
    // them off rather than find them off.
    renderer->blendOn = 1;
    renderer->colourKeyOn = 1;
    renderer->DrawSprite(nullptr, sprite.get());
    EXPECT_EQ(renderer->blendOn, 0);
    EXPECT_EQ(renderer->colourKeyOn, 0);
    EXPECT_TRUE(Has(Log(), RS(d3d::kColorKeyEnable, 0)));
}

TEST_F(D3DSpriteTest, FilledSpriteBlendingFollowsTheKey)
{
    sprite->drawMode = 4;
    sprite->opacity = 100;
    renderer->DrawSprite(nullptr, sprite.get());
    EXPECT_EQ(renderer->blendKey, 100);
    // At full opacity the outcome depends on the key before. The first draw changes the key from
    // 100 to 255 and still turns blending on, with an alpha of 255; the second finds 255 already
    // there and turns blending off.
    sprite->opacity = 255;
    device->log.clear();
    renderer->DrawSprite(nullptr, sprite.get());
    EXPECT_TRUE(Has(Log(), RS(d3d::kAlphaBlendEnable, 1)));
    EXPECT_EQ(renderer->blendKey, 255);
    EXPECT_EQ(device->drawn[0].colour >> 24, 255u);
    device->log.clear();
    renderer->DrawSprite(nullptr, sprite.get());
    EXPECT_TRUE(Has(Log(), RS(d3d::kAlphaBlendEnable, 0)));
    EXPECT_EQ(renderer->blendOn, 0);
    // The first sprite of the scene restarted it, the others did not.
    EXPECT_EQ(device->Count("BeginScene"), 0);
}

TEST_F(D3DSpriteTest, FirstSpriteRestartsTheScene)
{
    // Bit 4 asks for the fill and bit 2 for the outline.
    sprite->drawMode = 4 | 2;
    renderer->DrawSprite(nullptr, sprite.get());
    renderer->DrawSprite(nullptr, sprite.get());
    // The scene is ended and begun again once, before the first sprite; the second sprite finds
    // the scene's count above zero and leaves it alone.
    EXPECT_EQ(device->Count("BeginScene"), 1);
    EXPECT_EQ(device->Count("EndScene"), 1);
    // Fill then outline, each a fan of four.
    EXPECT_EQ(device->Count("DrawPrimitive 6 708 4 24"), 4);
    EXPECT_TRUE(Has(Log(), RS(d3d::kFillMode, d3d::kFillWireframe)));
}

TEST_F(D3DSpriteTest, UntexturedBackgroundSetsOnlyCullAndDepth)
{
    sprite->drawMode = 4;
    // Pretends that a sprite has been drawn in this scene, which keeps the scene restart out of
    // the log compared below.
    renderer->spritesInScene = 1;
    renderer->DrawBackground(nullptr, sprite.get());
    // No draw is expected, since this mode has no texture to show. Depth goes off and then comes
    // back completely, ending with the w-buffer because the fixture's feature word has 0x200.
    EXPECT_EQ(Log(), (Strings{RS(d3d::kCullMode, d3d::kCullNone), RS(d3d::kZEnable, 0), RS(d3d::kCullMode, d3d::kCullNone),
                              RS(d3d::kZEnable, 1), RS(d3d::kZWriteEnable, 1), RS(d3d::kZFunc, d3d::kCmpLess),
                              RS(d3d::kZEnable, d3d::kZbUseW)}));
}

TEST(D3DFog, BackgroundFogByte)
{
    struct Case {
        float start, end, far;
        uint8_t expected;
    };
    // The cases fit a fog range given as fractions of far, with the background at 1.0 and the byte
    // as the share of clear view: 0 to 2 gives (2 - 1) / (2 - 0) * 255 = 127.5, cut to 127.
    // Results are clamped to 0 and 255. With start equal to end the range is a step, 0 from there
    // on and 255 before it.
    const Case cases[] = {
        {0.5f, 1.0f, 1000.0f, 0},   // far at the end
        {0.0f, 2.0f, 1000.0f, 127}, // half-way
        {2.0f, 3.0f, 1000.0f, 255}, // before the start
        {0.1f, 0.5f, 1000.0f, 0},   // past the end
        {1.0f, 1.0f, 1000.0f, 0},   // start = end, far there: no division by 0
        {2.0f, 2.0f, 1000.0f, 255}, // start = end beyond far
        {0.5f, 0.5f, 1000.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackgroundFogByte(c.start, c.end, c.far), c.expected) << c.start << " " << c.end;
}

TEST_F(D3DSpriteTest, BackgroundFogGoesIntoTheSpecularAlpha)
{
    sprite->texture = Texture();
    sprite->drawMode = 8;
    renderer->camera = &camera;
    camera.fogMode = kFogLinear;
    camera.SetFogRange(0.0f, 2.0f);
    // Entry 4 of the viewport is where the renderer takes the far distance from, the third
    // argument in the expected value below.
    renderer->viewport[4] = 1000;
    renderer->DrawBackground(nullptr, sprite.get());
    ASSERT_EQ(device->drawn.size(), 4u);
    float s = 0, e = 0;
    // The range is read back from the camera rather than repeated, so the expected byte uses what
    // the camera really stores.
    camera.GetFogRange(&s, &e);
    EXPECT_EQ(device->drawn[0].specular, uint32_t(BackgroundFogByte(s, e, 1000.0f)) << 24);
    renderer->camera = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The frame's clears.

TEST_F(D3DTest, FrameClears)
{
    struct Case {
        uint32_t flags;
        bool fog;
        std::string clear;
    };
    // Bit 128 clears the colour (flag 1) and bit 16 the depth (flag 2), which together make 3;
    // with neither, no clear is sent. The last number is the depth value, which is 0 when depth is
    // not cleared.
    const Case cases[] = {
        {2 | 16 | 128, false, "Clear 320 240 3 0x332211 1"},
        {2 | 16 | 128, true, "Clear 320 240 3 0x0A0B0C 1"},
        {2 | 16, false, "Clear 320 240 2 0x332211 1"},
        {2 | 128, false, "Clear 320 240 1 0x332211 0"},
        {2, false, ""},
    };
    L3DCamera camera;
    // The background has red in the lowest byte while Clear takes red highest, so 0x112233 must
    // arrive as 0x332211. With fog on, the camera's fog colour takes its place.
    renderer->background = 0x112233;
    camera.fogColour[0] = 0x0A;
    camera.fogColour[1] = 0x0B;
    camera.fogColour[2] = 0x0C;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        renderer->modeFlags = c.flags;
        camera.fogMode = c.fog ? kFogLinear : kFogOff;
        renderer->camera = &camera;
        device->log.clear();
        renderer->BeginFrame();
        const Strings clears = device->Calls({"Clear"});
        EXPECT_EQ(clears, c.clear.empty() ? Strings{} : Strings{c.clear});
        // Fog is switched off explicitly in a frame without it, so fog from the frame before
        // cannot stay on.
        EXPECT_EQ(Has(Log(), RS(d3d::kFogEnable, 0)), !c.fog);
    }
    // The camera is a local of this test and dies before TearDown destroys the renderer, so the
    // pointer must not be left behind.
    renderer->camera = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Textures.

TEST_F(D3DTest, FormatOfATextureFollowsItsAlpha)
{
    struct Case {
        const char* name;
        std::vector<LD3DPixelFormat> offered;
        bool keyed;
        uint8_t opacity;
        uint8_t kind;
    };
    // A keyed texture falls back step by step, from one-bit alpha to full alpha to opaque. A plain
    // one takes no alpha format even when nothing else is offered. Kind 0xFF marks the case where
    // no format may be found.
    const Case cases[] = {
        {"keyed: one-bit alpha", {k565, k1555, k4444}, true, 255, kD3DFormatOneBitAlpha},
        {"keyed without one-bit: full alpha", {k565, k4444}, true, 255, kD3DFormatFullAlpha},
        {"keyed without alpha formats: opaque", {k565}, true, 255, kD3DFormatOpaque},
        {"translucent: full alpha first", {k565, k1555, k4444}, false, 128, kD3DFormatFullAlpha},
        {"plain: opaque only", {k1555, k4444}, false, 255, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->formats = c.offered;
        // An empty list makes the next choice build it again from the formats now offered;
        // otherwise the formats of the case before would still be used.
        renderer->textureFormats.clear();
        LTexture_Direct3D* t = Texture();
        if (c.keyed)
            t->flags |= kTextureColourKey;
        t->opacity = c.opacity;
        LD3DTextureFormat f;
        const int found = t->ChooseFormat(f);
        EXPECT_EQ(found, c.kind != 0xFF);
        if (found) {
            EXPECT_EQ(f.kind, c.kind);
        }
    }
}

TEST(D3DPixels, ConversionsToAlphaFormats)
{
    // Two 5-5-5 pixels: the key (red 0xF8) and white; alpha plane 0xA0, 0x50.
    const uint16_t src555[2] = {0x7C00, 0x7FFF};
    const uint8_t alpha[2] = {0xA0, 0x50};
    // One description serves all the conversions below, and fields not set again keep their
    // values. The opacity 0x70 of the 5-6-5 step, for example, is still the alpha of the 32-bit
    // one.
    LD3DPixelSource s;
    s.pixels = reinterpret_cast<const uint8_t*>(src555);
    s.pitch = 4;
    s.width = 2;
    s.height = 1;
    s.depth = 15;
    s.alpha = alpha;
    s.keyOn = true;
    // Keys have red in the lowest byte. The 5-bit red of 0x7C00 widens to 31 * 8 = 0xF8, so the
    // first pixel matches.
    s.key = 0x0000F8;
    uint16_t out[2] = {};
    ASSERT_TRUE(WriteTexturePixels(s, 0xF000, true, reinterpret_cast<uint8_t*>(out), 4));
    // The key clears the alpha but leaves the colour: red 0xF with alpha 0. White takes the top
    // four bits of its alpha 0x50, hence 0x5FFF.
    EXPECT_EQ(out[0], 0x0F00);
    EXPECT_EQ(out[1], 0x5FFF);
    ASSERT_TRUE(WriteTexturePixels(s, 0x8000, true, reinterpret_cast<uint8_t*>(out), 4));
    // In the one-bit format the key decides the alpha bit. The second pixel gets it although its
    // alpha 0x50 is below one half, and without the key the first pixel gets it too: 0x7C00
    // becomes 0xFC00.
    EXPECT_EQ(out[0], 0x7C00);
    EXPECT_EQ(out[1], 0xFFFF);
    s.keyOn = false;
    ASSERT_TRUE(WriteTexturePixels(s, 0x8000, true, reinterpret_cast<uint8_t*>(out), 4));
    EXPECT_EQ(out[0], 0xFC00);
    // 5-6-5 to 4-4-4-4 with the opacity as alpha.
    const uint16_t src565[1] = {0xF81F};
    s.pixels = reinterpret_cast<const uint8_t*>(src565);
    s.width = 1;
    s.depth = 16;
    s.alpha = nullptr;
    s.opacity = 0x70;
    ASSERT_TRUE(WriteTexturePixels(s, 0xF000, true, reinterpret_cast<uint8_t*>(out), 4));
    // Alpha 7 comes from the opacity 0x70; red and blue shrink from 31 to 15 and green stays 0.
    EXPECT_EQ(out[0], 0x7F0F);
    // 32 bits: copied, then the alpha byte; key-coloured pixels 0.
    const uint8_t src32[8] = {1, 2, 3, 9, 0x30, 0x20, 0x10, 9};  // the second is the key
    uint8_t out32[8] = {};
    s.pixels = src32;
    s.pitch = 8;
    s.width = 2;
    s.depth = 32;
    s.keyOn = true;
    s.key = 0x302010;  // blue 0x30, green 0x20, red 0x10
    ASSERT_TRUE(WriteTexturePixels(s, 0, true, out32, 8));
    // The source's fourth byte, 9, is not kept: the plain pixel gets the opacity and the keyed one
    // 0, while the keyed pixel's colour bytes are still copied.
    EXPECT_EQ(out32[3], 0x70);
    EXPECT_EQ(out32[7], 0);
    EXPECT_EQ(out32[4], 0x30);
    // A depth the converter does not know is reported as false.
    s.depth = 12;
    EXPECT_FALSE(WriteTexturePixels(s, 0, true, out32, 8));
}

TEST_F(D3DTest, UploadSizesFollowTheTextureCaps)
{
    struct Case {
        uint32_t caps;
        std::string create;
    };
    // Sizes round up to powers of two: 100 x 60 needs 128 x 64. With bit 0x20 in the caps the
    // surface must also be square, so both sides take the larger value, 128.
    const Case cases[] = {{0xD9F, "CreateTexture 128 64 16 0"}, {0xD9F | 0x20, "CreateTexture 128 128 16 0"}};
    for (const Case& c : cases) {
        device->emulation.textureCaps = c.caps;
        LTexture_Direct3D* t = Texture(100, 60);
        device->log.clear();
        EXPECT_EQ(t->Upload(), 1);
        EXPECT_EQ(device->Calls({"CreateTexture"}), Strings{c.create});
    }
}

TEST_F(D3DTest, UploadWritesRowsAtTheSurfacePitch)
{
    // Gives the surface rows of 2 * 2 + 6 = 10 bytes, while the source rows have 4. Copying the
    // image as one block would put the second row into the padding of the first.
    device->extraPitch = 6;
    LTexture_Direct3D* t = Texture(2, 2, 16, 0);
    const uint16_t values[4] = {0x0001, 0x0002, 0x0003, 0x0004};
    std::memcpy(t->pixels, values, sizeof values);
    ASSERT_EQ(t->Upload(), 1);
    const D3DFakeSurface::Level& top = device->lastSurface->levels.at(0);
    ASSERT_EQ(top.pitch, 10);
    // Puts a pixel together from two bytes, low byte first, using the surface's pitch and not the
    // width.
    auto at = [&](int x, int y) { return uint16_t(top.bytes[size_t(y * top.pitch + 2 * x)] |
                                                  (top.bytes[size_t(y * top.pitch + 2 * x + 1)] << 8)); };
    EXPECT_EQ(at(0, 0), 1);
    EXPECT_EQ(at(1, 0), 2);
    EXPECT_EQ(at(0, 1), 3);
    EXPECT_EQ(at(1, 1), 4);
    // The last thing an upload does is release the surface; the texture must not be left locked
    // when it is drawn.
    EXPECT_EQ(device->log.back(), "Unlock 0");
}

TEST_F(D3DTest, MipLevelsAtTheirOwnPitch)
{
    // Bit 0x1000 makes the upload ask for mip levels, here the 4 at the end of the CreateTexture
    // entry.
    renderer->features |= 0x1000;
    device->extraPitch = 2;
    LTexture_Direct3D* t = Texture(4, 4, 16, 0x4321);
    ASSERT_EQ(t->Upload(), 1);
    EXPECT_EQ(device->Calls({"CreateTexture"}), Strings{"CreateTexture 4 4 16 4"});
    // Level 1 is 2 x 2 pixels, so its pitch is 2 * 2 + 2 = 6. The second row starts at byte 6, and
    // bytes 4 and 5 are padding that still has the 0xEE the fake surface was filled with.
    const D3DFakeSurface::Level& level = device->lastSurface->levels.at(1);
    ASSERT_EQ(level.pitch, 6);
    EXPECT_EQ(level.bytes[size_t(level.pitch)], 0x21);  // second row starts at the level's pitch
    EXPECT_EQ(level.bytes[size_t(level.pitch) + 2], 0x21);
    EXPECT_EQ(level.bytes[4], 0xEE);  // padding untouched
}

TEST_F(D3DTest, FailedUploadsKeepNoCopy)
{
    LTexture_Direct3D* t = Texture();
    // The surface gets created but cannot be locked. The upload has to drop it again: a surface
    // kept without pixels would be taken for a finished copy and never filled.
    device->lockFailures = 1;
    EXPECT_EQ(t->Upload(), 0);
    EXPECT_EQ(t->surface, nullptr);
    EXPECT_EQ(device->liveSurfaces, 0);
    EXPECT_EQ(t->Upload(), 1);  // the next use tries again
    EXPECT_NE(t->surface, nullptr);
    device->textureFails = true;
    // A good copy from the call before exists here, and it does not survive the failed upload
    // either.
    EXPECT_EQ(t->Upload(), 0);
    EXPECT_EQ(t->surface, nullptr);
    device->formats = {kLum};
    renderer->textureFormats.clear();
    // Surfaces can be made again, so the failure that follows comes from the missing format alone.
    device->textureFails = false;
    EXPECT_EQ(t->Upload(), 0);
    // With no current renderer the answer is an error code instead of 0, so callers can tell it
    // from a failed attempt.
    LRenderAPI_Direct3D::current = nullptr;
    EXPECT_EQ(t->Upload(), d3d::kErrFail);
    LRenderAPI_Direct3D::current = renderer.get();
}

TEST_F(D3DTest, CameraTextureIsClampedToTheRenderer)
{
    renderer->width = 800;
    renderer->height = 600;
    L3DCamera camera;
    LTexture_Direct3D t(world.get(), "camera", nullptr);
    // Asks for more than the renderer's 800 x 600 and for 8 bits. The size is cut to the renderer
    // and the depth comes from the chosen format, so a row is 800 * 2 = 1600 bytes. The surface is
    // still 1024 x 1024, the next powers of two above 800 and 600.
    t.AllocateRenderTarget(&camera, 1024, 1024, 8);
    EXPECT_EQ(t.width, 800);
    EXPECT_EQ(t.height, 600);
    EXPECT_EQ(t.bitsPerPixel, 16u);  // the format's depth, not the argument
    EXPECT_EQ(t.bufferPitch, 1600);
    EXPECT_EQ(t.camera, &camera);
    EXPECT_EQ(device->Calls({"CreateTexture"}), Strings{"CreateTexture 1024 1024 16 0"});
    EXPECT_NE(t.surface, nullptr);
    // Its upload makes the surface again rather than copying pixels it does not have.
    device->log.clear();
    EXPECT_EQ(t.Upload(), 1);
    // Asking for Lock entries as well shows that there were none: nothing is copied, the surface
    // is just made anew.
    EXPECT_EQ(device->Calls({"CreateTexture", "Lock"}), Strings{"CreateTexture 1024 1024 16 0"});
}

TEST_F(D3DTest, SameKeyKeepsTheCopy)
{
    // A keyed image is loaded at the one-bit format's depth.
    LTexture_Direct3D* t = Texture(4, 4, 15);
    t->flags |= kTextureColourKey;
    t->keyColour = 0x00FF00;
    ASSERT_EQ(t->Upload(), 1);
    // Setting the key it already has must not cost a new upload. A different key changes which
    // pixels are transparent, so the surface is dropped and the next use converts the image again.
    t->SetTransparentColor(1, 0x00FF00);
    EXPECT_NE(t->surface, nullptr);
    t->SetTransparentColor(1, 0x0000FF);
    EXPECT_EQ(t->surface, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Polygons.

class D3DPolygonTest : public D3DTest {
protected:
    void SetUp() override
    {
        D3DTest::SetUp();
        material = std::make_unique<LMaterial>(world.get(), "m", nullptr, 0, -1, nullptr);
        material->red = 200;
        material->green = 100;
        material->blue = 50;
        owner = std::make_unique<L3DObject>("o", world.get());
        polygon = std::make_unique<LPolygon_Direct3D>(owner.get(), 0, nullptr);
        for (int i = 0; i < 3; ++i) {
            // Points are allocated one by one because the polygon keeps references to them; stored
            // directly in the vector they would move when it grows.
            points.push_back(std::make_unique<L3DPoint>());
            L3DPoint& p = *points.back();
            p.screenPos[0] = float(i);
            p.screenPos[3] = 0.5f;
            p.colour[0] = 10;
            p.colour[1] = 20;
            p.colour[2] = 30;
            // The fourth colour byte is the intensity: at 128 the intensity blend gives the
            // material's colour, at 0 the three bytes above.
            p.colour[3] = 128;
            polygon->AddPointRef(&p);
        }
    }
    // The polygon refers to its owner and points and goes first, while the renderer and its device
    // still exist.
    void TearDown() override
    {
        polygon.reset();
        D3DTest::TearDown();
    }
    // Sets up one combination and lets the polygon choose. The choice is stored in the material,
    // not in the polygon, and depends on opacity and textures too, so a test has to set those
    // before calling this.
    void Select(uint32_t materialFlags, uint32_t objectFlags)
    {
        material->flags = materialFlags;
        owner->flags = (owner->flags & ~uint32_t(kObjGouraud | kObjLambert)) | objectFlags;
        // Cleared so that routines from an earlier choice cannot pass for the result of this one.
        material->drawRoutine1 = material->drawRoutine2 = nullptr;
        polygon->material = material.get();
        polygon->SelectDrawRoutine();
    }
    // Draws the polygon and sends what the device gathered, as the end of a scene does.
    void Draw()
    {
        // Draws through the pointer in the material, as the choice may be rewritten by the routine
        // itself. Without the flush a lone fan would still be waiting in the batching device and
        // the recorder would have seen nothing.
        material->drawRoutine1(*polygon, camera);
        renderer->device->Flush();
    }
    std::unique_ptr<LMaterial> material;
    std::unique_ptr<L3DObject> owner;
    std::unique_ptr<LPolygon_Direct3D> polygon;
    std::vector<std::unique_ptr<L3DPoint>> points;
    L3DCamera camera;
};

TEST_F(D3DPolygonTest, RoutineChoice)
{
    struct Case {
        const char* name;
        uint32_t materialFlags, objectFlags;
        uint8_t opacity;
        LDrawRoutine first, second;
    };
    using P = LPolygon_Direct3D;
    // Opacity below 255 selects a blended variant of the first routine but leaves the second
    // alone. A hidden material draws nothing first, yet its second routine is the Gouraud one even
    // for an unlit object.
    const Case cases[] = {
        {"flat colour, Gouraud", kMaterialFlat, kObjGouraud, 255, P::DrawGouraudRGB, P::DrawClippedGouraud},
        {"flat colour, Lambert, translucent", kMaterialFlat, kObjLambert, 100, P::DrawLambertBlendedRGB,
         P::DrawClippedFlat},
        {"flat colour, unlit", kMaterialFlat, 0, 255, P::DrawFlat, P::DrawClippedFlat},
        {"wireframe, Lambert", kMaterialWireFrame, kObjLambert, 255, P::DrawWireLambert, P::DrawClippedFlat},
        {"hidden", kMaterialHidden | kMaterialFlat, 0, 255, P::DrawNothing, P::DrawClippedGouraud},
        {"nothing to draw", 0, 0, 255, P::DrawNothing, P::DrawClippedFlat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        material->opacity = c.opacity;
        Select(c.materialFlags, c.objectFlags);
        EXPECT_EQ(material->drawRoutine1, c.first);
        EXPECT_EQ(material->drawRoutine2, c.second);
    }
}

TEST_F(D3DPolygonTest, IntensityBlendOfGouraudVertices)
{
    Select(kMaterialFlat, kObjGouraud);
    // Chosen by hand because Select picks the RGB variant for this combination. The feature word
    // is emptied as well, since with bit 8 the routine would replace itself with that variant.
    material->drawRoutine1 = LPolygon_Direct3D::DrawGouraud;
    renderer->features = 0;
    Draw();
    ASSERT_EQ(device->drawn.size(), 3u);
    EXPECT_EQ(device->drawn[0].colour, 0xFFC86432u);  // intensity 128: the material
    // Only the middle point changes, so vertex 1 now shows its own bytes 10, 20, 30 (0x0A, 0x14,
    // 0x1E).
    points[1]->colour[3] = 0;
    Draw();
    EXPECT_EQ(device->drawn[1].colour, 0xFF0A141Eu);  // intensity 0: the vertex bytes
    EXPECT_EQ(device->Calls({"DrawPrimitive"}).back(), "DrawPrimitive 6 708 3 28");
}

TEST_F(D3DPolygonTest, FeaturesRewriteTheRoutineInTheMaterial)
{
    Select(kMaterialFlat, kObjGouraud);
    ASSERT_EQ(material->drawRoutine1, LPolygon_Direct3D::DrawGouraudRGB);
    // The routine compares the features at each draw and swaps itself in the material: bit 16
    // leads to the intensity blend, bit 8 back to the RGB variant. Features can therefore change
    // between frames without a new choice for the polygons.
    renderer->features = 16;
    Draw();
    EXPECT_EQ(material->drawRoutine1, LPolygon_Direct3D::DrawGouraud);
    renderer->features = 8;
    Draw();
    EXPECT_EQ(material->drawRoutine1, LPolygon_Direct3D::DrawGouraudRGB);
    // The draw that switches already uses the new arithmetic: 10 * 200 / 256, 20 * 100 / 256 and
    // 30 * 50 / 256 give 7, 7 and 5.
    EXPECT_EQ(device->drawn[0].colour, D3DModulate(10, 20, 30, 200, 100, 50));
}

TEST_F(D3DPolygonTest, OutlinePairsAndColour)
{
    LTexture_Direct3D* t = Texture();
    Select(kMaterialWireFrame | kMaterialMapped, 0);
    material->textures[0] = t;
    Select(kMaterialWireFrame | kMaterialMapped, 0);
    Draw();  // textured fill, then its outline
    // The recorder logs a vertex by its x, which here is the number of the point. A line list
    // needs both ends of each edge, so the points come in pairs and the last pair closes the
    // triangle.
    EXPECT_EQ(device->Calls({"Vertex", "Begin", "End"}),
              (Strings{"Begin 2 708 8", "Vertex 0", "Vertex 1", "Vertex 1", "Vertex 2", "Vertex 2", "Vertex 0", "End"}));
    EXPECT_EQ(device->drawn[0].colour, 0xFFFFFFFFu);
    material->textures[0] = nullptr;
    Select(kMaterialWireFrame, 0);
    Draw();
    // With a texture the expected colour is white; without one the material's colour is used, 200,
    // 100, 50.
    EXPECT_EQ(device->drawn[0].colour, 0xFFC86432u);
}

TEST_F(D3DPolygonTest, TextureCoordinatesFromTiling)
{
    LTexture_Direct3D* t = Texture();
    points[0]->storedUV[0] = 0.25f;
    points[0]->storedUV[1] = 0.75f;
    material->textures[0] = t;
    t->tiling[0] = 2.0f;
    // Coordinates are worked out when the routine is chosen, so a changed tiling needs another
    // Select. The stored u of 0.25 becomes -1 at tiling 2 and -0.75 at tiling 1, while v is
    // flipped, 1 - 0.75. The polygon and the point both receive the result.
    Select(kMaterialMapped, 0);
    EXPECT_FLOAT_EQ(polygon->uvs[0], -1.0f);
    EXPECT_FLOAT_EQ(points[0]->drawUV[0], -1.0f);
    t->tiling[0] = 1.0f;
    Select(kMaterialMapped, 0);
    EXPECT_FLOAT_EQ(polygon->uvs[0], 0.25f - 1.0f);
    EXPECT_FLOAT_EQ(polygon->uvs[1], 1.0f - 0.75f);
    material->textures[0] = nullptr;
    // Without a texture there is no shift: u stays 0.25 and v just changes its sign.
    Select(kMaterialFlat, 0);
    EXPECT_FLOAT_EQ(polygon->uvs[0], 0.25f);
    EXPECT_FLOAT_EQ(polygon->uvs[1], -0.75f);
}

TEST_F(D3DPolygonTest, ClonesDrawOpaque)
{
    material->opacity = 100;
    Select(kMaterialFlat, 0);
    ASSERT_EQ(material->drawRoutine1, LPolygon_Direct3D::DrawFlatBlended);
    // Clones are checked when drawing, not when choosing: the blended routine stays in the
    // material but draws with alpha 0xFF and no blending. Once the count is 0 again the same
    // routine uses the opacity of 100.
    owner->cloneCount = 1;
    Draw();
    EXPECT_FALSE(Has(Log(), RS(d3d::kAlphaBlendEnable, 1)));
    EXPECT_EQ(device->drawn[0].colour >> 24, 0xFFu);
    owner->cloneCount = 0;
    device->log.clear();
    Draw();
    EXPECT_TRUE(Has(Log(), RS(d3d::kAlphaBlendEnable, 1)));
    EXPECT_EQ(device->drawn[0].colour >> 24, 100u);
}

TEST_F(D3DPolygonTest, TwoTexturesNeedTheFeature)
{
    material->textures[0] = Texture();
    material->textures[1] = Texture();
    Select(kMaterialMapped, 0);
    ASSERT_EQ(material->drawRoutine1, LPolygon_Direct3D::DrawTwoTextures);
    // The routine was chosen from the textures alone and looks at the capability when it draws.
    // Without it the polygon is left out instead of drawn with one texture.
    renderer->twoTextures = 0;
    Draw();
    EXPECT_TRUE(device->Calls({"DrawPrimitive"}).empty());
    renderer->twoTextures = 1;
    Draw();
    EXPECT_EQ(device->Calls({"DrawPrimitive"}).size(), 1u);
    EXPECT_TRUE(Has(Log(), "SetTexture 1 p"));
    EXPECT_EQ(device->log.back(), "SetTexture 1 null");
}

TEST_F(D3DPolygonTest, ConsecutivePolygonsGoAsOneList)
{
    Select(kMaterialFlat, kObjGouraud);
    material->drawRoutine1(*polygon, camera);
    // Moves a point between the two draws. The first fan must keep its old x, which shows that the
    // batch copies vertices when they are drawn and not when they are sent.
    points[0]->screenPos[0] = 7.0f;
    material->drawRoutine1(*polygon, camera);
    renderer->device->Flush();
    // Two fans with the same states leave as one triangle list of 6 vertices and 6 indices.
    EXPECT_EQ(device->Calls({"DrawPrimitive", "DrawIndexedPrimitive"}), Strings{"DrawIndexedPrimitive 4 708 6 6 28"});
    EXPECT_EQ(device->drawnIndices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(device->drawn.size(), 6u);
    EXPECT_EQ(device->drawn[0].x, 0.0f);
    EXPECT_EQ(device->drawn[3].x, 7.0f);
    EXPECT_EQ(device->drawn[5].colour, D3DModulate(10, 20, 30, 200, 100, 50));

    // Another texture between two polygons sends the first before it is set.
    material->textures[0] = Texture();
    Select(kMaterialMapped, kObjGouraud);
    device->log.clear();
    material->drawRoutine1(*polygon, camera);
    material->textures[0] = Texture();
    // Drawn without a new Select: the routine reads the texture from the material at each draw.
    // The first fan has to go out before the second SetTexture, or it would be drawn with the
    // wrong texture.
    material->drawRoutine1(*polygon, camera);
    renderer->device->Flush();
    const Strings sent = device->Calls({"DrawPrimitive", "DrawIndexedPrimitive", "SetTexture 0"});
    EXPECT_EQ(sent,
              (Strings{"SetTexture 0 p", "DrawPrimitive 6 708 3 28", "SetTexture 0 p", "DrawPrimitive 6 708 3 28"}));
}

// The batching device over a recorder: what keeps a batch and what sends it.
TEST(D3DBatch, WhatKeepsAndWhatEndsABatch)
{
    using B = LD3DBatchingDevice;
    // Shared by reference with the steps below and pointed at a fresh surface in each case, before
    // its steps run.
    D3DFakeSurface* surface = nullptr;
    // A fan of n vertices whose x are first, first + 1, ...
    auto fan = [](B& d, uint32_t n, float first = 0.0f, uint32_t flags = 28) {
        // These vertices die when the helper returns, long before the batch is sent, so the device
        // has to hold copies.
        std::vector<LRendererVertex> v(n);
        for (uint32_t i = 0; i < n; ++i)
            v[i].x = first + float(i);
        d.DrawPrimitive(d3d::kTriangleFan, kRendererVertexFormat, v.data(), n, flags);
    };
    struct Case {
        const char* name;
        std::function<void(B&)> steps;
        Strings sent;
    };
    // A fan of n vertices becomes n - 2 triangles, so 3 and 4 vertices give 7 vertices and 3 + 6 =
    // 9 indices. A repeated state is still passed on at once, which is why it appears ahead of the
    // draw it did not interrupt. The two large fans would make 70000 vertices, too many for one
    // batch, so the first goes alone; the rest has 30003 vertices and (29998 + 1) * 3 = 89997
    // indices.
    const Case cases[] = {
        {"a lone fan goes as it came", [&](B& d) { fan(d, 4); }, {"DrawPrimitive 6 708 4 28"}},
        {"fans of 3 and 4 vertices make one list", [&](B& d) { fan(d, 3); fan(d, 4); },
         {"DrawIndexedPrimitive 4 708 7 9 28"}},
        {"a new state value sends the fan first",
         [&](B& d) { fan(d, 3); d.SetRenderState(d3d::kCullMode, 1); fan(d, 3); },
         {"DrawPrimitive 6 708 3 28", "RS 22 1", "DrawPrimitive 6 708 3 28"}},
        {"a state set to its value keeps the batch",
         [&](B& d) { d.SetRenderState(d3d::kCullMode, 1); fan(d, 3); d.SetRenderState(d3d::kCullMode, 1); fan(d, 3); },
         {"RS 22 1", "RS 22 1", "DrawIndexedPrimitive 4 708 6 6 28"}},
        {"the flush state always sends",
         [&](B& d) {
             // Unlike other states this one sends the batch even when its value has not changed.
             d.SetRenderState(d3d::kFlushBatch, 0); fan(d, 3); d.SetRenderState(d3d::kFlushBatch, 0); fan(d, 3);
         },
         {"RS 50 0", "DrawPrimitive 6 708 3 28", "RS 50 0", "DrawPrimitive 6 708 3 28"}},
        {"a stage state set to its value keeps the batch, a new one sends",
         [&](B& d) {
             // Stage states are remembered by value like render states: writing 4 again keeps the
             // batch, while 2 would change how the waiting fans look, so they go first.
             d.SetTextureStageState(0, 1, 4); fan(d, 3); d.SetTextureStageState(0, 1, 4); fan(d, 3);
             d.SetTextureStageState(0, 1, 2); fan(d, 3);
         },
         {"TSS 0 1 4", "TSS 0 1 4", "DrawIndexedPrimitive 4 708 6 6 28", "TSS 0 1 2", "DrawPrimitive 6 708 3 28"}},
        {"the same texture keeps the batch",
         [&](B& d) { d.SetTexture(0, surface); fan(d, 3); d.SetTexture(0, surface); fan(d, 3); },
         {"SetTexture 0 p", "SetTexture 0 p", "DrawIndexedPrimitive 4 708 6 6 28"}},
        {"a texture made since may reuse an address: the same pointer sends",
         [&](B& d) {
             // Creating a texture sends what is waiting and makes the device forget which pointer
             // it had set. A freed surface's address can be given to a new one, so equal pointers
             // no longer prove the same texture.
             d.SetTexture(0, surface); fan(d, 3); d.CreateTexture({}); fan(d, 3); d.SetTexture(0, surface); fan(d, 3);
         },
         {"SetTexture 0 p", "DrawPrimitive 6 708 3 28", "CreateTexture 0 0 0 0", "DrawPrimitive 6 708 3 28",
          "SetTexture 0 p", "DrawPrimitive 6 708 3 28"}},
        {"other flags", [&](B& d) { fan(d, 3); fan(d, 3, 0, 24); },
         {"DrawPrimitive 6 708 3 28", "DrawPrimitive 6 708 3 24"}},
        {"scene, clear, outline and indexed draws send first",
         [&](B& d) {
             // Each of these calls must find the earlier fans already drawn, or a clear would come
             // before them or a scene end without them. An indexed draw is passed on directly and
             // does not join a batch.
             fan(d, 3); d.Clear(4, 4, 1, 0, 1.0f); fan(d, 3); d.EndScene(); fan(d, 3); d.BeginScene(); fan(d, 3);
             d.Begin(d3d::kLineList, kRendererVertexFormat, 8); d.End(); fan(d, 3);
             const uint16_t i[3] = {0, 1, 2};
             LRendererVertex v[3] = {};
             d.DrawIndexedPrimitive(d3d::kTriangleList, kRendererVertexFormat, v, 3, i, 3, 28);
         },
         {"DrawPrimitive 6 708 3 28", "Clear 4 4 1 0x000000 1", "DrawPrimitive 6 708 3 28", "EndScene",
          "DrawPrimitive 6 708 3 28", "BeginScene", "DrawPrimitive 6 708 3 28", "Begin 2 708 8", "End",
          "DrawPrimitive 6 708 3 28", "DrawIndexedPrimitive 4 708 3 3 28"}},
        {"a batch holds at most 65535 vertices", [&](B& d) { fan(d, 40000); fan(d, 30000); fan(d, 3); },
         {"DrawPrimitive 6 708 40000 28", "DrawIndexedPrimitive 4 708 30003 89997 28"}},
        {"a fan of fewer than 3 vertices passes", [&](B& d) { fan(d, 3); fan(d, 2); },
         {"DrawPrimitive 6 708 3 28", "DrawPrimitive 6 708 2 28"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto owned = std::make_unique<D3DRecorder>();
        D3DRecorder& recorder = *owned;
        B device(std::move(owned));
        // Made by the recorder directly, so the batching device knows nothing of it and the cases
        // start without a texture. Declared after the device, it is destroyed before the recorder
        // it refers to.
        std::unique_ptr<LD3DTextureSurface> made = recorder.CreateTexture({});
        surface = static_cast<D3DFakeSurface*>(made.get());
        recorder.log.clear();
        c.steps(device);
        // Sends the last batch, which nothing in the steps has forced out.
        device.Flush();
        EXPECT_EQ(recorder.log, c.sent);
    }
}

TEST(D3DBatch, IndicesFollowEachFan)
{
    auto owned = std::make_unique<D3DRecorder>();
    D3DRecorder& recorder = *owned;
    LD3DBatchingDevice device(std::move(owned));
    LRendererVertex v[5] = {};
    for (int i = 0; i < 5; ++i)
        v[i].x = float(i);
    device.DrawPrimitive(d3d::kTriangleFan, kRendererVertexFormat, v, 3, 28);
    device.DrawPrimitive(d3d::kTriangleFan, kRendererVertexFormat, v, 5, 28);
    device.Flush();
    // The second fan starts at vertex 3, the number of vertices already in the batch, and each of
    // its triangles begins there: 3 4 5, 3 5 6, 3 6 7.
    EXPECT_EQ(recorder.drawnIndices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 3, 5, 6, 3, 6, 7}));
    ASSERT_EQ(recorder.drawn.size(), 8u);
    EXPECT_EQ(recorder.drawn[7].x, 4.0f);
    // Sent once: a second flush sends nothing.
    recorder.log.clear();
    device.Flush();
    EXPECT_TRUE(recorder.log.empty());
}

// ---------------------------------------------------------------------------------------------
// Opening, closing and frames over a fake DirectDraw object.

class D3DOpenTest : public ::testing::Test {
public:
    // Builds a driver over a fake system with one device and four modes. OpenStatuses also calls
    // this itself, so it must be able to run again and replace what is there.
    void SetUp() override
    {
        auto s = std::make_unique<D3DFakeSystem>();
        sys = s.get();
        // Non-zero flags make the hardware description count, so opening tries the device by its
        // GUID and puts depth in video memory.
        sys->hardware.flags = 0x7FF;
        sys->emulation.textureCaps = 0xD9F;
        sys->emulation.maxSimultaneousTextures = 8;
        // The format that fits a 16-bit target stands second, and one with stencil is offered too,
        // so taking simply the first would show.
        sys->zFormats = {ZFormat(24, 0, 0xFFFFFF), ZFormat(16, 0, 0xFFFF), ZFormat(32, 8, 0xFFFFFF)};
        driver = std::make_unique<LAPI_Direct3D>(std::move(s));
        LDisplayDriverInfo* display = driver->AddDisplayDriver("display", 0);
        auto* data = new LD3DDeviceData;  // owned by the catalogue
        data->hardware = 1;
        device = driver->AddDevice(display, "Direct3D HAL", 1, reinterpret_cast<uintptr_t>(data));
        // Adds 640 x 480 and 800 x 600, each at 16 and 32 bits.
        for (uint32_t bits : {16u, 32u})
            for (uint32_t w : {640u, 800u}) {
                const uint32_t size[2] = {w, w * 3 / 4};
                driver->AddDisplayMode(device, size, int8_t(bits), 0);
            }
        world = std::make_unique<L3DWorld>();
        world->effectiveTextureFormat = 16;
    }
    void TearDown() override
    {
        // OpenStatuses closes its last case itself, and the framework then calls this once more
        // with no driver left.
        if (!driver)
            return;
        // Renderers go before the driver that made them, which also releases the primary surface
        // they share.
        driver->DestroyAllRenderers();
        driver.reset();
        EXPECT_EQ(LRenderAPI_Direct3D::current, nullptr);
    }
    // Depth formats reuse the colour fields, as in DirectDraw's pixel format: the stencil bits lie
    // where the red mask is and the depth mask where the green one is.
    static LD3DPixelFormat ZFormat(uint32_t bits, uint32_t stencil, uint32_t mask)
    {
        LD3DPixelFormat f;
        f.flags = d3d::kPfZBuffer | (stencil ? 0x4000u : 0u);
        f.bitCount = bits;
        f.redMask = stencil;
        f.greenMask = mask;
        return f;
    }
    // The driver owns the renderer; it dies in DestroyRenderer or, at the latest, in TearDown.
    LRenderAPI_Direct3D* NewRenderer()
    {
        auto* r = static_cast<LRenderAPI_Direct3D*>(driver->CreateRenderer(world.get()));
        r->desktopDepthSwitch = 0;
        return r;
    }
    int OpenWindowed(LRenderAPI_Direct3D* r, uint32_t flags = kRenderWindowed | kRenderZBuffer | kRenderClear)
    {
        // The address of a plain int serves as window handle. The fake system does not need a real
        // window, the renderer just has to see that it is not null.
        return r->InitDisplay(320, 240, flags, 16, 0x112233, &window);
    }
    // Reaches the recorder behind the batching device. Opening again makes a new device, so a
    // reference must be fetched anew after SetMode.
    D3DRecorder& Device(LRenderAPI_Direct3D* r) { return static_cast<D3DRecorder&>(r->device->Inner()); }

    // These members are public because the arrange functions in OpenStatuses reach them through a
    // D3DOpenTest reference, which protected access would refuse inside a derived test class.
    D3DFakeSystem* sys = nullptr;
    std::unique_ptr<LAPI_Direct3D> driver;
    LDeviceInfo* device = nullptr;
    std::unique_ptr<L3DWorld> world;
    int window = 0;
};

TEST_F(D3DOpenTest, WindowedOpenMakesTheObjectsInOrder)
{
    LRenderAPI_Direct3D* r = NewRenderer();
    ASSERT_EQ(OpenWindowed(r), 0);
    // The fake system numbers its objects from 1 in the order they are made. The depth buffer is
    // attached to the target before the device is created, because Direct3D sets a device up for
    // the surfaces it finds at that moment.
    EXPECT_EQ(sys->log, (Strings{"SetCooperativeLevel 2056", "Create primary#1", "Create clipper#2",
                                 "SetClipper primary#1 clipper#2", "Create target320x240#3", "Create videoz16#4",
                                 "AttachZBuffer", "CreateDevice guid"}));
    EXPECT_EQ(LRenderAPI_Direct3D::current, r);
    EXPECT_EQ(r->pitch, 640);
    EXPECT_EQ(r->features & 0x400, 0x400u);  // every open enables anisotropic filtering
    D3DRecorder& d = Device(r);
    EXPECT_EQ(d.log.front(), "CreateLightingMaterial");
    EXPECT_EQ(d.log.back(), "CreateViewport 320 240");
    EXPECT_TRUE(Has(d.log, RS(d3d::kCullMode, d3d::kCullNone)));
    EXPECT_TRUE(Has(d.log, TSS(1, d3d::kAddress, d3d::kAddressWrap)));
    // Another renderer shares the primary surface, and the last one releases it.
    LRenderAPI_Direct3D* second = NewRenderer();
    ASSERT_EQ(OpenWindowed(second), 0);
    EXPECT_EQ(sys->Count("Create primary"), 1);
    EXPECT_EQ(driver->primaryUsers, 2u);
    // The first renderer made the primary surface, yet destroying it must not release the surface:
    // the second still shows its frames there. The user count decides, not who created it.
    driver->DestroyRenderer(r);
    EXPECT_EQ(sys->Count("Release primary"), 0);
    driver->DestroyRenderer(second);
    EXPECT_EQ(sys->Count("Release primary"), 1);
    EXPECT_EQ(driver->primary, nullptr);
}

TEST_F(D3DOpenTest, OpenStatuses)
{
    struct Case {
        const char* name;
        void (*arrange)(D3DOpenTest& t, LRenderAPI_Direct3D& r);
        int status;
    };
    // Each case breaks one step of the opening and expects that step's own status, so a caller can
    // tell which one failed.
    const Case cases[] = {
        {"no window", [](D3DOpenTest&, LRenderAPI_Direct3D& r) { r.target = nullptr; }, 18},
        {"cooperative level", [](D3DOpenTest& t, LRenderAPI_Direct3D&) { t.sys->cooperativeResult = -1; }, 19},
        {"only stencil depth formats",
         [](D3DOpenTest& t, LRenderAPI_Direct3D&) { t.sys->zFormats = {ZFormat(32, 8, 0xFFFFFF)}; }, 20},
        {"no device data", [](D3DOpenTest& t, LRenderAPI_Direct3D&) { t.device->data = 0; }, 21},
        {"8-bit desktop", [](D3DOpenTest& t, LRenderAPI_Direct3D&) { t.sys->desktopBits = 8; }, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        LRenderAPI_Direct3D* r = NewRenderer();
        r->target = &window;
        r->modeFlags = kRenderWindowed;  // no depth buffer: the depth format is still needed
        r->width = 320;
        r->height = 240;
        // One case sets the device data to 0. The pointer is put back before TearDown, because the
        // catalogue owns the data and could not free it otherwise.
        const uintptr_t data = device->data;
        c.arrange(*this, *r);
        EXPECT_EQ(r->Open(), c.status);
        if (!device->data)
            device->data = data;
        TearDown();
    }
}

TEST_F(D3DOpenTest, MemoryOnlyOpensNothingButBecomesCurrent)
{
    LRenderAPI_Direct3D* r = NewRenderer();
    r->target = &window;
    r->modeFlags = kRenderMemory | kRenderZBuffer;
    EXPECT_EQ(r->Open(), 0);
    EXPECT_EQ(LRenderAPI_Direct3D::current, r);
    EXPECT_TRUE(sys->log.empty());
    // Changing the mode is refused with a status of its own, as there is no device or surface to
    // make again.
    EXPECT_EQ(r->SetMode(uint32_t(kKeepMode), kKeepMode, kKeepMode, kKeepMode), kRenderMemoryOnly);
}

TEST_F(D3DOpenTest, SoftwareRetryAndDepthBufferChoices)
{
    sys->hardwareDeviceFails = true;
    // With flags 0 the emulation description is read, and its raster caps decide whether a depth
    // buffer is made at all.
    sys->hardware.flags = 0;
    sys->emulation.rasterCaps = d3d::kRasterZBufferLessHsr;
    LRenderAPI_Direct3D* r = NewRenderer();
    ASSERT_EQ(OpenWindowed(r), 0);
    EXPECT_EQ(sys->Count("CreateDevice guid"), 1);
    EXPECT_EQ(sys->Count("CreateDevice rgb"), 1);
    EXPECT_EQ(sys->Count("Create videoz"), 0);  // no hidden-surface need: no depth buffer
    EXPECT_EQ(sys->Count("Create systemz"), 0);
    sys->emulation.rasterCaps = 0;
    // Keeping every setting still opens everything again, so the changed raster caps take effect
    // and the depth buffer appears.
    ASSERT_EQ(r->SetMode(uint32_t(kKeepMode), kKeepMode, kKeepMode, kKeepMode), 0);
    EXPECT_EQ(sys->Count("Create systemz16"), 1);  // an emulation device's depth is in system memory
}

TEST_F(D3DOpenTest, FullScreenDepth15TakesTheClosest16BitMode)
{
    LRenderAPI_Direct3D* r = NewRenderer();
    r->target = &window;
    r->modeFlags = kRenderFullScreen;
    // No listed mode has this size. 640 x 480 is off by 60 and 20, 800 x 600 by 100 and 100, so
    // the smaller one is taken; the renderer's own size, depth and pitch (640 * 2 = 1280) then
    // follow the mode.
    r->width = 700;
    r->height = 500;
    r->depth = 15;
    ASSERT_EQ(r->Open(), 0);
    EXPECT_EQ(sys->log[1], "SetDisplayMode 640 480 16");
    EXPECT_EQ(sys->log[1 + 1], "Create flipping#1");
    EXPECT_EQ(r->depth, 16);
    EXPECT_EQ(r->width, 640u);
    EXPECT_EQ(r->pitch, 1280);
    r->EndFrame();
    // A full-screen frame is shown by flipping the primary surface, where a windowed one is copied
    // with Blt.
    EXPECT_EQ(sys->log.back(), "Flip flipping#1");
}

TEST_F(D3DOpenTest, SetModeKeepsOrAddsWhatItShould)
{
    LRenderAPI_Direct3D* r = NewRenderer();
    ASSERT_EQ(OpenWindowed(r, kRenderWindowed | kRenderClear), 0);
    // Differs from what an open enables by itself. SetMode opens again, so the features have to be
    // carried across, or anisotropic filtering would be back.
    r->EnableFeature(0x8000);
    const uint32_t features = r->features;
    sys->log.clear();
    ASSERT_EQ(r->SetMode(uint32_t(kKeepMode), kKeepMode, kKeepMode, kKeepMode), 0);
    EXPECT_EQ(r->width, 320u);
    EXPECT_EQ(r->modeFlags, kRenderWindowed | kRenderClear);
    EXPECT_EQ(r->features, features);
    // The log was cleared after the first open, so this one target proves that the surfaces were
    // made again.
    EXPECT_EQ(sys->Count("Create target320x240"), 1);
    ASSERT_EQ(r->SetMode(kRenderWindowed | kRenderStencil, kKeepMode, kKeepMode, kKeepMode), 0);
    // A stencil needs a depth buffer, so that bit is added. The clear bit is gone because the
    // flags given replace the old ones.
    EXPECT_EQ(r->modeFlags, kRenderWindowed | kRenderStencil | kRenderZBuffer);
    // Windowed to full screen keeps the style for the way back.
    sys->style = 0x10CF0000;
    r->SetMode(kRenderFullScreen, 640, 480, 16);
    // The style is saved before the full-screen one overwrites it. Coming back has to restore both
    // the display mode and this style.
    EXPECT_EQ(r->savedWindowStyle, 0x10CF0000);
    EXPECT_EQ(sys->style, int32_t(0x86000000u));
    r->SetMode(kRenderWindowed, 320, 240, 16);
    EXPECT_EQ(sys->Count("RestoreDisplayMode"), 1);
    EXPECT_EQ(sys->style, 0x10CF0000);
}

TEST_F(D3DOpenTest, FramesPresentAndSkip)
{
    LRenderAPI_Direct3D* a = NewRenderer();
    LRenderAPI_Direct3D* b = NewRenderer();
    ASSERT_EQ(OpenWindowed(a), 0);
    ASSERT_EQ(OpenWindowed(b), 0);
    sys->log.clear();
    a->RenderFrame();
    b->RenderFrame();
    // Both renderers copy to the same primary surface, so each has to set its own clipper first;
    // otherwise the second window's frame would be clipped to the first. 5 and 7 are the window
    // origin the fake system reports.
    EXPECT_EQ(sys->log, (Strings{"SetClipper primary#1 clipper#2", "Blt primary#1 5 7 target320x240#3 320 240",
                                 "SetClipper primary#1 clipper#5", "Blt primary#1 5 7 target320x240#6 320 240"}));
    D3DRecorder& d = Device(a);
    EXPECT_EQ(d.Calls({"Clear"}), (Strings{"Clear 320 240 3 0x332211 1"}));
    // A failed scene skips the frame; the next one draws.
    d.beginSceneResult = -1;
    sys->log.clear();
    d.log.clear();
    a->RenderFrame();
    // After a failed BeginScene there must be no EndScene and no copy, which would show an
    // unfinished picture.
    EXPECT_TRUE(sys->log.empty());
    EXPECT_EQ(d.Count("EndScene"), 0);
    d.beginSceneResult = 0;
    a->RenderFrame();
    EXPECT_EQ(d.Count("EndScene"), 1);
    EXPECT_EQ(sys->Count("Blt"), 1);
    // Statistics in white at the top left before the copy.
    a->modeFlags |= kRenderStatistics;
    sys->log.clear();
    a->RenderFrame();
    ASSERT_EQ(sys->log.size(), 3u);
    // The text goes on with values that vary, so its beginning is compared and no more. The two
    // other entries are the clipper and the copy.
    EXPECT_EQ(sys->log[0].rfind("DrawStatistics 320*240*16 ", 0), 0u) << sys->log[0];
}

TEST_F(D3DOpenTest, CullModeFollowsTheCamerasWorld)
{
    LRenderAPI_Direct3D* r = NewRenderer();
    ASSERT_EQ(OpenWindowed(r), 0);
    L3DCamera camera;
    camera.world = world.get();
    r->camera = &camera;
    for (int32_t culling : {0, 1}) {
        world->culling = culling;
        D3DRecorder& d = Device(r);
        d.log.clear();
        r->RenderFrame();
        // The search starts at the scene's beginning, as states sent before it do not belong to
        // the drawing. The first cull mode after it has to follow the world; later ones may
        // differ, since a background sets its own.
        const auto begin = std::find(d.log.begin(), d.log.end(), "BeginScene");
        ASSERT_NE(begin, d.log.end());
        const Strings culls = [&] {
            Strings out;
            for (auto it = begin; it != d.log.end(); ++it)
                if (it->rfind("RS 22 ", 0) == 0)
                    out.push_back(*it);
            return out;
        }();
        ASSERT_FALSE(culls.empty());
        EXPECT_EQ(culls.front(), RS(d3d::kCullMode, culling ? d3d::kCullCW : d3d::kCullNone));
    }
    // The camera is a local and dies before TearDown destroys the renderer that points to it.
    r->camera = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Colour arithmetic of vertices.

TEST(D3DColour, IntensityAndModulation)
{
    struct Case {
        const char* name;
        uint32_t got, expected;
    };
    // The blend is measured against 128: at 255 red is (10 * 127 + 200) / 128 = 11, so the vertex
    // colour is not quite reached. Modulation divides by 256, so 100 * 255 gives 99. The average
    // rounds down: red (3 + 0 + 1) / 3 = 1 and blue (255 + 0 + 1) / 3 = 85 (0x55).
    const Case cases[] = {
        {"intensity 128: the material", D3DIntensityBlend(10, 20, 30, 128, 200, 100, 50), 0xFFC86432},
        {"intensity 0: the vertex", D3DIntensityBlend(10, 20, 30, 0, 200, 100, 50), 0xFF0A141E},
        {"intensity 255: nearly the vertex", D3DIntensityBlend(10, 20, 30, 255, 200, 100, 50), 0xFF0B141E},
        {"modulation", D3DModulate(200, 100, 50, 128, 255, 0), 0xFF646300},
        {"average", D3DAverage3(0x000300FF, 0x00000000, 0x00010001), 0xFF010055},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

// ---------------------------------------------------------------------------------------------
// The DirectDraw presenter's packing.

TEST(DirectDrawPacking, BackgroundFillAndMemoryPitch)
{
    struct Case {
        int32_t depth;
        uint32_t fill;
    };
    const uint32_t background = 0xFF8040;  // red 0x40, green 0x80, blue 0xFF
    // At 16 bits red 0x40 gives 8 << 11, green 0x80 gives 32 << 5 and blue 0xFF gives 31, together
    // 0x441F. At 15 bits green has five bits too: 8 << 10, 16 << 5 and 31 make 0x221F. At 24 and
    // 32 bits red and blue trade places; other depths get the value unchanged.
    const Case cases[] = {{16, 0x441F}, {15, 0x221F}, {32, 0x4080FF}, {24, 0x4080FF}, {8, 0xFF8040}, {12, 0xFF8040}};
    for (const Case& c : cases)
        EXPECT_EQ(DirectDrawFillValue(background, c.depth), c.fill) << c.depth;
    // Rows are rounded up to a multiple of four bytes: three 24-bit pixels take 9 bytes and get
    // 12, three 16-bit ones take 6 and get 8, and five 32-bit ones fit exactly in 20.
    EXPECT_EQ(MemoryRowPitch(24, 3), 12);
    EXPECT_EQ(MemoryRowPitch(16, 3), 8);
    EXPECT_EQ(MemoryRowPitch(32, 5), 20);
}

}  // namespace
