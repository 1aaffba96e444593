#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwell::web::pattern {

enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class PartModifier { none, optional, zero_or_more, one_or_more };

struct Part {
    PartType type = PartType::fixed_text;
    std::string value;  // the fixed text, or the regexp of a regexp part
    PartModifier modifier = PartModifier::none;
    std::string name;
    std::string prefix;
    std::string suffix;
};

struct Options {
    char delimiter = 0;  // 0: none
    char prefix = 0;     // 0: none
};

inline constexpr Options k_default_options{};
inline constexpr Options k_hostname_options{'.', 0};
inline constexpr Options k_pathname_options{'/', '/'};

using EncodingCallback = std::function<std::string(std::string_view)>;

std::vector<Part> parse_pattern_string(std::string_view input, const Options& options,
                                       const EncodingCallback& encode);

// The regular expression the standard generates for a part list, spelt for PCRE2 (`regexps` holds the PCRE2 text
// of each regexp part, by part index), and the pattern text the getters give back.
std::string generate_regexp(const std::vector<Part>& parts, const Options& options,
                            const std::vector<std::string>& regexps);
std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options);

std::string escape_pattern_string(std::string_view input);
std::string escape_regexp_string(std::string_view input);
std::string segment_wildcard_regexp(const Options& options);

}  // namespace lanternwell::web::pattern
