#pragma once
// The object-XML benchmark's graph as plain structures with cereal's XML archive: the peer that
// writes and reads the same values (a portfolio of policies, each with its insured person).

#include <cereal/archives/xml.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>
#include <string>
#include <vector>

namespace kolva::bench {

struct CerealPerson {
    std::string name;
    int age = 0;
    std::string city;
    template <class Archive> void serialize(Archive& archive) {
        archive(cereal::make_nvp("NAME", name), cereal::make_nvp("AGE", age),
                cereal::make_nvp("CITY", city));
    }
};

struct CerealPolicy {
    int number = 0;
    double premium = 0;
    std::string product;
    CerealPerson insured;
    template <class Archive> void serialize(Archive& archive) {
        archive(cereal::make_nvp("NUMBER", number), cereal::make_nvp("PREMIUM", premium),
                cereal::make_nvp("PRODUCT", product), cereal::make_nvp("INSURED", insured));
    }
};

struct CerealPortfolio {
    std::string adviser;
    std::vector<CerealPolicy> policies;
    template <class Archive> void serialize(Archive& archive) {
        archive(cereal::make_nvp("ADVISER", adviser), cereal::make_nvp("POLICIES", policies));
    }
};

} // namespace kolva::bench
