// What the command says beside an answer that looks right but was likely not
// meant: a year written where a date goes, a HOLIDAYNAME n that no holiday
// can have.
#pragma once

#include <string>
#include <vector>

#include "notes.h"

namespace kalends::cli {

// What to say about the call, one line each (without "kalends: ").
void add_answer_notes(const MadeCall& call, std::vector<std::string>* notes);

}  // namespace kalends::cli
