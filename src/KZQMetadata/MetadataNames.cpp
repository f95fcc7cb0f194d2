// The two shared names objects. They are never destroyed, so a names object read during the
// program's shutdown is still valid.
#include "src/KZQMetadata/MetadataNamesInternal.h"

namespace Plexaro {

const TKZQMetadataNames *CreateMetadataNames(bool isMetadataVersion40) {
  static const TKZQMetadataNames *const dbx3 = new TKZQDBX3MetadataNames;
  static const TKZQMetadataNames *const dbx4 = new TKZQDBX4MetadataNames;
  return isMetadataVersion40 ? dbx4 : dbx3;
}

}  // namespace Plexaro
