/*
 * Builds the block path as processBlockPortable, with the portable flag set and the AVX and
 * 32-register flags clear; the intrinsics header is included only on x86-64.
 */
#include "BlockPath.h"
#include "EngineSteps.h"
#include "TransientEngine.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#if defined(__x86_64__)
 #include <immintrin.h>
#endif

#define KESTROVA_BLOCK_PATH_FUNCTION processBlockPortable
#define KESTROVA_BLOCK_PATH_AVX 0
#define KESTROVA_BLOCK_PATH_PORTABLE 1
#define KESTROVA_BLOCK_PATH_32_REGISTERS 0
#include "BlockPath.inl"
