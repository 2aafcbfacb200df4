// The script class Display: the screen's mouse cursor, polygon-change batches, the
// vertical-sync switch and the display-interface records of the interpreter.
#include "system/CIDisplay.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "system/MouseCursor.h"

namespace {

// The ids start at 1 and follow the member table. EnableVBSync has to stay the last id before the
// constants, because the number of constant getters is checked against the distance from it.
enum DisplayMember : uint32_t {
    D_GetScreenXMouse = 1, D_GetScreenYMouse, D_ShowMouseCursor, D_HideMouseCursor,
    D_BeginPolygonChange, D_EndPolygonChange, D_SetScreenMousePos, D_GetDisplayInterface,
    D_SetDisplayInterface, D_IsDisplayInterfaceAvailable, D_GetDisplayInterfaceName,
    D_GetDisplayDeviceCount, D_GetDisplayDeviceName, D_GetDisplayDriverCount,
    D_GetDisplayDriverName, D_IsWindowedModeSupported, D_GetScreenModeCount,
    D_GetScreenModeWidth, D_GetScreenModeHeight, D_GetScreenModeDepth, D_GetDisplayDevice,
    D_GetDisplayDriver, D_EnableVBSync,
    D_SOFTWARE, D_SOFTWARE_DIRECTDRAW, D_DIRECT3D, D_OPENGL,
};

const MemberRecord DisplayMembers[] = {
    {CLASS_Display, "Display", 0, 0},
    {D_GetScreenXMouse, "GetScreenXMouse", 0, 0},
    {D_GetScreenYMouse, "GetScreenYMouse", 0, 0},
    {D_ShowMouseCursor, "ShowMouseCursor", 0, 0},
    {D_HideMouseCursor, "HideMouseCursor", 0, 0},
    {D_BeginPolygonChange, "BeginPolygonChange", 0, 0},
    {D_EndPolygonChange, "EndPolygonChange", 0, 0},
    {D_SetScreenMousePos, "SetScreenMousePos", 0, 0},
    {D_GetDisplayInterface, "GetDisplayInterface", 0, 0},
    {D_SetDisplayInterface, "SetDisplayInterface", 0, 0},
    {D_IsDisplayInterfaceAvailable, "IsDisplayInterfaceAvailable", 0, 0},
    {D_GetDisplayInterfaceName, "GetDisplayInterfaceName", 0, 0},
    {D_GetDisplayDeviceCount, "GetDisplayDeviceCount", 0, 0},
    {D_GetDisplayDeviceName, "GetDisplayDeviceName", 0, 0},
    {D_GetDisplayDriverCount, "GetDisplayDriverCount", 0, 0},
    {D_GetDisplayDriverName, "GetDisplayDriverName", 0, 0},
    {D_IsWindowedModeSupported, "IsWindowedModeSupported", 0, 0},
    {D_GetScreenModeCount, "GetScreenModeCount", 0, 0},
    {D_GetScreenModeWidth, "GetScreenModeWidth", 0, 0},
    {D_GetScreenModeHeight, "GetScreenModeHeight", 0, 0},
    {D_GetScreenModeDepth, "GetScreenModeDepth", 0, 0},
    {D_GetDisplayDevice, "GetDisplayDevice", 0, 0},
    {D_GetDisplayDriver, "GetDisplayDriver", 0, 0},
    {D_EnableVBSync, "EnableVBSync", 0, 0},
    {D_SOFTWARE, "SOFTWARE", 0, MemberIsConstant},
    {D_SOFTWARE_DIRECTDRAW, "SOFTWARE_DIRECTDRAW", 0, MemberIsConstant},
    {D_DIRECT3D, "DIRECT3D", 0, MemberIsConstant},
    {D_OPENGL, "OPENGL", 0, MemberIsConstant},
    {0, nullptr, 0, 0},
};
// The 27 ids plus the class row and the closing null row make 29 rows, which is D_OPENGL + 2.
static_assert(sizeof(DisplayMembers) / sizeof(DisplayMembers[0]) == D_OPENGL + 2);

// The script's interface constants, indexed by the constant's low bits, and the interface
// index each stands for.
constexpr uint32_t InterfaceConstantBase = 0x89AF0000u;
// The position is the script's choice and the entry is the interpreter's index: 0x89AF0002 has
// offset 2 and so selects DISPLAY_Direct3D.
constexpr int32_t InterfaceOfConstant[] = {DISPLAY_Software, DISPLAY_DirectDraw,
                                           DISPLAY_Direct3D, DISPLAY_OpenGL};
// This is the way back: interface index 0 gives offset 2, 1 gives 1, 2 gives 3 and 3 gives 0. It
// has to stay the inverse of InterfaceOfConstant, or a script that saves GetDisplayInterface and
// passes it to SetDisplayInterface would select a different interface.
constexpr uint32_t ConstantOfInterface[] = {2, 1, 3, 0};

// In the order of the constants in the member table.
const ConstantGetter DisplayConstants[] = {
    [](CInterpretor* in) { in->GetResult()->SetInt(int32_t(InterfaceConstantBase + 0)); },
    [](CInterpretor* in) { in->GetResult()->SetInt(int32_t(InterfaceConstantBase + 1)); },
    [](CInterpretor* in) { in->GetResult()->SetInt(int32_t(InterfaceConstantBase + 2)); },
    [](CInterpretor* in) { in->GetResult()->SetInt(int32_t(InterfaceConstantBase + 3)); },
};
// D_OPENGL - D_EnableVBSync is 27 - 23 = 4, one getter for each constant. A constant added to the
// enum without a getter stops the build here.
static_assert(sizeof(DisplayConstants) / sizeof(DisplayConstants[0]) == D_OPENGL - D_EnableVBSync);

// A bound on the ShowCursor calls of one member, against a count that never moves.
constexpr int MaxCursorSteps = 1 << 16;

// An argument counts as given only if it lies within the argument count and is not marked as
// default. The count comes first, so GetArg is not asked for an index past the end.
bool IsGiven(CInterpretor* in, int i)
{
    return i < in->GetArgCount() && !in->GetArg(i)->IsDefault();
}

int32_t InterfaceOf(CInterpretor* in, int32_t value)
{
    // The subtraction is unsigned, so a value below the base wraps to a large number and one
    // comparison rejects both sides. A script value of 0 becomes 0x76510000, which is not below 4
    // and raises error 108.
    const uint32_t offset = uint32_t(value) - InterfaceConstantBase;
    if (offset >= 4)
        in->RaiseError(108);
    // The lookup has no check of its own and relies on RaiseError not returning for a bad offset.
    return InterfaceOfConstant[offset];
}

// The interface of argument 0, the current one when it is left out.
DisplayInterfaceInfo& InterfaceArg(CInterpretor* in)
{
    // A given argument is a script constant and has to be translated, while the interpreter's
    // current interface is already an index.
    const int32_t index = IsGiven(in, 0) ? InterfaceOf(in, in->GetArgInt(0)) : in->GetDisplayInterface();
    return in->GetDisplayInterfaceInfo(index);
}

// The index of argument i, 0 when it is left out, checked against a count (error 88).
int32_t IndexArg(CInterpretor* in, int i, int32_t count)
{
    const int32_t index = IsGiven(in, i) ? in->GetArgInt(i) : 0;
    // A count of 0 makes even the left-out index fail, so asking for the first device of an
    // interface that has none raises error 88 instead of reaching GetDevice.
    if (index < 0 || index >= count)
        in->RaiseError(88);
    return index;
}

// The helpers form a chain in which each level is checked against the record chosen by the level
// before: argument 0 picks the interface, 1 the device, 2 the driver and 3 the screen mode. A bad
// outer argument therefore raises its error before an inner one is read.
const DisplayDeviceInfo& DeviceArg(CInterpretor* in)
{
    DisplayInterfaceInfo& info = InterfaceArg(in);
    return *info.GetDevice(IndexArg(in, 1, info.GetDeviceCount()));
}

const DisplayDriverInfo& DriverArg(CInterpretor* in)
{
    const DisplayDeviceInfo& device = DeviceArg(in);
    return *device.GetDriver(IndexArg(in, 2, device.GetDriverCount()));
}

// For GetScreenModeWidth(DIRECT3D, 0, 1, 5) this walks to device 0, its driver 1 and that driver's
// mode 5. With all arguments left out it is the first mode of the first driver of the first device
// of the current interface.
const DisplayScreenMode& ModeArg(CInterpretor* in)
{
    const DisplayDriverInfo& driver = DriverArg(in);
    return *driver.GetMode(IndexArg(in, 3, driver.GetModeCount()));
}

} // namespace

CIDisplay::CIDisplay(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Display), true)
{
}

// Closes one level of batching. Only the outermost level applies the queued updates; at an inner
// level the flag is still checked, but has no other effect.
void CIDisplay::EndPolygonChange()
{
    CInterpretor* in = m_interpretor;
    int32_t boxFlag = -1;  // left out: each record's own flag
    if (IsGiven(in, 0)) {
        boxFlag = in->GetArgInt(0);
        // The check comes before any update is applied and before the level is closed, so a wrong
        // flag leaves both the queue and the batch as they were.
        if (boxFlag != 0 && boxFlag != 1)
            in->RaiseError(14);
    }
    if (in->IsOutermostPolygonBatch()) {
        // Each record leaves the queue before it is applied, so that an update that queues or
        // drops records meanwhile changes only what is still to come.
        while (in->GetPolygonUpdateCount() > 0) {
            // The record is copied, not referenced, because it is removed from the queue before
            // its fields are used.
            const PolygonUpdate update = in->GetPolygonUpdate(0);
            in->RemovePolygonUpdateAt(0);
            if (update.bounds)
                update.object->UpdateBounds();
            // A flag of 1 rebuilds every queued object and 0 rebuilds none, even where the record
            // asks for it. Only the left-out value -1 lets update.rebuild decide.
            if (boxFlag == 1 || (boxFlag == -1 && update.rebuild))
                update.object->Rebuild(1);
            update.object->UpdateFromEngine();
        }
    }
    // The level is closed after the loop, so the batch is still open while the objects update. The
    // loop reads the count afresh each time and so also handles records queued meanwhile.
    in->ChangePolygonBatch(false);
}

void CIDisplay::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    IMouseCursor& cursor = GetMouseCursor();
    switch (memberId) {
    case D_GetScreenXMouse:
    case D_GetScreenYMouse: {
        int32_t x = 0;
        int32_t y = 0;
        cursor.GetPos(&x, &y);
        result->SetInt(memberId == D_GetScreenXMouse ? x : y);
        return;
    }
    case D_ShowMouseCursor:
        // The system keeps a show count, and the cursor is visible while it is 0 or more. From -3
        // the calls return -2, -1 and 0, and the loop stops after three. One call is made even if
        // the cursor is already visible, so the count can rise above 0.
        for (int i = 0; i < MaxCursorSteps && cursor.Show(true) < 0; ++i) {
        }
        return;
    case D_HideMouseCursor:
        // This is the counterpart and undoes any surplus: from a count of 1 the calls return 0 and
        // -1, and the cursor is hidden after two.
        for (int i = 0; i < MaxCursorSteps && cursor.Show(false) >= 0; ++i) {
        }
        return;
    case D_BeginPolygonChange: in->ChangePolygonBatch(true); return;
    case D_EndPolygonChange: EndPolygonChange(); return;
    case D_SetScreenMousePos: {
        int32_t x = 0;
        int32_t y = 0;
        // The present position is read first, so that a left-out coordinate keeps its value and
        // the cursor can be moved along one axis.
        cursor.GetPos(&x, &y);
        if (IsGiven(in, 0))
            x = in->GetArgInt(0);
        if (IsGiven(in, 1))
            y = in->GetArgInt(1);
        cursor.SetPos(x, y);
        return;
    }
    case D_GetDisplayInterface:
        result->SetInt(int32_t(InterfaceConstantBase + ConstantOfInterface[in->GetDisplayInterface()]));
        return;
    case D_SetDisplayInterface: {
        const int32_t index = IsGiven(in, 0) ? InterfaceOf(in, in->GetArgInt(0)) : in->GetDisplayInterface();
        // A left-out device or driver is passed on as -1, not as index 0 as in the query members,
        // and SelectDisplayInterface receives it in that form.
        const int32_t device = IsGiven(in, 1) ? in->GetArgInt(1) : -1;
        const int32_t driver = IsGiven(in, 2) ? in->GetArgInt(2) : -1;
        in->SelectDisplayInterface(index, device, driver);
        return;
    }
    case D_IsDisplayInterfaceAvailable: {
        // Here the interface has to be named; the fallback to the current one that InterfaceArg
        // gives does not apply.
        if (!IsGiven(in, 0))
            in->RaiseError(108);
        const int32_t index = InterfaceOf(in, in->GetArgInt(0));
        result->SetInt(in->GetDisplayInterfaceInfo(index).IsAvailable() ? 1 : 0);
        return;
    }
    case D_GetDisplayInterfaceName: result->SetString(InterfaceArg(in).GetName()); return;
    case D_GetDisplayDeviceCount: result->SetInt(InterfaceArg(in).GetDeviceCount()); return;
    case D_GetDisplayDeviceName: result->SetString(DeviceArg(in).GetName().c_str()); return;
    case D_GetDisplayDriverCount: result->SetInt(DeviceArg(in).GetDriverCount()); return;
    case D_GetDisplayDriverName: result->SetString(DriverArg(in).GetName().c_str()); return;
    case D_IsWindowedModeSupported: result->SetInt(DriverArg(in).IsWindowed() ? 1 : 0); return;
    case D_GetScreenModeCount: result->SetInt(DriverArg(in).GetModeCount()); return;
    case D_GetScreenModeWidth: result->SetInt(ModeArg(in).width); return;
    case D_GetScreenModeHeight: result->SetInt(ModeArg(in).height); return;
    case D_GetScreenModeDepth: result->SetInt(ModeArg(in).depth); return;
    case D_GetDisplayDevice: result->SetInt(in->GetDisplayDeviceIndex()); return;
    case D_GetDisplayDriver: result->SetInt(in->GetDisplayDriverIndex()); return;
    // Called without an argument, it switches synchronisation on; only an explicit 0 switches it
    // off.
    case D_EnableVBSync: in->SetVerticalSync(!IsGiven(in, 0) || in->GetArgInt(0) != 0); return;
    default: CIBaseClassImpl::Execute(memberId);
    }
}

void RegisterDisplayClass()
{
    RegisterClassTable(DisplayMembers);
    RegisterConstantGetters(CLASS_Display, DisplayConstants);
    RegisterClassMakerOf<CIDisplay>(CLASS_Display);
}
