/*
 * Builds the Dutch help texts from one table with a row per command. RegUsage first looks for the
 * named command and returns its synopsis, its options and the notes on keys; without a match it
 * lists the synopses of all rows under one heading. The texts are UTF-16 literals that become a
 * String only when help is asked for, and no state is kept between calls.
 */
#include "RegUsage.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// A row points to string literals and owns nothing. The options text carries its own line breaks;
// the synopsis has none, so RegUsage adds them.
struct CommandHelp {
    const char16_t* name;
    const char16_t* synopsis;
    const char16_t* options;
};

// The general help lists the rows in this order. The count in the type must match the rows: a
// higher one leaves null pointers at the end, a lower one does not compile.
const std::array<CommandHelp, 5> kCommands = {{
    {u"query", u"kolva-reg query  SLEUTEL [/v NAAM | /ve] [/s]",
     u"Toont de waarden en subsleutels van SLEUTEL.\n"
     u"  /v NAAM   alleen de waarde NAAM\n"
     u"  /ve       alleen de standaardwaarde\n"
     u"  /s        ook alle subsleutels, met hun waarden\n"},
    {u"add",
     u"kolva-reg add    SLEUTEL [/v NAAM | /ve] [/t TYPE] [/s SCHEIDING] [/d GEGEVENS] [/f]",
     u"Maakt SLEUTEL aan en schrijft, met /v of /ve, een waarde.\n"
     u"  /v NAAM       de waarde NAAM\n"
     u"  /ve           de standaardwaarde\n"
     u"  /t TYPE       REG_SZ (standaard), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD,\n"
     u"                REG_BINARY of REG_NONE\n"
     u"  /s SCHEIDING  scheiding tussen de regels van een REG_MULTI_SZ (standaard \\0)\n"
     u"  /d GEGEVENS   de gegevens: getallen decimaal of als 0x..., binair als hexadecimale tekst\n"
     u"  /f            een bestaande waarde zonder vragen overschrijven\n"},
    {u"delete", u"kolva-reg delete SLEUTEL [/v NAAM | /ve | /va] /f",
     u"Verwijdert SLEUTEL met alles eronder, of alleen waarden.\n"
     u"  /v NAAM   alleen de waarde NAAM\n"
     u"  /ve       alleen de standaardwaarde\n"
     u"  /va       alle waarden van SLEUTEL; de subsleutels blijven\n"
     u"  /f        verplicht: verwijderen zonder vragen\n"},
    {u"import", u"kolva-reg import BESTAND.reg",
     u"Voert een .reg-bestand in: \"Windows Registry Editor Version 5.00\" (UTF-16 of UTF-8)\n"
     u"of \"REGEDIT4\" (codetabel 1252). Is één regel fout, dan wordt niets ingevoerd.\n"
     u"Sleutels van een alleen-lezen weergave (ODBC-gegevensbronnen, shellmappen) worden\n"
     u"overgeslagen, met een melding.\n"},
    {u"export", u"kolva-reg export SLEUTEL BESTAND.reg [/y]",
     u"Schrijft SLEUTEL met alles eronder als .reg-bestand (UTF-16). Alleen-lezen weergaven\n"
     u"blijven buiten het bestand.\n"
     u"  /y        een bestaand bestand overschrijven\n"},
}};

const char16_t kKeyHelp[] =
    u"SLEUTEL  HKLM\\..., HKEY_LOCAL_MACHINE\\..., HKCU\\... of HKEY_CURRENT_USER\\...\n"
    u"Opties beginnen met / of - en hoofdletters maken niet uit.\n";

} // namespace

String RegUsage(const String& command) {
    // The whole name must match, in any case: "EXPORT" finds export, while "exp" or an empty
    // command falls through to the general help.
    for (const CommandHelp& help : kCommands)
        if (command.compare(String::fromUtf16(help.name), Qt::CaseInsensitive) == 0)
            return u"Gebruik: "_s + String::fromUtf16(help.synopsis) + u"\n\n"_s +
                   String::fromUtf16(help.options) + u'\n' + String::fromUtf16(kKeyHelp);
    String text = u"Gebruik:\n"_s;
    for (const CommandHelp& help : kCommands)
        text += u"  "_s + String::fromUtf16(help.synopsis) + u'\n';
    // --version has no row in the table, because main answers it before any command is run, so its
    // line is added by hand.
    return text + u"  kolva-reg --version\n\n"_s + String::fromUtf16(kKeyHelp) +
           u"Typ \"kolva-reg OPDRACHT /?\" voor de opties van een opdracht.\n"_s;
}

// The match is exact and minds case: "--HELP" is not a request for help.
bool IsHelpRequest(const String& argument) {
    return argument == u"/?" || argument == u"-?" || argument == u"--help";
}
