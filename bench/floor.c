/* The least a console program can do for one run: one read of standard input,
 * one write of the run's whole output, exit. OUTPUT names the file whose bytes
 * it writes; bench/run builds one floor per case, statically linked.
 *
 * Built with -DBLOCK=128 it is instead the least a program can do that reads
 * and writes in 128-byte blocks, as the console does: it reads until the end
 * of its input and writes its output 128 bytes at a time. */
#include <unistd.h>

#ifndef OUTPUT
#error "build with -DOUTPUT='\"file\"'"
#endif

__asm__(".section .rodata\n"
        "floor_output:\n"
        ".incbin \"" OUTPUT "\"\n"
        "floor_output_end:\n"
        ".previous\n");
extern const char floor_output[], floor_output_end[];

static char input[1 << 20];

#ifndef BLOCK
int main(void) {
  if (read(0, input, sizeof input) < 0) return 1;
  const ssize_t size = floor_output_end - floor_output;
  if (write(1, floor_output, (size_t)size) != size) return 1;
  _exit(0);
}
#else
int main(void) {
  while (read(0, input, BLOCK) > 0) {
  }
  for (const char *p = floor_output; p < floor_output_end; p += BLOCK) {
    const size_t n = (size_t)(floor_output_end - p) < BLOCK ? (size_t)(floor_output_end - p) : BLOCK;
    if (write(1, p, n) != (ssize_t)n) return 1;
  }
  _exit(0);
}
#endif
