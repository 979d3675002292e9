// What the values of an interval count: the units letter of a descriptor.
#pragma once

#include <cstdint>

namespace kalends::interval {

enum class Units : char {
    kDays = 'd',          // dates
    kSeconds = 's',       // datetimes
    kObservations = 'o',  // observation numbers
    kUndefined = 'u',     // no interval (NONE, a failed answer)
};

// The units of a descriptor; its units letter as the record holds it.
template <class D>
constexpr Units units_of(const D& d) {
    return static_cast<Units>(d.units);
}
template <class D>
constexpr void set_units(D* d, Units u) {
    d->units = static_cast<char>(u);
}
constexpr char units_letter(Units u) { return static_cast<char>(u); }

}  // namespace kalends::interval
