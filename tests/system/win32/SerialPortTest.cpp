// The Serial class on a real port: COM5 and COM6 of the test prefix are two pseudo-terminals
// joined by a relay (scripts/serial-relay.py, started with the Wine environment). The test
// writes to COM6 what the script reads from COM5, and reads back what the script sends.
#include "system/CIBinary.h"
#include "system/CISerial.h"
#include "tests/core/win32/RecordingPlatform.h"
#include "tests/system/SystemScript.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The peer's end of the line.
class PeerPort {
public:
    PeerPort()
    {
        m_handle = CreateFileA("COM6", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (m_handle == INVALID_HANDLE_VALUE)
            return;
        COMMTIMEOUTS timeouts = {};
        timeouts.ReadTotalTimeoutConstant = 2000;
        SetCommTimeouts(m_handle, &timeouts);
    }
    ~PeerPort()
    {
        if (IsOpen())
            CloseHandle(m_handle);
    }
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    void Write(const std::string& bytes)
    {
        DWORD written = 0;
        WriteFile(m_handle, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        EXPECT_EQ(written, bytes.size());
    }
    std::string Read(size_t size)
    {
        std::string bytes(size, '\0');
        DWORD read = 0;
        ReadFile(m_handle, bytes.data(), DWORD(size), &read, nullptr);
        bytes.resize(read);
        return bytes;
    }

private:
    HANDLE m_handle;
};

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += char(v);
    return bytes;
}

ScriptRun RunSerialScript(const std::string& text)
{
    static RecordingPlatform platform;
    RegisterSerialClass();
    RegisterSystemClasses();
    return RunScript(text, "", &platform);
}

} // namespace

TEST(SerialPort, ExchangesEveryKindInBothModes)
{
    PeerPort peer;
    if (!peer.IsOpen())
        GTEST_SKIP() << "COM6 is not linked to the relay";
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    // Framed: an integer, a double, a text and a Binary of every byte value; then raw: a word
    // of the bytes a cooked terminal would change, and a text.
    peer.Write(Bytes({0, 0, 0, 1, 0, 0, 0, 4, 0x0A, 0x0D, 0x11, 0x13}) +
               Bytes({0, 0, 0, 2, 0, 0, 0, 8, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}) +
               Bytes({0, 0, 0, 3, 0, 0, 0, 3, 'o', 'k', 0}) + Bytes({0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 1, 0}) + all +
               Bytes({0x13, 0x11, 0x0D, 0x0A}) + Bytes({'r', 'a', 'w', 0}));
    ScriptRun run = RunSerialScript(
        "s = New Serial(); a = s.OpenPort(5) + ' ' + s.GetPortName(); s.SetTimeOut(20);\n"
        "b = s.ReceiveLong() + ' ' + s.ReceiveDouble() + ' ' + s.ReceiveString();\n"
        "r = s.ReceiveBinary(); c = r.GetDataSize() + ' ' + r.GetByteOrdering() + ' ' + r.GetByte(0) + ' ' +"
        "r.GetByte(255);\n"
        "s.SetMode(1); d = s.ReceiveLong() + ' ' + s.ReceiveString();\n"
        "e = '[' + s.ReceiveString() + ']';\n"  // nothing more comes: the time-out ends it
        "s.SetMode(2); f = s.Send(0x0A0D1113) + s.Send('ok') + s.Send(r); s.SetMode(1); f = f + s.Send(258);\n"
        "g = s.SetRate(19200) + ' ' + s.GetRate(); s.ClosePort(); h = s.IsOpen();");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("a"), "1 COM5");
    EXPECT_EQ(run.Global("b"), std::to_string(0x0A0D1113) + " 1.5 ok");
    EXPECT_EQ(run.Global("c"), "256 1 0 255");
    EXPECT_EQ(run.Global("d"), std::to_string(0x0A0D1113) + " raw");
    EXPECT_EQ(run.Global("e"), "[]");
    EXPECT_EQ(run.Global("f"), "4");
    EXPECT_EQ(run.Global("g"), "1 19200");
    EXPECT_EQ(run.Global("h"), "0");
    std::string expected = Bytes({0, 0, 0, 1, 0, 0, 0, 4, 0x0A, 0x0D, 0x11, 0x13}) +
                           Bytes({0, 0, 0, 3, 0, 0, 0, 3, 'o', 'k', 0}) + Bytes({0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 1, 0}) +
                           all + Bytes({2, 1, 0, 0});
    EXPECT_TRUE(peer.Read(expected.size()) == expected);
}
