// The configuration record's construction and the access check of one call, local and remote.
#include <benchmark/benchmark.h>

#include "config/built_in_context.hpp"
#include "lanternwell/build_settings.hpp"

namespace {

using namespace lanternwell::config;

void build_record(benchmark::State& state) {
    for (auto _ : state) {
        auto context = build_app_context(EmbeddedPageAssets({}, {}, {}), {});
        benchmark::DoNotOptimize(context);
    }
}
BENCHMARK(build_record)->Unit(benchmark::kMicrosecond);

const BuiltInContext& record() {
    static const BuiltInContext context = build_app_context(EmbeddedPageAssets({}, {}, {}), {});
    return context;
}

void check_local_caller(benchmark::State& state) {
    const auto& authority = record().authority;
    const auto origin = PageOrigin::local();
    for (auto _ : state) {
        auto decision = authority.check("plugin:window|close", "main", "main", origin);
        benchmark::DoNotOptimize(decision);
    }
}
BENCHMARK(check_local_caller);

// The course's own host is admitted by the second remote grant, so the first is tested and fails first.
void check_remote_caller(benchmark::State& state) {
    const auto& authority = record().authority;
    const auto origin =
        PageOrigin::remote("https://" + std::string(lanternwell::build::COURSE_HOST) + "/course/lesson/3?tab=notes");
    for (auto _ : state) {
        auto decision = authority.check("plugin:window|close", "main", "main", origin);
        benchmark::DoNotOptimize(decision);
    }
}
BENCHMARK(check_remote_caller);

}  // namespace
