// Putting outputs in place: every failure of the calls that do it (through
// the commit's test hook), several outputs at once, and other processes
// writing and reading the member meanwhile.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <functional>
#include <map>
#include <set>

#include "datasets_impl.h"
#include "fixture.h"

namespace kalends::test {
namespace {

// Sets the commit's test hook for the scope.
struct Hook {
    explicit Hook(host::FileCallHook hook) { host::set_file_call_hook(std::move(hook)); }
    ~Hook() { host::set_file_call_hook(nullptr); }
};

// Opens LIB.M for writing, which cleans after a killed writer, with hook
// answering the file calls; then gives the data set up.
host::OpenedDataSet cleaned_with(host::FileCallHook hook) {
    host::OpenedDataSet cleaning;
    {
        Hook h(std::move(hook));
        cleaning = host::open_dataset("LIB.M", host::DataSetAccess::write);
    }
    host::abandon_all_datasets();
    return cleaning;
}

// Opens LIB.MEMBER for writing and writes one numeric variable X labelled
// `label` with the values; the handle stays open.
void* begin_output(std::string_view member, const std::string& label, const std::vector<double>& values) {
    HostOpenBlock b = open_block("LIB", member, kOpenOutput);
    void* h = nullptr;
    EXPECT_EQ(svc::xoopen(&h, &b), 0);
    if (h == nullptr) return nullptr;
    void* tr = nullptr;
    EXPECT_EQ(svc::xvputi(h, 1, 32, &tr), 0);
    VariableAttributes* a = svc::xvnamei(tr);
    a->label_length = static_cast<int16_t>(label.size());
    std::memcpy(a->label, label.data(), label.size());
    double x = 0;
    char name[32];
    pad(name, sizeof name, "x");
    EXPECT_EQ(svc::xvputd(tr, name, 0, &x, 8, 0, 0), 0);
    EXPECT_EQ(svc::xvpute(tr), 0);
    for (double v : values) {
        x = v;
        EXPECT_EQ(svc::xyvput(tr, 0), 0);
    }
    return h;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool logged(const std::string& part) {
    for (const host::LogRecord& r : host::StandIn::current().log())
        if (r.text.find(part) != std::string::npos) return true;
    return false;
}

// How many lines of the log are text.
std::size_t times_logged(const std::string& text) {
    std::size_t n = 0;
    for (const host::LogRecord& r : host::StandIn::current().log()) n += r.text == text;
    return n;
}

// LIB.MEMBER as a reader sees it: "LABEL:v1,v2,..." of its variable X, with
// " (descriptor ignored)" when the descriptor does not fit the CSV.
std::string seen(const std::string& member) {
    host::StandIn::current().clear_log();
    const host::OpenedDataSet in = host::open_dataset("LIB." + member, host::DataSetAccess::read);
    if (!in) return in.error;
    VariableAttributes a{};
    EXPECT_EQ(svc::xvname(in.handle, 1, &a), 0);
    std::string text(a.label, static_cast<std::size_t>(std::max<int16_t>(a.label_length, 0)));
    text += ":";
    EXPECT_EQ(host::close_dataset(in.handle), 0);
    bool first = true;
    for (const Row& row : read_dataset("LIB", member)) {
        text += (first ? "" : ",") + std::to_string(static_cast<int>(std::get<double>(row[0])));
        first = false;
    }
    if (logged("was written with another version")) text += " (descriptor ignored)";
    return text;
}

// Every call of putting two outputs in place fails in turn, alone and with
// a later one (the next, the one after, or every later call), with links
// and where none can be made: each member is its old pair byte for byte or
// its new pair whole, the log says which of them each is ("left as it was"
// only for an old one), a single failure leaves them all old or all new,
// and no temporary is left unless a removal was failed. A commit that goes
// through syncs the library directory after its last rename.
TEST_F(DataSetsTest, EveryFailureOfACommitLeavesWholePairs) {
    const std::vector<std::string> members = {"A", "B"};
    struct Pattern {
        const char* what;
        int second;  // the later call that fails too: n + second; 0 none; -1 every later one
    };
    const Pattern patterns[] = {{"one call", 0}, {"and the next", 1}, {"and the one after", 2}, {"and every later", -1}};
    // Hundreds of commits: in memory where there is a file system there
    // (syncing is what it checks, not what the disk does).
    if (std::filesystem::is_directory("/dev/shm")) {
        std::string shm = "/dev/shm/kalends-commit-XXXXXX";
        if (::mkdtemp(shm.data()) != nullptr) {
            std::filesystem::remove_all(dir);
            dir = shm;
            ASSERT_EQ(host::assign_library("lib", dir), "");
        }
    }
    for (const bool links : {true, false}) {
        for (const std::size_t outputs : {std::size_t{1}, std::size_t{2}}) {
            for (const Pattern& pattern : patterns) {
                for (int n = 1;; ++n) {
                    SCOPED_TRACE(std::string(links ? "links, " : "no links, ") + std::to_string(outputs) +
                                 " output(s), call " + std::to_string(n) + " " + pattern.what);
                    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
                    std::map<std::string, std::pair<std::string, std::string>> old;
                    for (std::size_t k = 0; k < outputs; ++k) {
                        const std::string& m = members[k];
                        ASSERT_EQ(write_dataset("LIB", m, {{"x", true, 0, "old " + m}}, {{1.0}, {2.0}}), 0);
                        old[m] = {read_file(path(lower(m) + ".csv")), read_file(path(lower(m) + ".resource.json"))};
                    }
                    std::vector<void*> handles;
                    for (std::size_t k = 0; k < outputs; ++k)
                        handles.push_back(begin_output(members[k], "new " + members[k], {7, 8, 9}));
                    int call = 0;
                    bool hit = false, removal_failed = false;
                    // Files whose state or identity a failed call kept from
                    // being read: the commit leaves them rather than remove
                    // a file it cannot tell is its own.
                    std::set<std::string> unverified;
                    std::vector<std::pair<host::FileCall, std::string>> calls;
                    int32_t status = 0;
                    standin.clear_log();
                    {
                        Hook hook([&](host::FileCall c, const std::string& file) {
                            if (c == host::FileCall::lock) return 0;
                            calls.emplace_back(c, file);
                            if (!links && c == host::FileCall::link) return EPERM;
                            ++call;
                            const bool fails = call == n || (pattern.second > 0 && call == n + pattern.second) ||
                                               (pattern.second < 0 && call > n);
                            if (!fails) return 0;
                            hit = true;
                            removal_failed |= c == host::FileCall::unlink;
                            if (c == host::FileCall::look || c == host::FileCall::identity) unverified.insert(file);
                            return call % 2 == 0 ? ENOSPC : EIO;
                        });
                        status = host::close_all_datasets();
                    }
                    if (!hit) {
                        // Past the last call: the commit went through and synced
                        // the directory after its last rename.
                        EXPECT_EQ(status, 0);
                        const auto last_rename = std::find_if(calls.rbegin(), calls.rend(), [](const auto& c) {
                            return c.first == host::FileCall::rename;
                        });
                        ASSERT_NE(last_rename, calls.rend());
                        EXPECT_TRUE(std::any_of(calls.rbegin(), last_rename, [&](const auto& c) {
                            return c.first == host::FileCall::sync_directory && c.second == dir;
                        }));
                        break;
                    }
                    const std::vector<std::string> log_before = [&] {
                        std::vector<std::string> lines;
                        for (const host::LogRecord& r : standin.log()) lines.push_back(r.text);
                        return lines;
                    }();
                    const auto said = [&](const std::string& part) {
                        return std::any_of(log_before.begin(), log_before.end(),
                                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
                    };
                    std::set<bool> renewed;
                    bool mixed = false;
                    for (std::size_t k = 0; k < outputs; ++k) {
                        const std::string& m = members[k];
                        const std::string now = seen(m);
                        const bool is_new = now == "new " + m + ":7,8,9";
                        const bool is_old = now == "old " + m + ":1,2";
                        if (is_old) {
                            EXPECT_EQ(read_file(path(lower(m) + ".csv")), old[m].first) << m;
                            EXPECT_EQ(read_file(path(lower(m) + ".resource.json")), old[m].second) << m;
                        }
                        // Only calls failing for good leave a member neither pair,
                        // and the log says what it is.
                        if (!is_new && !is_old) {
                            EXPECT_LT(pattern.second, 0) << m << ": " << now;
                            EXPECT_TRUE(said("data set LIB." + m + " cannot be written and is left with") ||
                                        said("data set LIB." + m + " cannot be written and is left without"))
                                << m;
                            mixed = true;
                        }
                        renewed.insert(is_new);
                        if (is_new && status != 0) {
                            EXPECT_TRUE(said("data set LIB." + m + " is written")) << m;
                        }
                        EXPECT_EQ(said("data set LIB." + m + " cannot be written and is left as it was") ||
                                      said("data set LIB." + m + " is left as it was"),
                                  is_old)
                            << m;
                        if (!is_new) {
                            EXPECT_NE(status, 0);
                        }
                    }
                    if (pattern.second == 0) {
                        EXPECT_EQ(renewed.size(), 1u);
                    }
                    if (!removal_failed && !mixed) {
                        std::vector<std::string> expected;
                        for (std::size_t k = 0; k < outputs; ++k)
                            expected.insert(expected.end(), {lower(members[k]) + ".csv",
                                                             lower(members[k]) + ".resource.json"});
                        for (const std::string& f : unverified)
                            if (f.starts_with(".") && std::filesystem::exists(path(f))) expected.push_back(f);
                        std::sort(expected.begin(), expected.end());
                        EXPECT_EQ(dir_entries(dir), expected);
                    }
                    ASSERT_LT(n, 200);
                }
            }
        }
    }
}

// A step's outputs go in place together: when the second cannot (its
// descriptor's name is a directory), the first, already replaced, is put
// back, and both are as they were.
TEST_F(DataSetsTest, OutputsThatCannotAllGoInPlaceAreAllPutBack) {
    ASSERT_EQ(write_dataset("LIB", "A", {{"x", true, 0, "old A"}}, {{1.0}, {2.0}}), 0);
    const std::string a_csv = read_file(path("a.csv")), a_json = read_file(path("a.resource.json"));
    std::filesystem::create_directories(path("b.resource.json/inside"));
    ASSERT_NE(begin_output("A", "new A", {7, 8, 9}), nullptr);
    ASSERT_NE(begin_output("B", "new B", {7}), nullptr);
    standin.clear_log();
    EXPECT_LT(host::close_all_datasets(), 0);
    EXPECT_TRUE(logged("ERROR: data set LIB.B cannot be written and is left as it was: \"b.resource.json\" cannot be "
                       "replaced: Is a directory"));
    EXPECT_TRUE(logged("NOTE: data set LIB.A is left as it was: LIB.B cannot be written"));
    EXPECT_EQ(read_file(path("a.csv")), a_csv);
    EXPECT_EQ(read_file(path("a.resource.json")), a_json);
    EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{"a.csv", "a.resource.json", "b.resource.json"}));
}

// Going forward the new version of each file must be there, and the state
// of every file must be readable: a temporary that is gone (removed just as
// it is looked at), or a look at a file that fails for any reason but its
// absence, fails the commit; the message names the data set and the file,
// every output is as it was (nothing, for a first write), and no file of the
// member is removed.
TEST_F(DataSetsTest, ANewVersionGoneOrUnreadableFailsTheCommit) {
    const struct {
        const char* what;
        bool existing;          // LIB.M has an old pair
        const char* looked_at;  // the look that fails: a prefix of the file's name
        int err;
        const char* also_renamed;  // a rename that fails too (its target), or null
        const char* said;          // in the message, after "cannot be written and is left as it was: "
    } cases[] = {
        {"temporary CSV gone", true, ".m.csv.tmp-", ENOENT, nullptr, "the new version of \"m.csv\", is gone"},
        {"temporary CSV gone, first write", false, ".m.csv.tmp-", ENOENT, nullptr,
         "the new version of \"m.csv\", is gone"},
        {"temporary descriptor gone", true, ".m.resource.json.tmp-", ENOENT, nullptr,
         "the new version of \"m.resource.json\", is gone"},
        {"stale handle on the temporary", true, ".m.csv.tmp-", ESTALE, nullptr, "cannot be looked at: Stale file handle"},
        {"I/O error on the temporary, first write", false, ".m.csv.tmp-", EIO, nullptr,
         "cannot be looked at: Input/output error"},
        {"member's CSV unreadable, descriptor cannot be replaced", true, "m.csv", EIO, "m.resource.json",
         "\"m.csv\" cannot be looked at: Input/output error"},
        {"member's CSV not to be looked at", true, "m.csv", EACCES, nullptr,
         "\"m.csv\" cannot be looked at: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
        if (c.existing) {
            ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}, {2.0}}), 0);
        }
        const std::string old_csv = c.existing ? read_file(path("m.csv")) : "";
        const std::string old_json = c.existing ? read_file(path("m.resource.json")) : "";
        void* h = begin_output("M", "new", {7, 8, 9});
        ASSERT_NE(h, nullptr);
        standin.clear_log();
        int32_t status = 0;
        {
            Hook hook([&](host::FileCall call, const std::string& file) {
                if (call == host::FileCall::look && file.starts_with(c.looked_at) && c.err == ENOENT) {
                    std::filesystem::remove(path(file));
                    return 0;
                }
                if (call == host::FileCall::look && file.starts_with(c.looked_at)) return c.err;
                if (call == host::FileCall::rename && c.also_renamed != nullptr && file == c.also_renamed) return EIO;
                return 0;
            });
            status = host::close_dataset(h);
        }
        EXPECT_NE(status, 0);
        EXPECT_TRUE(logged("ERROR: data set LIB.M cannot be written and is left as it was: "));
        EXPECT_TRUE(logged(c.said));
        // The temporary that cannot be looked at is not removed (it may not
        // be the step's); a writer's cleaning removes it once no one holds it.
        std::vector<std::string> left;
        for (const std::string& f : dir_entries(dir))
            if (!(std::string_view(c.looked_at).starts_with(".") && f.starts_with(c.looked_at))) left.push_back(f);
        if (c.existing) {
            EXPECT_EQ(read_file(path("m.csv")), old_csv);
            EXPECT_EQ(read_file(path("m.resource.json")), old_json);
            EXPECT_EQ(left, (std::vector<std::string>{"m.csv", "m.resource.json"}));
        } else {
            EXPECT_EQ(left, std::vector<std::string>{});
        }
        ASSERT_TRUE(host::open_dataset("LIB.M", host::DataSetAccess::write));
        host::abandon_all_datasets();
        EXPECT_EQ(dir_entries(dir), c.existing ? (std::vector<std::string>{"m.csv", "m.resource.json"})
                                               : std::vector<std::string>{});
    }
}

// The same without any hook: another process removes the temporary while
// the step writes. The commit fails naming it; the old pair stays; a step
// writing two outputs puts the other one back.
TEST_F(DataSetsTest, ATemporaryRemovedWhileTheStepRunsFailsTheStep) {
    for (const bool existing : {true, false}) {
        for (const bool two_outputs : {false, true}) {
            SCOPED_TRACE(std::string(existing ? "a member written before" : "a first write") +
                         (two_outputs ? ", with another output" : ""));
            for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
            if (existing) {
                ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}, {2.0}}), 0);
            }
            ASSERT_EQ(write_dataset("LIB", "A", {{"x", true, 0, "old A"}}, {{1.0}}), 0);
            const std::vector<std::string> before = dir_entries(dir);
            const std::string old_a = read_file(path("a.csv"));
            const std::string old_m = existing ? read_file(path("m.csv")) : "";
            if (two_outputs) {
                ASSERT_NE(begin_output("A", "new A", {5}), nullptr);
            }
            ASSERT_NE(begin_output("M", "new", {7, 8, 9}), nullptr);
            std::string removed;
            for (const std::string& name : dir_entries(dir))
                if (name.starts_with(".m.csv.tmp-")) removed = name;
            ASSERT_FALSE(removed.empty());
            ASSERT_TRUE(std::filesystem::remove(path(removed)));
            standin.clear_log();
            EXPECT_NE(host::close_all_datasets(), 0);
            EXPECT_TRUE(logged("ERROR: data set LIB.M cannot be written and is left as it was: \"" + removed +
                               "\", the new version of \"m.csv\", is gone"));
            if (two_outputs) {
                EXPECT_TRUE(logged("NOTE: data set LIB.A is left as it was: LIB.M cannot be written"));
            }
            EXPECT_EQ(dir_entries(dir), before);
            EXPECT_EQ(read_file(path("a.csv")), old_a);
            if (existing) {
                EXPECT_EQ(read_file(path("m.csv")), old_m);
                EXPECT_EQ(seen("M"), "old:1,2");
            }
        }
    }
}

// A writer of A and B is killed at each rename in turn once B's descriptor
// cannot go in place and A's new pair is being put back, with links and
// where no link can be made (then a version is moved aside before another
// comes back, and a kill between the two leaves the member without its
// file). The next writer's cleaning makes each member a whole pair, old or
// new: never a CSV beside the descriptor of another version, and nothing
// kept aside is left.
TEST_F(DataSetsTest, CleaningAfterAKilledPutBackLeavesWholePairs) {
    for (const bool links : {false, true}) {
        for (int kill_at = 1;; ++kill_at) {
            SCOPED_TRACE(std::string(links ? "links" : "no links") + ", killed at rename " + std::to_string(kill_at) +
                         " after the failure");
            for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
            for (const char* m : {"A", "B"})
                ASSERT_EQ(write_dataset("LIB", m, {{"x", true, 0, std::string("old ") + m}}, {{1.0}, {2.0}}), 0);
            const pid_t writer = ::fork();
            ASSERT_GE(writer, 0);
            if (writer == 0) {
                bool failed = false;
                int renames = 0;
                host::set_file_call_hook([&](host::FileCall c, const std::string& file) {
                    if (c == host::FileCall::link && !links) return EPERM;
                    if (c != host::FileCall::rename) return 0;
                    if (!failed && (file == "b.resource.json" || file.starts_with(".b.resource.json.old-"))) {
                        failed = true;
                        return EIO;
                    }
                    if (failed && ++renames == kill_at) ::_exit(9);
                    return 0;
                });
                for (const char* m : {"A", "B"})
                    if (begin_output(m, std::string("new ") + m, {7, 8, 9}) == nullptr) ::_exit(3);
                ::_exit(host::close_all_datasets() != 0 ? 0 : 4);
            }
            int status = -1;
            ASSERT_EQ(::waitpid(writer, &status, 0), writer);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            const int code = WEXITSTATUS(status);
            ASSERT_TRUE(code == 0 || code == 9) << code;
            for (const char* m : {"A", "B"}) {
                const host::OpenedDataSet cleaning = host::open_dataset(std::string("LIB.") + m, host::DataSetAccess::write);
                EXPECT_TRUE(cleaning) << cleaning.error;
            }
            host::abandon_all_datasets();
            for (const std::string m : {"A", "B"}) {
                const std::string now = seen(m);
                EXPECT_TRUE(now == "old " + m + ":1,2" || now == "new " + m + ":7,8,9") << m << ": " << now;
            }
            EXPECT_EQ(dir_entries(dir),
                      (std::vector<std::string>{"a.csv", "a.resource.json", "b.csv", "b.resource.json"}));
            if (code == 0) break;  // the put-back finished before the kill
            ASSERT_LT(kill_at, 50);
        }
    }
}

// Two versions of the CSV kept aside and none in place, as a put-back
// killed between moving the new CSV aside and the old one back leaves them:
// whichever name holds which, the one that fits the descriptor in place
// comes back and the other goes. When neither fits, both stay where they
// are and the writer is refused with a message naming them.
TEST_F(DataSetsTest, TheVersionKeptAsideThatFitsTheDescriptorComesBack) {
    ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "new"}}, {{7.0}, {8.0}, {9.0}}), 0);
    const std::string new_csv = read_file(path("m.csv"));
    ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}, {2.0}}), 0);
    const std::string old_csv = read_file(path("m.csv"));
    const std::string first = ".m.csv.old-7-1", second = ".m.csv.old-7-2";
    const struct {
        const char* what;
        std::string in_first, in_second;
        bool fits;
    } cases[] = {
        {"the old one first", old_csv, new_csv, true},
        {"the old one second", new_csv, old_csv, true},
        {"neither fits", new_csv, new_csv + "10\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path("m.csv"));
        write_file(path(first), c.in_first);
        write_file(path(second), c.in_second);
        const std::vector<std::string> left = dir_entries(dir);
        const host::OpenedDataSet cleaning = host::open_dataset("LIB.M", host::DataSetAccess::write);
        host::abandon_all_datasets();
        if (c.fits) {
            EXPECT_TRUE(cleaning) << cleaning.error;
            EXPECT_EQ(seen("M"), "old:1,2");
            EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{"m.csv", "m.resource.json"}));
        } else {
            EXPECT_FALSE(cleaning);
            EXPECT_EQ(cleaning.error, "data set LIB.M cannot be written: \"m.csv\" is missing and no version kept "
                                      "aside makes a whole pair: \"" + first + "\", \"" + second + "\" in \"" + dir +
                                          "\" are left where they are; move the one to keep to \"m.csv\", or "
                                          "remove them, and write again");
            EXPECT_EQ(dir_entries(dir), left);
            EXPECT_EQ(read_file(path(first)), c.in_first);
            EXPECT_EQ(read_file(path(second)), c.in_second);
        }
    }
}

// A reader counts the observations of the version it opened, also after the
// member was replaced.
TEST_F(DataSetsTest, ReadersCountTheVersionTheyOpened) {
    ASSERT_EQ(write_dataset("LIB", "M", {{"x"}}, {{1.0}, {2.0}, {3.0}}), 0);
    void* in = open_input("M");
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(write_dataset("LIB", "M", {{"x"}}, {{1.0}, {2.0}, {3.0}, {4.0}, {5.0}}), 0);
    int64_t n = 0;
    EXPECT_EQ(svc::xoinfo(in, kInfoObservations, &n), 3);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(svc::xoclose(in, 0), 0);
}

// Writer A of LIB.M is held between putting its CSV and its descriptor in
// place; meanwhile another process writes LIB.M, or reads it. Neither sees
// nor leaves a CSV with another writer's descriptor: the second process
// tells when it finds the library's lock held and waits for it, A is let go
// only then, and the second writer puts its whole pair in place after A,
// the reader reads A's pair. A second process that went on without waiting
// ends without telling, which fails the test.
TEST_F(DataSetsTest, OtherProcessesNeverSeeHalfAPair) {
    for (const bool second_writes : {true, false}) {
        SCOPED_TRACE(second_writes ? "a second writer" : "a reader");
        ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}, {2.0}}), 0);
        int held[2], release[2], waiting[2];
        ASSERT_EQ(::pipe(held), 0);
        ASSERT_EQ(::pipe(release), 0);
        ASSERT_EQ(::pipe(waiting), 0);
        const pid_t a = ::fork();
        ASSERT_GE(a, 0);
        if (a == 0) {
            ::close(waiting[0]);
            ::close(waiting[1]);
            host::set_file_call_hook([&](host::FileCall c, const std::string& file) {
                if (c == host::FileCall::rename && file == "m.resource.json") {
                    char x = 'a';
                    if (::write(held[1], &x, 1) != 1 || ::read(release[0], &x, 1) != 1) ::_exit(20);
                }
                return 0;
            });
            void* h = begin_output("M", "A", {5});
            ::_exit(h != nullptr && host::close_dataset(h) == 0 ? 0 : 1);
        }
        char x = 0;
        ASSERT_EQ(::read(held[0], &x, 1), 1);
        const pid_t b = ::fork();
        ASSERT_GE(b, 0);
        if (b == 0) {
            ::close(waiting[0]);
            // Tells when it finds the library's lock held and waits for it.
            bool told = false;
            host::set_file_call_hook([&](host::FileCall c, const std::string&) {
                if (c == host::FileCall::lock_wait && !told) {
                    told = true;
                    char y = 'b';
                    if (::write(waiting[1], &y, 1) != 1) ::_exit(21);
                }
                return 0;
            });
            if (second_writes) {
                void* h = begin_output("M", "B", {6, 6});
                ::_exit(h != nullptr && host::close_dataset(h) == 0 ? 0 : 1);
            }
            const std::string now = seen("M");
            ::_exit(now == "A:5" ? 0 : 2);
        }
        ::close(waiting[1]);
        // One byte when the second process waits for the lock; none when it
        // went on and ended.
        const ssize_t told = ::read(waiting[0], &x, 1);
        EXPECT_EQ(told, 1) << "the second process did not wait for writer A";
        ASSERT_EQ(::write(release[1], &x, 1), 1);
        for (const pid_t p : {a, b}) {
            int status = -1;
            ASSERT_EQ(::waitpid(p, &status, 0), p);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << (p == a ? "writer A " : "second ") << status;
        }
        for (int fd : {held[0], held[1], release[0], release[1], waiting[0]}) ::close(fd);
        if (told == 1) {
            EXPECT_EQ(seen("M"), second_writes ? "B:6,6" : "A:5");
        }
        EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{"m.csv", "m.resource.json"}));
    }
}

// Another process holds the library's lock (as `flock` on the directory
// does): a step that needs it waits, and after a while one note among its
// messages names the library and says that another process holds it and
// that the step waits; when the holder lets go, the step goes on. A holder
// taking it shared stops writers; one taking it exclusive stops readers too.
TEST_F(DataSetsTest, WaitingForALibraryHeldByAnotherProcessIsNoted) {
    const struct {
        const char* what;
        int hold;
        bool writes;
    } cases[] = {
        {"held shared, a writer waits", LOCK_SH, true},
        {"held exclusive, a reader waits", LOCK_EX, false},
    };
    const std::string note = "NOTE: library LIB (\"" + dir + "\") is held by another process; waiting until it is free";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}, {2.0}}), 0);
        int messages[2], held[2], release[2];
        ASSERT_EQ(::pipe(messages), 0);
        ASSERT_EQ(::pipe(held), 0);
        ASSERT_EQ(::pipe(release), 0);
        const pid_t holder = ::fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
            if (fd < 0 || ::flock(fd, c.hold) != 0) ::_exit(30);
            char x = 'h';
            if (::write(held[1], &x, 1) != 1) ::_exit(31);
            // Lets go when told, or at the latest after a minute, so that a
            // step that never tells ends the test instead of hanging it.
            pollfd p{release[0], POLLIN, 0};
            ::poll(&p, 1, 60000);
            ::_exit(0);
        }
        char x = 0;
        ASSERT_EQ(::read(held[0], &x, 1), 1);
        const pid_t step = ::fork();
        ASSERT_GE(step, 0);
        if (step == 0) {
            ::close(messages[0]);
            std::FILE* out = ::fdopen(messages[1], "w");
            if (out == nullptr) ::_exit(40);
            standin.set_log_echo(out);
            int code = 0;
            if (c.writes) {
                void* h = begin_output("M", "new", {3});
                code = h != nullptr && host::close_dataset(h) == 0 ? 0 : 1;
            } else {
                code = seen("M") == "old:1,2" ? 0 : 2;
            }
            std::fflush(out);
            ::_exit(code);
        }
        ::close(messages[1]);
        // The step's messages up to the note, which comes while it waits.
        std::string text;
        char buf[512];
        while (text.find(note) == std::string::npos) {
            const ssize_t n = ::read(messages[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<std::size_t>(n));
        }
        EXPECT_NE(text.find(note), std::string::npos) << text;
        ASSERT_EQ(::write(release[1], &x, 1), 1);
        for (ssize_t n; (n = ::read(messages[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
        for (const pid_t p : {holder, step}) {
            int status = -1;
            ASSERT_EQ(::waitpid(p, &status, 0), p);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << (p == holder ? "holder " : "step ") << status;
        }
        for (int fd : {messages[0], held[0], held[1], release[0], release[1]}) ::close(fd);
        std::size_t notes = 0;
        for (std::size_t at = text.find("is held by another process"); at != std::string::npos;
             at = text.find("is held by another process", at + 1))
            ++notes;
        EXPECT_EQ(notes, 1u) << text;
        EXPECT_EQ(seen("M"), c.writes ? "new:3" : "old:1,2");
    }
}

// Runs fn in another process and waits for it; its exit status.
int in_another_process(const std::function<int()>& fn) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) ::_exit(fn());
    int status = -1;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// How another program replaces a file: `sed -i` writes a new file and
// renames it over the old one; or a symbolic link to a file outside the
// library, or a hard link to another file, put under its name. 0 when done.
// Or the file is removed and made again (often with the inode number it
// had), as a file or as a symbolic link; or it is rewritten in place, its
// inode kept (`: > f`, `cat other > f`).
enum class Replaced { renamed_over, symbolic_link, hard_link, made_again, linked_again, emptied, rewritten };
int replace_file(const std::string& file, Replaced how, const std::string& outside) {
    if (how == Replaced::emptied || how == Replaced::rewritten) {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        if (how == Replaced::rewritten) f << "x\n123456789\n";
        return f ? 0 : 1;
    }
    if (how == Replaced::made_again || how == Replaced::linked_again) {
        if (::unlink(file.c_str()) != 0) return 1;
        if (how == Replaced::linked_again) return ::symlink(outside.c_str(), file.c_str()) == 0 ? 0 : 1;
        std::ofstream f(file, std::ios::binary);
        f << "x\n9\n";
        return f ? 0 : 1;
    }
    const std::string made = file + ".sed";
    std::ofstream(made, std::ios::binary) << "x\n9\n";
    switch (how) {
        case Replaced::renamed_over: return ::rename(made.c_str(), file.c_str()) == 0 ? 0 : 1;
        case Replaced::symbolic_link:
            ::unlink(made.c_str());
            return ::unlink(file.c_str()) == 0 && ::symlink(outside.c_str(), file.c_str()) == 0 ? 0 : 1;
        case Replaced::hard_link:
            if (::unlink(file.c_str()) != 0 || ::link(made.c_str(), file.c_str()) != 0) return 1;
            return 0;  // made stays: a second link of the file put there
        default: return 1;
    }
}

const char* replaced_name(Replaced how) {
    switch (how) {
        case Replaced::renamed_over: return "a file renamed over it";
        case Replaced::symbolic_link: return "a symbolic link";
        case Replaced::hard_link: return "a hard link to another file";
        case Replaced::made_again: return "removed and made again";
        case Replaced::linked_again: return "removed and made again as a symbolic link";
        case Replaced::emptied: return "emptied in place";
        case Replaced::rewritten: return "rewritten in place";
    }
    return "";
}

// What a file replaced so reads as (`outside` holds "x\n5\n").
std::string replaced_text(Replaced how) {
    switch (how) {
        case Replaced::symbolic_link:
        case Replaced::linked_again: return "x\n5\n";
        case Replaced::emptied: return "";
        case Replaced::rewritten: return "x\n123456789\n";
        default: return "x\n9\n";
    }
}

// A temporary of the step replaced while the step runs (by another process,
// or, for the descriptor's, which is made as the step closes, just before
// it is put in place) is never put in place: the step fails saying the file
// is not the one it wrote, every output is as it was (nothing, for a first
// write) and the other file stays where it is.
TEST_F(DataSetsTest, ATemporaryReplacedWhileTheStepRunsIsNotPutInPlace) {
    const std::string outside = dir + "-outside.csv";
    write_file(outside, "x\n5\n");
    for (const Replaced how : {Replaced::renamed_over, Replaced::symbolic_link, Replaced::hard_link}) {
        for (const char* which : {".m.csv.tmp-", ".m.resource.json.tmp-"}) {
            for (const bool existing : {true, false}) {
                for (const bool two_outputs : {false, true}) {
                    SCOPED_TRACE(std::string(replaced_name(how)) + ", " + which + (existing ? ", written before" : ", first write") +
                                 (two_outputs ? ", another output" : ""));
                    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
                    if (existing) {
                        ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}, {2.0}}), 0);
                    }
                    ASSERT_EQ(write_dataset("LIB", "A", {{"x", true, 0, "old A"}}, {{1.0}}), 0);
                    const std::string old_a = read_file(path("a.csv")), old_m = existing ? read_file(path("m.csv")) : "";
                    if (two_outputs) {
                        ASSERT_NE(begin_output("A", "new A", {5}), nullptr);
                    }
                    ASSERT_NE(begin_output("M", "new", {7, 8, 9}), nullptr);
                    std::string replaced;
                    const auto replace = [&] {
                        for (const std::string& name : dir_entries(dir))
                            if (name.starts_with(which) && !name.ends_with(".sed")) replaced = name;
                        const std::string file = replaced;
                        return file.empty() ? 2 : in_another_process([&] { return replace_file(path(file), how, outside); });
                    };
                    standin.clear_log();
                    int32_t status = 0;
                    if (std::string_view(which) == ".m.csv.tmp-") {
                        // Another process, while the step runs.
                        ASSERT_EQ(replace(), 0);
                        status = host::close_all_datasets();
                    } else {
                        bool done = false;
                        Hook hook([&](host::FileCall c, const std::string& file) {
                            if (!done && c == host::FileCall::fsync && file.starts_with(which)) {
                                done = true;
                                EXPECT_EQ(replace(), 0);
                            }
                            return 0;
                        });
                        status = host::close_all_datasets();
                    }
                    ASSERT_FALSE(replaced.empty());
                    EXPECT_NE(status, 0);
                    EXPECT_TRUE(logged("ERROR: data set LIB.M cannot be written and is left as it was: \"" + replaced +
                                       "\", the new version of \"" + (which[3] == 'c' ? "m.csv" : "m.resource.json") +
                                       "\", is not the file the step wrote; it is left where it is"));
                    if (two_outputs) {
                        EXPECT_TRUE(logged("NOTE: data set LIB.A is left as it was: LIB.M cannot be written"));
                    }
                    EXPECT_EQ(read_file(path("a.csv")), old_a);
                    if (existing) {
                        EXPECT_EQ(read_file(path("m.csv")), old_m);
                        EXPECT_EQ(seen("M"), "old:1,2");
                    } else {
                        EXPECT_FALSE(std::filesystem::exists(path("m.csv")));
                    }
                    // The other file is where it was put, as it was put there.
                    EXPECT_EQ(read_file(path(replaced)), how == Replaced::symbolic_link ? "x\n5\n" : "x\n9\n");
                    EXPECT_EQ(read_file(outside), "x\n5\n");
                }
            }
        }
    }
    std::filesystem::remove(outside);
}

// A version set aside and replaced by another program before it is put
// back is not put back: the message does not say the member is as it was.
// Replaced after a commit that went through, it is not removed.
TEST_F(DataSetsTest, AVersionSetAsideAndReplacedIsNeitherPutBackNorRemoved) {
    const auto set_aside = [&](const std::string& prefix) {
        for (const std::string& name : dir_entries(dir))
            if (name.starts_with(prefix) && !name.ends_with(".sed")) return name;
        return std::string();
    };
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "links" : "no links");
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
        for (const char* m : {"A", "B"})
            ASSERT_EQ(write_dataset("LIB", m, {{"x", true, 0, std::string("old ") + m}}, {{1.0}, {2.0}}), 0);
        ASSERT_NE(begin_output("A", "new A", {7}), nullptr);
        ASSERT_NE(begin_output("B", "new B", {8}), nullptr);
        std::string replaced;
        standin.clear_log();
        {
            Hook hook([&](host::FileCall c, const std::string& file) {
                if (c == host::FileCall::link && !links) return EPERM;
                if (c == host::FileCall::rename && (file == "b.resource.json" || file.starts_with(".b.resource.json."))) {
                    if (replaced.empty()) {
                        replaced = set_aside(".a.csv.old-");
                        EXPECT_EQ(in_another_process([&] { return replace_file(path(replaced), Replaced::renamed_over, ""); }), 0);
                    }
                    return EIO;
                }
                return 0;
            });
            EXPECT_NE(host::close_all_datasets(), 0);
        }
        ASSERT_FALSE(replaced.empty());
        EXPECT_EQ(read_file(path(replaced)), "x\n9\n");
        EXPECT_NE(read_file(path("a.csv")), "x\n9\n");
        EXPECT_FALSE(logged("data set LIB.A cannot be written and is left as it was"));
        EXPECT_FALSE(logged("data set LIB.A is left as it was"));
        EXPECT_TRUE(logged("\"" + replaced + "\", the old version of \"a.csv\", is not the file the step set aside"));
        EXPECT_EQ(seen("B"), "old B:1,2");
    }
    // After a commit that went through.
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
    ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}, {2.0}}), 0);
    ASSERT_NE(begin_output("M", "new", {7}), nullptr);
    std::string replaced;
    {
        Hook hook([&](host::FileCall c, const std::string& file) {
            if (c == host::FileCall::rename && file == "m.resource.json" && replaced.empty()) {
                replaced = set_aside(".m.csv.old-");
                EXPECT_EQ(in_another_process([&] { return replace_file(path(replaced), Replaced::renamed_over, ""); }), 0);
            }
            return 0;
        });
        EXPECT_EQ(host::close_all_datasets(), 0);
    }
    ASSERT_FALSE(replaced.empty());
    EXPECT_EQ(seen("M"), "new:7");
    EXPECT_EQ(read_file(path(replaced)), "x\n9\n");
    EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{replaced, "m.csv", "m.resource.json"}));
}

// Where the commit believes a member's name empty (a look that says it is
// absent while it is there, as a negative lookup cache can), it never
// replaces what is there: the step fails, every output is its old pair byte
// for byte and said to be as it was.
TEST_F(DataSetsTest, AFileFoundWhereNoneWasLookedForIsNeverReplaced) {
    for (const char* lied_about : {"m.csv", "m.resource.json"}) {
        for (const bool two_outputs : {false, true}) {
            SCOPED_TRACE(std::string(lied_about) + (two_outputs ? ", another output first" : ""));
            for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
            for (const char* m : {"A", "M"})
                ASSERT_EQ(write_dataset("LIB", m, {{"x", true, 0, std::string("old ") + m}}, {{1.0}, {2.0}}), 0);
            const std::map<std::string, std::string> before = {
                {"a.csv", read_file(path("a.csv"))}, {"a.resource.json", read_file(path("a.resource.json"))},
                {"m.csv", read_file(path("m.csv"))}, {"m.resource.json", read_file(path("m.resource.json"))}};
            if (two_outputs) {
                ASSERT_NE(begin_output("A", "new A", {5}), nullptr);
            }
            ASSERT_NE(begin_output("M", "new M", {7, 8, 9}), nullptr);
            standin.clear_log();
            {
                Hook hook([&](host::FileCall c, const std::string& file) {
                    return c == host::FileCall::look && file == lied_about ? ENOENT : 0;
                });
                EXPECT_NE(host::close_all_datasets(), 0);
            }
            EXPECT_TRUE(logged("ERROR: data set LIB.M cannot be written and is left as it was: \"" +
                               std::string(lied_about) + "\" holds a file that was not there a moment before"));
            if (two_outputs) {
                EXPECT_TRUE(logged("NOTE: data set LIB.A is left as it was: LIB.M cannot be written"));
            }
            for (const auto& [file, bytes] : before) EXPECT_EQ(read_file(path(file)), bytes) << file;
            EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{"a.csv", "a.resource.json", "m.csv", "m.resource.json"}));
        }
    }
}

// The state a writer killed between a member's two renames leaves (its new
// CSV in place beside the old descriptor, the old CSV set aside): when the
// next writer's cleaning cannot read the descriptor, a CSV, a version set
// aside or the directory, nothing is moved or removed, and the write is
// refused naming the file and the reason. Also without a hook: a shared
// library where another user cannot read the descriptor.
TEST_F(DataSetsTest, CleaningThatCannotReadAFileChangesNothing) {
    ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "killed"}}, {{7.0}, {8.0}, {9.0}}), 0);
    const std::string new_csv = read_file(path("m.csv"));
    ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}, {2.0}}), 0);
    const std::string old_csv = read_file(path("m.csv")), old_json = read_file(path("m.resource.json"));
    const std::string aside = ".m.csv.old-7-1";
    const auto killed_state = [&] {
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
        write_file(path("m.csv"), new_csv);
        write_file(path("m.resource.json"), old_json);
        write_file(path(aside), old_csv);
    };
    const struct {
        const char* what;
        host::FileCall call;
        const char* file;
        int err;
        std::string said;
    } cases[] = {
        {"descriptor not to be read", host::FileCall::read, "m.resource.json", EIO,
         "descriptor: \"m.resource.json\" cannot be opened: Input/output error"},
        {"CSV in place not to be read", host::FileCall::read, "m.csv", EIO,
         "\"m.csv\" cannot be opened: Input/output error"},
        {"version set aside not to be read", host::FileCall::read, ".m.csv.old-7-1", EACCES,
         "\".m.csv.old-7-1\" cannot be opened: Permission denied"},
        {"version set aside not to be looked at", host::FileCall::look, ".m.csv.old-7-1", EIO,
         "\".m.csv.old-7-1\" cannot be looked at: Input/output error"},
        {"member not to be looked at", host::FileCall::look, "m.csv", ESTALE,
         "\"m.csv\" cannot be looked at: Stale file handle"},
        {"directory not to be read", host::FileCall::list, "", EIO,
         "the library directory \"" + dir + "\" cannot be read: Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        killed_state();
        const host::OpenedDataSet cleaning = cleaned_with([&](host::FileCall call, const std::string& file) {
            return call == c.call && (file == c.file || *c.file == '\0') ? c.err : 0;
        });
        EXPECT_FALSE(cleaning);
        EXPECT_EQ(cleaning.error, "data set LIB.M cannot be written: " + c.said);
        EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{aside, "m.csv", "m.resource.json"}));
        EXPECT_EQ(read_file(path(aside)), old_csv);
        EXPECT_EQ(read_file(path("m.csv")), new_csv);
    }
    // Without a hook: the library is shared, the descriptor is its owner's
    // alone, and another user writes the member.
    if (::geteuid() == 0) {
        killed_state();
        ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(path("m.resource.json").c_str(), 0600), 0);
        for (const std::string& f : {std::string("m.csv"), aside}) ASSERT_EQ(::chmod(path(f).c_str(), 0644), 0);
        const int code = in_another_process([&] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 50;
            const host::OpenedDataSet other = host::open_dataset("LIB.M", host::DataSetAccess::write);
            host::abandon_all_datasets();
            if (!other && other.error == "data set LIB.M cannot be written: descriptor: \"m.resource.json\" cannot "
                                         "be opened: Permission denied")
                return 0;
            std::fprintf(stderr, "%s\n", other ? "it opened" : other.error.c_str());
            return 51;
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{aside, "m.csv", "m.resource.json"}));
        EXPECT_EQ(read_file(path(aside)), old_csv);
    }
}

// A member whose CSV was changed by hand (its descriptor no longer fits),
// or put there without a descriptor, and a writer killed while putting it
// in place: the next write goes on. A version set aside that is the very
// file in place (a second link) goes; otherwise the member is what readers
// read before the killed writer, with a note: the CSV in place, or the one
// set aside when the one in place is the killed writer's (its own
// descriptor, left as a temporary, fits it). A write that then fails says
// what cleaning put back.
TEST_F(DataSetsTest, AMemberChangedByHandCanBeWrittenAfterAKilledWriter) {
    const struct {
        const char* what;
        bool links;
        bool descriptor;     // the member had one before the hand edit
        int kill_at_rename;  // the writer is killed before this rename of the commit
        const char* seen_after;
        bool noted;
    } cases[] = {
        {"links, killed before its CSV went in place", true, true, 1, ":1,2,3 (descriptor ignored)", false},
        {"no links, killed with the CSV set aside", false, true, 2, ":1,2,3 (descriptor ignored)", false},
        {"links, killed before its descriptor went in place", true, true, 2, ":1,2,3 (descriptor ignored)", true},
        {"no descriptor, links, killed before its descriptor went in place", true, false, 2, ":1,2,3", true},
        {"no descriptor, no links, killed before its descriptor went in place", false, false, 3, ":1,2,3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
        ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}, {2.0}}), 0);
        write_file(path("m.csv"), read_file(path("m.csv")) + "3\n");  // by hand
        if (!c.descriptor) std::filesystem::remove(path("m.resource.json"));
        host::abandon_all_datasets();  // a step of its own: the note comes again
        ASSERT_EQ(seen("M"), c.descriptor ? ":1,2,3 (descriptor ignored)" : ":1,2,3");
        const int code = in_another_process([&] {
            int renames = 0;
            host::set_file_call_hook([&](host::FileCall call, const std::string&) {
                if (call == host::FileCall::link && !c.links) return EPERM;
                if (call == host::FileCall::rename && ++renames == c.kill_at_rename) ::raise(SIGKILL);
                return 0;
            });
            if (begin_output("M", "new", {7}) == nullptr) return 3;
            host::close_all_datasets();
            return 4;
        });
        ASSERT_EQ(code, -1) << "the writer was not killed";
        standin.clear_log();
        const host::OpenedDataSet cleaning = host::open_dataset("LIB.M", host::DataSetAccess::write);
        EXPECT_TRUE(cleaning) << cleaning.error;
        EXPECT_EQ(logged("no version of \"m.csv\" fits its descriptor"), c.noted);
        host::abandon_all_datasets();
        EXPECT_EQ(seen("M"), c.seen_after);
        EXPECT_EQ(dir_entries(dir), (c.descriptor ? std::vector<std::string>{"m.csv", "m.resource.json"}
                                                  : std::vector<std::string>{"m.csv"}));
        ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "next"}}, {{4.0}}), 0);
        EXPECT_EQ(seen("M"), "next:4");
    }
    // A whole pair put back from what was set aside, then a write that fails.
    ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}, {2.0}}), 0);
    std::filesystem::rename(path("m.csv"), path(".m.csv.old-7-1"));
    void* h = begin_output("M", "new", {7});
    ASSERT_NE(h, nullptr);
    standin.clear_log();
    {
        Hook hook([](host::FileCall call, const std::string& file) {
            return call == host::FileCall::rename && file == "m.resource.json" ? EIO : 0;
        });
        EXPECT_NE(host::close_dataset(h), 0);
    }
    EXPECT_TRUE(logged("ERROR: data set LIB.M cannot be written and is left as it was after its cleaning put back "
                       "\".m.csv.old-7-1\" as \"m.csv\""));
    EXPECT_EQ(seen("M"), "old:1,2");
}

// A writer that waited for the library's lock held by a writer that was
// then killed (a signal at its default) removes the killed writer's
// temporaries when it cleans, however soon after the kill it runs.
TEST_F(DataSetsTest, AWriterThatWaitedForAKilledWriterRemovesItsTemporaries) {
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
        ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}, {2.0}}), 0);
        int held[2], waiting[2];
        ASSERT_EQ(::pipe(held), 0);
        ASSERT_EQ(::pipe(waiting), 0);
        const pid_t killed = ::fork();
        ASSERT_GE(killed, 0);
        if (killed == 0) {
            // Many files open, the temporaries among the first and the
            // library's lock the last: its exit lets go of the lock well
            // before the temporaries.
            std::vector<int> low, high;
            for (int i = 0; i < 2; ++i) low.push_back(::open("/dev/null", O_RDONLY));
            bool made = false, filled = false;
            host::set_file_call_hook([&](host::FileCall call, const std::string& file) {
                if (call == host::FileCall::fsync && !made) {
                    // The descriptor's temporary is made next, among the first.
                    made = true;
                    for (int fd : low) ::close(fd);
                }
                if (call == host::FileCall::identity && !filled) {
                    filled = true;
                    ::open("/dev/null", O_RDONLY);
                    for (int i = 0; i < 800; ++i) high.push_back(::open("/dev/null", O_RDONLY));
                }
                if (call == host::FileCall::rename && file == "m.csv") {
                    char x = 'k';
                    if (::write(held[1], &x, 1) != 1) ::_exit(20);
                    ::pause();
                }
                return 0;
            });
            void* h = begin_output("M", "killed", {5});
            ::_exit(h != nullptr && host::close_dataset(h) == 0 ? 0 : 1);
        }
        char x = 0;
        ASSERT_EQ(::read(held[0], &x, 1), 1);
        const pid_t next = ::fork();
        ASSERT_GE(next, 0);
        if (next == 0) {
            host::set_file_call_hook([&](host::FileCall call, const std::string&) {
                if (call == host::FileCall::lock_wait) {
                    char y = 'w';
                    if (::write(waiting[1], &y, 1) != 1) ::_exit(21);
                }
                return 0;
            });
            const host::OpenedDataSet out = host::open_dataset("LIB.M", host::DataSetAccess::write);
            int left = 0;
            for (const std::string& name : dir_entries(dir))
                if (name.find(".tmp-" + std::to_string(killed) + "-") != std::string::npos) ++left;
            host::abandon_all_datasets();
            ::_exit(!out ? 22 : left == 0 ? 0 : 23);
        }
        ASSERT_EQ(::read(waiting[0], &x, 1), 1);
        ASSERT_EQ(::kill(killed, SIGKILL), 0);
        int status = -1;
        ASSERT_EQ(::waitpid(killed, &status, 0), killed);
        ASSERT_EQ(::waitpid(next, &status, 0), next);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        for (int fd : {held[0], held[1], waiting[0], waiting[1]}) ::close(fd);
    }
}

// Where the library cannot be locked (flock fails with anything but "would
// block", as on a file system without locks, or the directory cannot be
// opened again) the step goes on without the lock, with one note a step.
// Where the thread that tells a long wait cannot be started, the wait is
// told at once and the step goes on. The wait is told once a step however
// often the step waits, and without calling it the step's.
TEST_F(DataSetsTest, LocksThatCannotBeTakenOrWaitedForAreNotedOnce) {
    for (const int err : {ENOLCK, EMFILE}) {
        SCOPED_TRACE(std::strerror(err));
        standin.clear_log();
        {
            Hook hook([&](host::FileCall c, const std::string&) { return c == host::FileCall::lock ? err : 0; });
            ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "a"}}, {{1.0}}), 0);
            ASSERT_EQ(write_dataset("LIB", "N", {{"x", true, 0, "b"}}, {{2.0}}), 0);
            EXPECT_EQ(read_dataset("LIB", "M").size(), 1u);
        }
        EXPECT_EQ(times_logged("NOTE: library LIB (\"" + dir + "\") cannot be locked (" + std::strerror(err) +
                               "); it is used without its lock"),
                  1u);
        host::abandon_all_datasets();
    }
    // Another process holds the lock shared; a writer waits at its cleaning
    // and again at its commit, with no thread to tell the wait.
    ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}}), 0);
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Holds the lock shared, lets go when told, takes it again when
        // told, and lets go again when told; says when each is done.
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        char x = 0;
        const int turns[] = {LOCK_SH, LOCK_UN, LOCK_SH, LOCK_UN};
        for (std::size_t turn = 0; turn < std::size(turns); ++turn) {
            if (turn > 0 && ::read(release[0], &x, 1) != 1) ::_exit(32);
            if (fd < 0 || ::flock(fd, turns[turn]) != 0) ::_exit(30);
            if (::write(held[1], &x, 1) != 1) ::_exit(31);
        }
        ::_exit(0);
    }
    // One step of the holder's: what it did when it says so.
    const auto holder_turns = [&] {
        char y = 'r';
        return ::write(release[1], &y, 1) == 1 && ::read(held[0], &y, 1) == 1;
    };
    char x = 0;
    ASSERT_EQ(::read(held[0], &x, 1), 1);
    int waits = 0;
    bool relocked = false;
    standin.clear_log();
    {
        Hook hook([&](host::FileCall c, const std::string&) {
            if (c == host::FileCall::thread) return EAGAIN;
            // Before the commit, the holder takes the lock again.
            if (c == host::FileCall::fsync && !relocked) relocked = holder_turns();
            if (c == host::FileCall::lock_wait) {
                ++waits;
                holder_turns();  // it lets go
            }
            return 0;
        });
        void* h = begin_output("M", "new", {3});
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(host::close_dataset(h), 0);
    }
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(times_logged("NOTE: library LIB (\"" + dir + "\") is held by another process; waiting until it is free"),
              1u);
    int status = -1;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);
    EXPECT_EQ(seen("M"), "new:3");
}

// Another process replaces a temporary of the step after the commit looked
// at it and before its rename (the commit stopped at the link that keeps
// the member aside, or at the rename itself; with links and without; on a
// first write the rename that never replaces): by a file renamed over it, a
// hard or symbolic link, a file removed and made again, or a rewrite in
// place that keeps its inode. The commit checks what the member's name
// holds after each rename: the step fails saying the file is not the one it
// wrote, every output is as it was (nothing, on a first write), the other
// file is back under the name it was put under, and nothing else changes.
TEST_F(DataSetsTest, AFileReplacedAfterItsLookIsNeverPutInPlace) {
    const std::string outside = dir + "-outside.csv";
    write_file(outside, "x\n5\n");
    const Replaced hows[] = {Replaced::renamed_over, Replaced::hard_link,  Replaced::symbolic_link,
                             Replaced::made_again,   Replaced::emptied,    Replaced::rewritten};
    for (const Replaced how : hows) {
        for (const std::string member_file : {"m.csv", "m.resource.json"}) {
            for (const bool existing : {true, false}) {
                for (const bool links : {true, false}) {
                    for (const host::FileCall stop : {host::FileCall::link, host::FileCall::rename}) {
                        if (stop == host::FileCall::link && (!links || !existing)) continue;
                        SCOPED_TRACE(std::string(replaced_name(how)) + ", " + member_file +
                                     (existing ? ", written before" : ", first write") + (links ? ", links" : ", no links") +
                                     (stop == host::FileCall::link ? ", at the link" : ", at the rename"));
                        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
                        if (existing) {
                            ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}, {2.0}}), 0);
                        }
                        const std::vector<std::string> before = dir_entries(dir);
                        const std::string old_csv = existing ? read_file(path("m.csv")) : "";
                        const std::string old_json = existing ? read_file(path("m.resource.json")) : "";
                        ASSERT_NE(begin_output("M", "new", {7, 8, 9}), nullptr);
                        std::string replaced;
                        standin.clear_log();
                        int32_t status = 0;
                        {
                            Hook hook([&](host::FileCall c, const std::string& file) {
                                if (c == host::FileCall::link && !links) return EPERM;
                                const bool at = stop == host::FileCall::link
                                                    ? c == host::FileCall::link && file.starts_with("." + member_file + ".old-")
                                                    : c == host::FileCall::rename && file == member_file;
                                if (at && replaced.empty()) {
                                    for (const std::string& name : dir_entries(dir))
                                        if (name.starts_with("." + member_file + ".tmp-")) replaced = name;
                                    EXPECT_EQ(in_another_process([&] { return replace_file(path(replaced), how, outside); }), 0);
                                }
                                return 0;
                            });
                            status = host::close_all_datasets();
                        }
                        ASSERT_FALSE(replaced.empty());
                        EXPECT_NE(status, 0);
                        EXPECT_TRUE(logged("ERROR: data set LIB.M cannot be written and is left as it was: \"" + replaced +
                                           "\", the new version of \"" + member_file +
                                           "\", is not the file the step wrote; it is left where it is"));
                        std::vector<std::string> expected = before;
                        expected.push_back(replaced);
                        if (how == Replaced::hard_link) expected.push_back(replaced + ".sed");
                        std::sort(expected.begin(), expected.end());
                        EXPECT_EQ(dir_entries(dir), expected);
                        if (existing) {
                            EXPECT_EQ(read_file(path("m.csv")), old_csv);
                            EXPECT_EQ(read_file(path("m.resource.json")), old_json);
                        }
                        EXPECT_EQ(read_file(path(replaced)), replaced_text(how));
                        EXPECT_EQ(read_file(outside), "x\n5\n");
                    }
                }
            }
        }
    }
    std::filesystem::remove(outside);
}

// A version the commit set aside is removed by another process and made
// again under its name (a file or a symbolic link), as the commit goes
// back after a failure or just before it removes what it set aside. The
// commit holds what it set aside, so the new file never takes its inode
// number: it is neither put back as the member (the step does not say
// "left as it was") nor removed.
TEST_F(DataSetsTest, AVersionSetAsideAndMadeAgainIsNeitherPutBackNorRemoved) {
    const std::string outside = dir + "-outside.csv";
    write_file(outside, "x\n5\n");
    for (const Replaced how : {Replaced::made_again, Replaced::linked_again}) {
        for (const bool goes_back : {true, false}) {
            SCOPED_TRACE(std::string(replaced_name(how)) + (goes_back ? ", going back" : ", after a commit that went through"));
            for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
            for (const char* m : {"A", "B"})
                ASSERT_EQ(write_dataset("LIB", m, {{"x", true, 0, std::string("old ") + m}}, {{1.0}, {2.0}}), 0);
            ASSERT_NE(begin_output("A", "new A", {7}), nullptr);
            ASSERT_NE(begin_output("B", "new B", {8}), nullptr);
            std::string replaced;
            standin.clear_log();
            int32_t status = 0;
            {
                Hook hook([&](host::FileCall c, const std::string& file) {
                    if (c != host::FileCall::rename || file != "b.resource.json") return 0;
                    if (replaced.empty()) {
                        for (const std::string& name : dir_entries(dir))
                            if (name.starts_with(".a.csv.old-")) replaced = name;
                        EXPECT_EQ(in_another_process([&] { return replace_file(path(replaced), how, outside); }), 0);
                    }
                    return goes_back ? EIO : 0;
                });
                status = host::close_all_datasets();
            }
            ASSERT_FALSE(replaced.empty());
            EXPECT_EQ(read_file(path(replaced)), replaced_text(how));
            EXPECT_NE(read_file(path("a.csv")), replaced_text(how));
            EXPECT_EQ(read_file(outside), "x\n5\n");
            if (goes_back) {
                EXPECT_NE(status, 0);
                EXPECT_FALSE(logged("data set LIB.A is left as it was"));
                EXPECT_TRUE(logged("\"" + replaced + "\", the old version of \"a.csv\", is not the file the step set aside"));
                EXPECT_EQ(seen("B"), "old B:1,2");
            } else {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(seen("A"), "new A:7");
                EXPECT_EQ(dir_entries(dir),
                          (std::vector<std::string>{replaced, "a.csv", "a.resource.json", "b.csv", "b.resource.json"}));
            }
        }
    }
    std::filesystem::remove(outside);
}

// The state a writer killed between a member's two renames leaves (its new
// CSV in place, the old descriptor, the old CSV set aside). While cleaning
// puts the old CSV back, another process replaces it under its set-aside
// name (at the link that keeps the CSV in place aside, or at the rename):
// what cleaning judged is held, the rename is checked, and the other file
// never becomes the member. The writer is refused naming it; the member and
// the other file are where they were.
TEST_F(DataSetsTest, CleaningPutsBackOnlyTheVersionItJudged) {
    ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "killed"}}, {{7.0}, {8.0}, {9.0}}), 0);
    const std::string new_csv = read_file(path("m.csv"));
    ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}, {2.0}}), 0);
    const std::string old_csv = read_file(path("m.csv")), old_json = read_file(path("m.resource.json"));
    const std::string aside = ".m.csv.old-7-1", outside = dir + "-outside.csv";
    write_file(outside, "x\n5\n");
    for (const Replaced how : {Replaced::renamed_over, Replaced::made_again, Replaced::linked_again, Replaced::rewritten}) {
        for (const host::FileCall stop : {host::FileCall::link, host::FileCall::rename}) {
            SCOPED_TRACE(std::string(replaced_name(how)) + (stop == host::FileCall::link ? ", at the link" : ", at the rename"));
            for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
            write_file(path("m.csv"), new_csv);
            write_file(path("m.resource.json"), old_json);
            write_file(path(aside), old_csv);
            bool done = false;
            const host::OpenedDataSet cleaning = cleaned_with([&](host::FileCall c, const std::string& file) {
                const bool at = stop == host::FileCall::link ? c == host::FileCall::link && file.starts_with(".m.csv.old-")
                                                              : c == host::FileCall::rename && file == "m.csv";
                if (at && !done) {
                    done = true;
                    EXPECT_EQ(in_another_process([&] { return replace_file(path(aside), how, outside); }), 0);
                }
                return 0;
            });
            ASSERT_TRUE(done);
            EXPECT_FALSE(cleaning);
            EXPECT_TRUE(cleaning.error.starts_with("data set LIB.M cannot be written: \"" + aside +
                                                   "\" cannot be put back as \"m.csv\": "))
                << cleaning.error;
            EXPECT_NE(cleaning.error.find("is not the file cleaning judged"), std::string::npos) << cleaning.error;
            EXPECT_EQ(read_file(path("m.csv")), new_csv);
            EXPECT_EQ(read_file(path(aside)), replaced_text(how));
            EXPECT_EQ(read_file(outside), "x\n5\n");
            std::vector<std::string> expected = {aside, "m.csv", "m.resource.json"};
            EXPECT_EQ(dir_entries(dir), expected);
        }
    }
    std::filesystem::remove(outside);
}

// A look that says a file is absent while it is there (a negative lookup
// cache) proves nothing; only a failed rename does. A commit whose look at
// its own temporary says so goes through. On a first write going back
// after a failure, a look that says the new CSV is absent does not leave it
// in place: the member is as it was, without a file. In cleaning, after a
// writer killed once both its renames were done, a look that says the
// descriptor is absent does not put the set-aside pair over the new one:
// the descriptor goes back first, without replacing, so the write is
// refused with nothing changed. A refusal after cleaning changed a file
// says what it changed.
TEST_F(DataSetsTest, ALookThatFindsNothingProvesNothing) {
    {
        SCOPED_TRACE("the commit's look at its temporary");
        ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}, {2.0}}), 0);
        ASSERT_NE(begin_output("M", "new", {7}), nullptr);
        Hook hook([&](host::FileCall c, const std::string& file) {
            return c == host::FileCall::look && file.starts_with(".m.") && file.find(".tmp-") != std::string::npos ? ENOENT : 0;
        });
        EXPECT_EQ(host::close_all_datasets(), 0);
    }
    EXPECT_EQ(seen("M"), "new:7");
    EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{"m.csv", "m.resource.json"}));
    {
        SCOPED_TRACE("a first write going back");
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
        ASSERT_NE(begin_output("M", "new", {7}), nullptr);
        standin.clear_log();
        bool failed = false;
        {
            Hook hook([&](host::FileCall c, const std::string& file) {
                if (c == host::FileCall::rename && file == "m.resource.json" && !failed) {
                    failed = true;
                    return EIO;
                }
                return failed && c == host::FileCall::look && file == "m.csv" ? ENOENT : 0;
            });
            EXPECT_NE(host::close_all_datasets(), 0);
        }
        EXPECT_TRUE(logged("ERROR: data set LIB.M cannot be written and is left as it was: \"m.resource.json\" cannot be "
                           "replaced: Input/output error"));
        EXPECT_EQ(dir_entries(dir), std::vector<std::string>{});
    }
    // Cleaning after a writer killed once both its renames were done.
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
    ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}, {2.0}}), 0);
    const std::string old_csv = read_file(path("m.csv")), old_json = read_file(path("m.resource.json"));
    ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "new"}}, {{7.0}}), 0);
    const std::string new_csv = read_file(path("m.csv")), new_json = read_file(path("m.resource.json"));
    {
        SCOPED_TRACE("cleaning, the descriptor looked absent");
        write_file(path(".m.csv.old-7-1"), old_csv);
        write_file(path(".m.resource.json.old-7-2"), old_json);
        const std::vector<std::string> before = dir_entries(dir);
        const host::OpenedDataSet cleaning = cleaned_with([&](host::FileCall c, const std::string& file) {
            return c == host::FileCall::look && file == "m.resource.json" ? ENOENT : 0;
        });
        EXPECT_FALSE(cleaning);
        EXPECT_EQ(cleaning.error, "data set LIB.M cannot be written: \".m.resource.json.old-7-2\" cannot be put back as "
                                  "\"m.resource.json\": \"m.resource.json\" holds a file that was not there a moment "
                                  "before; it is left where it is");
        EXPECT_EQ(dir_entries(dir), before);
        EXPECT_EQ(read_file(path("m.csv")), new_csv);
        EXPECT_EQ(read_file(path("m.resource.json")), new_json);
    }
    {
        SCOPED_TRACE("cleaning that changed a file, then refused");
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
        write_file(path("m.csv"), new_csv);
        write_file(path(".m.csv.old-7-1"), old_csv);
        write_file(path(".m.resource.json.old-7-2"), old_json);
        const host::OpenedDataSet cleaning = cleaned_with([&](host::FileCall c, const std::string& file) {
            return c == host::FileCall::rename && file == "m.csv" ? EIO : 0;
        });
        EXPECT_FALSE(cleaning);
        EXPECT_EQ(cleaning.error, "data set LIB.M cannot be written: \".m.csv.old-7-1\" cannot be put back as \"m.csv\": "
                                  "\"m.csv\" cannot be replaced: Input/output error; \".m.resource.json.old-7-2\" as "
                                  "\"m.resource.json\" had been put back before");
        EXPECT_EQ(read_file(path("m.csv")), new_csv);
        EXPECT_EQ(read_file(path("m.resource.json")), old_json);
        EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{".m.csv.old-7-1", "m.csv", "m.resource.json"}));
    }
}

// Where the file system cannot rename without replacing, a name believed
// empty is filled by a second link and the removal of the first. Commits go
// through so, first writes and rewrites, with links and without (where
// neither is possible, a plain rename is what is left). When the first name
// cannot be removed, the swap fails: on a first write nothing is left in
// place and the message says the member is as it was.
TEST_F(DataSetsTest, WithoutARenameThatNeverReplacesLinksStandIn) {
    const auto no_rename2 = [](host::FileCall c, const std::string&) { return c == host::FileCall::no_replace ? EINVAL : 0; };
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "links" : "no links");
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
        {
            Hook hook([&](host::FileCall c, const std::string& file) {
                return c == host::FileCall::link && !links ? EPERM : no_rename2(c, file);
            });
            ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "first"}}, {{1.0}}), 0);
            EXPECT_EQ(seen("M"), "first:1");
            ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "second"}}, {{2.0}}), 0);
            EXPECT_EQ(seen("M"), "second:2");
        }
        EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{"m.csv", "m.resource.json"}));
    }
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
    ASSERT_NE(begin_output("M", "new", {7}), nullptr);
    standin.clear_log();
    {
        Hook hook([&](host::FileCall c, const std::string& file) {
            if (c == host::FileCall::unlink && file.starts_with(".m.csv.tmp-")) return EIO;
            return no_rename2(c, file);
        });
        EXPECT_NE(host::close_all_datasets(), 0);
    }
    EXPECT_TRUE(logged("ERROR: data set LIB.M cannot be written and is left as it was: \"m.csv\" cannot be replaced: "
                       "Input/output error"));
    EXPECT_FALSE(std::filesystem::exists(path("m.csv")));
}

// With the library's lock held by another process at a writer's cleaning
// and again at its commit, each for longer than the wait is quiet, the
// waiting note comes once in the step, as a job runner ends it; so does the
// note of a library that cannot be locked. A member file whose state cannot
// be read is refused with the reason, not as a file of another kind.
TEST_F(DataSetsTest, AStepTellsEachLockNoteOnce) {
    ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}}), 0);
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Holds the lock shared, lets go about three seconds after it is
        // told, takes it again when told, and lets go as before.
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        char x = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if (turn > 0 && ::read(release[0], &x, 1) != 1) ::_exit(32);
            if (fd < 0 || ::flock(fd, LOCK_SH) != 0) ::_exit(30);
            if (::write(held[1], &x, 1) != 1 || ::read(release[0], &x, 1) != 1) ::_exit(31);
            ::usleep(3000000);
            ::flock(fd, LOCK_UN);
        }
        ::_exit(0);
    }
    char x = 'r';
    ASSERT_EQ(::read(held[0], &x, 1), 1);
    bool relocked = false;
    int waits = 0;
    standin.clear_log();
    {
        Hook hook([&](host::FileCall c, const std::string&) {
            if (c == host::FileCall::fsync && !relocked) {
                relocked = true;
                char y = 'a';
                EXPECT_TRUE(::write(release[1], &y, 1) == 1 && ::read(held[0], &y, 1) == 1);
            }
            if (c == host::FileCall::lock_wait) {
                ++waits;
                char y = 'g';
                EXPECT_EQ(::write(release[1], &y, 1), 1);
            }
            return 0;
        });
        ASSERT_NE(begin_output("M", "new", {3}), nullptr);
        EXPECT_EQ(host::close_all_datasets(), 0);
    }
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(times_logged("NOTE: library LIB (\"" + dir + "\") is held by another process; waiting until it is free"), 1u);
    int status = -1;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);
    EXPECT_EQ(seen("M"), "new:3");

    standin.clear_log();
    {
        Hook hook([&](host::FileCall c, const std::string&) { return c == host::FileCall::lock ? ENOLCK : 0; });
        ASSERT_NE(begin_output("M", "unlocked", {4}), nullptr);
        EXPECT_EQ(host::close_all_datasets(), 0);
    }
    EXPECT_EQ(times_logged("NOTE: library LIB (\"" + dir + "\") cannot be locked (No locks available); it is used without its lock"),
              1u);

    const host::OpenedDataSet unread = [] {
        Hook hook([](host::FileCall c, const std::string& file) {
            return c == host::FileCall::identity && file == "m.csv" ? EIO : 0;
        });
        return host::open_dataset("LIB.M", host::DataSetAccess::read);
    }();
    EXPECT_FALSE(unread);
    EXPECT_EQ(unread.error, "data set LIB.M: \"m.csv\" cannot be opened: Input/output error");
}

// Without any hook: another process waits (inotify) for the commit to set
// the member's CSV aside, then renames a file of its own over the step's
// temporary, in the moment between the commit's look and its rename. The
// member never becomes that file: a step that says it wrote the member
// wrote it, and one that fails leaves it as it was.
TEST_F(DataSetsTest, AFileRenamedOverATemporaryAtTheCommitNeverBecomesTheMember) {
    ASSERT_EQ(write_dataset("LIB", "M", {{"x", true, 0, "old"}}, {{1.0}}), 0);
    std::string last = "old:1";
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t other = ::fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            const int in = ::inotify_init1(IN_CLOEXEC);
            if (in < 0 || ::inotify_add_watch(in, dir.c_str(), IN_CREATE) < 0) ::_exit(40);
            const std::string own = path(".own-" + std::to_string(run));
            write_file(own, "x\n999\n");
            char x = 'r';
            if (::write(ready[1], &x, 1) != 1) ::_exit(41);
            alignas(inotify_event) char buf[4096];
            for (;;) {
                pollfd p{in, POLLIN, 0};
                if (::poll(&p, 1, 5000) <= 0) ::_exit(42);
                const ssize_t n = ::read(in, buf, sizeof buf);
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                    if (e->len > 0 && std::string_view(e->name).starts_with(".m.csv.old-")) {
                        for (const auto& f : std::filesystem::directory_iterator(dir))
                            if (f.path().filename().string().starts_with(".m.csv.tmp-"))
                                ::_exit(::rename(own.c_str(), f.path().c_str()) == 0 ? 0 : 44);
                        ::_exit(44);
                    }
                    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                }
            }
        }
        char x = 0;
        ASSERT_EQ(::read(ready[0], &x, 1), 1);
        for (int fd : {ready[0], ready[1]}) ::close(fd);
        ASSERT_NE(begin_output("M", "new", {static_cast<double>(run)}), nullptr);
        const int32_t status = host::close_all_datasets();
        int code = -1;
        ASSERT_EQ(::waitpid(other, &code, 0), other);
        // 44: the commit had renamed the temporary before the other process
        // found it, or renamed it over.
        EXPECT_TRUE(WIFEXITED(code) && (WEXITSTATUS(code) == 0 || WEXITSTATUS(code) == 44)) << code;
        EXPECT_NE(read_file(path("m.csv")), "x\n999\n");
        if (status == 0) last = "new:" + std::to_string(run);
        EXPECT_EQ(seen("M"), last);
        host::abandon_all_datasets();
    }
}

}  // namespace
}  // namespace kalends::test
