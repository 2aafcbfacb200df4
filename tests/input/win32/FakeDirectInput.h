// A fake DirectInput 5 behind the registry's create-function seam: EnumDevices lists the devices
// a test asks for; the devices answer scripted capabilities, properties and states and record
// cooperative levels and property writes.
#pragma once

#include "input/win32/DirectInputDevices.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

struct FakeDIPropertyWrite {
    const GUID* property;
    DWORD object;
    DWORD how;
    DWORD value;  // DIPROPDWORD's value, or DIPROPRANGE's minimum
    LONG max;     // DIPROPRANGE's maximum
};

// One device; also its own second interface.
class FakeDIDevice final : public IDirectInputDevice2A {
public:
    FakeDIDevice(DWORD type, const char* name, uint8_t id) : type(type), name(name)
    {
        guid.Data1 = 0xFACE0000u + id;
    }

    // What the test sets.
    DWORD type;
    const char* name;
    GUID guid = {};
    DIDEVCAPS caps = {};
    std::vector<uint8_t> state;     // the bytes GetDeviceState answers
    HRESULT stateAnswer = DI_OK;
    HRESULT levelAnswer = DI_OK;    // SetCooperativeLevel's
    DWORD toggleOffset = ~0u;       // the button object answering DIDFT_TGLBUTTON
    // GetProperty's answers by (property, object); a missing pair fails.
    std::map<std::pair<const GUID*, DWORD>, std::pair<LONG, LONG>> properties;

    // What the device saw.
    const DIDATAFORMAT* format = nullptr;
    std::vector<DWORD> levels;
    std::vector<FakeDIPropertyWrite> writes;
    int stateReads = 0;
    int propertyReads = 0;
    int acquires = 0;
    int polls = 0;
    bool secondAsked = false;
    ULONG refs = 1;

    void SetState(const void* bytes, size_t size)
    {
        state.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    }

    STDMETHOD(QueryInterface)(REFIID riid, void** out) override
    {
        if (IsEqualGUID(riid, IID_IDirectInputDevice2A)) {
            secondAsked = true;
            *out = static_cast<IDirectInputDevice2A*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    STDMETHOD(GetCapabilities)(LPDIDEVCAPS out) override
    {
        if (out->dwSize != sizeof *out)
            return DIERR_INVALIDPARAM;
        *out = caps;
        out->dwSize = sizeof *out;
        return DI_OK;
    }
    STDMETHOD(EnumObjects)(LPDIENUMDEVICEOBJECTSCALLBACKA, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetProperty)(REFGUID property, LPDIPROPHEADER header) override
    {
        ++propertyReads;
        auto it = properties.find({&property, header->dwObj});
        if (it == properties.end())
            return DIERR_UNSUPPORTED;
        if (&property == &DIPROP_RANGE) {
            auto* range = reinterpret_cast<DIPROPRANGE*>(header);
            range->lMin = it->second.first;
            range->lMax = it->second.second;
        } else {
            reinterpret_cast<DIPROPDWORD*>(header)->dwData = DWORD(it->second.first);
        }
        return DI_OK;
    }
    STDMETHOD(SetProperty)(REFGUID property, LPCDIPROPHEADER header) override
    {
        FakeDIPropertyWrite w = {&property, header->dwObj, header->dwHow, 0, 0};
        if (&property == &DIPROP_RANGE) {
            const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
            w.value = DWORD(range->lMin);
            w.max = range->lMax;
        } else {
            w.value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        }
        writes.push_back(w);
        return DI_OK;
    }
    STDMETHOD(Acquire)() override
    {
        ++acquires;
        return DI_OK;
    }
    STDMETHOD(Unacquire)() override { return DI_OK; }
    STDMETHOD(GetDeviceState)(DWORD size, LPVOID data) override
    {
        ++stateReads;
        if (FAILED(stateAnswer))
            return stateAnswer;
        if (size != state.size())
            return DIERR_INVALIDPARAM;
        std::memcpy(data, state.data(), size);
        return DI_OK;
    }
    STDMETHOD(GetDeviceData)(DWORD, LPDIDEVICEOBJECTDATA, LPDWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(SetDataFormat)(LPCDIDATAFORMAT f) override
    {
        format = f;
        return DI_OK;
    }
    STDMETHOD(SetEventNotification)(HANDLE) override { return E_NOTIMPL; }
    STDMETHOD(SetCooperativeLevel)(HWND, DWORD flags) override
    {
        levels.push_back(flags);
        return levelAnswer;
    }
    STDMETHOD(GetObjectInfo)(LPDIDEVICEOBJECTINSTANCEA info, DWORD object, DWORD how) override
    {
        if (info->dwSize != sizeof *info || how != DIPH_BYOFFSET)
            return DIERR_INVALIDPARAM;
        info->dwType = object == toggleOffset ? DIDFT_TGLBUTTON : DIDFT_PSHBUTTON;
        return DI_OK;
    }
    STDMETHOD(GetDeviceInfo)(LPDIDEVICEINSTANCEA) override { return E_NOTIMPL; }
    STDMETHOD(RunControlPanel)(HWND, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(Initialize)(HINSTANCE, DWORD, REFGUID) override { return E_NOTIMPL; }
    STDMETHOD(CreateEffect)(REFGUID, LPCDIEFFECT, LPDIRECTINPUTEFFECT*, LPUNKNOWN) override { return E_NOTIMPL; }
    STDMETHOD(EnumEffects)(LPDIENUMEFFECTSCALLBACKA, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetEffectInfo)(LPDIEFFECTINFOA, REFGUID) override { return E_NOTIMPL; }
    STDMETHOD(GetForceFeedbackState)(LPDWORD) override { return E_NOTIMPL; }
    STDMETHOD(SendForceFeedbackCommand)(DWORD) override { return E_NOTIMPL; }
    STDMETHOD(EnumCreatedEffectObjects)(LPDIENUMCREATEDEFFECTOBJECTSCALLBACK, LPVOID, DWORD) override
    {
        return E_NOTIMPL;
    }
    STDMETHOD(Escape)(LPDIEFFESCAPE) override { return E_NOTIMPL; }
    STDMETHOD(Poll)() override
    {
        ++polls;
        return DI_OK;
    }
    STDMETHOD(SendDeviceData)(DWORD, LPCDIDEVICEOBJECTDATA, LPDWORD, DWORD) override { return E_NOTIMPL; }
};

class FakeDirectInput final : public IDirectInputA {
public:
    std::vector<FakeDIDevice*> devices;  // the test owns them
    ULONG refs = 1;
    int controlPanels = 0;

    STDMETHOD(QueryInterface)(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    STDMETHOD(CreateDevice)(REFGUID guid, LPDIRECTINPUTDEVICEA* out, LPUNKNOWN) override
    {
        for (FakeDIDevice* d : devices) {
            if (IsEqualGUID(guid, d->guid)) {
                d->AddRef();
                *out = d;
                return DI_OK;
            }
        }
        return DIERR_DEVICENOTREG;
    }
    STDMETHOD(EnumDevices)(DWORD type, LPDIENUMDEVICESCALLBACKA callback, LPVOID context, DWORD) override
    {
        for (FakeDIDevice* d : devices) {
            if (type && GET_DIDEVICE_TYPE(d->type) != type)
                continue;
            DIDEVICEINSTANCEA instance = {};
            instance.dwSize = sizeof instance;
            instance.guidInstance = d->guid;
            instance.dwDevType = d->type;
            std::strcpy(instance.tszInstanceName, d->name);
            std::strcpy(instance.tszProductName, d->name);
            if (callback(&instance, context) == DIENUM_STOP)
                break;
        }
        return DI_OK;
    }
    STDMETHOD(GetDeviceStatus)(REFGUID) override { return DI_OK; }
    STDMETHOD(RunControlPanel)(HWND, DWORD) override
    {
        ++controlPanels;
        return DI_OK;
    }
    STDMETHOD(Initialize)(HINSTANCE, DWORD) override { return DI_OK; }
};

// The object the create function hands out while a test runs.
inline FakeDirectInput*& CurrentFakeDirectInput()
{
    static FakeDirectInput* current = nullptr;
    return current;
}

inline HRESULT WINAPI CreateFakeDirectInput(HINSTANCE, DWORD version, IDirectInputA** out, IUnknown*)
{
    FakeDirectInput* fake = CurrentFakeDirectInput();
    if (!fake || version != 0x0500)
        return DIERR_NOTINITIALIZED;
    fake->AddRef();
    *out = fake;
    return DI_OK;
}

inline HRESULT WINAPI FailDirectInput(HINSTANCE, DWORD, IDirectInputA**, IUnknown*)
{
    return DIERR_NOTINITIALIZED;
}
