// The script class Selector: the common dialogs (colour, open and save file, font, print and
// print setup) and the shell's folder browser, each answering 1 when confirmed and keeping the
// choice for its getters; also the installed fonts, and the printer chosen for the Printer.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/Value.h"
#include "ui/LogFont.h"
#include "ui/SelectorChoices.h"

#include <windows.h>

#include <cstdint>
#include <string>

class CISelector final : public CIBaseClassImpl {
public:
    explicit CISelector(CInterpretor* interpretor);

    void Execute(int memberId) override;
    void Destroy(int flag) override;

    // The printer device context of the last confirmed PrintDialog; null when there is none.
    HDC GetPrinterDC() const { return m_print ? m_printerDC : nullptr; }
    // Deletes that device context and clears the print flag.
    void ReleasePrinterDC();
    // Keeps dc as the chosen printer (the one held before is deleted), with the output file
    // when printing to a file (else null).
    void TakePrinterDC(HDC dc, const char* output);
    // The output name of the printer's port when the dialog chose printing to a file; null
    // otherwise.
    const char* GetOutputName() const { return m_printToFile ? m_outputName.c_str() : nullptr; }

private:
    // The owner of a dialog and the first argument after it: a Window as first argument (or,
    // with omittedIsWindow, an omitted one) takes a place.
    HWND DialogOwner(bool omittedIsWindow, int* first);
    int ChooseColorDialog();
    int FileDialog(bool save);
    int ChooseFontDialog();
    int PrintDialog(bool setup);
    void SelectedFont();
    void Files();
    void FontList(bool store);
    void ChooseDirectory();

    COLORREF m_customColors[16] = {};
    COLORREF m_chosenColor = 0;
    bool m_colorChosen = false;
    COLORREF m_fontColor = 0;
    LogFont m_logFont;
    CValue m_font;  // the Font made from m_logFont (a counted reference)
    bool m_fontChosen = false;
    bool m_fileChosen = false;
    char m_files[SelectorChoices::kFileBufferSize] = {};
    char m_filesBefore[SelectorChoices::kFileBufferSize] = {};
    bool m_print = false;
    HDC m_printerDC = nullptr;
    uint16_t m_fromPage = 0, m_toPage = 0;
    uint16_t m_copies = 0;
    bool m_printToFile = false;
    std::string m_outputName;
};

void RegisterSelectorClass();
