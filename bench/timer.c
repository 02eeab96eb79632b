/* Times whole processes, interleaved: every round starts each command once,
 * in an order rotated by the round, with its input waiting in a pipe and its
 * output going to /dev/null. Prints one line per command: its label and the
 * wall time of every round in nanoseconds, in round order, so that the caller
 * can pair the runs of one round.
 *
 *   bench_timer ROUNDS SPECFILE
 *
 * Each line of SPECFILE: label, input file, program, arguments..., separated
 * by tabs. Every child starts with SIGINT and SIGQUIT at their defaults. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

enum { most_commands = 256, most_arguments = 16 };

struct command {
  char *label;
  char *input;
  size_t input_size;
  char *argv[most_arguments + 1];
  long long *samples;
};

static void fail(const char *what, const char *detail) {
  fprintf(stderr, "bench_timer: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
  exit(2);
}

static char *slurp(const char *path, size_t *size) {
  FILE *f = fopen(path, "rb");
  if (!f) fail("cannot open input", path);
  size_t capacity = 4096, length = 0;
  char *data = malloc(capacity);
  for (;;) {
    if (length == capacity) data = realloc(data, capacity *= 2);
    const size_t n = fread(data + length, 1, capacity - length, f);
    if (n == 0) break;
    length += n;
  }
  fclose(f);
  *size = length;
  return data;
}

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

/* One run: the whole input is in the pipe and its writing end closed before
 * the clock starts, so the program reads a pipe that holds everything. */
static long long run_once(const struct command *c, int null_fd) {
  int p[2];
  if (pipe(p) != 0) fail("pipe", strerror(errno));
  if (c->input_size > 65536 && fcntl(p[1], F_SETPIPE_SZ, (int)c->input_size) < 0)
    fail("input larger than a pipe can hold", c->label);
  for (size_t done = 0; done < c->input_size;) {
    const ssize_t n = write(p[1], c->input + done, c->input_size - done);
    if (n <= 0) fail("filling the pipe", strerror(errno));
    done += (size_t)n;
  }
  close(p[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, p[0], 0);
  posix_spawn_file_actions_adddup2(&actions, null_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, null_fd, 2);
  posix_spawn_file_actions_addclose(&actions, p[0]);
  /* SIGINT and SIGQUIT at their defaults in the child: a timer started from a
   * background job has them ignored, and a program that finds SIGINT ignored
   * takes another way. */
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  const long long start = now_ns();
  const int e = posix_spawn(&pid, c->argv[0], &actions, &attributes, c->argv, environ);
  if (e != 0) fail("cannot start", c->argv[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) fail("waitpid", strerror(errno));
  }
  const long long end = now_ns();
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(p[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("a run did not end with exit code 0", c->label);
  return end - start;
}

int main(int argc, char **argv) {
  if (argc != 3) fail("usage: bench_timer ROUNDS PLANFILE", NULL);
  const long rounds = strtol(argv[1], NULL, 10);
  if (rounds < 1) fail("ROUNDS must be at least 1", NULL);
  FILE *plan = fopen(argv[2], "r");
  if (!plan) fail("cannot open", argv[2]);
  static struct command commands[most_commands];
  size_t count = 0;
  char *line = NULL;
  size_t line_capacity = 0;
  while (getline(&line, &line_capacity, plan) > 0) {
    line[strcspn(line, "\n")] = '\0';
    if (line[0] == '\0') continue;
    if (count == most_commands) fail("too many commands", NULL);
    struct command *c = &commands[count++];
    char *field = strtok(strdup(line), "\t");
    c->label = field;
    c->input = slurp(strtok(NULL, "\t"), &c->input_size);
    size_t k = 0;
    while ((field = strtok(NULL, "\t")) != NULL) {
      if (k == most_arguments) fail("too many arguments", c->label);
      c->argv[k++] = field;
    }
    if (k == 0) fail("no program given", c->label);
    c->samples = calloc((size_t)rounds, sizeof *c->samples);
  }
  free(line);
  fclose(plan);
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) fail("cannot open /dev/null", NULL);
  for (long r = 0; r < rounds; ++r) {
    for (size_t k = 0; k < count; ++k) {
      struct command *c = &commands[(k + (size_t)r) % count];
      c->samples[r] = run_once(c, null_fd);
    }
  }
  for (size_t k = 0; k < count; ++k) {
    printf("%s", commands[k].label);
    for (long r = 0; r < rounds; ++r) printf(" %lld", commands[k].samples[r]);
    printf("\n");
  }
  return 0;
}
