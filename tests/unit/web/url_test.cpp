#include "web/url.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"

namespace lanternwell::web {
namespace {

using namespace std::string_view_literals;

struct HrefCase {
    const char* input;
    const char* base;
    const char* href;
};

class UrlHref : public ::testing::TestWithParam<HrefCase> {};

TEST_P(UrlHref, SerializesCanonically) {
    const auto& c = GetParam();
    auto url = Url::parse(c.input, c.base);
    ASSERT_TRUE(url.has_value()) << c.input << ": " << url_error_name(url.error());
    EXPECT_EQ(url->href(), c.href) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Canonicalization, UrlHref,
    ::testing::Values(
        HrefCase{"HTTPS://LanternWell.Example", "", "https://lanternwell.example/"},
        HrefCase{"  https://lanternwell.example/a\tb\n ", "", "https://lanternwell.example/ab"},
        HrefCase{"https://lanternwell.example:443/", "", "https://lanternwell.example/"},
        HrefCase{"http://localhost:80/x", "", "http://localhost/x"},
        HrefCase{"http://localhost:5173", "", "http://localhost:5173/"},
        HrefCase{"wss://h:443/", "", "wss://h/"},
        HrefCase{"ftp://h:021/", "", "ftp://h/"},
        HrefCase{"https://h:00080/", "", "https://h:80/"},
        HrefCase{"https:\\\\h\\a\\b", "", "https://h/a/b"},
        HrefCase{"https:////h/", "", "https://h/"},
        HrefCase{"https://h/a/./b/../c/%2e%2E/d", "", "https://h/a/d"},
        HrefCase{"https://h/a/..", "", "https://h/"},
        HrefCase{"https://h/ a<b>\"`{}^", "", "https://h/%20a%3Cb%3E%22%60%7B%7D%5E"},
        HrefCase{"https://h/é?é#é", "", "https://h/%C3%A9?%C3%A9#%C3%A9"},
        HrefCase{"https://h/?a'b c", "", "https://h/?a%27b%20c"},
        HrefCase{"foo://h/?a'b", "", "foo://h/?a'b"},
        HrefCase{"https://h/#a b`", "", "https://h/#a%20b%60"},
        HrefCase{"https://h/%zz%41", "", "https://h/%zz%41"},
        HrefCase{"https://user:p@ss@h/", "", "https://user:p%40ss@h/"},
        HrefCase{"https://:pw@h/", "", "https://:pw@h/"},
        HrefCase{"https://u:@h/", "", "https://u@h/"},
        HrefCase{"https://u s;er@h/", "", "https://u%20s%3Ber@h/"},
        // Non-special schemes: opaque hosts and paths, case kept.
        HrefCase{"Foo://Host.Example/P", "", "foo://Host.Example/P"},
        HrefCase{"mailto:Someone@Example.com", "", "mailto:Someone@Example.com"},
        HrefCase{"sc:a b ?q", "", "sc:a b%20?q"},
        HrefCase{"sc://h", "", "sc://h"},
        HrefCase{"sc:/.//p", "", "sc:/.//p"},
        HrefCase{"sc:\\a\\b", "", "sc:\\a\\b"},
        HrefCase{"data:text/plain,hi there", "", "data:text/plain,hi there"},
        // Relative resolution.
        HrefCase{"b/c", "https://h/a/x", "https://h/a/b/c"},
        HrefCase{"../c", "https://h/a/b/x", "https://h/a/c"},
        HrefCase{"/c?q", "https://u@h:8080/a/b?x#y", "https://u@h:8080/c?q"},
        HrefCase{"//other/p", "https://h/a", "https://other/p"},
        HrefCase{"?q", "https://h/a/b?x#y", "https://h/a/b?q"},
        HrefCase{"#f", "https://h/a?x#y", "https://h/a?x#f"},
        HrefCase{"", "https://h/a?x#y", "https://h/a?x"},
        HrefCase{"https:p", "https://h/a/b", "https://h/a/p"},
        HrefCase{"http:p", "https://h/a/b", "http://p/"},
        HrefCase{"#frag", "mailto:a@b", "mailto:a@b#frag"},
        // file: URLs and Windows drive letters.
        HrefCase{"file:///C|/x/../y", "", "file:///C:/y"},
        HrefCase{"file://localhost/etc", "", "file:///etc"},
        HrefCase{"file://Server/share", "", "file://server/share"},
        HrefCase{"file:c:/a/../..", "", "file:///c:/"},
        HrefCase{"/d", "file:///C:/a/b", "file:///C:/d"},
        HrefCase{"..", "file:///C:/", "file:///C:/"},
        HrefCase{"file:/C|/a", "", "file:///C:/a"},
        HrefCase{"d:/x", "file:///C:/a", "d:/x"},
        // IDNA, punycode and look-alikes of the course host.
        HrefCase{"https://Bücher.Example/", "", "https://xn--bcher-kva.example/"},
        HrefCase{"https://xn--bcher-kva.example/", "", "https://xn--bcher-kva.example/"},
        HrefCase{"https://faß.de/", "", "https://xn--fa-hia.de/"},
        HrefCase{"https://%C3%BC.example/", "", "https://xn--tda.example/"},
        HrefCase{"https://ab--cd.example/", "", "https://ab--cd.example/"},
        HrefCase{"https://lanternwell.example.evil.test/", "", "https://lanternwell.example.evil.test/"},
        HrefCase{"https://lanternwell-example.test/", "", "https://lanternwell-example.test/"},
        HrefCase{"https://lanternwell%2Eexample/", "", "https://lanternwell.example/"},
        HrefCase{"https://lanternwell.example./", "", "https://lanternwell.example./"},
        HrefCase{"https://ＬＡＮＴＥＲＮＷＥＬＬ.example/", "", "https://lanternwell.example/"},
        HrefCase{"https://%e2%98%83", "", "https://xn--n3h/"},
        HrefCase{"http://🚲.com/", "", "http://xn--h78h.com/"},
        HrefCase{"https://XN--BCHER-KVA.example/", "", "https://xn--bcher-kva.example/"},
        // An ASCII name is only lower-cased, even where a punycode label does not decode to a valid label.
        HrefCase{"http://a.b.c.XN--pokxncvks", "", "http://a.b.c.xn--pokxncvks/"},
        HrefCase{"https://xn--/", "", "https://xn--/"},
        HrefCase{"https://xn--a.example/", "", "https://xn--a.example/"},
        // IPv4 in every number form.
        HrefCase{"http://0x7f.1/", "", "http://127.0.0.1/"},
        HrefCase{"http://2130706433/", "", "http://127.0.0.1/"},
        HrefCase{"http://0177.0.0.01/", "", "http://127.0.0.1/"},
        HrefCase{"http://127.1/", "", "http://127.0.0.1/"},
        HrefCase{"http://192.168.257/", "", "http://192.168.1.1/"},
        HrefCase{"http://1.2.3.4./", "", "http://1.2.3.4/"},
        HrefCase{"http://0x/", "", "http://0.0.0.0/"},
        HrefCase{"sc://1.2.3/", "", "sc://1.2.3/"},
        // IPv6 compression and embedded IPv4.
        HrefCase{"http://[0:0:0:0:0:0:0:1]/", "", "http://[::1]/"},
        HrefCase{"http://[2001:DB8:0:0:1:0:0:1]/", "", "http://[2001:db8::1:0:0:1]/"},
        HrefCase{"http://[1:0:0:2:0:0:0:3]/", "", "http://[1:0:0:2::3]/"},
        HrefCase{"http://[1:0:2:3:4:5:6:7]/", "", "http://[1:0:2:3:4:5:6:7]/"},
        HrefCase{"http://[::ffff:192.168.0.1]:8080/", "", "http://[::ffff:c0a8:1]:8080/"},
        HrefCase{"http://[::]/", "", "http://[::]/"}),
    [](const auto& c) { return test::case_name(c.index, {c.param.input, c.param.base}); });

TEST(UrlGetters, GiveTheStandardForms) {
    auto url = Url::parse("HTTPS://us%20er:pa:ss@LanternWell.Example:8443/a/b?x=1#top");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->protocol(), "https:");
    EXPECT_EQ(url->username(), "us%20er");
    EXPECT_EQ(url->password(), "pa%3Ass");
    EXPECT_EQ(url->host(), "lanternwell.example:8443");
    EXPECT_EQ(url->hostname(), "lanternwell.example");
    EXPECT_EQ(url->port(), "8443");
    EXPECT_EQ(url->pathname(), "/a/b");
    EXPECT_EQ(url->search(), "?x=1");
    EXPECT_EQ(url->hash(), "#top");
    EXPECT_EQ(url->origin(), "https://lanternwell.example:8443");

    auto bare = Url::parse("https://lanternwell.example?#");
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->href(), "https://lanternwell.example/?#");
    EXPECT_EQ(bare->search(), "");
    EXPECT_EQ(bare->hash(), "");
    EXPECT_EQ(bare->port(), "");
    EXPECT_EQ(bare->origin(), "https://lanternwell.example");
}

TEST(UrlGetters, OpaqueOriginsAreNull) {
    for (const char* input : {"file:///etc/passwd", "data:text/plain,x", "sc://h/p", "blob:sc:x"}) {
        auto url = Url::parse(input);
        ASSERT_TRUE(url.has_value()) << input;
        EXPECT_EQ(url->origin(), "null") << input;
    }
    auto blob = Url::parse("blob:https://h:8443/uuid");
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(blob->origin(), "https://h:8443");
    EXPECT_TRUE(Url::parse("mailto:x")->has_opaque_path());
}

struct FailureCase {
    std::string_view input;
    const char* base;
    const char* error;
};

class UrlFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UrlFailure, NamesTheValidationError) {
    const auto& c = GetParam();
    auto url = Url::parse(c.input, c.base);
    ASSERT_FALSE(url.has_value()) << c.input << " parsed as " << url->href();
    EXPECT_EQ(url_error_name(url.error()), c.error) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, UrlFailure,
    ::testing::Values(
        FailureCase{"", "", "missing-scheme-non-relative-URL"},
        FailureCase{"lanternwell.example", "", "missing-scheme-non-relative-URL"},
        FailureCase{"//h/p", "", "missing-scheme-non-relative-URL"},
        FailureCase{"x", "mailto:a@b", "missing-scheme-non-relative-URL"},
        FailureCase{"x", "not a url", "invalid-base"},
        FailureCase{"https://", "", "host-missing"},
        FailureCase{"https://user@/", "", "host-missing"},
        FailureCase{"sc://a b/", "", "host-invalid-code-point"},
        FailureCase{"sc://a<b/", "", "host-invalid-code-point"},
        FailureCase{"https://a%25b/", "", "domain-invalid-code-point"},
        FailureCase{"https://a b/", "", "domain-invalid-code-point"},
        FailureCase{"https://a^b/", "", "domain-invalid-code-point"},
        // A host is judged whole: a NUL or other forbidden code point is refused, also among non-ASCII text.
        FailureCase{"https://lanternwell.example%00.%C3%A9vil.test/x", "", "domain-invalid-code-point"},
        FailureCase{"http://a\0\uFF46b/"sv, "", "domain-invalid-code-point"},
        FailureCase{"https://%C3%A9%2F.test/", "", "domain-invalid-code-point"},
        FailureCase{"https://\uFF0F.test/", "", "domain-invalid-code-point"},
        // Beside non-ASCII text a punycode label must decode to a valid label; bidi and joiner rules hold.
        FailureCase{"https://\u00E9.xn--pokxncvks/", "", "domain-to-ASCII"},
        FailureCase{"https://xn--a.\u00E9/", "", "domain-to-ASCII"},
        FailureCase{"https://a\u200Db.example/", "", "domain-to-ASCII"},
        FailureCase{"https://\u05D0a.example/", "", "domain-to-ASCII"},
        FailureCase{"https://\u00AD/", "", "domain-to-ASCII"},
        FailureCase{"https://h:65536/", "", "port-out-of-range"},
        FailureCase{"https://h:99999999999999999999/", "", "port-out-of-range"},
        FailureCase{"https://h:8a/", "", "port-invalid"},
        FailureCase{"https://h:-1/", "", "port-invalid"},
        FailureCase{"http://1.2.3.4.5/", "", "IPv4-too-many-parts"},
        FailureCase{"http://1.2.3.09/", "", "IPv4-non-numeric-part"},
        FailureCase{"http://foo.09/", "", "IPv4-non-numeric-part"},
        FailureCase{"http://256.0.0.1/", "", "IPv4-out-of-range-part"},
        FailureCase{"http://1.2.3.256/", "", "IPv4-out-of-range-part"},
        FailureCase{"http://4294967296/", "", "IPv4-out-of-range-part"},
        FailureCase{"http://[::1/", "", "IPv6-unclosed"},
        FailureCase{"http://[:1]/", "", "IPv6-invalid-compression"},
        FailureCase{"http://[1:2:3:4:5:6:7:8:9]/", "", "IPv6-too-many-pieces"},
        FailureCase{"http://[1::2::3]/", "", "IPv6-multiple-compression"},
        FailureCase{"http://[1:2:3:4:5:6:7:g]/", "", "IPv6-invalid-code-point"},
        FailureCase{"http://[1:]/", "", "IPv6-invalid-code-point"},
        FailureCase{"http://[1:2:3]/", "", "IPv6-too-few-pieces"},
        FailureCase{"http://[1:2:3:4:5:6:7:1.2.3.4]/", "", "IPv4-in-IPv6-too-many-pieces"},
        FailureCase{"http://[::1.2.x.4]/", "", "IPv4-in-IPv6-invalid-code-point"},
        FailureCase{"http://[::1.2.3.04]/", "", "IPv4-in-IPv6-invalid-code-point"},
        FailureCase{"http://[::1.2.3.256]/", "", "IPv4-in-IPv6-out-of-range-part"},
        FailureCase{"http://[::1.2.3]/", "", "IPv4-in-IPv6-too-few-parts"}),
    [](const auto& c) { return test::case_name(c.index, {c.param.input, c.param.base}); });

}  // namespace
}  // namespace lanternwell::web
