// What a holiday call says of a name or locale no row has, through
// `kalends call`, each case in a process of its own (see growth.h):
//   - the locale note over 25,000 and 100,000 distinct row locales, near 4
//     when the locales are gathered in linear time;
//   - the closest-name hint for a name of 25,000 and 250,000 characters
//     against 1,000 events, and the locale note for a locale of 1,000 and
//     20,000 characters against 5,000 row locales: names and locales far
//     longer than any candidate cost no more than reading the rows, near 1.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "kalends_bench/main.h"
#include "kalends_bench/times.h"
#include "kalends_test/scratch_dir.h"

namespace {

const kalends::test::ScratchDir& scratch() {
    static const kalends::test::ScratchDir dir("kalends-bench-suggestions");
    return dir;
}

// Rows of `events` events on one day, each with its own locale L<i> when
// locales is set.
std::string rows(int64_t events, bool locales) {
    std::string text = "_NAME_,_STARTDATE_,_LOCALE_\n";
    for (int64_t i = 0; i < events; ++i)
        text += "E" + std::to_string(i) + ",2026-03-20," + (locales ? "L" + std::to_string(i) : ".") + "\n";
    return text;
}

// A run calls the batch (one line) over the data set of rows.
kalends::bench::Once call(const std::string& name, const std::string& data, const std::string& line) {
    scratch().write(name + ".csv", data);
    scratch().write(name + ".txt", line + "\n");
    const std::string command = std::string("'") + KALENDS_BIN + "' --library 'ev=" + scratch().string() +
                                "' --eventds ev." + name + " call --batch '" + scratch().string() + "/" + name +
                                ".txt' >/dev/null 2>&1";
    return [command] { return std::system(command.c_str()) == 0; };
}

}  // namespace

int main(int argc, char** argv) {
    scratch();  // made (and removed at the end) by this process, not by a case's
    kalends::bench::add_growth({"locale note: distinct row locales", 25000, 100000, 8, "linear: 4", [](int64_t n) {
                                    return call("loc" + std::to_string(n), rows(n, true), "HOLIDAY EASTER 2026 \"ZZ\"");
                                }});
    kalends::bench::add_growth({"holiday hint: length of the name", 25000, 250000, 2, "constant: 1", [](int64_t n) {
                                    return call("name" + std::to_string(n), rows(1000, false),
                                                "HOLIDAY " + std::string(static_cast<std::size_t>(n), 'E') + " 2026");
                                }});
    kalends::bench::add_growth({"locale note: length of the locale", 1000, 20000, 2, "constant: 1", [](int64_t n) {
                                    return call("long" + std::to_string(n), rows(5000, true),
                                                "HOLIDAY EASTER 2026 \"" + std::string(static_cast<std::size_t>(n), 'L') +
                                                    "\"");
                                }});
    return kalends::bench::run_benchmarks(argc, argv, [](const kalends::bench::TimesReporter&) {});
}
