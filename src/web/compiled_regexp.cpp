#include "web/compiled_regexp.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>

namespace lanternwell::web::pattern {

namespace {

// Steps of either matcher before it gives up. The DFA matcher needs about one per code point and active path,
// so long values pass; a backtracking blow-up stops after a few milliseconds.
constexpr uint32_t k_match_limit = 1'000'000;
constexpr uint32_t k_depth_limit = 100'000;
constexpr uint32_t k_heap_limit_kib = 16 * 1024;
constexpr std::size_t k_jit_stack_max = 1024 * 1024;
// Room for the DFA matcher's active paths; grown on demand up to the last size, past which the value counts
// as not matching.
constexpr std::array<std::size_t, 3> k_dfa_workspace_sizes = {1000, 20000, 400000};

struct MatchResources {
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* jit_stack = nullptr;
    pcre2_match_data* data = nullptr;
    uint32_t data_pairs = 0;
    std::vector<int> workspace;

    MatchResources() {
        context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(context, k_match_limit);
        pcre2_set_depth_limit(context, k_depth_limit);
        pcre2_set_heap_limit(context, k_heap_limit_kib);
        jit_stack = pcre2_jit_stack_create(32 * 1024, k_jit_stack_max, nullptr);
        if (jit_stack != nullptr) pcre2_jit_stack_assign(context, nullptr, jit_stack);
    }
    ~MatchResources() {
        pcre2_match_data_free(data);
        pcre2_jit_stack_free(jit_stack);
        pcre2_match_context_free(context);
    }
    MatchResources(const MatchResources&) = delete;
    MatchResources& operator=(const MatchResources&) = delete;

    pcre2_match_data* match_data(uint32_t pairs) {
        if (data == nullptr || data_pairs < pairs) {
            pcre2_match_data_free(data);
            data = pcre2_match_data_create(pairs, nullptr);
            data_pairs = pairs;
        }
        return data;
    }
};

// Match contexts, JIT stacks and match data are per thread; compiled expressions are shared.
MatchResources& resources() {
    thread_local MatchResources r;
    return r;
}

PCRE2_SPTR subject(std::string_view value) { return reinterpret_cast<PCRE2_SPTR>(value.data()); }

}  // namespace

void CompiledRegexp::CodeDeleter::operator()(pcre2_real_code_8* code) const { pcre2_code_free(code); }

base::Result<CompiledRegexp> CompiledRegexp::compile(std::string_view pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    const uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_UNSET_BACKREF;
    pcre2_code* code = pcre2_compile(subject(pattern), pattern.size(), options, &error, &offset, nullptr);
    if (code == nullptr) {
        std::array<PCRE2_UCHAR, 256> message{};
        pcre2_get_error_message(error, message.data(), message.size());
        return base::fail(reinterpret_cast<const char*>(message.data()));
    }
    CompiledRegexp result;
    result.m_code.reset(code);
    uint32_t backreference_max = 0;
    pcre2_pattern_info(code, PCRE2_INFO_BACKREFMAX, &backreference_max);
    result.m_has_backreferences = backreference_max > 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &result.m_capture_count);
    // Without JIT support (or memory for it) the interpreter runs the same expression under the same limits.
    (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return result;
}

bool CompiledRegexp::matches(std::string_view value) const {
    if (m_has_backreferences) {
        std::vector<std::optional<GroupSpan>> unused;
        return exec(value, 0, unused);
    }
    MatchResources& r = resources();
    pcre2_match_data* data = r.match_data(1);
    for (const std::size_t size : k_dfa_workspace_sizes) {
        r.workspace.resize(size);
        const int rc = pcre2_dfa_match(m_code.get(), subject(value), value.size(), 0,
                                       PCRE2_ANCHORED | PCRE2_DFA_SHORTEST, data, r.context, r.workspace.data(),
                                       r.workspace.size());
        if (rc != PCRE2_ERROR_DFA_WSSIZE) return rc >= 0;
    }
    return false;
}

bool CompiledRegexp::exec(std::string_view value, std::size_t count,
                          std::vector<std::optional<GroupSpan>>& groups) const {
    MatchResources& r = resources();
    // Named groups inside regexp groups are captures too, so the expression may have more than `count`.
    pcre2_match_data* data = r.match_data(std::max(m_capture_count, static_cast<uint32_t>(count)) + 1);
    const int rc = pcre2_match(m_code.get(), subject(value), value.size(), 0, PCRE2_ANCHORED, data, r.context);
    if (rc < 0) return false;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    groups.clear();
    for (std::size_t k = 1; k <= count; ++k) {
        const PCRE2_SIZE begin = ovector[2 * k];
        if (begin == PCRE2_UNSET || static_cast<int>(k) >= rc) groups.emplace_back(std::nullopt);
        else groups.push_back(GroupSpan{begin, ovector[2 * k + 1]});
    }
    return true;
}

}  // namespace lanternwell::web::pattern
