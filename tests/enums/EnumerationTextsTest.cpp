#include "enums/EnumerationTexts.h"

#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace {

#define KOLVA_TABLE(name)                                                                          \
    { #name, EnumerationTableT(name) }
const std::map<QString, EnumerationTableT> kTables = {
    KOLVA_TABLE(ResidenceUseTexts),
    KOLVA_TABLE(RatePercentageTexts),
    KOLVA_TABLE(GenderTexts),
    KOLVA_TABLE(PensionSchemeTexts),
    KOLVA_TABLE(PensionKindTexts),
    KOLVA_TABLE(LoanPurposeTexts),
    KOLVA_TABLE(AccrualProductTexts),
    KOLVA_TABLE(InsuranceKindTexts),
    KOLVA_TABLE(AccrualDestinationTexts),
    KOLVA_TABLE(PersonConcernedTexts),
    KOLVA_TABLE(PaymentKindTexts),
    KOLVA_TABLE(TaxTreatmentTexts),
    KOLVA_TABLE(PremiumFrequencyTexts),
    KOLVA_TABLE(PaymentFrequencyTexts),
    KOLVA_TABLE(PaymentTimingTexts),
    KOLVA_TABLE(MortgageFormTexts),
    KOLVA_TABLE(CreditFormTexts),
    KOLVA_TABLE(MaritalStatusTexts),
    KOLVA_TABLE(MarriageSettlementTexts),
    KOLVA_TABLE(RiskCoverCourseTexts),
    KOLVA_TABLE(DeathBenefitTexts),
    KOLVA_TABLE(TaxRegimeTexts),
    KOLVA_TABLE(CurrencyTexts),
    KOLVA_TABLE(FinancialItemKindTexts),
    KOLVA_TABLE(PensionSalaryBasisTexts),
    KOLVA_TABLE(EducationLevelTexts),
    KOLVA_TABLE(TransactionKindTexts),
    KOLVA_TABLE(BusinessFormTexts),
    KOLVA_TABLE(InvestmentCategoryTexts),
    KOLVA_TABLE(SavingsGoalTexts),
    KOLVA_TABLE(BusinessSuccessionTexts),
    KOLVA_TABLE(PropertyKindTexts),
    KOLVA_TABLE(CreditRegistrationTexts),
    KOLVA_TABLE(EmploymentSituationTexts),
    KOLVA_TABLE(MortgageOccasionTexts),
    KOLVA_TABLE(PayoutFormTexts),
    KOLVA_TABLE(PeriodMomentTexts),
    KOLVA_TABLE(MortgageComponentTexts),
    KOLVA_TABLE(LinkedPolicyTexts),
    KOLVA_TABLE(PurchaseCostsTexts),
    KOLVA_TABLE(CurrentHomeTexts),
    KOLVA_TABLE(CalculationMethodTexts),
    KOLVA_TABLE(FixedRatePeriodTexts),
};
#undef KOLVA_TABLE

struct Row {
    int value;
    QString text;
};
struct FixtureTable {
    int number;
    QString name;
    int rows;
    std::vector<Row> items;
};

// Reads the fixture: "table <number> <identifier> <rows>" and then "<value>\t<text>" lines.
std::vector<FixtureTable> ReadFixture() {
    QFile file(QStringLiteral(KOLVA_ENUMS_FIXTURE));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    std::vector<FixtureTable> tables;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u"table ")) {
            const QStringList parts = line.split(u' ');
            tables.push_back({parts.value(1).toInt(), parts.value(2), parts.value(3).toInt(), {}});
            continue;
        }
        const qsizetype tab = line.indexOf(u'\t');
        if (tables.empty() || tab < 0)
            ADD_FAILURE() << "stray fixture line: " << line.toStdString();
        else
            tables.back().items.push_back({line.left(tab).toInt(), line.mid(tab + 1)});
    }
    return tables;
}

EnumerationTableT Table(int number) {
    static const std::vector<FixtureTable> fixture = ReadFixture();
    return kTables.at(fixture.at(number - 1).name);
}

TEST(EnumerationTexts, EveryTableReadsAsTheFixtureLists) {
    const std::vector<FixtureTable> fixture = ReadFixture();
    ASSERT_EQ(fixture.size(), 43u);
    ASSERT_EQ(kTables.size(), 43u);
    int total = 0;
    for (size_t i = 0; i < fixture.size(); ++i) {
        const FixtureTable& expected = fixture[i];
        SCOPED_TRACE(expected.name.toStdString());
        EXPECT_EQ(expected.number, int(i) + 1);
        ASSERT_TRUE(kTables.contains(expected.name));
        const EnumerationTableT table = kTables.at(expected.name);
        EXPECT_EQ(int(expected.items.size()), expected.rows);
        ASSERT_EQ(table.size(), expected.items.size());
        for (size_t r = 0; r < table.size(); ++r) {
            EXPECT_EQ(table[r].value, expected.items[r].value) << "row " << r;
            EXPECT_EQ(table[r].name.toString(), expected.items[r].text) << "row " << r;
        }
        total += expected.rows;
    }
    EXPECT_EQ(total, 270);
}

TEST(EnumerationTexts, OnlyTheListedTablesAreOutOfValueOrder) {
    const std::vector<int> unordered = {8, 13, 15, 16, 27, 30, 42};
    for (int number = 1; number <= 43; ++number) {
        const auto table = Table(number);
        const bool ascending = std::ranges::is_sorted(table, {}, &EnumerationTableItemT::value);
        EXPECT_EQ(ascending, !std::ranges::count(unordered, number)) << "table " << number;
    }
}

TEST(EnumerationTexts, LookUpsTakeTheFirstRowInStoredOrder) {
    const auto methods = Table(42);
    EXPECT_EQ(std::ranges::count(methods, u"Doelvermogen", &EnumerationTableItemT::name), 2);
    EXPECT_EQ(enumerationValue(methods, u"Doelvermogen"), 7);
    EXPECT_EQ(enumerationText(methods, 27), "Doelvermogen");
    EXPECT_EQ(enumerationText(methods, 14), "Koopsom");
    EXPECT_EQ(enumerationValue(Table(15), u"Maand vooraf"), 0);
}

TEST(EnumerationTexts, MissingRowsAndEmptyTextsAreTold) {
    const auto frequencies = Table(14);
    EXPECT_EQ(enumerationText(frequencies, 0), std::nullopt);
    EXPECT_EQ(frequencies.front().value, 1);

    const auto periods = Table(43);
    EXPECT_EQ(enumerationText(periods, 0), QString());
    EXPECT_TRUE(periods.front().name.isEmpty());
    EXPECT_EQ(enumerationValue(periods, u""), 0);
    EXPECT_EQ(enumerationValue(periods, u"30 Jaar"), std::nullopt) << "case counts";
}

TEST(EnumerationTexts, TextsKeepTheirSpelling) {
    EXPECT_EQ(enumerationText(Table(13), 2), "4 Weeks");
    EXPECT_EQ(enumerationText(Table(14), 2), "4 Weeks");
    EXPECT_EQ(enumerationText(Table(33), 4), "TC (telecomunicatievoorzieningen)");
    EXPECT_EQ(enumerationText(Table(33), 5), "RO (overige obligato's)");
    EXPECT_EQ(enumerationText(Table(10), 0), QStringLiteral("Cli\u00EBnt"));
    EXPECT_EQ(enumerationValue(Table(10), u"Client"), std::nullopt);
    EXPECT_EQ(enumerationText(Table(10), 4), "Client en Partner apart");
}

} // namespace
