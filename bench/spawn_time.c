/* Times two commands against each other, each run started directly with
 * posix_spawn (no shell), taking turns: in even rounds the first command
 * runs first, in odd rounds the second, so that a machine that slows down or
 * speeds up meanwhile weighs on both alike.
 *
 *   spawn_time [-n RUNS] [-w WARM] [-d DIR] [-i INPUT] [-o null|pipe]
 *              [-r FILE]... -- COMMAND [ARG...] -- FLOOR [ARG...]
 *
 *   -n RUNS   timed runs of each command (default 10)
 *   -w WARM   untimed runs of each before them (default 1)
 *   -d DIR    the folder both run in (default the current one)
 *   -i INPUT  standard input of every run, opened anew for each (default
 *             /dev/null)
 *   -o WHERE  standard output: /dev/null (null, the default) or a pipe that
 *             this program reads and discards (pipe)
 *   -r FILE   removed before every run, untimed (may be given more than once)
 *
 * A run's time goes from just before posix_spawn to the return of wait4: the
 * process's creation, loading, its work and its end. Every run must end with
 * exit status 0. Prints one line:
 *
 *   RUNS MEDIAN MEAN MIN PEAK FAULTS  MEDIAN MEAN MIN PEAK FAULTS  RATIO
 *
 * for the command, then the floor: times in seconds per run, PEAK the largest
 * maximum resident set of a run in KiB, FAULTS the median of the page faults
 * of a run (minor and major: each costs the process a trap into the kernel,
 * a page found or zeroed and mapped); RATIO is that of the medians. */
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

struct side {
  char **argv;
  double *times;
  double *faults;
  long peak_kib;
};

static const char *input = "/dev/null";
static int to_pipe;
static char **removed;
static int removed_count;

static void die(const char *what) {
  fprintf(stderr, "spawn_time: %s: %s\n", what, strerror(errno));
  exit(2);
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* One run of `side`; returns its time in seconds and its page faults. */
static double run_once(struct side *side, double *faults) {
  posix_spawn_file_actions_t actions;
  struct rusage usage;
  int fds[2] = {-1, -1};
  int i, status, error;
  pid_t pid;
  double start, end;

  for (i = 0; i < removed_count; ++i) {
    if (unlink(removed[i]) != 0 && errno != ENOENT) die(removed[i]);
  }
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
  if (to_pipe) {
    if (pipe(fds) != 0) die("pipe");
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }

  start = now();
  error = posix_spawn(&pid, side->argv[0], &actions, NULL, side->argv, environ);
  if (error != 0) {
    errno = error;
    die(side->argv[0]);
  }
  if (to_pipe) {
    static char sink[64 * 1024];
    close(fds[1]);
    while (read(fds[0], sink, sizeof sink) > 0) {
    }
    close(fds[0]);
  }
  if (wait4(pid, &status, 0, &usage) != pid) die("wait4");
  end = now();

  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "spawn_time: %s ended with %s %d\n", side->argv[0],
            WIFEXITED(status) ? "exit status" : "signal",
            WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    exit(2);
  }
  if (usage.ru_maxrss > side->peak_kib) side->peak_kib = usage.ru_maxrss;
  *faults = (double)(usage.ru_minflt + usage.ru_majflt);
  return end - start;
}

static int compare(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

static double median_of(double *times, int n, double *mean, double *least) {
  double sum = 0;
  int i;
  qsort(times, (size_t)n, sizeof *times, compare);
  for (i = 0; i < n; ++i) sum += times[i];
  *mean = sum / n;
  *least = times[0];
  return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

static void usage(void) {
  fprintf(stderr,
          "usage: spawn_time [-n RUNS] [-w WARM] [-d DIR] [-i INPUT] [-o null|pipe] "
          "[-r FILE]... -- COMMAND [ARG...] -- FLOOR [ARG...]\n");
  exit(2);
}

int main(int argc, char **argv) {
  struct side sides[2];
  int runs = 10, warm = 1, option, i, round;
  const char *dir = NULL;
  double median[2], mean[2], least[2], faults[2];

  removed = calloc((size_t)argc, sizeof *removed);
  if (removed == NULL) die("calloc");
  while ((option = getopt(argc, argv, "+n:w:d:i:o:r:")) != -1) {
    switch (option) {
      case 'n': runs = atoi(optarg); break;
      case 'w': warm = atoi(optarg); break;
      case 'd': dir = optarg; break;
      case 'i': input = optarg; break;
      case 'o':
        if (strcmp(optarg, "pipe") == 0) {
          to_pipe = 1;
        } else if (strcmp(optarg, "null") != 0) {
          usage();
        }
        break;
      case 'r': removed[removed_count++] = optarg; break;
      default: usage();
    }
  }
  /* getopt has consumed the first "--". */
  if (runs < 1 || warm < 0 || optind >= argc) usage();
  sides[0].argv = argv + optind;
  for (i = optind; i < argc && strcmp(argv[i], "--") != 0; ++i) {
  }
  if (i + 1 >= argc || i == optind) usage();
  argv[i] = NULL;
  sides[1].argv = argv + i + 1;
  if (dir != NULL && chdir(dir) != 0) die(dir);

  for (i = 0; i < 2; ++i) {
    sides[i].times = malloc((size_t)runs * sizeof(double));
    sides[i].faults = malloc((size_t)runs * sizeof(double));
    sides[i].peak_kib = 0;
    if (sides[i].times == NULL || sides[i].faults == NULL) die("malloc");
  }
  for (round = -warm; round < runs; ++round) {
    int first = (round & 1) != 0;
    double a_faults, b_faults;
    double a = run_once(&sides[first], &a_faults);
    double b = run_once(&sides[!first], &b_faults);
    if (round >= 0) {
      sides[first].times[round] = a;
      sides[!first].times[round] = b;
      sides[first].faults[round] = a_faults;
      sides[!first].faults[round] = b_faults;
    }
  }
  for (i = 0; i < 2; ++i) {
    double unused_mean, unused_least;
    median[i] = median_of(sides[i].times, runs, &mean[i], &least[i]);
    faults[i] = median_of(sides[i].faults, runs, &unused_mean, &unused_least);
  }
  printf("%d %.9f %.9f %.9f %ld %.0f  %.9f %.9f %.9f %ld %.0f  %.4f\n", runs, median[0],
         mean[0], least[0], sides[0].peak_kib, faults[0], median[1], mean[1], least[1],
         sides[1].peak_kib, faults[1], median[0] / median[1]);
  return 0;
}
