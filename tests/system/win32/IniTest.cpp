// The Ini class on a profile file of its own: values, defaults, empty and omitted values,
// deletion and a closed file.
#include "system/CIIni.h"
#include "tests/system/SystemScript.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A profile file in the temporary folder, removed at the end (forward slashes for scripts).
class ProfileFile {
public:
    // Writes the text byte for byte, so the caller supplies the section headers and the \r\n line
    // ends.
    explicit ProfileFile(const std::string& text)
    {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        // GetTempPathA ends its path with a backslash, so the name follows directly. The process
        // id keeps test programs running at once apart, but two objects in one process would share
        // a file.
        m_path = std::string(base) + "ini_" + std::to_string(GetCurrentProcessId()) + ".ini";
        HANDLE h = CreateFileA(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                               nullptr);
        DWORD written;
        WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
        // The handle shares nothing, so the file can't be opened for reading or writing until it
        // is closed here.
        CloseHandle(h);
    }
    ~ProfileFile() { DeleteFileA(m_path.c_str()); }
    // Gives C:\Temp\ini_12.ini as C:/Temp/ini_12.ini, since a backslash in script text would start
    // an escape.
    std::string Script() const
    {
        std::string s = m_path;
        for (char& c : s)
            if (c == '\\')
                c = '/';
        return s;
    }

private:
    std::string m_path;
};

} // namespace

TEST(Ini, ReadWriteAndDelete)
{
    RegisterIniClass();
    // One value starts with digits and one has none: they read as 12 and 0, while the default is
    // for a missing key.
    ProfileFile file("[s]\r\nnum=12abc\r\nword=abc\r\ntext=hello\r\n[t]\r\nk=v\r\n");
    std::string setup = "settings = New Ini('" + file.Script() + "');";
    // The rows share one file, so order matters: 'text' is read before a later row deletes it, and
    // the last row finds no 'c' because the row before set it after CloseFile.
    const ExpressionCase cases[] = {
        {"settings.GetIntValue('s', 'num')", "12"},
        {"settings.GetIntValue('s', 'word')", "0"},
        {"settings.GetIntValue('s', 'missing', 7)", "7"},
        {"settings.GetStrValue('s', 'text')", "hello"},
        {"settings.GetStrValue('s', 'missing')", ""},
        {"settings.GetStrValue('s', 'missing', 'dflt')", "dflt"},
        {"settings.SetValue('s', 'empty', ''); settings.GetStrValue('s', 'empty', 'none')", ""},
        {"settings.SetValue('s', 'omitted'); settings.GetStrValue('s', 'omitted', 'none')", "none"},
        {"settings.SetValue('s', 'n', 42); settings.GetIntValue('s', 'n')", "42"},
        {"settings.DeleteItem('s', 'text'); settings.GetStrValue('s', 'text', 'gone')", "gone"},
        {"settings.DeleteItem('t'); settings.GetStrValue('t', 'k', 'gone')", "gone"},
        {"settings.CloseFile(); settings.SetValue('s', 'c', 'x'); settings.GetStrValue('s', 'num', 'closed')",
         "closed"},
        {"settings.CloseFile(); settings.OpenFile(profilePath); settings.GetStrValue('s', 'c', 'no')", "no"},
    };
    // The path is known only at run time, so the last row reaches it through this script variable.
    setup += "profilePath = '" + file.Script() + "';";
    CheckExpressions(cases, setup.c_str());
}
