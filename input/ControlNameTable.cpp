// The control-name table, built once from its ranges.
#include "input/ControlNameTable.h"

#include "core/NameFolding.h"

#include <cstdio>
#include <cstring>

namespace {

// A control spelled out in full; its device kind is not stored but given by the loop that adds it.
struct NamedRow {
    const char* name;
    int32_t id;
    int32_t controlClass;
    int32_t object;
};

// Joystick rows before the points of view and buttons, in table order.
const NamedRow JoystickRows[] = {
    {"JOY_LEFT", 1, ControlAxisMin, 0},        {"JOY_TOP", 2, ControlAxisMin, 1},
    {"JOY_RIGHT", 3, ControlAxisMax, 0},       {"JOY_BOTTOM", 4, ControlAxisMax, 1},
    {"JOY_U_AXIS_POS", 5, ControlAxisMax, 2},  {"JOY_V_AXIS_POS", 6, ControlAxisMax, 3},
    {"JOY_ROT_X_POS", 7, ControlRotationMax, 0}, {"JOY_ROT_Y_POS", 8, ControlRotationMax, 1},
    {"JOY_ROT_Z_POS", 9, ControlRotationMax, 2}, {"JOY_ROT_U_POS", 10, ControlRotationMax, 3},
    {"JOY_ROT_V_POS", 11, ControlRotationMax, 4}, {"JOY_U_AXIS_NEG", 12, ControlAxisMin, 2},
    {"JOY_V_AXIS_NEG", 13, ControlAxisMin, 3}, {"JOY_ROT_X_NEG", 14, ControlRotationMin, 0},
    {"JOY_ROT_Y_NEG", 15, ControlRotationMin, 1}, {"JOY_ROT_Z_NEG", 16, ControlRotationMin, 2},
    {"JOY_ROT_U_NEG", 17, ControlRotationMin, 3}, {"JOY_ROT_V_NEG", 18, ControlRotationMin, 4},
};

const NamedRow MouseRows[] = {
    {"MOUSE_LEFT", 1, ControlAxisMin, 0},        {"MOUSE_TOP", 2, ControlAxisMin, 1},
    {"MOUSE_RIGHT", 3, ControlAxisMax, 0},       {"MOUSE_BOTTOM", 4, ControlAxisMax, 1},
    {"MOUSE_WHEELBACK", 5, ControlAxisMin, 2},   {"MOUSE_WHEELFORWARD", 6, ControlAxisMax, 2},
};

// Keys: a name, its id and virtual key; count > 1 makes a run of names ending in "%s" from
// the first character of first onwards (digits, letters or numbers from 1).
struct KeyRun {
    const char* name;  // printf format with one %d or %c when count > 1
    int32_t id;
    int32_t key;
    int32_t count;
    char first;        // first character of a letter run, 0 for a numbered run
    int32_t from;      // first number of a numbered run
};

// The order here fixes the row positions, which differ from the ids: KEY_VK_LWIN has id 73 but
// stands between ids 10 and 11. Reordering moves the positions that FindControlName and FindKeyRow
// answer, while the ids stay.
const KeyRun KeyRuns[] = {
    {"KEY_VK_BACK", 1, 0x08, 1, 0, 0},       {"KEY_VK_TAB", 2, 0x09, 1, 0, 0},
    {"KEY_VK_CLEAR", 3, 0x0C, 1, 0, 0},      {"KEY_VK_RETURN", 4, 0x0D, 1, 0, 0},
    {"KEY_VK_SHIFT", 5, 0x10, 1, 0, 0},      {"KEY_VK_CONTROL", 6, 0x11, 1, 0, 0},
    {"KEY_VK_MENU", 7, 0x12, 1, 0, 0},       {"KEY_VK_LSHIFT", 8, 0xA0, 1, 0, 0},
    {"KEY_VK_LCONTROL", 9, 0xA2, 1, 0, 0},   {"KEY_VK_LMENU", 10, 0xA4, 1, 0, 0},
    {"KEY_VK_LWIN", 73, 0x5B, 1, 0, 0},      {"KEY_VK_RSHIFT", 11, 0xA1, 1, 0, 0},
    {"KEY_VK_RCONTROL", 12, 0xA3, 1, 0, 0},  {"KEY_VK_RMENU", 13, 0xA5, 1, 0, 0},
    {"KEY_VK_RWIN", 74, 0x5C, 1, 0, 0},      {"KEY_VK_PAUSE", 14, 0x13, 1, 0, 0},
    {"KEY_VK_CAPITAL", 15, 0x14, 1, 0, 0},   {"KEY_VK_ESCAPE", 16, 0x1B, 1, 0, 0},
    {"KEY_VK_CONVERT", 17, 0x1C, 1, 0, 0},   {"KEY_VK_NONCONVERT", 18, 0x1D, 1, 0, 0},
    {"KEY_VK_ACCEPT", 19, 0x1E, 1, 0, 0},    {"KEY_VK_MODECHANGE", 20, 0x1F, 1, 0, 0},
    {"KEY_VK_SPACE", 21, 0x20, 1, 0, 0},     {"KEY_VK_PRIOR", 22, 0x21, 1, 0, 0},
    {"KEY_VK_NEXT", 23, 0x22, 1, 0, 0},      {"KEY_VK_END", 24, 0x23, 1, 0, 0},
    {"KEY_VK_HOME", 25, 0x24, 1, 0, 0},      {"KEY_VK_LEFT", 26, 0x25, 1, 0, 0},
    {"KEY_VK_UP", 27, 0x26, 1, 0, 0},        {"KEY_VK_RIGHT", 28, 0x27, 1, 0, 0},
    {"KEY_VK_DOWN", 29, 0x28, 1, 0, 0},      {"KEY_VK_SELECT", 30, 0x29, 1, 0, 0},
    {"KEY_VK_PRINT", 31, 0x2A, 1, 0, 0},     {"KEY_VK_EXECUTE", 32, 0x2B, 1, 0, 0},
    {"KEY_VK_SNAPSHOT", 33, 0x2C, 1, 0, 0},  {"KEY_VK_INSERT", 34, 0x2D, 1, 0, 0},
    {"KEY_VK_DELETE", 35, 0x2E, 1, 0, 0},    {"KEY_VK_HELP", 36, 0x2F, 1, 0, 0},
    {"KEY_VK_%c", 37, 0x30, 10, '0', 0},     {"KEY_VK_%c", 47, 0x41, 26, 'A', 0},
    {"KEY_VK_APPS", 75, 0x5D, 1, 0, 0},      {"KEY_VK_NUMPAD%d", 76, 0x60, 10, 0, 0},
    {"KEY_VK_MULTIPLY", 86, 0x6A, 1, 0, 0},  {"KEY_VK_ADD", 87, 0x6B, 1, 0, 0},
    {"KEY_VK_SEPARATOR", 88, 0x6C, 1, 0, 0}, {"KEY_VK_SUBTRACT", 89, 0x6D, 1, 0, 0},
    {"KEY_VK_DECIMAL", 90, 0x6E, 1, 0, 0},   {"KEY_VK_DIVIDE", 91, 0x6F, 1, 0, 0},
    {"KEY_VK_F%d", 92, 0x70, 24, 0, 1},      {"KEY_VK_NUMLOCK", 116, 0x90, 1, 0, 0},
    {"KEY_VK_SCROLL", 117, 0x91, 1, 0, 0},
};

// Room for a name and its closing zero; FindControlName relies on the same limit to turn away
// longer names.
constexpr int NameSize = 24;

// Each row points into the names array of the same object, so a copied Table would still point at
// the names of the first. It is built in place once and not copied.
struct Table {
    ControlNameRecord rows[ControlNameCount];
    char names[ControlNameCount][NameSize];
    int count = 0;

    // The name is copied because the constructor reuses one buffer for the generated names.
    // Nothing checks count against the array size, so ControlNameCount must equal the number of
    // rows added.
    void Add(int32_t kind, const char* name, int32_t id, int32_t controlClass, int32_t object)
    {
        std::snprintf(names[count], NameSize, "%s", name);
        rows[count] = {kind, names[count], id, controlClass, object};
        ++count;
    }

    // Adds 18 + 4 + 128 = 150 joystick rows, 6 + 4 = 10 mouse rows and 117 key rows, 277 in all.
    // The devices thus occupy positions 0 to 149, 150 to 159 and 160 to 276.
    Table()
    {
        char name[NameSize];
        for (const NamedRow& r : JoystickRows)
            Add(ModelKindJoystick, r.name, r.id, r.controlClass, r.object);
        // Names count from 1 but objects from 0: JOY_POV1 has id 19 and object 0. The ids go on
        // after the 18 rows above, and the buttons follow from 23 to 150.
        for (int i = 0; i < 4; ++i) {
            std::snprintf(name, sizeof name, "JOY_POV%d", i + 1);
            Add(ModelKindJoystick, name, 19 + i, ControlPOV, i);
        }
        for (int i = 0; i < 128; ++i) {
            std::snprintf(name, sizeof name, "JOY_BUTTON%d", i + 1);
            Add(ModelKindJoystick, name, 23 + i, ControlButton, i);
        }
        for (const NamedRow& r : MouseRows)
            Add(ModelKindMouse, r.name, r.id, r.controlClass, r.object);
        for (int i = 0; i < 4; ++i) {
            std::snprintf(name, sizeof name, "MOUSE_BUTTON%d", i + 1);
            Add(ModelKindMouse, name, 7 + i, ControlButton, i);
        }
        // Name, id and virtual key advance together through a run. KEY_VK_F%d starts at id 92, key
        // 0x70 and number 1, so its last step, i = 23, gives KEY_VK_F24 with id 115 and key 0x87.
        for (const KeyRun& k : KeyRuns) {
            for (int i = 0; i < k.count; ++i) {
                // A single key's name has no placeholder and is copied as it is; a run uses its
                // name as the format, with a character when first is set and a number otherwise.
                if (k.count == 1)
                    std::snprintf(name, sizeof name, "%s", k.name);
                else if (k.first)
                    std::snprintf(name, sizeof name, k.name, k.first + i);
                else
                    std::snprintf(name, sizeof name, k.name, k.from + i);
                Add(ModelKindKeyboard, name, k.id + i, ControlButton, k.key + i);
            }
        }
    }
};

// Built at the first call and constant from then on, so the pointers to rows and names handed out
// stay valid while the program runs.
const Table& TheTable()
{
    static const Table table;
    return table;
}

} // namespace

const ControlNameRecord* GetControlNameTable()
{
    return TheTable().rows;
}

const ControlNameRecord* GetControlNameRow(int32_t index)
{
    // The cast turns a negative index into a huge unsigned number, -1 into 4294967295, so one
    // comparison rejects both ends.
    return uint32_t(index) < uint32_t(ControlNameCount) ? &TheTable().rows[index] : nullptr;
}

// The name must not be null, since its length is measured first. KEY_VK_A answers id 47, with kind
// set to ModelKindKeyboard and row to 208. Ids repeat between device kinds, so the id means
// nothing without the kind.
int32_t FindControlName(const char* name, int32_t* kind, int32_t* row)
{
    const Table& table = TheTable();
    // Every name is at most 23 bytes and made of capitals, digits and underscores.
    size_t length = std::strlen(name);
    if (length < NameSize) {
        for (int32_t i = 0; i < table.count; ++i) {
            if (NamesEqual(table.rows[i].name, name)) {
                *kind = table.rows[i].kind;
                *row = i;
                return table.rows[i].id;
            }
        }
    }
    *row = -1;
    return 0;
}

// A kind without rows, such as ModelKindNone, gives an empty list.
std::vector<int32_t> ControlRowsOfKind(int32_t kind)
{
    const Table& table = TheTable();
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < table.count; ++i) {
        if (table.rows[i].kind == kind)
            rows.push_back(i);
    }
    return rows;
}

int32_t FindKeyRow(int32_t virtualKey)
{
    const Table& table = TheTable();
    for (int32_t i = 0; i < table.count; ++i) {
        // The kind has to be tested too, because object numbers overlap: 0x41 is the key A but
        // also 65, the object of JOY_BUTTON66, which stands earlier in the table.
        if (table.rows[i].kind == ModelKindKeyboard && table.rows[i].object == virtualKey)
            return i;
    }
    return -1;
}

int32_t SideOfShift(bool leftDown, bool rightDown)
{
    // When both sides are down the left one wins and the answer is 0xA0.
    return leftDown ? 0xA0 : rightDown ? 0xA1 : 0;
}
