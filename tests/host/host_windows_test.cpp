// The Windows host: how Win32 errors become run-time error numbers, the
// module name, and what reads and writes make of files, pipes and the NUL
// device.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "console/core.hpp"
#include "console/host.hpp"
#include "console/host_windows.hpp"

namespace {

namespace host = console::host;

TEST(ErrorNumbers, Win32ErrorsMapToRunTimeErrors) {
  struct error_case {
    unsigned long e;
    std::uint16_t number;
  };
  // Errors with a run-time counterpart take its number: both disk-full codes give 101, a missing
  // path gives 2 like a missing file, and device failures give 162. Others keep their own number
  // up to 255, as 32, 109 and 232 do, while 256 and ERROR_OPERATION_ABORTED (995) become 162. The
  // low numbers 0, 100 and 106 become 162 as well; kept as it is, 106 would be reported as invalid
  // numeric input.
  constexpr error_case cases[] = {{ERROR_DISK_FULL, 101},
                                  {ERROR_HANDLE_DISK_FULL, 101},
                                  {ERROR_ACCESS_DENIED, 5},
                                  {ERROR_FILE_NOT_FOUND, 2},
                                  {ERROR_PATH_NOT_FOUND, 2},
                                  {ERROR_TOO_MANY_OPEN_FILES, 4},
                                  {ERROR_INVALID_HANDLE, 6},
                                  {ERROR_GEN_FAILURE, 162},
                                  {ERROR_WRITE_FAULT, 162},
                                  {ERROR_READ_FAULT, 162},
                                  {ERROR_NOT_READY, 162},
                                  {ERROR_CRC, 162},
                                  {ERROR_INVALID_FUNCTION, 162},
                                  {0, 162},
                                  {100, 162},
                                  {106, 162},
                                  {ERROR_BROKEN_PIPE, 109},
                                  {ERROR_NO_DATA, 232},
                                  {ERROR_SHARING_VIOLATION, 32},
                                  {255, 255},
                                  {256, 162},
                                  {ERROR_OPERATION_ABORTED, 162}};
  for (const error_case& c : cases) {
    // Both steps are checked as one: failure_of wraps the raw Win32 code, and run_time_error turns
    // the result into the reported number.
    EXPECT_EQ(console::detail::run_time_error(host::failure_of(c.e)), c.number)
        << "Win32 error " << c.e;
  }
}

TEST(ModuleName, DirectoryAndExeSuffixDropped) {
  struct name_case {
    const char* argv0;
    const char* module;
  };
  // A backslash, a slash or a drive's colon ends the directory part. The suffix matches in either
  // case and goes once, so "a.exe.exe" keeps "a.exe", and a name that is nothing but ".exe" stays
  // whole rather than becoming empty. The letters that remain keep their case.
  constexpr name_case cases[] = {{"divisors", "divisors"},
                                 {"divisors.exe", "divisors"},
                                 {"DIVISORS.EXE", "DIVISORS"},
                                 {R"(C:\bin\lister.exe)", "lister"},
                                 {R"(Z:\tmp\a b.Exe)", "a b"},
                                 {"./divisors", "divisors"},
                                 {"C:divisors.exe", "divisors"},
                                 {"a.exe.exe", "a.exe"},
                                 {".exe", ".exe"},
                                 {"divisors.ex", "divisors.ex"},
                                 {R"(\\server\share\x.exe)", "x"},
                                 {"", ""}};
  for (const name_case& c : cases) {
    EXPECT_EQ(host::module_name(c.argv0), c.module) << "argv[0] " << c.argv0;
  }
}

// Standard input or output replaced by a handle for the length of a test.
class StandardHandle {
public:
  // The old handle is fetched before the new one is set, or the destructor would have nothing to
  // go back to.
  StandardHandle(DWORD which, HANDLE h) : which_(which), saved_(GetStdHandle(which)) {
    SetStdHandle(which_, h);
  }
  // A copy would put the saved handle back a second time, possibly while another replacement is in
  // force.
  StandardHandle(const StandardHandle&) = delete;
  StandardHandle& operator=(const StandardHandle&) = delete;
  // Neither handle is closed here; the replacement belongs to the test. Declared after its Pipe,
  // this object is destroyed first, so the standard stream never refers to an end that is already
  // closed.
  ~StandardHandle() { SetStdHandle(which_, saved_); }

private:
  DWORD which_;
  HANDLE saved_;
};

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  // A failure is only recorded, because a constructor cannot use the ASSERT macros, which return
  // from the function. Size 0 asks for the system's default buffer.
  Pipe() { EXPECT_NE(CreatePipe(&read, &write, nullptr, 0), 0); }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read != nullptr) {
      CloseHandle(read);
    }
    // Null marks the end as closed, so that the destructor does not close the same handle again
    // after a test closed it early.
    read = nullptr;
  }
  void close_write() {
    if (write != nullptr) {
      CloseHandle(write);
    }
    write = nullptr;
  }
};

// A pipe, in non-blocking mode (PIPE_NOWAIT) too, takes the rest of a short
// write later; the NUL device is as a file, where a short write is a full
// device.
TEST(Streams, PipesFilesAndTheNulDeviceAreNoConsoleAndOnlyAPipeCanWait) {
  Pipe p;
  const HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  {
    // The inner block puts the former output back before the next replacement, and below before
    // the NUL handle is closed.
    const StandardHandle out(STD_OUTPUT_HANDLE, p.write);
    EXPECT_FALSE(host::is_console(host::channel::output));
    EXPECT_TRUE(host::can_wait(host::channel::output));
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    // If the system refuses the mode, only the check that depends on it is left out.
    if (SetNamedPipeHandleState(p.write, &mode, nullptr, nullptr) != 0) {
      EXPECT_TRUE(host::can_wait(host::channel::output)) << "in non-blocking mode";
    }
  }
  {
    const StandardHandle out(STD_OUTPUT_HANDLE, nul);
    EXPECT_FALSE(host::is_console(host::channel::output));
    EXPECT_FALSE(host::can_wait(host::channel::output));
  }
  CloseHandle(nul);
}

TEST(Streams, PipeDataThenItsEndOnceTheWriterHasClosed) {
  Pipe p;
  const StandardHandle in(STD_INPUT_HANDLE, p.read);
  DWORD n = 0;
  ASSERT_NE(WriteFile(p.write, "12\r\n", 4, &n, nullptr), 0);
  // The four bytes stay in the pipe after this close. With the write end still open, the second
  // read below would wait for more data instead of finding the end.
  p.close_write();
  std::array<std::uint8_t, 128> block{};
  const host::transfer first = host::read(block.data(), block.size());
  EXPECT_EQ(std::string(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(first.count)),
            "12\r\n");
  EXPECT_FALSE(first.error.refused());
  const host::transfer end = host::read(block.data(), block.size());
  EXPECT_EQ(end.count, 0U);
  EXPECT_FALSE(end.error.refused()) << "the writer's close is the end of the data, not an error";
  EXPECT_FALSE(end.interrupted);
}

TEST(Streams, WriteToAPipeWhoseReaderHasGoneIsABrokenPipe) {
  Pipe p;
  p.close_read();
  const StandardHandle out(STD_OUTPUT_HANDLE, p.write);
  const std::array<std::uint8_t, 3> bytes{'a', 'b', 'c'};
  const host::transfer t = host::write(host::channel::output, bytes.data(), bytes.size());
  // The broken pipe is told by a flag on top of the refusal, so a caller can tell it from other
  // errors.
  EXPECT_TRUE(t.broken_pipe);
  EXPECT_TRUE(t.error.refused());
  EXPECT_FALSE(t.interrupted);
}

TEST(Streams, FileGetsTheBytesAndAClosedHandleIsError6) {
  std::array<char, MAX_PATH> dir{};
  std::array<char, MAX_PATH> path{};
  ASSERT_NE(GetTempPathA(dir.size(), dir.data()), 0U);
  // With 0 as its number argument the call also creates the file, so the open below has to accept
  // an existing one. Closing the handle deletes it.
  ASSERT_NE(GetTempFileNameA(dir.data(), "con", 0, path.data()), 0U);
  const HANDLE file = CreateFileA(path.data(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  {
    const StandardHandle out(STD_OUTPUT_HANDLE, file);
    EXPECT_FALSE(host::is_console(host::channel::output));
    EXPECT_FALSE(host::can_wait(host::channel::output));
    const std::array<std::uint8_t, 4> bytes{'1', ' ', '2', ' '};
    const host::transfer t = host::write(host::channel::output, bytes.data(), bytes.size());
    EXPECT_EQ(t.count, 4U);
    EXPECT_FALSE(t.error.refused());
  }
  // Reads and writes on this handle share one position, which is 4 after the write; without going
  // back, the read would return nothing.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  std::array<char, 8> back{};
  DWORD n = 0;
  ASSERT_NE(ReadFile(file, back.data(), back.size(), &n, nullptr), 0);
  EXPECT_EQ(std::string(back.data(), n), "1 2 ");
  CloseHandle(file);

  // The handle is null here, and the read must report the number that ERROR_INVALID_HANDLE maps
  // to.
  const StandardHandle in(STD_INPUT_HANDLE, nullptr);
  std::array<std::uint8_t, 16> block{};
  EXPECT_EQ(console::detail::run_time_error(host::read(block.data(), block.size()).error), 6);
}

TEST(Streams, InputIsReadyWithDataOrTheEndAndNotOnAnEmptyPipe) {
  Pipe p;
  const StandardHandle in(STD_INPUT_HANDLE, p.read);
  EXPECT_FALSE(host::input_ready());
  DWORD n = 0;
  ASSERT_NE(WriteFile(p.write, "\n", 1, &n, nullptr), 0);
  EXPECT_TRUE(host::input_ready());
  std::array<std::uint8_t, 4> block{};
  EXPECT_EQ(host::read(block.data(), block.size()).count, 1U);
  EXPECT_FALSE(host::input_ready()) << "input_ready consumed nothing, the read took the byte";
  p.close_write();
  EXPECT_TRUE(host::input_ready()) << "the end of the pipe is there at once";
}

// The system's handler thread, played by a thread of the test: the event
// arrives while the main thread waits in a request.
class Interruption : public ::testing::Test {
protected:
  // The tests count on open to leave no interruption pending: the first one ends with its own
  // still unacknowledged, and the last expects none.
  void SetUp() override {
    host::open(true);
    console::detail::attention.store(false);  // lowered, as a run starts
  }
  void TearDown() override {
    // Destroying a thread that is still joinable terminates the program, and the handler must be
    // done before the host is opened afresh.
    if (arriving_.joinable()) {
      arriving_.join();
    }
    host::open(true);
  }
  void interrupt_in(DWORD milliseconds, unsigned long event = CTRL_C_EVENT) {
    // Assigning to a joinable thread would terminate the program, so an earlier arrival is waited
    // for first.
    if (arriving_.joinable()) {
      arriving_.join();
    }
    arriving_ = std::thread([this, milliseconds, event] {
      Sleep(milliseconds);
      handled_ = host::deliver_control_event(event);
    });
  }
  std::thread arriving_;
  // Written by the arriving thread without a lock, so a test reads it only after joining that
  // thread.
  bool handled_ = false;
};

TEST_F(Interruption, ReleasesAReadThatWaitsOnAnEmptyPipe) {
  Pipe p;
  const StandardHandle in(STD_INPUT_HANDLE, p.read);
  EXPECT_FALSE(host::interrupt_requested());
  // The delay lets the main thread enter the read first. The write end stays open and empty, so
  // nothing but the interruption can end that read.
  interrupt_in(100);
  std::array<std::uint8_t, 16> block{};
  const host::transfer t = host::read(block.data(), block.size());
  EXPECT_TRUE(console::detail::attention.load())
      << "an arriving interruption raises the library's flag";
  EXPECT_TRUE(t.interrupted);
  EXPECT_EQ(t.count, 0U);
  EXPECT_FALSE(t.error.refused()) << "a released request is an interruption, never an error";
  EXPECT_TRUE(host::interrupt_requested());
  arriving_.join();
  EXPECT_TRUE(handled_);
}

TEST_F(Interruption, AcknowledgedUntilAFurtherOneReleasesAWriteThatWaits) {
  interrupt_in(0, CTRL_BREAK_EVENT);
  // No request is waiting this time, so the test polls for the arrival, giving up after 1000
  // sleeps of a millisecond or more.
  for (int k = 0; k < 1000 && !host::interrupt_requested(); ++k) {
    Sleep(1);
  }
  ASSERT_TRUE(host::interrupt_requested());
  arriving_.join();  // the handler returns once the run has seen the interruption
  EXPECT_TRUE(handled_);
  host::acknowledge_interrupt();
  EXPECT_FALSE(host::interrupt_requested());

  // A pipe nobody reads fills, and the final write-out waits in it.
  Pipe p;
  const StandardHandle out(STD_OUTPUT_HANDLE, p.write);
  // One mebibyte, far more than the pipe's default buffer holds, so the writes cannot all complete
  // without a reader.
  const std::vector<std::uint8_t> bytes(1U << 20U, 'x');
  EXPECT_FALSE(host::write(host::channel::output, bytes.data(), 1).interrupted)
      << "an acknowledged interruption is no longer pending";
  interrupt_in(200);
  std::size_t written = 0;
  host::transfer t;
  do {
    // Each call starts at the first byte again, which is fine because all bytes are alike; only
    // the number still to write shrinks. A part taken before the interruption counts too.
    t = host::write(host::channel::output, bytes.data(), bytes.size() - written);
    written += t.count;
  } while (!t.interrupted && !t.error.refused() && written < bytes.size());
  EXPECT_TRUE(t.interrupted) << written << " bytes written";
  // Bytes left over show that the interruption came during the wait, not after everything had been
  // written.
  EXPECT_LT(written, bytes.size());
  EXPECT_FALSE(t.error.refused());
}

TEST_F(Interruption, ClosingTheConsoleIsLeftToTheSystem) {
  // False tells the system that the event was not handled, so its own handling follows. Called
  // directly, since nothing has to wait for it.
  EXPECT_FALSE(host::deliver_control_event(CTRL_CLOSE_EVENT));
  EXPECT_FALSE(host::interrupt_requested());
}

TEST(Image, ReportPlacesAreOffsetsFromTheImageBase) {
  const auto base = host::image_base();
  // The load address can differ from run to run, so it is compared with the system's own answer
  // for the running program, not with a constant.
  EXPECT_EQ(base, reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)));
}

}  // namespace
