#pragma once
// Whether this build runs under AddressSanitizer or ThreadSanitizer. Their
// runtimes reserve far more address space at start than a bound on a
// child's memory allows, report crashes with handlers of their own, and make
// everything several times slower.

namespace bc {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

} // namespace bc
