// The Direct3D renderer's platform on Windows: the DirectDraw object of the default display
// device with its IDirect3D3, the devices, surfaces and texture surfaces made on it, the
// catalogue of display devices, Direct3D devices and modes, and the DirectX version probe.
#pragma once

#include <cstdint>

struct D3DPlatform;
struct IDirectDrawSurface4;
class LD3DObject;

const D3DPlatform* Win32D3DPlatform();

// The DirectX version (0, 0x100, 0x200, 0x300, 0x500 or 0x600) and platform (0 unknown, 1 the
// Windows 95 family, 2 the NT family); kept after the first answer with a known platform.
void GetDirectXVersion(uint32_t* version, uint32_t* platform);

// The DirectDraw surface a surface object of the platform holds (tests read pixels back).
IDirectDrawSurface4* D3DSurfaceOf(LD3DObject& object);
