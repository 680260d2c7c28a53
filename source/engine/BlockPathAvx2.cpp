#include "BlockPath.h"
#include "EngineSteps.h"
#include "TransientEngine.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <immintrin.h>

// Only what follows is compiled for AVX2. The headers above stay baseline code, so that no
// inline function they define can reach the baseline path in an AVX2 build through the linker.
#if defined(__clang__)
 #pragma clang attribute push (__attribute__ ((target ("avx2"))), apply_to = function)
#else
 #pragma GCC target ("avx2")
#endif

#define KESTROVA_BLOCK_PATH_FUNCTION processBlockAvx2
#define KESTROVA_BLOCK_PATH_AVX 1
#define KESTROVA_BLOCK_PATH_PORTABLE 0
#define KESTROVA_BLOCK_PATH_32_REGISTERS 0
#include "BlockPath.inl"

#if defined(__clang__)
 #pragma clang attribute pop
#endif
