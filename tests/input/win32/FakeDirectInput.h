// A fake DirectInput 5 behind the registry's create-function seam: EnumDevices lists the devices
// a test asks for; the devices answer scripted capabilities, properties and states and record
// cooperative levels and property writes.
#pragma once

#include "input/win32/DirectInputDevices.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One SetProperty call as FakeDIDevice records it. The property is kept as the address of the GUID
// reference; the DIPROP_ constants are small integers cast to GUID references, so compare that
// address and never read through it.
struct FakeDIPropertyWrite {
    const GUID* property;
    DWORD object;
    DWORD how;
    DWORD value;  // DIPROPDWORD's value, or DIPROPRANGE's minimum
    LONG max;     // DIPROPRANGE's maximum
};

// One effect of the fake force-feedback joystick: keeps every member of what SetParameters
// sent (and the type-specific record as bytes) and answers GetParameters from it. Its calls
// go to the device's log in order: "Download 0", "Start 0 1 0", "Release 0"...
struct FakeDIEffectState {
    // The GUID the effect was created with, which GetEffectGuid hands back.
    GUID kind = {};
    DWORD kindType = 0;  // the effect type of the kind
    DIEFFECT_DX5 effect = {};
    std::vector<DWORD> axes;
    std::vector<LONG> directions;
    // Tells an effect whose last envelope pointer was null from one with a stored envelope.
    bool hasEnvelope = false;
    DIENVELOPE envelope = {};
    std::vector<uint8_t> specific;
    std::vector<LONG> samples;  // of a custom force
    // The flags of each SetParameters call, failed ones included. Creation adds nothing here,
    // because CreateEffect calls Keep directly.
    std::vector<DWORD> setFlags;
    // A failure code leaves the stored record as it was; a success code such as DI_TRUNCATED still
    // stores the parameters and is returned.
    HRESULT setAnswer = DI_OK;
    // Anything but DI_OK, even another success code, is returned before a single member is filled
    // in.
    HRESULT getAnswer = DI_OK;
};

// The COM object the client holds, a thin front over a state and a log that belong to the
// FakeDIDevice. The object deletes itself at its last Release while the state stays, so a test can
// still inspect it; the device must outlive the object.
class FakeDIEffect final : public IDirectInputEffect {
public:
    FakeDIEffect(FakeDIEffectState* state, std::vector<std::string>* log, size_t number)
        : m_state(state), m_log(log), m_number(std::to_string(number))
    {
    }
    // Merges the members named by the flags into the state and leaves the rest alone, so that a
    // partial SetParameters changes just its own part. CreateEffect passes all bits set to store a
    // complete record.
    void Keep(LPCDIEFFECT given, DWORD flags)
    {
        // DIEFFECT_DX5 is the shorter DirectX 5 layout, a prefix of the later DIEFFECT, so reading
        // through it stays inside a record of either size.
        const auto* e = reinterpret_cast<const DIEFFECT_DX5*>(given);
        FakeDIEffectState& s = *m_state;
        const DWORD general = DIEP_DURATION | DIEP_SAMPLEPERIOD | DIEP_GAIN | DIEP_TRIGGERBUTTON |
                              DIEP_TRIGGERREPEATINTERVAL;
        if (flags & general) {
            if (flags & DIEP_DURATION) s.effect.dwDuration = e->dwDuration;
            if (flags & DIEP_SAMPLEPERIOD) s.effect.dwSamplePeriod = e->dwSamplePeriod;
            if (flags & DIEP_GAIN) s.effect.dwGain = e->dwGain;
            if (flags & DIEP_TRIGGERBUTTON) s.effect.dwTriggerButton = e->dwTriggerButton;
            if (flags & DIEP_TRIGGERREPEATINTERVAL) s.effect.dwTriggerRepeatInterval = e->dwTriggerRepeatInterval;
        }
        s.effect.dwSize = e->dwSize;
        s.effect.dwFlags = e->dwFlags;
        // cAxes counts both arrays, so a call that sends just the direction must still point
        // rgdwAxes at cAxes entries.
        if (flags & (DIEP_AXES | DIEP_DIRECTION))
            s.axes.assign(e->rgdwAxes, e->rgdwAxes + e->cAxes);
        if (flags & DIEP_DIRECTION)
            s.directions.assign(e->rglDirection, e->rglDirection + e->cAxes);
        if (flags & DIEP_ENVELOPE) {
            // A null envelope sent with the flag removes the envelope: the old values stay in the
            // state but GetParameters no longer reports them.
            s.hasEnvelope = e->lpEnvelope != nullptr;
            if (s.hasEnvelope)
                s.envelope = *e->lpEnvelope;
        }
        // A null pointer keeps the earlier bytes; on a new effect it leaves the vector empty.
        if ((flags & DIEP_TYPESPECIFICPARAMS) && e->lpvTypeSpecificParams) {
            const auto* bytes = static_cast<const uint8_t*>(e->lpvTypeSpecificParams);
            s.specific.assign(bytes, bytes + e->cbTypeSpecificParams);
            // The copied DICUSTOMFORCE bytes contain the caller's sample pointer, which may dangle
            // after the call, so the samples themselves are copied too. This depends on kindType
            // being set before Keep runs.
            if (DIEFT_GETTYPE(s.kindType) == DIEFT_CUSTOMFORCE && e->cbTypeSpecificParams == sizeof(DICUSTOMFORCE)) {
                const auto* custom = static_cast<const DICUSTOMFORCE*>(e->lpvTypeSpecificParams);
                s.samples.assign(custom->rglForceData, custom->rglForceData + custom->cSamples);
            }
        }
    }

    STDMETHOD(QueryInterface)(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
    STDMETHOD_(ULONG, Release)() override
    {
        m_log->push_back("Release " + m_number);
        // The count is copied first because the member is gone once the object has deleted itself.
        ULONG left = --m_refs;
        if (!left)
            delete this;
        return left;
    }
    STDMETHOD(Initialize)(HINSTANCE, DWORD, REFGUID) override { return DI_OK; }
    STDMETHOD(GetEffectGuid)(LPGUID out) override
    {
        *out = m_state->kind;
        return DI_OK;
    }
    STDMETHOD(GetParameters)(LPDIEFFECT given, DWORD flags) override
    {
        if (m_state->getAnswer != DI_OK)
            return m_state->getAnswer;
        auto* e = reinterpret_cast<DIEFFECT_DX5*>(given);
        const FakeDIEffectState& s = *m_state;
        // The caller must announce the DirectX 5 size; any other dwSize is refused.
        if (e->dwSize != sizeof(DIEFFECT_DX5))
            return DIERR_INVALIDPARAM;
        if (flags & DIEP_DURATION) e->dwDuration = s.effect.dwDuration;
        if (flags & DIEP_SAMPLEPERIOD) e->dwSamplePeriod = s.effect.dwSamplePeriod;
        if (flags & DIEP_GAIN) e->dwGain = s.effect.dwGain;
        if (flags & DIEP_TRIGGERBUTTON) e->dwTriggerButton = s.effect.dwTriggerButton;
        if (flags & DIEP_TRIGGERREPEATINTERVAL) e->dwTriggerRepeatInterval = s.effect.dwTriggerRepeatInterval;
        if (flags & (DIEP_AXES | DIEP_DIRECTION)) {
            // When both arrays are asked for, the direction count decides the size.
            const size_t n = (flags & DIEP_DIRECTION) ? s.directions.size() : s.axes.size();
            // A caller with too little room gets the needed count back and can retry: cAxes 0 on a
            // two-axis effect returns DIERR_MOREDATA with cAxes 2. Scalar members requested in the
            // same call have already been written.
            if (e->cAxes < n) {
                e->cAxes = DWORD(n);
                return DIERR_MOREDATA;
            }
            e->cAxes = DWORD(n);
            // An update of the axes alone can leave fewer axes than directions, so the copy is
            // capped at what is stored.
            if (flags & DIEP_AXES)
                std::copy_n(s.axes.begin(), std::min(n, s.axes.size()), e->rgdwAxes);
            if (flags & DIEP_DIRECTION)
                std::copy(s.directions.begin(), s.directions.end(), e->rglDirection);
        }
        if (flags & DIEP_ENVELOPE) {
            // With a stored envelope the caller's lpEnvelope must point to room for it; without
            // one, the pointer itself is set to null as the answer.
            if (s.hasEnvelope)
                *e->lpEnvelope = s.envelope;
            else
                e->lpEnvelope = nullptr;
        }
        return DI_OK;
    }
    STDMETHOD(SetParameters)(LPCDIEFFECT given, DWORD flags) override
    {
        // Recorded before the scripted answer is looked at, so a test sees the attempt even when
        // it fails.
        m_state->setFlags.push_back(flags);
        if (FAILED(m_state->setAnswer))
            return m_state->setAnswer;
        Keep(given, flags);
        return m_state->setAnswer;
    }
    STDMETHOD(Start)(DWORD iterations, DWORD flags) override
    {
        // The cast prints an infinite count, 0xFFFFFFFF, as -1 instead of 4294967295.
        m_log->push_back("Start " + m_number + " " + std::to_string(LONG(iterations)) + " " + std::to_string(flags));
        return DI_OK;
    }
    STDMETHOD(Stop)() override { return Log("Stop"); }
    STDMETHOD(GetEffectStatus)(LPDWORD status) override
    {
        *status = 0;
        return DI_OK;
    }
    STDMETHOD(Download)() override { return Log("Download"); }
    STDMETHOD(Unload)() override { return Log("Unload"); }
    STDMETHOD(Escape)(LPDIEFFESCAPE) override { return E_NOTIMPL; }

private:
    HRESULT Log(const char* what)
    {
        m_log->push_back(std::string(what) + " " + m_number);
        return DI_OK;
    }
    FakeDIEffectState* m_state;
    std::vector<std::string>* m_log;
    // The index of the effect's state in the device's effects, as text for the log lines.
    std::string m_number;
    // The first reference belongs to whoever called CreateEffect.
    ULONG m_refs = 1;
};

// One entry of EnumEffects. The name is a borrowed pointer and must outlive the device's use of
// it.
struct FakeDIEffectKind {
    GUID guid;
    DWORD type;
    const char* name;
};

// One device; also its own second interface.
class FakeDIDevice final : public IDirectInputDevice2A {
public:
    FakeDIDevice(DWORD type, const char* name, uint8_t id) : type(type), name(name)
    {
        // The id makes the GUID unique among the devices of a test: id 7 gives Data1 0xFACE0007.
        guid.Data1 = 0xFACE0000u + id;
    }

    // What the test sets.
    DWORD type;
    const char* name;
    GUID guid = {};
    DIDEVCAPS caps = {};
    // Its size matters as well: a read of any other size is refused.
    std::vector<uint8_t> state;     // the bytes GetDeviceState answers
    HRESULT stateAnswer = DI_OK;
    HRESULT levelAnswer = DI_OK;    // SetCooperativeLevel's
    // The default is meant to match no object, so that objects answer as push buttons until a test
    // names an offset.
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
    // Only counted, since the test owns the device; a client that balances its calls brings it
    // back to 1.
    ULONG refs = 1;
    // Force feedback: the kinds EnumEffects lists, the effects made, the calls in order.
    std::vector<FakeDIEffectKind> effectKinds;
    // Held by pointer because each FakeDIEffect keeps the address of its state, which must not
    // move when the vector grows. Entries stay after their effect is released, so an index remains
    // the effect's number in the log.
    std::vector<std::unique_ptr<FakeDIEffectState>> effects;
    std::vector<std::string> effectLog;
    HRESULT createAnswer = DI_OK;

    // The force-feedback joystick: capabilities with the flag, one kind of each type whose
    // display names are unlike the type names.
    void OfferForceFeedback()
    {
        caps.dwFlags |= DIDC_FORCEFEEDBACK | DIDC_ATTACHED;
        const char* names[] = {"Push", "Slope", "Wave", "Spring", "Shape"};
        // The type codes run from DIEFT_CONSTANTFORCE (1) to DIEFT_CUSTOMFORCE (5), while indexes
        // start at 0: index 2, "Wave", has type 3 and Data1 0xEFFEC703. A second call would append
        // the five kinds again.
        for (DWORD t = 1; t <= 5; ++t) {
            GUID g = {};
            g.Data1 = 0xEFFEC700u + t;
            effectKinds.push_back({g, t, names[t - 1]});
        }
    }

    void SetState(const void* bytes, size_t size)
    {
        state.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    }

    STDMETHOD(QueryInterface)(REFIID riid, void** out) override
    {
        // Only the second interface is known; even IUnknown is refused. The answer is this same
        // object with one more reference, which the caller must release.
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
        // The copy above overwrote the size with the one in caps, which is zero unless a test
        // filled it in.
        out->dwSize = sizeof *out;
        return DI_OK;
    }
    STDMETHOD(EnumObjects)(LPDIENUMDEVICEOBJECTSCALLBACKA, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetProperty)(REFGUID property, LPDIPROPHEADER header) override
    {
        ++propertyReads;
        // The lookup compares the address of the property, not the GUID's contents, and ignores
        // dwHow. The test must therefore build its keys from the same DIPROP_ constants.
        auto it = properties.find({&property, header->dwObj});
        if (it == properties.end())
            return DIERR_UNSUPPORTED;
        if (&property == &DIPROP_RANGE) {
            auto* range = reinterpret_cast<DIPROPRANGE*>(header);
            range->lMin = it->second.first;
            range->lMax = it->second.second;
        } else {
            // Properties other than the range use just the first number of the pair.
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
        // Counted before the checks, so failed reads count too.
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
        // Keeps the caller's pointer, not a copy, so it is good only while that format exists.
        format = f;
        return DI_OK;
    }
    STDMETHOD(SetEventNotification)(HANDLE) override { return E_NOTIMPL; }
    STDMETHOD(SetCooperativeLevel)(HWND, DWORD flags) override
    {
        // The level is recorded even when the scripted answer is a failure.
        levels.push_back(flags);
        return levelAnswer;
    }
    STDMETHOD(GetObjectInfo)(LPDIDEVICEOBJECTINSTANCEA info, DWORD object, DWORD how) override
    {
        // Objects can be looked up by their offset in the data format and in no other way. Only
        // dwType is filled in.
        if (info->dwSize != sizeof *info || how != DIPH_BYOFFSET)
            return DIERR_INVALIDPARAM;
        info->dwType = object == toggleOffset ? DIDFT_TGLBUTTON : DIDFT_PSHBUTTON;
        return DI_OK;
    }
    STDMETHOD(GetDeviceInfo)(LPDIDEVICEINSTANCEA) override { return E_NOTIMPL; }
    STDMETHOD(RunControlPanel)(HWND, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(Initialize)(HINSTANCE, DWORD, REFGUID) override { return E_NOTIMPL; }
    STDMETHOD(CreateEffect)(REFGUID kind, LPCDIEFFECT given, LPDIRECTINPUTEFFECT* out, LPUNKNOWN) override
    {
        *out = nullptr;
        // A scripted failure returns before a state is added, so effects and the numbering stay
        // unchanged.
        if (FAILED(createAnswer))
            return createAnswer;
        effects.push_back(std::make_unique<FakeDIEffectState>());
        effects.back()->kind = kind;
        // Must come before Keep, which needs the type to recognise a custom force. A GUID not on
        // the list still creates an effect, with type 0.
        for (const FakeDIEffectKind& k : effectKinds) {
            if (IsEqualGUID(k.guid, kind))
                effects.back()->kindType = k.type;
        }
        auto* effect = new FakeDIEffect(effects.back().get(), &effectLog, effects.size() - 1);
        // All bits set stores every part of the record, as the new state has no earlier values to
        // fall back on.
        effect->Keep(given, 0xFFFFFFFF);
        *out = effect;
        return DI_OK;
    }
    STDMETHOD(EnumEffects)(LPDIENUMEFFECTSCALLBACKA callback, LPVOID context, DWORD type) override
    {
        for (const FakeDIEffectKind& k : effectKinds) {
            // DIEFT_GETTYPE strips flag bits from the kind, so a filter matches on the bare type
            // code.
            if (type != DIEFT_ALL && DIEFT_GETTYPE(k.type) != type)
                continue;
            DIEFFECTINFOA info = {};
            info.dwSize = sizeof info;
            info.guid = k.guid;
            info.dwEffType = k.type;
            std::strcpy(info.tszName, k.name);
            if (callback(&info, context) == DIENUM_STOP)
                break;
        }
        return DI_OK;
    }
    STDMETHOD(GetEffectInfo)(LPDIEFFECTINFOA, REFGUID) override { return E_NOTIMPL; }
    STDMETHOD(GetForceFeedbackState)(LPDWORD) override { return E_NOTIMPL; }
    STDMETHOD(SendForceFeedbackCommand)(DWORD command) override
    {
        // Logged among the effects' own calls, so that a test can check the order across both.
        effectLog.push_back("Command " + std::to_string(command));
        return DI_OK;
    }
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

// The root object: it enumerates the test's devices and hands them out by GUID, with plain
// counting and no deletion, since the test owns it as well.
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
        // The GUID is the one EnumDevices reported. The device handed out gains a reference; when
        // none matches, the output pointer is left untouched.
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
            // Type 0 lists all devices. Otherwise only the low byte is compared, so a gamepad's
            // subtype does not hide it from a search for joysticks. The attached-only flag has no
            // effect.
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
    // A static inside an inline function is one pointer for the whole program, so the test that
    // sets it and the create function share it. The reference returned lets the test assign it.
    static FakeDirectInput* current = nullptr;
    return current;
}

inline HRESULT WINAPI CreateFakeDirectInput(HINSTANCE, DWORD version, IDirectInputA** out, IUnknown*)
{
    FakeDirectInput* fake = CurrentFakeDirectInput();
    // Refuses to work until a test has set the current fake, and for a version other than
    // DirectInput 5.
    if (!fake || version != 0x0500)
        return DIERR_NOTINITIALIZED;
    fake->AddRef();
    *out = fake;
    return DI_OK;
}

// Stands in for a system where DirectInput cannot be created; the output pointer is not written.
inline HRESULT WINAPI FailDirectInput(HINSTANCE, DWORD, IDirectInputA**, IUnknown*)
{
    return DIERR_NOTINITIALIZED;
}
