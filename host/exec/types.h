// The word types of the host layer and the helpers that build explicit word
// arrays for every variable-argument call.
//
// The fixed-width types keep their Amiga widths. IPTR is the one
// pointer-sized word that carries tag values, method arguments and results,
// notification template words, token-list words and asynchronous-message
// words. Signed 32-bit values travel sign-extended; code that compares a
// 32-bit quantity or sentinel compares the low 32 bits (Qv_Low32).
//
// Nothing takes the address of a variadic argument: the variable-argument
// twins (Qv_DoMethod, OpenWindowTags, ...) are templates that turn their
// arguments into a std::array of words with Qv_Words and hand its data to
// the array form.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t UWORD;
typedef int16_t WORD;
typedef uint8_t UBYTE;
typedef int8_t BYTE;
typedef char *STRPTR;
typedef const char *CONST_STRPTR;
typedef void *APTR;
typedef int BOOL;

typedef uintptr_t IPTR;
typedef intptr_t SIPTR;

static_assert(sizeof(IPTR) == sizeof(void *), "IPTR must hold a pointer");
static_assert(sizeof(ULONG) == 4 && sizeof(UWORD) == 2 && sizeof(UBYTE) == 1);

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Floats travel in words as their 32-bit IEEE bits.
inline ULONG Qv_FloatToULONG(float value) { return std::bit_cast<ULONG>(value); }
inline float Qv_ULONGToFloat(IPTR word) { return std::bit_cast<float>(static_cast<ULONG>(word)); }

// The low 32 bits of a word, for comparing 32-bit quantities and sentinels.
constexpr ULONG Qv_Low32(IPTR word) { return static_cast<ULONG>(word); }

namespace qv {

template <class T>
inline constexpr bool kNeverAWord = false;

// One argument as a word: pointers by address, signed integers and enums
// sign-extended, unsigned integers zero-extended. Floats are refused: they
// must be passed as Qv_FloatToULONG bits so that the receiver reads the same
// 32 bits on every platform.
template <class T>
constexpr IPTR ToWord(T value) {
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_null_pointer_v<V>) {
    return 0;
  } else if constexpr (std::is_pointer_v<V>) {
    return reinterpret_cast<IPTR>(value);
  } else if constexpr (std::is_enum_v<V>) {
    return ToWord(static_cast<std::underlying_type_t<V>>(value));
  } else if constexpr (std::is_same_v<V, bool>) {
    return value ? 1 : 0;
  } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
    return static_cast<IPTR>(static_cast<SIPTR>(value));
  } else if constexpr (std::is_integral_v<V>) {
    return static_cast<IPTR>(value);
  } else {
    static_assert(kNeverAWord<V>, "floats travel as Qv_FloatToULONG bits");
    return 0;
  }
}

}  // namespace qv

// The arguments of a variable-argument call as an explicit word array.
template <class... Args>
constexpr std::array<IPTR, sizeof...(Args)> Qv_Words(Args... args) {
  return {qv::ToWord(args)...};
}

// A pointer carried in a word, back as a typed pointer.
template <class T>
inline T *Qv_WordToPtr(IPTR word) {
  return reinterpret_cast<T *>(word);
}

// A sign-extended 32-bit value carried in a word.
constexpr LONG Qv_WordToLONG(IPTR word) { return static_cast<LONG>(static_cast<ULONG>(word)); }
