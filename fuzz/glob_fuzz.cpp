// Window and web-view labels are matched against the access rules' globs. Input: "pattern\nlabel". Besides the
// pattern itself, the label written as a pattern with every ASCII character escaped must match exactly that
// label. Other bytes are never special and stay as they are, so that both sides decode to the same characters.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.hpp"
#include "web/glob.hpp"

using lanternwell::web::Glob;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [pattern_text, label] = lanternwell::fuzz::split_line(lanternwell::fuzz::as_text(data, size));
    if (const auto glob = Glob::compile(pattern_text)) (void)glob->matches(label);

    std::string escaped;
    for (const char c : label) {
        if (static_cast<unsigned char>(c) < 0x80) escaped += '\\';
        escaped += c;
    }
    const auto literal = Glob::compile(escaped);
    if (!literal || !literal->matches(label)) std::abort();
    if (literal->matches(std::string(label) + "x")) std::abort();
    const auto starred = Glob::compile("*" + escaped + "*");
    if (!starred || !starred->matches("ab" + std::string(label) + "cd")) std::abort();
    return 0;
}
