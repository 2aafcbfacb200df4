// The DirectInput mouse's state, read from the device at most once every 100 ms and repeated in
// between, so that the commands read in one pass see one movement.
#pragma once

#include <cstdint>

struct MouseState {
    int32_t x = 0, y = 0, z = 0;  // movement since the device's previous read
    uint8_t buttons[4] = {};
};
static_assert(sizeof(MouseState) == 16);

class MouseStateCache {
public:
    void Clear()
    {
        m_state = MouseState();
        m_readTime = 0;
        m_read = false;
    }
    // now is the millisecond clock; read fills a state and answers whether it could.
    template <class Read>
    const MouseState& Get(uint32_t now, Read read)
    {
        if (m_read && now - m_readTime <= 100)
            return m_state;
        MouseState fresh;
        m_state = read(fresh) ? fresh : MouseState();
        m_readTime = now;
        m_read = true;
        return m_state;
    }

private:
    MouseState m_state;
    uint32_t m_readTime = 0;
    bool m_read = false;
};
