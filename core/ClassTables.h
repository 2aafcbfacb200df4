// The member table, member ids and constant getters of a built-in class from two lists: its
// members (MEMBERS(X), X(name)) and its integer constants (CONSTANTS(C), C(name, value)), in
// member-id order. Used once per class file, inside an anonymous namespace; it defines
// M_<name> for every member and constant, kMembers and kConstants.
#pragma once

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"

#define CLASS_TABLE_ID(name) M_##name,
#define CLASS_TABLE_CONSTANT_ID(name, value) M_##name,
#define CLASS_TABLE_RECORD(name) {M_##name, #name, 0, 0},
#define CLASS_TABLE_CONSTANT_RECORD(name, value) {M_##name, #name, 0, MemberIsConstant},
#define CLASS_TABLE_GETTER(name, value)                                                         \
    [](CInterpretor* in) { in->GetResult()->SetInt(static_cast<int32_t>(value)); },

#define CLASS_TABLES(classId, className, MEMBERS, CONSTANTS)                                    \
    enum : uint32_t {                                                                           \
        M_None_ = 0,                                                                            \
        MEMBERS(CLASS_TABLE_ID) M_AfterMembers_,                                                \
        M_LastMember_ = M_AfterMembers_ - 1,                                                    \
        CONSTANTS(CLASS_TABLE_CONSTANT_ID) M_End_                                               \
    };                                                                                          \
    const MemberRecord kMembers[] = {                                                           \
        {classId, className, 0, 0},                                                             \
        MEMBERS(CLASS_TABLE_RECORD) CONSTANTS(CLASS_TABLE_CONSTANT_RECORD){0, nullptr, 0, 0},   \
    };                                                                                          \
    static_assert(sizeof(kMembers) / sizeof(kMembers[0]) == M_End_ + 1);                         \
    const ConstantGetter kConstants[] = {CONSTANTS(CLASS_TABLE_GETTER)};                        \
    static_assert(sizeof(kConstants) / sizeof(kConstants[0]) == M_End_ - M_LastMember_ - 1)

// Registers the tables made by CLASS_TABLES and the maker of the class T.
#define REGISTER_CLASS_TABLES(classId, T)                                                       \
    do {                                                                                        \
        RegisterClassTable(kMembers);                                                           \
        RegisterConstantGetters(classId, kConstants);                                           \
        RegisterClassMakerOf<T>(classId);                                                       \
    } while (0)
