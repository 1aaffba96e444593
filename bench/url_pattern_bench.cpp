#include <benchmark/benchmark.h>

#include "web/glob.hpp"
#include "web/url.hpp"
#include "web/url_pattern.hpp"

namespace {

using lanternwell::web::Glob;
using lanternwell::web::Url;
using lanternwell::web::UrlPattern;

constexpr const char* k_subdomains = "https://*.lanternwell.example/*";
constexpr const char* k_course = "https://lanternwell.example/*";

void test_matching(benchmark::State& state) {
    const auto pattern = UrlPattern::parse(k_subdomains).value();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pattern.test("https://app.lanternwell.example/course/42/lesson/3?tab=notes#part-2"));
    }
}
BENCHMARK(test_matching);

void test_not_matching(benchmark::State& state) {
    const auto pattern = UrlPattern::parse(k_course).value();
    for (auto _ : state) {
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
        auto glob = Glob::compile("main");
        benchmark::DoNotOptimize(glob->matches("main"));
    }
}
BENCHMARK(glob_compile_and_match);

}  // namespace
