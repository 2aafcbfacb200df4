// The script class Serial.
#include "system/CISerial.h"

#include "core/ByteOrder.h"
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "core/Value.h"
#include "system/CIBinary.h"
#include "system/SerialFrames.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Member ids, in the order of the member table; the constants come last, after a gap.
enum SerialMember : uint32_t {
    // The ids of the methods run from 1 without a hole, so each one is also the row of its method
    // in SerialMembers. Id 16 is unused and has no row, which puts constant 17 in row 16.
    S_OpenPort = 1, S_ClosePort, S_SetRate, S_GetRate, S_Send, S_ReceiveLong, S_ReceiveDouble,
    S_ReceiveString, S_ReceiveBinary, S_SetMode, S_GetMode, S_IsOpen, S_GetPortName,
    S_SetTimeOut, S_GetTimeOut,
    S_TRANSFER_MODE_RAW = 17, S_TRANSFER_MODE_PELMIRA, S_TRANSFER_MODE_UNKNOWN,
};

const MemberRecord SerialMembers[] = {
    {CLASS_Serial, "Serial", 0, 0},
    {S_OpenPort, "OpenPort", 0, 0},
    {S_ClosePort, "ClosePort", 0, 0},
    {S_SetRate, "SetRate", 0, 0},
    {S_GetRate, "GetRate", 0, 0},
    {S_Send, "Send", 0, 0},
    {S_ReceiveLong, "ReceiveLong", 0, 0},
    {S_ReceiveDouble, "ReceiveDouble", 0, 0},
    {S_ReceiveString, "ReceiveString", 0, 0},
    {S_ReceiveBinary, "ReceiveBinary", 0, 0},
    {S_SetMode, "SetMode", 0, 0},
    {S_GetMode, "GetMode", 0, 0},
    {S_IsOpen, "IsOpen", 0, 0},
    {S_GetPortName, "GetPortName", 0, 0},
    {S_SetTimeOut, "SetTimeOut", 0, 0},
    {S_GetTimeOut, "GetTimeOut", 0, 0},
    {S_TRANSFER_MODE_RAW, "TRANSFER_MODE_RAW", 0, MemberIsConstant},
    {S_TRANSFER_MODE_PELMIRA, "TRANSFER_MODE_PELMIRA", 0, MemberIsConstant},
    {S_TRANSFER_MODE_UNKNOWN, "TRANSFER_MODE_UNKNOWN", 0, MemberIsConstant},
    {0, nullptr, 0, 0},
};
// Fifteen methods, three constants, the class row and the closing null row make 20 rows, so a
// member added to the enum or the table alone breaks the build.
static_assert(sizeof(SerialMembers) / sizeof(SerialMembers[0]) == S_GetTimeOut + 3 + 2);

// Scripts see these numbers through the TRANSFER_MODE constants, and SetMode accepts just these
// two. The third constant reads as 0, which is not a mode that can be set.
constexpr int32_t kModeRaw = 1;
constexpr int32_t kModeFramed = 2;

// In the order of the constants in the member table (the first is member 17).
const ConstantGetter SerialConstants[] = {
    [](CInterpretor* in) { in->GetResult()->SetInt(kModeRaw); },
    [](CInterpretor* in) { in->GetResult()->SetInt(kModeFramed); },
    [](CInterpretor* in) { in->GetResult()->SetInt(0); },
};
// The getters carry no ids and are matched by position, so their number must equal the span of the
// constant ids: 19 - 17 + 1 = 3.
static_assert(sizeof(SerialConstants) / sizeof(SerialConstants[0]) ==
              S_TRANSFER_MODE_UNKNOWN - S_TRANSFER_MODE_RAW + 1);

// The speeds a port may be set to.
const uint32_t AcceptedRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                  19200, 38400, 56000, 57600, 115200, 128000, 256000};

// Serves both directions: SetRate refuses a speed outside the list, and GetRate reports such a
// speed as 0. A negative script number arrives here as a huge unsigned one, -1 as 4294967295, and
// so matches nothing.
bool IsAcceptedRate(uint32_t rate)
{
    for (uint32_t accepted : AcceptedRates)
        if (rate == accepted)
            return true;
    return false;
}

bool IsNumber(const CValue* value)
{
    return value->GetType() == CValue::Int || value->GetType() == CValue::Double;
}

// The callers carry on as if the count were right, so they rely on RaiseError not returning.
void RequireOneArgument(CInterpretor* in)
{
    if (in->GetArgCount() != 1)
        in->RaiseError(21);
}

// The one numeric argument of a setter (21 for another count, 14 when not a number).
int32_t NumberArgument(CInterpretor* in)
{
    RequireOneArgument(in);
    // The omitted test comes first, so the type is looked at only for an argument that was given.
    if (in->IsArgDefault(0) || !IsNumber(in->GetArg(0)))
        in->RaiseError(14);
    return in->GetArgInt(0);
}

// Shared by all Serial objects; null selects the system's own opener.
SerialPortOpener installedOpener = nullptr;

} // namespace

// Answers the opener it replaces, so that a caller can put it back afterwards. Ports that are
// already open are not touched, as the opener is consulted only in OpenSerialPort.
SerialPortOpener SetSerialPortOpener(SerialPortOpener opener)
{
    SerialPortOpener previous = installedOpener;
    installedOpener = opener;
    return previous;
}

std::unique_ptr<ISerialPort> OpenSerialPort(const char* name)
{
    return installedOpener ? installedOpener(name) : OpenSystemSerialPort(name);
}

#if !defined(_WIN32)
// With no system port to offer, OpenPort answers 0 on these platforms unless an installed opener
// supplies one.
std::unique_ptr<ISerialPort> OpenSystemSerialPort(const char*)
{
    return nullptr;
}
#endif

CISerial::CISerial(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Serial), true)
{
}

// A port still open is destroyed along with m_port, without a call of ClosePort.
CISerial::~CISerial() = default;

// Answers 1 when the port was opened and 0 when it was not. An omitted argument means COM1, a
// number n means COMn (3 gives "COM3"), and a text is used as it stands. Another type raises error
// 14, even while a port is open, because the argument is examined first.
int32_t CISerial::OpenPort()
{
    CInterpretor* in = m_interpretor;
    char name[32] = "COM1";
    const char* chosen = name;
    if (!in->IsArgDefault(0)) {
        CValue* argument = in->GetArg(0);
        if (IsNumber(argument))
            std::snprintf(name, sizeof name, "COM%d", static_cast<int>(argument->GetInt()));
        else if (argument->GetType() == CValue::Text)
            chosen = argument->GetString();
        else
            in->RaiseError(14);
    }
    // An open port is kept, not replaced; the script has to call ClosePort before it can open
    // another.
    if (m_port)
        return 0;
    // The new port stays in a local until it has taken the time-out. If that fails it is destroyed
    // on return, and m_port and m_portName remain as they were.
    std::unique_ptr<ISerialPort> port = OpenSerialPort(chosen);
    if (!port || !port->SetTimeOut(static_cast<uint32_t>(m_timeOut)))
        return 0;
    m_port = std::move(port);
    m_portName = chosen;
    return 1;
}

void CISerial::ClosePort()
{
    // Does no harm on a closed port. The mode and the time-out are kept, so the next OpenPort
    // starts with them.
    m_port.reset();
    m_portName.Empty();
}

int32_t CISerial::SetRate()
{
    CInterpretor* in = m_interpretor;
    int32_t rate = NumberArgument(in);
    // The rate is checked before the port, so a speed outside the list raises error 14 even when
    // the port is closed, where a valid one just answers 0.
    if (!IsAcceptedRate(static_cast<uint32_t>(rate)))
        in->RaiseError(14);
    return m_port && m_port->SetRate(static_cast<uint32_t>(rate)) ? 1 : 0;
}

int32_t CISerial::GetRate()
{
    uint32_t rate = 0;
    // A closed port, a failed query and a speed outside the list all answer 0.
    if (!m_port || !m_port->GetRate(rate) || !IsAcceptedRate(rate))
        return 0;
    return static_cast<int32_t>(rate);
}

// The type check here is what lets SendRaw and SendFramed treat a value that is neither number nor
// text as a Binary without testing it again. Both also count on m_port being set.
int32_t CISerial::Send()
{
    CInterpretor* in = m_interpretor;
    RequireOneArgument(in);
    CValue* value = in->GetArg(0);
    if (in->IsArgDefault(0) ||
        !(IsNumber(value) || value->GetType() == CValue::Text || value->IsObjectOfClass(CLASS_Binary)))
        in->RaiseError(14);
    if (!m_port)
        return 0;
    return m_mode == kModeRaw ? SendRaw(value) : SendFramed(value);
}

int32_t CISerial::SendRaw(const CValue* value)
{
    if (IsNumber(value)) {
        uint32_t number = static_cast<uint32_t>(value->GetInt());
        // Lowest byte first, whatever the order of the host: 258 goes out as 02 01 00 00.
        // ReceiveLong puts the bytes together the same way in raw mode.
        const uint8_t bytes[4] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                                  static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
        return m_port->Write(bytes, 4) == 4 ? 1 : 0;
    }
    if (value->GetType() == CValue::Text) {
        const char* text = value->GetString();
        // The zero byte goes out too, since it is the mark at which ReceiveString stops in raw
        // mode; "AB" takes three bytes.
        size_t size = std::strlen(text) + 1;
        return m_port->Write(text, size) == size ? 1 : 0;
    }
    auto* binary = static_cast<CIBinary*>(value->GetObject());
    size_t size = static_cast<size_t>(binary->GetSize());
    // No length is sent ahead of the data, so a raw receiver has to give ReceiveBinary the size,
    // or the first four data bytes are taken for it.
    return m_port->Write(binary->GetData(), size) == size ? 1 : 0;
}

// Sends the type word, the length word and then the payload, stopping at the first write that
// fails. An answer of 0 can therefore follow after part of the frame has gone out.
int32_t CISerial::SendFramed(const CValue* value)
{
    ISerialPort& port = *m_port;
    if (IsNumber(value)) {
        uint32_t number = static_cast<uint32_t>(value->GetInt());
        if (!WriteFrameWord(port, kFrameInteger) || !WriteFrameWord(port, 4))
            return 0;
        return WriteFrameWord(port, number) ? 1 : 0;
    }
    if (value->GetType() == CValue::Text) {
        const char* text = value->GetString();
        // The frame length includes the zero byte, so "AB" is announced as 3.
        size_t size = std::strlen(text) + 1;
        if (!WriteFrameWord(port, kFrameText) || !WriteFrameWord(port, static_cast<uint32_t>(size)))
            return 0;
        return port.Write(text, size) == size ? 1 : 0;
    }
    auto* binary = static_cast<CIBinary*>(value->GetObject());
    size_t size = static_cast<size_t>(binary->GetSize());
    // A Binary frame has one word more than the others: its byte order, between type and length,
    // which ReceiveBinary gives to the object it fills.
    if (!WriteFrameWord(port, kFrameBinary) ||
        !WriteFrameWord(port, static_cast<uint32_t>(binary->GetByteOrder())) ||
        !WriteFrameWord(port, static_cast<uint32_t>(size)))
        return 0;
    return port.Write(binary->GetData(), size) == size ? 1 : 0;
}

int32_t CISerial::ReceiveLong()
{
    // A closed port or a failed read answers 0, just as a received zero does.
    if (!m_port)
        return 0;
    uint8_t bytes[4];
    if (m_mode == kModeRaw) {
        if (!ReadExact(*m_port, bytes, 4))
            return 0;
        // The top byte is made unsigned before the shift, as shifting a promoted int by 24 could
        // run into its sign bit. 02 01 00 00 gives 258 and FF FF FF FF gives -1.
        return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                    static_cast<uint32_t>(bytes[3]) << 24);
    }
    SerialFrameHeader header;
    uint32_t number = 0;
    if (!ReadFrameHeader(*m_port, kFrameInteger, header) || header.length != 4 ||
        !ReadFrameWord(*m_port, number))
        return 0;
    return static_cast<int32_t>(number);
}

void CISerial::ReceiveDouble(CValue* result)
{
    // Every early return leaves this integer 0, so a failure differs by type from a received 0.0,
    // which is a Double.
    result->SetInt(0);
    if (!m_port)
        return;
    SerialFrameHeader header;
    if (m_mode == kModeFramed && (!ReadFrameHeader(*m_port, kFrameDouble, header) || header.length != 8))
        return;
    double value = 0;
    if (!ReadExact(*m_port, &value, sizeof value))
        return;
    // Framed doubles travel in big-endian order, 1.0 as 3F F0 and six zero bytes. Raw ones are
    // taken as they lie in the host's memory.
    if (m_mode == kModeFramed)
        value = ConvertByteOrderDouble(value, kBigEndian, GetHostByteOrder());
    result->SetDouble(value);
}

void CISerial::ReceiveString(CValue* result)
{
    result->SetString("");
    if (!m_port)
        return;
    std::vector<char> text;
    if (m_mode == kModeRaw) {
        // Raw mode has no length, so the text is read byte by byte up to its zero byte. If a read
        // fails before that, the bytes collected so far are dropped and the result stays empty.
        for (char c; ReadExact(*m_port, &c, 1);) {
            if (c == '\0') {
                text.push_back('\0');
                result->SetString(text.data());
                return;
            }
            text.push_back(c);
        }
        return;
    }
    SerialFrameHeader header;
    if (!ReadFrameHeader(*m_port, kFrameText, header))
        return;
    // The callback makes the buffer as large as asked and hands back its start. The pointer is
    // taken anew each time because resize may move the data; null reports that memory ran out.
    bool whole = ReadInPieces(*m_port, header.length, [&text](size_t size) -> uint8_t* {
        try {
            text.resize(size);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        return reinterpret_cast<uint8_t*>(text.data());
    });
    if (!whole)
        return;
    // The text ends at its first zero byte, and never after the frame.
    text.push_back('\0');
    result->SetString(text.data());
}

bool CISerial::ReadBinaryPayload(CIBinary* target, uint32_t length)
{
    target->FreeData();
    bool whole = ReadInPieces(*m_port, length, [target](size_t size) -> uint8_t* {
        // ResizeData takes a signed size, so a length above INT32_MAX is refused before the cast
        // could turn it negative.
        if (size > INT32_MAX || !target->ResizeData(static_cast<int32_t>(size)))
            return nullptr;
        return target->GetData();
    });
    if (!whole)
        target->FreeData();
    return whole;
}

// Takes up to two arguments in either order, a Binary to fill and a size. Two of the same kind
// raise error 14, and an argument of another type is passed over.
void CISerial::ReceiveBinary(CValue* result)
{
    CInterpretor* in = m_interpretor;
    int count = in->GetArgCount();
    if (count >= 3)
        in->RaiseError(21);
    CIBinary* target = nullptr;
    bool sized = false;
    int32_t size = 0;
    for (int i = 0; i < count; ++i) {
        if (in->IsArgDefault(i))
            continue;
        CValue* argument = in->GetArg(i);
        if (argument->IsObjectOfClass(CLASS_Binary)) {
            if (target)
                in->RaiseError(14);
            target = static_cast<CIBinary*>(argument->GetObject());
        } else if (IsNumber(argument)) {
            if (sized)
                in->RaiseError(14);
            sized = true;
            size = argument->GetInt();
        }
    }
    if (target) {
        // A Binary that was passed in loses its old content at once, even if the port turns out to
        // be closed.
        target->FreeData();
    } else {
        // The new Binary keeps a reference of its own: it lives until the script deletes it.
        target = static_cast<CIBinary*>(CreateClassObject(in, CLASS_Binary));
        if (!target)
            in->RaiseError(15);
        target->OnConstructed();
        target->AddReference();
    }
    // Set before anything is read, so the script gets a Binary in every case, an empty one if the
    // transfer fails.
    result->SetObject(target);
    if (!m_port)
        return;
    // The frame brings its own length, so a size argument has no effect in this mode.
    if (m_mode == kModeFramed) {
        SerialFrameHeader header;
        if (!ReadFrameHeader(*m_port, kFrameBinary, header))
            return;
        target->SetByteOrder(static_cast<int32_t>(header.byteOrder));
        ReadBinaryPayload(target, header.length);
        return;
    }
    uint32_t length = static_cast<uint32_t>(size);
    // Without a size, the first four raw bytes are the length, lowest first: 05 00 00 00 announces
    // five bytes of data.
    if (!sized) {
        uint8_t bytes[4];
        if (!ReadExact(*m_port, bytes, 4))
            return;
        length = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    } else if (size < 0) {
        return;
    }
    ReadBinaryPayload(target, length);
}

void CISerial::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    switch (memberId) {
    case S_OpenPort: result->SetInt(OpenPort()); return;
    case S_ClosePort: ClosePort(); return;
    case S_SetRate: result->SetInt(SetRate()); return;
    case S_GetRate: result->SetInt(GetRate()); return;
    case S_Send: result->SetInt(Send()); return;
    case S_ReceiveLong: result->SetInt(ReceiveLong()); return;
    case S_ReceiveDouble: ReceiveDouble(result); return;
    case S_ReceiveString: ReceiveString(result); return;
    case S_ReceiveBinary: ReceiveBinary(result); return;
    case S_SetMode: {
        RequireOneArgument(in);
        // SetMode without its argument value selects framed mode, which is also the mode of a new
        // object.
        int32_t mode = kModeFramed;
        if (!in->IsArgDefault(0)) {
            if (!IsNumber(in->GetArg(0)))
                in->RaiseError(14);
            mode = in->GetArgInt(0);
        }
        if (mode != kModeRaw && mode != kModeFramed)
            in->RaiseError(14);
        // Unlike the time-out, the mode can be changed while the port is closed.
        m_mode = mode;
        result->SetInt(1);
        return;
    }
    case S_GetMode: result->SetInt(m_mode); return;
    case S_IsOpen: result->SetInt(m_port ? 1 : 0); return;
    case S_GetPortName: result->SetString(m_portName.c_str()); return;
    case S_SetTimeOut: {
        int32_t timeOut = NumberArgument(in);
        // On a closed port the new time-out is not stored, so GetTimeOut still answers the former
        // value.
        if (!m_port) {
            result->SetInt(0);
            return;
        }
        // Kept in the object as well as in the port, because OpenPort applies it to the next port.
        m_timeOut = timeOut;
        result->SetInt(m_port->SetTimeOut(static_cast<uint32_t>(timeOut)) ? 1 : 0);
        return;
    }
    case S_GetTimeOut: result->SetInt(m_timeOut); return;
    default: CIBaseClassImpl::Execute(memberId);
    }
}

// A new constant needs an id in the enum, a row in SerialMembers and a getter at the same place in
// SerialConstants.
void RegisterSerialClass()
{
    RegisterClassTable(SerialMembers);
    RegisterConstantGetters(CLASS_Serial, SerialConstants);
    RegisterClassMakerOf<CISerial>(CLASS_Serial);
}
