/* The least a Windows console program can do for one run: one read of
 * standard input, one write of the run's whole output, exit. OUTPUT names
 * the file whose bytes it writes; bench/run-wine builds one floor per case
 * with MinGW-w64, statically linked, as the programs are. */
#include <windows.h>

#ifndef OUTPUT
#error "build with -DOUTPUT='\"file\"'"
#endif

__asm__(".section .rdata\n"
        "floor_output:\n"
        ".incbin \"" OUTPUT "\"\n"
        "floor_output_end:\n"
        ".text\n");
extern const char floor_output[], floor_output_end[];

static char input[1 << 20];

int main(void) {
  DWORD n = 0;
  ReadFile(GetStdHandle(STD_INPUT_HANDLE), input, sizeof input, &n, NULL);
  const DWORD size = (DWORD)(floor_output_end - floor_output);
  if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), floor_output, size, &n, NULL) || n != size) {
    ExitProcess(1);
  }
  ExitProcess(0);
}
