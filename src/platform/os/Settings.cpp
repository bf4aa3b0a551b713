#include "platform/os/Settings.h"

#include "platform/os/Registry.h"

String ReadKolvaSetting(const String& name, const String& shippedDefault) {
    TRegistry reg(KEY_READ);
    reg.setRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(QStringLiteral("\\SOFTWARE\\tamsolve\\kolva\\")))
        return shippedDefault;
    const TRegDataType type = reg.GetDataType(name);
    if (type != rdString && type != rdExpandString)
        return shippedDefault;
    return reg.ReadString(name);
}

qint64 ReadKolvaCount(const String& name, qint64 shippedDefault) {
    bool ok = false;
    // The default travels as text, so an absent setting parses back to it. "0", "-5" and "12x"
    // also give the default.
    const qint64 count =
        ReadKolvaSetting(name, QString::number(shippedDefault)).trimmed().toLongLong(&ok);
    return ok && count > 0 ? count : shippedDefault;
}
