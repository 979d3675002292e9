// Event and datekey names on any bytes: the first byte picks an add mode, the
// rest is the name. Every name is classified, looked up as a keyword, listed
// in a member chain and tried as a group; the list is finished and given
// back, and nothing may crash, write past a buffer or leave a pool block.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kalends/event_model.h"
#include "kalends/host.h"
#include "kalends/interval_names.h"
#include "kalends/shell.h"

namespace {

void fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "event_names_fuzz: %s for \"%s\"\n", what, name.c_str());
    std::abort();
}

// Counts the items by following the next links, so the count can be checked against the list's own
// item_count.
int32_t walked(const EventList* list) {
    int32_t n = 0;
    for (const EventItem* i = list->first; i != nullptr; i = i->next) ++n;
    return n;
}

// Each run makes its own host and points the global anchors at it before any list call. It clears
// them at the end so no later run sees a host that is gone.
void check(const std::string& text, int32_t mode) {
    kalends::host::StandIn host;
    v_global_gcb_anchor = host.control_block();
    v_global_pidb_anchor = host.pidb_anchor();
    EventList* list = ZTSEVNewEventList(nullptr);

    DatekeyName datekey;
    // Names longer than 32 bytes are cut to 32, and the unused bytes of text are blanks.
    datekey.length = static_cast<int16_t>(text.size() < 32 ? text.size() : 32);
    std::memset(datekey.text, ' ', sizeof datekey.text);
    std::memcpy(datekey.text, text.data(), static_cast<size_t>(datekey.length));
    if (ZTSEVDatekey2Flag(list, datekey) < 0) fail("negative datekey flag", text);

    int32_t status = -1;
    EventItem* keyword = ZTSEVFindKeyword(list, list->companion, nullptr, text.c_str(), &status);
    // Only statuses 0 and 3 pass. A keyword that is found must also be found by ZTSEVFindEvent
    // under the same name.
    if (status != 0 && status != 3) fail("keyword status", text);
    if (keyword != nullptr && ZTSEVFindEvent(list, text.c_str(), &status) == nullptr) fail("keyword event not listed", text);

    EventNameNode* chain = nullptr;
    const int32_t added = ZTSEVAddEventName(list, &chain, text.c_str(), mode);
    if (added != 0 && added != 3) fail("add status", text);
    if (ZTSEVAddEventName(list, &chain, text.c_str(), mode) == 0) fail("name listed twice", text);

    SeriesSpan span{};
    span.first_time_id = 14610;
    zintic(kIntDay, &span.interval.interval);
    span.observations = 31;
    EventNameNode* members = nullptr;
    // The span is given only for names of even length, so both the path with a series span and the
    // path without one are run.
    ZTSEVFindGroup(list, text.size() % 2 == 0 ? &span : nullptr, text.c_str(), &members);
    // Eight guard bytes of '#' follow the name buffer. A successful lookup must put a NUL inside
    // the buffer and leave the first guard byte unchanged.
    char concrete[kEvGroupNameBuffer + 8];
    std::memset(concrete, '#', sizeof concrete);
    if (ZTSEVFindGroupPredef(text.c_str(), concrete, &span) == 0 &&
        (std::memchr(concrete, '\0', kEvGroupNameBuffer) == nullptr || concrete[kEvGroupNameBuffer] != '#'))
        fail("group name outside its buffer", text);

    DatekeyName outlier;
    ZTSEVCreateOutlierName(1 + static_cast<int32_t>(text.size() % 3), static_cast<int64_t>(text.size()),
                           0, &span, nullptr, 0, &outlier);

    ZTSEVCreateEvents(list, nullptr);
    // The walked chain must match item_count, and dummy_count must equal the items that are
    // neither complex nor predefined-complex.
    if (walked(list) != list->item_count) fail("item count", text);
    int32_t columns = 0;
    for (const EventItem* i = list->first; i != nullptr; i = i->next)
        columns += i->event_class != kEvClassComplex && i->event_class != kEvClassPredefComp;
    if (columns != list->dummy_count) fail("dummy-column count", text);

    // The name chains are destroyed before the list's pool goes. After that, any pool error or
    // pool still alive fails the run.
    ZTSEVDestroyEventNamelist(&chain);
    ZTSEVDestroyEventNamelist(&members);
    xmpoold(list->pools[0]);
    if (!host.pool_errors().empty()) fail(host.pool_errors().front().c_str(), text);
    if (host.live_created_pools() != 0) fail("a pool left behind", text);
    v_global_gcb_anchor = nullptr;
    v_global_pidb_anchor = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static constexpr int32_t kModes[] = {6, 11, 14, 20, 25, 0};
    // One of six modes is picked by data[0] % 6. The name is at most 40 bytes, so 50 input bytes
    // still give 40 name bytes.
    const int32_t mode = kModes[data[0] % 6];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1 < 40 ? size - 1 : 40);
    text = text.c_str();  // a name ends at its first NUL
    check(text, mode);
    return 0;
}
