/*
 * Takes a control from its constructor arguments to a window whose notifications reach the script.
 * Construction reads the arguments and then calls OnConstructed, from which CreateControl makes
 * the window and adds the filter to the parent. Destroy takes that filter off again before the
 * base class cleans up.
 */
#include "ui/win32/CIControl.h"

#include "core/Interpretor.h"
#include "ui/ChildWindowMembers.h"

CIControl::CIControl(CInterpretor* interpretor, int classId, WindowMessageFilter filter)
    : CIChildWindow(interpretor, interpretor->GetClassInfo(classId)), m_filter(filter)
{
}

void CIControl::Execute(int memberId)
{
    const uint32_t id = static_cast<uint32_t>(memberId);
    // Shared ids run from 1 to CW_Count, while ExecuteCommon counts from 0. A negative id becomes
    // a large unsigned one and lands in ExecuteOwn.
    if (id <= static_cast<uint32_t>(CW_Count))
        ExecuteCommon(memberId - 1);
    else
        ExecuteOwn(id);
}

void CIControl::Destroy(int flag)
{
    if (flag != 1 && m_filterAdded && m_parent)
        m_parent->RemoveMessageFilter(m_filter);
    // Cleared in every case, so a second Destroy does not remove the filter twice.
    m_filterAdded = false;
    CIChildWindow::Destroy(flag);
}

void CIControl::ConstructControl()
{
    ParseWindowArguments(0x400005AF, nullptr, 0, CIBaseClassImpl::m_interpretor->GetArgCount());
    OnConstructed();
}

void CIControl::PlaceFromText(const ControlLayout::TextFit& fit)
{
    ControlLayout::DefaultPosition(m_settings);
    if (ControlLayout::HasUnsetSize(m_settings)) {
        SIZE text;
        MeasureText(&text);
        ControlLayout::SizeFromText(m_settings, text.cx, text.cy, fit);
    }
}

void CIControl::ConstructFromText(const ControlLayout::TextFit& fit)
{
    ParseWindowArguments(0x400005AF, nullptr, 0, CIBaseClassImpl::m_interpretor->GetArgCount());
    PlaceFromText(fit);
    OnConstructed();
}

void CIControl::CreateControl(const char* className, uint32_t flags)
{
    if (CreateChildWindow(className, nullptr, static_cast<CIBaseClassImpl*>(this), nullptr,
                          flags) &&
        m_parent)
        m_filterAdded = m_parent->AddMessageFilter(m_filter);
    CIChildWindow::OnConstructed();
}
