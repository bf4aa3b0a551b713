// ObjectToXML and XMLToObject of a graph of 10,000 objects (5,000 policies with their insured
// persons), in bytes of XML text per second. The node tree reading and writing the same text
// stands beside them as the reference: the mapper's own cost is what comes on top.

#include "BenchMain.h"
#include "BenchObjects.h"
#include "platform/rtl/ClassRegistry.h"
#include "xml/XMLMapper.h"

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

} // namespace

int main(int argc, char** argv) {
    RegisterClass<TBenchPolicy>();
    benchmark::RegisterBenchmark("objectxml/ObjectToXML", ObjectToXml)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("objectxml/XMLToObject", XmlToObject)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("objectxml/TXNode-write", NodeWrite)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("objectxml/TXNode-read", NodeRead)->Unit(benchmark::kMillisecond);
    kolva::bench::Compare("objectxml/ObjectToXML", "objectxml/TXNode-write");
    kolva::bench::Compare("objectxml/XMLToObject", "objectxml/TXNode-read");
    return kolva::bench::Main(argc, argv);
}
