// The stand-in host in charge, with this binary's anchors pointing at it.
#pragma once

#include "kalends/interval/custom_layer.h"
#include "kalends/interval_names.h"
#include "kalends_test/engine_fixture.h"
#include "kalends_test/intervals.h"

namespace kalends::testing {

using HostTest = test::EngineTest;
using test::name_of;
using test::parse;

}  // namespace kalends::testing
