// Work that must grow with the size of a hostile file, not faster: the check's validity errors
// and its characters outside JIS X 0208. Four times the input should take about four times as
// long (Google benchmark's BigO line shows the fitted order).
#include <benchmark/benchmark.h>

#include <string>

#include "core/operations/JisText.h"
#include "core/xml/XmlDom.h"
#include "core/xml/XmlDtdValidation.h"

namespace {

// A document of `n` children that its DTD does not declare: one validity error each.
void BM_ValidateManyErrors(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::string bytes = "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"r.dtd\">\n<r>";
    for (std::size_t i = 0; i < n; ++i) bytes += "<a/>";
    bytes += "</r>\n";
    orvo::XmlResult result;
    const orvo::XmlDocument doc = orvo::XmlDocument::Parse(bytes, "INDEX_D.XML", result);
    for (auto _ : state) {
        const orvo::DtdValidation validation = orvo::ValidateWithDtd(doc, "<!ELEMENT r ANY>");
        if (validation.errors.size() < n) {
            state.SkipWithError("an error was not reported");
            break;
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ValidateManyErrors)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// One text of `n` distinct characters outside JIS X 0208 (outside the BMP).
void BM_CollectManyOutsideCharacters(benchmark::State& state) {
    const auto n = static_cast<char32_t>(state.range(0));
    std::string text;
    for (char32_t cp = 0x10000; cp < 0x10000 + n; ++cp) {
        text += static_cast<char>(0xF0 | (cp >> 18));
        text += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (cp & 0x3F));
    }
    orvo::CJisX0208Check jis;
    for (auto _ : state) {
        orvo::CharacterSet found;
        jis.CollectOutside(text, found);
        if (found.text.size() != text.size()) {
            state.SkipWithError("a character was not collected");
            break;
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CollectManyOutsideCharacters)
    ->Arg(40000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
