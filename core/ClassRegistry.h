// The class registry: the member table of every built-in class by class id, the table of
// keywords, punctuation and operators (class 0), and the member indexes built over them.
//
// A member table is an array of MemberRecord: first the record of the class itself {class id,
// class name, scope, class flags}, then one record per member (member ids from 1, constants
// last), ended by a record whose id and name are 0.
//
// Adding the member table of a built-in class (static libraries never drop it, because every
// table is reached through an explicit call):
//   1. The class file defines its table, first record as in ClassRegistry.cpp, and a registrar
//      `void Register<Name>Class()` that calls RegisterClassTable(table) (and registers
//      whatever else the class needs).
//   2. It adds one line X(<Name>) to PLAYER_BUILTIN_CLASSES in core/BuiltinClassRegistrars.h.
// The program entry point calls RegisterBuiltinClasses() once, before the first compilation;
// test programs call the registrars of the classes they use. Until its table is registered a
// class has its first record only: its name lexes as a class name, and none of its members is
// known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct MemberRecord {
    uint32_t id;      // member id (class 0: token id; first record: class id)
    const char* name; // script name
    uint32_t scope;   // 0, or the class or token id through which it is reached without object
    uint32_t flags;   // MemberIsConstant; bits 0, 3 and 4 are table data
};

constexpr uint32_t MemberIsConstant = 0x80000000u;

// Class 0 and the 62 built-in classes.
constexpr int ClassCount = 63;

// Class ids in the fixed order of the registry. Class names are also token kinds (TokenStream.h).
enum ClassId : uint16_t {
    CLASS_Interpretor, CLASS_Sprite, CLASS_Math, CLASS_Disk, CLASS_Keyboard, CLASS_Printer,
    CLASS_File, CLASS_Font, CLASS_String, CLASS_Surface, CLASS_PointArray, CLASS_Video,
    CLASS_Animation, CLASS_Sound, CLASS_Music, CLASS_Button, CLASS_Edit, CLASS_ComboBox,
    CLASS_Selector, CLASS_ListBox, CLASS_RadioButton, CLASS_CheckBox, CLASS_CDAudio, CLASS_Ini,
    CLASS_Lor, CLASS_LorPlayer, CLASS_LorChannel, CLASS_LorUser, CLASS_LorServer,
    CLASS_LorConnection, CLASS_LorSession, CLASS_LorStats, CLASS_ScrollBar, CLASS_MessageBox,
    CLASS_Menu, CLASS_Timer, CLASS_GameInput, CLASS_System, CLASS_Binary, CLASS_Slider,
    CLASS_GroupBox, CLASS_StaticText, CLASS_FFDevice, CLASS_Clipboard, CLASS_MODPlayer,
    CLASS_Process, CLASS_Serial, CLASS_Program, CLASS_Display, CLASS_Window, CLASS_Camera,
    CLASS_Object, CLASS_Light, CLASS_Position, CLASS_Texture, CLASS_Zone, CLASS_Speaker,
    CLASS_Blob, CLASS_World, CLASS_Material, CLASS_Vector, CLASS_Polygon, CLASS_Point3D,
};
static_assert(CLASS_Point3D == ClassCount - 1);

// The keyword, punctuation and operator table (class 0), in table order.
extern const MemberRecord InterpretorMemberTable[];

// Table of records ending with the {0, 0} record: number of members behind the first record.
size_t CountMembers(const MemberRecord* table);

class ClassRegistry {
public:
    // Every class with its first record only, class 0 with its full table.
    ClassRegistry();

    // The registry that the compiler uses unless it is given another.
    static ClassRegistry& Builtin();

    const MemberRecord* GetTable(int classId) const { return m_tables[classId]; }

    // Puts a table in place of its class's, by the class id of its first record. The first
    // record must name the class as the registry does; returns false (and changes nothing)
    // otherwise.
    bool SetTable(const MemberRecord* table);

private:
    const MemberRecord* m_tables[ClassCount];
};

// ClassRegistry::Builtin().SetTable(table), for the registrars of the class files.
bool RegisterClassTable(const MemberRecord* table);

// Bucket of a name in a member index: NameByteSum(name) & 0xFF.
uint32_t HashMemberName(const char* name);

// Hash index over member records: 256 buckets, each in the order the records were added.
// The records of every bucket are chained through one array, so that an index costs a couple
// of allocations however many buckets its names fill: the compiler builds one per class.
class MemberIndex {
public:
    MemberIndex();
    // Room for that many records before the array grows.
    void Reserve(size_t records) { m_entries.reserve(records); }
    void Add(const MemberRecord* record);

    // The first record added under this name (compared without regard to case), or null.
    const MemberRecord* Find(const char* name) const { return Find(name, HashMemberName(name)); }
    const MemberRecord* Find(const char* name, uint32_t bucket) const;

private:
    static constexpr uint32_t kEnd = UINT32_MAX;
    struct Entry {
        const MemberRecord* record;
        uint32_t next; // next entry of the bucket, or kEnd
    };
    std::vector<Entry> m_entries;
    uint32_t m_first[256];
    uint32_t m_last[256]; // meaningful where m_first is not kEnd
};

inline const MemberRecord* FindMember(const MemberIndex* index, const char* name)
{
    return index ? index->Find(name) : nullptr;
}
