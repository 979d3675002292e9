// Putting a step's outputs in place: the library's lock, the temporaries a
// writer makes and the cleaning of those its writers left, and the commit
// that swaps each output's CSV and descriptor with their new versions (and
// back, when one of them cannot go in place). Every file-system call of it
// goes through a seam a test can fail or hold.
//
// The rules the commit keeps:
// - a member is its old pair byte for byte or its new pair whole, and the
//   message says which;
// - every file it judges (the temporaries it wrote, each version it sets
//   aside) is held open from the judgement to the rename, and after each
//   rename the name must hold that very file with the size it had: when it
//   does not (another process put a file under the name meanwhile), or when
//   the state of a file cannot be read, what the rename put there goes back,
//   the commit fails and every output is as it was;
// - only a failed rename proves a file gone: a look that finds nothing
//   where the commit put a file changes nothing;
// - a name the commit believes empty is never replaced: a file found there
//   fails the commit;
// - it never removes or puts in place a file that it did not make or set
//   aside itself;
// - putting members in place and cleaning hold the library's lock taken
//   exclusive; readers open a pair under it taken shared.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalends::host {

struct DataSet;
struct DataStore;
struct LibraryDir;

// The file-system calls of putting members in place, taking a library's
// lock, making temporaries and cleaning, as a test hook sees them. `look` is
// the look at a file's state (whether it is there, and which file it is);
// `identity` the look at an open file or directory (the file a step wrote,
// a member file opened to be read or held, a library directory); `read` the opening and reading of a member file
// (a descriptor, or a CSV to hash it); `list` the reading of a library
// directory; `lock_wait` comes when a lock is held by another process and
// the caller is about to wait for it, and `thread` when the thread that
// tells that wait is started. A rename into a name believed empty comes as
// `rename` and then `no_replace` (the rename that never replaces; EINVAL
// there is a file system without it).
enum class FileCall { lock, link, rename, unlink, fsync, sync_directory, look, lock_wait, identity, read, list, thread,
                      no_replace };
// A test's hook, called before each such call with the file it acts on (for
// link and rename the name it makes; for lock "shared" or "exclusive"; for
// lock_wait and thread the library's name; for identity the file's or the
// directory's name): an answer other than 0 fails the call with that errno
// (lock_wait cannot fail). It may also hold the process there. None in the
// product.
using FileCallHook = std::function<int(FileCall call, const std::string& file)>;
void set_file_call_hook(FileCallHook hook);
// False, with errno set, when the test hook fails the call.
bool file_call_allowed(FileCall call, const std::string& file);

// A library's lock: flock on a descriptor of its directory opened for the
// purpose, so that every holder, in this process or another, is apart.
// Exclusive while members are put in place and stale temporaries removed;
// shared while a member's CSV and descriptor are opened for reading and
// while a temporary is made. Where the file system takes no locks (or the
// directory cannot be opened again), none is held, with a note once per
// library and step. Waiting for another process that holds it is noted once
// per library and step, after about two seconds, and goes on until the lock
// is free.
class LibraryLock {
public:
    LibraryLock(const LibraryDir& lib, bool exclusive);
    ~LibraryLock() { release(); }
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;
    void release();
    // Whether taking it waited for another process.
    bool waited() const { return waited_; }

private:
    int fd_ = -1;
    bool waited_ = false;
};

// Creates a fresh file beside `base` in the library directory, its name to
// name (cleared on failure). Its writer holds it (a lock on the file) for as
// long as it is open, so no other writer takes it for a stale one.
int create_temp(DataStore& store, const LibraryDir& lib, const std::string& base, std::string& name);

// What cleaning did: why it refused (nothing was moved or removed then),
// a note for the user, and the versions it put back in place.
struct Cleaning {
    std::string refused;
    std::string note;
    std::string restored;
};
// Removes what writers of a member (the lower-case base of its files) left
// when they ended before they finished; the library's lock must be held
// exclusive. After a wait for that lock (its holder may have been killed),
// temporaries still held are looked at again for a moment.
Cleaning remove_stale_temporaries(const LibraryDir& lib, const std::string& base, bool waited);

// Whether two libraries are one directory: nullopt, with why naming the
// directory, when the identity of either cannot be read.
std::optional<bool> same_directory(const LibraryDir& a, const LibraryDir& b, std::string& why);

// Removes the file `name` of the library when it is the file open on fd (a
// temporary its writer did not put in place); another file under that name
// stays.
void remove_own_file(const LibraryDir& lib, const std::string& name, int fd);

// Puts written outputs in place together; why[k] is "" for an output ready
// to go (written, synced, its descriptor made) or why it is not. Each output
// not put in place is logged saying what it is; 0 or kStatusDataSetFailed.
int32_t commit_outputs(DataStore& store, const std::vector<DataSet*>& outputs, std::vector<std::string> why);

}  // namespace kalends::host
