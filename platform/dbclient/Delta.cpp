// The delta view: a read-only client data set over the logged records of a delta packet.
#include "platform/dbclient/Delta.h"

#include "platform/db/DBConsts.h"
#include "platform/dbclient/DBClientConsts.h"

namespace Plexaro {

TDeltaDataSet::TDeltaDataSet(TComponent *owner) : TCustomClientDataSet(owner) {
  SetReadOnly(true);
  // The resolver's WHERE clauses need the stored values, blanks and all.
  SetDisableStringTrim(true);
  InitStatusFilter({usModified, usInserted, usDeleted});
}

void TDeltaDataSet::SetDelta(const TDataPacket &delta) {
  Close();
  auto store = std::make_shared<TRecordStore>();
  store->Columns = delta.Fields;
  store->FromPacket = true;
  store->AppendRows(delta);
  SetStore(std::move(store));
  Open();
}

int64_t TDeltaDataSet::RecordId() const {
  const TClientRecordPtr r = CurrentRecord();
  return r ? r->Id : 0;
}

TUpdateKind TDeltaDataSet::UpdateKind() const {
  const TClientRecordPtr r = CurrentRecord();
  if (!r) DatabaseError(DBClientConsts::SNoDeltaRecord, this);
  switch (r->Status) {
    case usInserted: return ukInsert;
    case usDeleted: return ukDelete;
    default: return ukModify;
  }
}

std::vector<Variant> TDeltaDataSet::RecordValues() const {
  const TClientRecordPtr r = CurrentRecord();
  return r ? r->Values : std::vector<Variant>();
}

}  // namespace Plexaro
