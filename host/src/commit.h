// Putting a step's outputs in place: the library's lock, the temporaries a
// writer makes and the cleaning of those its writers left, and the commit
// that swaps each output's CSV and descriptor with their new versions (and
// back, when one of them cannot go in place). Every file-system call of it
// goes through a seam a test can fail or hold.
//
// The rules the commit keeps:
// - a member is its old pair byte for byte or its new pair whole, and the
//   message says which;
// - the new version of each file must be there: when it is not, or when the
//   state of a file cannot be read, the commit fails and every output is as
//   it was;
// - it never removes a file that it did not make or set aside itself;
// - putting members in place and cleaning hold the library's lock taken
//   exclusive; readers open a pair under it taken shared.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kalends::host {

struct DataSet;
struct DataStore;
struct LibraryDir;

// The file-system calls of putting members in place, taking a library's
// lock, making temporaries and cleaning, as a test hook sees them. `look` is
// the look at a file's state (whether it is there); `lock_wait` comes when a
// lock is held by another process and the caller is about to wait for it.
enum class FileCall { lock, link, rename, unlink, fsync, sync_directory, look, lock_wait };
// A test's hook, called before each such call with the file it acts on (for
// link and rename the name it makes; for lock "shared" or "exclusive"; for
// lock_wait the library's name): an answer other than 0 fails the call with
// that errno (lock_wait cannot fail). It may also hold the process there.
// None in the product.
using FileCallHook = std::function<int(FileCall call, const std::string& file)>;
void set_file_call_hook(FileCallHook hook);
// False, with errno set, when the test hook fails the call.
bool file_call_allowed(FileCall call, const std::string& file);

// A library's lock: flock on a descriptor of its directory opened for the
// purpose, so that every holder, in this process or another, is apart.
// Exclusive while members are put in place and stale temporaries removed;
// shared while a member's CSV and descriptor are opened for reading and
// while a temporary is made. Where the file system takes no locks, none is
// held. Waiting for another process that holds it is noted once, after
// about two seconds, and goes on until the lock is free.
class LibraryLock {
public:
    LibraryLock(const LibraryDir& lib, bool exclusive);
    ~LibraryLock() { release(); }
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;
    void release();

private:
    int fd_ = -1;
};

// Creates a fresh file beside `base` in the library directory, its name to
// name (cleared on failure). Its writer holds it (a lock on the file) for as
// long as it is open, so no other writer takes it for a stale one.
int create_temp(DataStore& store, const LibraryDir& lib, const std::string& base, std::string& name);

// Removes what writers of a member (the lower-case base of its files) left
// when they ended before they finished; the library's lock must be held
// exclusive. "" or, when versions kept aside cannot be sorted out, why not
// (they stay where they are).
std::string remove_stale_temporaries(const LibraryDir& lib, const std::string& base);

// Puts written outputs in place together; why[k] is "" for an output ready
// to go (written, synced, its descriptor made) or why it is not. Each output
// not put in place is logged saying what it is; 0 or kStatusDataSetFailed.
int32_t commit_outputs(DataStore& store, const std::vector<DataSet*>& outputs, std::vector<std::string> why);

}  // namespace kalends::host
