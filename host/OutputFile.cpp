/*
 * Writes the command line's output through a temporary file beside the real target and moves it
 * into place only on Commit. Create follows the output path's symbolic links, so that the
 * temporary file and the rename land in the target's own folder, and opens a new, uniquely named
 * file; File gives the stream to write to. Commit copies the old file's permissions (and on POSIX
 * its owner where allowed), closes the stream and renames over the target. A failed Commit,
 * Discard and the destructor all remove the temporary file, and a second Create discards the first
 * one's.
 */
#include "host/OutputFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifndef _WIN32
namespace {

// The directory part of path with its trailing slash, or empty when there is no slash, so a
// relative link target can be joined to the link's own folder: "a/b/link" gives "a/b/".
std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace
#endif

std::string ResolveOutputTarget(const std::string& path) {
#ifdef _WIN32
    return path;
#else
    std::string current = path;
    // As many links as the system itself follows; a loop is left to the open that follows.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        // A path that does not exist or is not a link ends the chain; a missing final target is
        // returned as it is, so the new file is made there.
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        // A link's st_size is the length of the text it holds; where that reads as 0, the buffer
        // falls back to PATH_MAX.
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = readlink(current.c_str(), &target[0], target.size());
        // A link that cannot be read ends the walk at the link itself.
        if (n <= 0) return current;
        target.resize(static_cast<size_t>(n));
        // An absolute target replaces the path; a relative one is taken from the link's folder:
        // "out/x.png" pointing to "../y.png" becomes "out/../y.png".
        current = target[0] == '/' ? target : Folder(current) + target;
    }
    return current;
#endif
}

bool SameExistingFile(const std::string& a, const std::string& b) {
#ifdef _WIN32
    char fa[MAX_PATH * 4], fb[MAX_PATH * 4];
    if (!_fullpath(fa, a.c_str(), sizeof fa) || !_fullpath(fb, b.c_str(), sizeof fb)) return false;
    struct _stat sa, sb;
    if (_stat(fa, &sa) != 0 || _stat(fb, &sb) != 0) return false;
    return _stricmp(fa, fb) == 0;
#else
    struct stat sa, sb;
    // Both paths must exist. Device and inode compare equal for any spelling of the same file,
    // hard links included.
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#endif
}

bool OutputFile::Create(const std::string& out, std::string& error) {
    // Anything left from an earlier Create is closed and removed first.
    Discard();
    out_ = out;
    target_ = ResolveOutputTarget(out);
    // The counter is shared by every OutputFile in the process and the process id separates
    // processes, so a target "pic.png" in process 123 tries "pic.png.tmp123-0", then
    // "pic.png.tmp123-1" if that name exists.
    static unsigned counter = 0;
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
#ifdef _WIN32
        const int pid = _getpid();
#else
        const int pid = static_cast<int>(getpid());
#endif
        tempPath_ = target_ + ".tmp" + std::to_string(pid) + "-" + std::to_string(counter++);
#ifdef _WIN32
        fd = _open(tempPath_.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) file_ = _fdopen(fd, "wb");
#else
        // O_EXCL refuses a name that already exists instead of writing into it; the 0666 mode is
        // narrowed by the umask until Commit copies the old file's mode.
        fd = open(tempPath_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) file_ = fdopen(fd, "wb");
#endif
        if (file_) return true;
        // Only a name that is taken is worth another try; a descriptor that opened but could not
        // become a stream, or any other error, ends the attempts.
        if (fd >= 0 || errno != EEXIST) break;
    }
    // Saved before close and remove, which may change errno.
    const int why = errno;
    if (fd >= 0) {
#ifdef _WIN32
        _close(fd);
#else
        close(fd);
#endif
        std::remove(tempPath_.c_str());
    }
    tempPath_.clear();
    error = "cannot write " + out + ": " + std::strerror(why);
    return false;
}

bool OutputFile::Commit(std::string& error) {
    if (!file_) {
        error = "cannot write " + out_ + ": nothing was written";
        return false;
    }
#ifndef _WIN32
    // The replaced file's permissions (and, where allowed, owner) pass to the new one.
    struct stat old;
    // Only a file that is being replaced passes on its mode; a new output keeps the mode it was
    // created with.
    if (stat(target_.c_str(), &old) == 0) {
        const int fd = fileno(file_);
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only its owner or root may hand a file to someone else; the permissions still pass.
        }
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
        fchmod(fd, old.st_mode & 07777);
    }
#endif
    // Closing before the rename flushes the buffered data, so a write error that only shows at
    // close leaves the old output in place.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) {
        error = "cannot write " + out_ + ": " + std::strerror(errno);
        Discard();
        return false;
    }
#ifdef _WIN32
    // MOVEFILE_REPLACE_EXISTING lets an existing target be replaced, which std::rename refuses on
    // Windows.
    const bool renamed = MoveFileExA(tempPath_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    const bool renamed = std::rename(tempPath_.c_str(), target_.c_str()) == 0;
#endif
    if (!renamed) {
        error = "cannot write " + out_ + ": " + std::strerror(errno);
        Discard();
        return false;
    }
    // The temporary name is now the output, so a later Discard or the destructor must not remove
    // it.
    tempPath_.clear();
    return true;
}

void OutputFile::Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!tempPath_.empty()) std::remove(tempPath_.c_str());
    tempPath_.clear();
}
