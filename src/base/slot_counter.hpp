#pragma once

#include <atomic>
#include <optional>
#include <utility>

namespace lanternwell {

// A fixed number of places for work in progress, taken and given back from any thread.
class SlotCounter {
public:
    // One place, given back when it is released or destroyed.
    class Slot {
    public:
        Slot(Slot&& other) noexcept : m_counter(std::exchange(other.m_counter, nullptr)) {}
        Slot& operator=(Slot&& other) noexcept {
            if (this != &other) {
                release();
                m_counter = std::exchange(other.m_counter, nullptr);
            }
            return *this;
        }
        ~Slot() { release(); }

        void release() {
            if (m_counter != nullptr) std::exchange(m_counter, nullptr)->m_taken.fetch_sub(1);
        }

    private:
        friend class SlotCounter;
        explicit Slot(SlotCounter* counter) : m_counter(counter) {}
        SlotCounter* m_counter;
    };

    explicit SlotCounter(int most) : m_most(most) {}
    SlotCounter(const SlotCounter&) = delete;
    SlotCounter& operator=(const SlotCounter&) = delete;

    // A place, or nothing while all of them are taken.
    std::optional<Slot> take() {
        int taken = m_taken.load();
        do {
            if (taken >= m_most) return std::nullopt;
        } while (!m_taken.compare_exchange_weak(taken, taken + 1));
        return Slot(this);
    }

private:
    const int m_most;
    std::atomic<int> m_taken{0};
};

}  // namespace lanternwell
