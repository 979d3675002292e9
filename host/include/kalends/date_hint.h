// How to write a date or datetime that is written another way than the ISO
// form the command, the jobs and the data sets read: the command's refusal
// of a word and the data sets' refusal of a cell show the same hint.
#pragma once

#include <string>
#include <string_view>

namespace kalends::host {

// For a word that writes a date or datetime another way (12/14/2026,
// 14/12/2026, 2026/12/14, 2026.12.14, 14DEC2026, 20261214, 2026-12-14T10:30,
// 14DEC2026:10:30:00): "write 2026-12-14" or "write 2026-12-14T10:30:00",
// the ISO form of its parts. When a part lies outside its range the form
// keeps a placeholder for it and the part is named:
//   write 2026-12-14Thh:mm:ss; the hour 25 is not 00 to 23
// Month-first is read where day-first would be read too (01/02/2026); the
// other reading follows: "write 2026-01-02 (or 2026-02-01, day first)".
// "" for a word that holds no date in any of these forms.
std::string date_hint(std::string_view word);

}  // namespace kalends::host
