// os-reg-writer KEY NAME COUNT: one of several programs writing the same hives at once.
// Round i creates HKCU\KEY\NAME, writes NAME_i to HKCU\KEY, and in one batch NAME_i to
// HKLM\KEY and HKCU\KEY\NAME. Exits 1 with the message on the first failure.

#include "platform/registry/RegistryBatch.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: os-reg-writer KEY NAME COUNT\n");
        return 2;
    }
    const String key = QString::fromLocal8Bit(argv[1]);
    const String name = QString::fromLocal8Bit(argv[2]);
    const int count = QString::fromLocal8Bit(argv[3]).toInt();
    try {
        for (int i = 0; i < count; ++i) {
            const String value = name + u'_' + QString::number(i);
            TRegistry reg;
            if (!reg.OpenKey(u'\\' + key + u'\\' + name, true) || !reg.OpenKey(u'\\' + key, false))
                throw Exception(QStringLiteral("cannot open ") + key);
            reg.WriteInteger(value, i);
            TRegistryBatch batch;
            batch.CreateKey(HKEY_LOCAL_MACHINE, key);
            batch.WriteValue(HKEY_LOCAL_MACHINE, key, value, TRegValue::FromDword(quint32(i)));
            batch.WriteValue(HKEY_CURRENT_USER, key + u'\\' + name, value,
                             TRegValue::FromDword(quint32(i)));
            batch.Apply();
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
