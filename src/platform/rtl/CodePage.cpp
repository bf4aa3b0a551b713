#include "platform/rtl/CodePage.h"

#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>
#include <locale.h>

namespace rtl {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; its five unassigned bytes map through
// to the same code points, as Windows converts them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isAscii(const String& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// glibc takes its look-alikes from the locale's character tables, and the POSIX locale has
// next to none; C.UTF-8 carries the full set (a Ł becomes L). Switched for this thread only.
class LocaleScope {
public:
    LocaleScope() {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        previous_ = utf8 ? uselocale(utf8) : locale_t(nullptr);
    }
    ~LocaleScope() {
        if (previous_)
            uselocale(previous_);
    }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    locale_t previous_;
};

// One iconv descriptor per thread and direction, opened on first use: opening is costly and a
// descriptor keeps shift state, so threads must not share one.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != iconv_t(-1))
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in`; an input sequence that cannot be converted becomes `replacement` and the
    // conversion goes on after it, `skip` bytes further.
    QByteArray convert(const QByteArray& in, const QByteArray& replacement, size_t skip) {
        QByteArray out;
        if (cd_ == iconv_t(-1) || in.isEmpty())
            return out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        const LocaleScope locale;
        char* src = const_cast<char*>(in.constData());
        size_t srcLeft = size_t(in.size());
        char buffer[1024];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            const size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, qsizetype(dst - buffer));
            if (rc == size_t(-1) && errno != E2BIG) {
                out.append(replacement);
                const size_t step = std::min(srcLeft, skip == 0 ? utf8Length(*src) : skip);
                src += step;
                srcLeft -= step;
            }
        }
        return out;
    }

private:
    static size_t utf8Length(char lead) {
        const auto b = static_cast<unsigned char>(lead);
        return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    }
    iconv_t cd_;
};

} // namespace

QByteArray ToCodePage(const String& text, CodePage page) {
    if (isAscii(text))
        return text.toLatin1();
    thread_local Converter ansi("CP1252//TRANSLIT", "UTF-8");
    thread_local Converter oem("CP850//TRANSLIT", "UTF-8");
    Converter& converter = page == CodePage::Ansi ? ansi : oem;
    return converter.convert(text.toUtf8(), QByteArrayLiteral("?"), 0);
}

String FromCodePage(const QByteArray& bytes, CodePage page) {
    if (page == CodePage::Oem) {
        thread_local Converter oem("UTF-8", "CP850");
        return String::fromUtf8(oem.convert(bytes, QByteArrayLiteral("?"), 1));
    }
    String text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes)
        *out++ = AnsiChar(static_cast<unsigned char>(b));
    return text;
}

QChar AnsiChar(unsigned char byte) {
    return QChar(byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : char16_t(byte));
}

int AnsiByte(QChar c) {
    const char16_t code = c.unicode();
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return code;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == code)
            return 0x80 + i;
    return -1;
}

String DecodeText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return String::fromUtf8(bytes.mid(3));
    const auto utf16 = [&](bool littleEndian) {
        String text(bytes.size() / 2 - 1, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto lo = static_cast<unsigned char>(bytes[2 + 2 * i + (littleEndian ? 0 : 1)]);
            const auto hi = static_cast<unsigned char>(bytes[2 + 2 * i + (littleEndian ? 1 : 0)]);
            text[i] = QChar(char16_t(hi << 8 | lo));
        }
        return text;
    };
    if (bytes.startsWith("\xFF\xFE"))
        return utf16(true);
    if (bytes.startsWith("\xFE\xFF"))
        return utf16(false);
    // Text saved on Linux is UTF-8 without a mark; 1252 text with accents is almost never valid
    // UTF-8, so the bytes tell the two apart.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const String text = utf8.decode(bytes);
    return utf8.hasError() ? FromAnsi(bytes) : text;
}

} // namespace rtl
