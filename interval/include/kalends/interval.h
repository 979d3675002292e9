// The interval engine's exported C interface.
#pragma once

#include "kalends/interval_types.h"
#include "kalends/interval_names.h"
#include "kalends/interval_arith.h"
#include "kalends/interval_seasons.h"
#include "kalends/interval_fit.h"
