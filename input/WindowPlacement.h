// Keeps a window's placement (normal rectangle, show state, minimized and maximized
// positions) under a sub-key of a registry root key its owner supplies, and puts the window
// back where the user left it. Without a root key nothing is read or written.
#pragma once

#include "core/RefString.h"
#include "core/Rect.h"

#include <cstdint>

// A window's placement as the system gives it.
struct WindowPlacementRecord {
    uint32_t flags = 0;
    uint32_t showCmd = 0;
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    Rect normal;
};

// The registry and the window as the store sees them.
class PlacementPlatform {
public:
    virtual ~PlacementPlatform() = default;
    // Opens (creating when missing) root\subKey and reads 4 bytes of the value; false when the
    // key cannot be opened or the value read.
    virtual bool ReadValue(void* root, const char* subKey, const char* name, uint32_t* value) = 0;
    // Writes the value as a 32-bit word; false on failure.
    virtual bool WriteValue(void* root, const char* subKey, const char* name, uint32_t value) = 0;
    virtual void GetScreenSize(void* window, uint16_t* width, uint16_t* height) = 0;
    virtual Rect GetClientRect(void* window) = 0;
    virtual bool GetPlacement(void* window, WindowPlacementRecord& placement) = 0;
    virtual void SetPlacement(void* window, const WindowPlacementRecord& placement) = 0;
};

class cWindowPlacement {
public:
    cWindowPlacement(void* rootKey, bool save, PlacementPlatform& platform)
        : m_platform(platform), m_rootKey(rootKey), m_save(save)
    {
    }
    virtual ~cWindowPlacement() = default;
    cWindowPlacement(const cWindowPlacement&) = delete;
    cWindowPlacement& operator=(const cWindowPlacement&) = delete;

    // The value, or the default without a root key or when it cannot be read.
    uint32_t ReadValue(const char* subKey, const char* name, uint32_t fallback);
    // False without a root key or when the write fails.
    bool WriteValue(const char* subKey, const char* name, uint32_t value);
    // Puts the window back as stored under subKey when the screen and the window's designed
    // size are those of the stored placement; answers 1.
    int32_t Restore(const char* subKey, void* window);
    virtual void Save();

private:
    PlacementPlatform& m_platform;
    void* m_rootKey;
    RefString m_subKey;
    uint16_t m_screenWidth = 0;
    uint16_t m_screenHeight = 0;
    Rect m_initialClient;
    void* m_window = nullptr;
    bool m_save;
};
