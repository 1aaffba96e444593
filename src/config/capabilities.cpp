/*
 * Turns capability documents into command grant tables. parse_capability reads one JSON capability
 * and puts the course host into its remote patterns. resolve_capabilities expands each
 * capability's permissions through the manifests into a plan keyed by command, with one grant per
 * local flag and per remote pattern. build_command_grants then compiles every grant's label globs
 * and URL pattern; before that, prepare_remote_pattern_text uses split_pattern to find the path,
 * query and fragment and to drop any that is bare. Errors travel as Result values, except in
 * built_in_capabilities, where a bad built-in document is fatal.
 */
#include "config/capabilities.hpp"

#include <algorithm>
#include <deque>
#include <iterator>

#include <nlohmann/json.hpp>

#include "base/fatal.hpp"
#include "lanternwell/build_settings.hpp"

namespace lanternwell::config {

// Declared extern: the texts of the two built-in capability documents that built_in_capabilities
// parses.
extern const std::string_view LOCAL_PAGES_CAPABILITY_JSON;
extern const std::string_view WEB_PAGES_CAPABILITY_JSON;

namespace {

using nlohmann::json;

constexpr std::string_view COURSE_HOST_PLACEHOLDER = "$COURSE_HOST";

// A missing field gives an empty list, not an error. A non-array value or any non-string entry
// fails the whole capability.
Result<std::vector<std::string>> string_list(const json& document, const char* field) {
    std::vector<std::string> out;
    auto it = document.find(field);
    if (it == document.end()) return out;
    if (!it->is_array()) return fail(std::string(field) + " is not a list");
    for (const auto& item : *it) {
        if (!item.is_string()) return fail(std::string(field) + " holds a non-text entry");
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that itself contains the token
    // is not expanded again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// These are the characters that may start and continue a name token such as ":id".
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

// Where the path, the query and the fragment of a constructor string begin. A "?" after a name, a group, a
// regular expression or a wildcard is a modifier of that token, not the start of the query; text inside "(...)"
// and escaped characters never start a part.
struct PatternParts {
    std::size_t path = std::string_view::npos;
    std::size_t query = std::string_view::npos;
    std::size_t fragment = std::string_view::npos;
};

Result<PatternParts> split_pattern(std::string_view text) {
    // Scanning starts after the first "://", so the scheme's colon and slashes are never taken as
    // parts. A text without "://", or one that begins with it, is refused.
    auto scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) {
        return fail("remote pattern needs a scheme and a host: " + std::string(text));
    }
    enum class Prev { other, modifiable };
    PatternParts parts;
    Prev prev = Prev::other;
    int depth = 0;
    for (std::size_t i = scheme_end + 3; i < text.size(); ++i) {
        char c = text[i];
        // A backslash skips the character after it, and an escaped character cannot take a
        // modifier.
        if (c == '\\') {
            ++i;
            prev = Prev::other;
            continue;
        }
        // Inside a group only the nesting depth is tracked. Closing the outermost group makes a
        // "?" that follows it a modifier.
        if (depth > 0) {
            if (c == '(') ++depth;
            if (c == ')' && --depth == 0) prev = Prev::modifiable;
            continue;
        }
        if (c == '(') {
            depth = 1;
        } else if (c == '#') {
            parts.fragment = i;
            break;
        } else if (c == '?' && prev == Prev::other && parts.query == std::string_view::npos) {
            parts.query = i;
            if (parts.path == std::string_view::npos) parts.path = i;
        } else if (c == '/' && parts.path == std::string_view::npos) {
            parts.path = i;
            prev = Prev::other;
        } else if (c == ':' && i + 1 < text.size() && is_name_start(text[i + 1])) {
            while (i + 1 < text.size() && is_name_char(text[i + 1])) ++i;
            prev = Prev::modifiable;
        } else {
            // A "*" and the "}" that closes a group can take a modifier too.
            prev = (c == '*' || c == '}') ? Prev::modifiable : Prev::other;
        }
    }
    if (depth > 0) return fail("remote pattern has an unclosed group: " + std::string(text));
    if (parts.path == std::string_view::npos) parts.path = parts.fragment != std::string_view::npos ? parts.fragment
                                                                                                    : text.size();
    return parts;
}

}  // namespace

Result<Capability> parse_capability(std::string_view json_text, std::string_view course_host) {
    // The JSON is parsed without exceptions. A malformed text gives a discarded value, which is
    // refused with the same message as a non-object.
    json document = json::parse(json_text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return fail("capability is not a JSON object");
    auto identifier = document.find("identifier");
    if (identifier == document.end() || !identifier->is_string() || identifier->get<std::string>().empty()) {
        return fail("capability has no identifier");
    }
    Capability capability;
    capability.identifier = identifier->get<std::string>();
    // Errors from here on name the capability's identifier.
    auto refuse = [&](const std::string& why) { return fail("capability " + capability.identifier + ": " + why); };
    auto local = document.find("local");
    if (local != document.end()) {
        if (!local->is_boolean()) return refuse("local is not true or false");
        capability.local = local->get<bool>();
    }
    struct Field {
        const char* name;
        std::vector<std::string>* target;
    };
    // Each list field is optional, but any malformed one refuses the capability.
    for (auto [name, target] : {Field{"windows", &capability.windows}, Field{"webviews", &capability.webviews},
                                Field{"remote", &capability.remote}, Field{"permissions", &capability.permissions}}) {
        auto list = string_list(document, name);
        if (!list) return refuse(list.error().message);
        *target = std::move(*list);
    }
    // A grant is matched by its window or web-view labels, so a capability with neither would
    // admit no caller.
    if (capability.windows.empty() && capability.webviews.empty()) return refuse("names no window or web view");
    // The host is substituted after parsing, so its text is never read as JSON.
    for (auto& pattern : capability.remote) pattern = replace_all(std::move(pattern), COURSE_HOST_PLACEHOLDER, course_host);
    return capability;
}

std::vector<Capability> built_in_capabilities() {
    std::vector<Capability> capabilities;
    for (std::string_view text : {LOCAL_PAGES_CAPABILITY_JSON, WEB_PAGES_CAPABILITY_JSON}) {
        // Both documents are parsed with the build's course host, and either one failing is fatal.
        auto capability = parse_capability(text, build::COURSE_HOST);
        if (!capability) raise_fatal("built-in capability: " + capability.error().message);
        capabilities.push_back(std::move(*capability));
    }
    return capabilities;
}

Result<std::string> prepare_remote_pattern_text(std::string_view text) {
    auto parts = split_pattern(text);
    if (!parts) return std::unexpected(parts.error());
    // The parts are cut from the right: the fragment runs to the end, the query to the fragment,
    // and the path to the query.
    std::size_t end = text.size();
    std::string_view fragment;
    if (parts->fragment != std::string_view::npos) {
        fragment = text.substr(parts->fragment);
        end = parts->fragment;
    }
    std::string_view query;
    if (parts->query != std::string_view::npos) {
        query = text.substr(parts->query, end - parts->query);
        end = parts->query;
    }
    std::string_view head = text.substr(0, parts->path);
    std::string_view path = text.substr(parts->path, end - parts->path);

    if (fragment == "#") fragment = {};
    if (query == "?") query = {};
    if (path == "/") path = {};
    if (path.empty() && (!query.empty() || !fragment.empty())) {
        // The constructor-string syntax has no way to put a wildcard path in front of a query or fragment: a
        // "?" after "*" would be read as a modifier. Refusing is better than admitting only the path "/".
        return fail("remote pattern with an empty path cannot also give a query or fragment: " +
                               std::string(text));
    }
    std::string prepared;
    prepared.reserve(text.size());
    prepared.append(head).append(path).append(query).append(fragment);
    return prepared;
}

Result<ResolvedPlan> resolve_capabilities(const ManifestMap& manifests,
                                                              std::span<const Capability> capabilities) {
    ResolvedPlan plan;
    for (const auto& capability : capabilities) {
        // All permissions of one capability add to the same lists, so its grants are added once
        // per command below, even when several permissions reach that command.
        ExpandedCommands reached;
        for (const auto& permission : capability.permissions) {
            auto expanded = expand_reference(manifests, permission);
            if (!expanded) return fail("capability " + capability.identifier + ": " + expanded.error().message);
            std::ranges::move(expanded->allowed, std::back_inserter(reached.allowed));
            std::ranges::move(expanded->denied, std::back_inserter(reached.denied));
        }
        // The order in which one capability meets its commands does not matter to the table, which is ordered by
        // key: taking the keys sorted meets a repeated one once and inserts each next to the one before.
        auto append = [&](GrantPlan& table, std::vector<std::string>& keys) {
            // Sorting and removing duplicates give each command one set of grants from this
            // capability, however many permissions named it.
            std::ranges::sort(keys);
            keys.erase(std::ranges::unique(keys).begin(), keys.end());
            // next is an insertion hint: the keys are ascending, so each new key belongs just
            // before the entry after the previous one.
            auto next = table.begin();
            for (const auto& key : keys) {
                // try_emplace leaves an entry made by an earlier capability in place, so grants
                // from several capabilities collect under one key in capability order. A
                // capability with neither local nor remote origins still creates the key, with no
                // grants under it.
                auto entry = table.try_emplace(next, key);
                next = std::next(entry);
                auto& grants = entry->second;
                grants.reserve(grants.size() + (capability.local ? 1 : 0) + capability.remote.size());
                // A grant without a remote pattern stands for the local pages. Then one grant is
                // added per remote pattern, all with the capability's labels.
                if (capability.local) grants.push_back({std::nullopt, capability.windows, capability.webviews});
                for (const auto& pattern : capability.remote) {
                    grants.push_back({pattern, capability.windows, capability.webviews});
                }
            }
        };
        append(plan.allowed, reached.allowed);
        append(plan.denied, reached.denied);
    }
    return plan;
}

Result<CommandGrantTable> build_command_grants(const GrantPlan& plan) {
    // Any glob that fails to compile fails the whole table, and the error names the label text.
    auto compile_all = [](const std::vector<std::string>& texts) -> Result<std::vector<web::Glob>> {
        std::vector<web::Glob> globs;
        globs.reserve(texts.size());
        for (const auto& text : texts) {
            auto glob = web::Glob::compile(text);
            if (!glob) return fail("label pattern " + text + ": " + glob.error().message);
            globs.push_back(std::move(*glob));
        }
        return globs;
    };

    // Every grant of a capability repeats the same few pattern texts; each is prepared once, while every grant
    // still parses its own pattern.
    std::deque<std::pair<std::string_view, std::string>> prepared_texts;
    // A linear search is enough for the few distinct texts. The deque keeps each prepared string
    // at its address as more are added, so the views returned earlier stay valid.
    auto prepared_text = [&](const std::string& text) -> Result<std::string_view> {
        for (const auto& [source, prepared] : prepared_texts) {
            if (source == text) return prepared;
        }
        auto prepared = prepare_remote_pattern_text(text);
        if (!prepared) return std::unexpected(prepared.error());
        return prepared_texts.emplace_back(text, std::move(*prepared)).second;
    };

    CommandGrantTable table;
    for (const auto& [key, specs] : plan) {
        std::vector<CommandGrant> grants;
        grants.reserve(specs.size());
        for (const auto& spec : specs) {
            CommandGrant grant;
            auto windows = compile_all(spec.windows);
            if (!windows) return std::unexpected(windows.error());
            grant.window_labels = std::move(*windows);
            auto webviews = compile_all(spec.webviews);
            if (!webviews) return std::unexpected(webviews.error());
            grant.webview_labels = std::move(*webviews);
            if (spec.remote_pattern) {
                auto prepared = prepared_text(*spec.remote_pattern);
                if (!prepared) return std::unexpected(prepared.error());
                // Each grant parses its own pattern from the shared prepared text, and copies of
                // the grant then share that parsed pattern through the shared_ptr.
                auto pattern = web::UrlPattern::parse(*prepared);
                if (!pattern) return fail("URL pattern " + *spec.remote_pattern + ": " + pattern.error().message);
                // The grant keeps the pattern text as the capability gave it, not the prepared
                // form.
                grant.origin = RemoteOrigin{*spec.remote_pattern,
                                            std::make_shared<const web::UrlPattern>(std::move(*pattern))};
            } else {
                grant.origin = LocalOrigin{};
            }
            grants.push_back(std::move(grant));
        }
        table.insert_or_assign(key, std::move(grants));
    }
    return table;
}

}  // namespace lanternwell::config
