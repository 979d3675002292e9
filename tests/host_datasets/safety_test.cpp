// Names, paths outside a library, replacing members and ended steps.
#include <sys/wait.h>
#include <unistd.h>

#include "fixture.h"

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
