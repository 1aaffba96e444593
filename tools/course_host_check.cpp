// Build-time check: the course host that the build settings give the access rules must be the host that the
// program's own URL parser reads from the app URL, and the app URL must be what the setting may hold (scheme and
// host, an optional port, nothing else). The configure step derives the host from the text by itself; this
// catches every address where the two readings would differ (IPv4 shorthand, IPv6 spellings, percent escapes,
// international names), so the rules never name a host that the window's pages cannot have.
//   lw_course_host_check <app-url> <course-host> <stamp-file>

#include <fstream>
#include <iostream>
#include <string>

#include "web/url.hpp"

namespace {

int refuse(const std::string& url, const std::string& why) {
    std::cerr << "LANTERNWELL_APP_URL '" << url << "' " << why << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: lw_course_host_check <app-url> <course-host> <stamp-file>\n";
        return 2;
    }
    const std::string url = argv[1];
    const std::string course_host = argv[2];
    const auto parsed = lanternwell::web::Url::parse(url);
    if (!parsed)
        return refuse(url, "does not parse as a URL: " + std::string(lanternwell::web::url_error_name(parsed.error())));
    if (!parsed->username().empty() || !parsed->password().empty()) return refuse(url, "must not carry user info");
    if (parsed->has_opaque_path() || parsed->pathname() != "/") return refuse(url, "must not carry a path other than \"/\"");
    if (parsed->query()) return refuse(url, "must not carry a query");
    if (parsed->fragment()) return refuse(url, "must not carry a fragment");
    if (parsed->host() != course_host)
        return refuse(url, "names the host '" + parsed->host() + "' for the program but '" + course_host +
                               "' for its access rules: write the address with the host as '" + parsed->host() + "'");
    std::ofstream(argv[3]) << course_host << "\n";
    return 0;
}
