/*
 * Turns a command line into one signing or verifying run and its exit code. RunSignCommand answers
 * help requests first, then has Parse check the arguments against the options of the named
 * command, and passes the resulting Command to Sign or Verify. Trouble along the way is thrown as
 * Exception, which RunSignCommand catches in one place and turns into a message on `err` and code
 * 2. A signature that fails its check is not an exception: Verify reports it and returns 1.
 */
#include "ComponentSigner.h"
#include "platform/os/ErrorText.h"
#include "platform/rtl/Exception.h"
#include "platform/signing/CodeSignature.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <algorithm>

namespace {

const QString kUsage = QStringLiteral("Gebruik: ");
const QString kSignSynopsis =
    QStringLiteral("kolva-sign sign --key SLEUTEL.pem --cert CERTIFICAAT.pem [--chain KETEN.pem]..."
                   " [--timestamp URL] [--output UIT] BESTAND\n");
const QString kVerifySynopsis =
    QStringLiteral("kolva-sign verify [--anchors WORTELS.pem] [--crls MAP]"
                   " [--timestamp-anchors TSA.pem] [--publisher NAAM] BESTAND\n");
const QString kSignHelp = QStringLiteral(
    "\nOndertekent BESTAND (of schrijft het ondertekend naar UIT): een losse SHA-256-handtekening\n"
    "(PKCS#7) met het certificaat en de keten wordt achter de inhoud gezet. Een certificaat dat\n"
    "verlopen of nog niet geldig is, wordt geweigerd.\n"
    "  --key SLEUTEL.pem         privésleutel; het wachtwoord van een versleutelde sleutel\n"
    "                            komt uit KOLVA_SIGN_PASSPHRASE\n"
    "  --cert CERTIFICAAT.pem    certificaat van die sleutel\n"
    "  --chain KETEN.pem         tussencertificaten om mee te geven (mag vaker)\n"
    "  --timestamp URL           tijdstempel (RFC 3161) van de tijdstempeldienst op URL in de\n"
    "                            handtekening; zo blijft die geldig als het certificaat verloopt\n"
    "  --output UIT              het ondertekende bestand hierheen in plaats van over BESTAND\n");
const QString kVerifyHelp = QStringLiteral(
    "\nControleert de handtekening van BESTAND zoals de loader dat doet.\n"
    "  --anchors WORTELS.pem     vertrouwde certificaten (standaard de instelling\n"
    "                            ComponentTrustAnchors)\n"
    "  --crls MAP                map met intrekkingslijsten (standaard de instelling\n"
    "                            ComponentCrlFolder)\n"
    "  --timestamp-anchors TSA.pem\n"
    "                            vertrouwde certificaten van tijdstempeldiensten\n"
    "                            (standaard de instelling ComponentTimestampAnchors)\n"
    "  --publisher NAAM          verwachte ondertekenaar (standaard de instelling\n"
    "                            ComponentPublisher)\n"
    "Afsluitcode: 0 geldig, 1 ongeldig, 2 een andere fout.\n");

// Matches the whole argument, case included. RunSignCommand looks for these before it parses, so
// Parse never has to treat them as options.
bool IsHelpRequest(const QString& arg) {
    return arg == QStringLiteral("--help") || arg == QStringLiteral("-h") ||
           arg == QStringLiteral("/?");
}

// The usage of `command` (sign, verify), or of both.
QString Usage(const QString& command) {
    if (command == QStringLiteral("sign"))
        return kUsage + kSignSynopsis + kSignHelp;
    if (command == QStringLiteral("verify"))
        return kUsage + kVerifySynopsis + kVerifyHelp;
    // The synopses one below the other, under the first one's "Gebruik: ".
    const QString indent(kUsage.size(), u' ');
    // "Gebruik: " is nine characters, so the later synopses start nine spaces in and line up under
    // the first. An empty or unknown command name ends up here too.
    return kUsage + kSignSynopsis + indent + kVerifySynopsis + indent +
           QStringLiteral("kolva-sign --version\n") +
           QStringLiteral("Typ \"kolva-sign OPDRACHT --help\" voor de opties van een opdracht.\n");
}

// The result of Parse: `name` is a known command, `file` is not empty, and `options` holds just
// the options that were given, each with its values in the order of the command line.
struct Command {
    QString name;
    QString file;
    QHash<QString, QStringList> options;
    // Gives an empty string both for an option that is absent and for one given with an empty
    // value; where that difference matters, callers ask options.contains() first.
    QString one(const QString& option) const { return options.value(option).value(0); }
};

// Checks the form of the command line only: which options are required is left to Sign, and no
// file is opened here.
Command Parse(const QStringList& args) {
    // The options each command accepts. Every one of them takes a value, which the loop below
    // relies on; an option without a value would need its own branch there.
    static const QHash<QString, QStringList> allowed{
        {QStringLiteral("sign"),
         {QStringLiteral("--key"), QStringLiteral("--cert"), QStringLiteral("--chain"),
          QStringLiteral("--timestamp"), QStringLiteral("--output")}},
        {QStringLiteral("verify"),
         {QStringLiteral("--anchors"), QStringLiteral("--crls"),
          QStringLiteral("--timestamp-anchors"), QStringLiteral("--publisher")}},
    };
    Command command;
    command.name = args.value(0);
    if (!allowed.contains(command.name))
        throw Exception(QStringLiteral("onbekende opdracht \"%1\"").arg(command.name));
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A lone "-" is too short to be an option and counts as a file name. A file whose name
        // starts with a dash has to be given with a path, such as ./-x.
        if (arg.startsWith(u'-') && arg.size() > 1) {
            if (!allowed[command.name].contains(arg))
                throw Exception(QStringLiteral("onbekende optie %1").arg(arg));
            if (i + 1 >= args.size())
                throw Exception(QStringLiteral("%1 zonder waarde").arg(arg));
            // Takes the next argument whatever it looks like and steps past it: "--output --key"
            // stores "--key" as the output name. Repeats are collected here and judged after the
            // loop.
            command.options[arg].append(args[++i]);
        } else if (command.file.isEmpty()) {
            command.file = arg;
        } else {
            throw Exception(QStringLiteral("meer dan één bestand opgegeven"));
        }
    }
    if (command.file.isEmpty())
        throw Exception(QStringLiteral("geen bestand opgegeven"));
    // Only --chain may be repeated: "--chain a.pem --chain b.pem" gives a list of two, while a
    // second --key is refused rather than silently winning or losing from the first.
    for (auto it = command.options.cbegin(); it != command.options.cend(); ++it)
        if (it.key() != QStringLiteral("--chain") && it.value().size() > 1)
            throw Exception(QStringLiteral("%1 meer dan eens opgegeven").arg(it.key()));
    return command;
}

QByteArray ReadAll(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("kan %1 niet lezen: %2").arg(fileName, os::FileErrorText(file)));
    return file.readAll();
}

// Does all checking and signing in memory before the target is opened, so a refused certificate or
// a failed signature leaves the existing file as it was.
int Sign(const Command& command, QTextStream& out) {
    SignInput input;
    input.keyFile = command.one(QStringLiteral("--key"));
    input.certFile = command.one(QStringLiteral("--cert"));
    input.chainFiles = command.options.value(QStringLiteral("--chain"));
    input.timestampUrl = command.one(QStringLiteral("--timestamp"));
    if (input.keyFile.isEmpty() || input.certFile.isEmpty())
        throw Exception(QStringLiteral("--key en --cert zijn verplicht"));
    // Comes before the content is read and signed, so that no time-stamp is requested for a
    // signature that would be refused anyway.
    RefuseOutOfDateCertificate(input.certFile);
    const QByteArray signedFile = SignComponent(ReadAll(command.file), input);
    // Tests for presence, not for an empty value: an --output with an empty value does not fall
    // back to overwriting the input file.
    const QString target = command.options.contains(QStringLiteral("--output"))
                               ? command.one(QStringLiteral("--output"))
                               : command.file;
    // Written under a temporary name and renamed, so a broken run never leaves half a file.
    QSaveFile save(target);
    // The order matters: the permissions of the input file go onto the temporary file before
    // commit() renames it, so the target appears with them at once. If a step fails, commit() is
    // not reached or does not succeed, and QSaveFile drops the temporary file.
    if (!save.open(QIODevice::WriteOnly) || save.write(signedFile) != signedFile.size() ||
        !save.setPermissions(QFile::permissions(command.file)) || !save.commit())
        throw Exception(
            QStringLiteral("kan %1 niet schrijven: %2").arg(target, os::FileErrorText(save)));
    out << (input.timestampUrl.isEmpty() ? "Ondertekend: " : "Ondertekend met tijdstempel: ")
        << target << "\n";
    return 0;
}

int Verify(const Command& command, QTextStream& out, QTextStream& err) {
    // Starts from the configured settings and replaces only what the command line names. Because
    // presence decides, an option with an empty value overrides its setting with an empty string.
    os::SignaturePolicy policy = os::ComponentSignaturePolicy();
    if (command.options.contains(QStringLiteral("--anchors")))
        policy.trustAnchorsFile = command.one(QStringLiteral("--anchors"));
    if (command.options.contains(QStringLiteral("--crls")))
        policy.crlFolder = command.one(QStringLiteral("--crls"));
    if (command.options.contains(QStringLiteral("--timestamp-anchors")))
        policy.timestampAnchorsFile = command.one(QStringLiteral("--timestamp-anchors"));
    if (command.options.contains(QStringLiteral("--publisher")))
        policy.publisher = command.one(QStringLiteral("--publisher"));
    const os::SignatureCheck check = os::VerifyCodeSignature(command.file, policy);
    // The lines about the time-stamp follow the verdict to the same stream, so the output for an
    // invalid file stays together on `err`.
    QTextStream& report = check.valid() ? out : err;
    if (check.valid())
        out << "Geldige handtekening van \"" << check.signer << "\": " << command.file << "\n";
    else
        err << "ONGELDIG: " << command.file << ": " << check.reason << "\n";
    // A usable time-stamp is shown with its time; otherwise the reason it was ignored is shown, if
    // there is one. With neither, nothing is printed. None of this changes the exit code, which
    // follows valid() alone.
    if (check.timestamp.isValid())
        report << "Tijdstempel: "
               << check.timestamp.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss 'UTC'"))
               << " (de keten is op dat tijdstip gecontroleerd)\n";
    else if (!check.timestampReason.isEmpty())
        report << "Tijdstempel genegeerd: " << check.timestampReason << "\n";
    return check.valid() ? 0 : 1;
}

} // namespace

int RunSignCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    // Help wins wherever it stands, even as the value of an option or beside faulty arguments. A
    // match means the list is not empty, so args[0] is there to read.
    if (std::any_of(args.begin(), args.end(), IsHelpRequest)) {
        // "sign --help" gives the help of sign; "--help sign" gives the general usage, since only
        // the first argument is taken as a command name.
        out << Usage(IsHelpRequest(args[0]) ? QString() : args[0]);
        return 0;
    }
    try {
        const Command command = Parse(args);
        return command.name == QStringLiteral("sign") ? Sign(command, out)
                                                      : Verify(command, out, err);
    } catch (const Exception& e) {
        err << "FOUT: " << e.Message() << "\n";
        // Read from the arguments again, since `command` is out of scope here and does not exist
        // when Parse threw. value(0) gives an empty string for an empty list, which leads to the
        // full usage.
        const QString name = args.value(0);
        err << (name == QStringLiteral("sign") || name == QStringLiteral("verify")
                    ? QStringLiteral("Typ \"kolva-sign %1 --help\" voor hulp.\n").arg(name)
                    : Usage(QString()));
        return 2;
    }
}
