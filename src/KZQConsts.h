// The suite's own messages, spelled as programs built on it expect to see them.
#pragma once

namespace Plexaro {

// Value name, then key.
inline constexpr const char *SKZQRegistryParamNotRead =
    "Cannot read Windows registry parameter \"%s\" of key \"%s\"";

}  // namespace Plexaro
