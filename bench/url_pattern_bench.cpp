/*
 * Times parsing and matching of URL patterns, URL parsing and glob compile-and-match with Google
 * Benchmark, each function registered by the BENCHMARK line after it. Benchmarks named test_ parse
 * their pattern once before the loop, so only matching is timed; the parse_ benchmarks time
 * parsing alone. The hostile_ benchmarks pair patterns with addresses that could make a
 * backtracking matcher explode, with addresses parsed beforehand.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "web/glob.hpp"
#include "web/url.hpp"
#include "web/url_pattern.hpp"

namespace {

using lanternwell::web::Glob;
using lanternwell::web::Url;
using lanternwell::web::UrlPattern;

// One pattern admits any subdomain of the host with any path; the other admits only the bare host.
constexpr const char* k_subdomains = "https://*.lanternwell.example/*";
constexpr const char* k_course = "https://lanternwell.example/*";

void test_matching(benchmark::State& state) {
    const auto pattern = UrlPattern::parse(k_subdomains).value();
    for (auto _ : state) {
        // This overload takes the address as text, so each iteration also parses it;
        // test_parsed_address times the same match without that cost.
        benchmark::DoNotOptimize(pattern.test("https://app.lanternwell.example/course/42/lesson/3?tab=notes#part-2"));
    }
}
BENCHMARK(test_matching);

void test_not_matching(benchmark::State& state) {
    const auto pattern = UrlPattern::parse(k_course).value();
    for (auto _ : state) {
        // The host only begins with the pattern's exact host and goes on past it, so the test must
        // fail, which times the rejecting path.
        benchmark::DoNotOptimize(pattern.test("https://lanternwell.example.evil.test/course/42/lesson/3?tab=notes"));
    }
}
BENCHMARK(test_not_matching);

// The access check parses a caller's address once and tests it against each remote grant: this is one such test.
void test_parsed_address(benchmark::State& state) {
    const auto pattern = UrlPattern::parse(k_subdomains).value();
    const auto url = Url::parse("https://app.lanternwell.example/course/42/lesson/3?tab=notes#part-2").value();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pattern.test(url));
    }
}
BENCHMARK(test_parsed_address);

void parse_subdomain_pattern(benchmark::State& state) {
    for (auto _ : state) {
        auto pattern = UrlPattern::parse(k_subdomains);
        benchmark::DoNotOptimize(pattern);
    }
}
BENCHMARK(parse_subdomain_pattern);

void parse_url(benchmark::State& state) {
    for (auto _ : state) {
        auto url = Url::parse("https://app.lanternwell.example/course/42/lesson/3?tab=notes#part-2");
        benchmark::DoNotOptimize(url);
    }
}
BENCHMARK(parse_url);

void glob_compile_and_match(benchmark::State& state) {
    for (auto _ : state) {
        // Compiling sits inside the loop, so the figure is compile plus one match; the dereference
        // relies on "main" always compiling.
        auto glob = Glob::compile("main");
        benchmark::DoNotOptimize(glob->matches("main"));
    }
}
BENCHMARK(glob_compile_and_match);

// Inputs on which backtracking once grew exponentially or quadratically; each must stay within milliseconds.
// The addresses are parsed once, outside the loop, so that the figure is the matcher's alone.
std::string repeated(std::string_view text, int times) {
    // Concatenates the text the given number of times, e.g. repeated("ab/", 2) gives "ab/ab/";
    // zero or fewer times gives an empty string.
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

void hostile_optional_fixed_parts(benchmark::State& state) {
    // Twenty-eight optional "{a}" groups followed by a fixed "b", against twenty-eight a's with no
    // b, leave 2^28 ways to place the a's before the match must fail.
    const auto pattern = UrlPattern::parse("https://h/" + repeated("{a}?", 28) + "b").value();
    const auto url = Url::parse("https://h/" + std::string(28, 'a')).value();
    for (auto _ : state) benchmark::DoNotOptimize(pattern.test(url));
}
BENCHMARK(hostile_optional_fixed_parts)->Unit(benchmark::kMicrosecond);

void hostile_wildcards_long_path(benchmark::State& state) {
    const auto pattern = UrlPattern::parse("https://h/*/*/*x").value();
    // The path has 32768 "a/" segments, 65536 characters, and none ends in x, so the trailing "*x"
    // never matches.
    const auto url = Url::parse("https://h/" + repeated("a/", 32 * 1024)).value();
    for (auto _ : state) benchmark::DoNotOptimize(pattern.test(url));
}
BENCHMARK(hostile_wildcards_long_path)->Unit(benchmark::kMicrosecond);

void hostile_wildcard_run_parse(benchmark::State& state) {
    for (auto _ : state) {
        // Only parsing is timed here; whether this text is a valid pattern does not matter to the
        // figure.
        auto pattern = UrlPattern::parse("h******************(x):");
        benchmark::DoNotOptimize(pattern);
    }
}
BENCHMARK(hostile_wildcard_run_parse)->Unit(benchmark::kMicrosecond);

void hostile_repeated_wildcard_regexp(benchmark::State& state) {
    const auto pattern = UrlPattern::parse("https://h/**(\\d+)").value();
    // The 1300 "ab/" segments give 3900 characters with no digit, so "(\d+)" never matches after
    // the wildcards.
    const auto url = Url::parse("https://h/" + repeated("ab/", 1300)).value();
    for (auto _ : state) benchmark::DoNotOptimize(pattern.test(url));
}
BENCHMARK(hostile_repeated_wildcard_regexp)->Unit(benchmark::kMicrosecond);

// The run of wildcards and groups that fuzzing found, against an address that comes close to matching.
void hostile_fuzzed_run(benchmark::State& state) {
    const auto pattern = UrlPattern::parse("https://h/:fo(\\d+)**********+j***l********").value();
    // The address is "12", then 1024 copies of "jjjl" (4096 characters), then an "x", which keeps
    // it from matching.
    const auto url = Url::parse("https://h/12" + repeated("jjjl", 1024) + "x").value();
    for (auto _ : state) benchmark::DoNotOptimize(pattern.test(url));
}
BENCHMARK(hostile_fuzzed_run)->Unit(benchmark::kMicrosecond);

void parse_regexp_pattern(benchmark::State& state) {
    for (auto _ : state) {
        auto pattern = UrlPattern::parse("https://:sub.lanternwell.example/course/:id(\\d+)/*");
        benchmark::DoNotOptimize(pattern);
    }
}
BENCHMARK(parse_regexp_pattern)->Unit(benchmark::kMicrosecond);

void test_regexp_pattern(benchmark::State& state) {
    // Named groups ":sub" and ":id" with a "\d+" regexp, so the test goes through the regexp
    // matching path.
    const auto pattern = UrlPattern::parse("https://:sub.lanternwell.example/course/:id(\\d+)/*").value();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pattern.test("https://app.lanternwell.example/course/42/lesson/3?tab=notes"));
    }
}
BENCHMARK(test_regexp_pattern);

}  // namespace
