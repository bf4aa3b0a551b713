/*
 * Reads settings from one machine-wide key, opening it afresh on each call and turning an
 * unreadable hive into a default or a message. Counts are parsed from the text reader's answer.
 */
#include "platform/registry/Settings.h"

#include "platform/registry/Registry.h"

namespace {

const String kSettingsKey = QStringLiteral("\\SOFTWARE\\tamsolve\\kolva\\");

} // namespace

String ReadKolvaSetting(const String& name, const String& shippedDefault) {
    try {
        TRegistry reg(KEY_READ);
        reg.setRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKeyReadOnly(kSettingsKey))
            return shippedDefault;
        const TRegDataType type = reg.GetDataType(name);
        if (type != rdString && type != rdExpandString)
            return shippedDefault;
        return reg.ReadString(name);
    } catch (const ERegistryUnreadable&) {
        return shippedDefault;
    }
}

String MachineSettingsUnreadable() {
    try {
        TRegistry reg(KEY_READ);
        reg.setRootKey(HKEY_LOCAL_MACHINE);
        // Only the attempt to read matters; an absent key is no error.
        reg.KeyExists(kSettingsKey);
    } catch (const ERegistryUnreadable& e) {
        return e.Message();
    }
    return String();
}

qint64 ReadKolvaCount(const String& name, qint64 shippedDefault) {
    bool ok = false;
    const qint64 count =
        ReadKolvaSetting(name, QString::number(shippedDefault)).trimmed().toLongLong(&ok);
    // "250" gives 250; "0", "-5", "12x" or a number beyond 64 bits gives the default.
    return ok && count > 0 ? count : shippedDefault;
}
