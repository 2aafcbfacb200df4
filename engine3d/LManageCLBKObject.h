// The link from an engine object to the script object that mirrors it: the script object is
// told when the engine object goes away, so that it drops its link.
#pragma once

class LCLBKObject {
public:
    virtual void OnEngineDelete() = 0;

protected:
    ~LCLBKObject() = default;
};

class LManageCLBKObject {
public:
    explicit LManageCLBKObject(LCLBKObject* cb) : callback(cb) {}
    virtual ~LManageCLBKObject()
    {
        if (callback)
            callback->OnEngineDelete();
    }
    LManageCLBKObject(const LManageCLBKObject&) = delete;
    LManageCLBKObject& operator=(const LManageCLBKObject&) = delete;

    LCLBKObject* callback;  // not owned
};
