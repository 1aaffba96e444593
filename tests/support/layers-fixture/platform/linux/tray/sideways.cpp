#include "platform/linux/window/application.hpp"
#include "platform/linux/common/glib_ptr.hpp"
#include <gio/gio.h>
