// The window placement store.
#include "input/WindowPlacement.h"

#include <algorithm>

uint32_t cWindowPlacement::ReadValue(const char* subKey, const char* name, uint32_t fallback)
{
    uint32_t value = 0;
    // A failed read discards whatever the platform left in value.
    if (!m_rootKey || !m_platform.ReadValue(m_rootKey, subKey, name, &value))
        return fallback;
    return value;
}

bool cWindowPlacement::WriteValue(const char* subKey, const char* name, uint32_t value)
{
    return m_rootKey && m_platform.WriteValue(m_rootKey, subKey, name, value);
}

int32_t cWindowPlacement::Restore(const char* subKey, void* window)
{
    if (!m_rootKey)
        return 1;
    // The sub-key, window, screen size and client size are recorded before the checks below,
    // because Save needs them even when nothing is restored.
    m_subKey = subKey;
    m_window = window;
    m_platform.GetScreenSize(window, &m_screenWidth, &m_screenHeight);
    const char* key = m_subKey.c_str();
    uint32_t storedWidth = ReadValue(key, "ScreenWidth", 0);
    uint32_t storedHeight = ReadValue(key, "ScreenHeight", 0);
    m_initialClient = m_platform.GetClientRect(window);
    // Only the low 16 bits of the stored sizes are compared. A missing value reads as 0, which
    // does not match a real screen, so the window stays where it is.
    if (uint16_t(storedWidth) != m_screenWidth || uint16_t(storedHeight) != m_screenHeight)
        return 1;
    uint32_t designedWidth = ReadValue(key, "InitDefaultWidth", 0);
    if (uint16_t(designedWidth) == 0)
        return 1;
    uint32_t designedHeight = ReadValue(key, "InitDefaultHeight", 0);
    // A stored placement is used only while the window opens with the client size it had when that
    // placement was saved.
    if (uint16_t(m_initialClient.Width()) != uint16_t(designedWidth) ||
        uint16_t(m_initialClient.Height()) != uint16_t(designedHeight))
        return 1;
    uint32_t width = ReadValue(key, "Width", 0);
    if (uint16_t(width) == 0)
        return 1;
    uint32_t height = ReadValue(key, "Height", 0);
    WindowPlacementRecord placement;
    // The current placement supplies the least width and height for the stored ones.
    if (!m_platform.GetPlacement(window, placement))
        return 1;
    // The window is never made smaller than it is designed.
    int32_t left = int32_t(ReadValue(key, "Left", 0));
    int32_t top = int32_t(ReadValue(key, "Top", 0));
    // With 300 stored and a current width of 400, the window gets 400; with 500 stored it gets
    // 500. The right edge then follows from the stored left edge.
    int32_t w = std::max<int32_t>(uint16_t(width), placement.normal.Width());
    int32_t h = std::max<int32_t>(uint16_t(height), placement.normal.Height());
    placement.normal.Set(left, top, left + w, top + h);
    placement.flags = ReadValue(key, "Flags", 0);
    placement.showCmd = ReadValue(key, "ShowCmd", 0);
    placement.minX = int32_t(ReadValue(key, "MinX", 0));
    placement.minY = int32_t(ReadValue(key, "MinY", 0));
    placement.maxX = int32_t(ReadValue(key, "MaxX", 0));
    placement.maxY = int32_t(ReadValue(key, "MaxY", 0));
    m_platform.SetPlacement(window, placement);
    return 1;
}

void cWindowPlacement::Save()
{
    // Without an earlier Restore that had a root key, m_window is null and nothing is written.
    if (!m_rootKey || !m_save || !m_window)
        return;
    const char* key = m_subKey.c_str();
    // These four values are the ones Restore recorded, not the sizes at the time of saving; the
    // next Restore compares against them.
    WriteValue(key, "ScreenWidth", m_screenWidth);
    WriteValue(key, "ScreenHeight", m_screenHeight);
    WriteValue(key, "InitDefaultWidth", uint32_t(m_initialClient.Width()));
    WriteValue(key, "InitDefaultHeight", uint32_t(m_initialClient.Height()));
    WindowPlacementRecord placement;
    if (!m_platform.GetPlacement(m_window, placement))
        return;
    placement.normal.Normalize();
    WriteValue(key, "Width", uint32_t(placement.normal.Width()));
    WriteValue(key, "Height", uint32_t(placement.normal.Height()));
    // Coordinates may be negative: -8 is stored as 0xFFFFFFF8, and the cast in Restore turns it
    // back into -8.
    WriteValue(key, "Left", uint32_t(placement.normal.left));
    WriteValue(key, "Top", uint32_t(placement.normal.top));
    WriteValue(key, "Flags", placement.flags);
    WriteValue(key, "ShowCmd", placement.showCmd);
    WriteValue(key, "MinX", uint32_t(placement.minX));
    WriteValue(key, "MinY", uint32_t(placement.minY));
    WriteValue(key, "MaxX", uint32_t(placement.maxX));
    WriteValue(key, "MaxY", uint32_t(placement.maxY));
}
