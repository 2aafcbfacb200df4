/*
 * Turns a script constructor's loosely ordered arguments into a placement, a text, a parent and
 * four words of style bits. Parse walks the arguments once and sorts each by its type, then by its
 * upper bits. Numbers that match a registered attribute table are OR-ed into words, and the
 * remaining numbers fill the places still open. The tables must therefore be added before Parse
 * runs, or their constants would be taken as plain numbers.
 */
#include "ui/WindowSettings.h"

#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "core/Value.h"

namespace WindowAttribute {
const uint32_t kCommonMasks[] = {0x2, 0x10000, 0x20000, 0x200000, 0x100000, 0x1, 0x800000,
                                 kTableEnd};
} // namespace WindowAttribute

void WindowSettings::AddAttributeTable(const uint32_t* masks, uint32_t family)
{
    // A third table is ignored without an error, since the array has two slots.
    if (tableCount >= 2)
        return;
    int count = 0;
    while (masks[count] != WindowAttribute::kTableEnd)
        ++count;
    tables[tableCount++] = {masks, family, count};
}

int WindowSettings::FindAttribute(uint32_t constant, uint32_t* mask, int* target) const
{
    // For example 0xDEB10002 splits into family 0xDEB, word 1 and index 2, which in the common
    // masks gives 0x20000 for the extended style.
    const uint32_t family = constant >> 20;
    for (int t = 0; t < tableCount; ++t) {
        if (tables[t].family != family)
            continue;
        const uint32_t index = constant & 0xFFFF;
        const int word = static_cast<int>((constant >> 16) & 0xF);
        if (index >= static_cast<uint32_t>(tables[t].count) || word > 3)
            return -1;
        *mask = tables[t].masks[index];
        *target = word;
        return 1;
    }
    return 0;
}

uint32_t WindowSettings::FindAttributeOrRaise(CInterpretor* in, uint32_t constant,
                                              int* target) const
{
    uint32_t mask = 0;
    const int found = FindAttribute(constant, &mask, target);
    if (found < 0)
        in->RaiseError(14);
    return found ? mask : 0;
}

namespace {

bool IsNumber(const CValue* value)
{
    return value->GetType() == CValue::Int || value->GetType() == CValue::Double;
}

} // namespace

int WindowSettings::Parse(CInterpretor* in, uint32_t flags, const CValue** further, int first,
                          int count)
{
    int furtherCount = 0;
    auto collect = [&](const CValue* value) {
        if (!further)
            in->RaiseError(14);
        // At most six are kept, and the slot after the last is always rewritten to null, so the
        // caller's array needs seven entries.
        if (furtherCount >= kFurtherArguments)
            in->RaiseError(13);
        further[furtherCount++] = value;
        further[furtherCount] = nullptr;
    };
    if (further)
        further[0] = nullptr;
    // The positional numbers in the order they are taken.
    static const uint32_t kPlaceOrder[] = {ArgX, ArgY, ArgWidth, ArgHeight};
    // With ArgSizeFirst the numbers 300, 200, 10 become width 300, height 200 and x 10.
    static const uint32_t kSizeFirstOrder[] = {ArgWidth, ArgHeight, ArgX, ArgY};
    const uint32_t* order = (flags & ArgSizeFirst) ? kSizeFirstOrder : kPlaceOrder;
    const int end = first + count < in->GetArgCount() ? first + count : in->GetArgCount();
    int i = first;
    for (; i < end; ++i) {
        CValue* value = in->GetArg(i);
        if (value->IsDefault())
            continue;
        if (value->GetType() == CValue::Object) {
            if ((flags & ArgParent) && value->IsObjectOfClass(CLASS_Window)) {
                if (parent)
                    in->RaiseError(14);
                parent = value->GetObject();
            } else {
                collect(value);
            }
            continue;
        }
        if (value->GetType() == CValue::Text) {
            if (flags & ArgText) {
                text = value->GetString();
                // Clearing the flag means only the first text is taken here; a second one goes to
                // the further arguments.
                flags &= ~static_cast<uint32_t>(ArgText);
            } else {
                collect(value);
            }
            continue;
        }
        const uint32_t number = static_cast<uint32_t>(value->GetInt());
        // Tested before the attribute tables, so a class's own options never end up in the style
        // words.
        if (optionFamily && IsNumber(value) && (number >> 16) == optionFamily) {
            collect(value);
            continue;
        }
        uint32_t mask = 0;
        int target = 0;
        const int found = IsNumber(value) ? FindAttribute(number, &mask, &target) : 0;
        if (found < 0)
            in->RaiseError(14);
        if (found > 0) {
            // Words 0 and 1 share one permission, while A and B each need their own flag.
            static const uint32_t kTargetFlag[] = {ArgStyles, ArgStyles, ArgWordA, ArgWordB};
            if (!(flags & kTargetFlag[target]))
                in->RaiseError(14);
            words[target] |= mask;
            continue;
        }
        bool placed = false;
        // Each number takes the first place in the order whose flag is still set, then clears that
        // flag. Given 10, 20, 300 with all four allowed, x, y and width are set and height keeps
        // its default.
        for (int k = 0; k < 4 && !placed; ++k) {
            if (!(flags & order[k]))
                continue;
            const int32_t n = static_cast<int32_t>(number);
            switch (order[k]) {
            case ArgX: x = n; break;
            case ArgY: y = n; break;
            case ArgWidth: width = n; break;
            default: height = n; break;
            }
            flags &= ~order[k];
            placed = true;
        }
        if (!placed)
            collect(value);
    }
    // Without an explicit parent the interpreter's current window is used, and error 31 is raised
    // when there is none either.
    if ((flags & ArgParentRequired) && !parent) {
        parent = in->m_currentWindow;
        if (!parent)
            in->RaiseError(31);
    }
    return i;
}
