#pragma once

#include "config/built_in_context.hpp"

namespace lanternwell::config {

// The program's own configuration record, built once for all the tests that read it: building it parses every
// pattern of the access table.
inline const BuiltInContext& built_in_record() {
    static const BuiltInContext context = build_app_context(EmbeddedPageAssets({}, {}, {}), {});
    return context;
}

}  // namespace lanternwell::config
