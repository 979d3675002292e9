// How a message shows text that comes from outside (a job, a command line,
// a data set, a plug-in's arguments): the one form the job reader, the
// command, the data-set layer and the stand-in's message log share.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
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

// Edits (insert, delete, replace one byte) that turn a into b.
std::size_t edit_distance(std::string_view a, std::string_view b);
// Whether word holds name (compared in upper case) and is longer: a name of
// four bytes or more that is at least half the word (MOTHERSDAY holds
// MOTHERS).
bool holds_known_name(std::string_view word, std::string_view name);
// The candidate closest to word, compared in upper case: a word of four bytes
// or more that starts a candidate counts as one edit, a word that holds a
// candidate (holds_known_name) as two; nullopt when none lies within two
// edits, and never the word itself. The first of equally close candidates
// wins. A long word costs no more than its length.
std::optional<std::string_view> closest_word(std::string_view word, std::span<const std::string_view> candidates);
// " (did you mean CANDIDATE?)" with the candidate closest_word finds, else "".
std::string did_you_mean(std::string_view word, std::span<const std::string_view> candidates);
// " (did you mean CLOSEST?)", or "" without one.
std::string did_you_mean(const std::optional<std::string_view>& closest);

}  // namespace kalends
