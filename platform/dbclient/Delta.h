// TDeltaDataSet: the delta of a client data set seen as a data set, one changed record at a
// time (deleted ones included), with the old and new values of each field. Writing a field's
// NewValue changes the delta; the provider sends such values back to the client.
#pragma once

#include <vector>

#include "platform/dbclient/ClientDataSet.h"

namespace Plexaro {

class TDeltaDataSet : public TCustomClientDataSet {
 public:
  explicit TDeltaDataSet(TComponent *owner);

  // Loads a delta packet (as TCustomClientDataSet::Delta makes it) and opens on its first record.
  void SetDelta(const TDataPacket &delta);

  // Of the current record: the client record it stands for, what happened to it, and its
  // current values (by field index of the delta's columns).
  int64_t RecordId() const;
  TUpdateKind UpdateKind() const;
  std::vector<Variant> RecordValues() const;
};

}  // namespace Plexaro
