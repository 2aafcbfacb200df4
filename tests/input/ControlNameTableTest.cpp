// The control-name table: its size, order and the rows that tell its numbering apart.
#include "input/ControlNameTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Spot-checks rows where the numbering changes. Joystick, mouse and keyboard ids each start at 1,
// so rows 0, 150 and 160 all have id 1. Keyboard ids do not follow row order: row 169 has id 10,
// row 170 has 73 and row 198 has 37.
TEST(ControlNameTable, RowsInTableOrder)
{
    const ControlNameRecord* table = GetControlNameTable();
    struct Case {
        int32_t index;
        const char* name;
        // For the keyboard rows object is the virtual-key code, such as 0x41 for A; for numbered
        // buttons it counts from 0, so JOY_BUTTON128 has 127.
        int32_t kind, id, controlClass, object;
    } cases[] = {
        {0, "JOY_LEFT", ModelKindJoystick, 1, ControlAxisMin, 0},
        {18, "JOY_POV1", ModelKindJoystick, 19, ControlPOV, 0},
        {22, "JOY_BUTTON1", ModelKindJoystick, 23, ControlButton, 0},
        {149, "JOY_BUTTON128", ModelKindJoystick, 150, ControlButton, 127},
        {150, "MOUSE_LEFT", ModelKindMouse, 1, ControlAxisMin, 0},
        {155, "MOUSE_WHEELFORWARD", ModelKindMouse, 6, ControlAxisMax, 2},
        {159, "MOUSE_BUTTON4", ModelKindMouse, 10, ControlButton, 3},
        {160, "KEY_VK_BACK", ModelKindKeyboard, 1, ControlButton, 0x08},
        {169, "KEY_VK_LMENU", ModelKindKeyboard, 10, ControlButton, 0xA4},
        {170, "KEY_VK_LWIN", ModelKindKeyboard, 73, ControlButton, 0x5B},
        {174, "KEY_VK_RWIN", ModelKindKeyboard, 74, ControlButton, 0x5C},
        {198, "KEY_VK_0", ModelKindKeyboard, 37, ControlButton, 0x30},
        {208, "KEY_VK_A", ModelKindKeyboard, 47, ControlButton, 0x41},
        {233, "KEY_VK_Z", ModelKindKeyboard, 72, ControlButton, 0x5A},
        {234, "KEY_VK_APPS", ModelKindKeyboard, 75, ControlButton, 0x5D},
        {235, "KEY_VK_NUMPAD0", ModelKindKeyboard, 76, ControlButton, 0x60},
        {251, "KEY_VK_F1", ModelKindKeyboard, 92, ControlButton, 0x70},
        {274, "KEY_VK_F24", ModelKindKeyboard, 115, ControlButton, 0x87},
        {276, "KEY_VK_SCROLL", ModelKindKeyboard, 117, ControlButton, 0x91},
    };
    for (const Case& c : cases) {
        const ControlNameRecord& r = table[c.index];
        EXPECT_STREQ(r.name, c.name) << c.index;
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(r.id, c.id) << c.name;
        EXPECT_EQ(r.controlClass, c.controlClass) << c.name;
        EXPECT_EQ(r.object, c.object) << c.name;
    }
    // A set drops duplicates, so its size equals the row count only if no two names are the same.
    std::set<std::string> names;
    for (int32_t i = 0; i < ControlNameCount; ++i) {
        names.insert(table[i].name);
        for (const char* p = table[i].name; *p; ++p)
            EXPECT_TRUE((*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_') << table[i].name;
    }
    EXPECT_EQ(names.size(), size_t(ControlNameCount));
    // The count itself is the first index past the end.
    EXPECT_EQ(GetControlNameRow(ControlNameCount), nullptr);
    EXPECT_EQ(GetControlNameRow(-1), nullptr);
}

TEST(ControlNameTable, FindWithoutCase)
{
    int32_t kind = 99, row = 99;
    // The return value is the id, not the row: KEY_VK_UP gives 27, and row is what leads back to
    // the record.
    EXPECT_EQ(FindControlName("key_vk_up", &kind, &row), 27);
    EXPECT_EQ(kind, ModelKindKeyboard);
    EXPECT_STREQ(GetControlNameRow(row)->name, "KEY_VK_UP");
    // A miss returns 0, sets row to -1 and leaves kind alone; kind is reset to 99 so that an
    // unwanted write would show.
    kind = 99;
    EXPECT_EQ(FindControlName("KEY_VK_NOPE", &kind, &row), 0);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(kind, 99);
    EXPECT_EQ(FindControlName("", &kind, &row), 0);
    EXPECT_EQ(FindControlName(std::string(300, 'A').c_str(), &kind, &row), 0);
}
