// Names policy: holiday names, season names and the outlier names of datekeys.
//
// The host build takes holiday names from the built-in table, season names
// from the host's message catalogue 883 and reads outlier dates with the
// host's INT, DATE and DATETIME informats; holiday years go through the year
// check, so two-digit years expand. The kernel build takes every name from
// the kernel journal "HOLIDAYJnl", reads outlier dates through the kernel's
// format extension, allows longer outlier names and takes holiday years as
// given.
#pragma once

#include <concepts>
#include <cstdint>

#include "kalends/interval/policies.h"

namespace kalends::events::detail {
enum class Read;
}  // namespace kalends::events::detail

namespace kalends::events::policies {

template <class P>
concept NamesPolicy = requires(const typename P::NameBook& book, const typename P::OutlierReader& reader,
                               typename P::Char* out, const typename P::Char* text, int32_t n, double* value,
                               events::detail::Read kind) {
    // Whether a holiday year goes through the year check (two-digit years expand).
    { P::kHolidayYearExpands } -> std::convertible_to<bool>;
    // Longest datekey name the recognisers read.
    { P::kDatekeyNameRoom } -> std::convertible_to<int32_t>;
    // Holiday and season names, open while the book lives: ok(); the text of
    // holiday code 20..44 or of season k of an intInfo row (k 0: the
    // interval's name), at most room characters: its length, or -1.
    requires std::default_initializable<typename P::NameBook>;
    { book.ok() } -> std::same_as<bool>;
    { book.holiday(n, out, n) } -> std::same_as<int32_t>;
    { book.season(n, n, out, n) } -> std::same_as<int32_t>;
    // The informats that read outlier names, held while the reader lives:
    // read() gives 0 with *value read (missing when the text does not read)
    // or a nonzero status with *value missing.
    requires std::default_initializable<typename P::OutlierReader>;
    { reader.ok() } -> std::same_as<bool>;
    { reader.read(kind, text, n, value) } -> std::same_as<int32_t>;
};

}  // namespace kalends::events::policies

namespace kalends::events {

template <class F>
concept EventFlavour = interval::IntervalFlavour<F> && policies::NamesPolicy<F>;

}  // namespace kalends::events
