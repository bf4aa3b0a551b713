#include "platform/os/ErrorText.h"

#include <QFileDevice>
#include <QHash>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <utility>

namespace os {
namespace {

struct ErrnoCause {
    int error;
    const char* english; // the C library's text in an English locale, which Qt also uses
    const char16_t* dutch;
};

// The causes a file operation or a connection meets in practice; the rest reads as
// "systeemfout <number> (...)".
constexpr ErrnoCause kCauses[] = {
    {ENOENT, "No such file or directory", u"het bestand of de map bestaat niet"},
    {EACCES, "Permission denied", u"geen toegang"},
    {EPERM, "Operation not permitted", u"niet toegestaan"},
    {EEXIST, "File exists", u"het bestand bestaat al"},
    {EISDIR, "Is a directory", u"het is een map"},
    {ENOTDIR, "Not a directory", u"een deel van het pad is geen map"},
    {ENOSPC, "No space left on device", u"de schijf is vol"},
    {EDQUOT, "Disk quota exceeded", u"het schijfquotum is op"},
    {EROFS, "Read-only file system", u"het bestandssysteem is alleen-lezen"},
    {EMFILE, "Too many open files", u"te veel open bestanden"},
    {ENFILE, "Too many open files in system", u"te veel open bestanden in het systeem"},
    {EIO, "Input/output error", u"lees- of schrijffout van het apparaat"},
    {ELOOP, "Too many levels of symbolic links",
     u"een symbolische koppeling die niet gevolgd wordt"},
    {ENAMETOOLONG, "File name too long", u"de naam is te lang"},
    {ETXTBSY, "Text file busy", u"het programma is in gebruik"},
    {EBUSY, "Device or resource busy", u"het bestand is in gebruik"},
    {EXDEV, "Invalid cross-device link", u"het doel ligt op een ander bestandssysteem"},
    {EFBIG, "File too large", u"het bestand is te groot"},
    {ENOMEM, "Cannot allocate memory", u"onvoldoende geheugen"},
    {ENXIO, "No such device or address", u"niemand leest aan de andere kant"},
    {EAGAIN, "Resource temporarily unavailable", u"tijdelijk niet beschikbaar"},
    {EINVAL, "Invalid argument", u"ongeldige waarde"},
    {ESTALE, "Stale file handle", u"het bestand op de netwerkschijf is niet meer geldig"},
    {ECONNREFUSED, "Connection refused", u"verbinding geweigerd"},
    {ENETUNREACH, "Network is unreachable", u"netwerk of server onbereikbaar"},
    {EHOSTUNREACH, "No route to host", u"netwerk of server onbereikbaar"},
    {ECONNRESET, "Connection reset by peer", u"verbinding verbroken door de andere kant"},
    {ECONNABORTED, "Software caused connection abort", u"verbinding afgebroken"},
    {ETIMEDOUT, "Connection timed out", u"de verbinding kreeg geen antwoord"},
    {EPIPE, "Broken pipe", u"de andere kant heeft de verbinding gesloten"},
    {ENETDOWN, "Network is down", u"het netwerk is uitgeschakeld"},
};

// Texts Qt words itself for its file operations, whole or before ": <cause>".
constexpr std::pair<const char*, const char16_t*> kQtTexts[] = {
    {"Destination file exists", u"het doelbestand bestaat al"},
    {"Destination file is the same file.", u"het doel is het bestand zelf"},
    {"Unknown error", u"onbekende fout"},
    {"No file engine available or engine does not support UnMapExtension",
     u"het bestand kan niet in het geheugen worden gelegd"},
};

// Texts of Qt's that name a file: the pattern, then the Dutch with the file for %1.
constexpr std::pair<const char16_t*, const char16_t*> kQtTextsNamingAFile[] = {
    {u"^Cannot open (.+) for input$", u"%1 kan niet worden geopend om te lezen"},
    {u"^Cannot create (.+) for output$", u"%1 kan niet worden gemaakt"},
};

String Dutch(const char16_t* text) {
    return String::fromUtf16(text);
}

// Every text a cause may reach us in, to its Dutch: the English texts above, and the C
// library's texts in the locale the program runs in.
const QHash<String, String>& CauseTable() {
    static const QHash<String, String> table = [] {
        QHash<String, String> causes;
        for (const ErrnoCause& cause : kCauses) {
            causes.insert(String::fromLatin1(cause.english), Dutch(cause.dutch));
            causes.insert(String::fromLocal8Bit(std::strerror(cause.error)), Dutch(cause.dutch));
        }
        for (const auto& [english, dutch] : kQtTexts)
            causes.insert(String::fromLatin1(english), Dutch(dutch));
        return causes;
    }();
    return table;
}

String FailureKind(QFileDevice::FileError error) {
    switch (error) {
    case QFileDevice::ReadError:
        return QStringLiteral("lezen mislukt");
    case QFileDevice::WriteError:
        return QStringLiteral("schrijven mislukt");
    case QFileDevice::OpenError:
        return QStringLiteral("openen mislukt");
    case QFileDevice::ResourceError:
        return QStringLiteral("onvoldoende middelen");
    case QFileDevice::AbortError:
        return QStringLiteral("afgebroken");
    case QFileDevice::TimeOutError:
        return QStringLiteral("de tijd is verstreken");
    case QFileDevice::RemoveError:
        return QStringLiteral("verwijderen mislukt");
    case QFileDevice::RenameError:
        return QStringLiteral("hernoemen mislukt");
    case QFileDevice::PositionError:
        return QStringLiteral("positioneren mislukt");
    case QFileDevice::ResizeError:
        return QStringLiteral("grootte wijzigen mislukt");
    case QFileDevice::PermissionsError:
        return QStringLiteral("rechten wijzigen mislukt");
    case QFileDevice::CopyError:
        return QStringLiteral("kopiëren mislukt");
    case QFileDevice::FatalError:
    case QFileDevice::UnspecifiedError:
    case QFileDevice::NoError:
        break;
    }
    return QStringLiteral("bestandsfout");
}

} // namespace

String ErrnoText(int error) {
    for (const ErrnoCause& cause : kCauses)
        if (cause.error == error)
            return Dutch(cause.dutch);
    return QStringLiteral("systeemfout %1 (%2)")
        .arg(error)
        .arg(String::fromLocal8Bit(std::strerror(error)));
}

String FileErrorText(const QFileDevice& file) {
    if (file.error() == QFileDevice::NoError)
        return String();
    const String text = file.errorString();
    const QHash<String, String>& causes = CauseTable();
    if (const auto whole = causes.constFind(text); whole != causes.cend())
        return *whole;
    // Qt puts the system's cause last: "Cannot open for output: Permission denied".
    const qsizetype colon = text.lastIndexOf(QStringLiteral(": "));
    if (colon >= 0)
        if (const auto cause = causes.constFind(text.mid(colon + 2)); cause != causes.cend())
            return FailureKind(file.error()) + QStringLiteral(": ") + *cause;
    for (const auto& [pattern, dutch] : kQtTextsNamingAFile) {
        const QRegularExpressionMatch match =
            QRegularExpression(String::fromUtf16(pattern)).match(text);
        if (match.hasMatch())
            return Dutch(dutch).arg(match.captured(1));
    }
    return FailureKind(file.error()) + QStringLiteral(" (") + text + QStringLiteral(")");
}

} // namespace os
