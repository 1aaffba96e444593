/*
 * Gathers the three extern page interface script texts into one record for the configuration.
 */
#include "host/page_scripts.hpp"

namespace lanternwell::host {

extern const std::string_view CORE_PAGE_API_JS;
extern const std::string_view LOG_PAGE_API_JS;
extern const std::string_view NOTIFICATION_PAGE_API_JS;

config::PageApiScripts page_api_scripts() { return {CORE_PAGE_API_JS, LOG_PAGE_API_JS, NOTIFICATION_PAGE_API_JS}; }

}  // namespace lanternwell::host
