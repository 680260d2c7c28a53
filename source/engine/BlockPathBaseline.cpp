#include "BlockPath.h"
#include "EngineSteps.h"
#include "TransientEngine.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#define KESTROVA_BLOCK_PATH_FUNCTION processBlockBaseline
#define KESTROVA_BLOCK_PATH_AVX 0
#define KESTROVA_BLOCK_PATH_PORTABLE 0
#define KESTROVA_BLOCK_PATH_32_REGISTERS 0
#include "BlockPath.inl"
