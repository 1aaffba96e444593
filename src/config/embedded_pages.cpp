#include "config/embedded_pages.hpp"

#include <algorithm>
#include <string>

#include "base/brotli_decoder.hpp"

namespace lanternwell::config {

namespace generated {
// Written by lw_brotli_pack from the local page folder ui/.
extern const std::span<const EmbeddedPage> EMBEDDED_PAGES;
}  // namespace generated

EmbeddedPageAssets EmbeddedPageAssets::built_in() {
    return EmbeddedPageAssets(generated::EMBEDDED_PAGES, {}, {});
}

std::optional<std::vector<std::uint8_t>> EmbeddedPageAssets::get(std::string_view path) const {
    const auto page =
        std::find_if(m_pages.begin(), m_pages.end(), [path](const EmbeddedPage& p) { return p.path == path; });
    if (page == m_pages.end()) return std::nullopt;
    return brotli_decode(page->stored, page->stored.size());
}

std::vector<ContentHash> EmbeddedPageAssets::page_hashes(std::string_view path) const {
    std::vector<ContentHash> hashes(m_global_hashes.begin(), m_global_hashes.end());
    const auto entry = std::find_if(m_page_hashes.begin(), m_page_hashes.end(),
                                    [path](const auto& e) { return e.first == path; });
    if (entry != m_page_hashes.end()) hashes.insert(hashes.end(), entry->second.begin(), entry->second.end());
    return hashes;
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes %XX escapes; a "%" that does not start a valid escape stays as it is, so no input is rejected and
// nothing is read past the end.
std::string percent_decode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

// The table's keys begin with exactly one "/".
std::string page_key(std::string_view path) {
    const auto first = path.find_first_not_of('/');
    return "/" + std::string(first == std::string_view::npos ? std::string_view{} : path.substr(first));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> resolve_local_page(const EmbeddedPageAssets& assets,
                                                            std::string_view request_path) {
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    std::string path = percent_decode(request_path);
    if (path.starts_with('/')) path.erase(0, 1);
    if (path.empty()) path = "index.html";

    for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
        if (auto page = assets.get(page_key(candidate))) return page;
    }
    return std::nullopt;
}

}  // namespace lanternwell::config
