// Members of the Program class.
#include "core/Program.h"

#include "core/AppRunner.h"

#include "core/AppContainer.h"
#include "core/Bank.h"
#include "core/CaseTables.h"
#include "core/ClassRegistry.h"
#include "core/CommandLine.h"
#include "core/ErrorMessage.h"
#include "core/Interpretor.h"
#include "core/ScriptArray.h"

#include <cstring>

namespace {

// Member ids, in the order of the member table.
enum ProgramMember : uint32_t {
    // Ids count up from 1, which leaves 0 free to mark the end row of ProgramMembers. Execute
    // switches on them, so a new member needs an id here, a row in the table and a case there.
    // Added after P_GetParamValue, it also becomes the id that the static_assert must name.
    P_Restart = 1, P_End, P_Wait, P_GetCommandLine, P_GetNArguments, P_GetArgument,
    P_GetApplicationDirectory, P_IsStandAlone, P_IsApplication, P_IsScreenSaver, P_IsEditorMode,
    P_IsActiveX, P_IsScreenSaverSetupDialog, P_IsScreenSaverControlPanel, P_IsDebug, P_IsRelease,
    P_SysDebug, P_DebugBreak, P_AddToDebugger, P_RemoveFromDebugger, P_GetChar, P_GetAscii,
    P_GetString, P_GetRGB, P_GetRed, P_GetGreen, P_GetBlue, P_Flush, P_SetFlush,
    P_DisableEvents, P_EnableEvents, P_EventsEnabled, P_OnError, P_GetLastError,
    P_GetErrorMessage, P_GetDefaultGameInput, P_IsDirectSound3DEnabled, P_IsDirectSound3DUsed,
    P_EnableDirectSound3D, P_DisableDirectSound3D, P_IsModPlugInstalled, P_LoadString,
    P_FillArray, P_IsArray, P_IsString, P_IsNumber, P_IsInteger, P_IsFloat, P_IsFunction,
    P_IsDefaultValue, P_IsObject, P_GetArrayDimensionCount, P_GetArrayDimensionSize,
    P_GetParamList, P_GetParamValue,
};

// Every member is reached through the class without an object (scope 47).
#define PROGRAM_MEMBER(id, name) {id, name, CLASS_Program, 0}
// The first row names the class itself, the rows after it map script names to ids, and the row
// with id 0 and a null name ends the table. RegisterProgramClass hands over only the array's
// address, so the end row has to stay last.
const MemberRecord ProgramMembers[] = {
    {CLASS_Program, "Program", 0, 0},
    PROGRAM_MEMBER(P_Restart, "Restart"),
    PROGRAM_MEMBER(P_End, "End"),
    PROGRAM_MEMBER(P_Wait, "Wait"),
    PROGRAM_MEMBER(P_GetCommandLine, "GetCommandLine"),
    PROGRAM_MEMBER(P_GetNArguments, "GetNArguments"),
    PROGRAM_MEMBER(P_GetArgument, "GetArgument"),
    PROGRAM_MEMBER(P_GetApplicationDirectory, "GetApplicationDirectory"),
    PROGRAM_MEMBER(P_IsStandAlone, "IsStandAlone"),
    PROGRAM_MEMBER(P_IsApplication, "IsApplication"),
    PROGRAM_MEMBER(P_IsScreenSaver, "IsScreenSaver"),
    PROGRAM_MEMBER(P_IsEditorMode, "IsEditorMode"),
    PROGRAM_MEMBER(P_IsActiveX, "IsActiveX"),
    PROGRAM_MEMBER(P_IsScreenSaverSetupDialog, "IsScreenSaverSetupDialog"),
    PROGRAM_MEMBER(P_IsScreenSaverControlPanel, "IsScreenSaverControlPanel"),
    PROGRAM_MEMBER(P_IsDebug, "IsDebug"),
    PROGRAM_MEMBER(P_IsRelease, "IsRelease"),
    PROGRAM_MEMBER(P_SysDebug, "SysDebug"),
    PROGRAM_MEMBER(P_DebugBreak, "DebugBreak"),
    PROGRAM_MEMBER(P_AddToDebugger, "AddToDebugger"),
    PROGRAM_MEMBER(P_RemoveFromDebugger, "RemoveFromDebugger"),
    PROGRAM_MEMBER(P_GetChar, "GetChar"),
    PROGRAM_MEMBER(P_GetAscii, "GetAscii"),
    PROGRAM_MEMBER(P_GetString, "GetString"),
    PROGRAM_MEMBER(P_GetRGB, "GetRGB"),
    PROGRAM_MEMBER(P_GetRed, "GetRed"),
    PROGRAM_MEMBER(P_GetGreen, "GetGreen"),
    PROGRAM_MEMBER(P_GetBlue, "GetBlue"),
    PROGRAM_MEMBER(P_Flush, "Flush"),
    PROGRAM_MEMBER(P_SetFlush, "SetFlush"),
    PROGRAM_MEMBER(P_DisableEvents, "DisableEvents"),
    PROGRAM_MEMBER(P_EnableEvents, "EnableEvents"),
    PROGRAM_MEMBER(P_EventsEnabled, "EventsEnabled"),
    PROGRAM_MEMBER(P_OnError, "OnError"),
    PROGRAM_MEMBER(P_GetLastError, "GetLastError"),
    PROGRAM_MEMBER(P_GetErrorMessage, "GetErrorMessage"),
    PROGRAM_MEMBER(P_GetDefaultGameInput, "GetDefaultGameInput"),
    PROGRAM_MEMBER(P_IsDirectSound3DEnabled, "IsDirectSound3DEnabled"),
    PROGRAM_MEMBER(P_IsDirectSound3DUsed, "IsDirectSound3DUsed"),
    PROGRAM_MEMBER(P_EnableDirectSound3D, "EnableDirectSound3D"),
    PROGRAM_MEMBER(P_DisableDirectSound3D, "DisableDirectSound3D"),
    PROGRAM_MEMBER(P_IsModPlugInstalled, "IsModPlugInstalled"),
    PROGRAM_MEMBER(P_LoadString, "LoadString"),
    PROGRAM_MEMBER(P_FillArray, "FillArray"),
    PROGRAM_MEMBER(P_IsArray, "IsArray"),
    PROGRAM_MEMBER(P_IsString, "IsString"),
    PROGRAM_MEMBER(P_IsNumber, "IsNumber"),
    PROGRAM_MEMBER(P_IsInteger, "IsInteger"),
    PROGRAM_MEMBER(P_IsFloat, "IsFloat"),
    PROGRAM_MEMBER(P_IsFunction, "IsFunction"),
    PROGRAM_MEMBER(P_IsDefaultValue, "IsDefaultValue"),
    PROGRAM_MEMBER(P_IsObject, "IsObject"),
    PROGRAM_MEMBER(P_GetArrayDimensionCount, "GetArrayDimensionCount"),
    PROGRAM_MEMBER(P_GetArrayDimensionSize, "GetArrayDimensionSize"),
    PROGRAM_MEMBER(P_GetParamList, "GetParamList"),
    PROGRAM_MEMBER(P_GetParamValue, "GetParamValue"),
    {0, nullptr, 0, 0},
};
#undef PROGRAM_MEMBER
// The highest id equals the number of members; the 2 stands for the class row and the end row.
// This catches an id without a row, but not a row that pairs an id with the wrong name.
static_assert(sizeof(ProgramMembers) / sizeof(ProgramMembers[0]) == P_GetParamValue + 2);

// Compares through the lower-case table, indexing with unsigned bytes so that characters from 0x80
// up do not become negative indexes. The loop stops at the end of the shorter name, and the last
// comparison is true only if both ended there: "Speak" and "Speaker" differ.
bool EqualsNoCase(const char* a, const char* b)
{
    const CaseTables& cases = GetCaseTables();
    for (; *a && *b; ++a, ++b)
        if (cases.lower[static_cast<uint8_t>(*a)] != cases.lower[static_cast<uint8_t>(*b)])
            return false;
    return *a == *b;
}

}  // namespace

void RegisterProgramClass() { RegisterClassTable(ProgramMembers); }

CIProgram::CIProgram(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Program), true)
{
}

// Copies the parts of the error into the object, replacing those of an earlier one, so that a
// later P_GetLastError can answer after the error itself is gone. That member reports only the
// code and resets all five fields.
void CIProgram::RecordError(const CIError& error)
{
    m_errorCode = error.GetCode();
    m_errorExtra = error.GetExtra();
    m_errorText = error.GetText();
    m_errorColumn = error.GetColumn();
    m_errorLine = error.GetLine();
}

// Runs one member by its id. Arguments are fetched by index from the interpretor and the answer is
// stored in its result value; members without an answer leave that value alone. Failures go
// through RaiseError, and the code counts on it not returning: the checks below have no return
// after it, and the lines that follow use what was checked. The numbers passed to it are the codes
// the script sees, so they are part of the language.
void CIProgram::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    switch (memberId) {
    case P_Restart:
        // Nothing follows this call, so if it returned, control would run on into P_End.
        in->RaiseError(1);
    case P_End:
        in->RaiseError(0);
    case P_Wait: {
        // Waiting is refused with error 84 while an event is being handled. Outside of events an
        // omitted time means 20.
        if (in->IsRunningEvent())
            in->RaiseError(84);
        int32_t ms = in->IsArgDefault(0) ? 20 : in->GetArgInt(0);
        in->Wait(static_cast<uint32_t>(ms));
        return;
    }
    case P_GetCommandLine:
        result->SetString(in->GetCommandLine());
        return;
    case P_GetNArguments:
        result->SetInt(in->GetArgumentCount());
        return;
    case P_GetArgument: {
        char argument[256];
        // An omitted index skips the split, so the buffer has to hold an empty string beforehand.
        argument[0] = 0;
        if (!in->IsArgDefault(0))
            SplitCommandLine(argument, sizeof argument, in->GetCommandLine(), in->GetArgInt(0));
        result->SetString(argument);
        return;
    }
    case P_GetApplicationDirectory: {
        char folder[1024];
        GetHostPlatform().GetProgramFolder(folder, sizeof folder);
        result->SetString(folder);
        return;
    }
    // These answers are fixed and do not look at how the program was started: the first two
    // members give 1, the three after them 0.
    case P_IsStandAlone:
    case P_IsApplication:
        result->SetInt(1);
        return;
    case P_IsScreenSaver:
    case P_IsEditorMode:
    case P_IsActiveX:
        result->SetInt(0);
        return;
    case P_IsScreenSaverSetupDialog: {
        const CAppRunner* runner = in->GetRunner();
        // Without a runner the answer is 0.
        result->SetInt(runner && runner->m_screenSaverSettings ? 1 : 0);
        return;
    }
    case P_IsScreenSaverControlPanel: {
        // The preview of the display control panel: a screen-saver window that is not the
        // size of the screen.
        const CAppRunner* runner = in->GetRunner();
        // The settings dialog is ruled out first, as it has its own member above. Without a host
        // window there is no size to compare, and a screen-saver window then counts as a preview.
        const bool preview = runner && runner->m_screenSaverWindow && !runner->m_screenSaverSettings &&
                             !(runner->m_hostWindow &&
                               GetHostPlatform().IsScreenSized(runner->m_hostWindow));
        result->SetInt(preview ? 1 : 0);
        return;
    }
    case P_IsDebug:
        result->SetInt(in->IsReleaseBuild() ? 0 : 1);
        return;
    case P_IsRelease:
        result->SetInt(in->IsReleaseBuild() ? 1 : 0);
        return;
    // Accepted so that scripts using them still run; they do nothing and leave the result
    // untouched.
    case P_SysDebug:
    case P_DebugBreak:
    case P_AddToDebugger:
    case P_RemoveFromDebugger:
        return;
    case P_GetChar: {
        int32_t code = in->GetArgInt(0);
        // Checked before the narrowing to char, where 256 would turn into 0. Code 0 passes but
        // gives an empty string, because it is also the terminator.
        if (code < 0 || code > 255)
            in->RaiseError(14);
        char text[2] = {static_cast<char>(code), 0};
        result->SetString(text);
        return;
    }
    case P_GetAscii: {
        const char* text = in->IsArgDefault(0) ? "" : in->GetArgString(0);
        // Read as unsigned, so byte 0xE9 gives 233 and not -23. An empty or omitted text gives its
        // terminator, 0.
        result->SetInt(static_cast<unsigned char>(text[0]));
        return;
    }
    case P_GetString: {
        CValue* value = in->GetArg(0);
        // Integers take their own path to keep all their digits: 1234567 gives "1234567", while
        // the same value as a double gives "1.23457e+006".
        if (value->GetType() == CValue::Int) {
            char text[IntTextSize];
            IntToText(value->GetInt(), text);
            result->SetString(text);
        } else {
            char text[DoubleTextSize];
            DoubleToText(value->GetDouble(), text);
            result->SetString(text);
        }
        return;
    }
    case P_GetRGB: {
        // Omitted parts count as 0 and others keep only their low 8 bits, so one part cannot spill
        // into its neighbour: 256 becomes 0. Parts 1, 2 and 3 give 65536 + 512 + 3 = 66051.
        auto part = [in](int i) { return in->IsArgDefault(i) ? 0 : (in->GetArgInt(i) & 255); };
        result->SetInt(part(0) * 65536 + part(1) * 256 + part(2));
        return;
    }
    case P_GetRed:
    case P_GetGreen:
    case P_GetBlue: {
        int32_t colour = in->IsArgDefault(0) ? 0 : in->GetArgInt(0);
        // The reverse of P_GetRGB: for 66051, green is 66051 >> 8 = 258, and its low 8 bits are 2.
        // The mask also removes the sign bits that the shift brings in for a negative colour.
        int shift = memberId == P_GetRed ? 16 : memberId == P_GetGreen ? 8 : 0;
        result->SetInt((colour >> shift) & 255);
        return;
    }
    case P_Flush:
        in->ReleaseTemporaries();
        return;
    case P_SetFlush: {
        // An omitted threshold is an error here, as are zero and negative ones; there is no
        // default to fall back on.
        if (in->IsArgDefault(0) || in->GetArgInt(0) <= 0)
            in->RaiseError(14);
        in->SetFlushThreshold(in->GetArgInt(0));
        return;
    }
    case P_DisableEvents:
        in->SetEventsEnabled(false);
        return;
    case P_EnableEvents:
        in->SetEventsEnabled(true);
        return;
    case P_EventsEnabled:
        result->SetInt(in->EventsEnabled() ? 1 : 0);
        return;
    case P_OnError:
        // The handler comes from ParseHandlerAssignment and not from the argument list that the
        // other members read.
        m_onError = in->ParseHandlerAssignment();
        return;
    case P_GetLastError:
        // Reading the error also clears it, so a second call gives 0 until RecordError runs again.
        // The code must go into the result before the reset; INT32_MIN marks the other numbers as
        // not set.
        result->SetInt(m_errorCode);
        m_errorCode = 0;
        m_errorExtra = INT32_MIN;
        m_errorText.clear();
        m_errorColumn = m_errorLine = INT32_MIN;
        return;
    case P_GetErrorMessage: {
        if (in->IsArgDefault(0)) {
            result->SetString("");
            return;
        }
        char message[256];
        FormatErrorMessage(message, sizeof message, in->GetArgInt(0), -1);
        result->SetString(message);
        return;
    }
    case P_GetDefaultGameInput:
        // The pointer is used right after this check, so a missing default input has to end here
        // with error 91.
        if (!in->m_defaultGameInput)
            in->RaiseError(91);
        in->m_defaultGameInput->AddReference();
        result->SetObject(in->m_defaultGameInput);
        return;
    case P_IsDirectSound3DEnabled:
        result->SetInt(in->m_ds3dWanted);
        return;
    case P_IsDirectSound3DUsed:
        result->SetInt(in->m_ds3dUsed);
        return;
    case P_EnableDirectSound3D:
    case P_DisableDirectSound3D:
        // The setting cannot change while any Speaker object is alive; that is error 78, raised
        // before anything is altered.
        if (in->HasLiveObjects(CLASS_Speaker))
            in->RaiseError(78);
        // Stored before UpdateDirectSound3D is called, since that function receives only the
        // interpretor and has to find the new wish there.
        in->m_ds3dWanted = memberId == P_EnableDirectSound3D ? 1 : 0;
        UpdateDirectSound3D(in);
        return;
    case P_IsModPlugInstalled: {
        // The library is loaded just to see whether that works and is released again at once, so
        // asking does not keep it in memory.
        void* library = GetHostPlatform().LoadModPlug();
        result->SetInt(library ? 1 : 0);
        if (library)
            GetHostPlatform().FreeModPlug(library);
        return;
    }
    case P_LoadString: {
        in->SelectProgramSection();
        CElement* element = in->FindAppElement(in->GetArg(0), 5, false);
        auto* text = dynamic_cast<CStringElement*>(element);
        // An element that was not found, one that is not a string element and one that fails to
        // load all end in the same error 79. The order matters: the cast result is null in the
        // first two cases and must be tested before its bank is used.
        if (!text || !text->GetBank()->LoadElement(text->GetIndex(), 0))
            in->RaiseError(79);
        // The text is read between LoadElement and UnloadElement, as it belongs to the loaded
        // element. A null text becomes an empty string.
        result->SetString(text->GetText() ? text->GetText() : "");
        text->GetBank()->UnloadElement(text->GetIndex());
        return;
    }
    case P_FillArray: {
        CValue* array = in->GetArg(0);
        // An argument that is not an array and an array without storage both leave this null and
        // give error 14.
        ScriptArray* storage = array->GetType() == CValue::Array ? array->GetArray() : nullptr;
        if (!storage)
            in->RaiseError(14);
        CValue* value = in->GetArg(1);
        // The index runs over the elements as one flat sequence, so arrays of several dimensions
        // are filled completely without nested loops.
        for (uint32_t i = 0; i < storage->GetElementCount(); ++i)
            storage->SetElementValueAt(i, value);
        return;
    }
    case P_IsArray:
    case P_IsString:
    case P_IsNumber:
    case P_IsInteger:
    case P_IsFloat:
    case P_IsFunction:
    case P_IsDefaultValue: {
        // The answer depends on the stored type alone and nothing is converted: the text "12" is a
        // string and not a number, and the integer 1 is a number but not a float.
        CValue::Type type = in->GetArg(0)->GetType();
        bool answer = false;
        switch (memberId) {
        case P_IsArray: answer = type == CValue::Array; break;
        case P_IsString: answer = type == CValue::Text; break;
        case P_IsNumber: answer = type == CValue::Int || type == CValue::Double; break;
        case P_IsInteger: answer = type == CValue::Int; break;
        case P_IsFloat: answer = type == CValue::Double; break;
        case P_IsFunction: answer = type == CValue::Function; break;
        // The only id left here is P_IsDefaultValue.
        default: answer = type == CValue::Omitted; break;
        }
        result->SetInt(answer ? 1 : 0);
        return;
    }
    case P_IsObject: {
        CValue* value = in->GetArg(0);
        if (value->GetType() != CValue::Object) {
            result->SetInt(0);
            return;
        }
        // Without a class name, any object will do.
        if (in->IsArgDefault(1)) {
            result->SetInt(1);
            return;
        }
        ClassInfo* info = value->GetObject()->GetClassInfo();
        const char* name = in->GetArgString(1);
        // An object with class id 0, or one whose class information or name is missing, matches no
        // name, so the answer is 0 and not an error. The null tests stand before the comparison
        // because EqualsNoCase reads its arguments directly.
        bool same = value->GetObject()->GetClassId() != 0 && info && info->name &&
                    EqualsNoCase(info->name, name);
        result->SetInt(same ? 1 : 0);
        return;
    }
    case P_GetArrayDimensionCount:
    case P_GetArrayDimensionSize: {
        CValue* value = in->GetArg(0);
        ScriptArray* array = value->GetType() == CValue::Array ? value->GetArray() : nullptr;
        // Both members need a real array; anything else is error 46.
        if (!array)
            in->RaiseError(46);
        if (memberId == P_GetArrayDimensionCount) {
            result->SetInt(array->GetDimensionCount());
            return;
        }
        int32_t dimension = 0;
        if (in->IsArgDefault(1)) {
            // Leaving out the dimension is allowed only when there is no choice to make; with more
            // than one dimension it is error 21.
            if (array->GetDimensionCount() > 1)
                in->RaiseError(21);
        } else {
            dimension = in->GetArgInt(1);
        }
        // Dimensions count from 0, so an array of three takes 0 to 2 and 3 gives error 45.
        if (dimension < 0 || dimension >= array->GetDimensionCount())
            in->RaiseError(45);
        result->SetInt(static_cast<int32_t>(array->GetSize(dimension)));
        return;
    }
    case P_GetParamList:
        // The answer is the same for every call: an array whose element 0 is an empty string. The
        // result has to become an array before an element can be set in it.
        result->MakeArray();
        result->SetArrayString(0, "");
        return;
    case P_GetParamValue:
        result->SetString("");
        return;
    default:
        // Reached by an id that has no case above, such as a member added to the table but not
        // here.
        in->RaiseError(11);
    }
}
