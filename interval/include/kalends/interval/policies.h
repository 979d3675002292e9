// The flavour contract of the interval algorithms.
//
// Every interval algorithm is written once as a template over a flavour F and
// instantiated twice: HostFlavour (host_flavour.h), for the routines the
// interval plug-ins export, and KernelFlavour (kalends/kernel/kernel_flavour.h),
// for the kernel-flavour library. A flavour is composed of small policies,
// one per concern, each a concept in policies/:
//   calendar.h          date primitives and the year cutoff
//   text.h              name characters, classes, case and numbers in text
//   custom_intervals.h  interval code 65 and its tables
//   entries.h           sibling routines reached through the build's entries
//   trace.h             where internal inconsistencies are reported
//   seasonality.h       season setting and multiplication (host build only)
// The holiday and datekey-name algorithms add the names policy of
// kalends/events/policies/names.h.
#pragma once

#include "kalends/interval/policies/calendar.h"
#include "kalends/interval/policies/custom_intervals.h"
#include "kalends/interval/policies/entries.h"
#include "kalends/interval/policies/seasonality.h"
#include "kalends/interval/policies/text.h"
#include "kalends/interval/policies/trace.h"

namespace kalends::interval {

template <class F>
concept IntervalFlavour = policies::CalendarPolicy<F> && policies::TextPolicy<F> &&
                          policies::CustomIntervalPolicy<F> && policies::EntryPolicy<F> && policies::TracePolicy<F>;

template <class F>
concept SeasonalFlavour = IntervalFlavour<F> && policies::SeasonalityPolicy<F>;

}  // namespace kalends::interval
