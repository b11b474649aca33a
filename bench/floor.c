/* The floor of a folder walk: one getdents64 pass over every folder,
 * depth first, single-threaded, without sorting and without output. What
 * any lister must at least do; folvex-list is measured against it.
 *
 * usage: floor FOLDER
 * Prints the number of entries seen on standard error.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static unsigned long long entries;

static void walk(int fd) {
    /* One buffer per level: a subfolder is walked in the middle of its
     * parent's buffer. Deep enough for the bench tree, not for chains. */
    char buffer[64 * 1024] __attribute__((aligned(8)));
    for (;;) {
        ssize_t got = getdents64(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            struct dirent64* d = (struct dirent64*)(buffer + at);
            at += d->d_reclen;
            const char* n = d->d_name;
            if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
            ++entries;
            if (d->d_type == DT_DIR) {
                int child = openat(fd, n, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
                if (child >= 0) {
                    walk(child);
                    close(child);
                }
            }
        }
    }
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: floor FOLDER\n", stderr);
        return 2;
    }
    int fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    walk(fd);
    close(fd);
    fprintf(stderr, "%llu\n", entries);
    return 0;
}
