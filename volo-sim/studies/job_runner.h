// Runs many independent jobs on threads and hands their results over in the
// order of the jobs, so the output is the same bytes for any number of
// threads. Jobs are taken in blocks from a source that is read in order (a
// file may be streamed through it): at most a few blocks per thread are in
// flight, so memory does not grow with the number of jobs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "volo-sim/studies/progress.h"

namespace volo::vsim {

struct JobRunOptions {
  unsigned threads = 1;
  std::size_t block_size = 256;        // jobs per block
  std::optional<std::size_t> total;    // the number of jobs when known (for the progress line)
  std::function<double()> share_done;  // else how much is done, 0 to 1, when known
  std::string progress_label = "flights";
  bool progress = true;  // false: no progress line at all
  // run_numbered_jobs takes no more jobs once this says so (a signal came).
  std::function<bool()> stopped;
};

// The number of threads when --jobs is not given: the machine's cores.
unsigned default_thread_count();

// `next` gives the jobs in order, nothing once there are no more; it is
// called under a lock, by one thread at a time. `work` turns a job into its
// result on any thread. `deliver` gets every result in the order of the jobs,
// on one thread at a time. An exception from `next` ends the source there:
// the jobs before it are still worked and delivered, then it is thrown
// again. An exception from `work` or `deliver` stops the run and is thrown
// again once the threads have ended.
template <class Job, class Result>
void run_jobs(const std::function<std::optional<Job>()>& next,
              const std::function<Result(Job&)>& work, const std::function<void(Result&)>& deliver,
              const JobRunOptions& options);

// The same with the jobs worked a block at a time: `work_block` appends the
// result of each job of the block to `results`, in order (so that it can fly
// the block's flights side by side).
template <class Job, class Result>
void run_job_blocks(const std::function<std::optional<Job>()>& next,
                    const std::function<void(std::span<Job>, std::vector<Result>&)>& work_block,
                    const std::function<void(Result&)>& deliver, const JobRunOptions& options);

// The jobs numbered 0 to count - 1, in order, worked a block at a time as
// run_job_blocks works them (a study's points, a dispersion's samples).
// options.total is the count.
template <class Result>
void run_numbered_jobs(
    std::uint64_t count,
    const std::function<void(std::span<std::uint64_t>, std::vector<Result>&)>& work_block,
    const std::function<void(Result&)>& deliver, JobRunOptions options);

}  // namespace volo::vsim

#include "volo-sim/studies/job_runner_impl.h"
