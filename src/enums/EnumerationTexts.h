#pragma once
// The Dutch display texts of the product family's financial enumerations: constant tables of
// text and value, rows in their stored order (not always the order of the values).

#include "enums/EnumerationTable.h"

#include <array>

// Use of a residence: main residence, second home for own use or let.
extern const std::array<EnumerationTableItemT, 3> ResidenceUseTexts;
// A rate chosen from 0, 20 and 24 percent.
extern const std::array<EnumerationTableItemT, 3> RatePercentageTexts;
// Gender.
extern const std::array<EnumerationTableItemT, 2> GenderTexts;
// Kind of pension scheme: defined benefit by salary and service, defined contribution, fixed
// pension.
extern const std::array<EnumerationTableItemT, 3> PensionSchemeTexts;
// Kind of pension: old-age, early retirement, bridging.
extern const std::array<EnumerationTableItemT, 3> PensionKindTexts;
// What a loan is for, which decides its tax treatment.
extern const std::array<EnumerationTableItemT, 5> LoanPurposeTexts;
// Product in which capital is built up: life insurance, savings or investment account.
extern const std::array<EnumerationTableItemT, 3> AccrualProductTexts;
// Kind of insurance (stored out of value order).
extern const std::array<EnumerationTableItemT, 4> InsuranceKindTexts;
// What built-up capital goes to.
extern const std::array<EnumerationTableItemT, 5> AccrualDestinationTexts;
// Whom something concerns: client, partner, both, nobody, each separately.
extern const std::array<EnumerationTableItemT, 5> PersonConcernedTexts;
// Periodic or single payment.
extern const std::array<EnumerationTableItemT, 2> PaymentKindTexts;
// Tax treatment: box 1, 0 %, 45 %, box 3.
extern const std::array<EnumerationTableItemT, 4> TaxTreatmentTexts;
// Premium frequency, single and paid-up included (stored out of value order).
extern const std::array<EnumerationTableItemT, 7> PremiumFrequencyTexts;
// Payment frequency of periodic payments; there is no value 0.
extern const std::array<EnumerationTableItemT, 5> PaymentFrequencyTexts;
// Monthly payment in arrears or in advance (stored out of value order).
extern const std::array<EnumerationTableItemT, 2> PaymentTimingTexts;
// Form of a mortgage loan (stored out of value order).
extern const std::array<EnumerationTableItemT, 12> MortgageFormTexts;
// Form of a consumer credit.
extern const std::array<EnumerationTableItemT, 3> CreditFormTexts;
// Marital status.
extern const std::array<EnumerationTableItemT, 7> MaritalStatusTexts;
// Matrimonial property regime: community of property or cold exclusion.
extern const std::array<EnumerationTableItemT, 2> MarriageSettlementTexts;
// Course of the insured sum of a term life cover.
extern const std::array<EnumerationTableItemT, 11> RiskCoverCourseTexts;
// Benefit paid on death.
extern const std::array<EnumerationTableItemT, 11> DeathBenefitTexts;
// Old or new tax regime.
extern const std::array<EnumerationTableItemT, 2> TaxRegimeTexts;
// Currency: guilder or euro.
extern const std::array<EnumerationTableItemT, 2> CurrencyTexts;
// Kind of financial item: income, expense, benefit in kind, deduction, asset, debt, gift, payment.
extern const std::array<EnumerationTableItemT, 8> FinancialItemKindTexts;
// Salary basis of a pension: career average or final salary.
extern const std::array<EnumerationTableItemT, 2> PensionSalaryBasisTexts;
// Level of education.
extern const std::array<EnumerationTableItemT, 3> EducationLevelTexts;
// Withdrawal or deposit (stored out of value order).
extern const std::array<EnumerationTableItemT, 2> TransactionKindTexts;
// Legal form of a business: private company or sole enterprise.
extern const std::array<EnumerationTableItemT, 2> BusinessFormTexts;
// Investment category.
extern const std::array<EnumerationTableItemT, 8> InvestmentCategoryTexts;
// Goal of savings (stored out of value order).
extern const std::array<EnumerationTableItemT, 7> SavingsGoalTexts;
// Succession of a business: passed on or sold.
extern const std::array<EnumerationTableItemT, 2> BusinessSuccessionTexts;
// Kind of property or collateral.
extern const std::array<EnumerationTableItemT, 18> PropertyKindTexts;
// Credit registration codes of the credit bureau.
extern const std::array<EnumerationTableItemT, 7> CreditRegistrationTexts;
// Employment situation.
extern const std::array<EnumerationTableItemT, 27> EmploymentSituationTexts;
// Occasion of a mortgage: purchase, second mortgage, increase, refinancing, ...
extern const std::array<EnumerationTableItemT, 7> MortgageOccasionTexts;
// Form of a payout: lump sum, periodic, other.
extern const std::array<EnumerationTableItemT, 4> PayoutFormTexts;
// Moment within a period: start or end.
extern const std::array<EnumerationTableItemT, 2> PeriodMomentTexts;
// Component of a mortgage: loan part or linked policy or account.
extern const std::array<EnumerationTableItemT, 4> MortgageComponentTexts;
// Policy or account linked to a mortgage.
extern const std::array<EnumerationTableItemT, 3> LinkedPolicyTexts;
// Purchase costs: costs for the buyer (k.k.) or free of costs (v.o.n.).
extern const std::array<EnumerationTableItemT, 2> PurchaseCostsTexts;
// The current home: none, owned or rented.
extern const std::array<EnumerationTableItemT, 3> CurrentHomeTexts;
// What a savings or annuity calculation solves for (stored out of value order; "Doelvermogen"
// twice).
extern const std::array<EnumerationTableItemT, 35> CalculationMethodTexts;
// Fixed-rate period of a mortgage interest rate; value 0 has an empty text.
extern const std::array<EnumerationTableItemT, 18> FixedRatePeriodTexts;
