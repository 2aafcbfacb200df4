// The MessageBox class: reading a box's arguments into its texts and type word.
#include "ui/CIMessageBox.h"

#include "core/ClassTables.h"
#include "ui/MessageBoxPlatform.h"
#include "ui/SurfacePlatform.h"

#include <string>

namespace {

// Box members in the order of their button sets (MB_OK to MB_RETRYCANCEL).
#define MESSAGEBOX_MEMBERS(X)                                                                   \
    X(OkBox) X(OkCancelBox) X(AbortRetryIgnoreBox) X(YesNoCancelBox) X(YesNoBox)                \
    X(RetryCancelBox) X(SetIcon) X(SetDefaultButton)
#define MESSAGEBOX_CONSTANTS(C)                                                                 \
    C(ICONSTOP, 0x10) C(ICONQUESTION, 0x20) C(ICONEXCLAMATION, 0x30) C(ICONINFORMATION, 0x40)   \
    C(IDOK, 1) C(IDCANCEL, 2) C(IDABORT, 3) C(IDRETRY, 4) C(IDIGNORE, 5) C(IDYES, 6) C(IDNO, 7)

CLASS_TABLES(CLASS_MessageBox, "MessageBox", MESSAGEBOX_MEMBERS, MESSAGEBOX_CONSTANTS);

// Exact values are compared, not bits, so 0x11 is refused and cannot disturb the button set in the
// low bits of the type word.
bool IsIcon(uint32_t value) { return value == 0x10 || value == 0x20 || value == 0x30 || value == 0x40; }

} // namespace

void RegisterMessageBoxClass() { REGISTER_CLASS_TABLES(CLASS_MessageBox, CIMessageBox); }

CIMessageBox::CIMessageBox(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_MessageBox), true)
{
}

void CIMessageBox::Construct()
{
    CInterpretor* in = m_interpretor;
    // Without a Window argument the owner stays null, and ShowBox falls back to the interpreter's
    // current window.
    if (in->GetArgCount() > 0 && in->GetArg(0)->IsObjectOfClass(CLASS_Window))
        m_owner = in->GetArg(0)->GetObject();
    OnConstructed();
}

int CIMessageBox::OnObjectDying(CIBaseClassImpl* dying) { return dying == m_owner ? 1 : 0; }

void CIMessageBox::ShowBox(uint32_t buttons)
{
    CInterpretor* in = m_interpretor;
    // The lowest choices of owner; a Window among the arguments replaces either, and the last one
    // given wins.
    CIBaseClassImpl* owner = m_owner ? m_owner : in->m_currentWindow;
    std::string texts[2];
    bool given[2] = {false, false};
    uint32_t icon = m_icon;
    int read = 0;
    for (int i = 0; i < in->GetArgCount(); ++i) {
        const CValue* arg = in->GetArg(i);
        if (arg->IsObjectOfClass(CLASS_Window)) {
            owner = arg->GetObject();
            continue;
        }
        // Counts arguments other than Windows. An omitted one counts too, so a default message
        // still leaves the next text as the caption, and its null pointer differs from an empty
        // text.
        if (read < 2) {
            if (!arg->IsDefault()) {
                texts[read] = in->GetArgString(i);
                given[read] = true;
            }
        } else if (const uint32_t value = static_cast<uint32_t>(in->GetArgInt(i)); IsIcon(value)) {
            icon = value;
        }
        ++read;
    }
    void* handle = owner ? SurfacePlatform::HandleOfWindow(owner) : nullptr;
    // The three parts use separate bits: YesNoBox (4) with ICONQUESTION (0x20) and the second
    // button as default (0x100) makes 0x124.
    const int32_t answer =
        GetMessageBoxPlatform().Show(handle, given[0] ? texts[0].c_str() : nullptr,
                                     given[1] ? texts[1].c_str() : nullptr,
                                     m_defaultButton | icon | buttons);
    in->GetResult()->SetInt(answer);
}

void CIMessageBox::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    switch (memberId) {
    case M_OkBox:
    case M_OkCancelBox:
    case M_AbortRetryIgnoreBox:
    case M_YesNoCancelBox:
    case M_YesNoBox:
    // The distance from M_OkBox is the button set, so the six member ids must stay consecutive and
    // in this order.
    case M_RetryCancelBox: ShowBox(static_cast<uint32_t>(memberId - M_OkBox)); break;
    case M_SetIcon: {
        const uint32_t value =
            in->GetArgCount() > 0 && !in->IsArgDefault(0) ? static_cast<uint32_t>(in->GetArgInt(0)) : 0;
        // A missing or unknown icon goes back to the stop icon, not to the previous choice.
        m_icon = IsIcon(value) ? value : 0x10;
        break;
    }
    case M_SetDefaultButton: {
        const int32_t value = in->GetArgCount() > 0 && !in->IsArgDefault(0) ? in->GetArgInt(0) : 1;
        // Buttons count from 1 in scripts and from 0 in bits 8 and up: 2 gives 0x100 and 4 gives
        // 0x300, while 1 or a value out of range gives 0, the first button.
        m_defaultButton = value >= 2 && value <= 4 ? static_cast<uint32_t>(value - 1) << 8 : 0;
        break;
    }
    default: break;
    }
}
