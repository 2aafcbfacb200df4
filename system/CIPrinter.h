// The script class Printer: documents on the default printer or on the one chosen in a
// Selector's print dialog, drawn page by page on a printer-sized Surface, and one-call prints
// of a text, a Window, a Surface or the screen.
#pragma once

#include "core/CIBaseClassImpl.h"

#include <cstdint>

class CISurface;
enum class PrintCap;
struct PrintSource;

class CIPrinter : public CIBaseClassImpl {
public:
    explicit CIPrinter(CInterpretor* interpretor);
    void Execute(int memberId) override;
    // Lowers the document depth once; at the last level the document is aborted.
    void Destroy(int flag) override;
    // Dies with the Selector whose printer it uses.
    int OnObjectDying(CIBaseClassImpl* dying) override;

    int32_t GetDepth() const { return m_depth; }
    bool IsDocumentOpen() const { return m_document; }
    bool IsPageOpen() const { return m_page; }

private:
    // Raises the depth and, when it was 0 and no document is open, opens one.
    void OpenDocument(const char* title, CIBaseClassImpl* selector);
    void InitDocument();
    void NewPage();
    void EndPage();
    // Lowers the depth; at 0 ends (or aborts) the document and gives the printer back.
    void CloseDocument(bool abort, bool releaseTemporaries);
    void GetPrinterSurface();
    void PrintScreen();
    void Print();
    // Opens a page, stretches the source onto it (the whole page, or its natural size) and
    // ends the page.
    void PrintSourcePage(const PrintSource& source, bool wholePage);
    // A capability of the document's context; 0 without an open document.
    int32_t Caps(PrintCap cap) const;

    CISurface* m_surface = nullptr;  // held by one reference of the printer
    bool m_document = false;
    bool m_page = false;
    CIBaseClassImpl* m_selector = nullptr;
    void* m_context = nullptr;
    int32_t m_depth = 0;
};

// Registers the member table and the maker.
void RegisterPrinterClass();
