// SPDX-License-Identifier: MIT
#pragma once
// Whether the processor has an instruction set and the system lets programs
// use it, as the C library's loader found out before the program started.
// No CPUID of our own (the compiler's __builtin_cpu_supports brings a
// start-up routine that asks for every feature): on a virtual machine each
// CPUID is a trip to the hypervisor, and a small job pays for them all.
#if defined(__x86_64__) && defined(__GLIBC__)
#include <sys/platform/x86.h>
#endif

namespace xp::rt {

enum class CpuFeature { kSsse3, kSse41, kBmi2, kAvx2 };

inline bool CpuRuns(CpuFeature feature) {
#if defined(__x86_64__) && defined(__GLIBC__)
  switch (feature) {
    case CpuFeature::kSsse3: return CPU_FEATURE_ACTIVE(SSSE3);
    case CpuFeature::kSse41: return CPU_FEATURE_ACTIVE(SSE4_1);
    case CpuFeature::kBmi2: return CPU_FEATURE_ACTIVE(BMI2);
    case CpuFeature::kAvx2: return CPU_FEATURE_ACTIVE(AVX2);
  }
#endif
  (void)feature;
  return false;
}

}  // namespace xp::rt
