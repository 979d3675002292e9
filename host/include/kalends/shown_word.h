// How a message shows text that comes from outside (a job, a command line,
// a data set, a plug-in's arguments): the one form the job reader, the
// command, the data-set layer and the stand-in's message log share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalends {

// The most bytes of a word that a message shows.
constexpr std::size_t kShownWordMax = 80;

// A word as a message shows it: a control byte (and DEL) as \xHH, so that
// a NUL does not end the message, and a word past kShownWordMax bytes cut
// (at a UTF-8 character) and ended by "...".
std::string shown_word(std::string_view word);
// shown_word between single quotes.
std::string quoted(std::string_view word);

}  // namespace kalends
