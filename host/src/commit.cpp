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

// Whether some process holds the temporary file `name` (its writer, while
// it writes it). A file that cannot be looked at counts as held.
bool held(const LibraryDir& lib, const std::string& name) {
    const int fd = ::openat(lib.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return !free;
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
    if (!file_call_allowed(FileCall::lock, exclusive ? "exclusive" : "shared")) return;
    fd_ = ::openat(lib.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    const int how = exclusive ? LOCK_EX : LOCK_SH;
    if (take_lock(fd_, how | LOCK_NB)) return;
    if (errno != EWOULDBLOCK) {
        release();
        return;
    }
    // Another process holds it: wait, saying so once when it takes long.
    file_call_allowed(FileCall::lock_wait, lib.name);
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    const std::string note = "library " + lib.name + " (" + in_quotes(lib.directory) +
                             ") is held by another process; the step waits until it is free";
    std::thread teller([&] {
        std::unique_lock<std::mutex> hold(m);
        if (!cv.wait_for(hold, kQuietWait, [&] { return done; })) log_dataset_note(note);
    });
    const bool taken = take_lock(fd_, how);
    {
        std::lock_guard<std::mutex> hold(m);
        done = true;
    }
    cv.notify_one();
    teller.join();
    if (!taken) release();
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
// sorted out against the pair in place: the pair that fits (a descriptor
// that records the size and hash of its CSV), the descriptor in place first
// and the CSV in place first, is put in place from what was kept aside, and
// the other versions go. When no pair fits and the pair in place is not
// whole, they all stay where they are.
std::string remove_stale_temporaries(const LibraryDir& lib, const std::string& base) {
    const int fd = ::openat(lib.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return {};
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
    }
    ::closedir(dir);
    for (const std::string& t : temporaries)
        if (!held(lib, t) && file_call_allowed(FileCall::unlink, t)) ::unlinkat(lib.fd, t.c_str(), 0);
    if (aside_csv.empty() && aside_json.empty()) return {};
    // The same order whatever order the directory lists them in.
    std::sort(aside_csv.begin(), aside_csv.end());
    std::sort(aside_json.begin(), aside_json.end());

    bool csv_here = false, json_here = false;
    if (!look(lib, csv, csv_here).empty() || !look(lib, json, json_here).empty()) return {};
    std::vector<std::string> csvs = aside_csv, jsons = aside_json;
    if (csv_here) csvs.insert(csvs.begin(), csv);
    if (json_here) jsons = {json};
    std::string chosen_csv, chosen_json;
    Fit in_place = Fit::unknown;  // the descriptor in place against the CSV in place, tried first
    for (const std::string& j : jsons) {
        for (const std::string& c : csvs) {
            const Fit fit = descriptor_fit(lib, j, c);
            if (j == json && c == csv) in_place = fit;
            if (fit == Fit::fits) {
                chosen_csv = c;
                chosen_json = j;
                break;
            }
        }
        if (!chosen_csv.empty()) break;
    }
    if (chosen_csv.empty()) {
        // Without a descriptor that could tell, the CSV in place, or the one
        // CSV kept aside, is the member.
        const bool no_descriptor = !json_here && aside_json.empty();
        const bool tells_nothing = json_here && csv_here && in_place == Fit::unknown;
        if ((no_descriptor || tells_nothing) && csv_here) chosen_csv = csv;
        else if (no_descriptor && aside_csv.size() == 1) chosen_csv = aside_csv[0];
        if (!chosen_csv.empty() && json_here) chosen_json = json;
    }
    std::string stuck;
    const auto put_back = [&](const std::string& from, const std::string& to) {
        if (from.empty() || from == to) return;
        if (!file_call_allowed(FileCall::rename, to) || ::renameat(lib.fd, from.c_str(), lib.fd, to.c_str()) != 0)
            stuck = in_quotes(from) + " cannot be put back as " + in_quotes(to) + ": " + std::strerror(errno);
    };
    if (!chosen_csv.empty()) {
        put_back(chosen_csv, csv);
        put_back(chosen_json, json);
        if (stuck.empty()) {
            for (const std::string& f : aside_csv)
                if (f != chosen_csv && file_call_allowed(FileCall::unlink, f)) ::unlinkat(lib.fd, f.c_str(), 0);
            for (const std::string& f : aside_json)
                if (f != chosen_json && file_call_allowed(FileCall::unlink, f)) ::unlinkat(lib.fd, f.c_str(), 0);
            return {};
        }
        return stuck;
    }
    std::string names;
    for (const auto* list : {&aside_csv, &aside_json})
        for (const std::string& f : *list) names += (names.empty() ? "" : ", ") + in_quotes(f);
    return in_quotes(csv) + (csv_here ? " does not fit its descriptor" : " is missing") +
           " and no version kept aside makes a whole pair; they are left where they are: " + names;
}

// ---- The commit ----

namespace {

// One file of an output being put in place: the member's file, and the name
// that holds its other version (the new one before, the old one after).
struct Swap {
    LibraryDir* lib;
    std::string name;
    std::string other;
    bool other_held = true;  // other holds a file (before: the new version, always)
    std::string stranded;    // where name's file is when it could not go back
};

// Swaps what s.name and s.other hold (either may hold nothing); swapping
// again swaps back. s.other must hold a file when s.other_held says so
// (going forward, the new version is always there), and the state of both
// must be readable; otherwise nothing is done. When both hold a file,
// name's is first kept under a fresh name (a second link, or where no link
// can be made, moved there), which becomes s.other; with links, name is
// never without a file. "" or why not; then both hold what they held, or,
// when name's file cannot even be moved back, s.stranded names where it is
// (a writer of the member puts it back).
std::string swap_versions(DataStore& store, Swap& s, bool forward) {
    const int dir = s.lib->fd;
    struct stat st {};
    bool here = false, there = false;
    if (std::string e = look(*s.lib, s.name, here, &st); !e.empty()) return e;
    if (here && S_ISDIR(st.st_mode)) return cannot_replace(s.name, EISDIR);
    if (std::string e = look(*s.lib, s.other, there); !e.empty()) return e;
    if (s.other_held && !there)
        return in_quotes(s.other) + ", the " + (forward ? "new" : "old") + " version of " + in_quotes(s.name) +
               ", is gone";
    if (!s.other_held && there) return cannot_replace(s.name, EEXIST);
    if (!here && !there) return {};
    if (!here || !there) {
        const std::string& from = here ? s.name : s.other;
        const std::string& to = here ? s.other : s.name;
        if (!file_call_allowed(FileCall::rename, to) || ::renameat(dir, from.c_str(), dir, to.c_str()) != 0)
            return cannot_replace(s.name, errno);
        s.other_held = here;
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
        if (file_call_allowed(FileCall::rename, kept) && ::renameat(dir, s.name.c_str(), dir, kept.c_str()) == 0) break;
        return cannot_replace(s.name, errno);
    }
    if (file_call_allowed(FileCall::rename, s.name) && ::renameat(dir, s.other.c_str(), dir, s.name.c_str()) == 0) {
        s.other = kept;
        return {};
    }
    const std::string why = cannot_replace(s.name, errno);
    if (linked) {
        // A second link left behind is removed by the next writer's cleaning.
        if (file_call_allowed(FileCall::unlink, kept)) ::unlinkat(dir, kept.c_str(), 0);
        return why;
    }
    for (int attempt = 0; attempt < 3; ++attempt)
        if (file_call_allowed(FileCall::rename, s.name) && ::renameat(dir, kept.c_str(), dir, s.name.c_str()) == 0)
            return why;
    s.stranded = kept;
    return why;
}

// The libraries of outputs, each once (two names of one directory are one),
// in the order their locks are taken.
std::vector<LibraryDir*> libraries_of(const std::vector<DataSet*>& outputs) {
    struct Dir {
        dev_t dev;
        ino_t ino;
        LibraryDir* lib;
    };
    std::vector<Dir> dirs;
    for (DataSet* ds : outputs) {
        struct stat st {};
        if (::fstat(ds->lib->fd, &st) != 0) st.st_ino = static_cast<ino_t>(dirs.size() + 1), st.st_dev = 0;
        // One library is locked once, also when its identity cannot be read.
        if (std::none_of(dirs.begin(), dirs.end(), [&](const Dir& d) {
                return d.lib == ds->lib.get() || (d.dev == st.st_dev && d.ino == st.st_ino);
            }))
            dirs.push_back({st.st_dev, st.st_ino, ds->lib.get()});
    }
    std::sort(dirs.begin(), dirs.end(),
              [](const Dir& a, const Dir& b) { return a.dev != b.dev ? a.dev < b.dev : a.ino < b.ino; });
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
    const auto left_as_it_was = [&](std::size_t k) {
        if (!why[k].empty()) {
            outputs[k]->write_error = why[k];
            log_dataset_error("data set " + where(*outputs[k]) + " cannot be written and is left as it was: " + why[k]);
        } else {
            log_dataset_note("data set " + where(*outputs[k]) + " is left as it was: " + where(*outputs[culprit]) +
                             " cannot be written");
        }
    };
    if (culprit < outputs.size()) {
        for (std::size_t k = 0; k < outputs.size(); ++k) left_as_it_was(k);
        return kStatusDataSetFailed;
    }

    const std::vector<LibraryDir*> libs = libraries_of(outputs);
    std::vector<std::unique_ptr<LibraryLock>> locks;
    for (LibraryDir* lib : libs) locks.push_back(std::make_unique<LibraryLock>(*lib, true));
    std::vector<Swap> swaps;
    for (DataSet* ds : outputs) {
        const std::string base = lower(ds->member);
        swaps.push_back(Swap{ds->lib.get(), base + ".csv", std::move(ds->temp_name)});
        swaps.push_back(Swap{ds->lib.get(), base + ".resource.json", std::move(ds->json_temp)});
        ds->temp_name.clear();
        ds->json_temp.clear();
    }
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
    // this commit); those of a mixed one stay.
    for (std::size_t i = 0; i < swaps.size(); ++i)
        if (now(i / 2) != Now::mixed && swaps[i].other_held && file_call_allowed(FileCall::unlink, swaps[i].other))
            ::unlinkat(swaps[i].lib->fd, swaps[i].other.c_str(), 0);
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
