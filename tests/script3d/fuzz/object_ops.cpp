// Drives an Object through a byte-coded list of operations (polygons by triples, Point3D and
// PointArray, point removal and insertion, mesh frames, sequences and their play, frames,
// clones and copies, drawing modes, static marks, deletion, waits of a fast clock) written as a script and run: any input ends in a
// normal end or a script error, and every tick-list entry belongs to a playing channel of a
// live Object.
#include "core/BuiltinClassNames.h"
#include "core/ClassRegistry.h"
#include "core/CTokenInfos.h"
#include "core/Interpretor.h"
#include "core/Program.h"
#include "render/RenderPlatform.h"
#include "script3d/Clock3D.h"
#include "tests/core/fuzz/FastClockPlatform.h"
#include "tests/script3d/Register3D.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The one source of time for the host platform, the render platform and the 3D clock, so that
// waits and animations agree.
FastClockPlatform g_clock;

// A fixed desktop of 32 bits with a single 640 x 480 mode, so that a run does not depend on the
// machine's display.
const RenderPlatform kDesktop32 = {
    [] { return int32_t(32); },
    [](void (*add)(void*, uint32_t, uint32_t, uint32_t), void* context) { add(context, 640, 480, 32); },
    [] { return g_clock.now; },
    [](void*, cSurfaceRef&, const char*) {},
};

// Reads the input once from front to back without copying it, so the data must outlive the reader.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Left() const { return m_at < m_size; }
    // Gives 0 once the input is used up, so an operation cut short by the end of the data is still
    // written out in full.
    int Next() { return m_at < m_size ? m_data[m_at++] : 0; }
    // A small signed number as text.
    std::string Number() { return std::to_string(Next() % 13 - 3); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Writes count * 3 numbers parted by commas, each from -3 to 9 and each using one byte; a count of
// 2 gives six arguments.
std::string Triples(Bytes& b, int count)
{
    std::string s;
    for (int i = 0; i < count * 3; ++i)
        s += (i ? ", " : "") + b.Number();
    return s;
}

// The quotes are part of each entry, since the text goes straight into the script as a string
// literal.
const char* const kNames[] = {"\"Main\"", "\"A\"", "\"B\"", "\"\""};
const char* const kFlags[] = {"o.REVERSE", "o.RESTART", "o.LOOPREVERSE", "o.LOOPINFINITE", "5"};

// Only s, w and o are set at the start. The other variables get a value when some operation
// assigns them, so a script may use c before any clone exists; a script error from that is an
// allowed result.
std::string Script(Bytes& b)
{
    std::string s = "s = New Surface(32, 24, 32); w = New World(s); o = New Object(w); ";
    // Each pass uses at least one byte and there are at most 64, which bounds the script's length
    // for any input size.
    for (int n = 0; b.Left() && n < 64; ++n) {
        // The bytes 3 and 5 choose case 3 and then 5 % 13 - 3, which writes o.RemovePoint(2). The
        // value 13 has no case of its own and falls to the default.
        switch (b.Next() % 19) {
        // Two to five corners, so a polygon with too few of them is tried as well.
        case 0: s += "o.AddPolygon(" + Triples(b, 2 + b.Next() % 4) + "); "; break;
        case 1: s += "p = New Point3D(o, " + Triples(b, 1) + "); o.AddPolygon(p, " + Triples(b, 2) + "); "; break;
        // Sizes of 3, 5 or 7, while three points are added each time.
        case 2: s += "a = New PointArray(" + std::to_string(3 + 2 * (b.Next() % 3)) + "); a.AddPoint(" + Triples(b, 3) + "); o.AddPolygon(a); "; break;
        case 3: s += "o.RemovePoint(" + b.Number() + "); "; break;
        case 4: s += "g = o.GetPolygon(" + b.Number() + "); g.InsertPoints(" + b.Number() + ", " + Triples(b, 1) + "); "; break;
        case 5: s += "o.AppendObjectAsMeshFrame(w.CreateBrick()); "; break;
        case 6: s += "o.RemoveMeshFrame(" + b.Number() + "); "; break;
        case 7: s += std::string("o.AddAnimDefinition(") + kNames[b.Next() % 4] + ", " + b.Number() + ", " + b.Number() + ", " +
                     b.Number() + ", " + b.Number() + ", " + b.Number() + ", " + std::to_string(b.Next() * 3) + "); ";
            break;
        // The number runs from 0 to 101.
        case 8: s += std::string("o.PlayAnim(") + kNames[b.Next() % 4] + ", " + std::to_string(b.Next() % 102) + ", " +
                     kFlags[b.Next() % 5] + "); ";
            break;
        case 9: s += "o.SetFrame(" + b.Number() + "); "; break;
        case 10: s += "c = o.Clone(); "; break;
        case 11: s += "Delete o; o = New Object(w); "; break;
        case 12: s += "Program.Wait(" + std::to_string(b.Next() * 4) + "); "; break;
        // From here on the operations work on the duplicate, as o now names it.
        case 14: s += "d = o.Duplicate(" + Triples(b, 1) + "); o = d; "; break;
        case 15:
            s += "o.SetWireFrame(" + b.Number() + "); o.SetFlat(" + b.Number() + "); o.SetMapped(" + b.Number() +
                 "); x = o.IsWireFrame() + o.IsFlat() + o.IsMapped(); ";
            break;
        case 16: s += "o.SetStatic(); w.Optimize(New Camera(w, s)); "; break;
        case 17: s += "o = c; "; break;
        // d keeps naming the clone after its deletion through c, so later statements can meet a
        // variable whose object is gone.
        case 18: s += "c.Hide(); d = c; Delete c; "; break;
        default: s += "o.SetAnimMode(" + std::to_string(1 + b.Next() % 2) + "); g = o.GetPolygon(0); g.RemovePoint(0); "; break;
        }
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer calls this function many times in one process; the static initialiser makes the
    // registrations happen on the first call only.
    static bool ready = [] {
        SetHostPlatform(&g_clock);
        RegisterProgramClass();
        Register3DScriptClasses();
        SetRenderPlatform(&kDesktop32);
        SetClock3D([] { return g_clock.now; });
        return true;
    }();
    (void)ready;
    Bytes bytes(data, size);
    const std::string text = Script(bytes);
    CInterpretor interpretor(nullptr);
    interpretor.InitCore("", BuiltinClassNames, kBuiltinClassNameCount);
    // Has to come before LoadSources, which runs the script.
    interpretor.SetStatementBudget(20000);
    CTokenInfos program;
    program.Compile(text.c_str(), text.size(), SOURCE_Copied | SOURCE_MainCode, "Fuzz://Sources/Main", 1);
    // The result is ignored because a script error is as good an end as a normal one; only the
    // tick list is judged below.
    interpretor.LoadSources(&program);
    uint32_t playing = 0;
    for (CIBaseClassImpl* c = interpretor.FirstObjectOfClass(CLASS_Object); c; c = c->m_liveNext) {
        auto* object = static_cast<CIObject*>(c);
        for (int channel = 0; channel < 2; ++channel) {
            // Checked both ways: a playing channel must hold a tick entry, and a channel at rest
            // must hold none.
            if (object->IsPlaying(channel) != (object->TickHandle(channel) != 0))
                std::abort();
            playing += object->IsPlaying(channel) ? 1 : 0;
        }
    }
    // The walk sees live Objects only, so an entry left behind by a deleted one makes the list
    // longer than the count. The equality also relies on the script starting no timed moves, which
    // take tick entries too.
    if (interpretor.GetTickEntryCount() != playing)
        std::abort();
    return 0;
}
