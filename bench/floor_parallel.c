/* The parallel floor of a folder walk: one getdents64 pass over every
 * folder on N threads, in no order, without sorting and without output.
 * What a lister that reads folders on several threads must at least do;
 * folvex-list is measured against it.
 *
 * usage: floor_parallel THREADS FOLDER
 * Prints the number of entries seen on standard error.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Folders still to read, as open descriptors; `pending` counts those
 * queued or being read, so the walk is over when it is 0. */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t more = PTHREAD_COND_INITIALIZER;
static int* queue;
static size_t queued, capacity;
static size_t pending;
static atomic_ullong entries;

static void push(int fd) {
    pthread_mutex_lock(&lock);
    if (queued == capacity) {
        capacity = capacity ? capacity * 2 : 1024;
        queue = realloc(queue, capacity * sizeof *queue);
        if (queue == NULL) abort();
    }
    queue[queued++] = fd;
    ++pending;
    pthread_cond_signal(&more);
    pthread_mutex_unlock(&lock);
}

static void* work(void* unused) {
    (void)unused;
    char buffer[64 * 1024] __attribute__((aligned(8)));
    unsigned long long seen = 0;
    for (;;) {
        pthread_mutex_lock(&lock);
        while (queued == 0 && pending > 0) pthread_cond_wait(&more, &lock);
        if (queued == 0) {
            pthread_mutex_unlock(&lock);
            break;
        }
        int fd = queue[--queued];
        pthread_mutex_unlock(&lock);
        for (;;) {
            ssize_t got = getdents64(fd, buffer, sizeof buffer);
            if (got <= 0) break;
            for (ssize_t at = 0; at < got;) {
                struct dirent64* d = (struct dirent64*)(buffer + at);
                at += d->d_reclen;
                const char* n = d->d_name;
                if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
                ++seen;
                if (d->d_type == DT_DIR) {
                    int child = openat(fd, n, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
                    if (child >= 0) push(child);
                }
            }
        }
        close(fd);
        pthread_mutex_lock(&lock);
        if (--pending == 0) pthread_cond_broadcast(&more);
        pthread_mutex_unlock(&lock);
    }
    atomic_fetch_add(&entries, seen);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 3 || atoi(argv[1]) < 1) {
        fputs("usage: floor_parallel THREADS FOLDER\n", stderr);
        return 2;
    }
    const int threads = atoi(argv[1]);
    int fd = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        perror(argv[2]);
        return 1;
    }
    push(fd);
    pthread_t* ids = calloc((size_t)threads, sizeof *ids);
    if (ids == NULL) return 1;
    for (int i = 0; i < threads; ++i) pthread_create(&ids[i], NULL, work, NULL);
    for (int i = 0; i < threads; ++i) pthread_join(ids[i], NULL);
    fprintf(stderr, "%llu\n", (unsigned long long)atomic_load(&entries));
    free(ids);
    free(queue);
    return 0;
}
