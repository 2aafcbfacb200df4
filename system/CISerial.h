// The script class Serial: a communications port that sends and receives integers, doubles,
// texts and Binary objects, as raw bytes or in framed mode (every value with its type and
// length, so that two players can exchange typed values). Transfers block until done or
// until the port's time-out, which is per byte, runs out.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/RefString.h"
#include "system/SerialPort.h"

#include <cstdint>
#include <memory>

class CIBinary;

class CISerial : public CIBaseClassImpl {
public:
    explicit CISerial(CInterpretor* interpretor);
    ~CISerial() override;

    void Execute(int memberId) override;
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }

private:
    int32_t OpenPort();
    void ClosePort();
    int32_t SetRate();
    int32_t GetRate();
    int32_t Send();
    int32_t SendRaw(const CValue* value);
    int32_t SendFramed(const CValue* value);
    int32_t ReceiveLong();
    void ReceiveDouble(CValue* result);
    void ReceiveString(CValue* result);
    void ReceiveBinary(CValue* result);
    // Reads the payload into the target, emptied first; false leaves it empty.
    bool ReadBinaryPayload(CIBinary* target, uint32_t length);

    int32_t m_mode = 2;
    std::unique_ptr<ISerialPort> m_port;  // null while closed
    RefString m_portName;
    int32_t m_timeOut = 5000;  // milliseconds per byte
};

void RegisterSerialClass();
