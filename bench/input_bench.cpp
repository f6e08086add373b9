// A whole run of the built program reading 1 MB of redirected standard input:
// the first entry is typed over and cleared half a million times before the
// worked example's entries. Standard output goes to /dev/null.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

std::string megabyte_of_entries() {
  std::string input;
  for (int i = 0; i < 512 * 1024; ++i) input += "9\x1b";
  return input + "1\r60\r50\r5\r25\r.75\rn\r";
}

void redirected_megabyte(benchmark::State& state) {
  char path[] = "/tmp/volo-bench-XXXXXX";
  const int fd = ::mkstemp(path);
  const std::string input = megabyte_of_entries();
  if (fd < 0 || ::write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    state.SkipWithError("cannot write the input file");
    return;
  }
  ::close(fd);
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, path, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(VOLO_BINARY), nullptr};
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, VOLO_BINARY, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed != 0 || ::waitpid(pid, &status, 0) != pid || status != 0) {
      state.SkipWithError("the run did not end in order");
      break;
    }
  }
  ::unlink(path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

BENCHMARK(redirected_megabyte)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
