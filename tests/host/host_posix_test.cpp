// The POSIX host: how system errors become run-time error numbers, what an
// arriving keyboard interruption raises, and that it ends a read or a write
// at any moment.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "console/core.hpp"
#include "console/host.hpp"
#include "console/host_posix.hpp"

// The host's looks at a stream go through here (the test is linked with
// --wrap=pselect): after a look that found the stream ready, `after_ready`
// runs once, as if something else happened just then.
std::function<void()> after_ready;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<int> looks{0};

// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int __real_pselect(int n, fd_set* r, fd_set* w, fd_set* x, const timespec* t,
                              const sigset_t* m);
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int __wrap_pselect(int n, fd_set* r, fd_set* w, fd_set* x, const timespec* t,
                              const sigset_t* m) {
  const int ready = __real_pselect(n, r, w, x, t, m);
  ++looks;
  if (ready > 0 && after_ready) {
    const std::function<void()> now = std::move(after_ready);
    after_ready = nullptr;
    now();
  }
  return ready;
}

namespace {

TEST(ErrorNumbers, SystemErrorsMapToRunTimeErrors) {
  struct error_case {
    int e;
    std::uint16_t number;
  };
  constexpr error_case cases[] = {
      {ENOSPC, 101},      {EFBIG, 101},   {EACCES, 5},  {EPERM, 5},   {ENOENT, 2},
      {EMFILE, 4},        {ENFILE, 4},    {EBADF, 6},   {EIO, 162},   {ENXIO, 162},
      {EISDIR, 21},       {EPIPE, 32},    {EAGAIN, 11}, {EINVAL, 22}, {ENETDOWN, 162},
      {ENETUNREACH, 162}, {EISCONN, 162}, {0, 162},     {300, 162},   {255, 255},
  };
  for (const error_case& c : cases) {
    EXPECT_EQ(console::detail::run_time_error(console::host::failure_of(c.e)), c.number)
        << "errno " << c.e;
  }
}

// The handler that open installs marks the interruption for the requests and
// raises the library's flag, so that the next operation looks at it.
TEST(Interruption, ArrivalRaisesTheFlagAndIsPendingUntilAcknowledged) {
  std::signal(SIGINT, SIG_DFL);
  console::host::open(true);
  console::detail::attention.store(false);
  ASSERT_FALSE(console::host::interrupt_requested());
  ASSERT_EQ(std::raise(SIGINT), 0);
  EXPECT_TRUE(console::detail::attention.load());
  EXPECT_TRUE(console::host::interrupt_requested());
  console::host::acknowledge_interrupt();
  EXPECT_FALSE(console::host::interrupt_requested());
  EXPECT_TRUE(console::detail::attention.load()) << "the host never lowers the flag";
  console::host::open(false);  // the system's handling again for the rest
  std::signal(SIGINT, SIG_DFL);
}

// Started with the interruption ignored (a background job of a shell that
// has no job control), the run keeps it ignored: no handler is installed, not
// even for a moment.
TEST(Interruption, IgnoredOnEntryStaysIgnored) {
  std::signal(SIGINT, SIG_IGN);
  console::host::open(true);
  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGINT, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  ASSERT_EQ(std::raise(SIGINT), 0);
  EXPECT_FALSE(console::host::interrupt_requested());
  console::host::open(false);
  std::signal(SIGINT, SIG_DFL);
}

// A standard stream is a pipe shared with a second party, which acts just
// after the host's look found the stream ready (it takes the waiting bytes,
// or fills the pipe), and the interruption arrives at that moment too: the
// request must come back interrupted at once, not wait in the system for a
// reader or a writer that may never come. Should it wait, a helper ends the
// wait after two seconds (it writes one more byte, or drains the pipe), and
// the request then comes back with what it moved.
class RequestAfterTheLook : public testing::Test {
protected:
  // Makes `fd` a pipe's end: its read end for standard input, else its write end.
  void SetUp() override {
    ASSERT_EQ(::pipe(ends.data()), 0);
    const int own_end = fd == 0 ? ends[0] : ends[1];
    saved = ::dup(fd);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(::dup2(own_end, fd), fd);
    std::signal(SIGINT, SIG_DFL);
    console::host::open(true);
    looks = 0;
  }

  void TearDown() override {
    if (helper > 0) {
      ::kill(helper, SIGKILL);
      ::waitpid(helper, nullptr, 0);
    }
    after_ready = nullptr;
    console::host::open(false);
    std::signal(SIGINT, SIG_DFL);
    ::dup2(saved, fd);
    ::close(saved);
    ::close(ends[0]);
    ::close(ends[1]);
  }

  // Starts the helper that ends a wait after two seconds by `end_wait`: a
  // process of its own, so that the request's signals and timers stay the
  // test's alone (and no thread is needed, which some emulators run badly).
  void end_a_wait_by(const std::function<void()>& end_wait) {
    helper = ::fork();
    if (helper == 0) {
      ::sleep(2);
      end_wait();
      ::_exit(0);
    }
  }

  int fd = 0;
  std::array<int, 2> ends{};
  int saved = -1;
  pid_t helper = -1;
};

class ReadAfterTheLook : public RequestAfterTheLook {};
class WriteAfterTheLook : public RequestAfterTheLook {
protected:
  void SetUp() override {
    fd = 1;
    RequestAfterTheLook::SetUp();
  }
};

TEST_F(ReadAfterTheLook, EndsWhenASecondReaderTookTheBytes) {
  ASSERT_EQ(::write(ends[1], "abc", 3), 3);
  after_ready = [this] {
    std::array<char, 8> taken{};
    static_cast<void>(::read(ends[0], taken.data(), taken.size()));  // the second reader
    std::raise(SIGINT);
  };
  end_a_wait_by([this] { static_cast<void>(::write(ends[1], "z", 1)); });
  std::array<std::uint8_t, 16> into{};
  const console::host::transfer t = console::host::read(into.data(), into.size());
  if (looks == 0) {
    GTEST_SKIP() << "the host's look goes to a call other than pselect here";
  }
  EXPECT_TRUE(t.interrupted) << "the interruption was held until more input came";
  EXPECT_EQ(t.count, 0U);
}

TEST_F(WriteAfterTheLook, EndsWhenASecondWriterFilledThePipe) {
  const int room = ::fcntl(ends[1], F_GETPIPE_SZ);
  if (room <= 0) {
    GTEST_SKIP() << "the system does not say how much a pipe holds";
  }
  after_ready = [this, room] {
    // The second writer: the empty pipe's whole room, taken in one write.
    const std::vector<char> fill(static_cast<std::size_t>(room), 'f');
    static_cast<void>(::write(ends[1], fill.data(), fill.size()));
    std::raise(SIGINT);
  };
  end_a_wait_by([this, room] {
    std::vector<char> drained(static_cast<std::size_t>(room) + 16);
    static_cast<void>(::read(ends[0], drained.data(), drained.size()));
  });
  const std::array<std::uint8_t, 3> text{'a', 'b', 'c'};
  const console::host::transfer t =
      console::host::write(console::host::channel::output, text.data(), text.size());
  if (looks == 0) {
    GTEST_SKIP() << "the host's look goes to a call other than pselect here";
  }
  EXPECT_TRUE(t.interrupted);
  EXPECT_EQ(t.count, 0U) << "the interruption was held until a reader made room";
}

}  // namespace
