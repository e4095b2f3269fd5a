// The processor features that the wide searches and the digest are chosen by at run time.
// The features are read once when the program starts, so each question is a test of a bit;
// on other processors and compilers the answer is no.
#pragma once

namespace cpu {

inline bool HasAvx2()
{
#if defined(__x86_64__) && defined(__GNUC__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// BMI1 and BMI2 both.
inline bool HasBmi()
{
#if defined(__x86_64__) && defined(__GNUC__)
    return __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
#else
    return false;
#endif
}

}  // namespace cpu
