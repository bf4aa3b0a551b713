#include "updater/u_VantuPrep.h"

#include "platform/registry/Registry.h"

namespace {

const QString kKey = QStringLiteral("\\SOFTWARE\\tamsolve\\Vantu");
const QString kState = QStringLiteral("State");
const QString kParams = QStringLiteral("Params");

// Closes the open key on every path, failures included.
class OpenKey {
public:
    explicit OpenKey(TRegistry& registry) : registry_(registry) {}
    ~OpenKey() { registry_.CloseKey(); }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

private:
    TRegistry& registry_;
};

} // namespace

TVantuPrep::TVantuPrep() : FReg(std::make_unique<TRegistry>(KEY_ALL_ACCESS)) {
    FReg->setRootKey(HKEY_CURRENT_USER);
}

TVantuPrep::~TVantuPrep() = default;

TVantuStartFlag TVantuPrep::GetStartFlag() {
    const TRegistry::ReadScope oneLook(*FReg);
    // Passing true lets OpenKey create a missing key, so KeyExists is asked first: a read must not
    // leave a key behind.
    if (!FReg->KeyExists(kKey) || !FReg->OpenKey(kKey, true))
        return stNoFlag;
    const OpenKey guard(*FReg);
    if (!FReg->ValueExists(kState))
        return stNoFlag;
    // Only the low byte counts: a stored 0x107 reads as 7.
    return TVantuStartFlag(FReg->ReadInteger(kState) & 0xFF);
}

String TVantuPrep::GetParams() {
    const TRegistry::ReadScope oneLook(*FReg);
    if (!FReg->KeyExists(kKey) || !FReg->OpenKey(kKey, true))
        return String();
    const OpenKey guard(*FReg);
    return FReg->ValueExists(kParams) ? FReg->ReadString(kParams) : String();
}

void TVantuPrep::SetStartFlag(TVantuStartFlag Value) {
    if (!FReg->OpenKey(kKey, true))
        return;
    const OpenKey guard(*FReg);
    FReg->WriteInteger(kState, int(Value));
}

void TVantuPrep::SetParams(const String& Value) {
    if (!FReg->OpenKey(kKey, true))
        return;
    const OpenKey guard(*FReg);
    FReg->WriteString(kParams, Value);
}

std::shared_ptr<IVantuSettings> VantuSettings() {
    return std::make_shared<TVantuPrep>();
}
