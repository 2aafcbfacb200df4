// The script class Font: a GDI font described by a LogFont. The interpreter keeps two shared
// fonts for the run, the default font (Arial, height -16; surfaces) and the default window font
// over the stock GUI font (windows and controls); CIFontContainer makes them on first use.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "surface/Surface.h"
#include "ui/LogFont.h"

#include <cstdint>

class CIFont : public CIBaseClassImpl {
public:
    explicit CIFont(CInterpretor* interpretor);
    ~CIFont() override;

    void Execute(int memberId) override;
    // Switches the containers that hold the font to the default font first. The two shared
    // fonts live for the run: deleting one from a script only nulls the script's values.
    void Destroy(int flag) override;
    // Reads the New arguments into the description, then creates the font.
    void Construct() override;
    // Creates the GDI font from the description.
    void OnConstructed() override;

    const LogFont& GetLogFont() const { return m_logFont; }
    FontHandle GetHandle() const { return m_handle; }
    // Copies a description and creates the font from it.
    void SetLogFont(const LogFont& logFont);
    // A face name and a size in points (height = -size), then creates the font.
    void SetFaceAndSize(const char* face, int32_t size);

    // The description of a new Font before its arguments: Arial, height -16, weight 400.
    static LogFont ConstructionDefaults();
    // Applies the New arguments of the current argument level, from index first on, to a
    // description (see Construct).
    static void ApplyArguments(CInterpretor* interpretor, int first, LogFont* logFont);
    // A new Font object of a face and a size in points, created (FontFromArguments).
    static CIFont* NewFont(CInterpretor* interpretor, const char* face, int32_t size);
    // The font of a SetFont call: argument 0 when it is a Font, else a new Font of the face
    // (a text, default "Arial") and size (a number, default 16) among arguments 0 and 1.
    static CIFont* FromArguments(CInterpretor* interpretor);
    // The two shared fonts, each with one counted reference held by the interpreter.
    static CIFont* MakeDefaultFont(CInterpretor* interpretor);
    static CIFont* MakeDefaultWindowFont(CInterpretor* interpretor);

private:
    void DeleteHandle();

    LogFont m_logFont;
    FontHandle m_handle = nullptr;
    bool m_ownsHandle = false;
};

// The weight and style constants of New Font.
enum : uint32_t {
    kFontThin = 0x80000064,
    kFontBold = 0x800002BC,
    kFontItalic = 0xC0000001,
    kFontUnderline = 0xC0000002,
    kFontStrikeOut = 0xC0000004,
    kFontFixedPitch = 0xC0000008,
    kFontVariablePitch = 0xC0000010,
};

void RegisterFontClass();
