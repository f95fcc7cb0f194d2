// The unit KZQBDE: the classic engine's error helpers and API types, and the engine-style
// exception, for programs written against that engine.
#pragma once

#include "src/KZQBDE/ApiTypes.h"
#include "src/KZQBDE/EngineErrors.h"
