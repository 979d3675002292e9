// Names, paths outside a library, replacing members, failed writes, stale
// descriptors and temporaries, and ended steps.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixture.h"
#include "kalends_test/file_size_limit.h"

namespace kalends::test {
namespace {

const std::vector<OutVar> kOneNumber = {{"x"}};

TEST_F(DataSetsTest, NamesAreChecked) {
    EXPECT_TRUE(host::valid_libref("A_1"));
    EXPECT_TRUE(host::valid_libref("_"));
    EXPECT_FALSE(host::valid_libref("LONGNAME9"));
    EXPECT_FALSE(host::valid_libref("1A"));
    EXPECT_TRUE(host::valid_member_name(std::string(32, 'm')));
    EXPECT_FALSE(host::valid_member_name(std::string(33, 'm')));
    const char* refused[] = {"lib...", "lib../x", "../x", "lib.a/b", "lib.a b", "lib.", ".x", "lib.1x", "lib.x.csv",
                             "toolonglib.x", "nolib.x"};
    for (const char* name : refused) {
        const host::OpenedDataSet o = host::open_dataset(name, host::DataSetAccess::write);
        EXPECT_FALSE(o) << name;
        EXPECT_FALSE(o.error.empty()) << name;
    }
    EXPECT_NE(host::open_dataset("nolib.x", host::DataSetAccess::read).error.find("library NOLIB is not assigned"),
              std::string::npos);
    EXPECT_NE(host::open_dataset("lib.absent", host::DataSetAccess::read).error.find("LIB.ABSENT does not exist"),
              std::string::npos);
    // The open-parameter block is checked the same way.
    HostOpenBlock b = open_block("LIB", "../../etc/passwd", kOpenInput);
    void* h = reinterpret_cast<void*>(1);
    EXPECT_LT(svc::xoopen(&h, &b), 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(dir_entries(dir), std::vector<std::string>{});
}

TEST_F(DataSetsTest, LibrariesMustExist) {
    EXPECT_EQ(host::assign_library("other", "/no/such/dir"),
              "library OTHER: the directory \"/no/such/dir\" does not exist");
    EXPECT_NE(host::assign_library("9lib", dir).find("not valid"), std::string::npos);
    EXPECT_NE(host::assign_library("work", dir).find("WORK"), std::string::npos);
    write_file(path("file"), "x");
    EXPECT_NE(host::assign_library("other", path("file")).find("is not a directory"), std::string::npos);
    const std::vector<host::Library> libs = host::libraries();
    ASSERT_EQ(libs.size(), 1u);
    EXPECT_EQ(libs[0].name, "LIB");
    EXPECT_EQ(libs[0].directory, dir);
}

TEST_F(DataSetsTest, SymbolicLinksAreNotFollowed) {
    const std::string outside = make_temp_dir();
    write_file(outside + "/secret.csv", "x\n42\n");
    ASSERT_EQ(::symlink((outside + "/secret.csv").c_str(), path("link.csv").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/secret.csv").c_str(), path("link2.resource.json").c_str()), 0);
    write_file(path("link2.csv"), "x\n1\n");
    const host::OpenedDataSet r = host::open_dataset("lib.link", host::DataSetAccess::read);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("symbolic link"), std::string::npos) << r.error;
    EXPECT_FALSE(host::open_dataset("lib.link2", host::DataSetAccess::read));
    // Writing replaces the link itself; the file it pointed to stays as it was.
    ASSERT_EQ(write_dataset("LIB", "LINK", kOneNumber, {{7.0}}), 0);
    EXPECT_EQ(read_file(outside + "/secret.csv"), "x\n42\n");
    EXPECT_FALSE(std::filesystem::is_symlink(path("link.csv")));
    EXPECT_EQ(read_file(path("link.csv")), "x\n7\n");
    std::filesystem::remove_all(outside);
}

TEST_F(DataSetsTest, OutputReplacesTheMemberOnlyWhenClosed) {
    ASSERT_EQ(write_dataset("LIB", "m", kOneNumber, {{1.0}, {2.0}}), 0);
    const host::OpenedDataSet in = host::open_dataset("LIB.M", host::DataSetAccess::read);
    const host::OpenedDataSet out = host::open_dataset("LIB.M", host::DataSetAccess::write);
    ASSERT_TRUE(in);
    ASSERT_TRUE(out);
    void* tr = nullptr;
    ASSERT_EQ(svc::xvputi(out.handle, 1, 32, &tr), 0);
    double x = 0;
    char name[32];
    pad(name, sizeof name, "x");
    svc::xvnamei(tr);
    ASSERT_EQ(svc::xvputd(tr, name, 0, &x, 8, 0, 0), 0);
    // The step reads the old member and writes the new one.
    ReaderBlock block{};
    block.handle = in.handle;
    while (svc::xybyget(&block) == 0) {
        double v = 0;
        ASSERT_EQ(svc::xvget1f(in.handle, 1, &v), 0);
        x = v * 10;
        ASSERT_EQ(svc::xyvput(tr, 0), 0);
        EXPECT_EQ(read_file(path("m.csv")), "x\n1\n2\n");
    }
    EXPECT_EQ(host::dataset_name(out.handle), "LIB.M");
    EXPECT_EQ(host::close_dataset(out.handle), 0);
    EXPECT_EQ(host::close_dataset(out.handle), 0);  // idempotent
    EXPECT_EQ(svc::xoclose(out.handle, 0), 0);
    EXPECT_EQ(read_file(path("m.csv")), "x\n10\n20\n");
    // The reader still sees the member it opened.
    EXPECT_EQ(svc::xbyrwnd(in.handle, 66), 0);
    ASSERT_EQ(svc::xybyget(&block), 0);
    double v = 0;
    EXPECT_EQ(svc::xvget1f(in.handle, 1, &v), 0);
    EXPECT_EQ(v, 1.0);
    EXPECT_EQ(host::close_all_datasets(), 0);
    EXPECT_EQ(svc::xybyget(&block), kStatusNotOpen);
    EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{"m.csv", "m.resource.json"}));
}

TEST_F(DataSetsTest, AbandonedOutputsLeaveMembersAsTheyWere) {
    ASSERT_EQ(write_dataset("LIB", "keep", kOneNumber, {{1.0}}), 0);
    ASSERT_TRUE(host::open_dataset("lib.keep", host::DataSetAccess::write));
    ASSERT_TRUE(host::open_dataset("lib.fresh", host::DataSetAccess::write));
    EXPECT_EQ(dir_entries(dir).size(), 4u);  // the member's two files and two temporary files
    ASSERT_TRUE(host::open_dataset("scratch", host::DataSetAccess::write));
    const std::string work = host::libraries()[1].directory;
    host::abandon_all_datasets();
    EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{"keep.csv", "keep.resource.json"}));
    EXPECT_FALSE(std::filesystem::exists(work));
    ASSERT_EQ(host::libraries().size(), 1u);  // LIB stays assigned
    EXPECT_EQ(host::libraries()[0].name, "LIB");
    EXPECT_EQ(read_file(path("keep.csv")), "x\n1\n");
}

using kalends::test::FileSizeLimit;

struct WriteOutcome {
    int32_t first_failure = 0;  // status of the first row that failed
    int32_t close = 0;
};

// Writes `rows` observations of `vars` labelled numeric variables V1.. to
// LIB.M through the services, going on after a failed row as a writer does.
WriteOutcome write_numbers(int vars, int64_t rows) {
    WriteOutcome r;
    HostOpenBlock b = open_block("LIB", "M", kOpenOutput);
    void* h = nullptr;
    if ((r.close = svc::xoopen(&h, &b)) != 0) return r;
    void* tr = nullptr;
    EXPECT_EQ(svc::xvputi(h, vars, 32, &tr), 0);
    double x = 0;
    for (int v = 1; v <= vars; ++v) {
        VariableAttributes* a = svc::xvnamei(tr);
        const std::string label = "variable " + std::to_string(v) + " with a label that makes the descriptor long";
        a->label_length = static_cast<int16_t>(label.size());
        std::memcpy(a->label, label.data(), label.size());
        char name[32];
        pad(name, sizeof name, "V" + std::to_string(v));
        EXPECT_EQ(svc::xvputd(tr, name, 0, &x, 8, 0, 0), 0);
    }
    EXPECT_EQ(svc::xvpute(tr), 0);
    for (int64_t i = 0; i < rows; ++i) {
        x = static_cast<double>(i) + 0.25;
        if (const int32_t s = svc::xyvput(tr, 0); s != 0 && r.first_failure == 0) r.first_failure = s;
    }
    r.close = svc::xoclose(h, 0);
    return r;
}

bool logged(const std::string& part) {
    for (const host::LogRecord& r : host::StandIn::current().log())
        if (r.text.find(part) != std::string::npos) return true;
    return false;
}

// A write that fails anywhere (a row, the last flush, the descriptor, either
// rename) puts nothing in place: the old member and descriptor stay byte for
// byte, no temporary file is left, closing fails and the log names the data
// set.
TEST_F(DataSetsTest, FailedWritesLeaveTheMemberAsItWas) {
    const struct {
        const char* what;
        rlim_t limit;      // file size limit while writing (0: none)
        int vars;
        int64_t rows;
        const char* directory;  // a member file that is a directory
        bool row_fails;
    } cases[] = {
        {"a row's flush", 256 << 10, 1, 200000, nullptr, true},
        {"the last flush", 200, 1, 100, nullptr, false},
        {"the descriptor", 1024, 30, 1, nullptr, false},
        {"the CSV rename", 0, 1, 3, "m.csv", false},
        {"the descriptor rename", 0, 1, 3, "m.resource.json", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path("m.csv"));
        std::filesystem::remove_all(path("m.resource.json"));
        ASSERT_EQ(write_dataset("LIB", "M", kOneNumber, {{1.0}, {2.0}}), 0);
        if (c.directory != nullptr) {
            std::filesystem::remove(path(c.directory));
            std::filesystem::create_directory(path(c.directory));
        }
        const std::vector<std::string> entries = dir_entries(dir);
        const std::string old_csv = read_file(path("m.csv"));
        const std::string old_json = read_file(path("m.resource.json"));
        standin.clear_log();
        WriteOutcome out;
        if (c.limit > 0) {
            FileSizeLimit limit(c.limit);
            out = write_numbers(c.vars, c.rows);
        } else {
            out = write_numbers(c.vars, c.rows);
        }
        EXPECT_LT(out.close, 0);
        EXPECT_EQ(out.first_failure < 0, c.row_fails);
        EXPECT_EQ(dir_entries(dir), entries);
        EXPECT_EQ(read_file(path("m.csv")), old_csv);
        EXPECT_EQ(read_file(path("m.resource.json")), old_json);
        EXPECT_TRUE(logged("data set LIB.M cannot be written"));
    }
}

// The format and label of LIB.M's first variable as a reader sees them.
std::string first_variable() {
    const host::OpenedDataSet in = host::open_dataset("LIB.M", host::DataSetAccess::read);
    if (!in) return in.error;
    VariableAttributes a{};
    EXPECT_EQ(svc::xvname(in.handle, 1, &a), 0);
    EXPECT_EQ(host::close_dataset(in.handle), 0);
    return std::string(a.format, static_cast<std::size_t>(a.format_length)) + "/" +
           std::string(a.label, static_cast<std::size_t>(a.label_length));
}

// A descriptor records the size and hash of the CSV it was written with; one
// that does not fit the CSV beside it (a write stopped between the two
// renames, a CSV changed by hand) is ignored with a note and the variables
// are read from the data.
TEST_F(DataSetsTest, StaleDescriptorsAreIgnored) {
    ASSERT_EQ(write_dataset("LIB", "M", {{"t", true, 0, "when", "DATE", 9}}, {{24000.0}}), 0);
    const std::string first_json = read_file(path("m.resource.json"));
    ASSERT_EQ(write_dataset("LIB", "M", {{"t", true, 0, "when", "DATETIME", 19}}, {{2073600000.0}}), 0);
    const std::string csv = read_file(path("m.csv")), json = read_file(path("m.resource.json"));
    std::string edited = csv;
    edited[edited.size() - 2] = edited[edited.size() - 2] == '1' ? '2' : '1';  // the last digit, same size
    const struct {
        const char* what;
        std::string csv, json;
        const char* seen;
        bool note;
    } cases[] = {
        {"the pair as written", csv, json, "DATETIME/when", false},
        {"the descriptor of the version before", csv, first_json, "DATETIME/", true},
        {"the CSV changed by hand", edited, json, "DATETIME/", true},
        {"a descriptor without size and hash", csv, "{\"schema\": {\"fields\": [{\"name\": \"t\", \"type\": \"date\"}]}}",
         "DATE/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path("m.csv"), c.csv);
        write_file(path("m.resource.json"), c.json);
        ASSERT_EQ(host::close_all_datasets(), 0);  // each case a step of its own: the note is given once a step
        standin.clear_log();
        EXPECT_EQ(first_variable(), c.seen);
        EXPECT_EQ(logged("NOTE: data set LIB.M: the descriptor \"m.resource.json\" was written with another "
                         "version of \"m.csv\" and is ignored"),
                  c.note);
    }
}

// Temporary files no process holds are removed when the member is next
// written, whatever process number their names carry (1 lives; a name may
// carry the number of a process in another PID namespace or on another
// host). Those a live writer holds stay: one held by another process under
// the number of a process that is gone, and one this process writes. A
// version kept aside by a writer that ended while putting the member in
// place goes back when the member's file is missing. Other files stay.
TEST_F(DataSetsTest, TemporariesNoWriterHoldsAreRemoved) {
    const pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const std::string d = std::to_string(dead), own = std::to_string(::getpid());
    const std::vector<std::string> stale = {".m.csv.tmp-" + d + "-1", ".m.resource.json.tmp-" + d + "-2",
                                            ".m.csv.tmp-1-3", ".m.csv.tmp-" + own + "-900"};
    const std::string held_elsewhere = ".m.csv.tmp-" + d + "-7";
    std::vector<std::string> kept = {held_elsewhere, ".other.csv.tmp-" + d + "-1", ".m.csv.tmp-x-1"};
    for (const std::string& name : stale) write_file(path(name), "cut in the mid");
    for (const std::string& name : kept) write_file(path(name), "cut in the mid");
    write_file(path(".m.csv.old-" + d + "-4"), "x\n5\n");
    // Another process holds one temporary, as a writer holds the file it writes.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(path(held_elsewhere).c_str(), O_WRONLY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        char c = 'h';
        if (::write(ready[1], &c, 1) != 1 || ::read(done[0], &c, 1) < 0) ::_exit(2);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // A write of LIB.M begins, and another while it is under way: the first
    // one's temporary stays.
    const host::OpenedDataSet writing = host::open_dataset("LIB.M", host::DataSetAccess::write);
    ASSERT_TRUE(writing);
    EXPECT_EQ(read_file(path("m.csv")), "x\n5\n");  // the version kept aside is back
    const std::vector<std::string> before = dir_entries(dir);
    ASSERT_TRUE(host::open_dataset("LIB.M", host::DataSetAccess::write));
    for (const std::string& name : before) EXPECT_TRUE(std::filesystem::exists(path(name))) << name;
    host::abandon_all_datasets();
    ASSERT_EQ(write_dataset("LIB", "M", kOneNumber, {{1.0}}), 0);
    ASSERT_EQ(::write(done[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_EQ(status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
    kept.insert(kept.end(), {"m.csv", "m.resource.json"});
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(dir_entries(dir), kept);
}

// A step ended by the host (xexit): the child writes over a member and into
// WORK, opens a utility file and is ended; the member stays as it was, no
// temporary file is left, WORK is gone and the exit status is 3.
TEST_F(DataSetsTest, EndedStepLeavesOutputsAsTheyWere) {
    ASSERT_EQ(write_dataset("LIB", "kept", kOneNumber, {{1.0}, {2.0}}), 0);
    const std::string before = read_file(path("kept.csv"));
    const std::string before_json = read_file(path("kept.resource.json"));
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipefd[0]);
        const host::OpenedDataSet out = host::open_dataset("LIB.KEPT", host::DataSetAccess::write);
        const host::OpenedDataSet work = host::open_dataset("scratch", host::DataSetAccess::write);
        if (!out || !work) ::_exit(10);
        void* tr = nullptr;
        double x = 99;
        char name[32];
        pad(name, sizeof name, "x");
        svc::xvputi(out.handle, 1, 32, &tr);
        svc::xvnamei(tr);
        svc::xvputd(tr, name, 0, &x, 8, 0, 0);
        for (int i = 0; i < 3; ++i) svc::xyvput(tr, 0);
        void* channel = nullptr;
        HostOpenBlock b{};
        svc::xcopen(&channel, &b);
        svc::xcwrite(channel, &x, 8);
        const std::string work_dir = host::libraries()[1].directory;
        if (::write(pipefd[1], work_dir.data(), work_dir.size()) < 0) ::_exit(12);
        ::close(pipefd[1]);
        svc::xexit(1016, 0);
        ::_exit(11);
    }
    ::close(pipefd[1]);
    char buf[512] = {};
    const ssize_t n = ::read(pipefd[0], buf, sizeof buf - 1);
    ::close(pipefd[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), host::StandIn::kExitStatus);
    EXPECT_EQ(read_file(path("kept.csv")), before);
    EXPECT_EQ(read_file(path("kept.resource.json")), before_json);
    EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{"kept.csv", "kept.resource.json"}));
    ASSERT_GT(n, 0);
    EXPECT_FALSE(std::filesystem::exists(std::string(buf, static_cast<std::size_t>(n))));
}

TEST(WorkLibrary, OneLevelNamesLiveInATemporaryDirectory) {
    std::string work;
    {
        host::StandIn standin;
        EXPECT_TRUE(host::libraries().empty());
        ASSERT_EQ(write_dataset("", "one", kOneNumber, {{1.0}}), 0);
        ASSERT_EQ(write_dataset("work", "two", kOneNumber, {{2.0}}), 0);
        ASSERT_EQ(host::libraries().size(), 1u);
        work = host::libraries()[0].directory;
        EXPECT_EQ(read_file(work + "/one.csv"), "x\n1\n");
        const std::vector<Row> rows = read_dataset("WORK", "ONE");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(host::open_dataset("two", host::DataSetAccess::read));
    }
    EXPECT_FALSE(work.empty());
    EXPECT_FALSE(std::filesystem::exists(work));
}

}  // namespace
}  // namespace kalends::test
