#pragma once
// Minimal but valid PE images for the version-resource tests, built at test time.

#include <QByteArray>
#include <QtGlobal>

namespace kolva::test {

struct PeImageOptions {
    bool pe32Plus = false; // PE32+ (x64) instead of PE32 (x86)
    // The RT_VERSION resource; empty gives an image without a resource section.
    QByteArray versionBlock;
    quint16 language = 0x0413;
    // Resources of other types around RT_VERSION (a named type, an icon, a manifest), so that a
    // reader must walk the directory rather than take its first entry.
    bool otherResources = true;
};

// An image with a .text section (one "ret") and, when asked, a .rsrc section whose file offset
// differs from its RVA. Layout details that tests poke at are in PeLayout.
QByteArray BuildPeImage(const PeImageOptions& options);

namespace PeLayout {
inline constexpr int NtHeaderOffset = 0x80;
inline constexpr int ResourceFileOffset = 0x400;
inline constexpr int ResourceRva = 0x2000;
} // namespace PeLayout

} // namespace kolva::test
