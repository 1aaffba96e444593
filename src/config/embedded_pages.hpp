#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanternwell::config {

// One stored page: its path ("/index.html") and its brotli-compressed bytes, constant data of the program.
struct EmbeddedPage {
    std::string_view path;
    std::span<const std::uint8_t> stored;
};

struct ContentHash {
    enum class Kind { script, style } kind;
    std::string_view hash;
};

// The program's local pages, compressed, in read-only tables made when the program is built. The value holds
// only references to constant data.
class EmbeddedPageAssets {
public:
    EmbeddedPageAssets(std::span<const EmbeddedPage> pages, std::span<const ContentHash> global_hashes,
                       std::span<const std::pair<std::string_view, std::span<const ContentHash>>> page_hashes)
        : m_pages(pages), m_global_hashes(global_hashes), m_page_hashes(page_hashes) {}

    // The program's own table: "/index.html".
    static EmbeddedPageAssets built_in();

    // Called once when the application starts; there is nothing to prepare.
    void setup() const {}
    // The decompressed page, or nothing when the path is unknown or its bytes do not decode completely.
    std::optional<std::vector<std::uint8_t>> get(std::string_view path) const;
    // Every page in table order, still compressed.
    std::span<const EmbeddedPage> iterate() const { return m_pages; }
    // The global hashes, then those listed for the path.
    std::vector<ContentHash> page_hashes(std::string_view path) const;

private:
    std::span<const EmbeddedPage> m_pages;
    std::span<const ContentHash> m_global_hashes;
    std::span<const std::pair<std::string_view, std::span<const ContentHash>>> m_page_hashes;
};

// The local origin's look-up: the requested path (as in the request, percent escapes and all) to a page, with
// the fallbacks path + ".html", path + "/index.html" and "index.html". Nothing means not found.
std::optional<std::vector<std::uint8_t>> resolve_local_page(const EmbeddedPageAssets& assets,
                                                            std::string_view request_path);

}  // namespace lanternwell::config
