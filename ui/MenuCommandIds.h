// The command ids of menu items: 9001 upwards, one counter for the process. Ids must fit the
// 16-bit low word of WM_COMMAND, so past 65535 the counter starts again at 9001 and skips
// every id still held.
#pragma once

#include <cstdint>
#include <functional>

class MenuCommandIds {
public:
    static constexpr uint32_t kFirst = 9001, kLast = 65535;

    // The next id; after a wrap, ids for which held answers true are skipped (when every id
    // is held, the next one is given anyway).
    uint32_t Take(const std::function<bool(uint32_t)>& held);

    // The counter of the process.
    static MenuCommandIds& Process();

private:
    uint32_t m_last = kFirst - 1;
    bool m_wrapped = false;
};
