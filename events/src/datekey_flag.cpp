// The datekey flag of a name: seasonal names, holidays, n-th weekdays,
// outliers, then user events of the list, in that order.
#include "kalends/events_holidays.h"
#include "model_support.h"

extern "C" {

int64_t ZTSEVDatekey2Flag(EventList* list, DatekeyName name) {
    // The text without trailing blanks, ending at a NUL where one follows it.
    const void* nul = std::memchr(name.text, '\0', sizeof name.text);
    const int64_t room = nul != nullptr ? static_cast<const char*>(nul) - name.text : kEvNameRoom;
    const auto length = static_cast<int32_t>(wzstrip(name.text, room));
    if (length <= 0) return 0;
    char text[kEvNameBuffer];
    std::memcpy(text, name.text, static_cast<size_t>(length));
    text[length] = '\0';
    int32_t interval_code = 0;
    if (const int32_t code = ZTSEVSeasNameChk(text, length, &interval_code); code != 0) return code;
    if (const int32_t code = zholnchk(text, length); code != 0) return code;
    if (const int32_t code = znwkdomnchk(text, length, nullptr, nullptr, nullptr); code != 0) return code;
    int32_t status = 0;
    if (const int32_t code = zoutlnchk(text, length, 0, nullptr, nullptr, nullptr, &status); code != 0) return code;
    if (list != nullptr && ZTSEVFindEvent(list, text, &status) != nullptr) return kEvDatekeyUserEvent;
    return 0;
}

}  // extern "C"
