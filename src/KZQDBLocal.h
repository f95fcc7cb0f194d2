// The suite's unit KZQDBLocal: the cached data set with its own provider.
#pragma once

#include "src/KZQDBLocal/CachedDataSet.h"
