/* Fault injection for the engine's write tests, preloaded with LD_PRELOAD: makes the Nth
 * write-like call (write, pwrite, writev, fsync, fdatasync, msync, ftruncate, fallocate,
 * rename) on a file under one folder fail with a chosen errno, and counts such calls; a
 * negative N fails every call from the -Nth on. Hard links (link) fail only when named: a
 * folder whose file system has none (FAT, exFAT) answers EPERM. linkat is left alone: Qt
 * names its O_TMPFILE files with it, and such file systems never give one.
 * Armed from the environment at load (QB_FAULT_CALL=any|write|sync|truncate|rename|link,
 * QB_FAULT_N, QB_FAULT_ERRNO=ENOSPC|EIO|<number>, QB_FAULT_PATH) or by qb_fault_arm().
 * QB_FAULT_TRACE=1 names each call made to fail on standard error. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum { kWrite = 1, kSync = 2, kTruncate = 4, kRename = 8, kAny = 15, kLink = 16 };

static char g_folder[PATH_MAX];
static size_t g_folderLength;
static atomic_int g_kinds;      /* 0: disarmed */
static atomic_long g_target;    /* the call number that fails, 1-based; 0: count only; -N: every one from N */
static atomic_long g_counted;   /* matching calls since arming */
static atomic_long g_fired;     /* calls made to fail since arming */
static atomic_int g_errno = ENOSPC;

static int kindsOf(const char* name)
{
    if (!name || !*name || !strcmp(name, "any")) return kAny;
    int kinds = 0;
    if (strstr(name, "write")) kinds |= kWrite;
    if (strstr(name, "sync")) kinds |= kSync;
    if (strstr(name, "truncate") || strstr(name, "fallocate")) kinds |= kTruncate;
    if (strstr(name, "rename")) kinds |= kRename;
    if (strstr(name, "link")) kinds |= kLink;
    return kinds ? kinds : kAny;
}

/* Arms the fault: the `n`th call of `calls` on a file under `folder` fails with `err`
 * (n == 0 only counts). Resets the counters. */
void qb_fault_arm(const char* calls, long n, int err, const char* folder)
{
    atomic_store(&g_kinds, 0);
    snprintf(g_folder, sizeof g_folder, "%s", folder ? folder : "/");
    g_folderLength = strlen(g_folder);
    while (g_folderLength > 1 && g_folder[g_folderLength - 1] == '/') g_folder[--g_folderLength] = '\0';
    atomic_store(&g_target, n);
    atomic_store(&g_errno, err);
    atomic_store(&g_counted, 0);
    atomic_store(&g_fired, 0);
    atomic_store(&g_kinds, kindsOf(calls));
}

void qb_fault_disarm(void) { atomic_store(&g_kinds, 0); }
long qb_fault_counted(void) { return atomic_load(&g_counted); }
long qb_fault_fired(void) { return atomic_load(&g_fired); }

static int underFolder(const char* path)
{
    if (!path) return 0;
    char absolute[PATH_MAX];
    if (path[0] != '/') {
        if (!getcwd(absolute, sizeof absolute)) return 0;
        size_t used = strlen(absolute);
        snprintf(absolute + used, sizeof absolute - used, "/%s", path);
        path = absolute;
    }
    if (g_folderLength == 1) return 1;
    return strncmp(path, g_folder, g_folderLength) == 0 &&
           (path[g_folderLength] == '/' || path[g_folderLength] == '\0');
}

static int fdUnderFolder(int fd)
{
    char link[64], target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return 0;
    target[n] = '\0';
    return target[0] == '/' && underFolder(target);
}

/* The file mapped at `addr`, from /proc/self/maps. */
static int mappingUnderFolder(const void* addr)
{
    FILE* maps = fopen("/proc/self/maps", "re");
    if (!maps) return 0;
    char line[PATH_MAX + 128];
    int found = 0;
    const uintptr_t a = (uintptr_t)addr;
    while (!found && fgets(line, sizeof line, maps)) {
        unsigned long from = 0, to = 0;
        int pathAt = 0;
        if (sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &from, &to, &pathAt) < 2 || a < from || a >= to) continue;
        char* path = line + pathAt;
        path[strcspn(path, "\n")] = '\0';
        found = path[0] == '/' && underFolder(path) ? 1 : -1;
    }
    fclose(maps);
    return found > 0;
}

/* Counts a matching call; true when it is the one to fail. */
static int failsNow(const char* call, int fd, const char* path)
{
    const long number = atomic_fetch_add(&g_counted, 1) + 1;
    const long target = atomic_load(&g_target);
    if (target >= 0 ? number != target : number < -target) return 0;
    atomic_fetch_add(&g_fired, 1);
    if (getenv("QB_FAULT_TRACE")) {
        char note[PATH_MAX + 128], link[64], target[PATH_MAX] = "";
        if (fd >= 0) {
            snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            const ssize_t length = readlink(link, target, sizeof target - 1);
            target[length > 0 ? length : 0] = '\0';
            path = target;
        }
        const int n = snprintf(note, sizeof note, "faultinject: %s %s, call %ld\n", call, path ? path : "", number);
        if (n > 0) syscall(SYS_write, 2, note, (size_t)n);
    }
    return 1;
}

/* Returns -1 with errno set when this call must fail; `matches` is evaluated only when armed. */
#define FAULT_POINT(kind, matches, fd, path)                                                 \
    do {                                                                                     \
        if ((atomic_load(&g_kinds) & (kind)) && (matches) && failsNow(__func__, fd, path)) {  \
            errno = atomic_load(&g_errno);                                                   \
            return -1;                                                                       \
        }                                                                                    \
    } while (0)

#define REAL(name) \
    static __typeof__(&name) real; \
    if (!real) real = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

ssize_t write(int fd, const void* buf, size_t count)
{
    REAL(write);
    FAULT_POINT(kWrite, fdUnderFolder(fd), fd, NULL);
    return real(fd, buf, count);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset)
{
    REAL(pwrite);
    FAULT_POINT(kWrite, fdUnderFolder(fd), fd, NULL);
    return real(fd, buf, count, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset)
{
    REAL(pwrite64);
    FAULT_POINT(kWrite, fdUnderFolder(fd), fd, NULL);
    return real(fd, buf, count, offset);
}

ssize_t writev(int fd, const struct iovec* iov, int count)
{
    REAL(writev);
    FAULT_POINT(kWrite, fdUnderFolder(fd), fd, NULL);
    return real(fd, iov, count);
}

ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t offset)
{
    REAL(pwritev);
    FAULT_POINT(kWrite, fdUnderFolder(fd), fd, NULL);
    return real(fd, iov, count, offset);
}

int fsync(int fd)
{
    REAL(fsync);
    FAULT_POINT(kSync, fdUnderFolder(fd), fd, NULL);
    return real(fd);
}

int fdatasync(int fd)
{
    REAL(fdatasync);
    FAULT_POINT(kSync, fdUnderFolder(fd), fd, NULL);
    return real(fd);
}

int msync(void* addr, size_t length, int flags)
{
    REAL(msync);
    FAULT_POINT(kSync, mappingUnderFolder(addr), -1, NULL);
    return real(addr, length, flags);
}

int ftruncate(int fd, off_t length)
{
    REAL(ftruncate);
    FAULT_POINT(kTruncate, fdUnderFolder(fd), fd, NULL);
    return real(fd, length);
}

int ftruncate64(int fd, off64_t length)
{
    REAL(ftruncate64);
    FAULT_POINT(kTruncate, fdUnderFolder(fd), fd, NULL);
    return real(fd, length);
}

/* posix_fallocate reports its error as the result, not through errno. */
int posix_fallocate(int fd, off_t offset, off_t length)
{
    REAL(posix_fallocate);
    if ((atomic_load(&g_kinds) & kTruncate) && fdUnderFolder(fd) && failsNow(__func__, fd, NULL))
        return atomic_load(&g_errno);
    return real(fd, offset, length);
}

int posix_fallocate64(int fd, off64_t offset, off64_t length)
{
    return posix_fallocate(fd, (off_t)offset, (off_t)length);
}

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    REAL(fallocate);
    FAULT_POINT(kTruncate, fdUnderFolder(fd), fd, NULL);
    return real(fd, mode, offset, length);
}

int rename(const char* from, const char* to)
{
    REAL(rename);
    FAULT_POINT(kRename, underFolder(to) || underFolder(from), -1, to);
    return real(from, to);
}

int link(const char* from, const char* to)
{
    REAL(link);
    FAULT_POINT(kLink, underFolder(to) || underFolder(from), -1, to);
    return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    REAL(renameat);
    FAULT_POINT(kRename, (toDir == AT_FDCWD && underFolder(to)) || (toDir != AT_FDCWD && fdUnderFolder(toDir)), -1, to);
    return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    REAL(renameat2);
    FAULT_POINT(kRename, (toDir == AT_FDCWD && underFolder(to)) || (toDir != AT_FDCWD && fdUnderFolder(toDir)), -1, to);
    return real(fromDir, from, toDir, to, flags);
}

__attribute__((constructor)) static void armFromEnvironment(void)
{
    const char* folder = getenv("QB_FAULT_PATH");
    if (!folder || !*folder) return;
    const char* n = getenv("QB_FAULT_N");
    const char* err = getenv("QB_FAULT_ERRNO");
    int code = ENOSPC;
    if (err && !strcmp(err, "EIO")) code = EIO;
    else if (err && *err >= '0' && *err <= '9') code = atoi(err);
    qb_fault_arm(getenv("QB_FAULT_CALL"), n ? atol(n) : 0, code, folder);
}
