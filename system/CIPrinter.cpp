// The script class Printer over the print device.
#include "system/CIPrinter.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/HalfMadeObject.h"
#include "core/Interpretor.h"
#include "system/PrintDevice.h"
#include "ui/CISurface.h"

namespace {

enum PrinterMember : uint32_t {
    P_GetPrinterSurface = 1, P_NewPage, P_EndPage, P_InitDocument, P_SendDocument,
    P_GetScreenDotPerInchX, P_GetScreenDotPerInchY, P_GetPrinterDotPerInchX,
    P_GetPrinterDotPerInchY, P_GetPrinterWidth, P_GetPrinterHeight, P_AbortDocument,
    P_PrintScreen, P_Print,
};

const MemberRecord PrinterMembers[] = {
    {CLASS_Printer, "Printer", 0, 0},
    {P_GetPrinterSurface, "GetPrinterSurface", 0, 0},
    {P_NewPage, "NewPage", 0, 0},
    {P_EndPage, "EndPage", 0, 0},
    {P_InitDocument, "InitDocument", 0, 0},
    {P_SendDocument, "SendDocument", 0, 0},
    {P_GetScreenDotPerInchX, "GetScreenDotPerInchX", 0, 0},
    {P_GetScreenDotPerInchY, "GetScreenDotPerInchY", 0, 0},
    {P_GetPrinterDotPerInchX, "GetPrinterDotPerInchX", 0, 0},
    {P_GetPrinterDotPerInchY, "GetPrinterDotPerInchY", 0, 0},
    {P_GetPrinterWidth, "GetPrinterWidth", 0, 0},
    {P_GetPrinterHeight, "GetPrinterHeight", 0, 0},
    {P_AbortDocument, "AbortDocument", 0, 0},
    {P_PrintScreen, "PrintScreen", 0, 0},
    {P_Print, "Print", 0, 0},
    {0, nullptr, 0, 0},
};
// The 14 members, the class row and the closing null row make 16 rows, and the build stops when
// enum and table differ in length.
static_assert(sizeof(PrinterMembers) / sizeof(PrinterMembers[0]) == P_Print + 2);

bool IsText(const CValue* value) { return value->GetType() == CValue::Text; }

} // namespace

CIPrinter::CIPrinter(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Printer), true)
{
}

int32_t CIPrinter::Caps(PrintCap cap) const
{
    // m_context is null between documents, so the device must not be asked then.
    if (!m_document)
        return 0;
    return GetPrintDevice().GetCaps(m_context, cap);
}

void CIPrinter::OpenDocument(const char* title, CIBaseClassImpl* selector)
{
    // The depth rises even when nothing is opened, so each call needs its own CloseDocument. After
    // InitDocument the depth is 1; a Print inside it goes to 2 and back to 1, adding its page to
    // the open document.
    if (m_depth++ > 0 || m_document)
        return;
    IPrintDevice& device = GetPrintDevice();
    const char* output = nullptr;
    m_context = selector ? device.GetSelectorContext(selector, &output) : nullptr;
    // m_selector is set only when its context is really used, because CloseDocument decides by it
    // how to give the context back. If the selector yields none, the default printer takes over.
    if (m_context)
        m_selector = selector;
    else
        m_context = device.CreateDefaultContext();
    device.StartDocument(m_context, title ? title : "", output);
    m_document = true;
}

void CIPrinter::InitDocument()
{
    CInterpretor* in = m_interpretor;
    // An open document ends the call before the depth is raised, so repeated InitDocument calls do
    // not need extra SendDocument calls.
    if (m_document)
        return;
    const char* title = nullptr;
    CIBaseClassImpl* selector = nullptr;
    // Title and Selector are told apart by type and may come in either order. A second one of
    // either kind is error 14, and arguments of other types are ignored.
    for (int i = 0; i < in->GetArgCount(); ++i) {
        CValue* arg = in->GetArg(i);
        if (arg->IsObjectOfClass(CLASS_Selector)) {
            if (selector)
                in->RaiseError(14);
            selector = arg->GetObject();
        } else if (IsText(arg)) {
            if (title)
                in->RaiseError(14);
            title = arg->GetString();
        }
    }
    OpenDocument(title, selector);
}

void CIPrinter::NewPage()
{
    // A page needs an open document, and a second NewPage before EndPage is ignored. So m_page
    // implies a started document, on which EndPage relies.
    if (!m_document || m_page)
        return;
    GetPrintDevice().StartPage(m_context);
    m_page = true;
}

void CIPrinter::EndPage()
{
    if (!m_page)
        return;
    IPrintDevice& device = GetPrintDevice();
    PrintSource source;
    // What the script drew on the surface reaches the printer at this point, stretched over the
    // page, so drawing must be finished before EndPage. Nothing here clears the surface for the
    // next page.
    if (m_surface && device.OpenContent(m_surface, &source)) {
        device.Stretch(m_context, source, Caps(PrintCap::Width), Caps(PrintCap::Height));
        device.CloseSource(source);
    }
    device.EndPage(m_context);
    m_page = false;
}

void CIPrinter::CloseDocument(bool abort, bool releaseTemporaries)
{
    if (m_depth <= 0)
        return;
    // An inner level just lowers the count, even for an abort: from depth 2 the document stays
    // open at depth 1.
    if (--m_depth > 0 || (!abort && m_page))
        return;
    IPrintDevice& device = GetPrintDevice();
    m_page = false;
    m_document = false;
    if (abort)
        device.AbortDocument(m_context);
    else
        device.EndDocument(m_context);
    // A context borrowed from a Selector goes back to it, while one created here is deleted. This
    // must happen before the two pointers are cleared.
    if (m_selector)
        device.ReleaseSelectorContext(m_selector);
    else if (m_context)
        device.DeleteContext(m_context);
    m_selector = nullptr;
    m_context = nullptr;
    // The surface was sized for this document's printer, so it goes with the document and the next
    // one makes its own.
    if (m_surface) {
        m_surface->DropReference();
        m_surface = nullptr;
        if (releaseTemporaries)
            m_interpretor->ReleaseTemporaries();
    }
}

void CIPrinter::GetPrinterSurface()
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    // The result starts as 0, which is what the script gets without an open document or when the
    // surface cannot be made.
    result->SetInt(0);
    if (!m_document)
        return;
    // The surface is made at the first request and shared by later requests until the document
    // closes.
    if (!m_surface) {
        auto* surface = static_cast<CISurface*>(CreateClassObject(in, CLASS_Surface));
        if (!surface)
            return;
        HalfMadeObject made(surface);
        surface->CreateBuffer(Caps(PrintCap::Width), Caps(PrintCap::Height), 0, 0);
        // Finish is reached only with a back buffer present, so m_surface is never set to a
        // surface that lacks one.
        if (!surface->BackSurface())
            return;
        m_surface = made.Finish(surface);
    }
    result->SetObject(m_surface);
}

void CIPrinter::PrintSourcePage(const PrintSource& source, bool wholePage)
{
    IPrintDevice& device = GetPrintDevice();
    NewPage();
    uint32_t width = uint32_t(Caps(PrintCap::Width));
    uint32_t height = uint32_t(Caps(PrintCap::Height));
    // A source with an unknown resolution, given as 0, fills the page instead, which also avoids
    // dividing by zero. Multiplying first keeps precision: 960 pixels at 96 dots per inch become
    // 6000 dots at 600, whereas 600 / 96 cut to 6 would give 5760.
    if (!wholePage && source.dotsPerInchX != 0 && source.dotsPerInchY != 0) {
        // The natural size: as large on paper as on the screen.
        width = uint32_t(source.width) * uint32_t(Caps(PrintCap::DotsPerInchX)) / uint32_t(source.dotsPerInchX);
        height = uint32_t(source.height) * uint32_t(Caps(PrintCap::DotsPerInchY)) / uint32_t(source.dotsPerInchY);
    }
    device.Stretch(m_context, source, int32_t(width), int32_t(height));
    EndPage();
}

void CIPrinter::PrintScreen()
{
    // With a page open the inner NewPage would be ignored and the inner EndPage would end the
    // script's own page, so nothing is printed. Print has the same guard.
    if (m_page)
        return;
    IPrintDevice& device = GetPrintDevice();
    OpenDocument(nullptr, nullptr);
    PrintSource screen;
    if (device.OpenScreen(&screen)) {
        PrintSourcePage(screen, true);
        device.CloseSource(screen);
    } else {
        // If the screen cannot be opened, a page is still started and ended, so the document does
        // not stay without one.
        NewPage();
        EndPage();
    }
    // This balances the OpenDocument above: it sends a document opened by this call, but leaves
    // one started earlier by InitDocument open.
    CloseDocument(false, true);
}

void CIPrinter::Print()
{
    CInterpretor* in = m_interpretor;
    if (m_page)
        return;
    const char* title = "Document";
    if (in->GetArgCount() > 0 && !in->GetArg(0)->IsDefault()) {
        if (!IsText(in->GetArg(0)))
            in->RaiseError(14);
        title = in->GetArg(0)->GetString();
    }
    // The title may be left out as a default, but the content in argument 1 is required.
    if (in->GetArgCount() < 2)
        in->RaiseError(14);
    CValue* content = in->GetArg(1);
    IPrintDevice& device = GetPrintDevice();
    if (IsText(content)) {
        OpenDocument(title, nullptr);
        NewPage();
        device.DrawPageText(m_context, content->GetString(), Caps(PrintCap::Width), Caps(PrintCap::Height));
        EndPage();
    } else if (content->IsObjectOfClass(CLASS_Window) || content->IsObjectOfClass(CLASS_Surface)) {
        // The third argument matters only for a Window or Surface: nonzero fills the page, while
        // zero or an omitted one prints the natural size.
        const bool wholePage = in->GetArgCount() > 2 && !in->GetArg(2)->IsDefault() && in->GetArgInt(2) != 0;
        PrintSource source;
        // Nothing to print: no document is opened, so an open one keeps its depth.
        if (!device.OpenContent(content->GetObject(), &source))
            return;
        OpenDocument(title, nullptr);
        PrintSourcePage(source, wholePage);
        device.CloseSource(source);
    } else {
        in->RaiseError(14);
    }
    CloseDocument(false, true);
}

void CIPrinter::Destroy(int flag)
{
    // The document is closed before the base class destroys the object, since the context and
    // surface are still needed here. Passing false skips the release of temporaries.
    CloseDocument(true, false);
    CIBaseClassImpl::Destroy(flag);
}

int CIPrinter::OnObjectDying(CIBaseClassImpl* dying)
{
    // The second test keeps a null argument from matching when the default printer is in use and
    // m_selector is null.
    return dying == m_selector && m_selector ? 1 : 0;
}

void CIPrinter::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    switch (memberId) {
    case P_GetPrinterSurface: GetPrinterSurface(); return;
    case P_NewPage: NewPage(); return;
    case P_EndPage: EndPage(); return;
    case P_InitDocument: InitDocument(); return;
    case P_SendDocument: CloseDocument(false, true); return;
    case P_GetScreenDotPerInchX: result->SetInt(GetPrintDevice().GetScreenCaps(PrintCap::DotsPerInchX)); return;
    case P_GetScreenDotPerInchY: result->SetInt(GetPrintDevice().GetScreenCaps(PrintCap::DotsPerInchY)); return;
    // The printer's measures are 0 until a document is open, so a script must call InitDocument
    // before computing a layout. The screen's measures above need no document.
    case P_GetPrinterDotPerInchX: result->SetInt(Caps(PrintCap::DotsPerInchX)); return;
    case P_GetPrinterDotPerInchY: result->SetInt(Caps(PrintCap::DotsPerInchY)); return;
    case P_GetPrinterWidth: result->SetInt(Caps(PrintCap::Width)); return;
    case P_GetPrinterHeight: result->SetInt(Caps(PrintCap::Height)); return;
    case P_AbortDocument: CloseDocument(true, true); return;
    case P_PrintScreen: PrintScreen(); return;
    case P_Print: Print(); return;
    default: CIBaseClassImpl::Execute(memberId);
    }
}

void RegisterPrinterClass()
{
    RegisterClassTable(PrinterMembers);
    RegisterClassMakerOf<CIPrinter>(CLASS_Printer);
}
