// tests/support/sanitizer.h - whether this build runs under a sanitizer whose
// shadow memory rules out small address-space limits and huge cores.
#pragma once

namespace korvo::support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
#else
inline constexpr bool sanitized = false;
#endif

// AddressSanitizer (above) or ThreadSanitizer: either maps shadow memory that
// an address-space limit leaves no room for.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool shadowMemory = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool shadowMemory = true;
#else
inline constexpr bool shadowMemory = sanitized;
#endif
#else
inline constexpr bool shadowMemory = sanitized;
#endif

}  // namespace korvo::support
