// What every script window class reads from its constructor arguments and keeps: placement,
// styles, the two attribute words and the attribute tables that turn attribute constants into
// bits of them.
#pragma once

#include <cstdint>

class CInterpretor;
class CIBaseClassImpl;
class CValue;

// Attribute constants: family id in bits 20-31, target in bits 16-19 (0 style, 1 extended
// style, 2 and 3 the attribute words A and B), index into the family's masks in bits 0-15.
namespace WindowAttribute {
constexpr uint32_t kCommonFamily = 0xDEB;
constexpr uint32_t kClassFamily = 0xAAD;
constexpr uint32_t kTableEnd = 0xFFFFFFFFu;
// The common family: NOBORDER, TABSTOP, STATICEDGE, VSCROLL, HSCROLL, HIDDEN, BORDER.
extern const uint32_t kCommonMasks[];
enum : uint32_t {
    NOBORDER = 0xDEB20000, TABSTOP = 0xDEB00001, STATICEDGE = 0xDEB10002, VSCROLL = 0xDEB00003,
    HSCROLL = 0xDEB00004, HIDDEN = 0xDEB20005, BORDER = 0xDEB00006,
};
// Bits of attribute word A set by the common family.
enum : uint32_t { WordAHidden = 0x1, WordANoBorder = 0x2 };
} // namespace WindowAttribute

// Flags of ParseWindowArguments.
enum : uint32_t {
    ArgX = 0x1, ArgY = 0x2, ArgWidth = 0x4, ArgHeight = 0x8, ArgText = 0x20, ArgParent = 0x80,
    ArgStyles = 0x100, ArgWordA = 0x400, ArgWordB = 0x800, ArgParentRequired = 0x40000000,
    ArgSizeFirst = 0x80000000,
};

struct WindowSettings {
    static constexpr int32_t kNotSet = INT32_MIN;
    static constexpr int kFurtherArguments = 6;

    int32_t x = kNotSet, y = kNotSet, width = 640, height = 480;
    // Style, extended style, attribute words A and B, in the order of the constants' targets.
    uint32_t words[4] = {0x10000000u, 0, 0, 0};
    const char* text = nullptr;         // borrowed from the constructor's arguments
    CIBaseClassImpl* parent = nullptr;  // a Window object
    // Numbers whose upper 16 bits are this family are the class's own options: they go to
    // the further arguments (0: none).
    uint32_t optionFamily = 0;

    struct Table {
        const uint32_t* masks;
        uint32_t family;
        int count;
    };
    Table tables[2] = {};
    int tableCount = 0;

    uint32_t& Style() { return words[0]; }
    uint32_t& ExStyle() { return words[1]; }
    uint32_t& WordA() { return words[2]; }
    uint32_t& WordB() { return words[3]; }

    // Appends a table (ended by 0xFFFFFFFF) while fewer than two are held.
    void AddAttributeTable(const uint32_t* masks, uint32_t family);
    // The mask and target word of a constant: 1 found, 0 no table of that family, -1 a known
    // family with an index beyond its table or a target other than 0 to 3.
    int FindAttribute(uint32_t constant, uint32_t* mask, int* target) const;
    // FindAttribute for the members: the mask (0 when the family is not the object's); error
    // 14 for a bad index or target.
    uint32_t FindAttributeOrRaise(CInterpretor* in, uint32_t constant, int* target) const;

    // Reads the constructor arguments from first up to first + count (Algorithms of the
    // child-window base). Arguments no flag takes go into further (null-ended, at most six)
    // when it is given, else they are error 14. Answers the index after the last one read.
    int Parse(CInterpretor* in, uint32_t flags, const CValue** further, int first, int count);
};
