#pragma once
// Bounds of the tests' waits. A bound is about a fault (a reply that never comes, a thread that
// hangs), never about speed: each is set from what its test does, and multiplied here for the
// builds that run slower. The sanitizers' build takes several times the processor time of the
// plain one, and a loaded machine (more busy processes than cores) stretches both.

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSlowdown = 5;
#else
constexpr int kSlowdown = 1;
#endif

} // namespace testing_support
