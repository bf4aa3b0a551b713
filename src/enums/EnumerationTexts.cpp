/*
 * Holds the Dutch display texts and the numbers they stand for, one constant table per
 * enumeration, in the row form that enumerationText and enumerationValue search. The row order is
 * separate from the values: several tables list a higher value before a lower one, so a row's
 * position must not be used as its value. Texts are matched exactly, so changing a space, capital
 * or accent breaks the look-up of text written earlier. Each table states its row count: a row too
 * many does not compile, while a count set too high adds blank rows with value 0.
 */
#include "enums/EnumerationTexts.h"

// There is no space after the comma in these texts, and a look-up must leave it out too.
constexpr std::array<EnumerationTableItemT, 3> ResidenceUseTexts{{
    {u"Hoofdverblijf", 0},
    {u"2e woning,eigen gebruik", 1},
    {u"2e woning,verhuurd", 2},
}};

// The value is a code, not the percentage: "20" gives 1 and "24" gives 2.
constexpr std::array<EnumerationTableItemT, 3> RatePercentageTexts{{
    {u"0", 0},
    {u"20", 1},
    {u"24", 2},
}};

constexpr std::array<EnumerationTableItemT, 2> GenderTexts{{
    {u"Man", 0},
    {u"Vrouw", 1},
}};

constexpr std::array<EnumerationTableItemT, 3> PensionSchemeTexts{{
    {u"Salaris/diensttijd", 0},
    {u"Beschikbare premie", 1},
    {u"Vast pensioen", 2},
}};

constexpr std::array<EnumerationTableItemT, 3> PensionKindTexts{{
    {u"Ouderdomspensioen", 0},
    {u"Pre-pensioen", 1},
    {u"Overbruggingspensioen", 2},
}};

constexpr std::array<EnumerationTableItemT, 5> LoanPurposeTexts{{
    {u"Eigen huis", 0},
    {u"Verhuurd vastgoed", 1},
    {u"Beleggen", 2},
    {u"Consumptief", 3},
    {u"Uitgebreid aftrekbaar", 4},
}};

constexpr std::array<EnumerationTableItemT, 3> AccrualProductTexts{{
    {u"Levensverzekering", 0},
    {u"Spaarrekening", 1},
    {u"Beleggingsrekening", 2},
}};

// The first two rows are swapped against their values: "Lijfrente" comes first but is 1,
// "Kapitaalverzekering" is 0.
constexpr std::array<EnumerationTableItemT, 4> InsuranceKindTexts{{
    {u"Lijfrente", 1},
    {u"Kapitaalverzekering", 0},
    {u"Risicoverzekering", 2},
    {u"Arbeidsongeschiktheidsverzekering", 3},
}};

// "Geen" is 4 here, whereas in RiskCoverCourseTexts and DeathBenefitTexts it is 0; zero does not
// mean "none" in this table.
constexpr std::array<EnumerationTableItemT, 5> AccrualDestinationTexts{{
    {u"Hypotheek", 0},
    {u"Lening", 1},
    {u"Bedrijfssparen", 2},
    {u"Prepensioen", 3},
    {u"Geen", 4},
}};

// "Cliënt" has its diaeresis but "Client en Partner apart" does not. The look-up respects the
// difference, so plain "Client" finds no row.
constexpr std::array<EnumerationTableItemT, 5> PersonConcernedTexts{{
    {u"Cliënt", 0},
    {u"Partner", 1},
    {u"Beiden", 2},
    {u"Niemand", 3},
    {u"Client en Partner apart", 4},
}};

// "Eenmalig" is 1 here and 0 in PremiumFrequencyTexts, so the two tables cannot stand in for each
// other.
constexpr std::array<EnumerationTableItemT, 2> PaymentKindTexts{{
    {u"Periodiek", 0},
    {u"Eenmalig", 1},
}};

// The space is part of the text: "Box 3" matches here, while SavingsGoalTexts writes "Box3".
constexpr std::array<EnumerationTableItemT, 4> TaxTreatmentTexts{{
    {u"Box 1", 0},
    {u"0 %", 1},
    {u"45 %", 2},
    {u"Box 3", 3},
}};

// "4 Weeks" (2) stands before "Maand" (1), so the rows run from the shorter period to the longer
// while the values do not.
constexpr std::array<EnumerationTableItemT, 7> PremiumFrequencyTexts{{
    {u"Eenmalig", 0},
    {u"4 Weeks", 2},
    {u"Maand", 1},
    {u"Kwartaal", 3},
    {u"Halfjaar", 4},
    {u"Jaar", 5},
    {u"Premievrij", 6},
}};

// The five periods have the same values as in PremiumFrequencyTexts, but this table starts at 1.
// The values 0 and 6, a single payment and premium-free there, have no row here and give an empty
// result.
constexpr std::array<EnumerationTableItemT, 5> PaymentFrequencyTexts{{
    {u"Maand", 1},
    {u"4 Weeks", 2},
    {u"Kwartaal", 3},
    {u"Halfjaar", 4},
    {u"Jaar", 5},
}};

// The row with value 1 comes first; taking the row index as the value would turn payment
// afterwards into payment in advance.
constexpr std::array<EnumerationTableItemT, 2> PaymentTimingTexts{{
    {u"Maand achteraf", 1},
    {u"Maand vooraf", 0},
}};

// "Krediethypotheek" (5) is placed ahead of "Spaarhypotheek" (3) and "Levenhypotheek" (4). In the
// other rows position and value agree, which makes it easy to miss that these three differ.
constexpr std::array<EnumerationTableItemT, 12> MortgageFormTexts{{
    {u"Aflossingsvrije hypotheek", 0},
    {u"Annuiteitenhypotheek", 1},
    {u"Lineaire hypotheek", 2},
    {u"Krediethypotheek", 5},
    {u"Spaarhypotheek", 3},
    {u"Levenhypotheek", 4},
    {u"Effectenhypotheek", 6},
    {u"Hybridehypotheek", 7},
    {u"Unit Linked hypotheek", 8},
    {u"Bankspaarhypotheek", 9},
    {u"BEW hypotheek", 10},
    {u"Ongedefinieerd", 11},
}};

constexpr std::array<EnumerationTableItemT, 3> CreditFormTexts{{
    {u"Doorlopend Krediet", 0},
    {u"Persoonlijke lening", 1},
    {u"Spaarkrediet", 2},
}};

constexpr std::array<EnumerationTableItemT, 7> MaritalStatusTexts{{
    {u"Gehuwd (gemeenschap van goederen)", 0},
    {u"Gehuwd met huwelijkse voorwaarden", 1},
    {u"Alleenstaand", 2},
    {u"Samenwonend met samenlevingscontract", 3},
    {u"Samenwonend zonder samenlevingscontract", 4},
    {u"Partnerregistratie in gemeenschap van goederen", 5},
    {u"Partnerregistratie onder registratievoorwaarden", 6},
}};

constexpr std::array<EnumerationTableItemT, 2> MarriageSettlementTexts{{
    {u"Gem. van goederen", 0},
    {u"Koude uitsluiting", 1},
}};

// Shares many texts with DeathBenefitTexts under other numbers: "Lineair dalend" is 3 here and 7
// there, "Erfrente" 7 here and 5 there. Only "Geen" has the same value in both, so a number must
// be looked up in its own table.
constexpr std::array<EnumerationTableItemT, 11> RiskCoverCourseTexts{{
    {u"Geen", 0},
    {u"Gelijkblijvend", 1},
    {u"Gelijkblijvend op einddatum", 2},
    {u"Lineair dalend", 3},
    {u"Lineair dalend tot nul", 4},
    {u"Annuitair dalend", 5},
    {u"Annuitair dalend tot nul", 6},
    {u"Erfrente", 7},
    {u"Premierestitutie", 8},
    {u"% kapitaal bij leven", 9},
    {u"% waarde verzekering", 10},
}};

constexpr std::array<EnumerationTableItemT, 11> DeathBenefitTexts{{
    {u"Geen", 0},
    {u"Vast direct", 1},
    {u"Vast op einddatum", 2},
    {u"Premierestitutie", 3},
    {u"% kapitaal bij leven", 4},
    {u"Erfrente", 5},
    {u"% waarde verzekering", 6},
    {u"Lineair dalend", 7},
    {u"Lineair dalend tot nul", 8},
    {u"Annuitair dalend", 9},
    {u"Annuitair dalend tot nul", 10},
}};

constexpr std::array<EnumerationTableItemT, 2> TaxRegimeTexts{{
    {u"Oud", 0},
    {u"Nieuw", 1},
}};

constexpr std::array<EnumerationTableItemT, 2> CurrencyTexts{{
    {u"Gulden", 0},
    {u"Euro", 1},
}};

constexpr std::array<EnumerationTableItemT, 8> FinancialItemKindTexts{{
    {u"Inkomen", 0},
    {u"Uitgave", 1},
    {u"Bijtelling", 2},
    {u"Aftrekpost", 3},
    {u"Bezitting", 4},
    {u"Schuld", 5},
    {u"Schenking", 6},
    {u"Uitkering", 7},
}};

constexpr std::array<EnumerationTableItemT, 2> PensionSalaryBasisTexts{{
    {u"Middelloon", 0},
    {u"Eindloon", 1},
}};

// The values run from the highest level down, so a larger number means a lower level of education.
constexpr std::array<EnumerationTableItemT, 3> EducationLevelTexts{{
    {u"WO", 0},
    {u"HBO", 1},
    {u"MBO", 2},
}};

// "Opname" is listed first with 1 and "Storting" second with 0.
constexpr std::array<EnumerationTableItemT, 2> TransactionKindTexts{{
    {u"Opname", 1},
    {u"Storting", 0},
}};

constexpr std::array<EnumerationTableItemT, 2> BusinessFormTexts{{
    {u"BV", 0},
    {u"Onderneming", 1},
}};

constexpr std::array<EnumerationTableItemT, 8> InvestmentCategoryTexts{{
    {u"Aandelen", 0},
    {u"Obligaties", 1},
    {u"Groenfonds", 2},
    {u"TAR-fonds", 3},
    {u"Onroerend goed", 4},
    {u"Liquiditeiten", 5},
    {u"Maatschappelijk", 6},
    {u"Durfkapitaal", 7},
}};

// "Maatschappelijk belegd" has value 1 but stands in the fourth row, which moves the values 2 and
// 3 up one place.
constexpr std::array<EnumerationTableItemT, 7> SavingsGoalTexts{{
    {u"Studie kind", 0},
    {u"Box1 (Eigen woning)", 2},
    {u"Oudedagsvoorziening", 3},
    {u"Maatschappelijk belegd", 1},
    {u"Bedrijfssparen", 4},
    {u"Box3", 5},
    {u"Durfkapitaal", 6},
}};

constexpr std::array<EnumerationTableItemT, 2> BusinessSuccessionTexts{{
    {u"Doorschuiven", 0},
    {u"Verkopen", 1},
}};

// Value 0 has a row of its own, so an unknown kind gives the text "(Onbekend)", parentheses
// included, and not an empty result.
constexpr std::array<EnumerationTableItemT, 18> PropertyKindTexts{{
    {u"(Onbekend)", 0},
    {u"Eengezinswoning", 1},
    {u"Eengezinswoning met garage", 2},
    {u"Flat/Appartement", 3},
    {u"Flat/Appartement met garage", 4},
    {u"Winkel-woonhuis", 5},
    {u"Woonhuis met bedrijfsruimte", 6},
    {u"Winkel", 7},
    {u"Bedrijfspand", 8},
    {u"Recreatiewoning", 9},
    {u"Boerderij", 10},
    {u"Zakelijk onderpand", 11},
    {u"Agrarische grond/bouwgrond", 12},
    {u"Garage", 13},
    {u"Woonboerderij", 14},
    {u"Woonschip", 15},
    {u"Woonschip met betonnen casco", 16},
    {u"Woonschip met stalen casco", 17},
}};

// The two-letter code is only the start of the text; looking up "RK" alone finds nothing.
constexpr std::array<EnumerationTableItemT, 7> CreditRegistrationTexts{{
    {u"RK (doorlopende kredieten)", 0},
    {u"AK (aflopende kredieten)", 1},
    {u"VK (verzendhuis kredieten)", 2},
    {u"SR (schuldbemiddeling en saneringskredieten)", 3},
    {u"TC (telecomunicatievoorzieningen)", 4},
    {u"RO (overige obligato's)", 5},
    {u"HY (negatieve registratie woninghypotheken)", 6},
}};

// Some rows overlap in wording but remain separate values: "WW / wachtgeld" is 8, "Wachtgeld" 23
// and "WW" 25. Unknown is 11 here, not 0 as in PropertyKindTexts, and capitals differ from row to
// row, so "Student" would not match "student".
constexpr std::array<EnumerationTableItemT, 27> EmploymentSituationTexts{{
    {u"loondienst fulltime vast", 0},
    {u"loondienst fulltime tijdelijk plus intentieverklaring", 1},
    {u"loondienst parttime vast", 2},
    {u"loondienst parttime tijdelijk plus intentieverklaring", 3},
    {u"zelfstandig", 4},
    {u"WAO (onderhevig aan periodieke herkeuring)", 5},
    {u"student", 6},
    {u"Pensioen", 7},
    {u"WW / wachtgeld", 8},
    {u"huisvrouw/huisman", 9},
    {u"geen beroep", 10},
    {u"onbekend", 11},
    {u"Directeur Groot Aandeelhouder (DGA)", 12},
    {u"loondienst fulltime tijdelijk zonder intentieverklaring", 13},
    {u"loondienst parttime tijdelijk zonder intentieverklaring", 14},
    {u"Flexwerker", 15},
    {u"Seizoensarbeider", 16},
    {u"WIA : WGA-uitkering (35%-80% arbeidsongeschikt)", 17},
    {u"WIA : IVA-uitkering (> 80% arbeidsongeschikt)", 18},
    {u"WAO uitgesloten van herkeuring", 19},
    {u"VUT / pre-pensioen", 20},
    {u"ANW Nabestaande uitkering", 21},
    {u"Bijstand", 22},
    {u"Wachtgeld", 23},
    {u"RWW (Rijksgroepregeling Werkloze Werknemers)", 24},
    {u"WW", 25},
    {u"Wajong", 26},
}};

constexpr std::array<EnumerationTableItemT, 7> MortgageOccasionTexts{{
    {u"Aankoop nieuwbouw", 0},
    {u"Aankoop bestaande bouw", 1},
    {u"Tweede hypotheek", 2},
    {u"Verhogen", 3},
    {u"Oversluiten", 4},
    {u"Uitponden", 5},
    {u"Los scenario", 6},
}};

constexpr std::array<EnumerationTableItemT, 4> PayoutFormTexts{{
    {u"(Onbekend)", 0},
    {u"Ineens", 1},
    {u"Periodiek", 2},
    {u"Overig", 3},
}};

constexpr std::array<EnumerationTableItemT, 2> PeriodMomentTexts{{
    {u"Begin", 0},
    {u"Einde", 1},
}};

// Three of these texts return in LinkedPolicyTexts one number lower, because "Leningdeel" takes 0
// here: "Risicoverzekering" is 2 in this table and 1 in that one.
constexpr std::array<EnumerationTableItemT, 4> MortgageComponentTexts{{
    {u"Leningdeel", 0},
    {u"Gemengde verzekering", 1},
    {u"Risicoverzekering", 2},
    {u"Beleggingsrekening", 3},
}};

constexpr std::array<EnumerationTableItemT, 3> LinkedPolicyTexts{{
    {u"Gemengde verzekering", 0},
    {u"Risicoverzekering", 1},
    {u"Beleggingsrekening", 2},
}};

constexpr std::array<EnumerationTableItemT, 2> PurchaseCostsTexts{{
    {u"K.K.", 0},
    {u"V.O.N.", 1},
}};

constexpr std::array<EnumerationTableItemT, 3> CurrentHomeTexts{{
    {u"Geen huidige woning", 0},
    {u"Huidige woning is koophuis", 1},
    {u"Huidige woning is huurhuis", 2},
}};

// "Doelvermogen" occurs twice, with values 7 and 27. Both values give that text, but the text
// gives 7, the first row, so 27 does not survive a trip through its text. "Koopsom" (14) stands
// second and the row with 13 comes before those with 11 and 12.
constexpr std::array<EnumerationTableItemT, 35> CalculationMethodTexts{{
    {u"Premie", 0},
    {u"Koopsom", 14},
    {u"Premie en premie-eenmalig", 1},
    {u"Premie en premie-wissel", 2},
    {u"Premie-eenmalig en premie-verhouding", 3},
    {u"Premie-wissel en premie-verhouding", 4},
    {u"Premie en premie-verhouding", 5},
    {u"Premie, premie-verhouding en aantal hoogstortingen", 6},
    {u"Doelvermogen", 7},
    {u"Doelvermogen en premie-eenmalig", 8},
    {u"Doelvermogen en premie-wissel", 9},
    {u"Doelvermogen en premie", 10},
    {u"Doelvermogen, Premie en aantal hoogstortingen", 13},
    {u"Doelvermogen en premie-verhouding", 11},
    {u"Doelvermogen, premie-verhouding en aantal hoogstortingen", 12},
    {u"Lijfrente uitkering", 15},
    {u"Periodieke storting", 16},
    {u"Eenmalige storting", 17},
    {u"Periodieke storting + eenmalig", 18},
    {u"Doelvermogen + periodieke storting", 19},
    {u"Doelvermogen + met/zonder eenmalige storting", 20},
    {u"Vrije Invoer", 21},
    {u"RisicoPremie", 22},
    {u"Doelvermogen en aantal hoogstortingen, vaste maximale verhouding", 23},
    {u"Garantiekapitaal", 24},
    {u"Garantiekapitaal en premie-eenmalig", 25},
    {u"Minimale premie optimalisatie", 26},
    {u"Doelvermogen", 27},
    {u"Doelvermogen (bereken eenmalige inleg)", 28},
    {u"Lijfrente (uitkering obv aankoop)", 29},
    {u"Lijfrente (aankoop obv uitkering)", 30},
    {u"Lijfrente (eindkapitaal obv aankoop)", 31},
    {u"Lijfrente (aankoop obv eindkapitaal)", 32},
    {u"Lijfrente (uitkering obv koopsom)", 33},
    {u"Lijfrente (koopsom obv uitkering)", 34},
}};

// The value is not the number of years. Up to "12 jaar" it is the years plus one, so "10 jaar" is
// 11; after that the periods jump while the values go on by one, so "15 jaar" is 14 and "30 jaar"
// is 17.
constexpr std::array<EnumerationTableItemT, 18> FixedRatePeriodTexts{{
    {u"", 0},
    {u"Variabel", 1},
    {u"1 jaar", 2},
    {u"2 jaar", 3},
    {u"3 jaar", 4},
    {u"4 jaar", 5},
    {u"5 jaar", 6},
    {u"6 jaar", 7},
    {u"7 jaar", 8},
    {u"8 jaar", 9},
    {u"9 jaar", 10},
    {u"10 jaar", 11},
    {u"11 jaar", 12},
    {u"12 jaar", 13},
    {u"15 jaar", 14},
    {u"20 jaar", 15},
    {u"25 jaar", 16},
    {u"30 jaar", 17},
}};
