#pragma once

#include "base/result.hpp"

namespace lanternwell::platform {

// A failure of a platform operation is the portable layers' one error type.
using base::Error;
using base::fail;
using base::Result;

}  // namespace lanternwell::platform
