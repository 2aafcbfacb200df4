// Fuzz target: any bytes loaded as a structured-text scene into a fresh world (whole, then as
// a single object named by the input), saved back as a binary scene into memory and loaded
// again.
#include <cstdint>
#include <string>

#include "SaveAndReload.h"
#include "scenefiles/QspScene.h"
#include "scenefiles/SceneLoadResult.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LAPICLBK driver;
    L3DWorld world;
    world.driver = &driver;
    MemoryInputStream s;
    s.SetData(data, uint32_t(size));
    QspContext context;
    SceneLoadResult result;
    const uint32_t mask = size ? 0xFFFE & ~(uint32_t(data[size - 1] & 0x18) ^ 0x18) : 0xFFFE;
    LoadWorldQSP(context, &s, &world, mask, &result);
    s.Seek(0, 0);
    const std::string name = size > 2 ? std::string(1, char(data[size / 2])) : "";
    QspContext single;
    LoadObjectQSP(single, &s, &world, name.c_str());
    SaveAndReload(world);
    return 0;
}
