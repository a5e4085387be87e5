// QEL_SANITIZED: defined where this is a sanitizer build (AddressSanitizer,
// ThreadSanitizer, MemorySanitizer), whose run-time installs handlers of its own and
// checks at exit what a limit on files or address space may refuse it.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QEL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QEL_SANITIZED 1
#endif
#endif
