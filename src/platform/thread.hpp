#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/error.hpp"

namespace lanternwell::platform {

// A thread with a name and a stack size of its own choosing, joined by the one who started it.
class JoinableThread {
public:
    virtual ~JoinableThread() = default;
    // Waits for the thread to end; false when its job ended by an exception (a fatal error).
    virtual bool join() = 0;
};

// Starting may fail with the system's error text.
Result<std::unique_ptr<JoinableThread>> spawn_thread(std::string name, std::size_t stack_size,
                                                     std::function<void()> job);

}  // namespace lanternwell::platform
