// The few lane operations that the block path is written in, in two forms: x86-64 intrinsics
// (SSE2, and AVX where KESTROVA_BLOCK_PATH_AVX is 1), and portable GCC/Clang vector extensions,
// which become NEON on arm64 and whatever vectors another CPU has. Both forms do the same IEEE
// operations on every lane, so the block path gives the same bits in either. Included by
// BlockPath.inl inside its unnamed namespace; KESTROVA_BLOCK_PATH_PORTABLE picks the form.

// ---- Subnormals ------------------------------------------------------------------------------

// Flushes subnormal results and reads subnormal operands as zero while it lives: MXCSR's FTZ and
// DAZ bits on x86-64, FPCR's FZ bit on arm64. CPUs without such a mode keep subnormals; the
// results are the same up to those tiny values.
class ScopedFlushDenormals
{
#if defined(__x86_64__)
public:
    ScopedFlushDenormals() : saved (_mm_getcsr()) { _mm_setcsr (saved | flushToZero | denormalsAreZero); }
    ~ScopedFlushDenormals() { _mm_setcsr (saved); }

private:
    static constexpr unsigned int flushToZero = 0x8000;
    static constexpr unsigned int denormalsAreZero = 0x0040;
    unsigned int saved;
#elif defined(__aarch64__)
public:
    ScopedFlushDenormals() : saved (read()) { write (saved | flushToZero); }
    ~ScopedFlushDenormals() { write (saved); }

private:
    static constexpr std::uint64_t flushToZero = std::uint64_t { 1 } << 24;

    // "memory" keeps the block's loads and stores, and so its arithmetic, between the two.
    static std::uint64_t read()
    {
        std::uint64_t value;
        asm volatile ("mrs %0, fpcr" : "=r"(value) : : "memory");
        return value;
    }
    static void write (std::uint64_t value) { asm volatile ("msr fpcr, %0" : : "r"(value) : "memory"); }

    std::uint64_t saved;
#endif
};

// ---- x86-64 ----------------------------------------------------------------------------------
#if ! KESTROVA_BLOCK_PATH_PORTABLE

using Floats = __m128;
using Mask = __m128; // all ones in a lane where a comparison holds

inline Floats lanes (float a, float b, float c) { return _mm_setr_ps (a, b, c, 0.0f); }
inline Floats splat (float x) { return _mm_set1_ps (x); }
inline Mask greater (Floats a, Floats b) { return _mm_cmpgt_ps (a, b); }
inline Mask less (Floats a, Floats b) { return _mm_cmplt_ps (a, b); }
// Per lane, a where `mask` is set, else b.
inline Mask pick (Mask mask, Mask a, Mask b) { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }
// The same for values.
 #if KESTROVA_BLOCK_PATH_AVX
inline Floats choose (Mask mask, Floats a, Floats b) { return _mm_blendv_ps (b, a, mask); }
 #else
inline Floats choose (Mask mask, Floats a, Floats b) { return pick (mask, a, b); }
 #endif
// Per lane, a where a > b, else b (so b where either is a NaN).
inline Floats larger (Floats a, Floats b) { return _mm_max_ps (a, b); }
// Lanes 2 and 3 moved to lanes 0 and 1 (and kept in 2 and 3).
inline Floats upperPair (Floats x) { return _mm_movehl_ps (x, x); }
// Lanes 0 and 1 of each, side by side.
inline Floats joinPairs (Floats lower, Floats upper) { return _mm_movelh_ps (lower, upper); }
// Lanes 0 and 1 to two consecutive floats.
inline void storePair (float* to, Floats x) { _mm_storel_pi (reinterpret_cast<__m64*> (to), x); }
// Four lanes from and to 16-byte aligned memory.
inline Floats loadLanes (const float* from) { return _mm_load_ps (from); }
inline void storeLanes (float* to, Floats x) { _mm_store_ps (to, x); }

// Two lanes, 0 and 1 of Floats, widened to double.
struct PairLanes
{
    using Doubles = __m128d;
    static Doubles widen (Floats x) { return _mm_cvtps_pd (x); }
    static Floats narrow (Doubles x) { return _mm_cvtpd_ps (x); }
};

 #if KESTROVA_BLOCK_PATH_AVX
// Four lanes widened to double: with AVX one register.
struct BandLanes
{
    using Doubles = __m256d;
    static Doubles widen (Floats x) { return _mm256_cvtps_pd (x); }
    static Floats narrow (Doubles x) { return _mm256_cvtpd_ps (x); }
};
 #else
struct BandDoubles
{
    __m128d lower, upper; // lanes 0 and 1, lanes 2 and 3
};

// Four lanes widened to double: without AVX two registers.
struct BandLanes
{
    using Doubles = BandDoubles;
    static Doubles widen (Floats x) { return { _mm_cvtps_pd (x), _mm_cvtps_pd (_mm_movehl_ps (x, x)) }; }
    static Floats narrow (Doubles x) { return _mm_movelh_ps (_mm_cvtpd_ps (x.lower), _mm_cvtpd_ps (x.upper)); }
};
 #endif

// ---- Portable --------------------------------------------------------------------------------
#else

typedef float Floats __attribute__ ((vector_size (16)));
typedef std::int32_t Mask __attribute__ ((vector_size (16))); // all ones where a comparison holds
typedef float FloatPair __attribute__ ((vector_size (8)));
typedef double DoublePair __attribute__ ((vector_size (16)));

inline Floats lanes (float a, float b, float c) { return Floats { a, b, c, 0.0f }; }
inline Floats splat (float x) { return Floats { x, x, x, x }; }
inline Mask greater (Floats a, Floats b) { return a > b; }
inline Mask less (Floats a, Floats b) { return a < b; }
inline Mask pick (Mask mask, Mask a, Mask b) { return (mask & a) | (~mask & b); }
inline Floats choose (Mask mask, Floats a, Floats b) { return mask ? a : b; }
inline Floats larger (Floats a, Floats b) { return a > b ? a : b; }
inline Floats upperPair (Floats x) { return __builtin_shufflevector (x, x, 2, 3, 2, 3); }
inline Floats joinPairs (Floats lower, Floats upper) { return __builtin_shufflevector (lower, upper, 0, 1, 4, 5); }
inline void storePair (float* to, Floats x)
{
    const FloatPair pair = __builtin_shufflevector (x, x, 0, 1);
    __builtin_memcpy (to, &pair, sizeof pair);
}
inline Floats loadLanes (const float* from)
{
    Floats x;
    __builtin_memcpy (&x, from, sizeof x);
    return x;
}
inline void storeLanes (float* to, Floats x) { __builtin_memcpy (to, &x, sizeof x); }

inline DoublePair widenLower (Floats x) { return __builtin_convertvector (__builtin_shufflevector (x, x, 0, 1), DoublePair); }
inline DoublePair widenUpper (Floats x) { return __builtin_convertvector (__builtin_shufflevector (x, x, 2, 3), DoublePair); }
inline FloatPair narrowPair (DoublePair x) { return __builtin_convertvector (x, FloatPair); }

struct PairLanes
{
    using Doubles = DoublePair;
    static Doubles widen (Floats x) { return widenLower (x); }
    static Floats narrow (Doubles x) { return __builtin_shufflevector (narrowPair (x), FloatPair {}, 0, 1, 2, 3); }
};

struct BandDoubles
{
    DoublePair lower, upper; // lanes 0 and 1, lanes 2 and 3
};

struct BandLanes
{
    using Doubles = BandDoubles;
    static Doubles widen (Floats x) { return { widenLower (x), widenUpper (x) }; }
    static Floats narrow (Doubles x) { return __builtin_shufflevector (narrowPair (x.lower), narrowPair (x.upper), 0, 1, 2, 3); }
};

#endif

#if ! KESTROVA_BLOCK_PATH_AVX
BandDoubles operator+ (BandDoubles a, BandDoubles b) { return { a.lower + b.lower, a.upper + b.upper }; }
BandDoubles operator* (BandDoubles a, BandDoubles b) { return { a.lower * b.lower, a.upper * b.upper }; }
BandDoubles operator- (double a, BandDoubles b) { return { a - b.lower, a - b.upper }; }
#endif
