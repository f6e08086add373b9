// The templates of run_jobs and run_job_blocks (job_runner.h).
#pragma once

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace volo::vsim {

// Wraps `work` as a block function that appends one result per job. The wrapper holds `work` by
// reference, which holds up because run_job_blocks returns only after its workers have ended.
template <class Job, class Result>
void run_jobs(const std::function<std::optional<Job>()>& next,
              const std::function<Result(Job&)>& work, const std::function<void(Result&)>& deliver,
              const JobRunOptions& options) {
  run_job_blocks<Job, Result>(
      next,
      [&work](std::span<Job> jobs, std::vector<Result>& results) {
        for (Job& job : jobs) results.push_back(work(job));
      },
      deliver, options);
}

template <class Job, class Result>
void run_job_blocks(const std::function<std::optional<Job>()>& next,
                    const std::function<void(std::span<Job>, std::vector<Result>&)>& work_block,
                    const std::function<void(Result&)>& deliver, const JobRunOptions& options) {
  const unsigned threads = options.threads == 0 ? 1 : options.threads;
  // A block size of 0 would read no job, so the run would end at once with nothing delivered.
  const std::size_t block_size = options.block_size == 0 ? 1 : options.block_size;
  // Blocks taken but not yet delivered, at most.
  const std::size_t window = 4 * static_cast<std::size_t>(threads);

  std::mutex mutex;
  std::condition_variable block_delivered;
  std::size_t blocks_taken = 0;
  std::size_t blocks_delivered = 0;
  bool source_ended = false;
  bool stopped = false;
  bool delivering = false;
  std::exception_ptr source_error;
  std::exception_ptr run_error;
  // Blocks worked before their turn wait here under their block number until blocks_delivered
  // reaches it.
  std::map<std::size_t, std::vector<Result>> finished;
  Progress progress(options.total, options.progress_label, options.share_done, options.progress);

  auto worker = [&] {
    std::vector<Job> jobs;
    jobs.reserve(block_size);
    for (;;) {
      std::size_t block = 0;
      {
        std::unique_lock lock(mutex);
        // With 3 threads the window is 12: once 12 blocks are taken and undelivered, workers sleep
        // here until the oldest is handed over. Without this, one slow block would let `finished`
        // grow without bound.
        block_delivered.wait(lock, [&] {
          return stopped || source_ended || blocks_taken - blocks_delivered < window;
        });
        if (stopped || source_ended) return;
        jobs.clear();
        try {
          while (jobs.size() < block_size) {
            std::optional<Job> job = next();
            if (!job) {
              source_ended = true;
              break;
            }
            jobs.push_back(std::move(*job));
          }
        } catch (...) {
          // Jobs read before the exception stay in `jobs`, so this last block is still worked and
          // delivered.
          source_error = std::current_exception();
          source_ended = true;
        }
        if (source_ended) block_delivered.notify_all();
        if (jobs.empty()) return;
        // The number is given under the same lock as the reading, so block numbers follow the
        // order of the jobs.
        block = blocks_taken++;
      }

      std::vector<Result> results;
      results.reserve(jobs.size());
      try {
        work_block(std::span<Job>(jobs), results);
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!run_error) run_error = std::current_exception();
        stopped = true;
        block_delivered.notify_all();
        return;
      }

      std::unique_lock lock(mutex);
      finished.emplace(block, std::move(results));
      // The delivering thread looks for the next block and clears `delivering` under this same
      // mutex, so a block left here is either found by it or handed over by a later finisher.
      if (delivering) continue;
      // This thread hands over every block that is next in order.
      delivering = true;
      while (!stopped) {
        auto found = finished.find(blocks_delivered);
        if (found == finished.end()) break;
        std::vector<Result> ready = std::move(found->second);
        finished.erase(found);
        // Delivery runs unlocked so that others can take and store blocks meanwhile; `delivering`
        // stays true and keeps them from delivering too.
        lock.unlock();
        try {
          for (Result& result : ready) deliver(result);
          progress.advance(ready.size());
        } catch (...) {
          lock.lock();
          if (!run_error) run_error = std::current_exception();
          stopped = true;
          break;
        }
        lock.lock();
        // Counted only after delivery, so the block being handed over still fills a place in the
        // window.
        ++blocks_delivered;
        block_delivered.notify_all();
      }
      delivering = false;
      block_delivered.notify_all();
    }
  };

  if (threads == 1) {
    worker();
  } else {
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(worker);
    for (std::thread& thread : pool) thread.join();
  }
  progress.finish();
  // A failure in the work or the delivery takes precedence over one from the source.
  if (run_error) std::rethrow_exception(run_error);
  if (source_error) std::rethrow_exception(source_error);
}

template <class Result>
void run_numbered_jobs(
    std::uint64_t count,
    const std::function<void(std::span<std::uint64_t>, std::vector<Result>&)>& work_block,
    const std::function<void(Result&)>& deliver, JobRunOptions options) {
  std::uint64_t next = 0;
  options.total = static_cast<std::size_t>(count);
  run_job_blocks<std::uint64_t, Result>(
      [&next, count, &options]() -> std::optional<std::uint64_t> {
        // A stop looks like the end of the source: blocks already taken are still delivered and
        // nothing is thrown.
        if (next == count || (options.stopped && options.stopped())) return std::nullopt;
        return next++;
      },
      work_block, deliver, options);
}

}  // namespace volo::vsim
