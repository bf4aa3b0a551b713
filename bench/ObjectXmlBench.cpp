// ObjectToXML and XMLToObject of a graph of 10,000 objects (5,000 policies with their insured
// persons), in bytes of XML text per second. The node tree reading and writing the same text
// stands beside them as the reference: the mapper's own cost is what comes on top. cereal's XML
// archive writing and reading the same values into plain structures is the peer.

#include "BenchMain.h"
#include "BenchObjects.h"
#include "CerealPeer.h"
#include "platform/rtl/ClassRegistry.h"
#include "xml/XMLMapper.h"

#include <malloc.h>
#include <sstream>

namespace {

constexpr int kPolicies = 5000;

void fill(TBenchPortfolio& portfolio) {
    portfolio.setAdviser(QStringLiteral("M. de Vries"));
    for (int i = 0; i < kPolicies; ++i) {
        auto* policy = static_cast<TBenchPolicy*>(portfolio.Policies()->Add());
        policy->setNumber(100000 + i);
        policy->setPremium(12.5 + i % 100);
        policy->setProduct(QStringLiteral("Overlijdensrisico"));
        policy->Insured()->setName(QStringLiteral("Jansen ") + QString::number(i));
        policy->Insured()->setAge(20 + i % 50);
        policy->Insured()->setCity(QStringLiteral("Utrecht"));
    }
}

kolva::bench::CerealPortfolio cerealPortfolio() {
    kolva::bench::CerealPortfolio portfolio;
    portfolio.adviser = "M. de Vries";
    for (int i = 0; i < kPolicies; ++i)
        portfolio.policies.push_back({100000 + i,
                                      12.5 + i % 100,
                                      "Overlijdensrisico",
                                      {"Jansen " + std::to_string(i), 20 + i % 50, "Utrecht"}});
    return portfolio;
}

std::string cerealXml() {
    std::ostringstream out;
    {
        cereal::XMLOutputArchive archive(out);
        archive(cereal::make_nvp("Portfolio", cerealPortfolio()));
    }
    return out.str();
}

const String& portfolioXml() {
    static const String xml = [] {
        TBenchPortfolio portfolio;
        fill(portfolio);
        return TUtilityXML::ObjectToXML(&portfolio, true);
    }();
    return xml;
}

void ObjectToXml(benchmark::State& state) {
    TBenchPortfolio portfolio;
    fill(portfolio);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const String xml = TUtilityXML::ObjectToXML(&portfolio, true);
        bytes += xml.size();
    }
    state.SetBytesProcessed(bytes);
    state.counters["chars"] = double(portfolioXml().size());
}

void XmlToObject(benchmark::State& state) {
    const String& xml = portfolioXml();
    TBenchPortfolio portfolio;
    for (auto _ : state) {
        TUtilityXML::XMLToObject(&portfolio, xml);
        if (portfolio.Policies()->Count() != kPolicies)
            state.SkipWithError("policies lost");
    }
    state.SetBytesProcessed(state.iterations() * xml.size());
}

void NodeRead(benchmark::State& state) {
    const String& xml = portfolioXml();
    for (auto _ : state) {
        TXNode node;
        node.setXML(xml);
        benchmark::DoNotOptimize(node.ChildNodeCount());
    }
    state.SetBytesProcessed(state.iterations() * xml.size());
}

void NodeWrite(benchmark::State& state) {
    TXNode node;
    node.setXML(portfolioXml());
    qsizetype bytes = 0;
    for (auto _ : state) {
        const String xml = node.XML();
        bytes += xml.size();
    }
    state.SetBytesProcessed(bytes);
}

void CerealWrite(benchmark::State& state) {
    const kolva::bench::CerealPortfolio portfolio = cerealPortfolio();
    qsizetype bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        {
            cereal::XMLOutputArchive archive(out);
            archive(cereal::make_nvp("Portfolio", portfolio));
        }
        bytes += qsizetype(out.str().size());
    }
    state.SetBytesProcessed(bytes);
}

void CerealRead(benchmark::State& state) {
    const std::string xml = cerealXml();
    for (auto _ : state) {
        std::istringstream in(xml);
        kolva::bench::CerealPortfolio portfolio;
        cereal::XMLInputArchive archive(in);
        archive(cereal::make_nvp("Portfolio", portfolio));
        if (portfolio.policies.size() != size_t(kPolicies))
            state.SkipWithError("policies lost");
    }
    state.SetBytesProcessed(state.iterations() * qsizetype(xml.size()));
}

} // namespace

int main(int argc, char** argv) {
    // Fixed allocator thresholds: by default glibc raises them when a large block is freed, so
    // that what one benchmark freed decided whether the next mapped and faulted in its megabyte
    // texts on every call (cereal's read took 6 or 16 ms depending on what ran before it).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    RegisterClass<TBenchPolicy>();
    const std::pair<const char*, void (*)(benchmark::State&)> runs[] = {
        {"objectxml/ObjectToXML", ObjectToXml},  {"objectxml/XMLToObject", XmlToObject},
        {"objectxml/TXNode-write", NodeWrite},   {"objectxml/TXNode-read", NodeRead},
        {"objectxml/cereal-write", CerealWrite}, {"objectxml/cereal-read", CerealRead}};
    for (const auto& [name, function] : runs)
        benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond);
    kolva::bench::Compare("objectxml/ObjectToXML", "objectxml/TXNode-write", 10, "<= 10");
    kolva::bench::Compare("objectxml/XMLToObject", "objectxml/TXNode-read", 3, "<= 3");
    kolva::bench::Compare("objectxml/ObjectToXML", "objectxml/cereal-write", 2, "<= 2");
    kolva::bench::Compare("objectxml/XMLToObject", "objectxml/cereal-read", 2, "<= 2");
    return kolva::bench::Main(argc, argv);
}
