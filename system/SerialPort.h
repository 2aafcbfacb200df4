// The byte channel behind the Serial class: a communications port opened by name, with a
// read and write time-out proportional to the bytes asked for. The Windows ports fill it in;
// tests install an opener of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class ISerialPort {
public:
    virtual ~ISerialPort() = default;
    // Lets a transfer of n bytes take at most n times this many milliseconds.
    virtual bool SetTimeOut(uint32_t millisecondsPerByte) = 0;
    virtual bool GetRate(uint32_t& rate) = 0;
    virtual bool SetRate(uint32_t rate) = 0;
    // Each answers the bytes moved; fewer than asked when the time-out ran out or on failure.
    virtual size_t Write(const void* data, size_t size) = 0;
    virtual size_t Read(void* data, size_t size) = 0;
};

// Opens a port by name ("COM1"); null when it cannot be opened.
using SerialPortOpener = std::unique_ptr<ISerialPort> (*)(const char* name);

// The opener in use: the system's ports, until a test installs another (null restores them).
// Answers the previous one.
SerialPortOpener SetSerialPortOpener(SerialPortOpener opener);
std::unique_ptr<ISerialPort> OpenSerialPort(const char* name);
// The system's ports; off Windows there are none.
std::unique_ptr<ISerialPort> OpenSystemSerialPort(const char* name);
