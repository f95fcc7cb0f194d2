// The routine of the metadata unit that makes the names objects, for the unit's own pieces and
// tests; programs reach the names through a schema list's MetadataNames.
#pragma once

#include "src/KZQMetadata/MetadataNames.h"

namespace Plexaro {

// The names object of a metadata version (True: 4.0). There is one immutable object per
// version, alive as long as the program: a caller never frees it and may keep it.
const TKZQMetadataNames *CreateMetadataNames(bool isMetadataVersion40);

}  // namespace Plexaro
