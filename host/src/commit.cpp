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
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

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
    bool known = false;
    static FileId of(const struct stat& st) { return {st.st_dev, st.st_ino, true}; }
    bool is(const struct stat& st) const { return !known || (dev == st.st_dev && ino == st.st_ino); }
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
// rename so, a second link is made and the first removed.
bool rename_to_empty(int dir, const std::string& from, const std::string& to) {
    if (!file_call_allowed(FileCall::rename, to)) return false;
    if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) == 0) {
        // A first name left behind is a second link of a temporary or a
        // version set aside: a writer's cleaning removes it.
        ::unlinkat(dir, from.c_str(), 0);
        return true;
    }
    if (errno == EEXIST) return false;
    // Neither way is open here: the look just before found `to` empty.
    return ::renameat(dir, from.c_str(), dir, to.c_str()) == 0;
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

// Temporaries (".member.csv.tmp-PID-N", ".member.resource.json.tmp-PID-N")
// that no process holds go, whatever their process numbers. Versions kept
// aside while members were put in place (".member.csv.old-PID-N" ...) are
// sorted out against the pair in place: one that is the very file in place
// (a second link) goes; the pair that fits (a descriptor that records the
// size and hash of its CSV), the descriptor in place first and the CSV in
// place first, is put in place from what was kept aside, and the other
// versions go. When no pair fits, the member is what readers read: the CSV
// in place, or the one CSV kept aside, with a note. When that cannot be
// told (no CSV in place and several kept aside), or when a file or the
// directory cannot be read, nothing is moved or removed and the writer is
// refused, saying why.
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
    // A writer killed while it held the lock lets go of the lock before its
    // temporaries: after waiting for the lock, they are given a moment.
    for (int round = 0; !temporaries.empty(); ++round) {
        std::erase_if(temporaries, [&](const std::string& t) {
            if (held(lib, t)) return false;
            if (file_call_allowed(FileCall::unlink, t)) ::unlinkat(lib.fd, t.c_str(), 0);
            return true;
        });
        if (!waited || round == 20) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (aside_csv.empty() && aside_json.empty()) return result;
    // The same order whatever order the directory lists them in.
    std::sort(aside_csv.begin(), aside_csv.end());
    std::sort(aside_json.begin(), aside_json.end());

    struct stat csv_st {}, json_st {};
    bool csv_here = false, json_here = false;
    if (std::string e = look(lib, csv, csv_here, &csv_st); !e.empty()) return result.refused = e, result;
    if (std::string e = look(lib, json, json_here, &json_st); !e.empty()) return result.refused = e, result;
    // A version kept aside that is the file in place (a second link made
    // before the writer ended) is no other version.
    std::vector<std::string> second_links;
    for (auto [list, here, st] : {std::tuple{&aside_csv, csv_here, &csv_st}, std::tuple{&aside_json, json_here, &json_st}}) {
        for (const std::string& f : *list) {
            struct stat aside {};
            bool there = false;
            if (std::string e = look(lib, f, there, &aside); !e.empty()) return result.refused = e, result;
            if (there && here && aside.st_dev == st->st_dev && aside.st_ino == st->st_ino)
                second_links.push_back(f);
        }
        std::erase_if(*list, [&](const std::string& f) {
            return std::find(second_links.begin(), second_links.end(), f) != second_links.end();
        });
    }
    std::vector<std::string> csvs = aside_csv, jsons = aside_json;
    if (csv_here) csvs.insert(csvs.begin(), csv);
    if (json_here) jsons = {json};
    std::string chosen_csv, chosen_json;
    for (const std::string& j : jsons) {
        for (const std::string& c : csvs) {
            std::string why;
            const Fit fit = descriptor_fit(lib, j, c, why);
            if (fit == Fit::unreadable) return result.refused = why, result;
            if (fit == Fit::fits) {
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
        // read is, the CSV in place or the one CSV kept aside.
        chosen_csv = csv_here ? csv : aside_csv.size() == 1 ? aside_csv[0] : std::string();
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
    for (const std::string& f : second_links)
        if (file_call_allowed(FileCall::unlink, f)) ::unlinkat(lib.fd, f.c_str(), 0);
    const auto put_back = [&](const std::string& from, const std::string& to, bool to_here) {
        if (from.empty() || from == to || !result.refused.empty()) return;
        const bool moved = to_here ? file_call_allowed(FileCall::rename, to) &&
                                         ::renameat(lib.fd, from.c_str(), lib.fd, to.c_str()) == 0
                                   : rename_to_empty(lib.fd, from, to);
        if (!moved) {
            result.refused = in_quotes(from) + " cannot be put back as " + in_quotes(to) + ": " + std::strerror(errno);
            return;
        }
        result.restored += (result.restored.empty() ? "" : ", ") + in_quotes(from) + " as " + in_quotes(to);
    };
    put_back(chosen_csv, csv, csv_here);
    put_back(chosen_json, json, json_here);
    if (!result.refused.empty()) return result;
    std::string removed;
    for (const auto* list : {&aside_csv, &aside_json})
        for (const std::string& f : *list) {
            if (f == chosen_csv || f == chosen_json) continue;
            if (file_call_allowed(FileCall::unlink, f)) ::unlinkat(lib.fd, f.c_str(), 0);
            removed += (removed.empty() ? "" : ", ") + in_quotes(f);
        }
    if (!fitted && !removed.empty())
        result.note = "no version of " + in_quotes(csv) + " fits its descriptor; " +
                      (chosen_csv == csv ? in_quotes(csv) + ", as readers read it," : in_quotes(chosen_csv) + " is put back as " + in_quotes(csv) + " and") +
                      " is the member, and the versions kept aside by a writer that ended before it finished are removed: " +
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

// One file of an output being put in place: the member's file, and the name
// that holds its other version (the new one before, the old one after),
// each with the file it must hold (unknown for the member's file until it
// is first looked at).
struct Swap {
    LibraryDir* lib;
    std::string name;
    std::string other;
    FileId other_id;         // the file the step wrote, before
    FileId name_id = {};
    bool other_held = true;  // other holds a file (before: the new version, always)
    std::string stranded;    // where name's file is when it could not go back
};

// Swaps what s.name and s.other hold (either may hold nothing); swapping
// again swaps back. s.other must hold a file when s.other_held says so
// (going forward, the new version is always there), each must hold the file
// the step put or left there, and the state of both must be readable;
// otherwise nothing is done. When both hold a file, name's is first kept
// under a fresh name (a second link, or where no link can be made, moved
// there), which becomes s.other; with links, name is never without a file.
// A name believed empty is never replaced. "" or why not; then both hold
// what they held, or, when name's file cannot even be moved back,
// s.stranded names where it is (a writer of the member puts it back).
std::string swap_versions(DataStore& store, Swap& s, bool forward) {
    const int dir = s.lib->fd;
    struct stat st {}, other_st {};
    bool here = false, there = false;
    const std::string other_is = std::string(forward ? "the new" : "the old") + " version of " + in_quotes(s.name);
    if (std::string e = look(*s.lib, s.name, here, &st); !e.empty()) return e;
    if (here && S_ISDIR(st.st_mode)) return cannot_replace(s.name, EISDIR);
    if (std::string e = look(*s.lib, s.other, there, &other_st); !e.empty()) return e;
    if (s.other_held && !there) return in_quotes(s.other) + ", " + other_is + ", is gone";
    if (!s.other_held && there) return cannot_replace(s.name, EEXIST);
    if (there && !s.other_id.is(other_st))
        return in_quotes(s.other) + ", " + other_is + ", is not the file the step " + (forward ? "wrote" : "set aside") +
               "; it is left where it is";
    if (here && !s.name_id.is(st))
        return in_quotes(s.name) + " is not the file the step put in place; it is left where it is";
    if (here) s.name_id = FileId::of(st);
    if (!here && !there) return {};
    if (!here || !there) {
        const std::string& from = here ? s.name : s.other;
        const std::string& to = here ? s.other : s.name;
        if (!rename_to_empty(dir, from, to)) {
            if (errno == EEXIST)
                return in_quotes(to) + " holds a file that was not there a moment before; it is left where it is";
            return cannot_replace(s.name, errno);
        }
        s.other_held = here;
        std::swap(s.name_id, s.other_id);
        return {};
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
        if (rename_to_empty(dir, s.name, kept)) break;
        return cannot_replace(s.name, errno);
    }
    if (file_call_allowed(FileCall::rename, s.name) && ::renameat(dir, s.other.c_str(), dir, s.name.c_str()) == 0) {
        s.other = kept;
        std::swap(s.name_id, s.other_id);
        return {};
    }
    const std::string why = cannot_replace(s.name, errno);
    if (linked) {
        // A second link left behind is removed by the next writer's cleaning.
        if (file_call_allowed(FileCall::unlink, kept)) ::unlinkat(dir, kept.c_str(), 0);
        return why;
    }
    for (int attempt = 0; attempt < 3; ++attempt)
        if (rename_to_empty(dir, kept, s.name)) return why;
    s.stranded = kept;
    return why;
}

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
        swaps.push_back(Swap{ds->lib.get(), base + ".csv", ds->temp_name});
        swaps.push_back(Swap{ds->lib.get(), base + ".resource.json", ds->json_temp});
        for (auto [fd, at] : {std::pair{ds->out_fd, swaps.size() - 2}, std::pair{ds->json_fd, swaps.size() - 1}})
            if (std::string e = identity(fd, swaps[at].other, swaps[at].other_id); !e.empty() && why[k].empty())
                why[k] = e;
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
    std::vector<std::unique_ptr<LibraryLock>> locks;
    for (LibraryDir* lib : libs) locks.push_back(std::make_unique<LibraryLock>(*lib, true));
    // Swaps [0, done) are made.
    std::size_t done = 0;
    bool forward = true, stranded = false;
    for (int failures = 0; forward ? done < swaps.size() : done > 0;) {
        const std::size_t i = forward ? done : done - 1;
        const std::string e = swap_versions(store, swaps[i], forward);
        if (e.empty()) {
            done = forward ? done + 1 : done - 1;
            continue;
        }
        if (why[i / 2].empty()) why[i / 2] = e;
        if (culprit == outputs.size()) culprit = i / 2;
        stranded = !swaps[i].stranded.empty();
        if (stranded || ++failures == kMaxPlacingFailures) break;
        forward = !forward;
    }
    const bool all_new = done == swaps.size();
    // What an output is now: its old pair, its new pair or a CSV of one with
    // the descriptor of the other.
    enum class Now { old_pair, new_pair, mixed };
    const auto now = [&](std::size_t k) {
        if (!swaps[2 * k].stranded.empty() || !swaps[2 * k + 1].stranded.empty()) return Now::mixed;
        if (2 * k + 2 <= done) return Now::new_pair;
        if (2 * k >= done) return Now::old_pair;
        return Now::mixed;
    };
    // The other versions of whole outputs go (each made or kept aside in
    // this commit, while they are the files it made or kept aside); those of
    // a mixed one stay.
    for (std::size_t i = 0; i < swaps.size(); ++i) {
        const Swap& sw = swaps[i];
        struct stat st {};
        bool there = false;
        if (now(i / 2) != Now::mixed && sw.other_held && look(*sw.lib, sw.other, there, &st).empty() && there &&
            sw.other_id.is(st) && file_call_allowed(FileCall::unlink, sw.other))
            ::unlinkat(sw.lib->fd, sw.other.c_str(), 0);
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
                const Swap* lost = !csv.stranded.empty() ? &csv : &swaps[2 * k + 1];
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
