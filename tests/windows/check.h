// A few lines of test harness for the Windows test programs, which run under
// Wine where no test framework is built: CHECK and CHECK_EQ note a failure
// with its place and go on; Finish() prints the result, a last line
// "NAME: passed" that the Wine script looks for (a crash can still end with
// exit status 0 there), and returns the exit status.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>

namespace qvxwintest {

inline int& Failures() {
  static int failures = 0;
  return failures;
}

inline void Fail(const char* file, int line, const std::string& what) {
  ++Failures();
  std::printf("%s:%d: FAILED: %s\n", file, line, what.c_str());
  std::fflush(stdout);
}

template <typename A, typename B>
std::string Describe(const char* a, const char* b, const A& x, const B& y, const std::string& note) {
  std::ostringstream text;
  text << a << " == " << b << " (" << x << " vs " << y << ")";
  if (!note.empty()) text << " [" << note << "]";
  return text.str();
}

inline int Finish(const char* name) {
  if (Failures() == 0) {
    std::printf("%s: passed\n", name);
    std::fflush(stdout);
    return 0;
  }
  std::printf("%s: %d checks failed\n", name, Failures());
  std::fflush(stdout);
  return 1;
}

}  // namespace qvxwintest

#define CHECK(cond, note)                                                                          \
  do {                                                                                             \
    if (!(cond)) ::qvxwintest::Fail(__FILE__, __LINE__, std::string(#cond) + " [" + (note) + "]"); \
  } while (0)

#define CHECK_EQ(a, b, note)                                                                                           \
  do {                                                                                                                 \
    const auto& qvx_a = (a);                                                                                           \
    const auto& qvx_b = (b);                                                                                           \
    if (!(qvx_a == qvx_b)) ::qvxwintest::Fail(__FILE__, __LINE__, ::qvxwintest::Describe(#a, #b, qvx_a, qvx_b, note)); \
  } while (0)
