// Counts the calls of the global operator new, for tests and benches that show a path allocates
// nothing once warm. Include in exactly one source file of a program: it replaces the global
// operator new and delete of the whole program (its libraries too). Three counts: every call of
// the process, the calling thread's own, and those of threads marked with countSharedHere(),
// which another thread can read.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace testing_support::allocations {

inline std::atomic<uint64_t> g_total{0};
inline std::atomic<uint64_t> g_shared{0};
inline thread_local uint64_t t_own = 0;
inline thread_local bool t_shared = false;

// Every operator new of the process so far.
inline uint64_t total() {
    return g_total.load(std::memory_order_relaxed);
}
// The calling thread's own.
inline uint64_t ofThisThread() {
    return t_own;
}
// Those of the threads that called countSharedHere().
inline uint64_t shared() {
    return g_shared.load(std::memory_order_relaxed);
}
// The calling thread's allocations from now on also go to shared().
inline void countSharedHere() {
    t_shared = true;
}

inline void count() {
    g_total.fetch_add(1, std::memory_order_relaxed);
    ++t_own;
    if (t_shared) g_shared.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace testing_support::allocations

// The replacements below hand out malloc's memory and give it back with free, which the
// compiler cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    testing_support::allocations::count();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    testing_support::allocations::count();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
