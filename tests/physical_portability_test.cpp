// The physical flight gives the same bits whatever builds it: the test's own
// build, gcc without optimisation, clang with it, and gcc for aarch64 run
// under an emulator, where those are installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/physical_bits.h"
#include "tests/support/process.h"

namespace volo::testing {
namespace {

// Tries the directories of PATH in order and returns the first entry of that name. It tests
// existence alone, not whether the file can be executed.
std::optional<std::string> on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (std::filesystem::exists(candidate)) return candidate.string();
  }
  return std::nullopt;
}

struct Build {
  const char* compiler;
  std::vector<std::string> flags;
  const char* runner;  // an emulator to run the result, or nullptr
};

TEST(PhysicalPortability, EveryBuildGivesTheSameBits) {
  const std::string expected = physical_flight_bits();
  // A floor on the length, so that two empty or cut-short outputs can't pass as equal.
  ASSERT_GT(expected.size(), 10000u);
  // The aarch64 program is linked statically, so the emulator needs no aarch64 loader or shared
  // libraries on the host.
  const Build builds[] = {
      {"g++", {"-O0"}, nullptr},
      {"clang++", {"-O2"}, nullptr},
      {"aarch64-linux-gnu-g++", {"-O2", "-static"}, "qemu-aarch64"},
  };
  const std::string source = VOLO_SOURCE_DIR;
  std::vector<std::string> sources;
  for (const auto& entry : std::filesystem::directory_iterator(source + "/physical")) {
    if (entry.path().extension() == ".cpp") sources.push_back(entry.path().string());
  }
  sources.push_back(source + "/tests/support/physical_bits_main.cpp");
  int compared = 0;
  for (const Build& b : builds) {
    const std::optional<std::string> compiler = on_path(b.compiler);
    // A build without an emulator gets an engaged but empty string, so `!runner` below holds only
    // when a named emulator is missing.
    const std::optional<std::string> runner =
        b.runner ? on_path(b.runner) : std::optional<std::string>(std::string());
    if (!compiler || !runner) {
      std::printf("skipped: %s%s%s not installed\n", b.compiler, b.runner ? " or " : "",
                  b.runner ? b.runner : "");
      continue;
    }
    TemporaryDirectory dir;
    ProcessOptions compile;
    // Contraction would fuse a * b + c into one instruction that rounds once instead of twice.
    // aarch64 always has that instruction and baseline x86-64 doesn't, so the bits could differ.
    compile.arguments = {"-std=c++20", "-ffp-contract=off", "-fno-fast-math", "-I" + source,
                         "-o",         dir.file("bits")};
    compile.arguments.insert(compile.arguments.end(), b.flags.begin(), b.flags.end());
    compile.arguments.insert(compile.arguments.end(), sources.begin(), sources.end());
    const ProcessResult built = run_process(*compiler, compile);
    ASSERT_EQ(built.status, 0) << b.compiler << ": " << built.errors;
    ProcessOptions run;
    std::string program = dir.file("bits");
    // Under an emulator the built program becomes the argument and the emulator the process to
    // start.
    if (b.runner) {
      run.arguments = {program};
      program = *runner;
    }
    const ProcessResult ran = run_process(program, run);
    ASSERT_EQ(ran.status, 0) << b.compiler << ": " << ran.errors;
    // Compared inside EXPECT_TRUE, so a mismatch doesn't print both long outputs, and the
    // remaining builds are still tried.
    EXPECT_TRUE(ran.output == expected) << b.compiler << " gives other bits";
    ++compared;
  }
  if (compared == 0) GTEST_SKIP() << "no other compiler installed";
}

}  // namespace
}  // namespace volo::testing
