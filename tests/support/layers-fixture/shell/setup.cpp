#include "host/call_router.hpp"
#include "platform/linux/window/application.hpp"
