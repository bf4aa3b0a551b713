// Reading and writing a node tree of the same document, 1 KB to 10 MB, with TXNode and with the
// peers tinyxml2 and pugixml. Each reader starts from its own input form (TXNode from text in
// memory, the peers from UTF-8 bytes) and builds a fresh tree every iteration; each writer turns
// a tree read beforehand back into text without indentation. Each reader also reports what one
// tree of the document holds on the heap (counters tree_MB and per_text, the latter against the
// document's UTF-8 bytes).

#include "BenchMain.h"
#include "xml/xnode.h"

#include <malloc.h>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <tinyxml2.h>

namespace {

// Orders with a customer and a few lines each, attributes and body text, no blanks between
// elements and nothing that needs escaping, so that all three read the same tree.
std::string document(std::size_t size) {
    std::string xml = "<orders>";
    for (int order = 1; xml.size() + 20 < size; ++order) {
        const std::string n = std::to_string(order);
        xml += "<order id=\"" + n + "\" date=\"2026-12-16\" status=\"open\">";
        xml += "<customer name=\"Jansen " + n + "\" city=\"Utrecht\" />";
        for (int line = 1; line <= 3; ++line)
            xml += "<line product=\"P" + std::to_string(order * 10 + line) + "\" qty=\"" +
                   std::to_string(line) + "\" price=\"12.50\">Hypotheekadvies regel " +
                   std::to_string(line) + "</line>";
        xml += "<remark>Offerte verstuurd naar de klant</remark></order>";
    }
    return xml + "</orders>";
}

const std::string& utf8(std::size_t size) {
    static std::map<std::size_t, std::string> documents;
    auto [at, added] = documents.try_emplace(size);
    if (added)
        at->second = document(size);
    return at->second;
}

// Bytes the process holds on the heap now, with the allocator's own overhead per block.
double heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// Records what `read` leaves on the heap while the tree it returns is alive.
template <class Read> void countTree(benchmark::State& state, std::size_t textBytes, Read read) {
    const double before = heapInUse();
    const auto tree = read();
    const double held = heapInUse() - before;
    state.counters["tree_MB"] = held / 1e6;
    state.counters["per_text"] = held / double(textBytes);
}

void ReadKolva(benchmark::State& state) {
    const std::string& bytes = utf8(std::size_t(state.range(0)));
    const String text = String::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    countTree(state, bytes.size(), [&] {
        auto node = std::make_unique<TXNode>();
        node->setXML(text);
        return node;
    });
    for (auto _ : state) {
        TXNode node;
        node.setXML(text);
        benchmark::DoNotOptimize(node.ChildNodeCount());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}

void ReadTinyXml2(benchmark::State& state) {
    const std::string& bytes = utf8(std::size_t(state.range(0)));
    countTree(state, bytes.size(), [&] {
        auto doc = std::make_unique<tinyxml2::XMLDocument>();
        doc->Parse(bytes.data(), bytes.size());
        return doc;
    });
    for (auto _ : state) {
        tinyxml2::XMLDocument doc;
        if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS)
            state.SkipWithError("tinyxml2 refused the document");
        benchmark::DoNotOptimize(doc.RootElement());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}

void ReadPugixml(benchmark::State& state) {
    const std::string& bytes = utf8(std::size_t(state.range(0)));
    countTree(state, bytes.size(), [&] {
        auto doc = std::make_unique<pugi::xml_document>();
        doc->load_buffer(bytes.data(), bytes.size());
        return doc;
    });
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_buffer(bytes.data(), bytes.size()))
            state.SkipWithError("pugixml refused the document");
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}

void WriteKolva(benchmark::State& state) {
    const std::string& bytes = utf8(std::size_t(state.range(0)));
    TXNode node;
    node.setXML(String::fromUtf8(bytes.data(), qsizetype(bytes.size())));
    for (auto _ : state) {
        const String text = node.XML();
        benchmark::DoNotOptimize(text.size());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}

void WriteTinyXml2(benchmark::State& state) {
    const std::string& bytes = utf8(std::size_t(state.range(0)));
    tinyxml2::XMLDocument doc;
    doc.Parse(bytes.data(), bytes.size());
    for (auto _ : state) {
        tinyxml2::XMLPrinter printer(nullptr, true);
        doc.Print(&printer);
        benchmark::DoNotOptimize(printer.CStrSize());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

void WritePugixml(benchmark::State& state) {
    const std::string& bytes = utf8(std::size_t(state.range(0)));
    pugi::xml_document doc;
    doc.load_buffer(bytes.data(), bytes.size());
    for (auto _ : state) {
        StringWriter writer;
        doc.save(writer, "", pugi::format_raw);
        benchmark::DoNotOptimize(writer.text.size());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}

} // namespace

int main(int argc, char** argv) {
    const std::pair<const char*, std::int64_t> sizes[] = {
        {"1KB", 1024}, {"100KB", 100 * 1024}, {"1MB", 1024 * 1024}, {"10MB", 10 * 1024 * 1024}};
    const std::pair<const char*, void (*)(benchmark::State&)> runs[] = {
        {"read/TXNode", ReadKolva},        {"read/tinyxml2", ReadTinyXml2},
        {"read/pugixml", ReadPugixml},     {"write/TXNode", WriteKolva},
        {"write/tinyxml2", WriteTinyXml2}, {"write/pugixml", WritePugixml}};
    for (const auto& [label, size] : sizes)
        for (const auto& [name, function] : runs)
            benchmark::RegisterBenchmark(("xml/" + std::string(name) + '/' + label).c_str(),
                                         function)
                ->Arg(size)
                ->Unit(benchmark::kMicrosecond);
    for (const auto& [label, size] : sizes)
        for (const char* direction : {"read", "write"}) {
            const std::string base = "xml/" + std::string(direction);
            const std::string suffix = '/' + std::string(label) + '/' + std::to_string(size);
            kolva::bench::Compare(base + "/TXNode" + suffix, base + "/tinyxml2" + suffix, 1.0,
                                  "<= 1.00");
            kolva::bench::Compare(base + "/TXNode" + suffix, base + "/pugixml" + suffix);
        }
    return kolva::bench::Main(argc, argv);
}
