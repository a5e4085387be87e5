// Sets the precision control of this thread's x87 unit for the life of the holder, as
// a host may leave it when it calls in: 24 bits (some graphics libraries set it),
// 53 bits (the Windows default for many compilers) or 64 bits (Linux, mingw-built
// programs). The previous control word is back in place when the holder goes out of
// scope. Only x86 processors have the unit; elsewhere kAvailable is false.
#pragma once

#include <cstdint>

class ScopedX87Precision {
 public:
#if defined(__i386__) || defined(__x86_64__)
  static constexpr bool kAvailable = true;
#else
  static constexpr bool kAvailable = false;
#endif

  explicit ScopedX87Precision(int bits) : previous_(ControlWord()) {
    SetControlWord(static_cast<uint16_t>((previous_ & ~kPrecisionMask) | PrecisionBits(bits)));
  }
  ~ScopedX87Precision() { SetControlWord(previous_); }
  ScopedX87Precision(const ScopedX87Precision&) = delete;
  ScopedX87Precision& operator=(const ScopedX87Precision&) = delete;

  // The precision the unit now rounds to, read back from the control word.
  static int CurrentBits() {
    switch (ControlWord() & kPrecisionMask) {
      case 0x000: return 24;
      case 0x200: return 53;
      case 0x300: return 64;
    }
    return 0;
  }

  // (2^24 + 1) x 1 on the x87 unit itself: 2^24 at 24 bits, 2^24 + 1 at 53 and 64.
  // Shows that the unit really rounds as the control word says in this thread.
  static int64_t X87ProductOf2Pow24Plus1() {
    int64_t value = (int64_t{1} << 24) + 1;
#if defined(__i386__) || defined(__x86_64__)
    __asm__ volatile("fildll %0\n\tfld1\n\tfmulp\n\tfistpll %0" : "+m"(value));
#endif
    return value;
  }

 private:
  static constexpr uint16_t kPrecisionMask = 0x300;  // bits 8 and 9

  static uint16_t PrecisionBits(int bits) {
    if (bits == 24) return 0x000;
    if (bits == 53) return 0x200;
    return 0x300;
  }
  static uint16_t ControlWord() {
    uint16_t word = 0x37F;
#if defined(__i386__) || defined(__x86_64__)
    __asm__ volatile("fnstcw %0" : "=m"(word));
#endif
    return word;
  }
  static void SetControlWord(uint16_t word) {
#if defined(__i386__) || defined(__x86_64__)
    __asm__ volatile("fldcw %0" : : "m"(word));
#else
    (void)word;
#endif
  }

  uint16_t previous_;
};
