#include "shell/setup.hpp"
#include <gtk/gtk.h>
#include "config/built_in_context.hpp"
