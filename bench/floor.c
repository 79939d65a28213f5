/* The floor of a run: what any program that reads the run's two files and
 * writes its output must spend, with nothing of this program's work in it.
 * Plain C with only the C library, so that its start-up is that of the
 * smallest program the system can start.
 *
 *   floor SHAPE RESULT INPUT...
 *       reads every INPUT through a 64 KiB block, then writes the records that
 *       SHAPE lists: each console record with one write of its own to
 *       standard output, the file records gathered in a 64 KiB block and
 *       written to the file RESULT a block at a time.
 *
 *   floor --shape CONSOLE RESULT > SHAPE
 *       describes the output of one real run: the console bytes it wrote and
 *       the result file, both cut into records after each LF, as runs of
 *       records of one length (struct run, in the machine's byte order).
 *
 *   floor --show SHAPE
 *       prints SHAPE a run a line: "c LENGTH COUNT" (COUNT console records
 *       of LENGTH bytes) or "f LENGTH COUNT" (the same for the file).
 *
 * The floor takes its shape in with one read, as the runs it holds in
 * memory: what it spends on learning what to write is no part of the cost
 * of input and output (reading a text of a thousand lines with fscanf would
 * cost it more instructions than all its reads and writes). */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define BLOCK_SIZE (64 * 1024)
#define MAX_RUNS 4096

struct run {
  int64_t target; /* 'c' console, 'f' file */
  int64_t length;
  int64_t count;
};

static struct run runs[MAX_RUNS];
static int run_count;
static char block[BLOCK_SIZE];

static void die(const char *what) {
  perror(what);
  exit(1);
}

static int open_file(const char *name, int flags) {
  int fd = open(name, flags, 0666);
  if (fd < 0) die(name);
  return fd;
}

static void write_all(int fd, const char *bytes, size_t size) {
  while (size > 0) {
    ssize_t put = write(fd, bytes, size);
    if (put <= 0) die("write");
    bytes += put;
    size -= (size_t)put;
  }
}

static void add_run(char target, size_t length, long count) {
  if (run_count > 0 && runs[run_count - 1].target == target &&
      runs[run_count - 1].length == (int64_t)length) {
    runs[run_count - 1].count += count;
    return;
  }
  if (run_count == MAX_RUNS) {
    fprintf(stderr, "more than %d runs of records\n", MAX_RUNS);
    exit(1);
  }
  runs[run_count].target = target;
  runs[run_count].length = (int64_t)length;
  runs[run_count].count = count;
  ++run_count;
}

/* Cuts the file `name` after each LF and adds the lengths, run-length coded. */
static void describe(char target, const char *name) {
  int fd = open_file(name, O_RDONLY);
  size_t length = 0;
  ssize_t got;
  while ((got = read(fd, block, sizeof block)) > 0) {
    const char *p = block, *end = block + got, *lf;
    while ((lf = memchr(p, '\n', (size_t)(end - p))) != NULL) {
      add_run(target, length + (size_t)(lf + 1 - p), 1);
      length = 0;
      p = lf + 1;
    }
    length += (size_t)(end - p);
  }
  if (length > 0) add_run(target, length, 1);
  close(fd);
}

static int describe_run(const char *console, const char *result) {
  describe('c', console);
  describe('f', result);
  write_all(STDOUT_FILENO, (const char *)runs, (size_t)run_count * sizeof *runs);
  return 0;
}

/* Reads the runs of the shape file `name` in one piece. */
static void read_shape(const char *name) {
  int fd = open_file(name, O_RDONLY);
  ssize_t got = read(fd, runs, sizeof runs);
  if (got < 0 || got % (ssize_t)sizeof *runs != 0) die(name);
  run_count = (int)(got / (ssize_t)sizeof *runs);
  close(fd);
}

static int show_shape(const char *name) {
  int i;
  read_shape(name);
  for (i = 0; i < run_count; ++i) {
    printf("%c %lld %lld\n", (char)runs[i].target, (long long)runs[i].length,
           (long long)runs[i].count);
  }
  return 0;
}

int main(int argc, char **argv) {
  size_t longest = 2, used = 0;
  long line_feeds = 0;
  char *record;
  int i, result;

  if (argc == 4 && strcmp(argv[1], "--shape") == 0) return describe_run(argv[2], argv[3]);
  if (argc == 3 && strcmp(argv[1], "--show") == 0) return show_shape(argv[2]);
  if (argc < 3) {
    fprintf(stderr, "usage: %s SHAPE RESULT INPUT... | --shape CONSOLE RESULT | --show SHAPE\n",
            argv[0]);
    return 2;
  }

  /* The shape of the output. */
  read_shape(argv[1]);
  for (i = 0; i < run_count; ++i) {
    if ((size_t)runs[i].length > longest) longest = (size_t)runs[i].length;
  }

  /* Reading the inputs: every byte passes through memory once. */
  for (i = 3; i < argc; ++i) {
    int fd = open_file(argv[i], O_RDONLY);
    ssize_t got;
    while ((got = read(fd, block, sizeof block)) > 0) {
      const char *p = block;
      while ((p = memchr(p, '\n', (size_t)(block + got - p))) != NULL) {
        ++line_feeds;
        ++p;
      }
    }
    close(fd);
  }

  /* The records: blanks ending in CR LF. */
  record = malloc(longest);
  if (record == NULL) die("malloc");
  memset(record, ' ', longest);
  record[longest - 2] = '\r';
  record[longest - 1] = '\n';
  result = open_file(argv[2], O_WRONLY | O_CREAT | O_TRUNC);
  for (i = 0; i < run_count; ++i) {
    const char *bytes = record + longest - runs[i].length;
    int64_t n;
    for (n = 0; n < runs[i].count; ++n) {
      if (runs[i].target == 'c') {
        write_all(STDOUT_FILENO, bytes, runs[i].length);
        continue;
      }
      if (used + runs[i].length > BLOCK_SIZE) {
        write_all(result, block, used);
        used = 0;
      }
      memcpy(block + used, bytes, runs[i].length);
      used += runs[i].length;
    }
  }
  write_all(result, block, used);
  if (close(result) != 0) die(argv[2]);
  free(record);
  return line_feeds < 0;
}
