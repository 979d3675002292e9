// Putting outputs in place: the library's lock, temporaries and their
// cleaning, and the commit's swaps.
#include "commit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>

#include "datasets_impl.h"

namespace kalends::host {

namespace {

FileCallHook& file_call_hook() {
    static FileCallHook hook;
    return hook;
}

// How long a lock is waited for before the wait is noted.
constexpr auto kQuietWait = std::chrono::seconds(2);

// Takes flock `how` on fd; false with errno set when it cannot be taken.
bool take_lock(int fd, int how) {
    while (::flock(fd, how) != 0)
        if (errno != EINTR) return false;
    return true;
}

// A fresh name beside the file `base`: ".base.tmp-PID-N" for a file being
// written, ".base.old-PID-N" for a version kept aside while members are put
// in place.
std::string temp_name(DataStore& store, const std::string& base, const char* kind = "tmp") {
    return "." + base + "." + kind + "-" + std::to_string(::getpid()) + "-" + std::to_string(++store.temp_counter);
}

// Looks at `file` of the library: "" with here told, or, when its state
// cannot be read (any failure but its absence), why not.
std::string look(const LibraryDir& lib, const std::string& file, bool& here, struct stat* st = nullptr) {
    struct stat own {};
    if (st == nullptr) st = &own;
    if (file_call_allowed(FileCall::look, file) && ::fstatat(lib.fd, file.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0) {
        here = true;
        return {};
    }
    here = false;
    if (errno == ENOENT) return {};
    return in_quotes(file) + " cannot be looked at: " + std::strerror(errno);
}

// Which file a name holds or a descriptor is open on: its device and inode.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    static FileId of(const struct stat& st) { return {st.st_dev, st.st_ino}; }
    bool is(const struct stat& st) const { return dev == st.st_dev && ino == st.st_ino; }
};

// The identity of the file open on fd, called `name` in messages: "" or why
// it cannot be read.
std::string identity(int fd, const std::string& name, FileId& id) {
    struct stat st {};
    if (!file_call_allowed(FileCall::identity, name) || ::fstat(fd, &st) != 0)
        return "the identity of " + in_quotes(name) + " cannot be read: " + std::strerror(errno);
    id = FileId::of(st);
    return {};
}

// Whether some process holds the temporary file `name` (its writer, while
// it writes it). A file that cannot be looked at counts as held.
bool held(const LibraryDir& lib, const std::string& name) {
    const int fd = ::openat(lib.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return !free;
}

// Renames `from` to `to`, a name believed empty, so that a file found there
// is never replaced: false with EEXIST then. Where the file system cannot
// rename so, a second link is made and the first removed; when the first
// cannot be removed, the second goes again and the rename fails. Where no
// link can be made either, a plain rename is the only way left (the README
// names this exception).
bool rename_to_empty(int dir, const std::string& from, const std::string& to) {
    if (!file_call_allowed(FileCall::rename, to)) return false;
    if (file_call_allowed(FileCall::no_replace, to) &&
        ::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    if (file_call_allowed(FileCall::link, to) && ::linkat(dir, from.c_str(), dir, to.c_str(), 0) == 0) {
        if (file_call_allowed(FileCall::unlink, from) && ::unlinkat(dir, from.c_str(), 0) == 0) return true;
        const int err = errno;
        // Both names hold the file: the new one goes again. Where even that
        // fails, the file is where it was asked to go, and the first name is
        // a second link of it (a writer's cleaning removes it).
        if (file_call_allowed(FileCall::unlink, to) && ::unlinkat(dir, to.c_str(), 0) != 0) return true;
        errno = err;
        return false;
    }
    if (errno == EEXIST || errno == ENOENT) return false;
    return ::renameat(dir, from.c_str(), dir, to.c_str()) == 0;
}

// A file the commit or cleaning judged, held open from the judgement until
// it is renamed or removed, so that its inode goes to no other file
// meanwhile: which file it is and the size it had.
struct Held {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    static Held of(int fd, const struct stat& st) { return {fd, st.st_dev, st.st_ino, st.st_size}; }
    // Whether st, a name's, is this file with its size.
    bool is(const struct stat& st) const { return fd >= 0 && dev == st.st_dev && ino == st.st_ino && size == st.st_size; }
};

// The descriptors a commit or a cleaning opened, closed when it ends.
struct Opened {
    std::vector<int> fds;
    Opened() = default;
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    ~Opened() {
        for (int fd : fds) ::close(fd);
    }
    int keep(int fd) {
        if (fd >= 0) fds.push_back(fd);
        return fd;
    }
};

// Holds fd, opened on `file` and now in state `now`, as h when it is the
// file a look found there (looked): "" or why not.
std::string hold_as_looked(const std::string& file, int fd, const struct stat& now, const struct stat& looked, Held& h) {
    if (now.st_dev != looked.st_dev || now.st_ino != looked.st_ino)
        return in_quotes(file) + " was replaced while it was looked at; it is left where it is";
    h = Held::of(fd, now);
    return {};
}

// Holds `file`, which a look found as `looked` (O_PATH: nothing is read):
// "" or why not.
std::string hold(const LibraryDir& lib, const std::string& file, const struct stat& looked, Held& h, Opened& opened) {
    const int fd = opened.keep(::openat(lib.fd, file.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat now {};
    if (fd < 0 || !file_call_allowed(FileCall::identity, file) || ::fstat(fd, &now) != 0)
        return in_quotes(file) + " cannot be looked at: " + std::strerror(errno);
    return hold_as_looked(file, fd, now, looked, h);
}

// Removes `file` while it is h (the same file, the same size); another file
// under that name stays.
void remove_held(const LibraryDir& lib, const std::string& file, const Held& h) {
    struct stat st {};
    bool here = false;
    if (look(lib, file, here, &st).empty() && here && h.is(st) && file_call_allowed(FileCall::unlink, file))
        ::unlinkat(lib.fd, file.c_str(), 0);
}

// What a rename that is checked afterwards did.
enum class Moved {
    yes,   // the name holds the held file
    no,    // the rename failed (err); nothing changed
    back,  // the name held another file, or could not be looked at (why): it is back where it was
    stuck  // and it could not be moved back (err): the name holds it
};
struct Move {
    Moved how;
    int err = 0;
    std::string why;
};

// Renames `from` to `to` (over what `to` holds when replace, else only into
// an empty name), then checks that `to` holds h. When it holds another file
// (one put under `from` after its last look; not_it says so) or cannot be
// looked at, what the rename put there goes back to `from`.
Move move_held(const LibraryDir& lib, const std::string& from, const std::string& to, const Held& h, bool replace,
               const std::string& not_it) {
    const bool moved = replace ? file_call_allowed(FileCall::rename, to) &&
                                     ::renameat(lib.fd, from.c_str(), lib.fd, to.c_str()) == 0
                               : rename_to_empty(lib.fd, from, to);
    if (!moved) return {Moved::no, errno, {}};
    struct stat st {};
    bool here = false;
    std::string why = look(lib, to, here, &st);
    if (why.empty() && here && h.is(st)) return {Moved::yes};
    const bool foreign = why.empty() && here;
    if (why.empty()) why = here ? not_it : in_quotes(to) + " cannot be looked at: " + std::strerror(ENOENT);
    int err = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (rename_to_empty(lib.fd, to, from)) return {Moved::back, 0, why};
        err = errno;
    }
    // What can be neither looked at nor moved back is the file the look
    // just before the rename found under `from`.
    if (!foreign) return {Moved::yes};
    return {Moved::stuck, err, why};
}

std::string cannot_replace(const std::string& file, int err) {
    return in_quotes(file) + " cannot be replaced: " + std::strerror(err);
}

}  // namespace

void set_file_call_hook(FileCallHook hook) { file_call_hook() = std::move(hook); }

bool file_call_allowed(FileCall call, const std::string& file) {
    const FileCallHook& hook = file_call_hook();
    if (!hook) return true;
    const int err = hook(call, file);
    if (err == 0) return true;
    errno = err;
    return false;
}

// ---- The library's lock ----

LibraryLock::LibraryLock(const LibraryDir& lib, bool exclusive) {
    DataStore& store = current_store();
    const std::string library = "library " + lib.name + " (" + in_quotes(lib.directory) + ")";
    const auto unlocked = [&](int err) {
        release();
        log_dataset_note_once(store, library + " cannot be locked (" + std::strerror(err) +
                                         "); it is used without its lock");
    };
    if (!file_call_allowed(FileCall::lock, exclusive ? "exclusive" : "shared")) {
        unlocked(errno);
        return;
    }
    fd_ = ::openat(lib.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int how = exclusive ? LOCK_EX : LOCK_SH;
    if (fd_ >= 0 && take_lock(fd_, how | LOCK_NB)) return;
    if (fd_ < 0 || errno != EWOULDBLOCK) {
        unlocked(errno);
        return;
    }
    // Another process holds it: wait, saying so once when it takes long.
    waited_ = true;
    file_call_allowed(FileCall::lock_wait, lib.name);
    const std::string note = library + " is held by another process; waiting until it is free";
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread teller;
    if (store.notes_given.count(note) == 0) {
        try {
            if (!file_call_allowed(FileCall::thread, lib.name)) throw std::system_error(errno, std::generic_category());
            teller = std::thread([&] {
                std::unique_lock<std::mutex> hold(m);
                if (!cv.wait_for(hold, kQuietWait, [&] { return done; })) log_dataset_note_once(store, note);
            });
        } catch (const std::system_error&) {
            // Without a thread to tell it later, the wait is told now.
            log_dataset_note_once(store, note);
        }
    }
    const bool taken = take_lock(fd_, how);
    const int err = errno;
    {
        std::lock_guard<std::mutex> hold(m);
        done = true;
    }
    cv.notify_one();
    if (teller.joinable()) teller.join();
    if (!taken) unlocked(err);
}

void LibraryLock::release() {
    if (fd_ < 0) return;
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    errno = err;
}

// ---- Temporaries ----

// Made under the library's lock taken shared, so a writer removing stale
// temporaries never sees it before it is held.
int create_temp(DataStore& store, const LibraryDir& lib, const std::string& base, std::string& name) {
    LibraryLock making(lib, false);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temp_name(store, base);
        const int fd = ::openat(lib.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST) break;
    }
    name.clear();
    return -1;
}

// ---- Swapping two versions of a file ----

namespace {

// One file of a member being put in place: the member's file, and the name
// that holds its other version (the new one before, the old one after),
// each with the file it holds, held open. What the member's name holds is
// known once it is first looked at.
struct Swap {
    const LibraryDir* lib;
    std::string name;
    std::string other;
    Held other_file;          // what other holds (before: the file the step wrote)
    Held name_file = {};      // what name holds, when it holds a file
    bool name_known = false;  // name has been looked at
    bool name_held = false;   // name holds a file
    bool other_held = true;   // other holds a file (before: the new version, always)
    // Who judged the other version, in messages: "" for the step.
    std::string judged = {};
    std::string stranded;  // where name's file is when it could not go back
    bool foreign = false;  // name was left holding a file that is not the step's
    // Whether name was left without its file or with a file not the step's.
    bool lost() const { return !stranded.empty() || foreign; }
};

// Swaps what s.name and s.other hold (either may hold nothing); swapping
// again swaps back. Each must hold the file the step put or left there (a
// look that finds a name empty proves nothing: only a failed rename of it
// does), and the state of both must be readable; otherwise nothing is done.
// When both hold a file, name's is first kept under a fresh name (a second
// link, or where no link can be made, moved there), which becomes s.other;
// with links, name is never without a file. Each rename is checked: a name
// that then holds another file than the one renamed (another process put it
// under the old name meanwhile) gets it back out, and name gets its own
// file back. A name believed empty is never replaced. "" or why not; then
// both hold what they held, or, when name's file cannot even be moved back,
// s.stranded names where it is (a writer of the member puts it back).
std::string swap_versions(DataStore& store, Swap& s, bool forward, Opened& opened) {
    const LibraryDir& lib = *s.lib;
    const int dir = lib.fd;
    const std::string other_is = std::string(forward ? "the new" : "the old") + " version of " + in_quotes(s.name);
    const std::string judged = !s.judged.empty() ? s.judged : forward ? "the step wrote" : "the step set aside";
    const std::string other_foreign =
        in_quotes(s.other) + ", " + other_is + ", is not the file " + judged + "; it is left where it is";
    const std::string name_foreign = in_quotes(s.name) + " is not the file " +
                                     (s.judged.empty() ? std::string("the step put in place") : s.judged) +
                                     "; it is left where it is";
    const std::string gone = in_quotes(s.other) + ", " + other_is + ", is gone";
    if (!s.name_known) {
        struct stat st {};
        bool here = false;
        if (std::string e = look(lib, s.name, here, &st); !e.empty()) return e;
        if (here) {
            if (std::string e = hold(lib, s.name, st, s.name_file, opened); !e.empty()) return e;
            if (S_ISDIR(st.st_mode)) return cannot_replace(s.name, EISDIR);
        }
        s.name_known = true;
        s.name_held = here;
    }
    const auto check = [&](const std::string& file, const Held& h, const std::string& foreign) {
        struct stat st {};
        bool here = false;
        std::string e = look(lib, file, here, &st);
        return !e.empty() ? e : here && !h.is(st) ? foreign : std::string();
    };
    if (s.name_held)
        if (std::string e = check(s.name, s.name_file, name_foreign); !e.empty()) return e;
    if (s.other_held)
        if (std::string e = check(s.other, s.other_file, other_foreign); !e.empty()) return e;
    if (!s.name_held && !s.other_held) return {};
    // Where a rename was checked and its file could not go back: `to` holds it.
    const auto stuck = [&](const Move& m, const std::string& from, const std::string& to) {
        s.foreign = true;
        return m.why + "; it cannot be moved back to " + in_quotes(from) + " (" + std::strerror(m.err) + "), so " +
               in_quotes(to) + " holds it";
    };
    const auto put_back = [&](const std::string& kept, const std::string& why) {
        // name's own file, kept aside, goes back into its empty name.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const Move b = move_held(lib, kept, s.name, s.name_file, false,
                                     in_quotes(kept) + ", the version of " + in_quotes(s.name) + " kept aside, was replaced");
            if (b.how == Moved::yes) return why;
            if (b.how != Moved::no) break;
        }
        s.stranded = kept;
        return why;
    };
    if (!s.name_held || !s.other_held) {
        const bool out = s.name_held;  // name's file goes to other
        const std::string& from = out ? s.name : s.other;
        const std::string& to = out ? s.other : s.name;
        const Move m = move_held(lib, from, to, out ? s.name_file : s.other_file, false, out ? name_foreign : other_foreign);
        switch (m.how) {
            case Moved::yes:
                std::swap(s.name_held, s.other_held);
                std::swap(s.name_file, s.other_file);
                return {};
            case Moved::no:
                if (m.err == EEXIST)
                    return in_quotes(to) + " holds a file that was not there a moment before; it is left where it is";
                return m.err == ENOENT && !out ? gone : cannot_replace(s.name, m.err);
            case Moved::back: return m.why;
            case Moved::stuck: return stuck(m, from, to);
        }
    }
    std::string kept;
    bool linked = false;
    for (int attempt = 0;; ++attempt) {
        kept = temp_name(store, s.name, "old");
        if (file_call_allowed(FileCall::link, kept) && ::linkat(dir, s.name.c_str(), dir, kept.c_str(), 0) == 0) {
            linked = true;
            break;
        }
        if (errno == EEXIST && attempt < 100) continue;
        break;
    }
    // The other file goes to name, name's file being at kept (a second link
    // of it, or moved there); refused(err) says why when it cannot go.
    const auto other_to_name = [&](bool over, const auto& refused) -> std::string {
        const Move m = move_held(lib, s.other, s.name, s.other_file, over, other_foreign);
        switch (m.how) {
            case Moved::yes:
                s.other = kept;
                std::swap(s.name_file, s.other_file);
                return {};
            case Moved::no: return refused(m.err);
            case Moved::back: return put_back(kept, m.why);
            case Moved::stuck: s.stranded = kept; return stuck(m, s.other, s.name);
        }
        return {};
    };
    if (linked) {
        // The second link must be of the file judged: when name was replaced
        // just before, it is a second link of what name holds now, and goes.
        struct stat st {};
        bool here = false;
        const std::string e = look(lib, kept, here, &st);
        if (!e.empty() || !here || !s.name_file.is(st)) {
            struct stat now {};
            bool there = false;
            if (e.empty() && here && look(lib, s.name, there, &now).empty() && there && now.st_dev == st.st_dev &&
                now.st_ino == st.st_ino && file_call_allowed(FileCall::unlink, kept))
                ::unlinkat(dir, kept.c_str(), 0);
            return !e.empty() ? e : !here ? in_quotes(kept) + " cannot be looked at: " + std::strerror(ENOENT) : name_foreign;
        }
        return other_to_name(true, [&](int err) {
            // name holds its file still; the second link goes.
            remove_held(lib, kept, s.name_file);
            return err == ENOENT ? gone : cannot_replace(s.name, err);
        });
    }
    // No second link can be made: name's file is moved aside first.
    const Move a = move_held(lib, s.name, kept, s.name_file, false, name_foreign);
    switch (a.how) {
        case Moved::yes: break;
        case Moved::no: return cannot_replace(s.name, a.err);
        case Moved::back: return a.why;
        case Moved::stuck: s.stranded = kept; return stuck(a, s.name, kept);
    }
    return other_to_name(false, [&](int err) {
        return put_back(kept, err == ENOENT ? gone
                              : err == EEXIST
                                  ? in_quotes(s.name) + " holds a file that was not there a moment before; it is left where it is"
                                  : cannot_replace(s.name, err));
    });
}

}  // namespace

// Temporaries (".member.csv.tmp-PID-N", ".member.resource.json.tmp-PID-N")
// that no process holds go, whatever their process numbers. Versions kept
// aside while members were put in place (".member.csv.old-PID-N" ...) are
// sorted out against the pair in place, each held open from its judgement
// to its rename or removal: one that is the very file in place (a second
// link) goes; the pair that fits (a descriptor that records the size and
// hash of its CSV), the descriptor in place first and the CSV in place
// first, is put in place from what was kept aside, and the other versions
// go. When no pair fits, the member is what readers read before the writer
// that left them: the CSV in place, or the one CSV kept aside, passing over
// a CSV that a descriptor of that writer (a stale temporary, or one kept
// aside) fits, which is that writer's new version; with a note. When that
// cannot be told (no CSV in place and several kept aside), or when a file
// or the directory cannot be read, nothing is moved or removed and the
// writer is refused, saying why. The descriptor is put back before the CSV,
// into its empty name, so that when it cannot be nothing has changed; a
// refusal after a change says what was changed.
Cleaning remove_stale_temporaries(const LibraryDir& lib, const std::string& base, bool waited) {
    Cleaning result;
    const std::string listing_failed = "the library directory " + in_quotes(lib.directory) + " cannot be read: ";
    const int fd = file_call_allowed(FileCall::list, lib.directory)
                       ? ::openat(lib.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                       : -1;
    if (fd < 0) {
        result.refused = listing_failed + std::strerror(errno);
        return result;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        result.refused = listing_failed + std::strerror(errno);
        ::close(fd);
        return result;
    }
    const auto digits = [](std::string_view t) {
        return !t.empty() && t.size() <= 20 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string csv = base + ".csv", json = base + ".resource.json";
    // What a temporary of each member file begins with.
    struct Kind {
        std::string prefix;
        bool is_csv;
        bool kept_aside;
    };
    std::vector<Kind> kinds;
    for (const bool is_csv : {true, false})
        for (const bool kept_aside : {false, true})
            kinds.push_back({"." + (is_csv ? csv : json) + (kept_aside ? ".old-" : ".tmp-"), is_csv, kept_aside});
    std::vector<std::string> temporaries, aside_csv, aside_json;
    errno = 0;
    while (const struct dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        for (const Kind& k : kinds) {
            if (!name.starts_with(k.prefix)) continue;
            const std::string_view rest = name.substr(k.prefix.size());
            const std::size_t dash = rest.find('-');
            if (dash == std::string_view::npos || !digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1)))
                continue;
            (!k.kept_aside ? temporaries : k.is_csv ? aside_csv : aside_json).emplace_back(name);
        }
        errno = 0;
    }
    const int listing_error = errno;
    ::closedir(dir);
    if (listing_error != 0) {
        result.refused = listing_failed + std::strerror(listing_error);
        return result;
    }
    // Temporaries no process holds are stale. A writer killed while it held
    // the lock lets go of the lock before its temporaries: after waiting for
    // the lock, they are given a moment.
    std::vector<std::string> stale;
    for (int round = 0; !temporaries.empty(); ++round) {
        std::erase_if(temporaries, [&](const std::string& t) {
            if (held(lib, t)) return false;
            stale.push_back(t);
            return true;
        });
        if (!waited || round == 20) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::sort(stale.begin(), stale.end());
    const auto remove_stale = [&] {
        for (const std::string& t : stale)
            if (file_call_allowed(FileCall::unlink, t)) ::unlinkat(lib.fd, t.c_str(), 0);
    };
    if (aside_csv.empty() && aside_json.empty()) {
        remove_stale();
        return result;
    }
    // The same order whatever order the directory lists them in.
    std::sort(aside_csv.begin(), aside_csv.end());
    std::sort(aside_json.begin(), aside_json.end());

    // Every version judged, held open: for reading, or (a second link of
    // the file in place, which is not read) only to know it.
    Opened opened;
    std::map<std::string, Held> versions;
    const auto open_version = [&](const std::string& f, bool descriptor, const struct stat& looked) {
        struct stat st {};
        const int vfd = opened.keep(file_call_allowed(FileCall::read, f) ? open_member_file(lib, f, &st) : -1);
        if (vfd < 0) return open_failure(descriptor ? "descriptor" : "", f, errno);
        return hold_as_looked(f, vfd, st, looked, versions[f]);
    };
    bool csv_here = false, json_here = false;
    for (auto [file, here, descriptor] : {std::tuple{&csv, &csv_here, false}, std::tuple{&json, &json_here, true}}) {
        struct stat st {};
        if (std::string e = look(lib, *file, *here, &st); !e.empty()) return result.refused = e, result;
        if (*here)
            if (std::string e = open_version(*file, descriptor, st); !e.empty()) return result.refused = e, result;
    }
    // A version kept aside that is the file in place (a second link made
    // before the writer ended) is no other version.
    std::vector<std::string> second_links;
    for (auto [list, in_place, descriptor] :
         {std::tuple{&aside_csv, &csv, false}, std::tuple{&aside_json, &json, true}}) {
        const auto placed = versions.find(*in_place);
        for (const std::string& f : *list) {
            struct stat st {};
            bool there = false;
            if (std::string e = look(lib, f, there, &st); !e.empty()) return result.refused = e, result;
            if (there && placed != versions.end() && st.st_dev == placed->second.dev && st.st_ino == placed->second.ino) {
                if (std::string e = hold(lib, f, st, versions[f], opened); !e.empty()) return result.refused = e, result;
                second_links.push_back(f);
            } else if (std::string e = open_version(f, descriptor, st); !e.empty()) {
                return result.refused = e, result;
            }
        }
        std::erase_if(*list, [&](const std::string& f) {
            return std::find(second_links.begin(), second_links.end(), f) != second_links.end();
        });
    }
    // Whether descriptor j fits CSV c; nullopt, with the refusal, when either cannot be read.
    const auto fits = [&](const std::string& j, const Held& jh, const std::string& c) -> std::optional<bool> {
        std::string why;
        const Fit fit = descriptor_fit(jh.fd, j, versions[c].fd, c, why);
        if (fit == Fit::unreadable) {
            result.refused = why;
            return std::nullopt;
        }
        return fit == Fit::fits;
    };
    std::vector<std::string> csvs = aside_csv, jsons = aside_json;
    if (csv_here) csvs.insert(csvs.begin(), csv);
    if (json_here) jsons = {json};
    std::string chosen_csv, chosen_json;
    for (const std::string& j : jsons) {
        for (const std::string& c : csvs) {
            const std::optional<bool> fit = fits(j, versions[j], c);
            if (!fit) return result;
            if (*fit) {
                chosen_csv = c;
                chosen_json = j;
                break;
            }
        }
        if (!chosen_csv.empty()) break;
    }
    const bool fitted = !chosen_csv.empty();
    if (!fitted && (!aside_csv.empty() || !aside_json.empty())) {
        // No descriptor tells which version is the member: the one readers
        // read before the writer that left them is, the CSV in place or the
        // one CSV kept aside. A CSV that a descriptor of that writer fits (a
        // stale temporary of the member's descriptor, or one kept aside
        // beside the descriptor in place) is its new version, not that one.
        std::vector<std::pair<std::string, Held>> theirs;
        if (json_here)
            for (const std::string& j : aside_json) theirs.emplace_back(j, versions[j]);
        for (const std::string& t : stale) {
            if (!t.starts_with("." + json + ".tmp-")) continue;
            struct stat st {};
            bool there = false;
            if (std::string e = look(lib, t, there, &st); !e.empty()) return result.refused = e, result;
            // A writer's descriptor is a regular file; any other is none.
            if (!there || !S_ISREG(st.st_mode)) continue;
            if (std::string e = open_version(t, true, st); !e.empty()) return result.refused = e, result;
            theirs.emplace_back(t, versions[t]);
        }
        std::vector<std::string> readers;
        for (const std::string& c : csvs) {
            bool new_version = false;
            for (const auto& [j, jh] : theirs) {
                const std::optional<bool> fit = fits(j, jh, c);
                if (!fit) return result;
                new_version = new_version || *fit;
            }
            if (!new_version) readers.push_back(c);
        }
        if (readers.empty()) readers = csvs;
        std::vector<std::string> readers_aside = readers;
        std::erase(readers_aside, csv);
        const bool in_place_read = csv_here && std::find(readers.begin(), readers.end(), csv) != readers.end();
        chosen_csv = in_place_read ? csv : readers_aside.size() == 1 ? readers_aside[0] : std::string();
        chosen_json = json_here ? json : aside_json.size() == 1 ? aside_json[0] : std::string();
        if ((chosen_csv.empty() && !aside_csv.empty()) || (chosen_json.empty() && !aside_json.empty())) {
            std::string names;
            for (const auto* list : {&aside_csv, &aside_json})
                for (const std::string& f : *list) names += (names.empty() ? "" : ", ") + in_quotes(f);
            result.refused = in_quotes(csv) + (csv_here ? " does not fit its descriptor" : " is missing") +
                             " and no version kept aside makes a whole pair: " + names + " in " +
                             in_quotes(lib.directory) + " are left where they are; move the one to keep to " +
                             in_quotes(chosen_csv.empty() ? csv : json) + ", or remove them, and write again";
            return result;
        }
    }
    // Nothing is changed before this point.
    for (const std::string& f : second_links) remove_held(lib, f, versions[f]);
    DataStore& store = current_store();
    std::string removed;
    for (auto [from, to, here] : {std::tuple{&chosen_json, &json, json_here}, std::tuple{&chosen_csv, &csv, csv_here}}) {
        if (from->empty() || *from == *to) continue;
        Swap s{&lib, *to, *from, versions[*from]};
        s.name_known = true;
        s.name_held = here;
        if (here) s.name_file = versions[*to];
        s.judged = "cleaning judged";
        if (std::string e = swap_versions(store, s, false, opened); !e.empty()) {
            result.refused = in_quotes(*from) + " cannot be put back as " + in_quotes(*to) + ": " + e;
            if (!s.stranded.empty())
                result.refused += "; what " + in_quotes(*to) + " held is kept as " + in_quotes(s.stranded);
            if (!result.restored.empty())
                result.refused += "; " + result.restored + " had been put back before";
            return result;
        }
        result.restored += (result.restored.empty() ? "" : ", ") + in_quotes(*from) + " as " + in_quotes(*to);
        if (here) {
            // The version that was in place, now under s.other.
            remove_held(lib, s.other, s.other_file);
            removed += (removed.empty() ? "" : ", ") + in_quotes(*to) + " as it was";
        }
    }
    for (const auto* list : {&aside_csv, &aside_json})
        for (const std::string& f : *list) {
            if (f == chosen_csv || f == chosen_json) continue;
            remove_held(lib, f, versions[f]);
            removed += (removed.empty() ? "" : ", ") + in_quotes(f);
        }
    remove_stale();
    if (!fitted && !removed.empty())
        result.note = "no version of " + in_quotes(csv) + " fits its descriptor; " +
                      (chosen_csv == csv ? in_quotes(csv) + ", as readers read it," : in_quotes(chosen_csv) + ", as readers read it, is put back as " + in_quotes(csv) + " and") +
                      " is the member, and the other versions, left by a writer that ended before it finished, are removed: " +
                      removed;
    return result;
}

void remove_own_file(const LibraryDir& lib, const std::string& name, int fd) {
    FileId id;
    struct stat st {};
    bool here = false;
    if (fd >= 0 && identity(fd, name, id).empty() && look(lib, name, here, &st).empty() && here && id.is(st) &&
        file_call_allowed(FileCall::unlink, name))
        ::unlinkat(lib.fd, name.c_str(), 0);
}

std::optional<bool> same_directory(const LibraryDir& a, const LibraryDir& b, std::string& why) {
    if (&a == &b) return true;
    FileId ia, ib;
    for (auto [lib, id] : {std::pair{&a, &ia}, std::pair{&b, &ib}}) {
        if (std::string e = identity(lib->fd, lib->directory, *id); !e.empty()) {
            why = "library " + lib->name + ": " + e;
            return std::nullopt;
        }
    }
    return ia.dev == ib.dev && ia.ino == ib.ino;
}

// ---- The commit ----

namespace {

// The libraries of outputs, each once (two names of one directory are one),
// in the order their locks are taken; empty, with why, when the identity of
// one cannot be read.
std::vector<LibraryDir*> libraries_of(const std::vector<DataSet*>& outputs, std::string& why) {
    struct Dir {
        FileId id;
        LibraryDir* lib;
    };
    std::vector<Dir> dirs;
    for (DataSet* ds : outputs) {
        FileId id;
        if (std::string e = identity(ds->lib->fd, ds->lib->directory, id); !e.empty()) {
            why = "library " + ds->lib->name + ": " + e;
            return {};
        }
        if (std::none_of(dirs.begin(), dirs.end(), [&](const Dir& d) {
                return d.lib == ds->lib.get() || (d.id.dev == id.dev && d.id.ino == id.ino);
            }))
            dirs.push_back({id, ds->lib.get()});
    }
    std::sort(dirs.begin(), dirs.end(), [](const Dir& a, const Dir& b) {
        return a.id.dev != b.id.dev ? a.id.dev < b.id.dev : a.id.ino < b.id.ino;
    });
    std::vector<LibraryDir*> out;
    for (const Dir& d : dirs) out.push_back(d.lib);
    return out;
}

// How often putting outputs in place may fail before they are left as they
// stand: each failure turns back (towards the old versions, or after a
// failure going back, towards the new ones again).
constexpr int kMaxPlacingFailures = 4;

}  // namespace

// None goes in place when one is not ready. Then, under the lock of each
// library taken exclusive, each output's CSV and descriptor are swapped
// with the new ones; when a swap fails, those made are swapped back, so
// every output is its old pair or (after a failure going back, going
// forward again) its new pair whole. The library directories are synced
// after the last rename.
int32_t commit_outputs(DataStore& store, const std::vector<DataSet*>& outputs, std::vector<std::string> why) {
    why.resize(outputs.size());
    std::size_t culprit = outputs.size();  // the output that failed first
    for (std::size_t k = 0; k < outputs.size(); ++k)
        if (!why[k].empty() && culprit == outputs.size()) culprit = k;
    // Said of an output whose member is byte for byte what it was before the
    // step: also when the step's cleaning had put a version kept aside back.
    const auto as_it_was = [&](std::size_t k) {
        const DataSet& ds = *outputs[k];
        return ds.restored.empty() ? std::string("is left as it was")
                                   : "is left as it was after its cleaning put back " + ds.restored +
                                         " (versions a writer that ended before it finished had kept aside)";
    };
    const auto left_as_it_was = [&](std::size_t k) {
        if (!why[k].empty()) {
            outputs[k]->write_error = why[k];
            log_dataset_error("data set " + where(*outputs[k]) + " cannot be written and " + as_it_was(k) + ": " + why[k]);
        } else {
            log_dataset_note("data set " + where(*outputs[k]) + " " + as_it_was(k) + ": " + where(*outputs[culprit]) +
                             " cannot be written");
        }
    };
    const auto none_in_place = [&] {
        for (std::size_t k = 0; k < outputs.size(); ++k) left_as_it_was(k);
        return kStatusDataSetFailed;
    };
    if (culprit < outputs.size()) return none_in_place();

    std::vector<Swap> swaps;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        DataSet* ds = outputs[k];
        const std::string base = lower(ds->member);
        // The new versions, held by the step since it made them, with the
        // sizes it wrote.
        for (auto [name, temp, fd, bytes] :
             {std::tuple{base + ".csv", ds->temp_name, ds->out_fd, ds->written_bytes},
              std::tuple{base + ".resource.json", ds->json_temp, ds->json_fd, ds->json_bytes}}) {
            FileId id;
            if (std::string e = identity(fd, temp, id); !e.empty() && why[k].empty()) why[k] = e;
            swaps.push_back(Swap{ds->lib.get(), name, temp, Held{fd, id.dev, id.ino, static_cast<off_t>(bytes)}});
        }
        if (!why[k].empty() && culprit == outputs.size()) culprit = k;
    }
    std::string unreadable;
    const std::vector<LibraryDir*> libs = culprit < outputs.size() ? std::vector<LibraryDir*>{} : libraries_of(outputs, unreadable);
    if (!unreadable.empty()) why[culprit = 0] = unreadable;
    if (culprit < outputs.size()) return none_in_place();
    // The files not put in place are the commit's to remove from now on.
    for (DataSet* ds : outputs) {
        ds->temp_name.clear();
        ds->json_temp.clear();
    }
    // The versions set aside, held from their first look to the end.
    Opened opened;
    std::vector<std::unique_ptr<LibraryLock>> locks;
    for (LibraryDir* lib : libs) locks.push_back(std::make_unique<LibraryLock>(*lib, true));
    // Swaps [0, done) are made.
    std::size_t done = 0;
    bool forward = true;
    std::vector<std::string> last_why(outputs.size());  // of an output left neither pair
    for (int failures = 0; forward ? done < swaps.size() : done > 0;) {
        const std::size_t i = forward ? done : done - 1;
        const std::string e = swap_versions(store, swaps[i], forward, opened);
        if (e.empty()) {
            done = forward ? done + 1 : done - 1;
            continue;
        }
        if (why[i / 2].empty()) why[i / 2] = e;
        if (culprit == outputs.size()) culprit = i / 2;
        if (swaps[i].lost()) {
            last_why[i / 2] = e;
            break;
        }
        if (++failures == kMaxPlacingFailures) break;
        forward = !forward;
    }
    const bool all_new = done == swaps.size();
    // What an output is now: its old pair, its new pair or a CSV of one with
    // the descriptor of the other.
    enum class Now { old_pair, new_pair, mixed };
    const auto now = [&](std::size_t k) {
        if (swaps[2 * k].lost() || swaps[2 * k + 1].lost()) return Now::mixed;
        if (2 * k + 2 <= done) return Now::new_pair;
        if (2 * k >= done) return Now::old_pair;
        return Now::mixed;
    };
    // The other versions of whole outputs go (each made or kept aside in
    // this commit, while they are the files it made or kept aside); those of
    // a mixed one stay.
    for (std::size_t i = 0; i < swaps.size(); ++i) {
        const Swap& sw = swaps[i];
        if (now(i / 2) != Now::mixed && sw.other_held) remove_held(*sw.lib, sw.other, sw.other_file);
    }
    std::string unsynced;
    for (LibraryDir* lib : libs)
        if ((!file_call_allowed(FileCall::sync_directory, lib->directory) || ::fsync(lib->fd) != 0) &&
            unsynced.empty())
            unsynced = std::strerror(errno);
    locks.clear();

    if (all_new) {
        if (unsynced.empty()) return 0;
        for (DataSet* ds : outputs) {
            ds->write_error = "the library directory cannot be synced: " + unsynced;
            log_dataset_error("data set " + where(*ds) + " is written, but the library directory cannot be synced, so "
                              "a crash may lose it: " + unsynced);
        }
        return kStatusDataSetFailed;
    }
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        DataSet& ds = *outputs[k];
        switch (now(k)) {
            case Now::old_pair: left_as_it_was(k); break;
            case Now::new_pair:
                ds.write_error = where(*outputs[culprit]) + " cannot be written";
                log_dataset_error("data set " + where(ds) + " is written, but " + where(*outputs[culprit]) +
                                  " cannot be, and " + where(ds) + " cannot be put back" +
                                  (why[k].empty() ? std::string() : ": " + why[k]));
                break;
            case Now::mixed: {
                ds.write_error = why[k];
                const Swap& csv = swaps[2 * k];
                const Swap* lost = csv.lost() ? &csv : &swaps[2 * k + 1];
                if (lost->foreign) {
                    log_dataset_error("data set " + where(ds) + " cannot be written and is not whole: " + last_why[k] +
                                      (lost->stranded.empty() ? std::string()
                                                              : "; the version before is kept as " +
                                                                    in_quotes(lost->stranded) +
                                                                    " until the member is next written"));
                    break;
                }
                log_dataset_error("data set " + where(ds) + " cannot be written and is left " +
                                  (!lost->stranded.empty()
                                       ? "without " + in_quotes(lost->name) + ", which is kept as " +
                                             in_quotes(lost->stranded) + " until the member is next written"
                                       : "with its new " + in_quotes(csv.name) +
                                             " beside the descriptor of the version before, which is ignored") +
                                  ": " + why[k]);
                break;
            }
        }
    }
    return kStatusDataSetFailed;
}

}  // namespace kalends::host
