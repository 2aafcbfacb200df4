// The member table, member ids and constant getters of a control class: the members every
// window class shares, then the class's own (OWN(X), X(name)), then the shared constants and
// the class's own (CONSTANTS(C), C(name, value)). Used once per class file, inside an
// anonymous namespace; it defines M_<name> for the own members, K_<name> for the constants,
// kMembers and kConstants.
#pragma once

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "ui/ChildWindowMembers.h"

#define CONTROL_OWN_ID(name) M_##name,
#define CONTROL_CONSTANT_ID(name, value) K_##name,
#define CONTROL_COMMON_RECORD(name) {1u + static_cast<uint32_t>(CW_##name), #name, 0, 0},
#define CONTROL_OWN_RECORD(name) {M_##name, #name, 0, 0},
#define CONTROL_CONSTANT_RECORD(name, value) {K_##name, #name, 0, MemberIsConstant},
#define CONTROL_CONSTANT_GETTER(name, value)                                                    \
    [](CInterpretor* in) { in->GetResult()->SetInt(static_cast<int32_t>(value)); },

#define CONTROL_TABLES(classId, className, OWN, CONSTANTS)                                      \
    enum : uint32_t {                                                                           \
        M_LastCommon = static_cast<uint32_t>(CW_Count),                                         \
        OWN(CONTROL_OWN_ID) M_LastOwn_,                                                         \
        M_BeforeConstants = M_LastOwn_ - 1,                                                     \
        CHILD_WINDOW_CONSTANTS(CONTROL_CONSTANT_ID) CONSTANTS(CONTROL_CONSTANT_ID) M_End        \
    };                                                                                          \
    const MemberRecord kMembers[] = {                                                           \
        {classId, className, 0, 0},                                                             \
        CHILD_WINDOW_MEMBERS(CONTROL_COMMON_RECORD) OWN(CONTROL_OWN_RECORD)                     \
            CHILD_WINDOW_CONSTANTS(CONTROL_CONSTANT_RECORD)                                     \
                CONSTANTS(CONTROL_CONSTANT_RECORD){0, nullptr, 0, 0},                           \
    };                                                                                          \
    static_assert(sizeof(kMembers) / sizeof(kMembers[0]) == M_End + 1);                           \
    const ConstantGetter kConstants[] = {CHILD_WINDOW_CONSTANTS(CONTROL_CONSTANT_GETTER)        \
                                             CONSTANTS(CONTROL_CONSTANT_GETTER)};               \
    static_assert(sizeof(kConstants) / sizeof(kConstants[0]) == M_End - M_BeforeConstants - 1)

// Registers the tables made by CONTROL_TABLES and the maker of the class T.
#define REGISTER_CONTROL_TABLES(classId, T)                                                     \
    do {                                                                                        \
        RegisterClassTable(kMembers);                                                           \
        RegisterConstantGetters(classId, kConstants);                                           \
        RegisterClassMakerOf<T>(classId);                                                       \
    } while (0)
