// What our URL parser and URL Pattern make of given inputs, for comparison with a browser's. Reads one JSON
// object a line on standard input and writes one JSON object a line on standard output:
//   {"url": text, "base": text?}  ->  {"ok": true, "href": ..., "origin": ..., ..., "hash": ...} or {"ok": false}
//   {"pattern": text, "base": text?, "inputs": [text...]}
//     ->  {"ok": true, "components": {"protocol": ..., ...},
//          "results": [{"test": bool, "exec": null or {"protocol": {"input": ..., "groups": {...}}, ...}}...]}
//     or  {"ok": false}
// A line that is not such an object is answered with {"error": message}.
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "web/url.hpp"
#include "web/url_pattern.hpp"

namespace {

using lanternwell::web::Url;
using lanternwell::web::UrlPattern;
using lanternwell::web::UrlPatternComponentResult;
using nlohmann::json;

json describe_url(const json& request) {
    const auto input = request.at("url").get<std::string>();
    const auto base = request.value("base", std::string());
    auto url = Url::parse(input, base);
    if (!url) return {{"ok", false}};
    return {{"ok", true},
            {"href", url->href()},
            {"origin", url->origin()},
            {"protocol", url->protocol()},
            {"username", url->username()},
            {"password", url->password()},
            {"host", url->host()},
            {"hostname", url->hostname()},
            {"port", url->port()},
            {"pathname", url->pathname()},
            {"search", url->search()},
            {"hash", url->hash()}};
}

json describe_component(const UrlPatternComponentResult& component) {
    json groups = json::object();
    for (const auto& [name, value] : component.groups) groups[name] = value ? json(*value) : json(nullptr);
    return {{"input", component.input}, {"groups", groups}};
}

json describe_pattern(const json& request) {
    const auto text = request.at("pattern").get<std::string>();
    const auto base = request.value("base", std::string());
    auto pattern = UrlPattern::parse(text, base);
    if (!pattern) return {{"ok", false}};
    json results = json::array();
    for (const auto& input : request.value("inputs", json::array())) {
        const auto address = input.get<std::string>();
        json exec = nullptr;
        if (auto match = pattern->exec(address)) {
            exec = {{"protocol", describe_component(match->protocol)}, {"username", describe_component(match->username)},
                    {"password", describe_component(match->password)}, {"hostname", describe_component(match->hostname)},
                    {"port", describe_component(match->port)},         {"pathname", describe_component(match->pathname)},
                    {"search", describe_component(match->search)},     {"hash", describe_component(match->hash)}};
        }
        results.push_back({{"test", pattern->test(address)}, {"exec", exec}});
    }
    return {{"ok", true},
            {"components",
             {{"protocol", pattern->protocol()},
              {"username", pattern->username()},
              {"password", pattern->password()},
              {"hostname", pattern->hostname()},
              {"port", pattern->port()},
              {"pathname", pattern->pathname()},
              {"search", pattern->search()},
              {"hash", pattern->hash()}}},
            {"results", results}};
}

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        json answer;
        try {
            const auto request = json::parse(line);
            answer = request.contains("pattern") ? describe_pattern(request) : describe_url(request);
        } catch (const json::exception& error) {
            answer = {{"error", error.what()}};
        }
        // Our outputs are well-formed UTF-8; should one not be, it must still reach the test as a line.
        std::cout << answer.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    }
    return 0;
}
