/*
 * Tests the two helpers behind the sign-in bridge script. trim_secret strips white-space code
 * points and the byte-order mark from both ends of a UTF-8 value and returns a view into the same
 * storage. fill_sign_in_script writes a client id and secret into SIGN_IN_SCRIPT in place of its
 * markers. The trimming cases check that only whole code points match, so broken, truncated or
 * overlong byte sequences stay in place.
 */
#include "shell/sign_in_bridge.hpp"

#include <gtest/gtest.h>

#include <string>

#include "shell/page_scripts.hpp"

namespace lanternwell::shell {
namespace {

// The value is 35 characters long, which ReturnsAViewOfTheSameStorage relies on for its size
// check.
const std::string SECRET_35 = "GOCSPX-abcdefghijklmnopqrstuvwxyz01";

struct TrimCase {
    const char* name;
    std::string input;
    std::string expected;
};

// Every White_Space code point, and the byte-order mark, as UTF-8.
const char* const TRIMMED[] = {"\t",           "\n",           "\v",           "\f",           "\r",
                               " ",            "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80",
                               "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
                               "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
                               "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
                               "\xEF\xBB\xBF"};

TEST(TrimSecret, RemovesEachWhiteSpaceCodePointAtEitherEnd) {
    for (const char* ws : TRIMMED) {
        // Each entry is tried alone before and after the same text, so every entry must be removed
        // at either end.
        EXPECT_EQ(trim_secret(std::string(ws) + "abc"), "abc") << "leading " << testing::PrintToString(ws);
        EXPECT_EQ(trim_secret("abc" + std::string(ws)), "abc") << "trailing " << testing::PrintToString(ws);
    }
}

TEST(TrimSecret, Table) {
    const TrimCase cases[] = {
        {"bom and line break around the built secret", "\xEF\xBB\xBF" + SECRET_35 + "\n", SECRET_35},
        {"inner space kept", "  ab cd  ", "ab cd"},
        {"zero width space kept at the start", "\xE2\x80\x8B" "abc", "\xE2\x80\x8B" "abc"},
        {"zero width space kept at the end", "abc\xE2\x80\x8B", "abc\xE2\x80\x8B"},
        {"only white space and marks", " \t\xEF\xBB\xBF\xE3\x80\x80\n", ""},
        {"empty", "", ""},
        {"several marks in a row", "\xEF\xBB\xBF\xEF\xBB\xBF x \r\n\r\n", "x"},
        // Broken or overlong sequences are not white space, whatever they would decode to.
        {"lone continuation byte kept", "\x85" "abc", "\x85" "abc"},
        {"truncated mark kept", "abc\xEF\xBB", "abc\xEF\xBB"},
        {"overlong space kept", "\xC0\xA0" "abc", "\xC0\xA0" "abc"},
        {"mark removed, broken byte before it kept", "abc\xFF\xEF\xBB\xBF", "abc\xFF"},
    };
    // A zero-width space stays, and a mark after a broken byte is removed while the byte stays.
    // Trimming therefore stops at the first byte sequence that is not a whole white-space code
    // point.
    for (const auto& c : cases) EXPECT_EQ(trim_secret(c.input), c.expected) << c.name;
}

TEST(TrimSecret, ReturnsAViewOfTheSameStorage) {
    const std::string given = "\xEF\xBB\xBF" + SECRET_35 + "\n";
    const std::string_view trimmed = trim_secret(given);
    ASSERT_EQ(trimmed.size(), 35u);
    // The leading mark takes three bytes, so the view starts three bytes into the given string and
    // nothing is copied.
    EXPECT_EQ(trimmed.data(), given.data() + 3);
}

TEST(FillSignInScript, WritesBothValuesInOrderAndChangesNothingElse) {
    const std::string filled = fill_sign_in_script("id-1.apps", "secret-2");
    const std::string_view tmpl = SIGN_IN_SCRIPT;
    // Each value must land in its own constant declaration, the id before the secret, with no
    // marker text left over.
    const auto id_at = filled.find("const CLIENT_ID = \"id-1.apps\";\n");
    const auto secret_at = filled.find("const CLIENT_SECRET = \"secret-2\";\n");
    ASSERT_NE(id_at, std::string::npos);
    ASSERT_NE(secret_at, std::string::npos);
    EXPECT_LT(id_at, secret_at);
    EXPECT_EQ(filled.find("@@LW"), std::string::npos);

    // Putting the markers back gives the template byte for byte.
    std::string restored = filled;
    restored.replace(restored.find("secret-2"), 8, "@@LW\\CLIENT_SECRET@@");
    restored.replace(restored.find("id-1.apps"), 9, "@@LW\\CLIENT_ID@@");
    EXPECT_EQ(restored, tmpl);
}

TEST(FillSignInScript, AValueThatLooksLikeAMarkerIsWrittenAsItIs) {
    // Values are not scanned again for markers, so a marker-shaped id stays literal and is not
    // filled a second time. An empty secret gives an empty string literal.
    const std::string filled = fill_sign_in_script("@@LW\\CLIENT_SECRET@@", "");
    EXPECT_NE(filled.find("const CLIENT_ID = \"@@LW\\CLIENT_SECRET@@\";"), std::string::npos);
    EXPECT_NE(filled.find("const CLIENT_SECRET = \"\";"), std::string::npos);
}

}  // namespace
}  // namespace lanternwell::shell
