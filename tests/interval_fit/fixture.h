// The stand-in host in charge, with this binary's anchors pointing at it.
#pragma once

#include "kalends/interval.h"
#include "kalends_test/engine_fixture.h"
#include "kalends_test/intervals.h"
#include "kalends_test/values.h"

namespace kalends::fit_test {

using HostTest = test::EngineTest;
using test::name_of;
using test::parse;
using test::show;

}  // namespace kalends::fit_test
