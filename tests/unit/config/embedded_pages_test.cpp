/*
 * Checks EmbeddedPageAssets, a table of pages stored compressed and looked up by exact path, and
 * resolve_local_page, which maps a request path to a page through fallbacks. get decompresses the
 * stored bytes and gives nothing for an unknown path or bytes that do not decode. iterate hands
 * out the stored bytes as they are, and page_hashes joins the global hashes with a page's own. The
 * built-in table is compared with the test page file whose path the build supplies.
 */
#include "config/embedded_pages.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "brotli_test.hpp"

namespace lanternwell::config {
namespace {

// Reads the built-in page's source file in binary mode, from the path the build defines as
// LW_TEST_INDEX_HTML.
std::vector<std::uint8_t> index_html_file() {
    std::ifstream in(LW_TEST_INDEX_HTML, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << LW_TEST_INDEX_HTML;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Renders an absent result as a marker text, so that expectations can compare plain strings.
std::string text_of(const std::optional<std::vector<std::uint8_t>>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<nothing>");
}

TEST(EmbeddedPageAssets, BuiltInTableHoldsExactlyTheTestPage) {
    const auto assets = EmbeddedPageAssets::built_in();
    const auto page = assets.get("/index.html");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(*page, index_html_file());

    using namespace std::literals;
    // Lookup is exact. An empty path, the root, a path without the leading slash, another case, a
    // trailing slash, a doubled slash or an appended NUL finds nothing.
    for (const std::string_view other : {""sv, "/"sv, "index.html"sv, "/index.htm"sv, "/INDEX.HTML"sv,
                                         "/index.html/"sv, "//index.html"sv, "/index.html\0"sv}) {
        EXPECT_FALSE(assets.get(other)) << "path " << other;
    }
}

TEST(EmbeddedPageAssets, IterateHandsOutTheStoredBytesUncopied) {
    const auto assets = EmbeddedPageAssets::built_in();
    const auto pages = assets.iterate();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].path, "/index.html");
    const auto file = index_html_file();
    // The stored bytes are compressed, so they are shorter than the file and differ from it.
    EXPECT_LT(pages[0].stored.size(), file.size());
    EXPECT_NE(std::vector<std::uint8_t>(pages[0].stored.begin(), pages[0].stored.end()), file);
    // Two values made from the table reference the same constant bytes.
    EXPECT_EQ(EmbeddedPageAssets::built_in().iterate()[0].stored.data(), pages[0].stored.data());
}

TEST(EmbeddedPageAssets, EveryCutOfTheStoredPageGivesNothing) {
    const auto stored = EmbeddedPageAssets::built_in().iterate()[0].stored;
    // Every strict prefix of the stored stream, the empty one included, must fail to decode
    // instead of giving a partial page.
    for (std::size_t length = 0; length < stored.size(); ++length) {
        const EmbeddedPage cut[] = {{"/index.html", stored.first(length)}};
        EXPECT_FALSE(EmbeddedPageAssets(cut, {}, {}).get("/index.html")) << "cut at " << length;
    }
}

TEST(EmbeddedPageAssets, CorruptStoredBytesGiveNothing) {
    // Plain text that is not a compressed stream.
    auto corrupt = test::bytes_of("<!DOCTYPE html>");
    const EmbeddedPage pages[] = {{"/index.html", corrupt}};
    EXPECT_FALSE(EmbeddedPageAssets(pages, {}, {}).get("/index.html"));
}

TEST(EmbeddedPageAssets, PageHashesAreTheGlobalOnesThenThePagesOwn) {
    const auto built_in = EmbeddedPageAssets::built_in();
    // The built-in table has no hashes for any path, known or unknown.
    EXPECT_TRUE(built_in.page_hashes("/index.html").empty());
    EXPECT_TRUE(built_in.page_hashes("/nope").empty());

    const ContentHash global[] = {{ContentHash::Kind::script, "g"}};
    const ContentHash own[] = {{ContentHash::Kind::style, "s1"}, {ContentHash::Kind::script, "s2"}};
    const std::pair<std::string_view, std::span<const ContentHash>> per_page[] = {{"/a.html", own}};
    const EmbeddedPageAssets assets({}, global, per_page);
    const auto hashes = assets.page_hashes("/a.html");
    // Global hashes come first, then the page's own hashes in their order: g, s1, s2.
    ASSERT_EQ(hashes.size(), 3u);
    EXPECT_EQ(hashes[0].hash, "g");
    EXPECT_EQ(hashes[1].hash, "s1");
    EXPECT_EQ(hashes[1].kind, ContentHash::Kind::style);
    EXPECT_EQ(hashes[2].hash, "s2");
    // A page with no entry of its own still gets the global hash.
    ASSERT_EQ(assets.page_hashes("/b.html").size(), 1u);
}

TEST(ResolveLocalPage, EveryPathOfTheBuiltInOriginShowsTheTestPage) {
    const auto assets = EmbeddedPageAssets::built_in();
    const std::string page = text_of(index_html_file());
    // With index.html in the table, every request ends on that page as the last fallback, even
    // requests with bad escapes or traversal sequences.
    for (const std::string_view request : {"", "/", "/index.html", "index.html", "/nope", "/a/b/", "/%69ndex.html",
                                           "/%zz", "/index", "/%", "/%6", "/..%2F..%2Fetc%2Fpasswd", "/%00"}) {
        EXPECT_EQ(text_of(resolve_local_page(assets, request)), page) << "request " << request;
    }
}

// A table without index.html, so that the last fallback finds nothing and each fallback shows on its own.
class ResolveWithoutIndex : public testing::Test {
protected:
    const std::vector<std::uint8_t> m_a = test::brotli_compress("page a");
    const std::vector<std::uint8_t> m_b = test::brotli_compress("page b");
    const std::vector<std::uint8_t> m_c = test::brotli_compress("page c");
    // A plain page, a folder's index, and a name with a space that a request reaches through a
    // percent escape.
    const std::vector<EmbeddedPage> m_pages = {
        {"/a.html", m_a}, {"/b/index.html", m_b}, {"/c d", m_c}};
    const EmbeddedPageAssets m_assets{m_pages, {}, {}};
};

TEST_F(ResolveWithoutIndex, FallsBackInOrderAndElseFindsNothing) {
    // /a finds /a.html once .html is added, and /a/, a and //a reach the same page; /%61 decodes
    // to /a. /b, /b/ and /b/index reach /b/index.html, and /c%20d decodes to the space. /a// and
    // bad escapes find nothing, and /index.html finds nothing because this table lacks it.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/a.html", "page a"},        {"/a", "page a"},          {"/a/", "page a"},     {"a", "page a"},
        {"//a", "page a"},            {"/%61", "page a"},        {"/b", "page b"},      {"/b/", "page b"},
        {"/b/index", "page b"},       {"/c%20d", "page c"},      {"/", "<nothing>"},    {"", "<nothing>"},
        {"/nope", "<nothing>"},       {"/%zz", "<nothing>"},     {"/%", "<nothing>"},   {"/a//", "<nothing>"},
        {"/index.html", "<nothing>"}, {"/c d/", "page c"},
    };
    for (const auto& [request, expected] : cases) {
        EXPECT_EQ(text_of(resolve_local_page(m_assets, request)), expected) << "request " << request;
    }
}

}  // namespace
}  // namespace lanternwell::config
