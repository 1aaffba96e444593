#include "platform/random.hpp"

#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace lanternwell::platform {
namespace {

// True when some aligned block of the value is all zero: where a part of the request was never filled.
bool has_zero_block(const std::string& bytes, std::size_t block) {
    for (std::size_t at = 0; at + block <= bytes.size(); at += block) {
        const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(at);
        if (std::all_of(begin, begin + static_cast<std::ptrdiff_t>(block), [](char c) { return c == 0; })) {
            return true;
        }
    }
    return false;
}

TEST(RandomSource, GivesExactlyTheBytesAskedForAndNewOnesEachTime) {
    // 256 bytes is the most the kernel promises to give in one uninterruptible call.
    for (const std::size_t count : {0UL, 1UL, 32UL, 256UL, 257UL, 1UL << 20}) {
        const auto bytes = random_bytes(count);
        ASSERT_TRUE(bytes) << bytes.error().message;
        EXPECT_EQ(bytes->size(), count);
        if (count >= 32) {
            EXPECT_FALSE(has_zero_block(*bytes, 32)) << count;
        }
    }
    EXPECT_NE(random_bytes(32).value(), random_bytes(32).value());
}

std::atomic<int> g_alarms{0};

TEST(RandomSource, ContinuesACallThatASignalCutShort) {
    // The kernel stops a long request at a page boundary when a signal is pending and reports what it gave so
    // far; a steady alarm (with no automatic restart) cuts a large request many times.
    struct sigaction action {};
    action.sa_handler = [](int) { g_alarms.fetch_add(1, std::memory_order_relaxed); };
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
    const itimerval every_ms{{0, 1000}, {0, 1000}};
    ASSERT_EQ(setitimer(ITIMER_REAL, &every_ms, nullptr), 0);

    const std::size_t count = 64UL << 20;
    const auto bytes = random_bytes(count);

    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    ASSERT_GT(g_alarms.load(), 0) << "no alarm came during the request; it proves nothing";
    ASSERT_TRUE(bytes) << bytes.error().message;
    ASSERT_EQ(bytes->size(), count);
    EXPECT_FALSE(has_zero_block(*bytes, 4096));
}

// From here on the process's getrandom calls fail with `error`, as on a system that refuses them.
bool refuse_getrandom(int error) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST(RandomSourceDeathTest, AFailingSystemSourceIsAnErrorWithItsReason) {
    // In a child process, so that the refusal ends with it.
    EXPECT_EXIT(
        {
            if (!refuse_getrandom(EIO)) {
                std::fputs("could not install the seccomp filter", stderr);
                std::_Exit(2);
            }
            const auto bytes = random_bytes(32);
            std::fputs(bytes ? "bytes came through" : bytes.error().message.c_str(), stderr);
            std::_Exit(bytes ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "no random bytes from the system: Input/output error");
}

}  // namespace
}  // namespace lanternwell::platform
