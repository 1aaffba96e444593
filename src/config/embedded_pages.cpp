/*
 * Serves the program's compressed local pages from a path-to-brotli-bytes table. A page is
 * decompressed only when it is found. resolve_local_page turns a request path into table keys and
 * tries each fallback in turn through get.
 */
#include "config/embedded_pages.hpp"

#include <algorithm>
#include <string>

#include "base/brotli_decoder.hpp"
#include "web/url_encoding.hpp"

namespace lanternwell::config {

namespace generated {
// Written by lw_brotli_pack from the local page folder ui/.
extern const std::span<const EmbeddedPage> EMBEDDED_PAGES;
}  // namespace generated

EmbeddedPageAssets EmbeddedPageAssets::built_in() {
    return EmbeddedPageAssets(generated::EMBEDDED_PAGES, {}, {});
}

std::optional<std::vector<std::uint8_t>> EmbeddedPageAssets::get(std::string_view path) const {
    // A linear scan: if a path appears twice, the first entry in table order wins.
    const auto page =
        std::find_if(m_pages.begin(), m_pages.end(), [path](const EmbeddedPage& p) { return p.path == path; });
    if (page == m_pages.end()) return std::nullopt;
    return brotli_decode(page->stored, page->stored.size());
}

std::vector<ContentHash> EmbeddedPageAssets::page_hashes(std::string_view path) const {
    // The global hashes come first, and only the first per-path entry that matches adds its
    // hashes.
    std::vector<ContentHash> hashes(m_global_hashes.begin(), m_global_hashes.end());
    const auto entry = std::find_if(m_page_hashes.begin(), m_page_hashes.end(),
                                    [path](const auto& e) { return e.first == path; });
    if (entry != m_page_hashes.end()) hashes.insert(hashes.end(), entry->second.begin(), entry->second.end());
    return hashes;
}

namespace {

// The table's keys begin with exactly one "/".
std::string page_key(std::string_view path) {
    // Leading slashes collapse to one, so "//a.css" and "a.css" both become "/a.css", and an empty
    // or all-slash path becomes "/".
    const auto first = path.find_first_not_of('/');
    std::string key = "/";
    if (first != std::string_view::npos) key += path.substr(first);
    return key;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> resolve_local_page(const EmbeddedPageAssets& assets,
                                                            std::string_view request_path) {
    // Only one trailing slash is dropped. "/docs/" becomes "docs" after the erase below, and "/"
    // ends empty, which means index.html.
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    std::string path = web::percent_decode(request_path);
    if (path.starts_with('/')) path.erase(0, 1);
    if (path.empty()) path = "index.html";

    // The last candidate sends every unknown path to index.html, so nothing comes back only when
    // index.html itself yields nothing.
    for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
        if (auto page = assets.get(page_key(candidate))) return page;
    }
    return std::nullopt;
}

}  // namespace lanternwell::config
