/*
 * Runs queued functions on detached threads that share one State under a single lock. submit
 * queues the work, then wakes a waiting thread or starts a new one. A worker takes from the front
 * until it has idled too long or the pool closes with nothing queued. The destructor joins no
 * thread; it sets closing and wakes the waiters.
 */
#include "desktop/core/dispatch/blocking_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "plim/panic.h"

namespace desktop {

struct BlockingPool::State {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  std::size_t max_threads;
  std::chrono::milliseconds idle;
  std::size_t threads = 0;
  std::size_t waiting = 0;
  bool closing = false;
};

namespace {

void worker(std::shared_ptr<BlockingPool::State> s) {
  std::unique_lock guard(s->lock);
  for (;;) {
    if (s->queue.empty()) {
      if (s->closing) break;
      ++s->waiting;
      const bool woke = s->wake.wait_for(guard, s->idle, [&] { return !s->queue.empty() || s->closing; });
      --s->waiting;
      if (!woke) break;
      continue;
    }
    auto work = std::move(s->queue.front());
    s->queue.pop_front();
    guard.unlock();
    try {
      work();
    } catch (...) {
      // Work is wrapped by its submitter; nothing may end the thread abruptly.
    }
    guard.lock();
  }
  --s->threads;
}

}  // namespace

BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds idle)
    : state_(std::make_shared<State>()) {
  state_->max_threads = max_threads;
  state_->idle = idle;
}

BlockingPool::~BlockingPool() {
  std::lock_guard guard(state_->lock);
  state_->closing = true;
  state_->wake.notify_all();
}

void BlockingPool::submit(std::function<void()> work) {
  std::unique_lock guard(state_->lock);
  state_->queue.push_back(std::move(work));
  // The queue already counts the new work. One waiter with two items queued is too few, so another
  // thread starts if the cap allows.
  if (state_->waiting >= state_->queue.size() || state_->threads >= state_->max_threads) {
    state_->wake.notify_one();
    return;
  }
  ++state_->threads;
  guard.unlock();
  try {
    std::thread(worker, state_).detach();
  } catch (const std::system_error&) {
    guard.lock();
    --state_->threads;
    // With other threads alive the work stays queued for them; with none, nobody would run it.
    if (state_->threads == 0) plim::panic("the blocking pool could not start a thread");
  }
}

std::size_t BlockingPool::threads() const {
  std::lock_guard guard(state_->lock);
  return state_->threads;
}

}  // namespace desktop
