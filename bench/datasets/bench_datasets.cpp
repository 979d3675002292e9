// Rows per second of a data set of 10^6 rows x 10 numeric variables written
// and read through the host services (xvputd/xyvput, xvgetd/xybyget/xyvget),
// beside plain loops over the same file: std::to_chars into a buffer written
// with write(2), and std::from_chars over the file read in 1 MiB chunks.
// After the runs a table gives rows per second, the baseline's, and the
// ratio of their times (goal: within 2). A data set of 10^5 columns is
// opened beside a baseline that splits its header into a hash set of
// upper-case names (goal: under a second). Two growth rows (see growth.h):
// every variable of data sets of 10,000 and 80,000 columns found by name
// (bound 16, twice the ratio of the names), and BY groups of 3 rows walked
// as a procedure walks them (each group read, rewound to its start and read
// again) over 20,000 and 160,000 groups (bound 12, 1.5 times the ratio of
// the rows).
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include <benchmark/benchmark.h>

#include "call_slot.h"
#include "kalends/datasets.h"
#include "kalends/host.h"
#include "kalends_bench/main.h"
#include "kalends_test/scratch_dir.h"

namespace {

namespace svc = kalends::test::svc;

constexpr int64_t kRows = 1000000;
constexpr int kVars = 10;

std::string g_dir;

double value(int64_t row, int var) {
    // Deterministic values of several magnitudes, with up to three decimals.
    const uint64_t x = static_cast<uint64_t>(row) * 2654435761u + static_cast<uint64_t>(var) * 40503u;
    return static_cast<double>(static_cast<int64_t>(x % 20000000) - 10000000) / (var % 3 == 0 ? 1000.0 : 10.0);
}

HostOpenBlock block(const char* member, int32_t access) {
    HostOpenBlock b{};
    std::memset(b.libref, ' ', 8);
    std::memcpy(b.libref, "BENCH", 5);
    std::memset(b.member, ' ', 32);
    b.member_length = static_cast<int16_t>(std::strlen(member));
    std::memcpy(b.member, member, std::strlen(member));
    b.access = access;
    return b;
}

void write_dataset(const char* member) {
    HostOpenBlock b = block(member, kOpenOutput);
    void* h = nullptr;
    if (svc::xoopen(&h, &b) != 0) std::abort();
    void* tr = nullptr;
    svc::xvputi(h, kVars, 32, &tr);
    double row[kVars];
    for (int v = 0; v < kVars; ++v) {
        char name[32];
        std::memset(name, ' ', sizeof name);
        name[0] = 'V';
        name[1] = static_cast<char>('0' + v);
        svc::xvnamei(tr);
        svc::xvputd(tr, name, 0, &row[v], 8, 0, 0);
    }
    svc::xvpute(tr);
    for (int64_t r = 0; r < kRows; ++r) {
        for (int v = 0; v < kVars; ++v) row[v] = value(r, v);
        if (svc::xyvput(tr, 0) != 0) std::abort();
    }
    if (svc::xoclose(h, 0) != 0) std::abort();
}

void BM_DataSetWrite(benchmark::State& state) {
    for (auto _ : state) write_dataset("written");
}

void BM_PlainWrite(benchmark::State& state) {
    for (auto _ : state) {
        const std::string path = g_dir + "/plain.csv";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string out = "V0,V1,V2,V3,V4,V5,V6,V7,V8,V9\n";
        for (int64_t r = 0; r < kRows; ++r) {
            for (int v = 0; v < kVars; ++v) {
                if (v > 0) out += ',';
                char buf[32];
                const auto res = std::to_chars(buf, buf + sizeof buf, value(r, v));
                out.append(buf, static_cast<std::size_t>(res.ptr - buf));
            }
            out += '\n';
            if (out.size() >= (std::size_t{1} << 20)) {
                if (::write(fd, out.data(), out.size()) < 0) std::abort();
                out.clear();
            }
        }
        if (::write(fd, out.data(), out.size()) < 0) std::abort();
        ::fsync(fd);
        ::close(fd);
    }
}

void BM_DataSetRead(benchmark::State& state) {
    double sum = 0;
    for (auto _ : state) {
        HostOpenBlock b = block("written", kOpenInput);
        ReaderBlock rb{};
        if (svc::xoopen(&rb.handle, &b) != 0) std::abort();
        svc::xvgeti(rb.handle, 3, &rb.transfer);
        double row[kVars];
        for (int v = 0; v < kVars; ++v) svc::xvgetd(rb.transfer, v + 1, 0, &row[v], 8, 8, 0, 0);
        svc::xvsele(rb.handle);
        svc::xvgete(rb.transfer);
        int64_t n = 0;
        while (svc::xybyget(&rb) == 0) {
            svc::xyvget(rb.transfer, 0);
            sum += row[0] + row[kVars - 1];
            ++n;
        }
        if (n != kRows) std::abort();
        svc::xoclose(rb.handle, 0);
    }
    benchmark::DoNotOptimize(sum);
}

// The baseline: the same file parsed field by field with std::from_chars.
void BM_PlainRead(benchmark::State& state) {
    double sum = 0;
    for (auto _ : state) {
        const std::string path = g_dir + "/written.csv";
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::vector<char> buf(std::size_t{1} << 20);
        std::size_t have = 0;
        bool header = true;
        int64_t n = 0;
        double row[kVars];
        for (;;) {
            const ssize_t got = ::read(fd, buf.data() + have, buf.size() - have);
            if (got < 0) std::abort();
            have += static_cast<std::size_t>(got);
            const char* p = buf.data();
            const char* end = buf.data() + have;
            for (;;) {
                const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
                if (nl == nullptr) break;
                if (header) {
                    header = false;
                } else {
                    const char* f = p;
                    for (int v = 0; v < kVars; ++v) {
                        const auto res = std::from_chars(f, nl, row[v]);
                        f = res.ptr + 1;
                    }
                    sum += row[0] + row[kVars - 1];
                    ++n;
                }
                p = nl + 1;
            }
            have = static_cast<std::size_t>(end - p);
            std::memmove(buf.data(), p, have);
            if (got == 0) break;
        }
        ::close(fd);
        if (n != kRows) std::abort();
    }
    benchmark::DoNotOptimize(sum);
}

// Writes a data set of the library from its text.
void write_member(const std::string& member, const std::string& text) {
    const std::string path = g_dir + "/" + member + ".csv";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    ::close(fd);
}

constexpr int kWideColumns = 100000;

void write_wide() {
    std::string text;
    for (int v = 0; v < kWideColumns; ++v) text += (v > 0 ? ",C" : "C") + std::to_string(v);
    text += '\n';
    for (int v = 0; v < kWideColumns; ++v) text += v > 0 ? ",1" : "1";
    text += '\n';
    write_member("wide", text);
}

void BM_WideOpen(benchmark::State& state) {
    for (auto _ : state) {
        HostOpenBlock b = block("wide", kOpenInput);
        void* h = nullptr;
        if (svc::xoopen(&h, &b) != 0) std::abort();
        svc::xoclose(h, 0);
    }
}

// The baseline: the header line split at its commas into a hash set of
// upper-case names.
void BM_PlainWideHeader(benchmark::State& state) {
    for (auto _ : state) {
        const std::string path = g_dir + "/wide.csv";
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::string text(std::size_t{2} << 20, '\0');
        const ssize_t got = ::read(fd, text.data(), text.size());
        ::close(fd);
        if (got <= 0) std::abort();
        std::unordered_set<std::string> names;
        std::size_t from = 0;
        for (std::size_t i = 0;; ++i) {
            if (text[i] != ',' && text[i] != '\n') continue;
            std::string name = text.substr(from, i - from);
            for (char& c : name)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (!names.insert(std::move(name)).second) std::abort();
            if (text[i] == '\n') break;
            from = i + 1;
        }
        if (names.size() != kWideColumns) std::abort();
    }
}

// A data set of n columns C0.. and one row, whose variables a run finds by
// name one by one (as VAR=, COPY= and BY= over all of them do).
kalends::bench::Once wide_lookups(int64_t columns) {
    std::string text;
    for (int64_t v = 0; v < columns; ++v) text += (v > 0 ? ",C" : "C") + std::to_string(v);
    text += '\n';
    for (int64_t v = 0; v < columns; ++v) text += v > 0 ? ",1" : "1";
    text += '\n';
    const std::string member = "wide" + std::to_string(columns);
    write_member(member, text);
    auto names = std::make_shared<std::vector<std::string>>();
    for (int64_t v = 0; v < columns; ++v) names->push_back("C" + std::to_string(v));
    return [member, names] {
        HostOpenBlock b = block(member.c_str(), kOpenInput);
        void* h = nullptr;
        if (svc::xoopen(&h, &b) != 0) return false;
        bool found = true;
        for (std::size_t v = 0; v < names->size() && found; ++v) {
            int32_t number = 0;
            found = svc::xvfind(h, (*names)[v].c_str(), static_cast<int64_t>((*names)[v].size()), &number, 0) == 0 &&
                    number == static_cast<int32_t>(v + 1);
        }
        svc::xoclose(h, 0);
        return found;
    };
}

// A data set of n BY groups of 3 rows (g, the group; y, a value), walked as
// a procedure walks it: each group read, rewound to its start and read again.
kalends::bench::Once by_groups(int64_t groups) {
    std::string text = "g,y\n";
    for (int64_t g = 0; g < groups; ++g)
        for (int k = 0; k < 3; ++k) text += std::to_string(g) + "," + std::to_string(k) + "\n";
    const std::string member = "groups" + std::to_string(groups);
    write_member(member, text);
    return [member, groups] {
        HostOpenBlock b = block(member.c_str(), kOpenInput);
        ReaderBlock rb{};
        if (svc::xoopen(&rb.handle, &b) != 0) return false;
        if (!kalends::host::set_by_groups(rb.handle, {"g"}).empty()) {
            svc::xoclose(rb.handle, 0);
            return false;
        }
        double sum = 0;
        int64_t seen = 0;
        do {
            for (int pass = 0; pass < 2; ++pass) {
                double y = 0;
                while (svc::xybyget(&rb) == 0) {
                    svc::xvget1f(rb.handle, 2, &y);
                    sum += y;
                }
                svc::xbyrwnd(rb.handle, 0);
            }
            ++seen;
        } while (kalends::host::next_by_group(rb.handle));
        svc::xoclose(rb.handle, 0);
        benchmark::DoNotOptimize(sum);
        return seen == groups;
    };
}


class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                seconds_[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
                    r.GetAdjustedRealTime() / 1e3;
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-8s %16s %16s %8s  %s\n", "data set", "rows/s", "baseline rows/s", "ratio", "goal");
        const std::pair<const char*, const char*> pairs[] = {{"BM_DataSetWrite", "BM_PlainWrite"},
                                                             {"BM_DataSetRead", "BM_PlainRead"}};
        for (const auto& [ours, base] : pairs) {
            const auto a = seconds_.find(ours);
            const auto b = seconds_.find(base);
            if (a == seconds_.end() || b == seconds_.end() || a->second <= 0 || b->second <= 0) continue;
            const double ratio = a->second / b->second;
            std::printf("%-8s %16.0f %16.0f %8.2f  %s\n", std::string(ours).find("Write") != std::string::npos ? "write" : "read",
                        kRows / a->second, kRows / b->second, ratio, ratio <= 2 ? "within 2x: met" : "within 2x: NOT met");
        }
        const auto wide = seconds_.find("BM_WideOpen");
        const auto base = seconds_.find("BM_PlainWideHeader");
        if (wide != seconds_.end() && base != seconds_.end() && base->second > 0)
            std::printf("%-8s %14.3f s %14.3f s %8.2f  %s\n", "header", wide->second, base->second,
                        wide->second / base->second,
                        wide->second < 1 ? "10^5 columns under 1 s: met" : "10^5 columns under 1 s: NOT met");
    }

private:

    std::map<std::string, double> seconds_;  // per iteration
};

}  // namespace

int main(int argc, char** argv) {
    kalends::bench::Host stand(false);
    const kalends::test::ScratchDir scratch{"kalends-bench"};
    if (!scratch.made()) return 1;
    g_dir = scratch.string();
    if (!kalends::host::assign_library("BENCH", g_dir).empty()) return 1;
    write_dataset("written");  // the file the read benchmarks read
    write_wide();
    // The growth rows' cases first, each forked from the program before the
    // other benchmarks ran in it.
    kalends::bench::add_growth({"names found", 10000, 80000, 16, "linear: 8", wide_lookups});
    kalends::bench::add_growth({"BY groups walked", 20000, 160000, 12, "linear: 8", by_groups});
    using Run = void (*)(benchmark::State&);
    const std::pair<const char*, Run> others[] = {
        {"BM_DataSetWrite", BM_DataSetWrite}, {"BM_PlainWrite", BM_PlainWrite},
        {"BM_DataSetRead", BM_DataSetRead},   {"BM_PlainRead", BM_PlainRead},
        {"BM_WideOpen", BM_WideOpen},         {"BM_PlainWideHeader", BM_PlainWideHeader}};
    for (const auto& [name, run] : others)
        benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->Iterations(3);
    TableReporter reporter;
    return kalends::bench::run_selected(argc, argv, reporter);
}
