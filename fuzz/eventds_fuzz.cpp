// The EVENTDS option on any bytes: items are split where they lie inside
// the text and never overlap, library and member parts fit their fields,
// and the option is read into a datekey list over a library holding the
// event data sets EV.DAYS and EV.ROWS, which is given back without a pool
// block left. The input's first line is the option; the lines after it, when
// there are any, are the file of EV.ROWS (header and rows).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <string_view>

#include "kalends/datasets.h"
#include "kalends/event_datasets.h"
#include "kalends/host.h"
#include "kalends/shell.h"
#include "kalends_test/scratch_dir.h"

namespace {

void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "eventds_fuzz: %s for \"%s\"\n", what, text.c_str());
    std::abort();
}

const kalends::test::ScratchDir& scratch() {
    static const kalends::test::ScratchDir dir{"kalends-eventds-fuzz"};
    return dir;
}

// A library with the event data set EV.DAYS, made once and removed at exit.
std::string library() {
    static const bool ready = scratch().made() &&
        (scratch().write("days.csv", "_NAME_,_CLASS_,_STARTDATE_\nOFFICE,DATEKEY,2020-03-17\n"), true);
    if (!ready) std::abort();
    return scratch().string();
}

void check_items(const std::string& text) {
    const auto length = static_cast<int64_t>(text.size());
    int64_t from = 0, previous_end = 0;
    for (int64_t guard = 0;; ++guard) {
        if (guard > length + 1) fail("the items do not end", text);
        int64_t start = -9, end = -9;
        const int32_t code = ZTSDKEventdsOptParsNextItem(text.data(), length, from, &start, &end);
        if (code == kEvdsEnd) break;
        if (code < kEvdsDefaults || code > kEvdsDataSet) fail("item code", text);
        if (start < 1 || end < start || end > length - 2 || start < previous_end) fail("item outside the text", text);
        HostName libref{}, member{};
        if (ZTSDKEventdsOptParsFileref(text.data(), start, end, &libref, &member) != 0) fail("item does not split", text);
        if (libref.length < 0 || libref.length > 32 || member.length < 0 || member.length > 32)
            fail("name part outside its field", text);
        previous_end = end + 1;
        from = end + 1;
    }
    const int32_t no_defaults = ZTSDKEventdsNoDefaultOpt(text.data(), length);
    if (no_defaults != 0 && no_defaults != 1) fail("NODEFAULTS answer", text);
}

void check_option(const std::string& text) {
    kalends::host::StandIn host;
    v_global_gcb_anchor = host.control_block();
    v_global_pidb_anchor = host.pidb_anchor();
    if (!kalends::host::assign_library("ev", library()).empty()) fail("library", text);
    host.set_eventds(text);
    int32_t status = 0;
    EventList* list = ZTSDKEventdsOpt(nullptr, nullptr, &status);
    if (list == nullptr) fail("no list", text);
    ZTSEVdsindata(list);
    for (DataSetNode* node = list->input_chain; node != nullptr; node = node->next) ZTSDKGetDKData(list, node);
    kalends::events::close_data_sets(list);
    kalends::events::delete_list_pools(list);
    if (!host.pool_errors().empty()) fail(host.pool_errors().front().c_str(), text);
    if (host.live_created_pools() != 0) fail("a pool left behind", text);
    v_global_gcb_anchor = nullptr;
    v_global_pidb_anchor = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t line_end = input.find('\n');
    const std::string text(input.substr(0, std::min<std::size_t>(line_end, 256)));
    library();
    if (line_end != std::string_view::npos) scratch().write("rows.csv", input.substr(line_end + 1));
    else std::remove((scratch().string() + "/rows.csv").c_str());
    check_items(text);
    check_option(text);
    return 0;
}
