#pragma once
// The two values the loader leaves for the companion component Vantu in the current user's
// registry, key "\SOFTWARE\tamsolve\Vantu": who starts it ("State", REG_DWORD) and with which
// parameters ("Params", REG_SZ).

#include "platform/rtl/String.h"

#include <QtGlobal>
#include <memory>

class TRegistry;

// Stored as its ordinal in the low 8 bits of "State". Any other ordinal read from the
// registry is kept as it is (TVantuStartFlag(7)), so that writing it back loses nothing.
enum TVantuStartFlag : quint8 {
    stNoFlag = 0,   // no start by the loader in progress; also the answer when nothing is stored
    stLoader = 1,   // the loader is starting the component
    stDirectly = 2, // never written by the loader
};

class IVantuSettings {
public:
    virtual ~IVantuSettings() = default;

    // The low 8 bits of "State"; stNoFlag when the key or value is missing. Raises
    // ERegistryException for a value that is not REG_DWORD. Never creates the key.
    virtual TVantuStartFlag GetStartFlag() = 0;
    // The text of "Params"; empty when the key or value is missing. Raises ERegistryException
    // for a value that is not text. Never creates the key.
    virtual String GetParams() = 0;
    // Write the value, creating the key when missing. Nothing happens when the key can be
    // neither opened nor created; a write the registry refuses raises ERegistryException.
    // An empty text is written as an empty value, not deleted.
    virtual void SetStartFlag(TVantuStartFlag Value) = 0;
    virtual void SetParams(const String& Value) = 0;

    TVantuStartFlag StartFlag() { return GetStartFlag(); }
    void setStartFlag(TVantuStartFlag value) { SetStartFlag(value); }
    String Params() { return GetParams(); }
    void setParams(const String& value) { SetParams(value); }
};

// IVantuSettings over its own registry accessor (HKEY_CURRENT_USER, full access).
class TVantuPrep final : public IVantuSettings {
public:
    TVantuPrep();
    ~TVantuPrep() override;
    TVantuPrep(const TVantuPrep&) = delete;
    TVantuPrep& operator=(const TVantuPrep&) = delete;

    TVantuStartFlag GetStartFlag() override;
    String GetParams() override;
    void SetStartFlag(TVantuStartFlag Value) override;
    void SetParams(const String& Value) override;

private:
    std::unique_ptr<TRegistry> FReg;
};

// A new TVantuPrep for every call; released with its last reference.
std::shared_ptr<IVantuSettings> VantuSettings();
