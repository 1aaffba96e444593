#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace lanternwell::web {

class Url;

struct UrlPatternComponentResult {
    std::string input;
    std::map<std::string, std::optional<std::string>> groups;
};

struct UrlPatternResult {
    UrlPatternComponentResult protocol, username, password, hostname, port, pathname, search, hash;
};

// A pattern of the WHATWG URL Pattern standard, made from a constructor string.
class UrlPattern {
public:
    // Parse errors are values with a message.
    static base::Result<UrlPattern> parse(std::string_view constructor_string, std::string_view base_url = {});

    bool test(std::string_view url) const;
    // The same test of an address parsed already, so that one address can be tested against several patterns
    // without parsing it again.
    bool test(const Url& url) const;
    std::optional<UrlPatternResult> exec(std::string_view url) const;

    // The component patterns as the standard's getters give them.
    const std::string& protocol() const;
    const std::string& username() const;
    const std::string& password() const;
    const std::string& hostname() const;
    const std::string& port() const;
    const std::string& pathname() const;
    const std::string& search() const;
    const std::string& hash() const;

    ~UrlPattern();
    UrlPattern(UrlPattern&&) noexcept;
    UrlPattern& operator=(UrlPattern&&) noexcept;
    UrlPattern(const UrlPattern&);
    UrlPattern& operator=(const UrlPattern&);

private:
    struct Impl;
    explicit UrlPattern(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace lanternwell::web
