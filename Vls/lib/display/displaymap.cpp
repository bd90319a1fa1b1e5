// Lines through a column map (display.h): output pixel k takes source pixel
// map[k] of each row. The wide forms pick a run whose sources lie close
// together out of one load of the row by byte or float permutes, and
// gather a run spread wider.
#include "Vls/lib/display/displaywide.h"

using namespace qv::display;

namespace {

#if defined(__x86_64__)
// A run of eight mapped pixels whose sources lie within 16 of the first
// (a zoom reading its copy at under two source pixels a pixel): the
// offsets from the first, or false for a run spread wider (or not rising),
// which is gathered instead.
__attribute__((target("avx2,fma"))) inline bool NearRun(const LONG *map, __m256i *offsets) {
  const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(map));
  *offsets = _mm256_sub_epi32(at, _mm256_set1_epi32(map[0]));
  return _mm256_testz_si256(*offsets, _mm256_set1_epi32(~15)) != 0;
}

// The eight bytes of a near run as words: the sixteen bytes from the first
// in both halves, each word's low byte picked by its offset, the rest zero.
__attribute__((target("avx2,fma"))) inline __m256i NearBytes(const UBYTE *from, __m256i offsets) {
  const __m256i bytes = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from)));
  return _mm256_shuffle_epi8(bytes, _mm256_or_si256(offsets, _mm256_set1_epi32(int(0x80808000u))));
}

// The eight floats of a near run: each of the two blocks of eight from the
// first permuted by the offset's low three bits, the second block's taken
// where bit 3 is set (moved to the sign bit for the blend).
__attribute__((target("avx2,fma"))) inline __m256 NearFloats(const float *from, __m256i offsets) {
  const __m256 high = _mm256_castsi256_ps(_mm256_slli_epi32(offsets, 28));
  return _mm256_blendv_ps(_mm256_permutevar8x32_ps(_mm256_loadu_ps(from), offsets),
                          _mm256_permutevar8x32_ps(_mm256_loadu_ps(from + 8), offsets), high);
}

// Eight mapped pixels a step: a near run picked from the rows by shuffles,
// a wider one gathered by the map; packed as in FloatRunAvx2.
template <class Out>
__attribute__((target("avx2,fma"))) ULONG MapRunAvx2(const UBYTE *red, const UBYTE *green,
                                                 const UBYTE *blue, Out *out, const LONG *map,
                                                 ULONG n) {
  const __m256i low = _mm256_set1_epi32(0xFF);
  ULONG i = 0;
  for (; i + 8 + kWideSlack<Out> <= n; i += 8) {
    __m256i offsets, r, g, b;
    if (NearRun(map + i, &offsets)) {
      const size_t first = size_t(map[i]);
      r = NearBytes(red + first, offsets), g = NearBytes(green + first, offsets), b = NearBytes(blue + first, offsets);
    } else {
      const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(map + i));
      r = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int *>(red), at, 1), low);
      g = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int *>(green), at, 1), low);
      b = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int *>(blue), at, 1), low);
    }
    const __m256i bgr =
        _mm256_or_si256(b, _mm256_or_si256(_mm256_slli_epi32(g, 8), _mm256_slli_epi32(r, 16)));
    if constexpr (sizeof(Out) == 1)
      StorePacked(bgr, PixelAt(out, i));
    else
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(PixelAt(out, i)), bgr);
  }
  return i;
}

// Eight mapped float pixels a step: picked or gathered, then as
// FloatRunAvx2.
template <class Out>
__attribute__((target("avx2,fma"))) ULONG MapRunAvx2(const float *red, const float *green,
                                                 const float *blue, Out *out, const LONG *map,
                                                 ULONG n, float scale) {
  const FloatBlocksAvx2 blocks(scale);
  ULONG i = 0;
  for (; i + 8 + kWideSlack<Out> <= n; i += 8) {
    __m256i offsets;
    if (NearRun(map + i, &offsets)) {
      const size_t first = size_t(map[i]);
      blocks.Put(NearFloats(red + first, offsets), NearFloats(green + first, offsets),
                 NearFloats(blue + first, offsets), PixelAt(out, i));
    } else {
      const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(map + i));
      blocks.Put(_mm256_i32gather_ps(red, at, 4), _mm256_i32gather_ps(green, at, 4),
                 _mm256_i32gather_ps(blue, at, 4), PixelAt(out, i));
    }
  }
  return i;
}
#endif

// GCC 12 warns of its own AVX-512 intrinsics' undefined pass-through
// registers once they are inlined (displaywide.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#if defined(__x86_64__)
// Sixteen mapped float pixels a step as words, through the curve: two near
// runs of eight picked from the sixteen floats from each one's first (one
// two-register permute a plane), a wider run gathered.
__attribute__((target("avx512f,fma"))) ULONG MapWordsAvx512(const float *red, const float *green, const float *blue,
                                                        ULONG *out, const LONG *map, ULONG n, float scale) {
  const CurveBlocksAvx512 blocks(scale, g_curve);
  const float *planes[3] = {red, green, blue};
  ULONG i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i low, high;
    __m512 v[3];
    if (NearRun(map + i, &low) && NearRun(map + i + 8, &high)) {
      const __m512i at = _mm512_inserti64x4(_mm512_castsi256_si512(low), _mm256_add_epi32(high, _mm256_set1_epi32(16)), 1);
      const size_t first = size_t(map[i]), second = size_t(map[i + 8]);
      for (int c = 0; c < 3; ++c)
        v[c] = _mm512_permutex2var_ps(_mm512_loadu_ps(planes[c] + first), at, _mm512_loadu_ps(planes[c] + second));
    } else {
      const __m512i at = _mm512_loadu_si512(map + i);
      for (int c = 0; c < 3; ++c) v[c] = _mm512_i32gather_ps(at, planes[c], 4);
    }
    blocks.Put(v[0], v[1], v[2], out + i);
  }
  return i;
}
#endif

#if defined(__x86_64__)
// The byte permute of AVX-512 (VBMI), asked of the processor once.
bool HasVbmi() {
  static const bool has = Qv_CpuHasAvx512() && (__builtin_cpu_init(), __builtin_cpu_supports("avx512vbmi"));
  return has;
}

// A run of sixteen mapped 8-bit pixels whose sources lie within 32 of its
// first (a zoom reading its copy at under two source pixels a pixel) reads
// 32 bytes of each plane from its first, red and green in one register,
// blue in another, and one two-register byte permute puts each byte into
// its word: word k's picks are blue from byte 64 + o of the pair, green
// 32 + o and red o, where o is its source's offset from the first; the top
// byte is left zero. A plane's row has a spare tail of at least 64 bytes,
// so the loads stay inside it.
constexpr LONG kPairReach = 32;

__attribute__((target("avx512f"))) inline __m512i PairPicks(__m512i offsets) {
  return _mm512_add_epi32(_mm512_mullo_epi32(offsets, _mm512_set1_epi32(0x00010101)),
                          _mm512_set1_epi32(0x00002040));
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i PairWords(const UBYTE *red, const UBYTE *green,
                                                                              const UBYTE *blue, size_t first,
                                                                              __m512i picks) {
  constexpr __mmask64 kColours = 0x7777777777777777ull;  // every byte of a word but the top one
  const __m512i red_green = _mm512_inserti64x4(
      _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(red + first))),
      _mm256_loadu_si256(reinterpret_cast<const __m256i *>(green + first)), 1);
  const __m512i blue_bytes =
      _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(blue + first)));
  return _mm512_maskz_permutex2var_epi8(kColours, red_green, picks, blue_bytes);
}

// The lanes of a run of `count` pixels (1 ... 16).
inline __mmask16 RunLanes(ULONG count) { return __mmask16(count >= 16 ? 0xFFFFu : (1u << count) - 1); }

// The offsets of a run of `count` pixels from its first (0 in the lanes
// past it; nothing is read there), and whether they all lie within
// `reach` (a power of two) of it.
__attribute__((target("avx512f"))) inline bool RunWithin(const LONG *map, ULONG count, LONG reach, __m512i *offsets) {
  const __mmask16 lanes = RunLanes(count);
  *offsets = _mm512_maskz_sub_epi32(lanes, _mm512_maskz_loadu_epi32(lanes, map), _mm512_set1_epi32(map[0]));
  return _mm512_test_epi32_mask(*offsets, _mm512_set1_epi32(~(reach - 1))) == 0;
}

// Sixteen mapped 8-bit pixels as words, where the processor has VBMI: a
// run within 32 of its first as above; one within 64 bytes (under four
// source pixels a pixel) takes each plane's bytes from one 64-byte load by
// a byte permute of its own; a run spread wider is gathered.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i MappedByteWords(const UBYTE *red,
                                                                                    const UBYTE *green,
                                                                                    const UBYTE *blue,
                                                                                    const LONG *map) {
  __m512i offsets;
  if (RunWithin(map, 16, kPairReach, &offsets)) return PairWords(red, green, blue, size_t(map[0]), PairPicks(offsets));
  if (RunWithin(map, 16, 64, &offsets)) {
    constexpr __mmask64 kBlue = 0x1111111111111111ull, kGreen = kBlue << 1, kRed = kBlue << 2;
    const size_t first = size_t(map[0]);
    const __m512i picks = _mm512_mullo_epi32(offsets, _mm512_set1_epi32(0x01010101));  // in every byte of its word
    const __m512i b = _mm512_maskz_permutexvar_epi8(kBlue, picks, _mm512_loadu_si512(blue + first));
    const __m512i g = _mm512_maskz_permutexvar_epi8(kGreen, picks, _mm512_loadu_si512(green + first));
    const __m512i r = _mm512_maskz_permutexvar_epi8(kRed, picks, _mm512_loadu_si512(red + first));
    return _mm512_ternarylogic_epi32(b, g, r, 0xFE);  // b | g | r
  }
  const __m512i at = _mm512_loadu_si512(map);
  const __m512i low = _mm512_set1_epi32(0xFF);
  const __m512i b = _mm512_and_si512(_mm512_i32gather_epi32(at, blue, 1), low);
  const __m512i g = _mm512_and_si512(_mm512_i32gather_epi32(at, green, 1), low);
  const __m512i r = _mm512_and_si512(_mm512_i32gather_epi32(at, red, 1), low);
  return _mm512_ternarylogic_epi32(b, _mm512_slli_epi32(g, 8), _mm512_slli_epi32(r, 16), 0xFE);
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) ULONG MapWordsVbmi(const UBYTE *red, const UBYTE *green,
                                                                       const UBYTE *blue, ULONG *out,
                                                                       const LONG *map, ULONG n) {
  ULONG i = 0;
  for (; i + 16 <= n; i += 16) _mm512_storeu_si512(out + i, MappedByteWords(red, green, blue, map + i));
  return i;
}

// The prepared form of a map's runs of sixteen and of the shorter run at
// its end (Qv__PreparedMap): the picks of each run within 32 of its first,
// worked out once.
__attribute__((target("avx512f"))) void PrepareRuns(const LONG *map, ULONG n, Qv__PreparedMap *prepared) {
  const ULONG runs = (n + 15) / 16;
  prepared->firsts.resize(runs);
  prepared->picks.resize(size_t(16) * runs);
  for (ULONG k = 0; k < runs; ++k) {
    const LONG *run = map + size_t(16) * k;
    __m512i offsets;
    prepared->firsts[k] = RunWithin(run, n - 16 * k, kPairReach, &offsets) ? run[0] : -1;
    _mm512_storeu_si512(&prepared->picks[size_t(16) * k], PairPicks(offsets));
  }
  prepared->length = n;
}

// The words of a prepared map's runs up to the first short run that is not
// within 32 of its first (left to MapRun); the pixels done.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) ULONG MapWordsPrepared(const UBYTE *red, const UBYTE *green,
                                                                           const UBYTE *blue, ULONG *out,
                                                                           const LONG *map,
                                                                           const Qv__PreparedMap &prepared) {
  const ULONG n = prepared.length;
  ULONG done = 0;
  for (ULONG k = 0; done < n; ++k) {
    const LONG first = prepared.firsts[k];
    const ULONG count = std::min<ULONG>(16, n - done);
    if (first < 0 && count < 16) break;
    const __m512i words = first < 0 ? MappedByteWords(red, green, blue, map + done)
                                    : PairWords(red, green, blue, size_t(first),
                                                _mm512_loadu_si512(&prepared.picks[done]));
    if (count == 16) _mm512_storeu_si512(out + done, words);
    else _mm512_mask_storeu_epi32(out + done, RunLanes(count), words);
    done += count;
  }
  return done;
}

// A view's redraw after an exposure change reads a copy's rows from memory
// on every worker at once, and the processor's own prefetch keeps too few
// of their lines on the way: the mapped float words ask for the line
// kFloatsAhead floats on in each plane as they go (past a row's end, the
// start of the row after it, which the next output row mostly reads).
constexpr size_t kFloatsAhead = 512;

// The address may lie past the plane's block, so it is worked out as a
// number: a prefetch never faults.
inline void PrefetchAhead(const float *at) {
  _mm_prefetch(reinterpret_cast<const char *>(reinterpret_cast<uintptr_t>(at) + sizeof(float) * kFloatsAhead),
               _MM_HINT_T0);
}

// Sixteen mapped float pixels a step as words through the curve, from a
// prepared map: each full run within 32 of its first takes each plane's
// floats from the 32 from there by one two-register permute (its picks'
// low five bits), where its last source lies at least 16 on from the first
// (a zoom that repeats no pixel), so that the second sixteen end within
// sixteen floats of a mapped one. The pixels done, up to the first run
// that is not such (left to MapRun).
__attribute__((target("avx512f,fma"))) ULONG MapFloatWordsPrepared(const float *red, const float *green,
                                                                const float *blue, ULONG *out,
                                                                const Qv__PreparedMap &prepared, float scale) {
  const CurveBlocksAvx512 blocks(scale, g_curve);
  const float *planes[3] = {red, green, blue};
  const ULONG n = prepared.length;
  ULONG done = 0;
  for (ULONG k = 0; done + 16 <= n; ++k, done += 16) {
    const LONG first = prepared.firsts[k];
    const ULONG last_offset = (prepared.picks[done + 15] >> 16) & 0xFF;  // the red pick: the offset itself
    if (first < 0 || last_offset < 16) break;
    const __m512i picks = _mm512_loadu_si512(&prepared.picks[done]);
    __m512 v[3];
    for (int c = 0; c < 3; ++c) {
      PrefetchAhead(planes[c] + first);
      v[c] = _mm512_permutex2var_ps(_mm512_loadu_ps(planes[c] + first), picks,
                                    _mm512_loadu_ps(planes[c] + first + 16));
    }
    blocks.Put(v[0], v[1], v[2], out + done);
  }
  return done;
}
#endif
#pragma GCC diagnostic pop

template <class Out>
void MapRun(const UBYTE *red, const UBYTE *green, const UBYTE *blue, Out *out, const LONG *map,
            ULONG n) {
  ULONG i = 0;
#if defined(__x86_64__)
  if constexpr (sizeof(Out) == 4) {
    if (Qv__DisplayWidePaths() && HasVbmi()) i = MapWordsVbmi(red, green, blue, out, map, n), out += i;
  }
#endif
  i += Avx2First(out, [&] { return MapRunAvx2(red, green, blue, out, map + i, n - i); });
  for (; i < n; ++i, out = PixelAt(out, 1)) PutBytes(out, red[map[i]], green[map[i]], blue[map[i]]);
}

template <class Out>
void MapRun(const float *red, const float *green, const float *blue, Out *out, const LONG *map,
            ULONG n, float scale) {
  ULONG i = 0;
#if defined(__x86_64__)
  if constexpr (sizeof(Out) == 4) {
    if (CurveWide512()) i = MapWordsAvx512(red, green, blue, out, map, n, scale), out += i;
  }
#endif
  i += Avx2First(out, [&] { return MapRunAvx2(red, green, blue, out, map + i, n - i, scale); });
#if defined(__x86_64__)
  if (i < n && CurveStands()) {
    // Fewer than a step or two: picked, then through the curve.
    for (; i < n; i += 16, out = PixelAt(out, 16)) {
      float r[16], g[16], b[16];
      const ULONG count = std::min<ULONG>(n - i, 16);
      for (ULONG k = 0; k < count; ++k) r[k] = red[map[i + k]], g[k] = green[map[i + k]], b[k] = blue[map[i + k]];
      CurveRest(r, g, b, out, count, scale);
    }
    return;
  }
#endif
  const Qv_DisplayLUT &t = Qv_DisplayTables;
  for (; i < n; ++i, out = PixelAt(out, 1))
    PutPixel(out, TableIndex(red[map[i]], scale), TableIndex(green[map[i]], scale),
             TableIndex(blue[map[i]], scale), t);
}

}  // namespace

template <class Out>
void Qv__MapRGBLine(const UBYTE *red, const UBYTE *green, const UBYTE *blue, Out *out,
                    const LONG *map, ULONG n) {
  MapRun(red, green, blue, out, map, n);
}

void Qv__PrepareMap(const LONG *map, ULONG n, Qv__PreparedMap *prepared) {
  prepared->firsts.clear();
  prepared->picks.clear();
  prepared->length = 0;
#if defined(__x86_64__)
  if (Qv__DisplayWidePaths() && HasVbmi()) PrepareRuns(map, n, prepared);
#else
  (void)map, (void)n;
#endif
}

void Qv__MapRGBWordsPrepared(const UBYTE *red, const UBYTE *green, const UBYTE *blue, ULONG *out,
                             const LONG *map, const Qv__PreparedMap &prepared, ULONG n) {
  ULONG i = 0;
#if defined(__x86_64__)
  if (!prepared.firsts.empty() && prepared.length == n && Qv__DisplayWidePaths())
    i = MapWordsPrepared(red, green, blue, out, map, prepared);
#endif
  if (i < n) MapRun(red, green, blue, out + i, map + i, n - i);
}

void Qv__MapRGBWords32fPrepared(const float *red, const float *green, const float *blue, ULONG *out,
                                const LONG *map, const Qv__PreparedMap &prepared, ULONG n, float scale) {
  ULONG i = 0;
#if defined(__x86_64__)
  if (!prepared.firsts.empty() && prepared.length == n && CurveWide512())
    i = MapFloatWordsPrepared(red, green, blue, out, prepared, scale);
#endif
  if (i < n) MapRun(red, green, blue, out + i, map + i, n - i, scale);
}

template <class Out>
void Qv__MapRGBLine32f(const float *red, const float *green, const float *blue, Out *out,
                       const LONG *map, ULONG n, float scale) {
  MapRun(red, green, blue, out, map, n, scale);
}

// Both output forms of each.
#define QV_MAP_FORMS(Out)                                                                         \
  template void Qv__MapRGBLine<Out>(const UBYTE *, const UBYTE *, const UBYTE *, Out *,           \
                                    const LONG *, ULONG);                                         \
  template void Qv__MapRGBLine32f<Out>(const float *, const float *, const float *, Out *,        \
                                       const LONG *, ULONG, float);
QV_MAP_FORMS(UBYTE)
QV_MAP_FORMS(ULONG)
#undef QV_MAP_FORMS
