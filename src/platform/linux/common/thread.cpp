// Threads with a name and a stack size, which std::thread cannot give.
#include "platform/thread.hpp"

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <exception>

namespace lanternwell::platform {
namespace {

class PosixThread final : public JoinableThread {
public:
    explicit PosixThread(std::function<void()> job) : m_shared(std::make_shared<Shared>(std::move(job))) {}
    ~PosixThread() override {
        // A thread that was never joined is detached so that its resources go when it ends.
        if (m_started && !m_joined) pthread_detach(m_thread);
    }

    Result<void> start(const std::string& name, std::size_t stack_size) {
        pthread_attr_t attr;
        if (int rc = pthread_attr_init(&attr); rc != 0) return fail(std::strerror(rc));
        int rc = pthread_attr_setstacksize(&attr, stack_size);
        // The thread holds its own share of the job, so that it may outlive this handle when nobody joins it.
        auto* share = new std::shared_ptr<Shared>(m_shared);
        if (rc == 0) rc = pthread_create(&m_thread, &attr, &PosixThread::entry, share);
        pthread_attr_destroy(&attr);
        if (rc != 0) {
            delete share;
            return fail(std::strerror(rc));
        }
        m_started = true;
        // Linux keeps at most 15 characters of a thread name; a longer one is cut rather than refused.
        pthread_setname_np(m_thread, name.substr(0, 15).c_str());
        return {};
    }

    bool join() override {
        if (!m_joined) {
            pthread_join(m_thread, nullptr);
            m_joined = true;
        }
        return m_shared->succeeded.load();
    }

private:
    struct Shared {
        explicit Shared(std::function<void()> j) : job(std::move(j)) {}
        std::function<void()> job;
        std::atomic<bool> succeeded{false};
    };

    static void* entry(void* raw) {
        std::unique_ptr<std::shared_ptr<Shared>> share(static_cast<std::shared_ptr<Shared>*>(raw));
        try {
            (*share)->job();
            (*share)->succeeded = true;
        } catch (...) {
            // The job's own failure message is already on the error stream; the joiner learns only that it
            // failed.
        }
        return nullptr;
    }

    std::shared_ptr<Shared> m_shared;
    pthread_t m_thread{};
    bool m_started = false;
    bool m_joined = false;
};

}  // namespace

Result<std::unique_ptr<JoinableThread>> spawn_thread(std::string name, std::size_t stack_size,
                                                     std::function<void()> job) {
    auto thread = std::make_unique<PosixThread>(std::move(job));
    if (auto started = thread->start(name, stack_size); !started) return std::unexpected(started.error());
    return std::unique_ptr<JoinableThread>(std::move(thread));
}

}  // namespace lanternwell::platform
