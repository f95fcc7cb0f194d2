// The suite's unit KZQMetadata: the names of the schema lists' columns, the key-field and
// index-definition routines, and the SQL metadata data set.
#pragma once

#include "src/KZQMetadata/MetadataNames.h"
#include "src/KZQMetadata/KeyFields.h"
#include "src/KZQMetadata/SQLMetadata.h"
