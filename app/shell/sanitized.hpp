#pragma once
// KORVELIN_SANITIZED in an AddressSanitizer or ThreadSanitizer build: their runtimes make
// system calls and read settings of their own, which the reading child's box leaves them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVELIN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVELIN_SANITIZED 1
#endif
#endif
