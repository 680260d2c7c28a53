#include "BlockPath.h"
#include "EngineSteps.h"
#include "TransientEngine.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <immintrin.h>

// Only what follows is compiled for AVX-512. The headers above stay baseline code, so that no
// inline function they define can reach the baseline path in an AVX-512 build through the linker.
// With the VL extension the 128- and 256-bit instructions of the recursions reach all 32
// registers, so that their memories stay in registers instead of passing through the stack on
// every step.
#if defined(__clang__)
 #pragma clang attribute push (__attribute__ ((target ("avx512f,avx512vl"))), apply_to = function)
#else
 #pragma GCC target ("avx512f,avx512vl")
#endif

#define KESTROVA_BLOCK_PATH_FUNCTION processBlockAvx512
#define KESTROVA_BLOCK_PATH_AVX 1
#define KESTROVA_BLOCK_PATH_PORTABLE 0
#define KESTROVA_BLOCK_PATH_32_REGISTERS 1
#include "BlockPath.inl"

#if defined(__clang__)
 #pragma clang attribute pop
#endif
