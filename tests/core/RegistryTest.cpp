// Class registry: the fixed class list, the class-0 table, and name resolution through the
// member indexes (class names enabled by the class-name list, implicit scopes).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CompileFixture.h"
#include "core/BuiltinClassNames.h"
#include "core/ClassRegistry.h"
#include "core/ScriptCompiler.h"
#include "core/TokenStream.h"

TEST(ClassRegistry, FixedClassListInIdOrder)
{
    ClassRegistry registry;
    // The player's own class-name list, without the names that have no class, is the list of
    // class names by id.
    int id = 1;
    // Ids are given in list order from 1, and names without a class use up no id, so id moves only
    // past names that have one.
    for (const char* name : BuiltinClassNames) {
        if (IsClasslessName(name))
            continue;
        // Stops the test before a table is asked for with an id out of range.
        ASSERT_LT(id, ClassCount);
        // The first record of a table describes the class itself; its members follow. A new
        // registry has this record for each class but no members yet.
        const MemberRecord* first = registry.GetTable(id);
        EXPECT_STREQ(first->name, name) << "class " << id;
        EXPECT_EQ(first->id, static_cast<uint32_t>(id));
        EXPECT_EQ(CountMembers(first), 0u) << name;
        ++id;
    }
    // Catches a list that ends too early, which the loop alone would not notice.
    EXPECT_EQ(id, ClassCount);
    EXPECT_EQ(registry.GetTable(CLASS_Math)->scope, 2u);
    EXPECT_EQ(registry.GetTable(CLASS_Video)->flags, 0x1u);
    EXPECT_EQ(registry.GetTable(CLASS_Music)->flags, 0x1u);
    EXPECT_EQ(registry.GetTable(CLASS_CDAudio)->flags, 0x11u);
    for (int c = 1; c < ClassCount; ++c) {
        if (c == CLASS_Math || c == CLASS_Video || c == CLASS_Music || c == CLASS_CDAudio)
            continue;
        // The or of both fields is 0 only if each is 0.
        EXPECT_EQ(registry.GetTable(c)->scope | registry.GetTable(c)->flags, 0u) << c;
    }
}

TEST(ClassRegistry, InterpretorTableIsComplete)
{
    std::set<std::string> names;
    std::set<uint32_t> ids;
    size_t count = CountMembers(InterpretorMemberTable);
    EXPECT_EQ(count, 69u); // 17 keywords, 11 punctuation, 34 operators, 3 comments, 4 constants
    // Starts after the record of the class itself and ends at the null name that closes the table.
    for (const MemberRecord* r = InterpretorMemberTable + 1; r->name; ++r) {
        EXPECT_EQ(r->scope | r->flags, 0u) << r->name;
        names.insert(r->name);
        ids.insert(r->id);
    }
    // 69 records with 68 different names and 68 different ids leave room for exactly one repeat of
    // each.
    EXPECT_EQ(names.size(), 68u); // ":" is there twice
    EXPECT_EQ(ids.size(), 68u);
    EXPECT_STREQ(InterpretorMemberTable[0].name, "Interpretor");
}

TEST(ClassRegistry, SetTableChecksTheClassName)
{
    // The registry keeps the pointer and does not copy the records, as the GetTable check below
    // shows, so a table must outlive every registry it is set in. These are static for that
    // reason.
    static const MemberRecord good[] = {{CLASS_Timer, "Timer", 0, 0}, {1, "Start", 0, 0}, {0, nullptr, 0, 0}};
    static const MemberRecord wrongName[] = {{CLASS_Timer, "Timers", 0, 0}, {0, nullptr, 0, 0}};
    static const MemberRecord badId[] = {{63, "Timer", 0, 0}, {0, nullptr, 0, 0}};
    ClassRegistry registry;
    EXPECT_FALSE(registry.SetTable(wrongName));
    EXPECT_FALSE(registry.SetTable(badId));
    EXPECT_FALSE(registry.SetTable(nullptr));
    // Refused tables must leave the earlier entry in place, here the one without members.
    EXPECT_EQ(CountMembers(registry.GetTable(CLASS_Timer)), 0u);
    EXPECT_TRUE(registry.SetTable(good));
    EXPECT_EQ(registry.GetTable(CLASS_Timer), good);
    EXPECT_EQ(CountMembers(good), 1u);
}

TEST(ClassRegistry, MemberIndexFindsCaseInsensitively)
{
    // The accented name is written as two literals because c is a hex digit: in one literal the
    // escape would run on and take it in.
    static const MemberRecord table[] = {{CLASS_Timer, "Timer", 0, 0},
                                         {1, "Start", 0, 0},
                                         {2, "start", 0, 0}, // same name: the first wins
                                         {3, "\xC9" "cran", 0, 0}, // Windows-1252 capital E acute
                                         {0, nullptr, 0, 0}};
    MemberIndex index;
    // The order of adding matters: of two names that differ only in case, the lookup returns the
    // record added first.
    for (const MemberRecord* r = table + 1; r->name; ++r)
        index.Add(r);
    EXPECT_EQ(FindMember(&index, "START"), &table[1]);
    // Case folding reaches beyond ASCII: 0xE9 is the small letter of 0xC9 in Windows-1252.
    EXPECT_EQ(FindMember(&index, "\xE9" "cran"), &table[3]);
    EXPECT_EQ(FindMember(&index, "Stop"), nullptr);
    // A null index is allowed and finds nothing, so callers may pass the index of a class that is
    // not enabled.
    EXPECT_EQ(FindMember(nullptr, "Start"), nullptr);
    // The hash is the sum of the upper-cased characters cut to 8 bits: 65 + 66 = 131. It must fold
    // case just as the name comparison does, or names equal but for case would land in different
    // places.
    EXPECT_EQ(HashMemberName("ab"), static_cast<uint32_t>(('A' + 'B') & 0xFF));
    // As a signed char 0xC9 is -55, and its low 8 bits are 201 again, so the signedness of char
    // does not change the hash.
    EXPECT_EQ(HashMemberName("\xE9"), static_cast<uint32_t>(static_cast<int8_t>(0xC9)) & 0xFF);
}

namespace {

// A small registry in which Math, Surface and Window have members reached without an object.
const MemberRecord TestMath[] = {
    {CLASS_Math, "Math", CLASS_Math, 0}, {1, "Abs", CLASS_Math, 0}, {2, "Sin", CLASS_Math, 0}, {0, nullptr, 0, 0}};
// A scope of 0 means the member needs an object written before it; any other scope is the token
// the compiler puts in front when the name stands alone. Sin and Write have no scope here so that
// the search has to pass over them or stop at a lower class.
const MemberRecord TestSurface[] = {{CLASS_Surface, "Surface", 0, 0},
                                    {1, "Write", 0, 0},
                                    {2, "Sin", 0, 0},
                                    {3, "COPYALL", CLASS_Surface, MemberIsConstant},
                                    {0, nullptr, 0, 0}};
// Write has the current window as its scope, not the Window class. COPYALL leads to Surface from
// here too, so both tables give the same result.
const MemberRecord TestWindow[] = {{CLASS_Window, "Window", 0, 0},
                                   {1, "Show", 0, 0},
                                   {2, "Write", TK_CurWindow, 0},
                                   {3, "COPYALL", CLASS_Surface, MemberIsConstant},
                                   {0, nullptr, 0, 0}};

// Returning a copy is fine because the three tables live as long as the program.
ClassRegistry TestRegistry()
{
    ClassRegistry registry;
    registry.SetTable(TestMath);
    registry.SetTable(TestSurface);
    registry.SetTable(TestWindow);
    return registry;
}

const char* const AllThree[] = {"Math", "Surface", "Window"};
const char* const NoWindow[] = {"Math", "Surface"};
// Differs from the real class names only in letter case, so none of the classes is enabled by it.
const char* const LowerCase[] = {"math", "surface", "window", "sprite"};

} // namespace

TEST(ClassRegistry, ImplicitScopesAndEnabledClasses)
{
    struct Case {
        const char* name;
        const char* source;
        const char* const* classes;
        size_t count;
        const char* expected;
    };
    // A token the compiler inserts has no position, which tells the implicit "#0 Math" from the
    // written "#0 Math @0:0". The number after the colon is the column, counted from 0. An opening
    // parenthesis has no token of its own: it turns Name into CallName and Member into CallMember.
    // For Write, Surface comes first but has no scope, so the search goes on to Window and inserts
    // CurWindow.
    const Case cases[] = {
        {"static member without class", "Abs(1);", AllThree, 3,
         "#0 Math\n#1 CallMember Abs @0:0\n#2 Int 1\n#3 ) @0:5\n#4 ; @0:6\n#5 End\n"},
        {"letter case of an implicit member", "x = aBS(1);", AllThree, 3,
         "#0 Name x @0:0\n#1 = @0:2\n#2 Math\n#3 CallMember aBS @0:4\n#4 Int 1\n#5 ) @0:9\n"
         "#6 ; @0:10\n#7 End\n"},
        {"constant without class", "x = COPYALL;", AllThree, 3,
         "#0 Name x @0:0\n#1 = @0:2\n#2 Surface\n#3 Member COPYALL @0:4\n#4 ; @0:11\n#5 End\n"},
        {"drawing member through CurWindow; a lower class without scope is passed over",
         "Write(\"a\");", AllThree, 3,
         "#0 CurWindow\n#1 CallMember Write @0:0\n#2 String \"a\" @0:6\n#3 ) @0:9\n#4 ; @0:10\n#5 End\n"},
        {"the lowest class with a scope wins", "x = Sin(0);", AllThree, 3,
         "#0 Name x @0:0\n#1 = @0:2\n#2 Math\n#3 CallMember Sin @0:4\n#4 Int 0\n#5 ) @0:9\n"
         "#6 ; @0:10\n#7 End\n"},
        {"member without scope is a plain name", "Show(1);", AllThree, 3,
         "#0 CallName Show @0:0\n#1 Int 1\n#2 ) @0:6\n#3 ; @0:7\n#4 End\n"},
        {"class name written out", "MATH.Abs(1);", AllThree, 3,
         "#0 Math @0:0\n#1 CallMember Abs @0:5\n#2 Int 1\n#3 ) @0:10\n#4 ; @0:11\n#5 End\n"},
        {"member after a dot is never an implicit scope", "x.Abs(1);", AllThree, 3,
         "#0 Name x @0:0\n#1 CallMember Abs @0:2\n#2 Int 1\n#3 ) @0:7\n#4 ; @0:8\n#5 End\n"},
        {"without Window in the list, Write is a name", "Write(\"a\");", NoWindow, 2,
         "#0 CallName Write @0:0\n#1 String \"a\" @0:6\n#2 ) @0:9\n#3 ; @0:10\n#4 End\n"},
        {"without Window in the list, Window is a name", "Window = 1;", NoWindow, 2,
         "#0 Name Window @0:0\n#1 = @0:7\n#2 Int 1\n#3 ; @0:10\n#4 End\n"},
        {"list entries must match exactly", "sprite.x = Abs;", LowerCase, 4,
         "#0 Name sprite @0:0\n#1 Member x @0:7\n#2 = @0:9\n#3 Name Abs @0:11\n#4 ; @0:14\n#5 End\n"},
    };
    ClassRegistry registry = TestRegistry();
    for (const Case& c : cases) {
        // One registry serves all cases; only the list of enabled names changes, so Write is a
        // member with Window in the list and a plain name without it.
        CompileResult r = CompileText(c.source, registry, c.classes, c.count);
        EXPECT_TRUE(r.compiled) << c.name << ": error " << r.code;
        EXPECT_EQ(r.stream, c.expected) << c.name;
    }
}

TEST(ClassRegistry, ClassNamesLexInAnyCase)
{
    for (const char* source : {"sprite.x = 1;", "SPRITE.x = 1;", "Sprite.x = 1;"}) {
        CompileResult r = CompileText(source);
        ASSERT_TRUE(r.compiled) << source;
        // Ten characters cover "#0 Sprite " with its closing space, so a longer token name would
        // not pass.
        EXPECT_EQ(r.stream.substr(0, 10), "#0 Sprite ") << source;
    }
}

TEST(ClassRegistry, BuildSetsTheClassCount)
{
    ScriptCompiler compiler(nullptr);
    // There are no classes until the first build, so the count tells whether one has been made.
    EXPECT_EQ(compiler.GetClassCount(), 0);
    compiler.BuildClassRegistry(BuiltinClassNames, kBuiltinClassNameCount);
    EXPECT_EQ(compiler.GetClassCount(), 63);
    EXPECT_NE(compiler.GetMemberIndex(CLASS_Point3D), nullptr);
    EXPECT_STREQ(compiler.GetClassName(CLASS_Point3D), "Point3D");
    const char* const onlyMath[] = {"Math"};
    // A second build replaces the first instead of adding to it: Math keeps an index, and Sprite,
    // which the full list had, loses its own.
    compiler.BuildClassRegistry(onlyMath, 1);
    EXPECT_NE(compiler.GetMemberIndex(CLASS_Math), nullptr);
    EXPECT_EQ(compiler.GetMemberIndex(CLASS_Sprite), nullptr);
}
