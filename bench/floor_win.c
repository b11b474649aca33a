/* The parallel floor of a folder walk on Windows: one FindFirstFileExW
 * pass over every folder on N threads, in no order, without sorting and
 * without output; the same calls and flags as folvex-list.exe's reads
 * (FindExInfoBasic, FIND_FIRST_EX_LARGE_FETCH, paths in the \\?\ form).
 * What a lister that reads folders on several threads must at least do;
 * folvex-list.exe is measured against it (bench/compare_wine.sh).
 *
 * usage: floor_win THREADS FOLDER      (FOLDER an absolute Windows path)
 * Prints the number of entries seen on standard error.
 * Built with mingw-w64: x86_64-w64-mingw32-gcc -O2 -municode floor_win.c
 */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

/* Folders still to read, as paths without the trailing "\*"; `pending`
 * counts those queued or being read, so the walk is over when it is 0. */
static CRITICAL_SECTION lock;
static CONDITION_VARIABLE more;
static wchar_t** queue;
static size_t queued, capacity;
static size_t pending;
static volatile LONG64 entries;

static void push(wchar_t* path) {
    EnterCriticalSection(&lock);
    if (queued == capacity) {
        capacity = capacity ? capacity * 2 : 1024;
        queue = realloc(queue, capacity * sizeof *queue);
        if (queue == NULL) abort();
    }
    queue[queued++] = path;
    ++pending;
    WakeConditionVariable(&more);
    LeaveCriticalSection(&lock);
}

static wchar_t* joined(const wchar_t* folder, size_t folderLength, const wchar_t* name) {
    const size_t nameLength = wcslen(name);
    wchar_t* path = malloc((folderLength + 1 + nameLength + 1) * sizeof *path);
    if (path == NULL) abort();
    wmemcpy(path, folder, folderLength);
    path[folderLength] = L'\\';
    wmemcpy(path + folderLength + 1, name, nameLength + 1);
    return path;
}

static DWORD WINAPI work(void* unused) {
    (void)unused;
    LONG64 seen = 0;
    WIN32_FIND_DATAW data;
    for (;;) {
        EnterCriticalSection(&lock);
        while (queued == 0 && pending > 0) SleepConditionVariableCS(&more, &lock, INFINITE);
        if (queued == 0) {
            LeaveCriticalSection(&lock);
            break;
        }
        wchar_t* folder = queue[--queued];
        LeaveCriticalSection(&lock);
        const size_t length = wcslen(folder);
        wchar_t* pattern = joined(folder, length, L"*.*");
        HANDLE find = FindFirstFileExW(pattern, FindExInfoBasic, &data, FindExSearchNameMatch,
                                       NULL, FIND_FIRST_EX_LARGE_FETCH);
        free(pattern);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const wchar_t* n = data.cFileName;
                if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
                ++seen;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) push(joined(folder, length, n));
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        free(folder);
        EnterCriticalSection(&lock);
        if (--pending == 0) WakeAllConditionVariable(&more);
        LeaveCriticalSection(&lock);
    }
    InterlockedAdd64(&entries, seen);
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 || _wtoi(argv[1]) < 1) {
        fputs("usage: floor_win THREADS FOLDER\n", stderr);
        return 2;
    }
    const int threads = _wtoi(argv[1]);
    /* The \\?\ form of the folder, its trailing separators cut. */
    size_t length = wcslen(argv[2]);
    while (length > 0 && (argv[2][length - 1] == L'\\' || argv[2][length - 1] == L'/')) --length;
    wchar_t* root = malloc((4 + length + 1) * sizeof *root);
    if (root == NULL) return 1;
    wmemcpy(root, L"\\\\?\\", 4);
    wmemcpy(root + 4, argv[2], length);
    root[4 + length] = 0;
    for (wchar_t* c = root + 4; *c; ++c) {
        if (*c == L'/') *c = L'\\';
    }
    if (GetFileAttributesW(root) == INVALID_FILE_ATTRIBUTES) {
        fwprintf(stderr, L"%ls: cannot be read\n", argv[2]);
        return 1;
    }
    InitializeCriticalSection(&lock);
    InitializeConditionVariable(&more);
    push(root);
    HANDLE* ids = calloc((size_t)threads, sizeof *ids);
    if (ids == NULL) return 1;
    for (int i = 0; i < threads; ++i) ids[i] = CreateThread(NULL, 0, work, NULL, 0, NULL);
    for (int i = 0; i < threads; ++i) {
        WaitForSingleObject(ids[i], INFINITE);
        CloseHandle(ids[i]);
    }
    fprintf(stderr, "%lld\n", (long long)entries);
    free(ids);
    free(queue);
    return 0;
}
